// A four-seat table over ENet on 127.0.0.1 (the host, a hostile player writing envelopes by hand
// on raw ENet connections, an honest client and a bot) with one attack per case. In every case the
// honest client must finish its round, the host must hold and send little more than in a quiet
// round of the same seed (measured through its transport's queue and byte counts), and nothing a
// client received may let it deal the round again and read another seat's hand or the draw pile.
//
// The host's link runs on polled time of its own, HOST_TICK_SECONDS a tick, so its deadlines
// (the hello, the lobby's hold on a dropped seat) pass in a fraction of a second of wall time;
// ENet and the honest client run on the wall clock.
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "net/hostile/hostile_support.h"
#include "net/table/table_test_support.h"

namespace kadi {
namespace {

using test::ClientTable;
using test::HostTable;
using test::RawClient;

// Far above any counter a message carries (message numbers, sequence numbers, sizes), so a number a
// client received that deals this round again is a leak, not a coincidence.
constexpr std::int64_t SEED = 1107000113;
constexpr double HOST_TICK_SECONDS = 0.01;
constexpr int GUARD_MS = 20000;
// Connections of the hostile client: its seated one first, then the ones each attack uses.
constexpr int SEATED = 0;
constexpr int GHOST_CONNECTIONS = 3;
constexpr int GARBAGE_CONNECTIONS = 2;
constexpr int SILENT_CONNECTIONS = 6;
constexpr int FLOOD = 5000;
constexpr int GARBAGE = 50;
// What an attack may add to the host's queues and its bytes sent, over a quiet round: the host
// answers a hostile guest a little (a reject, a kick, a welcome), never in proportion to its flood.
constexpr std::size_t SLACK_BYTES = 256 * 1024;
const std::string HOSTILE_NAME = "Mallory";
const std::string HONEST_NAME = "Honest";

enum class Attack { QUIET, READ_THE_DEAL, LONG_NAME, SILENT, GARBAGE, RESUME_FLOOD, LOBBY_FLOOD, NOT_READING, GHOSTS };

struct AttackCase {
	const char* name;
	Attack attack;
};

void PrintTo(const AttackCase& c, std::ostream* out) { *out << c.name; }

// What the host held and sent over one round.
struct HostCost {
	std::uint64_t bytes_sent = 0;
	std::size_t peak_queued = 0;
	std::size_t peak_connections = 0;
};

// Every whole number anywhere in a message: whatever could be a seed.
void collect_numbers(const Json& value, std::set<std::int64_t>& out) {
	if (value.is_number_integer() || value.is_number_unsigned()) {
		out.insert(json_int(value, 0));
	} else if (value.is_number_float()) {
		out.insert(static_cast<std::int64_t>(value.get<double>()));
	} else if (value.is_array() || value.is_object()) {
		for (const Json& item : value) {
			collect_numbers(item, out);
		}
	}
}

class Table {
public:
	explicit Table(Attack attack) : _attack(attack) {}

	void tick() {
		const double delta = _clock.isValid() ? static_cast<double>(_clock.restart()) / 1000.0 : 0.0;
		if (!_clock.isValid()) {
			_clock.start();
		}
		++ticks;
		host.link.poll(HOST_TICK_SECONDS);
		host.step();
		honest.link.poll(delta);
		if (hostile) {
			hostile->service();
		}
		if (transport != nullptr) {
			cost.peak_queued = std::max(cost.peak_queued, transport->queued_bytes());
			cost.peak_connections = std::max(cost.peak_connections, transport->peers().size());
			cost.bytes_sent = transport->bytes_sent();
		}
	}

	bool wait(const std::function<bool()>& done, int guard_ms = GUARD_MS) { return test::wait_until(*this, done, guard_ms); }

