#pragma once
// Graphics item types of the table views, so qgraphicsitem_cast finds them. They follow the kit's
// and the widgets' entries (item_types.h) and keep clear of the table screen's own numbers.
#include <QGraphicsItem>

namespace kadi::view_types {

enum : int {
	TABLE_VIEWS = QGraphicsItem::UserType + 360,
	OPPONENTS_ROW,
	STATUS_LINE,
	SCORE_CHIP,
	PILE_ROW,
	HAND_FAN,
};

}  // namespace kadi::view_types
