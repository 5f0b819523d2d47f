/*
 * Walks the template from left to right, copying plain characters and parsing each '%' into a
 * Placeholder. A value is printed through a format rebuilt from the parsed fields, with the length
 * and conversion chosen to suit the value's own type. The template's text itself never reaches
 * snprintf as a format.
 */
#include "locale/text_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kadi {

namespace {

// Widths and precisions above this are taken as typing errors, not as requests for huge texts.
constexpr int MAX_FIELD = 512;

// A width or precision of -1 means none was given, which differs from 0. end is meaningful only
// once a conversion character has been read.
struct Placeholder {
	std::string flags;
	int width = -1;
	int precision = -1;
	char conversion = 0;
	std::size_t end = 0;  // index just past the placeholder
	bool valid = false;
};

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_length(char c) { return c == 'l' || c == 'h' || c == 'z' || c == 'j' || c == 't' || c == 'L' || c == 'q'; }

// Reads the placeholder that starts at pattern[at] == '%'.
Placeholder read_placeholder(std::string_view pattern, std::size_t at) {
	Placeholder ph;
	std::size_t i = at + 1;
	while (i < pattern.size() && is_flag(pattern[i])) {
		// Each flag is kept once, so a long run of them cannot lengthen the rebuilt format.
		if (ph.flags.find(pattern[i]) == std::string::npos) {
			ph.flags += pattern[i];
		}
		++i;
	}
	auto read_number = [&](int& into) {
		int value = 0;
		bool any = false;
		while (i < pattern.size() && is_digit(pattern[i])) {
			any = true;
			// Growth stops once the value passes MAX_FIELD, so it cannot overflow: "99999" stops
			// at 999. The remaining digits are still consumed, and the validity check below
			// refuses the number.
			if (value <= MAX_FIELD) {
				value = value * 10 + (pattern[i] - '0');
			}
			++i;
		}
		if (any) {
			into = value;
		}
		return any;
	};
	// Leading zeros were already taken as flags, so "%05d" has flag '0' and width 5.
	read_number(ph.width);
	if (i < pattern.size() && pattern[i] == '.') {
		++i;
		if (!read_number(ph.precision)) {
			// A dot without digits means precision 0, as in printf.
			ph.precision = 0;
		}
	}
	// Length letters are dropped, since show supplies the one that fits; "%ld" and "%d" act alike.
	while (i < pattern.size() && is_length(pattern[i])) {
		++i;
	}
	if (i >= pattern.size()) {
		return ph;
	}
	ph.conversion = pattern[i];
	ph.end = i + 1;
	const std::string_view known = "sdiuxXoeEfFgGc%";
	// '*' and 'n' are not in the list, so placeholders using them stay as typed.
	ph.valid = known.find(ph.conversion) != std::string_view::npos && ph.width <= MAX_FIELD &&
	             ph.precision <= MAX_FIELD;
	return ph;
}

// Flag "-", width 8, length "ll" and conversion 'd' give "%-8lld".
std::string printf_form(const Placeholder& ph, std::string_view length, char conversion) {
	std::string form = "%" + ph.flags;
	if (ph.width >= 0) {
		form += std::to_string(ph.width);
	}
	if (ph.precision >= 0) {
		form += "." + std::to_string(ph.precision);
	}
	form += length;
	form += conversion;
	return form;
}

template <typename T>
std::string print_one(const std::string& form, T value) {
	// The largest field is MAX_FIELD wide; a real in %f form can still be long, so size it first.
	const int needed = std::snprintf(nullptr, 0, form.c_str(), value);
	if (needed <= 0) {
		return {};
	}
	// One byte more than the text, for the terminator snprintf writes; the resize then drops it.
	std::string out(static_cast<std::size_t>(needed) + 1, '\0');
	std::snprintf(out.data(), out.size(), form.c_str(), value);
	out.resize(static_cast<std::size_t>(needed));
	return out;
}

std::string show_text(const Placeholder& ph, const std::string& text) {
	Placeholder as_text = ph;
	as_text.flags.clear();
	// Only left alignment is carried over to a text. "%05d" given "abc" is padded with spaces to "
	// abc".
	if (ph.flags.find('-') != std::string::npos) {
		as_text.flags = "-";
	}
	// Precision cuts a text, as printf does for %s.
	return print_one(printf_form(as_text, "", 's'), text.c_str());
}

std::string show(const Placeholder& ph, const TextArg& arg) {
	switch (ph.conversion) {
		case 's':
			return show_text(ph, arg.text());
		case 'c':
			// Only 1 to 127 print as a character. Zero would put a null byte into the text; 200 is
			// shown as "200".
			if (arg.is_integer() && arg.integer() > 0 && arg.integer() < 128) {
				return print_one(printf_form(ph, "", 'c'), static_cast<int>(arg.integer()));
			}
			return show_text(ph, arg.text());
		case 'd':
		case 'i':
		case 'u':
		case 'x':
		case 'X':
		case 'o': {
			if (!arg.is_number()) {
				return show_text(ph, arg.text());
			}
			// A real with a fraction is cut towards zero, so 2.7 prints as 2.
			const long long value = arg.is_integer() ? arg.integer() : static_cast<long long>(arg.real());
			return print_one(printf_form(ph, "ll", ph.conversion), value);
		}
		default: {  // e E f F g G
			if (!arg.is_number()) {
				return show_text(ph, arg.text());
			}
			const double value = arg.is_integer() ? static_cast<double>(arg.integer()) : arg.real();
			return print_one(printf_form(ph, "", ph.conversion), value);
		}
	}
}

}  // namespace

TextArg::TextArg(long long value) : _text(std::to_string(value)), _is_number(true), _is_integer(true), _integer(value),
                                   _real(static_cast<double>(value)) {}

TextArg::TextArg(double value) : _is_number(true), _real(value) {
	// A whole real counts as an integer, so 3.0 shows as "3" under "%s". Below the limit a double
	// holds whole numbers exactly. Infinities, NaN and fractions go through "%g", which keeps six
	// significant digits.
	if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.0e15) {
		_is_integer = true;
		_integer = static_cast<long long>(value);
		_text = std::to_string(_integer);
	} else {
		_text = print_one("%g", value);
	}
}

std::string format_text(std::string_view pattern, const TextArgs& args) {
	std::string out;
	out.reserve(pattern.size() + 16);
	std::size_t next_arg = 0;
	std::size_t i = 0;
	while (i < pattern.size()) {
		const char c = pattern[i];
		if (c != '%') {
			out += c;
			++i;
			continue;
		}
		const Placeholder ph = read_placeholder(pattern, i);
		if (!ph.valid) {
			// Unknown or unfinished placeholder: keep the '%' and go on after it.
			out += c;
			++i;
			continue;
		}
		// "%%" uses up no value. A literal percent sign in a template filled with values needs
		// this form, since "% o" in "5% of" reads as a placeholder.
		if (ph.conversion == '%') {
			out += '%';
		} else if (next_arg < args.size()) {
			out += show(ph, args[next_arg++]);
		} else {
			// Values have run out, so the whole placeholder is copied: "%s: %d" with the one value
			// "x" gives "x: %d". Surplus values are ignored.
			out.append(pattern.substr(i, ph.end - i));
		}
		i = ph.end;
	}
	return out;
}

}  // namespace kadi