	// The hostile client's seated connection greets (under the given name) and says it is ready.
	void seat_hostile(const std::string& name) {
		ASSERT_TRUE(wait([&] { return hostile->is_up(SEATED); }));
		hostile->send(SEATED, NetProtocol::HELLO, {{"name", name}, {"protocol", 1}, {"resume_token", ""}});
		ASSERT_TRUE(wait([&] { return !hostile->of_type(SEATED, NetProtocol::WELCOME).empty(); }));
		token = json_string(hostile->of_type(SEATED, NetProtocol::WELCOME).front()["d"]["token"]);
		hostile->send(SEATED, NetProtocol::READY, {{"ready", true}}, token);
	}

	void open() {
		transport = test::local_enet();
		port = test::free_udp_port();
		ASSERT_TRUE(host.link.host("Hostess", 4, transport, port).ok());
		// Every connection hears the host's broadcasts until it is let go, so each attack opens
		// only the ones it uses.
		const int connections = _attack == Attack::SILENT   ? SILENT_CONNECTIONS
		                        : _attack == Attack::GHOSTS  ? 1 + GHOST_CONNECTIONS
		                        : _attack == Attack::GARBAGE ? 1 + GARBAGE_CONNECTIONS
		                                                     : 1;
		hostile = std::make_unique<RawClient>(port, connections);
		if (_attack != Attack::SILENT) {
			std::string name = HOSTILE_NAME;
			if (_attack == Attack::LONG_NAME) {
				// Just under what a receiver accepts, with an escape, a right-to-left override and a
				// line break in front.
				name = "\x1b\xE2\x80\xAE\r\n" + std::string(NetProtocol::MAX_MESSAGE_BYTES - 300, 'M');
			}
			seat_hostile(name);
		}
		lobby_attack();
	}

	void lobby_attack() {
		switch (_attack) {
		case Attack::LONG_NAME:
			// Every ready toggle republishes the lobby to every guest.
			for (int i = 0; i < 200; ++i) {
				hostile->send(SEATED, NetProtocol::READY, {{"ready", i % 2 == 1}}, token);
			}
			break;
		case Attack::SILENT:
			// Connections that never send a thing fill every slot ENet has.
			ASSERT_TRUE(wait([&] { return transport->peers().size() == 4; }));
			break;
		case Attack::GHOSTS:
			ghosts();
			break;
		case Attack::GARBAGE:
			garbage();
			break;
		default:
			break;
		}
	}

	// Bytes that are no JSON (the transport's to read) on one connection, JSON that is no envelope
	// (the link's) on another: both are let go long before a silent connection would be.
	void garbage() {
		constexpr int NOT_JSON = 1;
		constexpr int NOT_ENVELOPES = 2;
		ASSERT_TRUE(wait([&] { return hostile->is_up(NOT_JSON) && hostile->is_up(NOT_ENVELOPES); }));
		const int from = ticks;
		for (int i = 0; i < GARBAGE; ++i) {
			hostile->send_text(NOT_JSON, "\xff\xfe not json " + std::to_string(i));
			hostile->send_text(NOT_ENVELOPES, "{\"no envelope\":" + std::to_string(i) + "}");
		}
		ASSERT_TRUE(wait([&] { return hostile->is_down(NOT_JSON) && hostile->is_down(NOT_ENVELOPES); }))
			<< "a connection sending only garbage was kept";
		EXPECT_LT((ticks - from) * HOST_TICK_SECONDS, NetLink::HELLO_SECONDS);
		EXPECT_LE(hostile->of_type(NOT_ENVELOPES, NetProtocol::KICK).size(), static_cast<std::size_t>(NetLink::MAX_UNREADABLE));
	}

