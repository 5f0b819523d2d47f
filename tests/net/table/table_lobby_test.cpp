// Joining, the lobby exchange, the start of a match, goodbyes and the rejoin window of the table
// link, between real links over the in-process loopback (and ENet where a way back is needed), and
// message by message against a scripted far side.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table_test_support.h"

namespace kadi {
namespace {

using test::LinkPump;
using test::LinkRecord;
using test::pump_until;
using test::ScriptedTransport;
using Kind = LobbyState::Kind;

constexpr int HOST_PEER = NetTransport::HOST_PEER;

struct Guest {
	NetLink link;
	LinkRecord record;
	Guest() { record.watch(link); }
};

class LoopbackLobby : public ::testing::Test {
protected:
	void SetUp() override {
		test::app();
		host_record.watch(host);
		ASSERT_TRUE(host.host("Hostess", 4, new LoopbackTransport()).ok());
		pump.add(&host);
	}

	LoopbackTransport* server() { return qobject_cast<LoopbackTransport*>(host.transport()); }

	// A guest that joined and heard its welcome (or its refusal).
	Guest& join(const std::string& name) {
		auto& guest = *guests.emplace_back(std::make_unique<Guest>());
		pump.add(&guest.link);
		EXPECT_TRUE(guest.link.join_loopback(name, server()).ok());
		EXPECT_TRUE(pump_until(pump, [&] { return !guest.record.joins.empty() || !guest.record.refusals.empty(); }));
		return guest;
	}

	// Lets every message in flight arrive.
	void settle() { test::pump_ticks(pump, 5); }

	// Deals a round for the lobby's seats and publishes it, as the table screen does.
	void deal(std::int64_t seed = 5) {
		const Json payload = host.start_match(seed, HouseRules{});
		KadiEngine::Result dealt = KadiEngine::new_round(static_cast<int>(payload["seats"].size()), HouseRules{}, seed);
		host.publish(dealt.events, dealt.state);
		settle();
	}

