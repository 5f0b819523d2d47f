// A round state's dictionary form from outside (a network peer, a capture, a saved game).
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	const auto json = kadi::fuzz::parse(data, size);
	if (!json) {
		return 0;
	}
	std::string error;
	const auto state = kadi::GameState::from_dict(*json, &error);
	if (state) {
		kadi::fuzz::exercise(*state, 12, false);
	}
	return 0;
}
