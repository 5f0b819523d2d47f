/*
 * Turns size, pivot, scale and angle into Qt geometry, and Qt events into the item's signals.
 * Sizes pass through set_size, which holds the minimum, while pivot, scale and angle share one
 * rebuilt transform. The pointer mode decides whether Qt delivers mouse buttons and hover to the
 * item at all.
 */
#include "game/ui/kit_item.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsSceneMouseEvent>
#include <QTransform>

namespace kadi {

KitItem::KitItem(QGraphicsItem* parent) : QGraphicsObject(parent) { set_pointer_mode(PointerMode::IGNORE); }

QRectF KitItem::boundingRect() const { return rect(); }

void KitItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void KitItem::set_size(const QSizeF& size) {
	// The minimum holds per axis: 50 by 80 asked with a minimum of 60 by 40 gives 60 by 80.
	const QSizeF next(std::max(size.width(), _minimum.width()), std::max(size.height(), _minimum.height()));
	if (next == _size) {
		return;
	}
	// Must come before _size changes, because boundingRect() is computed from it.
	prepareGeometryChange();
	_size = next;
	on_resized();
	emit resized();
}

void KitItem::set_minimum_size(const QSizeF& size) {
	_minimum = size;
	set_size(_size);
}

void KitItem::set_pivot(const QPointF& pivot) {
	_pivot = pivot;
	_apply_transform();
}

void KitItem::set_scale_xy(const QPointF& scale) {
	_scale = scale;
	_apply_transform();
}

void KitItem::set_angle(qreal radians) {
	_angle = radians;
	_apply_transform();
}

void KitItem::_apply_transform() {
	// Scale first, then rotate, both about the pivot.
	QTransform t;
	// A point meets these calls last to first: with pivot (50, 50), scale 2 and no turn, (60, 50)
	// becomes (10, 0), then (20, 0), then (70, 50).
	t.translate(_pivot.x(), _pivot.y());
	t.rotateRadians(_angle);
	t.scale(_scale.x(), _scale.y());
	t.translate(-_pivot.x(), -_pivot.y());
	setTransform(t);
}

void KitItem::set_pointer_mode(PointerMode mode) {
	_pointer = mode;
	const bool takes = mode != PointerMode::IGNORE;
	setAcceptedMouseButtons(takes ? Qt::AllButtons : Qt::NoButton);
	setAcceptHoverEvents(takes);
	if (!takes && _pointer_inside) {
		_pointer_inside = false;
	}
}

void KitItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
	_pointer_inside = true;
	QGraphicsObject::hoverEnterEvent(event);
	emit pointer_entered();
}

void KitItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
	_pointer_inside = false;
	QGraphicsObject::hoverLeaveEvent(event);
	emit pointer_exited();
}

void KitItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// A control that takes input keeps the press from reaching what lies beneath.
	if (_pointer == PointerMode::IGNORE) {
		event->ignore();
	} else {
		event->accept();
	}
}

void KitItem::focusInEvent(QFocusEvent* event) {
	QGraphicsObject::focusInEvent(event);
	emit focus_changed(true);
}

void KitItem::focusOutEvent(QFocusEvent* event) {
	QGraphicsObject::focusOutEvent(event);
	emit focus_changed(false);
}

QVariant KitItem::itemChange(GraphicsItemChange change, const QVariant& value) {
	if (change == ItemSceneHasChanged && scene() != nullptr) {
		emit scene_entered();
	}
	return QGraphicsObject::itemChange(change, value);
}

bool KitItem::sceneEvent(QEvent* event) {
	// Qt sends this after an ordinary release too, so an override must check that a press is still
	// held, as PushButton does.
	if (event->type() == QEvent::UngrabMouse) {
		pointer_cancelled();
	}
	return QGraphicsObject::sceneEvent(event);
}

void free_children(QGraphicsItem* item) {
	// A list of its own, so the loop stays valid while deleted children leave the parent.
	const auto children = item->childItems();
	for (QGraphicsItem* child : children) {
		delete child;
	}
}

}  // namespace kadi
