#pragma once
// The host's gate for actions. Only the host holds the round and runs the engine; a guest says what
// it wants to do. admit decides whether an "action" message may be applied: the seat comes from the
// envelope's seat token alone (never from anything inside the action), the sender must have seen
// the host's latest events, it must be that seat's turn, and the action must be exactly one of the
// moves the engine offers that seat, optionally refined by the demand of an Ace play. It changes
// nothing.
//
// The checks run in a fixed order and the first that fails names the reason, so a stale sender
// hears "stale" even when it is not its turn, and a foreign key is judged after the turn.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/game_state.h"
#include "engine/moves.h"
#include "net/net_protocol.h"
#include "platform/json.h"

namespace kadi {

// The seat tokens a host has issued, each to its seat.
using TokenSeats = std::map<std::string, int, std::less<>>;

// ok with the seat and the action as sent; or a refusal with one of the reject reasons and the
// token's seat (-1 when the message did not parse or the token is unknown).
struct Verdict {
	bool ok = false;
	int seat = -1;
	Json action = Json::object();
	std::string reason;
};

class NetAuthority {
public:
	// Keys a chooser may add to an offered move: the demand of an Ace play.
	static constexpr std::array<std::string_view, 2> REFINEMENTS = {action_keys::DEMAND_SUIT, action_keys::DEMAND_CARD};

	// The seat that may act now: nobody (-1) without a state or once the round is over; in a catch
	// window the first catch candidate (turn order decides who may catch); else the current seat.
	static int actor_of(const GameState* state);
	// state is null before the first deal. cursor is the host's: the newest event it published.
	static Verdict admit(const GameState* state, const TokenSeats& seats_by_token, const ParsedMessage& message,
	                     std::int64_t cursor);
	// Whether the action is one of the moves offered to the seat: only the four action keys, the
	// same type and cards as an enumerated move, and well-formed refinements.
	static bool is_offered(const GameState& state, int seat, const Json& action);
};

}  // namespace kadi
