// Figures of the table protocol: envelopes encoded and read per second, the size of the "state"
// message a host sends each seat of a four-seat table, the round trip of one message through
// the in-process loopback and through ENet on 127.0.0.1, and what one hostile message costs a host
// in a match (time, and bytes it sends back).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/enet_transport.h"
#include "net/loopback_transport.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama_transport.h"
#include "net/net_link.h"
#include "net/net_protocol.h"

namespace {

using namespace kadi;

constexpr int SEATS = 4;
constexpr std::int64_t SEED = 2024;
// Polls before a round trip over ENet counts as lost; loopback answers within a few.
constexpr int MAX_SPINS = 10000000;

// The "state" message for the seat to act at a freshly dealt four-seat table: its view, its legal
// moves, whether it could finish, the rules and the host's cursor.
Json state_message() {
	const KadiEngine::Result dealt = KadiEngine::new_round(SEATS, HouseRules{}, SEED);
	const GameState& state = dealt.state;
	const int seat = state.current;
	Json payload = Json::object();
	payload[net_keys::VIEW] = state.view_for(seat);
	payload[net_keys::LEGAL] = LegalMoves::enumerate(state, seat);
	payload[net_keys::KADI_REACHABLE] = KadiEngine::on_kadi(state, seat);
	payload[net_keys::RULES] = state.rules().to_dict();
	payload[net_keys::SEQ] = state.seq;
	return NetProtocol::envelope(NetProtocol::STATE, std::move(payload), "", 7);
}

Json action_message() {
	Json action = {{"type", "play"}, {"cards", {"AH", "AS"}}, {"demand_suit", "D"}};
	return NetProtocol::envelope(NetProtocol::ACTION, {{"action", action}, {"cursor", 42}},
	                             "0123456789abcdef0123456789abcdef", 9);
}

Json message_for(std::int64_t which) { return which == 0 ? action_message() : state_message(); }

// Argument 0: a guest's action; 1: a seat's state.
void BM_EnvelopeEncode(benchmark::State& state) {
	const Json msg = message_for(state.range(0));
	std::size_t bytes = 0;
	for (auto _ : state) {
		std::string text = NetProtocol::encode(msg);
		bytes += text.size();
		benchmark::DoNotOptimize(text);
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
	state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EnvelopeEncode)->ArgName("state")->Arg(0)->Arg(1);

void BM_EnvelopeParse(benchmark::State& state) {
	const std::string text = NetProtocol::encode(message_for(state.range(0)));
	for (auto _ : state) {
		const auto decoded = NetProtocol::decode(text);
		ParsedMessage parsed = NetProtocol::parse(*decoded);
		benchmark::DoNotOptimize(parsed);
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EnvelopeParse)->ArgName("state")->Arg(0)->Arg(1);

// Building the per-seat message; its wire size in bytes is the "bytes" counter.
void BM_StateMessage(benchmark::State& state) {
	std::size_t size = 0;
	for (auto _ : state) {
		Json msg = state_message();
		size = NetProtocol::encode(msg).size();
		benchmark::DoNotOptimize(msg);
	}
	state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_StateMessage);

void BM_LoopbackRoundTrip(benchmark::State& state) {
	LoopbackTransport host;
	LoopbackTransport guest;
	host.host(0, 0);
	guest.connect_to(&host);
	QObject::connect(&host, &NetTransport::message, &host, [&](int peer, const Json& msg) { host.send(peer, msg); });
	int answers = 0;
	QObject::connect(&guest, &NetTransport::message, &guest, [&](int, const Json&) { ++answers; });
	const Json msg = action_message();
	for (auto _ : state) {
		const int before = answers;
		guest.send(NetTransport::HOST_PEER, msg);
		host.poll();
		guest.poll();
		if (answers != before + 1) {
			state.SkipWithError("the loopback lost a message");
			break;
		}
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LoopbackRoundTrip);

// Spins the transports' polls until done or MAX_SPINS polls have passed.
template <typename Done>
bool spin(NetTransport& a, NetTransport& b, Done done) {
	for (int i = 0; i < MAX_SPINS; ++i) {
		a.poll();
		b.poll();
		if (done()) {
			return true;
		}
	}
	return false;
}

void BM_ENetRoundTrip(benchmark::State& state) {
	ENetTransport host;
	ENetTransport guest;
	host.set_bind_address("127.0.0.1");
	if (!host.host(0, 1).ok() || !guest.join("127.0.0.1", host.bound_port()).ok()) {
		state.SkipWithError("could not open ENet on 127.0.0.1");
		return;
	}
	if (!spin(host, guest, [&] { return guest.status() == NetTransport::Status::CONNECTED && !host.peers().empty(); })) {
		state.SkipWithError("no connection");
		return;
	}
	QObject::connect(&host, &NetTransport::message, &host, [&](int peer, const Json& msg) { host.send(peer, msg); });
	int answers = 0;
	QObject::connect(&guest, &NetTransport::message, &guest, [&](int, const Json&) { ++answers; });
	const Json msg = message_for(state.range(0));
	for (auto _ : state) {
		const int before = answers;
		guest.send(NetTransport::HOST_PEER, msg);
		if (!spin(host, guest, [&] { return answers > before; })) {
			state.SkipWithError("a round trip was lost");
			break;
		}
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ENetRoundTrip)->ArgName("state")->Arg(0)->Arg(1)->UseRealTime();

// ---- What one hostile message costs a host ---------------------------------------------------------

// Stands for the far side of a host: messages are delivered by hand and everything the host sends
// is written to its wire text and counted, as a real transport would.
class CountingTransport : public NetTransport {
public:
	NetResult host(int, int) override {
		_set_status(Status::LISTENING);
		return NetResult::success();
	}
	void send(int, const Json& msg) override {
		bytes += NetProtocol::encode(msg).size();
		if (first_token.empty() && json_string(member(msg, net_keys::TYPE)) == NetProtocol::WELCOME) {
			first_token = json_string(member(member(msg, net_keys::DATA), net_keys::TOKEN));
		}
	}
	void broadcast(const Json& msg) override { bytes += GUESTS * NetProtocol::encode(msg).size(); }
	bool is_host() const override { return true; }
	void deliver(int peer, const Json& msg) { emit message(peer, msg); }

	static constexpr std::size_t GUESTS = SEATS - 1;
	std::size_t bytes = 0;
	std::string first_token;
};

// A host in a dealt four-seat match with three seated guests; the token of guest 1.
struct HostInMatch {
	NetLink link;
	CountingTransport* far = new CountingTransport();
	std::string token;

	HostInMatch() {
		link.host("Hostess", SEATS, far, 1);
		for (int peer = 1; peer < SEATS; ++peer) {
			far->deliver(peer, NetProtocol::envelope(NetProtocol::HELLO, {{"name", "Guest"}, {"resume_token", ""}}));
			far->deliver(peer, NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}));
		}
		token = far->first_token;
		const Json payload = link.start_match(SEED, HouseRules{});
		const KadiEngine::Result dealt = KadiEngine::new_round(static_cast<int>(payload[net_keys::SEATS].size()), HouseRules{}, SEED);
		link.publish(dealt.events, dealt.state);
		far->bytes = 0;
	}
};

// Argument: 0 "resume", 1 "ready", 2 "start_request", 3 an unreadable message, 4 an action that is
// no action. The "bytes_out" counter is what the host sent per hostile message.
void BM_HostileMessage(benchmark::State& state) {
	HostInMatch table;
	Json msg;
	switch (state.range(0)) {
	case 0: msg = NetProtocol::envelope(NetProtocol::RESUME, {{"token", table.token}, {net_keys::CURSOR, 0}}, table.token); break;
	case 1: msg = NetProtocol::envelope(NetProtocol::READY, {{"ready", false}}); break;
	case 2: msg = NetProtocol::envelope(NetProtocol::START_REQUEST); break;
	case 3: msg = Json{{"v", 2}, {"t", "hello"}, {"d", Json::object()}}; break;
	default: msg = NetProtocol::envelope(NetProtocol::ACTION, {{"action", 0}, {net_keys::CURSOR, 0}}, table.token); break;
	}
	for (auto _ : state) {
		table.far->deliver(1, msg);
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
	state.counters["bytes_out"] =
		benchmark::Counter(static_cast<double>(table.far->bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HostileMessage)->ArgName("kind")->DenseRange(0, 4);

// A "hello" whose name is just under the message limit, from a new connection each time: what the
// host does to seat it (its name cut to the lobby's length) and tell everybody.
void BM_HostileLongHello(benchmark::State& state) {
	const Json hello = NetProtocol::envelope(
		NetProtocol::HELLO, {{"name", std::string(NetProtocol::MAX_MESSAGE_BYTES - 200, 'M')}, {"resume_token", ""}});
	std::size_t bytes = 0;
	for (auto _ : state) {
		state.PauseTiming();
		NetLink link;
		auto* far = new CountingTransport();
		link.host("Hostess", SEATS, far, 1);
		state.ResumeTiming();
		far->deliver(1, hello);
		bytes += far->bytes;
	}
	state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
	state.counters["bytes_out"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HostileLongHello);

// The floods over ENet on 127.0.0.1: the seated guest of a dealt two-seat match sends batches of
// one kind of message and the host's link reads every one. Time is the host's and the guest's
// polling together; "bytes_out" is what the host sent back per hostile message.
// Argument: 0 "resume", 1 "ready", 2 "start_request".
void BM_HostileFloodENet(benchmark::State& state) {
	constexpr int BATCH = 100;
	// A port the system found free, for the link to listen on.
	int port = 0;
	{
		ENetTransport probe;
		probe.set_bind_address("127.0.0.1");
		if (probe.host(0, 1).ok()) {
			port = probe.bound_port();
		}
		probe.close();
	}
	if (port == 0) {
		state.SkipWithError("no free UDP port on 127.0.0.1");
		return;
	}
	NetLink link;
	auto* host = new ENetTransport();
	host->set_bind_address("127.0.0.1");
	ENetTransport guest;
	if (!link.host("Hostess", 2, host, port).ok() || !guest.join("127.0.0.1", port).ok()) {
		state.SkipWithError("could not open ENet on 127.0.0.1");
		return;
	}
	std::string token;
	QObject::connect(&guest, &NetTransport::message, &guest, [&](int, const Json& msg) {
		if (json_string(member(msg, net_keys::TYPE)) == NetProtocol::WELCOME) {
			token = json_string(member(member(msg, net_keys::DATA), net_keys::TOKEN));
		}
	});
	int heard = 0;
	QObject::connect(host, &NetTransport::message, host, [&](int, const Json&) { ++heard; });
	const auto spin_until = [&](const auto& done) {
		for (int i = 0; i < MAX_SPINS; ++i) {
			link.poll();
			guest.poll();
			if (done()) {
				return true;
			}
		}
		return false;
	};
	if (!spin_until([&] { return guest.status() == NetTransport::Status::CONNECTED; })) {
		state.SkipWithError("no connection");
		return;
	}
	guest.send(NetTransport::HOST_PEER, NetProtocol::envelope(NetProtocol::HELLO, {{"name", "Guest"}, {"resume_token", ""}}));
	if (!spin_until([&] { return !token.empty(); })) {
		state.SkipWithError("no welcome");
		return;
	}
	guest.send(NetTransport::HOST_PEER, NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}, token));
	if (!spin_until([&] { return link.lobby->can_start(); })) {
		state.SkipWithError("the guest never got ready");
		return;
	}
	const Json payload = link.start_match(SEED, HouseRules{});
	const KadiEngine::Result dealt = KadiEngine::new_round(static_cast<int>(payload[net_keys::SEATS].size()), HouseRules{}, SEED);
	link.publish(dealt.events, dealt.state);

	Json msg;
	switch (state.range(0)) {
	case 0: msg = NetProtocol::envelope(NetProtocol::RESUME, {{"token", token}, {net_keys::CURSOR, 0}}, token); break;
	case 1: msg = NetProtocol::envelope(NetProtocol::READY, {{"ready", false}}, token); break;
	default: msg = NetProtocol::envelope(NetProtocol::START_REQUEST, Json::object(), token); break;
	}
	const std::uint64_t sent_before = host->bytes_sent();
	for (auto _ : state) {
		const int until = heard + BATCH;
		for (int i = 0; i < BATCH; ++i) {
			guest.send(NetTransport::HOST_PEER, msg);
		}
		if (!spin_until([&] { return heard >= until; })) {
			state.SkipWithError("the host stopped reading");
			break;
		}
	}
	const auto messages = static_cast<std::int64_t>(state.iterations()) * BATCH;
	state.SetItemsProcessed(messages);
	state.counters["bytes_out"] =
		static_cast<double>(host->bytes_sent() - sent_before) / static_cast<double>(std::max<std::int64_t>(messages, 1));
	state.counters["host_queued"] = static_cast<double>(host->queued_bytes());
}
BENCHMARK(BM_HostileFloodENet)->ArgName("kind")->DenseRange(0, 2)->UseRealTime();

// The per-seat "state" as it goes through the game server, whole and on the wire (every
// match_data_send envelope its pieces make, under the server's default 4096-byte read limit).
// Argument 0: four seats; 1: eight seats with four decks of four jokers and hands of 27, the
// largest deal the house rules allow there. Of each, the largest state any seat is sent while the
// round of seed 22 is played out with first legal moves (hands and move lists grow as it goes).
Json server_state_message(std::int64_t which) {
	constexpr std::int64_t ROUND_SEED = 22;
	constexpr int MAX_STEPS = 3000;
	HouseRules rules;
	int seats = SEATS;
	if (which == 1) {
		constexpr int LONG_HAND = 27;
		seats = 8;
		rules.deck_count = MAX_DECKS;
		rules.jokers_per_deck = MAX_JOKERS_PER_DECK;
		rules.hand_size = LONG_HAND;
	}
	KadiEngine::Result at = KadiEngine::new_round(seats, rules, ROUND_SEED);
	Json largest;
	std::size_t largest_size = 0;
	for (int step = 0; step < MAX_STEPS; ++step) {
		for (int seat = 0; seat < seats; ++seat) {
			Json msg = NetProtocol::envelope(NetProtocol::STATE, NetLink::state_payload(at.state, seat, step + 1), "", 7);
			const std::size_t size = NetProtocol::encode(msg).size();
			if (size > largest_size) {
				largest_size = size;
				largest = std::move(msg);
			}
		}
		if (at.state.phase != Phase::PLAY) {
			break;
		}
		const int actor = at.state.current;
		const Json legal = LegalMoves::enumerate(at.state, actor);
		if (legal.empty()) {
			break;
		}
		KadiEngine::Result next = KadiEngine::apply_action(at.state, actor, legal.front());
		if (!next.ok) {
			break;
		}
		at = std::move(next);
	}
	return largest;
}

void BM_ServerStateMessage(benchmark::State& state) {
	const Json msg = server_state_message(state.range(0));
	nakama::NakamaSocket socket("127.0.0.1", 7350, false, std::chrono::milliseconds(1000));
	socket.set_max_message_bytes(nakama::DEFAULT_MAX_MESSAGE_BYTES);
	// A relayed match id and a seat's presence of the server's usual lengths.
	const std::string match = "6ba7b810-9dad-51d1-80b4-00c04fd430c8.";
	const nakama::UserPresence to{"2f6b0a57-3d3b-4f5e-9c2f-6b2d7f0e1a11", "a1d4c2e8-7f3b-4e5a-8d9c-0b1e2f3a4b5c",
	                              "player-name-twenty", false, ""};
	std::size_t whole = 0;
	std::size_t wire = 0;
	std::size_t pieces = 0;
	for (auto _ : state) {
		const std::string text = NetProtocol::encode(msg);
		whole = text.size();
		wire = 0;
		if (text.size() <= socket.match_data_capacity(match, NakamaTransport::OP_KADI, {to})) {
			pieces = 1;
			wire = socket.match_data_size(match, NakamaTransport::OP_KADI, text.size(), {to});
		} else {
			const auto parts = NakamaTransport::split_pieces(
				text, socket.match_data_capacity(match, NakamaTransport::OP_KADI_PIECE, {to}), 1);
			pieces = parts.size();
			for (const auto& part : parts) {
				wire += socket.match_data_size(match, NakamaTransport::OP_KADI_PIECE, part.size(), {to});
			}
		}
		benchmark::DoNotOptimize(wire);
	}
	state.counters["whole_bytes"] = static_cast<double>(whole);
	state.counters["wire_bytes"] = static_cast<double>(wire);
	// What one envelope would have been, which a default server refuses above 4096.
	state.counters["unsplit_wire_bytes"] =
		static_cast<double>(socket.match_data_size(match, NakamaTransport::OP_KADI, whole, {to}));
	state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_ServerStateMessage)->ArgName("eight_long")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
