// What the cards of a play do: penalty stacks, blocks, questions, demands, Jacks and Kings.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Events;
using Types = std::vector<std::string>;

// Three seats with enough cards that no play here empties a hand.
GameState three(const Codes& a, const Codes& b, const Codes& c, std::string_view top = "5H",
                const HouseRules& rules = HouseRules{}) {
	// The third seat matters as much as the hand sizes: at a table of two, a Jack or a King hands
	// the turn straight back to its player under the default rules.
	return TableFixture::build({a, b, c}, top, rules);
}

// Each row starts from a fresh table of two, so the stack is opened from nothing and seat 1 is
// both the target and the next to move. The penalty event sits between the play and the turn
// change, which is why it is read at index 1.
TEST(PenaltyTest, EachPenaltyCardOpensAStackForTheNextSeat) {
	const std::pair<const char*, int> rows[] = {{"2H", 2}, {"3H", 3}, {"JOK1", 5}};
	for (const auto& [code, owed] : rows) {
		const GameState s = TableFixture::build({{code, "9C"}, {"9D"}}, "5H");
		const auto r = must_apply(s, 0, play({code}));
		EXPECT_EQ(r.state.penalty_stack, owed) << code;
		EXPECT_EQ(r.state.current, 1);
		EXPECT_EQ(r.state.penalty_from, 0);
		EXPECT_EQ(types(r.events), (Types{"card_played", "penalty_stacked", "turn_changed"})) << code;
		const Json& e = r.events[1];
		// The vectors are compared position by position, so adding, dropping or moving a key of
		// this event fails here even when the values stay right.
		EXPECT_EQ(keys_of(e), (std::vector<std::string>{"seq", "type", "player", "added", "total", "target",
		                                                "stack_cards", "stack_values"}));
		EXPECT_EQ(e["player"], 0);
		EXPECT_EQ(e["added"], owed);
		EXPECT_EQ(e["total"], owed);
		EXPECT_EQ(e["target"], 1);
		EXPECT_EQ(e["stack_cards"], json_codes({code}));
		EXPECT_EQ(e["stack_values"], json_ints({owed}));
	}
	// A Joker has no suit or rank to match, so it must open on red and black tops alike, and on a
	// King, an Ace and a question card as well as a plain five.
	for (const char* top : {"5H", "KC", "AD", "8S"}) {
		EXPECT_TRUE(LegalMoves::can_open(TableFixture::build({{"JOK1", "9C"}, {"9D"}}, top), card_of("JOK1"))) << top;
	}
}

TEST(PenaltyTest, HouseValuesSetTheOwedCount) {
	HouseRules rules;
	// Six differs from the default of two, so a count fixed in the engine instead of read from the
	// rules would show. Seat 1 holds one card and serves six, which leaves seven.
	rules.penalty_two = 6;
	const GameState s = TableFixture::build({{"2H", "9C"}, {"9D"}}, "5H", rules);
	const auto r = must_apply(s, 0, play({"2H"}));
	EXPECT_EQ(r.state.penalty_stack, 6);
	const auto served = must_apply(r.state, 1, draw());
	const Json e = find(served.events, Events::PENALTY_SERVED);
	EXPECT_EQ(e["values"], json_ints({6}));
	EXPECT_EQ(e["count"], 6);
	EXPECT_EQ(served.state.hand_of(1).size(), 7u);
}

// Two cases share the zero rule: a two played with nothing owed opens no stack, and a two played
// onto an existing stack leaves the amount as it was and only moves the duty to the next seat.
TEST(PenaltyTest, AZeroValueAddsNothingAndTheOwedStackPassesOn) {
	HouseRules rules;
	rules.penalty_two = 0;
	const GameState s = three({"2H", "9C"}, {"9D"}, {"4C"}, "5H", rules);
	const auto r = must_apply(s, 0, play({"2H"}));
	EXPECT_EQ(r.state.penalty_stack, 0);
	EXPECT_TRUE(r.state.penalty_cards.empty());
	EXPECT_EQ(types(r.events), (Types{"card_played", "turn_changed"}));

	// The owed stack is written by hand as if seat 2 had played the 3H. Amount, cards, adders and
	// last adder are set together because they describe one stack. The top is 2H so that the 2S
	// matches it by rank.
	GameState owed = three({"2S", "9C"}, {"9D"}, {"4C"}, "2H", rules);
	owed.penalty_stack = 3;
	set_cards(owed.penalty_cards, {"3H"});
	owed.penalty_adders.push_back(2);
	owed.penalty_from = 2;
	const auto passed = must_apply(owed, 0, play({"2S"}));
	EXPECT_EQ(passed.state.penalty_stack, 3);
	// The worthless 2S is not recorded among the stack's cards, and no forwarding event is sent,
	// since nothing was added to the three already owed.
	EXPECT_EQ(codes_of(passed.state.penalty_cards), (Codes{"3H"}));
	EXPECT_EQ(passed.state.current, 1);
	EXPECT_FALSE(has(passed.events, Events::PENALTY_FORWARDED));
}

