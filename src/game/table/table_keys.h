#pragma once
// Names the table screen uses: its command-line switches, the log tags and texts of its diagnostic
// lines, the string keys it shows and the move types it submits by itself.
#include <array>
#include <string_view>

namespace kadi::table_keys {

// Tags of the table's diagnostic lines ("[tag] text" on the error stream).
inline constexpr std::string_view LOG_TAG = "table";
inline constexpr std::string_view NET_TAG = "net";
inline constexpr std::string_view CAPTURE_TAG = "capture";
inline constexpr std::string_view SCENARIO_TAG = "scenario";

// Diagnostic texts (printf-style patterns, filled through format_text).
inline constexpr std::string_view REJECTED = "rejected: %s (%s)";
inline constexpr std::string_view SUBMIT_WHILE_BUSY = "refused while the table is busy: %s";
inline constexpr std::string_view NO_STATE = "the engine was reached with no state (mode %d)";
inline constexpr std::string_view LEAVING_AFTER = "leaving the table (--leave-after)";
inline constexpr std::string_view NO_NETWORKED_TABLE = "this build cannot seat a networked table (mode %d)";
inline constexpr std::string_view DRIVER_STOPPED = "the driver stopped: player %d offered a refused move";
inline constexpr std::string_view AUTO_RUN_STUCK = "the automatic run cannot go on: no seat can move and the round is not over";
inline constexpr std::string_view UNKNOWN_SWITCH = "unknown switch %s (ignored)";
inline constexpr std::string_view MISSING_VALUE = "%s needs a value (ignored)";
inline constexpr std::string_view NOT_WHOLE = "%s: \"%s\" is not a whole number; read as 0";
inline constexpr std::string_view NOT_REAL = "%s: \"%s\" is not a number; read as 0";
inline constexpr std::string_view SEED_NOT_WHOLE = "%s: \"%s\" is not a whole number; read as 0, a random deal";
inline constexpr std::string_view SEED_TOO_LARGE = "%s: \"%s\" does not fit in 64 bits; read as 0, a random deal";

// The line the game prints on its standard output at the end of each round of an automatic run.
inline constexpr std::string_view ROUND_SUMMARY = "round over: %s won; scores: %s";
inline constexpr std::string_view SCORE_ENTRY = "%s %d";
inline constexpr std::string_view SCORE_SEPARATOR = ", ";
// Without a screen the game starts only a run that ends by itself: it would wait for ever for a
// player who cannot see the table.
inline constexpr std::string_view NO_DISPLAY =
	"kadi: no display; give --auto to play a round of bots offscreen (or --leave-after SECONDS)";
inline constexpr std::string_view NO_SCREEN =
	"kadi: this platform shows no window, so nobody can play; give --auto to play a round of bots (or "
	"--leave-after SECONDS)";

// Platform names: the offscreen platform draws into memory only.
inline constexpr std::string_view OFFSCREEN_PLATFORM = "offscreen";
inline constexpr std::string_view MINIMAL_PLATFORM = "minimal";
inline constexpr std::string_view PLATFORM_VARIABLE = "QT_QPA_PLATFORM";
inline constexpr std::string_view DISPLAY_VARIABLE = "DISPLAY";
inline constexpr std::string_view WAYLAND_VARIABLE = "WAYLAND_DISPLAY";

// String keys the table fills in itself.
inline constexpr std::string_view UI_KNOCKED_OUT = "ui.knocked_out";
// Round end: the results' title and subtitle, the knockout line and the play-again labels.
inline constexpr std::string_view UI_WINNER = "ui.winner";
inline constexpr std::string_view UI_CHAMPION = "ui.champion";
inline constexpr std::string_view EVENT_MATCH_OVER = "event.match_over";
inline constexpr std::string_view UI_KNOCKOUT_LINE = "ui.knockout_line";
inline constexpr std::string_view UI_KNOCKOUT_CLOSE = "ui.knockout_close";
inline constexpr std::string_view UI_KNOCKOUT_CLOSE_SELF = "ui.knockout_close.self";
inline constexpr std::string_view UI_NEW_MATCH = "ui.new_match";
inline constexpr std::string_view UI_NEXT_ROUND = "ui.next_round";
inline constexpr std::string_view UI_PLAY_AGAIN = "ui.play_again";
// What the results sheet is handed beside the points: this round's knock-outs (each with "player",
// "score", "remaining" and "label"), every seat's elimination, the play-again text and the line.
inline constexpr std::string_view RESULTS_OUT = "out";
inline constexpr std::string_view RESULTS_ELIMINATED = "eliminated";
inline constexpr std::string_view RESULTS_AGAIN = "again";
inline constexpr std::string_view RESULTS_THRESHOLD = "threshold";
inline constexpr std::string_view RESULTS_LABEL = "label";
inline constexpr std::string_view NET_SOMEBODY = "net.somebody";
// The roster entry's name.
inline constexpr std::string_view ROSTER_NAME = "name";

// Reasons of a Kadi call as the engine writes them.
inline constexpr std::string_view REASON_FALSE = "false";

}  // namespace kadi::table_keys