	NetLink host;
	LinkRecord host_record;
	LinkPump pump;
	std::vector<std::unique_ptr<Guest>> guests;
};

TEST_F(LoopbackLobby, AClientIsSeatedWelcomedAndSeesTheWholeLobby) {
	EXPECT_EQ(host.role, NetLink::Role::HOST);
	EXPECT_EQ(host.seat, LobbyState::HOST_SEAT);
	EXPECT_EQ(host.room_code.size(), 5u);
	// Opening raised the lobby once, with nothing sent.
	ASSERT_EQ(host_record.lobbies.size(), 1u);

	Guest& ada = join("Ada");
	settle();
	EXPECT_EQ(ada.link.role, NetLink::Role::CLIENT);
	EXPECT_EQ(ada.link.seat, 1);
	EXPECT_EQ(ada.link.token.size(), 32u);
	EXPECT_EQ(ada.link.room_code, host.room_code);
	EXPECT_EQ(ada.record.joins, (std::vector<std::pair<int, std::string>>{{1, host.room_code}}));
	const LobbyState::Seat& seen = host.lobby->seat(1);
	EXPECT_EQ(seen.name, "Ada");
	EXPECT_EQ(seen.kind, Kind::HUMAN);
	EXPECT_FALSE(seen.ready);
	// The welcome comes before the whole lobby, which the client rebuilds from the wire.
	ASSERT_FALSE(ada.record.log.empty());
	EXPECT_EQ(ada.record.log.front(), "joined 1");
	ASSERT_TRUE(ada.link.lobby.has_value());
	EXPECT_EQ(ada.link.lobby->seat(0).name, "Hostess");
	EXPECT_EQ(ada.link.lobby->seat(1).name, "Ada");
	EXPECT_EQ(ada.link.lobby->room_code, host.room_code);
	EXPECT_EQ(ada.link.lobby->size(), 4);
	EXPECT_FALSE(ada.link.is_lost());
	EXPECT_FALSE(host.is_lost());
}

TEST_F(LoopbackLobby, SeatsAndTokensFollowTheJoiningOrderAndAFullRoomRefusesOnce) {
	Guest& a = join("A");
	Guest& b = join("B");
	Guest& c = join("C");
	EXPECT_EQ(a.link.seat, 1);
	EXPECT_EQ(b.link.seat, 2);
	EXPECT_EQ(c.link.seat, 3);
	EXPECT_NE(a.link.token, b.link.token);
	EXPECT_NE(b.link.token, c.link.token);
	EXPECT_NE(a.link.token, c.link.token);

	Guest& d = join("D");
	settle();
	EXPECT_EQ(d.record.refusals, std::vector<std::string>{"lobby.room_full"});
	EXPECT_TRUE(d.record.joins.empty());
	EXPECT_EQ(d.link.role, NetLink::Role::IDLE);
	EXPECT_EQ(d.link.transport(), nullptr);
	// Its goodbye names no seat; nobody else hears of it.
	EXPECT_TRUE(host_record.left.empty());
	EXPECT_TRUE(a.record.left.empty());
	EXPECT_EQ(host.lobby->occupied(), 4);
	EXPECT_EQ(host.lobby->seat(3).name, "C");
}

TEST_F(LoopbackLobby, ReadinessGatesTheStartAndTheStartTellsTheClientItsSeat) {
	Guest& ada = join("Ada");
	settle();
	EXPECT_FALSE(host.lobby->can_start());
	EXPECT_EQ(host.lobby->why_not_start(), "lobby.waiting_ready");
	// Asking before being ready is in vain.
	ada.link.request_start();
	settle();
	EXPECT_EQ(host_record.start_requests, 0);

	ada.link.send_ready(true);
	settle();
	EXPECT_TRUE(host.lobby->seat(1).ready);
	EXPECT_TRUE(host.lobby->can_start());
	EXPECT_TRUE(ada.link.lobby->seat(1).ready);
	ada.link.request_start();
	settle();
	EXPECT_EQ(host_record.start_requests, 1);
	// The host's own request is raised at once, with nothing on the wire.
	const std::size_t heard = ada.record.log.size();
	host.request_start();
	EXPECT_EQ(host_record.start_requests, 2);
	settle();
	EXPECT_EQ(ada.record.log.size(), heard);

	HouseRules rules;
	rules.hand_size = 5;
	const Json payload = host.start_match(31, rules);
	EXPECT_EQ(payload["seed"], 31);
	EXPECT_EQ(payload["seat"], 0);
	ASSERT_EQ(payload["seats"].size(), 2u);
	EXPECT_EQ(payload["seats"][0]["name"], "Hostess");
	EXPECT_EQ(payload["seats"][1]["name"], "Ada");
	EXPECT_EQ(payload["seats"][1]["kind"], "human");
	settle();
	ASSERT_EQ(ada.record.starts.size(), 1u);
	Json start = ada.record.starts[0];
	// A client never deals: it gets no seed to deal the round again with (the key stays, with 0),
	// and the seat rows carry no connection numbers of the host's.
	EXPECT_EQ(start["seed"], 0);
	EXPECT_EQ(start["rules"], rules.to_dict());
	EXPECT_EQ(start["seat"], 1);
	ASSERT_EQ(start["seats"].size(), payload["seats"].size());
	for (std::size_t i = 0; i < payload["seats"].size(); ++i) {
		Json row = payload["seats"][i];
		row.erase("peer");
		EXPECT_EQ(start["seats"][i], row);
		EXPECT_FALSE(start["seats"][i].contains("peer"));
	}
	EXPECT_EQ(ada.link.seat, 1);
	EXPECT_EQ(ada.link.cursor, 0);
}

TEST_F(LoopbackLobby, StartingEarlyClosesUpTheEmptyChairs) {
	Guest& a = join("A");
	Guest& b = join("B");
	a.link.close();
	settle();
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::EMPTY);
	b.link.send_ready(true);
	settle();
	ASSERT_TRUE(host.lobby->can_start());
	deal(12);
	// B sat in lobby seat 2 and is dealt seat 1, the seat its view and its token now name.
	EXPECT_EQ(b.link.seat, 1);
	ASSERT_FALSE(b.record.states.empty());
	EXPECT_EQ(b.record.states.back()["view"]["seat"], 1);
	EXPECT_EQ(b.record.states.back()["view"], host.state()->view_for(1));
	// Its action is judged for dealt seat 1.
	const int actor = NetAuthority::actor_of(host.state());
	if (actor == 1) {
		b.link.send_action(LegalMoves::enumerate(*host.state(), 1)[0]);
		settle();
		ASSERT_EQ(host_record.actions.size(), 1u);
		EXPECT_EQ(host_record.actions[0].first, 1);
	} else {
		b.link.send_action({{"type", "draw"}});
		settle();
		EXPECT_EQ(b.record.rejections, std::vector<std::string>{"not_your_turn"});
	}
}

TEST_F(LoopbackLobby, LeavingTheLobbyFreesTheSeatForEveryone) {
	Guest& a = join("A");
	Guest& b = join("B");
	settle();
	std::string name_while_told;
	QObject::connect(&host, &NetLink::seat_left, &host, [&](int s) { name_while_told = host.lobby->seat(s).name; });
	a.link.close();
	EXPECT_EQ(a.link.role, NetLink::Role::IDLE);
	settle();
	EXPECT_EQ(host_record.left, std::vector<int>{1});
	EXPECT_EQ(name_while_told, "A");
	EXPECT_EQ(b.record.left, std::vector<int>{1});
	EXPECT_TRUE(host_record.gone.empty());
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::EMPTY);
	EXPECT_EQ(b.link.lobby->seat(1).kind, Kind::EMPTY);
	// The chair is free again, and the old token names nobody.
	Guest& c = join("C");
	EXPECT_EQ(c.link.seat, 1);
	EXPECT_NE(c.link.token, a.link.token);
}

