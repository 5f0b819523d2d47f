/*
 * Gathers the constants that the home screen is assembled from; they are inline, so several
 * sources can include them without duplicate definitions. Switch names are paired with option
 * keys, so the command line parser fills a Json under the same keys that the start-up code reads
 * back. The string keys are looked up through Strings::text and are not shown as they stand. The
 * measures feed a layout that is stacked by hand, so changing one of them also moves what is
 * placed after it.
 */
#pragma once
// The home screen's words, switches, colours and measures.
#include <array>
#include <string_view>
#include <utility>

#include <QColor>
#include <QSizeF>

namespace kadi::home_keys {

inline constexpr std::string_view LOG_TAG = "home";

// Its own switches and the keys they fill.
inline constexpr std::string_view SHOT = "--shot";
// Takes the next argument as its value, a count of frames to wait before the picture. Text that is
// not wholly a number counts as 0, which is then raised to one frame.
inline constexpr std::string_view SHOT_FRAMES = "--shot-frames";
inline constexpr std::string_view OPT_SHOT = "shot";
inline constexpr std::string_view OPT_SHOT_FRAMES = "shot_frames";
inline constexpr std::string_view OPT_OPEN_SETTINGS = "open_settings";
inline constexpr std::string_view OPT_OPEN_ACCOUNT = "open_account";
inline constexpr std::string_view OPT_OPEN_CLUBS = "open_clubs";
inline constexpr std::string_view OPT_OPEN_FRIENDS = "open_friends";
inline constexpr std::string_view OPT_OPEN_BOARD = "open_board";
inline constexpr std::string_view OPT_OPEN_SHEET = "open_sheet";
// Each row is a bare switch without a value and the key that options_of sets to true for it. The
// size is written out, so a seventh row needs the 6 raised as well.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> STAGING_SWITCHES = {{
	{"--open-settings", OPT_OPEN_SETTINGS},
	{"--open-account", OPT_OPEN_ACCOUNT},
	{"--open-clubs", OPT_OPEN_CLUBS},
	{"--open-friends", OPT_OPEN_FRIENDS},
	{"--open-board", OPT_OPEN_BOARD},
	{"--open-sheet", OPT_OPEN_SHEET},
}};

// The display whose screen is locked upright.
inline constexpr std::string_view PORTRAIT_DISPLAY = "Android";

// The backend setting of the open tables' period.
inline constexpr std::string_view ANNOUNCE_SECONDS = "announce_seconds";

// String keys.
inline constexpr std::string_view HOME_TITLE = "ui.home_title";
inline constexpr std::string_view HOME_TAGLINE = "ui.home_tagline";
inline constexpr std::string_view SETTINGS = "ui.settings";
inline constexpr std::string_view TAKE_SEAT = "home.take_seat";
inline constexpr std::string_view PLAY_ROUND = "home.play_round";
inline constexpr std::string_view OFFLINE = "home.offline";
inline constexpr std::string_view ONLINE = "ui.online";
inline constexpr std::string_view ONLINE_NOTE = "home.online_note";
inline constexpr std::string_view PLAY_HINT = "ui.play_hint";
// Takes the seat count as its argument, just like PLAY_HINT, so _hint_text can swap the two keys
// without changing the call.
inline constexpr std::string_view PLAY_HINT_KNOCKOUT = "ui.play_hint_knockout";
inline constexpr std::string_view LEADERBOARD = "ui.leaderboard";
// Takes the name in the board's first row; the plain LEADERBOARD text is used while the board is
// empty.
inline constexpr std::string_view LEADERBOARD_TOP = "ui.leaderboard_top";
inline constexpr std::string_view YOUR_TABLE = "home.your_table";
inline constexpr std::string_view KNOCKOUT_MODE = "ui.knockout_mode";
inline constexpr std::string_view CLASSIC = "home.classic";
inline constexpr std::string_view KNOCKOUT_NOTE = "ui.knockout_note";
inline constexpr std::string_view KNOCKOUT_OFF_NOTE = "ui.knockout_off_note";
inline constexpr std::string_view DEAL_ME_IN = "home.deal_me_in";
inline constexpr std::string_view CANCEL = "ui.cancel";
inline constexpr std::string_view PLAYER_YOU = "player.you";
inline constexpr std::string_view PEOPLE_ONLINE = "home.people_online";
// For exactly one table, with the people count as its only argument. Two or more tables use the
// next key, which takes the table count as a second argument.
inline constexpr std::string_view PEOPLE_AND_ONE_TABLE = "home.people_and_one_table";
inline constexpr std::string_view PEOPLE_AND_TABLES = "home.people_and_tables";