TEST(PenaltyTest, StacksGrowAcrossPlays) {
	const GameState s0 = TableFixture::build({{"2H", "2S", "9C"}, {"9D"}}, "5H");
	// Cards of one play add up: two twos owe 2 + 2 = 4.
	EXPECT_EQ(must_apply(s0, 0, play({"2H", "2S"})).state.penalty_stack, 4);

	// One card per seat: 2, then 2 + 3 = 5, then 5 + 5 = 10. The 3H follows the 2H by suit, and
	// the Joker goes on whatever lies there.
	const GameState singles = three({"2H", "9C"}, {"3H", "9C"}, {"JOK1", "9C"});
	const auto a = must_apply(singles, 0, play({"2H"}));
	const auto b = must_apply(a.state, 1, play({"3H"}));
	const auto c = must_apply(b.state, 2, play({"JOK1"}));
	EXPECT_EQ(a.state.penalty_stack, 2);
	EXPECT_EQ(b.state.penalty_stack, 5);
	EXPECT_EQ(c.state.penalty_stack, 10);

	// Pairs grow it faster: 4, then 4 + 6 = 10, then 10 + 10 = 20. The order inside a pair counts,
	// because the last card becomes the top: 3S can follow only since 2S was laid after 2H.
	const GameState pairs = three({"2H", "2S", "9C"}, {"3S", "3D", "9C"}, {"JOK1", "JOK2", "9C"});
	const auto p = must_apply(pairs, 0, play({"2H", "2S"}));
	const auto q = must_apply(p.state, 1, play({"3S", "3D"}));
	const auto r = must_apply(q.state, 2, play({"JOK1", "JOK2"}));
	EXPECT_EQ(p.state.penalty_stack, 4);
	EXPECT_EQ(q.state.penalty_stack, 10);
	EXPECT_EQ(r.state.penalty_stack, 20);
	const Json last = find(r.events, Events::PENALTY_FORWARDED);
	// Values and cards are parallel lists over the whole stack, oldest first, while the added
	// amount covers this play alone. Seat 2 forwards to seat 0, so the target wraps round the
	// table.
	EXPECT_EQ(last["stack_values"], json_ints({2, 2, 3, 3, 5, 5}));
	EXPECT_EQ(last["stack_cards"], json_codes({"2H", "2S", "3S", "3D", "JOK1", "JOK2"}));
	EXPECT_EQ(last["added"], 10);
	EXPECT_EQ(last["total"], 20);
	EXPECT_EQ(last["target"], 0);
}

TEST(PenaltyTest, ForwardingNeedsAMatchingPenaltyCard) {
	const GameState s0 = three({"2H", "9C"}, {"3S", "3H", "9D"}, {"4C"});
	const auto r = must_apply(s0, 0, play({"2H"}));
	// Being a penalty card is not enough. The 3S shares neither suit nor rank with the 2H on top,
	// while the 3H shares its suit.
	must_refuse(r.state, 1, play({"3S"}), "illegal move");
	EXPECT_TRUE(must_apply(r.state, 1, play({"3H"})).ok);

	HouseRules flat;
	// With stacking off even the matching 3H is refused, so the refusal comes from the house rule
	// and not from the match.
	flat.penalties_stackable = false;
	const GameState f0 = three({"2H", "9C"}, {"3S", "3H", "9D"}, {"4C"}, "5H", flat);
	const auto f = must_apply(f0, 0, play({"2H"}));
	must_refuse(f.state, 1, play({"3H"}), "illegal move");
}

