/*
 * Connects the table to its network link, as host or as client. A client sends its own actions to
 * the host and queues incoming events and states in the inbox, which _pump works through in order
 * while it holds the table's busy flag. A host tries remote actions against the acting seat,
 * publishes the results and, on each tick, may let a bot act for a seat that left, dropped or ran
 * out of time. Presence is kept in _left_seats, _dropped_at and _away, which _mark_present clears
 * together. _listen_to_link must run before any notification can arrive here.
 */
#include "game/table/table_net.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <QGuiApplication>

#include "engine/events.h"
#include "engine/house_rules.h"
#include "engine/legal_moves.h"
#include "fx/animation_director.h"
#include "game/input/table_input.h"
#include "game/table/round_end.h"
#include "game/table/table_keys.h"
#include "game/table/table_play_log.h"
#include "game/table/table_screen.h"
#include "game/table/view_fields.h"
#include "game/ui/confirm_sheet.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/ui_keys.h"
#include "game/views/hand_fan.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "meta/settings.h"
#include "net/lobby_state.h"
#include "net/net_link.h"
#include "net/net_protocol.h"
#include "online/account.h"
#include "online/backend.h"
#include "platform/log.h"
#include "players/bot.h"

namespace kadi {

namespace {

namespace words {
// Shown texts.
constexpr std::string_view RECONNECTING = "net.reconnecting";
constexpr std::string_view RECONNECTED = "net.reconnected";
constexpr std::string_view SEAT_GONE = "net.seat_gone";
constexpr std::string_view SEAT_BACK = "net.seat_back";
constexpr std::string_view SEAT_LEFT = "net.seat_left";
constexpr std::string_view STAND_IN_YOU = "net.stand_in_you";
constexpr std::string_view STAND_IN = "net.stand_in";
constexpr std::string_view LOST = "net.lost";
constexpr std::string_view REASON_PREFIX = "net.";
constexpr std::string_view CONNECTING = "lobby.connecting";
constexpr std::string_view LOST_THE_TABLE = "lobby.lost_the_table";
constexpr std::string_view HOST_LEFT = "lobby.host_left";
// Diagnostic lines.
constexpr std::string_view STAND_IN_PLAYS = "a stand-in plays seat %d";
constexpr std::string_view BACK_IN_PERSON = "seat %d is back in person";
constexpr std::string_view SEAT_DROPPED = "seat %d dropped";
constexpr std::string_view SEAT_WENT = "seat %d left";
constexpr std::string_view NO_ROSTER = "no seats were handed over (%d); the table cannot deal";
// The backend's settings of the turn clock.
constexpr std::string_view TURN_SECONDS_SETTING = "turn_seconds";
constexpr std::string_view AWAY_GRACE_SETTING = "away_grace_seconds";
// The automatic run's log of events.
constexpr std::string_view EVENTS_LINE = "[events] ";
// Roster kinds.
constexpr std::string_view KIND = "kind";
// An inbox item's state message.
constexpr std::string_view PAYLOAD = "payload";
}  // namespace words

// The pill.
constexpr QRgb PILL_FILL = 0xff11131f;
constexpr double PILL_RADIUS = 14.0;
constexpr double PILL_BORDER = 2.0;
constexpr double PILL_SIDE_MARGIN = 14.0;
constexpr double PILL_END_MARGIN = 5.0;
constexpr double PILL_TOP = 6.0;
constexpr int PILL_FONT_SIZE = 15;
// Over the table's views, under the results and the sheets.
constexpr double PILL_Z = layers::RESULTS_SHEET - 1.0;

// A server setting in seconds, kept within bounds; the fallback when it is no finite number.
double seconds_within(const Json& value, double fallback, double least, double most) {
	// The type is tested before the value is read as a double, since reading a non-number that way
	// would throw.
	if (!value.is_number() || !std::isfinite(value.get<double>())) {
		return fallback;
	}
	return std::clamp(value.get<double>(), least, most);
}

// The host's batch with the counts that drive the deal's loops kept to this table: no more seats
// than the roster has, no bigger hand than the engine can hold.
Json bounded_by_table(Json events, int seats) {
	if (!events.is_array()) {
		return events;
	}
	for (Json& event : events) {
		if (!event.is_object()) {
			continue;
		}
		// On a table of three seats a count of 9 becomes 3 and -1 becomes 0. An event without the
		// key is left as it is.
		if (const auto players = event.find(event_keys::PLAYERS); players != event.end()) {
			*players = std::clamp(json_int32(*players, 0), 0, seats);
		}
		if (const auto hand = event.find(event_keys::HAND_SIZE); hand != event.end()) {
			*hand = std::clamp(json_int32(*hand, 0), 0, MAX_HAND_SIZE);
		}
	}
	return events;
}

bool has_type(const Json& events, std::string_view type) {
	return events.is_array() && std::any_of(events.begin(), events.end(), [&](const Json& e) {
		       return json_string(member(e, Events::KEY_TYPE)) == type;
	       });
}

// Returns the player of the first event of this type and looks no further; -1 when there is none.
int first_player_of(const Json& events, std::string_view type) {
	if (events.is_array()) {
		for (const Json& e : events) {
			if (json_string(member(e, Events::KEY_TYPE)) == type) {
				return json_int32(member(e, event_keys::PLAYER), -1);
			}
		}
	}
	return -1;
}

}  // namespace

// Picks the step for the acting seat, testing the strongest reason first: left, then dropped, then
// already away, then a plain timeout. A negative dropped_for means the seat is connected. With a
// grace of 20, a seat dropped for 5 seconds waits even if its turn clock has run out; at 25 it is
// declared away, or simply played for if it already is.
std::string_view TableNet::stand_in_step(bool left, double dropped_for, bool away, double turn_clock,
                                         double turn_seconds, double grace) {
	if (left) {
		return away ? STEP_PLAY : STEP_AWAY;
	}
	if (dropped_for >= 0.0) {
		if (dropped_for < grace) {
			return STEP_WAIT;
		}
		return away ? STEP_PLAY : STEP_AWAY;
	}
	if (away) {
		// A seat already away does not use up the full turn again. It waits AWAY_PLAY_SECONDS, or
		// the turn length where that is shorter; a turn length of 0 leaves this pause unchanged.
		double pause = AWAY_PLAY_SECONDS;
		if (turn_seconds > 0.0 && turn_seconds < pause) {
			pause = turn_seconds;
		}
		return turn_clock >= pause ? STEP_PLAY : STEP_WAIT;
	}
	// A turn length of 0 switches the timeout off for a seat whose person is present.
	if (turn_seconds > 0.0 && turn_clock >= turn_seconds) {
		return STEP_AWAY;
	}
	return STEP_WAIT;
}

// Observed events gather in the round's log, which is printed when the round ends.
TableNet::TableNet(TableScreen& table) : _table(table) {
	connect(&_table, &TableScreen::events_observed, this, [this](const Json& events) { _note_for_log(events); });
	connect(&_table, &TableScreen::round_ended, this, [this] { _print_log(); });
}

TableNet::~TableNet() = default;

bool TableNet::_is_host() const { return _table._mode == Launch::Mode::HOST; }

bool TableNet::_is_client() const { return _table._mode == Launch::Mode::CLIENT; }

bool TableNet::runs_engine() const { return !_is_client(); }

// True tells the caller that dealing is the host's business, even when there is no link to ask
// through.
bool TableNet::asks_host_to_deal() {
	if (!_is_client()) {
		return false;
	}
	if (_table._link) {
		_table._link->request_start();
	}
	return true;
}

// ---- The link's notifications ---------------------------------------------------------------------

void TableNet::_listen_to_link() {
	NetLink* link = _table._link.get();
	// Connecting twice would run every handler twice, and lambda connections cannot be made unique
	// by Qt, so the flag lets this happen once.
	if (link == nullptr || _listening) {
		return;
	}
	_listening = true;
	connect(link, &NetLink::seat_gone, this, &TableNet::_on_seat_gone);
	connect(link, &NetLink::seat_back, this, &TableNet::_on_seat_back);
	connect(link, &NetLink::seat_left, this, &TableNet::_on_seat_left);
	// A host hears of its own lost socket the way a client hears of its lost host.
	connect(link, &NetLink::reconnecting, this, &TableNet::_on_reconnecting);
	connect(link, &NetLink::reconnected, this, &TableNet::_on_reconnected);
	connect(link, &NetLink::closed, this, &TableNet::_on_net_closed);
	// Back from the background: a lost link tries again at once, a client catches up.
	if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
		connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
			if (state == Qt::ApplicationActive) {
				resume();
			}
		});
	}
	// The host stops here: the signals below carry the host's decisions to the other seats.
	if (_is_host()) {
		connect(link, &NetLink::action_received, this, [this](int seat, const Json& action) { _on_net_action(seat, action); });
		return;
	}
	// What reached the link before the table listened never reaches the table: the first catch-up
	// asks for everything from the start.
	if (_is_client()) {
		link->cursor = 0;
	}
	connect(link, &NetLink::seat_away, this, &TableNet::_on_seat_away);
	connect(link, &NetLink::events_received, this, &TableNet::_on_net_events);
	connect(link, &NetLink::state_received, this, &TableNet::_on_net_state);
	connect(link, &NetLink::rejected, this, &TableNet::_on_net_rejected);
}

