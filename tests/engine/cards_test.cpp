// Card codes, families, decks, the shuffle and the points left in hand.
#include <algorithm>
#include <map>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::Cards;

// Counts exact matches of the whole code, so "7H" is not found inside a longer text.
int occurrences(const std::vector<std::string>& deck, std::string_view code) {
	return static_cast<int>(std::count(deck.begin(), deck.end(), code));
}

// The second argument of build_deck is jokers per deck, not in total: 2 decks with 2 jokers give 2
// * (52 + 2) = 108 cards. The joker numbers run on across the decks, so the second deck's pair is
// JOK3 and JOK4 rather than a repeat of JOK1 and JOK2.
TEST(CardsTest, DefaultDeckHoldsTwoOfEachCodeAndFourJokersAtTheEnd) {
	const auto deck = Cards::build_deck(2, 2);
	// Asserted rather than expected because the iterator arithmetic below steps back four places
	// from the end, which a shorter deck could not bear.
	ASSERT_EQ(deck.size(), 108u);
	EXPECT_EQ(occurrences(deck, "7H"), 2);
	EXPECT_EQ(std::vector<std::string>(deck.end() - 4, deck.end()),
	          (std::vector<std::string>{"JOK1", "JOK2", "JOK3", "JOK4"}));
	int jokers = 0;
	for (const auto& c : deck) {
		jokers += Cards::is_joker(c) ? 1 : 0;
	}
	EXPECT_EQ(jokers, 4);

	const auto one = Cards::build_deck(1, 2);
	EXPECT_EQ(one.size(), 54u);
	EXPECT_EQ(occurrences(one, "7H"), 1);
	EXPECT_EQ(std::vector<std::string>(one.end() - 2, one.end()), (std::vector<std::string>{"JOK1", "JOK2"}));
}

// Pins the position of the cards, since a seeded shuffle gives the same result only if it starts
// from the same order. Within one deck a card sits at suit * 13 + rank, with the suits in the
// order S, H, D, C: the first heart is at 13 and the ace of clubs at 3 * 13 + 12 = 51.
TEST(CardsTest, DeckOrderIsSuitsThenRanksRepeatedPerDeck) {
	const auto deck = Cards::build_deck(2, 1);
	ASSERT_EQ(deck.size(), 106u);
	const std::vector<std::string> spades = {"2S", "3S", "4S", "5S", "6S", "7S", "8S", "9S", "TS", "JS", "QS", "KS", "AS"};
	EXPECT_EQ(std::vector<std::string>(deck.begin(), deck.begin() + 13), spades);
	EXPECT_EQ(deck[13], "2H");
	EXPECT_EQ(deck[26], "2D");
	EXPECT_EQ(deck[39], "2C");
	EXPECT_EQ(deck[51], "AC");
	EXPECT_EQ(deck[52], "2S");  // the second deck starts over
	EXPECT_EQ(deck[103], "AC");
	// Jokers wait until both suited decks are laid out, so the first one is at 2 * 52 = 104, not
	// at 52.
	EXPECT_EQ(deck[104], "JOK1");
	EXPECT_EQ(deck[105], "JOK2");
}

// The byte cards and the text codes are two forms of one deck. Comparing whole lists checks order
// and joker numbering as well as content, including decks without jokers.
TEST(CardsTest, TypedDeckAgreesWithTheCodes) {
	for (int decks = 1; decks <= kadi::MAX_DECKS; ++decks) {
		for (int jokers = 0; jokers <= 3; ++jokers) {
			EXPECT_EQ(codes_of(kadi::build_deck(decks, jokers)), Cards::build_deck(decks, jokers));
		}
	}
}

TEST(CardsTest, RankAndSuitOfCodes) {
	EXPECT_EQ(Cards::rank_of("TD"), "T");
	EXPECT_EQ(Cards::suit_of("TD"), "D");
	EXPECT_EQ(Cards::rank_of("7H"), "7");
	EXPECT_EQ(Cards::suit_of("7H"), "H");
	// A joker code starts with the letter of the jack, so reading its first character as a rank
	// would be wrong. Both parts come back empty, as they do for an empty code.
	EXPECT_EQ(Cards::rank_of("JOK1"), "");
	EXPECT_EQ(Cards::suit_of("JOK1"), "");
	EXPECT_EQ(Cards::rank_of(""), "");
	EXPECT_EQ(Cards::suit_of(""), "");
	EXPECT_TRUE(Cards::is_joker("JOK12"));
	EXPECT_FALSE(Cards::is_joker("JH"));
}

