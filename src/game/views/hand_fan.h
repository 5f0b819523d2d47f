#pragma once
// The local player's hand at the bottom of the table: one row of overlapping cards on a shallow
// arc, in the player's own order, inside a horizontal scroll area (a fan wider than the view
// starts at the left and scrolls; a narrow one is centred), with the hand browser across the top.
//
// Each repaint decides which cards are live (open a play, or extend the pick), marks the cards
// that continue a multi-card play with a chain badge, marks fresh arrivals with who sent them,
// keeps the player's order across draws (manual, or sorted automatically), pulls the playable
// cards to the front on the player's turn, and slides every card from where it stood to its new
// place. It rebuilds only when what it shows changed (see the key in refresh).
//
// Geometry, for n cards of size (w, h) and the exposed strip sliver = w x 46/104:
//   side margin g = h sin(HAND_MAX_ARC) + 12, fan width W = w + (n - 1) sliver + 2g,
//   swing s = w x HAND_SWING_RATIO, fan height H = h + HAND_HEADROOM + s;
//   card i at t = i / (n - 1) (0.5 alone) stands with its top-left corner at
//   (g + i sliver, H - s - h - sin(t pi) HAND_LIFT - raise), turned (t - 0.5) x 2 x HAND_MAX_ARC
//   about its bottom centre; raise is SELECT_LIFT when picked, PLAYABLE_LIFT when live.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include "game/ui/kit_item.h"
#include "game/views/table_metrics.h"
#include "game/views/view_types.h"
#include "platform/json.h"

namespace kadi {

class CardView;
class HandBrowser;
class ScrollArea;

// A card that arrived in the own hand since the own seat last played: who sent it as a penalty
// (a seat), or -1 when no sender is named.
struct ArrivalMark {
	std::string code;
	int sender = -1;
	bool operator==(const ArrivalMark&) const = default;
};

// What the fan paints, from the local seat's view and the table's marks.
struct HandInput {
	// The local seat's view ("hand" in engine order, "kadi_called" per seat, "seat").
	Json view = Json::object();
	// The local seat's legal moves.
	Json moves = Json::array();
	// The local seat is the one to act.
	bool is_turn = false;
	// The multi-card pick in progress, and the codes added to it since the last paint.
	std::vector<std::string> selected;
	std::vector<std::string> just_picked;
	std::vector<ArrivalMark> fresh;
	// Own cards already thrown by the animation but still in the view (a networked client).
	std::map<std::string, int> released;
	// Cards in flight towards the hand: their slots are laid out but not shown.
	std::map<std::string, int> hidden_arrivals;
};

class HandFan : public KitItem {
	Q_OBJECT
public:
	enum { Type = view_types::HAND_FAN };
	static constexpr double SELECT_LIFT = TableMetrics::SELECT_LIFT;
	static constexpr double PLAYABLE_LIFT = 12.0;
	static constexpr double HAND_LIFT = TableMetrics::HAND_LIFT;
	static constexpr double HAND_HEADROOM = TableMetrics::HAND_HEADROOM;
	static constexpr double HAND_SWING_RATIO = TableMetrics::HAND_SWING_RATIO;
	static constexpr double HAND_SLIVER_RATIO = TableMetrics::HAND_SLIVER_RATIO;
	static constexpr double HAND_MAX_ARC = TableMetrics::HAND_MAX_ARC;
	static constexpr double PICKED_SCALE = 1.0;
	// Side margin of the fan beyond the tilt of its end cards.
	static constexpr double SIDE_PAD = 12.0;
	// A card new to the fan rises this far into place.
	static constexpr double RISE_FROM = 18.0;
	static constexpr double FADE_SHARE = 0.8;
	// A card closer than this to its place (and turned within the angle) does not slide.
	static constexpr double SLIDE_MIN_DISTANCE = 0.5;
	static constexpr double SLIDE_MIN_ANGLE = 0.002;
	static constexpr double REVEAL_SECONDS = 0.35;
	static constexpr int MARK_NONE = -2;
	static inline const QColor FRESH_ACCENT{0x18, 0xc2, 0x9c};
	static inline const QColor KADI_GOLD{0xf5, 0xc5, 0x18};
	// The chain badge.
	static constexpr double CHAIN_SHARE = 0.23;
	static constexpr double CHAIN_MIN = 20;
	static constexpr double CHAIN_MAX = 36;
	static constexpr double CHAIN_TOP_SHARE = 0.38;
	static constexpr double CHAIN_LEFT = 4;
	static constexpr double CHAIN_ICON_INSET = 0.15;
	static constexpr int CHAIN_ICON_WIDTH = 32;
	static constexpr double CHAIN_PULSE_SCALE = 1.075;
	static constexpr double CHAIN_PULSE_SECONDS = 0.8;
	static inline const QColor CHAIN_DISC{0xed, 0xc5, 0x63};
	static inline const QColor CHAIN_BORDER{0xff, 0xf4, 0xc8};
	static inline const QColor CHAIN_INK{0x29, 0x4d, 0x40};

