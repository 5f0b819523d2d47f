// The pick-hint probe, run as built on the shipped table: no hint while a card can be played, the
// hint once the only move is to draw, and the picture of the window in dev/shots.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

class PickHintPreview : public PreviewRun {};

TEST_F(PickHintPreview, HintOnlyWhenTheOwnSeatMustDraw) {
	const ToolRun result = seeded("kadi-ui-pick-hint-preview-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	const std::vector<std::string> expected = {"playable: hint absent (ok)", "forced: hint present (ok)"};
	EXPECT_EQ(result.out_lines(), expected) << result.err;
	const QImage image = read_picture(data.shots() / "ui_pick_hint.png");
	ASSERT_FALSE(image.isNull());
	EXPECT_EQ(image.size(), QSize(540, 960));
}

}  // namespace
}  // namespace kadi