TEST_F(LoopbackLobby, LeavingMidMatchHoldsTheSeat) {
	Guest& a = join("A");
	a.link.send_ready(true);
	settle();
	deal();
	a.link.close();
	settle();
	EXPECT_EQ(host_record.left, std::vector<int>{1});
	// The departure that follows the goodbye is the same leaving, not a drop.
	EXPECT_TRUE(host_record.gone.empty());
	EXPECT_EQ(host.lobby->seat(1).name, "A");
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::HUMAN);
	EXPECT_FALSE(host.lobby->seat(1).connected);
}

TEST_F(LoopbackLobby, HostEndingAMatchClosesItsClientsOnce) {
	Guest& a = join("A");
	a.link.send_ready(true);
	settle();
	deal();
	host.close();
	settle();
	EXPECT_EQ(a.record.closings, std::vector<std::string>{"host_ended"});
	EXPECT_TRUE(a.record.attempts.empty());
	EXPECT_TRUE(a.record.gone.empty());
	EXPECT_FALSE(a.link.is_lost());
	EXPECT_EQ(a.link.role, NetLink::Role::IDLE);
}

TEST_F(LoopbackLobby, HostLeavingItsLobbySaysNothingAndTheClientHasNoWayBack) {
	Guest& a = join("A");
	settle();
	host.close();
	settle();
	// No match state: no "bye" on the wire, so the client only sees its host vanish, and an
	// in-process client has no way back.
	EXPECT_EQ(a.record.closings, std::vector<std::string>{"host_left"});
	EXPECT_TRUE(a.record.attempts.empty());
	EXPECT_FALSE(a.link.is_lost());
	EXPECT_EQ(a.link.role, NetLink::Role::IDLE);
}

TEST_F(LoopbackLobby, CatchingUpBringsTheOwnSeatsStateOnlyOnceThereIsOne) {
	Guest& a = join("A");
	a.link.send_ready(true);
	settle();
	const std::size_t before = a.record.states.size();
	a.link.request_resync();
	settle();
	EXPECT_EQ(a.record.states.size(), before);

	deal(8);
	a.record.states.clear();
	a.link.resume_now();
	settle();
	ASSERT_EQ(a.record.states.size(), 1u);
	const Json view = a.record.states[0]["view"];
	EXPECT_EQ(view["seat"], 1);
	EXPECT_EQ(view["hand"].size(), 7u);
	EXPECT_FALSE(view.contains("hands"));
	EXPECT_FALSE(view.contains("draw_pile"));
	EXPECT_TRUE(view.contains("hand_counts"));
	EXPECT_EQ(a.record.states[0]["full"], false);
	EXPECT_TRUE(a.record.states[0]["events_since"].empty());
	EXPECT_EQ(host.resync_for(1)["view"], view);

	// Somebody new once the match is on is turned away and never sees a view.
	Guest& late = join("Late");
	settle();
	EXPECT_EQ(late.record.refusals, std::vector<std::string>{"lobby.room_full"});
	EXPECT_TRUE(late.record.states.empty());
	EXPECT_EQ(late.link.role, NetLink::Role::IDLE);
}