// The first penalty play reports a stack and a later one reports a forward, never both, so a
// client can tell an opening from an addition.
TEST(PenaltyTest, ForwardedStackNamesItsTargetAndAdders) {
	const GameState s0 = three({"2H", "9C"}, {"3H", "9D"}, {"4C", "5C"});
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	EXPECT_TRUE(has(r1.events, Events::PENALTY_STACKED));
	const auto r2 = must_apply(r1.state, 1, play({"3H"}));
	EXPECT_FALSE(has(r2.events, Events::PENALTY_STACKED));
	const Json f = find(r2.events, Events::PENALTY_FORWARDED);
	EXPECT_EQ(f["player"], 1);
	EXPECT_EQ(f["added"], 3);
	EXPECT_EQ(f["total"], 5);
	EXPECT_EQ(f["target"], 2);
	EXPECT_EQ(f["stack_cards"], json_codes({"2H", "3H"}));
	EXPECT_EQ(f["stack_values"], json_ints({2, 3}));
	// The view of the seat that must answer carries the same stack as the event. The last adder is
	// seat 1, while the adders list keeps seat 0 as well, in order of play.
	const Json view = r2.state.view_for(2);
	EXPECT_EQ(view["penalty_from"], 1);
	EXPECT_EQ(view["penalty_cards"], json_codes({"2H", "3H"}));
	EXPECT_EQ(view["penalty_adders"], json_ints({0, 1}));
	EXPECT_EQ(view["penalty_stack"], 5);
}

TEST(PenaltyTest, AnAceCancelsTheWholeStackAndDemandsNothing) {
	const GameState s0 = three({"2H", "9C"}, {"3H", "9D"}, {"AS", "4C"});
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	const auto r2 = must_apply(r1.state, 1, play({"3H"}));
	// The AS goes on a 3H without matching it, because blocking is enough to make it legal. The
	// demand for clubs sent along with it is dropped without an error: an Ace spent on a block
	// asks for nothing.
	const auto r3 = must_apply(r2.state, 2, play_demanding_suit({"AS"}, "C"));
	EXPECT_EQ(types(r3.events), (Types{"card_played", "penalty_blocked", "turn_changed"}));
	EXPECT_EQ(r3.events[1]["player"], 2);
	// The cancelled amount is the full 2 + 3 = 5, not just the last addition. Afterwards every
	// trace of the stack must be gone, with -1 standing for no adder, or the next stack would
	// inherit it.
	EXPECT_EQ(r3.events[1]["cancelled"], 5);
	EXPECT_EQ(r3.state.penalty_stack, 0);
	EXPECT_EQ(r3.state.penalty_from, -1);
	EXPECT_TRUE(r3.state.penalty_cards.empty());
	EXPECT_TRUE(r3.state.penalty_adders.empty());
	EXPECT_EQ(r3.state.demanded_suit, kadi::SUIT_NONE);
	EXPECT_EQ(r3.state.demanded_card, kadi::NO_CARD);
	EXPECT_EQ(r3.state.current, 0);

	HouseRules no_block;
	no_block.ace_blocks_penalty = false;
	// The AH matches the 2H by suit, so with blocking switched off its refusal can only come from
	// the rule.
	const GameState n0 = three({"2H", "9C"}, {"AH", "9D"}, {"4C"}, "5H", no_block);
	const auto n = must_apply(n0, 0, play({"2H"}));
	must_refuse(n.state, 1, play({"AH"}), "illegal move");
}

TEST(PenaltyTest, OrdinaryCardsCannotBePlayedUnderAStack) {
	// These hearts match the 2H on top and would be playable on an ordinary turn. Questions, Jacks
	// and Kings are included because their own effects must not offer a way out of the stack.
	const GameState s0 = TableFixture::build({{"2H", "9C"}, {"9H", "5H", "KH", "8H", "JH", "QH"}}, "5H");
	const auto r = must_apply(s0, 0, play({"2H"}));
	for (const char* code : {"9H", "5H", "KH", "8H", "JH", "QH"}) {
		must_refuse(r.state, 1, play({code}), "illegal move");
	}
}

TEST(PenaltyTest, AServeBlamesTheLastAdderAndClearsTheStack) {
	const GameState s0 = TableFixture::build({{"2H", "9C"}, {"9D"}}, "5H");
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	// There is no separate action for serving: a plain draw under a stack takes the owed cards.
	// The result is reported as a served penalty and not as an ordinary draw, so a listener must
	// not expect both.
	const auto r2 = must_apply(r1.state, 1, draw());
	const Json e = find(r2.events, Events::PENALTY_SERVED);
	EXPECT_EQ(e["from"], 0);
	EXPECT_EQ(e["cards"], json_codes({"2H"}));
	EXPECT_EQ(e["adders"], json_ints({0}));
	EXPECT_TRUE(r2.state.penalty_cards.empty());
	EXPECT_EQ(r2.state.penalty_from, -1);
	EXPECT_EQ(r2.state.penalty_stack, 0);
	EXPECT_FALSE(has(r2.events, Events::CARDS_DRAWN));
}

