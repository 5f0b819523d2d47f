#pragma once
// The frame round the draw pile when the player can only draw: a gold stroke 3.5 px outside the
// card that drains clockwise from the top-left corner over the automatic-draw countdown, over a
// faint track, breathing with a period of 1.6 s; and a chevron that falls through the band under
// the pile and fades, every 1.1 s. Takes no pointer input; the frame timer calls advance.
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QVector>

#include "game/ui/kit_item.h"

namespace kadi {

class PickHint : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::PICK_HINT };
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor TRACK = QColor::fromRgbF(0.96f, 0.77f, 0.09f, 0.22f);
	static constexpr double FRAME_MARGIN = 7;
	static constexpr double FRAME_WIDTH = 5;
	static constexpr double CHEVRON_ROOM = 26;
	static constexpr double CHEVRON_WIDTH = 22;
	static constexpr double CHEVRON_HEIGHT = 11;
	static constexpr double CHEVRON_PERIOD = 1.1;
	static constexpr double CHEVRON_FALL = 15;
	static constexpr double PULSE_PERIOD = 1.6;

	explicit PickHint(QSizeF card_size, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	QSizeF card_size() const { return _card; }
	double progress() const { return _progress; }
	void set_progress(double frac);
	double phase() const { return _phase; }
	void advance(double seconds);
	// The centre of the framed card inside the hint.
	QPointF deck_offset() const;

	double breath() const;
	// The frame rectangle, 3.5 px outside the card all round.
	QRectF frame_rect() const;
	// The drained stroke's edges as lines, clockwise from the top-left corner.
	QVector<QLineF> stroke_lines() const;
	// The chevron's corners now: left, right, tip; and its alpha.
	QVector<QPointF> chevron() const;
	double chevron_alpha() const;

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	QSizeF _card;
	double _progress = 1.0;
	double _phase = 0.0;
};

}  // namespace kadi
