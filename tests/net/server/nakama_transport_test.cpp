// The server match transport against the stand-in: players meeting in a named match, the host's
// election, relayed messages, departures, and every way the server can fail an opening.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/endpoints.h"
#include "net/nakama/nakama_wait.h"
#include "net/nakama_transport.h"
#include "net/net_link.h"
#include "net/server/server_test_support.h"
#include "platform/clock.h"

namespace kadi::test {
namespace {

using Status = NetTransport::Status;
using Lines = std::vector<std::string>;

constexpr std::string_view ROOM = "kadi-t-ABCDE";

// The session ids of a match's members that are not among known.
std::vector<std::string> others(const std::vector<std::string>& members, const std::set<std::string>& known) {
	std::vector<std::string> out;
	for (const auto& member : members) {
		if (known.count(member) == 0) {
			out.push_back(member);
		}
	}
	return out;
}

class NakamaTransportTest : public ServerTest {
protected:
	// A bare socket of the signed-in account, in the named match; it claims nothing and answers
	// nothing.
	struct Bare {
		nakama::NakamaSocket* socket = nullptr;
		nakama::Match match;
		std::unique_ptr<Recorder<nakama::MatchData>> data;
	};

	Bare bare_in(const std::string& room) {
		Bare bare;
		const auto signed_in = run(Account::sign_in("bare"));
		EXPECT_TRUE(signed_in && signed_in->ok());
		bare.socket = Account::client()->create_socket(&owner);
		bare.data = std::make_unique<Recorder<nakama::MatchData>>(bare.socket, &nakama::NakamaSocket::match_data_received);
		const auto opened = run(bare.socket->open(*Account::session()));
		EXPECT_TRUE(opened && opened->ok());
		const auto joined = run(bare.socket->create_match(room));
		EXPECT_TRUE(joined && joined->ok());
		if (joined) {
			bare.match = joined->value;
		}
		return bare;
	}

	// Lets the server and every socket catch up: a round trip on the transport's own socket.
	void settle(Player& player) {
		ASSERT_NE(player.transport->socket(), nullptr);
		const auto pong = run(player.transport->socket()->ping());
		ASSERT_TRUE(pong && pong->ok());
	}
};

TEST_F(NakamaTransportTest, TwoPlayersMeetAndTheFirstIsHost) {
	Player& host = open(std::string(ROOM));
	EXPECT_TRUE(host.transport->is_host());
	EXPECT_EQ(host.transport->status(), Status::CONNECTED);
	EXPECT_EQ(host.events, (Lines{"status connecting", "status connected", "ready host"}));
	EXPECT_TRUE(host.transport->peers().empty());
	const std::string match_id = host.transport->match_id();
	ASSERT_FALSE(match_id.empty());
	EXPECT_EQ(match_id.back(), '.');
	EXPECT_EQ(server.match_members(match_id).size(), 1u);

	Player& guest = open(std::string(ROOM));
	EXPECT_FALSE(guest.transport->is_host());
	EXPECT_EQ(guest.transport->match_id(), match_id);
	EXPECT_EQ(guest.events, (Lines{"status connecting", "status connected", "ready client", "joined 0"}));
	EXPECT_EQ(guest.transport->peers(), (std::vector<int>{NetTransport::HOST_PEER}));

	ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));
	EXPECT_EQ(host.transport->peers(), (std::vector<int>{2}));
	// The host's claim reached the guest as the election, not as a message.
	EXPECT_TRUE(guest.lines("message").empty());
}

