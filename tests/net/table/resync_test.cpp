// Catch-up plans: which missed events a returning client is sent, counted by hand from buffers of
// numbered events.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/resync.h"

namespace kadi {
namespace {

// Events numbered from..to, each {"seq": n, "type": "turn_changed"}.
Json numbered(std::int64_t from, std::int64_t to) {
	// Starting from an explicit array makes a range with from > to come out as an empty list, not
	// as null.
	Json out = Json::array();
	for (std::int64_t n = from; n <= to; ++n) {
		out.push_back({{"seq", n}, {"type", "turn_changed"}});
	}
	return out;
}

// Keeps the list's order, so comparing the result with a case's sent numbers checks order as well
// as content.
std::vector<std::int64_t> seqs(const Json& events) {
	std::vector<std::int64_t> out;
	for (const Json& e : events) {
		out.push_back(e["seq"].get<std::int64_t>());
	}
	return out;
}

std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
	std::vector<std::int64_t> out;
	for (std::int64_t n = from; n <= to; ++n) {
		out.push_back(n);
	}
	return out;
}

struct PlanCase {
	const char* name;
	std::int64_t first;  // buffer holds first..last; first > last is an empty buffer
	std::int64_t last;
	std::int64_t cursor;
	bool full;
	// Empty both for a client that is up to date and for a full plan; the full flag tells the two
	// apart.
	std::vector<std::int64_t> sent;
	// Compared as whole text, numbers included, so rewording a reason in the plan breaks its case.
	const char* reason;
};

// Test lists name a case by its name.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, SendTheEventsAfterTheCursorOrNone) {
	const PlanCase c = GetParam();
	const Json buffer = c.first > c.last ? Json::array() : numbered(c.first, c.last);
	// No cap is passed, so the cases rest on the default, which they expect to be 40.
	const Json plan = Resync::plan(buffer, c.cursor);
	EXPECT_EQ(plan["full"], c.full);
	EXPECT_EQ(seqs(plan["events"]), c.sent);
	EXPECT_EQ(plan["reason"], c.reason);
	// A full plan never carries events, and a tail never holds the cursor's own event.
	if (c.full) {
		EXPECT_TRUE(plan["events"].empty());
	}
	for (const std::int64_t n : seqs(plan["events"])) {
		EXPECT_GT(n, c.cursor);
	}
}

// The cases sit on both sides of each limit. With a buffer from 10, cursor 9 still lacks only
// 10..20, eleven events, but cursor 8 also lacks 9, which is no longer held. The cap is inclusive:
// 100 - 60 = 40 events are sent, 100 - 59 = 41 are not. HugeCursor is the largest 64-bit value,
// where cursor + 1 would overflow.
INSTANTIATE_TEST_SUITE_P(
	Cases, Plans,
	::testing::Values(
		PlanCase{"ShortGap", 1, 20, 15, false, {16, 17, 18, 19, 20}, "replaying 5"},
		PlanCase{"Current", 1, 20, 20, false, {}, "already current"},
		PlanCase{"FarAhead", 1, 20, 5000, false, {}, "already current"},
		PlanCase{"JustBeforeTheBuffer", 10, 20, 9, false, range(10, 20), "replaying 11"},
		PlanCase{"BeforeTheBuffer", 10, 20, 8, true, {}, "cursor 8 predates the buffer (10)"},
		PlanCase{"LongGap", 1, 200, 10, true, {}, "190 events missed, over the 40 cap"},
		PlanCase{"ExactlyTheCap", 1, 100, 60, false, range(61, 100), "replaying 40"},
		PlanCase{"OneOverTheCap", 1, 100, 59, true, {}, "41 events missed, over the 40 cap"},
		PlanCase{"BufferFrom500", 500, 520, 4, true, {}, "cursor 4 predates the buffer (500)"},
		PlanCase{"Empty", 1, 0, 0, true, {}, "nothing buffered"},
		PlanCase{"NegativeCursor", 1, 5, -9000000000000000000LL, true, {}, "cursor -9000000000000000000 predates the buffer (1)"},
		PlanCase{"HugeCursor", 1, 5, 9223372036854775807LL, false, {}, "already current"}),
	[](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(Resync, TailsKeepBufferOrderAndCountMissingSeqAsZero) {
	Json buffer = numbered(3, 5);
	buffer.push_back({{"type", "no_seq"}});
	buffer.push_back("not an event");
	buffer.push_back({{"seq", 4}, {"type", "out_of_order"}});
	// The entries count as 3, 4, 5, 0, 0, 4, so three exceed the cursor, and the late 4 stays
	// last, unsorted.
	const Json tail = Resync::tail_after(buffer, 3);
	ASSERT_EQ(tail.size(), 3u);
	EXPECT_EQ(tail[0]["seq"], 4);
	EXPECT_EQ(tail[1]["seq"], 5);
	EXPECT_EQ(tail[2]["type"], "out_of_order");
	// Zero is above -1, so even the two entries without a number are kept.
	EXPECT_EQ(Resync::tail_after(buffer, -1).size(), 6u);
	EXPECT_TRUE(Resync::tail_after("not a list", 0).empty());
	// A mapping in place of a list is treated as an empty buffer.
	EXPECT_EQ(Resync::plan({{"seq", 1}}, 0)["reason"], "nothing buffered");
	// A smaller cap is honoured.
	EXPECT_EQ(Resync::plan(numbered(1, 10), 5, 4)["full"], true);
	// After 6 come 7..10, exactly the cap of four; after 5 come five, hence the full plan above.
	EXPECT_EQ(Resync::plan(numbered(1, 10), 6, 4)["events"].size(), 4u);
}

}  // namespace
}  // namespace kadi
