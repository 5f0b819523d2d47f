// The position builder and its small helpers.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

// Listed from the bottom of the draw pile to the top. Draws take from the end, so a test gets TD,
// then TC, then 9S; changing this order breaks the tests that name drawn cards.
const Codes FILLER_CODES = {"6C", "6D", "6H", "6S", "9C", "9S", "TC", "TD"};

TEST(FixtureTest, BuildsAReadyPosition) {
	const GameState s = TableFixture::build({{"7H", "2S"}, {"9D"}}, "5H");
	EXPECT_EQ(s.player_count(), 2);
	EXPECT_EQ(hand(s, 0), (Codes{"7H", "2S"}));
	EXPECT_EQ(hand(s, 1), (Codes{"9D"}));
	EXPECT_EQ(s.current, 0);
	EXPECT_EQ(s.direction, 1);
	EXPECT_EQ(s.phase, kadi::Phase::PLAY);
	EXPECT_EQ(codes_of(s.discard_pile), (Codes{"5H"}));
	EXPECT_EQ(codes_of(s.draw_pile), FILLER_CODES);
	EXPECT_EQ(codes_of(TableFixture::filler()), FILLER_CODES);
	EXPECT_EQ(std::vector<std::string>(std::begin(TableFixture::FILLER), std::end(TableFixture::FILLER)), FILLER_CODES);
	EXPECT_FALSE(s.rules().kadi_declare_window);
	EXPECT_FALSE(s.rules().pick_and_play);
	// The pile is laid out as listed and not shuffled, so building a position uses up no random
	// numbers.
	EXPECT_EQ(s.rng.seed(), 1);
	EXPECT_EQ(s.rng.position(), 0);
	EXPECT_EQ(s.seq, 0);
	EXPECT_EQ(s.penalty_stack, 0);
	EXPECT_EQ(s.declare_pending, -1);
	EXPECT_EQ(s.winner, -1);
	EXPECT_EQ(s.to_dict()["scores"], json_ints({0, 0}));
	EXPECT_EQ(s.to_dict()["kadi_called"], Json::array({false, false}));

	// This leaves seat 0 with one card. No declaration becomes pending, because the builder
	// switched the window off; compare the test with with_window below.
	const auto r = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(r.state.current, 1);
	EXPECT_EQ(r.state.declare_pending, -1);
}

TEST(FixtureTest, TheFirstDrawIsTheTenOfDiamonds) {
	const GameState s = TableFixture::build({{"9C"}, {"9D"}}, "5H");
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(hand(r.state, 0), (Codes{"9C", "TD"}));
	const auto r2 = must_apply(r.state, 1, draw());
	EXPECT_EQ(hand(r2.state, 1), (Codes{"9D", "TC"}));
}

// The overloads differ in their side effects. Given a pointer, the builder switches the two rules
// off in the caller's own object; given a value, it changes its copy. A null pointer is accepted
// too.
TEST(FixtureTest, TheCallersRulesAreSwitchedOffAndOtherRulesKept) {
	HouseRules rules;
	rules.deck_count = 3;
	rules.knockout = true;
	const GameState s = TableFixture::build({{"7H"}, {"9D"}}, "5H", &rules);
	EXPECT_FALSE(rules.kadi_declare_window);
	EXPECT_FALSE(rules.pick_and_play);
	EXPECT_EQ(s.rules(), rules);
	EXPECT_TRUE(s.rules().knockout);

	HouseRules kept;
	kept.penalty_two = 6;
	const GameState t = TableFixture::build({{"7H"}, {"9D"}}, "5H", kept);
	EXPECT_TRUE(kept.kadi_declare_window);  // passed by value: the caller's object is untouched
	EXPECT_EQ(t.rules().penalty_two, 6);
	EXPECT_FALSE(t.rules().kadi_declare_window);
	EXPECT_FALSE(t.rules().pick_and_play);
	EXPECT_FALSE(TableFixture::build({{"7H"}, {"9D"}}, "5H", nullptr).rules().pick_and_play);
}

