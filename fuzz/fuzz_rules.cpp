// House rules from outside (settings, captures, scenario files, a host's state message), then a
// deal under them.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	const auto json = kadi::fuzz::parse(data, size);
	if (!json) {
		return 0;
	}
	const kadi::HouseRules rules = kadi::HouseRules::from_dict(*json);
	if (kadi::HouseRules::from_dict(rules.to_dict()) != rules) {
		__builtin_trap();
	}
	for (int seats = 2; seats <= 4; ++seats) {
		const auto dealt = kadi::KadiEngine::new_round(seats, rules, static_cast<std::int64_t>(size));
		kadi::fuzz::exercise(dealt.state, 30);
	}
	return 0;
}
