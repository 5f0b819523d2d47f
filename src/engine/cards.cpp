/*
 * Converts between text codes and one-byte cards, and builds, shuffles and scores decks in both
 * forms. parse_card and card_code are the bridge: the text deck is the typed deck rendered card by
 * card, and text scoring parses each code that is not a joker and uses the typed score. The Cards
 * predicates look only at the leading characters, so they do not prove that a code is a real card.
 * Both shuffles draw from the caller's Rng in the same pattern, so equal generators and sizes give
 * the same order in either form.
 */
#include "engine/cards.h"

#include <charconv>

namespace kadi {

namespace {

// Upper case only, and ten is 'T', which keeps every ordinary code at two characters.
Rank rank_from_char(char c) {
	switch (c) {
	case '2': return RANK_2;
	case '3': return RANK_3;
	case '4': return RANK_4;
	case '5': return RANK_5;
	case '6': return RANK_6;
	case '7': return RANK_7;
	case '8': return RANK_8;
	case '9': return RANK_9;
	case 'T': return RANK_T;
	case 'J': return RANK_J;
	case 'Q': return RANK_Q;
	case 'K': return RANK_K;
	case 'A': return RANK_A;
	default: return RANK_NONE;
	}
}

Suit suit_from_char(char c) {
	switch (c) {
	case 'S': return SUIT_S;
	case 'H': return SUIT_H;
	case 'D': return SUIT_D;
	case 'C': return SUIT_C;
	default: return SUIT_NONE;
	}
}

// A code read as a card when it is one; text-form predicates of odd codes are simply false.
Card loose(std::string_view code) {
	const auto card = parse_card(code);
	// NO_CARD scores 0, so an unreadable code adds nothing to a hand's total.
	return card ? *card : NO_CARD;
}

}  // namespace

std::optional<Card> parse_card(std::string_view code) {
	if (code.size() == 2) {
		const Rank r = rank_from_char(code[0]);
		const Suit s = suit_from_char(code[1]);
		if (r == RANK_NONE || s == SUIT_NONE) {
			return std::nullopt;
		}
		return make_card(r, s);
	}
	// Allows one to three characters after the prefix, enough for the highest number, 203, and
	// guarantees that digits[0] exists.
	if (code.size() > Cards::JOKER_PREFIX.size() && code.size() <= Cards::JOKER_PREFIX.size() + 3 &&
	    code.substr(0, Cards::JOKER_PREFIX.size()) == Cards::JOKER_PREFIX) {
		const std::string_view digits = code.substr(Cards::JOKER_PREFIX.size());
		if (digits[0] == '0') {
			return std::nullopt;  // "JOK0", "JOK01": not a numbering the deck makes
		}
		int number = 0;
		const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
		// The end test refuses trailing text such as "JOK1x", and the lower bound refuses "JOK-1",
		// since from_chars accepts a minus sign. "JOK204" must fail because its byte would be 255,
		// which is NO_CARD.
		if (ec != std::errc() || end != digits.data() + digits.size() || number < 1 || number > MAX_JOKER_NUMBER) {
			return std::nullopt;
		}
		return make_joker(number);
	}
	return std::nullopt;
}

std::string card_code(Card c) {
	// NO_CARD and jokers have to leave before the table lookups below, because their rank and suit
	// are 0xff, far past the ends of RANKS and SUITS. An ordinary card such as 28 has rank index 2
	// and suit index 2, giving "4D".
	if (c == NO_CARD) {
		return {};
	}
	if (is_joker(c)) {
		return std::string(Cards::JOKER_PREFIX) + std::to_string(joker_number(c));
	}
	std::string code;
	code += Cards::RANKS[rank_of(c)][0];
	code += Cards::SUITS[suit_of(c)][0];
	return code;
}

std::optional<Suit> parse_suit(std::string_view letter) {
	if (letter.size() != 1) {
		return std::nullopt;
	}
	const Suit s = suit_from_char(letter[0]);
	if (s == SUIT_NONE) {
		return std::nullopt;
	}
	return s;
}

std::string_view suit_letter(Suit s) { return s < SUIT_NB ? Cards::SUITS[s] : std::string_view(); }

bool Cards::is_joker(std::string_view code) { return code.substr(0, JOKER_PREFIX.size()) == JOKER_PREFIX; }

std::string_view Cards::rank_of(std::string_view code) {
	// The joker test is needed because "JOK1" starts with 'J' and would otherwise read as a jack.
	// The result is a view into the caller's text and must not outlive it.
	if (code.empty() || is_joker(code)) {
		return {};
	}
	return code.substr(0, 1);
}

std::string_view Cards::suit_of(std::string_view code) {
	if (code.size() < 2 || is_joker(code)) {
		return {};
	}
	return code.substr(1, 1);
}

bool Cards::is_answer(std::string_view code) {
	const std::string_view r = rank_of(code);
	return !r.empty() && r.size() == 1 && std::string_view("45679T").find(r[0]) != std::string_view::npos;
}
bool Cards::is_question(std::string_view code) {
	const std::string_view r = rank_of(code);
	return r == "8" || r == "Q";
}
bool Cards::is_penalty(std::string_view code) {
	const std::string_view r = rank_of(code);
	return is_joker(code) || r == "2" || r == "3";
}
bool Cards::is_ace(std::string_view code) { return rank_of(code) == "A"; }
bool Cards::is_jump(std::string_view code) { return rank_of(code) == "J"; }
bool Cards::is_reverse(std::string_view code) { return rank_of(code) == "K"; }
// Plain negation, so the empty code counts as special here, while the typed is_special excludes
// NO_CARD.
bool Cards::is_special(std::string_view code) { return !is_answer(code); }

std::vector<std::string> Cards::build_deck(int deck_count, int jokers_per_deck) {
	std::vector<std::string> out;
	// The kadi:: qualifier is required: inside the class, the bare name would find this text
	// version instead.
	for (Card c : kadi::build_deck(deck_count, jokers_per_deck)) {
		out.push_back(card_code(c));
	}
	return out;
}

// Repeats the draws of shuffle_cards: four cards take three, over 0..3, 0..2 and 0..1. Change one
// and the other must follow, or the two forms stop agreeing for the same seed.
void Cards::shuffle(std::vector<std::string>& deck, Rng& rng) {
	for (std::size_t i = deck.size(); i > 1; --i) {
		const auto j = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(i - 1)));
		std::swap(deck[i - 1], deck[j]);
	}
}

