// The ink profiles, run as built: seven pictures, profiles whose rows show the glyphs in the ink
// they were baked in (the toolbar's gold, the sheets' pale), and the settings screen's card count
// in both window shapes.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-ui-icons-shot-temp";

struct Profile {
	std::string label;
	int x = 0, y = 0, width = 0, height = 0;
	std::vector<std::string> rows;
	bool has_ink() const {
		for (const std::string& row : rows) {
			if (row.find('X') != std::string::npos) {
				return true;
			}
		}
		return false;
	}
};

// The profiles of a run's output: a heading "<label padded to 14> rect=[P:(x,y) S:(wxh)]" and the
// three rows after it, each two blanks and one mark per pixel.
std::vector<Profile> profiles_of(const std::vector<std::string>& lines, std::vector<std::string>& malformed) {
	std::vector<Profile> found;
	for (std::size_t i = 0; i < lines.size(); ++i) {
		const std::size_t at = lines[i].find(" rect=[P:(");
		if (at == std::string::npos) {
			continue;
		}
		Profile profile;
		profile.label = lines[i].substr(0, lines[i].find_last_not_of(' ', at) + 1);
		if (at < 14 || std::sscanf(lines[i].c_str() + at, " rect=[P:(%d,%d) S:(%dx%d)]", &profile.x, &profile.y,
		                           &profile.width, &profile.height) != 4) {
			malformed.push_back(lines[i]);
			continue;
		}
		for (std::size_t r = i + 1; r < lines.size() && r <= i + 3; ++r) {
			const std::string& row = lines[r];
			if (row.rfind("  ", 0) != 0 || row.find_first_not_of("Xb.", 2) != std::string::npos) {
				malformed.push_back(row);
			}
			profile.rows.push_back(row);
		}
		found.push_back(profile);
	}
	return found;
}

class IconsShot : public PreviewRun {};

TEST_F(IconsShot, PrintsInkProfilesAndSettingsCountsAndSavesSevenPictures) {
	const ToolRun result = seeded(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.err.find("could not write"), std::string::npos) << result.err;
	const std::vector<std::string> lines = result.out_lines();

	std::vector<std::string> malformed;
	const std::vector<Profile> profiles = profiles_of(lines, malformed);
	EXPECT_TRUE(malformed.empty()) << malformed.front();
	std::map<std::string, std::vector<Profile>> by_label;
	for (const Profile& profile : profiles) {
		ASSERT_EQ(profile.rows.size(), 3u) << profile.label;
		by_label[profile.label].push_back(profile);
	}
	// The toolbar's glyphs are baked in gold, the sheets' pills in pale: each shows its ink.
	for (const char* label : {"nav cog", "nav open", "dial", "results home", "history close"}) {
		ASSERT_FALSE(by_label[label].empty()) << "no profile " << label << "\n" << result.out;
		bool inked = false;
		for (const Profile& profile : by_label[label]) {
			inked = inked || profile.has_ink();
		}
		EXPECT_TRUE(inked) << label << " shows no glyph in its ink";
	}
	// The open navigation adds its items (home, settings, automatic sorting) to the slot.
	EXPECT_GT(by_label["nav open"].size(), by_label["nav cog"].size());
	EXPECT_FALSE(by_label["home settings"].empty());

	for (const char* tag : {"portrait", "wide"}) {
		char prefix[64];
		std::snprintf(prefix, sizeof prefix, "settings %-9s -> ONE COLUMN, ", tag);
		const std::string line = line_starting(lines, prefix);
		ASSERT_FALSE(line.empty()) << tag << "\n" << result.out;
		int cards = 0;
		ASSERT_EQ(std::sscanf(line.c_str() + std::string(prefix).size(), "%d cards", &cards), 1) << line;
		EXPECT_GT(cards, 0) << line;
	}

	struct Shot {
		const char* name;
		QSize size;
	};
	const QSize first(720, 1280);
	for (const Shot& shot : {Shot{"ui_icons_nav_new", first}, Shot{"ui_icons_nav_open_new", first},
	                         Shot{"ui_results_new", first}, Shot{"ui_history_new", first}, Shot{"ui_home_new", first},
	                         Shot{"ui_settings_portrait_new", QSize(540, 960)},
	                         Shot{"ui_settings_wide_new", QSize(1280, 720)}}) {
		const QImage image = read_picture(data.shots() / (std::string(shot.name) + ".png"));
		ASSERT_FALSE(image.isNull()) << shot.name;
		EXPECT_EQ(image.size(), shot.size) << shot.name;
	}
}

}  // namespace
}  // namespace kadi
