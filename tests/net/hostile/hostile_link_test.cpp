// A host's link against a guest that writes its messages by hand: names that would flood or garble
// every lobby, connections that never greet or only send garbage, floods of requests that each used
// to make the host send to everybody, and the seat a goodbye or a silent drop used to leave behind.
// The far side is scripted (or an in-process loopback where connections are counted), and time is
// the polled time handed to the link, so nothing here waits for a clock.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/table/table_test_support.h"

namespace kadi {
namespace {

using test::ScriptedTransport;
using Kind = LobbyState::Kind;

constexpr std::int64_t SEED = 4242;

Json hello(std::string name, std::string resume_token = {}) {
	return NetProtocol::envelope(NetProtocol::HELLO, {{"name", std::move(name)}, {"protocol", 1}, {"resume_token", resume_token}});
}

Json message(std::string_view type, Json payload = Json::object(), std::string token = {}) {
	return NetProtocol::envelope(type, std::move(payload), token);
}

std::string token_in(const ScriptedTransport::Sent& welcome) { return json_string(welcome.msg["d"]["token"]); }

// A host on a scripted transport, and the guests it has seated by peer number.
class ScriptedHost : public ::testing::Test {
protected:
	void SetUp() override {
		test::app();
		record.watch(host);
		far = new ScriptedTransport();
		ASSERT_TRUE(host.host("Hostess", 4, far, 4000).ok());
	}

	// Connects and greets; the token the host minted.
	std::string seat_guest(int peer, const std::string& name) {
		far->arrive(peer);
		far->deliver(peer, hello(name));
		return token_in(far->of_type(NetProtocol::WELCOME).back());
	}

	void ready(int peer, const std::string& token) {
		far->deliver(peer, message(NetProtocol::READY, {{"ready", true}}, token));
	}

	// Starts the match for whoever is seated and publishes a deal.
	void deal() {
		const Json payload = host.start_match(SEED, HouseRules{});
		const KadiEngine::Result dealt = KadiEngine::new_round(static_cast<int>(payload["seats"].size()), HouseRules{}, SEED);
		host.publish(dealt.events, dealt.state);
	}

	std::size_t sent_of(std::string_view type) const { return far->of_type(type).size(); }

