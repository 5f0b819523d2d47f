// Opening, following, whole-sequence legality and the offered moves in their fixed order.
#include <set>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using Names = std::vector<std::string>;

// Seat 0 is to act with the given hand. Seat 1 holds three unrelated cards that the tests here do
// not play.
GameState at(const Codes& own, std::string_view top, const HouseRules& rules = HouseRules{}) {
	return TableFixture::build({own, {"9D", "4C", "8C"}}, top, rules);
}

// can_open judges a card against the table and not against the hand, so tests may pass codes that
// seat 0 does not hold.
bool opens(const GameState& s, std::string_view code) { return LegalMoves::can_open(s, card_of(code)); }

// Asks both forms of can_play_sequence, typed cards and JSON codes, and reports any disagreement
// as a failure. Each test that uses it thereby covers both. The span points into typed, which has
// to live through the call.
bool legal(const GameState& s, const Codes& cards, int seat = 0) {
	const auto typed = cards_of(cards);
	const bool by_card = LegalMoves::can_play_sequence(s, seat, std::span<const Card>(typed));
	const bool by_code = LegalMoves::can_play_sequence(s, seat, json_codes(cards));
	EXPECT_EQ(by_card, by_code) << kadi::compact(json_codes(cards));
	return by_card;
}

// An empty top stands for a table with no card on it, where 9C opens freely.
struct OpenRow {
	const char* top;
	const char* card;
	bool expected;
};

TEST(CanOpenTest, MatchingTheTop) {
	const OpenRow rows[] = {
		{"5H", "JOK1", true}, {"KC", "JOK1", true}, {"AD", "JOK1", true}, {"8S", "JOK2", true},
		{"", "9C", true},     {"5H", "AS", true},   {"9C", "AH", true},   {"JOK1", "9C", true},
		{"5H", "5C", true},   {"5H", "9H", true},   {"5H", "9C", false},  {"5H", "KD", false},
		{"AD", "9D", true},   {"AD", "9C", false},  {"2H", "2S", true},   {"8S", "QC", false},
	};
	for (const auto& r : rows) {
		const GameState s = at({r.card, "TS"}, r.top);
		EXPECT_EQ(opens(s, r.card), r.expected) << r.card << " on " << (r.top[0] ? r.top : "nothing");
		// The overload that takes a code must give the same answer as the one that takes a card.
		EXPECT_EQ(LegalMoves::can_open(s, std::string_view(r.card)), r.expected) << r.card;
	}
}

TEST(CanOpenTest, UnderAPendingJackOnlyAJackWhileChainable) {
	GameState s = at({"JD", "9H", "AS", "JOK1"}, "JH");
	// With a jack pending, the usual matches stop counting: 9H shares the suit of JH, and an ace
	// or a joker opens elsewhere, yet all three are refused.
	s.jump_pending = 1;
	EXPECT_TRUE(opens(s, "JD"));
	EXPECT_FALSE(opens(s, "9H"));
	EXPECT_FALSE(opens(s, "AS"));
	EXPECT_FALSE(opens(s, "JOK1"));
	HouseRules off;
	off.jk_chainable = false;
	// The rules change on the same state with the jack still pending. Now not even a jack opens.
	s.set_rules(off);
	EXPECT_FALSE(opens(s, "JD"));
}

// Puts seat 0 under a stack owed to seat 1. The top card is also entered as the owed card, so
// callers pass a penalty card as top and give the amount themselves: 2 for 2H, 5 for a joker.
GameState owing(const Codes& own, std::string_view top, int stack, const HouseRules& rules = HouseRules{}) {
	GameState s = at(own, top, rules);
	s.penalty_stack = stack;
	s.penalty_cards.push_back(card_of(top));
	s.penalty_adders.push_back(1);
	s.penalty_from = 1;
	return s;
}

TEST(CanOpenTest, UnderAnOwedStack) {
	// A penalty card still has to match the owed one: 3H shares the suit of 2H and 2S its rank,
	// while 3S shares neither. 9H matches the suit but is no penalty card, so it cannot answer.
	// The ace and the joker need no match.
	const GameState s = owing({"AS"}, "2H", 2);
	const std::pair<const char*, bool> rows[] = {
		{"AS", true}, {"JOK1", true}, {"3H", true}, {"2S", true}, {"2H", true}, {"3S", false},
		{"9H", false}, {"5H", false}, {"KH", false}, {"8H", false}, {"JH", false}, {"QH", false},
	};
	for (const auto& [code, expected] : rows) {
		EXPECT_EQ(opens(s, code), expected) << code << " on an owed 2H";
	}
	// A joker on top has no suit or rank to match, so any two or three may be added to it. Plain
	// cards stay refused.
	const GameState on_joker = owing({"AS"}, "JOK1", 5);
	EXPECT_TRUE(opens(on_joker, "3S"));
	EXPECT_TRUE(opens(on_joker, "2C"));
	EXPECT_TRUE(opens(on_joker, "JOK2"));
	EXPECT_FALSE(opens(on_joker, "9C"));

	HouseRules no_stacking;
	// With stacking off, the ace is the one answer left among these cards.
	no_stacking.penalties_stackable = false;
	const GameState flat = owing({"AS"}, "2H", 2, no_stacking);
	EXPECT_FALSE(opens(flat, "JOK1"));
	EXPECT_FALSE(opens(flat, "3H"));
	EXPECT_FALSE(opens(flat, "2S"));
	EXPECT_TRUE(opens(flat, "AS"));

	HouseRules no_block;
	// The ace and stacking rules work separately: turning off the block stops the ace but leaves
	// 3H playable.
	no_block.ace_blocks_penalty = false;
	const GameState unblocked = owing({"AS"}, "2H", 2, no_block);
	EXPECT_FALSE(opens(unblocked, "AS"));
	EXPECT_TRUE(opens(unblocked, "3H"));
}