TEST_F(LoopbackLobby, HostOnlyOperationsAreIgnoredElsewhere) {
	Guest& a = join("A");
	settle();
	a.link.set_size(2);
	a.link.set_bot(2, "Bot");
	a.link.fill_with_bots({"X"});
	EXPECT_TRUE(a.link.start_match(1, HouseRules{}).empty());
	a.link.announce_away(1, true);
	a.link.publish(Json::array(), GameState{});
	settle();
	EXPECT_EQ(host.lobby->size(), 4);
	EXPECT_EQ(host.lobby->occupied(), 2);
	EXPECT_EQ(a.link.state(), nullptr);
	EXPECT_TRUE(host.resync_for(1).empty());

	host.fill_with_bots({"Bot One"});
	settle();
	EXPECT_EQ(a.link.lobby->seat(2).kind, Kind::BOT);
	EXPECT_EQ(a.link.lobby->seat(3).name, "Bot One");
	host.set_size(3);
	settle();
	EXPECT_EQ(a.link.lobby->size(), 3);
}

// ---- A far side the test speaks for ------------------------------------------------------------

// A batch of bare events with these numbers.
Json numbered(std::initializer_list<int> seqs) {
	Json out = Json::array();
	for (const int n : seqs) {
		out.push_back(Json{{"seq", n}});
	}
	return out;
}

Json hello(const std::string& name, const std::string& resume = {}) {
	return NetProtocol::envelope(NetProtocol::HELLO, {{"name", name}, {"protocol", 1}, {"resume_token", resume}});
}

TEST(ScriptedLink, AClientNumbersItsMessagesFromTwoAndGreetsWhenTheHostIsUp) {
	test::app();
	NetLink link;
	auto* far = new ScriptedTransport();
	QPointer<ScriptedTransport> watch(far);
	ASSERT_TRUE(link.join("Zuri", test::LOCALHOST, far, test::free_udp_port()).ok());
	EXPECT_TRUE(far->sent.empty());
	far->arrive(HOST_PEER);
	link.send_ready(true);
	ASSERT_EQ(far->sent.size(), 2u);
	EXPECT_EQ(far->sent[0].peer, HOST_PEER);
	EXPECT_EQ(far->sent[0].msg["t"], "hello");
	EXPECT_EQ(far->sent[0].msg["id"], 2);
	EXPECT_EQ(far->sent[0].msg["d"], (Json{{"name", "Zuri"}, {"protocol", 1}, {"resume_token", ""}}));
	EXPECT_EQ(far->sent[1].msg["id"], 3);
	EXPECT_EQ(far->sent[1].msg["d"], (Json{{"ready", true}}));
	// Another peer arriving means nothing to a client.
	far->arrive(5);
	EXPECT_EQ(far->sent.size(), 2u);
}

