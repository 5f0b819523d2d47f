// The realtime socket against the stand-in: opening, relayed matches between several sockets, chat
// rooms, server pushes, and how drops, silence and bad answers end the requests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include <QElapsedTimer>
#include <QWebSocket>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_test_util.h"
#include "platform/clock.h"
#include "support/nakama_stand_in.h"

namespace kadi::nakama {
namespace {

using kadi::test::Counter;
using kadi::test::failure_of;
using kadi::test::NakamaStandIn;
using kadi::test::Recorder;
using kadi::test::run;
using kadi::test::StandInFailure;
using namespace std::chrono_literals;

// SetUp() hands this to the client as its request timeout, and the tests on a ManualClock advance
// by exactly this amount to make a waiting request expire.
constexpr std::chrono::milliseconds TIMEOUT = 2000ms;
// UUIDv5 of "kadi-public" in the DNS namespace, and the empty node after the dot.
constexpr std::string_view PUBLIC_MATCH_ID = "4a0165fb-bdf7-52ee-8460-f5048a6f59b3.";
constexpr std::string_view HALL = "kadi-hall";

// One player: a signed-in session and an open socket, with everything the socket pushes recorded.
struct Player {
	// Kept after the opening because tests compare the user id and token with what the server
	// reports, and reopen a dropped socket with the same session.
	Session session;
	// A plain pointer that Player does not delete. A test that deletes the socket itself sets this
	// to nullptr afterwards.
	NakamaSocket* socket = nullptr;
	// The recorders sit behind pointers because each is built on a socket that does not exist yet
	// when the Player is made.
	std::unique_ptr<Recorder<MatchData>> data;
	std::unique_ptr<Recorder<MatchPresenceEvent>> match_presences;
	std::unique_ptr<Recorder<ChannelMessage>> messages;
	std::unique_ptr<Recorder<ChannelPresenceEvent>> channel_presences;
	// Errors the server pushes without naming a request. The error of a request that has a cid
	// comes back in that request's own result instead.
	std::unique_ptr<Recorder<Failure>> errors;
	// Filled when the connection is dropped. A deliberate close() adds nothing here, which several
	// tests check by expecting size 0.
	std::unique_ptr<Recorder<Failure>> closings;

	// Empty until enter() fills it. A test that goes in through join_match() has to set it by
	// hand.
	std::string session_id;  // in the last match or room entered
};

class NakamaSocketTest : public ::testing::Test {
protected:
	// The server has to be started before the client is built, since the client is given the
	// server's host and port. ASSERT stops here if the start fails, so no client is made for a
	// server that is not running.
	void SetUp() override {
		ASSERT_TRUE(server.start());
		client = std::make_unique<NakamaClient>(server.server_key(), server.host(), server.port(), "http", TIMEOUT);
	}

	Session sign_in(const std::string& name) {
		// The device id is built from the name alone, so signing in "alice" twice presents the
		// same device, "device-alice-000000". The name is also passed as the username, which later
		// shows up in presences and messages.
		const auto result = run(client->authenticate_device("device-" + name + "-000000", true, name));
		EXPECT_TRUE(result && result->ok());
		// With no result there is nothing to dereference, so an empty Session is returned. The
		// EXPECT above has already marked the test as failed.
		return result ? result->value : Session();
	}

	// Signs in, wires the recorders, opens the socket and stores the player. The reference
	// returned stays valid while more players join, because the vector holds pointers and its
	// growth moves those, not the Players.
	Player& join(const std::string& name) {
		auto player = std::make_unique<Player>();
		player->session = sign_in(name);
		player->socket = client->create_socket(client.get());
		// The recorders are connected before open(), so pushes that follow directly on the opening
		// are not missed.
		player->data = std::make_unique<Recorder<MatchData>>(player->socket, &NakamaSocket::match_data_received);
		player->match_presences =
			std::make_unique<Recorder<MatchPresenceEvent>>(player->socket, &NakamaSocket::match_presence_received);
		player->messages = std::make_unique<Recorder<ChannelMessage>>(player->socket, &NakamaSocket::channel_message_received);
		player->channel_presences =
			std::make_unique<Recorder<ChannelPresenceEvent>>(player->socket, &NakamaSocket::channel_presence_received);
		player->errors = std::make_unique<Recorder<Failure>>(player->socket, &NakamaSocket::error_received);
		player->closings = std::make_unique<Recorder<Failure>>(player->socket, &NakamaSocket::closed);
		const auto opened = run(player->socket->open(player->session));
		// EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
		// method must return a Player. The same holds for sign_in() and enter().
		EXPECT_TRUE(opened && opened->ok()) << (opened ? describe(opened->error) : "no result");
		players.push_back(std::move(player));
		return *players.back();
	}

	// Enters a match by name and notes the session id the server gave the player there, so that
	// later presences can be matched to this player. A second call overwrites the id of the first.
	Match enter(Player& player, const std::string& name) {
		const auto match = run(player.socket->create_match(name));
		EXPECT_TRUE(match && match->ok()) << (match ? describe(match->error) : "no result");
		player.session_id = match ? match->value.self.session_id : "";
		return match ? match->value : Match();
	}

