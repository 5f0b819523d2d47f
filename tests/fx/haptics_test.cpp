#include "fx/haptics.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meta/settings.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/scratch_folder.h"

namespace kadi {
namespace {

// One pulse as the device felt it: when (ms on the clock), how long, how strong.
struct Felt {
	std::int64_t at_ms = 0;
	int duration_ms = 0;
	double amplitude = 0.0;

	bool operator==(const Felt& other) const {
		return at_ms == other.at_ms && duration_ms == other.duration_ms &&
		       std::fabs(amplitude - other.amplitude) < 1e-9;
	}
};

void PrintTo(const Felt& f, std::ostream* out) {
	*out << "{t=" << f.at_ms << " " << f.duration_ms << "ms a=" << f.amplitude << "}";
}

class RecordingSink final : public HapticSink {
public:
	void vibrate(int duration_ms, double amplitude) override {
		felt.push_back(Felt{monotonic_ms(), duration_ms, amplitude});
	}
	std::vector<Felt> felt;
};

void set_haptics_setting(bool on) {
	SettingsStore::data()["haptics"] = on;
}

// The default settings in memory, a fresh haptic state, pulses recorded, time on a hand-driven
// clock that starts at 0.
class HapticsTest : public testing::Test {
protected:
	void SetUp() override {
		SettingsStore::set_path("");
		SettingsStore::data() = SettingsStore::_defaults();
		Haptics::reset();
		Haptics::set_sink(&sink);
	}
	void TearDown() override {
		Haptics::set_sink(nullptr);
		Haptics::reset();
		SettingsStore::data() = Json();
		SettingsStore::set_path("");
	}

	test::ScratchFolder user;
	ManualClock clock;
	ScopedClockSource clock_guard{clock};
	RecordingSink sink;
};

// --- the patterns ---

TEST_F(HapticsTest, EveryPatternPlaysItsPulsesAtTheirDelays) {
	struct Row {
		std::string_view name;
		std::vector<Felt> felt;  // at_ms from the start of the pattern
	};
	const std::vector<Row> rows = {
		{"tap", {{0, 10, 0.28}}},
		{"pick", {{0, 12, 0.34}}},
		{"hold", {{0, 18, 0.42}}},
		{"nope", {{0, 7, 0.18}, {70, 7, 0.18}}},
		{"riffle", {{0, 6, 0.2}, {50, 6, 0.2}, {100, 6, 0.2}, {150, 8, 0.24}}},
		{"deal", {{0, 8, 0.2}}},
		{"draw", {{0, 10, 0.28}}},
		{"eat", {{0, 18, 0.5}}},
		{"land", {{0, 12, 0.36}}},
		{"chain", {{0, 15, 0.48}}},
		{"your_turn", {{0, 25, 0.42}, {90, 25, 0.42}}},
		{"stacked", {{0, 25, 0.58}}},
		{"skipped", {{0, 14, 0.36}, {80, 14, 0.36}}},
		{"blocked", {{0, 35, 0.58}}},
		{"arm", {{0, 8, 0.22}}},
		{"shout", {{0, 12, 0.3}}},
		{"bluff", {{0, 16, 0.55}, {100, 10, 0.25}}},
		{"countdown", {{0, 14, 0.4}}},
		{"called", {{0, 40, 0.58}}},
		{"caught", {{0, 70, 0.7}}},
		{"win", {{0, 30, 0.6}, {120, 30, 0.6}, {260, 90, 0.8}}},
		{"round_over", {{0, 40, 0.4}}},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(std::string(row.name));
		sink.felt.clear();
		const std::int64_t start = clock.now_ms();
		Haptics::play(row.name);
		clock.advance(1000);
		std::vector<Felt> relative = sink.felt;
		for (Felt& f : relative) {
			f.at_ms -= start;
		}
		EXPECT_EQ(relative, row.felt);
	}
}

TEST_F(HapticsTest, AnUnknownPatternDoesNothing) {
	for (const std::string_view name : {"no_such_feel", "", "TAP", "tap "}) {
		Haptics::play(name);
	}
	EXPECT_TRUE(sink.felt.empty());
	EXPECT_EQ(clock.pending_timers(), 0u);
}

TEST_F(HapticsTest, ALaterPulseWaitsForItsTimer) {
	Haptics::play("your_turn");
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 25, 0.42}}));
	EXPECT_EQ(clock.pending_timers(), 1u);
	clock.advance(89);
	EXPECT_EQ(sink.felt.size(), 1u);
	clock.advance(1);
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 25, 0.42}, {90, 25, 0.42}}));
}

