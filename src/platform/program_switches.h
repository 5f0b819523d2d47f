#pragma once
// What every program does with its command line before its own work: answers "--help" or "-h"
// with its usage and switches, and names on the error stream the switches it does not know and
// the values it cannot read, in the game's words ("unknown switch --x (ignored)"). Nothing here
// changes how a program reads its switches: a complaint never stops a run, and the program's own
// defaults still apply.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_args.h"

namespace kadi {

namespace help_switches {
inline constexpr std::string_view LONG = "--help";
inline constexpr std::string_view SHORT = "-h";
}  // namespace help_switches

// The complaint lines; %s is the switch, then the value as given.
namespace switch_complaints {
inline constexpr std::string_view UNKNOWN = "unknown switch %s (ignored)";
inline constexpr std::string_view MISSING_VALUE = "%s needs a value (ignored)";
inline constexpr std::string_view NOT_WHOLE = "%s: \"%s\" is not a whole number; read as 0";
inline constexpr std::string_view NOT_REAL = "%s: \"%s\" is not a number; read as 0";
inline constexpr std::string_view TOO_LARGE = "%s: \"%s\" does not fit in 64 bits; read as the nearest value allowed";
}  // namespace switch_complaints

// What follows a switch.
enum class SwitchValue {
	NONE,           // a flag
	WHOLE,          // a whole number (a real is cut to one)
	REAL,           // a real number
	TEXT,           // any text
	OPTIONAL_TEXT,  // the next argument, only when it does not begin with "--"
};

struct SwitchSpec {
	std::string_view name;
	SwitchValue value = SwitchValue::NONE;
	std::string_view placeholder;  // the value's name in the help ("N", "PATH"); "" for a flag
	std::string_view help;         // one line: what it does, and its default
};

// How a program takes a switch's value: stepping over it, or looking at it as a switch in its own
// right next (the table's and the server switches' way; such a value is then never called unknown).
enum class ValueReading { TAKES_NEXT, LOOKS_AT_NEXT };

// True when any argument is "--help" or "-h".
bool asks_for_help(const Arguments& args);

// The help: the usage line, then one line per switch (name, placeholder, help) in a column, then
// the notes, each on its own line. Ends with a newline.
std::string help_text(std::string_view usage, std::span<const SwitchSpec> switches,
                      std::span<const std::string_view> notes = {});

// One line per unknown switch, missing value or unreadable value, in argument order. Arguments
// that do not begin with "--" are the program's own words (paths) and never complained about, nor
// is the lone "--" separator. also_known names switches that other parts of the program read.
std::vector<std::string> switch_complaints_of(const Arguments& args, std::span<const SwitchSpec> switches,
                                              ValueReading reading,
                                              std::span<const std::string_view> also_known = {});

// Each complaint as a "[tag] ..." line on the error stream.
void report_switch_complaints(std::string_view tag, const std::vector<std::string>& complaints);

// Text of a value for a complaint line: control bytes written as \xNN, so a stray byte can neither
// cut the line short nor move the terminal.
std::string printable_argument(std::string_view text);

}  // namespace kadi
