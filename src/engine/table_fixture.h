#pragma once
// Staging positions by hand for developer tools and tests: hands and a top card in, a round state
// out, ready for the engine; plus small helpers for plays and event lists.
#include <string_view>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "platform/json.h"

namespace kadi {

class TableFixture {
public:
	// The draw pile of every built position; the last entry is drawn first.
	static constexpr std::string_view FILLER[8] = {"6C", "6D", "6H", "6S", "9C", "9S", "TC", "TD"};

	// Hands as lists of codes, the top card's code ("" for none). The declare window and
	// pick-and-play are switched off: in *rules when given (the caller sees them off afterwards),
	// else in fresh defaults. Unknown codes are skipped.
	static GameState build(const std::vector<std::vector<std::string>>& hands, std::string_view top,
	                       HouseRules* rules = nullptr);
	static GameState build(const std::vector<std::vector<std::string>>& hands, std::string_view top,
	                       const HouseRules& rules);
	static Json play(const std::vector<std::string>& cards, const Json& extra = Json::object());
	static bool has_event(const Json& events, std::string_view type);
	static Json find_event(const Json& events, std::string_view type);
	static std::vector<std::string> event_types(const Json& events);
	// Switch one rule back on for this state alone (earlier clones keep theirs).
	static GameState& with_window(GameState& state);
	static GameState& with_pick_and_play(GameState& state);
	static std::vector<Card> filler();
};

}  // namespace kadi
