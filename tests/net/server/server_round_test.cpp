// A whole seeded round played at a four-seat table through the game server's realtime match, with
// the stand-in server on 127.0.0.1: the host and three clients each open the coded table's match
// through the server match opener, every seat plays its first legal move, and at the end every
// client's view, legal moves and event log must be what the host's engine gives for its seat.
// All links of this process sign in as the same account and are told apart by their session ids.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_protocol.h"
#include "net/nakama_transport.h"
#include "net/server_match.h"
#include "net/table/table_test_support.h"
#include "online/account.h"
#include "players/match_runner.h"
#include "players/player.h"
#include "support/nakama_stand_in.h"

namespace kadi {
namespace {

using namespace std::chrono_literals;
using test::ClientTable;
using test::HostTable;
using test::LinkPump;
using test::pump_until;

constexpr int SEATS = 4;
// Seeds whose four-seat rounds sent states beyond the real server's 4096-byte read limit (22, 4101),
// and two more.
constexpr std::int64_t SEEDS[] = {22, 4101, 5, 777};
constexpr const char* TABLE_CODE = "7K2MQ";
constexpr std::chrono::milliseconds SERVER_TIMEOUT = 2000ms;

class ServerRound : public ::testing::Test {
protected:
	void SetUp() override {
		test::app();
		ASSERT_TRUE(user_dir.isValid());
		qputenv("KADI_USER_DIR", user_dir.path().toUtf8());
		ASSERT_TRUE(server.start());
		Account::reset();
		Account::use_path(user_dir.filePath("session.json").toStdString());
		const std::string key = server.server_key();
		const int port = server.port();
		Account::use_nakama([key, port](const ClientSettings&) {
			return std::make_unique<nakama::NakamaClient>(key, std::string(test::STAND_IN_HOST), port, "http",
			                                              SERVER_TIMEOUT);
		});
		host = std::make_unique<HostTable>();
		host->link.set_match_opener(server_match_opener(Account::server_access()));
		pump.add(&host->link);
		pump.also([this] { host->step(); });
	}

	void TearDown() override {
		// The links close their matches while the account and the server are still there.
		clients.clear();
		host.reset();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		Account::reset();
		Account::clear_nakama();
		Account::use_path({});
		qunsetenv("KADI_USER_DIR");
	}

	// The host and three clients at the coded table, seated in joining order and ready.
	bool open_table() {
		const NetResult opened = QCoro::waitFor(host->link.open_public("Host", SEATS, TABLE_CODE));
		if (!opened.ok() || host->link.role != NetLink::Role::HOST) {
			ADD_FAILURE() << opened.detail;
			return false;
		}
		for (int n = 1; n < SEATS; ++n) {
			auto& client = *clients.emplace_back(std::make_unique<ClientTable>());
			client.link.set_match_opener(server_match_opener(Account::server_access()));
			pump.add(&client.link);
			const NetResult joined =
				QCoro::waitFor(client.link.open_public("Guest " + std::to_string(n), SEATS, TABLE_CODE));
			if (!joined.ok() || client.link.role != NetLink::Role::CLIENT) {
				ADD_FAILURE() << joined.detail;
				return false;
			}
			if (!pump_until(pump, [&] { return !client.record.joins.empty(); }) || client.link.seat != n) {
				ADD_FAILURE() << "guest " << n << " was not seated in turn";
				return false;
			}
		}
		for (auto& client : clients) {
			client->link.send_ready(true);
		}
		return pump_until(pump, [&] { return host->link.lobby->can_start(); });
	}

