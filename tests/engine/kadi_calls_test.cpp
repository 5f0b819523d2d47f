// Standing on Kadi, the declare window, calls with their fines, grace turns and lapses.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Events;
using Types = std::vector<std::string>;

// Seat 0 holds the given hand and is to act. Seat 1 gets 9D 4C, two cards that do not make a
// finish, so it stays out of the way.
GameState heads_up(const Codes& own, std::string_view top = "5H", const HouseRules& rules = HouseRules{}) {
	return TableFixture::build({own, {"9D", "4C"}}, top, rules);
}

// A table straight from build opens no window even though the default rules have
// kadi_declare_window on, as NoWindowWithoutAFinishOrWithoutTheRule checks. with_window makes the
// difference, so window tests must come through here.
GameState windowed(const Hands& hands, std::string_view top = "5H", const HouseRules& rules = HouseRules{}) {
	GameState s = TableFixture::build(hands, top, rules);
	TableFixture::with_window(s);
	return s;
}

// The last three members default to the values HouseRules gives these rules, so a row names a flag
// only to depart from them. They fill by position: {{"7H", "7S"}, false, true, false, false} turns
// off only multi play.
struct ProbeRow {
	Codes hand;
	bool expected;
	bool cardless = true;
	bool specials = false;
	bool multi = true;
};

TEST(OnKadiTest, OnePlayFromGoingOut) {
	// A hand stands when all of it can leave in one legal play. Same-rank plain cards do. A two, a
	// joker, a jack or a king needs cardless play, and an ace needs the specials rule as well. A
	// question such as 8H needs an answer of its suit behind it, and cardless play too.
	const ProbeRow rows[] = {
		{{"7H"}, true},
		{{"7H", "7S"}, true},
		{{"7H", "7H"}, true},
		{{"7H", "2S"}, false},
		{{"7H", "9S", "KD"}, false},
		{{"8H"}, false},
		{{"8H", "QH"}, false},
		{{"8H", "7H"}, true},
		{{"8H", "7H"}, false, false},
		{{"2H"}, true},
		{{"2H"}, false, false},
		{{"JOK1", "JOK2"}, true},
		{{"JH"}, true},
		{{"JH", "JD"}, true},
		{{"KH"}, false, false},
		{{"AH"}, false},
		{{"AH"}, true, true, true},
		{{"AH", "AD"}, true, true, true},
		{{"AH"}, false, false, true},
		{{"7H", "7S"}, false, true, false, false},
	};
	for (const auto& r : rows) {
		HouseRules rules;
		rules.cardless_play = r.cardless;
		rules.specials_can_finish = r.specials;
		rules.allow_multi_play = r.multi;
		// The top is 9C for every row. 7H could not be opened on it, yet 7H stands, since the
		// probe judges the hand and not the table.
		EXPECT_EQ(KadiEngine::on_kadi(heads_up(r.hand, "9C", rules), 0), r.expected)
			<< kadi::compact(json_codes(r.hand)) << " cardless " << r.cardless << " specials " << r.specials
			<< " multi " << r.multi;
	}
}