TEST(CanOpenTest, UnderADemand) {
	GameState card = at({"7C"}, "AH");
	// A demand for one card admits exactly that card. The same rank, the same suit, other aces and
	// the joker are all refused.
	card.demanded_card = card_of("7C");
	card.demanded_by = 1;
	EXPECT_TRUE(opens(card, "7C"));
	for (const char* code : {"7H", "AD", "AC", "JOK1", "9C", "5H"}) {
		EXPECT_FALSE(opens(card, code)) << code;
	}
	// Even when an ace is demanded, another ace does not stand in for it, although AH would match
	// the top.
	card.demanded_card = card_of("AC");
	EXPECT_TRUE(opens(card, "AC"));
	EXPECT_FALSE(opens(card, "AH"));

	GameState suit = at({"4S"}, "AH");
	// A demanded suit admits cards of that suit and any ace, including AH of another suit. The
	// joker, which opens on an ordinary top, is refused here.
	suit.demanded_suit = kadi::SUIT_S;
	suit.demanded_by = 1;
	EXPECT_TRUE(opens(suit, "4S"));
	EXPECT_TRUE(opens(suit, "KS"));
	EXPECT_TRUE(opens(suit, "AD"));
	EXPECT_TRUE(opens(suit, "AH"));
	EXPECT_FALSE(opens(suit, "JOK1"));
	EXPECT_FALSE(opens(suit, "9C"));
	EXPECT_FALSE(opens(suit, "5H"));
}

TEST(CanFollowTest, RunsJokersAndQuestionChains) {
	// The order within a pair matters. Cards of one rank follow each other, and jokers follow
	// jokers. A question also takes a question or a plain answer of its own suit. So 8H then 7H is
	// good, but 7H then 8H is not, since nothing but its own rank follows a plain card.
	const std::tuple<const char*, const char*, bool> rows[] = {
		{"7H", "7S", true},   {"7H", "7H", true},   {"AH", "AS", true},  {"JH", "JS", true},
		{"2H", "2S", true},   {"QH", "QS", true},   {"8H", "8S", true},  {"JOK1", "JOK2", true},
		{"7H", "JOK1", false}, {"JOK1", "7H", false}, {"2H", "3H", false}, {"3H", "2H", false},
		{"8H", "7H", true},   {"8H", "7S", false},  {"8H", "QH", true},  {"8H", "QS", false},
		{"QH", "JH", false},  {"JH", "QH", false},  {"8H", "JH", false}, {"8H", "KH", false},
		{"8H", "2H", false},  {"8H", "AH", false},  {"8H", "JOK1", false}, {"7H", "8H", false},
		{"7H", "9H", false},  {"QC", "TC", true},   {"7H", "7D", true},
	};
	for (const auto& [prev, next, expected] : rows) {
		EXPECT_EQ(LegalMoves::can_follow(card_of(prev), card_of(next)), expected) << prev << " then " << next;
	}
}

TEST(SequenceTest, BasicChecks) {
	const GameState s = at({"7H", "7S", "8H", "9C"}, "5H");
	EXPECT_FALSE(legal(s, {}));
	EXPECT_TRUE(legal(s, {"7H"}));
	EXPECT_TRUE(legal(s, {"7H", "7S"}));
	EXPECT_FALSE(legal(s, {"7H", "7H"}));  // needs two copies
	EXPECT_FALSE(legal(s, {"7D"}));        // not in hand
	EXPECT_FALSE(legal(s, {"7S", "7H"}));  // 7S cannot open on 5H
	// 8H opens by suit, 7H answers it by suit, and 7S then follows 7H by rank.
	EXPECT_TRUE(legal(s, {"8H", "7H", "7S"}));
	EXPECT_FALSE(legal(s, {"8H", "7H", "9C"}));
	const GameState two = at({"7H", "7H", "9C"}, "5H");
	EXPECT_TRUE(legal(two, {"7H", "7H"}));

	HouseRules single;
	single.allow_multi_play = false;
	// Without multi play a question cannot carry its answer along, so 8H 7H is refused just as the
	// pair of sevens is.
	const GameState one = at({"7H", "7S", "8H", "9C"}, "5H", single);
	EXPECT_TRUE(legal(one, {"7H"}));
	EXPECT_FALSE(legal(one, {"7H", "7S"}));
	EXPECT_FALSE(legal(one, {"8H", "7H"}));

	// Whose turn it is is not this check's business.
	const GameState s1 = TableFixture::build({{"9C"}, {"4H", "9D"}}, "5H");
	EXPECT_TRUE(legal(s1, {"4H"}, 1));

	// Bad input must be turned down and not throw: a bare string in place of a list, a number in
	// the list, an unknown code, and null.
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 0, Json("7H")));
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 0, Json::array({7})));
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 0, json_codes({"7H", "ZZ"})));
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 0, Json()));
	EXPECT_FALSE(LegalMoves::can_open(s, std::string_view("ZZ")));
	EXPECT_FALSE(LegalMoves::can_open(s, std::string_view("")));
}

