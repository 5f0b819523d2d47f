// Dealing, the gates of every action, passing the turn, drawing, reshuffling and accepting a skip.
#include <algorithm>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Events;
using kadi::Phase;
using kadi::Refusal;

// The deal worked by hand from the rules: build, shuffle from the end, deal seat by seat from the
// top of the pile, turn up the first answer card and put the others back under the pile in order.
struct HandDeal {
	// One hand per seat, indexed by seat number. An eliminated seat keeps its place with an empty
	// hand, so the indices still match the engine's seats.
	std::vector<std::vector<Card>> hands;
	// The bottom card is at index 0 and the top at the back, so a draw is a pop_back.
	std::vector<Card> draw_pile;
	// Stays NO_CARD when the pile runs out before an answer card turns up.
	Card top = kadi::NO_CARD;
	int start = 0;
	// Kept after the shuffle so that expect_deal_matches can compare the generator's position as
	// well as the cards.
	kadi::Rng rng;
};

// Rebuilds the expected deal without calling new_round, so an engine mistake in order or counting
// shows up as a difference. The flags are taken by value because the resize below pads a short
// list with false and cuts a long one to the seat count. The rules must give at least one card,
// since the shuffle starts at pile.size() - 1.
HandDeal deal_by_hand(int seats, const HouseRules& rules, std::int64_t seed, std::vector<bool> eliminated = {}) {
	eliminated.resize(static_cast<std::size_t>(seats), false);
	std::vector<Card> pile;
	for (int d = 0; d < rules.deck_count; ++d) {
		for (int s = 0; s < kadi::SUIT_NB; ++s) {
			for (int r = 0; r < kadi::RANK_NB; ++r) {
				pile.push_back(kadi::make_card(static_cast<kadi::Rank>(r), static_cast<kadi::Suit>(s)));
			}
		}
	}
	// Jokers are numbered straight through all decks instead of starting again in each: three
	// decks with one joker each give jokers 1, 2 and 3, added after every suited card.
	for (int j = 1; j <= rules.deck_count * rules.jokers_per_deck; ++j) {
		pile.push_back(kadi::make_joker(j));
	}
	HandDeal out;
	out.rng.set_seed(seed);
	// One range call per position from the last down to 1, with both bounds included, so a card
	// may stay where it is. The number and order of these calls must equal the engine's, or both
	// the cards and the final generator state differ.
	for (std::size_t i = pile.size() - 1; i >= 1; --i) {
		std::swap(pile[i], pile[static_cast<std::size_t>(out.rng.range(0, static_cast<std::int64_t>(i)))]);
	}
	out.hands.resize(static_cast<std::size_t>(seats));
	for (int seat = 0; seat < seats; ++seat) {
		if (eliminated[static_cast<std::size_t>(seat)]) {
			continue;
		}
		// A seat gets its whole hand before the next seat gets its first card. When the pile runs
		// out, the current seat keeps what it has and later seats get nothing.
		for (int k = 0; k < rules.hand_size && !pile.empty(); ++k) {
			out.hands[static_cast<std::size_t>(seat)].push_back(pile.back());
			pile.pop_back();
		}
	}
	std::vector<Card> aside;
	while (!pile.empty()) {
		// Cards that are no answers are put aside in the order they come off, until an answer card
		// becomes the top. If there is none, the loop empties the pile and leaves top unset.
		const Card c = pile.back();
		pile.pop_back();
		if (kadi::is_answer(c)) {
			out.top = c;
			break;
		}
		aside.push_back(c);
	}
	// Each card goes in at index 0, so the last one put aside ends up lowest. With A then B aside
	// and x, y left, the pile becomes B, A, x, y and y is drawn first. If no answer card was
	// found, this restores the order the pile had before the search.
	for (Card c : aside) {
		pile.insert(pile.begin(), c);
	}
	out.draw_pile = pile;
	// The remainder of a negative seed is negative in C++, so the seat count is added and the
	// remainder taken again: seed -1 with 3 seats gives -1, then 2, then 2.
	int start = static_cast<int>(((seed % seats) + seats) % seats);
	// Steps upward past eliminated seats and wraps after the last. The bound on i ends the search
	// even when every seat is out.
	for (int i = 0; i < seats && eliminated[static_cast<std::size_t>(start)]; ++i) {
		start = (start + 1) % seats;
	}
	out.start = start;
	return out;
}

