#include "game/views/tint_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include "game/widgets/card_view.h"

namespace kadi {

namespace {

// How far past the device's pixel ratio a picture taken in the item's own coordinates may be
// enlarged before it would look soft.
constexpr qreal MAX_ENLARGEMENT = 1.05;

// Pictures are laid in bands this many lines high: the raster engine hands a taller draw to its
// thread pool, whose wake-ups cost more than the few lines of a card save.
constexpr int BAND_LINES = 64;

// Tints are laid in steps of 1/TINT_STEPS per channel (a difference of at most one level in 128
// at full brightness); at most MAX_TINTED tinted pictures are kept (a pulse that also scales
// draws from two sources, its own picture at rest and one at the window's scale, some twenty
// steps each).
constexpr float TINT_STEPS = 64.0f;
constexpr std::size_t MAX_TINTED = 64;

// Draws a picture where one draw at `at` would put it, band by band (the same pixels).
template <typename Picture>
void blit_in_bands(QPainter& painter, QPoint at, const Picture& picture) {
	const int width = picture.width();
	const qreal ratio = picture.devicePixelRatio();
	for (int y = 0; y < picture.height(); y += BAND_LINES) {
		const int lines = std::min(BAND_LINES, picture.height() - y);
		const QPointF place = QPointF(at) + QPointF(0, y / ratio);
		if constexpr (std::is_same_v<Picture, QImage>) {
			painter.drawImage(place, picture, QRectF(0, y, width, lines));
		} else {
			painter.drawPixmap(place, picture, QRectF(0, y, width, lines));
		}
	}
}

QImage multiplied(const QPixmap& source, const QVector3D& tint) {
	QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
	// Fixed point factors: 256 is 1.
	const int fr = static_cast<int>(tint.x() * 256.0f);
	const int fg = static_cast<int>(tint.y() * 256.0f);
	const int fb = static_cast<int>(tint.z() * 256.0f);
	const int width = image.width();
	const int height = image.height();
	for (int y = 0; y < height; ++y) {
		auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
		for (int x = 0; x < width; ++x) {
			const QRgb p = line[x];
			const int a = qAlpha(p);
			if (a == 0) {
				continue;
			}
			// Premultiplied channels never exceed the alpha.
			line[x] = qRgba(std::min(a, (qRed(p) * fr) >> 8), std::min(a, (qGreen(p) * fg) >> 8),
			                std::min(a, (qBlue(p) * fb) >> 8), a);
		}
	}
	return image;
}

// A card is drawn by its picture part, which carries the card's effect.
QGraphicsItem* drawn_part(QGraphicsItem* item) {
	if (auto* card = qgraphicsitem_cast<CardView*>(item)) {
		return card->picture();
	}
	return item;
}

}  // namespace

TintEffect::TintEffect(QObject* parent) : QGraphicsEffect(parent) {}

void TintEffect::set_tint(const QVector3D& tint) {
	const QVector3D next(std::max(0.0f, tint.x()), std::max(0.0f, tint.y()), std::max(0.0f, tint.z()));
	if (next == _tint) {
		return;
	}
	_tint = next;
	update();
}

TintEffect* TintEffect::of(QGraphicsItem* item) {
	if (item == nullptr) {
		return nullptr;
	}
	item = drawn_part(item);
	if (auto* effect = qobject_cast<TintEffect*>(item->graphicsEffect())) {
		return effect;
	}
	if (item->graphicsEffect() != nullptr) {
		return nullptr;
	}
	auto* effect = new TintEffect;
	item->setGraphicsEffect(effect);
	effect->_item = item;
	return effect;
}

QVector3D TintEffect::tint_of(const QGraphicsItem* item) {
	if (item == nullptr) {
		return WHITE;
	}
	const auto* effect = qobject_cast<const TintEffect*>(drawn_part(const_cast<QGraphicsItem*>(item))->graphicsEffect());
	return effect != nullptr ? effect->tint() : WHITE;
}

void TintEffect::sourceChanged(ChangeFlags flags) {
	// A change of what the item draws shows in the toolkit's kept picture (see draw); only a new
	// item drops ours here.
	if (flags & (SourceAttached | SourceDetached)) {
		_scaled_valid = false;
		_asked_for = 0;
	}
	QGraphicsEffect::sourceChanged(flags);
}

void TintEffect::draw(QPainter* painter) {
	// Where the window does not enlarge the item beyond the device's pixel ratio, its picture is
	// taken in its own coordinates at that ratio: sharp enough, and kept while the item slides,
	// turns or scales. That picture is laid into window pixels once for each place the item takes,
	// so a still item costs one plain blit and a moving one a single turned draw. Enlarged, the
	// picture is taken in window pixels, again whenever the item moves on the screen.
	const QTransform world = painter->worldTransform();
	const qreal scale = std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
	const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
	const bool turnable = world.type() <= QTransform::TxRotate;
	bool own = turnable && scale <= ratio * MAX_ENLARGEMENT;
	QPoint offset;
	QPixmap source;
	if (turnable && !own) {
		// Enlarged: the picture is taken in the item's own coordinates at the window's scale (in
		// quarter steps, so a pulse of the item's scale keeps it), and kept like the one above.
		const qreal step = std::ceil(scale / ratio * 4.0) / 4.0 * ratio;
		// The toolkit keeps the item's picture at the device's ratio until the item or one of its
		// children changes (not when it only turns, scales or is tinted); while that picture is
		// the same, so is the item, and the one taken at the window's scale still holds.
		QPoint kept_offset;
		const QPixmap kept = sourcePixmap(Qt::LogicalCoordinates, &kept_offset, QGraphicsEffect::PadToEffectiveBoundingRect);
		if (kept.isNull() || kept.cacheKey() != _scaled_from) {
			_scaled_valid = false;
		}
		if (_scaled_valid && _scaled_step == step && !_scaled.isNull()) {
			source = _scaled;
			offset = _scaled_offset;
			own = true;
		} else {
			const QRect area = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
			// Only a frame that draws the whole item gives its whole picture (parts outside what
			// the window repaints are left out of the draw).
			bool whole = !area.isEmpty();
			if (whole && painter->hasClipping()) {
				painter->save();
				painter->setWorldTransform(QTransform());
				const QRegion clip = painter->clipRegion();
				painter->restore();
				whole = QRegion(world.mapRect(QRectF(area)).toAlignedRect()).subtracted(clip).isEmpty();
			}
			if (whole) {
				QPixmap taken(QSize(static_cast<int>(std::ceil(area.width() * step)),
				                    static_cast<int>(std::ceil(area.height() * step))));
				taken.fill(Qt::transparent);
				{
					QPainter into(&taken);
					into.setRenderHints(painter->renderHints());
					into.scale(step, step);
					into.translate(-area.topLeft());
					drawSource(&into);
				}
				taken.setDevicePixelRatio(step);
				_scaled = taken;
				_scaled_offset = area.topLeft();
				_scaled_step = step;
				_scaled_valid = !kept.isNull();
				_scaled_from = kept.cacheKey();
				source = taken;
				offset = area.topLeft();
				own = true;
			} else if (_tint == WHITE) {
				// Drawn as it stands this once; the whole item is drawn on the next frame, which
				// takes its picture (asked once per change: an item the window cuts never is whole).
				drawSource(painter);
				if (!kept.isNull() && _asked_for != kept.cacheKey() && _item != nullptr && _item->scene() != nullptr) {
					_asked_for = kept.cacheKey();
					_item->scene()->update(_item->mapRectToScene(boundingRect()));
				}
				return;
			}
		}
	}
	if (source.isNull()) {
		source = sourcePixmap(own ? Qt::LogicalCoordinates : Qt::DeviceCoordinates, &offset,
		                      QGraphicsEffect::PadToEffectiveBoundingRect);
	}
	if (source.isNull()) {
		return;
	}
	const QPixmap* picture = &source;
	if (_tint != WHITE) {
		// A pulsing tint comes back to the same steps every beat: the tinted pictures are kept
		// per source and step (a pulse that also scales switches between two sources each beat).
		const auto step_of = [](float factor) { return static_cast<int>(std::lround(factor * TINT_STEPS)); };
		const TintKey key{source.cacheKey(), step_of(_tint.x()), step_of(_tint.y()), step_of(_tint.z())};
		auto found = _tinted.find(key);
		if (found == _tinted.end()) {
			if (_tinted.size() >= MAX_TINTED) {
				_tinted.clear();
			}
			const QVector3D stepped(std::get<1>(key) / TINT_STEPS, std::get<2>(key) / TINT_STEPS,
			                        std::get<3>(key) / TINT_STEPS);
			QPixmap made = QPixmap::fromImage(multiplied(source, stepped));
			made.setDevicePixelRatio(source.devicePixelRatio());
			found = _tinted.emplace(key, made).first;
		}
		picture = &found->second;
	}
	painter->save();
	// The picture already holds the item's opacity.
	painter->setOpacity(1.0);
	if (own) {
		const QRectF logical(QPointF(offset), QSizeF(picture->size()) / picture->devicePixelRatio());
		// An item that moved or changed since its last frame most likely does again on the next (a
		// sway, a pulse, a flight): laying it down first would be undone a frame later, so it is
		// drawn straight from its picture (the same samples but at the rim of a turned picture,
		// which a straight draw filters a little more smoothly).
		const bool changed = _drawn_from != picture->cacheKey() || _drawn_at != world;
		_drawn_from = picture->cacheKey();
		_drawn_at = world;
		if (changed) {
			const QRect area = world.mapRect(logical).toAlignedRect();
			// Unsmoothed edges as in the laid picture: smoothed ones give the raster engine several
			// spans a line, and past some ninety spans a draw goes to its thread pool.
			painter->setRenderHint(QPainter::Antialiasing, false);
			painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
			for (int y = area.top(); y <= area.bottom(); y += BAND_LINES) {
				painter->save();
				painter->setWorldTransform(QTransform());
				painter->setClipRect(QRect(area.left(), y, area.width(), BAND_LINES), Qt::IntersectClip);
				painter->setWorldTransform(world);
				painter->drawPixmap(logical, *picture, QRectF(picture->rect()));
				painter->restore();
			}
			painter->restore();
			return;
		}
		if (_placed.isNull() || _placed_from != picture->cacheKey() || _placed_at != world) {
			const QRect area = world.mapRect(logical).toAlignedRect();
			_placed = QImage(area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
			_placed.fill(Qt::transparent);
			QPainter into(&_placed);
			into.setRenderHint(QPainter::SmoothPixmapTransform, true);
			const QTransform placing = world * QTransform::fromTranslate(-area.x(), -area.y());
			for (int y = 0; y < _placed.height(); y += BAND_LINES) {
				// The band is cut in window pixels; each pixel samples the picture as one draw would.
				into.setTransform(QTransform());
				into.setClipRect(QRect(0, y, _placed.width(), BAND_LINES));
				into.setTransform(placing);
				into.drawPixmap(logical, *picture, QRectF(picture->rect()));
			}
			into.end();
			_placed_origin = area.topLeft();
			_placed_from = picture->cacheKey();
			_placed_at = world;
		}
		painter->setWorldTransform(QTransform());
		blit_in_bands(*painter, _placed_origin, _placed);
	} else {
		painter->setWorldTransform(QTransform());
		blit_in_bands(*painter, offset, *picture);
	}
	painter->restore();
}

}  // namespace kadi
