// The bluff preview, run as built: one picture of the window in captures, nothing printed, with
// the violet bluff offer up in the toolbar (a real call would be gold; nothing else in the lower
// half of the table is violet).
#include <string>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

class BluffPreview : public PreviewRun {};

// The bluff's violet rim and lilac word (the bar's own fill is far darker).
bool violet(const QColor& c) { return c.blue() > 150 && c.red() > c.green() + 20 && c.blue() > c.green() + 60; }

TEST_F(BluffPreview, SavesTheDeclareWindowWithTheBluffOffer) {
	const ToolRun result = seeded("kadi-ui-bluff-preview-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.out, "");
	const QImage image = read_picture(data.captures() / "ui_bluff_preview.png");
	ASSERT_FALSE(image.isNull());
	EXPECT_GE(image.width(), 100);
	EXPECT_GT(image.height(), image.width()) << "a portrait window";
	int shown = 0;
	// The lower half: the action row above the hand (the opponents' seats above have violet of
	// their own).
	for (int y = image.height() / 2; y < image.height(); y += 2) {
		for (int x = 0; x < image.width(); x += 2) {
			shown += violet(image.pixelColor(x, y)) ? 1 : 0;
		}
	}
	EXPECT_GT(shown, 300) << "no violet bluff bar";
}

}  // namespace
}  // namespace kadi