TEST_F(NakamaTransportTest, MessagesTravelInOrderBetweenHostAndGuest) {
	Player& host = open(std::string(ROOM));
	Player& guest = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));

	for (int i = 0; i < 5; ++i) {
		guest.transport->broadcast(note("g" + std::to_string(i)));
		host.transport->send(2, note("h" + std::to_string(i)));
	}
	ASSERT_TRUE(wait_until([&] { return host.lines("message").size() == 5 && guest.lines("message").size() == 5; }));
	EXPECT_EQ(host.lines("message"),
	          (Lines{"message 2 g0", "message 2 g1", "message 2 g2", "message 2 g3", "message 2 g4"}));
	EXPECT_EQ(guest.lines("message"),
	          (Lines{"message 0 h0", "message 0 h1", "message 0 h2", "message 0 h3", "message 0 h4"}));

	// On the wire: op code 1 and the envelope's JSON text, the guest's addressed to the host alone.
	const auto& sent = server.socket_envelopes();
	const auto last = std::find_if(sent.rbegin(), sent.rend(), [](const Json& envelope) {
		return envelope.contains(nakama::MSG_MATCH_DATA_SEND) &&
		       member(member(envelope, nakama::MSG_MATCH_DATA_SEND), nakama::KEY_OP_CODE) == "1";
	});
	ASSERT_NE(last, sent.rend());
	const Json& body = member(*last, nakama::MSG_MATCH_DATA_SEND);
	const std::string data = QByteArray::fromBase64(QByteArray::fromStdString(json_string(member(body, nakama::KEY_DATA))))
	                             .toStdString();
	const auto decoded = parse_json(data);
	ASSERT_TRUE(decoded.has_value()) << data;
	EXPECT_EQ(member(*decoded, net_keys::TYPE), "ping");
}

TEST_F(NakamaTransportTest, FourPlayersArrivingOneAfterAnotherShareOneHost) {
	// Whatever their session ids, the players already there keep their host, and so does every
	// newcomer: the host's claim settles it.
	Player& a = open(std::string(ROOM));
	Player& b = open(std::string(ROOM));
	Player& c = open(std::string(ROOM));
	Player& d = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return a.lines("joined").size() == 3 && b.lines("joined").size() == 3; }));

	EXPECT_TRUE(a.transport->is_host());
	EXPECT_FALSE(b.transport->is_host());
	EXPECT_FALSE(c.transport->is_host());
	EXPECT_FALSE(d.transport->is_host());
	// The host numbers the others from 2 as they come; a client keeps 0 for the host and numbers
	// the rest after the players the match listed (own 1, then a, b, c; a moved to 0).
	EXPECT_EQ(a.lines("joined"), (Lines{"joined 2", "joined 3", "joined 4"}));
	EXPECT_EQ(a.transport->peers(), (std::vector<int>{2, 3, 4}));
	EXPECT_EQ(b.lines("joined"), (Lines{"joined 0", "joined 3", "joined 4"}));
	ASSERT_TRUE(wait_until([&] { return c.lines("joined").size() == 2; }));
	EXPECT_EQ(c.lines("joined"), (Lines{"joined 0", "joined 4"}));
	EXPECT_EQ(c.transport->peers(), (std::vector<int>{0, 3, 4}));
	EXPECT_EQ(d.lines("joined"), (Lines{"joined 0"}));
	EXPECT_EQ(d.transport->peers(), (std::vector<int>{0, 3, 4}));

	a.transport->broadcast(note("all"));
	ASSERT_TRUE(wait_until([&] { return b.has("message 0 all") && c.has("message 0 all") && d.has("message 0 all"); }));

	// A guest's broadcast goes to the host alone: the other guests never hear it.
	c.transport->broadcast(note("from c"));
	ASSERT_TRUE(wait_until([&] { return a.has("message 3 from c"); }));
	a.transport->broadcast(note("after"));
	ASSERT_TRUE(wait_until([&] { return b.has("message 0 after") && d.has("message 0 after"); }));
	EXPECT_EQ(b.lines("message"), (Lines{"message 0 all", "message 0 after"}));
	EXPECT_EQ(d.lines("message"), (Lines{"message 0 all", "message 0 after"}));
}

