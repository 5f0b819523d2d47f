// The effects gallery as its user meets it: the built tool names every effect in order, writes one
// contact sheet of 4 columns with black gaps and an empty last cell, shows each effect in its own
// cell, and keeps the player's settings out of the picture and unchanged.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

const std::vector<std::string> EFFECTS = {"puff",    "foil",    "stars", "sparkle", "streak",       "swirl",
                                          "ash",     "penalty", "contact", "win",   "confetti_late"};
constexpr int COLUMNS = 4;
constexpr int ROWS = 3;
constexpr int CELL_WIDTH = 270;
// The gallery's window is 540 by 960: a cell 270 wide is 480 high.
constexpr int CELL_HEIGHT = 480;
constexpr const char* SCRATCH = "fx_gallery_settings.json";
// Settings that would show on the table if the gallery read them: hands of three cards, in Swahili,
// animations off.
constexpr const char* NOISY_SETTINGS = R"({"rules": {"hand_size": 3}, "locale": "sw", "anim": 0.0})";

QRect cell_rect(int index) {
	return QRect((index % COLUMNS) * (CELL_WIDTH + 1), (index / COLUMNS) * (CELL_HEIGHT + 1), CELL_WIDTH, CELL_HEIGHT);
}

bool is_black(const QColor& colour) { return colour.red() == 0 && colour.green() == 0 && colour.blue() == 0; }

// Pixels of a rectangle that are not black.
int lit_pixels(const QImage& sheet, const QRect& rect) {
	int lit = 0;
	for (int y = rect.top(); y <= rect.bottom(); ++y) {
		for (int x = rect.left(); x <= rect.right(); ++x) {
			lit += is_black(sheet.pixelColor(x, y)) ? 0 : 1;
		}
	}
	return lit;
}

// The table stands still, so where no effect lies every cell shows the same pixel: what most cells
// show at a place is the bare table. An effect's pixels are those of its cell that differ from it
// (any channel by more than 10).
std::vector<int> effect_pixels(const QImage& sheet) {
	const int cells = static_cast<int>(EFFECTS.size());
	std::vector<int> counts(EFFECTS.size(), 0);
	std::vector<QRgb> here(EFFECTS.size());
	for (int y = 0; y < CELL_HEIGHT; ++y) {
		for (int x = 0; x < CELL_WIDTH; ++x) {
			std::map<QRgb, int> seen;
			for (int i = 0; i < cells; ++i) {
				const QRect cell = cell_rect(i);
				here[static_cast<std::size_t>(i)] = sheet.pixel(cell.left() + x, cell.top() + y);
				++seen[here[static_cast<std::size_t>(i)]];
			}
			const QRgb bare =
			    std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
			for (int i = 0; i < cells; ++i) {
				const QRgb p = here[static_cast<std::size_t>(i)];
				const int apart = std::max({std::abs(qRed(p) - qRed(bare)), std::abs(qGreen(p) - qGreen(bare)),
				                            std::abs(qBlue(p) - qBlue(bare))});
				counts[static_cast<std::size_t>(i)] += apart > 10 ? 1 : 0;
			}
		}
	}
	return counts;
}

// Every cell shows its effect: an effect that did not fire leaves its cell the bare table.
void expect_every_effect_shows(const QImage& sheet) {
	const std::vector<int> counts = effect_pixels(sheet);
	for (std::size_t i = 0; i < EFFECTS.size(); ++i) {
		EXPECT_GE(counts[i], 20) << EFFECTS[i] << " does not show";
	}
}

// Near-white pixels (card faces) in the bottom third of a cell, where the own hand lies.
int pale_pixels_in_hand(const QImage& sheet, int index) {
	const QRect cell = cell_rect(index);
	int pale = 0;
	for (int y = cell.top() + CELL_HEIGHT * 2 / 3; y <= cell.bottom(); ++y) {
		for (int x = cell.left(); x <= cell.right(); ++x) {
			const QColor p = sheet.pixelColor(x, y);
			pale += p.red() > 215 && p.green() > 215 && p.blue() > 200 ? 1 : 0;
		}
	}
	return pale;
}

