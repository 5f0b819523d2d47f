#include "game/ui/device_pixels.h"

#include <cmath>
#include <functional>

#include <QImage>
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
	painter.drawImage(pixel, picture);
	painter.restore();
}

const QImage& scaled_picture(const QImage& picture, QSize pixels) {
	static KeptPictures<ScaledKey, ScaledKeyHash> kept(MAX_SCALED_BYTES);
	return kept.get(ScaledKey{picture.cacheKey(), pixels.width(), pixels.height()}, [&] {
		return picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
		    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
	});
}

}  // namespace kadi