TEST_F(NakamaTransportTest, WithoutAClaimTheFirstSessionIdIsHost) {
	Bare first = bare_in(std::string(ROOM));
	Bare second = bare_in(std::string(ROOM));
	// Nobody there claims, so the newcomer elects by session id after a moment.
	Player& newcomer = open(std::string(ROOM), 1ms);
	const std::string match_id = newcomer.transport->match_id();
	const auto members = server.match_members(match_id);
	ASSERT_EQ(members.size(), 3u);
	const std::string own = others(members, {first.match.self.session_id, second.match.self.session_id}).at(0);
	const std::string lowest = *std::min_element(members.begin(), members.end());

	if (lowest == own) {
		EXPECT_TRUE(newcomer.transport->is_host());
		// The others in the order the match listed them.
		EXPECT_EQ(newcomer.lines("joined"), (Lines{"joined 2", "joined 3"}));
		EXPECT_EQ(newcomer.transport->peers(), (std::vector<int>{2, 3}));
		// It tells the others it is host, and a broadcast reaches both.
		newcomer.transport->broadcast(note("hi"));
		ASSERT_TRUE(first.data->wait(2) && second.data->wait(2));
		EXPECT_EQ(first.data->items().front().op_code, NakamaTransport::OP_HOST_CLAIM);
		EXPECT_EQ(first.data->items().back().op_code, NakamaTransport::OP_KADI);
	} else {
		EXPECT_FALSE(newcomer.transport->is_host());
		EXPECT_EQ(newcomer.lines("joined"), (Lines{"joined 0"}));
		// Own 1, the bare sockets 2 and 3; the elected one moved to 0.
		const int other = lowest == first.match.self.session_id ? 3 : 2;
		EXPECT_EQ(newcomer.transport->peers(), (std::vector<int>{0, other}));
		Bare& elected = lowest == first.match.self.session_id ? first : second;
		Bare& passed = lowest == first.match.self.session_id ? second : first;
		newcomer.transport->broadcast(note("hi"));
		ASSERT_TRUE(elected.data->wait(1));
		EXPECT_EQ(elected.data->items().front().op_code, NakamaTransport::OP_KADI);
		settle(newcomer);
		EXPECT_EQ(passed.data->size(), 0u);
	}
}

TEST_F(NakamaTransportTest, TheHostClaimsToEveryNewcomer) {
	Player& host = open(std::string(ROOM));
	Bare newcomer = bare_in(std::string(ROOM));
	ASSERT_TRUE(newcomer.data->wait(1));
	const nakama::MatchData& claim = newcomer.data->items().front();
	EXPECT_EQ(claim.op_code, NakamaTransport::OP_HOST_CLAIM);
	EXPECT_EQ(claim.match_id, host.transport->match_id());
	EXPECT_EQ(host.lines("joined"), (Lines{"joined 2"}));
}

// After a host lost its socket: a guest coming back waits for its host's claim even in an empty
// match, and the returning host takes the match at once, whoever is there, and claims it.
TEST_F(NakamaTransportTest, AReturningHostTakesItsMatchAndItsWaitingGuestFollows) {
	Player& guest = make_player(NakamaTransport::CLAIM_WAIT);
	guest.transport->set_awaiting_host(true);
	QCoro::Task<NetResult> waiting = guest.transport->open_public("player", std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return server.match_members(guest.transport->match_id()).size() == 1; }));
	// A socket that never claims is there too; the returning host does not wait on anybody.
	Bare bare = bare_in(std::string(ROOM));
	Player& host = make_player(NakamaTransport::CLAIM_WAIT);
	host.transport->set_returning_host(true);
	QElapsedTimer clock;
	clock.start();
	const auto opened = run(host.transport->open_public("player", std::string(ROOM)));
	ASSERT_TRUE(opened && opened->ok());
	EXPECT_LT(clock.elapsed(), NakamaTransport::CLAIM_WAIT.count());
	EXPECT_TRUE(host.transport->is_host());
	const auto followed = run(std::move(waiting));
	ASSERT_TRUE(followed && followed->ok()) << (followed ? followed->detail : "no result");
	EXPECT_FALSE(guest.transport->is_host());
	EXPECT_EQ(guest.lines("joined"), (Lines{"joined 0"}));
	EXPECT_EQ(guest.transport->match_id(), host.transport->match_id());
	// The bare socket heard the claim as well.
	ASSERT_TRUE(bare.data->wait(1));
	EXPECT_EQ(bare.data->items().front().op_code, NakamaTransport::OP_HOST_CLAIM);

	// Nobody comes back: after the wait the guest alone is its own host.
	Player& alone = make_player(50ms);
	alone.transport->set_awaiting_host(true);
	const auto by_itself = run(alone.transport->open_public("player", "kadi-t-ZZZZZ"));
	ASSERT_TRUE(by_itself && by_itself->ok());
	EXPECT_TRUE(alone.transport->is_host());
}

