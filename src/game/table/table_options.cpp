/*
 * Turns the program's arguments into a table's options and builds the help text for the same
 * switches. One pass over the arguments matches each against a table of plain flags, two switches
 * whose value is optional, and a table of valued switches whose functions convert and store the
 * next argument. Conversion goes through a small reader that writes its complaints into the same
 * result that holds the options, so bad input never stops the pass. The logging entry point runs
 * that pass, logs each complaint and hands back the options alone. The help text has its own list,
 * so a new switch has to be entered there as well as in the parsing tables.
 */
#include "game/table/table_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "game/table/table_keys.h"
#include "locale/text_format.h"
#include "platform/log.h"
#include "platform/program_switches.h"

namespace kadi {

namespace {

namespace sw = table_switches;

// The result is a view into the caller's text, so it is valid only as long as that text is. Text
// made only of blanks comes back empty, which the number readers refuse.
std::string_view trimmed(std::string_view text) {
	const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
	while (!text.empty() && blank(text.front())) {
		text.remove_prefix(1);
	}
	while (!text.empty() && blank(text.back())) {
		text.remove_suffix(1);
	}
	return text;
}

// A whole number with an optional sign and nothing else; nothing when it does not fit.
std::optional<std::int64_t> whole_number(std::string_view text) {
	text = trimmed(text);
	// std::from_chars takes a minus but no plus, so the plus is removed by hand. The check after
	// it refuses "+-5", which would otherwise read as -5.
	if (!text.empty() && text.front() == '+') {
		text.remove_prefix(1);
		if (!text.empty() && text.front() == '-') {
			return std::nullopt;
		}
	}
	std::int64_t value = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	// The end must be reached as well as no error reported: "12x" parses as 12 without an error
	// but stops before the x.
	if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
		return std::nullopt;
	}
	return value;
}

// A finite real in plain or exponent notation; nothing otherwise.
std::optional<double> real_number(std::string_view text) {
	text = trimmed(text);
	if (!text.empty() && text.front() == '+') {
		text.remove_prefix(1);
		if (!text.empty() && text.front() == '-') {
			return std::nullopt;
		}
	}
	double value = 0.0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	// std::from_chars also accepts "inf" and "nan", which would slip through the lower bounds
	// applied later, so only finite values pass.
	if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
		return std::nullopt;
	}
	return value;
}

// True when text is written as a whole number (an optional sign, then digits) that is too large
// for 64 bits.
bool fits_no_int64(std::string_view text) {
	// The sign is dropped and only the size of the digits is tested. That is enough because seed()
	// asks only after whole_number has already refused the text; "+-5" still has its minus here
	// and counts as not whole.
	text = trimmed(text);
	if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
		text.remove_prefix(1);
	}
	if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
		return false;
	}
	std::int64_t value = 0;
	return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a bare cast would give a
// negative number.
int clamp_to_int(std::int64_t value) {
	return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
	                                                 std::numeric_limits<int>::max()));
}

// Converts switch values and records what could not be read. It keeps a reference to the result it
// reports into, so it must not outlive that result.
class Reader {
public:
	explicit Reader(OptionsRead& out) : _out(out) {}

	// Both arguments pass through printable_argument before they enter the message, since they
	// come straight from the command line. A pattern that names only the switch leaves b empty.
	void complain(std::string_view pattern, const std::string& a, const std::string& b = {}) {
		_out.complaints.push_back(format_text(pattern, {printable_argument(a), printable_argument(b)}));
	}

	// Unreadable text yields 0 and a complaint, not the option's default. The caller's bound then
	// applies to that 0, so a threshold of "abc" ends up as 1.
	std::int64_t whole(const std::string& name, const std::string& value) {
		if (auto number = whole_number(value)) {
			return *number;
		}
		complain(table_keys::NOT_WHOLE, name, value);
		return 0;
	}

