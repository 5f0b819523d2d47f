#pragma once
// The first screen of the game: the title over a small fan of cards, a local table against bots
// (through the table set-up sheet with its seat preview), the lobby for tables with people, the
// leaderboard and settings buttons and a line about who is online.
//
// Entering it decides once per program whether the run is a table run (any of TABLE_SWITCHES):
// then it hands over to the table at the end of the frame and does nothing else. Otherwise it
// loads the settings, language and terms, builds its controls and either runs the screenshot that
// its own switches ask for or signs in, starts the presence probe and fetches the board's top
// name in the background. Every frame it polls the probe and, while the backend is online, asks
// for the open tables every "announce_seconds".
//
// The settings screen and the account, clubs, friends and board sheets come from the program
// through HomeSheets; without one the control that opens it only logs.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "engine/house_rules.h"
#include "game/ui/kit_item.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/user_args.h"

class QGraphicsObject;

namespace kadi {

class CardView;
class Label;
class Panel;
class PresenceProbe;
class PushButton;
class TableSeats;

class HomeScreen;

// Where the screens and sheets that lie over the home screen come from. Each makes its item as a
// child of the home screen (or of the given parent) and returns it; none when it cannot.
struct HomeSheets {
	// The settings screen, full screen, kept by the home screen for later openings. open shows it
	// with the stored house rules and a copy of the settings; applied is called with the settings
	// the player applied.
	struct Settings {
		QGraphicsObject* item = nullptr;
		std::function<void(const HouseRules& rules, const Json& settings)> open;
		// Closes it without applying (the back request); none: it is hidden.
		std::function<void()> close;
	};
	std::function<Settings(HomeScreen& home, std::function<void(const Json& settings)> applied)> settings;
	// The leaderboard for a player's name; closed is called when the player closes it.
	std::function<QGraphicsObject*(HomeScreen& home, const std::string& player_name, std::function<void()> closed)>
		board;
	// The account, clubs and friends sheets, by SHEET_ACCOUNT, SHEET_CLUBS, SHEET_FRIENDS.
	std::function<QGraphicsObject*(HomeScreen& home, std::string_view kind)> sheet;
};

class HomeScreen : public KitItem {
	Q_OBJECT
public:
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;
	// The switches that make a run a table run, compared exactly.
	static constexpr std::array<std::string_view, 25> TABLE_SWITCHES = {
		"--auto",          "--table",         "--seed",         "--players",       "--bots",
		"--no-record",     "--think",         "--anim",         "--knockout",      "--threshold",
		"--capture",       "--play-again",    "--hide-bots",    "--random-players", "--as-phone",
		"--open-knockout", "--open-history",  "--open-dropped", "--open-left",     "--open-ended",
		"--open-chain",    "--open-kadi",     "--scenario",     "--scenario-step", "--film",
	};
	static constexpr int DEFAULT_SHOT_FRAMES = 90;
	static constexpr int STAGE_FRAMES = 20;
	// A screenshot run that could not save its picture ends with this.
	static constexpr int SHOT_FAILED_EXIT = 1;
	// The open tables are asked for at most this often, whatever the server says.
	static constexpr double MIN_ANNOUNCE_SECONDS = 1.0;
	static constexpr std::string_view SHEET_ACCOUNT = "account";
	static constexpr std::string_view SHEET_CLUBS = "clubs";
	static constexpr std::string_view SHEET_FRIENDS = "friends";

	// True when any argument equals one of TABLE_SWITCHES (values of other switches included).
	static bool wants_table(const Arguments& args);
	// The home screen's own switches: {"shot", "shot_frames", "open_settings", "open_account",
	// "open_clubs", "open_friends", "open_board", "open_sheet"}.
	static Json options_of(const Arguments& args);
	// The same for the program's user arguments.
	static Json _cmdline_options();

	// The program's sheets (null members: not built).
	static void set_sheets(HomeSheets sheets);
	// Whether entering a home screen may still route to the table: true until the first home
	// screen of the program has decided (leaving a table comes back to a home screen that stays).
	static void set_routing_done(bool done);
	static bool routing_done();

	explicit HomeScreen(QGraphicsItem* parent = nullptr);
	~HomeScreen() override;

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

