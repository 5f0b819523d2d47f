// Emptying a hand: clean finishes, held finishes and the line of cardless seats, catches.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Events;
using kadi::Phase;
using Types = std::vector<std::string>;

// The builder switches kadi_declare_window and pick_and_play off whatever the rules say. Tests
// that need pick and play must turn it on in the built state, not in the rules they pass here.
GameState table(const Hands& hands, std::string_view top = "5H", const HouseRules& rules = HouseRules{}) {
	return TableFixture::build(hands, top, rules);
}

// Writes the call straight into the state, with no action, no event and no turn used. Both fields
// are set because a finish is judged on a call that is still in force; tests that leave this out
// reach the catch window instead.
void call_for(GameState& s, std::initializer_list<int> seats) {
	for (int seat : seats) {
		s.kadi_called[static_cast<std::size_t>(seat)] = true;
		s.kadi_grace[static_cast<std::size_t>(seat)] = 1;
	}
}

std::vector<int> seats_of(const kadi::SeatList& list) { return std::vector<int>(list.begin(), list.end()); }

// Covers a single answer card and a pair of the same rank. With a call in force the round ends
// within the same action, and no catch window comes in between.
TEST(CleanFinishTest, ACalledAnswerWins) {
	for (const Codes& cards : {Codes{"7H"}, Codes{"7H", "7S"}}) {
		GameState s = table({cards, {"9D", "4C"}});
		call_for(s, {0});
		const auto r = must_apply(s, 0, play(cards));
		EXPECT_EQ(r.state.phase, Phase::ROUND_OVER) << cards.size();
		EXPECT_EQ(r.state.winner, 0);
		EXPECT_EQ(types(r.events), (Types{"card_played", "round_won", "round_scored"}));
		EXPECT_EQ(r.events[1]["player"], 0);
		// Once the round is over the reason is the same for every kind of action, even for 9D,
		// which seat 1 does hold.
		for (const Json& a : {draw(), play({"9D"}), call(), pass()}) {
			must_refuse(r.state, 1, a, "the round is over");
		}
	}
}

// These are the default rules. With specials_can_finish on, as in aces_out below, a last Ace is
// accepted but held until its demand is met.
TEST(CleanFinishTest, ALastQuestionOrAceIsRefusedEvenWhenCalled) {
	for (const char* code : {"8H", "QH", "AH"}) {
		GameState s = table({{code}, {"9D"}});
		call_for(s, {0});
		must_refuse(s, 0, play({code}), "illegal move");
	}
}

// A last Jack or King empties the hand without ending the round: the seat is recorded in
// awaiting_answer and play goes on. The third row turns specials_can_finish on to show that it
// does not make a Jack win.
TEST(HeldFinishTest, ALastJackOrKingIsHeldNotWon) {
	struct Row {
		Codes cards;
		bool specials;
	};
	for (const Row& row : {Row{{"JH"}, false}, Row{{"KH"}, false}, Row{{"JH"}, true}, Row{{"KH", "KD"}, false}}) {
		HouseRules rules;
		rules.specials_can_finish = row.specials;
		GameState s = table({row.cards, {"9D", "4C"}, {"5C", "6C"}}, "5H", rules);
		call_for(s, {0});
		const auto r = must_apply(s, 0, play(row.cards));
		SCOPED_TRACE(kadi::compact(json_codes(row.cards)));
		EXPECT_EQ(r.state.phase, Phase::PLAY);
		EXPECT_EQ(r.state.winner, -1);
		EXPECT_TRUE(r.state.hand_of(0).empty());
		EXPECT_EQ(r.state.awaiting_answer, 0);
		const Json held = find(r.events, Events::FINISH_HELD);
		ASSERT_FALSE(held.empty());
		EXPECT_EQ(keys_of(held), (std::vector<std::string>{"seq", "type", "player", "suit", "card"}));
		EXPECT_EQ(held["player"], 0);
		// A Jack or King demands nothing, so both keys are present but empty. An Ace finish fills
		// one of them.
		EXPECT_EQ(held["suit"], "");
		EXPECT_EQ(held["card"], "");
		EXPECT_EQ(r.state.kadi_grace[0], 1);  // a held finish spends no call
		EXPECT_TRUE(r.state.kadi_called[0]);
	}
	// The same finish on its own, to fix the event order and where the turn goes. The skip is
	// still pending when seat 1 gets the turn, so that seat can respond to it.
	GameState jack = table({{"JH"}, {"9D", "4C"}, {"5C", "6C"}});
	call_for(jack, {0});
	const auto j = must_apply(jack, 0, play({"JH"}));
	EXPECT_EQ(types(j.events), (Types{"card_played", "finish_held", "turn_changed"}));
	EXPECT_EQ(j.state.jump_pending, 1);  // the skip still waits for the next seat
	EXPECT_EQ(j.state.current, 1);
	// The reversal takes effect before the turn moves: from seat 0 of three, the next seat is 2
	// and not 1.
	GameState king = table({{"KH"}, {"9D", "4C"}, {"5C", "6C"}});
	call_for(king, {0});
	const auto k = must_apply(king, 0, play({"KH"}));
	EXPECT_EQ(types(k.events), (Types{"card_played", "direction_reversed", "finish_held", "turn_changed"}));
	EXPECT_EQ(k.state.current, 2);
}

