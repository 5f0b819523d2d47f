// The round state: seats and turns, cloning, the dictionary form and the per-seat view.
#include <set>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

namespace sk = kadi::state_keys;

// A vector, not a set, because the dictionary tests compare it element by element with the keys in
// the order they come out. A new state key must be added here at its sorted place, or both
// comparisons fail.
const std::vector<std::string> STATE_KEYS = {
	"awaiting_answer", "catch_candidates", "current", "declare_pending", "demanded_by", "demanded_card",
	"demanded_suit", "direction", "discard_pile", "draw_pile", "eliminated", "extra_turn_active", "hands",
	"jump_pending", "kadi_called", "kadi_grace", "penalty_adders", "penalty_cards", "penalty_finishers",
	"penalty_from", "penalty_stack", "pending_finisher", "phase", "picked_this_turn", "rng_seed", "rng_state",
	"rules", "scores", "seq", "winner",
};

// A set, since the order of the view's keys is not checked. The view test compares the number of
// names separately.
const std::set<std::string> VIEW_KEYS = {
	"seat", "player_count", "turn", "direction", "phase", "hand", "hand_counts", "top_card", "recent_discards",
	"discard_count", "draw_count", "penalty_stack", "penalty_from", "penalty_cards", "penalty_adders",
	"penalty_finishers", "jump_pending", "demanded_suit", "demanded_card", "demanded_by", "awaiting_answer",
	"kadi_called", "declare_pending", "pending_finisher", "catch_candidates", "winner", "scores", "eliminated",
	"on_kadi", "declare_window", "knockout", "cardless_play", "pick_and_play", "specials_can_finish",
};

TEST(GameStateTest, NewStateForFourSeats) {
	const GameState s(4);
	EXPECT_EQ(s.player_count(), 4);
	EXPECT_EQ(s.alive_count(), 4);
	const Json d = s.to_dict();
	EXPECT_EQ(d["hands"], Json::array({Json::array(), Json::array(), Json::array(), Json::array()}));
	EXPECT_EQ(d["kadi_called"], Json::array({false, false, false, false}));
	// Seat-like and grace values use -1 for "none", because 0 is a real seat number and could not
	// be told apart from an unset one.
	EXPECT_EQ(d["kadi_grace"], json_ints({-1, -1, -1, -1}));
	EXPECT_EQ(d["scores"], json_ints({0, 0, 0, 0}));
	EXPECT_EQ(d["eliminated"], Json::array({false, false, false, false}));
	EXPECT_EQ(s.top_card(), kadi::NO_CARD);
	EXPECT_EQ(d["current"], 0);
	EXPECT_EQ(d["direction"], 1);
	EXPECT_EQ(d["phase"], 0);
	EXPECT_EQ(d["winner"], -1);
	EXPECT_EQ(d["penalty_from"], -1);
	// An unset demand is written as an empty string, not as null or a missing key, so the key list
	// stays the same for each state.
	EXPECT_EQ(d["demanded_suit"], "");
	EXPECT_EQ(d["demanded_card"], "");
	EXPECT_EQ(d["seq"], 0);
	EXPECT_EQ(s.rules(), HouseRules{});
	EXPECT_EQ(GameState().player_count(), 2);
}

TEST(GameStateTest, TopCardFollowsTheLastDiscard) {
	GameState s(2);
	set_cards(s.discard_pile, {"5H"});
	EXPECT_EQ(s.top_card(), card_of("5H"));
	s.discard_pile.push_back(card_of("JOK2"));
	EXPECT_EQ(s.top_card(), card_of("JOK2"));
	EXPECT_EQ(s.view_for(0)["top_card"], "JOK2");
}