class FxGallery : public PreviewRun {};

TEST_F(FxGallery, NamesElevenEffectsInOrderAndWritesOneSheetOfFourColumns) {
	const ToolRun run = this->run("kadi-fx-gallery");
	ASSERT_EQ(run.exit_code, 0) << run.err;
	const std::filesystem::path sheet_path = data.captures() / "fx_gallery.png";
	std::vector<std::string> expected;
	for (const std::string& name : EFFECTS) {
		expected.push_back("fx: " + name);
	}
	expected.push_back("fx: wrote " + std::filesystem::absolute(sheet_path).string());
	EXPECT_EQ(run.out_lines(), expected);

	const QImage sheet = read_picture(sheet_path);
	ASSERT_FALSE(sheet.isNull());
	ASSERT_EQ(sheet.width(), COLUMNS * CELL_WIDTH + COLUMNS - 1);
	ASSERT_EQ(sheet.height(), ROWS * CELL_HEIGHT + ROWS - 1);

	// One black pixel between cells, across and down.
	for (int gap = 1; gap < COLUMNS; ++gap) {
		const int x = gap * (CELL_WIDTH + 1) - 1;
		EXPECT_EQ(lit_pixels(sheet, QRect(x, 0, 1, sheet.height())), 0) << "column gap at x=" << x;
	}
	for (int gap = 1; gap < ROWS; ++gap) {
		const int y = gap * (CELL_HEIGHT + 1) - 1;
		EXPECT_EQ(lit_pixels(sheet, QRect(0, y, sheet.width(), 1)), 0) << "row gap at y=" << y;
	}
	// The twelfth place is empty; the eleven cells show the table.
	EXPECT_EQ(lit_pixels(sheet, cell_rect(11)), 0);
	for (int i = 0; i < static_cast<int>(EFFECTS.size()); ++i) {
		EXPECT_GT(lit_pixels(sheet, cell_rect(i)), CELL_WIDTH * CELL_HEIGHT / 2) << EFFECTS[static_cast<std::size_t>(i)];
	}

	expect_every_effect_shows(sheet);
	EXPECT_FALSE(std::filesystem::exists(data.captures() / SCRATCH));
}

TEST_F(FxGallery, ThePlayersSettingsAndAStaleScratchFileChangeNothingItShows) {
	const ToolRun plain = this->run("kadi-fx-gallery");
	ASSERT_EQ(plain.exit_code, 0) << plain.err;
	const QImage plain_sheet = read_picture(data.captures() / "fx_gallery.png");
	ASSERT_FALSE(plain_sheet.isNull());

	// The player's own settings, and a scratch file left by a run that was stopped, both deal hands
	// of three, in Swahili, with animations off.
	const std::filesystem::path own = user.write("settings.json", NOISY_SETTINGS);
	data.replace(std::filesystem::path("captures") / SCRATCH, NOISY_SETTINGS);
	std::filesystem::remove(data.captures() / "fx_gallery.png");
	const ToolRun noisy = this->run("kadi-fx-gallery");
	ASSERT_EQ(noisy.exit_code, 0) << noisy.err;
	const QImage sheet = read_picture(data.captures() / "fx_gallery.png");
	ASSERT_EQ(sheet.size(), plain_sheet.size());
	// The own hand of the first cell (the puff is by the pile, far above it) holds as many cards as
	// without those settings.
	const int plain_hand = pale_pixels_in_hand(plain_sheet, 0);
	EXPECT_GT(plain_hand, 0);
	EXPECT_NEAR(pale_pixels_in_hand(sheet, 0), plain_hand, plain_hand / 50);
	// The effects still play.
	expect_every_effect_shows(sheet);
	EXPECT_EQ(file_contents(own), NOISY_SETTINGS);
	EXPECT_FALSE(std::filesystem::exists(data.captures() / SCRATCH));
}

}  // namespace
}  // namespace kadi
