/*
 * Checks the animation timing table at three levels: its built-in defaults, the reading of a JSON
 * document into it, and loading from a path. The reading tests call timing_from_json directly and
 * compare the whole table, along with the names it refused or floored. The loading tests put a
 * file in a scratch folder, capture stderr around load_animation_timing and judge both table and
 * log.
 */
#include "fx/animation_timing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/paths.h"
#include "platform/scratch_folder.h"

namespace kadi {
namespace {

void write(const std::filesystem::path& path, const std::string& text) {
	// The stream closes when this function returns, so the text is written out before a caller
	// loads the file.
	std::ofstream out(path, std::ios::binary);
	out << text;
}

TEST(AnimationTiming, DefaultsAreTheTableOfTheGame) {
	const AnimationTiming t;
	// Pinned by hand: adding or removing a named field fails here until the number follows.
	EXPECT_EQ(AnimationTiming::field_names().size(), 49u);
	// One field from each group, and the factor.
	EXPECT_DOUBLE_EQ(t.deal_flight, 0.3);
	EXPECT_DOUBLE_EQ(t.winning_flight_scale, 1.5);
	EXPECT_DOUBLE_EQ(t.arrival_settle, 0.14);
	EXPECT_DOUBLE_EQ(t.heap_step, 0.24);
	EXPECT_DOUBLE_EQ(t.penalty_draw_joker, 0.46);
	EXPECT_DOUBLE_EQ(t.penalty_ping_interval, 2.4);
	EXPECT_DOUBLE_EQ(t.particle_cleanup_delay, 0.2);
	// Asserted, not expected, because the next line dereferences the pointer.
	ASSERT_NE(t.field("shake_step"), nullptr);
	EXPECT_DOUBLE_EQ(*t.field("shake_step"), 0.032);
	EXPECT_EQ(t.field("no_such_field"), nullptr);
}

TEST(AnimationTiming, ShippedFileSetsEveryFieldCleanly) {
	const JsonRead file = read_json_file(data_dir() / std::string(AnimationTiming::FILE));
	ASSERT_EQ(file.status, JsonFileStatus::OK);
	const TimingRead read = timing_from_json(file.value);
	EXPECT_TRUE(read.is_clean()) << read.complaint();
	for (std::string_view name : AnimationTiming::field_names()) {
		EXPECT_TRUE(file.value.contains(name)) << name;
	}
	// With every name found above, equal sizes rule out extra keys, which is_clean() would let
	// pass.
	EXPECT_EQ(file.value.size(), AnimationTiming::field_names().size());
}

TEST(AnimationTiming, FileSettingSomeFieldsLeavesTheOthersAtTheirDefaults) {
	// A zero duration is accepted here, and an unknown key does not make the read unclean.
	const TimingRead read = timing_from_json(Json{{"deal_flight", 0.5}, {"heap_step", 0}, {"unknown", 3}});
	EXPECT_TRUE(read.is_clean()) << read.complaint();
	AnimationTiming expected;
	expected.deal_flight = 0.5;
	expected.heap_step = 0.0;
	EXPECT_EQ(read.timing, expected);
}

TEST(AnimationTiming, BadEntriesFallBackOneByOne) {
	const Json document = {{"deal_flight", "fast"},  {"play_flight", -0.1}, {"draw_flight", true},
	                       {"flash_in", nullptr},     {"flash_out", Json::array({1})}, {"sticker_hold", 2.0},
	                       {"penalty_ping_interval", 0}};
	const TimingRead read = timing_from_json(document);
	AnimationTiming expected;
	expected.sticker_hold = 2.0;
	// An interval of 0 would ping without end: it is raised to its floor.
	expected.penalty_ping_interval = AnimationTiming::MIN_PING_INTERVAL;
	EXPECT_EQ(read.timing, expected);
	// The vectors compare in order, so the names must also come in this sequence.
	EXPECT_EQ(read.refused, (std::vector<std::string>{"deal_flight", "play_flight", "draw_flight", "flash_in",
	                                                  "flash_out"}));
	EXPECT_EQ(read.floored, (std::vector<std::string>{"penalty_ping_interval"}));
}

struct BadFile {
	const char* name;
	const char* text;  // nullptr: no file; "<dir>": a folder in its place
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadFile's namespace.
void PrintTo(const BadFile& row, std::ostream* out) { *out << row.name; }

class AnimationTimingFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(AnimationTimingFile, FallsBackToTheDefaultsWithOneLogLine) {
	test::ScratchFolder folder;
	const auto path = folder.path() / "animation_timing.json";
	const BadFile& row = GetParam();
	// Null is tested first because a std::string cannot be built from nullptr; such a row leaves
	// the path absent.
	if (row.text != nullptr && std::string(row.text) == "<dir>") {
		std::filesystem::create_directory(path);
	} else if (row.text != nullptr) {
		write(path, row.text);
	}
	::testing::internal::CaptureStderr();
	const AnimationTiming timing = load_animation_timing(path);
	const std::string log = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(timing, AnimationTiming{});
	// The all_wrong row has two bad entries, yet they must share one line.
	EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
	// Searching backwards from position 0 can match only at the start, so this is a prefix test.
	EXPECT_EQ(log.rfind("[fx] ", 0), 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationTimingFile,
                         ::testing::Values(BadFile{"missing", nullptr}, BadFile{"folder", "<dir>"},
                                           BadFile{"empty", ""}, BadFile{"not_json", "{deal_flight: 1"},
                                           BadFile{"array", "[0.3, 0.4]"}, BadFile{"number", "0.3"},
                                           BadFile{"all_wrong", R"({"deal_flight": "x", "play_flight": -1})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimationTiming, CleanFileLogsNothing) {
	test::ScratchFolder folder;
	const auto path = folder.path() / "animation_timing.json";
	write(path, R"({"deal_flight": 0.25})");
	::testing::internal::CaptureStderr();
	const AnimationTiming timing = load_animation_timing(path);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
	EXPECT_DOUBLE_EQ(timing.deal_flight, 0.25);
	// The file leaves this field out, so it keeps its default.
	EXPECT_DOUBLE_EQ(timing.play_flight, 0.36);
}

}  // namespace
}  // namespace kadi