TEST(GameStateTest, PlayerAfterFollowsTheDirectionAndSkipsTheEliminated) {
	GameState three(3);
	EXPECT_EQ(three.player_after(0), 1);
	EXPECT_EQ(three.player_after(2), 0);
	// A step count of zero leaves the seat where it is. With -3 the answer is also the starting
	// seat, which on a table of three is a full circle as well.
	EXPECT_EQ(three.player_after(1, 0), 1);
	EXPECT_EQ(three.player_after(1, -3), 1);
	three.direction = -1;
	EXPECT_EQ(three.player_after(0), 2);
	EXPECT_EQ(three.player_after(1), 0);

	GameState four(4);
	EXPECT_EQ(four.player_after(0, 2), 2);
	EXPECT_EQ(four.player_after(3, 2), 1);
	four.eliminated[1] = true;
	// An eliminated seat does not use up a step: with seat 1 out, one step from 0 lands on 2 and
	// two steps land on 3.
	EXPECT_EQ(four.player_after(0), 2);
	EXPECT_EQ(four.player_after(0, 2), 3);
	four.direction = -1;
	EXPECT_EQ(four.player_after(2), 0);
	EXPECT_EQ(four.alive_count(), 3);
	EXPECT_FALSE(four.is_alive(1));
	EXPECT_TRUE(four.is_alive(3));
	// Numbers outside the table are answered with false, so a caller may ask about a seat before
	// checking its range.
	EXPECT_FALSE(four.is_alive(4));
	EXPECT_FALSE(four.is_alive(-1));
}

TEST(GameStateTest, FirstAliveFromWrapsUpward) {
	GameState four(4);
	// Seat 5 on a table of four wraps to 5 - 4 = 1.
	EXPECT_EQ(four.first_alive_from(5), 1);
	EXPECT_EQ(four.first_alive_from(2), 2);
	EXPECT_EQ(four.first_alive_from(0), 0);
	GameState three(3);
	// In C++ both -1 % 3 and -4 % 3 give -1, so the wrap has to bring a negative remainder back
	// into range: -1 + 3 = 2.
	EXPECT_EQ(three.first_alive_from(-1), 2);
	EXPECT_EQ(three.first_alive_from(-4), 2);
	three.direction = -1;  // the start never follows the direction
	three.eliminated[2] = true;
	// Seat 2 is out, so the search goes up and wraps to 0. Following the direction of -1 would
	// have given 1 instead.
	EXPECT_EQ(three.first_alive_from(2), 0);
	three.eliminated[0] = true;
	EXPECT_EQ(three.first_alive_from(2), 1);
	three.eliminated[1] = true;
	EXPECT_EQ(three.first_alive_from(5), 2);  // nobody alive: the starting seat
}

TEST(GameStateTest, HeadsUpMeansExactlyTwoAlive) {
	EXPECT_TRUE(GameState(2).is_heads_up());
	GameState three(3);
	EXPECT_FALSE(three.is_heads_up());
	// The count is of living seats, not of chairs: a table of three becomes heads up once one seat
	// is out.
	three.eliminated[0] = true;
	EXPECT_TRUE(three.is_heads_up());
}

TEST(GameStateTest, NextSeqCountsUp) {
	GameState s(2);
	// The counter is raised first and then returned, so the first number handed out is 1 and the
	// field holds the last one used.
	EXPECT_EQ(s.next_seq(), 1);
	EXPECT_EQ(s.next_seq(), 2);
	EXPECT_EQ(s.seq, 2);
}