	// A round trip on the player's socket: whatever the server sent it before has arrived after.
	void settle(Player& player) {
		// Tests use this before checking that something did not arrive: once the pong is in, an
		// empty recorder means nothing was sent, not that it is still on its way. It relies on a
		// WebSocket delivering messages in order.
		const auto pong = run(player.socket->ping());
		EXPECT_TRUE(pong && pong->ok());
	}

	// The last envelope the server received that carries key.
	const Json& last_envelope_with(std::string_view key) const {
		// Static, so that the reference returned when no envelope matches still points at a living
		// value. Callers then see a null Json, which fails their comparison.
		static const Json none;
		const auto& all = server.socket_envelopes();
		for (auto it = all.rbegin(); it != all.rend(); ++it) {
			// Envelopes that are not objects are skipped, since they cannot hold a key.
			if (it->is_object() && it->contains(key)) {
				return *it;
			}
		}
		return none;
	}

	// Members are destroyed in reverse order: the players with their recorders first, then the
	// client, then the server, and the loop scope last. Reordering these lines changes that
	// teardown.
	kadi::test::LoopScope loop_scope;
	NakamaStandIn server;
	std::unique_ptr<NakamaClient> client;
	std::vector<std::unique_ptr<Player>> players;
};

TEST_F(NakamaSocketTest, OpensWithTheTokenAndAnswersPing) {
	Player& alice = join("alice");
	EXPECT_TRUE(alice.socket->is_open());
	// Signing in is a request too and comes earlier, so the last request recorded is the upgrade
	// to a WebSocket.
	const auto& upgrade = server.requests().back();
	EXPECT_EQ(upgrade.path, "/ws");
	EXPECT_EQ(upgrade.query_value("token"), alice.session.token());
	EXPECT_EQ(upgrade.query_value("format"), "json");
	EXPECT_EQ(upgrade.query_value("status"), "true");
	EXPECT_EQ(server.open_sockets(), 1);

	const auto pong = run(alice.socket->ping());
	ASSERT_TRUE(pong && pong->ok()) << describe(pong->error);
	const Json& ping = server.socket_envelopes().back();
	// Nothing was asked on this socket before, so its first request carries cid 1, sent as a
	// string.
	EXPECT_EQ(member(ping, "cid"), "1");
	EXPECT_TRUE(member(ping, "ping").is_object());

	// Counting starts before close(), so the change on the server's side cannot slip by before the
	// test waits for it.
	Counter changed(&server, &NakamaStandIn::sockets_changed);
	alice.socket->close();
	// The client's side counts as closed at once, while the server's count falls after its own
	// notice of the close, hence the wait that follows.
	EXPECT_FALSE(alice.socket->is_open());
	ASSERT_TRUE(changed.wait(1));
	EXPECT_EQ(server.open_sockets(), 0);
	// Closing on purpose is not a drop.
	EXPECT_EQ(alice.closings->size(), 0u);
}

TEST_F(NakamaSocketTest, OpeningFailures) {
	const Session good = sign_in("alice");
	// A lifetime of -10 seconds makes a token that has already expired when it is issued. Alice
	// signed in before this line, so her session stays good for the openings below.
	server.set_token_lifetimes(-10, 3600);
	const Session expired = sign_in("bob");
	NakamaSocket* socket = client->create_socket(client.get());

	EXPECT_EQ(run(socket->open(Session()))->error.kind, FailureKind::NO_SESSION);
	const auto stale = run(socket->open(expired));
	EXPECT_EQ(stale->error.kind, FailureKind::UNAUTHORIZED);
	EXPECT_EQ(stale->error.status, 401);
	// Three parts separated by dots, as in a JWT, but not a token this server issued. It is
	// refused with the same kind as the expired one.
	EXPECT_EQ(run(socket->open(Session::restore("forged.token.here", "")))->error.kind, FailureKind::UNAUTHORIZED);

	// Naming the path aims the failure at the upgrade request. The REFUSE case below is set
	// without a path.
	server.set_failure(StandInFailure::DROP_CONNECTION, "/ws");
	EXPECT_EQ(run(socket->open(good))->error.kind, FailureKind::CONNECTION);

	server.set_failure(StandInFailure::REFUSE);
	EXPECT_EQ(run(socket->open(good))->error.kind, FailureKind::CONNECTION);
	server.set_failure(StandInFailure::NONE);

	{
		// Timeouts follow this clock, so the test reaches the limit without waiting two real
		// seconds. The block ends its use before the final opening, which runs on normal time
		// again.
		ManualClock clock;
		ScopedClockSource use_clock(clock);
		server.set_failure(StandInFailure::NO_ANSWER, "/ws");
		Counter arrived(&server, &NakamaStandIn::request_received);
		auto task = socket->open(good);
		// The clock moves after the request has reached the server, so what expires is an opening
		// that is truly waiting for its answer.
		ASSERT_TRUE(arrived.wait(1));
		clock.advance(TIMEOUT.count());
		EXPECT_EQ(run(std::move(task))->error.kind, FailureKind::TIMEOUT);
	}
	server.set_failure(StandInFailure::NONE);
	EXPECT_FALSE(socket->is_open());
	EXPECT_EQ(run(socket->ping())->error.kind, FailureKind::SOCKET_CLOSED);
	// Match data has no answer to carry an error, so a closed socket is reported through the
	// return value instead.
	EXPECT_FALSE(socket->send_match_data(std::string(PUBLIC_MATCH_ID), 1, "x"));

	// After all that the same socket still opens.
	EXPECT_TRUE(run(socket->open(good))->ok());
	EXPECT_TRUE(run(socket->ping())->ok());
}

TEST_F(NakamaSocketTest, NamedMatchIsJoinOrCreate) {
	Player& alice = join("alice");
	Player& bob = join("bob");

	// The match id follows from the name. Bob's create_match() with the same name therefore lands
	// in alice's match instead of making a second one.
	const Match first = enter(alice, "kadi-public");
	EXPECT_EQ(first.match_id, PUBLIC_MATCH_ID);
	// The size counts the player itself while presences lists just the others: alice sees 1 and an
	// empty list, and bob after her sees 2 and one entry.
	EXPECT_EQ(first.size, 1);
	EXPECT_TRUE(first.presences.empty());
	EXPECT_EQ(first.self.user_id, alice.session.user_id());
	EXPECT_EQ(first.self.username, "alice");
	EXPECT_FALSE(first.self.session_id.empty());
	EXPECT_EQ(member(last_envelope_with("match_create"), "match_create"), Json::parse(R"({"name":"kadi-public"})"));

	const Match second = enter(bob, "kadi-public");
	EXPECT_EQ(second.match_id, PUBLIC_MATCH_ID);
	EXPECT_EQ(second.size, 2);
	ASSERT_EQ(second.presences.size(), 1u);
	EXPECT_EQ(second.presences[0].session_id, alice.session_id);
	EXPECT_NE(second.self.session_id, alice.session_id);

	// As on the real server, the joiner hears its own join first.
	ASSERT_TRUE(alice.match_presences->wait(2));
	ASSERT_EQ(alice.match_presences->items()[0].joins.size(), 1u);
	EXPECT_EQ(alice.match_presences->items()[0].joins[0].session_id, alice.session_id);
	// Item 0 was alice's own join, so bob's is item 1.
	const MatchPresenceEvent& joined = alice.match_presences->items()[1];
	EXPECT_EQ(joined.match_id, PUBLIC_MATCH_ID);
	ASSERT_EQ(joined.joins.size(), 1u);
	EXPECT_EQ(joined.joins[0].session_id, bob.session_id);
	EXPECT_EQ(joined.joins[0].username, "bob");
	EXPECT_TRUE(joined.leaves.empty());

	// Without a name every match is new.
	const Match own = enter(alice, "");
	EXPECT_NE(own.match_id, PUBLIC_MATCH_ID);
	EXPECT_EQ(own.match_id.back(), '.');
	EXPECT_EQ(own.size, 1);
}

TEST_F(NakamaSocketTest, MatchDataIsRelayedToTheOthers) {
	Player& alice = join("alice");
	Player& bob = join("bob");
	Player& carol = join("carol");
	const Match match = enter(alice, "kadi-public");
	enter(bob, "kadi-public");
	const auto joined = run(carol.socket->join_match(match.match_id));
	ASSERT_TRUE(joined && joined->ok()) << describe(joined->error);
	// Carol came in by id and not through enter(), so her session id is stored here.
	carol.session_id = joined->value.self.session_id;
	EXPECT_EQ(joined->value.size, 3);
	ASSERT_EQ(joined->value.presences.size(), 2u);

	// To everyone: all but the sender.
	ASSERT_TRUE(bob.socket->send_match_data(match.match_id, 1, R"({"t":"hello"})"));
	ASSERT_TRUE(alice.data->wait(1));
	ASSERT_TRUE(carol.data->wait(1));
	const MatchData& got = alice.data->items()[0];
	EXPECT_EQ(got.match_id, match.match_id);
	EXPECT_EQ(got.op_code, 1);
	EXPECT_EQ(got.data, R"({"t":"hello"})");
	EXPECT_TRUE(got.reliable);
	EXPECT_EQ(got.presence.session_id, bob.session_id);
	EXPECT_EQ(got.presence.user_id, bob.session.user_id());
	// Alice and carol having the message does not prove that bob was left out. His round trip
	// does, since a copy sent to him would have arrived before the pong.
	settle(bob);
	EXPECT_EQ(bob.data->size(), 0u);

	// On the wire: no cid, op code as a string, data as padded base64.
	const Json& sent = last_envelope_with("match_data_send");
	EXPECT_FALSE(sent.contains("cid"));
	const Json& body = member(sent, "match_data_send");
	EXPECT_EQ(member(body, "match_id"), match.match_id);
	EXPECT_EQ(member(body, "op_code"), "1");
	// The 13 bytes of {"t":"hello"} make four full groups of three and one byte over, so the
	// encoding is 20 characters long and ends in two padding signs.
	EXPECT_EQ(member(body, "data"), "eyJ0IjoiaGVsbG8ifQ==");
	EXPECT_EQ(member(body, "reliable"), true);
	// Leaving out the list of receivers is what addresses everyone else in the match.
	EXPECT_FALSE(body.contains("presences"));

	// To one presence: only that one, in any byte values.
	const std::string bytes("\0\x01\xff", 3);
	// The length 3 given to the string above keeps its leading zero byte, which would otherwise
	// end it at once. The byte ff is not valid UTF-8, so the data must pass as raw bytes. The list
	// names carol as the receiver, and the last argument clears the reliable flag.
	ASSERT_TRUE(alice.socket->send_match_data(match.match_id, 42, bytes, {joined->value.self}, false));
	ASSERT_TRUE(carol.data->wait(2));
	EXPECT_EQ(carol.data->items()[1].op_code, 42);
	EXPECT_EQ(carol.data->items()[1].data, bytes);
	EXPECT_FALSE(carol.data->items()[1].reliable);
	EXPECT_EQ(carol.data->items()[1].presence.session_id, alice.session_id);
	settle(bob);
	settle(alice);
	EXPECT_EQ(bob.data->size(), 0u);
	// The one item is bob's greeting from before. Alice's own message to carol did not come back
	// to her.
	EXPECT_EQ(alice.data->size(), 1u);
}

TEST_F(NakamaSocketTest, LeavingAndClosingAreAnnounced) {
	Player& alice = join("alice");
	Player& bob = join("bob");
	Player& carol = join("carol");
	const Match match = enter(alice, "kadi-public");
	enter(bob, "kadi-public");
	enter(carol, "kadi-public");
	// Her own join, then bob's and carol's.
	ASSERT_TRUE(alice.match_presences->wait(3));

	const auto left = run(bob.socket->leave_match(match.match_id));
	ASSERT_TRUE(left && left->ok()) << describe(left->error);
	ASSERT_TRUE(alice.match_presences->wait(4));
	// The three joins fill items 0 to 2, so bob's leave is item 3.
	const MatchPresenceEvent& leave = alice.match_presences->items()[3];
	ASSERT_EQ(leave.leaves.size(), 1u);
	EXPECT_EQ(leave.leaves[0].session_id, bob.session_id);
	EXPECT_TRUE(leave.joins.empty());

	// Data from someone who left reaches nobody.
	ASSERT_TRUE(bob.socket->send_match_data(match.match_id, 1, "late"));
	// The send returned true although bob had left, so its result says nothing about delivery. The
	// round trip makes sure the server has handled the late data before alice's recorder is
	// checked below.
	settle(bob);

	carol.socket->close();
	// Carol did not call leave_match(). Closing her socket is enough for the others to be told
	// that she left.
	ASSERT_TRUE(alice.match_presences->wait(5));
	EXPECT_EQ(alice.match_presences->items()[4].leaves.at(0).session_id, carol.session_id);
	settle(alice);
	EXPECT_EQ(alice.data->size(), 0u);
	EXPECT_EQ(server.match_members(match.match_id), std::vector<std::string>{alice.session_id});
}

TEST_F(NakamaSocketTest, MatchRefusals) {
	Player& alice = join("alice");
	const auto missing = run(alice.socket->join_match(std::string(PUBLIC_MATCH_ID)));
	EXPECT_EQ(missing->error.kind, FailureKind::SOCKET_ERROR);
	// This id is well formed but nobody has created the match, so it is not found. The id "nope"
	// below has the wrong form and counts as bad input.
	EXPECT_EQ(missing->error.code, RT_MATCH_NOT_FOUND);
	const auto invalid = run(alice.socket->join_match("nope"));
	EXPECT_EQ(invalid->error.kind, FailureKind::SOCKET_ERROR);
	EXPECT_EQ(invalid->error.code, RT_BAD_INPUT);

	// Match data carries no cid, so its error comes as a push.
	ASSERT_TRUE(alice.socket->send_match_data("nope", 1, "x"));
	ASSERT_TRUE(alice.errors->wait(1));
	EXPECT_EQ(alice.errors->items()[0].kind, FailureKind::SOCKET_ERROR);
	EXPECT_EQ(alice.errors->items()[0].code, RT_BAD_INPUT);
	EXPECT_EQ(alice.errors->items()[0].message, "Invalid match ID");
	// An error push concerns one message and leaves the connection open.
	EXPECT_TRUE(alice.socket->is_open());
}

TEST_F(NakamaSocketTest, ChatRoomMessagesReachEveryMember) {
	Player& alice = join("alice");
	Player& bob = join("bob");
	const auto first = run(alice.socket->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM));
	ASSERT_TRUE(first && first->ok()) << describe(first->error);
	EXPECT_EQ(first->value.id, "2...kadi-hall");
	EXPECT_EQ(first->value.room_name, HALL);
	EXPECT_TRUE(first->value.presences.empty());
	// The call gave just the target and the type, so this also pins the defaults: persistence and
	// hidden are both sent as false, not left out.
	EXPECT_EQ(member(last_envelope_with("channel_join"), "channel_join"),
	          Json::parse(R"({"target":"kadi-hall","type":1,"persistence":false,"hidden":false})"));