	QTemporaryDir user_dir;
	test::NakamaStandIn server;
	LinkPump pump;
	std::unique_ptr<HostTable> host;
	std::vector<std::unique_ptr<ClientTable>> clients;
};

class ServerRoundSeeds : public ServerRound, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(ServerRoundSeeds, EveryClientEndsWithTheHostsViewAndEvents) {
	const std::int64_t SEED = GetParam();
	// The real server's default read limit: nothing larger may reach it.
	ASSERT_EQ(server.max_message_bytes(), 4096);
	const NetResult opened = QCoro::waitFor(host->link.open_public("Host", SEATS, TABLE_CODE));
	ASSERT_TRUE(opened.ok()) << opened.detail;
	ASSERT_EQ(host->link.role, NetLink::Role::HOST);
	for (int n = 1; n < SEATS; ++n) {
		auto& client = *clients.emplace_back(std::make_unique<ClientTable>());
		client.link.set_match_opener(server_match_opener(Account::server_access()));
		pump.add(&client.link);
		const NetResult joined = QCoro::waitFor(client.link.open_public("Guest " + std::to_string(n), SEATS, TABLE_CODE));
		ASSERT_TRUE(joined.ok()) << joined.detail;
		ASSERT_EQ(client.link.role, NetLink::Role::CLIENT);
		// Joined one at a time, so lobby seats (and dealt seats) follow the joining order.
		ASSERT_TRUE(pump_until(pump, [&] { return !client.record.joins.empty(); }));
		EXPECT_EQ(client.link.seat, n);
	}
	for (auto& client : clients) {
		client->link.send_ready(true);
	}
	ASSERT_TRUE(pump_until(pump, [&] { return host->link.lobby->can_start(); }));
	EXPECT_EQ(host->link.lobby->occupied(), SEATS);

