#pragma once
// A styled box: fill, border widths per side, rounded corners, a soft drop shadow and inner
// margins for content. Every panel, button look and card face of the kit is one.
#include <algorithm>

#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace kadi {

struct StyleBox {
	QColor fill{Qt::transparent};
	QColor border_color{Qt::transparent};
	QMarginsF border;  // widths: left, top, right, bottom
	// Corner radii: top-left, top-right, bottom-right, bottom-left.
	qreal radius_tl = 0, radius_tr = 0, radius_br = 0, radius_bl = 0;
	QColor shadow_color{Qt::transparent};
	qreal shadow_size = 0;
	QPointF shadow_offset;
	QMarginsF content_margin;

	StyleBox& set_border(qreal width) {
		border = QMarginsF(width, width, width, width);
		return *this;
	}
	StyleBox& set_radius(qreal r) {
		radius_tl = radius_tr = radius_br = radius_bl = r;
		return *this;
	}
	qreal border_width() const { return std::max({border.left(), border.top(), border.right(), border.bottom()}); }
	qreal radius() const { return radius_tl; }
	bool operator==(const StyleBox&) const = default;
};

// Paints the box over rect: shadow, then fill, then the border ring inside the rect.
void paint_style_box(QPainter& painter, const QRectF& rect, const StyleBox& box);
// The area the box paints over rect, its shadow included.
QRectF style_box_extent(const QRectF& rect, const StyleBox& box);

}  // namespace kadi
