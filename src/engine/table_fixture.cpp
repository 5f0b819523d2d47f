/*
 * Builds round states from written card codes, along with play actions and lookups in event lists.
 * A position starts from the rules, which get two switches turned off before the state is
 * constructed, and then receives its hands, top card and fixed draw pile. The with_ functions turn
 * a switch on again afterwards and return the same state, so calls can be chained.
 */
#include "engine/table_fixture.h"

namespace kadi {

namespace {

void fill_hand(CardList& hand, const std::vector<std::string>& codes) {
	for (const auto& code : codes) {
		// A card that would overflow the hand is dropped just like an unreadable code, so a staged
		// hand can end up shorter than its list.
		if (const auto card = parse_card(code); card && !hand.full()) {
			hand.push_back(*card);
		}
	}
}

}  // namespace

std::vector<Card> TableFixture::filler() {
	std::vector<Card> out;
	for (std::string_view code : FILLER) {
		out.push_back(*parse_card(code));
	}
	return out;
}

GameState TableFixture::build(const std::vector<std::vector<std::string>>& hands, std::string_view top,
                              HouseRules* rules) {
	HouseRules local;
	// A reference, so the two switches below are written straight into the caller's rules when a
	// pointer was given.
	HouseRules& used = rules != nullptr ? *rules : local;
	used.kadi_declare_window = false;
	used.pick_and_play = false;
	GameState state(static_cast<int>(hands.size()), used, 1);
	// The state is sized from the full list of hands, but those past MAX_SEATS are not dealt.
	for (std::size_t seat = 0; seat < hands.size() && seat < MAX_SEATS; ++seat) {
		fill_hand(state.hands[seat], hands[seat]);
	}
	if (const auto card = parse_card(top)) {
		state.discard_pile.push_back(*card);
	}
	for (Card c : filler()) {
		state.draw_pile.push_back(c);
	}
	return state;
}

GameState TableFixture::build(const std::vector<std::vector<std::string>>& hands, std::string_view top,
                              const HouseRules& rules) {
	// The other overload writes to the rules it is given, so it gets a copy and the caller's stay
	// as they were.
	HouseRules copy = rules;
	return build(hands, top, &copy);
}

Json TableFixture::play(const std::vector<std::string>& cards, const Json& extra) {
	Json action = Json::object();
	action["type"] = "play";
	Json list = Json::array();
	for (const auto& code : cards) {
		list.push_back(code);
	}
	action["cards"] = std::move(list);
	if (extra.is_object()) {
		// Extra keys are merged last and win: an extra "cards" entry replaces the list built
		// above.
		for (auto it = extra.begin(); it != extra.end(); ++it) {
			action[it.key()] = it.value();
		}
	}
	return action;
}

bool TableFixture::has_event(const Json& events, std::string_view type) { return !find_event(events, type).empty(); }

Json TableFixture::find_event(const Json& events, std::string_view type) {
	if (events.is_array()) {
		for (const Json& e : events) {
			if (member(e, Events::KEY_TYPE).is_string() && member(e, Events::KEY_TYPE).get<std::string>() == type) {
				return e;
			}
		}
	}
	// The empty object means no match. has_event relies on this: a matching event holds at least
	// its type, so it cannot be empty.
	return Json::object();
}

std::vector<std::string> TableFixture::event_types(const Json& events) {
	std::vector<std::string> out;
	if (events.is_array()) {
		for (const Json& e : events) {
			out.push_back(json_string(member(e, Events::KEY_TYPE)));
		}
	}
	return out;
}

GameState& TableFixture::with_window(GameState& state) {
	HouseRules rules = state.rules();
	rules.kadi_declare_window = true;
	state.set_rules(rules);
	return state;
}

GameState& TableFixture::with_pick_and_play(GameState& state) {
	HouseRules rules = state.rules();
	rules.pick_and_play = true;
	state.set_rules(rules);
	return state;
}

}  // namespace kadi