TEST(OnKadiTest, AQuestionChainGoesOutOnlyThroughAnAnswerOfItsLastSuit) {
	// A question links to another by suit or rank, the first answer must share the suit of the
	// last question, and further answers must share that answer's rank. Hand order does not count:
	// 7H QD 8D QH is found as 8D QD QH 7H, with QD to QH linking by rank.
	const ProbeRow rows[] = {
		{{"8H", "7S"}, false},                    // no question of the answer's suit
		{{"QH", "8H", "7S", "7D"}, false},        // questions of one suit, answers of others
		{{"8H", "QS", "7S"}, false},              // a shared suit, but the questions do not link
		{{"8H", "8S", "7S"}, true},               // 8H 8S 7S
		{{"QS", "8H", "7H", "7S"}, false},        // QS never links to 8H
		{{"8D", "QD", "QS", "7S", "7H"}, true},   // 8D QD QS 7S 7H
		{{"7H", "QD", "8D", "QH"}, true},         // 8D QD QH 7H, the answer dealt first
		{{"8H", "QH", "4H", "5H"}, false},        // answers of two ranks
		{{"QC", "8S", "TS"}, false},              // 8S and QC never link
		{{"8C", "QC", "8S", "TS"}, true},         // QC 8C 8S TS
		{{"8C", "8S", "QC", "TS", "TC"}, true},   // QC 8C 8S TS TC
	};
	for (const auto& r : rows) {
		EXPECT_EQ(KadiEngine::on_kadi(heads_up(r.hand, "9C"), 0), r.expected) << kadi::compact(json_codes(r.hand));
	}
	// Asked of states with other seats and rules in turn, each answer is that state's own.
	const GameState four = TableFixture::build({{"9D"}, {"4C"}, {"5S"}, {"8H", "8S", "7S"}}, "9C");
	HouseRules no_cardless;
	no_cardless.cardless_play = false;
	const GameState strict = TableFixture::build({{"8H", "8S", "7S"}, {"9D"}}, "9C", no_cardless);
	// The same three cards are asked about in three states, twice over. An answer remembered by
	// cards alone would leak from one state into the next, and the strict table in the middle
	// would expose it.
	for (int round = 0; round < 2; ++round) {
		EXPECT_TRUE(KadiEngine::on_kadi(four, 3));
		EXPECT_FALSE(KadiEngine::on_kadi(strict, 0));
		EXPECT_TRUE(KadiEngine::on_kadi(heads_up({"8H", "8S", "7S"}), 0));
	}
}

TEST(OnKadiTest, TheTopStackJackAndDemandDoNotMatter) {
	// Seat 1's two is owed here, and 7H cannot be opened on it. The hand still stands because that
	// debt belongs to the table.
	GameState stack = heads_up({"7H"}, "2S");
	stack.penalty_stack = 2;
	set_cards(stack.penalty_cards, {"2S"});
	stack.penalty_adders.push_back(1);
	EXPECT_TRUE(KadiEngine::on_kadi(stack, 0));
	GameState jack = heads_up({"7H"}, "JS");
	jack.jump_pending = 1;
	EXPECT_TRUE(KadiEngine::on_kadi(jack, 0));
	GameState demand = heads_up({"7H"}, "AS");
	demand.demanded_card = card_of("9C");
	demand.demanded_by = 1;
	EXPECT_TRUE(KadiEngine::on_kadi(demand, 0));
	EXPECT_TRUE(KadiEngine::on_kadi(heads_up({"7H"}, "9C"), 0));
	// Not only for the seat to act.
	EXPECT_FALSE(KadiEngine::on_kadi(heads_up({"7H"}, "9C"), 1));
	// Seat 1 stands with one card while seat 0 is to act, and each player's view reports that
	// player's own standing.
	const GameState other = TableFixture::build({{"9C", "4D"}, {"5S"}}, "9C");
	EXPECT_TRUE(KadiEngine::on_kadi(other, 1));
	EXPECT_TRUE(other.view_for(1)["on_kadi"].get<bool>());
	EXPECT_FALSE(other.view_for(0)["on_kadi"].get<bool>());

	// Under auto_enforce_kadi an uncalled hand may not go out, but standing is what makes a call
	// true, so the probe must not ask for the call first.
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	EXPECT_TRUE(KadiEngine::on_kadi(heads_up({"7H"}, "9C", strict), 0));
	// The probe never changes the state it looks at.
	const Json before = stack.to_dict();
	KadiEngine::on_kadi(stack, 0);
	EXPECT_EQ(stack.to_dict(), before);
}

// With no cards there is nothing to play out, so standing rests on a finish held elsewhere:
// awaiting_answer naming this seat, where -1 means nobody, or the seat being listed in
// penalty_finishers.
TEST(OnKadiTest, AnEmptyHandStandsOnlyWhileItHoldsAFinish) {
	GameState s = heads_up({});
	EXPECT_FALSE(KadiEngine::on_kadi(s, 0));
	s.awaiting_answer = 0;
	EXPECT_TRUE(KadiEngine::on_kadi(s, 0));
	s.awaiting_answer = -1;
	s.penalty_finishers.push_back(0);
	EXPECT_TRUE(KadiEngine::on_kadi(s, 0));
}

