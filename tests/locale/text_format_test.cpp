// Filling templates in the printf manner, including templates that do not fit their values.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "locale/text_format.h"

namespace kadi_test {
namespace {

using kadi::format_text;
using kadi::TextArgs;

// One case of the table below. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct FormatRow {
	const char* name;
	std::string pattern;
	TextArgs args;
	std::string expected;
};

// googletest finds this by the argument's type and uses it to print a row; otherwise it would show
// the raw bytes of the struct.
void PrintTo(const FormatRow& row, std::ostream* out) { *out << row.name << ": \"" << row.pattern << "\""; }

class FormatText : public testing::TestWithParam<FormatRow> {};

TEST_P(FormatText, FillsAsPrintfWould) {
	const FormatRow& row = GetParam();
	EXPECT_EQ(format_text(row.pattern, row.args), row.expected) << row.pattern;
}

// Rows that don't fit printf show the rules best. "%q %s" with "x" gives "%q x": the unknown
// conversion stays as typed and uses up no value. With one value, "%s and %s and %d" fills the
// first and leaves the rest.
INSTANTIATE_TEST_SUITE_P(
	Rows, FormatText,
	testing::Values(
		FormatRow{"texts_in_order", "%s plays %s.", {"Juma", "7H, 7S"}, "Juma plays 7H, 7S."},
		FormatRow{"whole_number", "%d cards", {7}, "7 cards"},
		FormatRow{"width_and_left_align", "[%-6s|%4d]", {"ab", 42}, "[ab    |  42]"},
		FormatRow{"zero_padding", "%03d", {7}, "007"},
		FormatRow{"precision", "%.2f %.1s", {2.5, "xyz"}, "2.50 x"},
		FormatRow{"percent_sign", "100%% of %d", {3}, "100% of 3"},
		FormatRow{"number_as_text", "%s left", {12}, "12 left"},
		FormatRow{"whole_real_as_number", "%d", {5.0}, "5"},
		FormatRow{"text_given_to_number", "[%4d]", {"ab"}, "[  ab]"},
		FormatRow{"too_few_values", "%s and %s and %d", {"one"}, "one and %s and %d"},
		FormatRow{"extra_values_ignored", "%s", {"a", "b"}, "a"},
		FormatRow{"unknown_conversion", "%q %s", {"x"}, "%q x"},
		FormatRow{"lone_percent_at_end", "50%", {"x"}, "50%"},
		FormatRow{"length_modifiers", "%ld-%lld", {1, 2}, "1-2"},
		FormatRow{"huge_width_left_as_typed", "%99999999d", {1}, "%99999999d"},
		FormatRow{"negative", "%d", {-3}, "-3"},
		FormatRow{"utf8_text", "%s!", {"Habari"}, "Habari!"}),
	[](const testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadi_test
