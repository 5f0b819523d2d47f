#pragma once
// Four checks of a live game server from a terminal: that it can be reached and signs a device in
// (kadi-nakama-smoke), that table announcements arrive and are withdrawn (kadi-announce-smoke), that
// clubs can be made and joined (kadi-clubs-smoke) and that the friend list works
// (kadi-friends-smoke). Each prints plain lines, ends with "RESULT: PASS" or a line beginning
// "RESULT: FAIL", and gives 0 for a pass and 1 for a failure.
//
// Switches: the server switches of the endpoints ("--server", "--server-key", "--ssl",
// "--lan-port", "--room"); "--profile" followed by a name picks that profile's device identity and
// session file; the clubs check takes "--code" followed by a club code to join, the friends check
// "--add" followed by a username to ask as a friend first.
//
// The server key is never printed, only whether it is set and its length; the device identity, which
// signs the player in on its own, is shown as a short fingerprint.
#include <functional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "platform/user_args.h"

namespace kadi {

namespace server_check_keys {
inline constexpr std::string_view CODE_SWITCH = "--code";
inline constexpr std::string_view ADD_SWITCH = "--add";

// The names the checks sign in with.
inline constexpr std::string_view DEV_USERNAME = "kadi-dev";
inline constexpr std::string_view ANNOUNCE_USERNAME = "kadi-announce-smoke";
inline constexpr std::string_view CLUBS_PREFIX = "clubs-";
inline constexpr std::string_view CLUBS_DEFAULT = "clubs-smoke";
inline constexpr std::string_view FRIENDS_PREFIX = "friends-";
inline constexpr std::string_view FRIENDS_DEFAULT = "friends-smoke";

// The test table and club.
inline constexpr std::string_view TEST_TABLE = "ZZTST";
inline constexpr std::string_view TEST_HOST = "Smoke Host";
inline constexpr int TEST_SEATS = 2;
inline constexpr int TEST_MAX_SEATS = 4;
inline constexpr std::string_view CLUB_NAME_PREFIX = "Smoke Club ";
inline constexpr std::string_view CLUB_TAG = "SMK";

// Printed lines.
inline constexpr std::string_view PASS = "RESULT: PASS";
inline constexpr std::string_view FAIL = "RESULT: FAIL";
inline constexpr std::string_view FAIL_NO_SESSION = "RESULT: FAIL (no session)";
inline constexpr std::string_view FAILED = "FAILED: ";
inline constexpr std::string_view NO_LIBRARY = "FAILED: the game server's client library is not registered";
inline constexpr std::string_view SOCKET_FAILED = "socket FAILED: ";
inline constexpr std::string_view SERVER_LINE = "server:     ";
inline constexpr std::string_view KEY_LINE = "server key: ";
inline constexpr std::string_view KEY_SET = "set";
inline constexpr std::string_view KEY_MISSING = "MISSING";
inline constexpr std::string_view PLATFORM_LINE = "platform:   ";
inline constexpr std::string_view DEVICE_LINE = "device:     ";
inline constexpr std::string_view USER_ID_LINE = "user id:    ";
inline constexpr std::string_view USERNAME_LINE = "username:   ";
inline constexpr std::string_view NEW_ACCOUNT_LINE = "new account:";
inline constexpr std::string_view EXPIRES_LINE = "expires in: ";
inline constexpr std::string_view SOCKET_CONNECTED = "socket:     connected";
inline constexpr std::string_view CONFIG_LINE = "config: ";
inline constexpr std::string_view ANNOUNCED_LINE = "announced: ";
inline constexpr std::string_view TABLES_SEEN_LINE = "tables seen: ";
inline constexpr std::string_view MINE_BEFORE_LINE = "mine before: ";
inline constexpr std::string_view CREATED_LINE = "created: ";
inline constexpr std::string_view JOINED_LINE = "joined: ";
inline constexpr std::string_view INFO_LINE = "info: ";
inline constexpr std::string_view MINE_AFTER_LINE = "mine after: ";
inline constexpr std::string_view I_AM_LINE = "i am: ";
inline constexpr std::string_view FRIEND_LINE = "  friend: ";
// "adding <username>: <true|false>".
inline constexpr std::string_view ADDING_LINE = "adding ";
inline constexpr std::string_view ADDING_SEPARATOR = ": ";
inline constexpr std::string_view FINGERPRINT_PREFIX = "sha256:";
}  // namespace server_check_keys

// Where a check's report lines go, one call per line without its line end.
using LineSink = std::function<void(const std::string& line)>;

// The checks, given the user arguments. Each gives its exit code.
QCoro::Task<int> nakama_smoke(Arguments args, LineSink print);
QCoro::Task<int> announce_smoke(Arguments args, LineSink print);
QCoro::Task<int> clubs_smoke(Arguments args, LineSink print);
QCoro::Task<int> friends_smoke(Arguments args, LineSink print);

// Program entries: make the application, run the check once the main loop has started, print to
// standard output and give the check's exit code.
int run_nakama_smoke(int argc, char** argv);
int run_announce_smoke(int argc, char** argv);
int run_clubs_smoke(int argc, char** argv);
int run_friends_smoke(int argc, char** argv);

// "sha256:" and the first 12 hex digits of the text's SHA-256, and its length: tells identities
// apart without showing one.
std::string fingerprint(std::string_view secret);

}  // namespace kadi