// Compares card order as well as content, in every hand and in the pile. Equal hands over a pile
// in another order would still make later draws differ.
void expect_deal_matches(const GameState& s, const HandDeal& d) {
	for (std::size_t seat = 0; seat < d.hands.size(); ++seat) {
		EXPECT_EQ(codes_of(s.hand_of(static_cast<int>(seat))), codes_of(d.hands[seat])) << "seat " << seat;
	}
	EXPECT_EQ(codes_of(s.draw_pile), codes_of(d.draw_pile));
	// A deal that found no answer card leaves the discard pile empty, instead of holding NO_CARD
	// as a card.
	if (d.top == kadi::NO_CARD) {
		EXPECT_TRUE(s.discard_pile.empty());
	} else {
		EXPECT_EQ(codes_of(s.discard_pile), (Codes{kadi::card_code(d.top)}));
	}
	EXPECT_EQ(s.current, d.start);
	EXPECT_EQ(s.rng, d.rng);  // the shuffle is the deal's only use of the generator
}

TEST(DealTest, TheDealFollowsTheShuffleSeatBySeat) {
	for (int seats : {2, 3, 4}) {
		// Zero and -1 cover the edges of the start seat's remainder, while the large seed wraps
		// many times round the table.
		for (std::int64_t seed : {0, 1, 5, 2026, -1, 123456789}) {
			SCOPED_TRACE(testing::Message() << seats << " seats, seed " << seed);
			const auto r = KadiEngine::new_round(seats, HouseRules{}, seed);
			ASSERT_TRUE(r.ok);
			expect_deal_matches(r.state, deal_by_hand(seats, HouseRules{}, seed));
		}
	}
	// Rules unlike the defaults, so that deck count, hand size and jokers must be read from them:
	// 52 cards, of which 15 are dealt to three seats.
	HouseRules small;
	small.deck_count = 1;
	small.hand_size = 5;
	small.jokers_per_deck = 0;
	const auto r = KadiEngine::new_round(3, small, 77);
	expect_deal_matches(r.state, deal_by_hand(3, small, 77));
}

TEST(DealTest, HandsOfSevenAndNoCardLost) {
	const auto four = KadiEngine::new_round(4, HouseRules{}, 2026);
	for (int seat = 0; seat < 4; ++seat) {
		EXPECT_EQ(four.state.hand_of(seat).size(), 7u);
	}
	const auto three = KadiEngine::new_round(3, HouseRules{}, 5);
	EXPECT_EQ(three.state.card_total(), 108);
	// Three hands of seven and the turned-up card leave 86 of the 108 cards.
	EXPECT_EQ(three.state.draw_pile.size(), 108u - 21u - 1u);
	// Many seeds are tried because a single shuffle may have an answer card on top by chance, and
	// then the search past other cards would not be exercised.
	for (std::int64_t seed = 1; seed <= 39; ++seed) {
		const auto r = KadiEngine::new_round(3, HouseRules{}, seed);
		EXPECT_TRUE(kadi::is_answer(r.state.top_card())) << seed;
	}
	// Equal seeds must give equal states as a whole, including the generator, while different
	// seeds must give seat 0 different cards.
	EXPECT_EQ(KadiEngine::new_round(3, HouseRules{}, 9).state, KadiEngine::new_round(3, HouseRules{}, 9).state);
	EXPECT_NE(hand(KadiEngine::new_round(2, HouseRules{}, 1).state, 0),
	          hand(KadiEngine::new_round(2, HouseRules{}, 2).state, 0));
}

TEST(DealTest, TheStartSeatComesFromTheSeed) {
	// With four seats, seed 5 leaves remainder 1, seed 2 leaves 2 and seed 0 leaves 0. Seed -1
	// with three seats must wrap to seat 2 and not give a negative seat.
	EXPECT_EQ(KadiEngine::new_round(4, HouseRules{}, 5).state.current, 1);
	EXPECT_EQ(KadiEngine::new_round(4, HouseRules{}, 2).state.current, 2);
	EXPECT_EQ(KadiEngine::new_round(4, HouseRules{}, 0).state.current, 0);
	EXPECT_EQ(KadiEngine::new_round(3, HouseRules{}, -1).state.current, 2);
	const bool out[] = {false, true, false, false};
	const auto r = KadiEngine::new_round(4, HouseRules{}, 5, 0, out);
	EXPECT_EQ(r.state.current, 2);  // seat 1 is out, the start passes upward
	EXPECT_TRUE(r.state.hand_of(1).empty());
	EXPECT_EQ(r.state.hand_of(0).size(), 7u);
	EXPECT_TRUE(r.state.eliminated[1]);
	// The hand deal checks that seat 1 is passed over without using up cards: seat 2's hand
	// follows directly on seat 0's in the pile.
	expect_deal_matches(r.state, deal_by_hand(4, HouseRules{}, 5, {false, true, false, false}));
}

