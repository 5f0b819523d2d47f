// Whatever another machine sends, the link takes without crashing: seeded random envelopes of every
// type, with payloads of random shapes under the keys the link reads, from any peer, plus values
// that are no envelope at all and peers coming and going, fed to a host in its lobby and in a match
// and to a client. Along the way the link must keep its contract: a host never admits an action
// that was not offered, never changes its match state on its own, and a client's cursor only moves
// back when a match starts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table_test_support.h"

namespace kadi {
namespace {

using test::ScriptedTransport;

constexpr std::int64_t SEED = 4108;
constexpr int ROUNDS = 4000;
constexpr int MAX_DEPTH = 4;

const std::vector<std::string> KEYS = {
	"name", "protocol", "resume_token", "token", "seat", "room_code", "size", "seats", "can_start", "kind",
	"ready", "connected", "peer", "reason", "seed", "rules", "action", "cursor", "events", "view", "legal",
	"kadi_reachable", "seq", "events_since", "full", "away", "type", "cards", "demand_suit", "demand_card", "x"};
const std::vector<std::string> WORDS = {
	"", "host_ended", "left", "dropped", "version", "lobby.room_full", "play", "draw", "pass", "catch", "human",
	"bot", "empty", "7H", "AS", "JOK1", "S", "X", "\xff\xfe", std::string(300, 'z')};

class Fuzzer {
public:
	explicit Fuzzer(std::int64_t seed) : _rng(seed) {}

	std::int64_t pick(std::int64_t lo, std::int64_t hi) { return _rng.range(lo, hi); }
	template <typename T>
	const T& one_of(const std::vector<T>& items) {
		return items[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(items.size()) - 1))];
	}

	Json value(int depth) {
		switch (pick(0, depth >= MAX_DEPTH ? 6 : 8)) {
		case 0: return Json();
		case 1: return Json(pick(0, 1) == 1);
		case 2: return Json(pick(-3, 12));
		case 3: return Json(_rng.real_range(-1e19, 1e19));
		case 4: return Json(pick(0, 1) == 1 ? 9223372036854775807LL : -9223372036854775807LL);
		case 5: return Json(one_of(WORDS));
		case 6: return Json(static_cast<double>(pick(-2, 40)));
		case 7: {
			Json out = Json::array();
			for (std::int64_t i = pick(0, 4); i > 0; --i) {
				out.push_back(value(depth + 1));
			}
			return out;
		}
		default:
			return object(depth);
		}
	}

	Json object(int depth) {
		Json out = Json::object();
		for (std::int64_t i = pick(0, 6); i > 0; --i) {
			out[one_of(KEYS)] = value(depth + 1);
		}
		return out;
	}

	// Mostly a readable envelope, so the payload readers see its inside; now and then one that
	// is broken somewhere, or no mapping at all.
	Json message(const std::vector<std::string>& tokens, const Json& offered) {
		const std::int64_t shape = pick(0, 19);
		if (shape == 0) {
			return value(1);
		}
		Json payload = object(1);
		if (!offered.empty() && pick(0, 3) == 0) {
			payload["action"] = offered[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(offered.size()) - 1))];
		}
		const std::string type(NetProtocol::TYPES[static_cast<std::size_t>(pick(0, NetProtocol::TYPES.size() - 1))]);
		Json env = NetProtocol::envelope(type, payload, tokens.empty() || pick(0, 2) == 0 ? "" : one_of(tokens),
		                                 pick(0, 5));
		if (shape == 1) {
			env[one_of(std::vector<std::string>{"v", "t", "id", "tok", "d"})] = value(1);
		}
		return env;
	}

	int peer() { return static_cast<int>(pick(-1, 5)); }

private:
	Rng _rng;
};

// A host with two seated guests, fed random traffic in its lobby, or once the match is on (then
// with the guests' real tokens and offered moves among the noise).
class HostileHost : public ::testing::TestWithParam<bool> {};

