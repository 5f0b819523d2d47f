// The house rules: defaults, penalty values and the dictionary form.
#include <limits>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

namespace keys = kadi::rule_keys;

// Compared whole and in order with the keys of to_dict, so a new rule needs its name here at its
// sorted place: jk_ names come before jokers_per_deck because k sorts before o. The bounds test
// also walks this list to put one value under every rule.
const std::vector<std::string> RULE_NAMES = {
	"ace_blocks_penalty", "allow_multi_play", "auto_enforce_kadi", "bluff_chain_min", "bluff_max_hand",
	"bluff_window", "cardless_play", "deck_count", "hand_size", "jk_chainable", "jk_extra_turn_in_heads_up",
	"jokers_per_deck", "kadi_broken_fine", "kadi_catch_fine", "kadi_declare_window", "kadi_false_fine",
	"kadi_grace_turns", "kadi_late_fine", "knockout", "match_score_threshold", "penalties_stackable",
	"penalty_joker", "penalty_three", "penalty_two", "pick_and_play", "reshuffle_discard_on_empty",
	"specials_can_finish",
};

TEST(HouseRulesTest, DefaultsAreTheShippedGame) {
	const HouseRules r;
	EXPECT_EQ(r.deck_count, 2);
	EXPECT_EQ(r.jokers_per_deck, 2);
	EXPECT_EQ(r.hand_size, 7);
	EXPECT_EQ(r.penalty_two, 2);
	EXPECT_EQ(r.penalty_three, 3);
	EXPECT_EQ(r.penalty_joker, 5);
	EXPECT_TRUE(r.penalties_stackable);
	EXPECT_TRUE(r.ace_blocks_penalty);
	EXPECT_TRUE(r.jk_extra_turn_in_heads_up);
	EXPECT_TRUE(r.jk_chainable);
	EXPECT_TRUE(r.allow_multi_play);
	EXPECT_TRUE(r.cardless_play);
	EXPECT_FALSE(r.specials_can_finish);
	EXPECT_TRUE(r.pick_and_play);
	EXPECT_FALSE(r.auto_enforce_kadi);
	EXPECT_EQ(r.kadi_catch_fine, 1);
	EXPECT_TRUE(r.kadi_declare_window);
	EXPECT_EQ(r.kadi_grace_turns, 1);
	EXPECT_EQ(r.kadi_late_fine, 1);
	EXPECT_EQ(r.kadi_false_fine, 0);
	EXPECT_TRUE(r.bluff_window);
	EXPECT_EQ(r.bluff_chain_min, 2);
	EXPECT_EQ(r.bluff_max_hand, 4);
	EXPECT_EQ(r.kadi_broken_fine, 0);
	EXPECT_TRUE(r.reshuffle_discard_on_empty);
	EXPECT_EQ(r.match_score_threshold, 100);
	EXPECT_FALSE(r.knockout);
	// Two decks of 52 cards plus 2 jokers each: 2 * (52 + 2) = 108.
	EXPECT_EQ(r.total_deck_size(), 108);
}

TEST(HouseRulesTest, DeckSizeMatchesTheBuiltDeck) {
	// total_deck_size is worked out from the rules, while build_deck makes the actual cards.
	// Comparing them for each allowed pair of counts keeps the two in step.
	for (int decks = 1; decks <= kadi::MAX_DECKS; ++decks) {
		for (int jokers = 0; jokers <= kadi::MAX_JOKERS_PER_DECK; ++jokers) {
			HouseRules r;
			r.deck_count = decks;
			r.jokers_per_deck = jokers;
			EXPECT_EQ(r.total_deck_size(), static_cast<int>(kadi::Cards::build_deck(decks, jokers).size()));
		}
	}
	// The joker count stays at its default of 2, so one deck is 52 + 2 = 54.
	HouseRules one;
	one.deck_count = 1;
	EXPECT_EQ(one.total_deck_size(), 54);
}