// With two seats the Jack's skip lands back on its owner, so there is no turn_changed and nothing
// is left pending. The cardless owner can do nothing but draw, and a card that follows the Jack
// may be played at once.
TEST(HeldFinishTest, AHeadsUpJackKeepsTheTurnAndAPickWins) {
	GameState s = table({{"JH"}, {"9D", "4C"}});
	TableFixture::with_pick_and_play(s);
	// The pile is drawn from its end, so 9H comes first. It follows JH by suit.
	set_cards(s.draw_pile, {"KC", "9H"});
	call_for(s, {0});
	const auto r = must_apply(s, 0, play({"JH"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "finish_held"}));
	EXPECT_EQ(r.state.current, 0);
	EXPECT_FALSE(r.state.extra_turn_active);
	EXPECT_EQ(r.state.jump_pending, 0);
	EXPECT_EQ(offered(r.state, 0), (Types{"draw"}));
	const auto d = must_apply(r.state, 0, draw());
	EXPECT_EQ(hand(d.state, 0), (Codes{"9H"}));
	EXPECT_TRUE(d.state.picked_this_turn);
	EXPECT_EQ(d.state.current, 0);
	// The call made before the Jack still counts: this play goes straight to ROUND_OVER and not to
	// a catch window.
	const auto won = must_apply(d.state, 0, play({"9H"}));
	EXPECT_EQ(won.state.phase, Phase::ROUND_OVER);
	EXPECT_EQ(won.state.winner, 0);
}

// Seat 0 can go out on two Aces, which the tests use to demand an exact card. Seat 1 holds that
// card, 7C, and seat 2 does not. Pick and play has to be enabled after the build, which would
// switch it off.
GameState aces_out(bool pick_and_play) {
	HouseRules rules;
	rules.specials_can_finish = true;
	GameState s = table({{"AH", "AS"}, {"7C", "9D"}, {"4D"}}, "5H", rules);
	if (pick_and_play) {
		TableFixture::with_pick_and_play(s);
	}
	call_for(s, {0});
	return s;
}

// Meeting the demand wins the round for the seat that made it, not for the one that plays the
// card: seat 1 lays 7C and still holds 9D, and seat 0 wins.
TEST(HeldFinishTest, AnAceFinishLandsWhenItsDemandIsMet) {
	const auto r = must_apply(aces_out(false), 0, play_demanding_card({"AH", "AS"}, "7C"));
	EXPECT_EQ(types(r.events), (Types{"card_played", "card_demanded", "finish_held", "turn_changed"}));
	EXPECT_EQ(r.events[2]["suit"], "");
	EXPECT_EQ(r.events[2]["card"], "7C");
	EXPECT_EQ(r.state.phase, Phase::PLAY);
	EXPECT_EQ(r.state.awaiting_answer, 0);
	EXPECT_EQ(r.state.current, 1);
	const auto landed = must_apply(r.state, 1, play({"7C"}));
	EXPECT_EQ(types(landed.events), (Types{"card_played", "demand_satisfied", "round_won", "round_scored"}));
	EXPECT_EQ(landed.state.winner, 0);
	EXPECT_EQ(landed.state.phase, Phase::ROUND_OVER);
	EXPECT_EQ(landed.state.awaiting_answer, -1);
}

