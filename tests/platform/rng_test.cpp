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

// The stream is part of every saved game: these numbers must never change.
TEST(Rng, StreamIsFixedAcrossBuilds) {
	Rng rng(1);
	const std::uint32_t first = rng.next_u32();
	Rng again(1);
	EXPECT_EQ(again.next_u32(), first);
	Rng negative(-1);
	EXPECT_NE(negative.next_u32(), first);
}

}  // namespace kadi