TEST_F(NakamaTransportTest, DataFromAnUnknownSenderJoinsItFirst) {
	Player& host = open(std::string(ROOM));
	const std::string match_id = host.transport->match_id();
	server.push_to_all(match_data(match_id, "ghost-session", NetProtocol::encode(note("boo"))));
	ASSERT_TRUE(wait_until([&] { return host.has("message 2 boo"); }));
	EXPECT_EQ(host.lines("joined"), (Lines{"joined 2"}));
	const auto at = [&](const std::string& line) {
		return std::find(host.events.begin(), host.events.end(), line) - host.events.begin();
	};
	EXPECT_LT(at("joined 2"), at("message 2 boo"));
}

TEST_F(NakamaTransportTest, UnreadableAndForeignDataIsDropped) {
	Player& host = open(std::string(ROOM));
	const std::string match_id = host.transport->match_id();
	const std::string own = server.match_members(match_id).at(0);
	LogCapture log;
	server.push_to_all(match_data(match_id, "ghost-session", "not json"));
	server.push_to_all(match_data(match_id, "ghost-session", "[1,2,3]"));
	server.push_to_all(match_data(match_id, own, NetProtocol::encode(note("echo"))));
	server.push_to_all(match_data("other-match.", "ghost-session", NetProtocol::encode(note("elsewhere"))));
	server.push_to_all(match_data(match_id, "ghost-session", NetProtocol::encode(note("ok"))));
	ASSERT_TRUE(wait_until([&] { return host.has("message 2 ok"); }));
	const std::string text = log.text();
	EXPECT_EQ(host.lines("message"), (Lines{"message 2 ok"}));
	std::size_t count = 0;
	for (std::size_t at = text.find("[nakama] unreadable packet from peer 2"); at != std::string::npos;
	     at = text.find("[nakama] unreadable packet from peer 2", at + 1)) {
		++count;
	}
	EXPECT_EQ(count, 2u) << text;
}

TEST_F(NakamaTransportTest, GuestsLeavingAreCleanAndTheHostLeavingIsAnError) {
	Player& host = open(std::string(ROOM));
	Player& first = open(std::string(ROOM));
	Player& second = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.lines("joined").size() == 2 && first.has("joined 3"); }));

	// A goodbye arrives before the departure it announces.
	first.transport->broadcast(note("bye"));
	first.transport->close();
	EXPECT_EQ(first.transport->status(), Status::CLOSED);
	ASSERT_TRUE(wait_until([&] { return host.has("left 2 clean") && second.has("left 3 clean"); }));
	const auto at = [&](const std::string& line) {
		return std::find(host.events.begin(), host.events.end(), line) - host.events.begin();
	};
	EXPECT_LT(at("message 2 bye"), at("left 2 clean"));
	EXPECT_EQ(host.transport->peers(), (std::vector<int>{3}));
	// Closing notifies no departure of one's own.
	EXPECT_TRUE(first.lines("left").empty());

	// Sending to a peer that has left sends nothing.
	const int before = envelopes_with(nakama::MSG_MATCH_DATA_SEND);
	host.transport->send(2, note("anyone?"));
	settle(host);
	EXPECT_EQ(envelopes_with(nakama::MSG_MATCH_DATA_SEND), before);

	host.transport->close();
	ASSERT_TRUE(wait_until([&] { return second.has("left 0 error"); }));
	EXPECT_EQ(second.transport->peers(), std::vector<int>{});
	EXPECT_TRUE(wait_until([&] { return server.match_members(second.transport->match_id()).size() == 1; }));
}

