#pragma once
// Drawing kept pictures one device pixel to one: a picture made at the device's scale and laid
// down unresampled is both sharp and the cheapest thing the raster engine draws.
#include <unordered_map>
#include <utility>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QSize>

namespace kadi {

// Pictures larger than this many device pixels (a whole-screen sheet) are not kept: they are drawn
// as they come.
inline constexpr double MAX_KEPT_PICTURE_PIXELS = 512.0 * 512.0;
// Pictures are laid in bands this many device lines high: the raster engine hands a draw of
// more than about ninety lines to its thread pool.
inline constexpr int DEVICE_BAND_LINES = 64;
// Turned pictures (smoothed edges, several spans a line) are drawn in bands this many lines high.
inline constexpr int SMOOTH_BAND_LINES = 16;

// Pictures kept by key within a room of bytes; past it they are all let go and made anew as asked,
// which a table's few looks soon fill again.
template <typename Key, typename Hash>
class KeptPictures {
public:
	explicit KeptPictures(qsizetype max_bytes) : _max_bytes(max_bytes) {}
	// The picture kept for key, made by make() at the first ask. The reference holds until the
	// next ask.
	template <typename Make>
	const QImage& get(const Key& key, Make&& make) {
		if (auto it = _pictures.find(key); it != _pictures.end()) {
			return it->second;
		}
		QImage picture = std::forward<Make>(make)();
		if (_bytes + picture.sizeInBytes() > _max_bytes) {
			_pictures.clear();
			_bytes = 0;
		}
		_bytes += picture.sizeInBytes();
		return _pictures.emplace(key, std::move(picture)).first->second;
	}

private:
	std::unordered_map<Key, QImage, Hash> _pictures;
	qsizetype _bytes = 0;
	qsizetype _max_bytes;
};

// How far the rectangle's farthest corner lies from a point: the reach of a turn or scale about it.
double farthest_corner(const QRectF& rect, QPointF from);

// Where a world rectangle falls on the device, when the painter only moves and scales (no turn, no
// mirror) and the rectangle is of a size worth keeping a picture of; false otherwise.
bool device_area(const QPainter& painter, const QRectF& rect, QRectF& on_device);
// Draws a picture with its top left corner at a device pixel, whatever the painter's transform.
void draw_at_device_pixel(QPainter& painter, QPoint pixel, const QImage& picture);
// Runs draw() once for each band of `lines` device lines across a device area, the painter then
// clipped to the band as well as to any clip already set, its transform as it was: the one band
// loop of every banded draw.
template <typename Draw>
void in_device_bands(QPainter& painter, const QRect& area, int lines, Draw&& draw) {
	const QTransform world = painter.worldTransform();
	for (int y = area.top(); y <= area.bottom(); y += lines) {
		painter.save();
		painter.setWorldTransform(QTransform());
		painter.setClipRect(QRect(area.left(), y, area.width(), lines), Qt::IntersectClip);
		painter.setWorldTransform(world);
		draw();
		painter.restore();
	}
}
// Draws a picture into a world rectangle through the painter's transform (turned, as a rule), in
// bands of a few device lines with the same pixels as one draw: the smoothed edges of a turned
// draw give the raster engine several spans a line, and past about ninety spans in one call it
// splits the draw over its thread pool, whose wake-ups cost more than the split saves.
void draw_in_bands(QPainter& painter, const QRectF& target, const QImage& picture);
// The picture scaled smoothly to a size in device pixels, kept for later asks of the same size.
const QImage& scaled_picture(const QImage& picture, QSize pixels);

}  // namespace kadi
