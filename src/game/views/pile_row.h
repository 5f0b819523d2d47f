#pragma once
// The pile row between the opponents and the toolbar: the draw stack at the left (a face-down
// card showing the cards left, or the owed penalty as "+n", over two lower backs), the discard
// heap at the right (the last five discards fanned to the left, older ones lower, tilted and
// fainter), and the demand mark across the top discard while an Ace demand stands.
//
// The row is rebuilt only when what it shows changes (see the key in refresh). When the player
// can draw but has nothing to play, the draw card turns hot and pulses and the pick hint frames
// it. When new cards land on the heap, the older ones step back into their new places.
//
// Heap poses, depth counting the newer cards above (0 for the top card) and step = pile width x
// 30/104: position (-depth x step, depth x 3), rotation -4 degrees x depth, opacity 1 - 0.22 depth.
#include <string>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include "game/ui/kit_widgets.h"
#include "game/views/view_types.h"
#include "game/widgets/card_view.h"
#include "game/widgets/direction_dial.h"
#include "game/widgets/drop_zone.h"
#include "game/widgets/pick_hint.h"
#include "platform/json.h"

class QAbstractAnimation;

namespace kadi {

struct PileInput {
	// The local seat's view ("top_card", "draw_count", "penalty_stack", "demanded_card",
	// "demanded_suit", "recent_discards", "direction").
	Json view = Json::object();
	// The local seat's legal moves.
	Json moves = Json::array();
	// The seat whose Ace demand stands, -1 for none.
	int demand_owner = -1;
	// The seat that put the top card there (from the round history), -1 when unknown.
	int top_owner = -1;
	// Cards that just landed on the heap (the stage's redraw while a batch plays); 0 otherwise.
	int heap_landed = 0;
};

class PileRow : public KitItem {
	Q_OBJECT
public:
	enum { Type = view_types::PILE_ROW };
	static constexpr double DISCARD_SLOT_PAD = 8.0;
	static constexpr double PILE_EDGE_INSET = 10;
	static constexpr double PILE_VISIBLE_GAP_SHARE = 0.035;
	static constexpr double PILE_VISIBLE_GAP_MIN = 18.0;
	static constexpr double PILE_VISIBLE_GAP_MAX = 42.0;
	static constexpr double PILE_ROW_SEPARATOR = 24.0;
	static constexpr int DRAW_STACK_LAYERS = 3;
	static constexpr double DRAW_STACK_STEP = 5.0;
	static constexpr double DEMAND_BAND_HEIGHT = 0.34;
	static constexpr double DEMAND_BAND_INSET = 0.06;
	// The band lies across the middle of the top card.
	static constexpr double DEMAND_BAND_TOP = 0.33;
	static constexpr int FAN_VISIBLE = 5;
	static constexpr double FAN_STEP_RATIO = 30.0 / 104.0;
	static constexpr double HEAP_DROP = 3.0;
	static constexpr double HEAP_TILT_DEGREES = -4.0;
	static constexpr double HEAP_FADE = 0.22;
	static constexpr double HOT_SCALE = 1.05;
	static constexpr double HOT_PULSE_SCALE = 1.12;
	static constexpr double HOT_PULSE_SECONDS = 0.55;
	static constexpr double TOUCH_SCALE = 0.955;
	static constexpr double TOUCH_TILT_DEGREES = -1.2;
	static constexpr double TOUCH_RELEASE_SECONDS = 0.16;
	static constexpr double STAMP_FROM = 1.5;
	static constexpr double STAMP_SECONDS = 0.26;
	static constexpr double STAMP_FADE_SECONDS = 0.16;
	static constexpr double BREATHE_SECONDS = 0.9;
	// The draw card's count, as a share of the card width.
	static constexpr double COUNT_FONT_SHARE = 0.24;
	static inline const QColor KADI_GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor BAND_FILL{0x1b, 0x1b, 0x2b};