TEST_P(HostileHost, TakesAnythingAndKeepsItsContract) {
	const bool in_match = GetParam();
	test::app();
	NetLink host;
	auto* far = new ScriptedTransport();
	ASSERT_TRUE(host.host("Hostess", 4, far, 4000).ok());
	std::vector<std::string> tokens;
	for (int peer = 1; peer <= 2; ++peer) {
		far->deliver(peer, NetProtocol::envelope(NetProtocol::HELLO, {{"name", "Guest"}}));
		tokens.push_back(json_string(far->of_type("welcome").back().msg["d"]["token"]));
		far->deliver(peer, NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}, tokens.back()));
	}
	ASSERT_TRUE(host.lobby->can_start());
	Json offered = Json::array();
	Json state_before;
	if (in_match) {
		const Json payload = host.start_match(SEED, HouseRules{});
		const KadiEngine::Result dealt = KadiEngine::new_round(static_cast<int>(payload["seats"].size()), HouseRules{}, SEED);
		host.publish(dealt.events, dealt.state);
		state_before = host.state()->to_dict();
		offered = LegalMoves::enumerate(*host.state(), NetAuthority::actor_of(host.state()));
	}
	QObject::connect(&host, &NetLink::action_received, &host, [&](int seat, const Json& action) {
		ASSERT_NE(host.state(), nullptr);
		EXPECT_EQ(NetAuthority::actor_of(host.state()), seat);
		EXPECT_TRUE(NetAuthority::is_offered(*host.state(), seat, action)) << compact(action);
	});

	Fuzzer fuzz(SEED + (in_match ? 1 : 0));
	// Unreadable messages are logged; keep the run's output readable.
	testing::internal::CaptureStderr();
	for (int round = 0; round < ROUNDS; ++round) {
		switch (fuzz.pick(0, 9)) {
		case 0: far->arrive(fuzz.peer()); break;
		case 1: far->depart(fuzz.peer()); break;
		default: far->deliver(fuzz.peer(), fuzz.message(tokens, offered)); break;
		}
		ASSERT_EQ(host.role, NetLink::Role::HOST);
		ASSERT_TRUE(host.lobby.has_value());
		ASSERT_EQ(host.lobby->seat(0).name, "Hostess");
		if (in_match) {
			// Only the table applies actions and publishes; messages never change the state.
			ASSERT_EQ(host.state()->to_dict(), state_before) << "round " << round;
		} else {
			ASSERT_EQ(host.state(), nullptr);
		}
		far->sent.clear();
	}
	EXPECT_NE(testing::internal::GetCapturedStderr().find("[net] "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Phases, HostileHost, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "InMatch" : "InLobby"; });

// A client fed random traffic from its host and from others; a kick or the host's goodbye closes
// it, and it is opened again.
TEST(HostileInput, AClientTakesAnything) {
	test::app();
	NetLink client;
	const int dead_port = test::free_udp_port();
	QPointer<ScriptedTransport> far;
	const auto open = [&] {
		far = new ScriptedTransport();
		// A rejoin goes to this address: a port on this machine where nobody listens.
		ASSERT_TRUE(client.join("Zuri", test::LOCALHOST, far, dead_port).ok());
		far->arrive(NetTransport::HOST_PEER);
	};
	open();
	std::int64_t last_cursor = 0;
	bool restarted = false;
	QObject::connect(&client, &NetLink::match_started, &client, [&](const Json&) { restarted = true; });
	Fuzzer fuzz(SEED + 2);
	int reopened = 0;
	testing::internal::CaptureStderr();
	for (int round = 0; round < ROUNDS; ++round) {
		if (client.role == NetLink::Role::IDLE || client.is_lost() || far.isNull()) {
			client.close();
			open();
			++reopened;
			last_cursor = client.cursor;
		}
		restarted = false;
		const int peer = fuzz.pick(0, 3) == 0 ? fuzz.peer() : NetTransport::HOST_PEER;
		switch (fuzz.pick(0, 19)) {
		case 0: far->arrive(peer); break;
		case 1: far->depart(peer); break;
		default: far->deliver(peer, fuzz.message({client.token}, Json::array())); break;
		}
		if (client.role != NetLink::Role::IDLE && !restarted) {
			EXPECT_GE(client.cursor, last_cursor) << "round " << round;
		}
		last_cursor = client.cursor;
		if (!far.isNull()) {
			far->sent.clear();
		}
		// Lost links try to rejoin a made-up address; keep the attempts quiet but running.
		client.poll(0.5);
	}
	testing::internal::GetCapturedStderr();
	EXPECT_GT(reopened, 0);
	client.close();
}

}  // namespace
}  // namespace kadi