// The sequence argument is the last number already used: given 41, the single deal event takes 42
// and the state keeps 42 for later events to count on from.
TEST(DealTest, TheDealEventAndTheSequenceStart) {
	const bool out[] = {false, false, true, true, true};  // entries past the seat count are ignored
	const auto r = KadiEngine::new_round(3, HouseRules{}, 8, 41, out);
	ASSERT_TRUE(r.ok);
	ASSERT_EQ(r.events.size(), 1u);
	const Json& e = r.events[0];
	// The key order is part of the check, so adding or moving a field in the event fails here.
	EXPECT_EQ(keys_of(e), (std::vector<std::string>{"seq", "type", "players", "eliminated", "hand_size", "top"}));
	EXPECT_EQ(e["seq"], 42);
	EXPECT_EQ(e["type"], Events::CARDS_DEALT);
	EXPECT_EQ(e["players"], 3);
	// Five flags go in but three come out, one for each seat.
	EXPECT_EQ(e["eliminated"], Json::array({false, false, true}));
	EXPECT_EQ(e["hand_size"], 7);
	EXPECT_EQ(e["top"], kadi::card_code(r.state.top_card()));
	EXPECT_EQ(r.state.seq, 42);
	EXPECT_EQ(r.state.phase, Phase::PLAY);
	EXPECT_EQ(r.state.player_count(), 3);
	EXPECT_EQ(r.state.to_dict()["scores"], json_ints({0, 0, 0}));
	// The grace entries start at -1 and not 0, so zero is not the unset value.
	EXPECT_EQ(r.state.to_dict()["kadi_grace"], json_ints({-1, -1, -1}));
}

// Two ways into the same deal: one returns a result with JSON events, the other fills the caller's
// state and event list. Rules, seed and starting sequence are equal, so any difference comes from
// the road taken.
TEST(DealTest, TheTypedDealEqualsTheDictionaryDeal) {
	HouseRules rules;
	rules.deck_count = 3;
	rules.jokers_per_deck = 1;
	const auto dict = KadiEngine::new_round(4, rules, 99, 7);
	GameState typed;
	kadi::EventList events;
	KadiEngine::new_round(typed, events, 4, rules, 99, 7);
	EXPECT_EQ(typed.to_dict(), dict.state.to_dict());
	EXPECT_EQ(events.to_json(), dict.events);
	// Three decks of 52 and three jokers make 159.
	EXPECT_EQ(typed.card_total(), 159);
}

// Asks for the largest hand from a single deck without jokers. The deal must still succeed,
// account for all 52 cards and leave the starting seat with at least one move.
TEST(DealTest, ATooSmallDeckDealsWhatItHas) {
	HouseRules rules;
	rules.deck_count = 1;
	rules.jokers_per_deck = 0;
	rules.hand_size = kadi::MAX_HAND_SIZE;
	const auto r = KadiEngine::new_round(4, rules, 3);
	EXPECT_TRUE(r.ok);
	EXPECT_EQ(r.state.card_total(), 52);
	ASSERT_EQ(r.events.size(), 1u);
	const auto moves = LegalMoves::enumerate(r.state, r.state.current);
	EXPECT_FALSE(moves.empty());
}

// Pins the exact wording, because must_refuse compares these texts in full. Only the
// unknown-action text takes a detail; without one it ends in a colon and a blank.
TEST(GateTest, RefusalTexts) {
	EXPECT_EQ(kadi::refusal_text(Refusal::ROUND_OVER), "the round is over");
	EXPECT_EQ(kadi::refusal_text(Refusal::CATCH_ONLY), "only a catch or a pass is legal right now");
	EXPECT_EQ(kadi::refusal_text(Refusal::NOT_CATCH_TURN), "not the turn of this player to catch");
	EXPECT_EQ(kadi::refusal_text(Refusal::NOT_TURN), "not the turn of this player");
	EXPECT_EQ(kadi::refusal_text(Refusal::WINDOW_OPEN), "shout or wave it away first");
	EXPECT_EQ(kadi::refusal_text(Refusal::UNKNOWN_ACTION, "jump"), "unknown action: jump");
	EXPECT_EQ(kadi::refusal_text(Refusal::UNKNOWN_ACTION), "unknown action: ");
	EXPECT_EQ(kadi::refusal_text(Refusal::ILLEGAL_MOVE), "illegal move");
	EXPECT_EQ(kadi::refusal_text(Refusal::JACK_PENDING), "a pending Jack must be chained or accepted");
	EXPECT_EQ(kadi::refusal_text(Refusal::NO_JACK), "no Jack to accept");
	EXPECT_EQ(kadi::refusal_text(Refusal::ALREADY_CALLED), "already called");
	EXPECT_EQ(kadi::refusal_text(Refusal::NOTHING_TO_CALL), "nothing left to call on");
}