TEST(PenaltyTest, AfterABlockTheNextStackBlamesItsOwnPlayer) {
	const GameState s0 = three({"2H", "9C"}, {"AS", "9D"}, {"2S", "4C"});
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	const auto r2 = must_apply(r1.state, 1, play({"AS"}));
	// The 2S follows the AS by suit. Since the block emptied the stack, this is reported as a new
	// one with an amount of 2, and seat 0 is no longer among its adders.
	const auto r3 = must_apply(r2.state, 2, play({"2S"}));
	EXPECT_TRUE(has(r3.events, Events::PENALTY_STACKED));
	EXPECT_EQ(r3.state.penalty_from, 2);
	EXPECT_EQ(r3.state.penalty_stack, 2);
	EXPECT_EQ(codes_of(r3.state.penalty_cards), (Codes{"2S"}));
	// A size check that stops the test here keeps the index below from reading an empty list.
	ASSERT_EQ(r3.state.penalty_adders.size(), 1u);
	EXPECT_EQ(r3.state.penalty_adders[0], 2);
}

TEST(QuestionTest, AnAnswerOfTheQuestionsSuitClosesIt) {
	const GameState s = TableFixture::build({{"8H", "7H", "7S", "KH", "QH", "9H", "2C"}, {"9D"}}, "5H");
	const auto r = must_apply(s, 0, play({"8H", "7H"}));
	EXPECT_EQ(r.state.top_card(), card_of("7H"));
	EXPECT_EQ(r.state.current, 1);
	EXPECT_EQ(types(r.events), (Types{"card_played", "question_answered", "turn_changed"}));
	EXPECT_EQ(r.events[1]["player"], 0);
	EXPECT_EQ(r.events[1]["answer"], "7H");
	EXPECT_EQ(keys_of(r.events[0]), (std::vector<std::string>{"seq", "type", "player", "cards"}));
	EXPECT_EQ(r.events[0]["cards"], json_codes({"8H", "7H"}));
	// The 7S fails because it does not share the suit of the 8H it would answer. The KH does share
	// it, yet is still refused, so suit alone does not make a card an answer.
	must_refuse(s, 0, play({"8H", "7S"}), "illegal move");
	must_refuse(s, 0, play({"8H", "KH"}), "illegal move");
	// The plays here start from the same untouched state, as applying an action returns a new one.
	// A Queen asks in the same way as an eight.
	const auto q = must_apply(s, 0, play({"QH", "9H"}));
	EXPECT_EQ(find(q.events, Events::QUESTION_ANSWERED)["answer"], "9H");
}

struct QuestionRow {
	Codes hand;
	Codes played;
	bool answered;
	// Cards in hand after the play, counting the one drawn when no answer came. Playing 8H from
	// two cards leaves 2 - 1 + 1 = 2; playing three of four with an answer leaves 1.
	std::size_t left;
};

TEST(QuestionTest, AnUnansweredQuestionCostsOneCard) {
	// Questions may be chained, and one answer closes the whole chain. One unanswered chain of
	// three still costs a single card. Two rows hold the QH twice, so a repeated code must be
	// matched to separate copies.
	const QuestionRow rows[] = {
		{{"8H", "2S"}, {"8H"}, false, 2},
		{{"8H", "QH", "2S"}, {"8H", "QH"}, false, 2},
		{{"8H", "QH", "7H", "2S"}, {"8H", "QH", "7H"}, true, 1},
		{{"QH", "8H", "QH", "7H", "2S"}, {"QH", "8H", "QH", "7H"}, true, 1},
		{{"QH", "8H", "QH", "2S"}, {"QH", "8H", "QH"}, false, 2},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(kadi::compact(json_codes(row.played)));
		const GameState s = TableFixture::build({row.hand, {"9D"}}, "5H");
		const auto r = must_apply(s, 0, play(row.played));
		EXPECT_EQ(r.state.hand_of(0).size(), row.left);
		EXPECT_EQ(r.state.current, 1);
		EXPECT_EQ(has(r.events, Events::QUESTION_ANSWERED), row.answered);
		EXPECT_EQ(has(r.events, Events::QUESTION_UNANSWERED), !row.answered);
		// The forced card is not announced as an ordinary draw; the unanswered event stands in for
		// it.
		EXPECT_FALSE(has(r.events, Events::CARDS_DRAWN));
		if (!row.answered) {
			EXPECT_EQ(types(r.events), (Types{"card_played", "question_unanswered", "turn_changed"}));
			EXPECT_EQ(hand(r.state, 0), (Codes{"2S", "TD"}));  // the draw takes the pile's top
		}
	}
}

