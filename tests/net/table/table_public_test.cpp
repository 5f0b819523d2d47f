// The public room and coded tables on the game server, with a loopback standing in for the server:
// the first player to open a match name hosts it, later ones join its host. Opening, failures, an
// open called off while it waits, and the rejoin to the server after the host has gone.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include "net/endpoints.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using test::LinkPump;
using test::LinkRecord;
using test::pump_until;

constexpr std::chrono::hours GATE_ARMED{1};

// Elects the first player to open a match name its host, as long as that host is still open.
// With a gate set, every opening waits for the gate's timer before it answers: the gate is armed
// far in the future and opened by restarting it with no delay.
class StandInServer {
public:
	MatchOpener opener() {
		return [this](std::string, std::string match, MatchEntry) -> QCoro::Task<MatchOpening> {
			asked.push_back(match);
			if (gate != nullptr) {
				co_await *gate;
			}
			MatchOpening out;
			if (refuse) {
				out.result = NetResult::failure(NetError::CANNOT_CONNECT, "no room");
				co_return out;
			}
			auto transport = std::make_unique<LoopbackTransport>();
			QPointer<LoopbackTransport>& host = hosts[match];
			if (host.isNull() || host->status() == NetTransport::Status::CLOSED) {
				transport->host(0, 0);
				host = transport.get();
			} else {
				transport->connect_to(host);
			}
			opened.push_back(transport.get());
			out.transport = std::move(transport);
			co_return out;
		};
	}

	std::map<std::string, QPointer<LoopbackTransport>> hosts;
	std::vector<QPointer<LoopbackTransport>> opened;
	std::vector<std::string> asked;
	QTimer* gate = nullptr;
	bool refuse = false;
};

struct Player {
	NetLink link;
	LinkRecord record;
	Player() { record.watch(link); }
};

class PublicRoom : public ::testing::Test {
protected:
	void SetUp() override { test::app(); }

	Player& player() {
		auto& p = *players.emplace_back(std::make_unique<Player>());
		p.link.set_match_opener(server.opener());
		pump.add(&p.link);
		return p;
	}

	StandInServer server;
	LinkPump pump;
	std::vector<std::unique_ptr<Player>> players;
};

TEST_F(PublicRoom, TheFirstToOpenHostsAndTheNextIsSeated) {
	Player& one = player();
	const NetResult first = QCoro::waitFor(one.link.open_public("SmokeOne", 4));
	ASSERT_TRUE(first.ok()) << first.detail;
	EXPECT_EQ(one.link.role, NetLink::Role::HOST);
	EXPECT_EQ(one.link.seat, 0);
	EXPECT_EQ(one.link.room_code, Endpoints::public_room());
	ASSERT_TRUE(one.link.lobby.has_value());
	EXPECT_EQ(one.link.lobby->seat(0).name, "SmokeOne");
	EXPECT_FALSE(one.record.lobbies.empty());

	Player& two = player();
	const NetResult second = QCoro::waitFor(two.link.open_public("SmokeTwo", 4));
	ASSERT_TRUE(second.ok()) << second.detail;
	EXPECT_EQ(two.link.role, NetLink::Role::CLIENT);
	EXPECT_EQ(two.link.room_code, Endpoints::public_room());
	ASSERT_TRUE(pump_until(pump, [&] { return !two.record.joins.empty() && two.link.lobby.has_value(); }));
	EXPECT_EQ(two.link.seat, 1);
	EXPECT_EQ(two.link.room_code, Endpoints::public_room());
	EXPECT_EQ(one.link.lobby->occupied(), 2);
	EXPECT_EQ(one.link.lobby->seat(1).name, "SmokeTwo");
	EXPECT_EQ(two.link.lobby->seat(0).name, "SmokeOne");
	EXPECT_EQ(server.asked, (std::vector<std::string>{Endpoints::public_room(), Endpoints::public_room()}));
}