TEST(ScriptedLink, AClientHearsOnlyItsHost) {
	test::app();
	NetLink link;
	LinkRecord record;
	record.watch(link);
	auto* far = new ScriptedTransport();
	ASSERT_TRUE(link.join("Zuri", test::LOCALHOST, far, test::free_udp_port()).ok());
	far->arrive(HOST_PEER);
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::WELCOME, {{"token", "t0k"}, {"seat", 2}, {"room_code", "ABCDE"}}));
	EXPECT_EQ(link.token, "t0k");
	EXPECT_EQ(link.seat, 2);
	EXPECT_EQ(link.room_code, "ABCDE");
	// The welcome asks to catch up at once, token and cursor in hand.
	ASSERT_EQ(far->of_type("resume").size(), 1u);
	EXPECT_EQ(far->of_type("resume")[0].msg["d"], (Json{{"token", "t0k"}, {"cursor", 0}}));
	EXPECT_EQ(far->of_type("resume")[0].msg["tok"], "t0k");

	// A goodbye naming the host's end from another peer, and one saying "left" from the host,
	// end nothing.
	far->deliver(3, NetProtocol::envelope(NetProtocol::BYE, {{"reason", "host_ended"}}));
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::BYE, {{"reason", "left"}}));
	// Play traffic from another peer is not heard either.
	far->deliver(3, NetProtocol::envelope(NetProtocol::EVENTS, {{"events", numbered({99})}}));
	EXPECT_EQ(link.role, NetLink::Role::CLIENT);
	EXPECT_TRUE(record.closings.empty());
	EXPECT_TRUE(record.event_batches.empty());
	EXPECT_EQ(link.cursor, 0);

	struct Row {
		Json payload;
		const char* line;
	};
	const std::vector<Row> rows = {
		{{{"seat", 1}, {"reason", "left"}}, "seat_left 1"},
		{{{"seat", 1}, {"reason", "dropped"}}, "seat_gone 1"},
		{{{"seat", 3}}, "seat_gone 3"},
		{Json::object(), "seat_gone -1"},
	};
	for (const Row& row : rows) {
		record.log.clear();
		far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::GONE, row.payload));
		EXPECT_EQ(record.log, std::vector<std::string>{row.line}) << compact(row.payload);
	}
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::AWAY, {{"seat", 1}}));
	EXPECT_EQ(record.away.back(), (std::pair<int, bool>{1, false}));
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::BACK, {{"seat", 2}}));
	EXPECT_EQ(record.back, std::vector<int>{2});

	// Events move the cursor to their highest number; states only ever raise it.
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::EVENTS, {{"events", numbered({4, 9, 7})}}));
	EXPECT_EQ(link.cursor, 9);
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::STATE, {{"seq", 5}}));
	EXPECT_EQ(link.cursor, 9);
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::RESYNC, {{"seq", 12}}));
	EXPECT_EQ(link.cursor, 12);
	EXPECT_EQ(record.states.size(), 2u);
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::REJECT, {{"reason", "stale"}, {"cursor", 12}}));
	EXPECT_EQ(record.rejections, std::vector<std::string>{"stale"});
	// "start" resets the cursor and gives the dealt seat.
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::START, {{"seed", 3}, {"seat", 1}}));
	EXPECT_EQ(link.cursor, 0);
	EXPECT_EQ(link.seat, 1);

	// Only the host's "bye" with its end closes the link: once, and without a rejoin.
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::BYE, {{"reason", "host_ended"}}));
	EXPECT_EQ(record.closings, std::vector<std::string>{"host_ended"});
	EXPECT_EQ(link.role, NetLink::Role::IDLE);
	EXPECT_FALSE(link.is_lost());
	EXPECT_EQ(link.transport(), nullptr);
	EXPECT_TRUE(record.attempts.empty());
}

TEST(ScriptedLink, AnUnreadableMessageIsLoggedAndItsSenderKicked) {
	test::app();
	NetLink link;
	auto* far = new ScriptedTransport();
	ASSERT_TRUE(link.host("Hostess", 4, far, 4000).ok());
	far->deliver(1, hello("Ada"));
	far->sent.clear();
	testing::internal::CaptureStderr();
	far->deliver(1, Json{{"v", 2}, {"t", "hello"}, {"d", Json::object()}});
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ(warnings, "[net] speaks version 2, we speak 1\n");
	ASSERT_EQ(far->sent.size(), 1u);
	EXPECT_EQ(far->sent[0].peer, 1);
	EXPECT_EQ(far->sent[0].msg["t"], "kick");
	EXPECT_EQ(far->sent[0].msg["d"], (Json{{"reason", "version"}}));
	EXPECT_EQ(far->sent[0].msg["tok"], "");
	// The sender is not cut off, and keeps its seat.
	EXPECT_TRUE(far->disconnected.empty());
	EXPECT_EQ(link.lobby->seat(1).name, "Ada");

	// A client kicked for its version says so and closes, saying goodbye.
	NetLink client;
	LinkRecord record;
	record.watch(client);
	auto* host_side = new ScriptedTransport();
	QPointer<ScriptedTransport> watch(host_side);
	ASSERT_TRUE(client.join("Ada", test::LOCALHOST, host_side, test::free_udp_port()).ok());
	host_side->arrive(HOST_PEER);
	host_side->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::KICK, {{"reason", "version"}}));
	EXPECT_EQ(record.refusals, std::vector<std::string>{"version"});
	EXPECT_EQ(client.role, NetLink::Role::IDLE);
	ASSERT_FALSE(watch.isNull());  // deleted on the next turn of the loop
	EXPECT_EQ(host_side->of_type("bye").size(), 1u);
	EXPECT_EQ(host_side->of_type("bye")[0].msg["d"], (Json{{"reason", "left"}}));
}

