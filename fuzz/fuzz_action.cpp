// Action dictionaries of any shape from any seat, put to a dealt round and to a few later states.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	const auto json = kadi::fuzz::parse(data, size);
	if (!json) {
		return 0;
	}
	kadi::GameState state = kadi::KadiEngine::new_round(3, kadi::HouseRules{}, 7).state;
	for (int round = 0; round < 8; ++round) {
		const kadi::Json before = state.to_dict();
		for (int seat = -1; seat <= state.player_count(); ++seat) {
			const auto result = kadi::KadiEngine::apply_action(state, seat, *json);
			if (!result.ok && result.state.to_dict() != before) {
				__builtin_trap();  // a refusal must change nothing
			}
			if (result.ok) {
				kadi::fuzz::exercise(result.state, 2);
			}
		}
		kadi::MoveList moves;
		kadi::LegalMoves::enumerate(state, state.current, moves);
		if (moves.empty()) {
			break;
		}
		state = kadi::KadiEngine::apply_action(state, state.current, kadi::move_to_json(moves[0])).state;
	}
	return 0;
}
