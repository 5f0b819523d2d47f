// The turn driver, the apply road, the event intake, the motion bookkeeping and the every-frame
// update of the table screen.
#include <algorithm>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/table/kadi_shout.h"
#include "game/table/program_end.h"
#include "game/table/round_end.h"
#include "game/table/table_play_log.h"
#include "game/table/table_keys.h"
#include "game/table/table_net.h"
#include "game/table/table_screen.h"
#include "game/table/view_fields.h"
#include "game/widgets/selection.h"
#include "locale/text_format.h"
#include "platform/log.h"

namespace kadi {

namespace {

bool has_event(const Json& events, std::string_view type) {
	return std::any_of(events.begin(), events.end(),
	                   [&](const Json& e) { return json_string(member(e, Events::KEY_TYPE)) == type; });
}

std::vector<std::string> text_list(const Json& value) {
	std::vector<std::string> out;
	if (value.is_array()) {
		for (const Json& entry : value) {
			out.push_back(json_string(entry));
		}
	}
	return out;
}

Json move_of_type(std::string_view type) {
	Json action = Json::object();
	action[action_keys::TYPE] = type;
	return action;
}

}  // namespace

int TableScreen::_actor() const {
	if (!_view.is_object() || _view.empty()) {
		return -1;
	}
	const int phase = _phase();
	if (round_is_over(phase)) {
		return -1;
	}
	if (phase == static_cast<int>(Phase::CATCH_WINDOW)) {
		const Json& candidates = member(_view, state_keys::CATCH_CANDIDATES);
		return candidates.is_array() && !candidates.empty() ? json_int32(candidates[0], -1) : -1;
	}
	return json_int32(member(_view, state_keys::TURN), -1);
}

QCoro::Task<> TableScreen::_drive() {
	if (!_net->runs_engine() || _busy) {
		co_return;
	}
	_busy = true;
	QPointer<TableScreen> self(this);
	// Set when the driver stops for a person or a peer (someone who will move), not for lack of moves.
	bool someone_to_move = false;
	for (;;) {
		const int actor = _actor();
		if (actor < 0 || actor >= static_cast<int>(_players.size())) {
			break;
		}
		const std::shared_ptr<Player> player = _players[static_cast<std::size_t>(actor)];
		if (!player || player->is_interactive()) {
			someone_to_move = player != nullptr;
			break;
		}
		// The table's own bots wait while the settings screen is open. A person's or a peer's turn
		// ends the run instead, so that a remote seat's action and its turn clock go on meanwhile.
		if (_settings_open) {
			if (!co_await _waits.frame() || !_is_current(self)) {
				co_return;
			}
			continue;
		}
		const int round = _round_generation;
		bool waited = false;
		if (think_seconds > 0.0) {
			waited = co_await _waits.seconds(think_seconds);
		} else {
			waited = co_await _waits.frame();
		}
		if (!waited || !_is_current(self)) {
			co_return;
		}
		if (!_is_shown() || !_state) {
			break;
		}
		// The bot found before the wait acts after it, unless the pause, a new round or another
		// seat's turn came between (an action applied meanwhile): then the actor is looked for again.
		if (_settings_open || _round_generation != round || _actor() != actor) {
			continue;
		}
		const Json legal = LegalMoves::enumerate(*_state, actor);
		if (legal.empty()) {
			break;
		}
		const Json action = player->choose_action(_state->view_for(actor), legal);
		const bool accepted = co_await _apply(actor, action);
		if (!_is_current(self)) {
			co_return;
		}
		if (!accepted) {
			// Bots choose deterministically: asking again would offer the same refused move forever.
			if (_alive()) {
				log_line(table_keys::LOG_TAG, format_text(table_keys::DRIVER_STOPPED, {actor}));
			}
			break;
		}
	}
	_busy = false;
	_refresh();
	_maybe_show_results();
	// An unattended table whose driver stopped before the round ended would wait for ever.
	if (_auto && !someone_to_move && _alive() && _phase() != static_cast<int>(Phase::ROUND_OVER) &&
	    _phase() != static_cast<int>(Phase::MATCH_OVER)) {
		end_program_unable(table_keys::LOG_TAG, table_keys::AUTO_RUN_STUCK);
	}
}

QCoro::Task<bool> TableScreen::_apply(int actor, Json action) {
	if (!_state) {
		log_line(table_keys::LOG_TAG, format_text(table_keys::NO_STATE, {static_cast<int>(_mode)}));
		co_return false;
	}
	if (_capture && actor >= 0 && actor < static_cast<int>(_players.size()) &&
	    _players[static_cast<std::size_t>(actor)]) {
		_capture->action_prepared(*_state, actor, *_players[static_cast<std::size_t>(actor)], action);
	}
	KadiEngine::Result result = KadiEngine::apply_action(*_state, actor, action);
	if (!result.ok) {
		// Nothing of the table changes.
		log_line(table_keys::LOG_TAG, format_text(table_keys::REJECTED, {result.error, compact(action)}));
		co_return false;
	}
	if (!_alive()) {
		co_return false;
	}
	const std::vector<std::string> hand_before = _own_hand();
	const std::vector<int> counts_before = _hand_counts();
	const int declare_before = json_int32(member(_view, state_keys::DECLARE_PENDING), -1);

	_state = std::move(result.state);
	_adopt(_state->view_for(_seat), _own_moves());
	const Json events = std::move(result.events);
	_observe(events);

	const int declare_now = json_int32(member(_view, state_keys::DECLARE_PENDING), -1);
	if (declare_now == _seat && declare_before != _seat) {
		_begin_declare_window();
	} else if (declare_now != _seat) {
		_end_declare_window();
	}
	const std::vector<std::string> arrived = _note_fresh_cards(actor, hand_before, events);
	_absorb_events(events);
	if (_capture) {
		_capture->action_applied(events, *_state);
		if (_state->phase == Phase::ROUND_OVER || _state->phase == Phase::MATCH_OVER) {
			_flush_capture();
		}
	}
	_net->publish(events);

	QPointer<TableScreen> self(this);
	const int generation = _begin_motion(counts_before, arrived, events);
	_applying = true;
	co_await _director->play(events);
	if (!_is_current(self)) {
		co_return true;
	}
	_applying = false;
	_end_motion(generation);
	_refresh();
	_maybe_show_results();
	co_return true;
}

QCoro::Task<> TableScreen::_submit(Json action) {
	if (_input != nullptr) {
		_input->_close_chooser();
	}
	// At a host the own seat counts as present again; a client sends the action to its host.
	if (_net->take_own_action(action)) {
		co_return;
	}
	// A tap while a batch plays or another submit runs would start a second batch over the first
	// and clear the running submit's flag. While a bot only thinks the tap goes on: the engine
	// takes a catch from any seat in the catch window.
	if (_applying || _submitting) {
		log_line(table_keys::LOG_TAG, format_text(table_keys::SUBMIT_WHILE_BUSY, {compact(action)}));
		co_return;
	}
	co_await _submit_for(_seat, std::move(action));
}

QCoro::Task<> TableScreen::_submit_for(int seat, Json action) {
	QPointer<TableScreen> self(this);
	_submitting = true;
	co_await _apply(seat, std::move(action));
	if (!_is_current(self)) {
		co_return;
	}
	_submitting = false;
	_drive();
}

Json TableScreen::_own_moves() const {
	if (!_state || _seat < 0 || _seat >= static_cast<int>(_players.size())) {
		return Json::array();
	}
	const std::shared_ptr<Player>& own = _players[static_cast<std::size_t>(_seat)];
	if (!own || !own->is_interactive()) {
		return Json::array();
	}
	return LegalMoves::enumerate(*_state, _seat);
}

void TableScreen::_adopt(Json view, Json legal) {
	_view = std::move(view);
	_legal = std::move(legal);
	++_view_generation;
	// A pick never outlives the state it was made in.
	if (_input != nullptr) {
		_input->clear_selection();
	}
}

void TableScreen::_observe(const Json& events) {
	for (const auto& player : _players) {
		if (player) {
			player->observe_events(events);
		}
	}
	_net->_brief_stand_ins(events);
	_play_log->record(events);
	emit events_observed(events);
}

void TableScreen::_begin_declare_window() {
	if (_shout != nullptr) {
		_shout->_begin_declare_window();
	} else {
		_declare_open = true;
	}
}

void TableScreen::_end_declare_window() {
	if (_shout != nullptr) {
		_shout->_end_declare_window();
	} else {
		_declare_open = false;
	}
}

void TableScreen::_maybe_show_results() { _round_end->_maybe_show_results(); }

// ---- Event intake -----------------------------------------------------------------------------

void TableScreen::_absorb_events(const Json& events) {
	if (!events.is_array()) {
		return;
	}
	for (const Json& event : events) {
		const std::string type = json_string(member(event, Events::KEY_TYPE));
		const int player = json_int32(member(event, event_keys::PLAYER), -1);
		if (type == Events::SUIT_DEMANDED || type == Events::CARD_DEMANDED) {
			_demand_owner = player;
		} else if (type == Events::DEMAND_SATISFIED || type == Events::DEMAND_LAPSED) {
			_demand_owner = -1;
		} else if (type == Events::ROUND_SCORED) {
			_round_points = int_list(member(event, event_keys::ROUND));
		} else if (type == Events::PLAYER_ELIMINATED) {
			KnockOut out;
			out.player = player;
			out.score = json_int32(member(event, event_keys::SCORE), 0);
			out.remaining = json_int32(member(event, event_keys::REMAINING), 0);
			out.label = _text_about(table_keys::UI_KNOCKED_OUT, player);
			_knocked_out.push_back(std::move(out));
		} else if (type == Events::MATCH_OVER) {
			_match_loser = player;
		} else if (type == Events::KADI_CALLED && player == _seat) {
			_my_call_bluff = json_string(member(event, event_keys::REASON)) == table_keys::REASON_FALSE;
			if (_my_call_bluff) {
				_rounds_since_bluff = 0;
				if (_shout != nullptr) {
					_shout->_flash_toolbar(KadiShout::BLUFF_LILAC);
				}
			}
		} else if (type == Events::KADI_LAPSED && player == _seat) {
			_my_call_bluff = false;
		} else if (type == Events::CARDS_DEALT) {
			_my_call_bluff = false;
			++_rounds_since_bluff;
		}
	}
}

std::vector<std::string> TableScreen::_note_fresh_cards(int actor, const std::vector<std::string>& hand_before,
                                                        const Json& events) {
	if (!events.is_array()) {
		return {};
	}
	if (actor == _seat && has_event(events, Events::CARD_PLAYED)) {
		_fresh.clear();
	}
	for (const Json& event : events) {
		const std::string type = json_string(member(event, Events::KEY_TYPE));
		const int player = json_int32(member(event, event_keys::PLAYER), -1);
		if (type == Events::PENALTY_SERVED) {
			const int from = json_int32(member(event, event_keys::FROM), -1);
			if (player >= 0 && from >= 0) {
				_grudges[player] = Grudge{from, json_int32(member(event, event_keys::COUNT), 0)};
			}
		} else if (type == Events::CARD_PLAYED) {
			_grudges.erase(player);
		}
	}

	// Arrived: the own hand now, less one copy for every card held before.
	std::vector<std::string> before = hand_before;
	std::vector<std::string> arrived;
	for (const std::string& code : _own_hand()) {
		auto held = std::find(before.begin(), before.end(), code);
		if (held != before.end()) {
			before.erase(held);
		} else {
			arrived.push_back(code);
		}
	}
	if (arrived.empty()) {
		return arrived;
	}

	// Blame: who sent each penalty card served to the own seat, once per card it is worth.
	std::vector<int> blame;
	for (const Json& event : events) {
		if (json_string(member(event, Events::KEY_TYPE)) != Events::PENALTY_SERVED ||
		    json_int32(member(event, event_keys::PLAYER), -1) != _seat) {
			continue;
		}
		const std::vector<std::string> cards = text_list(member(event, event_keys::CARDS));
		const std::vector<int> adders = int_list(member(event, event_keys::ADDERS));
		for (std::size_t i = 0; i < cards.size(); ++i) {
			const int sender = i < adders.size() ? adders[i] : -1;
			const int worth = std::max(_rules.penalty_value(cards[i]), 0);
			blame.insert(blame.end(), static_cast<std::size_t>(worth), sender);
		}
	}
	for (std::size_t k = 0; k < arrived.size(); ++k) {
		_fresh.push_back(FreshMark{arrived[k], k < blame.size() ? blame[k] : -1});
	}
	return arrived;
}

int TableScreen::_take_mark(std::vector<FreshMark>& pending, const std::string& code) {
	auto found = std::find_if(pending.begin(), pending.end(), [&](const FreshMark& m) { return m.code == code; });
	if (found == pending.end()) {
		return MARK_NONE;
	}
	const int sender = found->sender;
	pending.erase(found);
	return sender;
}

// ---- Motion bookkeeping -----------------------------------------------------------------------

int TableScreen::_begin_motion(const std::vector<int>& counts_before, const std::vector<std::string>& arrived,
                               const Json& events) {
	++_motion_generation;
	const bool dealing = events.is_array() && has_event(events, Events::CARDS_DEALT);
	const int seats = _state ? _state->player_count() : static_cast<int>(counts_before.size());
	_live_counts.clear();
	for (int seat = 0; seat < seats; ++seat) {
		if (seat == _seat) {
			continue;
		}
		const bool known = seat < static_cast<int>(counts_before.size());
		_live_counts[seat] = dealing || !known ? 0 : counts_before[static_cast<std::size_t>(seat)];
	}
	_arrivals = arrived;
	_hidden_arrivals.clear();
	for (const std::string& code : arrived) {
		++_hidden_arrivals[code];
	}
	return _motion_generation;
}

void TableScreen::_end_motion(int generation) {
	if (generation >= 0 && generation != _motion_generation) {
		return;
	}
	_live_counts.clear();
	_arrivals.clear();
	_hidden_arrivals.clear();
	_released.clear();
}

// ---- Every frame ------------------------------------------------------------------------------

void TableScreen::_frame(double seconds) {
	QPointer<TableScreen> alive(this);
	_net->poll(seconds);
	if (!_is_current(alive)) {
		return;
	}
	if (_input != nullptr && _input->is_chooser_shown()) {
		_input->_position_chooser();
	}
	// later: lean the hand fan with the handset.
	if (_settings_open) {
		// The remote seats' turn clocks run on at a host: only its own seat is paused.
		_net->_tick_stand_ins(seconds);
		return;
	}
	QPointer<TableScreen> self(this);
	_forced_moves(seconds);
	if (!_is_current(self)) {
		return;
	}
	_net->_tick_stand_ins(seconds);
	if (!_is_current(self)) {
		return;
	}
	_leave_after_tick(seconds);
	if (_views != nullptr) {
		if (PickHint* hint = _views->piles()->pick_hint()) {
			hint->set_progress(_draw_time_left < 0 ? 1.0 : _draw_time_left / DRAW_AUTO_SECONDS);
			hint->advance(seconds);
		}
	}
	if (_shout != nullptr) {
		_shout->countdown(seconds);
	}
}

void TableScreen::_forced_moves(double seconds) {
	const auto idle = [this] {
		_skip_time_left = -1.0;
		_draw_time_left = -1.0;
	};
	if (_auto || !_alive() || _submitting || _actor() != _seat || _declare_open ||
	    _phase() != static_cast<int>(Phase::PLAY)) {
		idle();
		return;
	}
	const std::string& forced = _forced_of_legal();
	if (forced.empty()) {
		idle();
		return;
	}
	const bool skip = forced == LegalMoves::ACCEPT_SKIP;
	double& timer = skip ? _skip_time_left : _draw_time_left;
	(skip ? _draw_time_left : _skip_time_left) = -1.0;
	if (timer < 0.0) {
		// The countdown starts this frame and runs from the next.
		timer = skip ? SKIP_AUTO_SECONDS : DRAW_AUTO_SECONDS;
		return;
	}
	timer -= seconds;
	if (timer <= 0.0) {
		timer = -1.0;
		_submit(move_of_type(forced));
	}
}

const std::string& TableScreen::_forced_of_legal() {
	if (_forced_view != _view_generation || _forced_count != _legal.size()) {
		_forced_kind = Selection::forced(_legal);
		_forced_view = _view_generation;
		_forced_count = _legal.size();
	}
	return _forced_kind;
}

void TableScreen::_leave_after_tick(double seconds) {
	if (_leave_after < 0.0 || !_view.is_object() || _view.empty()) {
		return;
	}
	_leave_after -= seconds;
	if (_leave_after > 0.0) {
		return;
	}
	_leave_after = -1.0;
	log_line(table_keys::NET_TAG, table_keys::LEAVING_AFTER);
	// The program ends on the clock, not through the screen: leaving frees the screen.
	call_later(WaitHub::to_ms(LEAVE_EXIT_SECONDS), [] { end_program(0); });
	_leave_now();
}

}  // namespace kadi