TEST(OnKadiTest, NobodyHoldingCardsStandsInACatchWindow) {
	// 7S alone and 4H 4D would both stand during play. Seat 0 empties its hand without a call,
	// which opens the catch window, and that phase alone turns both answers to false.
	const GameState s0 = TableFixture::build({{"7H"}, {"7S"}, {"4H", "4D"}}, "5H");
	const auto r = must_apply(s0, 0, play({"7H"}));
	ASSERT_EQ(r.state.phase, kadi::Phase::CATCH_WINDOW);
	EXPECT_FALSE(KadiEngine::on_kadi(r.state, 1));
	EXPECT_FALSE(KadiEngine::on_kadi(r.state, 2));
	EXPECT_FALSE(r.state.view_for(1)["on_kadi"].get<bool>());
}

TEST(CallTest, ACallBeforeTheMoveKeepsTheTurn) {
	const GameState s = heads_up({"7H", "7S"});
	const auto r = must_apply(s, 0, call());
	EXPECT_EQ(types(r.events), (Types{"kadi_called"}));
	// The order of the keys is checked along with the names.
	EXPECT_EQ(keys_of(r.events[0]), (std::vector<std::string>{"seq", "type", "player", "fine", "reason"}));
	EXPECT_EQ(r.events[0]["player"], 0);
	// 7H 7S is a true finish and this table has no window, so the call is neither false nor late:
	// no fine and an empty reason.
	EXPECT_EQ(r.events[0]["fine"], 0);
	EXPECT_EQ(r.events[0]["reason"], "");
	EXPECT_EQ(r.state.current, 0);
	EXPECT_TRUE(r.state.kadi_called[0]);
	// The call loads kadi_grace from kadi_grace_turns, 1 by default.
	EXPECT_EQ(r.state.kadi_grace[0], 1);
	// call_kadi is gone from the offers once the call stands, while the plays and the draw remain
	// because the turn was not spent.
	EXPECT_EQ(offered(r.state, 0), (Types{"7H", "7H 7S", "draw"}));
	must_refuse(r.state, 0, call(), "already called");
}

TEST(CallTest, AFalseCallStandsAndPaysTheFalseFine) {
	// 7H and 2S cannot leave together, so the call is false. The default false fine is 0, so the
	// reason is recorded but no kadi_fined event follows.
	const auto free = must_apply(heads_up({"7H", "2S"}), 0, call());
	EXPECT_EQ(types(free.events), (Types{"kadi_called"}));
	EXPECT_EQ(free.events[0]["reason"], "false");
	EXPECT_EQ(free.events[0]["fine"], 0);
	EXPECT_TRUE(free.state.kadi_called[0]);

	HouseRules rules;
	rules.kadi_false_fine = 3;
	const auto fined = must_apply(heads_up({"7H", "9S", "KD"}, "5H", rules), 0, call());
	EXPECT_EQ(types(fined.events), (Types{"kadi_called", "kadi_fined"}));
	EXPECT_EQ(fined.events[0]["fine"], 3);
	EXPECT_EQ(fined.events[0]["reason"], "false");
	EXPECT_EQ(keys_of(fined.events[1]), (std::vector<std::string>{"seq", "type", "player", "count", "reason"}));
	EXPECT_EQ(fined.events[1]["count"], 3);
	EXPECT_EQ(fined.events[1]["reason"], "false");
	// Three cards held plus a fine of 3 makes 6. The call stands even so, and the seat keeps its
	// turn.
	EXPECT_EQ(fined.state.hand_of(0).size(), 6u);
	EXPECT_TRUE(fined.state.kadi_called[0]);
	EXPECT_EQ(fined.state.current, 0);
}