TEST(QuestionTest, AnUnansweredQuestionWithDryPilesStillStands) {
	HouseRules rules;
	// Both settings are needed to make the draw impossible. With reshuffling left on, the discards
	// could refill the pile that is emptied below.
	rules.reshuffle_discard_on_empty = false;
	GameState s = TableFixture::build({{"8H", "2S"}, {"9D"}}, "5H", rules);
	s.draw_pile.clear();
	const auto r = must_apply(s, 0, play({"8H"}));
	// Nothing can be drawn, so the hand just loses the 8H. The question is still reported as
	// unanswered and the turn moves on, instead of the play failing or the table getting stuck.
	EXPECT_EQ(hand(r.state, 0), (Codes{"2S"}));
	EXPECT_TRUE(has(r.events, Events::QUESTION_UNANSWERED));
	EXPECT_EQ(r.state.current, 1);
}

TEST(QuestionTest, JacksAndQueensNeverShareAPlay) {
	const GameState s = TableFixture::build({{"QH", "JH", "8H", "QS", "2C"}, {"9D"}}, "5H");
	// Several of these sequences are hearts throughout, so a suit mismatch cannot be the reason
	// for the refusal. Both orders are tried, and a Jack after an eight or after two Queens is no
	// answer either.
	for (const Codes& cards : {Codes{"QH", "JH"}, Codes{"JH", "QH"}, Codes{"8H", "JH"}, Codes{"QH", "QS", "JH"}}) {
		must_refuse(s, 0, play(cards), "illegal move");
	}
}

TEST(DemandTest, AnAceDemandsASuitThatTheNextPlayMeets) {
	const GameState s0 = three({"AH", "9C"}, {"9D", "4S", "AD", "5C"}, {"4C", "9H"});
	const auto r = must_apply(s0, 0, play_demanding_suit({"AH"}, "S"));
	EXPECT_EQ(types(r.events), (Types{"card_played", "suit_demanded", "turn_changed"}));
	EXPECT_EQ(r.events[1]["player"], 0);
	EXPECT_EQ(r.events[1]["suit"], "S");
	EXPECT_EQ(r.state.demanded_suit, kadi::SUIT_S);
	EXPECT_EQ(r.state.demanded_by, 0);
	// While a demand stands it replaces the usual match against the top card. The 4S is accepted
	// on the AH although it shares neither suit nor rank with it.
	must_refuse(r.state, 1, play({"9D"}), "illegal move");
	const auto met = must_apply(r.state, 1, play({"4S"}));
	EXPECT_EQ(types(met.events), (Types{"card_played", "demand_satisfied", "turn_changed"}));
	EXPECT_EQ(met.state.demanded_suit, kadi::SUIT_NONE);
	EXPECT_EQ(met.state.demanded_by, -1);

	// An Ace gets past a demand for another suit. The old demand is closed before the new one is
	// reported, and the asker changes from seat 0 to seat 1.
	const auto again = must_apply(r.state, 1, play_demanding_suit({"AD"}, "C"));
	EXPECT_EQ(types(again.events), (Types{"card_played", "demand_satisfied", "suit_demanded", "turn_changed"}));
	EXPECT_EQ(again.events[2]["suit"], "C");
	EXPECT_EQ(again.state.demanded_suit, kadi::SUIT_C);
	EXPECT_EQ(again.state.demanded_by, 1);
}

TEST(DemandTest, ABareAceDemandsItsOwnSuit) {
	// The top is a club, so an answer of H shows that the default comes from the Ace and not from
	// the card under it.
	const GameState s0 = TableFixture::build({{"AH", "9C"}, {"9D"}}, "5C");
	const auto r = must_apply(s0, 0, play({"AH"}));
	EXPECT_EQ(find(r.events, Events::SUIT_DEMANDED)["suit"], "H");
	// A demand that names no suit is refused rather than read as the Ace's own.
	for (const char* bad : {"", "X", "hearts", "h"}) {
		// The field is overwritten on an otherwise legal play, and the distinct message shows that
		// the value itself is rejected. A lower-case letter fails too, so no case folding takes
		// place.
		Json odd = play({"AH"});
		odd["demand_suit"] = bad;
		must_refuse(s0, 0, odd, "a demanded suit must be one of S, H, D, C");
	}
}