TEST(HouseRulesTest, PenaltyValues) {
	HouseRules r;
	EXPECT_EQ(r.penalty_value("2H"), 2);
	EXPECT_EQ(r.penalty_value("3S"), 3);
	EXPECT_EQ(r.penalty_value("JOK1"), 5);
	EXPECT_EQ(r.penalty_value("7H"), 0);
	EXPECT_EQ(r.penalty_value("AH"), 0);
	EXPECT_EQ(r.penalty_value(card_of("2H")), 2);
	EXPECT_EQ(r.penalty_value(card_of("3S")), 3);
	EXPECT_EQ(r.penalty_value(card_of("JOK1")), 5);
	EXPECT_EQ(r.penalty_value(card_of("7H")), 0);
	EXPECT_EQ(r.penalty_value(card_of("AH")), 0);
	// The value is read from the rules at each call, and the suit plays no part: after the change
	// both 2H and 2C cost 4.
	r.penalty_two = 4;
	EXPECT_EQ(r.penalty_value("2H"), 4);
	EXPECT_EQ(r.penalty_value(card_of("2C")), 4);
}

TEST(HouseRulesTest, DictionaryHasTheTwentySevenKeysInAscendingOrder) {
	const Json d = HouseRules{}.to_dict();
	EXPECT_EQ(keys_of(d), RULE_NAMES);
	EXPECT_EQ(d[std::string(keys::DECK_COUNT)], 2);
	EXPECT_EQ(d[std::string(keys::KNOCKOUT)], false);
	// The kind is checked besides the value, because JSON numbers can compare equal across integer
	// and floating form.
	EXPECT_TRUE(d[std::string(keys::KNOCKOUT)].is_boolean());
	EXPECT_TRUE(d[std::string(keys::HAND_SIZE)].is_number_integer());
}

// Each rule set here differs from its default, so one that is lost on the way out or back falls to
// its default and breaks the comparison. A rule left out here is not guarded that way; a new rule
// needs a non-default value in this list.
HouseRules changed_rules() {
	HouseRules r;
	r.deck_count = 3;
	r.hand_size = 5;
	r.auto_enforce_kadi = true;
	r.cardless_play = false;
	r.specials_can_finish = true;
	r.penalty_joker = 7;
	r.match_score_threshold = 250;
	r.penalties_stackable = false;
	r.ace_blocks_penalty = false;
	r.kadi_grace_turns = 3;
	r.kadi_broken_fine = 2;
	r.knockout = true;
	return r;
}

TEST(HouseRulesTest, DictionaryRoundTripsDirectlyAndThroughText) {
	const HouseRules r = changed_rules();
	EXPECT_EQ(HouseRules::from_dict(r.to_dict()), r);
	const auto parsed = kadi::parse_json(kadi::compact(r.to_dict()));
	// Stops the test before the parsed value is dereferenced.
	ASSERT_TRUE(parsed.has_value());
	const HouseRules back = HouseRules::from_dict(*parsed);
	EXPECT_EQ(back, r);
	// Checking fields one by one does not lean on operator==, which would hide a loss in any field
	// it failed to compare.
	EXPECT_EQ(back.deck_count, 3);
	EXPECT_EQ(back.hand_size, 5);
	EXPECT_TRUE(back.auto_enforce_kadi);
	EXPECT_FALSE(back.cardless_play);
	EXPECT_TRUE(back.specials_can_finish);
	EXPECT_EQ(back.penalty_joker, 7);
	EXPECT_EQ(back.match_score_threshold, 250);
	EXPECT_FALSE(back.penalties_stackable);
	// A reader that hands every number back in floating form.
	EXPECT_EQ(HouseRules::from_dict(with_float_numbers(r.to_dict())), r);
}

TEST(HouseRulesTest, MissingAndUnknownKeysKeepTheDefaults) {
	EXPECT_EQ(HouseRules::from_dict(Json::object()), HouseRules{});
	Json d = Json::object();
	d["no_such_rule"] = 5;
	// Keys match by exact case, so this does not set deck_count.
	d["DECK_COUNT"] = 4;
	d["seq"] = 12;
	EXPECT_EQ(HouseRules::from_dict(d), HouseRules{});
	Json one = Json::object();
	one[std::string(keys::HAND_SIZE)] = 4;
	HouseRules expected;
	expected.hand_size = 4;
	EXPECT_EQ(HouseRules::from_dict(one), expected);
}