TEST(CallTest, ACallOutsideTheWindowIsLateOnAWindowTable) {
	HouseRules rules;
	rules.kadi_late_fine = 2;
	// The hand is a true finish, but declare_pending is not open for this seat, and that alone
	// makes the call late. The hand grows from 2 to 4 cards.
	const GameState s = windowed({{"7H", "7S"}, {"9D"}}, "5H", rules);
	const auto r = must_apply(s, 0, call());
	EXPECT_EQ(types(r.events), (Types{"kadi_called", "kadi_fined"}));
	EXPECT_EQ(r.events[0]["reason"], "late");
	EXPECT_EQ(r.events[0]["fine"], 2);
	EXPECT_EQ(r.events[1]["reason"], "late");
	EXPECT_EQ(r.events[1]["count"], 2);
	EXPECT_EQ(r.state.hand_of(0).size(), 4u);
	EXPECT_TRUE(r.state.kadi_called[0]);

	// A false call is never also late.
	const auto f = must_apply(windowed({{"7H", "2S"}, {"9D"}}, "5H", rules), 0, call());
	// The late fine is set to 2 here and still not charged: the false reason wins, and its own
	// fine is 0.
	EXPECT_EQ(types(f.events), (Types{"kadi_called"}));
	EXPECT_EQ(f.events[0]["reason"], "false");
}

TEST(CallTest, AFineThatMeetsDryPilesDrawsWhatItCan) {
	HouseRules rules;
	rules.kadi_false_fine = 3;
	// Without the reshuffle the single 9C is all there is to draw. kadi_called reports the fine
	// set, 3, while kadi_fined reports the cards really drawn, 1.
	rules.reshuffle_discard_on_empty = false;
	GameState s = heads_up({"7H", "2S"}, "5H", rules);
	set_cards(s.draw_pile, {"9C"});
	const auto r = must_apply(s, 0, call());
	EXPECT_EQ(types(r.events), (Types{"kadi_called", "kadi_fined"}));
	EXPECT_EQ(r.events[0]["fine"], 3);
	EXPECT_EQ(r.events[1]["count"], 1);
	EXPECT_TRUE(r.state.kadi_called[0]);
}

TEST(CallTest, AnEmptyHandCallsOnlyOnAHeldFinish) {
	GameState s = heads_up({});
	must_refuse(s, 0, call(), "nothing left to call on");
	// Naming the seat in awaiting_answer gives its empty hand a held finish, which makes the same
	// call both allowed and true.
	s.awaiting_answer = 0;
	const auto r = must_apply(s, 0, call());
	EXPECT_TRUE(r.state.kadi_called[0]);
	EXPECT_EQ(r.events[0]["reason"], "");
}

TEST(WindowTest, APlayThatLeavesAFinishOpensTheWindow) {
	// 2H opens on 5H by suit and leaves 7H, which is a finish.
	const GameState s = windowed({{"7H", "2H"}, {"9D", "4C"}});
	const auto r = must_apply(s, 0, play({"2H"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "penalty_stacked", "kadi_window_opened"}));
	EXPECT_EQ(r.events[2]["player"], 0);
	// declare_pending holds the seat that must answer, and current stays on that seat. Until it
	// calls or passes, neither seat may do anything else, and turn_changed is held back.
	EXPECT_EQ(r.state.declare_pending, 0);
	EXPECT_EQ(r.state.current, 0);
	EXPECT_EQ(offered(r.state, 0), (Types{"call_kadi", "pass"}));
	EXPECT_TRUE(offered(r.state, 1).empty());
	must_refuse(r.state, 0, draw(), "shout or wave it away first");
	EXPECT_TRUE(r.state.view_for(0)["on_kadi"].get<bool>());

	const auto called = must_apply(r.state, 0, call());
	EXPECT_EQ(types(called.events), (Types{"kadi_called", "turn_changed"}));
	EXPECT_EQ(called.events[0]["fine"], 0);
	EXPECT_EQ(called.events[0]["reason"], "");
	EXPECT_EQ(called.events[1]["player"], 1);
	EXPECT_EQ(called.state.declare_pending, -1);
	EXPECT_TRUE(called.state.kadi_called[0]);
	EXPECT_EQ(called.state.kadi_grace[0], 0);  // the window's turn end spends one grace

	// This branch starts again from r.state, not from the called one. The pass adds no event of
	// its own; only the delayed turn change appears.
	const auto waved = must_apply(r.state, 0, pass());
	EXPECT_EQ(types(waved.events), (Types{"turn_changed"}));
	EXPECT_EQ(waved.state.current, 1);
	EXPECT_EQ(waved.state.declare_pending, -1);
	EXPECT_FALSE(waved.state.kadi_called[0]);
}