	const auto second = run(bob.socket->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM));
	ASSERT_TRUE(second && second->ok());
	ASSERT_EQ(second->value.presences.size(), 1u);
	EXPECT_EQ(second->value.presences[0].session_id, first->value.self.session_id);
	// Her own join first, as on the real server, then bob's.
	ASSERT_TRUE(alice.channel_presences->wait(2));
	EXPECT_EQ(alice.channel_presences->items()[0].joins.at(0).session_id, first->value.self.session_id);
	EXPECT_EQ(alice.channel_presences->items()[1].channel_id, first->value.id);
	EXPECT_EQ(alice.channel_presences->items()[1].joins.at(0).session_id, second->value.self.session_id);

	const std::string content = R"({"type":"table_open","payload":{"code":"ABCD"}})";
	const auto ack = run(bob.socket->write_chat_message(first->value.id, content));
	ASSERT_TRUE(ack && ack->ok()) << describe(ack->error);
	// The acknowledgement answers the sender's request by cid. The message itself comes
	// separately, as a push.
	EXPECT_EQ(ack->value.channel_id, first->value.id);
	EXPECT_FALSE(ack->value.message_id.empty());
	EXPECT_EQ(ack->value.username, "bob");

	// Every member gets the message, the sender too.
	for (Player* player : {&alice, &bob}) {
		ASSERT_TRUE(player->messages->wait(1));
		const ChannelMessage& message = player->messages->items()[0];
		EXPECT_EQ(message.channel_id, first->value.id);
		// The acknowledgement and the pushed message share one id, so a sender can recognise its
		// own message among those it receives.
		EXPECT_EQ(message.message_id, ack->value.message_id);
		EXPECT_EQ(message.content, content);
		EXPECT_EQ(message.sender_id, bob.session.user_id());
		EXPECT_EQ(message.username, "bob");
		EXPECT_EQ(message.room_name, HALL);
	}

