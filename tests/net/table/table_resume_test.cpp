// Coming back and catching up. Over ENet on 127.0.0.1, a client whose connection is cut mid-round
// finds its host unreachable for a while (a relay in between drops everything, as if the host had
// stopped listening), misses events up to or past the replay cap, then rejoins with its seat token
// and must end with exactly the host's events and state for its seat. Over the loopback, actions
// with a stale cursor, an unknown or foreign token, at the wrong turn or not offered are refused
// with their reason and change nothing.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/resync.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using test::ClientTable;
using test::HostTable;
using test::LinkPump;
using test::pump_until;

constexpr std::int64_t SEED = 314;
// Events the round runs on before the cut.
constexpr std::size_t EVENTS_BEFORE_CUT = 10;

struct GapCase {
	const char* name;
	// The host stops playing once the absent client has missed at least this many events, and
	// never lets it miss more than the most.
	std::int64_t least;
	std::int64_t most;
	bool full;
};

// Test lists name a case by its name.
void PrintTo(const GapCase& c, std::ostream* out) { *out << c.name; }

class Comeback : public ::testing::TestWithParam<GapCase> {
protected:
	void SetUp() override {
		test::app();
		pump.add(&host.link);
		pump.also([this] { host.step(); });
	}

	std::int64_t missed() const {
		return static_cast<std::int64_t>(host.events.size()) - static_cast<std::int64_t>(seen_before_cut);
	}

	HostTable host;
	ClientTable away;    // joins through the relay and is cut off
	ClientTable staying;  // joins directly and watches
	LinkPump pump;
	std::size_t seen_before_cut = 0;
};

