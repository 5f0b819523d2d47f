#pragma once
// Ink profiles: whether a glyph in a saved picture came out in the colour it was baked in. A
// profile is a heading with the rectangle looked at and three rows of characters across it, taken
// at 30 %, 50 % and 70 % of its height: "X" for a pixel of the ink asked for, "b" for any other
// pixel with a colour channel above 0.1, "." for a near-black one. Rows and columns outside the
// picture are not read (a row's height is kept inside the picture, its run cut at the edges).
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

class QGraphicsItem;
class QGraphicsView;

namespace kadi::preview {

// Gold: red above 0.6, green above 0.5 and blue below 0.5. Pale: all three above 0.75.
enum class Ink { GOLD, PALE };

bool is_ink(QRgb pixel, Ink ink);
// "X", "b" or "." for one pixel.
char ink_mark(QRgb pixel, Ink ink);

// "%-14s rect=[P:(%d,%d) S:(%dx%d)]" with the label and the rectangle as asked, then the three
// rows, each after two blanks.
std::vector<std::string> ink_profile(const QImage& picture, const std::string& label, const QRect& rect, Ink ink);

// Where an item's bounding rectangle lands in the window's picture (viewport pixels), rounded out.
QRect window_rect(const QGraphicsView& window, const QGraphicsItem& item);

}  // namespace kadi::preview
