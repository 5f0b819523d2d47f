/*
 * Checks a command line against a table of switch specs, turning each mismatch into a line of
 * text, and lays the same kind of table out as help. The check walks the arguments once,
 * classifies numeric values and fills the message patterns, with every inserted value made
 * printable on the way. It only describes what it finds: no value is changed or handed back, and
 * logging the lines is a separate call.
 */
#include "platform/program_switches.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"

namespace kadi {

namespace {

constexpr std::string_view SWITCH_PREFIX = "--";
constexpr std::string_view PLACEHOLDER = "%s";
constexpr std::size_t HELP_COLUMN_GAP = 2;

bool begins_switch(std::string_view arg) { return arg.starts_with(SWITCH_PREFIX); }

// The pattern with its "%s" marks filled in order.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
	std::string out;
	auto value = values.begin();
	for (std::size_t i = 0; i < pattern.size(); ++i) {
		// Inserted values are not scanned again, so a "%s" inside an argument stays literal. A
		// mark with no value left is copied as it stands.
		if (pattern.substr(i, PLACEHOLDER.size()) == PLACEHOLDER && value != values.end()) {
			out += printable_argument(*value++);
			// Steps over the "s"; the loop's own increment steps over the "%".
			++i;
		} else {
			out += pattern[i];
		}
	}
	return out;
}

enum class Number { WHOLE, TOO_LARGE, REAL, NONE };

// How a value reads as a number, the tools' lenient way: a whole number, else a finite real.
Number number_kind(std::string_view text) {
	std::int64_t whole = 0;
	const char* end = text.data() + text.size();
	const auto [ptr, ec] = std::from_chars(text.data(), end, whole);
	// On overflow from_chars still moves ptr past all the digits, so "9223372036854775808" reaches
	// the end and is told apart from text such as "12x", which stops early.
	if (ptr == end && !text.empty()) {
		if (ec == std::errc()) {
			return Number::WHOLE;
		}
		if (ec == std::errc::result_out_of_range) {
			return Number::TOO_LARGE;
		}
	}
	// strtod needs a terminating NUL, which a string_view does not promise.
	const std::string copy(text);
	char* real_end = nullptr;
	const double real = std::strtod(copy.c_str(), &real_end);
	// The end check refuses trailing text, and isfinite refuses "inf", "nan" and overflow such as
	// "1e400".
	if (copy.empty() || real_end != copy.c_str() + copy.size() || !std::isfinite(real)) {
		return Number::NONE;
	}
	// The bound is 2^63, the first value past the signed 64-bit range: "1e19" is TOO_LARGE, "2.5"
	// is REAL.
	return std::fabs(real) >= 9223372036854775808.0 ? Number::TOO_LARGE : Number::REAL;
}

}  // namespace

// Looks at every position, so a "-h" standing as another switch's value counts too.
bool asks_for_help(const Arguments& args) {
	return std::any_of(args.begin(), args.end(),
	                   [](const std::string& arg) { return arg == help_switches::LONG || arg == help_switches::SHORT; });
}

std::string help_text(std::string_view usage, std::span<const SwitchSpec> switches,
                      std::span<const std::string_view> notes) {
	std::string out(usage);
	out += '\n';
	const auto left_of = [](const SwitchSpec& spec) {
		std::string left(spec.name);
		if (!spec.placeholder.empty()) {
			left += ' ';
			left += spec.placeholder;
		}
		return left;
	};
	// The widest left part has to be known before any line is written. With "--seed N" (8) and
	// "--verbose" (9), the first gets 9 - 8 + 2 = 3 spaces and both help texts start in one
	// column.
	std::size_t width = 0;
	for (const SwitchSpec& spec : switches) {
		width = std::max(width, left_of(spec).size());
	}
	if (!switches.empty()) {
		out += '\n';
	}
	for (const SwitchSpec& spec : switches) {
		const std::string left = left_of(spec);
		out += "  " + left + std::string(width - left.size() + HELP_COLUMN_GAP, ' ') + std::string(spec.help) + '\n';
	}
	if (!notes.empty()) {
		out += '\n';
	}
	for (std::string_view note : notes) {
		out += std::string(note) + '\n';
	}
	return out;
}