// The shared position for the gate tests: seat 0 is to act, its 7H fits the 5H by suit and its 9C
// does not fit at all. One hand thus offers both a legal and an illegal play.
GameState plain() { return TableFixture::build({{"7H", "9C"}, {"4H", "9D"}, {"5H", "8C"}}, "5H"); }

// Seat 1 is out of turn and the bogus type is unknown, so several later gates would refuse too.
// Getting the round-over text each time proves that this gate comes first.
TEST(GateTest, TheRoundIsOverBeforeAnythingElse) {
	for (Phase phase : {Phase::ROUND_OVER, Phase::MATCH_OVER}) {
		GameState s = plain();
		s.phase = phase;
		for (int seat : {0, 1}) {
			for (const Json& a : {play({"7H"}), draw(), call(), pass(), catch_(), action("bogus")}) {
				must_refuse(s, seat, a, "the round is over");
			}
		}
	}
}

// Here the phase gate comes before the checks on turn and action type: even seat 0, whose turn it
// was, and a bogus action get the catch-only text.
TEST(GateTest, ACatchWindowTakesOnlyCatchOrPass) {
	GameState s = plain();
	s.phase = Phase::CATCH_WINDOW;
	s.pending_finisher = 0;
	// The order of the candidates matters: the front one, seat 1, decides first, and seat 2 must
	// wait although it is on the list.
	s.catch_candidates.push_back(1);
	s.catch_candidates.push_back(2);
	for (int seat : {0, 1, 2}) {
		for (const Json& a : {play({"7H"}), play({"4H"}), draw(), call(), accept_skip(), action("bogus")}) {
			must_refuse(s, seat, a, "only a catch or a pass is legal right now");
		}
	}
	must_refuse(s, 2, catch_(), "not the turn of this player to catch");
	must_refuse(s, 0, pass(), "not the turn of this player to catch");
	EXPECT_TRUE(KadiEngine::apply_action(s, 1, pass()).ok);  // the turn gate does not apply here
	// With no candidate left nobody may catch, and seat 1, accepted a moment ago, is refused. The
	// earlier pass did not alter s, since apply_action returns a new state.
	s.catch_candidates.clear();
	must_refuse(s, 1, catch_(), "not the turn of this player to catch");
}

TEST(GateTest, OnlyTheSeatToActMayAct) {
	const GameState s = plain();
	// Seats below zero and past the last one are refused like any seat out of turn, so a bad
	// number from a caller gets a plain refusal.
	for (int seat : {1, 2, -1, 3, 99}) {
		must_refuse(s, seat, draw(), "not the turn of this player");
		must_refuse(s, seat, play({"4H"}), "not the turn of this player");
	}
}

TEST(GateTest, AnOpenDeclareWindowTakesOnlyACallOrAWave) {
	GameState s = plain();
	s.declare_pending = 0;
	// The empty object has no type and bogus is unknown, yet both get the window's text: this gate
	// stands before the check of the type.
	for (const Json& a : {play({"7H"}), draw(), accept_skip(), catch_(), action("bogus"), Json::object()}) {
		must_refuse(s, 0, a, "shout or wave it away first");
	}
	// The turn gate stands before the window, so another seat learns only that it is not its turn,
	// even with an action the window would accept.
	must_refuse(s, 1, call(), "not the turn of this player");
	// Both answers are tried on the same s. The pass does not close the window for the call that
	// follows, because its resulting state is dropped.
	EXPECT_TRUE(KadiEngine::apply_action(s, 0, pass()).ok);
	EXPECT_TRUE(KadiEngine::apply_action(s, 0, call()).ok);
}

// Types are matched by exact case, so PLAY is unknown. Catch and pass are unknown too when no
// window is open for them, and a missing type is reported as an empty name.
TEST(GateTest, UnknownActionsNameTheirType) {
	const GameState s = plain();
	must_refuse(s, 0, action("jump"), "unknown action: jump");
	must_refuse(s, 0, action("PLAY"), "unknown action: PLAY");
	must_refuse(s, 0, Json::object(), "unknown action: ");
	must_refuse(s, 0, catch_(), "unknown action: catch");
	must_refuse(s, 0, pass(), "unknown action: pass");
}