	const auto left = run(bob.socket->leave_chat(first->value.id));
	ASSERT_TRUE(left && left->ok());
	ASSERT_TRUE(alice.channel_presences->wait(3));
	EXPECT_EQ(alice.channel_presences->items()[2].leaves.at(0).session_id, second->value.self.session_id);
}

TEST_F(NakamaSocketTest, ChatRefusals) {
	Player& alice = join("alice");
	const auto room = run(alice.socket->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM));
	ASSERT_TRUE(room && room->ok());
	// Valid JSON, but an array. The content has to be an object.
	const auto not_object = run(alice.socket->write_chat_message(room->value.id, "[1,2]"));
	EXPECT_EQ(not_object->error.kind, FailureKind::SOCKET_ERROR);
	EXPECT_EQ(not_object->error.code, RT_BAD_INPUT);
	EXPECT_EQ(not_object->error.message, "Message content must be a valid JSON object");
	// The content is acceptable here. What is refused is writing to a room alice has not joined.
	const auto not_joined = run(alice.socket->write_chat_message("2...elsewhere", "{}"));
	EXPECT_EQ(not_joined->error.message, "Must join channel before sending messages");
	// A room name of 70 characters is refused by the server, and the refusal comes back as the
	// result of the request.
	const auto bad_name = run(alice.socket->join_chat(std::string(70, 'x'), CHANNEL_TYPE_ROOM));
	EXPECT_EQ(bad_name->error.kind, FailureKind::SOCKET_ERROR);
}