std::vector<std::string> switch_complaints_of(const Arguments& args, std::span<const SwitchSpec> switches,
                                              ValueReading reading, std::span<const std::string_view> also_known) {
	std::vector<std::string> out;
	const auto find = [&](std::string_view arg) -> const SwitchSpec* {
		for (const SwitchSpec& spec : switches) {
			if (spec.name == arg) {
				return &spec;
			}
		}
		return nullptr;
	};
	bool previous_takes_value = false;  // under LOOKS_AT_NEXT: this argument is the value before it
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool is_value = previous_takes_value;
		// Cleared at once, so the mark covers just the one argument after the switch.
		previous_takes_value = false;
		const bool has_next = i + 1 < args.size();
		const SwitchSpec* spec = find(arg);
		if (spec == nullptr) {
			const bool known_elsewhere = std::find(also_known.begin(), also_known.end(), arg) != also_known.end();
			const bool help = arg == help_switches::LONG || arg == help_switches::SHORT;
			// Being a value only silences this complaint; a value that matches a spec is still
			// handled as a switch below.
			if (begins_switch(arg) && arg != SWITCH_PREFIX && !known_elsewhere && !help && !is_value) {
				out.push_back(filled(switch_complaints::UNKNOWN, {arg}));
			}
			continue;
		}
		switch (spec->value) {
		case SwitchValue::NONE: break;
		case SwitchValue::OPTIONAL_TEXT:
			if (has_next && !begins_switch(args[i + 1])) {
				++i;
			}
			break;
		case SwitchValue::TEXT:
		case SwitchValue::WHOLE:
		case SwitchValue::REAL: {
			// Only the end of the list counts as missing. A following switch is taken as the
			// value, so "--seed --fast" reports "--fast" as not a whole number.
			if (!has_next) {
				out.push_back(filled(switch_complaints::MISSING_VALUE, {arg}));
				break;
			}
			const std::string& value = args[i + 1];
			if (spec->value != SwitchValue::TEXT) {
				const Number kind = number_kind(value);
				// A real given to a WHOLE switch passes without complaint, as does a huge number
				// given to a REAL one.
				if (kind == Number::NONE) {
					out.push_back(filled(spec->value == SwitchValue::WHOLE ? switch_complaints::NOT_WHOLE
					                                                        : switch_complaints::NOT_REAL,
					                     {arg, value}));
				} else if (kind == Number::TOO_LARGE && spec->value == SwitchValue::WHOLE) {
					out.push_back(filled(switch_complaints::TOO_LARGE, {arg, value}));
				}
			}
			// In "--seed --fast", stepping over the value means "--fast" is never examined as a
			// switch; otherwise the next round examines it.
			if (reading == ValueReading::TAKES_NEXT) {
				++i;
			} else {
				previous_takes_value = true;
			}
			break;
		}
		}
	}
	return out;
}

void report_switch_complaints(std::string_view tag, const std::vector<std::string>& complaints) {
	for (const std::string& line : complaints) {
		log_line(tag, line);
	}
}

std::string printable_argument(std::string_view text) {
	static constexpr char HEX[] = "0123456789abcdef";
	std::string out;
	for (const char c : text) {
		// Where char is signed, bytes from 0x80 up would be negative, pass the test below and
		// index HEX out of range. As unsigned they are copied unchanged, which keeps UTF-8 text
		// whole; a newline becomes \x0a.
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7f) {
			out += "\\x";
			out += HEX[byte >> 4];
			out += HEX[byte & 0x0f];
		} else {
			out += c;
		}
	}
	return out;
}

}  // namespace kadi