	// Durations of the animation timing table this row reads (seconds at speed 1).
	struct Timing {
		double heap_step = 0.24;
	};
	struct HeapPose {
		QPointF position;
		double rotation = 0.0;  // radians
		double alpha = 1.0;
	};
	// Where a card of a chain lands on the pile, from the top card's place.
	struct ChainLanding {
		QPointF offset;
		double rotation = 0.0;  // radians
	};

	explicit PileRow(QGraphicsItem* parent = nullptr);
	~PileRow() override;
	int type() const override { return Type; }

	// The table's width, for the gap between stack and heap.
	void set_table_width(double width) { _table_width = width; }
	// Where the pick hint goes (the stage's overlay); the row itself without one.
	void set_overlay(QGraphicsItem* overlay) { _overlay = overlay; }
	// The toolbar's direction dial, told the direction on every refresh.
	void set_direction_dial(DirectionDial* dial);
	void set_timing(const Timing& timing) { _timing = timing; }
	// Design units to window pixels, for the cards' kept pictures (taken at the next rebuild).
	void set_render_scale(double scale) { _render_scale = scale; }

	// Rebuilds the row from CardView::SIZE_PILE when what it shows changed; true when it did.
	bool refresh(const PileInput& input);
	void clear_cache() { _cache = Json(); }
	// Row height: pile card height + DISCARD_SLOT_PAD.
	double needed_height() const;

	static HeapPose heap_pose(int depth, double step);
	// How many new cards went on the heap between two shown lists (oldest first).
	static int heap_sunk(const std::vector<std::string>& before, const std::vector<std::string>& after);
	static ChainLanding chain_landing(int depth);

	// A dragged card hovers the slot: the heap glows.
	void set_pile_hot(bool hot);
	void free_pick_hint();

	// Parts (null when not built).
	KitItem* draw_stack() const { return _stack.data(); }
	CardView* deck_node() const { return _deck.data(); }
	PushButton* deck_touch() const { return _touch.data(); }
	DropZone* discard_node() const { return _slot.data(); }
	CardView* discard_top() const { return _top.data(); }
	Panel* demand_mark() const { return _mark.data(); }
	PickHint* pick_hint() const { return _hint.data(); }
	QList<CardView*> heap_cards() const;
	const std::vector<std::string>& heap_shown() const { return _heap_shown; }
	const QString& demand_shown() const { return _demand_shown; }
	// Scene points of the draw card's and the top discard's centres (the stage's deck and pile).
	QPointF deck_point() const;
	QPointF pile_point() const;

signals:
	// A press on the draw stack while the player may draw.
	void draw_requested();
	void card_dropped(const QString& code);
	// A tap on the discard slot: the play log.
	void history_requested();

protected:
	void on_resized() override;

private:
	void _build_draw_stack(const Json& view, bool can_draw, bool can_play);
	DropZone* _build_discard_stack(const PileInput& input);
	Panel* _build_demand_mark(const PileInput& input);
	void _animate_deck_touch(bool pressed);
	void _spawn_pick_hint(int generation);
	void _place_parts();

	Json _cache;
	double _table_width = 0.0;
	QGraphicsItem* _overlay = nullptr;
	QPointer<DirectionDial> _dial;
	Timing _timing;
	double _render_scale = 1.0;
	QPointer<KitItem> _stack;
	QPointer<CardView> _deck;
	QPointer<PushButton> _touch;
	QPointer<DropZone> _slot;
	QPointer<CardView> _top;
	QPointer<Panel> _mark;
	QPointer<PickHint> _hint;
	QPointer<QAbstractAnimation> _touch_anim;
	std::vector<std::string> _heap_shown;
	QSizeF _heap_card_size;
	QString _demand_shown;
	// Grows with every rebuild, so a hint asked for by an older build is not spawned.
	int _generation = 0;
	bool _can_draw = false;
};

}  // namespace kadi