void TableNet::_on_seat_gone(int seat) {
	_dropped_at[seat] = _stand_in_clock;
	log_line(table_keys::NET_TAG, format_text(words::SEAT_DROPPED, {seat}));
	_say_link(Strings::text(words::SEAT_GONE, {_table._name_of(seat)}), LINK_WARN);
}

void TableNet::_on_seat_back(int seat) {
	// Presence is restored before the notice is shown. If the seat had been away, this call also
	// announces its return to the other seats when running as host.
	_come_back(seat);
	const std::string text = Strings::text(words::SEAT_BACK, {_table._name_of(seat)});
	_say_link(text, LINK_OK);
	_hush_link_after(BACK_NOTICE_SECONDS);
}

void TableNet::_on_seat_left(int seat) {
	if (seat == _table._seat) {
		return;
	}
	// Unlike a drop, leaving has no grace: stand_in_step acts on it at the seat's next turn.
	_left_seats[seat] = true;
	log_line(table_keys::NET_TAG, format_text(words::SEAT_WENT, {seat}));
	_say_link(Strings::text(words::SEAT_LEFT, {_table._name_of(seat)}), LINK_WARN);
	_hush_link_after(LEFT_NOTICE_SECONDS);
}

void TableNet::_on_reconnecting(int attempt, int of) {
	_say_link(Strings::text(words::RECONNECTING, {attempt, of}), LINK_WARN);
}

