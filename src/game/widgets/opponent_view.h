#pragma once
// One other seat at the table: name, turn bar, a pill when the player called Kadi, an avatar disc
// in the seat's colour, a small fan of card backs (or faces when bots' hands are shown), a count
// badge, an ate-from pill naming the seat that made this player pick up, and the knocked-out look.
// The class also holds the seat colours and the remembered initial of every seat.
//
// The widget is a column (name, bar, pill, slot); the slot is a free area holding the avatar,
// the fan, the badge and the ate-from pill. Only the fan's cards take presses; the column notices
// the pointer entering and leaving.
#include <array>
#include <map>

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "game/ui/kit_widgets.h"

class QAbstractAnimation;

namespace kadi {

class CardView;

class OpponentView : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::OPPONENT_VIEW };

	static inline const std::array<QColor, 4> AVATAR_COLORS = {
	    QColor(0xf5, 0xc5, 0x18), QColor(0xd9, 0x2b, 0x2b), QColor(0x7b, 0x2f, 0xf7), QColor(0x2e, 0x8b, 0x57)};
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor QUIET{0x6f, 0x72, 0x90};
	static inline const QColor INK{0x1b, 0x1b, 0x2b};
	static inline const QColor PALE{0xe8, 0xe8, 0xf2};
	static inline const QColor OUT_RED{0xd9, 0x2b, 0x2b};
	static constexpr double WIDTH = 108;
	static constexpr int FAN_MAX = 4;
	static constexpr double FAN_ARC = 0.06;
	static constexpr double HOVER_SCALE = 1.06;
	static constexpr double COLUMN_GAP = 2;

	// Sizes that follow from a seat width.
	struct Metrics {
		QSizeF back;
		qreal sliver = 0;
		qreal avatar = 0;
		qreal fan_top = 0;
		qreal slot_height = 0;
		int fits = 0;
		qreal badge = 0;
	};
	static Metrics metrics_for(qreal width);

	OpponentView(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	void show_player(const QString& player_name, int card_count, bool up_next, bool called_kadi, int seat, qreal width,
	                 const QStringList& codes = {});
	void set_grudge(int ate_from, int ate_count, qreal width);
	void set_eliminated(bool out_of_match, int score = -1, int line = 0);
	void set_count(int card_count);
	// The centre of the fan's top card in scene coordinates, else the centre of the slot.
	QPointF fan_point() const;

	static QSizeF back_size_for(qreal width);
	static void remember_initial(int seat, const QString& player_name);
	static QString initial_for(int seat);
	static QColor color_for_seat(int seat);

	// Parts, for the table and tests.
	Label* name_label() const { return _name; }
	ColorRect* turn_bar() const { return _bar; }
	Panel* kadi_pill() const { return _kadi_pill; }
	KitItem* slot() const { return _slot; }
	Panel* count_badge() const { return _badge; }
	Label* count_label() const { return _badge_text; }
	Panel* grudge_pill() const { return _grudge.data(); }
	Panel* avatar() const { return _avatar; }
	Label* avatar_initial() const { return _initial; }
	Panel* out_stamp() const { return _stamp; }
	Label* out_line() const { return _out_line; }
	const QList<CardView*>& fan() const { return _fan; }
	int shown_count() const { return _count; }
	bool has_shown() const { return _shown; }
	bool is_out() const { return _out; }

protected:
	void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
	void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
	void _build_slot();
	void _build_out_look(const Metrics& m);
	void _raise_markers();
	void _lay_out_column();
	void _hover_to(double scale, double seconds);

	static std::map<int, QString>& _initials();

	Label* _name = nullptr;
	ColorRect* _bar = nullptr;
	Panel* _kadi_pill = nullptr;
	Label* _kadi_text = nullptr;
	KitItem* _slot = nullptr;
	Panel* _badge = nullptr;
	Label* _badge_text = nullptr;
	QPointer<Panel> _grudge;
	Panel* _avatar = nullptr;
	Label* _initial = nullptr;
	Panel* _stamp = nullptr;
	Label* _out_line = nullptr;
	QList<CardView*> _fan;

	// What the last show_player showed.
	bool _shown = false;
	qreal _width = WIDTH;
	int _count = 0;
	bool _up_next = false;
	int _seat = 0;
	QString _player;
	bool _called = false;
	QStringList _codes;
	bool _bar_up_next = false;
	bool _out = false;
	int _out_score = -1;
	int _out_line_value = 0;

	QPointer<QAbstractAnimation> _bar_anim;
	QPointer<QAbstractAnimation> _hover_anim;
	QPointer<QAbstractAnimation> _pop_anim;
};

}  // namespace kadi
