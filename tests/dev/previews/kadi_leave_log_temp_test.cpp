// The Kadi mark, leave and play-log pictures, run as built: five pictures of the window in
// dev/shots, nothing printed; each shows its staged layer (the gold rim round the whole table while
// the own call stands, the leave sheet's scrim over the table and over the results, the log's scrim
// over the results). A folder that cannot take the pictures is said for every picture and ends the
// run with 1.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-kadi-leave-log-temp";
constexpr const char* PICTURES[] = {"ui_kadi_mark", "ui_leave_midround", "ui_results_log_button", "ui_results_log",
                                    "ui_leave_results"};

// The mean brightness (0 to 255) of the rows from top to bottom (shares of the height).
double brightness(const QImage& image, double top, double bottom) {
	double sum = 0;
	int count = 0;
	for (int y = static_cast<int>(image.height() * top); y < static_cast<int>(image.height() * bottom); y += 2) {
		for (int x = 0; x < image.width(); x += 2) {
			const QColor c = image.pixelColor(x, y);
			sum += (c.red() + c.green() + c.blue()) / 3.0;
			++count;
		}
	}
	return count > 0 ? sum / count : 0.0;
}

// How many sampled pixels between the rows are near white (a card's face, lit).
int white_pixels(const QImage& image, double top, double bottom) {
	int count = 0;
	for (int y = static_cast<int>(image.height() * top); y < static_cast<int>(image.height() * bottom); y += 2) {
		for (int x = 0; x < image.width(); x += 2) {
			const QColor c = image.pixelColor(x, y);
			count += std::min({c.red(), c.green(), c.blue()}) > 235 ? 1 : 0;
		}
	}
	return count;
}

// Kadi gold, also at the aura's faintest pulse over the dark table.
bool goldish(const QColor& c) { return c.red() > 80 && c.red() > c.blue() + 50 && c.green() > c.blue() + 40; }

class KadiLeaveLog : public PreviewRun {
protected:
	QImage picture(const std::string& name) const { return read_picture(data.shots() / (name + ".png")); }
};

TEST_F(KadiLeaveLog, SavesFivePicturesEachShowingItsLayer) {
	const ToolRun result = seeded(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.out, "");
	EXPECT_EQ(result.err.find("could not write"), std::string::npos) << result.err;

	const QImage first = picture(PICTURES[0]);
	ASSERT_FALSE(first.isNull());
	EXPECT_GE(first.width(), 100);
	for (const char* name : PICTURES) {
		const QImage image = picture(name);
		ASSERT_FALSE(image.isNull()) << name;
		EXPECT_EQ(image.size(), first.size()) << name << ": every picture is of the same window";
	}

	// The own call: the gold rim runs down both sides and along the bottom of the whole window,
	// below the hand too; without the call it is gone.
	const QImage mark = picture("ui_kadi_mark");
	const int w = mark.width();
	const int h = mark.height();
	for (const QPoint at : {QPoint(2, h / 2), QPoint(w - 3, h / 2), QPoint(2, h * 9 / 10), QPoint(w / 2, h - 3)}) {
		EXPECT_TRUE(goldish(mark.pixelColor(at))) << "no Kadi rim at " << at.x() << "," << at.y();
	}
	EXPECT_FALSE(goldish(picture("ui_leave_midround").pixelColor(2, h / 2))) << "the rim outlived the call";

	// The leave sheet's scrim darkens the table above it, mid-round and over the results.
	const double table = brightness(mark, 0.3, 0.7);
	EXPECT_LT(brightness(picture("ui_leave_midround"), 0.3, 0.7), table * 0.8);
	const double results = brightness(picture("ui_results_log_button"), 0.05, 0.6);
	EXPECT_LT(brightness(picture("ui_leave_results"), 0.05, 0.6), results * 0.8);
	// The log opens over the results: the results behind it are dimmed, and the logged cards' white
	// faces show at the bottom, where the results have only their buttons.
	const QImage log = picture("ui_results_log");
	EXPECT_LT(brightness(log, 0.05, 0.5), results * 0.8);
	EXPECT_LT(white_pixels(log, 0.0, 0.6), 50) << "the results are not dimmed";
	EXPECT_GT(white_pixels(log, 0.7, 1.0), 1000) << "no logged card faces";
	EXPECT_LT(white_pixels(picture("ui_results_log_button"), 0.7, 1.0), 500);
}

TEST_F(KadiLeaveLog, AFolderThatTakesNoPicturesIsSaidAndEndsWithOne) {
	// A file where the pictures' folder should be.
	std::ofstream(data.path() / "dev" / "shots") << "not a folder";
	const ToolRun result = seeded(TOOL);
	EXPECT_EQ(result.exit_code, 1) << result.err;
	EXPECT_EQ(result.out, "");
	for (const char* name : PICTURES) {
		const std::string line = "could not write " + (data.shots() / (std::string(name) + ".png")).string();
		EXPECT_NE(result.err.find(line), std::string::npos) << name << "\n" << result.err;
	}
}

}  // namespace
}  // namespace kadi
