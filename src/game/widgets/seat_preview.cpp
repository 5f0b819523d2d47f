/*
 * Paints the whole drawing afresh from two inputs, the widget's rectangle and the stored seat
 * count. The count is clamped before it is kept, so a new count or a resize only has to ask for a
 * repaint. The table goes down first, since the cards are laid on its felt.
 */
#include "game/widgets/seat_preview.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "game/ui/colors.h"

namespace kadi {

namespace {

const QColor TABLE_SHADOW = colors::rgba(0.02, 0.03, 0.05, 0.5);
const QColor RIM{0x42, 0x64, 0x51};
const QColor FELT{0x17, 0x3c, 0x33};
const QColor INLAY{0x80, 0x94, 0x6a};
const QColor SEAT_SHADOW = colors::rgba(0.0, 0.0, 0.0, 0.4);
const QColor OWN_SEAT{0xf5, 0xc5, 0x18};
const QColor OTHER_SEAT{0xd6, 0xcb, 0xb8};
const QColor SEAT_RING{0x40, 0x54, 0x48};
const QColor CARD_EDGE{0xf0, 0xe8, 0xd8};
const QColor CARD_BACK{0x29, 0x4a, 0x85};

// Table lengths are given before the squash: the rim's 58 becomes 101.5 sideways (58 * 1.75) and
// 45.24 up and down (58 * 0.78). RING_RADIUS and SEAT_SHADOW_DROP are used outside the squashed
// frame and stay as written.
constexpr double TABLE_RADIUS = 58.0;
constexpr double FELT_RADIUS = 52.0;
constexpr double INLAY_RADIUS = 46.0;
constexpr double SHADOW_DROP = 5.0;
constexpr double RING_RADIUS = 11.0;
constexpr double SEAT_SHADOW_DROP = 3.0;

// A circle outline of so many straight segments (the drawing's "smooth" rings).
QPainterPath ring(QPointF centre, double radius, int segments) {
	// The loop includes i == segments so that the last point lands back on the first and closes
	// the outline; 24 segments take 25 points. segments is a divisor and must be above zero.
	QPainterPath path;
	for (int i = 0; i <= segments; ++i) {
		const double a = 2.0 * std::numbers::pi * i / segments;
		const QPointF p = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
		if (i == 0) {
			path.moveTo(p);
		} else {
			path.lineTo(p);
		}
	}
	return path;
}

}  // namespace

TableSeats::TableSeats(QGraphicsItem* parent) : KitItem(parent) {
	set_pointer_mode(PointerMode::IGNORE);
	setAcceptedMouseButtons(Qt::NoButton);
	set_minimum_size(QSizeF(MIN_WIDTH, MIN_HEIGHT));
	connect(this, &KitItem::resized, this, [this] { update(); });
}

void TableSeats::set_players(int players) {
	const int clamped = std::clamp(players, MIN_SEATS, MAX_SEATS);
	// Compared after clamping, so asking for 7 while 4 are shown repaints nothing.
	if (clamped == _players) {
		return;
	}
	_players = clamped;
	update();
}

QPointF TableSeats::seat_point(int seat) const {
	// Y grows downwards here, so 90 degrees is the bottom and rising angles run clockwise. With 4
	// players, seat 1 is at 180 degrees, 122 left of the centre. The clamp keeps _players from
	// being zero.
	const double a = (90.0 + 360.0 * seat / _players) * std::numbers::pi / 180.0;
	return rect().center() + QPointF(SEAT_RADIUS_X * std::cos(a), SEAT_RADIUS_Y * std::sin(a));
}

void TableSeats::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	const QPointF c = rect().center();
	painter->save();
	painter->setRenderHint(QPainter::Antialiasing, true);
	painter->setPen(Qt::NoPen);

	// The table, in a frame squashed into an oval: its offsets and line widths squash with it.
	painter->save();
	// Moving before scaling keeps the centre itself unscaled.
	painter->translate(c);
	painter->scale(SQUASH_X, SQUASH_Y);
	painter->setBrush(TABLE_SHADOW);
	painter->drawEllipse(QPointF(0, SHADOW_DROP), TABLE_RADIUS, TABLE_RADIUS);
	painter->setBrush(RIM);
	painter->drawEllipse(QPointF(0, 0), TABLE_RADIUS, TABLE_RADIUS);
	painter->setBrush(FELT);
	painter->drawEllipse(QPointF(0, 0), FELT_RADIUS, FELT_RADIUS);
	painter->setBrush(Qt::NoBrush);
	painter->setPen(QPen(INLAY, 0.8));
	painter->drawPath(ring(QPointF(0, 0), INLAY_RADIUS, 64));
	painter->restore();

	// The seats, unsquashed.
	for (int i = 0; i < _players; ++i) {
		const QPointF p = seat_point(i);
		// The previous seat left the ring's pen set, which would outline this shadow and disc.
		painter->setPen(Qt::NoPen);
		painter->setBrush(SEAT_SHADOW);
		painter->drawEllipse(p + QPointF(0, SEAT_SHADOW_DROP), DISC_RADIUS, DISC_RADIUS);
		painter->setBrush(i == 0 ? OWN_SEAT : OTHER_SEAT);
		painter->drawEllipse(p, DISC_RADIUS, DISC_RADIUS);
		painter->setBrush(Qt::NoBrush);
		painter->setPen(QPen(SEAT_RING, 1.0));
		painter->drawPath(ring(p, RING_RADIUS, 24));
		// For the bottom seat, 48 below the centre, the card's middle lies 28.8 below it.
		const QPointF at = c + (p - c) * CARD_SHARE;
		const QRectF card(at - QPointF(CARD_SIZE.width() / 2, CARD_SIZE.height() / 2), CARD_SIZE);
		painter->setPen(Qt::NoPen);
		painter->setBrush(CARD_EDGE);
		painter->drawRect(card);
		painter->setBrush(CARD_BACK);
		painter->drawRect(card.adjusted(2, 2, -2, -2));
	}
	painter->restore();
}

}  // namespace kadi
