// The self-play tool's switches as read from the command line.
#include <gtest/gtest.h>

#include "demo/play_bots.h"

namespace kadi_test {
namespace {

using kadi::parse_play_bots_arguments;

TEST(PlayBotsArguments, DefaultsWithoutSwitches) {
	// The list holds the switches alone, with no program name in front.
	const auto options = parse_play_bots_arguments({});
	EXPECT_EQ(options.players, 4);
	EXPECT_EQ(options.seed, 2026);
	EXPECT_EQ(options.games, 1);
	EXPECT_FALSE(options.match || options.random_players || options.quiet || options.capture);
	EXPECT_FALSE(options.locale || options.log || options.capture_path);
}

TEST(PlayBotsArguments, ValuesTakeTheNextArgument) {
	// "-17" is taken as the seed's value despite its dash, and "stray", which belongs to no
	// switch, is passed over without disturbing the "--capture" after it.
	const auto options = parse_play_bots_arguments({"--players", "3", "--seed", "-17", "--games", "12", "--match",
	                                                "--random-players", "--quiet", "--locale", "sw", "--log", "l.json",
	                                                "stray", "--capture", "c.json"});
	EXPECT_EQ(options.players, 3);
	EXPECT_EQ(options.seed, -17);
	EXPECT_EQ(options.games, 12);
	EXPECT_TRUE(options.match && options.random_players && options.quiet && options.capture);
	EXPECT_EQ(options.locale, "sw");
	EXPECT_EQ(options.log, "l.json");
	EXPECT_EQ(options.capture_path, "c.json");
}

TEST(PlayBotsArguments, OddValuesReadAsZeroAndMissingOnesKeepTheDefault) {
	EXPECT_EQ(parse_play_bots_arguments({"--seed", "abc"}).seed, 0);
	// The fraction is dropped, while 1e400, too large for a double, gives 0 and a whole number
	// past the 64-bit range stops at its maximum.
	EXPECT_EQ(parse_play_bots_arguments({"--games", "2.9"}).games, 2);
	EXPECT_EQ(parse_play_bots_arguments({"--games", "1e400"}).games, 0);
	EXPECT_EQ(parse_play_bots_arguments({"--seed", "99999999999999999999"}).seed, INT64_MAX);
	EXPECT_EQ(parse_play_bots_arguments({"--seed"}).seed, 2026);
	// "--quiet" is used up as the value and, not being a number, reads as 0 instead of leaving the
	// default 4.
	EXPECT_EQ(parse_play_bots_arguments({"--players", "--quiet"}).players, 0);  // the value is always the next one
}

TEST(PlayBotsArguments, ACaptureTakesAPathOnlyWhenOneFollows) {
	const auto bare = parse_play_bots_arguments({"--capture", "--quiet"});
	EXPECT_TRUE(bare.capture);
	EXPECT_FALSE(bare.capture_path);
	// Shows that "--quiet" was left in place to be read as a switch of its own, unlike after
	// "--players".
	EXPECT_TRUE(bare.quiet);
	const auto last = parse_play_bots_arguments({"--capture"});
	EXPECT_TRUE(last.capture);
	EXPECT_FALSE(last.capture_path);
}

}  // namespace
}  // namespace kadi_test
