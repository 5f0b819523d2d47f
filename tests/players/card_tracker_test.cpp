// The card tracker: unseen counts against a two-deck game, the lack evidence each event gives,
// and the resets of a new deal.
#include <gtest/gtest.h>

#include "bot_test_support.h"
#include "players/bot_keys.h"
#include "players/card_tracker.h"

namespace kadi_test {
namespace {

using kadi::CardTracker;
using E = kadi::Events;

Json batch(std::initializer_list<Json> events) { return Json(events); }

// The cards go in as a list even for a single card, and one event may carry several copies of a
// code.
Json played(int player, const Codes& cards) { return seat_event(E::CARD_PLAYED, player, {{"cards", cards}}); }

// Tests on this fixture start just after a deal to three seats, so seats 0 to 2 are valid and no
// evidence has been gathered yet.
class Tracker : public testing::Test {
protected:
	void SetUp() override { tracker.observe(batch({deal(3)})); }
	CardTracker tracker;  // two decks of two jokers: 108 cards
};

// Uses a plain TEST because the fixture has already dealt. The full count of 108 must be there
// before a round starts.
TEST(TrackerLifecycle, NoRoundUntilTheFirstDeal) {
	CardTracker tracker;
	EXPECT_FALSE(tracker.has_round());
	EXPECT_EQ(tracker.unseen_total(), 108);
	tracker.observe(batch({deal(2)}));
	EXPECT_TRUE(tracker.has_round());
	EXPECT_TRUE(tracker.is_exact());
}

// Two decks hold two of each suited card, so a hand with both 7H leaves 0 and one AS leaves 1.
// Joker codes are numbered across the decks, so JOK3 has a single copy.
TEST_F(Tracker, OwnCopiesAreNotUnseen) {
	tracker.observe_hand(Json::array({"7H", "7H", "AS"}));
	EXPECT_EQ(tracker.unseen_of("7H"), 0);
	EXPECT_EQ(tracker.unseen_of("AS"), 1);
	EXPECT_EQ(tracker.unseen_of("JOK3"), 1);
}

TEST_F(Tracker, PlayedCardsAreSeen) {
	EXPECT_EQ(tracker.unseen_of("KC"), 2);
	tracker.observe(batch({played(1, {"KC"})}));
	EXPECT_EQ(tracker.unseen_of("KC"), 1);
	tracker.observe(batch({played(2, {"KC", "KC", "KC"})}));  // never below zero
	EXPECT_EQ(tracker.unseen_of("KC"), 0);
}

// Eight aces less the two in hand leave 6, and 108 cards less two leave 106. The played AD then
// takes one from both figures, which the snapshot must repeat.
TEST_F(Tracker, AcesAndTotals) {
	tracker.observe_hand(Json::array({"AS", "AH"}));
	EXPECT_EQ(tracker.unseen_rank_of("A"), 6);
	EXPECT_EQ(tracker.unseen_total(), 106);
	tracker.observe(batch({played(1, {"AD"})}));
	EXPECT_EQ(tracker.unseen_rank_of("A"), 5);
	EXPECT_EQ(tracker.unseen_total(), 105);
	EXPECT_EQ(tracker.unseen_rank_of("3"), 8);
	const Json snap = tracker.snapshot();
	EXPECT_EQ(snap[kadi::snapshot_keys::UNSEEN_ACES], 5);
	EXPECT_EQ(snap[kadi::snapshot_keys::UNSEEN_TOTAL], 105);
}

// Order inside the batch matters: a draw counts as evidence while the demand is open. Seat 1 draws
// before DEMAND_SATISFIED and is marked; seat 0 draws after it and is not.
TEST_F(Tracker, DrawUnderASuitDemandShowsALackOfTheSuitAndOfAces) {
	tracker.observe(batch({played(0, {"AH"}), seat_event(E::SUIT_DEMANDED, 0, {{"suit", "S"}}),
	                       seat_event(E::CARDS_DRAWN, 1, {{"count", 1}}), played(2, {"5S"}), event(E::DEMAND_SATISFIED),
	                       seat_event(E::CARDS_DRAWN, 0, {{"count", 1}})}));
	EXPECT_EQ(tracker.suit_lack_of(1, "S"), 1);
	EXPECT_EQ(tracker.ace_lack_of(1), 1);
	EXPECT_EQ(tracker.suit_lack_of(2, "S"), 0);
	EXPECT_EQ(tracker.ace_lack_of(2), 0);
	EXPECT_EQ(tracker.ace_lack_of(0), 0);  // drew after the demand was met
	const Json snap = tracker.snapshot();
	EXPECT_EQ(snap["suit_lack"], Json::parse(R"([{}, {"S": 1}, {}])"));
	EXPECT_EQ(snap["ace_lack"], Json::parse("[0, 1, 0]"));
}

// The demanded card alone is marked. Unlike a draw under a suit demand, this one says nothing
// about aces.
TEST_F(Tracker, DrawUnderACardDemandShowsALackOfThatCard) {
	tracker.observe(batch({played(1, {"AH", "AS"}), seat_event(E::CARD_DEMANDED, 1, {{"card", "9D"}}),
	                       seat_event(E::CARDS_DRAWN, 2, {{"count", 1}})}));
	EXPECT_EQ(tracker.card_lack_of(2, "9D"), 1);
	EXPECT_EQ(tracker.ace_lack_of(2), 0);
	EXPECT_EQ(tracker.snapshot()["card_lack"], Json::parse(R"([{}, {}, {"9D": 1}])"));
}

// The evidence is weighted by the cards taken, so one event with a count of 7 adds 7 to both
// lacks, not 1.
TEST_F(Tracker, EatingAPenaltyCountsEveryCard) {
	tracker.observe(batch({seat_event(E::PENALTY_SERVED, 1, {{"count", 7}, {"from", 0}})}));
	EXPECT_EQ(tracker.ace_lack_of(1), 7);
	EXPECT_EQ(tracker.penalty_lack_of(1), 7);
}

// A block adds 1 to the aces shown however large the cancelled penalty was, here 5.
TEST_F(Tracker, SkipsAndBlocks) {
	tracker.observe(batch({seat_event(E::PLAYER_SKIPPED, 2), seat_event(E::PENALTY_BLOCKED, 0, {{"cancelled", 5}})}));
	EXPECT_EQ(tracker.jack_lack_of(2), 1);
	EXPECT_EQ(tracker.ace_shown_of(0), 1);
}

// The rules are given at construction, so this test needs its own tracker. With ace blocking off,
// eating 4 cards says nothing about aces but still counts 4 against penalty cards; with chaining
// off, a skip says nothing about jacks.
TEST_F(Tracker, ARulesSwitchOffTakesItsInferenceAway) {
	kadi::HouseRules rules;
	rules.ace_blocks_penalty = false;
	rules.jk_chainable = false;
	CardTracker strict(2, 2, rules);
	strict.observe(batch({deal(2), seat_event(E::PENALTY_SERVED, 1, {{"count", 4}}), seat_event(E::PLAYER_SKIPPED, 1)}));
	EXPECT_EQ(strict.ace_lack_of(1), 0);
	EXPECT_EQ(strict.penalty_lack_of(1), 4);
	EXPECT_EQ(strict.jack_lack_of(1), 0);
}

// The KC play leaves one copy unseen, so the 2 after the new deal shows that seen cards are
// forgotten along with the evidence. The evidence lists also take the new table's size.
TEST_F(Tracker, AReshuffleLosesExactnessAndADealResetsEverything) {
	tracker.observe(batch({seat_event(E::PENALTY_SERVED, 1, {{"count", 3}}), played(2, {"KC"}),
	                       event(E::DECK_RESHUFFLED, Json{{"count", 40}})}));
	EXPECT_FALSE(tracker.is_exact());
	EXPECT_FALSE(tracker.snapshot()[kadi::snapshot_keys::EXACT_UNSEEN].get<bool>());
	tracker.observe(batch({deal(4)}));
	EXPECT_TRUE(tracker.is_exact());
	EXPECT_EQ(tracker.ace_lack_of(1), 0);
	EXPECT_EQ(tracker.unseen_of("KC"), 2);
	EXPECT_EQ(tracker.snapshot()["jack_lack"].size(), 4u);
}

TEST_F(Tracker, OutsideSeatsAndCodesAnswerZero) {
	tracker.observe(batch({seat_event(E::PENALTY_SERVED, 99, {{"count", 3}}), seat_event(E::PLAYER_SKIPPED, -1)}));
	// Seat 3 is the first one past the three dealt, the boundary case beside the two far outside.
	for (int seat : {99, -1, 3}) {
		EXPECT_EQ(tracker.ace_lack_of(seat), 0);
		EXPECT_EQ(tracker.suit_lack_of(seat, "S"), 0);
		EXPECT_EQ(tracker.card_lack_of(seat, "9D"), 0);
		EXPECT_EQ(tracker.jack_lack_of(seat), 0);
		EXPECT_EQ(tracker.penalty_lack_of(seat), 0);
		EXPECT_EQ(tracker.ace_shown_of(seat), 0);
	}
	EXPECT_EQ(tracker.unseen_of("XX"), 0);
	EXPECT_EQ(tracker.unseen_of("JOK5"), 0);  // four jokers in two decks
	EXPECT_EQ(tracker.suit_lack_of(0, "Z"), 0);
}

// Seat 1 draws under an open demand, so the zero count is the sole reason it stays unmarked.
TEST_F(Tracker, ADrawOfNothingTeachesNothing) {
	tracker.observe(batch({seat_event(E::SUIT_DEMANDED, 0, {{"suit", "H"}}), seat_event(E::CARDS_DRAWN, 1, {{"count", 0}}),
	                       seat_event(E::PENALTY_SERVED, 2, {{"count", 0}})}));
	EXPECT_EQ(tracker.suit_lack_of(1, "H"), 0);
	EXPECT_EQ(tracker.ace_lack_of(1), 0);
	EXPECT_EQ(tracker.ace_lack_of(2), 0);
}

// Five widens the three dealt seats; the later 2 must not cut the lists back, which would drop
// evidence.
TEST_F(Tracker, PlayerCountOnlyGrows) {
	tracker.set_player_count(5);
	EXPECT_EQ(tracker.snapshot()["ace_lack"].size(), 5u);
	tracker.set_player_count(2);
	EXPECT_EQ(tracker.snapshot()["ace_lack"].size(), 5u);
}

// One tracker takes the inputs in turn, so whatever an odd batch leaves behind must not upset the
// next. The last one still opens a round, and its huge player count must be held to
// MAX_TRACKED_SEATS.
TEST(TrackerInput, AnyBatchIsTakenWithoutHarm) {
	CardTracker tracker;
	for (const char* text : {"null", "3", "\"x\"", "{}", "[1, null, \"x\", {}]",
	                         R"([{"type": "cards_dealt", "players": 1e9}, {"type": "card_played", "cards": "7H"},
	                             {"type": "cards_drawn", "player": "1", "count": 1}, {"type": 7},
	                             {"type": "suit_demanded", "suit": 4}, {"type": "card_demanded", "card": "ZZ"}])"}) {
		tracker.observe(Json::parse(text));
		tracker.observe_hand(Json::parse(text));
	}
	EXPECT_TRUE(tracker.has_round());
	EXPECT_LE(tracker.snapshot()["ace_lack"].size(), static_cast<std::size_t>(CardTracker::MAX_TRACKED_SEATS));
}

}  // namespace
}  // namespace kadi_test
