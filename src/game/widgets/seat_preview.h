#pragma once
// A small drawing of a card table seen from above with one disc per seat, for the table set-up
// sheet: the player's own seat gold at the bottom, the others clockwise round the oval, each with
// a card back on the felt before it. Decoration only: it takes no pointer input and tells nothing.
#include <QPointF>
#include <QSizeF>

#include "game/ui/kit_item.h"

namespace kadi {

class TableSeats : public KitItem {
	Q_OBJECT
public:
	static constexpr int MIN_SEATS = 2;
	static constexpr int MAX_SEATS = 4;
	static constexpr double MIN_WIDTH = 320.0;
	static constexpr double MIN_HEIGHT = 130.0;
	// The table is a circle squashed by these factors; the seats sit on an oval of these radii.
	static constexpr double SQUASH_X = 1.75;
	static constexpr double SQUASH_Y = 0.78;
	static constexpr double SEAT_RADIUS_X = 122.0;
	static constexpr double SEAT_RADIUS_Y = 48.0;
	static constexpr double DISC_RADIUS = 15.0;
	// A seat's card lies this share of the way from the centre to its disc.
	static constexpr double CARD_SHARE = 0.6;
	static constexpr QSizeF CARD_SIZE{14.0, 20.0};

	explicit TableSeats(QGraphicsItem* parent = nullptr);

	int players() const { return _players; }
	// Clamped to MIN_SEATS..MAX_SEATS; redraws.
	void set_players(int players);
	// Where seat i's disc sits, relative to the widget.
	QPointF seat_point(int seat) const;

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	int _players = MAX_SEATS;
};

}  // namespace kadi