	// A seed reads as a whole number; one that does not (or does not fit in 64 bits) reads as 0,
	// which deals at random, and the complaint says so.
	std::int64_t seed(const std::string& name, const std::string& value) {
		if (auto number = whole_number(value)) {
			return *number;
		}
		// "99999999999999999999" is reported as too large, "12x" as not whole.
		complain(fits_no_int64(value) ? table_keys::SEED_TOO_LARGE : table_keys::SEED_NOT_WHOLE, name, value);
		return 0;
	}

	double real(const std::string& name, const std::string& value) {
		if (auto number = real_number(value)) {
			return *number;
		}
		complain(table_keys::NOT_REAL, name, value);
		return 0.0;
	}

private:
	OptionsRead& _out;
};

}  // namespace

// Never fails: whatever is wrong with the arguments ends up in the complaints, and the options are
// filled as far as they could be read.
OptionsRead read_options(const Arguments& args) {
	OptionsRead out;
	TableOptions& o = out.options;
	Reader reader(out);

	using Flag = bool TableOptions::*;
	// Pairs a switch with the member it sets to true. No flag can be switched off again, and
	// repeating one changes nothing.
	const std::pair<std::string_view, Flag> flags[] = {
		{sw::AUTO, &TableOptions::auto_mode},
		{sw::NO_RECORD, &TableOptions::no_record},
		{sw::HIDE_BOTS, &TableOptions::hide_bots},
		{sw::RANDOM_PLAYERS, &TableOptions::random_players},
		{sw::KNOCKOUT, &TableOptions::knockout},
		{sw::AS_PHONE, &TableOptions::as_phone},
		{sw::OPEN_HISTORY, &TableOptions::open_history},
		{sw::OPEN_CHAIN, &TableOptions::open_chain},
		{sw::OPEN_KADI, &TableOptions::open_kadi},
		{sw::OPEN_KNOCKOUT, &TableOptions::open_knockout},
		{sw::OPEN_DROPPED, &TableOptions::open_dropped},
		{sw::OPEN_LEFT, &TableOptions::open_left},
		{sw::OPEN_ENDED, &TableOptions::open_ended},
	};

	// Each valued switch: how its next argument is taken into the options.
	using Take = std::function<void(const std::string& name, const std::string& value)>;
	// The inner function is stored and called later, so field and bound are captured by value; o
	// and reader are locals of read_options and outlive it. The value is clamped to int before the
	// bound is applied.
	const auto whole_at_least = [&](int TableOptions::*field, int bound) -> Take {
		return [&o, &reader, field, bound](const std::string& name, const std::string& value) {
			o.*field = std::max(clamp_to_int(reader.whole(name, value)), bound);
		};
	};
	// For fields that take any int: no lower bound is applied here, so negative values are stored
	// as given.
	const auto whole_any = [&](int TableOptions::*field) -> Take {
		return [&o, &reader, field](const std::string& name, const std::string& value) {
			o.*field = clamp_to_int(reader.whole(name, value));
		};
	};
	// With a bound of 0.0, "-2.5" is stored as 0.0 without a complaint; only text that is no
	// finite number is reported.
	const auto real_at_least = [&](double TableOptions::*field, double bound) -> Take {
		return [&o, &reader, field, bound](const std::string& name, const std::string& value) {
			o.*field = std::max(reader.real(name, value), bound);
		};
	};
	const auto text = [&](std::string TableOptions::*field) -> Take {
		return [&o, field](const std::string&, const std::string& value) { o.*field = value; };
	};
	const std::pair<std::string_view, Take> valued[] = {
		{sw::SEED, [&o, &reader](const std::string& name, const std::string& value) { o.seed = reader.seed(name, value); }},
		{sw::PLAYERS, whole_any(&TableOptions::players)},
		{sw::BOTS, whole_at_least(&TableOptions::bots, 0)},
		{sw::THRESHOLD, whole_at_least(&TableOptions::threshold, 1)},
		{sw::THINK, real_at_least(&TableOptions::think, 0.0)},
		{sw::ANIM, real_at_least(&TableOptions::anim, 0.0)},
		{sw::LOCALE, text(&TableOptions::locale)},
		{sw::TURN_SECONDS, real_at_least(&TableOptions::turn_seconds, 0.0)},
		{sw::LEAVE_AFTER, real_at_least(&TableOptions::leave_after, 0.0)},
		{sw::SCENARIO, text(&TableOptions::scenario)},
		{sw::SCENARIO_STEP, real_at_least(&TableOptions::scenario_step, 0.0)},
		{sw::SHOT, text(&TableOptions::shot)},
		{sw::SHOT_FRAMES, whole_any(&TableOptions::shot_frames)},
		{sw::FILM, text(&TableOptions::film)},
		{sw::FILM_EVERY, whole_at_least(&TableOptions::film_every, 1)},
		{sw::FILM_FRAMES, whole_at_least(&TableOptions::film_frames, 1)},
		{sw::FILM_AFTER, whole_at_least(&TableOptions::film_after, 0)},
	};

	// Searching backwards from position 0 can match only at the very start, so this is a prefix
	// test.
	const auto begins_switch = [](const std::string& arg) { return arg.rfind(sw::SWITCH_PREFIX, 0) == 0; };

	// An index is used because the switches with an optional value step over the argument they
	// take.
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_next = i + 1 < args.size();
		bool known = false;

		for (const auto& [name, field] : flags) {
			if (arg == name) {
				o.*field = true;
				known = true;
			}
		}
		if (arg == sw::CAPTURE) {
			known = true;
			// The next argument counts as the value only when it does not begin like a switch, so
			// a following switch keeps its own meaning. Once taken it is skipped, and the loop
			// never looks at it again.
			if (has_next && !begins_switch(args[i + 1])) {
				o.capture = args[++i];
			} else {
				o.capture = std::string();
			}
		} else if (arg == sw::PLAY_AGAIN) {
			known = true;
			if (has_next && !begins_switch(args[i + 1])) {
				++i;
				// arg is a reference to the switch's own element, so it still names the switch
				// after i has moved on to the value.
				o.play_again = reader.real(arg, args[i]);
			} else {
				// A negative number marks that the switch was given without seconds, as distinct
				// from a given 0.
				o.play_again = -1.0;
			}
		}
		for (const auto& [name, take] : valued) {
			if (arg != name) {
				continue;
			}
			known = true;
			// A valued switch at the very end has nothing to read: it is reported and its option
			// stays unchanged.
			if (has_next) {
				// The value is not stepped over: it is looked at as a switch in its own right next.
				take(arg, args[i + 1]);
			} else {
				reader.complain(table_keys::MISSING_VALUE, arg);
			}
		}
		// Arguments that do not begin like a switch are passed over silently, because the values
		// of valued switches come by here too. The bare prefix is let through as a separator.
		if (known || !begins_switch(arg) || arg == sw::SWITCH_PREFIX) {
			continue;
		}
		// Switches listed as belonging to other parts of the program are accepted here without a
		// complaint.
		const bool elsewhere = std::find(sw::OTHER_SWITCHES.begin(), sw::OTHER_SWITCHES.end(), arg) != sw::OTHER_SWITCHES.end();
		// The argument after a valued switch is its value even when it looks like a switch.
		const bool is_value = i > 0 && std::any_of(std::begin(valued), std::end(valued),
		                                           [&](const auto& entry) { return args[i - 1] == entry.first; });
		if (!elsewhere && !is_value) {
			reader.complain(table_keys::UNKNOWN_SWITCH, arg);
		}
	}
	// Done after the loop so that the bot count wins over the player count in whichever order they
	// were given: 3 bots make 4 players. A count of 0 leaves the players as read.
	if (o.bots > 0) {
		o.players = o.bots + 1;
	}
	return out;
}

