#include "game/ui/style_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "game/ui/device_pixels.h"

namespace kadi {

namespace {

// A rounded rectangle with its own radius per corner, each clamped to half the shorter side.
QPainterPath rounded(const QRectF& r, qreal tl, qreal tr, qreal br, qreal bl) {
	const qreal limit = std::max<qreal>(0.0, std::min(r.width(), r.height()) / 2.0);
	tl = std::clamp<qreal>(tl, 0.0, limit);
	tr = std::clamp<qreal>(tr, 0.0, limit);
	br = std::clamp<qreal>(br, 0.0, limit);
	bl = std::clamp<qreal>(bl, 0.0, limit);
	QPainterPath p;
	p.moveTo(r.left() + tl, r.top());
	p.lineTo(r.right() - tr, r.top());
	if (tr > 0) {
		p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
	}
	p.lineTo(r.right(), r.bottom() - br);
	if (br > 0) {
		p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
	}
	p.lineTo(r.left() + bl, r.bottom());
	if (bl > 0) {
		p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
	}
	p.lineTo(r.left(), r.top() + tl);
	if (tl > 0) {
		p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
	}
	p.closeSubpath();
	return p;
}

QPainterPath outline(const QRectF& r, const StyleBox& box, qreal grow = 0.0) {
	return rounded(r.adjusted(-grow, -grow, grow, grow), box.radius_tl + grow, box.radius_tr + grow,
	               box.radius_br + grow, box.radius_bl + grow);
}

// A soft edge from stacked layers, each a little smaller, whose alphas compound to the shadow's
// alpha where they all overlap.
void paint_shadow_layers(QPainter& painter, const QRectF& base, const StyleBox& box) {
	constexpr int MAX_SHADOW_LAYERS = 4;
	const int layers = std::clamp(static_cast<int>(std::ceil(box.shadow_size)), 1, MAX_SHADOW_LAYERS);
	const double total = box.shadow_color.alphaF();
	const double each = 1.0 - std::pow(1.0 - std::min(total, 0.999), 1.0 / layers);
	QColor layer = box.shadow_color;
	layer.setAlphaF(static_cast<float>(each));
	for (int i = 0; i < layers; ++i) {
		const qreal grow = box.shadow_size * (1.0 - static_cast<qreal>(i) / layers);
		painter.fillPath(outline(base, box, grow), layer);
	}
}

// Boxes are drawn from kept pictures: a table shows dozens of boxes of a few looks and sizes, and
// the antialiased fills (the layered shadow above all) are the costly part of drawing each. A
// picture depends on the box, its size, the device scale and where it falls within a device pixel
// (to a quarter pixel), never on where the box stands, so equal boxes anywhere share one.
struct BoxKey {
	std::array<QRgb, 3> colors;  // fill, border, shadow
	std::array<qreal, 14> numbers;  // border widths, radii, shadow size and offset, size, scale
	std::array<int, 2> phase;  // quarter pixels
	bool operator==(const BoxKey&) const = default;
};

struct BoxKeyHash {
	std::size_t operator()(const BoxKey& k) const {
		std::size_t h = 1469598103934665603ull;
		const auto mix = [&h](std::size_t v) { h = (h ^ v) * 1099511628211ull; };
		for (const QRgb c : k.colors) {
			mix(c);
		}
		for (const qreal v : k.numbers) {
			mix(std::hash<qreal>()(v));
		}
		for (const int v : k.phase) {
			mix(static_cast<std::size_t>(v));
		}
		return h;
	}
};

// Room for every look of every card and panel on a table; past it the pictures are taken anew.
constexpr qsizetype MAX_KEPT_BYTES = qsizetype{24} * 1024 * 1024;
constexpr int PHASES = 4;

void paint_directly(QPainter& painter, const QRectF& rect, const StyleBox& box) {
	if (box.shadow_size > 0 && box.shadow_color.alpha() > 0) {
		paint_shadow_layers(painter, rect.translated(box.shadow_offset), box);
	}
	const QPainterPath outer = outline(rect, box);
	if (box.fill.alpha() > 0) {
		painter.fillPath(outer, box.fill);
	}
	const QMarginsF& b = box.border;
	if (box.border_color.alpha() > 0 && (b.left() > 0 || b.top() > 0 || b.right() > 0 || b.bottom() > 0)) {
		const QRectF inner_rect = rect.marginsRemoved(b);
		const qreal w = box.border_width();
		QPainterPath ring = outer;
		if (inner_rect.width() > 0 && inner_rect.height() > 0) {
			// Subtracted, not laid over with the odd-even rule: with uneven sides the inner corners
			// can reach past the outer ones.
			ring = outer.subtracted(rounded(inner_rect, std::max<qreal>(0, box.radius_tl - w),
			                                std::max<qreal>(0, box.radius_tr - w), std::max<qreal>(0, box.radius_br - w),
			                                std::max<qreal>(0, box.radius_bl - w)));
		}
		painter.fillPath(ring, box.border_color);
	}
}

// The kept picture for a box at a device scale and pixel phase, taken at the first ask.
const QImage& box_picture(const QRectF& rect, const StyleBox& box, qreal sx, qreal sy, int phase_x, int phase_y) {
	static KeptPictures<BoxKey, BoxKeyHash> kept(MAX_KEPT_BYTES);
	const BoxKey key{{box.fill.rgba(), box.border_color.rgba(), box.shadow_color.rgba()},
	                 {box.border.left(), box.border.top(), box.border.right(), box.border.bottom(), box.radius_tl,
	                  box.radius_tr, box.radius_br, box.radius_bl, box.shadow_size, box.shadow_offset.x(),
	                  box.shadow_offset.y(), rect.width(), rect.height(), sx * 1024.0 + sy},
	                 {phase_x, phase_y}};
	return kept.get(key, [&] {
		const QRectF extent = style_box_extent(rect, box);
		const qreal ox = static_cast<qreal>(phase_x) / PHASES;
		const qreal oy = static_cast<qreal>(phase_y) / PHASES;
		const QSize pixels(static_cast<int>(std::ceil(extent.width() * sx + ox)) + 1,
		                   static_cast<int>(std::ceil(extent.height() * sy + oy)) + 1);
		QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
		image.fill(Qt::transparent);
		QPainter p(&image);
		p.setRenderHint(QPainter::Antialiasing, true);
		p.setPen(Qt::NoPen);
		p.translate(ox, oy);
		p.scale(sx, sy);
		p.translate(-extent.topLeft());
		paint_directly(p, rect, box);
		p.end();
		return image;
	});
}

// Draws the box from its kept picture; false where the painter's transform skews or mirrors, or
// the box is too large to keep, and the caller paints it directly.
bool paint_from_picture(QPainter& painter, const QRectF& rect, const StyleBox& box) {
	if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
		return false;
	}
	const QRectF extent = style_box_extent(rect, box);
	const QTransform& device = painter.deviceTransform();
	QRectF on_device;
	if (device_area(painter, extent, on_device)) {
		// The picture starts at a whole device pixel; the box's offset within it is kept to a quarter.
		int px = static_cast<int>(std::floor(on_device.left()));
		int py = static_cast<int>(std::floor(on_device.top()));
		int phase_x = static_cast<int>(std::lround((on_device.left() - px) * PHASES));
		int phase_y = static_cast<int>(std::lround((on_device.top() - py) * PHASES));
		if (phase_x == PHASES) {
			++px;
			phase_x = 0;
		}
		if (phase_y == PHASES) {
			++py;
			phase_y = 0;
		}
		draw_at_device_pixel(painter, QPoint(px, py), box_picture(rect, box, device.m11(), device.m22(), phase_x, phase_y));
		return true;
	}
	// A turned box is resampled anyway, so its picture is taken unturned at the device's scale.
	const qreal sx = std::hypot(device.m11(), device.m12());
	const qreal sy = std::hypot(device.m21(), device.m22());
	if (device.type() != QTransform::TxRotate || device.determinant() <= 0 || !(sx > 0.05 && sx < 16.0) ||
	    !(sy > 0.05 && sy < 16.0) || !(extent.width() * sx * extent.height() * sy <= MAX_KEPT_PICTURE_PIXELS)) {
		return false;
	}
	const QImage& image = box_picture(rect, box, sx, sy, 0, 0);
	painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
	draw_in_bands(painter, QRectF(extent.topLeft(), QSizeF(image.width() / sx, image.height() / sy)), image);
	return true;
}

}  // namespace

QRectF style_box_extent(const QRectF& rect, const StyleBox& box) {
	if (box.shadow_size <= 0 || box.shadow_color.alpha() == 0) {
		return rect;
	}
	const qreal s = box.shadow_size;
	return rect.united(rect.translated(box.shadow_offset).adjusted(-s, -s, s, s));
}

void paint_style_box(QPainter& painter, const QRectF& rect, const StyleBox& box) {
	if (rect.width() <= 0 || rect.height() <= 0) {
		return;
	}
	painter.save();
	painter.setRenderHint(QPainter::Antialiasing, true);
	painter.setPen(Qt::NoPen);
	if (!paint_from_picture(painter, rect, box)) {
		paint_directly(painter, rect, box);
	}
	painter.restore();
}

}  // namespace kadi