// Names of the screen's parts.
inline constexpr std::string_view VIGNETTE = "HomeVignette";
// These names are turned into object names through data(), which reads up to the terminating zero,
// so they must stay whole string literals.
inline constexpr std::string_view ACTIONS = "HomeActions";
inline constexpr std::string_view TABLE_SETUP = "TableSetup";
inline constexpr std::string_view LOCAL_INVITE = "LocalInvite";
inline constexpr std::string_view ONLINE_INVITE = "OnlineInvite";

// Colours.
inline const QColor BACKGROUND{0x10, 0x2a, 0x26};
inline const QColor TITLE_INK{0xff, 0xf1, 0xce};
inline const QColor SETTINGS_BG{0x17, 0x2a, 0x32};
inline const QColor PRESENCE_INK{0xe6, 0xcf, 0x83};
inline const QColor BOARD_INK{0xd5, 0xce, 0xac};
inline const QColor LOCAL_PAPER{0xf5, 0xed, 0xda};
inline const QColor LOCAL_INK{0x26, 0x39, 0x2f};
inline const QColor LOCAL_BORDER{0xff, 0xf9, 0xe8};
inline const QColor LOCAL_GLYPH{0xc5, 0x53, 0x42};
inline const QColor LOCAL_NOTE{0x57, 0x68, 0x5c};
inline const QColor ONLINE_PAPER{0x24, 0x3b, 0x39};
inline const QColor ONLINE_INK{0xf5, 0xed, 0xda};
inline const QColor ONLINE_BORDER{0x93, 0xad, 0x95};
inline const QColor ONLINE_GLYPH{0xd9, 0xbc, 0x70};
inline const QColor SHEET_BG{0x17, 0x2e, 0x2b};
inline const QColor SHEET_BORDER{0x61, 0x7b, 0x62};
inline const QColor SEAT_BG{0x27, 0x41, 0x3a};
inline const QColor SEAT_BORDER{0x75, 0x90, 0x7d};
inline const QColor KNOCKOUT_ON_BG{0x40, 0x3d, 0x27};
inline const QColor KNOCKOUT_ON_BORDER{0xb6, 0xa0, 0x5e};
inline const QColor KNOCKOUT_OFF_BG{0x22, 0x3c, 0x34};
inline const QColor KNOCKOUT_NOTE_INK{0xb9, 0xc8, 0xc3};
inline const QColor CANCEL_INK{0xc8, 0xd0, 0xc4};

// Measures, in design units.
inline constexpr double CROWN_WIDTH = 460.0;
// Shared by the actions column and the setup sheet. The two cards and their gap take 218 * 2 + 24
// = 460 of it, which leaves 20 on either side.
inline constexpr double COLUMN_WIDTH = 500.0;
inline constexpr double ACTIONS_BOTTOM = 64.0;
inline constexpr double SHEET_BOTTOM = 56.0;
inline constexpr double ROW_GAP = 20.0;
inline constexpr double SHEET_GAP = 10.0;
inline constexpr double EDGE = 20.0;
inline constexpr QSizeF INVITE_SIZE{218.0, 244.0};
inline constexpr double INVITE_GAP = 24.0;
// Passed as a negative value for the local card and a positive one for the online card, so the two
// get opposite tilts.
inline constexpr double INVITE_TILT = 0.045;
inline constexpr double ARRIVE_DELAY = 0.08;

}  // namespace kadi::home_keys
