#pragma once
// The programs' usage lines and switch tables, for "--help"/"-h" and for naming switches a program
// does not know. Each table lists exactly the switches the program reads, as it reads them.
#include <array>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/program_switches.h"
#include "platform/user_args.h"

namespace kadi::program_help {

// Tags of the complaint lines ("[tag] unknown switch ...").
inline constexpr std::string_view PLAY_BOTS_TAG = "play-bots";
inline constexpr std::string_view REPLAY_TAG = "replay";
inline constexpr std::string_view ANALYSE_TAG = "analyse";
inline constexpr std::string_view ALIGN_TAG = "align";
inline constexpr std::string_view PROBE_TAG = "probe";
inline constexpr std::string_view RULES_TAG = "rules";
inline constexpr std::string_view SMOKE_TAG = "smoke";

inline constexpr std::string_view PLAY_BOTS_USAGE =
	"usage: %s [--players N] [--seed S] [--games G] [--match] [--random-players] [--quiet] [--locale CODE] "
	"[--log PATH] [--capture [PATH]]";
inline constexpr std::array<SwitchSpec, 9> PLAY_BOTS_SWITCHES = {{
	{"--players", SwitchValue::WHOLE, "N", "seats per game, 2 to 4 (default 4)"},
	{"--seed", SwitchValue::WHOLE, "S", "seed of the first game; game k uses S + k (default 2026)"},
	{"--games", SwitchValue::WHOLE, "G", "number of games, at least 1 (default 1)"},
	{"--match", SwitchValue::NONE, "", "each game is a whole match instead of one round"},
	{"--random-players", SwitchValue::NONE, "", "each game draws its seat count from its seed"},
	{"--quiet", SwitchValue::NONE, "", "one line per game instead of the commentary"},
	{"--locale", SwitchValue::TEXT, "CODE", "language of the names and commentary"},
	{"--log", SwitchValue::TEXT, "PATH", "write the replay log (one game only)"},
	{"--capture", SwitchValue::OPTIONAL_TEXT, "[PATH]", "write a capture of every game (default captures/play-S.json)"},
}};

inline constexpr std::string_view REPLAY_USAGE = "usage: %s <capture.json> [--dir DIR] [--log LOG] [--round N] [--quiet]";
inline constexpr std::array<SwitchSpec, 4> REPLAY_SWITCHES = {{
	{"--dir", SwitchValue::TEXT, "DIR", "also check every .json file in DIR (summary mode)"},
	{"--log", SwitchValue::TEXT, "LOG", "scan a run's log for suspicious lines"},
	{"--round", SwitchValue::WHOLE, "N", "show the detail of round N only, counting from 1 (default 0: every round)"},
	{"--quiet", SwitchValue::NONE, "", "summary mode: verdicts only"},
}};
inline constexpr std::array<std::string_view, 1> REPLAY_NOTES = {
	"Relative paths are taken inside the shipped data folder.",
};

inline constexpr std::string_view ANALYSE_USAGE = "usage: %s CAPTURE.json [--out report.json]";
inline constexpr std::array<SwitchSpec, 3> ANALYSE_SWITCHES = {{
	{"--out", SwitchValue::TEXT, "PATH", "also write the report as JSON"},
	{"--close", SwitchValue::REAL, "X", "the close-call margin (default 5.0)"},
	{"--moves", SwitchValue::WHOLE, "N", "accepted for older scripts; changes nothing (default 10)"},
}};

inline constexpr std::string_view ALIGN_USAGE = "usage: %s CAPTURE.json [--out report.json]";
inline constexpr std::array<SwitchSpec, 2> ALIGN_SWITCHES = {{
	{"--out", SwitchValue::TEXT, "PATH", "also write the report as JSON"},
	{"--detail", SwitchValue::WHOLE, "N", "how many gaps are printed in detail (default 8)"},
}};

inline constexpr std::string_view PROBE_USAGE = "usage: %s --spec <scenario.json>";
inline constexpr std::array<SwitchSpec, 1> PROBE_SWITCHES = {{
	{"--spec", SwitchValue::TEXT, "PATH", "the scenario file (also --spec=PATH, or the path alone)"},
}};
inline constexpr std::array<std::string_view, 1> PROBE_NOTES = {
	"A relative path is taken inside the shipped data folder.",
};
// The joined form of the probe's switch, passed over by the switch check.
inline constexpr std::string_view PROBE_JOINED_SPEC = "--spec=";

inline constexpr std::string_view RULES_USAGE = "usage: %s";
inline constexpr std::array<std::string_view, 1> RULES_NOTES = {
	"Prints the engine's rulings beside the common published ones; takes no switches.",
};

// The server switches every server check reads, each looked at in every position.
inline constexpr std::string_view SMOKE_USAGE =
	"usage: %s [--server [SCHEME://]HOST[:PORT]] [--server-key KEY] [--ssl] [--lan-port PORT] [--room NAME] "
	"[--profile NAME]%s";
inline constexpr std::array<SwitchSpec, 6> SERVER_SWITCHES = {{
	{"--server", SwitchValue::TEXT, "HOST", "the game server: [https://|http://]host[:port]"},
	{"--server-key", SwitchValue::TEXT, "KEY", "the server key (never printed)"},
	{"--ssl", SwitchValue::NONE, "", "speak https and wss"},
	{"--lan-port", SwitchValue::WHOLE, "PORT", "the local-network port"},
	{"--room", SwitchValue::TEXT, "NAME", "the public room"},
	{"--profile", SwitchValue::TEXT, "NAME", "a second set of per-user files (device identity, session)"},
}};
template <std::size_t N>
constexpr std::array<SwitchSpec, N + 1> plus(const std::array<SwitchSpec, N>& rows, SwitchSpec extra) {
	std::array<SwitchSpec, N + 1> out{};
	for (std::size_t i = 0; i < N; ++i) {
		out[i] = rows[i];
	}
	out[N] = extra;
	return out;
}
inline constexpr auto CLUBS_SWITCHES =
	plus(SERVER_SWITCHES, {"--code", SwitchValue::TEXT, "CODE", "join this club instead of making one"});
inline constexpr auto FRIENDS_SWITCHES =
	plus(SERVER_SWITCHES, {"--add", SwitchValue::TEXT, "USER", "ask this user as a friend first"});
inline constexpr std::string_view CLUBS_EXTRA = " [--code CODE]";
inline constexpr std::string_view FRIENDS_EXTRA = " [--add USER]";

// The user arguments of a program that reads its command line itself: everything after its name,
// with a leading lone "--" (the user-argument separator) skipped.
inline Arguments user_words(int argc, const char* const* argv) {
	Arguments out;
	for (int i = 1; i < argc; ++i) {
		if (i == 1 && std::string_view(argv[i]) == ARGUMENT_SEPARATOR) {
			continue;
		}
		out.emplace_back(argv[i]);
	}
	return out;
}

// The file name of argv[0], else fallback.
inline std::string program_of(int argc, const char* const* argv, std::string_view fallback) {
	if (argc > 0 && argv[0] != nullptr) {
		std::string_view path = argv[0];
		const std::size_t slash = path.find_last_of('/');
		path = slash == std::string_view::npos ? path : path.substr(slash + 1);
		if (!path.empty()) {
			return std::string(path);
		}
	}
	return std::string(fallback);
}

// A usage pattern with its first "%s" filled by the program's name and the second (when there is
// one) by extra.
inline std::string usage_line(std::string_view pattern, std::string_view program, std::string_view extra = {}) {
	std::string out(pattern);
	for (std::string_view fill : {program, extra}) {
		const std::size_t at = out.find("%s");
		if (at == std::string::npos) {
			break;
		}
		out.replace(at, 2, fill);
	}
	return out;
}

struct ProgramWords {
	std::string usage;  // filled
	std::span<const SwitchSpec> switches;
	std::span<const std::string_view> notes = {};
	ValueReading reading = ValueReading::TAKES_NEXT;
	std::string_view tag;
	std::span<const std::string_view> also_known = {};
};

// What a main does first: with "--help" or "-h", the help on the standard output and the exit
// code 0 to end with; otherwise the complaints named on the error stream and nothing to end with.
inline std::optional<int> answer_help(const Arguments& args, const ProgramWords& words) {
	if (asks_for_help(args)) {
		std::cout << help_text(words.usage, words.switches, words.notes);
		return 0;
	}
	report_switch_complaints(words.tag, switch_complaints_of(args, words.switches, words.reading, words.also_known));
	return std::nullopt;
}

}  // namespace kadi::program_help