	const Json payload = host->deal(SEED);
	ASSERT_EQ(member(payload, net_keys::SEATS).size(), static_cast<std::size_t>(SEATS));
	const auto finished = [&] {
		if (!host->is_over()) {
			return false;
		}
		for (const auto& client : clients) {
			if (client->log.size() != host->events.size() ||
			    json_int(member(client->last_state, net_keys::SEQ), -1) != host->link.cursor) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE(pump_until(pump, finished)) << "host steps " << host->steps << ", events " << host->events.size()
	                                        << ", phase " << phase_name(host->state.phase);
	EXPECT_TRUE(host->failures.empty()) << host->failures.front();

	std::vector<int> seats_dealt;
	for (const auto& client : clients) {
		const int s = client->dealt_seat();
		seats_dealt.push_back(s);
		SCOPED_TRACE("seat " + std::to_string(s));
		ASSERT_EQ(client->record.starts.size(), 1u);
		// The seed stays with the host: with it a client could deal the round again and read every hand.
		EXPECT_EQ(json_int(member(client->record.starts[0], net_keys::SEED), -1), 0);
		EXPECT_EQ(client->log, host->events);
		EXPECT_EQ(member(client->last_state, net_keys::VIEW), host->state.view_for(s));
		EXPECT_EQ(member(client->last_state, net_keys::LEGAL), LegalMoves::enumerate(host->state, s));
		EXPECT_TRUE(client->record.rejections.empty()) << client->record.rejections.front();
		EXPECT_TRUE(client->record.closings.empty()) << client->record.closings.front();
		// Every state was for this seat alone and hid the other hands and the draw pile.
		for (const Json& state : client->record.states) {
			const Json& view = member(state, net_keys::VIEW);
			ASSERT_EQ(json_int(member(view, "seat"), -1), s);
			EXPECT_FALSE(view.contains("hands"));
			EXPECT_FALSE(view.contains("draw_pile"));
		}
	}
	// Three distinct client seats beside the host's.
	EXPECT_EQ(seats_dealt, (std::vector<int>{1, 2, 3}));

	// The round is the one the seed gives to first-move players with no network at all.
	MatchRunner::Players players;
	for (int s = 0; s < SEATS; ++s) {
		players.push_back(std::make_shared<Player>());
	}
	const MatchRunner::Outcome expected = MatchRunner::play_round(players, SEED);
	ASSERT_TRUE(expected.completed) << expected.error;
	EXPECT_EQ(host->events, expected.events);
	EXPECT_TRUE(host->state == expected.state);
	// The play went over the server: all four opened the one named match, and it carried the moves.
	std::vector<std::string> opened_names;
	int sends = 0;
	int pieces = 0;
	for (const Json& envelope : server.socket_envelopes()) {
		if (!envelope.is_object()) {
			continue;
		}
		if (envelope.contains(nakama::MSG_MATCH_CREATE)) {
			opened_names.push_back(json_string(member(member(envelope, nakama::MSG_MATCH_CREATE), nakama::KEY_NAME)));
		}
		sends += envelope.contains(nakama::MSG_MATCH_DATA_SEND) ? 1 : 0;
		pieces += member(member(envelope, nakama::MSG_MATCH_DATA_SEND), nakama::KEY_OP_CODE) ==
		          Json(std::to_string(NakamaTransport::OP_KADI_PIECE));
	}
	ASSERT_EQ(opened_names.size(), static_cast<std::size_t>(SEATS));
	for (const std::string& name : opened_names) {
		EXPECT_EQ(name, opened_names.front());
	}
	EXPECT_NE(opened_names.front().find(TABLE_CODE), std::string::npos) << opened_names.front();
	EXPECT_GT(sends, static_cast<int>(host->events.size()) / 2);
	EXPECT_EQ(server.oversize_messages(), 0);
	RecordProperty("pieces", pieces);
	for (const Json& envelope : server.socket_envelopes()) {
		EXPECT_LE(envelope.is_string() ? envelope.get_ref<const std::string&>().size() : compact(envelope).size(), 4096u);
	}
}

// The host's own server socket dropped mid-round: it rejoins the match as a client would, takes it
// as host again, and its guests come back with their tokens and catch up; the round ends with every
// client's view the host's. Plays made while a client was cut off are missing from its log, so only
// the states are compared.
TEST_F(ServerRound, AHostWhoseSocketDropsRejoinsAndTheRoundEndsInStep) {
	constexpr std::int64_t SEED = 22;
	ASSERT_TRUE(open_table());
	host->deal(SEED);
	ASSERT_TRUE(pump_until(pump, [&] { return host->events.size() > 20; }));
	auto* before = dynamic_cast<NakamaTransport*>(host->link.transport());
	ASSERT_NE(before, nullptr);
	const std::string match = before->match_id();
	const std::vector<std::string> members = server.match_members(match);
	ASSERT_EQ(members.size(), static_cast<std::size_t>(SEATS));
	// The host entered first.
	server.drop_session(members.front());

	ASSERT_TRUE(pump_until(pump, [&] { return host->record.reconnections == 1; })) << host->record.log.size();
	EXPECT_EQ(host->link.role, NetLink::Role::HOST);
	EXPECT_FALSE(host->link.is_lost());
	EXPECT_TRUE(host->record.closings.empty());
	EXPECT_EQ(host->record.attempts.front(), std::make_pair(1, NetLink::REJOIN_ATTEMPTS));
	// Every guest went with the socket and came back to its own seat.
	EXPECT_EQ(host->record.gone.size(), static_cast<std::size_t>(SEATS - 1));
	const auto finished = [&] {
		if (!host->is_over()) {
			return false;
		}
		for (const auto& client : clients) {
			if (json_int(member(client->last_state, net_keys::SEQ), -1) != host->link.cursor) {
				return false;
			}
		}
		return true;
	};
	ASSERT_TRUE(pump_until(pump, finished)) << "host steps " << host->steps << ", events " << host->events.size();
	EXPECT_TRUE(host->failures.empty()) << host->failures.front();
	EXPECT_EQ(host->record.back.size(), static_cast<std::size_t>(SEATS - 1));
	auto* after = dynamic_cast<NakamaTransport*>(host->link.transport());
	ASSERT_NE(after, nullptr);
	EXPECT_EQ(after->match_id(), match);
	EXPECT_TRUE(after->is_host());
	for (const auto& client : clients) {
		const int s = client->dealt_seat();
		SCOPED_TRACE("seat " + std::to_string(s));
		EXPECT_EQ(client->link.role, NetLink::Role::CLIENT);
		EXPECT_EQ(client->record.reconnections, 1);
		EXPECT_TRUE(client->record.closings.empty()) << client->record.closings.front();
		EXPECT_EQ(member(client->last_state, net_keys::VIEW), host->state.view_for(s));
		EXPECT_EQ(member(client->last_state, net_keys::LEGAL), LegalMoves::enumerate(host->state, s));
	}
	EXPECT_EQ(server.oversize_messages(), 0);
}

// The same before the deal: the lobby keeps every guest's chair for its token, and the table then
// deals and plays as if nothing happened.
TEST_F(ServerRound, AHostWhoseSocketDropsInTheLobbyKeepsItsGuests) {
	ASSERT_TRUE(open_table());
	auto* before = dynamic_cast<NakamaTransport*>(host->link.transport());
	ASSERT_NE(before, nullptr);
	server.drop_session(server.match_members(before->match_id()).front());
	ASSERT_TRUE(pump_until(pump, [&] { return host->record.reconnections == 1; }));
	const auto all_back = [&] {
		for (int s = 1; s < SEATS; ++s) {
			if (!host->link.lobby->seat(s).connected) {
				return false;
			}
		}
		return host->link.lobby->can_start();
	};
	ASSERT_TRUE(pump_until(pump, all_back));
	EXPECT_EQ(host->link.lobby->occupied(), SEATS);
	for (int n = 1; n < SEATS; ++n) {
		EXPECT_EQ(host->link.lobby->seat(n).name, "Guest " + std::to_string(n));
		EXPECT_EQ(clients[static_cast<std::size_t>(n - 1)]->link.seat, n);
	}
	host->deal(5);
	ASSERT_TRUE(pump_until(pump, [&] {
		return host->is_over() && std::all_of(clients.begin(), clients.end(), [&](const auto& client) {
			       return json_int(member(client->last_state, net_keys::SEQ), -1) == host->link.cursor;
		       });
	}));
	for (const auto& client : clients) {
		EXPECT_EQ(client->log, host->events);
		EXPECT_EQ(member(client->last_state, net_keys::VIEW), host->state.view_for(client->dealt_seat()));
	}
}

// The host's socket dropped and the server gone with it: after the client's attempts and timings the
// host's table ends with the table-ended reason, and every client's host has left.
TEST_F(ServerRound, AHostThatCannotGetBackEndsItsTable) {
	ASSERT_TRUE(open_table());
	host->deal(4101);
	ASSERT_TRUE(pump_until(pump, [&] { return host->events.size() > 10; }));
	server.set_failure(test::StandInFailure::REFUSE);
	server.drop_sockets();
	const int window_ms = static_cast<int>(NetLink::REJOIN_ATTEMPTS * NetLink::REJOIN_SECONDS * 1000) + 8000;
	ASSERT_TRUE(pump_until(pump, [&] { return !host->record.closings.empty(); }, window_ms));
	EXPECT_EQ(host->record.closings, std::vector<std::string>{std::string(NetLink::HOST_ENDED)});
	EXPECT_EQ(host->record.attempts.size(), static_cast<std::size_t>(NetLink::REJOIN_ATTEMPTS));
	EXPECT_EQ(host->record.reconnections, 0);
	EXPECT_EQ(host->link.role, NetLink::Role::IDLE);
	EXPECT_FALSE(host->link.is_lost());
	for (const auto& client : clients) {
		ASSERT_TRUE(pump_until(pump, [&] { return !client->record.closings.empty(); }, window_ms));
		EXPECT_EQ(client->record.closings, std::vector<std::string>{std::string(NetLink::HOST_LEFT)});
	}
}

INSTANTIATE_TEST_SUITE_P(Seeds, ServerRoundSeeds, ::testing::ValuesIn(SEEDS),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
	                         return "seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kadi