TEST(DemandTest, DrawingDoesNotLiftADemandAndTheAskerIsBoundToo) {
	const GameState s0 = three({"AH", "5C", "9D"}, {"9D"}, {"9D", "4H"});
	const auto r0 = must_apply(s0, 0, play_demanding_suit({"AH"}, "C"));
	// A draw passes the turn but leaves the demand standing for the next seat. The 4H below
	// matches the AH on top by suit and is still refused.
	const auto r1 = must_apply(r0.state, 1, draw());
	EXPECT_EQ(r1.state.demanded_suit, kadi::SUIT_C);
	EXPECT_EQ(r1.state.current, 2);
	must_refuse(r1.state, 2, play({"9D"}), "illegal move");
	must_refuse(r1.state, 2, play({"4H"}), "illegal move");
	const auto r2 = must_apply(r1.state, 2, draw());
	EXPECT_EQ(r2.state.current, 0);
	EXPECT_EQ(r2.state.demanded_suit, kadi::SUIT_C);
	// Once the demand has gone round the table it binds the seat that made it. From this same
	// state two endings are tried: playing a club satisfies it, and drawing makes it lapse, so it
	// cannot circle a second time.
	must_refuse(r2.state, 0, play({"9D"}), "illegal move");
	const auto met = must_apply(r2.state, 0, play({"5C"}));
	EXPECT_TRUE(has(met.events, Events::DEMAND_SATISFIED));
	const auto lapsed = must_apply(r2.state, 0, draw());
	EXPECT_TRUE(has(lapsed.events, Events::DEMAND_LAPSED));
	EXPECT_EQ(lapsed.state.demanded_suit, kadi::SUIT_NONE);
}

TEST(DemandTest, TwoAcesMayDemandOneExactCard) {
	const GameState s0 = three({"AH", "AS", "9C"}, {"7H", "7C", "9D"}, {"7H", "7C", "4D"});
	const auto r = must_apply(s0, 0, play_demanding_card({"AH", "AS"}, "7C"));
	EXPECT_EQ(types(r.events), (Types{"card_played", "card_demanded", "turn_changed"}));
	EXPECT_EQ(r.events[1]["player"], 0);
	EXPECT_EQ(r.events[1]["card"], "7C");
	EXPECT_EQ(r.state.demanded_card, card_of("7C"));
	// A card demand and a suit demand exclude each other. The 7H has the rank asked for but not
	// the suit, so only the exact card will do.
	EXPECT_EQ(r.state.demanded_suit, kadi::SUIT_NONE);
	must_refuse(r.state, 1, play({"7H"}), "illegal move");
	EXPECT_TRUE(has(must_apply(r.state, 1, play({"7C"})).events, Events::DEMAND_SATISFIED));

	// The demand binds a seat further on that has called, too.
	const auto skipped = must_apply(r.state, 1, draw());
	// The call is written straight into a copy of the state, so this checks the demand against a
	// seat marked as having called, without playing out the call itself.
	GameState called = skipped.state;
	called.kadi_called[2] = true;
	called.kadi_grace[2] = 1;
	must_refuse(called, 2, play({"7H"}), "illegal move");
	EXPECT_TRUE(must_apply(called, 2, play({"7C"})).ok);
}

TEST(DemandTest, ACardDemandOnASingleAceIsIgnored) {
	const GameState s0 = TableFixture::build({{"AH", "9C"}, {"9D"}}, "5C");
	const auto r = must_apply(s0, 0, play_demanding_card({"AH"}, "7C"));
	// Asking for a card takes two Aces. With one, the request is neither obeyed nor refused, and
	// the play falls back to the Ace's own suit, hearts here.
	EXPECT_EQ(r.state.demanded_card, kadi::NO_CARD);
	EXPECT_EQ(r.state.demanded_suit, kadi::SUIT_H);
	EXPECT_TRUE(has(r.events, Events::SUIT_DEMANDED));
	EXPECT_FALSE(has(r.events, Events::CARD_DEMANDED));
}