void TableNet::_on_reconnected() {
	_say_link(Strings::text(words::RECONNECTED), LINK_OK);
	_hush_link_after(BACK_NOTICE_SECONDS);
}

void TableNet::_on_seat_away(int seat, bool away) {
	if (away) {
		// A repeated announcement changes nothing, so it cannot bring back a notice that has since
		// been replaced.
		if (is_away(seat)) {
			return;
		}
		_away[seat] = true;
		if (seat == _table._seat) {
			_say_link(Strings::text(words::STAND_IN_YOU), LINK_WARN);
		} else {
			_say_link(Strings::text(words::STAND_IN, {_table._name_of(seat)}), LINK_WARN);
		}
		return;
	}
	if (!is_away(seat)) {
		return;
	}
	_away.erase(seat);
	if (seat == _table._seat) {
		_hush_link();
	} else {
		_say_link(Strings::text(words::SEAT_BACK, {_table._name_of(seat)}), LINK_OK);
		_hush_link_after(BACK_NOTICE_SECONDS);
	}
}

void TableNet::_on_net_events(const Json& events) {
	Json item = Json::object();
	// Events and states share one queue, each tagged with its kind, so they are handled in the
	// order they arrived.
	item[net_keys::KIND] = NetProtocol::EVENTS;
	item[net_keys::EVENTS] = events.is_array() ? events : Json::array();
	_inbox.push_back(std::move(item));
	// If a pump is already running, this call returns at once and the running loop picks up the
	// new item.
	_pump();
}

void TableNet::_on_net_state(const Json& payload) {
	Json item = Json::object();
	item[net_keys::KIND] = NetProtocol::STATE;
	item[words::PAYLOAD] = payload;
	_inbox.push_back(std::move(item));
	_pump();
}

void TableNet::_on_net_rejected(const std::string& reason) {
	// The flag is released first, because take_own_action swallows every action while it is set.
	_table._submitting = false;
	_table._refresh();
	// The reason completes the text's key: a reason "x" looks up "net.x".
	_say_status(Strings::text(std::string(words::REASON_PREFIX) + reason));
	// The moves emptied when the action went out come back with the host's state: ask for it now
	// rather than wait for the host's next step, which may be this seat's own.
	if (_table._link) {
		_table._link->request_resync();
	}
}

void TableNet::_on_net_closed(const std::string& reason) {
	// A table ended on purpose gets a sheet with the way home; any other reason leaves the table
	// standing with a notice that the link is lost.
	if (reason == NetLink::HOST_ENDED) {
		_say_table_ended();
		return;
	}
	_say_status(Strings::text(words::HOST_LEFT));
	_say_link(Strings::text(words::LOST), LINK_BAD);
}

// ---- Seating ----------------------------------------------------------------------------------

