/*
 * Answers what a card adds to a penalty and whether a deal fits the deck, and converts the rules
 * to and from a JSON object. Both conversions walk one table that ties each key to a struct
 * member, so a rule is written and read under the same name and with the same type. Reading starts
 * from the defaults and overwrites only what the data supplies in a usable form, so the result is
 * complete whatever comes in.
 */
#include "engine/house_rules.h"

#include <algorithm>
#include <limits>

namespace kadi {

namespace {

using namespace rule_keys;

// One row per rule, in ascending key order (the order of the dictionary form). Integer rules carry
// the range the engine can hold; flags have none.
struct RuleRow {
	std::string_view key;
	// Exactly one of the two member pointers is set in each row. The loops below test number and
	// otherwise follow flag unchecked, so a row with neither set would dereference null.
	int HouseRules::*number = nullptr;
	bool HouseRules::*flag = nullptr;
	int min = 0;
	int max = 0;
};

// Negating the largest int still fits an int, so -ANY to ANY is a valid range.
constexpr int ANY = std::numeric_limits<int>::max();

const RuleRow RULES[] = {
	{ACE_BLOCKS_PENALTY, nullptr, &HouseRules::ace_blocks_penalty},
	{ALLOW_MULTI_PLAY, nullptr, &HouseRules::allow_multi_play},
	{AUTO_ENFORCE_KADI, nullptr, &HouseRules::auto_enforce_kadi},
	{BLUFF_CHAIN_MIN, &HouseRules::bluff_chain_min, nullptr, -ANY, ANY},
	{BLUFF_MAX_HAND, &HouseRules::bluff_max_hand, nullptr, -ANY, ANY},
	{BLUFF_WINDOW, nullptr, &HouseRules::bluff_window},
	{CARDLESS_PLAY, nullptr, &HouseRules::cardless_play},
	{DECK_COUNT, &HouseRules::deck_count, nullptr, 1, MAX_DECKS},
	{HAND_SIZE, &HouseRules::hand_size, nullptr, 0, MAX_HAND_SIZE},
	{JK_CHAINABLE, nullptr, &HouseRules::jk_chainable},
	{JK_EXTRA_TURN_IN_HEADS_UP, nullptr, &HouseRules::jk_extra_turn_in_heads_up},
	{JOKERS_PER_DECK, &HouseRules::jokers_per_deck, nullptr, 0, MAX_JOKERS_PER_DECK},
	{KADI_BROKEN_FINE, &HouseRules::kadi_broken_fine, nullptr, 0, MAX_CARD_COUNT_RULE},
	{KADI_CATCH_FINE, &HouseRules::kadi_catch_fine, nullptr, 0, MAX_CARD_COUNT_RULE},
	{KADI_DECLARE_WINDOW, nullptr, &HouseRules::kadi_declare_window},
	{KADI_FALSE_FINE, &HouseRules::kadi_false_fine, nullptr, 0, MAX_CARD_COUNT_RULE},
	{KADI_GRACE_TURNS, &HouseRules::kadi_grace_turns, nullptr, 0, MAX_CARD_COUNT_RULE},
	{KADI_LATE_FINE, &HouseRules::kadi_late_fine, nullptr, 0, MAX_CARD_COUNT_RULE},
	{KNOCKOUT, nullptr, &HouseRules::knockout},
	{MATCH_SCORE_THRESHOLD, &HouseRules::match_score_threshold, nullptr, 0, MAX_THRESHOLD},
	{PENALTIES_STACKABLE, nullptr, &HouseRules::penalties_stackable},
	{PENALTY_JOKER, &HouseRules::penalty_joker, nullptr, 0, MAX_CARD_COUNT_RULE},
	{PENALTY_THREE, &HouseRules::penalty_three, nullptr, 0, MAX_CARD_COUNT_RULE},
	{PENALTY_TWO, &HouseRules::penalty_two, nullptr, 0, MAX_CARD_COUNT_RULE},
	{PICK_AND_PLAY, nullptr, &HouseRules::pick_and_play},
	{RESHUFFLE_DISCARD_ON_EMPTY, nullptr, &HouseRules::reshuffle_discard_on_empty},
	{SPECIALS_CAN_FINISH, nullptr, &HouseRules::specials_can_finish},
};
// A row added or removed has to change this number too; a field without a row is neither written
// nor read.
static_assert(sizeof(RULES) / sizeof(RULES[0]) == 27);

}  // namespace

int HouseRules::penalty_value(std::string_view code) const {
	if (Cards::is_joker(code)) {
		return penalty_joker;
	}
	const std::string_view r = Cards::rank_of(code);
	if (r == "2") {
		return penalty_two;
	}
	if (r == "3") {
		return penalty_three;
	}
	return 0;
}

bool HouseRules::deal_fits(int seats) const {
	constexpr std::int64_t START_CARD = 1;
	// Widened before the product, so it cannot overflow an int. With the defaults and 8 seats, 7 *
	// 8 + 1 = 57 cards fit in 2 * (52 + 2) = 108.
	return std::int64_t{hand_size} * std::max(seats, 0) + START_CARD <= total_deck_size();
}

HouseRules HouseRules::with_default_deal() const {
	const HouseRules defaults;
	HouseRules out = *this;
	out.deck_count = defaults.deck_count;
	out.jokers_per_deck = defaults.jokers_per_deck;
	out.hand_size = defaults.hand_size;
	return out;
}

Json HouseRules::to_dict() const {
	Json out = Json::object();
	for (const RuleRow& row : RULES) {
		if (row.number != nullptr) {
			out[std::string(row.key)] = this->*row.number;
		} else {
			out[std::string(row.key)] = this->*row.flag;
		}
	}
	return out;
}

HouseRules HouseRules::from_dict(const Json& data) {
	HouseRules rules;
	if (!data.is_object()) {
		return rules;
	}
	for (const RuleRow& row : RULES) {
		const auto it = data.find(row.key);
		if (it == data.end()) {
			continue;
		}
		if (row.number != nullptr) {
			// Only whole numbers count; a text or a fraction leaves the default.
			if (is_integral(*it)) {
				const std::int64_t v = json_int(*it, rules.*row.number);
				// Clamped as 64 bits before narrowing, so a huge value cannot wrap into range: a
				// deck_count of 9 becomes 4, a hand_size of -3 becomes 0.
				rules.*row.number = static_cast<int>(std::clamp<std::int64_t>(v, row.min, row.max));
			}
		} else if (it->is_boolean()) {
			rules.*row.flag = it->get<bool>();
		} else if (is_integral(*it)) {
			// Flags also take whole numbers, 0 for false and the rest for true.
			rules.*row.flag = json_int(*it, 0) != 0;
		}
	}
	return rules;
}

}  // namespace kadi
