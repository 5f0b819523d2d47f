/*
 * Turns card drags and left presses on one item into the signals card_dropped and tapped, with
 * _set_hot reporting a change of highlight once.
 */
#include "game/widgets/drop_zone.h"

#include <QGraphicsSceneMouseEvent>

#include "game/ui/ui_keys.h"

namespace kadi {

DropZone::DropZone(QGraphicsItem* parent) : KitItem(parent) { set_pointer_mode(PointerMode::STOP); }

void DropZone::_set_hot(bool hot) {
	if (hot == _hot) {
		return;
	}
	_hot = hot;
	if (_highlight) {
		_highlight(hot);
	}
}

// Asking also lights or darkens the zone, so the query has a side effect.
bool DropZone::can_drop(const Json& payload) {
	const bool droppable = payload.is_object() && payload.contains(std::string(ui_keys::PAYLOAD_CARD));
	_set_hot(droppable);
	return droppable;
}

void DropZone::drop(const Json& payload) {
	// Goes dark first, even when it was not lit.
	_hot = false;
	if (_highlight) {
		_highlight(false);
	}
	emit card_dropped(QString::fromStdString(json_string(member(payload, ui_keys::PAYLOAD_CARD))));
}

void DropZone::drag_exited() { _set_hot(false); }

void DropZone::drag_ended() { _set_hot(false); }

void DropZone::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	if (event->button() != Qt::LeftButton) {
		// An ignored press goes on to whatever lies beneath.
		event->ignore();
		return;
	}
	event->accept();
	emit tapped();
}

}  // namespace kadi
