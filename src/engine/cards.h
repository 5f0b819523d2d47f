#pragma once
// Cards. A card code is text: rank then suit ("7H", "TD", "QS"), or a joker "JOK" and a number
// ("JOK1", numbered through all decks). Inside the engine a card is one byte:
//   0..51   ordinary cards, suit * 13 + rank, in deck order (suits S H D C, ranks 2 .. A);
//   52..    jokers, JOK1 = 52, JOK2 = 53, ... up to MAX_JOKER_NUMBER;
//   NO_CARD the absent card (the empty code "").
// Copies of a card in a multi-deck game share one value; only jokers are numbered apart.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rng.h"

namespace kadi {

using Card = std::uint8_t;

enum Rank : std::uint8_t {
	RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8, RANK_9,
	RANK_T, RANK_J, RANK_Q, RANK_K, RANK_A,
	RANK_NB,
	RANK_NONE = 0xff,
};

enum Suit : std::uint8_t { SUIT_S, SUIT_H, SUIT_D, SUIT_C, SUIT_NB, SUIT_NONE = 0xff };

inline constexpr Card NO_CARD = 0xff;
inline constexpr Card FIRST_JOKER = 52;
inline constexpr int MAX_JOKER_NUMBER = NO_CARD - FIRST_JOKER;  // JOK1 .. JOK203
// How many card values exist (for per-value counters).
inline constexpr int CARD_VALUES = 256;

constexpr Card make_card(Rank rank, Suit suit) {
	return static_cast<Card>(static_cast<int>(suit) * static_cast<int>(RANK_NB) + static_cast<int>(rank));
}
constexpr Card make_joker(int number) { return static_cast<Card>(FIRST_JOKER + number - 1); }
constexpr bool is_joker(Card c) { return c >= FIRST_JOKER && c != NO_CARD; }
namespace card_detail {
// Rank and suit of every byte value, so the engine's hot loops read them rather than divide.
inline constexpr std::uint8_t ANSWER = 1;
inline constexpr std::uint8_t QUESTION = 2;
inline constexpr std::uint8_t PENALTY = 4;
struct RankSuit {
	Rank rank[256];
	Suit suit[256];
	std::uint8_t kind[256];  // ANSWER, QUESTION, PENALTY bits
};
inline constexpr RankSuit RANK_SUIT = [] {
	RankSuit table{};
	for (int c = 0; c < 256; ++c) {
		const Rank r = c < FIRST_JOKER ? static_cast<Rank>(c % RANK_NB) : RANK_NONE;
		table.rank[c] = r;
		table.suit[c] = c < FIRST_JOKER ? static_cast<Suit>(c / RANK_NB) : SUIT_NONE;
		const bool joker = c >= FIRST_JOKER && c != NO_CARD;
		const bool answer = r == RANK_4 || r == RANK_5 || r == RANK_6 || r == RANK_7 || r == RANK_9 || r == RANK_T;
		table.kind[c] = static_cast<std::uint8_t>((answer ? ANSWER : 0) | (r == RANK_8 || r == RANK_Q ? QUESTION : 0) |
		                                          (joker || r == RANK_2 || r == RANK_3 ? PENALTY : 0));
	}
	return table;
}();
}  // namespace card_detail
constexpr Rank rank_of(Card c) { return card_detail::RANK_SUIT.rank[c]; }
constexpr Suit suit_of(Card c) { return card_detail::RANK_SUIT.suit[c]; }
constexpr int joker_number(Card c) { return is_joker(c) ? c - FIRST_JOKER + 1 : 0; }

constexpr bool is_answer(Card c) { return (card_detail::RANK_SUIT.kind[c] & card_detail::ANSWER) != 0; }
constexpr bool is_question(Card c) { return (card_detail::RANK_SUIT.kind[c] & card_detail::QUESTION) != 0; }
constexpr bool is_penalty(Card c) { return (card_detail::RANK_SUIT.kind[c] & card_detail::PENALTY) != 0; }
constexpr bool is_ace(Card c) { return rank_of(c) == RANK_A; }
constexpr bool is_jump(Card c) { return rank_of(c) == RANK_J; }
constexpr bool is_reverse(Card c) { return rank_of(c) == RANK_K; }
constexpr bool is_special(Card c) { return c != NO_CARD && !is_answer(c); }

// Card points left in hand at the end of a round.
inline constexpr int SCORE_FACE = 10;
inline constexpr int SCORE_ACE = 15;
inline constexpr int SCORE_JOKER = 20;
constexpr int score_of(Card c) {
	if (is_joker(c)) {
		return SCORE_JOKER;
	}
	const Rank r = rank_of(c);
	if (r == RANK_NONE) {
		return 0;  // no card (or a code that is not one) scores nothing
	}
	if (r == RANK_A) {
		return SCORE_ACE;
	}
	if (r >= RANK_T) {
		return SCORE_FACE;
	}
	return r + 2;
}

// Text forms. parse_card refuses codes of the wrong length, unknown ranks or suits and jokers out of
// range; the empty code is not a card either.
std::optional<Card> parse_card(std::string_view code);
std::string card_code(Card c);
std::optional<Suit> parse_suit(std::string_view letter);
std::string_view suit_letter(Suit s);  // "" for SUIT_NONE

// The vocabulary in text form, for callers that speak codes (tools, bots, the table).
class Cards {
public:
	static constexpr std::string_view RANKS[RANK_NB] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
	static constexpr std::string_view SUITS[SUIT_NB] = {"S", "H", "D", "C"};
	static constexpr std::string_view ANSWER_RANKS[6] = {"4", "5", "6", "7", "9", "T"};
	static constexpr std::string_view QUESTION_RANKS[2] = {"8", "Q"};
	static constexpr std::string_view PENALTY_RANKS[2] = {"2", "3"};
	static constexpr std::string_view JOKER_PREFIX = "JOK";

	static bool is_joker(std::string_view code);
	// First character of the code, "" for a joker (and for the empty code).
	static std::string_view rank_of(std::string_view code);
	static std::string_view suit_of(std::string_view code);
	static bool is_answer(std::string_view code);
	static bool is_question(std::string_view code);
	static bool is_penalty(std::string_view code);
	static bool is_ace(std::string_view code);
	static bool is_jump(std::string_view code);
	static bool is_reverse(std::string_view code);
	static bool is_special(std::string_view code);

	static std::vector<std::string> build_deck(int deck_count, int jokers_per_deck);
	static void shuffle(std::vector<std::string>& deck, Rng& rng);
	static int score_of(std::string_view code);
	static int score_of_hand(std::span<const std::string> hand);
};

// Typed deck building and the one shuffle every deal and reshuffle uses.
std::vector<Card> build_deck(int deck_count, int jokers_per_deck);
// Fisher-Yates from the end: n - 1 draws of range(0, i) for i = n - 1 .. 1.
void shuffle_cards(Card* cards, std::size_t count, Rng& rng);
int score_of_hand(std::span<const Card> hand);

}  // namespace kadi
