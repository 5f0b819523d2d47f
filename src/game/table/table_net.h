#pragma once
// The networked roles of the table: everything a HOST or CLIENT table does beyond a local one.
//
// A host runs the engine as a local table does; this component seats its round from the lobby's
// roster, publishes every batch with each seat's state, lets remote seats act through the link
// (the link's authority has already checked the sender), and keeps the game moving when a person
// is slow, has dropped or has left, by letting a calm bot play for that seat under a turn clock.
// A client holds no engine state: it queues what the host sends, plays the events, adopts the
// states and sends its own actions to the host. Both show the link's condition in a pill at the
// top of the table.
//
// The table screen owns one TableNet (at a local table too, where every hook does nothing) and
// calls its hooks from the deal, the apply road, the submit path, the observe step and the frame.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "game/ui/confirm_sheet.h"
#include "game/ui/kit_widgets.h"
#include "platform/json.h"

namespace kadi {

class Bot;
class TableScreen;

class TableNet : public QObject {
	Q_OBJECT

public:
	static constexpr double TURN_SECONDS_DEFAULT = 45.0;
	// As long as a dropped client keeps trying to rejoin (its link's attempts times their spacing).
	static constexpr double AWAY_GRACE_DEFAULT = 12.0;
	static constexpr double AWAY_PLAY_SECONDS = 4.0;
	static constexpr double LEFT_NOTICE_SECONDS = 4.0;
	static constexpr double BACK_NOTICE_SECONDS = 2.5;
	static constexpr int CHASE_ATTEMPTS = 8;
	static constexpr double CHASE_SECONDS = 1.5;
	// Bounds on the server's "turn_seconds" and "away_grace_seconds": a value of 0 or below (or
	// none that is a number) would time nobody out, and a huge one the same in effect.
	static constexpr double MIN_TURN_SECONDS = 5.0;
	static constexpr double MAX_TURN_SECONDS = 600.0;
	static constexpr double MIN_AWAY_GRACE = 2.0;
	static constexpr double MAX_AWAY_GRACE = 120.0;
	// Pill tints.
	static inline const QColor LINK_WARN{0xf5, 0xc5, 0x18};
	static inline const QColor LINK_OK{0x2e, 0x8b, 0x57};
	static inline const QColor LINK_BAD{0xd9, 0x2b, 0x2b};
	// Object names tests and tools find the pill and the table-ended sheet by.
	static constexpr std::string_view PILL_NAME = "LinkPill";
	static constexpr std::string_view ENDED_SHEET_NAME = "TableEndedSheet";

	// What the turn clock does for the timed seat this frame.
	static constexpr std::string_view STEP_WAIT = "wait";
	static constexpr std::string_view STEP_AWAY = "away";
	static constexpr std::string_view STEP_PLAY = "play";
	// dropped_for is below 0 for a seat whose connection is up; turn_seconds of 0 mean no clock.
	static std::string_view stand_in_step(bool left, double dropped_for, bool away, double turn_clock,
	                                      double turn_seconds, double grace);

	explicit TableNet(TableScreen& table);
	~TableNet() override;
	TableNet(const TableNet&) = delete;
	TableNet& operator=(const TableNet&) = delete;

	// ---- Hooks of the table -------------------------------------------------------------------
	// Wires the handed-over link's notifications, once.
	void _listen_to_link();
	// Seats a networked round from the roster. A client shows that it is connecting and chases the
	// host's state; a host makes its players and the stand-in bots, and the table deals. False (and
	// logged) when the roster seats no table.
	bool _seat_from_lobby(std::int64_t seed, bool carry);
	// The host's publication of a batch (after every deal and applied action); nothing elsewhere.
	void publish(const Json& events);
	// The own person's action. True when it was taken here (a client sends it to the host); at a
	// host the own seat counts as present again and the table applies the action itself.
	bool take_own_action(const Json& action);
	// The own person pressed a card: at a host, present again.
	void own_seat_active();
	// Every bot playing for an absent seat observes what the table's players observe.
	void _brief_stand_ins(const Json& events);
	// Polls the link; then, unless the settings screen is open, the turn clock of absent seats.
	void poll(double seconds);
	void _tick_stand_ins(double seconds);
	// The app is in the foreground again.
	void resume();
	// Whether this table runs the engine and its driver (not a client).
	bool runs_engine() const;
	// Whether the table's play-again is only a request to the host (a client).
	bool asks_host_to_deal();

