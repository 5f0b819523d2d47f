#pragma once
// One playing card, wherever the game shows one: hand, piles, opponents' fans, flights, small
// faces, ghosts. A pressable control with a normal, hover, pressed and disabled look, its face
// composed in code from styled layers, labels and tinted suit icons (no card pictures ship).
//
// It also owns what every screen shares about cards: the three current card sizes (rewritten by
// the table on every layout; a card keeps the size it was built with), the inks of the suits, the
// suit icons and pips, and the feel of a hand card: hover lift, idle sway, pick punch, refusal
// shake, long press and drag, drop to reorder.
//
// Its disabled flag is its own (not the item's): a disabled card still hovers when hover_always
// is set, and a left press on it emits refused instead of pressed.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <array>
#include <limits>
#include <map>
#include <string_view>

#include "game/ui/kit_widgets.h"
#include "game/ui/scene_drag.h"
#include "platform/clock.h"

class QAbstractAnimation;

namespace kadi {

class CardView : public KitItem, public DropTarget {
	Q_OBJECT
public:
	enum { Type = item_types::CARD_VIEW };
	enum class Look { NORMAL, HOVER, PRESSED, DISABLED };

	// Shared card sizes.
	static inline QSizeF SIZE_HAND{104, 150};
	static inline QSizeF SIZE_PILE{104, 148};
	static inline QSizeF SIZE_OPPONENT{52, 74};
	static constexpr double HAND_ASPECT = 150.0 / 104.0;
	static constexpr double PILE_ASPECT = 148.0 / 104.0;
	static constexpr int MINI_MIN_WIDTH = 34;
	static constexpr int MINI_MAX_WIDTH = 132;
	static constexpr double LONG_PRESS = 0.32;

	// Inks.
	static inline const QColor INK_RED{0xd9, 0x2b, 0x2b};
	static inline const QColor INK_DARK{0x1b, 0x1b, 0x2b};
	static inline const QColor JOKER_PURPLE{0x7b, 0x2f, 0xf7};
	static inline const QColor JOKER_CYAN{0x1f, 0xd6, 0xff};
	static inline const QColor JOKER_PINK{0xff, 0x3c, 0xac};
	static inline const QColor FACE{0xfd, 0xfd, 0xf5};
	static inline const QColor SELECTED{0xf5, 0xc5, 0x18};
	static inline const QColor BACK{0x1f, 0x4f, 0xd8};
	static inline const QColor JOKER_FACE{0xff, 0xf9, 0xff};
	static inline const QColor JOKER_FACE_HOVER{0xff, 0xf5, 0xff};
	static inline const QColor UNPLAYABLE_BORDER{0x8a, 0x8a, 0x99};
	static inline const QColor BADGE_INK{0x1b, 0x1b, 0x2b};

	// The five shipped suit icons, white shapes on transparency, keyed "S", "H", "D", "C" and "JOK".
	class SuitTextures {
	public:
		const QImage& operator[](std::string_view key) const;
	};
	static inline const SuitTextures SUIT_TEXTURES{};
	// Text pips of the four suits.
	static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> SUIT_PIPS = {{
	    {"S", "\u2660"}, {"H", "\u2665"}, {"D", "\u2666"}, {"C", "\u2663"},
	}};

	explicit CardView(const QString& card_code = QString(), QSizeF card_size = SIZE_HAND, bool is_playable = true,
	                  const QColor& border = Qt::transparent, QGraphicsItem* parent = nullptr);
	~CardView() override;
	int type() const override { return Type; }

	// Class-wide helpers.
	static QSize mini_size(double share, double room = std::numeric_limits<double>::infinity());
	static const QImage& suit_texture(const QString& card_code);
	static const QImage& suit_texture_of(const QString& suit);
	static CardView* face_down(QSizeF card_size = SIZE_HAND, QGraphicsItem* parent = nullptr);
	static QString label_for(const QString& card_code);
	static QColor ink_for(const QString& card_code);
	static QColor ink_for_suit(const QString& suit);
	static CardView* suit_ghost(const QString& suit, const QColor& ink, QSizeF card_size = SIZE_PILE,
	                            QGraphicsItem* parent = nullptr);
	static CardView* card_ghost(const QString& card_code, const QColor& ink, QSizeF card_size = SIZE_PILE,
	                            QGraphicsItem* parent = nullptr);
	// The rank as a corner shows it: "JK" for a joker, "10" for T, else the rank character.
	static QString _index_rank(const QString& card_code);
	static QString pip_for_suit(const QString& suit);

