#pragma once
// The bluff cadence: a bluff is a Kadi call in the seat's own declare window when that window is
// not a real Kadi (the engine opened it at a bluff moment). After a seat's own false call at least
// CADENCE_ROUNDS deals must pass before it may bluff again. Every bot and the table screen's local
// seat keep such a counter: it starts at CADENCE_ROUNDS, grows by one per observed deal and drops
// to 0 on the keeper's own false call.
#include "platform/json.h"

namespace kadi {

class Bluff {
public:
	static constexpr int CADENCE_ROUNDS = 5;

	// The view's "on_kadi" (true when absent): an open window of this seat is a real Kadi.
	static bool is_real(const Json& view);
	// The seat's own window is open ("declare_pending" equals "seat"), it is not a real Kadi, and
	// rounds_since is at least CADENCE_ROUNDS. A view lacking either seat key never qualifies.
	static bool available(const Json& view, int rounds_since);
	// The same from the view's facts: the open window's seat (-1 for none), the own seat and the
	// view's "on_kadi".
	static bool available(int declare_pending, int seat, bool on_kadi, int rounds_since) {
		return declare_pending >= 0 && declare_pending == seat && !on_kadi && rounds_since >= CADENCE_ROUNDS;
	}
};

}  // namespace kadi