// One row of expected answers. In the table below a code belongs to exactly one of the first six
// families, and special is true for those that are not answers.
struct FamilyRow {
	const char* code;
	bool answer, question, penalty, ace, jump, reverse, special;
};

TEST(CardsTest, FamiliesOfEveryRank) {
	// The rows are filled by position, so the columns must stay in the order of the struct's
	// fields.
	const FamilyRow rows[] = {
		// code    answer question penalty ace   jump   reverse special
		{"2H", false, false, true, false, false, false, true},
		{"3H", false, false, true, false, false, false, true},
		{"4H", true, false, false, false, false, false, false},
		{"5H", true, false, false, false, false, false, false},
		{"6H", true, false, false, false, false, false, false},
		{"7H", true, false, false, false, false, false, false},
		{"8H", false, true, false, false, false, false, true},
		{"9H", true, false, false, false, false, false, false},
		{"TH", true, false, false, false, false, false, false},
		{"JH", false, false, false, false, true, false, true},
		{"QH", false, true, false, false, false, false, true},
		{"KH", false, false, false, false, false, true, true},
		{"AH", false, false, false, true, false, false, true},
		{"JOK1", false, false, true, false, false, false, true},
		{"JOK4", false, false, true, false, false, false, true},
	};
	for (const auto& r : rows) {
		SCOPED_TRACE(r.code);
		EXPECT_EQ(Cards::is_answer(r.code), r.answer);
		EXPECT_EQ(Cards::is_question(r.code), r.question);
		EXPECT_EQ(Cards::is_penalty(r.code), r.penalty);
		EXPECT_EQ(Cards::is_ace(r.code), r.ace);
		EXPECT_EQ(Cards::is_jump(r.code), r.jump);
		EXPECT_EQ(Cards::is_reverse(r.code), r.reverse);
		EXPECT_EQ(Cards::is_special(r.code), r.special);

		// The same row is held against the byte form, so the two sets of family functions cannot
		// drift apart.
		const Card c = card_of(r.code);
		EXPECT_EQ(kadi::is_answer(c), r.answer);
		EXPECT_EQ(kadi::is_question(c), r.question);
		EXPECT_EQ(kadi::is_penalty(c), r.penalty);
		EXPECT_EQ(kadi::is_ace(c), r.ace);
		EXPECT_EQ(kadi::is_jump(c), r.jump);
		EXPECT_EQ(kadi::is_reverse(c), r.reverse);
		EXPECT_EQ(kadi::is_special(c), r.special);
	}
	// Not being an answer card is not enough to be special: the absence of a card is not special
	// either.
	EXPECT_FALSE(kadi::is_special(kadi::NO_CARD));
}

TEST(CardsTest, ByteEncodingFollowsDeckOrder) {
	EXPECT_EQ(card_of("2S"), 0);
	EXPECT_EQ(card_of("AS"), 12);
	// Suit H is 1 and rank 7 is the sixth from 2, index 5, which gives 18.
	EXPECT_EQ(card_of("7H"), 1 * 13 + 5);
	EXPECT_EQ(card_of("AC"), 51);
	EXPECT_EQ(card_of("JOK1"), kadi::FIRST_JOKER);
	EXPECT_EQ(card_of("JOK2"), kadi::FIRST_JOKER + 1);
	EXPECT_EQ(kadi::make_card(kadi::RANK_T, kadi::SUIT_D), card_of("TD"));
	EXPECT_EQ(kadi::rank_of(card_of("QC")), kadi::RANK_Q);
	EXPECT_EQ(kadi::suit_of(card_of("QC")), kadi::SUIT_C);
	EXPECT_EQ(kadi::rank_of(card_of("JOK3")), kadi::RANK_NONE);
	EXPECT_EQ(kadi::suit_of(card_of("JOK3")), kadi::SUIT_NONE);
	// Joker numbers count from one while the bytes count from FIRST_JOKER, so JOK2 is FIRST_JOKER
	// + 1 and its number is still 2.
	EXPECT_EQ(kadi::joker_number(card_of("JOK3")), 3);
	EXPECT_EQ(kadi::card_code(kadi::NO_CARD), "");
}