TEST(HeldFinishTest, AnUnmetAceFinishLapsesWhenItsMakerDraws) {
	const auto r = must_apply(aces_out(false), 0, play_demanding_card({"AH", "AS"}, "7C"));
	// Seat 1 holds 7C but may draw instead, so a demand can go unmet even when it could be
	// answered.
	GameState t = must_apply(r.state, 1, draw()).state;
	t = must_apply(t, 2, draw()).state;
	EXPECT_EQ(t.current, 0);
	EXPECT_EQ(offered(t, 0), (Types{"draw"}));
	// The draw ends the held finish: the demand lapses, nobody is awaited and seat 0 is back in
	// play with one card. With pick and play off the turn then moves to seat 1.
	const auto d = must_apply(t, 0, draw());
	EXPECT_TRUE(has(d.events, Events::DEMAND_LAPSED));
	EXPECT_EQ(d.state.awaiting_answer, -1);
	EXPECT_EQ(d.state.hand_of(0).size(), 1u);
	EXPECT_EQ(d.state.winner, -1);
	EXPECT_EQ(d.state.phase, Phase::PLAY);
	EXPECT_EQ(d.state.current, 1);
}

TEST(HeldFinishTest, AMatchingPickAfterTheLapseWins) {
	// The pile gives TD and TC to the others and 9S, which follows the AS on top, to the Ace player.
	const auto r = must_apply(aces_out(true), 0, play_demanding_card({"AH", "AS"}, "7C"));
	GameState t = must_apply(r.state, 1, draw()).state;
	t = must_apply(t, 2, draw()).state;
	// The lapse and the pick happen in one action. With the demand gone, 9S is an ordinary card on
	// the AS, so seat 0 keeps the turn and can win with it.
	const auto d = must_apply(t, 0, draw());
	EXPECT_EQ(hand(d.state, 0), (Codes{"9S"}));
	EXPECT_TRUE(d.state.picked_this_turn);
	EXPECT_EQ(d.state.current, 0);
	const auto won = must_apply(d.state, 0, play({"9S"}));
	EXPECT_EQ(won.state.winner, 0);
	EXPECT_EQ(won.state.phase, Phase::ROUND_OVER);
}

// Two Ace finishes overlap. The second Ace satisfies the first demand but does not land seat 0's
// finish, since it makes a demand of its own; seat 0 stays awaited and seat 1 queues in
// penalty_finishers. The next answer pays out to seat 0 and empties the line.
TEST(HeldFinishTest, TheFirstCardlessSeatIsAwaitedFirst) {
	HouseRules rules;
	rules.specials_can_finish = true;
	GameState s = table({{"AH"}, {"AC"}, {"9H", "4C"}}, "5H", rules);
	call_for(s, {0, 1, 2});
	const auto a = must_apply(s, 0, play_demanding_suit({"AH"}, "H"));
	EXPECT_EQ(a.state.awaiting_answer, 0);
	// No suit is named in this action, and the held finish reports C, the suit of the Ace itself.
	const auto b = must_apply(a.state, 1, play({"AC"}));
	EXPECT_EQ(types(b.events), (Types{"card_played", "demand_satisfied", "suit_demanded", "finish_held", "turn_changed"}));
	EXPECT_EQ(b.events[3]["player"], 1);
	EXPECT_EQ(b.events[3]["suit"], "C");
	EXPECT_EQ(b.state.awaiting_answer, 0);
	EXPECT_EQ(seats_of(b.state.penalty_finishers), (std::vector<int>{1}));
	const auto c = must_apply(b.state, 2, play({"4C"}));
	EXPECT_EQ(c.state.winner, 0);
	EXPECT_EQ(c.state.phase, Phase::ROUND_OVER);
	EXPECT_TRUE(c.state.penalty_finishers.empty());
}

