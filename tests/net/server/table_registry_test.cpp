// The registry of announced tables: one entry per code, expiry, and which tables are offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_protocol.h"
#include "net/table_registry.h"

namespace kadi {
namespace {

// Each test feeds hand-built announcements into a fresh registry and passes the time in as plain
// seconds, so ageing is checked without waiting. Results are read back through two kinds of query:
// those that count or look up every stored table, and those that see just the tables a player
// could join. The helpers keep this short: one builds a well-formed announcement that a test may
// then damage, the other reduces a listing to its codes so that order can be compared.
Json table(const std::string& code, int seats, int max = 4, bool playing = false) {
	Json t = Json::object();
	t[net_keys::CODE] = code;
	t[net_keys::HOST] = "host of " + code;
	t[net_keys::SEATS] = seats;
	t[net_keys::MAX] = max;
	t[net_keys::PLAYING] = playing;
	return t;
}

std::vector<std::string> codes(const Json& entries) {
	std::vector<std::string> out;
	for (const auto& entry : entries) {
		out.push_back(json_string(member(entry, net_keys::CODE)));
	}
	return out;
}

// The second call replaces the seat count (1 becomes 3) and moves the seen time to 2.0, the latest
// announcement.
TEST(TableRegistryTest, AnnouncingAgainUpdatesTheOneEntry) {
	TableRegistry registry;
	registry.announce(table("AAAAA", 1), 0.0);
	registry.announce(table("AAAAA", 3), 2.0);
	EXPECT_EQ(registry.count(), 1);
	const Json open = registry.open_tables();
	ASSERT_EQ(open.size(), 1u);
	EXPECT_EQ(open[0][net_keys::SEATS], 3);
	EXPECT_EQ(open[0][net_keys::HOST], "host of AAAAA");
	EXPECT_EQ(open[0][hall_keys::SEEN], 2.0);
}

TEST(TableRegistryTest, AnnouncementsWithoutACodeChangeNothing) {
	TableRegistry registry;
	Json no_code = table("", 1);
	no_code.erase(net_keys::CODE);
	Json number_code = table("", 1);
	number_code[net_keys::CODE] = 12345;
	// Covers an empty, an absent and a non-string code, then values that are not objects at all,
	// including a bare string that would pass as a code.
	for (const Json& bad : {table("", 1), no_code, number_code, Json(), Json::array(), Json("AAAAA")}) {
		registry.announce(bad, 0.0);
	}
	EXPECT_EQ(registry.count(), 0);
	EXPECT_EQ(registry.best_table(), "");
}

TEST(TableRegistryTest, MissingAndOddValuesReadAsDefaults) {
	TableRegistry registry;
	Json sparse = Json::object();
	sparse[net_keys::CODE] = "BBBBB";
	registry.announce(sparse, 1.0);
	Json odd = Json::object();
	odd[net_keys::CODE] = "CCCCC";
	odd[net_keys::HOST] = 7;
	odd[net_keys::SEATS] = "two";
	odd[net_keys::MAX] = 0;
	odd[net_keys::PLAYING] = "yes";
	registry.announce(odd, 1.0);
	const Json open = registry.open_tables();
	ASSERT_EQ(open.size(), 2u);
	// Both 0 seats: code order. A table of 4 when "max" is missing, never below 1.
	EXPECT_EQ(open[0], (Json{{"code", "BBBBB"}, {"host", ""}, {"seats", 0}, {"max", 4}, {"playing", false}, {"seen", 1.0}}));
	// Wrongly typed values fall back like missing ones. With max raised from 0 to 1, the table has
	// 0 of 1 seats taken and so still counts as open.
	EXPECT_EQ(open[1], (Json{{"code", "CCCCC"}, {"host", ""}, {"seats", 0}, {"max", 1}, {"playing", false}, {"seen", 1.0}}));
}

TEST(TableRegistryTest, ForgottenCodesGoAtOnce) {
	TableRegistry registry;
	registry.announce(table("AAAAA", 1), 0.0);
	registry.forget("AAAAA");
	// Forgetting a code that was never announced is harmless.
	registry.forget("NEVER");
	EXPECT_FALSE(registry.has("AAAAA"));
	EXPECT_EQ(registry.count(), 0);
}

TEST(TableRegistryTest, TablesGoStaleAfterTwelveSeconds) {
	TableRegistry registry;
	registry.announce(table("AAAAA", 1), 0.0);
	EXPECT_EQ(registry.expire(4.0), 0);
	EXPECT_EQ(registry.expire(11.0), 0);
	EXPECT_EQ(registry.expire(12.0), 0);  // exactly twelve seconds old stays
	EXPECT_TRUE(registry.has("AAAAA"));
	EXPECT_EQ(registry.expire(13.0), 1);
	EXPECT_FALSE(registry.has("AAAAA"));

	registry.announce(table("OLDER", 1), 0.0);
	registry.announce(table("NEWER", 1), 10.0);
	// At 13.0 OLDER is 13 seconds old and NEWER only 3, so one entry goes; the return value is the
	// number removed.
	EXPECT_EQ(registry.expire(13.0), 1);
	EXPECT_FALSE(registry.has("OLDER"));
	EXPECT_TRUE(registry.has("NEWER"));
}

TEST(TableRegistryTest, FullAndPlayingTablesAreNotOffered) {
	TableRegistry registry;
	EXPECT_EQ(registry.best_table(), "");
	registry.announce(table("FULL1", 4, 4), 0.0);
	registry.announce(table("PLAYS", 2, 4, true), 0.0);
	EXPECT_EQ(registry.best_table(), "");
	EXPECT_EQ(registry.open_count(), 0);
	// Tables that are not offered are still stored and counted.
	EXPECT_EQ(registry.count(), 2);
	EXPECT_TRUE(registry.visible().empty());

	// A seat came free.
	registry.announce(table("FULL1", 2, 4), 1.0);
	EXPECT_EQ(registry.best_table(), "FULL1");
	EXPECT_EQ(registry.open_count(), 1);
}

TEST(TableRegistryTest, TheFullestOpenTableComesFirstThenCodeOrder) {
	TableRegistry registry;
	registry.announce(table("ONE01", 1), 0.0);
	registry.announce(table("THREE", 3), 0.0);
	registry.announce(table("TWO02", 2), 0.0);
	// These tie with ONE01 at one seat, so code order decides: ONE01, X10, X11. Starting at 10
	// keeps every number two digits long, so text order matches numeric order.
	for (int i = 0; i < 20; ++i) {
		registry.announce(table("X" + std::to_string(10 + i), 1), 0.0);
	}
	EXPECT_EQ(registry.best_table(), "THREE");
	const auto order = codes(registry.open_tables());
	// Stops the test before begin() + 5 could run past the end.
	ASSERT_GE(order.size(), 5u);
	EXPECT_EQ((std::vector<std::string>(order.begin(), order.begin() + 5)),
	          (std::vector<std::string>{"THREE", "TWO02", "ONE01", "X10", "X11"}));
}

TEST(TableRegistryTest, ManyTablesAreAllCountedButTwelveShown) {
	TableRegistry registry;
	for (int i = 0; i < 400; ++i) {
		// Seats cycle through 0, 1 and 2, all below the max of 4, so every table is open.
		registry.announce(table("T" + std::to_string(1000 + i), i % 3), 0.0);
	}
	EXPECT_EQ(registry.count(), 400);
	EXPECT_EQ(registry.open_count(), 400);
	const Json shown = registry.visible();
	ASSERT_EQ(shown.size(), static_cast<std::size_t>(TableRegistry::MAX_SHOWN));
	// The fullest (two seats, i % 3 == 2) in code order.
	EXPECT_EQ(codes(shown).front(), "T1002");
	// 133 of the 400 tables have two seats, more than the list shows, so even the last one shown
	// has two.
	EXPECT_EQ(shown.back()[net_keys::SEATS], 2);
}

}  // namespace
}  // namespace kadi
