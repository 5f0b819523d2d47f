#pragma once
// Reading the fields of a table view (the engine's state as the table sees it) the same way
// everywhere: a missing or malformed field reads as "none" rather than failing.
#include <vector>

#include "engine/game_state.h"
#include "platform/json.h"

namespace kadi {

// The view's phase, or -1 when it has none.
inline int phase_of(const Json& view) { return json_int32(member(view, state_keys::PHASE), -1); }

// True once the round (or the whole match) has ended.
inline bool round_is_over(int phase) {
	return phase == static_cast<int>(Phase::ROUND_OVER) || phase == static_cast<int>(Phase::MATCH_OVER);
}

// A list of integers; a non-list reads as empty and a non-integer entry as 0, keeping the seats in
// line.
inline std::vector<int> int_list(const Json& value) {
	std::vector<int> out;
	if (value.is_array()) {
		for (const Json& entry : value) {
			out.push_back(json_int32(entry, 0));
		}
	}
	return out;
}

}  // namespace kadi
