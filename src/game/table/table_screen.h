#pragma once
// The table screen: the controller of one table of two to four seats. It reads its options, deals,
// and runs the turn driver; every action of every seat reaches the rules engine through one road,
// _apply, which adopts the new state, lets every player observe the events, takes the table's own
// marks from them and waits for the animation director to play them before it refreshes.
//
// One thread: every wait is a co_await on the screen's WaitHub (a frame, or time on the platform
// clock) or on the director, and every wait is followed by the check that the screen is still
// there (_is_current) and, where a newer step may have begun, still showing the same round.
//
// Modes: LOCAL (the person in seat 0 against bots, or bots only under "--auto") is built here.
// HOST and CLIENT tables, results, the Kadi shout, capture and scenario play, screenshots and the
// table views grow on this class; the seams they fill are marked "later:" below.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGraphicsObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "engine/game_state.h"
#include "engine/house_rules.h"
#include "game/input/table_input.h"
#include "game/table/launch.h"
#include "game/table/table_options.h"
#include "game/table/table_seams.h"
#include "game/table/wait_hub.h"
#include "game/views/table_views.h"
#include "game/ui/motion.h"
#include "meta/settings.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "players/bluff_cadence.h"
#include "players/player.h"

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

namespace kadi {
class ConfirmSheet;
class KadiShout;
class RoundEnd;
class TablePlayLog;
class TableNet;
class TableOutputs;
class TableLeave;
class TableScenario;
class TableStage;
class TableToolbar;
class TableLayout;
}

namespace kadi {

class TableScreen : public QGraphicsObject {
	Q_OBJECT

public:
	using Players = std::vector<std::shared_ptr<Player>>;

	// Graphics item type, clear of the kit's, the widgets', the effects' and the views' ranges:
	// the window finds its table by it among every item of the scene.
	enum { Type = QGraphicsItem::UserType + 500 };

	// The design size the scene is laid out in; the window scales it.
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;
	// The window at set-up: a portrait share of the usable screen height.
	static constexpr double WINDOW_PORTRAIT = 3.0 / 4.0;
	static constexpr double WINDOW_HEIGHT_SHARE = 0.94;
	static constexpr double WINDOW_MAX_HEIGHT = 1600.0;
	// One frame (the kit's, 60 a second); "wait a frame" waits for the next one.
	static constexpr std::int64_t FRAME_MS = motion::FRAME_MS;
	static constexpr double DEFAULT_THINK_SECONDS = SettingsStore::DEFAULT_THINK_SECONDS;
	// The person's forced moves are made for them after these times.
	static constexpr double SKIP_AUTO_SECONDS = 2.0;
	static constexpr double DRAW_AUTO_SECONDS = 2.4;
	// A card without a fresh mark.
	static constexpr int MARK_NONE = -2;
	static constexpr double PLAY_AGAIN_DEFAULT_HOLD = 5.0;
	static constexpr double PLAY_AGAIN_MIN_HOLD = 0.3;
	// "--leave-after" ends the program this long after the table is left.
	static constexpr double LEAVE_EXIT_SECONDS = 1.0;
	// Random seeds of local rounds are drawn from 1 to this.
	static constexpr std::int64_t MAX_RANDOM_SEED = 2147483647;
	// A fresh random seed for a round, from 1 to MAX_RANDOM_SEED.
	static std::int64_t _random_seed();

	// A card that arrived in the own hand since the own seat last played, and who sent it as a
	// penalty (-1 when nobody is named).
	struct FreshMark {
		std::string code;
		int sender = -1;
		bool operator==(const FreshMark&) const = default;
	};
	// An opponent that had to eat a penalty, and from whom.
	struct Grudge {
		int from = -1;
		int count = 0;
		bool operator==(const Grudge&) const = default;
	};
	// A seat knocked out this round.
	struct KnockOut {
		int player = -1;
		int score = 0;
		int remaining = 0;
		std::string label;
	};

	explicit TableScreen(QGraphicsItem* parent = nullptr);
	~TableScreen() override;

