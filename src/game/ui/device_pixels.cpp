#include "game/ui/device_pixels.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QTransform>

namespace kadi {

namespace {

// Room for the scaled copies of every icon on a table; past it they are made anew.
constexpr qsizetype MAX_SCALED_BYTES = qsizetype{8} * 1024 * 1024;
// Device coordinates beyond this are no place to lay a picture.
constexpr qreal MAX_DEVICE_COORDINATE = 1e6;

struct ScaledKey {
	qint64 source;
	int width;
	int height;
	bool operator==(const ScaledKey&) const = default;
};

struct ScaledKeyHash {
	std::size_t operator()(const ScaledKey& k) const {
		return std::hash<qint64>()(k.source) ^ (std::hash<int>()(k.width) * 31u) ^ (std::hash<int>()(k.height) * 1031u);
	}
};

}  // namespace

double farthest_corner(const QRectF& rect, QPointF from) {
	double far = 0.0;
	for (const QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
		far = std::max(far, QLineF(from, corner).length());
	}
	return far;
}

bool device_area(const QPainter& painter, const QRectF& rect, QRectF& on_device) {
	const QTransform& device = painter.deviceTransform();
	if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !(device.m22() > 0)) {
		return false;
	}
	on_device = device.mapRect(rect);
	return std::isfinite(on_device.left()) && std::isfinite(on_device.top()) &&
	       std::abs(on_device.left()) < MAX_DEVICE_COORDINATE && std::abs(on_device.top()) < MAX_DEVICE_COORDINATE &&
	       on_device.width() * on_device.height() <= MAX_KEPT_PICTURE_PIXELS;
}

void draw_at_device_pixel(QPainter& painter, QPoint pixel, const QImage& picture) {
	// Whatever the painter's device adds beyond its world transform (a redirection offset) is
	// undone, so world coordinates land on device pixels one to one.
	const QTransform beyond_world = painter.worldTransform().inverted() * painter.deviceTransform();
	painter.save();
	painter.setWorldTransform(beyond_world.inverted());
	// In bands: one taller draw goes to the raster engine's thread pool, whose wake-ups cost more
	// than the split saves. The bands lie on whole lines, so the pixels are those of one draw.
	for (int y = 0; y < picture.height(); y += DEVICE_BAND_LINES) {
		const int lines = std::min(DEVICE_BAND_LINES, picture.height() - y);
		painter.drawImage(QPoint(pixel.x(), pixel.y() + y), picture, QRect(0, y, picture.width(), lines));
	}
	painter.restore();
}

void draw_in_bands(QPainter& painter, const QRectF& target, const QImage& picture) {
	const QRect area = painter.worldTransform().mapRect(target).toAlignedRect();
	in_device_bands(painter, area, SMOOTH_BAND_LINES, [&] { painter.drawImage(target, picture); });
}

const QImage& scaled_picture(const QImage& picture, QSize pixels) {
	static KeptPictures<ScaledKey, ScaledKeyHash> kept(MAX_SCALED_BYTES);
	return kept.get(ScaledKey{picture.cacheKey(), pixels.width(), pixels.height()}, [&] {
		return picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
		    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
	});
}

}  // namespace kadi
