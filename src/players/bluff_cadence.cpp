/*
 * Reads the declare window, the seat and the Kadi flag from a JSON view to tell whether that seat
 * may make a false call now.
 */
#include "players/bluff_cadence.h"

#include "engine/game_state.h"

namespace kadi {

bool Bluff::is_real(const Json& view) { return json_bool(member(view, state_keys::ON_KADI), true); }

bool Bluff::available(const Json& view, int rounds_since) {
	const Json& pending = member(view, state_keys::DECLARE_PENDING);
	const Json& seat = member(view, state_keys::SEAT);
	if (!is_integral(pending) || !is_integral(seat)) {
		return false;
	}
	const std::int64_t window_seat = json_int(pending, -1);
	// A negative pending seat means no window.
	if (window_seat < 0 || window_seat != json_int(seat, -2)) {
		return false;
	}
	return !is_real(view) && rounds_since >= CADENCE_ROUNDS;
}

}  // namespace kadi
