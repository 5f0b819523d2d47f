#pragma once
// The only writer of a round: new_round deals, apply_action applies one seat's action to a copy of
// a state and returns it with the events it caused. A refused action returns the state it was given
// untouched, no events and the refusal's text. Everything is deterministic: all randomness comes
// from the state's own generator.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/moves.h"

namespace kadi {

enum class Refusal : std::uint8_t {
	NONE,
	ROUND_OVER,         // "the round is over"
	CATCH_ONLY,         // "only a catch or a pass is legal right now"
	NOT_CATCH_TURN,     // "not the turn of this player to catch"
	NOT_TURN,           // "not the turn of this player"
	WINDOW_OPEN,        // "shout or wave it away first"
	UNKNOWN_ACTION,     // "unknown action: " and the type
	ILLEGAL_MOVE,       // "illegal move"
	JACK_PENDING,       // "a pending Jack must be chained or accepted"
	NO_JACK,            // "no Jack to accept"
	ALREADY_CALLED,     // "already called"
	NOTHING_TO_CALL,    // "nothing left to call on"
	BAD_DEMAND_SUIT,    // "a demanded suit must be one of S, H, D, C"
	BAD_DEMAND_CARD,    // "a demanded card must be a card code"
};
// The refusal's text; for UNKNOWN_ACTION the action's type is appended.
std::string refusal_text(Refusal refusal, std::string_view action_type = {});

class KadiEngine {
public:
	// The typed outcome of one step.
	struct Step {
		Refusal refusal = Refusal::NONE;
		bool ok() const { return refusal == Refusal::NONE; }
	};

	// The outcome of one step in dictionary form, for callers at the edges.
	struct Result {
		GameState state;
		Json events = Json::array();
		bool ok = true;
		std::string error;
	};

	// Typed road: out receives the new state (a copy of previous on refusal), events are appended.
	static void new_round(GameState& out, EventList& events, int player_count, const HouseRules& rules,
	                      std::int64_t game_seed = 0, std::int64_t start_seq = 0,
	                      std::span<const bool> eliminated = {});
	static void new_round(GameState& out, EventList& events, int player_count,
	                      std::shared_ptr<const HouseRules> rules, std::int64_t game_seed = 0,
	                      std::int64_t start_seq = 0, std::span<const bool> eliminated = {});
	static Step apply(const GameState& previous, GameState& out, int player, const Move& move, EventList& events);
	// The same for a move taken from LegalMoves::enumerate(previous, player) (its type and cards; an
	// Ace play may carry any demand): a play skips the test of its cards, which the listing made.
	// Anything else is the caller's fault and is not caught.
	static Step apply_listed(const GameState& previous, GameState& out, int player, const Move& move,
	                         EventList& events);

	// Dictionary road.
	static Result new_round(int player_count, const HouseRules& rules = HouseRules{}, std::int64_t game_seed = 0,
	                        std::int64_t start_seq = 0, std::span<const bool> eliminated = {});
	static Result apply_action(const GameState& previous, int player, const Json& action);

	// Whether a seat is one play from going out (or holds a finish).
	static bool on_kadi(const GameState& state, int player);
};

}  // namespace kadi
