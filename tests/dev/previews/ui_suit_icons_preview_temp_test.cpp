// The suit-icon preview, run as built: its picture in dev/shots at the window's size, with the own
// hand's faces at the bottom showing red and black suit ink.
#include <string>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

class SuitIconsPreview : public PreviewRun {};

TEST_F(SuitIconsPreview, SavesTheHandOfEverySuitAtTheWindowSize) {
	const ToolRun result = seeded("kadi-ui-suit-icons-preview-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.out, "");
	const QImage image = read_picture(data.shots() / "ui_suit_icons.png");
	ASSERT_FALSE(image.isNull());
	ASSERT_EQ(image.size(), QSize(540, 960));

	// The hand zone, the bottom fifth: light card faces with red and near-black suit ink (the faces
	// may still be fading in a few frames after the deal, so the shares asked for are small).
	int light = 0;
	int red = 0;
	int black = 0;
	int all = 0;
	for (int y = 960 * 4 / 5; y < 960; y += 2) {
		for (int x = 0; x < 540; x += 2) {
			const QColor c = image.pixelColor(x, y);
			++all;
			light += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
			red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
			black += c.red() < 60 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
		}
	}
	EXPECT_GT(light, all / 20) << "card faces";
	EXPECT_GT(red, 20) << "hearts and diamonds";
	EXPECT_GT(black, 20) << "spades and clubs";
}

}  // namespace
}  // namespace kadi