TEST_F(NakamaSocketTest, HiddenMembersAreNotListed) {
	Player& alice = join("alice");
	Player& bob = join("bob");
	// The last two arguments are persistence and hidden, so alice joins as a hidden member.
	ASSERT_TRUE(run(alice.socket->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM, false, true))->ok());
	const auto second = run(bob.socket->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM));
	ASSERT_TRUE(second && second->ok());
	EXPECT_TRUE(second->value.presences.empty());
	// Makes sure that any announcement of alice's own join would have arrived before the events
	// are counted.
	settle(alice);
	EXPECT_EQ(alice.channel_presences->size(), 1u);  // bob's join; alice's own was never announced
}

TEST_F(NakamaSocketTest, StatusAndNotificationPushes) {
	Player& alice = join("alice");
	// Player records neither of these two signals, so the test adds its own recorders before it
	// pushes anything.
	Recorder<StatusPresenceEvent> statuses(alice.socket, &NakamaSocket::status_presence_received);
	Recorder<std::vector<Notification>> notes(alice.socket, &NakamaSocket::notifications_received);
	server.push_to_all(Json::parse(
		R"({"status_presence_event":{"joins":[{"user_id":"u-9","session_id":"s-9","username":"zed","status":"playing"}]}})"));
	server.push_to_all(Json::parse(
		R"({"notifications":{"notifications":[{"id":"n-1","subject":"friend","content":"{}","code":-2,"persistent":true}]}})"));
	ASSERT_TRUE(statuses.wait(1));
	ASSERT_EQ(statuses.items()[0].joins.size(), 1u);
	EXPECT_EQ(statuses.items()[0].joins[0].status, "playing");
	ASSERT_TRUE(notes.wait(1));
	// One push can carry several notifications, so each recorded item is itself a list.
	ASSERT_EQ(notes.items()[0].size(), 1u);
	EXPECT_EQ(notes.items()[0][0].subject, "friend");
	EXPECT_EQ(notes.items()[0][0].code, -2);
	EXPECT_TRUE(notes.items()[0][0].persistent);
}