// The row's cards are the whole hand, so playing them empties it.
struct FinishRow {
	Codes cards;
	bool cardless;
	bool specials;
	bool expected;
};

TEST(SequenceTest, WhatMayEmptyAHand) {
	// Every row opens on 5H, so a refusal comes from the finishing rules. Plain cards may finish
	// under any of these settings. Twos, jokers, jacks, kings and an answered question need
	// cardless play. Aces need both cardless play and the specials rule. A play that ends on a
	// question may not finish at all.
	const FinishRow rows[] = {
		{{"7H"}, true, false, true},          {{"7H"}, false, false, true},
		{{"7H", "7S"}, false, false, true},   {{"2H"}, true, false, true},
		{{"2H"}, false, false, false},        {{"JOK1"}, true, false, true},
		{{"JOK1"}, false, false, false},      {{"JH"}, true, false, true},
		{{"JH"}, false, true, false},         {{"KH"}, true, false, true},
		{{"KH", "KD"}, true, false, true},    {{"KH"}, false, false, false},
		{{"8H"}, true, false, false},         {{"8H"}, true, true, false},
		{{"8H", "QH"}, true, true, false},    {{"8H", "7H"}, true, false, true},
		{{"8H", "7H"}, false, false, false},  {{"AH"}, true, false, false},
		{{"AH"}, true, true, true},           {{"AH"}, false, true, false},
		{{"AH", "AD"}, true, true, true},     {{"AH", "AD"}, true, false, false},
		{{"JH", "JD"}, true, false, true},
	};
	for (const auto& r : rows) {
		HouseRules rules;
		rules.cardless_play = r.cardless;
		rules.specials_can_finish = r.specials;
		const GameState s = at(r.cards, "5H", rules);
		EXPECT_EQ(legal(s, r.cards), r.expected)
			<< kadi::compact(json_codes(r.cards)) << " cardless " << r.cardless << " specials " << r.specials;
	}
}

TEST(SequenceTest, AStrictTableNeedsTheCallToEmptyAHand) {
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	GameState s = at({"7H"}, "5H", strict);
	EXPECT_FALSE(legal(s, {"7H"}));
	// 7H matches the top but would empty the hand, so it is missing from the offers until the call
	// is made.
	EXPECT_EQ(offered(s, 0), (Names{"draw", "call_kadi"}));
	s.kadi_called[0] = true;
	EXPECT_TRUE(legal(s, {"7H"}));
	EXPECT_EQ(offered(s, 0), (Names{"7H", "draw"}));
	// The strict rule bites only when the hand is emptied. Playing 7H here leaves 9C, so no call
	// is needed.
	const GameState keeps = at({"7H", "9C"}, "5H", strict);
	EXPECT_TRUE(legal(keeps, {"7H"}));
}

TEST(SequenceTest, TwoFoursOnAFourAcrossTheFinishingRules) {
	// Five on/off choices packed into the bits of mask, 2^5 = 32 cases. Mask 9 (8 + 1) has multi
	// play and the strict rule but no call, so the pair is refused; mask 25 (16 + 8 + 1) adds the
	// call and is allowed.
	for (int mask = 0; mask < 32; ++mask) {
		HouseRules rules;
		rules.allow_multi_play = (mask & 1) != 0;
		rules.cardless_play = (mask & 2) != 0;
		rules.specials_can_finish = (mask & 4) != 0;
		rules.auto_enforce_kadi = (mask & 8) != 0;
		GameState s = at({"4H", "4S"}, "4D", rules);
		const bool called = (mask & 16) != 0;
		s.kadi_called[0] = called;
		// The cardless and specials rules are absent because fours are plain cards, which they do
		// not limit.
		const bool expected = rules.allow_multi_play && (called || !rules.auto_enforce_kadi);
		EXPECT_EQ(legal(s, {"4H", "4S"}), expected) << "mask " << mask;
	}
	const GameState s = at({"4H", "4S"}, "4D");
	EXPECT_TRUE(is_offered(s, 0, "4H 4S"));
	const auto r = must_apply(s, 0, play({"4H", "4S"}));
	// Legal without a call, but emptying the hand uncalled leaves the seat open to a catch.
	EXPECT_EQ(r.state.phase, kadi::Phase::CATCH_WINDOW);
}