	int type() const override { return Type; }
	QRectF boundingRect() const override;
	// The size the table lays out in (design units); the window follows it. Resizes every view.
	void set_design_size(const QSizeF& size);
	// The views and rows are built: the layout may run.
	bool _set_up_finished() const { return _layout != nullptr && _views != nullptr; }
	// Cards of the deal or of a batch are flying (from the motion's start to the director's end).
	bool in_motion() const { return !_live_counts.empty(); }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

	// Where the director and the capture writer come from (program-wide; null restores the
	// stand-ins). Installed before a screen is set up.
	static void set_director_factory(DirectorFactory factory);
	static void set_capture_factory(CaptureFactory factory);
	// Where the settings screen comes from; without one the menu's settings item does nothing.
	static void set_settings_factory(SettingsScreenFactory factory);

	// ---- Set-up -------------------------------------------------------------------------------
	// Options for the next set-up in place of the command line's (preview harnesses, tests).
	void supply_options(TableOptions options);
	// The supplied options, else parse_options of the program's user arguments (a preview's quiet
	// table changes a few).
	virtual TableOptions _cmdline_options() const;
	// Runs the set-up steps once: options, capture wish, settings and their in-memory overrides,
	// window, director, rows, then the hand-over or the first local round. Call it once the screen
	// is in its scene (and the scene in its view, when there is a display).
	void set_up();

	// Starts the next round (a fresh match unless the banked totals carry on).
	QCoro::Task<> _start_round(std::int64_t game_seed);
	// Plays a deal's batch; false when the screen died or a newer view replaced the dealt one.
	QCoro::Task<bool> _play_deal(Json events);
	// Puts a staged position on the table in place of a deal: no deal playback, no driver (the
	// person's next action, or a call of _drive, starts it). The entry scenario play and the
	// preview tools use; players are by seat.
	void stage_position(GameState state, Players players);

	void _bank_match();
	bool _match_continues() const;
	static std::vector<int> _as_scores(const std::vector<int>& source, int count);

	// Leaving for the home screen (the home pill, the results sheet's home, the back request) and
	// the handheld's back request: the leave component's (table_leave.h).
	void _go_home();
	void _ask_to_leave();
	void _dismiss_leave();
	// The open leave sheet, if any.
	ConfirmSheet* leave_sheet() const;
	void back_request();
	// Leaves at once (asks the program to change to the home screen); the capture is flushed and
	// the link closed when the screen goes.
	void _leave_now();
	void _close_link();

	// The view exists, the screen is shown and the hand row exists.
	bool _alive() const;
	// In a scene and visible, and not being torn down.
	bool _is_shown() const;

	// ---- Turn driver and the apply road ---------------------------------------------------------
	// Runs bots until an interactive seat is to move or nobody can; one driver at a time (a
	// preview's quiet table never drives).
	virtual QCoro::Task<> _drive();
	// Who is to act according to the own view: the first catch candidate in a catch window, else
	// the seat to move; -1 when the view is empty or the round is over.
	int _actor() const;
	// Applies one action for a seat through the engine; true when it was accepted and played.
	QCoro::Task<bool> _apply(int actor, Json action);
	// The local person's action, from every control and the forced timers.
	QCoro::Task<> _submit(Json action);
	// Applies an action for a seat and then resumes the driver.
	QCoro::Task<> _submit_for(int seat, Json action);
	// Makes the view and the legal move list current; callers refresh.
	void _adopt(Json view, Json legal);
	// The own seat's legal moves, as the person at this device may make them: none while a bot
	// plays the own seat ("--auto"), so no control of the table is live for it.
	Json _own_moves() const;
	// Repaints everything from the current view.
	void _refresh();
	// The action row: the own Kadi aura and mark, the toolbar's navigation and face, the flanks.
	void _refresh_actions(const Json& view);