TEST_F(NakamaSocketTest, UnreadablePushesAreDroppedAndTheSocketGoesOn) {
	Player& alice = join("alice");
	// Four unreadable pushes come first: data that is not base64, a message that is text instead
	// of an object, an envelope that is an array, and an unknown key. The readable one comes last,
	// so its arrival shows that the others have already been dealt with.
	server.push_to_all(Json::parse(R"({"match_data":{"match_id":"m.","data":"!!"}})"));
	server.push_to_all(Json::parse(R"({"channel_message":"text"})"));
	server.push_to_all(Json::parse(R"([1,2,3])"));
	server.push_to_all(Json::parse(R"({"something_new":{}})"));
	server.push_to_all(Json::parse(R"({"match_data":{"match_id":"m.","op_code":"2","data":"aGk="}})"));
	ASSERT_TRUE(alice.data->wait(1));
	EXPECT_EQ(alice.data->size(), 1u);
	// The data "aGk=" decodes to the two bytes of "hi".
	EXPECT_EQ(alice.data->items()[0].data, "hi");
	EXPECT_EQ(alice.messages->size(), 0u);
	EXPECT_TRUE(alice.socket->is_open());
}

// One way for the server to fail after the socket is open, with the kind of failure each request
// must then report.
struct SocketFailureRow {
	const char* name;
	StandInFailure mode;
	FailureKind kind;
	// Whether this failure also ends the connection. If not, the socket must still be open after
	// the request has failed.
	bool drops;
};

// gtest finds this by argument-dependent lookup and prints the row's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const SocketFailureRow& row, std::ostream* out) {
	*out << row.name;
}

// Joins the fixture above with gtest's parameters, so the test can use join() and the server
// together with GetParam().
class NakamaSocketFailureTest : public NakamaSocketTest, public ::testing::WithParamInterface<SocketFailureRow> {};

TEST_P(NakamaSocketFailureTest, EveryRequestMapsTheFailure) {
	// Time stands still for the whole test unless it is advanced below, so a slow machine cannot
	// turn one of the other failures into a timeout.
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	using Call = std::function<QCoro::Task<Failure>(NakamaSocket*)>;
	// The requests return different result types. failure_of() reduces each to its Failure, so one
	// signature fits them all and one loop can check them.
	const std::vector<std::pair<const char*, Call>> calls = {
		{"create", [&](NakamaSocket* s) { return failure_of(s->create_match("kadi-public")); }},
		{"join", [&](NakamaSocket* s) { return failure_of(s->join_match(std::string(PUBLIC_MATCH_ID))); }},
		{"channel", [&](NakamaSocket* s) { return failure_of(s->join_chat(std::string(HALL), CHANNEL_TYPE_ROOM)); }},
		{"message", [&](NakamaSocket* s) { return failure_of(s->write_chat_message("2...kadi-hall", "{}")); }},
		{"ping", [&](NakamaSocket* s) { return failure_of(s->ping()); }},
	};
	for (const auto& [name, call] : calls) {
		// The failure is lifted while the new player opens its socket and set again afterwards, so
		// it strikes the request under test. Each call gets its own player because a dropping row
		// leaves the previous one closed.
		server.set_socket_failure(StandInFailure::NONE);
		Player& player = join(name);
		server.set_socket_failure(GetParam().mode);
		Counter arrived(&server, &NakamaStandIn::envelope_received);
		QCoro::Task<Failure> task = call(player.socket);
		// Rows that end in a timeout need the clock moved, once the server has the request. The
		// other rows end by what the server does.
		if (GetParam().kind == FailureKind::TIMEOUT) {
			ASSERT_TRUE(arrived.wait(1)) << name;
			clock.advance(TIMEOUT.count());
		}
		const auto failure = run(std::move(task));
		ASSERT_TRUE(failure.has_value()) << name;
		EXPECT_EQ(failure->kind, GetParam().kind) << name << ": " << describe(*failure);
		if (GetParam().drops) {
			// The request and the socket report the drop separately: the request by its result,
			// the socket by its closed signal.
			ASSERT_TRUE(player.closings->wait(1)) << name;
			EXPECT_EQ(player.closings->items()[0].kind, FailureKind::SOCKET_CLOSED) << name;
			EXPECT_FALSE(player.socket->is_open()) << name;
		} else {
			// A request that timed out or was answered in the wrong shape does not cost the
			// connection.
			EXPECT_TRUE(player.socket->is_open()) << name;
		}
	}
}

// Each row becomes its own test, named by the function at the end. gtest wants these names unique
// and made of letters, digits and underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(
	Modes, NakamaSocketFailureTest,
	::testing::Values(SocketFailureRow{"NoAnswer", StandInFailure::NO_ANSWER, FailureKind::TIMEOUT, false},
	                  // A frame that is not JSON names no request: it is dropped and the request times out.
	                  SocketFailureRow{"Malformed", StandInFailure::MALFORMED_JSON, FailureKind::TIMEOUT, false},
	                  SocketFailureRow{"WrongShape", StandInFailure::WRONG_SHAPE, FailureKind::WRONG_SHAPE, false},
	                  SocketFailureRow{"Dropped", StandInFailure::DROP_CONNECTION, FailureKind::SOCKET_CLOSED, true}),
	[](const ::testing::TestParamInfo<SocketFailureRow>& info) { return std::string(info.param.name); });