	// ---- Seen by players (and tests) ----------------------------------------------------------
	Panel* link_pill() const { return _link_pill.data(); }
	Label* link_note() const { return _link_note.data(); }
	// The pill's text, "" while it is hidden.
	QString pill_text() const;
	ConfirmSheet* table_ended_sheet() const { return _ended_sheet.data(); }
	bool is_away(int seat) const { return _away.count(seat) > 0 && _away.at(seat); }

signals:
	// The pill's text changed ("" when it was hidden): a note can come and go inside one frame (a
	// quick rejoin), so what it showed is told as it happens, not only as a frame finds it.
	void pill_changed(const QString& text);

public:

	// ---- Operations ---------------------------------------------------------------------------
	QCoro::Task<> _chase_state();
	QCoro::Task<> _on_net_action(int seat, Json action);
	void _seat_stand_ins();
	QCoro::Task<> _play_stand_in(int seat);
	double _turn_seconds() const;
	double _away_grace() const;
	void _go_away(int seat);
	void _come_back(int seat);
	QCoro::Task<> _pump();
	void _adopt_from_host(const Json& payload);
	void _say_link(const std::string& text, const QColor& tint);
	void _hush_link();
	QCoro::Task<> _hush_link_after(double seconds);
	void _say_table_ended();

	void _on_seat_gone(int seat);
	void _on_seat_back(int seat);
	void _on_seat_left(int seat);
	void _on_reconnecting(int attempt, int of);
	void _on_reconnected();
	void _on_seat_away(int seat, bool away);
	void _on_net_events(const Json& events);
	void _on_net_state(const Json& payload);
	void _on_net_rejected(const std::string& reason);
	void _on_net_closed(const std::string& reason);

private:
	bool _is_host() const;
	bool _is_client() const;
	void _say_status(const std::string& text);
	void _place_pill();
	// Host: the admitted actions that arrived while the table was busy (one per seat, the latest),
	// applied once it is free; one the table has moved past is refused as stale, so that its
	// client asks for the state again instead of waiting without moves.
	void _release_held_actions();
	// Host: the seat counts as present again; restart_clock also restarts its turn clock when it is
	// the timed seat (only an action the table takes does).
	void _mark_present(int seat, bool restart_clock);
	// Client: a batch that deals closes the last round's results and clears its marks.
	void _note_new_round(const Json& events);
	// Client under "--auto": its own bot answers a state that offers moves.
	QCoro::Task<> _auto_answer();
	// The round's events as the automatic run prints them.
	void _note_for_log(const Json& events);
	void _print_log() const;

	TableScreen& _table;
	bool _listening = false;

	// Client.
	std::deque<Json> _inbox;
	int _chase_generation = 0;
	bool _answering = false;

	// Host: absent seats.
	std::map<int, std::shared_ptr<Bot>> _stand_ins;
	std::map<int, bool> _away;
	std::map<int, double> _dropped_at;
	std::map<int, bool> _left_seats;
	double _stand_in_clock = 0.0;
	int _clock_seat = -1;
	double _turn_clock = 0.0;
	struct HeldAction {
		int seat = -1;
		Json action;
		int view_generation = -1;
	};
	std::map<int, HeldAction> _held;

	// The pill and the table-ended sheet.
	QPointer<Panel> _link_pill;
	QPointer<Label> _link_note;
	QPointer<ConfirmSheet> _ended_sheet;

	// The round's events for the automatic run's log.
	Json _round_log = Json::array();
};

}  // namespace kadi