int Cards::score_of(std::string_view code) {
	if (is_joker(code)) {
		return SCORE_JOKER;
	}
	return kadi::score_of(loose(code));
}

int Cards::score_of_hand(std::span<const std::string> hand) {
	int total = 0;
	for (const auto& code : hand) {
		total += score_of(code);
	}
	return total;
}

std::vector<Card> build_deck(int deck_count, int jokers_per_deck) {
	std::vector<Card> deck;
	// Returns before the cast below, which would turn a negative deck count into a huge
	// reservation.
	if (deck_count <= 0) {
		return deck;
	}
	deck.reserve(static_cast<std::size_t>(deck_count) * (52 + static_cast<std::size_t>(std::max(0, jokers_per_deck))));
	for (int d = 0; d < deck_count; ++d) {
		// Suits outside and ranks inside give the values 0 to 51 in order. A seeded shuffle starts
		// from this order, so swapping the loops would change every deal.
		for (int s = 0; s < SUIT_NB; ++s) {
			for (int r = 0; r < RANK_NB; ++r) {
				deck.push_back(make_card(static_cast<Rank>(r), static_cast<Suit>(s)));
			}
		}
	}
	// Jokers follow all the ordinary cards and are numbered on across decks: two decks with three
	// each give JOK1 to JOK6. The cap stops the numbering before it reaches the byte of NO_CARD,
	// and a negative count means none.
	const long jokers = std::min<long>(static_cast<long>(deck_count) * std::max(0, jokers_per_deck), MAX_JOKER_NUMBER);
	for (int n = 1; n <= jokers; ++n) {
		deck.push_back(make_joker(n));
	}
	return deck;
}

void shuffle_cards(Card* cards, std::size_t count, Rng& rng) {
	// With zero or one card the loop does not run and the generator is left untouched.
	for (std::size_t i = count; i > 1; --i) {
		const auto j = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(i - 1)));
		std::swap(cards[i - 1], cards[j]);
	}
}

// An empty hand scores 0; 7H, KS and JOK1 score 7 + 10 + 20 = 37.
int score_of_hand(std::span<const Card> hand) {
	int total = 0;
	for (Card c : hand) {
		total += score_of(c);
	}
	return total;
}

}  // namespace kadi