	// The table's own marks from a batch: demand owner, round points, knock-outs, match loser,
	// the own bluff and the bluff cadence.
	void _absorb_events(const Json& events);
	// Fresh-card marks and grudges of a batch; the codes that arrived in the own hand, in order.
	std::vector<std::string> _note_fresh_cards(int actor, const std::vector<std::string>& hand_before,
	                                           const Json& events);
	// Takes the first mark of code out of pending; its sender, or MARK_NONE.
	static int _take_mark(std::vector<FreshMark>& pending, const std::string& code);
	// Motion bookkeeping around a batch; _begin_motion returns the motion's generation.
	int _begin_motion(const std::vector<int>& counts_before, const std::vector<std::string>& arrived,
	                  const Json& events);
	void _end_motion(int generation = -1);

	// The every-frame update, with the frame's duration in seconds (nothing at a preview's quiet
	// table).
	virtual void _frame(double seconds);

	// A player's text: key + ".self" for the own seat when the tables hold it, else the key's text
	// with the player's name filled in.
	std::string _text_about(std::string_view key, int seat) const;
	std::string _name_of(int seat) const;

	// The clock-driven waits of this screen.
	WaitHub& waits() { return _waits; }
	// False once the screen is being torn down; every wait checks it after the QPointer.
	static bool _is_current(const QPointer<TableScreen>& self) { return self && !self->_closing; }

	// ---- State (read by the table's views, previews and tests; written only by the steps above) --
	Launch::Mode _mode = Launch::Mode::LOCAL;
	int _seat = 0;
	std::optional<GameState> _state;
	Players _players;
	Json _view = Json::object();
	Json _legal = Json::array();
	HouseRules _rules;
	std::shared_ptr<NetLink> _link;
	Json _net_roster = Json::array();
	int _demand_owner = -1;
	std::vector<int> _round_points;
	int _match_loser = -1;
	std::vector<KnockOut> _knocked_out;
	std::vector<int> _match_scores;
	std::vector<bool> _match_out;
	bool _busy = false;
	bool _submitting = false;
	// A batch's motion plays (from the engine's answer to the director's end).
	bool _applying = false;
	// The settings screen is open: the driver and the timers pause.
	bool _settings_open = false;
	double think_seconds = DEFAULT_THINK_SECONDS;
	std::unique_ptr<EventDirector> _director;
	// The table as the director's stage (owns the real director); none when a factory made the
	// director.
	TableStage* _stage = nullptr;
	// Round end: the results sheet, the records and reports, the automatic restart.
	std::unique_ptr<RoundEnd> _round_end;
	RoundEnd* round_end() const { return _round_end.get(); }
	// The play log: the round's plays and shouts (every observed batch is recorded, and every deal
	// or staged position clears it first) and its panel.
	std::unique_ptr<TablePlayLog> _play_log;
	// The networked roles: seats from the lobby, publishing, the client's inbox, absent seats and
	// the link's pill (every hook does nothing at a local table).
	std::unique_ptr<TableNet> _net;
	TableNet* net() const { return _net.get(); }
	// Scenario play: the staged position and its script, in place of a deal.
	std::unique_ptr<TableScenario> _scenario;
	// Leaving: the leave sheet and the back request's order.
	std::unique_ptr<TableLeave> _leave;
	TableScenario* scenario() const { return _scenario.get(); }
	// Screenshot and film runs ("--shot", "--film"), started at the end of set-up.
	TableOutputs* _outputs = nullptr;
	// On a client, the host's verdict whether the own seat is on Kadi; none before the first.
	std::optional<bool> _remote_kadi_reachable;
	// Opens the play log from the local seat (over the results when they show); nothing while one
	// is open.
	void _show_history();
	// Frees the open play log.
	void _close_history();

	// Options taken at set-up.
	bool _auto = false;
	bool _auto_animation_pacing = false;
	bool _hide_opponents = false;
	bool _random_players = false;
	bool _no_record = false;
	double _turn_seconds_override = -1.0;
	double _leave_after = -1.0;
	std::string _scenario_path;
	double _scenario_step = 1.5;
	double _play_again_hold = -1.0;
	bool _capture_requested = false;
	std::string _capture_path;
	// The capture writer, which keeps the capture record; none while not capturing or when no
	// writer is installed.
	std::unique_ptr<TableCapture> _capture;
	// Handheld layout forced on a desktop ("--as-phone"); shared by every table screen.
	static inline bool _force_handheld = false;

