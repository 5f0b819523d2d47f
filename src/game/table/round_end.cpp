/*
 * Turns a finished round into a booked result and an open results sheet, then leads on to the next
 * round. Control enters at _maybe_show_results, goes on to _show_results, which books through
 * _book_result before it opens the sheet, and ends in a new deal from the sheet's button or from
 * the timed _auto_restart. Points, knock-outs and match loser live in the table and are read here
 * until _close_results clears them, so everything that needs them must run before that. _results
 * marks the sheet in force: it blocks a second opening and tells a waiting restart whether its
 * round end still stands.
 */
#include "game/table/round_end.h"

#include <algorithm>


#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "game/table/table_keys.h"
#include "game/table/table_net.h"
#include "game/table/table_screen.h"
#include "game/table/view_fields.h"
#include "game/widgets/round_results.h"
#include "locale/strings.h"
#include "meta/records.h"
#include "online/account.h"
#include "online/backend.h"
#include "online/online_keys.h"
#include "players/bot.h"

namespace kadi {

namespace {

namespace rq = report_queue_keys;

// One source for all tables, built on first use; it starts empty, which stands for the random
// default.
RoundEnd::SeedSource& seed_source() {
	static RoundEnd::SeedSource source;
	return source;
}

// Both ways to the next round draw here, so an installed source covers the button and the
// automatic deal alike.
std::int64_t fresh_seed() {
	if (seed_source()) {
		return seed_source()();
	}
	return TableScreen::_random_seed();
}

}  // namespace

RoundEnd::RoundEnd(TableScreen& table) : _table(table) {}

RoundEnd::~RoundEnd() = default;

RoundResults* RoundEnd::results() const { return _results.data(); }

void RoundEnd::set_seed_source(SeedSource source) { seed_source() = std::move(source); }

void RoundEnd::_maybe_show_results() {
	const Json& view = _table._view;
	if (_results || !view.is_object() || view.empty()) {
		return;
	}
	if (!round_is_over(phase_of(view))) {
		return;
	}
	// An over phase alone is not enough: with four players and no points yet this waits for a
	// later call. It also keeps the sheet shut after _close_results has emptied the points while
	// the view still shows the old round.
	if (_table._round_points.size() != _table._players.size()) {
		return;
	}
	_show_results();
}

// Expects the checks of _maybe_show_results to have passed; it does not test for an open sheet
// itself.
void RoundEnd::_show_results() {
	const Json& view = _table._view;
	const int count = static_cast<int>(_table._players.size());
	std::vector<std::string> names;
	std::vector<std::vector<std::string>> hands;
	for (int seat = 0; seat < count; ++seat) {
		names.push_back(_table._name_of(seat));
		std::vector<std::string> hand;
		// With an engine state each hand is shown card by card; an empty string in a hand stands
		// for a back.
		if (_table._state && seat < _table._state->player_count()) {
			for (const Card card : _table._state->hand_of(seat)) {
				hand.push_back(card_code(card));
			}
		} else if (seat == _table._seat) {
			// A client holds no engine state: it knows its own hand only.
			const Json& own = member(view, state_keys::HAND);
			if (own.is_array()) {
				for (const Json& code : own) {
					hand.push_back(json_string(code));
				}
			}
		} else {
			// Another seat's cards it knows only by count: that many backs (an empty hand would
			// read as one that went out).
			const std::vector<int> counts = int_list(member(view, state_keys::HAND_COUNTS));
			// A seat past the end of the counts reads as 0. The clamp turns -1 into 0 and 70 into
			// 64, so a bad count from the view can't ask for a huge hand.
			const int held = static_cast<std::size_t>(seat) < counts.size() ? counts[static_cast<std::size_t>(seat)] : 0;
			hand.assign(static_cast<std::size_t>(std::clamp(held, 0, MAX_RESULTS_BACKS)), std::string());
		}
		hands.push_back(std::move(hand));
	}

	const bool knockout = json_bool(member(view, state_keys::KNOCKOUT), false);
	const bool over = phase_of(view) == static_cast<int>(Phase::MATCH_OVER);
	const int winner = json_int32(member(view, state_keys::WINNER), -1);
	std::string title = _table._text_about(table_keys::UI_WINNER, winner);
	std::string subtitle;
	// The line subtitle is for knockout rounds in which nobody went out; otherwise the knock-outs
	// tell the story.
	if (knockout && !over && _table._knocked_out.empty()) {
		subtitle = _line_subtitle();
	}
	if (over) {
		if (knockout) {
			// At the end of a knockout match _match_loser holds the champion's seat, despite its
			// name, so it replaces the round's winner in the title.
			title = _table._text_about(table_keys::UI_CHAMPION, _table._match_loser);
		} else {
			subtitle = _table._text_about(table_keys::EVENT_MATCH_OVER, _table._match_loser);
		}
	}

	// Must come before show_results below, which moves the names away.
	_book_result(names, knockout, over);

	Json out = Json::array();
	for (const TableScreen::KnockOut& entry : _table._knocked_out) {
		Json knocked = Json::object();
		knocked[event_keys::PLAYER] = entry.player;
		knocked[event_keys::SCORE] = entry.score;
		knocked[event_keys::REMAINING] = entry.remaining;
		knocked[table_keys::RESULTS_LABEL] = entry.label;
		out.push_back(std::move(knocked));
	}
	const Json& eliminated = member(view, state_keys::ELIMINATED);
	Json extra = Json::object();
	extra[table_keys::RESULTS_OUT] = std::move(out);
	extra[table_keys::RESULTS_ELIMINATED] = eliminated.is_array() ? eliminated : Json::array();
	extra[table_keys::RESULTS_AGAIN] = _again_label(knockout, over);
	// 0 tells the sheet that no threshold applies, as in a single round.
	extra[table_keys::RESULTS_THRESHOLD] =
		knockout || _table._match_continues() ? _table._rules.match_score_threshold : 0;

	auto* sheet = new RoundResults(&_table, _table.boundingRect().size());
	_results = sheet;
	connect(sheet, &RoundResults::play_again, this, [this] { _on_results_again(); });
	connect(sheet, &RoundResults::home, this, &RoundEnd::home_requested);
	connect(sheet, &RoundResults::log_requested, this, &RoundEnd::log_requested);
	// The sheet plays its entrance and knock-outs on its own; nothing here waits for them.
	sheet->show_results(std::move(names), std::move(hands), _table._round_points,
	                    TableScreen::_as_scores(int_list(member(view, state_keys::SCORES)), count), winner,
	                    std::move(title), std::move(subtitle), std::move(extra));

	if (_table._views != nullptr) {
		_table._views->status()->set_text(QString());
	}
	// A host deals the next round by itself too: its clients cannot, and would wait on it for ever.
	if (_table._auto || _table._play_again_hold >= 0.0 || _table._mode == Launch::Mode::HOST) {
		_auto_restart();
	}
	emit results_shown();
}

void RoundEnd::_book_result(const std::vector<std::string>& names, bool knockout, bool over) {
	if (_table._no_record) {
		return;
	}
	const Json& view = _table._view;
	const int winner = json_int32(member(view, state_keys::WINNER), -1);
	std::vector<int> retired;
	for (const TableScreen::KnockOut& entry : _table._knocked_out) {
		retired.push_back(entry.player);
	}
	Records::record_round(names, winner, retired);
	// Without knockout the lowest total wins the match. The value is used only when the match is
	// over.
	const int champion = knockout ? _table._match_loser : _lowest_total();
	if (over) {
		Records::record_match(names, champion, knockout);
	}
	// A client reports only itself: the host credits the bots.
	const Json entries = report_entries_for(names, _table._seat, _table._mode != Launch::Mode::CLIENT);
	Backend& backend = Account::backend();
	backend.report_round(entries, winner, retired);
	if (over) {
		backend.report_match(entries, champion, knockout);
	}
}

Json RoundEnd::report_entries_for(const std::vector<std::string>& names, int local_seat, bool credit_bots) {
	Json entries = Json::array();
	for (std::size_t i = 0; i < names.size(); ++i) {
		Json entry = Json::object();
		entry[rq::NAME] = names[i];
		entry[rq::BOT] = credit_bots ? Bot::username_of(names[i]) : std::string();
		entry[rq::USER] = std::string();
		entry[rq::LOCAL] = static_cast<int>(i) == local_seat;
		entries.push_back(std::move(entry));
	}
	return entries;
}

// The strict comparison keeps the earliest seat on a tie: totals 12, 5, 5 give seat 1.
int RoundEnd::_lowest_total() const {
	const std::vector<int> totals = int_list(member(_table._view, state_keys::SCORES));
	int lowest = -1;
	for (std::size_t seat = 0; seat < totals.size(); ++seat) {
		if (lowest < 0 || totals[seat] < totals[static_cast<std::size_t>(lowest)]) {
			lowest = static_cast<int>(seat);
		}
	}
	return lowest;
}

// A view without the list counts every seat as alive, and so does a seat number outside it,
// negative ones included.
bool RoundEnd::_seat_alive(int seat) const {
	const Json& eliminated = member(_table._view, state_keys::ELIMINATED);
	if (!eliminated.is_array() || seat < 0 || seat >= static_cast<int>(eliminated.size())) {
		return true;
	}
	return !json_bool(eliminated[static_cast<std::size_t>(seat)], false);
}

// Takes the highest total among the seats still in, since points count towards going out. With a
// line of 100 and totals 30, 62, 45, seat 1 is closest with 38 left, so it is named.
std::string RoundEnd::_line_subtitle() const {
	const int line = _table._rules.match_score_threshold;
	const std::vector<int> totals = int_list(member(_table._view, state_keys::SCORES));
	int closest = -1;
	for (std::size_t seat = 0; seat < totals.size(); ++seat) {
		if (!_seat_alive(static_cast<int>(seat))) {
			continue;
		}
		if (closest < 0 || totals[seat] > totals[static_cast<std::size_t>(closest)]) {
			closest = static_cast<int>(seat);
		}
	}
	if (closest < 0) {
		return Strings::text(table_keys::UI_KNOCKOUT_LINE, {line});
	}
	const int left = line - totals[static_cast<std::size_t>(closest)];
	// Nobody is named while more than half the line is left: at 100, 60 left gives the plain line
	// text, exactly 50 names the seat. The half is rounded down for an odd line.
	if (left > line / 2) {
		return Strings::text(table_keys::UI_KNOCKOUT_LINE, {line});
	}
	if (closest == _table._seat) {
		return Strings::text(table_keys::UI_KNOCKOUT_CLOSE_SELF, {left});
	}
	return Strings::text(table_keys::UI_KNOCKOUT_CLOSE, {_table._name_of(closest), left});
}

std::string RoundEnd::_again_label(bool knockout, bool over) const {
	if (over) {
		return Strings::text(table_keys::UI_NEW_MATCH);
	}
	if (knockout || _table._match_continues()) {
		return Strings::text(table_keys::UI_NEXT_ROUND);
	}
	return Strings::text(table_keys::UI_PLAY_AGAIN);
}

void RoundEnd::_on_results_again() {
	// The host deals; a client can only ask it to.
	if (_table.net()->asks_host_to_deal()) {
		return;
	}
	_table._start_round(fresh_seed());
}

void RoundEnd::_close_results() {
	_table._close_history();
	if (RoundResults* sheet = _results.data()) {
		// Cleared by hand because deleteLater leaves the object alive for now, and until it died
		// the pointer would still report an open sheet.
		_results = nullptr;
		// The sheet may be the sender of the press that got here: it goes once that call returns.
		sheet->disconnect(this);
		sheet->hide();
		sheet->deleteLater();
	}
	_table._round_points.clear();
	_table._match_loser = -1;
	_table._knocked_out.clear();
}

// Started without being awaited: the caller goes on at the first wait, and the rest runs from the
// event loop.
QCoro::Task<> RoundEnd::_auto_restart() {
	if (_table._mode == Launch::Mode::CLIENT) {
		co_return;
	}
	// A negative _play_again_hold means not set; 0 is a real value and also overrides the host's
	// 20 seconds.
	double hold = _table._play_again_hold >= 0.0 ? _table._play_again_hold : TableScreen::PLAY_AGAIN_DEFAULT_HOLD;
	if (_table._mode == Launch::Mode::HOST && !_table._auto && _table._play_again_hold < 0.0) {
		hold = HOST_DEAL_HOLD;
	}
	// Both pointers are taken before the wait, as table and sheet can be gone after it. The local
	// table pointer is tested first, because _table is a plain reference that can't show whether
	// its object still exists.
	QPointer<TableScreen> table(&_table);
	const QPointer<RoundResults> sheet = _results;
	if (!co_await _table.waits().seconds(hold) || !TableScreen::_is_current(table)) {
		co_return;
	}
	// The round end this wait began for is still on screen: not left, not dealt on by hand.
	if (!_table._alive() || !sheet || _results != sheet || !round_is_over(phase_of(_table._view))) {
		co_return;
	}
	_table._start_round(fresh_seed());
}

}  // namespace kadi