TEST(GateTest, ARefusalChangesNothingAndASuccessLeavesThePreviousStateAlone) {
	const GameState s = plain();
	// A snapshot taken before either action, so the later comparison shows that a successful play
	// wrote to its own copy and not to s.
	const Json before = s.to_dict();
	const auto refused = KadiEngine::apply_action(s, 0, play({"9C"}));
	EXPECT_FALSE(refused.ok);
	EXPECT_EQ(refused.error, "illegal move");
	EXPECT_EQ(refused.state, s);
	EXPECT_TRUE(refused.events.empty());

	const auto ok = must_apply(s, 0, play({"7H"}));
	EXPECT_EQ(s.to_dict(), before);
	EXPECT_NE(ok.state.to_dict(), before);
	EXPECT_TRUE(ok.error.empty());

	// The typed road refuses the same way: out becomes a copy of previous, no events.
	GameState out;
	kadi::EventList events;
	const Card bad[] = {card_of("9C")};
	const auto step = KadiEngine::apply(s, out, 0, kadi::Move{kadi::MoveType::PLAY, bad}, events);
	EXPECT_EQ(step.refusal, Refusal::ILLEGAL_MOVE);
	EXPECT_EQ(out, s);
	EXPECT_TRUE(events.empty());
}

// The list already holds the deal's event when the play runs, and the play adds two more. Were
// apply to clear the list first, entry 0 would no longer be cards_dealt.
TEST(GateTest, TheTypedRoadAppendsToTheCallersEvents) {
	const GameState s = plain();
	kadi::EventList events;
	GameState dealt;
	KadiEngine::new_round(dealt, events, 2, HouseRules{}, 1);
	ASSERT_EQ(events.size(), 1u);
	GameState out;
	const Card seven[] = {card_of("7H")};
	ASSERT_TRUE(KadiEngine::apply(s, out, 0, kadi::Move{kadi::MoveType::PLAY, seven}, events).ok());
	ASSERT_EQ(events.size(), 3u);
	EXPECT_EQ(events.to_json(0)["type"], "cards_dealt");
	EXPECT_EQ(events.to_json(1)["type"], "card_played");
	EXPECT_EQ(events.to_json(1)["cards"], json_codes({"7H"}));
	EXPECT_EQ(events.to_json(2)["type"], "turn_changed");
	// Both roads must end in the same state, so the typed one is checked against the JSON one.
	EXPECT_EQ(out, must_apply(s, 0, play({"7H"})).state);
}

// A play takes each card from its first place among those left; the rest keep their order (the
// listing's order follows the hand's). Copies of a card from several decks are where it shows.
TEST(PlayTest, APlayLeavesTheRestOfTheHandInOrder) {
	struct Row {
		Codes hand;
		Codes played;
		Codes left;
	};
	// In the second row, playing 7H, 7S, 7H removes places 1, 3 and 4 of the hand. The 7H at place
	// 6 stays, leaving 9C, 8D, 9C, 7H.
	const Row rows[] = {
		{{"9C", "7H", "8D", "7S", "7H", "9C", "7H"}, {"7H"}, {"9C", "8D", "7S", "7H", "9C", "7H"}},
		{{"9C", "7H", "8D", "7S", "7H", "9C", "7H"}, {"7H", "7S", "7H"}, {"9C", "8D", "9C", "7H"}},
		{{"7H", "7H", "7D", "4S", "7H", "7C", "7H"}, {"7D", "7H", "7H"}, {"4S", "7H", "7C", "7H"}},
		// Longer than a short play: nine sevens of four decks out of twelve cards.
		{{"7H", "4S", "7S", "7H", "7D", "7C", "5S", "7H", "7S", "7D", "7H", "6S"},
		 {"7S", "7H", "7H", "7D", "7C", "7H", "7S", "7D", "7H"},
		 {"4S", "5S", "6S"}},
	};
	// Long hands: sevens at the given places among cards that are no sevens, the places chosen at
	// the ends of sixteen-card stretches, the last place of a 64-card hand and one past it.
	struct Long {
		// The hand's length; each place not listed in sevens is filled from the other cards.
		std::size_t size;
		std::vector<std::pair<std::size_t, std::string>> sevens;
		Codes played;
	};
	const Long longs[] = {
		{20, {{2, "7S"}, {17, "7H"}, {19, "7H"}}, {"7H"}},
		{20, {{2, "7S"}, {17, "7H"}, {19, "7H"}}, {"7H", "7S", "7H"}},
		{64, {{15, "7S"}, {16, "7S"}, {40, "7H"}, {63, "7H"}}, {"7H", "7S", "7H"}},
		{64, {{0, "7C"}, {63, "7C"}}, {"7C"}},
		{64, {{31, "7C"}, {32, "7D"}, {47, "7C"}, {48, "7D"}}, {"7D", "7C", "7D", "7C"}},
		{65, {{3, "7H"}, {64, "7H"}}, {"7H", "7H"}},
		{65, {{64, "7H"}}, {"7H"}},
	};
	// No sevens here, so the only sevens in a long hand are the placed ones. The 18 codes repeat,
	// and a 65-card hand holds at most four copies of each, which four decks can supply.
	const Codes others = {"4S", "5S", "6S", "TS", "4H", "5H", "6H", "9H", "TH",
	                      "4D", "5D", "6D", "TD", "4C", "5C", "6C", "9C", "TC"};
	std::vector<Row> all(std::begin(rows), std::end(rows));
	for (const Long& l : longs) {
		Row row;
		for (std::size_t i = 0; i < l.size; ++i) {
			row.hand.push_back(others[i % others.size()]);
		}
		for (const auto& [at, code] : l.sevens) {
			row.hand[at] = code;
		}
		// Each played card leaves from its first place among those still held.
		row.left = row.hand;
		// Removes one copy at a time in play order, the plain way to get the expected hand. Every
		// played code must be in the hand, because erase needs a valid position.
		for (const std::string& code : l.played) {
			row.left.erase(std::find(row.left.begin(), row.left.end(), code));
		}
		row.played = l.played;
		all.push_back(row);
	}
	// Four decks are needed because a row may hold four copies of the same card.
	HouseRules rules;
	rules.deck_count = 4;
	for (const Row& row : all) {
		// With 7D on top, a seven of any suit fits by rank, so each row's play is legal whichever
		// seven leads.
		const GameState s = TableFixture::build({row.hand, {"9D", "9S"}}, "7D", rules);
		const auto r = must_apply(s, 0, play(row.played));
		EXPECT_EQ(hand(r.state, 0), row.left) << kadi::compact(play(row.played));
		const Codes discards = codes_of(r.state.discard_pile);
		// Only the tail is compared, as the starting top lies beneath. The played cards must lie
		// in play order, with the last one on top.
		EXPECT_EQ(Codes(discards.end() - static_cast<std::ptrdiff_t>(row.played.size()), discards.end()), row.played);
	}
}

