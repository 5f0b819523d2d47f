#pragma once
// The opponents row at the top of the table: one opponent seat widget for every seat but the own
// one, in ascending seat order on every device (with the own seat at 2 of four the row shows
// seats 0, 1 and 3 from left to right), centred in the row with a gap of 0.18 seat widths.
//
// Each refresh works out the seat width from the zone (and writes the opponents' shared card
// size); the widgets are rebuilt only when what they show changes (counts, who is up next, Kadi
// calls, width, names, locale, open cards, eliminations, grudges). A rebuild frees the old seat
// widgets at once, so nobody may hold them across a refresh.
#include <map>
#include <string>
#include <vector>

#include <QStringList>

#include "game/ui/kit_item.h"
#include "game/views/view_types.h"
#include "platform/json.h"

namespace kadi {

class GameState;
class OpponentView;

// The seat that made an opponent eat a penalty, and how many cards it ate.
struct SeatGrudge {
	int from = -1;
	int count = 0;
	bool operator==(const SeatGrudge&) const = default;
};

// What the opponents row shows, from the local seat's view and the table's own marks.
struct OpponentsInput {
	// The local seat's view ("hand_counts", "kadi_called", "eliminated", "scores").
	Json view = Json::object();
	// The local seat (left out of the row).
	int seat = 0;
	// The seat to act (the seat to move, or the first catch candidate); -1 for none.
	int actor = -1;
	// Every seat's name, by seat.
	std::vector<std::string> names;
	// Counts shown while a batch of cards is in flight; they replace the view's counts.
	std::map<int, int> live_counts;
	std::map<int, SeatGrudge> grudges;
	// Cards shown face up per seat (empty lists when hands are hidden).
	std::vector<QStringList> open_cards;
	// The rules' match score threshold (0 when there are no rules).
	int match_score_threshold = 0;
};

class OpponentsRow : public KitItem {
	Q_OBJECT
public:
	enum { Type = view_types::OPPONENTS_ROW };

	explicit OpponentsRow(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// Rebuilds the row when what it shows changed; true when it did. zone is the height shared by
	// opponents, piles and hand; table_width stands in for the row's width while it has none.
	// Sets the opponents' card size and the seat zone on every call.
	bool refresh(const OpponentsInput& input, double zone, double table_width);
	// Forgets the last key so the next refresh rebuilds.
	void clear_cache() { _cache = Json(); }
	// Design units to window pixels, for the cards' kept pictures (taken at the next rebuild).
	void set_render_scale(double scale) { _render_scale = scale; }

	double seat_width() const { return _width; }
	// Height the row takes: seat width x 0.78 + the name row.
	double seat_zone() const { return _seat_zone; }
	// The seat widgets of the current row by seat (the stage reads seat points and counts here).
	const std::map<int, OpponentView*>& seat_nodes() const { return _seat_nodes; }

	// The hands shown face up: every seat's cards only when the table runs unattended, bots are not
	// hidden, the setting allows it and the whole state is at hand; otherwise none.
	static std::vector<QStringList> open_hands(bool unattended, bool hide_bots, bool reveal_setting,
	                                           const GameState* state);

protected:
	void on_resized() override { _place_seats(); }

private:
	void _rebuild(const OpponentsInput& input, const std::vector<int>& counts, const std::vector<bool>& eliminated);
	void _place_seats();

	Json _cache;
	double _width = 0.0;
	double _seat_zone = 0.0;
	double _render_scale = 1.0;
	std::map<int, OpponentView*> _seat_nodes;
};

}  // namespace kadi
