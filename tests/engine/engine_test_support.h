/*
 * Turns card codes and action names into the engine's cards and JSON actions, and turns states,
 * moves and events back into strings a test can compare. A test usually builds a position with
 * TableFixture, adjusts its piles with set_cards and passes it with an action to must_apply or
 * must_refuse. The result of must_apply carries the next state, so steps can be chained. The
 * helpers share no state, and they are inline so that several test sources can include them.
 */
#pragma once
// Small helpers shared by the engine tests: readable card codes in, readable moves and events out.
// Failures print the state's JSON and the action, so a broken position can be rebuilt by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/house_rules.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "engine/table_fixture.h"
#include "platform/json.h"

namespace kadi_test {

using kadi::Card;
using kadi::GameState;
using kadi::HouseRules;
using kadi::Json;
using kadi::KadiEngine;
using kadi::LegalMoves;
using kadi::TableFixture;

using Codes = std::vector<std::string>;
using Hands = std::vector<Codes>;

// A bad code fails the test but still yields NO_CARD, so the caller runs on. EXPECT is used
// because a fatal ASSERT cannot stand in a function that returns a value.
inline Card card_of(std::string_view code) {
	const auto card = kadi::parse_card(code);
	EXPECT_TRUE(card.has_value()) << "not a card code: " << code;
	return card.value_or(kadi::NO_CARD);
}

inline std::vector<Card> cards_of(const Codes& codes) {
	std::vector<Card> out;
	for (const auto& code : codes) {
		out.push_back(card_of(code));
	}
	return out;
}

inline Codes codes_of(std::span<const Card> cards) {
	Codes out;
	for (Card c : cards) {
		out.push_back(kadi::card_code(c));
	}
	return out;
}

// Replaces the whole list. For a pile the last code becomes the top card.
inline void set_cards(kadi::CardList& list, const Codes& codes) {
	list.clear();
	for (const auto& code : codes) {
		list.push_back(card_of(code));
	}
}

inline Codes hand(const GameState& state, int seat) { return codes_of(state.hand_of(seat)); }

// The type is not checked, so a test can also build actions the engine must refuse.
inline Json action(std::string_view type) {
	Json out = Json::object();
	out[std::string(kadi::action_keys::TYPE)] = std::string(type);
	return out;
}
inline Json draw() { return action(LegalMoves::DRAW); }
inline Json pass() { return action(LegalMoves::PASS); }
inline Json call() { return action(LegalMoves::CALL_KADI); }
// The underscore is needed because catch is a C++ keyword.
inline Json catch_() { return action(LegalMoves::CATCH); }
inline Json accept_skip() { return action(LegalMoves::ACCEPT_SKIP); }
inline Json play(const Codes& cards) { return TableFixture::play(cards); }
// The demand travels as an extra field beside the cards, under the key the engine's own constants
// name.
inline Json play_demanding_suit(const Codes& cards, std::string_view suit) {
	Json extra = Json::object();
	extra[std::string(kadi::action_keys::DEMAND_SUIT)] = std::string(suit);
	return TableFixture::play(cards, extra);
}
inline Json play_demanding_card(const Codes& cards, std::string_view code) {
	Json extra = Json::object();
	extra[std::string(kadi::action_keys::DEMAND_CARD)] = std::string(code);
	return TableFixture::play(cards, extra);
}

// A move in short form: the cards joined by blanks for a play, the type's name otherwise.
inline std::string move_name(const Json& move) {
	const std::string type = kadi::json_string(kadi::member(move, kadi::action_keys::TYPE));
	if (type != LegalMoves::PLAY) {
		return type;
	}
	std::string out;
	for (const Json& c : kadi::member(move, kadi::action_keys::CARDS)) {
		if (!out.empty()) {
			out += ' ';
		}
		out += kadi::json_string(c);
	}
	return out;
}

// Keeps the order of the moves, so comparing a whole list also pins the order in which enumerate
// lists them.
inline std::vector<std::string> move_names(const Json& moves) {
	std::vector<std::string> out;
	for (const Json& m : moves) {
		out.push_back(move_name(m));
	}
	return out;
}

inline std::vector<std::string> offered(const GameState& state, int seat) {
	return move_names(LegalMoves::enumerate(state, seat));
}

// The name must match a whole move in its card order: "7H 7S" does not find "7S 7H".
inline bool is_offered(const GameState& state, int seat, std::string_view name) {
	const auto names = offered(state, seat);
	return std::find(names.begin(), names.end(), name) != names.end();
}

inline std::string state_text(const GameState& state) { return kadi::compact(state.to_dict()); }

// Applies an action that must be accepted.
inline KadiEngine::Result must_apply(const GameState& state, int seat, const Json& act) {
	// A refusal is reported, yet the result is still returned, so later checks in the test may
	// fail as a consequence of the first one.
	KadiEngine::Result r = KadiEngine::apply_action(state, seat, act);
	EXPECT_TRUE(r.ok) << "refused: " << r.error << "\nseat " << seat << " action " << kadi::compact(act)
	                  << "\nstate " << state_text(state);
	return r;
}

// Applies an action that must be refused with the given text, and checks that nothing changed.
inline void must_refuse(const GameState& state, int seat, const Json& act, std::string_view error) {
	// Taken before the call, because the input and the returned state are both compared with it.
	// Comparing them only with each other would miss a change made to both.
	const Json before = state.to_dict();
	const KadiEngine::Result r = KadiEngine::apply_action(state, seat, act);
	EXPECT_FALSE(r.ok) << "accepted: seat " << seat << " action " << kadi::compact(act) << "\nstate "
	                   << state_text(state);
	EXPECT_EQ(r.error, error) << "seat " << seat << " action " << kadi::compact(act);
	EXPECT_TRUE(r.events.empty()) << kadi::compact(r.events);
	EXPECT_EQ(r.state.to_dict(), before);
	EXPECT_EQ(state.to_dict(), before);
}

inline std::vector<std::string> types(const Json& events) { return TableFixture::event_types(events); }

inline bool has(const Json& events, std::string_view type) { return TableFixture::has_event(events, type); }

inline Json find(const Json& events, std::string_view type) { return TableFixture::find_event(events, type); }

// Counts every event of the type, for tests where a repeated event matters and has would not tell
// one from two.
inline int count_of(const Json& events, std::string_view type) {
	int n = 0;
	for (const Json& e : events) {
		n += kadi::json_string(kadi::member(e, kadi::Events::KEY_TYPE)) == type ? 1 : 0;
	}
	return n;
}

inline Json json_codes(const Codes& codes) {
	Json out = Json::array();
	for (const auto& c : codes) {
		out.push_back(c);
	}
	return out;
}

inline Json json_ints(std::initializer_list<int> values) {
	Json out = Json::array();
	for (int v : values) {
		out.push_back(v);
	}
	return out;
}

// Every number turned into its floating form, as some JSON readers hand numbers back.
inline Json with_float_numbers(const Json& value) {
	// Whole numbers change too: 3 becomes 3.0. A double holds whole numbers exactly up to 2^53, so
	// larger ones may lose their last digits.
	if (value.is_number()) {
		return Json(value.get<double>());
	}
	// Arrays and objects are rebuilt at every depth with their order and keys kept; strings,
	// booleans and null come back as they are.
	if (value.is_array()) {
		Json out = Json::array();
		for (const Json& v : value) {
			out.push_back(with_float_numbers(v));
		}
		return out;
	}
	if (value.is_object()) {
		Json out = Json::object();
		for (auto it = value.begin(); it != value.end(); ++it) {
			out[it.key()] = with_float_numbers(it.value());
		}
		return out;
	}
	return value;
}

// Lists the keys in the object's own iteration order, which lets tests check the order of fields
// as well as their names. The value must be an object, since array elements have no keys.
inline std::vector<std::string> keys_of(const Json& object) {
	std::vector<std::string> out;
	for (auto it = object.begin(); it != object.end(); ++it) {
		out.push_back(it.key());
	}
	return out;
}

}  // namespace kadi_test