TEST_F(NakamaTransportTest, AGuestWhoseConnectionVanishesIsReportedGone) {
	Player& host = open(std::string(ROOM));
	Player& guest = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));
	delete guest.transport;
	guest.transport = nullptr;
	ASSERT_TRUE(wait_until([&] { return host.has("left 2 clean"); }));
	EXPECT_TRUE(host.transport->peers().empty());
}

TEST_F(NakamaTransportTest, ADroppedSocketReportsTheHostGoneOnEverySide) {
	Player& host = open(std::string(ROOM));
	Player& guest = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));
	server.drop_sockets();
	ASSERT_TRUE(wait_until([&] { return host.has("left 0 timeout") && guest.has("left 0 timeout"); }));
	for (Player* player : {&host, &guest}) {
		EXPECT_EQ(player->transport->status(), Status::CLOSED);
		EXPECT_EQ(player->lines("left"), (Lines{"left 0 timeout"}));
		EXPECT_TRUE(player->transport->peers().empty());
		EXPECT_EQ(player->events.back(), "left 0 timeout");
	}
}

TEST_F(NakamaTransportTest, AnEmptyRoomIsThePublicRoom) {
	Player& player = open("");
	Bare bare = bare_in(Endpoints::public_room());
	EXPECT_EQ(bare.match.match_id, player.transport->match_id());
}

TEST_F(NakamaTransportTest, HallOnlyOpensASocketAndNoMatch) {
	Player& player = make_player();
	const auto result = run(player.transport->open_hall_only("player"));
	ASSERT_TRUE(result && result->ok()) << (result ? result->detail : "");
	EXPECT_EQ(player.transport->status(), Status::CONNECTED);
	ASSERT_NE(player.transport->socket(), nullptr);
	EXPECT_TRUE(player.transport->socket()->is_open());
	EXPECT_TRUE(player.transport->match_id().empty());
	EXPECT_TRUE(player.transport->session().has_value());
	EXPECT_FALSE(player.transport->is_host());
	EXPECT_TRUE(player.transport->peers().empty());
	EXPECT_EQ(envelopes_with(nakama::MSG_MATCH_CREATE), 0);
	EXPECT_EQ(player.events, (Lines{"status connecting", "status connected"}));
}

