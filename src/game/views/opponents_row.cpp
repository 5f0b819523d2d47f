/*
 * Shows the other seats' hands, names and marks from the local seat's view. A refresh lays
 * in-flight counts over the view's counts, derives the seat width, and packs what the row shows
 * into a JSON key. A key equal to the last one ends the refresh; a different one leads to new
 * widgets, which are then centred. A resize repeats just the centring and leaves the seat width to
 * the next refresh.
 */
#include "game/views/opponents_row.h"

#include <cmath>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "game/views/card_cache.h"
#include "game/views/table_metrics.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "locale/strings.h"

namespace kadi {

namespace {

// An entry's position is its seat number, so one that cannot be read becomes 0 rather than being
// dropped. Anything but an array gives an empty list.
std::vector<int> int_list(const Json& list) {
	std::vector<int> out;
	if (list.is_array()) {
		for (const Json& item : list) {
			out.push_back(json_int32(item, 0));
		}
	}
	return out;
}

std::vector<bool> flag_list(const Json& list) {
	std::vector<bool> out;
	if (list.is_array()) {
		for (const Json& item : list) {
			out.push_back(json_bool(item, false));
		}
	}
	return out;
}

}  // namespace

OpponentsRow::OpponentsRow(QGraphicsItem* parent) : KitItem(parent) {
	setObjectName(QString::fromUtf8(views_keys::OPPONENTS_ROW.data()));
	set_pointer_mode(PointerMode::IGNORE);
}

bool OpponentsRow::refresh(const OpponentsInput& input, double zone, double table_width) {
	const Json& view = input.view;
	// Runs before the key check and includes the own seat, because the pile row asks for initials
	// by seat for its owner badges.
	for (std::size_t seat = 0; seat < input.names.size(); ++seat) {
		OpponentView::remember_initial(static_cast<int>(seat), QString::fromStdString(input.names[seat]));
	}
	std::vector<int> counts = int_list(member(view, state_keys::HAND_COUNTS));
	// A seat outside the view's list is ignored, so a live count can replace a value but never add
	// a seat: counts 5, 4, 6 with live counts {1: 3, 7: 2} become 5, 3, 6.
	for (const auto& [seat, count] : input.live_counts) {
		if (seat >= 0 && seat < static_cast<int>(counts.size())) {
			counts[static_cast<std::size_t>(seat)] = count;
		}
	}
	const std::vector<bool> eliminated = flag_list(member(view, state_keys::ELIMINATED));

	const double available = size().width() > 0 ? size().width() : table_width;
	// counts still holds the own seat here, so the width is worked out from the number of players,
	// not of widgets.
	_width = TableMetrics::opponent_width(static_cast<int>(counts.size()), available, zone);
	_seat_zone = TableMetrics::seat_zone(_width);
	CardView::SIZE_OPPONENT = OpponentView::back_size_for(_width);

	Json names = Json::array();
	for (const std::string& name : input.names) {
		names.push_back(name);
	}
	Json cards = Json::array();
	for (const QStringList& seat_cards : input.open_cards) {
		Json list = Json::array();
		for (const QString& code : seat_cards) {
			list.push_back(code.toStdString());
		}
		cards.push_back(std::move(list));
	}
	// The map iterates in ascending seat order, so equal grudges give equal arrays in the key.
	Json grudges = Json::array();
	for (const auto& [seat, grudge] : input.grudges) {
		grudges.push_back(Json::array({seat, grudge.from, grudge.count}));
	}
	const Json& kadi = member(view, state_keys::KADI_CALLED);
	const Json& out = member(view, state_keys::ELIMINATED);
	Json key = {
		{"counts", counts},
		{"up_next", input.actor},
		{"kadi", kadi.is_array() ? kadi : Json::array()},
		{"width", _width},
		{"names", std::move(names)},
		{"locale", Strings::locale()},
		{"cards", std::move(cards)},
		{"eliminated", out.is_array() ? out : Json::array()},
		// Not strictly needed (a grudge comes and goes with a change of counts), but a grudge must
		// never show stale.
		{"grudges", std::move(grudges)},
		{"seat", input.seat},
		{"line", input.match_score_threshold},
	};
	if (key == _cache) {
		return false;
	}
	_cache = std::move(key);
	_rebuild(input, counts, eliminated);
	return true;
}

void OpponentsRow::_rebuild(const OpponentsInput& input, const std::vector<int>& counts,
                            const std::vector<bool>& eliminated) {
	// The map is emptied first so that it never holds pointers to widgets that free_children has
	// deleted.
	_seat_nodes.clear();
	free_children(this);
	const Json& kadi = member(input.view, state_keys::KADI_CALLED);
	const std::vector<int> scores = int_list(member(input.view, state_keys::SCORES));
	for (int seat = 0; seat < static_cast<int>(counts.size()); ++seat) {
		if (seat == input.seat) {
			continue;
		}
		const auto s = static_cast<std::size_t>(seat);
		auto* widget = new OpponentView(this);
		_seat_nodes[seat] = widget;
		// The names and open hands may be shorter than counts; a seat past their end gets an empty
		// name or no open cards.
		const QString name = s < input.names.size() ? QString::fromStdString(input.names[s]) : QString();
		const bool called = kadi.is_array() && s < kadi.size() && json_bool(kadi[s], false);
		const QStringList open = s < input.open_cards.size() ? input.open_cards[s] : QStringList();
		widget->show_player(name, counts[s], seat == input.actor, called, seat, _width, open);
		const auto grudge = input.grudges.find(seat);
		const SeatGrudge shown = grudge != input.grudges.end() ? grudge->second : SeatGrudge{};
		widget->set_grudge(shown.from, shown.count, _width);
		// A score of -1 stands for a seat without an entry in the scores, and a negative threshold
		// is passed as 0.
		if (s < eliminated.size() && eliminated[s]) {
			widget->set_eliminated(true, s < scores.size() ? scores[s] : -1, std::max(input.match_score_threshold, 0));
		}
		for (CardView* card : widget->fan()) {
			keep_card_picture(card, _render_scale);
		}
	}
	_place_seats();
}

// The gap is cut to a whole number. With _width 100, a ratio of 0.18 and three widgets 100 wide in
// a row of 600, the total is 336 and the widgets start at 132, 250 and 368.
void OpponentsRow::_place_seats() {
	const double gap = static_cast<int>(_width * TableMetrics::OPPONENT_GAP_RATIO);
	double total = 0.0;
	for (const auto& [seat, widget] : _seat_nodes) {
		total += widget->size().width();
	}
	// Without this check an empty row would compute size() - 1 on an unsigned 0, which wraps to a
	// huge number.
	if (!_seat_nodes.empty()) {
		total += gap * static_cast<double>(_seat_nodes.size() - 1);
	}
	double x = (size().width() - total) / 2.0;
	for (const auto& [seat, widget] : _seat_nodes) {
		widget->setPos(x, 0.0);
		x += widget->size().width() + gap;
	}
}

// The result is indexed by seat and includes the own seat. When hands stay hidden it is wholly
// empty, which _rebuild reads as no open cards for each seat.
std::vector<QStringList> OpponentsRow::open_hands(bool unattended, bool hide_bots, bool reveal_setting,
                                                  const GameState* state) {
	std::vector<QStringList> out;
	if (!unattended || hide_bots || !reveal_setting || state == nullptr) {
		return out;
	}
	for (int seat = 0; seat < state->player_count(); ++seat) {
		QStringList codes;
		for (Card card : state->hand_of(seat)) {
			codes.push_back(QString::fromStdString(card_code(card)));
		}
		out.push_back(std::move(codes));
	}
	return out;
}

}  // namespace kadi