TEST_F(HapticsTest, ResetDropsThePulsesStillWaiting) {
	Haptics::play("win");
	clock.advance(50);
	Haptics::reset();
	clock.advance(1000);
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 30, 0.6}}));
}

TEST_F(HapticsTest, ResetForgetsTheLastPulse) {
	Haptics::pulse(10, 0.3);
	Haptics::reset();
	Haptics::pulse(10, 0.3);  // the same instant and strength, but nothing to merge into now
	EXPECT_EQ(sink.felt.size(), 2u);
}

// --- merging near-simultaneous pulses ---

TEST_F(HapticsTest, FiveDealsInOneInstantAreFeltAsOneTap) {
	for (int i = 0; i < 5; ++i) {
		Haptics::play("deal");
	}
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 8, 0.2}}));
}

TEST_F(HapticsTest, AClearlyStrongerBlowGetsThroughAtOnce) {
	Haptics::play("deal");
	Haptics::thud(1.0);  // 0.85 is more than 0.1 above 0.2
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 8, 0.2}, {0, 60, 0.85}}));
}

TEST_F(HapticsTest, APulseWithinTheGapPassesOnlyWhenMoreThanATenthStronger) {
	struct Row {
		std::int64_t gap_ms;
		double first;
		double second;
		bool passes;
	};
	const Row rows[] = {
		{44, 0.3, 0.4, false},   // 0.1 higher, 44 ms after
		{45, 0.3, 0.4, true},    // the same at 45 ms
		{44, 0.3, 0.41, true},   // more than 0.1 higher
		{0, 0.2, 0.3, false},    // 0.1 is not more than 0.1
		{0, 0.7, 0.8, false},
		{30, 0.5, 0.2, false},   // weaker
		{44, 0.5, 0.5, false},
		{45, 0.5, 0.2, true},    // outside the gap anything goes
		{1000, 0.5, 0.5, true},
		{10, 0.2, -1.0, false},  // the device's default strength counts as -1
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(testing::Message() << row.gap_ms << " ms, " << row.first << " then " << row.second);
		Haptics::reset();
		sink.felt.clear();
		Haptics::pulse(10, row.first);
		clock.advance(row.gap_ms);
		Haptics::pulse(12, row.second);
		ASSERT_EQ(sink.felt.size(), row.passes ? 2u : 1u);
		if (row.passes) {
			EXPECT_EQ(sink.felt[1], (Felt{sink.felt[0].at_ms + row.gap_ms, 12, row.second}));
		}
	}
}

TEST_F(HapticsTest, ADroppedPulseChangesNothing) {
	Haptics::pulse(10, 0.3);  // t=0, let through
	clock.advance(30);
	Haptics::pulse(10, 0.3);  // t=30, dropped: the gap still counts from t=0
	clock.advance(15);
	Haptics::pulse(10, 0.3);  // t=45, let through
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 10, 0.3}, {45, 10, 0.3}}));
}

TEST_F(HapticsTest, APulseLetThroughBecomesTheOneToBeat) {
	Haptics::pulse(10, 0.3);  // t=0
	clock.advance(10);
	Haptics::pulse(10, 0.45);  // stronger by 0.15: through, and now the mark
	clock.advance(10);
	Haptics::pulse(10, 0.5);  // 0.05 above 0.45, 10 ms after it: dropped
	clock.advance(40);
	Haptics::pulse(10, 0.3);  // 50 ms after t=10: through
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 10, 0.3}, {10, 10, 0.45}, {60, 10, 0.3}}));
}