TEST(HouseRulesTest, NonObjectsGiveTheDefaults) {
	// Json() is null. None of these kinds may throw or be read as a partial rule set.
	for (const Json& junk : {Json(), Json(5), Json("rules"), Json::array({1, 2}), Json(true), Json(1.5)}) {
		EXPECT_EQ(HouseRules::from_dict(junk), HouseRules{}) << junk.dump();
	}
}

TEST(HouseRulesTest, AWrongKindOfValueLeavesOnlyThatRuleAtItsDefault) {
	// Starting from changed rules shows that the good entries beside a bad one are still read.
	Json d = changed_rules().to_dict();
	d[std::string(keys::DECK_COUNT)] = "3";
	d[std::string(keys::KNOCKOUT)] = "yes";
	// Cutting 5.5 down would give 5, which is also the changed value. The expected 7 therefore
	// proves that the entry was dropped and not truncated.
	d[std::string(keys::HAND_SIZE)] = 5.5;
	d[std::string(keys::PENALTY_JOKER)] = Json::array({7});
	const HouseRules r = HouseRules::from_dict(d);
	HouseRules expected = changed_rules();
	expected.deck_count = 2;
	expected.knockout = false;
	expected.hand_size = 7;
	expected.penalty_joker = 5;
	EXPECT_EQ(r, expected);
}

TEST(HouseRulesTest, CountsAreKeptInsideTheEngineBounds) {
	const double huge = 1e300;
	const std::int64_t big = std::numeric_limits<std::int64_t>::max();
	// These values reach past int at both ends, and C++ leaves casting NaN, infinity or an
	// out-of-range double to int undefined. The range has to be settled before any narrowing.
	for (const Json& v : {Json(-5), Json(0), Json(100), Json(big), Json(std::numeric_limits<std::int64_t>::min()),
	                      Json(huge), Json(-huge), Json(std::numeric_limits<std::uint64_t>::max()),
	                      Json(std::numeric_limits<double>::quiet_NaN()), Json(std::numeric_limits<double>::infinity())}) {
		Json d = Json::object();
		// The on/off rules get the number too. Nothing below checks their result, but reading them
		// must not throw.
		for (const auto& name : RULE_NAMES) {
			d[name] = v;
		}
		const HouseRules r = HouseRules::from_dict(d);
		// JSON has no NaN or infinity, so both show up as null in the trace.
		SCOPED_TRACE(v.dump());
		EXPECT_GE(r.deck_count, 1);
		EXPECT_LE(r.deck_count, kadi::MAX_DECKS);
		EXPECT_GE(r.jokers_per_deck, 0);
		EXPECT_LE(r.jokers_per_deck, kadi::MAX_JOKERS_PER_DECK);
		EXPECT_GE(r.hand_size, 0);
		EXPECT_LE(r.hand_size, kadi::MAX_HAND_SIZE);
		for (int value : {r.penalty_two, r.penalty_three, r.penalty_joker, r.kadi_catch_fine, r.kadi_late_fine,
		                  r.kadi_false_fine, r.kadi_broken_fine, r.kadi_grace_turns}) {
			EXPECT_GE(value, 0);
			EXPECT_LE(value, kadi::MAX_CARD_COUNT_RULE);
		}
		EXPECT_GE(r.match_score_threshold, 0);
		EXPECT_LE(r.match_score_threshold, kadi::MAX_THRESHOLD);
		// The separate limits on decks and jokers must together keep the whole deck within the
		// card limit.
		EXPECT_LE(r.total_deck_size(), kadi::MAX_CARDS);
	}
	Json d = Json::object();
	d[std::string(keys::DECK_COUNT)] = 100;
	d[std::string(keys::JOKERS_PER_DECK)] = 100;
	const HouseRules r = HouseRules::from_dict(d);
	// The loop above would also pass if a count too large fell back to its default. This pins it
	// to the upper limit instead.
	EXPECT_EQ(r.deck_count, kadi::MAX_DECKS);
	EXPECT_EQ(r.jokers_per_deck, kadi::MAX_JOKERS_PER_DECK);
}

}  // namespace
}  // namespace kadi_test
