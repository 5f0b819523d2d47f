#include "game/table/launch.h"

#include "net/net_link.h"

namespace kadi {

Launch::Handover Launch::consume() {
	Handover out;
	out.mode = mode;
	out.seed = game_seed;
	out.seat = seat;
	// Json copies deeply: nothing of the taken roster stays shared with later hand-overs.
	out.roster = roster.is_array() ? roster : Json::array();
	out.link = link;
	reset();
	return out;
}

void Launch::clear() {
	if (link) {
		link->close();
	}
	reset();
}

void Launch::reset() {
	mode = Mode::LOCAL;
	game_seed = 0;
	seat = 0;
	roster = Json::array();
	link.reset();
}

}  // namespace kadi
