// Whole seeded rounds played through the table link: a host and its clients over the in-process
// loopback, over ENet between real sockets on 127.0.0.1, and over ENet through a relay that loses
// and reorders datagrams. Every seat plays its first legal move: the host plays its own seat, each
// client answers every state that offers it moves by sending the first one over the link. At the
// end every client's view, legal moves and event log must be what the host's engine gives for its
// seat, and the round must be the one a headless run of first-move players gives for that seed.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "players/match_runner.h"
#include "players/player.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using test::ClientTable;
using test::HostTable;
using test::LinkPump;
using test::pump_until;

enum class Road { LOOPBACK, ENET, LOSSY_ENET };

struct PlayCase {
	const char* name;
	Road road;
	int seats;
	std::int64_t seed;
};

// Test lists name a case by its name.
void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }

class SeededRound : public ::testing::TestWithParam<PlayCase> {
protected:
	void SetUp() override {
		test::app();
		pump.add(&host.link);
		pump.also([this] { host.step(); });
	}

	void open_host(const PlayCase& c) {
		NetTransport* transport = c.road == Road::LOOPBACK ? static_cast<NetTransport*>(new LoopbackTransport())
		                                                   : test::local_enet();
		const int port = c.road == Road::LOOPBACK ? 0 : test::free_udp_port();
		const NetResult opened = host.link.host("Host", c.seats, transport, port);
		ASSERT_TRUE(opened.ok()) << opened.detail;
		if (c.road != Road::LOOPBACK) {
			host_port = static_cast<ENetTransport*>(host.link.transport())->bound_port();
			ASSERT_GT(host_port, 0);
		}
		if (c.road == Road::LOSSY_ENET) {
			relay = std::make_unique<test::UdpRelay>(host_port, c.seed, DROP_PERCENT, DELAY_PERCENT);
		}
	}

	void join_client(const PlayCase& c, int n) {
		auto& client = *clients.emplace_back(std::make_unique<ClientTable>());
		pump.add(&client.link);
		const std::string name = "Guest " + std::to_string(n);
		NetResult joined;
		switch (c.road) {
		case Road::LOOPBACK:
			joined = client.link.join_loopback(name, qobject_cast<LoopbackTransport*>(host.link.transport()));
			break;
		case Road::ENET:
			joined = client.link.join(name, test::LOCALHOST, nullptr, host_port);
			break;
		case Road::LOSSY_ENET:
			joined = client.link.join(name, test::LOCALHOST, nullptr, relay->port());
			break;
		}
		ASSERT_TRUE(joined.ok()) << joined.detail;
		// Joined one at a time, so lobby seats (and dealt seats) follow the joining order.
		ASSERT_TRUE(pump_until(pump, [&] { return !client.record.joins.empty(); }));
		EXPECT_EQ(client.link.seat, n);
	}

	static constexpr int DROP_PERCENT = 10;
	static constexpr int DELAY_PERCENT = 10;

	HostTable host;
	std::vector<std::unique_ptr<ClientTable>> clients;
	LinkPump pump;
	std::unique_ptr<test::UdpRelay> relay;
	int host_port = 0;
};

TEST_P(SeededRound, EveryClientEndsWithTheHostsViewAndEvents) {
	const PlayCase c = GetParam();
	open_host(c);
	for (int n = 1; n < c.seats; ++n) {
		join_client(c, n);
	}
	for (auto& client : clients) {
		client->link.send_ready(true);
	}
	ASSERT_TRUE(pump_until(pump, [&] { return host.link.lobby->can_start(); }));
	EXPECT_EQ(host.link.lobby->occupied(), c.seats);

	const Json payload = host.deal(c.seed);
	ASSERT_EQ(member(payload, net_keys::SEATS).size(), static_cast<std::size_t>(c.seats));
	const auto finished = [&] {
		if (!host.is_over()) {
			return false;
		}
		for (const auto& client : clients) {
			if (client->log.size() != host.events.size() ||
			    json_int(member(client->last_state, net_keys::SEQ), -1) != host.link.cursor) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE(pump_until(pump, finished)) << "host steps " << host.steps << ", events " << host.events.size()
	                                        << ", phase " << phase_name(host.state.phase);
	EXPECT_TRUE(host.failures.empty()) << host.failures.front();

	for (const auto& client : clients) {
		const int s = client->dealt_seat();
		SCOPED_TRACE("seat " + std::to_string(s));
		ASSERT_EQ(client->record.starts.size(), 1u);
		// The seed stays with the host: a client never deals.
		EXPECT_EQ(json_int(member(client->record.starts[0], net_keys::SEED), -1), 0);
		EXPECT_EQ(client->log, host.events);
		EXPECT_EQ(member(client->last_state, net_keys::VIEW), host.state.view_for(s));
		EXPECT_EQ(member(client->last_state, net_keys::LEGAL), LegalMoves::enumerate(host.state, s));
		EXPECT_EQ(member(client->last_state, net_keys::RULES), host.state.rules().to_dict());
		EXPECT_TRUE(client->record.rejections.empty()) << client->record.rejections.front();
		// Every state was for this seat alone, hid the other hands and the draw pile, and offered
		// moves only when this seat was the one to act.
		for (const Json& payload : client->record.states) {
			const Json& view = member(payload, net_keys::VIEW);
			ASSERT_EQ(json_int(member(view, "seat"), -1), s);
			EXPECT_FALSE(view.contains("hands"));
			EXPECT_FALSE(view.contains("draw_pile"));
			EXPECT_TRUE(view.contains("hand_counts"));
			const bool offers = !member(payload, net_keys::LEGAL).empty();
			if (offers && json_int(member(view, "phase"), -1) == static_cast<int>(Phase::PLAY)) {
				EXPECT_EQ(json_int(member(view, "turn"), -1), s);
			}
		}
		// Every event arrived once, in rising order.
		for (std::size_t i = 1; i < client->log.size(); ++i) {
			ASSERT_LT(json_int(client->log[i - 1]["seq"], 0), json_int(client->log[i]["seq"], 0)) << i;
		}
	}

	// The round is the one the seed gives to first-move players with no network at all.
	MatchRunner::Players players;
	for (int s = 0; s < c.seats; ++s) {
		players.push_back(std::make_shared<Player>());
	}
	const MatchRunner::Outcome expected = MatchRunner::play_round(players, c.seed);
	ASSERT_TRUE(expected.completed) << expected.error;
	EXPECT_EQ(host.events, expected.events);
	EXPECT_TRUE(host.state == expected.state);
	if (relay) {
		EXPECT_GT(relay->dropped, 0);
		EXPECT_GT(relay->delayed, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Roads, SeededRound,
                         ::testing::Values(PlayCase{"Loopback4", Road::LOOPBACK, 4, 4101},
                                           PlayCase{"Loopback2", Road::LOOPBACK, 2, 77},
                                           PlayCase{"ENet4", Road::ENET, 4, 4101},
                                           PlayCase{"LossyENet3", Road::LOSSY_ENET, 3, 9090}),
                         [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadi
