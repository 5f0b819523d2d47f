#pragma once
// Which way play goes round the table: a rotate icon in a round well and a caption, popping when
// the direction changes (the icon fades out, swaps at the bottom of the fade, and fades back in).
// Takes no pointer input.
#include <QColor>
#include <QPointer>

#include "game/ui/kit_widgets.h"

class QAbstractAnimation;

namespace kadi {

class DirectionDial : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::DIRECTION_DIAL };
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor BACK{0x25, 0x2b, 0x47};
	static inline const QColor BORDER{0x77, 0x7e, 0x9e};
	static constexpr double DEFAULT_HEIGHT = 36;
	static constexpr double POP_FROM = 0.84;
	static constexpr double POP_SECONDS = 0.3;
	static constexpr double FADE_OUT_SECONDS = 0.13;
	static constexpr double FADE_IN_SECONDS = 0.18;

	explicit DirectionDial(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	void set_height(qreal height);
	qreal height() const { return _height; }
	// 0 and above count as clockwise.
	void set_direction(int new_direction);
	int direction() const { return _direction; }
	bool flat() const { return _flat; }
	void set_flat(bool flat);
	// The direction the icon shows now (it lags the direction by the fade).
	int shown_icon_direction() const { return _icon_direction; }

	Panel* well() const { return _well; }
	ImageItem* icon() const { return _icon; }
	Label* caption() const { return _caption; }

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	void _rebuild_icon();
	void _fade_swap();

	qreal _height = DEFAULT_HEIGHT;
	int _direction = 1;
	int _icon_direction = 1;
	bool _flat = false;
	Panel* _well = nullptr;
	ImageItem* _icon = nullptr;
	Label* _caption = nullptr;
	QPointer<QAbstractAnimation> _pop;
	QPointer<QAbstractAnimation> _fade;
	int _fade_generation = 0;

	friend struct DirectionDialFade;
};

}  // namespace kadi
