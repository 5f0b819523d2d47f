#pragma once
// The self-play tool: bots play whole rounds or matches against each other with no window. It
// prints a running commentary of every event (or one line per game), tallies the winners over a
// series of seeded games, and can write a capture file of every game and a replay log of a single
// game. The printed lines and exit codes are its contract (see play_bots.cpp for each form).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/user_args.h"

namespace kadi {

namespace play_bots_switches {
inline constexpr std::string_view PLAYERS = "--players";
inline constexpr std::string_view SEED = "--seed";
inline constexpr std::string_view GAMES = "--games";
inline constexpr std::string_view MATCH = "--match";
inline constexpr std::string_view RANDOM_PLAYERS = "--random-players";
inline constexpr std::string_view QUIET = "--quiet";
inline constexpr std::string_view LOCALE = "--locale";
inline constexpr std::string_view LOG = "--log";
inline constexpr std::string_view CAPTURE = "--capture";
// A value of "--capture" is taken only when it does not begin with this.
inline constexpr std::string_view PREFIX = "--";
}  // namespace play_bots_switches

// Keys of the replay log.
namespace replay_log_keys {
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view ACTIONS = "actions";
}  // namespace replay_log_keys

inline constexpr int PLAY_BOTS_OK = 0;
inline constexpr int PLAY_BOTS_FAILED = 1;  // a game did not finish, or the capture was not written

struct PlayBotsOptions {
	static constexpr int DEFAULT_PLAYERS = 4;
	static constexpr std::int64_t DEFAULT_SEED = 2026;
	static constexpr std::int64_t DEFAULT_GAMES = 1;
	static constexpr int MIN_PLAYERS = 2;
	static constexpr int MAX_PLAYERS = 4;
	// Seeds stay where a JSON reader that hands numbers back as reals still reads them exactly,
	// and a series of games never runs past them.
	static constexpr std::int64_t MAX_SEED_MAGNITUDE = (std::int64_t{1} << 52);
	static constexpr std::int64_t MAX_GAMES = (std::int64_t{1} << 31) - 1;
	// Without a path the capture goes here, with the first game's seed.
	static constexpr const char* DEFAULT_CAPTURE = "captures/play-%lld.json";

	std::int64_t players = DEFAULT_PLAYERS;
	std::int64_t seed = DEFAULT_SEED;
	std::int64_t games = DEFAULT_GAMES;
	bool match = false;
	bool random_players = false;
	bool quiet = false;
	std::optional<std::string> locale;
	std::optional<std::string> log;
	bool capture = false;
	std::optional<std::string> capture_path;  // exactly as the switch gave it; none for the default
};

// Reads the user arguments left to right; unknown arguments are ignored. The seat count, game
// count and seed are not clamped here.
PlayBotsOptions parse_play_bots_arguments(const Arguments& args);

// Plays the series; the report goes to out, problems to err. Returns the exit code.
int run_play_bots(const PlayBotsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kadi