TEST(GameStateTest, ACloneIsIndependentAndSharesTheRules) {
	GameState s(3, HouseRules{}, 77);
	set_cards(s.hand_of(0), {"7H", "8H"});
	set_cards(s.draw_pile, {"2C", "3C"});
	// Moving the generator on before cloning means a clone that copied just the seed would start
	// the stream again and fail the draws below.
	s.rng.next_u64();
	s.rng.next_u64();
	GameState c = s.clone();
	EXPECT_EQ(c, s);
	// Comparing the raw pointers shows that both states hold one rules object. Equal contents
	// alone would not prove the sharing.
	EXPECT_EQ(c.shared_rules().get(), s.shared_rules().get());
	c.hand_of(0).push_back(card_of("9S"));
	c.draw_pile.pop_back();
	c.current = 2;
	c.scores[1] = 40;
	// The clone has gained a card, lost one from its draw pile and changed its turn and scores.
	// The source must show none of this.
	EXPECT_EQ(hand(s, 0), (Codes{"7H", "8H"}));
	EXPECT_EQ(codes_of(s.draw_pile), (Codes{"2C", "3C"}));
	EXPECT_EQ(s.current, 0);
	EXPECT_EQ(s.scores[1], 0);
	GameState d = s.clone();
	// Each check advances both generators by one, so they stay in step and the second check tests
	// the position after the first draw.
	EXPECT_EQ(d.rng.next_u64(), s.rng.next_u64());
	EXPECT_EQ(d.rng.next_u64(), s.rng.next_u64());

	HouseRules other;
	other.knockout = true;
	// As the rules object is shared, set_rules has to give this state another one. Writing into
	// the shared object would switch knockout on for the source too.
	d.set_rules(other);
	EXPECT_TRUE(d.rules().knockout);
	EXPECT_FALSE(s.rules().knockout);
}

// Builds a state with many fields away from their defaults, so that a field lost on the way
// through the dictionary shows up as a difference. A new state field should get an unusual value
// here, otherwise the round-trip tests cannot notice that it is dropped.
GameState busy_state() {
	GameState s(3, HouseRules{}, 31337);
	set_cards(s.hand_of(0), {"7H", "2S"});
	set_cards(s.hand_of(1), {});
	set_cards(s.hand_of(2), {"JOK1", "AD", "QC"});
	set_cards(s.draw_pile, {"4C", "9D", "TS"});
	set_cards(s.discard_pile, {"5H", "2H", "3H", "JOK2"});
	s.current = 2;
	s.direction = -1;
	s.penalty_stack = 7;
	s.penalty_from = 0;
	// The two penalty cards are matched by two adders below. Reading a state back depends on these
	// lists being equally long.
	set_cards(s.penalty_cards, {"2H", "JOK2"});
	s.penalty_adders.push_back(2);
	// Seat 2 goes in before seat 0 so that code which sorts the list, or rebuilds it by seat
	// number, gives a different result. The finishers and catch candidates use the same order.
	s.penalty_adders.push_back(0);
	s.penalty_finishers.push_back(2);
	s.penalty_finishers.push_back(0);
	s.demanded_suit = kadi::SUIT_H;
	s.demanded_by = 2;
	s.kadi_called[1] = true;
	s.kadi_grace[1] = 1;
	s.phase = kadi::Phase::CATCH_WINDOW;
	// Seat 1 has an empty hand, so it is the finisher, and the other two seats are the ones who
	// may catch it.
	s.pending_finisher = 1;
	s.catch_candidates.push_back(2);
	s.catch_candidates.push_back(0);
	s.scores = {10, 0, 35};
	s.seq = 12;
	// These two draws move the generator away from its starting point, so rng_state has to be
	// stored as well as rng_seed.
	s.rng.next_u64();
	s.rng.range(0, 50);
	return s;
}

TEST(GameStateTest, DictionaryKeysAreTheThirtyInAscendingOrder) {
	EXPECT_EQ(keys_of(GameState(2).to_dict()), STATE_KEYS);
	// A fresh state and a full one must give the same keys: empty lists and unset values are
	// written out, not left away.
	EXPECT_EQ(keys_of(busy_state().to_dict()), STATE_KEYS);
	const Json d = busy_state().to_dict();
	EXPECT_EQ(d["phase"], 1);
	EXPECT_EQ(d["rules"], HouseRules{}.to_dict());
	EXPECT_EQ(d["rng_seed"], 31337);
	EXPECT_EQ(d["demanded_suit"], "H");
	EXPECT_EQ(d["penalty_finishers"], json_ints({2, 0}));
	EXPECT_EQ(d["catch_candidates"], json_ints({2, 0}));
	EXPECT_EQ(d["hands"][2], json_codes({"JOK1", "AD", "QC"}));
}