TEST_F(NakamaTransportTest, WithoutTheClientLibraryNothingOpens) {
	Account::use_nakama({});
	Player& player = make_player();
	const auto result = run(player.transport->open_public("player", std::string(ROOM)));
	ASSERT_TRUE(result.has_value());
	EXPECT_EQ(result->error, NetError::UNAVAILABLE);
	EXPECT_EQ(player.events, (Lines{"failed net.no_sdk"}));
	EXPECT_EQ(player.transport->status(), Status::IDLE);

	Player& hall = make_player();
	const auto hall_result = run(hall.transport->open_hall_only("player"));
	EXPECT_EQ(hall_result->error, NetError::UNAVAILABLE);
	EXPECT_TRUE(hall.events.empty());
	EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(NakamaTransportTest, ClosingWhileOpeningLeavesNothingOpen) {
	{
		// During the sign-in.
		Player& player = make_player();
		auto task = player.transport->open_public("player", std::string(ROOM));
		player.transport->close();
		const auto result = run(std::move(task));
		ASSERT_TRUE(result.has_value());
		EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
		EXPECT_EQ(player.transport->status(), Status::CLOSED);
		EXPECT_TRUE(player.lines("failed").empty());
		EXPECT_EQ(server.open_sockets(), 0);
	}
	{
		// While the match is being entered.
		server.set_socket_failure(StandInFailure::NO_ANSWER);
		Player& player = make_player();
		auto task = player.transport->open_public("player", std::string(ROOM));
		ASSERT_TRUE(wait_until([&] { return envelopes_with(nakama::MSG_MATCH_CREATE) == 1; }));
		player.transport->close();
		const auto result = run(std::move(task));
		EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
		EXPECT_TRUE(player.lines("failed").empty());
		EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
		server.set_socket_failure(StandInFailure::NONE);
	}
	{
		// Gone altogether while it waits.
		Player& player = make_player();
		auto task = player.transport->open_public("player", std::string(ROOM));
		delete player.transport;
		player.transport = nullptr;
		const auto result = run(std::move(task));
		EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
		EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
	}
}

// A failure of the server, the reason key the opening gives for it, and which request stays
// unanswered (the manual clock then runs out its time-out).
struct FailureRow {
	const char* name;
	std::function<void(NakamaStandIn&)> setup;
	std::string_view reason;
	// The request that never gets an answer: the time-out is run out once it has arrived.
	std::function<bool(const NakamaStandIn&)> silent_request;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FailureRow& row, std::ostream* os) {
	*os << row.name;
}

bool auth_arrived(const NakamaStandIn& server) {
	return server.request_count("POST", "/v2/account/authenticate/device") > 0;
}
bool upgrade_arrived(const NakamaStandIn& server) {
	return server.request_count("GET", "/ws") > 0;
}
bool match_arrived(const NakamaStandIn& server) {
	return std::any_of(server.socket_envelopes().begin(), server.socket_envelopes().end(),
	                   [](const Json& envelope) { return envelope.contains(nakama::MSG_MATCH_CREATE); });
}

class ServerFailureTest : public NakamaTransportTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(ServerFailureTest, GivesItsReasonAndLeavesNothingOpen) {
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	GetParam().setup(server);
	LogCapture log;
	Player& player = make_player();
	auto task = player.transport->open_public("player", std::string(ROOM));
	if (GetParam().silent_request) {
		ASSERT_TRUE(wait_until([&] { return GetParam().silent_request(server); }));
		clock.advance(SERVER_TIMEOUT.count());
	}
	const auto result = run(std::move(task));
	const std::string text = log.text();
	ASSERT_TRUE(result.has_value());
	EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(player.transport->status(), Status::FAILED);
	EXPECT_EQ(player.lines("failed"), (Lines{"failed " + std::string(GetParam().reason)}));
	EXPECT_NE(text.find("[nakama] " + std::string(GetParam().reason) + " ("), std::string::npos) << text;
	EXPECT_EQ(text.find(server.server_key()), std::string::npos) << text;
	if (const auto session = Account::session()) {
		EXPECT_EQ(text.find(session->token()), std::string::npos) << text;
	}
	EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
	EXPECT_TRUE(player.transport->peers().empty());
	EXPECT_TRUE(player.lines("joined").empty());
}

// The hall-only opening enters no match, so only the failures before one apply.
class HallOnlyFailureTest : public ServerFailureTest {};

TEST_P(HallOnlyFailureTest, FailsQuietly) {
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	GetParam().setup(server);
	Player& player = make_player();
	auto task = player.transport->open_hall_only("player");
	if (GetParam().silent_request) {
		ASSERT_TRUE(wait_until([&] { return GetParam().silent_request(server); }));
		clock.advance(SERVER_TIMEOUT.count());
	}
	const auto result = run(std::move(task));
	ASSERT_TRUE(result.has_value());
	EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(player.transport->status(), Status::FAILED);
	EXPECT_TRUE(player.lines("failed").empty());
	EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
}

const std::vector<FailureRow> BEFORE_THE_MATCH = {
	FailureRow{"Refused", [](NakamaStandIn& s) { s.set_failure(StandInFailure::REFUSE); }, net_reasons::SIGN_IN_FAILED,
	           {}},
	FailureRow{"SignInUnauthorized",
	           [](NakamaStandIn& s) { s.set_failure(StandInFailure::UNAUTHORIZED, "/v2/account/authenticate"); },
	           net_reasons::SIGN_IN_FAILED, {}},
	FailureRow{"SignInTimeout",
	           [](NakamaStandIn& s) { s.set_failure(StandInFailure::NO_ANSWER, "/v2/account/authenticate"); },
	           net_reasons::SIGN_IN_FAILED, auth_arrived},
	FailureRow{"SignInDropped",
	           [](NakamaStandIn& s) { s.set_failure(StandInFailure::DROP_CONNECTION, "/v2/account/authenticate"); },
	           net_reasons::SIGN_IN_FAILED, {}},
	FailureRow{"SocketUnauthorized", [](NakamaStandIn& s) { s.set_failure(StandInFailure::UNAUTHORIZED, "/ws"); },
	           net_reasons::NO_SOCKET, {}},
	FailureRow{"SocketTimeout", [](NakamaStandIn& s) { s.set_failure(StandInFailure::NO_ANSWER, "/ws"); },
	           net_reasons::NO_SOCKET, upgrade_arrived},
	FailureRow{"SocketDropped", [](NakamaStandIn& s) { s.set_failure(StandInFailure::DROP_CONNECTION, "/ws"); },
	           net_reasons::NO_SOCKET, {}},
};

const std::vector<FailureRow> AT_THE_MATCH = {
	FailureRow{"MatchTimeout", [](NakamaStandIn& s) { s.set_socket_failure(StandInFailure::NO_ANSWER); },
	           net_reasons::NO_ROOM, match_arrived},
	FailureRow{"MatchDropped", [](NakamaStandIn& s) { s.set_socket_failure(StandInFailure::DROP_CONNECTION); },
	           net_reasons::NO_ROOM, {}},
	FailureRow{"MatchWrongShape", [](NakamaStandIn& s) { s.set_socket_failure(StandInFailure::WRONG_SHAPE); },
	           net_reasons::NO_ROOM, {}},
};

std::string row_name(const ::testing::TestParamInfo<FailureRow>& info) {
	return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(BeforeTheMatch, ServerFailureTest, ::testing::ValuesIn(BEFORE_THE_MATCH), row_name);
INSTANTIATE_TEST_SUITE_P(AtTheMatch, ServerFailureTest, ::testing::ValuesIn(AT_THE_MATCH), row_name);
INSTANTIATE_TEST_SUITE_P(BeforeTheMatch, HallOnlyFailureTest, ::testing::ValuesIn(BEFORE_THE_MATCH), row_name);

// What a transport last heard, whole.
struct Heard {
	std::vector<Json> messages;
};

void listen(NakamaTransport* transport, Heard& heard, QObject* context) {
	QObject::connect(transport, &NetTransport::message, context,
	                 [&heard](int, const Json& msg) { heard.messages.push_back(msg); });
}

// The read limit of the real server closes a socket that sends more in one message; whatever the
// limit, a message goes whole when it fits and in pieces when it does not, and arrives as sent.
TEST_F(NakamaTransportTest, MessagesBeyondTheServersReadLimitCrossInPieces) {
	struct Row {
		int limit;
		std::size_t text;
	};
	const std::vector<Row> rows = {{4096, 100}, {4096, 5000}, {4096, 60000}, {1024, 9000}, {16384, 40000}};
	int room = 0;
	for (const Row& row : rows) {
		SCOPED_TRACE("limit " + std::to_string(row.limit) + ", text " + std::to_string(row.text));
		server.set_max_message_bytes(row.limit);
		const std::string name = std::string(ROOM) + std::to_string(room++);
		Player& host = open(name);
		Player& guest = open(name);
		ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));
		host.transport->set_max_message_bytes(row.limit);
		guest.transport->set_max_message_bytes(row.limit);
		Heard at_host;
		Heard at_guest;
		listen(host.transport, at_host, &owner);
		listen(guest.transport, at_guest, &owner);

		const std::string text(row.text, 'x');
		host.transport->send(2, note("to one " + text));
		host.transport->broadcast(note("to all " + text));
		guest.transport->broadcast(note("from guest " + text));
		ASSERT_TRUE(wait_until([&] { return at_guest.messages.size() == 2 && at_host.messages.size() == 1; }));
		EXPECT_EQ(text_of(at_guest.messages[0]), "to one " + text);
		EXPECT_EQ(text_of(at_guest.messages[1]), "to all " + text);
		EXPECT_EQ(text_of(at_host.messages[0]), "from guest " + text);
		EXPECT_EQ(server.oversize_messages(), 0);
		EXPECT_EQ(host.transport->status(), Status::CONNECTED);
		EXPECT_EQ(guest.transport->status(), Status::CONNECTED);
		host.transport->close();
		guest.transport->close();
	}
}