TEST(WindowTest, NoWindowWithoutAFinishOrWithoutTheRule) {
	// 7H 9S is no finish, and one card played is shorter than bluff_chain_min, so the bluff rule
	// does not open a window either.
	const auto far = must_apply(windowed({{"7H", "9S", "2H"}, {"9D", "4C"}}), 0, play({"2H"}));
	EXPECT_FALSE(has(far.events, Events::KADI_WINDOW_OPENED));
	EXPECT_EQ(far.state.current, 1);
	// The same play on a plain build table passes the turn at once.
	const auto off = must_apply(TableFixture::build({{"7H", "2H"}, {"9D", "4C"}}, "5H"), 0, play({"2H"}));
	EXPECT_FALSE(has(off.events, Events::KADI_WINDOW_OPENED));
	EXPECT_EQ(off.state.declare_pending, -1);
	EXPECT_EQ(off.state.current, 1);

	// A seat whose call stands gets no window.
	GameState called = windowed({{"7H", "2H"}, {"9D", "4C"}});
	// The flag and the grace are set together, as a real call leaves them.
	called.kadi_called[0] = true;
	called.kadi_grace[0] = 1;
	const auto r = must_apply(called, 0, play({"2H"}));
	EXPECT_FALSE(has(r.events, Events::KADI_WINDOW_OPENED));
	EXPECT_EQ(r.state.current, 1);
}

TEST(WindowTest, WhatIsLeftDecidesTheWindow) {
	HouseRules specials;
	// One card is played in each case below, so the bluff rule stays out and the remaining cards
	// decide. Two aces are a finish only under the specials rule, while a lone jack is one by
	// default.
	specials.specials_can_finish = true;
	const auto aces = must_apply(windowed({{"5H", "AH", "AD"}, {"9D"}}, "5H", specials), 0, play({"5H"}));
	EXPECT_TRUE(has(aces.events, Events::KADI_WINDOW_OPENED));
	const auto aces_default = must_apply(windowed({{"5H", "AH", "AD"}, {"9D"}}), 0, play({"5H"}));
	EXPECT_FALSE(has(aces_default.events, Events::KADI_WINDOW_OPENED));
	const auto jack = must_apply(windowed({{"5H", "JH"}, {"9D"}}), 0, play({"5H"}));
	EXPECT_TRUE(has(jack.events, Events::KADI_WINDOW_OPENED));
}

TEST(WindowTest, ABluffMomentOpensTheWindowToo) {
	// A bluff moment needs at least bluff_chain_min cards played (2) and at most bluff_max_hand
	// cards left (4). Here two are played and two are left.
	const Hands two_left = {{"7H", "7S", "9C", "KD"}, {"9D"}};
	const auto bluff = must_apply(windowed(two_left), 0, play({"7H", "7S"}));
	// 9C KD is no finish, so the window can come only from the bluff rule.
	EXPECT_FALSE(KadiEngine::on_kadi(bluff.state, 0));
	EXPECT_EQ(types(bluff.events), (Types{"card_played", "kadi_window_opened"}));
	EXPECT_EQ(bluff.state.declare_pending, 0);

	HouseRules no_bluff;
	no_bluff.bluff_window = false;
	EXPECT_FALSE(has(must_apply(windowed(two_left, "5H", no_bluff), 0, play({"7H", "7S"})).events,
	                 Events::KADI_WINDOW_OPENED));
	// Seven cards less two leaves 5, one over the limit of 4.
	const Hands five_left = {{"7H", "7S", "9C", "KD", "2C", "3D", "4S"}, {"9D"}};
	EXPECT_FALSE(has(must_apply(windowed(five_left), 0, play({"7H", "7S"})).events, Events::KADI_WINDOW_OPENED));
	// Two cards left is within the limit, but a single card is too short a chain.
	const Hands single = {{"7H", "9C", "KD"}, {"9D"}};
	EXPECT_FALSE(has(must_apply(windowed(single), 0, play({"7H"})).events, Events::KADI_WINDOW_OPENED));
	// With the minimum raised to 3, the pair of sevens no longer counts.
	HouseRules longer;
	longer.bluff_chain_min = 3;
	EXPECT_FALSE(has(must_apply(windowed(two_left, "5H", longer), 0, play({"7H", "7S"})).events,
	                 Events::KADI_WINDOW_OPENED));

	// Calling at a bluff moment is a false call, judged as any other.
	const auto call_bluff = must_apply(bluff.state, 0, call());
	EXPECT_EQ(call_bluff.events[0]["reason"], "false");
}