// Complaints are only logged; the caller gets usable options either way and cannot tell from the
// result that something was wrong.
TableOptions parse_options(const Arguments& args) {
	OptionsRead read = read_options(args);
	for (const std::string& line : read.complaints) {
		log_line(table_keys::LOG_TAG, line);
	}
	// A member of a local is not moved implicitly on return, so without std::move the options
	// would be copied.
	return std::move(read.options);
}

// Only the usage line depends on the program's name; the switches and notes are fixed tables, and
// help_text puts the three together.
std::string table_help_text(std::string_view program) {
	using V = SwitchValue;
	// In the order of the options; a valued switch reads the argument after it.
	static constexpr SwitchSpec SWITCHES[] = {
		{sw::AUTO, V::NONE, "", "every seat a bot; plays one round unattended and ends (offscreen without a display)"},
		{sw::SEED, V::WHOLE, "S", "seed of the first round; 0 = a random deal (default 0)"},
		{sw::PLAYERS, V::WHOLE, "N", "seats at the table, 2 to 4 (default: the setting)"},
		{sw::BOTS, V::WHOLE, "N", "bots beside your seat; the table seats N + 1"},
		{sw::RANDOM_PLAYERS, V::NONE, "", "the seat count is drawn from the seed"},
		{sw::KNOCKOUT, V::NONE, "", "knockout match for this run"},
		{sw::THRESHOLD, V::WHOLE, "N", "match score threshold for this run, at least 1 (default: the setting)"},
		{sw::THINK, V::REAL, "SECONDS", "bot think time for this run (default: the setting; 0 under --auto)"},
		{sw::ANIM, V::REAL, "SPEED", "animation speed for this run, 0 = off (default: the setting)"},
		{sw::LOCALE, V::TEXT, "CODE", "language of the string tables for this run"},
		{sw::NO_RECORD, V::NONE, "", "keep no records and send no reports"},
		{sw::HIDE_BOTS, V::NONE, "", "bots' cards stay face down under --auto"},
		{sw::AS_PHONE, V::NONE, "", "the handheld layout on a desktop"},
		{sw::CAPTURE, V::OPTIONAL_TEXT, "[PATH]", "write a capture file of the game"},
		{sw::PLAY_AGAIN, V::OPTIONAL_TEXT, "[SECONDS]", "deal again after the results (default 5 seconds)"},
		{sw::TURN_SECONDS, V::REAL, "SECONDS", "turn clock of absent seats at a host (default: the server's, then 45)"},
		{sw::LEAVE_AFTER, V::REAL, "SECONDS", "leave the table and end the program that long after the first view"},
		{sw::SCENARIO, V::TEXT, "PATH", "play a scenario file instead of dealing"},
		{sw::SCENARIO_STEP, V::REAL, "SECONDS", "pause between scenario actions (default 1.5)"},
		{sw::SHOT, V::TEXT, "PATH", "screenshot run"},
		{sw::SHOT_FRAMES, V::WHOLE, "N", "frames to wait before the shot (default 90)"},
		{sw::FILM, V::TEXT, "PATH", "contact-sheet film run"},
		{sw::FILM_EVERY, V::WHOLE, "N", "keep every n-th frame, at least 1 (default 3)"},
		{sw::FILM_FRAMES, V::WHOLE, "N", "frames to watch, at least 1 (default 150)"},
		{sw::FILM_AFTER, V::WHOLE, "N", "frames to wait before watching (default 0)"},
		{sw::OPEN_HISTORY, V::NONE, "", "screenshot staging: the round history"},
		{sw::OPEN_CHAIN, V::NONE, "", "screenshot staging: the chain chooser"},
		{sw::OPEN_KADI, V::NONE, "", "screenshot staging: the Kadi shout"},
		{sw::OPEN_KNOCKOUT, V::NONE, "", "screenshot staging: a knockout"},
		{sw::OPEN_DROPPED, V::NONE, "", "screenshot staging: a dropped seat"},
		{sw::OPEN_LEFT, V::NONE, "", "screenshot staging: a seat that left"},
		{sw::OPEN_ENDED, V::NONE, "", "screenshot staging: the host ended the table"},
	};
	static constexpr std::string_view NOTES[] = {
		"Switches may follow a lone \"--\"; they change this run only and are never saved.",
		"Without a display only a run that ends by itself starts: --auto, or --leave-after.",
	};
	const std::string usage = "usage: " + std::string(program) + " [switches]";
	return help_text(usage, SWITCHES, NOTES);
}

}  // namespace kadi