TEST(CardsTest, EveryCodeRoundTripsThroughItsByte) {
	// One deck with the largest joker count covers the 52 suited codes and the whole run of joker
	// numbers in a single pass.
	for (const auto& code : Cards::build_deck(1, kadi::MAX_JOKER_NUMBER)) {
		const auto card = kadi::parse_card(code);
		ASSERT_TRUE(card.has_value()) << code;
		EXPECT_EQ(kadi::card_code(*card), code);
	}
	// The highest joker number that parses; the next test refuses JOK204.
	EXPECT_TRUE(kadi::parse_card("JOK203").has_value());
}

TEST(CardsTest, ParseRefusesWhatIsNotACard) {
	// Parsing takes only the exact spelling: no lower case, spaces, signs, leading zeros or
	// trailing text, and ten is written T, so "10H" fails.
	for (const char* code : {"", "7", "ZZ", "7X", "X7", "7h", "h7", "77H", "7HH", " 7H", "7H ", "1H", "0S", "JOK",
	                         "JOK0", "JOK01", "JOK204", "JOK9999", "JOK-1", "JOK+1", "JOK 1", "JOK1a", "jok1",
	                         "JOKER", "10H"}) {
		EXPECT_FALSE(kadi::parse_card(code).has_value()) << '"' << code << '"';
	}
	EXPECT_FALSE(kadi::parse_card(std::string(100000, 'J')).has_value());
	// The explicit length keeps the zero byte in the string; without it the text would end after
	// "7" and test another case.
	EXPECT_FALSE(kadi::parse_card(std::string("7\0H", 3)).has_value());
	EXPECT_EQ(kadi::parse_suit("H"), kadi::SUIT_H);
	for (const char* s : {"", "h", "HH", "X", "JOK1"}) {
		EXPECT_FALSE(kadi::parse_suit(s).has_value()) << s;
	}
	EXPECT_EQ(kadi::suit_letter(kadi::SUIT_NONE), "");
	EXPECT_EQ(kadi::suit_letter(kadi::SUIT_C), "C");
}

TEST(CardsTest, SameSeedSameOrderAndNoCardLostOrDoubled) {
	auto a = Cards::build_deck(2, 2);
	auto b = Cards::build_deck(2, 2);
	auto c = Cards::build_deck(2, 2);
	// Two separate generators with one seed must give one order; the third has its own seed to
	// show that the seed matters.
	kadi::Rng ra(42), rb(42), rc(43);
	Cards::shuffle(a, ra);
	Cards::shuffle(b, rb);
	Cards::shuffle(c, rc);
	EXPECT_EQ(a, b);
	EXPECT_NE(a, c);
	EXPECT_NE(a, Cards::build_deck(2, 2));
	ASSERT_EQ(a.size(), 108u);
	EXPECT_EQ(occurrences(a, "7H"), 2);
	auto sorted_a = a;
	auto sorted_deck = Cards::build_deck(2, 2);
	// Sorting removes the order, so equality here means the same cards in the same numbers.
	std::sort(sorted_a.begin(), sorted_a.end());
	std::sort(sorted_deck.begin(), sorted_deck.end());
	EXPECT_EQ(sorted_a, sorted_deck);
}

