/*
 * Shows part of a larger content item by moving it to minus the scroll values. The values change
 * by the wheel, by a drag on the area itself, or by a drag begun on a child control, which
 * sceneEventFilter watches and takes over past the dead zone. All of these go through set_h_value
 * and set_v_value, which clamp, move the content and signal; a resize of the content or the area
 * clamps again through _ranges_changed.
 */
#include "game/ui/scroll_area.h"

#include <algorithm>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QLineF>

namespace kadi {

ScrollArea::ScrollArea(QGraphicsItem* parent) : KitItem(parent) {
	set_pointer_mode(PointerMode::STOP);
	setFlag(ItemClipsChildrenToShape, true);
	setFiltersChildEvents(true);
	_content = new KitItem(this);
	connect(_content, &KitItem::resized, this, &ScrollArea::_ranges_changed);
}

void ScrollArea::set_content_size(const QSizeF& size) { _content->set_size(size); }

qreal ScrollArea::h_maximum() const { return _content->size().width(); }

qreal ScrollArea::v_maximum() const { return _content->size().height(); }

void ScrollArea::set_h_value(qreal value) {
	// Content 900 wide with a page of 300 allows 0 to 600, so 700 becomes 600. Content narrower
	// than the page allows only 0; the inner max keeps the upper bound from falling below the
	// lower, which std::clamp forbids.
	const qreal next = std::clamp(value, 0.0, std::max(0.0, h_maximum() - h_page()));
	if (next == _h) {
		return;
	}
	_h = next;
	_place_content();
	emit h_value_changed(_h);
}

void ScrollArea::set_v_value(qreal value) {
	const qreal next = std::clamp(value, 0.0, std::max(0.0, v_maximum() - v_page()));
	if (next == _v) {
		return;
	}
	_v = next;
	_place_content();
	emit v_value_changed(_v);
}

void ScrollArea::_place_content() { _content->setPos(-_h, -_v); }

void ScrollArea::_ranges_changed() {
	const QSizeF content = _content->size();
	const bool h_changed = content.width() != _last_content.width() || size().width() != _last_size.width();
	const bool v_changed = content.height() != _last_content.height() || size().height() != _last_size.height();
	// Stored before anything is emitted, so a handler that resizes again is compared with the new
	// sizes.
	_last_content = content;
	_last_size = size();
	// Keep the values inside the new ranges.
	set_h_value(_h);
	set_v_value(_v);
	if (h_changed) {
		emit h_range_changed();
	}
	if (v_changed) {
		emit v_range_changed();
	}
}

void ScrollArea::on_resized() {
	if (_content != nullptr) {
		_ranges_changed();
	}
}

void ScrollArea::wheelEvent(QGraphicsSceneWheelEvent* event) {
	// One notch is a delta of 120: 240 gives 2, while a finer step such as 60 or -60 still counts
	// as a whole notch, 1 or -1.
	const int notches = event->delta() / 120 != 0 ? event->delta() / 120 : (event->delta() > 0 ? 1 : -1);
	const bool vertical_room = v_maximum() > v_page();
	// A vertical wheel scrolls sideways when the content has no vertical room.
	if (event->orientation() == Qt::Vertical && vertical_room) {
		set_v_value(_v - notches * WHEEL_STEP);
	} else {
		set_h_value(_h - notches * WHEEL_STEP);
	}
	event->accept();
}

qreal ScrollArea::dead_zone() const {
	// A negative setting stands for the platform's own drag distance; at 0 the first move already
	// drags.
	return _dead_zone >= 0.0 ? _dead_zone : static_cast<qreal>(QApplication::startDragDistance());
}

void ScrollArea::_begin_drag(QPointF scene_pos) {
	_armed = true;
	_dragging = false;
	_press_scene = scene_pos;
	// Drags are measured from these values and not from the last move, so pulling past an end and
	// back brings the content to where it was.
	_press_values = QPointF(_h, _v);
}

void ScrollArea::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	if (event->button() != Qt::LeftButton) {
		event->ignore();
		return;
	}
	_begin_drag(event->scenePos());
	event->accept();
}

void ScrollArea::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
	if (!_armed || !(event->buttons() & Qt::LeftButton)) {
		return;
	}
	const QPointF moved = event->scenePos() - _press_scene;
	if (!_dragging && QLineF(QPointF(), moved).length() >= dead_zone()) {
		_dragging = true;
	}
	if (_dragging) {
		// The content follows the pointer: pressed at value 100 and moved 30 to the left, the
		// value becomes 130.
		set_h_value(_press_values.x() - moved.x());
		set_v_value(_press_values.y() - moved.y());
	}
}

void ScrollArea::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
	if (event->button() != Qt::LeftButton) {
		return;
	}
	const bool grabbed = _dragging;
	_armed = false;
	_dragging = false;
	if (grabbed && scene() != nullptr && scene()->mouseGrabberItem() == this) {
		// A grab taken with grabMouse does not end with the button's release, so it is given back
		// here.
		ungrabMouse();
	}
}

bool ScrollArea::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
	auto* control = watched->toGraphicsObject() != nullptr ? qobject_cast<KitItem*>(watched->toGraphicsObject()) : nullptr;
	switch (event->type()) {
		case QEvent::GraphicsSceneMousePress: {
			auto* e = static_cast<QGraphicsSceneMouseEvent*>(event);
			_armed = false;
			// Only a control in PASS mode lets a drag begin on it; a press on anything else leaves
			// the area disarmed. The control gets the press either way.
			if (e->button() == Qt::LeftButton && control != nullptr && control->pointer_mode() == PointerMode::PASS) {
				_begin_drag(e->scenePos());
			}
			return false;
		}
		case QEvent::GraphicsSceneMouseMove: {
			auto* e = static_cast<QGraphicsSceneMouseEvent*>(event);
			if (!_armed || _dragging || !(e->buttons() & Qt::LeftButton)) {
				return false;
			}
			const QPointF moved = e->scenePos() - _press_scene;
			if (QLineF(QPointF(), moved).length() < dead_zone()) {
				return false;
			}
			// The drag is the list's now: the control loses the mouse (and its press).
			_dragging = true;
			// From here the moves and the release go to the area's own handlers, which carry on
			// from the same press point.
			grabMouse();
			set_h_value(_press_values.x() - moved.x());
			set_v_value(_press_values.y() - moved.y());
			return true;
		}
		case QEvent::GraphicsSceneMouseRelease:
			_armed = false;
			return false;
		default:
			return false;
	}
}

}  // namespace kadi