	// hello, bye, hello, ready, then a drop without goodbye; then a plain connect, hello, drop.
	void ghosts() {
		constexpr int FIRST = 1;
		constexpr int SECOND = 2;
		constexpr int THIRD = 3;
		ASSERT_TRUE(wait([&] { return hostile->is_up(FIRST) && hostile->is_up(SECOND) && hostile->is_up(THIRD); }));
		const auto welcomes = [&](int connection) { return hostile->of_type(connection, NetProtocol::WELCOME).size(); };
		hostile->send(FIRST, NetProtocol::HELLO, {{"name", "Ghost"}, {"resume_token", ""}});
		hostile->send(FIRST, NetProtocol::BYE, {{"reason", "left"}});
		hostile->send(FIRST, NetProtocol::HELLO, {{"name", "Ghost"}, {"resume_token", ""}});
		ASSERT_TRUE(wait([&] { return welcomes(FIRST) == 2; }));
		const std::string ghost = json_string(hostile->of_type(FIRST, NetProtocol::WELCOME).back()["d"]["token"]);
		hostile->send(FIRST, NetProtocol::READY, {{"ready", true}}, ghost);
		hostile->send(SECOND, NetProtocol::HELLO, {{"name", "Shade"}, {"resume_token", ""}});
		ASSERT_TRUE(wait([&] { return welcomes(SECOND) == 1 && host.link.lobby->seat(2).ready; }));
		hostile->drop(FIRST);
		hostile->drop(SECOND);
		ASSERT_TRUE(wait([&] { return host.record.gone.size() == 2; }));
		// Every chair is held for somebody who is not there: the room is full.
		hostile->send(THIRD, NetProtocol::HELLO, {{"name", "Wraith"}, {"resume_token", ""}});
		ASSERT_TRUE(wait([&] { return !hostile->of_type(THIRD, NetProtocol::KICK).empty(); }));
		EXPECT_EQ(hostile->of_type(THIRD, NetProtocol::KICK).front()["d"]["reason"], "lobby.room_full");
		EXPECT_FALSE(host.link.lobby->can_start());
		// Once the dropped players are past coming back, their chairs are free again.
		ASSERT_TRUE(wait([&] { return host.link.lobby->first_free_seat() >= 0; }, 10000))
			<< "the dropped guests still hold every chair";
	}

	void join_honest() {
		ASSERT_TRUE(honest.link.join(HONEST_NAME, test::LOCALHOST, nullptr, port).ok());
		ASSERT_TRUE(wait([&] { return !honest.record.joins.empty(); })) << "the honest client never got a seat";
		honest.link.send_ready(true);
		const auto all_ready = [&] {
			for (const LobbyState::Seat& s : host.link.lobby->seats()) {
				if (s.kind == LobbyState::Kind::HUMAN && s.name == HONEST_NAME && !s.ready) {
					return false;
				}
			}
			return host.link.lobby->can_start();
		};
		ASSERT_TRUE(wait(all_ready)) << host.link.lobby->why_not_start();
	}

	void deal() {
		host.link.fill_with_bots({"Bot"});
		ASSERT_TRUE(host.link.lobby->can_start()) << host.link.lobby->why_not_start();
		start = host.deal(SEED);
		dealt = host.state;
		host.host_plays.clear();
		for (std::size_t i = 0; i < start["seats"].size(); ++i) {
			if (start["seats"][i]["name"] == HONEST_NAME) {
				honest_seat = static_cast<int>(i);
			} else {
				host.host_plays.insert(static_cast<int>(i));
			}
			if (start["seats"][i]["name"] == HOSTILE_NAME) {
				hostile_seat = static_cast<int>(i);
			}
		}
		ASSERT_GE(honest_seat, 0);
	}

	void match_attack() {
		switch (_attack) {
		case Attack::RESUME_FLOOD:
			for (int i = 0; i < FLOOD; ++i) {
				hostile->send(SEATED, NetProtocol::RESUME, {{"token", token}, {"cursor", 0}}, token);
			}
			break;
		case Attack::LOBBY_FLOOD:
			for (int i = 0; i < FLOOD; ++i) {
				hostile->send(SEATED, NetProtocol::READY, {{"ready", i % 2 == 0}}, token);
				hostile->send(SEATED, NetProtocol::START_REQUEST, Json::object(), token);
			}
			break;
		case Attack::NOT_READING:
			hostile->reading = false;
			break;
		default:
			break;
		}
		hostile->flush();
	}

