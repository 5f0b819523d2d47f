// The hand-over: pending only when written, taken once, and the taken roster a copy.
#include <gtest/gtest.h>

#include "game/table/launch.h"
#include "net/loopback_transport.h"
#include "net/net_link.h"
#include "table_test_support.h"

namespace kadi {
namespace {

TEST(LaunchTest, AtRestNothingIsPending) {
	Launch::reset();
	EXPECT_FALSE(Launch::pending());
	const Launch::Handover taken = Launch::consume();
	EXPECT_EQ(taken.mode, Launch::Mode::LOCAL);
	EXPECT_EQ(taken.seed, 0);
	EXPECT_EQ(taken.seat, 0);
	EXPECT_EQ(taken.roster, Json::array());
	EXPECT_EQ(taken.link, nullptr);
}

TEST(LaunchTest, AWrittenHandOverIsTakenOnceAndItsRosterIsACopy) {
	Launch::mode = Launch::Mode::CLIENT;
	Launch::game_seed = 77;
	Launch::seat = 2;
	Launch::roster = Json::parse(R"([{"name": "Ana", "kind": "human"}])");
	ASSERT_TRUE(Launch::pending());

	Launch::Handover taken = Launch::consume();
	EXPECT_EQ(taken.mode, Launch::Mode::CLIENT);
	EXPECT_EQ(taken.seed, 77);
	EXPECT_EQ(taken.seat, 2);
	EXPECT_EQ(taken.roster, Json::parse(R"([{"name": "Ana", "kind": "human"}])"));
	EXPECT_FALSE(Launch::pending());
	EXPECT_EQ(Launch::seat, 0);
	EXPECT_EQ(Launch::consume().mode, Launch::Mode::LOCAL);

	taken.roster[0]["name"] = "Changed";
	Launch::mode = Launch::Mode::HOST;
	Launch::roster = Json::parse(R"([{"name": "Ben", "kind": "bot"}])");
	EXPECT_EQ(Launch::consume().roster[0]["name"], "Ben");
}

// Resting lets the link go and leaves it open (the table may own it now); clearing closes it.
TEST(LaunchTest, ResetLeavesTheLinkOpenAndClearClosesIt) {
	table_test::application();
	for (const bool clear : {false, true}) {
		auto link = std::make_shared<NetLink>();
		ASSERT_TRUE(link->host("Ana", 2, new LoopbackTransport()).ok());
		ASSERT_EQ(link->role, NetLink::Role::HOST);
		Launch::mode = Launch::Mode::HOST;
		Launch::link = link;
		if (clear) {
			Launch::clear();
		} else {
			Launch::reset();
		}
		EXPECT_FALSE(Launch::pending());
		EXPECT_EQ(Launch::link, nullptr);
		EXPECT_EQ(link->role, clear ? NetLink::Role::IDLE : NetLink::Role::HOST) << (clear ? "clear" : "reset");
		link->close();
	}
	Launch::clear();  // nothing to close: only rests
	EXPECT_FALSE(Launch::pending());
}

}  // namespace
}  // namespace kadi
