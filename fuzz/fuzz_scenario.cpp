// Scenario files: staged positions and their scripted steps.
#include <sstream>

#include "dev/scenario.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	const auto json = kadi::fuzz::parse(data, size);
	if (!json) {
		return 0;
	}
	std::ostringstream err;
	auto state = kadi::Scenario::build(*json, err);
	if (!state) {
		return 0;
	}
	const kadi::Json& steps = kadi::member(*json, kadi::scenario_keys::ACTIONS);
	if (steps.is_array()) {
		for (const kadi::Json& step : steps) {
			// A step without a usable player number becomes seat -1 and is still put to the
			// engine.
			const int player = kadi::json_int32(kadi::member(step, kadi::scenario_keys::PLAYER), -1);
			const auto result = kadi::KadiEngine::apply_action(*state, player, kadi::member(step, kadi::scenario_keys::ACTION));
			// A refused step leaves the state alone, and later steps go on from there.
			if (result.ok) {
				*state = result.state;
			}
		}
	}
	// A staged position may list moves the engine refuses; false ends the run there instead of
	// trapping.
	kadi::fuzz::exercise(*state, 8, false);
	return 0;
}