TEST(SequenceTest, APairOfFoursOnEveryTop) {
	const Codes fours = {"4S", "4H", "4D", "4C"};
	// One deck with one joker gives 53 tops, and the loops try each against the 12 ordered pairs
	// of different fours.
	auto tops = kadi::Cards::build_deck(1, 1);
	for (const auto& first : fours) {
		for (const auto& second : fours) {
			if (first == second) {
				continue;
			}
			for (const auto& top : tops) {
				const GameState s = at({first, second}, top);
				// The first four alone meets the top; the second follows it by rank whatever its
				// suit. 4S 4H on 9S is therefore legal, while 4H 4S on 9S is not.
				const bool expected = kadi::Cards::rank_of(top) == "4" ||
				                      kadi::Cards::suit_of(top) == kadi::Cards::suit_of(first) ||
				                      kadi::Cards::is_joker(top);
				EXPECT_EQ(legal(s, {first, second}), expected) << first << second << " on " << top;
				// Both fours are the whole hand, so a pair is offered exactly when its first card
				// can open.
				EXPECT_EQ(is_offered(s, 0, first + " " + second), opens(s, first)) << first << second << " on " << top;
				EXPECT_EQ(is_offered(s, 0, second + " " + first), opens(s, second)) << second << first << " on " << top;
			}
			// With no top card, any first four opens.
			EXPECT_TRUE(legal(at({first, second}, ""), {first, second}));
		}
	}
}

// The worked lists, each for seat 0 on its turn with no call made.
TEST(EnumerateTest, JokersRunOnlyUnderTheFirstJoker) {
	// The two jokers are interchangeable, so the pair is listed once, led by the one that comes
	// first in the hand. The draw and the call come after all the plays.
	EXPECT_EQ(offered(at({"JOK1", "JOK2", "9C"}, "5H"), 0), (Names{"JOK1", "JOK1 JOK2", "JOK2", "draw", "call_kadi"}));
}

TEST(EnumerateTest, OneChainPerAnswer) {
	// Each leader is taken in hand order: first its question chains, then those chains with an
	// answer, then that answer's run. The run 7H 7S hangs on one chain per leader, the one through
	// both questions, which is why 8H 7H appears without its 7S form.
	EXPECT_EQ(offered(at({"8H", "QH", "7H", "7S", "2C"}, "5H"), 0),
	          (Names{"8H", "8H QH", "8H 7H", "8H QH 7H", "8H QH 7H 7S", "QH", "QH 8H", "QH 7H", "QH 8H 7H",
	                 "QH 8H 7H 7S", "7H", "7H 7S", "draw", "call_kadi"}));
	const GameState s = at({"8H", "QH", "7H", "7S", "2C"}, "5H");
	EXPECT_TRUE(legal(s, {"8H", "7H", "7S"}));  // legal, yet the chain to 7H runs through QH
	EXPECT_FALSE(is_offered(s, 0, "8H 7H 7S"));
	// Without QH the chain to 7H goes straight from 8H, so the same play is now the listed one.
	EXPECT_TRUE(is_offered(at({"8H", "7H", "7S", "2C"}, "5H"), 0, "8H 7H 7S"));
}

TEST(EnumerateTest, UnderAnOwedStack) {
	// 9H shares the suit of the top but is no answer to a penalty, so it is left out.
	EXPECT_EQ(offered(owing({"3H", "AS", "9H", "JOK1"}, "2H", 2), 0), (Names{"3H", "AS", "JOK1", "draw", "call_kadi"}));
}

TEST(EnumerateTest, UnderAPendingJack) {
	GameState s = at({"JD", "JS", "4C", "9H"}, "JH");
	s.jump_pending = 1;
	// accept_skip takes the place of draw while a jack is pending.
	EXPECT_EQ(offered(s, 0), (Names{"JD", "JD JS", "JS", "JS JD", "accept_skip", "call_kadi"}));
	// The listed moves go to the engine in their JSON form, so listing and acceptance are held
	// together.
	for (const Json& m : LegalMoves::enumerate(s, 0)) {
		EXPECT_TRUE(KadiEngine::apply_action(s, 0, m).ok) << kadi::compact(m);
	}
}

TEST(EnumerateTest, UnderASuitDemand) {
	GameState s = at({"4S", "9C", "AD", "JOK1", "5S", "5C"}, "AH");
	s.demanded_suit = kadi::SUIT_S;
	s.demanded_by = 1;
	// The demand binds the first card only. 5C cannot lead, but it may follow 5S by rank.
	EXPECT_EQ(offered(s, 0), (Names{"4S", "AD", "5S", "5S 5C", "draw", "call_kadi"}));
}

TEST(EnumerateTest, UnderACardDemand) {
	GameState s = at({"7C", "7H", "9C", "AD", "7C"}, "AH");
	s.demanded_card = card_of("7C");
	s.demanded_by = 1;
	// 7C must lead. The second copy may then serve as a middle card or as the closer, and since
	// the copies share a code, the plays led by either are listed once.
	EXPECT_EQ(offered(s, 0), (Names{"7C", "7C 7H", "7C 7C", "7C 7C 7H", "7C 7H 7C", "draw", "call_kadi"}));
}

TEST(EnumerateTest, AnEmptyHandOnlyDrawsOrAccepts) {
	GameState s = at({}, "5H");
	// A seat with no cards and no held finish is not offered call_kadi, in line with the call
	// being refused.
	EXPECT_EQ(offered(s, 0), (Names{"draw"}));
	s.jump_pending = 1;
	EXPECT_EQ(offered(s, 0), (Names{"accept_skip"}));
}

TEST(EnumerateTest, SinglesOnlyWithoutMultiPlay) {
	HouseRules single;
	single.allow_multi_play = false;
	// 7S and 7D are also missing, since neither shares a suit or rank with 5H.
	EXPECT_EQ(offered(at({"7H", "7S", "8H", "7D"}, "5H", single), 0), (Names{"7H", "8H", "draw", "call_kadi"}));
}