TEST(JackTest, JacksSkipAndKickBackAtATableOfThree) {
	const GameState s0 = three({"JH", "9C"}, {"JD", "9H", "4D"}, {"4C", "5C"});
	const auto r0 = must_apply(s0, 0, play({"JH"}));
	// With three seats a Jack does not jump over anyone at once. The turn goes to the next seat
	// with one skip pending, and that seat must chain a Jack or accept. The 9H is refused despite
	// matching the suit.
	EXPECT_EQ(r0.state.jump_pending, 1);
	EXPECT_EQ(r0.state.current, 1);
	EXPECT_FALSE(has(r0.events, Events::JACK_KICKBACK));
	EXPECT_EQ(types(r0.events), (Types{"card_played", "turn_changed"}));
	must_refuse(r0.state, 1, play({"9H"}), "illegal move");
	must_refuse(r0.state, 1, draw(), "a pending Jack must be chained or accepted");

	const auto r1 = must_apply(r0.state, 1, play({"JD"}));
	// A chained Jack adds to the pending count instead of replacing it: 1 + 1 = 2. Only this
	// answering Jack counts as a kickback.
	EXPECT_EQ(r1.state.jump_pending, 2);
	EXPECT_EQ(r1.state.current, 2);
	EXPECT_EQ(types(r1.events), (Types{"card_played", "jack_kickback", "turn_changed"}));
	EXPECT_EQ(r1.events[1]["player"], 1);
	// Each acceptance uses up one skip and passes the turn. Two pending skips cost seats 2 and 0
	// their turns, so the Jack's first player is caught too, and seat 1 plays on.
	const auto r2 = must_apply(r1.state, 2, accept_skip());
	EXPECT_EQ(r2.state.jump_pending, 1);
	EXPECT_EQ(r2.state.current, 0);
	const auto r3 = must_apply(r2.state, 0, accept_skip());
	EXPECT_EQ(r3.state.jump_pending, 0);
	EXPECT_EQ(r3.state.current, 1);

	HouseRules unchained;
	unchained.jk_chainable = false;
	const GameState u0 = three({"JH", "9C"}, {"JD", "9H", "4D"}, {"4C", "5C"}, "5H", unchained);
	const auto u = must_apply(u0, 0, play({"JH"}));
	must_refuse(u.state, 1, play({"JD"}), "illegal move");
	// Seat 1 holds the JD, yet with chaining off it is not among the offers. Calling stays
	// possible while a skip is pending.
	EXPECT_EQ(offered(u.state, 1), (Types{"accept_skip", "call_kadi"}));

	const GameState p0 = three({"JH", "JS", "9C"}, {"9D"}, {"4C"});
	// Jacks laid in one play each add a skip.
	EXPECT_EQ(must_apply(p0, 0, play({"JH", "JS"})).state.jump_pending, 2);
}

TEST(JackTest, AHeadsUpJackGivesAnotherTurn) {
	const GameState s0 = TableFixture::build({{"JH", "9C", "4H"}, {"9D"}}, "5H");
	const auto r = must_apply(s0, 0, play({"JH"}));
	EXPECT_EQ(r.state.current, 0);
	EXPECT_EQ(r.state.jump_pending, 0);
	// At a table of two the skip is resolved at once: nothing stays pending, and an extra turn is
	// reported in place of a turn change. The flag lasts until that turn is used, here by a draw.
	EXPECT_TRUE(r.state.extra_turn_active);
	EXPECT_EQ(types(r.events), (Types{"card_played", "extra_turn"}));
	EXPECT_EQ(r.events[1]["player"], 0);
	const auto after = must_apply(r.state, 0, draw());
	EXPECT_EQ(after.state.current, 1);
	EXPECT_FALSE(after.state.extra_turn_active);

	HouseRules off;
	// Without the extra turn, two seats behave like three: the skip stays pending and the opponent
	// has to respond to it.
	off.jk_extra_turn_in_heads_up = false;
	const GameState o0 = TableFixture::build({{"JH", "9C", "4H"}, {"9D"}}, "5H", off);
	const auto o = must_apply(o0, 0, play({"JH"}));
	EXPECT_EQ(o.state.current, 1);
	EXPECT_EQ(o.state.jump_pending, 1);
	EXPECT_FALSE(has(o.events, Events::EXTRA_TURN));
}

TEST(JackTest, AHeadsUpJackWithTheWindowOpen) {
	GameState s0 = TableFixture::build({{"JH", "7H"}, {"9D"}}, "5H");
	TableFixture::with_window(s0);
	const auto r = must_apply(s0, 0, play({"JH"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "extra_turn", "kadi_window_opened"}));
	// The pending value is the seat that must answer the window. Seat 0 is a valid answer, so -1
	// is what marks it closed.
	EXPECT_EQ(r.state.declare_pending, 0);
	EXPECT_EQ(r.state.current, 0);

	const auto called = must_apply(r.state, 0, call());
	EXPECT_EQ(types(called.events), (Types{"kadi_called"}));
	EXPECT_EQ(called.events[0]["fine"], 0);
	EXPECT_EQ(called.events[0]["reason"], "");
	// Answering the window must not use up the extra turn. Whether seat 0 calls or passes, it is
	// still the one to move, and only the later draw hands the turn over.
	EXPECT_EQ(called.state.current, 0);
	EXPECT_EQ(called.state.declare_pending, -1);
	EXPECT_TRUE(called.state.kadi_called[0]);

	const auto waved = must_apply(r.state, 0, pass());
	// Passing closes the window without any event, so a listener learns of it from the state
	// alone.
	EXPECT_TRUE(waved.events.empty());
	EXPECT_EQ(waved.state.current, 0);
	EXPECT_EQ(waved.state.declare_pending, -1);
	EXPECT_FALSE(waved.state.kadi_called[0]);
	EXPECT_EQ(must_apply(waved.state, 0, draw()).state.current, 1);
}