TEST_F(NakamaSocketTest, ADroppedSocketEndsWaitingRequests) {
	Player& alice = join("alice");
	server.set_socket_failure(StandInFailure::NO_ANSWER);
	Counter arrived(&server, &NakamaStandIn::envelope_received);
	auto waiting = alice.socket->create_match("kadi-public");
	// The request must have reached the server and be waiting there, or the drop would test a
	// different case.
	ASSERT_TRUE(arrived.wait(1));
	server.drop_sockets();
	const auto result = run(std::move(waiting));
	// The drop itself ends the request. Had it been left to wait out its limit, the kind would be
	// TIMEOUT.
	EXPECT_EQ(result->error.kind, FailureKind::SOCKET_CLOSED);
	ASSERT_TRUE(alice.closings->wait(1));
	EXPECT_FALSE(alice.socket->is_open());
	EXPECT_EQ(run(alice.socket->ping())->error.kind, FailureKind::SOCKET_CLOSED);
	EXPECT_FALSE(alice.socket->send_match_data(std::string(PUBLIC_MATCH_ID), 1, "x"));

	// It opens again after the drop.
	server.set_socket_failure(StandInFailure::NONE);
	ASSERT_TRUE(run(alice.socket->open(alice.session))->ok());
	EXPECT_TRUE(run(alice.socket->ping())->ok());
}

TEST_F(NakamaSocketTest, ClosingEndsWaitingRequests) {
	Player& alice = join("alice");
	server.set_socket_failure(StandInFailure::NO_ANSWER);
	Counter arrived(&server, &NakamaStandIn::envelope_received);
	auto waiting = alice.socket->ping();
	ASSERT_TRUE(arrived.wait(1));
	alice.socket->close();
	// A waiting request ends with the same kind as after a drop, but closings stays empty because
	// the close was asked for.
	EXPECT_EQ(run(std::move(waiting))->error.kind, FailureKind::SOCKET_CLOSED);
	EXPECT_EQ(alice.closings->size(), 0u);
}

TEST_F(NakamaSocketTest, RequestsOutliveTheirSocket) {
	Player& alice = join("alice");
	server.set_socket_failure(StandInFailure::NO_ANSWER);
	Counter arrived(&server, &NakamaStandIn::envelope_received);
	auto waiting = alice.socket->create_match("kadi-public");
	ASSERT_TRUE(arrived.wait(1));
	// The socket goes while its coroutine is suspended. The task belongs to the test and lives on,
	// so when it resumes it must finish without touching the deleted socket.
	delete alice.socket;
	alice.socket = nullptr;
	// ABORTED, not SOCKET_CLOSED, tells a request whose socket object is gone from one whose
	// connection ended.
	EXPECT_EQ(run(std::move(waiting))->error.kind, FailureKind::ABORTED);
}

TEST_F(NakamaSocketTest, AnOpeningOvertakenByCloseIsAborted) {
	const Session session = sign_in("alice");
	NakamaSocket* socket = client->create_socket(client.get());
	auto opening = socket->open(session);
	// The event loop does not run between open() and close(), so the opening is still under way
	// and is overtaken before it can succeed.
	socket->close();
	EXPECT_EQ(run(std::move(opening))->error.kind, FailureKind::ABORTED);
	EXPECT_FALSE(socket->is_open());
}

TEST_F(NakamaSocketTest, AHandlerMayDeleteTheSocket) {
	Player& alice = join("alice");
	Player& bob = join("bob");
	const Match match = enter(alice, "kadi-public");
	enter(bob, "kadi-public");
	// The handler runs inside the socket's own emit, so the socket is deleted while its code is
	// still on the call stack. After emitting, that code may not use its members without first
	// checking that it still exists.
	QObject::connect(alice.socket, &NakamaSocket::match_data_received, alice.socket,
	                 [&alice](const MatchData&) { delete alice.socket; alice.socket = nullptr; });
	// Connected before bob sends, so that the destruction cannot be missed. The signal comes from
	// QObject and is sent as the socket is destroyed.
	Counter gone(alice.socket, &QObject::destroyed);
	ASSERT_TRUE(bob.socket->send_match_data(match.match_id, 1, "bye"));
	ASSERT_TRUE(gone.wait(1));
	EXPECT_EQ(alice.socket, nullptr);
}

namespace strict {

// A socket of our own on the stand-in's realtime port, to send what the client never would and see
// exactly what the server sends back.
struct RawSocket {
	// The handlers below capture this, so a RawSocket must stay where it was built. QWebSocket
	// cannot be copied, which keeps the struct from being copied too.
	QWebSocket ws;
	std::vector<Json> received;
	// Stays -1 until the socket disconnects, so a value of 0 or more means that the close has
	// happened.
	int close_code = -1;

	RawSocket() {
		QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString& text) {
			// Text that does not parse as JSON is not kept.
			if (auto parsed = parse_json(text.toStdString())) {
				received.push_back(*parsed);
			}
		});
		QObject::connect(&ws, &QWebSocket::disconnected, &ws, [this] { close_code = ws.closeCode(); });
	}

	bool open(const NakamaStandIn& server, const std::string& token) {
		const QString url = QString("ws://%1:%2/ws?format=json&status=true&token=%3")
		                        .arg(QString::fromStdString(server.host()))
		                        .arg(server.port())
		                        .arg(QString::fromStdString(token));
		ws.open(QUrl(url));
		// A refused upgrade does not reach the connected state, so open() then runs out the wait
		// and returns false.
		return wait([&] { return ws.state() == QAbstractSocket::ConnectedState; });
	}

	// Runs the event loop until done() holds or three seconds of real time have passed. Without
	// this the socket's signals would not be delivered and the condition could not change.
	bool wait(const std::function<bool()>& done) {
		QElapsedTimer clock;
		clock.start();
		while (!done() && clock.elapsed() < 3000) {
			QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
		}
		// Asked once more, so a condition met in the very last pass still counts as success.
		return done();
	}

	// The first envelope received holding key (and cid when given).
	const Json* first_with(std::string_view key, std::string_view cid = {}) const {
		// The pointer returned leads into received, so it is good until the next message is added
		// or the list is cleared. Callers look the envelope up again after each wait.
		for (const Json& envelope : received) {
			if (envelope.contains(key) && (cid.empty() || member(envelope, "cid") == Json(std::string(cid)))) {
				return &envelope;
			}
		}
		return nullptr;
	}
};

}  // namespace strict