TEST_F(PublicRoom, AHostOpeningLateSendsItsLobbyToThoseAlreadyThere) {
	// A peer is in the match before the host's link listens: the server transport announced it
	// while opening, so the host greets it with the lobby itself.
	LoopbackTransport early_guest;
	std::vector<Json> heard;
	QObject::connect(&early_guest, &NetTransport::message, &early_guest, [&](int, const Json& m) { heard.push_back(m); });
	Player& one = player();
	one.link.set_match_opener([&](std::string, std::string, MatchEntry) -> QCoro::Task<MatchOpening> {
		MatchOpening out;
		auto transport = std::make_unique<LoopbackTransport>();
		transport->host(0, 0);
		early_guest.connect_to(transport.get());
		out.transport = std::move(transport);
		co_return out;
	});
	const NetResult opened = QCoro::waitFor(one.link.open_public("Hostess", 2, "ABCDE"));
	ASSERT_TRUE(opened.ok());
	EXPECT_EQ(one.link.room_code, "ABCDE");
	early_guest.poll();
	ASSERT_FALSE(heard.empty());
	EXPECT_EQ(heard[0]["t"], "lobby");
	EXPECT_EQ(heard[0]["d"]["room_code"], "ABCDE");
	EXPECT_EQ(heard[0]["d"]["size"], 2);
}

TEST_F(PublicRoom, ACodedTableMeetsInItsOwnMatch) {
	Player& one = player();
	ASSERT_TRUE(QCoro::waitFor(one.link.open_public("A", 3, "7K2MQ")).ok());
	EXPECT_EQ(server.asked, std::vector<std::string>{"kadi-t-7K2MQ"});
	EXPECT_EQ(one.link.room_code, "7K2MQ");
	EXPECT_EQ(one.link.lobby->size(), 3);
	EXPECT_EQ(one.link.lobby->room_code, "7K2MQ");
	Player& two = player();
	ASSERT_TRUE(QCoro::waitFor(two.link.open_public("B", 3, "7K2MQ")).ok());
	ASSERT_TRUE(pump_until(pump, [&] { return !two.record.joins.empty(); }));
	EXPECT_EQ(two.link.room_code, "7K2MQ");
	// Another code is another match, with a host of its own.
	Player& three = player();
	ASSERT_TRUE(QCoro::waitFor(three.link.open_public("C", 3, "ZZZZZ")).ok());
	EXPECT_EQ(three.link.role, NetLink::Role::HOST);
}

