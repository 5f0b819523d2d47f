#include "platform/rng.h"

#include <array>

namespace kadi {

namespace {

constexpr std::uint64_t GOLDEN_GAMMA = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t SEED_SALT = 0xd1b54a32d192ed03ULL;

constexpr std::uint64_t mix64(std::uint64_t z) {
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
	return z ^ (z >> 31);
}

// draw % span. Short spans (shuffles, picks among a few moves) take the remainder by multiplying
// with a kept reciprocal instead of dividing: with c = ceil(2^128 / d), the remainder of any
// 64-bit n by d is the high word of ((c * n) mod 2^128) * d, exactly.
constexpr std::uint64_t SHORT_SPANS = 256;
using Wide = unsigned __int128;
constexpr std::array<Wide, SHORT_SPANS + 1> RECIPROCALS = [] {
	std::array<Wide, SHORT_SPANS + 1> table{};
	for (std::uint64_t d = 2; d <= SHORT_SPANS; ++d) {
		table[d] = ~Wide{0} / d + 1;
	}
	return table;
}();

std::uint64_t remainder(std::uint64_t n, std::uint64_t span) {
	if (span > SHORT_SPANS || span < 2) [[unlikely]] {
		return n % span;
	}
	const Wide low = RECIPROCALS[span] * n;
	const Wide bottom = (low & UINT64_MAX) * Wide{span} >> 64;
	const Wide top = (low >> 64) * Wide{span};
	return static_cast<std::uint64_t>((bottom + top) >> 64);
}

}  // namespace

std::uint64_t Rng::next_u64() {
	// Mixing the seed first keeps neighbouring seeds' streams apart.
	const std::uint64_t base = mix64(static_cast<std::uint64_t>(_seed) * SEED_SALT + GOLDEN_GAMMA);
	const std::uint64_t n = static_cast<std::uint64_t>(_position) + 1;
	++_position;
	return mix64(base + n * GOLDEN_GAMMA);
}

std::int64_t Rng::range(std::int64_t lo, std::int64_t hi) {
	if (hi <= lo) {
		return lo;
	}
	const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
	if (span == 0) {  // the whole 64-bit range
		return static_cast<std::int64_t>(next_u64());
	}
	// Rejection keeps every value equally likely; the bound is fixed, so the stream is too. The
	// bound, UINT64_MAX - (UINT64_MAX % span), lies above UINT64_MAX - span, so only a draw past
	// that can meet it and the division that finds it is made for those draws alone.
	std::uint64_t draw = next_u64();
	if (draw > UINT64_MAX - span) [[unlikely]] {
		const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
		while (draw >= limit) {
			draw = next_u64();
		}
	}
	return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + remainder(draw, span));
}

double Rng::real() {
	return static_cast<double>(next_u64() >> 11) * 0x1.0p-53;
}

}  // namespace kadi