TEST(GameStateTest, DictionaryRoundTripsDirectlyAndThroughText) {
	const GameState s = busy_state();
	const auto back = GameState::from_dict(s.to_dict());
	ASSERT_TRUE(back.has_value());
	EXPECT_EQ(back->to_dict(), s.to_dict());
	EXPECT_EQ(*back, s);

	// The second route goes through printed text, which also tests that the generator's numbers
	// survive printing and parsing without loss.
	const auto parsed = kadi::parse_json(kadi::compact(s.to_dict()));
	ASSERT_TRUE(parsed.has_value());
	auto text_back = GameState::from_dict(*parsed);
	ASSERT_TRUE(text_back.has_value());
	EXPECT_EQ(text_back->to_dict(), s.to_dict());
	EXPECT_EQ(hand(*text_back, 2), (Codes{"JOK1", "AD", "QC"}));
	EXPECT_EQ(text_back->penalty_stack, 7);
	EXPECT_EQ(text_back->top_card(), card_of("JOK2"));
	GameState source = s;
	// Comparing the next five draws shows that the restored generator continues the same stream.
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(text_back->rng.next_u64(), source.rng.next_u64());
	}

	// Every number in floating form still reads back.
	auto float_back = GameState::from_dict(with_float_numbers(s.to_dict()));
	ASSERT_TRUE(float_back.has_value());
	EXPECT_EQ(float_back->to_dict(), s.to_dict());
}

TEST(GameStateTest, OptionalKeysTakeTheirDefaults) {
	Json d = busy_state().to_dict();
	// These keys may be missing from a stored state. All are removed at once, so no default may
	// lean on another key of this group.
	for (const char* key : {"penalty_from", "penalty_cards", "penalty_adders", "penalty_finishers", "demanded_by",
	                        "awaiting_answer", "kadi_grace", "declare_pending", "extra_turn_active",
	                        "picked_this_turn", "eliminated"}) {
		d.erase(key);
	}
	const auto s = GameState::from_dict(d);
	ASSERT_TRUE(s.has_value());
	EXPECT_EQ(s->penalty_from, -1);
	EXPECT_TRUE(s->penalty_cards.empty());
	EXPECT_TRUE(s->penalty_adders.empty());
	EXPECT_TRUE(s->penalty_finishers.empty());
	// The source state had 2 here, so -1 can come from nowhere but the default.
	EXPECT_EQ(s->demanded_by, -1);
	EXPECT_EQ(s->awaiting_answer, -1);
	EXPECT_EQ(s->declare_pending, -1);
	EXPECT_FALSE(s->extra_turn_active);
	EXPECT_FALSE(s->picked_this_turn);
	const Json out = s->to_dict();
	// The default lists are sized by the number of hands: three seats give three entries.
	EXPECT_EQ(out["kadi_grace"], json_ints({-1, -1, -1}));
	EXPECT_EQ(out["eliminated"], Json::array({false, false, false}));
	// This key was not removed, so seat 1 keeps its call while the lists around it are filled with
	// defaults.
	EXPECT_EQ(out["kadi_called"], Json::array({false, true, false}));
}

// An absent optional list takes its own default, never the values of the list read before it.
TEST(GameStateTest, AbsentListsDoNotBorrowTheirNeighbours) {
	GameState s = TableFixture::build({{"7H"}, {}}, "5H");
	// Seat 0 gets true here and 1 in the grace list, so a value carried over from a neighbouring
	// list would differ from the defaults of -1 and false.
	s.kadi_called[0] = true;
	s.kadi_grace[0] = 1;
	s.penalty_finishers.push_back(1);
	s.penalty_finishers.push_back(0);
	Json d = s.to_dict();
	d.erase("kadi_grace");
	d.erase("eliminated");
	const auto back = GameState::from_dict(d);
	ASSERT_TRUE(back.has_value());
	const Json out = back->to_dict();
	EXPECT_EQ(out["kadi_grace"], json_ints({-1, -1}));
	EXPECT_EQ(out["eliminated"], Json::array({false, false}));
	EXPECT_EQ(out["kadi_called"], Json::array({true, false}));
}