// Going out on a penalty card needs no call and opens no catch window, but it does not win either.
// Each such seat joins penalty_finishers in order of play, and awaiting_answer names the first of
// them.
TEST(PenaltyFinishTest, CardlessSeatsWaitInLineWhileTheStackIsOwed) {
	const GameState s = table({{"2H"}, {"2S"}, {"9D", "4C"}});
	const auto a = must_apply(s, 0, play({"2H"}));
	EXPECT_EQ(types(a.events), (Types{"card_played", "penalty_stacked", "penalty_finish_held", "turn_changed"}));
	EXPECT_EQ(a.events[2]["player"], 0);
	EXPECT_EQ(a.events[2]["total"], 2);
	EXPECT_EQ(a.state.penalty_stack, 2);
	EXPECT_EQ(seats_of(a.state.penalty_finishers), (std::vector<int>{0}));
	EXPECT_EQ(a.state.awaiting_answer, 0);
	const auto b = must_apply(a.state, 1, play({"2S"}));
	EXPECT_EQ(seats_of(b.state.penalty_finishers), (std::vector<int>{0, 1}));
	EXPECT_EQ(find(b.events, Events::PENALTY_FINISH_HELD)["total"], 4);
	// Seat 2 takes the whole stack of 4 on top of its two cards, which makes 6. Serving it awards
	// the round to nobody: seat 0 gets the turn while still cardless and has to draw.
	const auto c = must_apply(b.state, 2, draw());
	EXPECT_EQ(c.state.winner, -1);
	EXPECT_EQ(c.state.phase, Phase::PLAY);
	EXPECT_EQ(c.state.current, 0);
	EXPECT_EQ(c.state.awaiting_answer, 0);
	EXPECT_EQ(c.state.penalty_stack, 0);
	EXPECT_EQ(c.state.hand_of(2).size(), 6u);
	EXPECT_EQ(offered(c.state, 0), (Types{"draw"}));
}

// With two seats the stack of 2 + 2 comes back to seat 0, which draws 4. It has cards again, so it
// leaves the line and awaiting_answer moves on to seat 1.
TEST(PenaltyFinishTest, TheFirstToEatTheStackLeavesTheLine) {
	const GameState s = table({{"2H"}, {"2S"}});
	const auto a = must_apply(s, 0, play({"2H"}));
	const auto b = must_apply(a.state, 1, play({"2S"}));
	EXPECT_EQ(b.state.current, 0);
	const auto c = must_apply(b.state, 0, draw());
	EXPECT_EQ(c.state.hand_of(0).size(), 4u);
	EXPECT_EQ(c.state.awaiting_answer, 1);
	EXPECT_EQ(seats_of(c.state.penalty_finishers), (std::vector<int>{1}));
	EXPECT_EQ(c.state.current, 1);
	EXPECT_EQ(c.state.winner, -1);
}

// Blocking the stack is no answer to the finish: seat 0 stays awaited and cardless, and receives
// the turn instead of the round.
TEST(PenaltyFinishTest, ABlockAwardsNobodyAndTheTurnComesBack) {
	const GameState s = table({{"2H"}, {"AS", "9D"}});
	const auto a = must_apply(s, 0, play({"2H"}));
	const auto b = must_apply(a.state, 1, play({"AS"}));
	EXPECT_TRUE(has(b.events, Events::PENALTY_BLOCKED));
	EXPECT_EQ(b.state.winner, -1);
	EXPECT_EQ(b.state.phase, Phase::PLAY);
	EXPECT_EQ(b.state.current, 0);
	EXPECT_EQ(b.state.awaiting_answer, 0);
}

// With cardless_play off, a penalty card may not empty the hand, and neither may a question played
// together with its own answer. A plain answer card still may.
TEST(PenaltyFinishTest, WithoutCardlessPlayOnlyAnswersEmptyAHand) {
	HouseRules rules;
	rules.cardless_play = false;
	must_refuse(table({{"2H"}, {"9D"}}, "5H", rules), 0, play({"2H"}), "illegal move");
	must_refuse(table({{"8H", "7H"}, {"9D"}}, "5H", rules), 0, play({"8H", "7H"}), "illegal move");
	EXPECT_TRUE(must_apply(table({{"7H"}, {"9D"}}, "5H", rules), 0, play({"7H"})).ok);
}