TEST(KingTest, KingsReverseTheDirection) {
	const GameState s0 = three({"KH", "KS", "9C"}, {"9D"}, {"4C"});
	const auto one = must_apply(s0, 0, play({"KH"}));
	EXPECT_EQ(one.state.direction, -1);
	// Direction is kept as 1 or -1, and stepping back from seat 0 wraps to seat 2.
	EXPECT_EQ(one.state.current, 2);
	EXPECT_EQ(types(one.events), (Types{"card_played", "direction_reversed", "turn_changed"}));
	EXPECT_EQ(one.events[1]["player"], 0);
	EXPECT_EQ(one.events[1]["direction"], -1);
	// Two Kings cancel out, -1 and then 1, so seat 1 is next as usual. Each reversal still gets
	// its own event carrying the direction after that King, rather than one event for the net
	// result.
	const auto two = must_apply(s0, 0, play({"KH", "KS"}));
	EXPECT_EQ(two.state.direction, 1);
	EXPECT_EQ(two.state.current, 1);
	EXPECT_EQ(types(two.events), (Types{"card_played", "direction_reversed", "direction_reversed", "turn_changed"}));
	EXPECT_EQ(two.events[1]["direction"], -1);
	EXPECT_EQ(two.events[2]["direction"], 1);
}

TEST(KingTest, AHeadsUpKingGivesAnotherTurn) {
	const GameState s0 = TableFixture::build({{"KH", "9C", "4H"}, {"9D"}}, "5H");
	const auto r = must_apply(s0, 0, play({"KH"}));
	EXPECT_EQ(r.state.current, 0);
	// The direction really flips even though it changes nothing about who is next at a table of
	// two; the extra turn comes in addition to the reversal.
	EXPECT_EQ(r.state.direction, -1);
	EXPECT_EQ(types(r.events), (Types{"card_played", "direction_reversed", "extra_turn"}));
	HouseRules off;
	off.jk_extra_turn_in_heads_up = false;
	const auto o = must_apply(TableFixture::build({{"KH", "9C", "4H"}, {"9D"}}, "5H", off), 0, play({"KH"}));
	EXPECT_EQ(o.state.current, 1);
	EXPECT_FALSE(has(o.events, Events::EXTRA_TURN));
}

TEST(PlayTest, ThePlayedCardsLeaveTheHandInOrder) {
	const GameState s0 = TableFixture::build({{"7H", "9C", "7S", "7H"}, {"9D"}}, "5H");
	const auto r = must_apply(s0, 0, play({"7H", "7S"}));
	// The order left behind tells the two copies of 7H apart: removing the last one would leave 7H
	// before 9C.
	EXPECT_EQ(hand(r.state, 0), (Codes{"9C", "7H"}));  // the first copy goes
	// The pile grows at its end, so the last card played is the top. The unchanged total shows
	// that cards move between piles and are neither lost nor copied.
	EXPECT_EQ(codes_of(r.state.discard_pile), (Codes{"5H", "7H", "7S"}));
	EXPECT_EQ(r.state.card_total(), s0.card_total());
}

TEST(PlayTest, MissingOrOddCardsAreRefused) {
	const GameState s0 = TableFixture::build({{"7H", "9C"}, {"9D"}}, "5H");
	// A play without a card list, an empty list, a card not held and a card held once but named
	// twice must get the ordinary refusal and not a failure of another kind.
	must_refuse(s0, 0, action("play"), "illegal move");
	must_refuse(s0, 0, play({}), "illegal move");
	must_refuse(s0, 0, play({"7D"}), "illegal move");
	must_refuse(s0, 0, play({"7H", "7H"}), "illegal move");
}

TEST(PlayTest, TheEngineAcceptsALegalSequenceThatIsNotListed) {
	const GameState s0 = TableFixture::build({{"8H", "QH", "7H", "7S", "2C"}, {"9D"}}, "5H");
	// The offered moves are not the full set of legal ones, so a client must not treat an unlisted
	// play as illegal. The 7H answers the 8H by suit and the 7S follows by rank, although 7S
	// straight after 8H would be refused. The event names the last card.
	EXPECT_FALSE(is_offered(s0, 0, "8H 7H 7S"));
	const auto r = must_apply(s0, 0, play({"8H", "7H", "7S"}));
	EXPECT_EQ(find(r.events, Events::QUESTION_ANSWERED)["answer"], "7S");
}

}  // namespace
}  // namespace kadi_test