TEST(ScriptedLink, AHostSeatsGreetsAndTurnsAwayAsTheLobbyAllows) {
	test::app();
	NetLink link;
	LinkRecord record;
	record.watch(link);
	auto* far = new ScriptedTransport();
	ASSERT_TRUE(link.host("Hostess", 2, far, 4000).ok());
	// An arrival alone seats nobody.
	far->arrive(1);
	EXPECT_TRUE(far->sent.empty());
	far->deliver(1, hello("Ada"));
	ASSERT_EQ(far->sent.size(), 2u);
	EXPECT_EQ(far->sent[0].peer, 1);
	EXPECT_EQ(far->sent[0].msg["t"], "welcome");
	const std::string minted = far->sent[0].msg["d"]["token"];
	EXPECT_EQ(minted.size(), 32u);
	EXPECT_EQ(far->sent[0].msg["d"]["seat"], 1);
	EXPECT_EQ(far->sent[0].msg["d"]["room_code"], link.room_code);
	// The token goes to that client alone: never in a message to all.
	EXPECT_EQ(far->sent[1].peer, ScriptedTransport::TO_ALL);
	EXPECT_EQ(far->sent[1].msg["t"], "lobby");
	EXPECT_EQ(compact(far->sent[1].msg).find(minted), std::string::npos);

	// Greeting again from the same connection brings the same welcome, not a second seat.
	far->sent.clear();
	far->deliver(1, hello("Ada again"));
	ASSERT_EQ(far->sent.size(), 1u);
	EXPECT_EQ(far->sent[0].msg["d"]["token"], minted);
	EXPECT_EQ(link.lobby->occupied(), 2);

	// A full two-seat room turns the next one away and cuts it off.
	far->sent.clear();
	far->deliver(2, hello("Bea"));
	ASSERT_EQ(far->sent.size(), 1u);
	EXPECT_EQ(far->sent[0].peer, 2);
	EXPECT_EQ(far->sent[0].msg["t"], "kick");
	EXPECT_EQ(far->sent[0].msg["d"], (Json{{"reason", "lobby.room_full"}}));
	EXPECT_EQ(far->disconnected, std::vector<int>{2});
	EXPECT_TRUE(record.gone.empty());

	// Nothing speaks for the host to itself.
	far->sent.clear();
	far->deliver(HOST_PEER, hello("Ghost"));
	far->deliver(HOST_PEER, NetProtocol::envelope(NetProtocol::READY, {{"ready", false}}));
	far->depart(HOST_PEER);
	EXPECT_TRUE(far->sent.empty());
	EXPECT_TRUE(link.lobby->seat(0).ready);
	EXPECT_TRUE(record.gone.empty());

	// A seated client that drops is held: the seat, its name and its token stay.
	far->depart(1);
	EXPECT_EQ(record.gone, std::vector<int>{1});
	EXPECT_EQ(link.lobby->seat(1).name, "Ada");
	EXPECT_FALSE(link.lobby->seat(1).connected);
	EXPECT_EQ(link.lobby->why_not_start(), "lobby.waiting_reconnect");
	ASSERT_EQ(far->of_type("gone").size(), 1u);
	EXPECT_EQ(far->of_type("gone")[0].msg["d"], (Json{{"seat", 1}, {"reason", "dropped"}}));
	// It comes back on a new connection with its token.
	far->sent.clear();
	far->deliver(7, hello("Ada", minted));
	EXPECT_EQ(record.back, std::vector<int>{1});
	EXPECT_TRUE(link.lobby->seat(1).connected);
	EXPECT_EQ(link.lobby->seat_of_peer(7), 1);
	ASSERT_EQ(far->of_type("welcome").size(), 1u);
	EXPECT_EQ(far->of_type("welcome")[0].peer, 7);
	EXPECT_EQ(far->of_type("welcome")[0].msg["d"]["token"], minted);
	ASSERT_EQ(far->of_type("back").size(), 1u);
	EXPECT_EQ(far->of_type("back")[0].peer, ScriptedTransport::TO_ALL);
	// The old connection's late departure finds no seat.
	far->depart(1);
	EXPECT_EQ(record.gone.size(), 1u);
}

