// How a bot picks among offered moves: the worked positions of its scorer, Ace demands, beliefs,
// the decision report and determinism. Expected choices come from the scoring rules worked by hand
// (the figures are in the comments).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bot_test_support.h"
#include "engine/kadi_engine.h"
#include "engine/table_fixture.h"
#include "players/bot_keys.h"

namespace kadi_test {
namespace {

namespace k = kadi::state_keys;
using kadi::GameState;
using kadi::HouseRules;
using kadi::KadiEngine;
using kadi::LegalMoves;
using kadi::TableFixture;

// One position and the move expected from it. The personalities in "who" must agree on that move.
// The tweak changes the view built from the hand, or replaces it outright when the bot sits at
// another seat, and the legal moves are written by hand, so a row tests the scoring and not the
// engine's move list.
struct ChoiceRow {
	const char* name;
	std::vector<Personality> who;
	Codes hand;
	std::function<void(Json&)> tweak;
	Json legal;
	Json expected;
};

// GoogleTest finds this by argument type and prints the row's name in its messages, instead of a
// dump of the bytes of the struct.
void PrintTo(const ChoiceRow& row, std::ostream* out) { *out << row.name; }

const std::vector<Personality> STEADY(std::begin(STEADY_PERSONALITIES), std::end(STEADY_PERSONALITIES));
const std::vector<Personality> CALM = {Personality::CALM};
const std::vector<Personality> ADVERSARIAL = {Personality::ADVERSARIAL};
const std::vector<Personality> FRIENDLY = {Personality::FRIENDLY};
const std::vector<Personality> CALM_FRIENDLY = {Personality::CALM, Personality::FRIENDLY};

auto nothing = [](Json&) {};
auto owes = [](int stack) { return [stack](Json& v) { v[k::PENALTY_STACK] = stack; }; };
// Rows that don't replace the view seat the bot at 0, so index 1 is the seat that plays next.
auto next_holds = [](int cards) { return [cards](Json& v) { v[k::HAND_COUNTS][1] = cards; }; };

class BotChoice : public testing::TestWithParam<ChoiceRow> {};

TEST_P(BotChoice, TakesTheBestScoredMove) {
	const ChoiceRow& row = GetParam();
	for (Personality style : row.who) {
		Bot bot("Bot", style);
		// Built again for each personality, because the tweak writes into it and must not work on
		// a view already changed.
		Json view = view_of(row.hand);
		row.tweak(view);
		// On a mismatch the report gives the score of each offered move, which shows the term that
		// moved when a weight or a rule has changed.
		EXPECT_EQ(bot.choose_action(view, row.legal), row.expected)
			<< name_of(style) << "\nview " << view << "\nlegal " << row.legal << "\nreport "
			<< bot.explain(view, row.legal).dump();
	}
}

const Json DRAW = move(LegalMoves::DRAW);
const Json CALL = move(LegalMoves::CALL_KADI);
const Json ACCEPT = move(LegalMoves::ACCEPT_SKIP);

// A row's name becomes part of its test's name, so names must be unique and keep to letters,
// digits and underscores. Where a comment below multiplies by 5, the other factor is the stack as
// it stands after the play: with 3 owed, [2H] makes it 5 and scores 730 + 25 = 755, while [2H, 2D]
// makes it 7 and scores 730 + 80 + 35 = 845. A joker adds 5, so 8 owed becomes 13. The 730 is the
// 600 for forwarding plus the adversarial 130.
INSTANTIATE_TEST_SUITE_P(
	WorkedPositions, BotChoice,
	testing::Values(
		// 1200 for the call beats the finish at 1000.
		ChoiceRow{"calls_before_a_finishing_pair", STEADY, {"7H", "7S"}, nothing,
	              moves({play({"7H", "7S"}), CALL, DRAW}), CALL},
		ChoiceRow{"finishes_when_no_call_is_offered", STEADY, {"7H", "7S"}, nothing, moves({play({"7H", "7S"}), DRAW}),
	              play({"7H", "7S"})},
		// A call under an owed stack or a pending Jack is never chosen on its merits.
		ChoiceRow{"draws_rather_than_call_under_a_stack", STEADY, {"7H", "7S"}, owes(9), moves({DRAW, CALL}), DRAW},
		ChoiceRow{"accepts_rather_than_call_under_a_jack", STEADY, {"7H", "7S"},
	              [](Json& v) { v[k::JUMP_PENDING] = 1; }, moves({ACCEPT, CALL}), ACCEPT},
		// The can-finish-next check: one rank throughout, answers or (cardless) penalty cards.
		ChoiceRow{"calls_on_four_sevens", STEADY, {"7H", "7S", "7D", "7C"}, nothing, moves({DRAW, CALL}), CALL},
		ChoiceRow{"calls_on_a_last_answer", STEADY, {"9D"}, nothing, moves({DRAW, CALL}), CALL},
		ChoiceRow{"calls_on_a_last_two_when_cardless_play", STEADY, {"2H"}, nothing, moves({DRAW, CALL}), CALL},
		ChoiceRow{"no_call_on_mixed_ranks", STEADY, {"7H", "7S", "8D"}, nothing, moves({DRAW, CALL}), DRAW},
		ChoiceRow{"no_call_on_a_stray_answer", STEADY, {"7H", "7S", "9D"}, nothing, moves({DRAW, CALL}), DRAW},
		ChoiceRow{"no_call_with_the_window_rule_on", STEADY, {"9D"}, [](Json& v) { v[k::DECLARE_WINDOW] = true; },
	              moves({DRAW, CALL}), DRAW},
		// 7H: 100 + 40 + 3.5 + 12 = 155.5; 2H: 100 + 40 + 1 + 12 = 153, adversarial + 90.
		ChoiceRow{"calm_keeps_its_two", CALM, {"2H", "7H"}, nothing, moves({play({"7H"}), play({"2H"}), DRAW}),
	              play({"7H"})},
		ChoiceRow{"adversarial_opens_a_penalty", ADVERSARIAL, {"2H", "7H"}, nothing,
	              moves({play({"7H"}), play({"2H"}), DRAW}), play({"2H"})},
		ChoiceRow{"friendly_keeps_its_two", FRIENDLY, {"2H", "7H"}, nothing, moves({play({"7H"}), play({"2H"}), DRAW}),
	              play({"7H"})},
		// Block 700 against forward 600; adversarial forward 600 + 130 + 7 x 5 = 765.
		ChoiceRow{"calm_and_friendly_block_a_stack", CALM_FRIENDLY, {"2H", "AS"}, owes(5),
	              moves({play({"2H"}), play({"AS"}), DRAW}), play({"AS"})},
		ChoiceRow{"adversarial_forwards_a_stack", ADVERSARIAL, {"2H", "AS"}, owes(5),
	              moves({play({"2H"}), play({"AS"}), DRAW}), play({"2H"})},
		// Seat 1 of two, next is seat 0 which sent it: 600 + 150 revenge beats the block.
		ChoiceRow{"calm_sends_a_stack_back",
	              CALM,
	              {"2H", "AS"},
	              [](Json& v) {
					  // The bot has to sit at seat 1 here, so the view is built anew, and the hand
					  // is given again because the assignment discards the old one. The -1 in the
					  // counts marks the bot's own place.
					  v = view_of({"2H", "AS"}, 1, {5, -1});
					  v[k::PENALTY_STACK] = 5;
					  v[k::PENALTY_FROM] = 0;
				  },
	              moves({play({"2H"}), play({"AS"}), DRAW}),
	              play({"2H"})},
		ChoiceRow{"calm_blocks_when_the_sender_is_not_next",
	              CALM,
	              {"2H", "AS"},
	              [](Json& v) {
					  // With a third seat, the one after seat 1 is seat 2 and no longer the
					  // sender. The 150 for revenge does not apply, and forwarding at 600 loses to
					  // the block at 700.
					  v = view_of({"2H", "AS"}, 1, {5, -1, 5});
					  v[k::PENALTY_STACK] = 5;
					  v[k::PENALTY_FROM] = 0;
				  },
	              moves({play({"2H"}), play({"AS"}), DRAW}),
	              play({"AS"})},
		// [2H]: 730 + 5 x 5 = 755; [2H, 2D]: 730 + 80 + 7 x 5 = 845.
		ChoiceRow{"adversarial_forwards_both_twos", ADVERSARIAL, {"2H", "2D", "9S"}, owes(3),
	              moves({play({"2H"}), play({"2H", "2D"}), DRAW}), play({"2H", "2D"})},
		// 2H: 141 + 90 = 231; joker: 150 + 90 + 20 = 260.
		ChoiceRow{"adversarial_opens_with_the_joker", ADVERSARIAL, {"2H", "JOK1", "9C"}, nothing,
	              moves({play({"2H"}), play({"JOK1"}), DRAW}), play({"JOK1"})},
		// Joker 730 + 13 x 5 = 795 against 2H 730 + 10 x 5 = 780.
		ChoiceRow{"adversarial_forwards_the_joker", ADVERSARIAL, {"2H", "JOK1", "9C"}, owes(8),
	              moves({play({"2H"}), play({"JOK1"}), DRAW}), play({"JOK1"})},
		// Leader gap 6: + 60 for the two.
		ChoiceRow{"adversarial_punishes_a_short_next_seat", ADVERSARIAL, {"2H", "7H", "9S", "9C", "4D", "5C", "KS"},
	              next_holds(1), moves({play({"2H"}), play({"7H"}), DRAW}), play({"2H"})},
		// [4D, 4H] 244 against [2D] 243; with the next seat on one card [2D] is 273.
		ChoiceRow{"adversarial_sheds_a_pair_against_a_long_hand", ADVERSARIAL, {"4D", "4H", "2D", "9S"}, next_holds(5),
	              moves({play({"4D"}), play({"4D", "4H"}), play({"2D"}), DRAW, CALL}), play({"4D", "4H"})},
		ChoiceRow{"adversarial_opens_a_penalty_on_a_leader", ADVERSARIAL, {"4D", "4H", "2D", "9S"}, next_holds(1),
	              moves({play({"4D"}), play({"4D", "4H"}), play({"2D"}), DRAW, CALL}), play({"2D"})},
		// Kick-backs: adversarial 410 + 120 for two Jacks; calm 250; friendly -100 under 10.
		ChoiceRow{"adversarial_kicks_back_with_both_jacks", ADVERSARIAL, {"JH", "JD", "9C"},
	              [](Json& v) { v[k::JUMP_PENDING] = 1; },
	              moves({play({"JH"}), play({"JH", "JD"}), play({"JD"}), play({"JD", "JH"}), ACCEPT}),
	              play({"JH", "JD"})},
		ChoiceRow{"calm_kicks_back_with_its_jack", CALM, {"JH", "9C"}, [](Json& v) { v[k::JUMP_PENDING] = 1; },
	              moves({play({"JH"}), ACCEPT}), play({"JH"})},
		ChoiceRow{"friendly_accepts_the_skip", FRIENDLY, {"JH", "JD", "9C"}, [](Json& v) { v[k::JUMP_PENDING] = 1; },
	              moves({play({"JH"}), play({"JH", "JD"}), play({"JD"}), play({"JD", "JH"}), ACCEPT}), ACCEPT},
		ChoiceRow{"every_steady_bot_catches", STEADY, {"7H", "9C"}, nothing,
	              moves({move(LegalMoves::CATCH), move(LegalMoves::PASS)}), move(LegalMoves::CATCH)},
		// The caller is next: 2H 66 + 400 against 7H 166.
		ChoiceRow{"friendly_throws_a_two_at_a_caller_next",
	              FRIENDLY,
	              {"2H", "7H"},
	              [](Json& v) {
					  // Both entries belong to seat 1, which is next. The two then scores 66 + 400
					  // = 466 and passes the 166 of the 7H.
					  v[k::HAND_COUNTS][1] = 2;
					  v[k::KADI_CALLED][1] = true;
				  },
	              moves({play({"7H"}), play({"2H"}), DRAW}),
	              play({"2H"})},
		ChoiceRow{"friendly_keeps_the_two_when_the_caller_is_not_next",
	              FRIENDLY,
	              {"2H", "7H"},
	              [](Json& v) {
					  // The same hand with the caller moved to seat 2. Seat 1 is next and has not
					  // called, so the two does not get the 400 and the 7H stays ahead.
					  v = view_of({"2H", "7H"}, 0, {-1, 5, 2});
					  v[k::KADI_CALLED][2] = true;
				  },
	              moves({play({"7H"}), play({"2H"}), DRAW}),
	              play({"7H"})},
		// Shedding urgency: 4S 148 against AH 110; under knockout 222 against 387.5.
		ChoiceRow{"calm_sheds_small_against_a_caller", CALM, {"AH", "4S"}, [](Json& v) { v[k::KADI_CALLED][1] = true; },
	              moves({play({"AH"}), play({"4S"}), DRAW}), play({"4S"})},
		ChoiceRow{"calm_sheds_the_ace_under_knockout",
	              CALM,
	              {"AH", "4S"},
	              [](Json& v) {
					  // The call alone would favor the 4S, as in the row before. The knockout flag
					  // turns the order round, and the ace then demands spades, the suit of the 4S
					  // that stays in the hand.
					  v[k::KADI_CALLED][1] = true;
					  v[k::KNOCKOUT] = true;
				  },
	              moves({play({"AH"}), play({"4S"}), DRAW}),
	              play_demanding_suit({"AH"}, "S")},
		// 144.5 for 9D, 247 for the pair.
		ChoiceRow{"plays_the_pair_over_a_single", STEADY, {"7H", "7S", "9D"}, nothing,
	              moves({play({"9D"}), play({"7H", "7S"}), DRAW}), play({"7H", "7S"})},
		// Three 4s closing on hearts keep a heart: 286 + 12.
		ChoiceRow{"closes_the_run_on_the_suit_it_keeps", STEADY, {"4D", "4H", "4C", "9H", "2S"}, nothing,
	              moves({play({"4D"}), play({"4D", "4H"}), play({"4D", "4C"}), play({"4D", "4C", "4H"}),
	                     play({"4D", "4H", "4C"}), DRAW, CALL}),
	              play({"4D", "4C", "4H"})}),
	[](const testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

// Positions dealt through the engine: the moves are the engine's own list.
Json engine_choice(Bot& bot, const GameState& state, int seat = 0) {
	// The view and the move list must be taken for the same seat, or the bot would weigh one hand
	// against the moves of another.
	return bot.choose_action(state.view_for(seat), LegalMoves::enumerate(state, seat));
}

// Each card follows the one before it by suit or by rank: 8H on the 5H, QH by suit, QS by rank, 7S
// by suit, 7D by rank. The 200 in the sum is 40 for each of the five cards, and the 2C stays
// behind.
TEST(BotOnEnginePositions, PlaysTheLongestAnsweredQuestionChain) {
	// 5 cards: 100 + 200 + 60 + 21 = 381, more than any shorter play.
	const GameState state = TableFixture::build({{"8H", "QH", "QS", "7S", "7D", "2C"}, {"9D"}}, "5H");
	for (Personality style : STEADY_PERSONALITIES) {
		Bot bot("Bot", style);
		EXPECT_EQ(engine_choice(bot, state), play({"8H", "QH", "QS", "7S", "7D"})) << name_of(style);
	}
}

TEST(BotOnEnginePositions, StrictTableCallsThenFinishes) {
	HouseRules rules;
	// With this rule on, a finish needs a call first. The test therefore takes two decisions from
	// the same seat, the call and then the pair, with no other seat acting between them.
	rules.auto_enforce_kadi = true;
	struct Row {
		Codes hand;
		std::string top;
		bool cardless_play;
		bool calls;
		bool wins;  // else the finish is held
	};
	// The fours win outright. With cardless play the kings are worth a call, but playing them
	// holds the finish and the round goes on. Without cardless play the bot does not call on kings
	// at all.
	const Row rows[] = {
		{{"4D", "4H"}, "5D", true, true, true},
		{{"KH", "KD"}, "5H", true, true, false},
		{{"KH", "KD"}, "5H", false, false, false},
	};
	for (const Row& row : rows) {
		HouseRules r = rules;
		r.cardless_play = row.cardless_play;
		GameState state = TableFixture::build({row.hand, {"9S", "9C", "6D"}}, row.top, r);
		Bot bot("Bot", Personality::CALM);
		const Json first = engine_choice(bot, state);
		if (!row.calls) {
			EXPECT_NE(first, CALL) << row.hand[0];
			// There is no call to follow up in this row, so the second half of the loop does not
			// apply.
			continue;
		}
		ASSERT_EQ(first, CALL) << row.hand[0];
		KadiEngine::Result called = KadiEngine::apply_action(state, 0, first);
		ASSERT_TRUE(called.ok) << called.error;
		// The second decision starts from the state in the result, which has the call on record.
		// The bot must now play the pair.
		const Json second = engine_choice(bot, called.state);
		EXPECT_EQ(second, play(row.hand)) << row.hand[0];
		KadiEngine::Result played = KadiEngine::apply_action(called.state, 0, second);
		ASSERT_TRUE(played.ok) << played.error;
		if (row.wins) {
			EXPECT_EQ(played.state.winner, 0);
			EXPECT_EQ(played.state.phase, kadi::Phase::ROUND_OVER);
		} else {
			// A winner of -1 means that nobody has won. The accepted play leaves seat 0 awaiting
			// an answer, and the events must say that the finish was held.
			EXPECT_EQ(played.state.winner, -1);
			EXPECT_EQ(played.state.awaiting_answer, 0);
			EXPECT_TRUE(TableFixture::has_event(played.events, kadi::Events::FINISH_HELD));
		}
	}
}

TEST(BotWindow, ChaoticCallsARealWindowWithoutABluffMark) {
	Json view = view_of({"8H", "7H"});
	view[k::DECLARE_PENDING] = 0;
	// These fields open the window for seat 0 and mark it as truly on kadi, so the call is an
	// honest one and the report must not carry the bluff key.
	view[k::ON_KADI] = true;
	view[k::DECLARE_WINDOW] = true;
	const Json legal = moves({CALL, move(LegalMoves::PASS)});
	// A chaotic bot's scores depend on its name through the seed, so several names show that the
	// call does not hang on one lucky draw.
	for (const char* name : {"Zawadi", "Bot", "x", "chaos"}) {
		Bot bot(name, Personality::CHAOTIC);
		const Json report = bot.explain(view, legal);
		EXPECT_EQ(report[kadi::report_keys::CHOSEN], CALL) << name;
		EXPECT_FALSE(report.contains(kadi::report_keys::BLUFF)) << name;
	}
}

// The offered move is a bare ace. choose_action adds the demand to the move it returns, so the
// answer to an ace can differ from the entry in the list by that key.
TEST(BotAceDemand, OneAceDemandsASuit) {
	Bot bot;
	const Json chosen = bot.choose_action(view_of({"AH", "7H", "7C"}), moves({play({"AH"})}));
	EXPECT_TRUE(chosen.contains("demand_suit")) << chosen;
	EXPECT_FALSE(chosen.contains("demand_card")) << chosen;
}

TEST(BotAceDemand, TwoAcesDemandTheBestAnswerLeft) {
	// AH AS: 255 - 120 + 25 = 160, more than 7D (143.5) or 2C (141); 7D scores 100 to 2C's 50.
	const GameState state = TableFixture::build({{"AH", "AS", "7D", "2C"}, {"9D"}}, "5H");
	Bot bot;
	// The expected move has a demand_card and no demand_suit. Equality covers the whole object, so
	// a second demand key would fail the test.
	Json expected = play({"AH", "AS"});
	expected["demand_card"] = "7D";
	EXPECT_EQ(engine_choice(bot, state), expected);
}

// Playing both aces empties the hand, so there is no card left to ask for and the demand falls
// back to a suit.
TEST(BotAceDemand, TwoAcesWithNothingLeftDemandASuit) {
	Bot bot;
	const Json chosen = bot.choose_action(view_of({"AH", "AS"}), moves({play({"AH", "AS"})}));
	EXPECT_EQ(chosen, play_demanding_suit({"AH", "AS"}, "S"));
}

TEST(BotAceDemand, NoDemandWhileAStackIsOwed) {
	Bot bot;
	Json view = view_of({"AH", "7H"});
	view[k::PENALTY_STACK] = 2;
	// The comparison is with the bare play, so any demand key added to the ace while the 2 are
	// owed would fail it.
	EXPECT_EQ(bot.choose_action(view, moves({play({"AH"}), DRAW})), play({"AH"}));
}

TEST(BotAceDemand, SuitFollowsTheNextSeatsBelievedLack) {
	// No beliefs: hearts and clubs tie at one card each, so the earlier suit, H.
	Bot plain;
	EXPECT_EQ(plain.choose_action(view_of({"AH", "7H", "7C"}), moves({play({"AH"})})),
	          play_demanding_suit({"AH"}, "H"));
	// Seat 1 drew under a clubs demand: clubs 20 + 40 beats hearts 20.
	Bot bot;
	// The order of the events carries the meaning. The deal starts a round for two seats, the
	// demand for clubs comes next, and the draw by seat 1 then counts as a sign that it has no
	// clubs.
	bot.observe_events(Json::array({deal(2), seat_event(kadi::Events::SUIT_DEMANDED, 0, {{"suit", "C"}}),
	                                seat_event(kadi::Events::CARDS_DRAWN, 1, {{"count", 1}})}));
	EXPECT_EQ(bot.choose_action(view_of({"AH", "7H", "7C"}), moves({play({"AH"})})),
	          play_demanding_suit({"AH"}, "C"));
}

TEST(BotBeliefs, CalmOpensAPenaltyOnASeatThatAteOne) {
	const Json view = view_of({"2H", "7H"});
	const Json legal = moves({play({"7H"}), play({"2H"}), DRAW});
	Bot plain("Bot", Personality::CALM);
	EXPECT_EQ(plain.choose_action(view, legal), play({"7H"}));
	// Seat 1 ate 5: pressure 5 x 25 + 5 x 12 = 185, half of it added to the two.
	Bot bot("Bot", Personality::CALM);
	// In numbers, the 2H goes from 153 to 153 + 92.5 = 245.5 and passes the 7H at 155.5, which won
	// for the bot that saw no events.
	bot.observe_events(Json::array({deal(2), seat_event(kadi::Events::PENALTY_SERVED, 1, {{"count", 5}})}));
	EXPECT_EQ(bot.choose_action(view, legal), play({"2H"}));
	// The beliefs come from observed events and not from decisions: the plain bot has chosen from
	// the same view and its list is still empty.
	EXPECT_FALSE(bot.explain(view, legal)[kadi::report_keys::BELIEFS].empty());
	EXPECT_TRUE(plain.explain(view, legal)[kadi::report_keys::BELIEFS].empty());
}

TEST(BotReport, HoldsOneScorePerMoveAndTheSameChoice) {
	const Json view = view_of({"4D", "4H", "2D", "9S"});
	const Json legal = moves({play({"4D"}), play({"4D", "4H"}), play({"2D"}), DRAW, CALL});
	for (Personality style : ALL_PERSONALITIES) {
		Bot bot("Amani", style);
		const Json report = bot.explain(view, legal);
		ASSERT_EQ(report["scores"].size(), legal.size()) << name_of(style);
		// Scores stand in the order of the legal moves, so an index into one list is an index into
		// the other.
		for (std::size_t i = 0; i < legal.size(); ++i) {
			EXPECT_EQ(report["scores"][i]["action"], legal[i]);
			// Whole scores must be stored as floats too, such as the 0 for a draw, so that a
			// reader of the report finds one number type throughout.
			EXPECT_TRUE(report["scores"][i]["score"].is_number_float());
		}
		// This holds for the chaotic bot as well, since asking for a report must not shift the
		// draws behind the choice that follows.
		EXPECT_EQ(report["chosen"], bot.choose_action(view, legal)) << name_of(style);
	}
}

TEST(BotReport, AdversarialScoresMatchTheHandCount) {
	Bot bot("Bot", Personality::ADVERSARIAL);
	Json view = view_of({"4D", "4H", "2D", "9S"});
	const Json legal = moves({play({"4D"}), play({"4D", "4H"}), play({"2D"}), DRAW, CALL});
	const Json scores = bot.explain(view, legal)["scores"];
	// [4D]: 100 + 40 + 2 + 12 for the 2D kept; [4D, 4H]: 244; [2D]: 243; draw 0; a call the own
	// check rejects: NEVER.
	EXPECT_DOUBLE_EQ(scores[0]["score"].get<double>(), 154.0);
	// The pair scores 100 for the play, 40 for each card, 60 for shedding more than one and 4 for
	// half the face values: 100 + 80 + 60 + 4 = 244. It closes on hearts and no heart is left, so
	// the 12 for a kept suit is not added.
	EXPECT_DOUBLE_EQ(scores[1]["score"].get<double>(), 244.0);
	// 100 + 40 + 1, then 12 for the 4D kept in the same suit and 90 for an adversarial bot opening
	// a penalty.
	EXPECT_DOUBLE_EQ(scores[2]["score"].get<double>(), 243.0);
	EXPECT_DOUBLE_EQ(scores[3]["score"].get<double>(), 0.0);
	// The rejected call keeps its place in the list with the NEVER score, so the indexes still
	// line up with the offered moves.
	EXPECT_DOUBLE_EQ(scores[4]["score"].get<double>(), Bot::NEVER);
}

// With nothing to choose from, the answer is an empty object and not an invented draw. A list of
// moves that is no array is treated in the same way.
TEST(BotReport, NoMovesGiveAnEmptyReport) {
	Bot bot;
	const Json report = bot.explain(view_of({"7H"}), Json::array());
	EXPECT_EQ(report["chosen"], Json::object());
	EXPECT_EQ(report["scores"], Json::array());
	EXPECT_EQ(bot.choose_action(view_of({"7H"}), Json::array()), Json::object());
	EXPECT_EQ(bot.choose_action(view_of({"7H"}), Json("not a list")), Json::object());
}

TEST(BotReport, OddViewsAndMovesNeverStopTheBot) {
	// These run from values that are no object at all to an object with fields of the wrong type
	// or out of range, such as seat 99 beside a string for the hand counts.
	const Json odd_views[] = {Json(), Json::array(), Json("x"), Json::object(), view_of({}),
	                          Json::parse(R"({"hand": [1, "7H", null], "hand_counts": "x", "seat": 99,
	                                          "direction": -7, "kadi_called": [true, true, 3]})")};
	const Json odd_moves = Json::parse(R"([{"type": "play", "cards": ["AH", 5]}, {"type": 3}, "draw", null,
	                                       {"type": "play"}, {"type": "call_kadi"}])");
	for (Personality style : ALL_PERSONALITIES) {
		for (const Json& view : odd_views) {
			// A new bot for each view, so nothing taken in from one odd view can affect the answer
			// to the next.
			Bot bot("Bot", style);
			const Json chosen = bot.choose_action(view, odd_moves);
			bool offered = false;
			for (const Json& m : odd_moves) {
				// Plain equality covers entries that are not objects, such as "draw" and null.
				// Objects are matched by type and cards alone, because the bot may have added a
				// demand to an ace. Both sides are checked for being objects before value() is
				// called on them.
				offered = offered || chosen == m ||
				          (chosen.is_object() && m.is_object() && chosen.value("type", Json()) == m.value("type", Json()) &&
				           chosen.value("cards", Json()) == m.value("cards", Json()));
			}
			EXPECT_TRUE(offered) << name_of(style) << " " << view << " chose " << chosen;
		}
	}
}

TEST(BotDeterminism, SameQuestionSameAnswer) {
	const Json view = view_of({"2H", "JOK1", "9C", "9H", "AS"});
	const Json legal = moves({play({"2H"}), play({"JOK1"}), play({"9C"}), play({"9C", "9H"}), play({"AS"}), DRAW});
	for (Personality style : ALL_PERSONALITIES) {
		Bot bot("Zawadi", style);
		const Json first = bot.explain(view, legal);
		// The second report is taken from a bot that has already answered once. Equality shows
		// that a decision leaves nothing behind that changes the next one.
		EXPECT_EQ(bot.explain(view, legal), first) << name_of(style);
		EXPECT_EQ(bot.choose_action(view, legal), first["chosen"]) << name_of(style);
		// A bot with no past decisions must agree too, so the result depends on the name, the
		// personality and the question.
		Bot twin("Zawadi", style);
		EXPECT_EQ(twin.explain(view, legal), first) << name_of(style);
	}
}

// The seed by its definition: 51717 plus FNV-1a (offset 2166136261, prime 16777619) over the
// name and the compact key-sorted text of [view, legal moves].
std::int64_t seed_by_definition(const std::string& name, const Json& view, const Json& legal) {
	// The keys are sorted first, so two views with equal content give the same text whatever order
	// their fields were added in.
	const std::string text = name + kadi::compact(kadi::sorted(Json::array({view, legal})));
	std::uint32_t hash = 2166136261u;
	for (unsigned char c : text) {
		hash ^= c;
		// The product is meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
		hash *= 16777619u;
	}
	// The hash is widened before the sum, so adding 51717 cannot wrap: the largest hash,
	// 4294967295, gives 4295019012.
	return 51717 + static_cast<std::int64_t>(hash);
}

TEST(BotDeterminism, SeedIsTheHashOfNameViewAndMoves) {
	std::vector<std::pair<Json, Json>> cases;
	for (std::int64_t seed : {1, 2, 3}) {
		const GameState state = KadiEngine::new_round(4, HouseRules{}, seed).state;
		cases.emplace_back(state.view_for(state.current), LegalMoves::enumerate(state, state.current));
	}
	// The value mixes nested keys out of order, escapes, a control character, accented letters,
	// fractions and integers near the 64-bit limits. The seed hashes the text byte by byte, so a
	// single character written differently on either side would give another seed.
	cases.emplace_back(Json::parse(R"({"z": [1.5, -2, 3e20, null, true], "a": {"y": "\u00e9t\u00e9", "b": "q\"\\\n\u0001"},
	                                   "m": 18446744073709551615, "n": -9223372036854775807, "e": {}, "l": []})"),
	                   Json::array({Json::object(), Json("\u007f"), Json(0.1)}));
	// Neither a null view nor a string in place of the move list may stop the seed from being
	// computed.
	cases.emplace_back(Json(), Json("x"));
	for (const auto& [view, legal] : cases) {
		for (const char* name : {"Bot", "Zawadi", "", "n\u00e4me"}) {
			EXPECT_EQ(Bot::decision_seed(name, view, legal), seed_by_definition(name, view, legal)) << name << " " << view;
		}
	}
}

TEST(BotDeterminism, ChaoticNamesDrawDifferently) {
	// The name is mixed into every seed, so chaotic bots of different names score one table apart.
	const Json view = view_of({"2H", "JOK1", "9C", "9H", "AS"});
	const Json legal = moves({play({"2H"}), play({"JOK1"}), play({"9C"}), play({"9C", "9H"}), play({"AS"}), DRAW});
	std::set<std::string> reports;
	for (const char* name : {"a", "b", "c", "d"}) {
		Bot bot(name, Personality::CHAOTIC);
		// The scores alone are compared, so a name printed elsewhere in the report could not make
		// two of them look different.
		reports.insert(bot.explain(view, legal)["scores"].dump());
	}
	// Four names and four entries in the set mean that no two bots gave the same scores.
	EXPECT_EQ(reports.size(), 4u);
}

TEST(BotDeterminism, ChaoticAlwaysAnswersWithAnOfferedMove) {
	// Play many engine positions out and check every chaotic answer against the offered list.
	for (std::int64_t seed = 1; seed <= 12; ++seed) {
		GameState state = KadiEngine::new_round(3, HouseRules{}, seed).state;
		Bot bot("Zawadi", Personality::CHAOTIC);
		// The step limit ends the loop for a round that goes on and on. A round that finishes
		// sooner leaves through the phase check.
		for (int step = 0; step < 300 && state.phase == kadi::Phase::PLAY; ++step) {
			const int actor = state.current;
			const Json legal = LegalMoves::enumerate(state, actor);
			ASSERT_FALSE(legal.empty());
			Json chosen = bot.choose_action(state.view_for(actor), legal);
			// The engine lists aces without a demand, so the demand keys are taken off a copy
			// before the search. The engine itself is given the full move.
			Json bare = chosen;
			bare.erase("demand_suit");
			bare.erase("demand_card");
			EXPECT_NE(std::find(legal.begin(), legal.end(), bare), legal.end()) << "seed " << seed << " chose " << chosen;
			KadiEngine::Result next = KadiEngine::apply_action(state, actor, chosen);
			// This must stop the test, because the next line takes over the state of the result
			// and the playout would go on from a refused move.
			ASSERT_TRUE(next.ok) << next.error << " " << chosen;
			state = next.state;
		}
	}
}

TEST(BotTracker, SetDeckSpecBeforeADealReplacesTheTrackerAfterItKeepsIt) {
	Bot bot;
	bot.set_deck_spec(1, 2);
	bot.observe_events(Json::array({deal(2)}));
	ASSERT_NE(bot.tracker(), nullptr);
	// One deck with two jokers: 52 + 2 = 54.
	EXPECT_EQ(bot.tracker()->unseen_total(), 54);
	const kadi::CardTracker* before = bot.tracker();
	bot.set_deck_spec(2, 2);
	// The same pointer and the same count show that a new deck spec in the middle of a round
	// neither replaces the tracker nor resizes it.
	EXPECT_EQ(bot.tracker(), before);
	EXPECT_EQ(bot.tracker()->unseen_total(), 54);

	Bot fresh;
	fresh.choose_action(view_of({"7H"}), moves({DRAW}));  // a tracker outside any round
	fresh.set_deck_spec(1, 0);
	// No deal had been seen when the spec was set, so it takes effect although a decision had
	// already made a tracker: one deck without jokers gives 52.
	fresh.observe_events(Json::array({deal(2)}));
	EXPECT_EQ(fresh.tracker()->unseen_total(), 52);
}

TEST(BotTracker, ADecisionSizesANewTrackerAndTellsItTheHand) {
	Bot bot;
	// Two copies of the 7H in one hand need more than one deck. The counts below fit two copies of
	// each card: 2 - 2 = 0 left for the 7H and 2 - 1 = 1 for the AS.
	Json view = view_of({"7H", "7H", "AS"}, 0, {-1, 5, 5});
	bot.choose_action(view, moves({DRAW}));
	ASSERT_NE(bot.tracker(), nullptr);
	// A decision creates the tracker but does not start a round, since no deal event has been
	// observed.
	EXPECT_FALSE(bot.tracker()->has_round());
	EXPECT_EQ(bot.tracker()->unseen_of("7H"), 0);
	EXPECT_EQ(bot.tracker()->unseen_of("AS"), 1);
	// One entry for each seat, taken from the three hand counts in the view.
	EXPECT_EQ(bot.tracker()->snapshot()["ace_lack"].size(), 3u);
}

}  // namespace
}  // namespace kadi_test