TEST_F(PublicRoom, OpeningFailuresLeaveTheLinkIdle) {
	NetLink bare;
	const NetResult none = QCoro::waitFor(bare.open_public("Nobody", 4));
	EXPECT_EQ(none.error, NetError::UNAVAILABLE);
	EXPECT_EQ(bare.role, NetLink::Role::IDLE);

	Player& one = player();
	server.refuse = true;
	const NetResult refused = QCoro::waitFor(one.link.open_public("One", 4));
	EXPECT_EQ(refused.error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(one.link.role, NetLink::Role::IDLE);
	EXPECT_EQ(one.link.transport(), nullptr);

	// The program-wide opener serves links that have none of their own.
	server.refuse = false;
	NetLink::set_default_match_opener(server.opener());
	const NetResult by_default = QCoro::waitFor(bare.open_public("Nobody", 4));
	NetLink::set_default_match_opener({});
	EXPECT_TRUE(by_default.ok());
	EXPECT_EQ(bare.role, NetLink::Role::HOST);
}

TEST_F(PublicRoom, AnOpenCalledOffWhileItWaitsChangesNothing) {
	QTimer gate;
	gate.setSingleShot(true);
	gate.start(GATE_ARMED);
	server.gate = &gate;
	Player& one = player();
	QCoro::Task<NetResult> task = one.link.open_public("One", 4);
	one.link.close();
	gate.start(0);
	const NetResult result = QCoro::waitFor(task);
	EXPECT_FALSE(result.ok());
	EXPECT_EQ(one.link.role, NetLink::Role::IDLE);
	EXPECT_EQ(one.link.transport(), nullptr);
	ASSERT_EQ(server.opened.size(), 1u);
	EXPECT_TRUE(server.opened[0].isNull() || server.opened[0]->status() == NetTransport::Status::CLOSED);

	// A link that is gone by the time the server answers is no trouble either.
	auto doomed = std::make_unique<NetLink>();
	doomed->set_match_opener(server.opener());
	gate.start(GATE_ARMED);
	QCoro::Task<NetResult> orphan = doomed->open_public("Two", 4);
	doomed.reset();
	gate.start(0);
	EXPECT_FALSE(QCoro::waitFor(orphan).ok());
}

TEST_F(PublicRoom, WhenTheHostLeavesTheOthersRejoinAndOneOfThemHosts) {
	Player& one = player();
	Player& two = player();
	Player& three = player();
	ASSERT_TRUE(QCoro::waitFor(one.link.open_public("One", 4)).ok());
	ASSERT_TRUE(QCoro::waitFor(two.link.open_public("Two", 4)).ok());
	ASSERT_TRUE(QCoro::waitFor(three.link.open_public("Three", 4)).ok());
	ASSERT_TRUE(pump_until(pump, [&] { return !two.record.joins.empty() && !three.record.joins.empty(); }));

	one.link.close();
	ASSERT_TRUE(pump_until(pump, [&] {
		return two.record.reconnections == 1 && three.record.reconnections == 1 &&
		       (two.link.role == NetLink::Role::HOST ? !three.record.joins.empty() : !two.record.joins.empty()) &&
		       three.record.joins.size() + two.record.joins.size() == 3;
	}));
	Player& now_host = two.link.role == NetLink::Role::HOST ? two : three;
	Player& guest = two.link.role == NetLink::Role::HOST ? three : two;
	EXPECT_EQ(guest.link.role, NetLink::Role::CLIENT);
	EXPECT_EQ(now_host.link.seat, 0);
	EXPECT_EQ(now_host.link.room_code, Endpoints::public_room());
	// The old table is not continued: a fresh lobby with the new host and the other player.
	EXPECT_EQ(now_host.link.lobby->seat(0).name, &now_host == &two ? "Two" : "Three");
	EXPECT_EQ(now_host.link.lobby->occupied(), 2);
	EXPECT_EQ(now_host.link.token, "");
	EXPECT_EQ(guest.link.seat, 1);
	EXPECT_FALSE(two.link.is_lost());
	EXPECT_FALSE(three.link.is_lost());
	EXPECT_TRUE(two.record.closings.empty());
	EXPECT_TRUE(three.record.closings.empty());
	EXPECT_EQ(two.record.attempts.front(), (std::pair<int, int>{1, NetLink::REJOIN_ATTEMPTS}));
}

TEST_F(PublicRoom, AnAttemptThatAnswersAfterTheWindowClosedIsDropped) {
	Player& one = player();
	Player& two = player();
	ASSERT_TRUE(QCoro::waitFor(one.link.open_public("One", 4)).ok());
	ASSERT_TRUE(QCoro::waitFor(two.link.open_public("Two", 4)).ok());
	ASSERT_TRUE(pump_until(pump, [&] { return !two.record.joins.empty(); }));
	QTimer gate;
	gate.setSingleShot(true);
	gate.start(GATE_ARMED);
	server.gate = &gate;
	one.link.close();
	ASSERT_TRUE(pump_until(pump, [&] { return two.link.is_lost(); }));
	const std::size_t openings = server.asked.size();
	two.link.close();
	EXPECT_FALSE(two.link.is_lost());
	gate.start(0);
	ASSERT_TRUE(pump_until(pump, [&] { return server.opened.size() == 3u; }));
	test::pump_ticks(pump, 5);
	EXPECT_EQ(server.asked.size(), openings);
	EXPECT_EQ(two.record.reconnections, 0);
	EXPECT_EQ(two.link.role, NetLink::Role::IDLE);
	EXPECT_EQ(two.link.transport(), nullptr);
	EXPECT_TRUE(server.opened.back().isNull() || server.opened.back()->status() == NetTransport::Status::CLOSED);
}

}  // namespace
}  // namespace kadi