	// Durations of the animation timing table this fan reads (seconds at speed 1).
	struct Timing {
		double hand_reflow = 0.22;
		double turn_wave_stagger = 0.025;
	};

	// Where a visible card stood: its top-left corner in the hand row, and its rotation.
	struct Pose {
		QPointF position;
		double rotation = 0.0;
	};
	// Poses by code and copy ("7H#0", "7H#1"), and the card size they were taken at.
	struct Poses {
		std::map<std::string, Pose> cards;
		QSizeF size;
		bool empty() const { return cards.empty(); }
	};

	explicit HandFan(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// The visible hand zone; the scroll area fills it.
	void set_zone_size(const QSizeF& size);
	// Sizes the hand cards (writes CardView::SIZE_HAND) for a count of cards; without one the fan
	// takes CardView::SIZE_HAND as it stands.
	void set_card_scaler(std::function<void(int count)> scaler) { _scaler = std::move(scaler); }
	void set_timing(const Timing& timing) { _timing = timing; }
	// Design units to window pixels, for the cards' kept pictures (taken at the next rebuild).
	void set_render_scale(double scale) { _render_scale = scale; }

	// Paints the fan; true when it was rebuilt. The caller empties its just-picked codes after a
	// rebuild.
	bool refresh(const HandInput& input);
	// Paints again from the last input (after a change of order).
	void repaint();
	// Forgets the last key so the next refresh rebuilds (after a resize).
	void clear_cache() { _cache = Json(); }
	// The fan's size for n cards at the current hand card size: (W, H).
	static QSizeF fan_size(int count, const QSizeF& card);

	// Order.
	const std::vector<std::string>& hand_order() const { return _hand_order; }
	void set_hand_order(std::vector<std::string> order) { _hand_order = std::move(order); }
	// Round start: the next paint sorts the dealt hand.
	void clear_order() { _hand_order.clear(); }
	std::vector<std::string> reconciled_order(const std::vector<std::string>& hand) const;
	std::vector<std::string> order_expanded(const std::vector<std::string>& hand) const;
	// Takes the reconciled order and returns it expanded (the deal lists its cards this way).
	std::vector<std::string> display_order(const std::vector<std::string>& hand);
	static std::vector<std::string> playable_first(const std::vector<std::string>& ordered,
	                                               const std::set<std::string>& playable);
	// 0 joker, 1 penalty ranks 2 and 3, 2 Aces, 3 jumps and reversals (J, K), 4 questions (8, Q),
	// 5 answers.
	static int rank_group(const std::string& code);
	static bool hand_before(const std::string& a, const std::string& b);
	static std::set<std::string> chain_option_cards(const Json& moves, const std::vector<std::string>& selected);

	// The toolbar's sort items and a card dropped on another.
	void sort_hand();
	void toggle_auto_sort();
	void on_reorder(const QString& from_code, const QString& onto_code);

	Poses hand_poses() const;
	// The handset's lean: the fan carries this visual offset.
	void set_tilt_offset(const QPointF& offset);
	QPointF tilt_offset() const { return _tilt_offset; }

	// Parts.
	ScrollArea* scroll() const { return _scroll; }
	KitItem* hand_row() const;
	KitItem* fan() const { return _fan.data(); }
	HandBrowser* browser() const { return _browser; }
	// The card views of the current fan in display order (hidden slots included).
	QList<CardView*> cards() const;

signals:
	void card_pressed(const QString& code);
	void card_refused(kadi::CardView* card);
	void card_hold_committed();
	// The order changed by a sort, the automatic sort toggle or a drop: the table refreshes.
	void order_changed();

protected:
	void on_resized() override;

private:
	void _rebuild(const HandInput& input, const std::vector<std::string>& hand, const std::vector<std::string>& ordered,
	              const std::set<std::string>& live, const std::set<std::string>& chain, bool on_kadi, bool gather);
	void _add_adder_badge(CardView* card, int seat);
	void _add_chain_link(CardView* card);
	void _place_browser();
	void _set_row_width(double fan_width, double fan_height);

	ScrollArea* _scroll = nullptr;
	HandBrowser* _browser = nullptr;
	QPointer<KitItem> _fan;
	std::function<void(int)> _scaler;
	Timing _timing;
	double _render_scale = 1.0;
	Json _cache;
	HandInput _last;
	bool _has_input = false;
	bool _was_turn = false;
	std::vector<std::string> _hand_order;
	QPointF _tilt_offset;
	QSizeF _fan_size;
};

}  // namespace kadi
