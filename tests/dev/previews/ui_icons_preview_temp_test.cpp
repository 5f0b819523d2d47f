// The toolbar icon pictures, run as built: the strip's and the hand's positions printed in window
// pixels (the strip centred over the hand, above it), the three pictures at the window's size, and
// the navigation opened in the last one (its extra glyphs put more gold on the strip's row).
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-ui-icons-preview-temp";
const QSize WINDOW(540, 960);

// Pixels on row y that are the toolbar's gold (red above 0.6, green above 0.5, blue below 0.5).
int gold_on_row(const QImage& image, int y) {
	int count = 0;
	for (int x = 0; x < image.width(); ++x) {
		const QColor c = pixel_at(image, x, y);
		count += c.redF() > 0.6 && c.greenF() > 0.5 && c.blueF() < 0.5 ? 1 : 0;
	}
	return count;
}

class IconsPreview : public PreviewRun {};

TEST_F(IconsPreview, PrintsTheStripCentredOverTheHandAndSavesThreePictures) {
	const ToolRun result = seeded(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.err.find("could not write"), std::string::npos) << result.err;
	const std::vector<std::string> lines = result.out_lines();
	ASSERT_EQ(lines.size(), 2u) << result.out;

	int strip_top = 0, strip_bottom = 0, strip_centre = 0, hand_top = 0, hand_centre = 0;
	ASSERT_EQ(std::sscanf(lines[0].c_str(), "strip  y=%d..%d  centre_x=%d", &strip_top, &strip_bottom, &strip_centre), 3)
	    << lines[0];
	ASSERT_EQ(std::sscanf(lines[1].c_str(), "hand   y=%d  centre_x=%d", &hand_top, &hand_centre), 2) << lines[1];
	EXPECT_EQ(lines[1].rfind("hand   y=", 0), 0u) << lines[1];
	// A strip of some height inside the window, above the hand, and both centred in it.
	EXPECT_LT(0, strip_top);
	EXPECT_LT(strip_top, strip_bottom);
	EXPECT_LE(strip_bottom, hand_top);
	EXPECT_LT(hand_top, WINDOW.height());
	EXPECT_NEAR(strip_centre, hand_centre, 2);
	EXPECT_NEAR(hand_centre, WINDOW.width() / 2, 2);

	std::vector<QImage> pictures;
	for (const char* name : {"ui_icons_idle", "ui_icons_picked", "ui_icons_nav"}) {
		pictures.push_back(read_picture(data.shots() / (std::string(name) + ".png")));
		ASSERT_FALSE(pictures.back().isNull()) << name;
		EXPECT_EQ(pictures.back().size(), WINDOW) << name;
	}
	const int strip_row = (strip_top + strip_bottom) / 2;
	EXPECT_GT(gold_on_row(pictures[2], strip_row), gold_on_row(pictures[0], strip_row))
	    << "the open navigation shows more glyphs on the strip";
}

TEST_F(IconsPreview, AnswersHelpAndRefusesUnknownSwitches) {
	const ToolRun help = run(TOOL, {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	EXPECT_EQ(help.out, std::string("usage: ") + TOOL + " [--seed N]\n");
	const ToolRun wrong = run(TOOL, {"--bogus"});
	EXPECT_EQ(wrong.exit_code, 2);
	EXPECT_NE(wrong.err.find("--bogus"), std::string::npos) << wrong.err;
	EXPECT_TRUE(std::filesystem::is_empty(data.path() / "dev")) << "nothing is drawn for a refused run";
}

TEST_F(IconsPreview, APictureThatCannotBeWrittenIsSaidAndEndsTheRunWithOne) {
	// A file where the pictures' folder should be: no picture can be written under it.
	data.replace("dev/shots", "not a folder");
	const ToolRun result = seeded(TOOL);
	EXPECT_EQ(result.exit_code, 1);
	for (const char* name : {"ui_icons_idle", "ui_icons_picked", "ui_icons_nav"}) {
		const std::string said = "could not write " + (data.shots() / (std::string(name) + ".png")).string();
		EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
	}
	// The run went on past the failed pictures: its lines are all there.
	EXPECT_EQ(result.out_lines().size(), 2u) << result.out;
}

}  // namespace
}  // namespace kadi
