#pragma once
// A card that flies face down and turns over in mid-air to show its face: cards arriving in the
// player's own hand and cards another seat plays.
//
// Inside it a turning layer the size of the card pivots about its centre and holds the back and,
// when a code was given, the face; only one of the two shows at a time. Neither takes pointer
// input, nor does the card.
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "fx/fx_item_types.h"
#include "game/ui/kit_item.h"

class QAbstractAnimation;

namespace kadi {

class CardView;

class FlipCard : public KitItem {
	Q_OBJECT
public:
	enum { Type = fx_item_types::FLIP_CARD };
	// Each half of a turn-over lasts at least this long.
	static constexpr double MIN_HALF = 0.01;
	static constexpr double LIFT = 4.0;

	explicit FlipCard(const QString& code, QSizeF card_size, bool start_face_up = false, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	const QString& code() const { return _code; }
	bool face_up() const { return _face_up; }
	bool has_face() const { return _face != nullptr; }

	// Turns the card over over the given seconds (the caller has scaled them); the running turn
	// (owned by the turning layer, so it ends with the card), or none for a card without a face.
	QAbstractAnimation* flip(double seconds);

	KitItem* turning_layer() const { return _layer; }
	CardView* back() const { return _back; }
	CardView* face() const { return _face; }

private:
	void _show(bool face_up);

	QString _code;
	bool _face_up = false;
	KitItem* _layer = nullptr;
	CardView* _back = nullptr;
	CardView* _face = nullptr;
	QPointer<QAbstractAnimation> _turn;
};

}  // namespace kadi