TEST(DrawTest, AnOrdinaryDrawTakesTheTopAndPassesTheTurn) {
	GameState s = TableFixture::build({{"9D"}, {"4C"}}, "5H");
	// A single card, so the draw empties the pile. No deck_reshuffled event may follow, since a
	// refill waits until a card is needed.
	set_cards(s.draw_pile, {"KC"});
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(hand(r.state, 0), (Codes{"9D", "KC"}));
	EXPECT_EQ(r.state.current, 1);
	EXPECT_TRUE(r.state.draw_pile.empty());
	EXPECT_EQ(types(r.events), (std::vector<std::string>{"cards_drawn", "turn_changed"}));
	EXPECT_EQ(keys_of(r.events[0]), (std::vector<std::string>{"seq", "type", "player", "count"}));
	EXPECT_EQ(r.events[0]["player"], 0);
	EXPECT_EQ(r.events[0]["count"], 1);
	EXPECT_EQ(r.events[1]["player"], 1);
}

// Of five discards the top 2H stays and four go to the new pile. One is drawn at once, which
// leaves three.
TEST(DrawTest, AnEmptyPileIsRefilledFromTheDiscardsUnderTheTop) {
	GameState s = TableFixture::build({{"9D"}, {"4C"}}, "2H");
	s.draw_pile.clear();
	set_cards(s.discard_pile, {"5H", "3C", "KD", "7S", "2H"});
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(types(r.events), (std::vector<std::string>{"deck_reshuffled", "cards_drawn", "turn_changed"}));
	EXPECT_EQ(r.events[0]["count"], 4);
	EXPECT_EQ(codes_of(r.state.discard_pile), (Codes{"2H"}));
	EXPECT_EQ(r.state.hand_of(0).size(), 2u);
	EXPECT_EQ(r.state.draw_pile.size(), 3u);
	EXPECT_EQ(r.state.card_total(), s.card_total());

	// The new pile is the four cards under the top, shuffled by the state's own generator.
	std::vector<Card> expected = cards_of({"5H", "3C", "KD", "7S"});
	// A copy of the generator as it was before the draw, so the same shuffle can be repeated here
	// without touching s.
	kadi::Rng rng = s.rng;
	kadi::shuffle_cards(expected.data(), expected.size(), rng);
	// The back of the shuffled cards is the top of the pile, so that card must be the one drawn.
	EXPECT_EQ(kadi::card_code(r.state.hand_of(0).back()), kadi::card_code(expected.back()));
	expected.pop_back();
	EXPECT_EQ(codes_of(r.state.draw_pile), codes_of(expected));

	// A reshuffle has no outside source of chance: repeating the draw gives the same state. The
	// round trip through to_dict must also keep the generator's position, or a restored game would
	// shuffle differently later.
	EXPECT_EQ(must_apply(s, 0, draw()).state, r.state);
	auto restored = GameState::from_dict(r.state.to_dict());
	ASSERT_TRUE(restored.has_value());
	// Drawing a number advances the generator and r is const, so a copy is used.
	GameState copy = r.state;
	EXPECT_EQ(restored->rng.next_u64(), copy.rng.next_u64());
}