TEST(WindowTest, AnExtraTurnSurvivesTheWindow) {
	// With two seats, a king reverses direction and gives its player another turn. The window
	// comes between the play and that turn, so either answer must hand the move back to seat 0
	// without a turn_changed event.
	const GameState s = windowed({{"KH", "7H"}, {"9D"}});
	const auto r = must_apply(s, 0, play({"KH"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "direction_reversed", "extra_turn", "kadi_window_opened"}));
	for (const Json& answer : {call(), pass()}) {
		const auto a = must_apply(r.state, 0, answer);
		EXPECT_EQ(a.state.current, 0) << kadi::compact(answer);
		EXPECT_EQ(a.state.declare_pending, -1);
		EXPECT_FALSE(has(a.events, Events::TURN_CHANGED));
		// The extra turn is good for one move: a draw after it passes play to seat 1.
		EXPECT_EQ(must_apply(a.state, 0, draw()).state.current, 1);
	}
}

TEST(WindowTest, APenaltyFinishOpensTheWindow) {
	// The stack is set up as if seat 1 had just played the two: amount, cards, adder and source
	// must agree.
	GameState s = windowed({{"3H"}, {"9D", "4C"}}, "2H");
	s.penalty_stack = 2;
	set_cards(s.penalty_cards, {"2H"});
	s.penalty_adders.push_back(1);
	s.penalty_from = 1;
	const auto r = must_apply(s, 0, play({"3H"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "penalty_forwarded", "penalty_finish_held", "kadi_window_opened"}));
	EXPECT_EQ(r.events[2]["player"], 0);
	// The 2 already owed plus 3 for the three makes 5.
	EXPECT_EQ(r.events[2]["total"], 5);
	// The hand is empty now, and it stands because the finish is held in penalty_finishers until
	// the stack is settled.
	EXPECT_TRUE(KadiEngine::on_kadi(r.state, 0));
	const auto called = must_apply(r.state, 0, call());
	EXPECT_EQ(types(called.events), (Types{"kadi_called", "turn_changed"}));
	EXPECT_EQ(called.events[0]["reason"], "");
	EXPECT_EQ(called.state.current, 1);
	// The uncalled empty hand went to the declare window and not to a catch window, so after the
	// call play goes on with seat 1 facing the stack.
	EXPECT_EQ(called.state.phase, kadi::Phase::PLAY);
}

