#pragma once
// Graphics item types of the effects, so qgraphicsitem_cast finds them; clear of the kit's and the
// table widgets' ranges.
#include <QGraphicsItem>

namespace kadi::fx_item_types {

enum : int {
	PARTICLE_BURST = QGraphicsItem::UserType + 300,
	FLIP_CARD,
	DRAW_COUNTER,
	LANDING_RIPPLE,
	PENALTY_STAMP,
	PENALTY_RECEIPT,
	STICKER,
	PENALTY_PING,
};

}  // namespace kadi::fx_item_types
