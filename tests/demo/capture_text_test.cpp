// The capture writer writes each record's text itself (not through the library's dump): for every
// kind of value a record can hold, the file must be byte for byte the whole object's sorted,
// tab-indented dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ai/notation.h"
#include "dev/dev_test_support.h"
#include "platform/json.h"

namespace kadi {
namespace {

// An object of n keys put in descending order, so the writer must sort them.
Json backwards_object(int n, const std::string& prefix) {
	Json out = Json::object();
	for (int i = n - 1; i >= 0; --i) {
		out[prefix + std::to_string(1000 + i)] = i;
	}
	return out;
}

Json nested(int depth) {
	Json inner = Json::array({1});
	for (int d = 0; d < depth; ++d) {
		inner = Json{{"d", inner}, {"a", d}};
	}
	return inner;
}

struct TextCase {
	const char* name;
	Json records;
};

std::vector<TextCase> text_cases() {
	const double inf = std::numeric_limits<double>::infinity();
	return {
		{"reals", Json::array({Json{{"whole", 2.0}, {"neg", -0.125}, {"tiny", 1e-300}, {"huge", 1.7976931348623157e308},
		                            {"third", 1.0 / 3.0}, {"zero", 0.0}, {"minus_zero", -0.0}, {"nan", std::nan("")},
		                            {"inf", inf}, {"minus_inf", -inf}}})},
		// Scores are mostly whole or half numbers, which have a short road of their own; around its
		// edges (zero, signs, the largest it takes, and past them) the text must not change.
		{"halves and wholes", Json::array({Json::array({155.5, 157.0, -0.5, 0.5, -1000000000.0, 1.0, -1.0, 99999999999999.5,
		                                                 -99999999999999.5, 1e14, 1e15, 1e16, 123456789012345.0, 0.25,
		                                                 143.75, 1e-5, 2.5e-1, 4503599627370495.5})})},
		{"integers", Json::array({Json{{"min", std::numeric_limits<std::int64_t>::min()},
		                               {"max", std::numeric_limits<std::int64_t>::max()},
		                               {"unsigned", std::numeric_limits<std::uint64_t>::max()},
		                               {"zero", 0},
		                               {"neg", -7}}})},
		{"flags and nulls", Json::array({Json{{"t", true}, {"f", false}, {"n", nullptr}, {"list", Json::array({true, nullptr})}}})},
		{"strings", Json::array({Json{{"plain", "7H"},
		                              {"escaped", "a\"b\\c\n\t\x01"},
		                              {"swahili", "Mchezaji wa kwanza \xc3\xa9\xe2\x82\xac"},
		                              {"broken utf8", "x\xff\xfey"},
		                              {"del", "\x7f"},
		                              {"empty", ""},
		                              {"k\xc3\xa9y", 1}}})},
		{"empties", Json::array({Json{{"o", Json::object()}, {"a", Json::array()}, {"oa", Json::array({Json::object(), Json::array()})}},
		                         Json::object(), Json::array()})},
		// Wider than the writer's on-stack key list, and wider than its kept orders.
		{"wide objects", Json::array({backwards_object(17, "k"), backwards_object(70, "w")})},
		// Deeper than the writer's one-block indentation.
		{"deep", Json::array({nested(40)})},
		// Deeper than any of the capture's own forms: the writer keeps count of every level.
		{"deeper", Json::array({nested(200)})},
		// Objects of one width met again: same keys in the same order, the same keys in another
		// order, other keys of the same count, and keys that differ only after the first byte.
		{"shapes met again",
		 Json::array({Json{{"view", Json::array({backwards_object(5, "v"), backwards_object(5, "v"), backwards_object(5, "u"),
		                                         Json{{"v1004", 0}, {"v1000", 4}, {"v1002", 2}, {"v1001", 3}, {"v1003", 1}},
		                                         Json{{"ab", 1}, {"aa", 2}, {"ac", 3}, {"a", 4}, {"b", 5}}})}}})},
	};
}

TEST(CaptureText, EveryKindOfValueIsWrittenAsTheSortedDump) {
	TempFolder folder;
	ScopedEnv user{"KADI_USER_DIR", (folder.path() / "user").string()};
	for (const TextCase& c : text_cases()) {
		SCOPED_TRACE(c.name);
		const auto path = folder.path() / "text.json";
		ASSERT_TRUE(Notation::save(path, c.records));
		Json whole = Json::object();
		whole["format"] = "kadi-notation";
		whole["version"] = 1;
		whole["meta"] = Notation::capture_meta();
		whole["records"] = c.records;
		EXPECT_EQ(file_contents(path), file_text(whole));
	}
}

// One writer for many records keeps its buffer and its kept key orders across them: a long record
// followed by short ones must not leave the long one's bytes behind.
TEST(CaptureText, ARecordAfterALongerOneLeavesNothingOfIt) {
	TempFolder folder;
	ScopedEnv user{"KADI_USER_DIR", (folder.path() / "user").string()};
	Json records = Json::array({backwards_object(70, "w"), Json{{"b", 1}, {"a", 2}}, Json{{"x", "y"}},
	                            backwards_object(5, "v"), Json{{"b", 3}, {"a", 4}}});
	const auto path = folder.path() / "many.json";
	ASSERT_TRUE(Notation::save(path, records));
	Json whole = Json::object();
	whole["format"] = "kadi-notation";
	whole["version"] = 1;
	whole["meta"] = Notation::capture_meta();
	whole["records"] = records;
	EXPECT_EQ(file_contents(path), file_text(whole));
}

}  // namespace
}  // namespace kadi
