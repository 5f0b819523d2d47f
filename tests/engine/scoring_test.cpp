// Awarding a round: points left in hand, the classic match end and knockout eliminations.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Events;
using kadi::Phase;
using Types = std::vector<std::string>;

// Seat 0 goes out with a called 7H; the others keep the cards given.
KadiEngine::Result award(const Codes& seat1, const Codes& seat2, std::array<int, 3> before,
                         const HouseRules& rules = HouseRules{}) {
	GameState s = TableFixture::build({{"7H"}, seat1, seat2}, "5H", rules);
	// With the call already on record the finish is awarded within the same move. Without it the
	// play would first leave the other seats a chance to catch, as
	// ACatchWindowAwardGoesThroughScoringToo shows.
	s.kadi_called[0] = true;
	s.kadi_grace[0] = 1;
	// These are the totals carried in from earlier rounds. A test picks them so that one small
	// hand pushes a seat just under, onto or over the threshold.
	for (std::size_t i = 0; i < 3; ++i) {
		s.scores[i] = before[i];
	}
	return must_apply(s, 0, play({"7H"}));
}

// Reads the first three seats, which fits the tables built by award(). The four-seat test compares
// the totals in the event instead.
std::vector<int> totals(const GameState& s) { return {s.scores[0], s.scores[1], s.scores[2]}; }

TEST(ScoringTest, PointsLeftInHandAreBanked) {
	const auto r = award({"AH", "JOK1"}, {"5D"}, {0, 0, 0});
	EXPECT_EQ(types(r.events), (Types{"card_played", "round_won", "round_scored"}));
	const Json& scored = r.events[2];
	EXPECT_EQ(keys_of(scored), (std::vector<std::string>{"seq", "type", "round", "totals"}));
	// The ace counts 15 and the joker 20, which makes 35 for seat 1; the 5D counts its face value.
	// The totals match the round because every seat started at zero.
	EXPECT_EQ(scored["round"], json_ints({0, 35, 5}));
	EXPECT_EQ(scored["totals"], json_ints({0, 35, 5}));
	EXPECT_EQ(totals(r.state), (std::vector<int>{0, 35, 5}));
	EXPECT_EQ(r.state.phase, Phase::ROUND_OVER);
	EXPECT_EQ(r.state.winner, 0);
	EXPECT_TRUE(r.state.penalty_finishers.empty());
}

TEST(ScoringTest, TheHighestTotalAtTheThresholdLosesTheMatch) {
	const auto over = award({"AH", "JOK1"}, {"5D"}, {0, 90, 0});
	EXPECT_EQ(over.state.phase, Phase::MATCH_OVER);
	EXPECT_EQ(types(over.events), (Types{"card_played", "round_won", "round_scored", "match_over"}));
	const Json& end = over.events[3];
	EXPECT_EQ(keys_of(end), (std::vector<std::string>{"seq", "type", "player", "totals"}));
	EXPECT_EQ(end["player"], 1);
	EXPECT_EQ(end["totals"], json_ints({0, 125, 5}));

	// Two seats cross together: 95 + 35 = 130 and 95 + 5 + 10 + 9 = 119. One loser is named, the
	// seat with the higher total.
	const auto both = award({"AH", "JOK1"}, {"5D", "TH", "9S"}, {0, 95, 95});
	EXPECT_EQ(totals(both.state), (std::vector<int>{0, 130, 119}));
	EXPECT_EQ(find(both.events, Events::MATCH_OVER)["player"], 1);

	// A lone ace brings seat 1 to 80 + 15 = 95, which still leaves the match open under the
	// default rules.
	const auto under = award({"AH"}, {"5D"}, {0, 80, 0});
	EXPECT_EQ(totals(under.state), (std::vector<int>{0, 95, 5}));
	EXPECT_EQ(under.state.phase, Phase::ROUND_OVER);
	EXPECT_FALSE(has(under.events, Events::MATCH_OVER));
}