TEST(WindowTest, ACardlessPickOpensTheWindowAndKeepsTheTurn) {
	// Seat 0 has no cards but still owes an answer, so its move is to draw.
	GameState s = windowed({{}, {"9D", "4C"}});
	TableFixture::with_pick_and_play(s);
	// The draw takes the last card of the list, here 7H, as the later offers show.
	set_cards(s.draw_pile, {"KC", "7H"});
	s.awaiting_answer = 0;
	const auto picked = must_apply(s, 0, draw());
	EXPECT_EQ(types(picked.events), (Types{"cards_drawn", "kadi_window_opened"}));
	EXPECT_TRUE(picked.state.picked_this_turn);
	// The drawn card may still be played, so the pick does not end the turn, and neither answer to
	// the window does.
	EXPECT_TRUE(picked.state.extra_turn_active);
	EXPECT_EQ(offered(picked.state, 0), (Types{"call_kadi", "pass"}));

	const auto called = must_apply(picked.state, 0, call());
	EXPECT_EQ(types(called.events), (Types{"kadi_called"}));
	EXPECT_EQ(called.state.current, 0);
	// The pick has been used, so no second draw is offered, and the standing call removes
	// call_kadi. Playing 7H now wins the round outright.
	EXPECT_EQ(offered(called.state, 0), (Types{"7H"}));
	const auto won = must_apply(called.state, 0, play({"7H"}));
	EXPECT_EQ(won.state.phase, kadi::Phase::ROUND_OVER);
	EXPECT_EQ(won.state.winner, 0);

	const auto waved = must_apply(picked.state, 0, pass());
	// The turn stays with seat 0, so waving the window away has nothing to report.
	EXPECT_TRUE(waved.events.empty());
	EXPECT_EQ(waved.state.current, 0);
	// A waved window does not forbid a later call. Playing 7H without one empties the hand
	// uncalled and opens the catch window.
	EXPECT_EQ(offered(waved.state, 0), (Types{"7H", "call_kadi"}));
	const auto caught_out = must_apply(waved.state, 0, play({"7H"}));
	EXPECT_EQ(caught_out.state.phase, kadi::Phase::CATCH_WINDOW);
}

TEST(GraceTest, ACallLapsesAtTheEndOfTheCallersNextTurn) {
	HouseRules rules;
	rules.kadi_broken_fine = 3;
	const GameState s = heads_up({"7H", "7S"}, "5C", rules);
	// The call sets the grace to 1. The end of seat 0's first turn spends it down to 0, seat 1's
	// draw spends nothing, and the end of seat 0's next turn finds 0 and lapses the call.
	const auto c = must_apply(s, 0, call());
	const auto d1 = must_apply(c.state, 0, draw());
	EXPECT_TRUE(d1.state.kadi_called[0]);
	EXPECT_EQ(d1.state.kadi_grace[0], 0);
	const auto d2 = must_apply(d1.state, 1, draw());
	EXPECT_TRUE(d2.state.kadi_called[0]);
	const std::size_t before = d2.state.hand_of(0).size();
	const auto d3 = must_apply(d2.state, 0, draw());
	EXPECT_EQ(types(d3.events), (Types{"cards_drawn", "kadi_lapsed", "kadi_fined", "turn_changed"}));
	EXPECT_EQ(d3.events[1]["player"], 0);
	EXPECT_EQ(d3.events[2]["count"], 3);
	EXPECT_EQ(d3.events[2]["reason"], "broken");
	EXPECT_FALSE(d3.state.kadi_called[0]);
	// -1 marks a seat with no call running, as distinct from 0, where the call still stands with
	// no grace left.
	EXPECT_EQ(d3.state.kadi_grace[0], -1);
	// One card for the draw itself and three for the broken fine.
	EXPECT_EQ(d3.state.hand_of(0).size(), before + 1 + 3);

	// A lapsed seat may call again; the new call is judged afresh.
	const auto again = must_apply(must_apply(d3.state, 1, draw()).state, 0, call());
	EXPECT_TRUE(again.state.kadi_called[0]);
}

TEST(GraceTest, AGraceOfTwoOutlastsTwoOwnDraws) {
	HouseRules rules;
	rules.kadi_grace_turns = 2;
	GameState s = must_apply(heads_up({"7H", "7S"}, "5C", rules), 0, call()).state;
	// Each round spends one grace at seat 0's turn end, 2 to 1 and then 1 to 0. Seat 1's draws
	// leave it alone, so the third draw by seat 0 is the one that lapses.
	for (int round = 0; round < 2; ++round) {
		s = must_apply(s, 0, draw()).state;
		s = must_apply(s, 1, draw()).state;
	}
	EXPECT_TRUE(s.kadi_called[0]);
	EXPECT_EQ(s.kadi_grace[0], 0);
	const auto lapse = must_apply(s, 0, draw());
	EXPECT_TRUE(has(lapse.events, Events::KADI_LAPSED));
	EXPECT_FALSE(has(lapse.events, Events::KADI_FINED));  // no broken fine by default
}

