#include "game/views/card_cache.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsItem>
#include <QPixmapCache>

#include "game/views/tint_effect.h"
#include "game/widgets/card_view.h"

namespace kadi {

void keep_card_picture(QGraphicsItem* card, double scale) {
	if (card == nullptr) {
		return;
	}
	// A card's looks are drawn by its picture part; the card itself only turns and scales it.
	if (auto* view = qgraphicsitem_cast<CardView*>(card)) {
		card = view->picture();
	}
	// The face's own paint (its soft shadow is the costly part) is kept at the window's scale...
	const double s = std::isfinite(scale) ? std::clamp(scale, CARD_PICTURE_MIN_SCALE, CARD_PICTURE_MAX_SCALE) : 1.0;
	const QRectF bounds = card->boundingRect();
	const QSize size(std::max(1, static_cast<int>(std::ceil(bounds.width() * s))),
	                 std::max(1, static_cast<int>(std::ceil(bounds.height() * s))));
	// A kept picture of another size than the card's own is laid at the wrong size by the toolkit
	// (it is drawn one pixel per unit), so off scale 1 the face is kept in window pixels instead.
	const bool near_one = std::abs(s - 1.0) <= CARD_CACHE_SCALE_TOLERANCE;
	if (near_one) {
		card->setCacheMode(QGraphicsItem::ItemCoordinateCache, size);
	} else {
		card->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
	}
	// ... and the whole card, pips and corners included, is drawn from one picture.
	TintEffect::of(card);
}

void reserve_card_pictures(double scale) {
	const double s = std::isfinite(scale) ? std::clamp(scale, CARD_PICTURE_MIN_SCALE, CARD_PICTURE_MAX_SCALE) : 1.0;
	const double wanted = CARD_PICTURE_BUDGET_KB * std::max(1.0, s * s);
	const int limit = static_cast<int>(std::min(wanted, CARD_PICTURE_MAX_BUDGET_KB));
	if (QPixmapCache::cacheLimit() < limit) {
		QPixmapCache::setCacheLimit(limit);
	}
}

}  // namespace kadi