TEST(ScoringTest, ATotalExactlyAtTheThresholdCountsAndTiesBlameTheLowerSeat) {
	// Seat 1 reaches 90 + 10 and seat 2 reaches 95 + 5, so both stand at exactly 100. That is
	// enough to end the match, and the equal totals are settled against the lower seat number.
	const auto tie = award({"TH"}, {"5D"}, {0, 90, 95});
	EXPECT_EQ(totals(tie.state), (std::vector<int>{0, 100, 100}));
	EXPECT_EQ(tie.state.phase, Phase::MATCH_OVER);
	EXPECT_EQ(find(tie.events, Events::MATCH_OVER)["player"], 1);

	HouseRules low;
	low.match_score_threshold = 20;
	// The threshold is 20 here: hands worth 15 and 4 stay below it, while the 35 of the next award
	// crosses it.
	EXPECT_EQ(award({"AH"}, {"4D"}, {0, 0, 0}, low).state.phase, Phase::ROUND_OVER);
	const auto ends = award({"AH", "JOK1"}, {"4D"}, {0, 0, 0}, low);
	EXPECT_EQ(ends.state.phase, Phase::MATCH_OVER);
	EXPECT_EQ(find(ends.events, Events::MATCH_OVER)["player"], 1);
	EXPECT_EQ(award({"3D"}, {"9C", "8C"}, {17, 0, 0}, low).state.phase, Phase::ROUND_OVER);  // 17 + 0, 3, 17
	// Seat 2 lands exactly on the threshold with 3 + 9 + 8 = 20.
	const auto exact = award({"3D"}, {"9C", "8C"}, {0, 0, 3}, low);
	EXPECT_EQ(totals(exact.state), (std::vector<int>{0, 3, 20}));
	EXPECT_EQ(find(exact.events, Events::MATCH_OVER)["player"], 2);
}

TEST(ScoringTest, TotalsNeverFallAndTheWinnerBanksNothing) {
	// The winner keeps the 40 it came with and adds nothing, while the others go from 10 to 12 and
	// from 12 to 15.
	const auto r = award({"2C"}, {"3D"}, {40, 10, 12});
	EXPECT_EQ(totals(r.state), (std::vector<int>{40, 12, 15}));
	EXPECT_EQ(r.events[2]["round"], json_ints({0, 2, 3}));
}

HouseRules knockout(int threshold = 20) {
	HouseRules r;
	r.knockout = true;
	r.match_score_threshold = threshold;
	return r;
}

TEST(KnockoutTest, SeatsOverTheThresholdLeaveHighestFirst) {
	// After the award all three seats stand at 20 or more: 40, 20 + 5 and 90 + 9. Seats leave from
	// the highest total down until one is left, so seat 1 survives with 25 although it is over the
	// threshold too.
	const auto r = award({"5D"}, {"9S"}, {40, 20, 90}, knockout());
	EXPECT_EQ(totals(r.state), (std::vector<int>{40, 25, 99}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "round_won", "round_scored", "player_eliminated",
	                                  "player_eliminated", "match_over"}));
	const Json& first = r.events[3];
	EXPECT_EQ(keys_of(first), (std::vector<std::string>{"seq", "type", "player", "score", "remaining", "totals"}));
	EXPECT_EQ(first["player"], 2);
	EXPECT_EQ(first["score"], 99);
	EXPECT_EQ(first["remaining"], 2);
	EXPECT_EQ(first["totals"], json_ints({40, 25, 99}));
	// Winning the round is no protection: seat 0 goes out on the 40 points it brought along.
	EXPECT_EQ(r.events[4]["player"], 0);
	EXPECT_EQ(r.events[4]["remaining"], 1);
	const Json& end = r.events[5];
	EXPECT_EQ(keys_of(end), (std::vector<std::string>{"seq", "type", "player", "knockout", "totals"}));
	EXPECT_EQ(end["player"], 1);
	EXPECT_EQ(end["knockout"], true);
	EXPECT_EQ(r.state.phase, Phase::MATCH_OVER);
	EXPECT_TRUE(r.state.eliminated[0]);
	EXPECT_FALSE(r.state.eliminated[1]);
	EXPECT_TRUE(r.state.eliminated[2]);
}

