#pragma once
// printf-style filling of a text template from a list of values, without handing the template to
// the C library: templates come from data files, so a placeholder that does not fit its value, or
// runs out of values, is left as typed instead of reading past the argument list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kadi {

// One value for a placeholder: a text or a number. "%s" shows either as text; "%d" and the other
// number conversions take a number (a text given to them is shown as text, with the same width).
class TextArg {
public:
	TextArg(std::string_view text) : _text(text) {}
	TextArg(const char* text) : _text(text != nullptr ? text : "") {}
	TextArg(const std::string& text) : _text(text) {}
	TextArg(int value) : TextArg(static_cast<long long>(value)) {}
	TextArg(long value) : TextArg(static_cast<long long>(value)) {}
	TextArg(long long value);
	TextArg(unsigned value) : TextArg(static_cast<long long>(value)) {}
	TextArg(unsigned long value) : TextArg(static_cast<long long>(value)) {}
	TextArg(double value);

	bool is_number() const { return _is_number; }
	bool is_integer() const { return _is_integer; }
	const std::string& text() const { return _text; }
	long long integer() const { return _integer; }
	double real() const { return _real; }

private:
	std::string _text;
	bool _is_number = false;
	bool _is_integer = false;
	long long _integer = 0;
	double _real = 0.0;
};

using TextArgs = std::vector<TextArg>;

// Fills the template's placeholders in order ("%s", "%d", "%5.2f", "%-10s", "%%" and the like).
// A placeholder with no value left, or one this reader does not know, stays as typed.
std::string format_text(std::string_view pattern, const TextArgs& args);

}  // namespace kadi