TEST(GameStateTest, ListsOfTheWrongLengthAreReset) {
	Json d = busy_state().to_dict();
	// One entry for three seats discards the whole list. Padding it would have given 3, -1, -1,
	// which the check below rules out.
	d["kadi_grace"] = json_ints({3});
	d["eliminated"] = Json::array({true});
	const auto s = GameState::from_dict(d);
	ASSERT_TRUE(s.has_value());
	const Json out = s->to_dict();
	EXPECT_EQ(out["kadi_grace"], json_ints({-1, -1, -1}));
	EXPECT_EQ(out["eliminated"], Json::array({false, false, false}));
}

TEST(GameStateTest, EveryRequiredKeyIsRequired) {
	const Json full = busy_state().to_dict();
	for (const char* key : {"catch_candidates", "current", "demanded_card", "demanded_suit", "direction",
	                        "discard_pile", "draw_pile", "hands", "jump_pending", "kadi_called", "pending_finisher",
	                        "phase", "rng_seed", "rng_state", "rules", "scores", "seq", "winner"}) {
		Json d = full;
		// Just one key is missing in each round, so a refusal can be put down to that key.
		d.erase(key);
		std::string error;
		EXPECT_FALSE(GameState::from_dict(d, &error).has_value()) << key;
		EXPECT_FALSE(error.empty()) << key;
	}
}

// Hands of 2, 1 and 3 cards make a mixed-up count visible, and seven discards are more than a view
// lists. The pile set here replaces the one from the builder, so the top card is 8S and not 5H.
GameState view_state() {
	GameState s = TableFixture::build({{"7H", "2S"}, {"9D"}, {"4C", "5C", "6C"}}, "5H");
	set_cards(s.draw_pile, {"TC", "TD"});
	set_cards(s.discard_pile, {"2H", "3H", "4H", "5H", "6H", "7H", "8S"});
	s.demanded_card = card_of("7C");
	s.demanded_by = 2;
	s.phase = kadi::Phase::CATCH_WINDOW;
	s.pending_finisher = 1;
	s.catch_candidates.push_back(2);
	s.catch_candidates.push_back(0);
	return s;
}

TEST(GameStateTest, AViewShowsOnlyWhatTheSeatMaySee) {
	const GameState s = view_state();
	const Json v0 = s.view_for(0);
	const auto names = keys_of(v0);
	EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), VIEW_KEYS);
	// Turning the names into a set drops repeats, so the plain count is checked as well.
	EXPECT_EQ(names.size(), 34u);
	EXPECT_EQ(v0["hand"], json_codes({"7H", "2S"}));
	EXPECT_EQ(v0["hand_counts"], json_ints({2, 1, 3}));
	// These would tell a seat other hands, the cards to come or the generator's position, or are
	// bookkeeping that the view leaves out. The rules are missing as a block, though some switches
	// appear under their own names.
	for (const char* hidden : {"hands", "draw_pile", "discard_pile", "rng_seed", "rng_state", "seq", "kadi_grace",
	                           "extra_turn_active", "picked_this_turn", "rules"}) {
		EXPECT_FALSE(v0.contains(hidden)) << hidden;
	}
	const Json v1 = s.view_for(1);
	EXPECT_EQ(v1["seat"], 1);
	// The turn is the seat to act, here 0, and not the seat that is looking, which is 1.
	EXPECT_EQ(v1["turn"], 0);
	EXPECT_EQ(v1["player_count"], 3);
	EXPECT_EQ(v1["draw_count"], 2);
	EXPECT_EQ(v1["discard_count"], 7);
	EXPECT_EQ(v1["hand"], json_codes({"9D"}));
	EXPECT_EQ(v1["top_card"], "8S");
	// Oldest first: of seven discards the first two fall away and the top card comes last.
	EXPECT_EQ(v1["recent_discards"], json_codes({"4H", "5H", "6H", "7H", "8S"}));
	EXPECT_EQ(v1["demanded_card"], "7C");
	// A demanded card does not fill in the suit: 7C leaves the suit empty.
	EXPECT_EQ(v1["demanded_suit"], "");
	EXPECT_EQ(v1["demanded_by"], 2);
	EXPECT_EQ(v1["catch_candidates"], json_ints({2, 0}));
	EXPECT_EQ(v1["pending_finisher"], 1);
	EXPECT_EQ(v1["phase"], 1);
	EXPECT_EQ(v1["declare_window"], false);  // the builder switches the window off
	EXPECT_EQ(v1["pick_and_play"], false);
	EXPECT_EQ(v1["cardless_play"], true);
	EXPECT_EQ(v1["specials_can_finish"], false);
	EXPECT_EQ(v1["knockout"], false);
	EXPECT_EQ(v1["on_kadi"], false);  // nobody holding cards stands on Kadi in a catch window

	// The view must own its lists. Cards added to it may not reach the state or turn up in the
	// next view.
	Json edited = s.view_for(0);
	edited["hand"].push_back("AS");
	edited["recent_discards"].push_back("AS");
	EXPECT_EQ(hand(s, 0), (Codes{"7H", "2S"}));
	EXPECT_EQ(s.view_for(0), v0);
}