TEST(GraceTest, AWindowCallSurvivesTheOthersAndLapsesAtTheCallersNextTurn) {
	const GameState s = windowed({{"7H", "2H"}, {"9D"}, {"4C", "5S"}});
	GameState t = must_apply(s, 0, play({"2H"})).state;
	t = must_apply(t, 0, call()).state;
	// The call loads a grace of 1, and closing the window ends the caller's turn, which spends it
	// straight away.
	EXPECT_EQ(t.kadi_grace[0], 0);
	t = must_apply(t, 1, draw()).state;  // serves the stack
	t = must_apply(t, 2, draw()).state;
	EXPECT_EQ(t.current, 0);
	EXPECT_TRUE(t.kadi_called[0]);
	// Two other seats have played without touching the grace. This draw ends the caller's own turn
	// with none left.
	const auto r = must_apply(t, 0, draw());
	EXPECT_EQ(types(r.events), (Types{"cards_drawn", "kadi_lapsed", "turn_changed"}));
	EXPECT_FALSE(r.state.kadi_called[0]);
}

TEST(GraceTest, AGraceOfZeroLapsesAsTheWindowCloses) {
	HouseRules rules;
	// The call starts with nothing to spend, so the turn end that closes the window lapses it in
	// the same action. The fine adds 2 cards to the 7H left in hand, making 3.
	rules.kadi_grace_turns = 0;
	rules.kadi_broken_fine = 2;
	const GameState s = windowed({{"7H", "2H"}, {"9D"}}, "5H", rules);
	const auto w = must_apply(s, 0, play({"2H"}));
	const auto r = must_apply(w.state, 0, call());
	EXPECT_EQ(types(r.events), (Types{"kadi_called", "kadi_lapsed", "kadi_fined", "turn_changed"}));
	EXPECT_EQ(r.events[2]["reason"], "broken");
	EXPECT_EQ(r.events[2]["count"], 2);
	EXPECT_FALSE(r.state.kadi_called[0]);
	EXPECT_EQ(r.state.hand_of(0).size(), 3u);
}

TEST(GraceTest, ASkippedCallerKeepsItsCallAndAKickbackSpendsOne) {
	HouseRules rules;
	// A non-zero fine makes a wrong lapse visible in the hand size as well as in the flag.
	rules.kadi_broken_fine = 4;
	GameState skipped = TableFixture::build({{"7H", "7S"}, {"9D"}, {"4C"}}, "JH", rules);
	skipped.jump_pending = 1;
	skipped.kadi_called[0] = true;
	skipped.kadi_grace[0] = 0;  // one more spend would lapse it
	// Accepting the skip moves the turn on without counting as a turn of the caller's own, so the
	// grace stays at 0 and no lapse follows.
	const auto r = must_apply(skipped, 0, accept_skip());
	EXPECT_TRUE(r.state.kadi_called[0]);
	EXPECT_EQ(r.state.kadi_grace[0], 0);
	EXPECT_EQ(r.state.hand_of(0).size(), 2u);
	EXPECT_EQ(types(r.events), (Types{"player_skipped", "turn_changed"}));

	GameState kicker = TableFixture::build({{"JD", "7H", "9S"}, {"9D"}, {"4C"}}, "JH");
	kicker.jump_pending = 1;
	kicker.kadi_called[0] = true;
	kicker.kadi_grace[0] = 1;
	// Answering the jack with a jack is a real move by the caller, so its turn end spends the
	// grace from 1 to 0 while the call stands.
	const auto k = must_apply(kicker, 0, play({"JD"}));
	EXPECT_TRUE(has(k.events, Events::JACK_KICKBACK));
	EXPECT_TRUE(k.state.kadi_called[0]);
	EXPECT_EQ(k.state.kadi_grace[0], 0);
}

}  // namespace
}  // namespace kadi_test