// The stand-in is as strict as a real server with its default settings: a socket message over the
// read limit (4096 bytes unless set) closes that socket with 1009; URL-safe base64 without padding
// is taken and relayed standard and padded; a joiner hears its own join, and a fresh socket its own
// status.
TEST_F(NakamaSocketTest, TheStandInKeepsTheRealServersStrictness) {
	EXPECT_EQ(server.max_message_bytes(), 4096);
	const std::string alice_token = sign_in("alice").token();
	const std::string bob_token = sign_in("bob").token();
	strict::RawSocket alice;
	strict::RawSocket bob;
	ASSERT_TRUE(alice.open(server, alice_token));
	ASSERT_TRUE(bob.open(server, bob_token));
	// Nothing has been sent yet, so this event comes from the server unasked.
	ASSERT_TRUE(alice.wait([&] { return alice.first_with("status_presence_event") != nullptr; }));

	alice.ws.sendTextMessage(R"({"cid":"1","match_create":{"name":"strict"}})");
	ASSERT_TRUE(alice.wait([&] { return alice.first_with("match", "1") != nullptr; }));
	const std::string match_id = json_string(member(member(*alice.first_with("match", "1"), "match"), "match_id"));
	ASSERT_TRUE(alice.wait([&] { return alice.first_with("match_presence_event") != nullptr; }));
	const Json& own_join = member(*alice.first_with("match_presence_event"), "match_presence_event");
	EXPECT_EQ(member(member(own_join, "joins")[0], "username"), "alice");
	// Both sockets use cid 1 without a clash, because a cid tells apart the requests of one
	// socket.
	bob.ws.sendTextMessage(R"({"cid":"1","match_create":{"name":"strict"}})");
	ASSERT_TRUE(bob.wait([&] { return bob.first_with("match", "1") != nullptr; }));

	// The bytes fb ff ef: "-__v" URL-safe, "+//v" standard; fb ff: "-_8" without padding, "+/8=".
	for (const auto& [sent, relayed] : {std::pair{"-__v", "+//v"}, std::pair{"-_8", "+/8="}}) {
		SCOPED_TRACE(sent);
		// Empties the list so that the second round cannot find the data relayed in the first.
		bob.received.clear();
		Json body = Json::object();
		body["match_id"] = match_id;
		body["op_code"] = "1";
		body["data"] = sent;
		Json envelope = Json::object();
		envelope["match_data_send"] = body;
		alice.ws.sendTextMessage(QString::fromStdString(compact(envelope)));
		ASSERT_TRUE(bob.wait([&] { return bob.first_with("match_data") != nullptr; }));
		// The first pair shows the change of alphabet, with three bytes that need no padding. The
		// second adds the padding, since two bytes fill just three of the four characters.
		EXPECT_EQ(member(member(*bob.first_with("match_data"), "match_data"), "data"), relayed);
	}

	// At the limit the message is read; one byte more closes the socket that sent it.
	for (const int limit : {4096, 1024}) {
		SCOPED_TRACE(limit);
		server.set_max_message_bytes(limit);
		// A new socket for each limit, because the message that is too long closes the one that
		// sent it.
		strict::RawSocket sender;
		ASSERT_TRUE(sender.open(server, alice_token));
		// A ping whose cid fills the message to the byte; the answer carries the same cid.
		const std::string head = R"({"cid":")";
		const std::string tail = R"(","ping":{}})";
		// The head is 8 bytes and the tail 12, so the cid gets 4076 characters at a limit of 4096
		// and 1004 at 1024. All of it is ASCII, so characters and bytes count the same.
		const std::string cid(limit - head.size() - tail.size(), 'a');
		sender.ws.sendTextMessage(QString::fromStdString(head + cid + tail));
		ASSERT_TRUE(sender.wait([&] { return sender.first_with("pong", cid) != nullptr; }));
		// The answer alone would not show that the socket stayed open, so the close code is
		// checked too.
		EXPECT_EQ(sender.close_code, -1);
		// The count carries on from one limit to the next, so the check below looks at the
		// increase, not at the total.
		const int before = server.oversize_messages();
		// One more letter in the cid makes the message a single byte longer than the limit.
		sender.ws.sendTextMessage(QString::fromStdString(head + cid + "a" + tail));
		ASSERT_TRUE(sender.wait([&] { return sender.close_code >= 0; }));
		EXPECT_EQ(sender.close_code, QWebSocketProtocol::CloseCodeTooMuchData);
		EXPECT_EQ(server.oversize_messages(), before + 1);
	}
}

}  // namespace
}  // namespace kadi::nakama
