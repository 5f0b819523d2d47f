#pragma once
// The public room check: opens two table links to the game server's public room, as "SmokeOne"
// and then "SmokeTwo", lets them shake hands and checks that they found each other: exactly one is
// host, the second holds a seat above 0, and the host's lobby has at least two occupied seats.
// Takes the server switches ("--server", "--server-key", "--ssl", "--room") from its arguments;
// the server key is never printed. Prints its report to out, why an opening failed to err, and ends
// with 0 (PASS) or 1 (FAIL).
#include <ostream>

#include "net/server_account.h"
#include "platform/user_args.h"

namespace kadi {

namespace public_room_smoke_words {
inline constexpr std::string_view FIRST_NAME = "SmokeOne";
inline constexpr std::string_view SECOND_NAME = "SmokeTwo";
inline constexpr std::string_view SERVER = "server: ";
inline constexpr std::string_view ROOM = "room:   ";
inline constexpr std::string_view FIRST = "first player  -> ";
inline constexpr std::string_view SECOND = "second player -> ";
inline constexpr std::string_view ROLE = " role=";
inline constexpr std::string_view SEAT = " seat=";
inline constexpr std::string_view HOST = "HOST";
inline constexpr std::string_view CLIENT = "CLIENT";
inline constexpr std::string_view GUEST_SEAT = "guest seat after handshake: ";
inline constexpr std::string_view LOBBY_UPDATES = "lobby updates seen by guest: ";
inline constexpr std::string_view HOST_SEES = "host sees: ";
inline constexpr std::string_view EMPTY_NAME = "-";
inline constexpr std::string_view OCCUPIED = "occupied=";
inline constexpr std::string_view CAN_START = " can_start=";
inline constexpr std::string_view ONE_HOST = "one host only: ";
inline constexpr std::string_view GUEST_SEATED = "guest seated:  ";
inline constexpr std::string_view HOST_SAW = "host saw them: ";
inline constexpr std::string_view PASS = "RESULT: PASS";
inline constexpr std::string_view FAIL = "RESULT: FAIL";
inline constexpr std::string_view YES = "true";
inline constexpr std::string_view NO = "false";
}  // namespace public_room_smoke_words

// Runs the check to its end on the main loop, signing in through account; a Qt application object
// must exist.
int run_public_room_smoke(const Arguments& args, std::ostream& out, std::ostream& err, ServerAccount account);

}  // namespace kadi
