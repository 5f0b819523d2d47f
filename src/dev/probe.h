#pragma once
// The rules probe: stages a scenario file's position, plays its scripted steps through the engine,
// prints the state and the offered moves after each, checks the expectations and ends with an
// exit code. Its printed lines are its contract (see probe.cpp for each form).
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kadi {

namespace probe_switches {
inline constexpr std::string_view SPEC = "--spec";
inline constexpr std::string_view SPEC_WITH_VALUE = "--spec=";
// Switches begin with this; a bare word is the scenario path.
inline constexpr std::string_view SWITCH_PREFIX = "--";
}  // namespace probe_switches

// The program's name when the command line gives none.
inline constexpr std::string_view PROBE_PROGRAM = "kadi-probe";

inline constexpr int PROBE_EXIT_PASS = 0;
inline constexpr int PROBE_EXIT_FAIL = 1;      // a check failed, or fewer than two hands
inline constexpr int PROBE_EXIT_NO_INPUT = 2;  // no path named, or no scenario object in the file

// argv is the whole command line; argv[0]'s file name is the command shown in the usage line. The
// report goes to out, problems to err. Returns the exit code.
int run_probe(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace kadi
