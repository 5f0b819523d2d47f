#pragma once
// The hand-over from the lobby to the table screen. Changing screens throws the lobby away, so what
// a networked table needs to start (how it runs, the first round's seed, the own seat, the seats
// and the open link) waits here in static fields until the table takes it, once: taking it also
// empties it, so the next table starts clean. A local table uses no hand-over.
#include <cstdint>
#include <memory>

#include "platform/json.h"

namespace kadi {

class NetLink;

class Launch {
public:
	enum class Mode : int { LOCAL = 0, HOST = 1, CLIENT = 2 };

	struct Handover {
		Mode mode = Mode::LOCAL;
		std::int64_t seed = 0;
		int seat = 0;
		Json roster = Json::array();  // {"name", "kind"} per seat, a copy
		std::shared_ptr<NetLink> link;  // the same link: the table owns it from now on
	};

	// Written by the lobby, in this order, before it changes screens.
	static inline Mode mode = Mode::LOCAL;
	static inline std::int64_t game_seed = 0;
	static inline int seat = 0;
	static inline Json roster = Json::array();
	static inline std::shared_ptr<NetLink> link;

	// A hand-over waits exactly when the mode is not LOCAL.
	static bool pending() { return mode != Mode::LOCAL; }
	// What was handed over (mode LOCAL, seed 0, seat 0, no roster, no link when nothing was), and
	// the hand-over back at rest.
	static Handover consume();
	// At rest again; the link is only let go, not closed.
	static void reset();
	// Discards a hand-over that will not be taken: closes its link (when there is one), then rests.
	static void clear();
};

}  // namespace kadi