// A string that is no card code is dropped without an error, while the duplicate 7H and JOK9 are
// kept. An empty hand still counts as a seat, and an unusable top leaves the discard pile empty.
TEST(FixtureTest, ChecksNothingButSkipsUnknownCodes) {
	const GameState s = TableFixture::build({{"7H", "ZZ", "7H", "JOK9"}, {}, {"AS"}}, "");
	EXPECT_EQ(s.player_count(), 3);
	EXPECT_EQ(hand(s, 0), (Codes{"7H", "7H", "JOK9"}));
	EXPECT_TRUE(s.hand_of(1).empty());
	EXPECT_TRUE(s.discard_pile.empty());
	EXPECT_EQ(s.top_card(), kadi::NO_CARD);
	const GameState odd_top = TableFixture::build({{"7H"}, {"9D"}}, "nope");
	EXPECT_TRUE(odd_top.discard_pile.empty());
}

// The clone is taken before the switches are flipped. If they were written into rules shared
// between the two states, the earlier one would change as well.
TEST(FixtureTest, WithWindowAndPickAndPlayTouchOnlyThisState) {
	GameState s = TableFixture::build({{"7H", "2H"}, {"9D"}}, "5H");
	const GameState earlier = s.clone();
	GameState& same = TableFixture::with_window(s);
	EXPECT_EQ(&same, &s);
	EXPECT_TRUE(s.rules().kadi_declare_window);
	EXPECT_FALSE(earlier.rules().kadi_declare_window);
	TableFixture::with_pick_and_play(s);
	EXPECT_TRUE(s.rules().pick_and_play);
	EXPECT_FALSE(earlier.rules().pick_and_play);
	// Playing 2H leaves seat 0 with a single card, so with the window on its declaration is now
	// pending.
	const auto r = must_apply(s, 0, play({"2H"}));
	EXPECT_EQ(r.state.declare_pending, 0);
	EXPECT_TRUE(r.state.rules().kadi_declare_window);
}

TEST(FixtureTest, PlayAndEventHelpers) {
	const Json p = TableFixture::play({"7H", "7S"});
	EXPECT_EQ(p["type"], "play");
	EXPECT_EQ(p["cards"], json_codes({"7H", "7S"}));
	// Extra keys are merged into the action next to type and cards, which is how an Ace carries
	// its demand.
	Json extra = Json::object();
	extra["demand_suit"] = "H";
	const Json d = TableFixture::play({"AS"}, extra);
	EXPECT_EQ(d["cards"], json_codes({"AS"}));
	EXPECT_EQ(d["demand_suit"], "H");

	const GameState s = TableFixture::build({{"7H", "9C"}, {"9D"}}, "5H");
	const Json events = must_apply(s, 0, play({"7H"})).events;
	EXPECT_EQ(TableFixture::event_types(events), (std::vector<std::string>{"card_played", "turn_changed"}));
	EXPECT_TRUE(TableFixture::has_event(events, kadi::Events::CARD_PLAYED));
	EXPECT_EQ(TableFixture::find_event(events, kadi::Events::TURN_CHANGED)["player"], 1);
	EXPECT_FALSE(TableFixture::has_event(events, kadi::Events::ROUND_WON));
	// A missing event comes back as an empty object and not as null, so callers can test it with
	// empty().
	EXPECT_EQ(TableFixture::find_event(events, kadi::Events::ROUND_WON), Json::object());
	EXPECT_TRUE(TableFixture::find_event(events, kadi::Events::ROUND_WON).is_object());
	EXPECT_TRUE(TableFixture::event_types(Json::array()).empty());
	// The helpers also accept input that is not an event array: a string or null counts as having
	// no events.
	EXPECT_FALSE(TableFixture::has_event(Json("junk"), kadi::Events::ROUND_WON));
	EXPECT_EQ(TableFixture::find_event(Json(), kadi::Events::ROUND_WON), Json::object());
}

}  // namespace
}  // namespace kadi_test
