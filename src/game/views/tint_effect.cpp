#include "game/views/tint_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include "game/ui/device_pixels.h"
#include "game/widgets/card_view.h"

namespace kadi {

namespace {

// How far a scale may lie past a quarter step and still count as on it.
constexpr double SCALE_SLACK = 1e-6;

// How far past the device's pixel ratio a picture taken in the item's own coordinates may be
// enlarged before it would look soft.
constexpr qreal MAX_ENLARGEMENT = 1.05;

// At most MAX_TINTED tinted pictures are kept (a pulse that also scales draws from two sources,
// its own picture at rest and one at the window's scale, some twenty tint steps each).
constexpr std::size_t MAX_TINTED = 64;

// A pose is rounded to turn and scale steps that each move the item's farthest corner by at most
// this much (window pixels): a rounded pose stands within half of it of the exact one.
constexpr double POSE_STEP_PIXELS = 0.35;
// How far the anchor may drift (window pixels) and still count as holding still.
constexpr double ANCHOR_SLACK = 1.0 / 64.0;
// Room every item's laid poses take together; past it, a pose not kept is drawn straight.
constexpr qint64 POSE_BUDGET_BYTES = qint64{96} * 1024 * 1024;
// A pose not drawn in this many of its item's frames may make room for another.
constexpr quint64 POSE_STALE_DRAWS = 240;

qint64 g_pose_bytes = 0;

// A turn and an even scale, nothing else (no skew, no mirror, no perspective).
bool turns_and_scales(const QTransform& t) {
	if (t.type() > QTransform::TxRotate) {
		return false;
	}
	const double scale = std::hypot(t.m11(), t.m12());
	const double slack = 1e-9 * std::max(1.0, scale);
	return scale > 0.0 && std::abs(t.m11() - t.m22()) <= slack && std::abs(t.m12() + t.m21()) <= slack;
}

// The point of the item that two transforms put in the same place, when there is one.
bool fixed_point(const QTransform& a, const QTransform& b, QPointF& point) {
	const double d11 = a.m11() - b.m11();
	const double d12 = a.m12() - b.m12();
	const double d21 = a.m21() - b.m21();
	const double d22 = a.m22() - b.m22();
	const double det = d11 * d22 - d21 * d12;
	const double scale = std::max(std::hypot(a.m11(), a.m12()), std::hypot(b.m11(), b.m12()));
	if (!(std::abs(det) > 1e-18 * scale * scale)) {
		return false;
	}
	// a maps p to the same place as b: (La - Lb) p = tb - ta.
	const double rx = b.dx() - a.dx();
	const double ry = b.dy() - a.dy();
	point = QPointF((rx * d22 - d21 * ry) / det, (d11 * ry - d12 * rx) / det);
	return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Draws a picture where one draw at `at` would put it, band by band (the same pixels).
template <typename Picture>
void blit_in_bands(QPainter& painter, QPoint at, const Picture& picture) {
	const int width = picture.width();
	const qreal ratio = picture.devicePixelRatio();
	for (int y = 0; y < picture.height(); y += DEVICE_BAND_LINES) {
		const int lines = std::min(DEVICE_BAND_LINES, picture.height() - y);
		const QPointF place = QPointF(at) + QPointF(0, y / ratio);
		if constexpr (std::is_same_v<Picture, QImage>) {
			painter.drawImage(place, picture, QRectF(0, y, width, lines));
		} else {
			painter.drawPixmap(place, picture, QRectF(0, y, width, lines));
		}
	}
}

}  // namespace

std::vector<TintEffect::Span> TintEffect::spans_of(const QImage& picture) {
	// Lines are read from their ends inwards, so a picture costs about its clear pixels.
	std::vector<Span> spans;
	if (picture.format() != QImage::Format_ARGB32_Premultiplied) {
		return spans;
	}
	// Clear stretches are passed a group of pixels at a time (one test of their joined alphas).
	constexpr int GROUP = 8;
	const auto clear_group = [](const QRgb* pixels) {
		QRgb any = 0;
		for (int i = 0; i < GROUP; ++i) {
			any |= pixels[i];
		}
		return qAlpha(any) == 0;
	};
	const int width = picture.width();
	for (int top = 0; top < picture.height(); top += SPAN_LINES) {
		int left = width;
		int right = 0;
		for (int y = top; y < std::min(picture.height(), top + SPAN_LINES); ++y) {
			const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
			int x = 0;
			while (x + GROUP <= left && clear_group(line + x)) {
				x += GROUP;
			}
			while (x < left && qAlpha(line[x]) == 0) {
				++x;
			}
			if (x == width) {
				continue;
			}
			left = std::min(left, x);
			int end = width;
			while (end - GROUP >= right && clear_group(line + end - GROUP)) {
				end -= GROUP;
			}
			while (end > right && qAlpha(line[end - 1]) == 0) {
				--end;
			}
			right = std::max(right, end);
		}
		spans.push_back(left < right ? Span{left, right} : Span{0, 0});
	}
	return spans;
}

namespace {

// Draws a picture laid in device pixels at `at` (the painter unturned), the same pixels as one
// draw. The raster engine blends a picture a whole line at a time only unfiltered and under a
// clip of one rectangle; under a region (the window's repainted area seldom is one rectangle) it
// goes through its general span path, which fetches and blends each line in pieces for more work.
// So the picture is drawn once per rectangle of what shows of it, each under that rectangle alone.
// The blend waits on memory more than it computes, so the clear pixels at the sides of a turned
// card are not read at all: each run of lines is drawn only across the part that holds something
// (`spans`, per TintEffect::SPAN_LINES lines of the picture; none known: the whole width).
// Leaves the painter's clip and filtering changed: the caller restores the painter.
void blit_laid(QPainter& painter, QPoint at, const QImage& picture, const std::vector<TintEffect::Span>& spans) {
	const QTransform to_device = painter.deviceTransform();
	const QPaintEngine* engine = painter.paintEngine();
	if (engine == nullptr || to_device.type() > QTransform::TxTranslate || picture.devicePixelRatio() != 1.0) {
		blit_in_bands(painter, at, picture);
		return;
	}
	QRect area(at, picture.size());
	if (painter.hasClipping()) {
		// A clip of its own (a clipping parent, a band) is kept as it stands, when it is one rectangle.
		const QRegion clip = painter.clipRegion();
		if (clip.rectCount() != 1) {
			blit_in_bands(painter, at, picture);
			return;
		}
		area &= clip.boundingRect();
	}
	if (area.isEmpty()) {
		return;
	}
	const int lines = TintEffect::SPAN_LINES;
	const bool spanned = spans.size() == static_cast<std::size_t>((picture.height() + lines - 1) / lines);
	// What holds something in the run of lines from `top` (picture lines) on, and where that run ends.
	const auto run_at = [&](int top, int bottom) {
		if (!spanned) {
			const int end = std::min(bottom, top + DEVICE_BAND_LINES);
			return std::pair{QRect(at.x(), at.y() + top, picture.width(), end - top), end};
		}
		const TintEffect::Span span = spans[static_cast<std::size_t>(top / lines)];
		// Runs of lines with the same span go as one draw, up to a band.
		int end = std::min(bottom, (top / lines + 1) * lines);
		while (end < bottom && end - top < DEVICE_BAND_LINES && spans[static_cast<std::size_t>(end / lines)] == span) {
			end = std::min(bottom, end + lines);
		}
		end = std::min(end, top + DEVICE_BAND_LINES);
		return std::pair{QRect(at.x() + span.left, at.y() + top, span.right - span.left, end - top), end};
	};
	// Each band's draw covers exactly its own pixels: the clip only has to be one rectangle, once
	// per rectangle shown (each clip costs the engine a fresh clip of its own).
	const auto draw_part = [&](const QRect& part) {
		painter.setClipRect(part, Qt::ReplaceClip);
		// In bands, as elsewhere: a taller blend also goes to the pool.
		const int bottom = part.bottom() + 1 - at.y();
		for (int top = part.top() - at.y(); top < bottom;) {
			const auto [run, end] = run_at(top, bottom);
			top = end;
			const QRect band = run & part;
			if (!band.isEmpty()) {
				painter.drawImage(band.topLeft(), picture, band.translated(-at));
			}
		}
	};
	// Smooth filtering asked for at all turns the engine's whole-line blend off, even for a draw
	// that lands pixel for pixel (which filtering leaves as it is).
	painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
	// The window's repainted area, in the device's pixels: its rectangles do not overlap.
	const QRegion system = engine->systemClip();
	if (system.isEmpty()) {
		draw_part(area);
		return;
	}
	const QPoint shift(qRound(to_device.dx()), qRound(to_device.dy()));
	for (const QRect& repainted : system) {
		const QRect part = repainted.translated(-shift) & area;
		if (!part.isEmpty()) {
			draw_part(part);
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

// The steps a tint is drawn in, channel by channel.
std::array<int, 3> tint_step(const QVector3D& tint) {
	const auto step_of = [](float factor) { return static_cast<int>(std::lround(factor * TintEffect::STEPS)); };
	return {step_of(tint.x()), step_of(tint.y()), step_of(tint.z())};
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

TintEffect::~TintEffect() { _forget_poses(); }

void TintEffect::_forget_poses() {
	g_pose_bytes -= _pose_bytes;
	_pose_bytes = 0;
	_poses.clear();
}

void TintEffect::_forget_stale_poses() {
	for (auto it = _poses.begin(); it != _poses.end();) {
		if (it->second.used + POSE_STALE_DRAWS < _draws) {
			_pose_bytes -= it->second.image.sizeInBytes();
			g_pose_bytes -= it->second.image.sizeInBytes();
			it = _poses.erase(it);
		} else {
			++it;
		}
	}
}

const TintEffect::Pose* TintEffect::_steady_pose(const QTransform& world, const QTransform& last, const QRectF& logical,
                                                 const QPixmap& picture) {
	if (!turns_and_scales(world) || logical.isEmpty()) {
		_anchored = false;
		return nullptr;
	}
	// The anchor holds while it stays where it stood; a new one is taken from the last two frames
	// (the point they both put in one place) and counts once a third frame keeps it there too.
	const bool holds = _anchored && QLineF(world.map(_anchor), _anchor_at).length() <= ANCHOR_SLACK;
	if (!holds) {
		QPointF point = logical.center();
		const bool same_place = world == last;
		const QRectF near = logical.adjusted(-logical.width(), -logical.height(), logical.width(), logical.height());
		if (!same_place && (!turns_and_scales(last) || !fixed_point(last, world, point) || !near.contains(point))) {
			_anchored = false;
			return nullptr;
		}
		_forget_poses();
		_anchored = true;
		_anchor = point;
		_anchor_at = world.map(point);
		const double reach = std::max(1.0, farthest_corner(logical, point));
		_scale_step = POSE_STEP_PIXELS / reach;
		_turn_step = POSE_STEP_PIXELS / (reach * std::hypot(world.m11(), world.m12()));
		if (!same_place) {
			return nullptr;
		}
	}
	const double turn = std::atan2(world.m12(), world.m11());
	const double scale = std::hypot(world.m11(), world.m12());
	const qint64 turn_steps = std::llround(turn / _turn_step);
	const qint64 scale_steps = std::llround(scale / _scale_step);
	if (scale_steps <= 0) {
		return nullptr;
	}
	const PoseKey key{picture.cacheKey(), turn_steps, scale_steps};
	// Poses of pictures the item no longer shows (it changed, or its tint moved on) go in time.
	if (++_draws % POSE_STALE_DRAWS == 0) {
		_forget_stale_poses();
	}
	if (auto found = _poses.find(key); found != _poses.end()) {
		found->second.used = _draws;
		return &found->second;
	}
	// The rounded pose, about the anchor where it stands.
	const double s = static_cast<double>(scale_steps) * _scale_step;
	const double t = static_cast<double>(turn_steps) * _turn_step;
	const double m11 = s * std::cos(t);
	const double m12 = s * std::sin(t);
	const QTransform rounded(m11, m12, -m12, m11, _anchor_at.x() - (m11 * _anchor.x() - m12 * _anchor.y()),
	                         _anchor_at.y() - (m12 * _anchor.x() + m11 * _anchor.y()));
	const QRect area = rounded.mapRect(logical).toAlignedRect();
	const qint64 bytes = qint64{area.width()} * area.height() * 4;
	if (g_pose_bytes + bytes > POSE_BUDGET_BYTES) {
		_forget_stale_poses();
		if (g_pose_bytes + bytes > POSE_BUDGET_BYTES) {
			return nullptr;
		}
	}
	Pose pose;
	pose.image = QImage(area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
	pose.image.fill(Qt::transparent);
	{
		QPainter into(&pose.image);
		into.setRenderHint(QPainter::SmoothPixmapTransform, true);
		const QTransform placing = rounded * QTransform::fromTranslate(-area.x(), -area.y());
		for (int y = 0; y < pose.image.height(); y += DEVICE_BAND_LINES) {
			into.setTransform(QTransform());
			into.setClipRect(QRect(0, y, pose.image.width(), DEVICE_BAND_LINES));
			into.setTransform(placing);
			into.drawPixmap(logical, picture, QRectF(picture.rect()));
		}
	}
	pose.spans = spans_of(pose.image);
	pose.origin = area.topLeft();
	pose.used = _draws;
	_pose_bytes += pose.image.sizeInBytes();
	g_pose_bytes += pose.image.sizeInBytes();
	return &_poses.emplace(key, std::move(pose)).first->second;
}

void TintEffect::set_tint(const QVector3D& tint) {
	const QVector3D next(std::max(0.0f, tint.x()), std::max(0.0f, tint.y()), std::max(0.0f, tint.z()));
	if (next == _tint) {
		return;
	}
	// A tint that stays within its drawn steps draws the same picture: nothing is repainted (a
	// pulse of the tint then repaints only on the frames that cross a step).
	const bool same = tint_step(next) == tint_step(_tint) && (next == WHITE) == (_tint == WHITE);
	_tint = next;
	if (!same) {
		update();
	}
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
		_anchored = false;
		_forget_poses();
	}
	QGraphicsEffect::sourceChanged(flags);
}

bool TintEffect::_may_show(QPainter& painter, qreal scale) const {
	// The toolkit asks an item that has children to draw even where it lies outside what the
	// window repaints (its children might reach beyond it): then nothing of it would show.
	const QPaintEngine* engine = painter.paintEngine();
	if (engine == nullptr || painter.deviceTransform().type() > QTransform::TxRotate) {
		return true;
	}
	const QRegion repainted = engine->systemClip();
	if (repainted.isEmpty()) {
		return true;
	}
	// Its pictures reach past its bounds by their rounding to whole units and pixels at most.
	const int reach = static_cast<int>(std::ceil(scale)) + 2;
	const QRect shown = painter.deviceTransform()
	                        .mapRect(sourceBoundingRect(Qt::LogicalCoordinates))
	                        .toAlignedRect()
	                        .adjusted(-reach, -reach, reach, reach);
	return repainted.intersects(shown);
}

void TintEffect::draw(QPainter* painter) {
	// Where the window does not enlarge the item beyond the device's pixel ratio, its picture is
	// taken in its own coordinates at that ratio: sharp enough, and kept while the item slides,
	// turns or scales. That picture is laid into window pixels once for each place the item takes,
	// so a still item costs one plain blit and a moving one a single turned draw. Enlarged, the
	// picture is taken in window pixels, again whenever the item moves on the screen.
	const QTransform world = painter->worldTransform();
	const qreal scale = std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
	if (!_may_show(*painter, scale)) {
		return;
	}
	const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
	const bool turnable = world.type() <= QTransform::TxRotate;
	bool own = turnable && scale <= ratio * MAX_ENLARGEMENT;
	QPoint offset;
	QPixmap source;
	if (turnable && !own) {
		// Enlarged: the picture is taken in the item's own coordinates at the window's scale (in
		// quarter steps, so a pulse of the item's scale keeps it), and kept like the one above.
		// A turn leaves the scale a rounding error off the step it lies on: that error must not
		// pick the next step on one frame and not on the next.
		const qreal step = std::ceil(scale / ratio * 4.0 - SCALE_SLACK) / 4.0 * ratio;
		// The toolkit keeps the item's picture at the device's ratio until the item or one of its
		// children changes (not when it only turns, scales or is tinted); while that picture is
		// the same, so is the item, and the one taken at the window's scale still holds.
		QPoint kept_offset;
		const QPixmap kept = sourcePixmap(Qt::LogicalCoordinates, &kept_offset, QGraphicsEffect::PadToEffectiveBoundingRect);
		if (kept.isNull() || kept.cacheKey() != _scaled_from) {
			_scaled_valid = false;
		}
		// A pulse about a quarter step (the hot pile's, the pending card's) would cross it every
		// beat and take both pictures again each time: while the item moves, the picture a
		// quarter step above serves too (slightly reduced, as sharp).
		const bool moving = _still_frames < POSE_STALE_DRAWS;
		const bool fits = _scaled_step == step ||
		                  (moving && _scaled_step > step && _scaled_step <= step + ratio / 4.0 + SCALE_SLACK);
		if (_scaled_valid && fits && !_scaled.isNull()) {
			source = _scaled;
			offset = _scaled_offset;
			own = true;
		} else {
			const QRect area = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
			// Only a frame that repaints all of the item that can be seen gives its whole picture
			// (parts outside what the window repaints are left out of the draw). What a clipping
			// parent cuts off (the hand row cuts the shadows of its cards) is never shown, so it
			// does not count: otherwise such an item would never be whole.
			bool whole = !area.isEmpty();
			if (whole && painter->hasClipping()) {
				painter->save();
				painter->setWorldTransform(QTransform());
				const QRegion clip = painter->clipRegion();
				painter->restore();
				QRectF seen = world.mapRect(QRectF(area));
				bool cut = false;
				if (_item != nullptr) {
					const QTransform item_to_scene = _item->sceneTransform();
					const QTransform scene_to_device = item_to_scene.inverted() * world;
					for (const QGraphicsItem* up = _item->parentItem(); up != nullptr; up = up->parentItem()) {
						if (up->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
							seen &= scene_to_device.mapRect(up->sceneTransform().mapRect(up->shape().boundingRect()));
							cut = true;
						}
					}
				}
				// A parent's cut lies on the pixel its clip is rounded to.
				whole = QRegion(cut ? seen.toRect() : seen.toAlignedRect()).subtracted(clip).isEmpty();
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
				// In bands, as the other roads: one tall draw would go to the raster engine's pool.
				const QRect on_window = world.mapRect(QRectF(area)).toAlignedRect();
				in_device_bands(*painter, on_window, DEVICE_BAND_LINES, [&] { drawSource(painter); });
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
		const std::array<int, 3> steps = tint_step(_tint);
		const TintKey key{source.cacheKey(), steps[0], steps[1], steps[2]};
		auto found = _tinted.find(key);
		if (found == _tinted.end()) {
			if (_tinted.size() >= MAX_TINTED) {
				_tinted.clear();
				_forget_poses();
			}
			const QVector3D stepped(std::get<1>(key) / TintEffect::STEPS, std::get<2>(key) / TintEffect::STEPS,
			                        std::get<3>(key) / TintEffect::STEPS);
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
		const QTransform last = _drawn_at;
		_drawn_from = picture->cacheKey();
		_drawn_at = world;
		// A swaying or pulsing item also holds a pose for a frame now and then (a neighbour's move
		// draws it again): it keeps its poses until it has stood still for a while.
		_still_frames = changed ? 0 : _still_frames + 1;
		if (_still_frames > POSE_STALE_DRAWS) {
			_anchored = false;
			_forget_poses();
		}
		if (changed || _anchored) {
			if (const Pose* pose = _steady_pose(world, last, logical, *picture)) {
				painter->setWorldTransform(QTransform());
				blit_laid(*painter, pose->origin, pose->image, pose->spans);
				painter->restore();
				return;
			}
		}
		if (changed) {
			const QRect area = world.mapRect(logical).toAlignedRect();
			// Unsmoothed edges as in the laid picture: smoothed ones give the raster engine several
			// spans a line, and past some ninety spans a draw goes to its thread pool.
			painter->setRenderHint(QPainter::Antialiasing, false);
			painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
			in_device_bands(*painter, area, DEVICE_BAND_LINES,
			                [&] { painter->drawPixmap(logical, *picture, QRectF(picture->rect())); });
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
			for (int y = 0; y < _placed.height(); y += DEVICE_BAND_LINES) {
				// The band is cut in window pixels; each pixel samples the picture as one draw would.
				into.setTransform(QTransform());
				into.setClipRect(QRect(0, y, _placed.width(), DEVICE_BAND_LINES));
				into.setTransform(placing);
				into.drawPixmap(logical, *picture, QRectF(picture->rect()));
			}
			into.end();
			_placed_spans = spans_of(_placed);
			_placed_origin = area.topLeft();
			_placed_from = picture->cacheKey();
			_placed_at = world;
		}
		painter->setWorldTransform(QTransform());
		blit_laid(*painter, _placed_origin, _placed, _placed_spans);
	} else {
		painter->setWorldTransform(QTransform());
		blit_in_bands(*painter, offset, *picture);
	}
	painter->restore();
}

}  // namespace kadi
