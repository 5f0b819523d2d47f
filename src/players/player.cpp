/*
 * Fallback behaviour of a seat: unless overridden, a player takes the first offered move and
 * ignores events.
 */
#include "players/player.h"

namespace kadi {

Json Player::choose_action(const Json&, const Json& legal_moves) {
	if (legal_moves.is_array() && !legal_moves.empty()) {
		return legal_moves.front();
	}
	return Json::object();
}

void Player::observe_events(const Json&) {}

bool Player::is_interactive() const { return false; }

bool Player::choose_move(const GameState&, int, const MoveList&, ParsedAction&) { return false; }

// The typed batch is dropped here, so events_json must be filled for players relying on this.
void Player::observe(const EventList&, const Json& events_json) { observe_events(events_json); }

bool Human::is_interactive() const { return true; }

// Without this override the base would play the first legal move for the remote person.
Json NetworkPeer::choose_action(const Json&, const Json&) { return Json::object(); }

bool NetworkPeer::is_interactive() const { return true; }

}  // namespace kadi