TEST(CardsTest, ShuffleIsFisherYatesFromTheEnd) {
	// Hand count of the walk: for i = n-1 down to 1, j = range(0, i), swap(i, j).
	auto deck = Cards::build_deck(1, 2);
	auto expected = deck;
	kadi::Rng walk(2026);
	// The index is unsigned, so the walk must stop at 1. For 54 cards it takes 53 draws.
	for (std::size_t i = expected.size() - 1; i >= 1; --i) {
		// The upper bound is included, so a card may be swapped with itself and stay where it is.
		const auto j = static_cast<std::size_t>(walk.range(0, static_cast<std::int64_t>(i)));
		std::swap(expected[i], expected[j]);
	}
	// A fresh generator with the same seed is needed, because the walk has already moved the first
	// one on.
	kadi::Rng rng(2026);
	Cards::shuffle(deck, rng);
	EXPECT_EQ(deck, expected);
	EXPECT_EQ(rng, walk);  // the same number of draws was taken

	auto typed = kadi::build_deck(1, 2);
	kadi::Rng typed_rng(2026);
	// The byte form must take the same draws too, so a seed deals the same game in either form.
	kadi::shuffle_cards(typed.data(), typed.size(), typed_rng);
	EXPECT_EQ(codes_of(typed), expected);
	EXPECT_EQ(typed_rng, walk);
}

// With nothing to swap the generator must not move, or later draws from the same seed would shift.
// Two cards are the shortest list that costs a draw, and it costs exactly one.
TEST(CardsTest, ShortListsTakeNoDraws) {
	for (std::size_t n : {0u, 1u}) {
		std::vector<std::string> deck(n, "7H");
		kadi::Rng rng(9);
		Cards::shuffle(deck, rng);
		EXPECT_EQ(rng.position(), 0) << n;
		std::vector<Card> typed(n, card_of("7H"));
		kadi::Rng typed_rng(9);
		kadi::shuffle_cards(typed.data(), typed.size(), typed_rng);
		EXPECT_EQ(typed_rng.position(), 0) << n;
	}
	std::vector<std::string> two = {"7H", "8H"};
	kadi::Rng rng(9);
	Cards::shuffle(two, rng);
	kadi::Rng one_draw(9);
	one_draw.range(0, 1);
	EXPECT_EQ(rng, one_draw);
}

TEST(CardsTest, PointsLeftInHand) {
	const std::map<std::string, int> points = {{"2H", 2}, {"3C", 3}, {"9H", 9}, {"TH", 10}, {"JH", 10}, {"QS", 10},
	                                           {"KH", 10}, {"AH", 15}, {"JOK1", 20}, {"JOK9", 20}, {"5D", 5}};
	for (const auto& [code, value] : points) {
		EXPECT_EQ(Cards::score_of(code), value) << code;
		EXPECT_EQ(kadi::score_of(card_of(code)), value) << code;
	}
	const std::vector<std::string> hand = {"AH", "JOK1", "5D"};
	// 15 for the ace, 20 for the joker and 5 for the five make 40.
	EXPECT_EQ(Cards::score_of_hand(hand), 40);
	EXPECT_EQ(kadi::score_of_hand(cards_of(hand)), 40);
	EXPECT_EQ(Cards::score_of_hand({}), 0);
	EXPECT_EQ(kadi::score_of_hand({}), 0);
	// No card, and text that is not a card, cost nothing (they once read as a face card).
	EXPECT_EQ(kadi::score_of(kadi::NO_CARD), 0);
	EXPECT_EQ(Cards::score_of(""), 0);
	EXPECT_EQ(Cards::score_of("??"), 0);
	EXPECT_EQ(kadi::SCORE_FACE, 10);
	EXPECT_EQ(kadi::SCORE_ACE, 15);
	EXPECT_EQ(kadi::SCORE_JOKER, 20);
}

// The order of ranks and suits matters here, not just their presence: it is the order of the built
// deck and of the card bytes.
TEST(CardsTest, VocabularyConstants) {
	EXPECT_EQ(std::vector<std::string_view>(std::begin(Cards::RANKS), std::end(Cards::RANKS)),
	          (std::vector<std::string_view>{"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"}));
	EXPECT_EQ(std::vector<std::string_view>(std::begin(Cards::SUITS), std::end(Cards::SUITS)),
	          (std::vector<std::string_view>{"S", "H", "D", "C"}));
	EXPECT_EQ(std::vector<std::string_view>(std::begin(Cards::ANSWER_RANKS), std::end(Cards::ANSWER_RANKS)),
	          (std::vector<std::string_view>{"4", "5", "6", "7", "9", "T"}));
	EXPECT_EQ(Cards::JOKER_PREFIX, "JOK");
}

}  // namespace
}  // namespace kadi_test
