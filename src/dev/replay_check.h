#pragma once
// The capture replay check: does the current rules engine deal every captured round again and
// accept every captured action, reaching the same winners and totals as when the capture was
// written? It can also scan the text log of a game run for lines that point to trouble. The
// printed lines and exit codes are its contract (see replay_check.cpp for each form).
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_args.h"

namespace kadi {

namespace replay_check_switches {
inline constexpr std::string_view DIR = "--dir";
inline constexpr std::string_view LOG = "--log";
inline constexpr std::string_view ROUND = "--round";
inline constexpr std::string_view QUIET = "--quiet";
// Other arguments that begin with this are ignored; a bare word is a capture path.
inline constexpr std::string_view PREFIX = "--";
}  // namespace replay_check_switches

inline constexpr std::string_view REPLAY_CHECK_PROGRAM = "kadi-replay-capture";

inline constexpr int REPLAY_CHECK_PASS = 0;
inline constexpr int REPLAY_CHECK_FAIL = 1;           // a failure or a suspicious log line
inline constexpr int REPLAY_CHECK_NOTHING_TO_DO = 2;  // no capture, no folder and no log named

// Pieces of text that mark a log line as suspicious, tried in this order (case-sensitive).
inline constexpr std::array<std::string_view, 9> ERROR_MARKERS = {
	"SCRIPT ERROR", "Parse Error", "ERROR", "WARNING", "rejected:", "could not write", "diverged",
	"Nonexistent function", "null instance",
};

struct ReplayCheckOptions {
	std::vector<std::string> paths;
	std::optional<std::string> dir;
	std::optional<std::string> log;
	std::int64_t round = 0;  // the one round whose detail is shown, counting from 1; 0 for all
	bool quiet = false;
};

ReplayCheckOptions parse_replay_check_arguments(const Arguments& args);

// The whole check; the report goes to out, problems to err. Returns the exit code.
int run_replay_check(const ReplayCheckOptions& options, std::string_view program, std::ostream& out, std::ostream& err);

}  // namespace kadi