TEST(KnockoutTest, OneSeatOutAndTheMatchGoesOn) {
	const auto r = award({"5D"}, {"9S"}, {0, 0, 15}, knockout());
	EXPECT_EQ(totals(r.state), (std::vector<int>{0, 5, 24}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "round_won", "round_scored", "player_eliminated"}));
	EXPECT_EQ(r.events[3]["player"], 2);
	EXPECT_EQ(r.events[3]["remaining"], 2);
	// Two seats are still in, so the round ends without ending the match.
	EXPECT_EQ(r.state.phase, Phase::ROUND_OVER);
	EXPECT_TRUE(r.state.eliminated[2]);
}

TEST(KnockoutTest, WhenAllCrossTogetherTheLowestAndThenTheLaterSeatSurvives) {
	// All three meet at 30 (30 + 0, 25 + 5, 20 + 10). Equal totals leave in seat order, which
	// makes the last seat the survivor.
	const auto tie = award({"5D"}, {"TH"}, {30, 25, 20}, knockout());
	EXPECT_EQ(totals(tie.state), (std::vector<int>{30, 30, 30}));
	EXPECT_EQ(tie.events[3]["player"], 0);
	EXPECT_EQ(tie.events[4]["player"], 1);
	EXPECT_EQ(find(tie.events, Events::MATCH_OVER)["player"], 2);

	// The totals become 50, 20 and 40. Seat 1 sits exactly on the threshold but is the lowest, so
	// the other two leave before it.
	const auto lowest = award({"5D"}, {"TH"}, {50, 15, 30}, knockout());
	EXPECT_EQ(totals(lowest.state), (std::vector<int>{50, 20, 40}));
	EXPECT_EQ(lowest.events[3]["player"], 0);
	EXPECT_EQ(lowest.events[4]["player"], 2);
	EXPECT_EQ(count_of(lowest.events, Events::PLAYER_ELIMINATED), 2);
	EXPECT_EQ(find(lowest.events, Events::MATCH_OVER)["player"], 1);
}

TEST(KnockoutTest, AnEliminatedSeatBanksNothingAndIsNotOutTwice) {
	GameState s = TableFixture::build({{"7H"}, {}, {"9S"}, {"4D"}}, "5H", knockout(50));
	// Seat 1 is out before the round starts, with an empty hand and 60 points against a threshold
	// of 50. Its total must stay in the list without causing a second elimination. The others end
	// at 10, 39 and 49, all short of the threshold.
	s.eliminated[1] = true;
	s.scores = {10, 60, 30, 45};
	s.kadi_called[0] = true;
	s.kadi_grace[0] = 1;
	const auto r = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(r.events[2]["round"], json_ints({0, 0, 9, 4}));
	EXPECT_EQ(r.events[2]["totals"], json_ints({10, 60, 39, 49}));
	EXPECT_FALSE(has(r.events, Events::PLAYER_ELIMINATED));
	EXPECT_EQ(r.state.phase, Phase::ROUND_OVER);
}

TEST(KnockoutTest, ACatchWindowAwardGoesThroughScoringToo) {
	// No call is recorded, so playing the last card does not settle the round yet. Seat 1 has to
	// let the catch go by, and that pass is the move that carries the award, the scoring and the
	// knockout in one batch of events.
	GameState s = TableFixture::build({{"7H"}, {"AH", "JOK1"}}, "5H", knockout());
	const auto w = must_apply(s, 0, play({"7H"}));
	const auto r = must_apply(w.state, 1, pass());
	EXPECT_EQ(types(r.events), (Types{"kadi_catch_missed", "round_won", "round_scored", "player_eliminated",
	                                  "match_over"}));
	EXPECT_EQ(find(r.events, Events::MATCH_OVER)["player"], 0);
	EXPECT_EQ(find(r.events, Events::MATCH_OVER)["knockout"], true);
}

}  // namespace
}  // namespace kadi_test