	// Marks and motion.
	std::vector<FreshMark> _fresh;
	std::map<int, Grudge> _grudges;
	int _motion_generation = 0;
	std::map<int, int> _live_counts;
	std::vector<std::string> _arrivals;
	std::map<std::string, int> _hidden_arrivals;
	std::map<std::string, int> _released;
	double _skip_time_left = -1.0;
	double _draw_time_left = -1.0;
	// The forced kind of the moves in force (Selection::forced), read again only when the moves
	// change (a new view, or a list of another length), not every frame.
	std::string _forced_kind;
	int _forced_view = -1;
	std::size_t _forced_count = 0;
	// The own Kadi call is a bluff; deals since the own last bluff.
	bool _my_call_bluff = false;
	int _rounds_since_bluff = Bluff::CADENCE_ROUNDS;
	// The own declare window is open (the shout opens and closes it; later: its countdown).
	bool _declare_open = false;
	// Grows with every adopted view and every dealt or staged round; waits compare them.
	int _view_generation = 0;
	int _round_generation = 0;
	// The person's card input and the chain and demand choosers; its plays come to _submit. The
	// hand's cards and the discard slot connect to it where they are built.
	TableInput* _input = nullptr;
	// What the input reads of the table.
	TableInput::Facts _input_facts() const;
	// The table views (opponents, status line, piles, score chip, hand), repainted by _refresh.
	TableViews* _views = nullptr;
	// The table in its window: design size, relayout on resize, edge fades, the screenshot key.
	TableLayout* _layout = nullptr;
	QSizeF _design_size{DESIGN_WIDTH, DESIGN_HEIGHT};
	// What the views show, gathered from the table's state.
	TableFacts _view_facts() const;
	// The action row's toolbar and flanks, and the Kadi shout that shares the toolbar's strip.
	TableToolbar* _toolbar = nullptr;
	KadiShout* _shout = nullptr;

signals:
	// Every batch the players observed (each deal and each applied action), in order.
	void events_observed(const kadi::Json& events);
	// The round is over, its last batch has been played, it is booked and its results sheet is open.
	void round_ended();
	// The table asks the program to change to the home screen. Receivers must not delete the
	// screen from inside the call (deleteLater is fine).
	void leave_requested();

protected:
	// The last set-up step: makes the outputs and starts the screenshot or film run the options ask
	// for (a preview's quiet table makes them and starts nothing).
	virtual void _start_outputs(const TableOptions& options);

private:
	friend class TableNet;
	friend class TableScenario;
	friend class TableOutputs;
	friend class TableLeave;
	void _seat_local(std::int64_t game_seed);
	void _tell_bots_the_deck();
	void _observe(const Json& events);
	void _begin_declare_window();
	void _end_declare_window();
	void _maybe_show_results();
	void _capture_round_start(std::int64_t seed);
	void _flush_capture();
	void _forced_moves(double seconds);
	const std::string& _forced_of_legal();
	void _leave_after_tick(double seconds);
	void _size_window();
	void _build_rows();
	void _build_input();
	void _build_views();
	void _schedule_frame();
	void _on_frame_tick();
	std::vector<std::string> _own_hand() const;
	std::vector<int> _hand_counts() const;
	int _phase() const;

	std::optional<TableOptions> _supplied;
	bool _set_up_done = false;
	bool _closing = false;
	WaitHub _waits;
	TimerId _frame_timer = NO_TIMER;
	std::int64_t _last_frame_ms = 0;

	// Placeholder rows where the table views will stand.
	QGraphicsRectItem* _opponents_row = nullptr;
	QGraphicsRectItem* _status_row = nullptr;
	QGraphicsRectItem* _pile_row = nullptr;
	QGraphicsRectItem* _action_row = nullptr;
	QGraphicsRectItem* _hand_row = nullptr;
	std::map<QGraphicsRectItem*, QGraphicsSimpleTextItem*> _row_texts;
	void _show_row(QGraphicsRectItem* row, const std::string& text);
};

}  // namespace kadi