// ---- The rejoin window -------------------------------------------------------------------------

TEST(RejoinWindow, RunsSixAttemptsTwoPolledSecondsApartThenGivesUp) {
	test::app();
	NetLink host;
	ASSERT_TRUE(host.host("Hostess", 4, test::local_enet(), test::free_udp_port()).ok());
	const int port = static_cast<ENetTransport*>(host.transport())->bound_port();
	NetLink client;
	LinkRecord record;
	record.watch(client);
	ASSERT_TRUE(client.join("Ada", test::LOCALHOST, nullptr, port).ok());
	LinkPump pump;
	pump.add(&host);
	pump.add(&client);
	ASSERT_TRUE(pump_until(pump, [&] { return !record.joins.empty(); }));

	// The host turns the client away and, as the first attempt starts, stops listening: nothing is
	// there to come back to.
	QObject::connect(&client, &NetLink::reconnecting, &client, [&](int attempt, int) {
		if (attempt == 1) {
			host.close();
		}
	});
	host.transport()->disconnect_peer(1);
	ASSERT_TRUE(pump_until(pump, [&] { return client.is_lost(); }));
	EXPECT_EQ(record.attempts, (std::vector<std::pair<int, int>>{{1, 6}}));
	EXPECT_TRUE(record.closings.empty());
	EXPECT_EQ(client.role, NetLink::Role::CLIENT);

	for (int poll = 1; poll <= 7; ++poll) {
		client.poll(NetLink::REJOIN_SECONDS);
		if (poll < 6) {
			EXPECT_TRUE(client.is_lost()) << poll;
			EXPECT_EQ(record.attempts.size(), static_cast<std::size_t>(poll + 1)) << poll;
		}
	}
	EXPECT_FALSE(client.is_lost());
	EXPECT_EQ(record.attempts.size(), 6u);
	EXPECT_EQ(record.attempts.back(), (std::pair<int, int>{6, 6}));
	EXPECT_EQ(record.closings, std::vector<std::string>{"host_left"});
	EXPECT_EQ(client.role, NetLink::Role::IDLE);
	EXPECT_EQ(record.reconnections, 0);
}

TEST(RejoinWindow, ClosingALostLinkCallsItOffQuietly) {
	test::app();
	NetLink host;
	ASSERT_TRUE(host.host("Hostess", 4, test::local_enet(), test::free_udp_port()).ok());
	const int port = static_cast<ENetTransport*>(host.transport())->bound_port();
	NetLink client;
	LinkRecord record;
	record.watch(client);
	ASSERT_TRUE(client.join("Ada", test::LOCALHOST, nullptr, port).ok());
	LinkPump pump;
	pump.add(&host);
	pump.add(&client);
	ASSERT_TRUE(pump_until(pump, [&] { return !record.joins.empty(); }));
	QObject::connect(&client, &NetLink::reconnecting, &client, [&](int, int) { host.close(); });
	host.transport()->disconnect_peer(1);
	ASSERT_TRUE(pump_until(pump, [&] { return client.is_lost(); }));
	client.close();
	EXPECT_FALSE(client.is_lost());
	EXPECT_EQ(client.role, NetLink::Role::IDLE);
	client.poll(NetLink::REJOIN_SECONDS * 10);
	EXPECT_TRUE(record.closings.empty());
	EXPECT_EQ(record.attempts.size(), 1u);
}

}  // namespace
}  // namespace kadi