bool TableNet::_seat_from_lobby(std::int64_t /*seed*/, bool /*carry*/) {
	TableScreen& t = _table;
	// The list is rebuilt in roster order, so a player's index is its seat number. Other methods
	// index by seat and depend on this.
	t._players.clear();
	const Json& roster = t._net_roster;
	if (roster.is_array()) {
		for (std::size_t i = 0; i < roster.size(); ++i) {
			const int seat = static_cast<int>(i);
			const std::string name = json_string(member(roster[i], table_keys::ROSTER_NAME));
			const std::string kind = json_string(member(roster[i], words::KIND));
			if (seat == t._seat) {
				// An automatic run plays its own seat too.
				if (t._auto) {
					t._players.push_back(std::make_shared<Bot>(name, Personality::CALM));
				} else {
					t._players.push_back(std::make_shared<Human>(name));
				}
			} else if (kind == net_words::KIND_BOT) {
				t._players.push_back(std::make_shared<Bot>(name, Personality::CALM));
			} else {
				t._players.push_back(std::make_shared<NetworkPeer>(name, seat));
			}
		}
	}
	// Marks, hand order and log entries of the previous seating must not carry over into the new
	// one.
	t._demand_owner = -1;
	if (t._views != nullptr) {
		t._views->hand()->clear_order();
	}
	if (t._input != nullptr) {
		t._input->_just_picked.clear();
	}
	t._fresh.clear();
	t._play_log->clear();
	// A client succeeds without a deal or rules of its own: both come with the host's first state,
	// which _chase_state keeps asking for.
	if (_is_client()) {
		_say_status(Strings::text(words::CONNECTING));
		_chase_state();
		return true;
	}
	// The half-built list is cleared again, so a failed seating leaves no players behind.
	if (t._players.size() < 2) {
		log_line(table_keys::NET_TAG, format_text(words::NO_ROSTER, {static_cast<int>(t._players.size())}));
		t._players.clear();
		return false;
	}
	t._rules = SettingsStore::rules(static_cast<int>(t._players.size()));
	t._tell_bots_the_deck();
	_seat_stand_ins();
	return true;
}

// Prepares one bot under the same name for each interactive seat, the host's own included. Outside
// a host the map stays empty, which also turns _tick_stand_ins off.
void TableNet::_seat_stand_ins() {
	_stand_ins.clear();
	// No seat has this number, so the first tick with an actor starts a fresh turn clock.
	_clock_seat = -1;
	_turn_clock = 0.0;
	if (!_is_host()) {
		return;
	}
	for (std::size_t seat = 0; seat < _table._players.size(); ++seat) {
		const std::shared_ptr<Player>& player = _table._players[seat];
		if (!player || !player->is_interactive()) {
			continue;
		}
		auto bot = std::make_shared<Bot>(player->name, Personality::CALM);
		bot->set_deck_spec(_table._rules.deck_count, _table._rules.jokers_per_deck);
		_stand_ins[static_cast<int>(seat)] = std::move(bot);
	}
}

void TableNet::_brief_stand_ins(const Json& events) {
	for (const auto& [seat, bot] : _stand_ins) {
		if (bot) {
			bot->observe_events(events);
		}
	}
}

void TableNet::publish(const Json& events) {
	if (_is_host() && _table._link && _table._state) {
		_table._link->publish(events, *_table._state);
	}
}

// ---- The own person --------------------------------------------------------------------------

bool TableNet::take_own_action(const Json& action) {
	if (_is_host()) {
		_come_back(_table._seat);
		return false;
	}
	if (!_is_client()) {
		return false;
	}
	// One action at a time: the host's answer (a state or a rejection) ends it.
	if (_table._submitting) {
		return true;
	}
	// The flag and the emptied moves are set before the refresh, so the table is redrawn with
	// nothing left to choose. They stay so until _adopt_from_host or _on_net_rejected releases
	// them.
	_table._submitting = true;
	_table._legal = Json::array();
	if (_table._input != nullptr) {
		_table._input->clear_selection();
	}
	_table._refresh();
	if (_table._link) {
		_table._link->send_action(action);
	}
	return true;
}

void TableNet::own_seat_active() {
	if (_is_host() && _table._link) {
		_come_back(_table._seat);
	}
}

// ---- Host: remote actions and absent seats ------------------------------------------------------

QCoro::Task<> TableNet::_on_net_action(int seat, Json action) {
	// Any message proves the person is there, but the turn clock keeps running for now: an action
	// that is only held or refused must not buy the seat more time.
	_mark_present(seat, false);
	if (_table._busy || _table._submitting || _table._applying) {
		// The authority admitted it against the state in force, which stays in force until the
		// running step ends: it is tried then.
		_held[seat] = HeldAction{seat, std::move(action), _table._view_generation};
		co_return;
	}
	if (_table._actor() != seat) {
		if (_table._link) {
			_table._link->refuse(seat, net_words::REJECT_NOT_YOUR_TURN);
		}
		co_return;
	}
	// The action is on turn and about to be tried, so now the clock starts over as well.
	_mark_present(seat, true);
	co_await _table._submit_for(seat, std::move(action));
}

void TableNet::_release_held_actions() {
	// The flags are tested again after each submission, since one may start a step that keeps the
	// table busy. What is left then waits for a later poll.
	while (!_held.empty() && !_table._busy && !_table._submitting && !_table._applying) {
		// Moved out and erased before it is submitted, so an action arriving meanwhile finds its
		// slot free.
		HeldAction held = std::move(_held.begin()->second);
		_held.erase(_held.begin());
		// If the table has moved on since the action was held, it was chosen for another position
		// and is refused as stale instead of being tried.
		if (held.view_generation != _table._view_generation || _table._actor() != held.seat) {
			if (_table._link) {
				_table._link->refuse(held.seat, net_words::REJECT_STALE);
			}
			continue;
		}
		_mark_present(held.seat, true);
		_table._submit_for(held.seat, std::move(held.action));
	}
}

