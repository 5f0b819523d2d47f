#pragma once
// The seeded random generator: one seed gives one stream on every compiler and standard library.
//
// It is counter based: draw number n of seed s is a SplitMix64 finalisation of (s, n). The whole
// position is therefore the one integer n (the count of 64-bit draws so far), which a state saves
// and restores exactly; it stays far below 2^53, so it survives a JSON reader that hands numbers
// back as reals. Ranges and reals are computed here, never by std distributions.
#include <cstdint>

namespace kadi {

class Rng {
public:
	Rng() = default;
	explicit Rng(std::int64_t seed) { set_seed(seed); }

	// Seeding also rewinds the stream to its start.
	void set_seed(std::int64_t seed) {
		_seed = seed;
		_position = 0;
	}
	std::int64_t seed() const { return _seed; }

	std::int64_t position() const { return _position; }
	void set_position(std::int64_t position) { _position = position < 0 ? 0 : position; }

	std::uint64_t next_u64();
	std::uint32_t next_u32() { return static_cast<std::uint32_t>(next_u64() >> 32); }
	// Uniform integer in [lo, hi], both inclusive; returns lo when hi < lo.
	std::int64_t range(std::int64_t lo, std::int64_t hi);
	// Uniform real in [0, 1).
	double real();
	// Uniform real in [lo, hi].
	double real_range(double lo, double hi) { return lo + (hi - lo) * real(); }

	bool operator==(const Rng&) const = default;

private:
	std::int64_t _seed = 0;
	std::int64_t _position = 0;
};

}  // namespace kadi