TEST_P(Comeback, ARejoiningClientEndsWithTheHostsEventsAndState) {
	const GapCase c = GetParam();
	ASSERT_TRUE(host.link.host("Host", 3, test::local_enet(), test::free_udp_port()).ok());
	const int host_port = static_cast<ENetTransport*>(host.link.transport())->bound_port();
	test::UdpRelay relay(host_port, SEED);
	pump.add(&away.link);
	pump.add(&staying.link);
	ASSERT_TRUE(away.link.join("Away", test::LOCALHOST, nullptr, relay.port()).ok());
	ASSERT_TRUE(pump_until(pump, [&] { return !away.record.joins.empty(); }));
	ASSERT_TRUE(staying.link.join("Staying", test::LOCALHOST, nullptr, host_port).ok());
	ASSERT_TRUE(pump_until(pump, [&] { return !staying.record.joins.empty(); }));
	away.link.send_ready(true);
	staying.link.send_ready(true);
	ASSERT_TRUE(pump_until(pump, [&] { return host.link.lobby->can_start(); }));

	// Play until some events are out, then freeze the table on a host move and let everybody catch up.
	bool frozen = false;
	host.before_host_move = [&](int, const Json&) {
		if (host.events.size() >= EVENTS_BEFORE_CUT) {
			frozen = true;
		}
		return !frozen;
	};
	host.deal(SEED);
	ASSERT_TRUE(pump_until(pump, [&] {
		return frozen && away.log.size() == host.events.size() && staying.log.size() == host.events.size();
	}));
	seen_before_cut = away.log.size();
	const std::int64_t cursor_before_cut = away.link.cursor;
	const std::string seat_token = away.link.token;

	// The cut: the host drops the connection and, as the client's first attempt starts, the host
	// becomes unreachable. The host plays the absent seat (and, to keep the count exact, the other
	// guest's) until the gap is as long as this case wants.
	QObject::connect(&away.link, &NetLink::reconnecting, &away.link, [&](int attempt, int) {
		if (attempt == 1) {
			relay.set_blocked(true);
		}
	});
	host.link.transport()->disconnect_peer(1);
	EXPECT_EQ(host.record.gone, std::vector<int>{1});
	ASSERT_TRUE(pump_until(pump, [&] { return away.link.is_lost(); }));
	host.host_plays = {0, 1, 2};
	staying.plays = false;
	host.link.announce_away(1, true);
	host.before_host_move = [&](int seat, const Json& action) {
		const std::int64_t adds =
			static_cast<std::int64_t>(KadiEngine::apply_action(host.state, seat, action).events.size());
		if (missed() >= c.least || missed() + adds > c.most) {
			frozen = true;
		}
		return !frozen;
	};
	frozen = false;
	ASSERT_TRUE(pump_until(pump, [&] { return (frozen || host.is_over()) && staying.log.size() == host.events.size(); }));
	ASSERT_FALSE(host.is_over()) << "the round ended too soon for this case";
	if (c.full) {
		ASSERT_GT(missed(), Resync::MAX_REPLAY);
	} else {
		ASSERT_GE(missed(), static_cast<std::int64_t>(EVENTS_BEFORE_CUT));
		ASSERT_LE(missed(), Resync::MAX_REPLAY);
	}
	EXPECT_TRUE(away.link.is_lost());
	EXPECT_EQ(away.log.size(), seen_before_cut);

	// The host listens again; the app comes back to the foreground and tries at once.
	QObject::connect(&host.link, &NetLink::seat_back, &host.link, [&](int s) {
		host.host_plays = {0};
		host.link.announce_away(s, false);
		// The other guest takes its own seat back too; it asks for its moves again.
		staying.plays = true;
		staying.link.request_resync();
	});
	relay.set_blocked(false);
	away.record.states.clear();
	away.link.resume_now();
	ASSERT_TRUE(pump_until(pump, [&] { return !away.record.states.empty(); }));
	EXPECT_FALSE(away.link.is_lost());
	EXPECT_EQ(away.record.reconnections, 1);
	EXPECT_TRUE(away.record.closings.empty());
	EXPECT_EQ(away.link.token, seat_token);
	EXPECT_EQ(away.link.seat, 1);
	EXPECT_EQ(host.record.back, std::vector<int>{1});

	Json resync = away.record.states.front();
	ASSERT_TRUE(resync.contains("full")) << "the first state after the rejoin is its catch-up";
	EXPECT_EQ(resync["full"], c.full);
	EXPECT_EQ(resync["view"], host.state.view_for(1));
	EXPECT_EQ(resync["legal"], LegalMoves::enumerate(host.state, 1));
	EXPECT_EQ(resync["seq"], host.link.cursor);
	EXPECT_EQ(away.link.cursor, host.link.cursor);
	if (c.full) {
		EXPECT_TRUE(resync["events_since"].empty());
	} else {
		EXPECT_EQ(resync["events_since"], Resync::tail_after(host.events, cursor_before_cut));
		EXPECT_EQ(away.log, host.events);
	}

	// Play on to the end of the round.
	host.before_host_move = nullptr;
	const std::size_t gap = c.full ? static_cast<std::size_t>(missed()) : 0;
	ASSERT_TRUE(pump_until(pump, [&] {
		return host.is_over() && staying.log.size() == host.events.size() &&
		       away.log.size() + gap == host.events.size() &&
		       json_int(member(away.last_state, net_keys::SEQ), -1) == host.link.cursor;
	})) << "host events " << host.events.size() << " over " << host.is_over() << ", staying " << staying.log.size()
	    << ", away " << away.log.size() << " + gap " << gap << ", away seq " << member(away.last_state, net_keys::SEQ)
	    << " host cursor " << host.link.cursor << ", rejections " << away.record.rejections.size()
	    << ", failures " << host.failures.size() << ", actor " << NetAuthority::actor_of(&host.state);
	EXPECT_TRUE(host.failures.empty()) << host.failures.front();
	EXPECT_EQ(member(away.last_state, net_keys::VIEW), host.state.view_for(1));
	EXPECT_EQ(staying.log, host.events);
	// Every event reached the returning client once; when the gap was too long, exactly the gap
	// is what it never saw.
	Json expected = Json::array();
	for (std::size_t i = 0; i < host.events.size(); ++i) {
		if (i < seen_before_cut || i >= seen_before_cut + gap) {
			expected.push_back(host.events[i]);
		}
	}
	EXPECT_EQ(away.log, expected);
	EXPECT_TRUE(away.record.rejections.empty()) << away.record.rejections.front();

	// The one who stayed was told of the seat going, standing in, and coming back.
	EXPECT_EQ(staying.record.gone, std::vector<int>{1});
	EXPECT_EQ(staying.record.back, std::vector<int>{1});
	EXPECT_EQ(staying.record.away, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
	EXPECT_GT(relay.dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(Gaps, Comeback,
                         ::testing::Values(GapCase{"WithinTheCap", 25, Resync::MAX_REPLAY, false},
                                           GapCase{"PastTheCap", Resync::MAX_REPLAY + 1, 1000, true}),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// ---- Refused actions change nothing ------------------------------------------------------------

// A guest that speaks raw envelopes to the host over the loopback.
struct Prober {
	LoopbackTransport transport;
	std::vector<ParsedMessage> heard;
	std::string token;
	int seat = -1;

	Prober() {
		QObject::connect(&transport, &NetTransport::message, &transport, [this](int, const Json& raw) {
			heard.push_back(NetProtocol::parse(raw));
			if (heard.back().type == NetProtocol::WELCOME) {
				token = heard.back().data["token"];
				seat = heard.back().data["seat"];
			}
		});
	}
	void say(std::string_view type, Json payload, const std::string& tok) {
		transport.send(NetTransport::HOST_PEER, NetProtocol::envelope(type, std::move(payload), tok, 0));
	}
	std::vector<ParsedMessage> of_type(std::string_view type) const {
		std::vector<ParsedMessage> out;
		for (const ParsedMessage& m : heard) {
			if (m.type == type) {
				out.push_back(m);
			}
		}
		return out;
	}
};

class RefusedActions : public ::testing::Test {
protected:
	void SetUp() override {
		test::app();
		ASSERT_TRUE(host.link.host("Host", 3, new LoopbackTransport()).ok());
		pump.add(&host.link);
		pump.add(&other.link);
		pump.add(&prober.transport);
		other.plays = false;
		ASSERT_TRUE(other.link.join_loopback("Other", server()).ok());
		ASSERT_TRUE(pump_until(pump, [&] { return !other.record.joins.empty(); }));
		ASSERT_TRUE(prober.transport.connect_to(server()).ok());
		prober.say(NetProtocol::HELLO, {{"name", "Prober"}, {"protocol", 1}, {"resume_token", ""}}, "");
		ASSERT_TRUE(pump_until(pump, [&] { return !prober.token.empty(); }));
		prober.say(NetProtocol::READY, {{"ready", true}}, prober.token);
		other.link.send_ready(true);
		ASSERT_TRUE(pump_until(pump, [&] { return host.link.lobby->can_start(); }));
		host.deal(SEED);
		// The host plays the other seats until it is the prober's turn.
		host.host_plays = {0, 1};
		pump.also([this] { host.step(); });
		ASSERT_TRUE(pump_until(pump, [&] { return NetAuthority::actor_of(&host.state) == prober.seat; }));
		test::pump_ticks(pump, 5);
	}

	LoopbackTransport* server() { return qobject_cast<LoopbackTransport*>(host.link.transport()); }

	HostTable host;
	ClientTable other;
	Prober prober;
	LinkPump pump;
};

TEST_F(RefusedActions, AreAnsweredWithTheirReasonAndChangeNothing) {
	ASSERT_EQ(prober.seat, 2);
	const Json offered = LegalMoves::enumerate(host.state, prober.seat)[0];
	// A card from the host's hand that the prober does not hold (two decks may give it a twin).
	Json foreign_card;
	const Json own_hand = host.state.view_for(prober.seat)["hand"];
	const Json host_hand = host.state.view_for(0)["hand"];
	for (const Json& card : host_hand) {
		if (std::find(own_hand.begin(), own_hand.end(), card) == own_hand.end()) {
			foreign_card = card;
			break;
		}
	}
	ASSERT_TRUE(foreign_card.is_string());
	Json with_seat = offered;
	with_seat["seat"] = 0;

	// A token another host minted for its own guest.
	NetLink elsewhere;
	ASSERT_TRUE(elsewhere.host("Elsewhere", 2, new LoopbackTransport()).ok());
	ClientTable stranger;
	ASSERT_TRUE(stranger.link.join_loopback("Stranger", qobject_cast<LoopbackTransport*>(elsewhere.transport())).ok());
	pump.add(&elsewhere);
	pump.add(&stranger.link);
	ASSERT_TRUE(pump_until(pump, [&] { return !stranger.link.token.empty(); }));
	const std::string foreign_token = stranger.link.token;
	ASSERT_NE(foreign_token, prober.token);

	struct Row {
		const char* name;
		std::string token;
		std::int64_t cursor_offset;
		Json action;
		const char* reason;
	};
	const std::vector<Row> rows = {
		{"stale cursor", prober.token, -1, offered, "stale"},
		{"unknown token", std::string(32, 'a'), 0, offered, "unknown_token"},
		{"no token", "", 0, offered, "unknown_token"},
		{"foreign token", foreign_token, 0, offered, "unknown_token"},
		{"another hand's card", prober.token, 0, {{"type", "play"}, {"cards", {foreign_card}}}, "illegal"},
		{"a seat named inside", prober.token, 0, with_seat, "illegal"},
		{"no action mapping", prober.token, 0, "play", "illegal"},
		{"unknown move", prober.token, 0, {{"type", "shuffle"}}, "illegal"},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		const Json state_before = host.state.to_dict();
		const std::int64_t cursor_before = host.link.cursor;
		const std::size_t other_heard = other.record.log.size();
		const std::size_t rejects = prober.of_type(NetProtocol::REJECT).size();
		prober.say(NetProtocol::ACTION, {{"action", row.action}, {"cursor", cursor_before + row.cursor_offset}}, row.token);
		ASSERT_TRUE(pump_until(pump, [&] { return prober.of_type(NetProtocol::REJECT).size() > rejects; }));
		const ParsedMessage reject = prober.of_type(NetProtocol::REJECT).back();
		EXPECT_EQ(reject.data["reason"], row.reason);
		EXPECT_EQ(reject.data["cursor"], cursor_before);
		test::pump_ticks(pump, 5);
		EXPECT_TRUE(host.record.actions.empty());
		EXPECT_EQ(host.state.to_dict(), state_before);
		EXPECT_EQ(host.link.state()->to_dict(), state_before);
		EXPECT_EQ(host.link.cursor, cursor_before);
		EXPECT_EQ(other.record.log.size(), other_heard);
	}

	// At the wrong turn, through a real client link.
	const std::size_t before = host.events.size();
	other.link.send_action(LegalMoves::enumerate(host.state, prober.seat)[0]);
	ASSERT_TRUE(pump_until(pump, [&] { return !other.record.rejections.empty(); }));
	EXPECT_EQ(other.record.rejections, std::vector<std::string>{"not_your_turn"});
	EXPECT_TRUE(host.record.actions.empty());
	EXPECT_EQ(host.events.size(), before);

	// The same offered move with the right token and cursor goes through, for the token's seat.
	prober.say(NetProtocol::ACTION, {{"action", offered}, {"cursor", host.link.cursor}}, prober.token);
	ASSERT_TRUE(pump_until(pump, [&] { return !host.record.actions.empty(); }));
	EXPECT_EQ(host.record.actions[0].first, prober.seat);
	EXPECT_EQ(host.record.actions[0].second, offered);
	EXPECT_GT(host.events.size(), before);
}

TEST_F(RefusedActions, ComingBackNeedsAKnownTokenAndCatchingUpNeedsASeat) {
	// A stranger greeting with a token this host never minted is refused once play is on.
	Prober late;
	pump.add(&late.transport);
	ASSERT_TRUE(late.transport.connect_to(server()).ok());
	late.say(NetProtocol::RESUME, {{"token", prober.token}, {"cursor", 0}}, prober.token);
	late.say(NetProtocol::HELLO, {{"name", "Late"}, {"resume_token", std::string(32, 'f')}}, "");
	ASSERT_TRUE(pump_until(pump, [&] { return !late.of_type(NetProtocol::KICK).empty(); }));
	EXPECT_EQ(late.of_type(NetProtocol::KICK)[0].data["reason"], "lobby.room_full");
	// Its catch-up request, sent before, named a seat by token but came from no seat's connection.
	EXPECT_TRUE(late.of_type(NetProtocol::RESYNC).empty());
	EXPECT_TRUE(late.of_type(NetProtocol::WELCOME).empty());

	// The prober comes back on a new connection with its token and gets its seat and a catch-up.
	Prober again;
	pump.add(&again.transport);
	ASSERT_TRUE(again.transport.connect_to(server()).ok());
	again.say(NetProtocol::HELLO, {{"name", "Prober"}, {"resume_token", prober.token}}, "");
	ASSERT_TRUE(pump_until(pump, [&] { return !again.token.empty(); }));
	EXPECT_EQ(again.token, prober.token);
	EXPECT_EQ(again.seat, prober.seat);
	again.say(NetProtocol::RESUME, {{"token", again.token}, {"cursor", 0}}, again.token);
	ASSERT_TRUE(pump_until(pump, [&] { return !again.of_type(NetProtocol::RESYNC).empty(); }));
	const ParsedMessage resync = again.of_type(NetProtocol::RESYNC)[0];
	EXPECT_EQ(resync.data["view"], host.state.view_for(prober.seat));
	EXPECT_EQ(resync.data["full"], host.events.size() > static_cast<std::size_t>(Resync::MAX_REPLAY));
	if (!resync.data["full"].get<bool>()) {
		EXPECT_EQ(resync.data["events_since"], host.events);
	}
	EXPECT_EQ(host.record.back, std::vector<int>{prober.seat});
	EXPECT_EQ(other.record.back, std::vector<int>{prober.seat});
}

}  // namespace
}  // namespace kadi
