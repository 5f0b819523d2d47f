#pragma once
// Names of the online player services: the session and pending-report files, the backend's remote
// procedure calls, their bodies and replies, and the rows handed to the screens.
#include <string_view>

namespace kadi {

namespace account_keys {
inline constexpr std::string_view LOG_TAG = "account";
inline constexpr std::string_view FILE_STEM = "session";
inline constexpr std::string_view FILE_EXTENSION = ".json";
// The session file's two members.
inline constexpr std::string_view TOKEN = "token";
inline constexpr std::string_view REFRESH_TOKEN = "refresh_token";
}  // namespace account_keys

// The reply object a screen shows: {"ok": boolean, "error": string key or ""}.
namespace reply_keys {
inline constexpr std::string_view OK = "ok";
inline constexpr std::string_view ERROR = "error";
}  // namespace reply_keys

namespace backend_keys {
inline constexpr std::string_view LOG_TAG = "backend";
inline constexpr std::string_view COULD_NOT_WRITE = "could not write ";

// Remote procedure call ids.
inline constexpr std::string_view RPC_BOTS = "get_bots";
inline constexpr std::string_view RPC_LIST_TABLES = "list_tables";
inline constexpr std::string_view RPC_ANNOUNCE = "announce_table";
inline constexpr std::string_view RPC_CLOSE_TABLE = "close_table";
inline constexpr std::string_view RPC_REPORT_ROUND = "report_round";
inline constexpr std::string_view RPC_REPORT_MATCH = "report_match";
inline constexpr std::string_view RPC_BOARD = "get_board";
inline constexpr std::string_view RPC_CLUB_CREATE = "club_create";
inline constexpr std::string_view RPC_CLUB_JOIN = "club_join";
inline constexpr std::string_view RPC_CLUB_INFO = "club_info";
inline constexpr std::string_view RPC_CLUB_MINE = "club_mine";
inline constexpr std::string_view RPC_CONFIG = "get_config";

// Every call's body carries the API version.
inline constexpr std::string_view VERSION = "v";

// The configuration.
inline constexpr std::string_view FEATURES = "features";
inline constexpr std::string_view BOARD_SIZE = "board_size";
inline constexpr std::string_view ANNOUNCE_SECONDS = "announce_seconds";
inline constexpr std::string_view TABLE_TTL = "table_ttl";
inline constexpr std::string_view TURN_SECONDS = "turn_seconds";
inline constexpr std::string_view AWAY_GRACE_SECONDS = "away_grace_seconds";

// The server's bot rows.
inline constexpr std::string_view DISPLAY_NAME = "display_name";
inline constexpr std::string_view CONFIG = "config";

// Tables: the announcement's body and the list's rows.
inline constexpr std::string_view TABLES = "tables";
inline constexpr std::string_view CODE = "code";
inline constexpr std::string_view HOST = "host";
inline constexpr std::string_view SEATS = "seats";
inline constexpr std::string_view MAX = "max";
inline constexpr std::string_view PLAYING = "playing";

// Board rows.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view RANK = "rank";
inline constexpr std::string_view MATCHES_WON = "matches_won";
inline constexpr std::string_view ROUNDS_WON = "rounds_won";
inline constexpr std::string_view KNOCKOUTS = "knockouts";
inline constexpr std::string_view ROUNDS_PLAYED = "rounds_played";
inline constexpr std::string_view WIN_RATE = "win_rate";
inline constexpr std::string_view IS_BOT = "is_bot";
inline constexpr std::string_view COLOR = "color";
inline constexpr std::string_view FORM = "form";

// Friend rows.
inline constexpr std::string_view USER = "user";
inline constexpr std::string_view ONLINE = "online";
inline constexpr std::string_view STATE = "state";

// Clubs.
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view TAG = "tag";
inline constexpr std::string_view BOARD = "board";
inline constexpr std::string_view MEMBERS = "members";
}  // namespace backend_keys

// Round and match reports and the file of those waiting to be sent.
namespace report_queue_keys {
inline constexpr std::string_view FILE_STEM = "backend_pending";
inline constexpr std::string_view FILE_EXTENSION = ".json";
inline constexpr std::string_view EVENTS = "events";

// A queued event.
inline constexpr std::string_view TYPE = "type";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view WINNER = "winner";
inline constexpr std::string_view KNOCKED_OUT = "knocked_out";
inline constexpr std::string_view CHAMPION = "champion";
inline constexpr std::string_view KNOCKOUT = "knockout";

// A report entry, one per seat, and its resolved form.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view BOT = "bot";
inline constexpr std::string_view USER = "user";
inline constexpr std::string_view LOCAL = "local";
}  // namespace report_queue_keys

}  // namespace kadi