void TableNet::poll(double seconds) {
	if (_table._link) {
		// Polling delivers the link's signals, and a handler may destroy this object. The guard is
		// read before any member is touched again.
		QPointer<TableNet> self(this);
		_table._link->poll(seconds);
		if (self.isNull()) {
			return;
		}
	}
	if (_is_host()) {
		// Runs after the link was polled, so actions held during this very poll get their chance
		// too.
		_release_held_actions();
	}
}

double TableNet::_turn_seconds() const {
	// The command line may switch the clock off (0); the server's setting may not.
	if (_table._turn_seconds_override >= 0.0) {
		return _table._turn_seconds_override;
	}
	return seconds_within(Account::backend().setting(words::TURN_SECONDS_SETTING, TURN_SECONDS_DEFAULT),
	                      TURN_SECONDS_DEFAULT, MIN_TURN_SECONDS, MAX_TURN_SECONDS);
}

double TableNet::_away_grace() const {
	return seconds_within(Account::backend().setting(words::AWAY_GRACE_SETTING, AWAY_GRACE_DEFAULT),
	                      AWAY_GRACE_DEFAULT, MIN_AWAY_GRACE, MAX_AWAY_GRACE);
}

void TableNet::_tick_stand_ins(double seconds) {
	if (_stand_ins.empty() || !_table._state) {
		return;
	}
	// Advanced before the busy test, so the grace of a dropped seat keeps running through
	// animations and results, while the turn clock below stands still.
	_stand_in_clock += seconds;
	if (_table._busy || _table._submitting || _table._applying || _table.round_end()->results() != nullptr) {
		return;
	}
	const int actor = _table._actor();
	// A change of actor restarts the turn clock, so no seat pays for time the previous one used.
	if (actor != _clock_seat) {
		_clock_seat = actor;
		_turn_clock = 0.0;
	}
	if (actor < 0 || _stand_ins.count(actor) == 0) {
		return;
	}
	// With the settings screen open the own seat's person is busy there: its clock waits.
	if (_table._settings_open && actor == _table._seat) {
		return;
	}
	_turn_clock += seconds;
	const auto dropped = _dropped_at.find(actor);
	// With the clock at 52 and the drop at 40 this gives 12; -1 marks a seat that has not dropped,
	// which stand_in_step tells apart from a drop 0 seconds ago.
	const double dropped_for = dropped != _dropped_at.end() ? _stand_in_clock - dropped->second : -1.0;
	const bool left = _left_seats.count(actor) > 0 && _left_seats.at(actor);
	const std::string_view step =
		stand_in_step(left, dropped_for, is_away(actor), _turn_clock, _turn_seconds(), _away_grace());
	if (step == STEP_WAIT) {
		return;
	}
	// A seat declared away is also played for in the same tick, without a further wait.
	if (step == STEP_AWAY) {
		_go_away(actor);
	}
	_play_stand_in(actor);
}

QCoro::Task<> TableNet::_play_stand_in(int seat) {
	if (!_table._state) {
		co_return;
	}
	const Json legal = LegalMoves::enumerate(*_table._state, seat);
	const auto bot = _stand_ins.find(seat);
	// Without a legal move or a bot nothing is submitted and the turn clock is left as it was.
	if (legal.empty() || bot == _stand_ins.end() || !bot->second) {
		co_return;
	}
	_turn_clock = 0.0;
	// The bot is given the view made for this seat and chooses among the moves just enumerated.
	const Json action = bot->second->choose_action(_table._state->view_for(seat), legal);
	// A chooser or selection the person left open belongs to the move now being made for them, so
	// it is closed before the state changes.
	if (seat == _table._seat && _table._input != nullptr) {
		_table._input->_close_chooser();
		_table._input->clear_selection();
	}
	co_await _table._submit_for(seat, action);
}

void TableNet::_go_away(int seat) {
	// The guard keeps the log line, the announcement and the notice to one for each absence.
	if (is_away(seat)) {
		return;
	}
	_away[seat] = true;
	log_line(table_keys::NET_TAG, format_text(words::STAND_IN_PLAYS, {seat}));
	if (_table._link) {
		_table._link->announce_away(seat, true);
	}
	if (seat == _table._seat) {
		_say_link(Strings::text(words::STAND_IN_YOU), LINK_WARN);
	} else {
		_say_link(Strings::text(words::STAND_IN, {_table._name_of(seat)}), LINK_WARN);
	}
}

void TableNet::_come_back(int seat) { _mark_present(seat, true); }

