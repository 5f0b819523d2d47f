#pragma once
// The pickup countdown: a round dial on the deck while cards are drawn, counting down the cards
// still to be taken and showing a tick when all are in. The arc is full at the start and shortens
// back toward the top as cards are taken.
#include <QColor>
#include <QPointer>
#include <QString>

#include "fx/fx_item_types.h"
#include "game/ui/kit_item.h"

class QAbstractAnimation;

namespace kadi {

class Label;

class DrawCounter : public KitItem {
	Q_OBJECT
public:
	enum { Type = fx_item_types::DRAW_COUNTER };
	static inline const QColor DEFAULT_TINT{0xed, 0xc5, 0x63};
	static inline const QColor NUMBER_COLOR{0xff, 0xf1, 0xcf};
	static inline const QColor DISC_COLOR{0x18, 0x27, 0x2b};
	static inline const QColor RING_COLOR{0x53, 0x62, 0x5a};
	static inline const QString DONE_MARK = QStringLiteral("\u2713");
	static constexpr double DEFAULT_WIDTH = 110.0;
	// The pulse on every take; real seconds, not the animation speed.
	static constexpr double PULSE_SCALE = 1.06;
	static constexpr double PULSE_SECONDS = 0.1;

	explicit DrawCounter(int count = 0, double width = DEFAULT_WIDTH, const QColor& accent = DEFAULT_TINT,
	                     QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	int total() const { return _total; }
	int remaining() const { return _remaining; }
	QColor tint() const { return _tint; }
	// The share of the dial the progress arc covers, 0 to 1.
	double arc_share() const;
	const Label* number() const { return _number; }
	const Label* caption() const { return _caption; }

	// Takes amount cards (a negative amount takes none); never below 0.
	void take(int amount);

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	void _refresh_texts();

	int _total = 0;
	int _remaining = 0;
	QColor _tint;
	Label* _number = nullptr;
	Label* _caption = nullptr;
	QPointer<QAbstractAnimation> _pulse;
};

}  // namespace kadi