TEST(EnumerateTest, RunsComeShortestFirstWithTheCloserVarying) {
	// For the choice 7S 7D the closers are taken in hand order, so the run closing on 7S comes
	// before the one closing on 7D.
	EXPECT_EQ(offered(at({"7H", "7S", "7D"}, "5H"), 0),
	          (Names{"7H", "7H 7S", "7H 7D", "7H 7D 7S", "7H 7S 7D", "draw", "call_kadi"}));
	// The middle cards keep hand order, so the four sevens give one run per closer, 3 in all, and
	// not the 6 orders possible behind 7H.
	EXPECT_EQ(offered(at({"7H", "7S", "7D", "7C"}, "5H"), 0),
	          (Names{"7H", "7H 7S", "7H 7D", "7H 7C", "7H 7D 7S", "7H 7S 7D", "7H 7C 7S", "7H 7S 7C", "7H 7C 7D",
	                 "7H 7D 7C", "7H 7D 7C 7S", "7H 7S 7C 7D", "7H 7S 7D 7C", "draw", "call_kadi"}));
}

// The runs of a same-rank group worked from the listing rule: the leader first, then for k = 1 up,
// every choice of k other members in hand order (skipping a choice whose codes repeat an earlier
// one), each member of the choice as the closer (each closer code once), middle cards in hand order,
// every run listed once.
std::vector<Codes> runs_by_rule(const Codes& group) {
	// group needs at least its leader, or begin() + 1 would pass the end. The leader played alone
	// is not in the result; the caller adds it.
	const Codes others(group.begin() + 1, group.end());
	const std::size_t n = others.size();
	std::vector<Codes> out;
	std::set<Codes> listed;
	std::set<Codes> choices;
	for (std::size_t k = 1; k <= n; ++k) {
		std::vector<std::size_t> pick(k);
		// The first choice of k cards is positions 0 to k - 1, the earliest in hand order.
		for (std::size_t i = 0; i < k; ++i) {
			pick[i] = i;
		}
		while (true) {
			Codes codes;
			for (std::size_t i : pick) {
				codes.push_back(others[i]);
			}
			// Copies share a code, so different positions can spell the same choice. Only the
			// first spelling is worked.
			if (choices.insert(codes).second) {
				std::set<std::string> closers;
				for (std::size_t c = 0; c < k; ++c) {
					if (!closers.insert(codes[c]).second) {
						continue;
					}
					Codes run = {group[0]};
					for (std::size_t m = 0; m < k; ++m) {
						if (m != c) {
							run.push_back(codes[m]);
						}
					}
					run.push_back(codes[c]);
					// Two different choices can still build one run. With copies in hand, both 7S
					// 7D and 7D 7S give 7H 7S 7D when 7D closes.
					if (listed.insert(run).second) {
						out.push_back(run);
					}
				}
			}
			// Next combination, earliest positions first.
			std::size_t i = k;
			// Skips back over positions already at their highest value. With n = 3 and k = 2 the
			// picks run {0,1}, {0,2}, {1,2}; then both are at their limit, i reaches 0 and the
			// loop ends.
			while (i > 0 && pick[i - 1] == n - k + i - 1) {
				--i;
			}
			if (i == 0) {
				break;
			}
			++pick[i - 1];
			// The positions after the raised one restart right behind it, which keeps the pick
			// ascending and free of repeats.
			for (std::size_t j = i; j < k; ++j) {
				pick[j] = pick[j - 1] + 1;
			}
		}
	}
	return out;
}

// Writes a run in the space-separated form that offered returns, so the two lists can be compared
// as strings.
std::string joined(const Codes& cards) {
	std::string out;
	for (const auto& c : cards) {
		out += (out.empty() ? "" : " ") + c;
	}
	return out;
}

TEST(EnumerateTest, LongGroupsOfCopiesFollowTheRunRule) {
	const Codes eight = {"7H", "7S", "7D", "7C", "7H", "7S", "7D", "7C"};
	Codes sixteen;
	for (int copy = 0; copy < 4; ++copy) {
		sixteen.insert(sixteen.end(), {"7H", "7S", "7D", "7C"});
	}
	for (const Codes& group : {eight, sixteen}) {
		HouseRules rules;
		// Two copies of each seven call for 2 decks, four copies for 4.
		rules.deck_count = static_cast<int>(group.size()) / 4;
		Codes own = group;
		own.push_back("9C");  // keeps every run from emptying the hand
		const GameState s = at(own, "5H", rules);
		// No other seven opens on 5H, and the further copies of 7H repeat the same plays, so 7H is
		// the one leader.
		Names expected = {"7H"};
		for (const Codes& run : runs_by_rule(group)) {
			expected.push_back(joined(run));
		}
		expected.push_back("draw");
		expected.push_back("call_kadi");
		const Names listed = offered(s, 0);
		EXPECT_EQ(listed.size(), expected.size()) << group.size() << " sevens";
		// Compared inside EXPECT_TRUE so that a failure prints the first differing place and not
		// two very long lists. Giving mismatch both ends keeps it in range when the lengths
		// differ.
		EXPECT_TRUE(listed == expected) << group.size() << " sevens: the first difference is at "
		                                << (std::mismatch(listed.begin(), listed.end(), expected.begin(), expected.end())
		                                        .first - listed.begin());
	}
	// Seven cards behind the leader give at most the sum of k * C(7, k) = 7 * 2^6 = 448 pairs of
	// choice and closer. Repeats from the copies can only lower that.
	EXPECT_LE(runs_by_rule(eight).size(), 448u);
}