// --- thud and pulse ---

TEST_F(HapticsTest, AThudGrowsWithItsWeight) {
	struct Row {
		double weight;
		int duration_ms;
		double amplitude;
	};
	const Row rows[] = {
		{0.0, 16, 0.4},
		{0.2, 24, 0.49},  // 16 + 8.8, whole part
		{0.5, 38, 0.625},
		{1.0, 60, 0.85},
		{-3.0, 16, 0.4},
		{7.0, 60, 0.85},
		{std::numeric_limits<double>::quiet_NaN(), 16, 0.4},
		{std::numeric_limits<double>::infinity(), 60, 0.85},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.weight);
		Haptics::reset();
		sink.felt.clear();
		Haptics::thud(row.weight);
		EXPECT_EQ(sink.felt, (std::vector<Felt>{{clock.now_ms(), row.duration_ms, row.amplitude}}));
	}
}

TEST_F(HapticsTest, APulseWithoutAStrengthAsksForTheDevicesDefault) {
	Haptics::pulse(20);
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 20, -1.0}}));
}

// --- the setting ---

TEST_F(HapticsTest, WithTheSettingOffNothingIsFelt) {
	set_haptics_setting(false);
	Haptics::play("win");
	Haptics::thud(1.0);
	Haptics::pulse(20, 0.5);
	EXPECT_EQ(clock.pending_timers(), 0u);
	clock.advance(1000);
	EXPECT_TRUE(sink.felt.empty());
}

TEST_F(HapticsTest, TurningTheSettingOffSilencesPulsesAlreadyWaiting) {
	Haptics::play("win");
	set_haptics_setting(false);
	clock.advance(1000);
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 30, 0.6}}));

	// Back on, the next pattern plays whole.
	set_haptics_setting(true);
	Haptics::play("nope");
	clock.advance(1000);
	EXPECT_EQ(sink.felt.size(), 3u);
}

TEST_F(HapticsTest, TheSettingIsReadOnEveryPulse) {
	Haptics::play("riffle");  // pulses at 0, 50, 100 and 150 ms
	clock.advance(60);
	set_haptics_setting(false);
	clock.advance(50);  // the pulse at 100 ms falls while off
	set_haptics_setting(true);
	clock.advance(50);
	EXPECT_EQ(sink.felt, (std::vector<Felt>{{0, 6, 0.2}, {50, 6, 0.2}, {150, 8, 0.24}}));
}

// --- without a main loop ---

TEST(HapticsWithoutAMainLoop, TheFirstPulseIsFeltAndTheRestAreDropped) {
	// The real clock runs no timers without a Qt application, and none exists in this program.
	test::ScratchFolder user;
	SettingsStore::set_path("");
	SettingsStore::data() = SettingsStore::_defaults();
	RecordingSink sink;
	Haptics::reset();
	Haptics::set_sink(&sink);
	Haptics::play("win");
	Haptics::set_sink(nullptr);
	Haptics::reset();
	SettingsStore::data() = Json();
	ASSERT_EQ(sink.felt.size(), 1u);
	EXPECT_EQ(sink.felt[0].duration_ms, 30);
}

TEST(HapticsWithoutAMainLoop, TheDeviceTakesPulsesWhenNoSinkIsSet) {
	test::ScratchFolder user;
	SettingsStore::set_path("");
	SettingsStore::data() = SettingsStore::_defaults();
	Haptics::reset();
	Haptics::set_sink(nullptr);
	// This machine has no vibrator: the pulses end at the device, harmlessly.
	Haptics::play("tap");
	Haptics::thud(0.5);
	Haptics::pulse(5);
	Haptics::reset();
	SettingsStore::data() = Json();
	SUCCEED();
}

}  // namespace
}  // namespace kadi