void TableNet::_mark_present(int seat, bool restart_clock) {
	// These two are cleared before the away test, since a seat still within its grace has dropped
	// without being away yet.
	_left_seats.erase(seat);
	_dropped_at.erase(seat);
	// The clock belongs to the seat being timed, so another seat's return must not lengthen the
	// current turn.
	if (restart_clock && seat == _clock_seat) {
		_turn_clock = 0.0;
	}
	if (!is_away(seat)) {
		return;
	}
	_away.erase(seat);
	log_line(table_keys::NET_TAG, format_text(words::BACK_IN_PERSON, {seat}));
	if (_is_host() && _table._link) {
		_table._link->announce_away(seat, false);
	}
	if (seat == _table._seat) {
		_hush_link();
	} else {
		_say_link(Strings::text(words::SEAT_BACK, {_table._name_of(seat)}), LINK_OK);
		_hush_link_after(BACK_NOTICE_SECONDS);
	}
}

// ---- Client: the inbox ------------------------------------------------------------------------

QCoro::Task<> TableNet::_chase_state() {
	// Each new chase takes a higher number, and an older one that wakes to find its number
	// outdated stops. Two never keep asking side by side.
	const int chase = ++_chase_generation;
	QPointer<TableScreen> table(&_table);
	QPointer<TableNet> self(this);
	for (int attempt = 0; attempt < CHASE_ATTEMPTS; ++attempt) {
		if (!_table._is_shown()) {
			co_return;
		}
		if (_table._link) {
			_table._link->request_resync();
		}
		// The order matters: after the wait the table or this object may be gone, so both guards
		// are tested before the next condition reads any member.
		if (!co_await _table.waits().seconds(CHASE_SECONDS) || !TableScreen::_is_current(table) || self.isNull()) {
			co_return;
		}
		// A view that has arrived means the chase has succeeded, and it ends without a word.
		if (chase != _chase_generation || !_table._is_shown() || !_table._view.empty()) {
			co_return;
		}
	}
	// Every attempt has passed without a state, so the person is told instead of being left with
	// the connecting message.
	if (_table._is_shown() && _table._view.empty()) {
		_say_status(Strings::text(words::LOST_THE_TABLE));
	}
}

QCoro::Task<> TableNet::_pump() {
	TableScreen& t = _table;
	// One loop at a time: a second would play a later batch over the motion of an earlier one.
	if (t._busy) {
		co_return;
	}
	t._busy = true;
	QPointer<TableScreen> table(&t);
	while (!_inbox.empty()) {
		// Taken out of the queue before anything is awaited, because new items may be appended
		// during the animation.
		Json item = std::move(_inbox.front());
		_inbox.pop_front();
		if (json_string(member(item, net_keys::KIND)) == NetProtocol::EVENTS) {
			const Json events = bounded_by_table(std::move(item[net_keys::EVENTS]), static_cast<int>(t._net_roster.size()));
			_note_new_round(events);
			// The own hand changes only when the host's state is adopted: this clears the own marks
			// after an own play and notes grudges; no arrivals are marked here.
			t._note_fresh_cards(first_player_of(events, Events::CARD_PLAYED), t._own_hand(), events);
			t._absorb_events(events);
			t._observe(events);
			if (t._alive()) {
				// The motion's number is kept so that exactly this motion is ended after the wait;
				// adopting a state or leaving may have ended it by other means.
				const int generation = t._begin_motion(t._hand_counts(), {}, events);
				co_await t._director->play(events);
				// Until this returns, the references to the table above may no longer be valid, so
				// the check comes before their next use.
				if (!TableScreen::_is_current(table)) {
					co_return;
				}
				if (!t._is_shown()) {
					co_return;  // for good: the table is being left
				}
				t._end_motion(generation);
			}
		} else {
			_adopt_from_host(member(item, words::PAYLOAD));
		}
		t._refresh();
	}
	// Released only once the queue is empty, so results and the automatic answer act on the latest
	// state and not on one about to be replaced.
	t._busy = false;
	t._maybe_show_results();
	if (t._auto) {
		_auto_answer();
	}
}

void TableNet::_note_new_round(const Json& events) {
	if (!has_type(events, Events::CARDS_DEALT)) {
		return;
	}
	// The host has dealt the next round: this round's sheet and marks go.
	TableScreen& t = _table;
	t._round_end->_close_results();
	// Raised so that work begun for the finished round can be told from work for the new one.
	++t._round_generation;
	t._fresh.clear();
	t._play_log->clear();
	if (t._views != nullptr) {
		t._views->hand()->clear_order();
	}
}