	NetLink host;
	test::LinkRecord record;
	ScriptedTransport* far = nullptr;
};

// ---- Names ---------------------------------------------------------------------------------------

struct NameCase {
	const char* label;
	std::string given;
	std::string stored;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class Names : public ScriptedHost, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, TheHostKeepsWhatTheLobbysNameFieldCouldHold) {
	const NameCase& c = GetParam();
	seat_guest(1, c.given);
	EXPECT_EQ(host.lobby->seat(1).name, c.stored);
	EXPECT_EQ(LobbyState::from_message(far->of_type(NetProtocol::LOBBY).back().msg["d"]).seat(1).name, c.stored);
}

const std::string E_ACUTE = "\xC3\xA9";       // é, two bytes
const std::string GRINNING = "\xF0\x9F\x98\x80";  // an emoji, four bytes
const std::string RLO = "\xE2\x80\xAE";       // right-to-left override
const std::string LRI = "\xE2\x81\xA6";       // left-to-right isolate
const std::string PDI = "\xE2\x81\xA9";       // pop directional isolate
const std::string RLM = "\xE2\x80\x8F";       // right-to-left mark
const std::string NEL = "\xC2\x85";           // next line, a C1 control

std::string times(const std::string& piece, int n) {
	std::string out;
	for (int i = 0; i < n; ++i) {
		out += piece;
	}
	return out;
}

INSTANTIATE_TEST_SUITE_P(
	Cases, Names,
	::testing::Values(
		NameCase{"Plain", "Ada", "Ada"},
		NameCase{"SpacesStay", "Ada Lovelace", "Ada Lovelace"},
		NameCase{"SixteenFit", std::string(16, 'a'), std::string(16, 'a')},
		NameCase{"SeventeenAreCut", std::string(17, 'a'), std::string(16, 'a')},
		NameCase{"NearlyAMegabyte", std::string(NetProtocol::MAX_MESSAGE_BYTES - 200, 'x'), std::string(16, 'x')},
		NameCase{"CharactersNotBytes", times(E_ACUTE, 20), times(E_ACUTE, 16)},
		NameCase{"FourByteCharacters", times(GRINNING, 17), times(GRINNING, 16)},
		NameCase{"Nul", std::string("Nu\0ll", 5), "Null"},
		NameCase{"EscapeSequence", "\x1b[2J\x1b[31mRed", "[2J[31mRed"},
		NameCase{"LineBreaks", "two\r\nlines\n", "twolines"},
		NameCase{"TabAndDelete", "a\tb\x7f" "c", "abc"},
		NameCase{"C1Control", "a" + NEL + "b", "ab"},
		NameCase{"RightToLeftOverride", "evil" + RLO + "gnp.exe", "evilgnp.exe"},
		NameCase{"IsolatesAndMarks", LRI + "x" + PDI + RLM + "y", "xy"},
		NameCase{"ControlsDoNotCountTowardTheLength", times("\x1b", 40) + std::string(16, 'b'), std::string(16, 'b')},
		NameCase{"BrokenUtf8IsDropped", "\xff\xfeOk\xC0\xAF\xE2\x82", "Ok"},
		NameCase{"NothingLeftIsTheDefault", "\r\n\x1b" + RLO, "Player"},
		NameCase{"EmptyIsTheDefault", "", "Player"}),
	[](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST_F(ScriptedHost, ANameThatIsNoTextIsTheDefaultAndALongOneNeverBloatsTheLobby) {
	far->arrive(1);
	far->deliver(1, message(NetProtocol::HELLO, {{"name", 12345}, {"resume_token", ""}}));
	EXPECT_EQ(host.lobby->seat(1).name, "Player");
	seat_guest(2, std::string(900 * 1024, 'n'));
	far->sent.clear();
	ready(2, "");
	// Every ready toggle republishes the lobby to every guest: it stays a few hundred bytes.
	ASSERT_EQ(sent_of(NetProtocol::LOBBY), 1u);
	EXPECT_LT(NetProtocol::encode(far->of_type(NetProtocol::LOBBY).back().msg).size(), 1024u);
}

// ---- Connections that never greet or only send garbage -------------------------------------------

TEST_F(ScriptedHost, AConnectionThatSaysNoHelloIsDroppedAfterAFewPolledSeconds) {
	far->arrive(1);
	far->arrive(2);
	host.poll(NetLink::HELLO_SECONDS / 2);
	far->deliver(2, hello("Prompt"));
	host.poll(NetLink::HELLO_SECONDS / 2 - 0.1);
	EXPECT_TRUE(far->disconnected.empty());
	host.poll(0.2);
	EXPECT_EQ(far->disconnected, std::vector<int>{1});
	// One that greeted keeps its connection however long it stays quiet.
	host.poll(10 * NetLink::HELLO_SECONDS);
	EXPECT_EQ(far->disconnected, std::vector<int>{1});
	EXPECT_EQ(host.lobby->seat(1).name, "Prompt");
}

TEST_F(ScriptedHost, AConnectionLeftWithoutASeatMustGreetAgainWithinAFewPolledSeconds) {
	// A goodbye in the lobby frees the chair but not the connection.
	seat_guest(1, "Leaver");
	far->deliver(1, message(NetProtocol::BYE, {{"reason", "left"}}));
	// A seat that a new connection takes over with its token leaves the old one seated nowhere.
	const std::string twin = seat_guest(2, "Twin");
	far->arrive(3);
	far->deliver(3, hello("Twin", twin));
	host.poll(NetLink::HELLO_SECONDS - 0.1);
	EXPECT_TRUE(far->disconnected.empty());
	host.poll(0.2);
	EXPECT_EQ(far->disconnected, (std::vector<int>{1, 2}));
	// The seat stays with the connection that came back, and nobody hears of a drop.
	EXPECT_EQ(host.lobby->seat_of_peer(3), 1);
	EXPECT_TRUE(host.lobby->seat(1).connected);
	EXPECT_TRUE(record.gone.empty());
	host.poll(10 * NetLink::HELLO_SECONDS);
	EXPECT_EQ(far->disconnected, (std::vector<int>{1, 2}));
}

TEST_F(ScriptedHost, AConnectionThatKeepsSendingUnreadableMessagesIsDropped) {
	const std::string token = seat_guest(1, "Noisy");
	for (int i = 1; i < NetLink::MAX_UNREADABLE; ++i) {
		far->deliver(1, Json::array({i}));
	}
	EXPECT_TRUE(far->disconnected.empty());
	// Each one is answered "kick" "version", as before; the last one also ends the connection.
	EXPECT_EQ(sent_of(NetProtocol::KICK), static_cast<std::size_t>(NetLink::MAX_UNREADABLE - 1));
	far->deliver(1, message("no_such_type"));
	EXPECT_EQ(far->disconnected, std::vector<int>{1});
	EXPECT_EQ(record.gone, std::vector<int>{1});
}

TEST(HostileConnections, AHostKeepsNoMoreConnectionsThanGuestChairsAndOneSpare) {
	test::app();
	NetLink host;
	auto* server = new LoopbackTransport();
	ASSERT_TRUE(host.host("Hostess", 2, server, 4000).ok());
	// Raw connections that never greet: one guest chair plus one spare are kept.
	std::vector<std::unique_ptr<LoopbackTransport>> raw;
	std::vector<test::Recorder> heard(3);
	for (int i = 0; i < 3; ++i) {
		raw.push_back(std::make_unique<LoopbackTransport>());
		heard[static_cast<std::size_t>(i)].watch(*raw.back());
		ASSERT_TRUE(raw.back()->connect_to(server).ok());
	}
	EXPECT_EQ(server->peers(), (std::vector<int>{1, 2}));
	// The one too many hears why before it is let go.
	raw[2]->poll();
	ASSERT_EQ(heard[2].heard.size(), 1u);
	EXPECT_EQ(heard[2].heard[0].msg["t"], "kick");
	EXPECT_EQ(heard[2].heard[0].msg["d"]["reason"], "lobby.room_full");
	EXPECT_EQ(heard[2].left.size(), 1u);
	// Once the silent ones are dropped, a real player gets in.
	host.poll(NetLink::HELLO_SECONDS + 0.1);
	EXPECT_TRUE(server->peers().empty());
	NetLink guest;
	ASSERT_TRUE(guest.join_loopback("Ada", server).ok());
	host.poll();
	EXPECT_EQ(host.lobby->seat(1).name, "Ada");
}

// ---- Floods --------------------------------------------------------------------------------------

TEST_F(ScriptedHost, ResumeIsAnsweredOncePerPublishedChange) {
	const std::string token = seat_guest(1, "Ada");
	ready(1, token);
	deal();
	far->sent.clear();
	const Json resume = message(NetProtocol::RESUME, {{"token", token}, {"cursor", 0}}, token);
	for (int i = 0; i < 100; ++i) {
		far->deliver(1, resume);
	}
	EXPECT_EQ(sent_of(NetProtocol::RESYNC), 1u);
	// Something new on the table: the next request is answered, once again.
	KadiEngine::Result next = KadiEngine::apply_action(*host.state(), NetAuthority::actor_of(host.state()),
	                                                   LegalMoves::enumerate(*host.state(), NetAuthority::actor_of(host.state())).front());
	ASSERT_TRUE(next.ok) << next.error;
	host.publish(next.events, next.state);
	for (int i = 0; i < 100; ++i) {
		far->deliver(1, resume);
	}
	EXPECT_EQ(sent_of(NetProtocol::RESYNC), 2u);
	// A new connection of the same seat (a rejoin) is answered on its own account.
	far->depart(1);
	far->arrive(2);
	far->deliver(2, hello("Ada", token));
	far->deliver(2, resume);
	far->deliver(2, resume);
	EXPECT_EQ(sent_of(NetProtocol::RESYNC), 3u);
}

TEST_F(ScriptedHost, LobbyRequestsAreIgnoredOnceTheMatchHasStarted) {
	const std::string ada = seat_guest(1, "Ada");
	const std::string bo = seat_guest(2, "Bo");
	ready(1, ada);
	ready(2, bo);
	deal();
	far->sent.clear();
	const int requests = record.start_requests;
	for (int i = 0; i < 50; ++i) {
		far->deliver(1, message(NetProtocol::READY, {{"ready", i % 2 == 0}}, ada));
		far->deliver(1, message(NetProtocol::START_REQUEST, Json::object(), ada));
	}
	EXPECT_EQ(sent_of(NetProtocol::LOBBY), 0u);
	EXPECT_EQ(record.start_requests, requests);
	EXPECT_TRUE(host.lobby->seat(1).ready);
	// A goodbye said over and over is one goodbye.
	for (int i = 0; i < 50; ++i) {
		far->deliver(1, message(NetProtocol::BYE, {{"reason", "left"}}, ada));
	}
	EXPECT_EQ(sent_of(NetProtocol::GONE), 1u);
	EXPECT_EQ(record.left, std::vector<int>{1});
}

// ---- Seats left behind ---------------------------------------------------------------------------

TEST_F(ScriptedHost, GreetingAgainAfterAGoodbyeMakesTheNextDropADrop) {
	far->arrive(1);
	far->deliver(1, hello("Ghost"));
	far->deliver(1, message(NetProtocol::BYE, {{"reason", "left"}}));
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::EMPTY);
	const std::string token = seat_guest(1, "Ghost");
	ready(1, token);
	EXPECT_TRUE(host.lobby->can_start());
	far->depart(1);
	EXPECT_EQ(record.gone, std::vector<int>{1});
	EXPECT_FALSE(host.lobby->seat(1).connected);
	EXPECT_FALSE(host.lobby->can_start());
	EXPECT_EQ(host.lobby->why_not_start(), "lobby.waiting_reconnect");
}

TEST_F(ScriptedHost, GreetingAgainAfterAGoodbyeInTheMatchBringsTheSeatBack) {
	const std::string token = seat_guest(1, "Ada");
	ready(1, token);
	deal();
	far->deliver(1, message(NetProtocol::BYE, {{"reason", "left"}}, token));
	EXPECT_FALSE(host.lobby->seat(1).connected);
	far->deliver(1, hello("Ada"));
	EXPECT_TRUE(host.lobby->seat(1).connected);
	EXPECT_EQ(record.back, std::vector<int>{1});
	far->depart(1);
	EXPECT_EQ(record.gone, std::vector<int>{1});
}

TEST_F(ScriptedHost, ALobbySeatWhosePlayerDroppedIsFreedOnceItsRejoinWindowHasPassed) {
	// Three connect-greet-drop cycles fill every chair with a person who is not there.
	std::vector<std::string> tokens;
	for (int peer = 1; peer <= 3; ++peer) {
		tokens.push_back(seat_guest(peer, "Gone " + std::to_string(peer)));
		far->depart(peer);
	}
	EXPECT_TRUE(host.lobby->is_full());
	far->arrive(4);
	far->deliver(4, hello("Early"));
	EXPECT_EQ(json_string(far->of_type(NetProtocol::KICK).back().msg["d"]["reason"]), "lobby.room_full");
	// The second one comes back with its token inside the window and keeps its chair.
	host.poll(NetLink::LOBBY_HOLD_SECONDS / 2);
	far->arrive(5);
	far->deliver(5, hello("Gone 2", tokens[1]));
	EXPECT_TRUE(host.lobby->seat(2).connected);
	host.poll(NetLink::LOBBY_HOLD_SECONDS / 2 - 0.5);
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::HUMAN);
	host.poll(1.0);
	EXPECT_EQ(host.lobby->seat(1).kind, Kind::EMPTY);
	EXPECT_EQ(host.lobby->seat(2).name, "Gone 2");
	EXPECT_EQ(host.lobby->seat(3).kind, Kind::EMPTY);
	// Everybody hears of the freed chairs, and their old tokens name nobody any more.
	const LobbyState heard = LobbyState::from_message(far->of_type(NetProtocol::LOBBY).back().msg["d"]);
	EXPECT_EQ(heard.seat(1).kind, Kind::EMPTY);
	far->arrive(6);
	far->deliver(6, hello("Gone 1", tokens[0]));
	EXPECT_EQ(json_int(far->of_type(NetProtocol::WELCOME).back().msg["d"]["seat"], -1), 1);
	EXPECT_NE(token_in(far->of_type(NetProtocol::WELCOME).back()), tokens[0]);
	far->arrive(7);
	far->deliver(7, hello("Late"));
	EXPECT_EQ(host.lobby->seat(3).name, "Late");
}

TEST_F(ScriptedHost, ADroppedSeatIsHeldForTheWholeMatch) {
	const std::string token = seat_guest(1, "Ada");
	ready(1, token);
	deal();
	far->depart(1);
	host.poll(10 * NetLink::LOBBY_HOLD_SECONDS);
	EXPECT_EQ(host.lobby->seat(1).name, "Ada");
	far->arrive(2);
	far->deliver(2, hello("Ada", token));
	EXPECT_EQ(record.back, std::vector<int>{1});
}

}  // namespace
}  // namespace kadi
