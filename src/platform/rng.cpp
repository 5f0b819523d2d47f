#include "platform/rng.h"

namespace kadi {

// Set at compile time, so a range drawn by any static initialiser already finds it.
constinit const std::array<Rng::Wide, Rng::SHORT_SPANS + 1> Rng::RECIPROCALS = [] {
	std::array<Wide, SHORT_SPANS + 1> table{};
	for (std::uint64_t d = 2; d <= SHORT_SPANS; ++d) {
		table[d] = ~Wide{0} / d + 1;
	}
	return table;
}();

std::int64_t Rng::range_from(std::int64_t lo, std::uint64_t span, std::uint64_t draw) {
	// Rejection keeps every value equally likely; the bound is fixed, so the stream is too. The
	// bound, UINT64_MAX - (UINT64_MAX % span), lies above UINT64_MAX - span, so only a draw past
	// that can meet it and the division that finds it is made for those draws alone.
	if (draw > UINT64_MAX - span) {
		const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
		while (draw >= limit) {
			draw = next_u64();
		}
	}
	const std::uint64_t rest = span <= SHORT_SPANS ? short_remainder(draw, span) : draw % span;
	return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + rest);
}

std::int64_t Rng::wide_range(std::int64_t lo, std::int64_t hi) {
	if (hi <= lo) {
		return lo;
	}
	const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
	if (span == 0) {  // the whole 64-bit range
		return static_cast<std::int64_t>(next_u64());
	}
	return range_from(lo, span, next_u64());
}

double Rng::real() {
	return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

}  // namespace kadi
