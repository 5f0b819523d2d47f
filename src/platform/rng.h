#pragma once
// The seeded random generator: one seed gives one stream on every compiler and standard library.
//
// It is counter based: draw number n of seed s is a SplitMix64 finalisation of (s, n). The whole
// position is therefore the one integer n (the count of 64-bit draws so far), which a state saves
// and restores exactly; it stays far below 2^53, so it survives a JSON reader that hands numbers
// back as reals. Ranges and reals are computed here, never by std distributions. The seed's own
// mixing is kept from seeding on, so a draw costs one finalisation.
#include <array>
#include <cstdint>

namespace kadi {

class Rng {
public:
	Rng() = default;
	explicit Rng(std::int64_t seed) { set_seed(seed); }

	// Seeding also rewinds the stream to its start.
	void set_seed(std::int64_t seed) {
		_seed = seed;
		_point = base_of(seed);
		_position = 0;
	}
	std::int64_t seed() const { return _seed; }

	std::int64_t position() const { return _position; }
	void set_position(std::int64_t position) {
		_position = position < 0 ? 0 : position;
		_point = base_of(_seed) + static_cast<std::uint64_t>(_position) * GOLDEN_GAMMA;
	}

	std::uint64_t next_u64() {
		++_position;
		_point += GOLDEN_GAMMA;
		return mix64(_point);
	}
	std::uint32_t next_u32() { return static_cast<std::uint32_t>(next_u64() >> 32); }
	// Uniform integer in [lo, hi], both inclusive; returns lo when hi < lo. A span of up to
	// SHORT_SPANS values (shuffles, picks among a few moves) is drawn here, inline.
	std::int64_t range(std::int64_t lo, std::int64_t hi) {
		const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
		if (hi > lo && span - 2 <= SHORT_SPANS - 2) [[likely]] {
			// Only a draw past UINT64_MAX - span can meet the rejection bound (see range_from).
			const std::uint64_t draw = next_u64();
			if (draw <= UINT64_MAX - span) [[likely]] {
				return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + short_remainder(draw, span));
			}
			return range_from(lo, span, draw);
		}
		if (hi <= lo) {
			return lo;  // one value (a pick among one move): nothing is drawn
		}
		return wide_range(lo, hi);
	}
	// Uniform real in [0, 1).
	double real();
	// Uniform real in [lo, hi].
	double real_range(double lo, double hi) { return lo + (hi - lo) * real(); }

	bool operator==(const Rng&) const = default;

	static constexpr std::uint64_t SHORT_SPANS = 256;

private:
	// draw % span for a span in [2, SHORT_SPANS], by multiplying with a kept reciprocal instead of
	// dividing: with c = ceil(2^128 / d), the remainder of any 64-bit n by d is the high word of
	// ((c * n) mod 2^128) * d, exactly.
	using Wide = unsigned __int128;
	static const std::array<Wide, SHORT_SPANS + 1> RECIPROCALS;
	static std::uint64_t short_remainder(std::uint64_t n, std::uint64_t span) {
		const Wide low = RECIPROCALS[span] * n;
		const Wide bottom = (low & UINT64_MAX) * Wide{span} >> 64;
		const Wide top = (low >> 64) * Wide{span};
		return static_cast<std::uint64_t>((bottom + top) >> 64);
	}
	// The rest of range: a first draw that may be rejected, and spans past the short ones.
	std::int64_t range_from(std::int64_t lo, std::uint64_t span, std::uint64_t draw);
	std::int64_t wide_range(std::int64_t lo, std::int64_t hi);

	static constexpr std::uint64_t GOLDEN_GAMMA = 0x9e3779b97f4a7c15ULL;
	static constexpr std::uint64_t SEED_SALT = 0xd1b54a32d192ed03ULL;
	static constexpr std::uint64_t mix64(std::uint64_t z) {
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
		return z ^ (z >> 31);
	}
	// Mixing the seed first keeps neighbouring seeds' streams apart.
	static constexpr std::uint64_t base_of(std::int64_t seed) {
		return mix64(static_cast<std::uint64_t>(seed) * SEED_SALT + GOLDEN_GAMMA);
	}

	std::int64_t _seed = 0;
	// The point the stream has reached, base_of(_seed) + _position * GOLDEN_GAMMA (mod 2^64), kept so
	// a draw adds to it instead of multiplying.
	std::uint64_t _point = base_of(0);
	std::int64_t _position = 0;
};

}  // namespace kadi