// The largest table the house rules allow: eight seats, four decks of four jokers, hands of 27.
TEST_F(NakamaTransportTest, TheLargestTablesStateCrossesIntact) {
	HouseRules rules;
	rules.deck_count = MAX_DECKS;
	rules.jokers_per_deck = MAX_JOKERS_PER_DECK;
	rules.hand_size = 27;
	ASSERT_TRUE(rules.deal_fits(8));
	KadiEngine::Result dealt = KadiEngine::new_round(8, rules, 4101);
	// Some way into the round, where hands and move lists have grown.
	for (int step = 0; step < 40 && dealt.state.phase == Phase::PLAY; ++step) {
		const int actor = dealt.state.current;
		const Json legal = LegalMoves::enumerate(dealt.state, actor);
		if (legal.empty()) {
			break;
		}
		KadiEngine::Result next = KadiEngine::apply_action(dealt.state, actor, legal.back());
		ASSERT_TRUE(next.ok) << next.error;
		dealt = std::move(next);
	}
	Player& host = open(std::string(ROOM));
	Player& guest = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.has("joined 2"); }));
	Heard at_guest;
	listen(guest.transport, at_guest, &owner);
	std::vector<Json> sent;
	for (int seat = 0; seat < 8; ++seat) {
		sent.push_back(NetProtocol::envelope(NetProtocol::STATE, NetLink::state_payload(dealt.state, seat, 1), "", seat));
		host.transport->send(2, sent.back());
	}
	ASSERT_TRUE(wait_until([&] { return at_guest.messages.size() == sent.size(); }));
	for (std::size_t i = 0; i < sent.size(); ++i) {
		EXPECT_EQ(at_guest.messages[i], *NetProtocol::decode(NetProtocol::encode(sent[i]))) << "seat " << i;
	}
	EXPECT_EQ(server.oversize_messages(), 0);
}