// The table's command-line switches. Each switch's options key is its name without the dashes,
// with "-" read as "_".
namespace kadi::table_switches {

inline constexpr std::string_view AUTO = "--auto";
inline constexpr std::string_view NO_RECORD = "--no-record";
inline constexpr std::string_view HIDE_BOTS = "--hide-bots";
inline constexpr std::string_view RANDOM_PLAYERS = "--random-players";
inline constexpr std::string_view KNOCKOUT = "--knockout";
inline constexpr std::string_view AS_PHONE = "--as-phone";
inline constexpr std::string_view OPEN_HISTORY = "--open-history";
inline constexpr std::string_view OPEN_CHAIN = "--open-chain";
inline constexpr std::string_view OPEN_KADI = "--open-kadi";
inline constexpr std::string_view OPEN_KNOCKOUT = "--open-knockout";
inline constexpr std::string_view OPEN_DROPPED = "--open-dropped";
inline constexpr std::string_view OPEN_LEFT = "--open-left";
inline constexpr std::string_view OPEN_ENDED = "--open-ended";
inline constexpr std::string_view CAPTURE = "--capture";
inline constexpr std::string_view PLAY_AGAIN = "--play-again";
inline constexpr std::string_view SEED = "--seed";
inline constexpr std::string_view PLAYERS = "--players";
inline constexpr std::string_view BOTS = "--bots";
inline constexpr std::string_view THRESHOLD = "--threshold";
inline constexpr std::string_view THINK = "--think";
inline constexpr std::string_view ANIM = "--anim";
inline constexpr std::string_view LOCALE = "--locale";
inline constexpr std::string_view TURN_SECONDS = "--turn-seconds";
inline constexpr std::string_view LEAVE_AFTER = "--leave-after";
inline constexpr std::string_view SCENARIO = "--scenario";
inline constexpr std::string_view SCENARIO_STEP = "--scenario-step";
inline constexpr std::string_view SHOT = "--shot";
inline constexpr std::string_view SHOT_FRAMES = "--shot-frames";
inline constexpr std::string_view FILM = "--film";
inline constexpr std::string_view FILM_EVERY = "--film-every";
inline constexpr std::string_view FILM_FRAMES = "--film-frames";
inline constexpr std::string_view FILM_AFTER = "--film-after";

// Switches other parts of the game read from the same command line (the home screen and its
// router, the lobby, the wallpaper, the server endpoints, the per-user profile). The table leaves
// them alone and does not call them unknown.
inline constexpr std::array<std::string_view, 23> OTHER_SWITCHES = {
	"--table",      "--open-settings",   "--open-account", "--open-clubs", "--open-friends", "--open-board",
	"--open-sheet", "--host",            "--join",         "--name",       "--online",       "--ready",
	"--deal-when-ready", "--no-wallpaper", "--wallpaper",  "--wallpaper-dim", "--server",    "--server-key",
	"--ssl",        "--lan-port",        "--room",         "--profile",         "--screen",
};

// The prefix every switch starts with.
inline constexpr std::string_view SWITCH_PREFIX = "--";

}  // namespace kadi::table_switches