void TableNet::_adopt_from_host(const Json& payload) {
	TableScreen& t = _table;
	const Json& view = member(payload, net_keys::VIEW);
	if (!view.is_object() || view.empty()) {
		return;  // nothing to show: the table keeps what it had
	}
	t._end_motion();
	// Read before _adopt replaces the view, as the comparison below needs the old value.
	const int declare_before = json_int32(member(t._view, state_keys::DECLARE_PENDING), -1);
	const Json& rules = member(payload, net_keys::RULES);
	if (rules.is_object()) {
		t._rules = HouseRules::from_dict(rules);
	}
	const Json& legal = member(payload, net_keys::LEGAL);
	t._adopt(view, legal.is_array() ? legal : Json::array());
	const Json& reachable = member(payload, net_keys::KADI_REACHABLE);
	// An absent or non-boolean value becomes "not known" rather than false.
	t._remote_kadi_reachable = reachable.is_boolean() ? std::optional<bool>(reachable.get<bool>()) : std::nullopt;
	// The host's state is the answer to any action sent, so the next one may go out.
	t._submitting = false;
	const int declare_now = json_int32(member(t._view, state_keys::DECLARE_PENDING), -1);
	// Only the change to the own seat opens the window. For seat 2, going from -1 to 2 begins it,
	// a repeated 2 leaves it running, and any other value ends it.
	if (declare_now == t._seat && declare_before != t._seat) {
		t._begin_declare_window();
	} else if (declare_now != t._seat) {
		t._end_declare_window();
	}
	// A catch-up brings the events missed meanwhile: they are taken in (the marks, the play log)
	// but not played, since the adopted state already shows where they led.
	const Json& missed = member(payload, net_keys::EVENTS_SINCE);
	if (missed.is_array() && !missed.empty()) {
		// A deal among the missed events clears the old round first, so that what follows is
		// recorded in the new one.
		_note_new_round(missed);
		t._absorb_events(missed);
		t._observe(missed);
	}
	// A state that ends the round without the scoring having reached this table (a catch-up that
	// skipped it) still gets its results: the points it never saw show as 0.
	if (round_is_over(phase_of(t._view)) && t._round_points.size() != t._players.size()) {
		t._round_points.resize(t._players.size(), 0);
	}
}

QCoro::Task<> TableNet::_auto_answer() {
	TableScreen& t = _table;
	// _answering keeps a second state from starting a second think; the loop below already notices
	// newer states.
	if (_answering || t._submitting || !t._legal.is_array() || t._legal.empty()) {
		co_return;
	}
	if (t._seat < 0 || t._seat >= static_cast<int>(t._players.size())) {
		co_return;
	}
	// A copy of the pointer, so the player stays alive across the waits even if the seats are
	// rebuilt.
	const std::shared_ptr<Player> own = t._players[static_cast<std::size_t>(t._seat)];
	if (!own || own->is_interactive()) {
		co_return;
	}
	_answering = true;
	QPointer<TableScreen> table(&t);
	QPointer<TableNet> self(this);
	// Another state arriving during the think (a catch-up crossing the last one) only starts it over.
	for (;;) {
		// The view's number before the think. If it differs afterwards, or the table is busy, the
		// loop thinks again rather than answer an outdated view.
		const int view = t._view_generation;
		// One await a statement: GCC 12 is not to be trusted with awaits inside a conditional operator.
		bool waited = false;
		if (t.think_seconds > 0.0) {
			waited = co_await t.waits().seconds(t.think_seconds);
		} else {
			waited = co_await t.waits().frame();
		}
		if (!waited || !TableScreen::_is_current(table) || self.isNull()) {
			co_return;
		}
		if (t._submitting || t._legal.empty() || !t._alive()) {
			_answering = false;
			co_return;
		}
		if (view == t._view_generation && !t._busy) {
			break;
		}
	}
	_answering = false;
	// Chosen after the last wait, so the view and the moves are those in force when the action is
	// submitted.
	const Json action = own->choose_action(t._view, t._legal);
	t._submit(action);
}

void TableNet::resume() {
	if (!_table._link) {
		return;
	}
	_table._link->resume_now();
	// A client that never received a view starts its chase afresh, as the earlier one may have
	// given up in the background.
	if (_is_client() && _table._view.empty()) {
		_chase_state();
	}
}

// ---- The pill, the status line and the table-ended sheet ---------------------------------------

void TableNet::_say_status(const std::string& text) {
	if (_table._views != nullptr && _table._views->status() != nullptr) {
		_table._views->status()->set_text(QString::fromStdString(text));
	}
}