	// The start-up steps, once the screen is in its scene.
	void enter();
	// A preview's quiet entry: the design size and the controls only (no routing, no settings
	// load, no screenshot run, no sign-in, no presence probe, no every-frame update).
	void enter_review();
	// The system's back request: closes the set-up sheet, else quits the game.
	void back_request();

	// ---- Controls (what each control's tap does) --------------------------------------------------
	void _on_play();
	void _on_seats_chosen(int count);
	void _on_knockout_toggled(bool on);
	void _close_sheet();
	void _deal();
	void _on_online();
	void _open_board();
	void _close_board();
	void _open_settings();
	void _apply_settings(const Json& settings);

	// ---- Background work ------------------------------------------------------------------------
	void _start_probe();
	QCoro::Task<> _sign_in_and_catch_up();
	QCoro::Task<> _poll_tables(double delta);
	void _on_counted(int people, int tables);
	void _refresh_presence();
	QCoro::Task<> _screenshot_after(std::string path, int frames, bool open_board, bool open_sheet,
	                                bool open_settings, bool open_account, bool open_clubs, bool open_friends);
	// The period of the open tables' requests for the server's "announce_seconds".
	static double announce_period(const Json& value);
	// Takes item out of the scene at once and frees it once the running handler has returned.
	static void free_later(QGraphicsObject* item);
	// The presence line's text for the counts ("" for nobody).
	static std::string presence_text(int people, int tables);
	// The leaderboard button's label for a board.
	static std::string _board_label(const Json& board);
	static std::string player_name();
	// Whether the display holds the screen upright: only Android's own. Desktops and Qt's
	// screenless platforms ("offscreen", "minimal") keep the window's shape, as the table's
	// desktop decision names them.
	static bool locks_portrait();

	// ---- State (read by tests and the preview tools) ----------------------------------------------
	int _players = 4;
	bool _knockout = false;
	int _people = 0;
	int _open_tables = 0;
	double _since_tables = 0.0;
	// True for a run that went straight to the table.
	bool _routed = false;
	std::unique_ptr<PresenceProbe> _probe;

	KitItem* _crown = nullptr;
	KitItem* _actions_box = nullptr;
	Label* _play_hint = nullptr;
	PushButton* _board_btn = nullptr;
	PushButton* _settings_btn = nullptr;
	PushButton* _local_invite = nullptr;
	PushButton* _online_invite = nullptr;
	Label* _presence_label = nullptr;
	Panel* _sheet = nullptr;
	std::vector<PushButton*> _seat_buttons;
	TableSeats* _table_preview = nullptr;
	Label* _setup_note = nullptr;
	PushButton* _knockout_row = nullptr;
	Label* _knockout_title = nullptr;
	Label* _knockout_note = nullptr;
	PushButton* _deal_btn = nullptr;
	PushButton* _cancel_btn = nullptr;
	QPointer<QGraphicsObject> _settings_screen;
	std::function<void(const HouseRules&, const Json&)> _settings_open;
	std::function<void()> _settings_close;
	// The account, clubs and friends sheets a screenshot run staged, in order.
	std::vector<QPointer<QGraphicsObject>> _staged;
	// A request for the open tables is out.
	bool _tables_in_flight = false;
	QPointer<QGraphicsObject> _board;
	std::vector<CardView*> _fan;

protected:
	QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

signals:
	// Start-up found a table run: the program changes to the table (without the curtain).
	void table_requested();

private:
	void _build();
	void _build_fan(KitItem* crown);
	void _build_sheet();
	void _style_seat_buttons();
	void _style_knockout();
	void _rewrite_hints();
	std::string _hint_text() const;
	void _start_home_card_motion(CardView* card, int index);
	void _float_home_card(CardView* card, int index);
	void _schedule_frame();
	void _frame(double seconds);
	PushButton* _invite_card(bool local);
	// Adds an account, clubs or friends sheet over the screen (a screenshot run's staging).
	void _add_sheet(std::string_view kind);

	bool _entered = false;
	bool _leaving = false;
	TimerId _frame_timer = NO_TIMER;
	std::int64_t _last_frame_ms = 0;
	std::shared_ptr<int> _life;
	std::vector<QPointF> _fan_rest;
	std::vector<double> _fan_angle;
};

}  // namespace kadi