// Pieces are joined one sender at a time, in order, up to a bound; whatever breaks that is dropped
// and the next message still arrives.
TEST_F(NakamaTransportTest, PiecesOutOfOrderOrBeyondTheBoundAreDropped) {
	Player& host = open(std::string(ROOM));
	ASSERT_TRUE(wait_until([&] { return host.has("ready host"); }));
	Bare bare = bare_in(std::string(ROOM));
	ASSERT_NE(bare.socket, nullptr);
	Heard heard;
	listen(host.transport, heard, &owner);
	server.set_max_message_bytes(0);
	bare.socket->set_max_message_bytes(0);
	const auto piece = [&](const std::string& data) {
		ASSERT_TRUE(bare.socket->send_match_data(bare.match.match_id, NakamaTransport::OP_KADI_PIECE, data));
	};
	const std::string whole = NetProtocol::encode(note("joined again"));
	const std::string first_half = whole.substr(0, whole.size() / 2);
	const std::string second_half = whole.substr(whole.size() / 2);

	piece("1 1 2\n" + second_half);                           // no first piece
	piece("2 0 2\n" + first_half);                            // its second piece never comes ...
	piece("3 1 2\n" + second_half);                           // ... and this one is another message's
	piece("4 0 x\n" + first_half);                            // unreadable numbering
	piece("5 0 3\n" + std::string(NakamaTransport::MAX_JOINED_BYTES / 2 + 1, ' '));
	piece("5 1 3\n" + std::string(NakamaTransport::MAX_JOINED_BYTES / 2 + 1, ' '));  // beyond the bound
	piece("5 2 3\n" + second_half);
	piece("6 0 2\n" + first_half);
	piece("6 1 2\n" + second_half);
	settle(host);
	ASSERT_TRUE(wait_until([&] { return !heard.messages.empty(); }));
	settle(host);
	ASSERT_EQ(heard.messages.size(), 1u);
	EXPECT_EQ(text_of(heard.messages[0]), "joined again");
}

}  // namespace
}  // namespace kadi::test
