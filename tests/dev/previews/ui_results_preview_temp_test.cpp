// The results preview, run as built: both pictures in dev/shots at their windows' sizes, the
// results sheet over the table, nothing printed, and nothing booked in the player's records.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

class ResultsPreview : public PreviewRun {};

TEST_F(ResultsPreview, SavesNarrowAndWideResultsAndBooksNothing) {
	const ToolRun result = seeded("kadi-ui-results-preview-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.out, "");
	EXPECT_EQ(result.err.find("could not write"), std::string::npos) << result.err;

	struct Shot {
		const char* name;
		QSize size;
	};
	for (const Shot& shot : {Shot{"ui_results_narrow", QSize(320, 640)}, Shot{"ui_results_wide", QSize(960, 540)}}) {
		const QImage image = read_picture(data.shots() / (std::string(shot.name) + ".png"));
		ASSERT_FALSE(image.isNull()) << shot.name;
		EXPECT_EQ(image.size(), shot.size) << shot.name;
	}
	// A preview's round is never booked: no records file in the player's folder.
	for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(user.path())) {
		EXPECT_EQ(entry.path().filename().string().rfind("records", 0), std::string::npos) << entry.path();
	}
}

}  // namespace
}  // namespace kadi
