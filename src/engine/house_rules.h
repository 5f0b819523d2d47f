#pragma once
// The 27 house rules that vary from table to table, with the defaults the game ships with.
// A round state and all its clones share one immutable HouseRules (see GameState).
#include <string_view>

#include "engine/cards.h"
#include "platform/json.h"

namespace kadi {

// Bounds the engine can hold: a deck of up to MAX_DECKS decks with MAX_JOKERS_PER_DECK jokers each.
// from_dict clamps counts into these ranges so no outside value can size a buffer past them.
inline constexpr int MAX_DECKS = 4;
inline constexpr int MAX_JOKERS_PER_DECK = 4;
inline constexpr int MAX_HAND_SIZE = 64;
// Fines and penalties are card counts; larger values only drain the piles, so they are capped.
inline constexpr int MAX_CARD_COUNT_RULE = 1000;
inline constexpr int MAX_THRESHOLD = 1000000;

struct HouseRules {
	int deck_count = 2;
	int jokers_per_deck = 2;
	int hand_size = 7;
	int penalty_two = 2;
	int penalty_three = 3;
	int penalty_joker = 5;
	bool penalties_stackable = true;
	bool ace_blocks_penalty = true;
	bool jk_extra_turn_in_heads_up = true;
	bool jk_chainable = true;
	bool allow_multi_play = true;
	bool cardless_play = true;
	bool specials_can_finish = false;
	bool pick_and_play = true;
	bool auto_enforce_kadi = false;
	int kadi_catch_fine = 1;
	bool kadi_declare_window = true;
	int kadi_grace_turns = 1;
	int kadi_late_fine = 1;
	int kadi_false_fine = 0;
	bool bluff_window = true;
	int bluff_chain_min = 2;
	int bluff_max_hand = 4;
	int kadi_broken_fine = 0;
	bool reshuffle_discard_on_empty = true;
	int match_score_threshold = 100;
	bool knockout = false;

	// Cards a card adds to an owed stack: jokers, 2s and 3s; everything else 0.
	int penalty_value(Card card) const {
		if (is_joker(card)) {
			return penalty_joker;
		}
		const Rank rank = rank_of(card);
		return rank == RANK_2 ? penalty_two : rank == RANK_3 ? penalty_three : 0;
	}
	int penalty_value(std::string_view code) const;
	int total_deck_size() const { return deck_count * (52 + jokers_per_deck); }
	// True when a hand of hand_size for each of seats seats, and the start card after them, fit in
	// the deck. The engine deals short hands from a deck that is too small; readers of rules from
	// outside use this to refuse such rules instead.
	bool deal_fits(int seats) const;
	// These rules with deck_count, jokers_per_deck and hand_size back at their defaults.
	HouseRules with_default_deal() const;

	// The 27 keys in ascending order.
	Json to_dict() const;
	// Defaults, then every rule key present in data; other keys are ignored, values of the wrong
	// kind leave their rule at its default, counts are clamped into the engine's bounds.
	static HouseRules from_dict(const Json& data);

	bool operator==(const HouseRules&) const = default;
};

// The rule names, one constant each.
namespace rule_keys {
inline constexpr std::string_view ACE_BLOCKS_PENALTY = "ace_blocks_penalty";
inline constexpr std::string_view ALLOW_MULTI_PLAY = "allow_multi_play";
inline constexpr std::string_view AUTO_ENFORCE_KADI = "auto_enforce_kadi";
inline constexpr std::string_view BLUFF_CHAIN_MIN = "bluff_chain_min";
inline constexpr std::string_view BLUFF_MAX_HAND = "bluff_max_hand";
inline constexpr std::string_view BLUFF_WINDOW = "bluff_window";
inline constexpr std::string_view CARDLESS_PLAY = "cardless_play";
inline constexpr std::string_view DECK_COUNT = "deck_count";
inline constexpr std::string_view HAND_SIZE = "hand_size";
inline constexpr std::string_view JK_CHAINABLE = "jk_chainable";
inline constexpr std::string_view JK_EXTRA_TURN_IN_HEADS_UP = "jk_extra_turn_in_heads_up";
inline constexpr std::string_view JOKERS_PER_DECK = "jokers_per_deck";
inline constexpr std::string_view KADI_BROKEN_FINE = "kadi_broken_fine";
inline constexpr std::string_view KADI_CATCH_FINE = "kadi_catch_fine";
inline constexpr std::string_view KADI_DECLARE_WINDOW = "kadi_declare_window";
inline constexpr std::string_view KADI_FALSE_FINE = "kadi_false_fine";
inline constexpr std::string_view KADI_GRACE_TURNS = "kadi_grace_turns";
inline constexpr std::string_view KADI_LATE_FINE = "kadi_late_fine";
inline constexpr std::string_view KNOCKOUT = "knockout";
inline constexpr std::string_view MATCH_SCORE_THRESHOLD = "match_score_threshold";
inline constexpr std::string_view PENALTIES_STACKABLE = "penalties_stackable";
inline constexpr std::string_view PENALTY_JOKER = "penalty_joker";
inline constexpr std::string_view PENALTY_THREE = "penalty_three";
inline constexpr std::string_view PENALTY_TWO = "penalty_two";
inline constexpr std::string_view PICK_AND_PLAY = "pick_and_play";
inline constexpr std::string_view RESHUFFLE_DISCARD_ON_EMPTY = "reshuffle_discard_on_empty";
inline constexpr std::string_view SPECIALS_CAN_FINISH = "specials_can_finish";
}  // namespace rule_keys

}  // namespace kadi
