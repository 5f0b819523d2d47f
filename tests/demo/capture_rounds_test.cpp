/*
 * Plays seeded bot games with round keeping turned on, then builds the notation record twice from
 * one outcome: once with its kept rounds and once with them emptied. The two records must be
 * equal. Each table row sets the seats, rules and action cap, and the test body runs that row for
 * three seeds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace kadi {
namespace {

// A captured run keeps its rounds' states so its record needs no replay of the log; the record must
// be the one the replay road gives for the same outcome, also for runs cut short.
struct RoundsCase {
	const char* name;
	int seats;
	bool match;
	bool knockout;
	int max_actions;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundsCase.
void PrintTo(const RoundsCase& c, std::ostream* out) { *out << c.name; }

class CaptureRoundsTest : public ::testing::TestWithParam<RoundsCase> {};

TEST_P(CaptureRoundsTest, KeptRoundsGiveTheReplayedRecord) {
	const RoundsCase& c = GetParam();
	HouseRules rules;
	rules.knockout = c.knockout;
	for (const std::int64_t seed : {7, 2026, 31337}) {
		MatchRunner::Players players;
		std::vector<std::string> names;
		std::vector<std::string> styles;
		for (int s = 0; s < c.seats; ++s) {
			names.push_back("Bot " + std::to_string(s));
			styles.push_back("steady");
			players.push_back(std::make_shared<Bot>(names.back()));
		}
		const std::string_view mode = c.match ? capture_modes::MATCH : capture_modes::ROUND;
		const MatchRunner::Outcome kept = c.match ? MatchRunner::play_match(players, seed, rules, c.max_actions, true)
		                                          : MatchRunner::play_round(players, seed, rules, c.max_actions, true);
		// With no kept rounds, both calls below would get the same input and the comparison would
		// prove nothing.
		ASSERT_FALSE(kept.rounds.starts.empty());
		MatchRunner::Outcome replayed = kept;
		// Only the rounds are cleared, so a difference between the records can come from nothing
		// else in the outcome.
		replayed.rounds = {};
		EXPECT_EQ(Notation::from_outcome(kept, seed, names, styles, rules, mode),
		          Notation::from_outcome(replayed, seed, names, styles, rules, mode))
			<< c.name << ", seed " << seed;
	}
}

INSTANTIATE_TEST_SUITE_P(Runs, CaptureRoundsTest,
                         ::testing::Values(RoundsCase{"round", 4, false, false, MatchRunner::MAX_ACTIONS},
                                           RoundsCase{"match", 4, true, false, MatchRunner::MAX_ACTIONS},
                                           RoundsCase{"knockout match", 3, true, true, MatchRunner::MAX_ACTIONS},
                                           RoundsCase{"round cut by the action cap", 2, false, false, 15},
                                           RoundsCase{"match cut by the action cap", 4, true, false, 40}),
                         [](const ::testing::TestParamInfo<RoundsCase>& info) {
	                         // GoogleTest allows no spaces in a parameter's name, so "knockout
	                         // match" becomes "knockout_match". Names must still differ after this
	                         // change.
	                         std::string name = info.param.name;
	                         for (char& ch : name) {
		                         if (ch == ' ') {
			                         ch = '_';
		                         }
	                         }
	                         return name;
                         });

}  // namespace
}  // namespace kadi