// Seat 2 goes out with a called answer card, which would win outright if seat 0 were not already
// awaited. Here it is held, and seat 2 waits in penalty_finishers behind the Jack's owner.
TEST(HeldFinishTest, ASeatThatGoesOutWhileAnotherIsAwaitedWaitsBehindIt) {
	GameState s = table({{"JH"}, {"9D", "4C"}, {"9H"}});
	TableFixture::with_pick_and_play(s);
	call_for(s, {0, 2});
	GameState t = must_apply(s, 0, play({"JH"})).state;
	EXPECT_EQ(t.awaiting_answer, 0);
	// Seat 1 takes the skip left by the Jack, which passes the turn on to seat 2.
	t = must_apply(t, 1, accept_skip()).state;
	EXPECT_EQ(t.current, 2);
	const auto out = must_apply(t, 2, play({"9H"}));
	EXPECT_EQ(types(out.events), (Types{"card_played", "finish_held", "turn_changed"}));
	EXPECT_EQ(out.state.winner, -1);
	EXPECT_EQ(seats_of(out.state.penalty_finishers), (std::vector<int>{2}));
	EXPECT_EQ(out.state.awaiting_answer, 0);
	EXPECT_EQ(out.state.current, 0);
	// The Jack's owner draws TD, which does not follow 9H: it rejoins the game and the turn moves on.
	const auto d0 = must_apply(out.state, 0, draw());
	EXPECT_EQ(hand(d0.state, 0), (Codes{"TD"}));
	EXPECT_EQ(d0.state.current, 1);
	// Once seat 0 has a card again, the seat at the head of the line becomes the awaited one.
	EXPECT_EQ(d0.state.awaiting_answer, 2);
	t = must_apply(d0.state, 1, draw()).state;
	// Seat 2 draws 9S, which follows the 9H: it keeps the turn and wins with it.
	const auto d2 = must_apply(t, 2, draw());
	EXPECT_EQ(hand(d2.state, 2), (Codes{"9S"}));
	EXPECT_TRUE(d2.state.picked_this_turn);
	EXPECT_TRUE(d2.state.penalty_finishers.empty());
	const auto won = must_apply(d2.state, 2, play({"9S"}));
	EXPECT_EQ(won.state.winner, 2);
	EXPECT_EQ(won.state.phase, Phase::ROUND_OVER);
}

// Without a call the finish is suspended, not won: the other seats are asked one at a time, and
// current stays on the finisher meanwhile. Being listed as a candidate is not enough to act; the
// head of the queue alone is offered catch and pass.
TEST(CatchTest, AnUncalledFinishOpensTheCatchWindow) {
	const GameState s = table({{"7H"}, {"9D", "4C"}, {"5C", "6C"}});
	const auto r = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(types(r.events), (Types{"card_played", "kadi_catch_window_opened"}));
	EXPECT_EQ(keys_of(r.events[1]), (std::vector<std::string>{"seq", "type", "player", "candidates"}));
	EXPECT_EQ(r.events[1]["player"], 0);
	EXPECT_EQ(r.events[1]["candidates"], json_ints({1, 2}));
	EXPECT_EQ(r.state.phase, Phase::CATCH_WINDOW);
	EXPECT_EQ(r.state.pending_finisher, 0);
	EXPECT_EQ(seats_of(r.state.catch_candidates), (std::vector<int>{1, 2}));
	EXPECT_EQ(r.state.winner, -1);
	EXPECT_EQ(r.state.current, 0);
	EXPECT_EQ(offered(r.state, 1), (Types{"catch", "pass"}));
	EXPECT_TRUE(offered(r.state, 0).empty());
	EXPECT_TRUE(offered(r.state, 2).empty());
	must_refuse(r.state, 2, catch_(), "not the turn of this player to catch");
	must_refuse(r.state, 1, play({"9D"}), "only a catch or a pass is legal right now");
	must_refuse(r.state, 1, draw(), "only a catch or a pass is legal right now");
	// Seat 0 is no candidate, yet it is told about the kind of action and not about its turn. The
	// turn message is for a catch made by the wrong seat.
	must_refuse(r.state, 0, draw(), "only a catch or a pass is legal right now");
}

TEST(CatchTest, ACatchFinesTheFinisherAndPlayResumes) {
	for (int fine : {1, 3}) {
		HouseRules rules;
		rules.kadi_catch_fine = fine;
		const GameState s = table({{"7H"}, {"9D", "4C"}, {"5C", "6C"}}, "5H", rules);
		const auto w = must_apply(s, 0, play({"7H"}));
		const auto c = must_apply(w.state, 1, catch_());
		EXPECT_EQ(types(c.events), (Types{"kadi_caught", "turn_changed"}));
		EXPECT_EQ(c.events[0]["catcher"], 1);
		EXPECT_EQ(c.events[0]["player"], 0);
		EXPECT_EQ(c.events[0]["fine"], fine);
		EXPECT_EQ(c.events[1]["player"], 1);
		// The finisher's hand was empty, so its size now equals the fine. The drawn cards are
		// reported by the fine in kadi_caught, with no cards_drawn event.
		EXPECT_EQ(c.state.hand_of(0).size(), static_cast<std::size_t>(fine));
		EXPECT_EQ(c.state.phase, Phase::PLAY);
		EXPECT_EQ(c.state.pending_finisher, -1);
		EXPECT_TRUE(c.state.catch_candidates.empty());
		EXPECT_EQ(c.state.current, 1);
		EXPECT_EQ(c.state.winner, -1);
		EXPECT_FALSE(c.state.kadi_called[0]);
		EXPECT_EQ(c.state.hand_of(1).size(), 2u);  // the catcher gains nothing
	}
}

