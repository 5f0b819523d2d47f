#pragma once
// The table screen's command-line options: every switch of the table with its default, read from
// the program's user arguments once when the screen is entered. Switches change this run only;
// those that touch settings are written into the settings held in memory, never into the file.
//
// Reading rules: a flag switch equal to an argument turns its option on. A valued switch reads the
// argument after it without stepping over it, so that argument is looked at as a switch too; as
// the last argument it is ignored. "--capture" and "--play-again" take the next argument only when
// it does not begin with "--", and then step over it. A value that holds no number reads as 0; a
// value under its bound is raised to it. A switch given twice takes the later value. "--bots" n
// above 0 makes the seat count n + 1 whatever "--players" says. Arguments that are no switch of the
// table are ignored; unknown "--" switches and unreadable values are named on the error stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_args.h"

namespace kadi {

struct TableOptions {
	// Flags.
	bool auto_mode = false;  // "--auto": every seat a bot
	bool no_record = false;
	bool hide_bots = false;
	bool random_players = false;
	bool knockout = false;
	bool as_phone = false;
	bool open_history = false;
	bool open_chain = false;
	bool open_kadi = false;
	bool open_knockout = false;
	bool open_dropped = false;
	bool open_left = false;
	bool open_ended = false;
	// Optional values: absent unless the switch was given. A capture given without a path is "";
	// a play-again given without a number is -1.0.
	std::optional<std::string> capture;
	std::optional<double> play_again;
	// Valued switches; the defaults mean "not given" (0 or -1.0 read the settings instead).
	std::int64_t seed = 0;
	int players = 0;
	int bots = 0;
	int threshold = 0;
	double think = -1.0;
	double anim = -1.0;
	std::string locale;
	double turn_seconds = -1.0;
	double leave_after = -1.0;
	std::string scenario;
	double scenario_step = 1.5;
	std::string shot;
	int shot_frames = 90;
	std::string film;
	int film_every = 3;
	int film_frames = 150;
	int film_after = 0;

	bool operator==(const TableOptions&) const = default;
};

struct OptionsRead {
	TableOptions options;
	// One line per unknown switch, missing value or unreadable value, in argument order.
	std::vector<std::string> complaints;
};

// Reads the switches; never fails.
OptionsRead read_options(const Arguments& args);
// The same, with every complaint logged as a "[table]" line on the error stream.
TableOptions parse_options(const Arguments& args);

// The game's answer to "--help" and "-h": its usage line and every table switch with its default.
std::string table_help_text(std::string_view program);

}  // namespace kadi
