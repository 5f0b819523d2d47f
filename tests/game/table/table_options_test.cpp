// The table's switches: defaults, values and their bounds, the order rules of valued switches, and
// what unknown or unreadable switches do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/table/table_options.h"

namespace kadi {
namespace {

using Args = std::vector<std::string>;

// One command line that must read without complaint. The args go through read_options and check
// sees only the resulting options; the test body itself demands that the complaint list is empty,
// so a row that expects a complaint belongs in BAD_ROWS.
struct Row {
	// Becomes the last part of the test's name, so it has to be unique within its table and hold
	// only letters, digits and underscores.
	const char* name;
	Args args;
	std::function<void(const TableOptions&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class SwitchTest : public testing::TestWithParam<Row> {};

TEST_P(SwitchTest, ReadsAsTheSwitchTableSays) {
	const Row& row = GetParam();
	const OptionsRead read = read_options(row.args);
	row.check(read.options);
	// The streamed message is evaluated only when the expectation fails, so front() is not reached
	// on an empty list.
	EXPECT_TRUE(read.complaints.empty()) << read.complaints.front();
}

// Out-of-range values are adjusted silently here. The seed 9007199254740993 is 2^53 + 1, which a
// double cannot hold, so a detour through floating point would show. The count 99999999999 does
// not fit in 32 bits and ends at 2147483647.
const Row GOOD_ROWS[] = {
	{"no_arguments",
	 {},
	 [](const TableOptions& o) {
		 // Equality alone would still hold if a default changed on both sides, so the lines below
		 // pin the values themselves.
		 EXPECT_EQ(o, TableOptions{});
		 EXPECT_FALSE(o.no_record);
		 // Minus one means the switch was not given; an unreadable value gives 0 instead, so the
		 // two stay distinct.
		 EXPECT_EQ(o.turn_seconds, -1.0);
		 EXPECT_EQ(o.leave_after, -1.0);
		 EXPECT_EQ(o.players, 0);
		 EXPECT_EQ(o.scenario_step, 1.5);
		 EXPECT_EQ(o.shot_frames, 90);
		 EXPECT_EQ(o.film_every, 3);
		 EXPECT_EQ(o.film_frames, 150);
		 EXPECT_FALSE(o.capture.has_value());
		 EXPECT_FALSE(o.play_again.has_value());
	 }},
	{"auto_alone_still_records",
	 {"--auto"},
	 [](const TableOptions& o) {
		 EXPECT_TRUE(o.auto_mode);
		 EXPECT_FALSE(o.no_record);
	 }},
	{"every_flag",
	 {"--auto", "--no-record", "--hide-bots", "--random-players", "--knockout", "--as-phone", "--open-history",
	  "--open-chain", "--open-kadi", "--open-knockout", "--open-dropped", "--open-left", "--open-ended"},
	 [](const TableOptions& o) {
		 // The loop does not say which flag failed. A new flag has to be added both to the
		 // arguments above and to this list.
		 for (bool flag : {o.auto_mode, o.no_record, o.hide_bots, o.random_players, o.knockout, o.as_phone,
		                   o.open_history, o.open_chain, o.open_kadi, o.open_knockout, o.open_dropped, o.open_left,
		                   o.open_ended}) {
			 EXPECT_TRUE(flag);
		 }
	 }},
	{"bots_two_seat_three", {"--bots", "2"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 3); }},
	{"bots_one_seat_two", {"--bots", "1"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 2); }},
	{"bots_win_over_players_after", {"--bots", "3", "--players", "2"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 4); }},
	{"bots_win_over_players_before", {"--players", "2", "--bots", "3"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 4); }},
	{"auto_with_bots_three",
	 {"--auto", "--bots", "3"},
	 [](const TableOptions& o) {
		 EXPECT_TRUE(o.auto_mode);
		 // The bots plus one more seat: 3 + 1 = 4, with --auto as without it.
		 EXPECT_EQ(o.players, 4);
	 }},
	{"players_not_clamped_while_reading", {"--players", "9"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 9); }},
	{"turn_seconds_and_leave_after",
	 {"--turn-seconds", "2", "--leave-after", "8"},
	 [](const TableOptions& o) {
		 EXPECT_EQ(o.turn_seconds, 2.0);
		 EXPECT_EQ(o.leave_after, 8.0);
	 }},
	{"capture_before_a_switch",
	 {"--capture", "--auto"},
	 [](const TableOptions& o) {
		 // A fatal assertion leaves only this lambda, which is enough to keep the dereference
		 // below from touching an empty optional.
		 ASSERT_TRUE(o.capture.has_value());
		 // Present but empty: --capture was given without a path, and the switch after it was not
		 // taken as one.
		 EXPECT_EQ(*o.capture, "");
		 EXPECT_TRUE(o.auto_mode);
	 }},
	{"capture_takes_its_path",
	 {"--capture", "runs/a.json", "--seed", "4"},
	 [](const TableOptions& o) {
		 // The fallback "?" differs from the expected text, so an absent capture fails here as
		 // well.
		 EXPECT_EQ(o.capture.value_or("?"), "runs/a.json");
		 EXPECT_EQ(o.seed, 4);
	 }},
	{"capture_last", {"--capture"}, [](const TableOptions& o) { EXPECT_EQ(o.capture.value_or("?"), ""); }},
	{"play_again_without_number", {"--play-again"}, [](const TableOptions& o) { EXPECT_EQ(o.play_again.value_or(0), -1.0); }},
	{"play_again_before_a_switch",
	 {"--play-again", "--auto"},
	 [](const TableOptions& o) {
		 EXPECT_EQ(o.play_again.value_or(0), -1.0);
		 EXPECT_TRUE(o.auto_mode);
	 }},
	{"play_again_with_number", {"--play-again", "2"}, [](const TableOptions& o) { EXPECT_EQ(o.play_again.value_or(0), 2.0); }},
	{"shot_path_is_also_a_switch",
	 {"--shot", "--auto"},
	 [](const TableOptions& o) {
		 // Unlike --capture, --shot takes the next argument whatever it looks like, and that
		 // argument still acts as a switch of its own.
		 EXPECT_EQ(o.shot, "--auto");
		 EXPECT_TRUE(o.auto_mode);
	 }},
	{"threshold_zero_raised_to_one", {"--threshold", "0"}, [](const TableOptions& o) { EXPECT_EQ(o.threshold, 1); }},
	{"film_every_zero_raised_to_one", {"--film-every", "0"}, [](const TableOptions& o) { EXPECT_EQ(o.film_every, 1); }},
	{"think_negative_raised_to_zero", {"--think", "-3"}, [](const TableOptions& o) { EXPECT_EQ(o.think, 0.0); }},
	{"reals_and_texts",
	 {"--think", "0.25", "--anim", "1.4", "--locale", "sw", "--scenario", "s.json", "--scenario-step", "0",
	  "--film", "f.png", "--film-frames", "12", "--film-after", "-4", "--shot-frames", "0"},
	 [](const TableOptions& o) {
		 EXPECT_EQ(o.think, 0.25);
		 EXPECT_EQ(o.anim, 1.4);
		 EXPECT_EQ(o.locale, "sw");
		 EXPECT_EQ(o.scenario, "s.json");
		 EXPECT_EQ(o.scenario_step, 0.0);
		 EXPECT_EQ(o.film, "f.png");
		 EXPECT_EQ(o.film_frames, 12);
		 // The -4 is raised to 0, while the zeros given for the scenario step and the shot frames
		 // are kept as they are.
		 EXPECT_EQ(o.film_after, 0);
		 EXPECT_EQ(o.shot_frames, 0);
	 }},
	{"later_value_wins", {"--seed", "3", "--seed", "-8"}, [](const TableOptions& o) { EXPECT_EQ(o.seed, -8); }},
	{"large_seed", {"--seed", "9007199254740993"}, [](const TableOptions& o) { EXPECT_EQ(o.seed, 9007199254740993LL); }},
	{"huge_count_saturates", {"--players", "99999999999"}, [](const TableOptions& o) { EXPECT_EQ(o.players, 2147483647); }},
	{"signs_and_blanks", {"--seed", " +12 ", "--think", "+1.5"}, [](const TableOptions& o) {
		 EXPECT_EQ(o.seed, 12);
		 EXPECT_EQ(o.think, 1.5);
	 }},
	{"other_screens_switches_are_left_alone",
	 {"--table", "--profile", "b", "--server", "h:1", "--host", "--auto"},
	 [](const TableOptions& o) { EXPECT_TRUE(o.auto_mode); }},
	{"a_lone_separator_and_words", {"--", "hello", "--auto"}, [](const TableOptions& o) { EXPECT_TRUE(o.auto_mode); }},
};
INSTANTIATE_TEST_SUITE_P(Table, SwitchTest, testing::ValuesIn(GOOD_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// Like Row, with the exact complaints expected. The list may be empty, as for a --locale value
// that merely looks like a switch.
struct BadRow {
	const char* name;
	Args args;
	std::function<void(const TableOptions&)> check;
	std::vector<std::string> complaints;
};

void PrintTo(const BadRow& row, std::ostream* out) { *out << row.name; }

class MalformedSwitchTest : public testing::TestWithParam<BadRow> {};

TEST_P(MalformedSwitchTest, IsNamedAndReadTheDocumentedWay) {
	const BadRow& row = GetParam();
	const OptionsRead read = read_options(row.args);
	row.check(read.options);
	// Compares the whole list, so a missing, extra, reordered or reworded complaint fails.
	EXPECT_EQ(read.complaints, row.complaints);
}

// An unreadable value is read as 0 and then still meets the switch's bounds: --threshold x
// complains of 0 but ends at 1.
const BadRow BAD_ROWS[] = {
	{"unknown_switch",
	 {"--fast", "--auto"},
	 [](const TableOptions& o) { EXPECT_TRUE(o.auto_mode); },
	 {"unknown switch --fast (ignored)"}},
	{"bots_before_a_switch_is_no_count",
	 {"--bots", "--auto"},
	 [](const TableOptions& o) {
		 // An unreadable bot count leaves the players at 0; no seat is added to make it 1.
		 EXPECT_EQ(o.players, 0);
		 EXPECT_TRUE(o.auto_mode);
	 },
	 {"--bots: \"--auto\" is not a whole number; read as 0"}},
	{"seed_not_a_number",
	 {"--seed", "abc"},
	 [](const TableOptions& o) { EXPECT_EQ(o.seed, 0); },
	 {"--seed: \"abc\" is not a whole number; read as 0, a random deal"}},
	{"seed_too_large",
	 {"--seed", "99999999999999999999"},
	 [](const TableOptions& o) { EXPECT_EQ(o.seed, 0); },
	 {"--seed: \"99999999999999999999\" does not fit in 64 bits; read as 0, a random deal"}},
	{"real_for_a_whole_number",
	 {"--players", "2.5"},
	 [](const TableOptions& o) { EXPECT_EQ(o.players, 0); },
	 {"--players: \"2.5\" is not a whole number; read as 0"}},
	{"threshold_unreadable_raised_to_one",
	 {"--threshold", "x"},
	 [](const TableOptions& o) { EXPECT_EQ(o.threshold, 1); },
	 {"--threshold: \"x\" is not a whole number; read as 0"}},
	{"think_not_finite",
	 {"--think", "nan", "--anim", "inf"},
	 [](const TableOptions& o) {
		 // The C library's strtod accepts both "nan" and "inf", so reading has to reject them
		 // separately.
		 EXPECT_EQ(o.think, 0.0);
		 EXPECT_EQ(o.anim, 0.0);
	 },
	 {"--think: \"nan\" is not a number; read as 0", "--anim: \"inf\" is not a number; read as 0"}},
	{"hex_and_empty",
	 {"--leave-after", "0x10", "--turn-seconds", ""},
	 [](const TableOptions& o) {
		 // Hexadecimal is refused, not read as 16, and the result is 0 and not the unset -1.
		 EXPECT_EQ(o.leave_after, 0.0);
		 EXPECT_EQ(o.turn_seconds, 0.0);
	 },
	 {"--leave-after: \"0x10\" is not a number; read as 0", "--turn-seconds: \"\" is not a number; read as 0"}},
	{"play_again_unreadable",
	 {"--play-again", "soon"},
	 [](const TableOptions& o) { EXPECT_EQ(o.play_again.value_or(-5), 0.0); },
	 {"--play-again: \"soon\" is not a number; read as 0"}},
	{"valued_switch_last",
	 {"--auto", "--seed"},
	 [](const TableOptions& o) {
		 EXPECT_TRUE(o.auto_mode);
		 // Zero is also what an unreadable seed gives, so only the complaint tells the two cases
		 // apart.
		 EXPECT_EQ(o.seed, 0);
	 },
	 {"--seed needs a value (ignored)"}},
	{"value_looking_like_a_switch_is_not_unknown",
	 {"--locale", "--xx"},
	 [](const TableOptions& o) { EXPECT_EQ(o.locale, "--xx"); },
	 {}},
	{"odd_bytes",
	 {std::string("--seed\0x", 8), std::string("\xff\xfe", 2), "--think", std::string("1\0", 2)},
	 [](const TableOptions& o) {
		 // The explicit string lengths keep the NUL bytes. Without them the first argument would
		 // shrink to a plain --seed and take the next one as its value. The two odd bytes do not
		 // start with dashes and pass without complaint.
		 EXPECT_EQ(o.seed, 0);
		 EXPECT_EQ(o.think, 0.0);
	 },
	 {"unknown switch --seed\\x00x (ignored)", "--think: \"1\\x00\" is not a number; read as 0"}},
};
INSTANTIATE_TEST_SUITE_P(Table, MalformedSwitchTest, testing::ValuesIn(BAD_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// parse_options returns the options alone, so its complaints can be checked only through the error
// stream, one prefixed line each in argument order.
TEST(ParseOptionsTest, NamesEveryComplaintOnTheErrorStream) {
	// Has to start before the call, since only what is written between here and GetCapturedStderr
	// is collected.
	testing::internal::CaptureStderr();
	const TableOptions options = parse_options({"--nope", "--seed", "x", "--auto"});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(options.auto_mode);
	EXPECT_EQ(err,
	          "[table] unknown switch --nope (ignored)\n"
	          "[table] --seed: \"x\" is not a whole number; read as 0, a random deal\n");
}

}  // namespace
}  // namespace kadi