// A pass that leaves candidates emits no events and just removes the head of the queue. The last
// pass closes the window and awards the round to the finisher.
TEST(CatchTest, PassesMoveDownTheQueueAndTheLastAwardsTheRound) {
	const GameState s = table({{"7H"}, {"9D", "4C"}, {"5C", "6C"}});
	const auto w = must_apply(s, 0, play({"7H"}));
	const auto p1 = must_apply(w.state, 1, pass());
	EXPECT_TRUE(p1.events.empty());
	EXPECT_EQ(p1.state.phase, Phase::CATCH_WINDOW);
	EXPECT_EQ(seats_of(p1.state.catch_candidates), (std::vector<int>{2}));
	EXPECT_EQ(offered(p1.state, 2), (Types{"catch", "pass"}));
	must_refuse(p1.state, 1, catch_(), "not the turn of this player to catch");
	const auto p2 = must_apply(p1.state, 2, pass());
	EXPECT_EQ(types(p2.events), (Types{"kadi_catch_missed", "round_won", "round_scored"}));
	EXPECT_EQ(p2.events[0]["player"], 0);
	EXPECT_EQ(p2.state.winner, 0);
	EXPECT_EQ(p2.state.phase, Phase::ROUND_OVER);
}

// The queue starts at the seat after the finisher and follows the direction: backwards from seat 0
// of four it is 3, 2, 1. An eliminated seat is left out, giving 1, 3 when seat 2 is gone.
TEST(CatchTest, TheQueueRunsInTheDirectionOfPlay) {
	GameState s = table({{"7H"}, {"9D", "4C"}, {"5C", "6C"}, {"4S"}});
	s.direction = -1;
	const auto r = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(seats_of(r.state.catch_candidates), (std::vector<int>{3, 2, 1}));
	GameState out = table({{"7H"}, {"9D", "4C"}, {"5C", "6C"}, {"4S"}});
	out.eliminated[2] = true;
	out.hand_of(2).clear();
	const auto e = must_apply(out, 0, play({"7H"}));
	EXPECT_EQ(seats_of(e.state.catch_candidates), (std::vector<int>{1, 3}));
}

// A fine of 0 leaves the hand empty, but the caught seat gets no held finish: it is neither
// awaited nor in the line. It returns to the game by drawing on its next turn.
TEST(CatchTest, ACatchWithNoFineLeavesTheFinisherCardlessAndOutOfLine) {
	HouseRules rules;
	rules.kadi_catch_fine = 0;
	const GameState s = table({{"7H"}, {"9D", "4C"}}, "5H", rules);
	const auto w = must_apply(s, 0, play({"7H"}));
	const auto c = must_apply(w.state, 1, catch_());
	EXPECT_EQ(c.events[0]["fine"], 0);
	EXPECT_TRUE(c.state.hand_of(0).empty());
	EXPECT_EQ(c.state.awaiting_answer, -1);
	EXPECT_TRUE(c.state.penalty_finishers.empty());
	EXPECT_FALSE(KadiEngine::on_kadi(c.state, 0));
	const auto next = must_apply(c.state, 1, draw());
	EXPECT_EQ(offered(next.state, 0), (Types{"draw"}));
}

// With auto_enforce_kadi the missing call makes the finish illegal up front, and the card is not
// offered either. There is then nothing to catch, and the same play wins once the seat has called.
TEST(StrictTableTest, NoFinishWithoutACallAndNoCatchWindow) {
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	GameState s = table({{"7H"}, {"9D", "4C"}}, "5H", strict);
	must_refuse(s, 0, play({"7H"}), "illegal move");
	EXPECT_FALSE(is_offered(s, 0, "7H"));
	call_for(s, {0});
	const auto r = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(r.state.phase, Phase::ROUND_OVER);
	EXPECT_EQ(r.state.winner, 0);
	EXPECT_FALSE(has(r.events, Events::KADI_CATCH_WINDOW_OPENED));
}

}  // namespace
}  // namespace kadi_test
