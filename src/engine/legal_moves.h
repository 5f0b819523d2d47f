#pragma once
// Legal moves: whether a card may start a play, whether a sequence may be played as one move, and
// the moves a seat is offered, in their fixed order (the order is observable: bots, the table, the
// host's gate and captures all rely on it).
#include <span>
#include <string_view>

#include "engine/game_state.h"
#include "engine/moves.h"

namespace kadi {

class LegalMoves {
public:
	static constexpr std::string_view PLAY = "play";
	static constexpr std::string_view DRAW = "draw";
	static constexpr std::string_view ACCEPT_SKIP = "accept_skip";
	static constexpr std::string_view CALL_KADI = "call_kadi";
	static constexpr std::string_view CATCH = "catch";
	static constexpr std::string_view PASS = "pass";

	static bool can_open(const GameState& state, Card card);
	static bool can_play_sequence(const GameState& state, int player, std::span<const Card> cards);
	// Clears out and fills it with the seat's offered moves; empty when the seat may not act.
	static void enumerate(const GameState& state, int player, MoveList& out);

	// Text forms for callers at the edges.
	static bool can_open(const GameState& state, std::string_view code);
	static bool can_play_sequence(const GameState& state, int player, const Json& cards);
	static Json enumerate(const GameState& state, int player);

	static bool can_follow(Card prev, Card next);
	// Whether a play of these cards (not empty) may be the one that empties a hand, as its closer
	// decides; the Kadi call that strict tables also ask for is not looked at.
	static bool may_empty_hand(const HouseRules& rules, std::span<const Card> cards);
};

}  // namespace kadi
