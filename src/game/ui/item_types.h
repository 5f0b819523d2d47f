#pragma once
// Graphics item types of the kit and the table widgets, so qgraphicsitem_cast finds them. Each
// class's Type is QGraphicsItem::UserType plus its entry here.
#include <QGraphicsItem>

namespace kadi::item_types {

enum : int {
	KIT_ITEM = QGraphicsItem::UserType + 100,
	COLOR_RECT,
	PANEL,
	LABEL,
	IMAGE_ITEM,
	PUSH_BUTTON,
	PILL,
	SCROLL_AREA,
	CONFIRM_SHEET,
	WALLPAPER,
	CURTAIN,
	CARD_VIEW = QGraphicsItem::UserType + 200,
	OPPONENT_VIEW,
	DIRECTION_DIAL,
	DRAIN_FRAME,
	PICK_HINT,
	DROP_ZONE,
	HAND_BROWSER,
	HISTORY_PANEL,
	ROUND_RESULTS,
};

}  // namespace kadi::item_types