	// Fields.
	const QString& code() const { return _code; }
	bool playable() const { return _playable; }
	bool selected() const { return _selected; }
	QColor rim() const { return _rim; }
	bool draggable() const { return _draggable; }
	void set_draggable(bool draggable) { _draggable = draggable; }
	bool hover_always() const { return _hover_always; }
	void set_hover_always(bool hover_always) { _hover_always = hover_always; }
	bool is_disabled() const { return _disabled; }
	void set_disabled(bool disabled);
	bool is_back() const { return _is_back; }
	bool is_ghost() const { return _is_ghost; }
	QSizeF card_size() const { return _card_size; }

	// The caption drawn across the face (a back's "card.back", the draw pile's count).
	const QString& caption() const { return _caption; }
	void set_caption(const QString& caption);
	int caption_size() const { return _caption_size; }
	void set_caption_size(int pixel_size);

	// Looks: each a styled box; the one drawn follows the state.
	const StyleBox& look(Look look) const { return _looks[static_cast<int>(look)]; }
	// Replaces a look until the next restyle (the seat fan's turn look of its backs).
	void set_look(Look look, const StyleBox& box);
	Look current_look() const;
	QColor caption_color() const;

	void set_selected(bool is_selected);
	void set_playable(bool is_playable);
	void set_rim(const QColor& color);
	void add_sender_badge(const QColor& color, const QString& initial_text);
	void play_pick_punch(QPointF settle = QPointF(1, 1));
	void shake(double strength = 1.0);
	void set_rest_rotation(double radians);
	void set_stack_index(int index, bool raised = false);
	void play_idle_sway(double radians);
	void stop_idle_sway();
	void _on_hover_entered();
	void _on_hover_exited();

	// State read by the table and tests.
	double rest_rotation() const { return _rest_rotation; }
	QPointF rest_scale() const { return _rest_scale; }
	bool is_hovering() const { return _hovering; }
	bool is_swaying() const { return _swaying; }
	bool is_held() const { return _held; }
	double stack_z() const { return _stack_z; }
	bool is_shaking() const;
	// The joker's foil layer, else none.
	KitItem* foil() const { return _foil; }
	// The part of the card drawn from one kept picture: its face, corners, pips and sender badge.
	// The card's own turn and scale (sway, pulse, hover lift) apply above it, so the picture
	// survives them; decorations that move on their own (a punch ring, a pulsing badge) sit beside
	// it, on the card.
	QGraphicsItem* picture() const;

	// Drop target: another card of a different code, while this one is draggable.
	bool can_drop(const Json& payload) override;
	void drop(const Json& payload) override;

	QRectF boundingRect() const override;
	QPainterPath shape() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
	void pressed();
	void refused();
	void reorder_dropped(const QString& from_code);
	void hold_committed();

protected:
	void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
	void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
	void pointer_cancelled() override;
	void on_resized() override;

private:
	class Picture;
	friend class Picture;
	void _paint_face(QPainter* painter);
	void _restyle();
	// The current look's drawn area (face and shadow), and a repaint that follows a look change.
	QRectF _drawn_extent() const;
	void _repaint();
	void _build_face_looks();
	void _build_back_looks();
	void _build_ghost_looks();
	void _add_depth_edges();
	void _add_index(qreal f, bool mirrored);
	bool _can_hover() const;
	void _pose(QPointF scale, double angle, double seconds);
	void _start_sway();
	void _set_sway_angle(qreal radians);
	void _shimmer(bool on);
	void _cancel_hold();
	void _commit_hold();
	void _start_drag(QPointF scene_pos);
	Json _payload() const;

	QString _code;
	QSizeF _card_size;
	bool _playable = true;
	bool _selected = false;
	QColor _rim{Qt::transparent};
	bool _draggable = false;
	bool _hover_always = false;
	bool _disabled = false;
	bool _is_back = false;
	bool _is_ghost = false;
	QColor _ghost_ink;
	QString _caption;
	int _caption_size = 13;
	std::array<StyleBox, 4> _looks;

	double _rest_rotation = 0.0;
	// The sway's reach either side of the rest rotation and the step its angle moves in.
	double _sway_swing = 0.0;
	double _sway_step = 0.0;
	QPointF _rest_scale{1, 1};
	bool _hovering = false;
	bool _swaying = false;
	bool _held = false;
	bool _down = false;
	bool _dragged = false;
	double _stack_z = 0.0;
	QPointF _press_scale{1, 1};
	QPointF _press_scene;
	QPointF _last_scene;
	TimerId _hold_timer = NO_TIMER;
	KitItem* _foil = nullptr;
	Picture* _picture = nullptr;
	// One running animation per kind.
	QPointer<QAbstractAnimation> _pose_anim;
	QPointer<QAbstractAnimation> _sway_anim;
	QPointer<QAbstractAnimation> _punch_anim;
	QPointer<QAbstractAnimation> _hold_anim;
	QPointer<QAbstractAnimation> _shimmer_anim;
	QPointer<QAbstractAnimation> _shake_anim;
};

}  // namespace kadi