// Two cards are owed but the pile holds one, so the draw needs a refill. Five of the six discards
// go back, the hand grows from two to four, and the card total must not change.
TEST(DrawTest, AStackIsEatenThroughAReshuffle) {
	GameState s = TableFixture::build({{"9D", "4C"}, {"5S"}}, "2H");
	set_cards(s.draw_pile, {"6C"});
	set_cards(s.discard_pile, {"5H", "3C", "KD", "7S", "9H", "2H"});
	s.penalty_stack = 2;
	set_cards(s.penalty_cards, {"2H"});
	s.penalty_adders.push_back(1);
	s.penalty_from = 1;
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(r.state.hand_of(0).size(), 4u);
	EXPECT_EQ(r.state.penalty_stack, 0);
	EXPECT_EQ(r.state.penalty_from, -1);
	EXPECT_TRUE(r.state.penalty_cards.empty());
	EXPECT_TRUE(r.state.penalty_adders.empty());
	// The whole penalty is reported in one penalty_served event, with no cards_drawn beside it,
	// and the refill is announced before it.
	EXPECT_EQ(types(r.events), (std::vector<std::string>{"deck_reshuffled", "penalty_served", "turn_changed"}));
	EXPECT_EQ(r.events[0]["count"], 5);
	const Json& served = r.events[1];
	EXPECT_EQ(served["player"], 0);
	EXPECT_EQ(served["count"], 2);
	EXPECT_EQ(served["from"], 1);
	EXPECT_EQ(served["cards"], json_codes({"2H"}));
	EXPECT_EQ(served["adders"], json_ints({1}));
	EXPECT_EQ(served["values"], json_ints({2}));
	EXPECT_EQ(r.state.card_total(), s.card_total());
}

// Two ways to have nothing to draw: recycling is off although two cards lie under the top, or
// there is nothing under the top. Both must report a count of 0, without a reshuffle event, and
// move the turn on, or the round would stand still.
TEST(DrawTest, NothingToDrawStillPassesTheTurn) {
	HouseRules no_recycling;
	no_recycling.reshuffle_discard_on_empty = false;
	GameState off = TableFixture::build({{"9D"}, {"4C"}}, "5H", no_recycling);
	off.draw_pile.clear();
	set_cards(off.discard_pile, {"7S", "9H", "5H"});
	GameState lone_top = TableFixture::build({{"9D"}, {"4C"}}, "5H");
	lone_top.draw_pile.clear();
	for (const GameState& s : {off, lone_top}) {
		const auto r = must_apply(s, 0, draw());
		EXPECT_EQ(hand(r.state, 0), (Codes{"9D"}));
		EXPECT_EQ(r.state.current, 1);
		EXPECT_EQ(types(r.events), (std::vector<std::string>{"cards_drawn", "turn_changed"}));
		EXPECT_EQ(r.events[0]["count"], 0);
		EXPECT_EQ(codes_of(r.state.discard_pile), codes_of(s.discard_pile));
	}
}

// Accepting costs the turn but no card: the hand stays as it was. It also uses up the pending
// skip, so seat 1 can act and finds no Jack to accept.
TEST(SkipTest, APendingJackIsAcceptedNotDrawnAround) {
	GameState s = TableFixture::build({{"9D", "4C"}, {"5S"}, {"6S"}}, "JH");
	s.jump_pending = 1;
	must_refuse(s, 0, draw(), "a pending Jack must be chained or accepted");
	EXPECT_EQ(offered(s, 0), (std::vector<std::string>{"accept_skip", "call_kadi"}));
	const auto r = must_apply(s, 0, accept_skip());
	EXPECT_EQ(r.state.jump_pending, 0);
	EXPECT_EQ(r.state.current, 1);
	EXPECT_EQ(hand(r.state, 0), (Codes{"9D", "4C"}));
	EXPECT_EQ(types(r.events), (std::vector<std::string>{"player_skipped", "turn_changed"}));
	EXPECT_EQ(r.events[0]["player"], 0);
	EXPECT_EQ(r.events[1]["player"], 1);
	must_refuse(r.state, 1, accept_skip(), "no Jack to accept");
}