	bool finished() const {
		return host.is_over() && honest.log.size() == host.events.size() &&
		       json_int(member(member(honest.last_state, net_keys::VIEW), state_keys::PHASE), -1) ==
		           static_cast<int>(host.state.phase);
	}

	// Everything a client of this table received: the hostile one's raw traffic and what the
	// honest one's link reported.
	std::vector<Json> heard_by_clients() const {
		std::vector<Json> out;
		for (const auto& connection : hostile->received) {
			out.insert(out.end(), connection.begin(), connection.end());
		}
		out.insert(out.end(), honest.record.starts.begin(), honest.record.starts.end());
		out.insert(out.end(), honest.record.states.begin(), honest.record.states.end());
		out.insert(out.end(), honest.record.event_batches.begin(), honest.record.event_batches.end());
		return out;
	}

	HostTable host;
	ClientTable honest;
	std::unique_ptr<RawClient> hostile;
	ENetTransport* transport = nullptr;
	int port = 0;
	std::string token;
	Json start;
	GameState dealt;
	int honest_seat = -1;
	int hostile_seat = -1;
	HostCost cost;
	int ticks = 0;

private:
	Attack _attack;
	QElapsedTimer _clock;
};

// Plays the whole round; the table is left for the checks.
void play(Table& table) {
	test::app();
	ASSERT_NO_FATAL_FAILURE(table.open());
	ASSERT_NO_FATAL_FAILURE(table.join_honest());
	ASSERT_NO_FATAL_FAILURE(table.deal());
	ASSERT_NO_FATAL_FAILURE(table.match_attack());
	ASSERT_TRUE(table.wait([&] { return table.finished(); }))
		<< "host events " << table.host.events.size() << ", honest saw " << table.honest.log.size() << ", phase "
		<< phase_name(table.host.state.phase);
	EXPECT_TRUE(table.host.failures.empty()) << table.host.failures.front();
	// A flood still on its way would be answered after the figures were taken.
	if (table.hostile->reading) {
		ASSERT_TRUE(table.wait([&] { return table.hostile->all_delivered(); }));
		test::run_ticks(table, 50);
	}
}

// The same seed without any attack, once per program.
const HostCost& quiet_cost() {
	static std::optional<HostCost> cost;
	if (!cost) {
		Table quiet(Attack::QUIET);
		play(quiet);
		cost = quiet.cost;
	}
	return *cost;
}

std::size_t lobbies_after_start(const test::LinkRecord& record) {
	const auto started = std::find(record.log.begin(), record.log.end(), "match_started");
	return static_cast<std::size_t>(std::count(started, record.log.end(), "lobby_changed"));
}

class HostileTable : public ::testing::TestWithParam<AttackCase> {};

TEST_P(HostileTable, TheHonestClientFinishesAndNothingHiddenLeaks) {
	const AttackCase c = GetParam();
	// Unreadable messages and dropped connections are logged; keep the run's output readable.
	testing::internal::CaptureStderr();
	const HostCost quiet = quiet_cost();
	Table table(c.attack);
	play(table);
	const std::string log = testing::internal::GetCapturedStderr();
	if (HasFatalFailure()) {
		std::cerr << log;
		return;
	}

	// The host held and sent about what a quiet round costs. A "resume" flood is owed one answer per
	// change on the table (bounded below by the round's steps, not by the flood), which may sit in
	// the queue while ENet paces it out.
	std::size_t answered = 0;
	for (const Json& resync : table.hostile->of_type(SEATED, NetProtocol::RESYNC)) {
		answered += NetProtocol::encode(resync).size();
	}
	EXPECT_LE(table.cost.bytes_sent, quiet.bytes_sent + SLACK_BYTES + answered) << "quiet round: " << quiet.bytes_sent;
	// A guest that stops reading may have the host hold up to its queue bound for it; so may a
	// flooding guest, whose answers queue behind the round's messages while ENet paces them out
	// (how much sits there at once depends on the machine's pace, not on the flood).
	const bool held_back = c.attack == Attack::NOT_READING || c.attack == Attack::RESUME_FLOOD;
	const std::size_t may_hold = held_back ? ENetTransport::MAX_QUEUED_BYTES : SLACK_BYTES + answered;
	EXPECT_LE(table.cost.peak_queued, quiet.peak_queued + may_hold) << "quiet round: " << quiet.peak_queued;
	EXPECT_LE(table.cost.peak_connections, 4u);

	// The start told no client the seed, nor the host's connection numbers.
	const std::vector<Json> starts = table.honest.record.starts;
	ASSERT_EQ(starts.size(), 1u);
	EXPECT_EQ(starts[0]["seed"], 0);
	for (const Json& row : starts[0]["seats"]) {
		EXPECT_FALSE(row.contains("peer")) << compact(row);
	}
	// Dealing again from any number a client received rebuilds no other seat's hand and not the
	// draw pile.
	std::set<std::int64_t> numbers{0};
	for (const Json& msg : table.heard_by_clients()) {
		collect_numbers(msg, numbers);
	}
	const int seats = table.dealt.player_count();
	const Json truth = table.dealt.to_dict();
	for (const std::int64_t n : numbers) {
		const Json again = KadiEngine::new_round(seats, HouseRules{}, n).state.to_dict();
		EXPECT_NE(again[state_keys::DRAW_PILE], truth[state_keys::DRAW_PILE]) << "seed " << n;
		for (int s = 0; s < seats; ++s) {
			if (s != table.honest_seat && s != table.hostile_seat) {
				EXPECT_NE(again[state_keys::HANDS][s], truth[state_keys::HANDS][s]) << "seed " << n << ", seat " << s;
			}
		}
	}

	switch (c.attack) {
	case Attack::LONG_NAME:
		EXPECT_EQ(table.host.link.lobby->seat(1).name, std::string(LobbyState::MAX_NAME_CHARS, 'M'));
		EXPECT_EQ(table.honest.record.lobbies.back().seat(1).name, std::string(LobbyState::MAX_NAME_CHARS, 'M'));
		break;
	case Attack::SILENT:
		EXPECT_TRUE(table.wait([&] {
			for (int i = 0; i < SILENT_CONNECTIONS; ++i) {
				if (table.hostile->is_up(i) && !table.hostile->is_down(i)) {
					return false;
				}
			}
			return true;
		})) << "a silent connection was kept";
		break;
	case Attack::RESUME_FLOOD:
		// At most one answer per change on the table (the deal and every applied action).
		EXPECT_LE(table.hostile->of_type(SEATED, NetProtocol::RESYNC).size(), static_cast<std::size_t>(table.host.steps + 1));
		break;
	case Attack::LOBBY_FLOOD:
		EXPECT_EQ(lobbies_after_start(table.honest.record), 0u);
		EXPECT_EQ(table.host.record.start_requests, 0);
		break;
	case Attack::GHOSTS: {
		std::vector<std::string> dealt_names;
		for (const Json& row : table.start["seats"]) {
			dealt_names.push_back(json_string(row["name"]));
		}
		EXPECT_EQ(dealt_names, (std::vector<std::string>{"Hostess", HOSTILE_NAME, HONEST_NAME, "Bot"}));
		break;
	}
	default:
		break;
	}
}

INSTANTIATE_TEST_SUITE_P(
	Attacks, HostileTable,
	::testing::Values(AttackCase{"ReadTheDeal", Attack::READ_THE_DEAL}, AttackCase{"LongName", Attack::LONG_NAME},
	                  AttackCase{"SilentConnections", Attack::SILENT}, AttackCase{"Garbage", Attack::GARBAGE},
	                  AttackCase{"ResumeFlood", Attack::RESUME_FLOOD}, AttackCase{"LobbyFlood", Attack::LOBBY_FLOOD},
	                  AttackCase{"NotReading", Attack::NOT_READING}, AttackCase{"Ghosts", Attack::GHOSTS}),
	[](const ::testing::TestParamInfo<AttackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kadi
