#pragma once
// Shared by the fuzz targets: parse the input as JSON, and exercise a state the way every reader
// of it would.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "platform/json.h"

namespace kadi::fuzz {

inline std::optional<Json> parse(const std::uint8_t* data, std::size_t size) {
	if (data == nullptr) {
		return std::nullopt;
	}
	return parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
}

// Lists every seat's moves, views every seat, round-trips the dictionary form and plays a few of
// the offered moves: everything a state read from outside goes through. A state the engine dealt
// itself must also accept every move it lists; one read from outside may hold contradictions
// (a declare window open for a seat that has called), which are refused, never a crash.
inline void exercise(const GameState& start, int steps, bool dealt = true) {
	GameState state = start;
	const Json dict = state.to_dict();
	const auto again = GameState::from_dict(dict);
	if (!again || again->to_dict() != dict) {
		__builtin_trap();  // a state that reads back differently is a fault
	}
	MoveList moves;
	for (int step = 0; step < steps; ++step) {
		for (int seat = 0; seat < state.player_count(); ++seat) {
			(void)state.view_for(seat);
		}
		const int actor = state.phase == Phase::CATCH_WINDOW
			                  ? (state.catch_candidates.empty() ? -1 : state.catch_candidates[0])
			                  : state.current;
		if (actor < 0) {
			return;
		}
		LegalMoves::enumerate(state, actor, moves);
		if (moves.empty()) {
			return;
		}
		const Move move = moves[static_cast<std::size_t>(step) % moves.size()];
		GameState next;
		EventList events;
		if (!KadiEngine::apply(state, next, actor, move, events).ok()) {
			if (dealt) {
				__builtin_trap();  // every listed move must be accepted
			}
			return;
		}
		(void)events.to_json();
		state = next;
	}
}

}  // namespace kadi::fuzz