TEST(EnumerateTest, CopiesAreListedOnce) {
	EXPECT_EQ(offered(at({"7H", "7H", "9C"}, "5H"), 0), (Names{"7H", "7H 7H", "draw", "call_kadi"}));
	const auto jokers = offered(at({"JOK1", "JOK2", "6H"}, "5H"), 0);
	// Counts either order of the pair, so a listing that held both would give 2.
	int two_joker_plays = 0;
	for (const auto& name : jokers) {
		two_joker_plays += (name == "JOK1 JOK2" || name == "JOK2 JOK1") ? 1 : 0;
	}
	EXPECT_EQ(two_joker_plays, 1);
	EXPECT_TRUE(is_offered(at({"JOK1", "JOK2", "6H"}, "5H"), 0, "JOK1 JOK2"));
}

TEST(EnumerateTest, AcesLeaveTheThirdAceInHand) {
	// All three aces together would empty the hand, which the default rules do not allow for aces,
	// so runs stop at two. Each ace may lead because an ace opens on any ordinary top.
	EXPECT_EQ(offered(at({"AH", "AD", "AS"}, "7H"), 0),
	          (Names{"AH", "AH AD", "AH AS", "AD", "AD AH", "AD AS", "AS", "AS AH", "AS AD", "draw", "call_kadi"}));
}

TEST(EnumerateTest, BothOrdersOfTheMiddleFoursAreListedAndAccepted) {
	const GameState s = at({"4D", "4H", "4C"}, "5D");
	for (const char* name : {"4D 4C 4H", "4D 4H 4C"}) {
		EXPECT_TRUE(is_offered(s, 0, name)) << name;
	}
	// Both plays start from the same s, so the second is not affected by the first.
	EXPECT_TRUE(must_apply(s, 0, play({"4D", "4C", "4H"})).ok);
	EXPECT_TRUE(must_apply(s, 0, play({"4D", "4H", "4C"})).ok);
}

// listed is one play in space-separated form, and expected says whether seat 0 is offered it on
// 5H.
struct ChainRow {
	Codes hand;
	const char* listed;
	bool expected;
};

TEST(EnumerateTest, QuestionChains) {
	// A chain may stop on a question while a card stays behind, as 8H QH QS does with 2C in hand.
	// 8H QH 7S fails because 7S does not share the suit of QH, the question it would answer.
	const ChainRow rows[] = {
		{{"8H", "7H", "2C"}, "8H 7H", true},
		{{"8H", "QH", "2C"}, "8H QH", true},
		{{"8H", "QH", "QS", "7S"}, "8H QH QS 7S", true},
		{{"8H", "QH", "7H", "7S"}, "8H QH 7H 7S", true},
		{{"8H", "QH", "QS", "2C"}, "8H QH QS", true},
		{{"8H", "QH", "7S"}, "8H QH 7S", false},
		{{"QH", "8H", "QH", "7H"}, "QH 8H QH 7H", true},
		{{"QH", "8H", "QH", "2S"}, "QH 8H QH", true},
		{{"8H", "QH", "QH"}, "8H QH QH", false},  // a whole hand may not end on a question
	};
	for (const auto& r : rows) {
		EXPECT_EQ(is_offered(at(r.hand, "5H"), 0, r.listed), r.expected) << r.listed;
	}
	const auto once = offered(at({"8H", "QH", "7H"}, "5H"), 0);
	// The play must not be listed a second time through another path to the same answer.
	EXPECT_EQ(std::count(once.begin(), once.end(), "8H QH 7H"), 1);

	// The same three questions raise different events: ending on 7S answers them, while stopping
	// on QS leaves the question open.
	const auto answered = must_apply(at({"8H", "QH", "QS", "7S"}, "5H"), 0, play({"8H", "QH", "QS", "7S"}));
	EXPECT_TRUE(has(answered.events, kadi::Events::QUESTION_ANSWERED));
	const auto unanswered = must_apply(at({"8H", "QH", "QS", "2C"}, "5H"), 0, play({"8H", "QH", "QS"}));
	EXPECT_TRUE(has(unanswered.events, kadi::Events::QUESTION_UNANSWERED));
}

TEST(EnumerateTest, ACalledWholeHandChainWins) {
	GameState s = at({"8H", "QH", "8H", "5H"}, "8S");
	// The call is what turns this into a win; an uncalled play that empties the hand leads to the
	// catch window instead. The chain links by suit all the way, and 5H is the plain card that
	// ends it.
	s.kadi_called[0] = true;
	s.kadi_grace[0] = 1;
	EXPECT_TRUE(is_offered(s, 0, "8H QH 8H 5H"));
	const auto r = must_apply(s, 0, play({"8H", "QH", "8H", "5H"}));
	EXPECT_EQ(r.state.phase, kadi::Phase::ROUND_OVER);
	EXPECT_EQ(r.state.winner, 0);
}