TEST(GameStateTest, RecentDiscardsAreTheLastFiveEndingOnTheTop) {
	GameState s(2);
	set_cards(s.discard_pile, {"2H", "3H", "4H", "5H", "6H", "7H"});
	// Of six discards the oldest, 2H, is dropped. A shorter pile is given whole, and an empty one
	// gives an empty list.
	EXPECT_EQ(codes_of(s.recent_discards()), (Codes{"3H", "4H", "5H", "6H", "7H"}));
	set_cards(s.discard_pile, {"9C"});
	EXPECT_EQ(codes_of(s.recent_discards()), (Codes{"9C"}));
	set_cards(s.discard_pile, {});
	EXPECT_TRUE(s.recent_discards().empty());
	EXPECT_EQ(s.view_for(0)["top_card"], "");
	set_cards(s.discard_pile, {"2H", "3H", "4H", "5H", "6H", "7H", "8H"});
	const Json v = s.view_for(0);
	EXPECT_EQ(v["recent_discards"].size(), 5u);
	// The count covers the whole pile, not the five cards listed.
	EXPECT_EQ(v["discard_count"], 7);
}

TEST(GameStateTest, CardTotalCountsHandsAndPiles) {
	GameState s(3);
	set_cards(s.hand_of(0), {"7H", "7H"});
	set_cards(s.hand_of(2), {"JOK1"});
	set_cards(s.draw_pile, {"2C", "3C", "4C"});
	set_cards(s.discard_pile, {"5D"});
	set_cards(s.penalty_cards, {"2C"});  // copies of discards, not further cards
	s.penalty_adders.push_back(0);
	s.penalty_stack = 2;
	// 2 and 1 in the hands, 3 to draw and 1 discarded make 7. Both copies of 7H count, and the
	// penalty card would wrongly make it 8.
	EXPECT_EQ(s.card_total(), 7);
	EXPECT_TRUE(s.is_consistent());
}

TEST(GameStateTest, CardListHelpers) {
	EXPECT_EQ(kadi::cards_to_json(cards_of({"7H", "JOK3"})), json_codes({"7H", "JOK3"}));
	const auto ok = kadi::cards_from_json(json_codes({"7H", "JOK3"}));
	ASSERT_TRUE(ok.has_value());
	EXPECT_EQ(codes_of(*ok), (Codes{"7H", "JOK3"}));
	// One unreadable code refuses the whole list, so a caller never gets a shortened hand.
	EXPECT_FALSE(kadi::cards_from_json(json_codes({"7H", "ZZ"})).has_value());
	EXPECT_FALSE(kadi::cards_from_json(Json("7H")).has_value());
	EXPECT_FALSE(kadi::cards_from_json(Json::array({7})).has_value());
	EXPECT_EQ(kadi::phase_name(kadi::Phase::CATCH_WINDOW), "catch_window");
	EXPECT_EQ(kadi::phase_name(kadi::Phase::MATCH_OVER), "match_over");
}

}  // namespace
}  // namespace kadi_test