void TableNet::_say_link(const std::string& text, const QColor& tint) {
	// The pill is built at the first notice and reused afterwards; later calls change only its
	// tint, text and place.
	if (_link_pill.isNull()) {
		StyleBox box;
		box.fill = QColor::fromRgba(PILL_FILL);
		box.border_color = tint;
		box.set_border(PILL_BORDER);
		box.set_radius(PILL_RADIUS);
		box.content_margin = QMarginsF(PILL_SIDE_MARGIN, PILL_END_MARGIN, PILL_SIDE_MARGIN, PILL_END_MARGIN);
		auto* pill = new Panel(box, &_table);
		pill->setObjectName(QString::fromUtf8(PILL_NAME.data(), static_cast<int>(PILL_NAME.size())));
		pill->set_pointer_mode(KitItem::PointerMode::IGNORE);
		pill->setZValue(PILL_Z);
		auto* note = new Label(QString(), PILL_FONT_SIZE, tint, pill);
		note->set_alignment(Qt::AlignCenter);
		note->set_pointer_mode(KitItem::PointerMode::IGNORE);
		_link_pill = pill;
		_link_note = note;
	}
	StyleBox box = _link_pill->style();
	box.border_color = tint;
	_link_pill->set_style(box);
	_link_note->set_color(tint);
	// A hidden pill reads as empty here, so showing the same text again after it was hidden still
	// counts as a change and is signalled.
	const QString before = pill_text();
	_link_note->set_text(QString::fromStdString(text));
	// Placed after the text is set, since the pill's width follows from it.
	_place_pill();
	_link_pill->setVisible(!text.empty());
	if (pill_text() != before) {
		emit pill_changed(pill_text());
	}
}

void TableNet::_place_pill() {
	if (_link_pill.isNull() || _link_note.isNull()) {
		return;
	}
	const QSizeF text = _link_note->content_size();
	// A text of 100x20 makes a pill of 128x30, and on a table 1280 wide it starts at (1280 - 128)
	// / 2 = 576.
	const QSizeF size(text.width() + 2 * PILL_SIDE_MARGIN, text.height() + 2 * PILL_END_MARGIN);
	_link_note->set_size(text);
	_link_note->setPos(PILL_SIDE_MARGIN, PILL_END_MARGIN);
	_link_pill->set_size(size);
	const double width = _table.boundingRect().width();
	_link_pill->setPos((width - size.width()) / 2.0, PILL_TOP);
}

void TableNet::_hush_link() {
	// Only a visible pill is hidden and signalled, so repeated calls stay silent.
	if (!_link_pill.isNull() && _link_pill->isVisible()) {
		_link_pill->setVisible(false);
		emit pill_changed(QString());
	}
}

QCoro::Task<> TableNet::_hush_link_after(double seconds) {
	if (_link_note.isNull()) {
		co_return;
	}
	// The text is remembered so that a newer notice shown during the wait is not hidden by this
	// older timer.
	const QString asked = _link_note->text();
	QPointer<TableScreen> table(&_table);
	QPointer<TableNet> self(this);
	if (!co_await _table.waits().seconds(seconds) || !TableScreen::_is_current(table) || self.isNull()) {
		co_return;
	}
	if (!_link_note.isNull() && _link_note->text() == asked) {
		_hush_link();
	}
}

QString TableNet::pill_text() const {
	// A hidden pill still holds its last text, which counts as no text to callers.
	if (_link_pill.isNull() || _link_note.isNull() || !_link_pill->isVisible()) {
		return {};
	}
	return _link_note->text();
}

void TableNet::_say_table_ended() {
	// The older notices go first, so the sheet is the only thing left speaking about the link.
	_hush_link();
	_say_status(std::string());
	// The message may come more than once; the sheet is opened only the first time.
	if (!_ended_sheet.isNull()) {
		return;
	}
	// Leaving needs no confirming any more: the one sheet left offers the way home.
	_table._dismiss_leave();
	const QString title = QString::fromStdString(Strings::text(ui_keys::TABLE_ENDED_TITLE));
	const QString body =
		QString::fromStdString(Strings::text(ui_keys::TABLE_ENDED_BODY, {_table._name_of(LobbyState::HOST_SEAT)}));
	const QString home = QString::fromStdString(Strings::text(ui_keys::TABLE_ENDED_HOME));
	auto* sheet = new ConfirmSheet(title, body, QString(), home, &_table, _table.boundingRect().size());
	sheet->setObjectName(QString::fromUtf8(ENDED_SHEET_NAME.data(), static_cast<int>(ENDED_SHEET_NAME.size())));
	_ended_sheet = sheet;
	// The one answer, or a tap beside the sheet, leaves the table.
	connect(sheet, &ConfirmSheet::cancelled, this, [this] { _table._leave_now(); });
}

// ---- The automatic run's log ------------------------------------------------------------------

void TableNet::_note_for_log(const Json& events) {
	if (!events.is_array()) {
		return;
	}
	for (const Json& event : events) {
		// A deal starts the log over before it is added itself, so the log holds one round and
		// opens with its deal.
		if (json_string(member(event, Events::KEY_TYPE)) == Events::CARDS_DEALT) {
			_round_log = Json::array();
		}
		_round_log.push_back(event);
	}
}

void TableNet::_print_log() const {
	// Only an automatic run over a network prints its events.
	if (!_table._auto || _table._mode == Launch::Mode::LOCAL) {
		return;
	}
	for (const Json& event : _round_log) {
		std::cout << words::EVENTS_LINE << compact(event) << '\n';
	}
	// Flushed at once, so whatever reads the output has the whole round even if the run stops soon
	// after.
	std::cout.flush();
}

}  // namespace kadi
