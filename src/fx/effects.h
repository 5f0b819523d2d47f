#pragma once
// The director's cues that are not card flights (effects.cpp): the penalty stamp in the middle of
// the table, the glowing pending penalty card with its pings to the seat that must answer, its
// bill flight, the receipt chip beside a seat that ate a penalty, the demand ghost, stickers over
// seats, callout banners and the celebration of a won round.
//
// The chips here are small items of their own so that tests and tools find them among the
// overlay's children by type.
#include <functional>

#include <QColor>

#include "fx/fx_item_types.h"
#include "game/ui/kit_widgets.h"

namespace kadi {

namespace effects {

// Size share of the stamp's card faces (CardView::mini_size) and the most faces it shows (the
// newest of the stack).
inline constexpr double STAMP_CARD_SHARE = 0.36;
inline constexpr int STAMP_FACES = 4;
// Size share of the receipt's faces, the most it shows (the first of the stack) and the step
// between them as a share of a face's width.
inline constexpr double RECEIPT_CARD_SHARE = 0.3;
inline constexpr int RECEIPT_FACES = 4;
inline constexpr double RECEIPT_FAN_RATIO = 0.5;
inline const QColor CALLOUT_SCRIM = QColor::fromRgbF(0.04f, 0.05f, 0.09f, 0.45f);
inline constexpr double STICKER_RISE = 42.0;
// The glow of the pending card is real time; it does not follow the speed.
inline constexpr double PENDING_GLOW_SECONDS = 0.75;
inline constexpr double STAMP_TURN_DEGREES = 7.0;
inline constexpr double EDGE_MARGIN = 8.0;

// Drawing order on the overlay.
inline constexpr double Z_PENDING = 1600.0;
inline constexpr double Z_BILL = 1700.0;
inline constexpr double Z_STAMP = 1750.0;
inline constexpr double Z_PING = 1760.0;
inline constexpr double Z_STICKER = 1850.0;
inline constexpr double Z_CALLOUT_SCRIM = 1950.0;
inline constexpr double Z_CALLOUT = 1960.0;

}  // namespace effects

// The stamp shown when a penalty chain grows.
class PenaltyStamp : public Panel {
	Q_OBJECT
public:
	enum { Type = fx_item_types::PENALTY_STAMP };
	using Panel::Panel;
	int type() const override { return Type; }
};

// The receipt beside a seat that ate a penalty; a left press or a touch on it removes it.
class PenaltyReceipt : public Panel {
	Q_OBJECT
public:
	enum { Type = fx_item_types::PENALTY_RECEIPT };
	using Panel::Panel;
	int type() const override { return Type; }
	std::function<void()> on_tap;

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

// A sticker over a seat: the text on a gold chip with a soft shadow, drawn as one kept picture.
class Sticker : public KitItem {
	Q_OBJECT
public:
	enum { Type = fx_item_types::STICKER };
	Sticker(const QString& text, int pixel_size, double scale, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }
	const QString& text() const { return _text; }
	QRectF boundingRect() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	QString _text;
	QFont _font;
	StyleBox _box;
};

}  // namespace kadi