TEST(EnumerateTest, EveryListedMoveIsAcceptedAndCarriesNoDemand) {
	const GameState s = TableFixture::build({{"7H", "2S", "AH", "JOK1"}, {"9D", "4C", "8C"}}, "5H");
	const Json moves = LegalMoves::enumerate(s, 0);
	EXPECT_EQ(move_names(moves), (Names{"7H", "AH", "JOK1", "draw", "call_kadi"}));
	for (const Json& m : moves) {
		// An ace is listed without a demand, so whoever picks the move adds one if wanted.
		for (const auto& key : keys_of(m)) {
			EXPECT_TRUE(key == "type" || key == "cards") << kadi::compact(m);
		}
		EXPECT_TRUE(KadiEngine::apply_action(s, 0, m).ok) << kadi::compact(m);
	}
	const auto bare = must_apply(s, 0, play({"AH"}));
	// An ace played with no demand asks for its own suit, here hearts.
	EXPECT_EQ(bare.state.demanded_suit, kadi::SUIT_H);
}

TEST(EnumerateTest, OnlyTheSeatToActIsOffered) {
	GameState s = TableFixture::build({{"7H", "9C"}, {"5H", "9D"}, {"4H"}}, "5H");
	// Seat 1 holds 5H, which matches the top, so its empty list comes from the turn and not from
	// its cards. Seats outside the table, such as -1 and 7, get an empty list too.
	EXPECT_TRUE(LegalMoves::enumerate(s, 1).empty());
	EXPECT_TRUE(LegalMoves::enumerate(s, 2).empty());
	EXPECT_TRUE(LegalMoves::enumerate(s, -1).empty());
	EXPECT_TRUE(LegalMoves::enumerate(s, 7).empty());

	// Each phase is tried on its own copy, so the settings of one do not carry over to the next.
	GameState window = s;
	window.declare_pending = 0;
	EXPECT_EQ(offered(window, 0), (Names{"call_kadi", "pass"}));
	must_refuse(window, 0, draw(), "shout or wave it away first");

	GameState catching = s;
	catching.phase = kadi::Phase::CATCH_WINDOW;
	catching.pending_finisher = 0;
	// The candidates answer one at a time in list order: seat 1 is asked first, and seat 2 is
	// offered nothing while it waits.
	catching.catch_candidates.push_back(1);
	catching.catch_candidates.push_back(2);
	EXPECT_EQ(offered(catching, 1), (Names{"catch", "pass"}));
	EXPECT_TRUE(offered(catching, 0).empty());
	EXPECT_TRUE(offered(catching, 2).empty());

	GameState over = s;
	over.phase = kadi::Phase::ROUND_OVER;
	EXPECT_TRUE(offered(over, 0).empty());
}

TEST(EnumerateTest, AfterTwoPenaltiesTheJokerPairIsOffered) {
	const GameState s0 = TableFixture::build({{"2H", "9C"}, {"3H", "9C"}, {"JOK1", "JOK2", "6H"}}, "5H");
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	const auto r2 = must_apply(r1.state, 1, play({"3H"}));
	// Seat 2 now faces 2 + 3 = 5 cards. 6H shares the suit of 3H but cannot answer a penalty,
	// while both jokers can go on it.
	EXPECT_EQ(offered(r2.state, 2), (Names{"JOK1", "JOK1 JOK2", "JOK2", "draw", "call_kadi"}));
}

TEST(EnumerateTest, LastCardsThatMayAndMayNotBeListed) {
	EXPECT_FALSE(is_offered(at({"AH"}, "5H"), 0, "AH"));
	HouseRules specials;
	// This rule frees the ace as a last card but not 8H or QH, which still wait for an answer.
	specials.specials_can_finish = true;
	EXPECT_TRUE(is_offered(at({"AH"}, "5H", specials), 0, "AH"));
	EXPECT_FALSE(is_offered(at({"8H"}, "5H"), 0, "8H"));
	EXPECT_FALSE(is_offered(at({"8H"}, "5H", specials), 0, "8H"));
	EXPECT_FALSE(is_offered(at({"QH"}, "5H", specials), 0, "QH"));
	// A pair of jacks may finish under the default rules because cardless play is on.
	EXPECT_TRUE(is_offered(at({"JH", "JD"}, "5H"), 0, "JH JD"));
}

TEST(EnumerateTest, TypedAndDictionaryListsAgree) {
	GameState s = at({"8H", "QH", "7H", "7S", "2C", "JOK1", "AH", "AS"}, "5H");
	kadi::MoveList typed;
	// typed is reused for seat 1 below, so these moves would still be there if filling the list
	// did not clear it.
	LegalMoves::enumerate(s, 0, typed);
	EXPECT_EQ(typed.to_json(), LegalMoves::enumerate(s, 0));
	LegalMoves::enumerate(s, 1, typed);
	EXPECT_TRUE(typed.empty());  // the list is cleared first
}

