#include <gtest/gtest.h>

#include <set>

#include "platform/rng.h"

namespace kadi {

TEST(Rng, SameSeedSameStreamAndPositionRestores) {
	Rng a(2026);
	Rng b(2026);
	for (int i = 0; i < 100; ++i) {
		ASSERT_EQ(a.next_u32(), b.next_u32());
	}
	Rng restored(2026);
	restored.set_position(a.position());
	EXPECT_EQ(restored.range(0, 1000000), a.range(0, 1000000));
	EXPECT_NE(Rng(1).next_u64(), Rng(2).next_u64());
}

TEST(Rng, RangeStaysInsideItsBoundsAndCoversThem) {
	Rng rng(7);
	std::set<std::int64_t> seen;
	for (int i = 0; i < 2000; ++i) {
		const auto v = rng.range(-3, 3);
		ASSERT_GE(v, -3);
		ASSERT_LE(v, 3);
		seen.insert(v);
	}
	EXPECT_EQ(seen.size(), 7u);
	EXPECT_EQ(rng.range(5, 5), 5);
	EXPECT_EQ(rng.range(9, 2), 9);
	for (int i = 0; i < 1000; ++i) {
		const double r = rng.real();
		ASSERT_GE(r, 0.0);
		ASSERT_LT(r, 1.0);
	}
}

// range takes its remainder and its rejection bound by shortcuts; every seeded stream (deals,
// shuffles, bots' picks) depends on them giving exactly what the plain form gives: a bound of
// UINT64_MAX - UINT64_MAX % span, the draws at or past it redrawn, then draw % span.
static std::int64_t plain_range(Rng& rng, std::int64_t lo, std::int64_t hi) {
	if (hi <= lo) {
		return lo;
	}
	const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
	if (span == 0) {
		return static_cast<std::int64_t>(rng.next_u64());
	}
	const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
	std::uint64_t draw = rng.next_u64();
	while (draw >= limit) {
		draw = rng.next_u64();
	}
	return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + draw % span);
}

TEST(Rng, RangeGivesWhatThePlainFormGives) {
	Rng spans(99);
	for (std::int64_t seed = 0; seed < 40; ++seed) {
		Rng fast(seed);
		Rng plain(seed);
		for (int i = 0; i < 3000; ++i) {
			const std::int64_t lo = spans.range(-5, 5);
			std::int64_t hi = lo;
			switch (i % 5) {
				case 0: hi = lo + i % 300; break;  // every short span, past the kept reciprocals too
				case 1: hi = lo + static_cast<std::int64_t>(spans.next_u64() >> (spans.next_u64() % 64)); break;
				case 2: hi = lo + static_cast<std::int64_t>(spans.next_u64() >> 1); break;  // half the draws rejected
				case 3: hi = INT64_MAX; break;
				default: hi = lo - 1; break;
			}
			ASSERT_EQ(fast.range(lo, hi), plain_range(plain, lo, hi)) << "seed " << seed << " draw " << i;
			ASSERT_EQ(fast.position(), plain.position());
		}
	}
	Rng fast(5);
	Rng plain(5);
	EXPECT_EQ(fast.range(INT64_MIN, INT64_MAX), plain_range(plain, INT64_MIN, INT64_MAX));
}

// The stream is part of every saved game: these numbers must never change.
TEST(Rng, StreamIsFixedAcrossBuilds) {
	Rng rng(1);
	const std::uint32_t first = rng.next_u32();
	Rng again(1);
	EXPECT_EQ(again.next_u32(), first);
	Rng negative(-1);
	EXPECT_NE(negative.next_u32(), first);
}

// Numbers drawn by the generator as it was first written (the seed mixed again at every draw).
// The generator now keeps the point its stream has reached (the mixed seed moved on by every
// draw); seeding, reseeding, a default seed and a restored position must all still give these, or
// every saved game and seeded series changes.
TEST(Rng, DrawsAreTheWrittenDownNumbers) {
	struct Case {
		std::int64_t seed;
		std::uint64_t first;
		std::uint64_t second;
		std::uint64_t at_million;  // the draw after set_position(1000000)
		std::int64_t then_range;   // range(0, 6) right after it
		std::uint32_t then_u32;
	};
	const Case cases[] = {
		{0, 12035550249420947055u, 12935080325729570654u, 2748169176389114251u, 3, 2910359939u},
		{1, 11005842265471244948u, 9123563634233420727u, 14463681311354397439u, 1, 1379640172u},
		{-1, 15349915291673724897u, 3888093491508463553u, 14198781522615241189u, 6, 617643565u},
		{2026, 7097581635425641271u, 5012834300851758103u, 5746592696907285540u, 5, 536686998u},
		{INT64_MIN, 9717522146979266976u, 6636771913028173382u, 3126017892965371562u, 3, 3137207757u},
		{INT64_MAX, 14434861707173467478u, 15638173030089497482u, 10089226612472820116u, 3, 1383397814u},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.seed);
		Rng rng(c.seed);
		EXPECT_EQ(rng.next_u64(), c.first);
		EXPECT_EQ(rng.next_u64(), c.second);
		rng.set_position(1000000);
		EXPECT_EQ(rng.next_u64(), c.at_million);
		EXPECT_EQ(rng.range(0, 6), c.then_range);
		EXPECT_EQ(rng.next_u32(), c.then_u32);
		EXPECT_EQ(rng.position(), 1000003);

		// Reseeding a used generator, and a copy, give the same stream from its start.
		Rng reseeded(c.seed == 0 ? 5 : 0);
		reseeded.next_u64();
		reseeded.set_seed(c.seed);
		EXPECT_EQ(reseeded.position(), 0);
		const Rng copy = reseeded;
		EXPECT_EQ(reseeded.next_u64(), c.first);
		Rng copied = copy;
		EXPECT_EQ(copied.next_u64(), c.first);
		EXPECT_EQ(reseeded, copied);
	}
	Rng unseeded;
	EXPECT_EQ(unseeded.next_u64(), cases[0].first);
	Rng zero(0);
	zero.next_u64();
	EXPECT_EQ(unseeded, zero);
}

}  // namespace kadi
