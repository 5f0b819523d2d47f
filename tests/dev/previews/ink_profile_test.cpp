// Ink profiles read a picture the way a person checking a glyph's colour would: three rows across
// a rectangle, "X" for the ink asked for, "b" for other lit pixels, "." for near-black ones.
#include "dev/previews/ink_profile.h"

#include <string>
#include <vector>

#include <QColor>
#include <QPainter>
#include <gtest/gtest.h>

#include "game/table/table_toolbar.h"
#include "game/ui/colors.h"
#include "game/ui/ui_icons.h"

namespace kadi::preview {
namespace {

struct MarkCase {
	const char* name;
	QColor pixel;
	Ink ink;
	char expected;
};

TEST(InkProfile, EachPixelIsMarkedByTheInkThresholds) {
	const std::vector<MarkCase> cases = {
	    {"the game's gold", QColor(0xf5, 0xc5, 0x18), Ink::GOLD, 'X'},
	    {"pale text is not gold", QColor(0xe8, 0xe8, 0xf2), Ink::GOLD, 'b'},
	    {"the game's pale", QColor(0xe8, 0xe8, 0xf2), Ink::PALE, 'X'},
	    {"gold is not pale", QColor(0xf5, 0xc5, 0x18), Ink::PALE, 'b'},
	    // Just past each bound of gold: red 0.6, green 0.5, blue 0.5.
	    {"red at the gold bound", QColor(153, 200, 20), Ink::GOLD, 'b'},
	    {"red past the gold bound", QColor(154, 200, 20), Ink::GOLD, 'X'},
	    {"green at the gold bound", QColor(230, 127, 20), Ink::GOLD, 'b'},
	    {"blue at the gold bound", QColor(230, 200, 128), Ink::GOLD, 'b'},
	    {"blue under the gold bound", QColor(230, 200, 127), Ink::GOLD, 'X'},
	    {"one pale channel short", QColor(250, 250, 191), Ink::PALE, 'b'},
	    {"black", QColor(0, 0, 0), Ink::GOLD, '.'},
	    {"near-black", QColor(25, 25, 25), Ink::PALE, '.'},
	    {"one channel lit", QColor(0, 0, 26), Ink::GOLD, 'b'},
	    {"the toolbar's strip", TableToolbar::STRIP_FILL, Ink::GOLD, 'b'},
	};
	for (const MarkCase& c : cases) {
		EXPECT_EQ(ink_mark(c.pixel.rgba(), c.ink), c.expected) << c.name;
	}
}

// Rows 0-9 of a 6-wide picture, each a colour of its own, so a row's mark tells which height it
// was taken at.
QImage banded() {
	QImage image(6, 10, QImage::Format_ARGB32);
	for (int y = 0; y < image.height(); ++y) {
		const QColor colour = y == 3 || y == 7 ? colors::GOLD : (y == 5 ? colors::PALE : QColor(Qt::black));
		for (int x = 0; x < image.width(); ++x) {
			image.setPixelColor(x, y, colour);
		}
	}
	return image;
}

TEST(InkProfile, RowsAreTakenAtThirtyFiftyAndSeventyPercentOfTheHeight) {
	const std::vector<std::string> lines = ink_profile(banded(), "bands", QRect(0, 0, 6, 10), Ink::GOLD);
	const std::vector<std::string> expected = {
	    "bands          rect=[P:(0,0) S:(6x10)]",
	    "  XXXXXX",
	    "  bbbbbb",
	    "  XXXXXX",
	};
	EXPECT_EQ(lines, expected);
}

TEST(InkProfile, ARectanglePastThePictureIsReadOnlyWhereThePictureIs) {
	// Asked from x -2 and y 4, 5 wide and 20 high: rows at 10, 14 and 18 fall below the picture
	// and are read on its last row; columns -2 and -1 are not there.
	const std::vector<std::string> lines = ink_profile(banded(), "edge", QRect(-2, 4, 5, 20), Ink::GOLD);
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[0], "edge           rect=[P:(-2,4) S:(5x20)]");
	for (std::size_t i = 1; i < lines.size(); ++i) {
		EXPECT_EQ(lines[i], "  ...") << "row " << i;
	}
	// Wholly beside the picture: the heading still says what was asked, the rows are empty.
	const std::vector<std::string> beside = ink_profile(banded(), "beside", QRect(40, 0, 8, 8), Ink::PALE);
	ASSERT_EQ(beside.size(), 4u);
	EXPECT_EQ(beside[1], "  ");
	const std::vector<std::string> blank = ink_profile(QImage(), "nothing", QRect(0, 0, 8, 8), Ink::PALE);
	ASSERT_EQ(blank.size(), 4u);
	EXPECT_EQ(blank[3], "  ");
}

// The home glyph baked at 40 pixels in a tint, on the toolbar's strip as the table draws it.
QImage glyph_on_strip(const QColor& tint) {
	QImage picture(60, 60, QImage::Format_ARGB32);
	picture.fill(TableToolbar::STRIP_FILL);
	QPainter painter(&picture);
	painter.drawImage(QPointF(10, 10), UIIcons::button_icon(UIIcons::HOME, tint, 40));
	return picture;
}

std::string rows_of(const std::vector<std::string>& lines) {
	std::string rows;
	for (std::size_t i = 1; i < lines.size(); ++i) {
		rows += lines[i];
	}
	return rows;
}

TEST(InkProfile, AGlyphBakedInGoldShowsGoldAndOneLeftBlackShowsNone) {
	const QRect glyph(10, 10, 40, 40);
	const std::string gold = rows_of(ink_profile(glyph_on_strip(colors::GOLD), "gold", glyph, Ink::GOLD));
	EXPECT_NE(gold.find('X'), std::string::npos) << gold;

	const std::string black = rows_of(ink_profile(glyph_on_strip(Qt::black), "black", glyph, Ink::GOLD));
	EXPECT_EQ(black.find('X'), std::string::npos) << black;
	EXPECT_EQ(black.find_first_not_of(" b."), std::string::npos) << black;
	// The glyph's own strokes read as near-black against the lit strip.
	EXPECT_NE(black.find('.'), std::string::npos) << black;
	EXPECT_NE(black.find('b'), std::string::npos) << black;
}

}  // namespace
}  // namespace kadi::preview