TEST(EnumerateTest, AListTakesAnothersMovesWhateverItHeldBefore) {
	const GameState few = at({"8H", "QH", "7H", "2C"}, "5H");
	const GameState many = at({"8H", "QH", "7H", "7S", "2C", "JOK1", "AH", "AS", "4H", "4S"}, "5H");
	kadi::MoveList source;
	LegalMoves::enumerate(few, 0, source);
	kadi::MoveList target;
	LegalMoves::enumerate(many, 0, target);  // longer, and keyed to its own position
	// Makes sure the target holds surplus moves, so that any left behind by the copy would show.
	ASSERT_GT(target.size(), source.size());
	target.assign_moves(source);
	EXPECT_EQ(target.to_json(), source.to_json());
	// Its old position, met again after the seat's call (when a list keeps its plays), is listed
	// afresh: the plays it held are gone.
	GameState called = many;
	called.kadi_called[0] = true;
	// called differs from many in the call alone. If assign_moves kept the old position's key, the
	// list could pass off the moves copied from few as the plays for this position.
	LegalMoves::enumerate(called, 0, target);
	EXPECT_EQ(target.to_json(), LegalMoves::enumerate(called, 0));
	target.assign_moves(kadi::MoveList{});
	EXPECT_TRUE(target.empty());
}

}  // namespace
}  // namespace kadi_test

namespace kadi_test {
namespace {

TEST(MoveFormTest, EachMoveHasOneTextForm) {
	// Two aces let the tests below take the whole list or a part of it.
	const std::vector<Card> aces = cards_of({"AH", "AS"});
	kadi::Move demand{kadi::MoveType::PLAY, aces};
	demand.demand_card = card_of("7C");
	// The text is compared exactly, so the order of keys (type, cards, demand) and the lack of
	// spaces are part of the form.
	EXPECT_EQ(kadi::move_text(demand), R"({"type":"play","cards":["AH","AS"],"demand_card":"7C"})");
	// The span covers the first ace only, so a single card is written.
	kadi::Move suit{kadi::MoveType::PLAY, std::span<const Card>(aces.data(), 1)};
	suit.demand_suit = kadi::SUIT_S;
	EXPECT_EQ(kadi::move_text(suit), R"({"type":"play","cards":["AH"],"demand_suit":"S"})");
	EXPECT_EQ(kadi::move_text(kadi::Move{kadi::MoveType::DRAW, {}}), R"({"type":"draw"})");
	// The aces are handed in but left out of the text: cards are written for a play and not for a
	// skip.
	EXPECT_EQ(kadi::move_text(kadi::Move{kadi::MoveType::ACCEPT_SKIP, aces}), R"({"type":"accept_skip"})");
	const std::pair<kadi::MoveType, std::string_view> names[] = {
		{kadi::MoveType::PLAY, LegalMoves::PLAY},           {kadi::MoveType::DRAW, LegalMoves::DRAW},
		{kadi::MoveType::ACCEPT_SKIP, LegalMoves::ACCEPT_SKIP}, {kadi::MoveType::CALL_KADI, LegalMoves::CALL_KADI},
		{kadi::MoveType::CATCH, LegalMoves::CATCH},         {kadi::MoveType::PASS, LegalMoves::PASS},
	};
	// Each name is checked in both directions, so the two lookups cannot drift apart.
	for (const auto& [type, name] : names) {
		EXPECT_EQ(kadi::move_type_name(type), name);
		EXPECT_EQ(kadi::move_type_of(name), type);
	}
	// UNKNOWN has no text form, and a name in the wrong case gives an empty result and not
	// UNKNOWN.
	EXPECT_EQ(kadi::move_type_name(kadi::MoveType::UNKNOWN), "");
	EXPECT_FALSE(kadi::move_type_of("Play").has_value());
	EXPECT_EQ(LegalMoves::PLAY, "play");
	EXPECT_EQ(LegalMoves::ACCEPT_SKIP, "accept_skip");
	EXPECT_EQ(LegalMoves::CALL_KADI, "call_kadi");
}

TEST(MoveFormTest, TheSameMoveIgnoresDemands) {
	const std::vector<Card> a = cards_of({"AH", "AS"});
	const std::vector<Card> b = cards_of({"AS", "AH"});
	kadi::Move with{kadi::MoveType::PLAY, a};
	with.demand_suit = kadi::SUIT_C;
	// Listed moves carry no demand, so a play with one has to match its plain listing. The order
	// of the cards does count, because the first card opens and AH AS is a different play from AS
	// AH.
	EXPECT_TRUE(kadi::same_move(with, kadi::Move{kadi::MoveType::PLAY, a}));
	EXPECT_FALSE(kadi::same_move(with, kadi::Move{kadi::MoveType::PLAY, b}));
	EXPECT_FALSE(kadi::same_move(kadi::Move{kadi::MoveType::DRAW, {}}, kadi::Move{kadi::MoveType::PASS, {}}));
	kadi::MoveList list;
	list.add(kadi::MoveType::PLAY, a);
	list.add(kadi::MoveType::DRAW);
	// The lookup follows the same rule as same_move: the demand for clubs does not stop the match,
	// but the reversed aces are not found.
	EXPECT_TRUE(list.contains(with));
	EXPECT_TRUE(list.contains(kadi::Move{kadi::MoveType::DRAW, {}}));
	EXPECT_FALSE(list.contains(kadi::Move{kadi::MoveType::PLAY, b}));
	EXPECT_EQ(list.to_json(), kadi::parse_json(R"([{"type":"play","cards":["AH","AS"]},{"type":"draw"}])").value());
}

}  // namespace
}  // namespace kadi_test
