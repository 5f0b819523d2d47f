/*
 * Turns part of a picture into lines of text by sorting single pixels into ink, lit or near-black.
 * ink_profile walks three rows and asks ink_mark for each character, which tries is_ink before
 * brightness. window_rect is separate: it gives a scene item's rectangle in viewport pixels, the
 * form ink_profile takes.
 */
#include "dev/previews/ink_profile.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <QGraphicsItem>
#include <QGraphicsView>

namespace kadi::preview {

namespace {

// Strict limits on a 0 to 1 scale: red 153 is exactly 0.6 and fails, 154 passes.
constexpr double GOLD_RED_ABOVE = 0.6;
constexpr double GOLD_GREEN_ABOVE = 0.5;
constexpr double GOLD_BLUE_BELOW = 0.5;
constexpr double PALE_ABOVE = 0.75;
// A pixel with no colour channel above this is near-black.
constexpr double LIT_ABOVE = 0.1;
// Where the rows are taken, in percent of the rectangle's height.
constexpr std::array<int, 3> ROW_PERCENTS = {30, 50, 70};

double channel(int value) { return value / 255.0; }

}  // namespace

bool is_ink(QRgb pixel, Ink ink) {
	const double r = channel(qRed(pixel));
	const double g = channel(qGreen(pixel));
	const double b = channel(qBlue(pixel));
	switch (ink) {
	case Ink::GOLD:
		return r > GOLD_RED_ABOVE && g > GOLD_GREEN_ABOVE && b < GOLD_BLUE_BELOW;
	case Ink::PALE:
		return r > PALE_ABOVE && g > PALE_ABOVE && b > PALE_ABOVE;
	}
	return false;
}

char ink_mark(QRgb pixel, Ink ink) {
	if (is_ink(pixel, ink)) {
		return 'X';
	}
	const bool lit = channel(qRed(pixel)) > LIT_ABOVE || channel(qGreen(pixel)) > LIT_ABOVE ||
	                 channel(qBlue(pixel)) > LIT_ABOVE;
	return lit ? 'b' : '.';
}

std::vector<std::string> ink_profile(const QImage& picture, const std::string& label, const QRect& rect, Ink ink) {
	std::vector<std::string> lines;
	char heading[256];
	// A long label is cut at the buffer's end, not written past it.
	std::snprintf(heading, sizeof heading, "%-14s rect=[P:(%d,%d) S:(%dx%d)]", label.c_str(), rect.x(), rect.y(),
	              rect.width(), rect.height());
	lines.emplace_back(heading);
	// Pixels are read straight as colours: the window's picture is opaque, and a premultiplied
	// one would only darken what is see-through.
	const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
	const int left = std::max(0, rect.x());
	// A negative width counts as zero; when right does not exceed left, the row stays just its two
	// blanks.
	const int right = std::min(image.width(), rect.x() + std::max(0, rect.width()));
	for (const int percent : ROW_PERCENTS) {
		std::string row = "  ";
		if (!image.isNull()) {
			// Integer division rounds down: y 100, height 55 at 30 percent gives 100 + 16 = 116.
			const int y = std::clamp(rect.y() + rect.height() * percent / 100, 0, image.height() - 1);
			const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
			for (int x = left; x < right; ++x) {
				row.push_back(ink_mark(pixels[x], ink));
			}
		}
		lines.push_back(row);
	}
	return lines;
}

QRect window_rect(const QGraphicsView& window, const QGraphicsItem& item) {
	// The scene rectangle already includes the item's own transforms; this adds the view's scaling
	// and scrolling.
	const QRectF in_window = window.viewportTransform().mapRect(item.sceneBoundingRect());
	return in_window.toAlignedRect();
}

}  // namespace kadi::preview