// Seat 0 demands spades, then seats 1 and 2 draw and the demand holds. It ends only when seat 0
// itself draws, and the lapse is reported between the draw and the change of turn.
TEST(DemandLapseTest, ADemandStandsUntilItsMakerDraws) {
	const GameState s0 = TableFixture::build({{"AH", "9C", "4D"}, {"9D"}, {"4C"}}, "5H");
	const auto r0 = must_apply(s0, 0, play_demanding_suit({"AH"}, "S"));
	const auto r1 = must_apply(r0.state, 1, draw());
	EXPECT_FALSE(has(r1.events, Events::DEMAND_LAPSED));
	const auto r2 = must_apply(r1.state, 2, draw());
	EXPECT_EQ(r2.state.current, 0);
	EXPECT_EQ(r2.state.demanded_suit, kadi::SUIT_S);
	EXPECT_EQ(r2.state.demanded_by, 0);
	const auto r3 = must_apply(r2.state, 0, draw());
	EXPECT_EQ(types(r3.events), (std::vector<std::string>{"cards_drawn", "demand_lapsed", "turn_changed"}));
	EXPECT_EQ(keys_of(r3.events[1]), (std::vector<std::string>{"seq", "type"}));
	EXPECT_EQ(r3.state.demanded_suit, kadi::SUIT_NONE);
	EXPECT_EQ(r3.state.demanded_by, -1);
}

// A cardless seat that holds a finish: its ordinary draw may keep the turn under pick-and-play.
GameState cardless_holder(const Codes& draw_pile, const Codes& own_hand = {}) {
	GameState s = TableFixture::build({own_hand, {"9D", "4C"}}, "5H");
	TableFixture::with_pick_and_play(s);
	// The last code listed is the top of the pile and is drawn first; the tests below differ
	// mainly in which card that is.
	set_cards(s.draw_pile, draw_pile);
	// Only an empty hand can be waiting on an answer, so a seat given cards is left without this
	// mark.
	if (own_hand.empty()) {
		s.awaiting_answer = 0;
	}
	s.kadi_called[0] = true;
	s.kadi_grace[0] = 1;
	return s;
}

// The 7H comes off first and fits the 5H by suit, so the seat stays on turn and no turn_changed
// event appears. The held finish is cleared by the draw, and the win comes from playing the picked
// card.
TEST(PickAndPlayTest, APlayablePickKeepsTheTurnAndWins) {
	const GameState s = cardless_holder({"KC", "7H"});
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(hand(r.state, 0), (Codes{"7H"}));
	EXPECT_TRUE(r.state.picked_this_turn);
	EXPECT_EQ(r.state.current, 0);
	EXPECT_EQ(r.state.awaiting_answer, -1);
	EXPECT_EQ(types(r.events), (std::vector<std::string>{"cards_drawn"}));
	EXPECT_EQ(offered(r.state, 0), (std::vector<std::string>{"7H"}));
	const auto won = must_apply(r.state, 0, play({"7H"}));
	EXPECT_EQ(won.state.phase, Phase::ROUND_OVER);
	EXPECT_EQ(won.state.winner, 0);
}

// The same two cards the other way round: KC fits neither the suit nor the rank of 5H, so the turn
// passes. The held finish is cleared here too, and the seat goes on with one card.
TEST(PickAndPlayTest, AnUnplayablePickPassesAndEndsTheHeldFinish) {
	const GameState s = cardless_holder({"7H", "KC"});
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(hand(r.state, 0), (Codes{"KC"}));
	EXPECT_FALSE(r.state.picked_this_turn);
	EXPECT_EQ(r.state.current, 1);
	EXPECT_EQ(r.state.awaiting_answer, -1);
	EXPECT_TRUE(r.state.penalty_finishers.empty());
}

// The pile is that of the winning case and 7H would fit, but the seat already held 9C.
// Pick-and-play depends on having had no cards before the draw.
TEST(PickAndPlayTest, ASeatThatHeldCardsEndsItsTurnByDrawing) {
	const GameState s = cardless_holder({"KC", "7H"}, {"9C"});
	const auto r = must_apply(s, 0, draw());
	EXPECT_EQ(hand(r.state, 0), (Codes{"9C", "7H"}));
	EXPECT_FALSE(r.state.picked_this_turn);
	EXPECT_EQ(r.state.current, 1);
}

// After a pick that kept the turn, draw is missing from the moves, so a seat cannot go on drawing.
// Call_kadi is listed here because, unlike in cardless_holder, the call is not yet marked as made.
TEST(PickAndPlayTest, APaidOffPickIsNotOfferedASecondDraw) {
	GameState s = TableFixture::build({{"7H"}, {"9D"}}, "5H");
	s.picked_this_turn = true;
	EXPECT_EQ(offered(s, 0), (std::vector<std::string>{"7H", "call_kadi"}));
}

}  // namespace
}  // namespace kadi_test
