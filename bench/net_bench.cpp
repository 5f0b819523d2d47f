// Figures of the table protocol: envelopes encoded and read per second, the size of the "state"
// message a host sends each seat of a four-seat table, the round trip of one message through
// the in-process loopback and through ENet on 127.0.0.1, and what one hostile message costs a host
// in a match (time, and bytes it sends back).
#include <benchmark/benchmark.h>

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

// The per-seat "state" as it goes through the game server, whole and on the wire (every
// match_data_send envelope its pieces make, under the server's default 4096-byte read limit).
// Argument 0: a freshly dealt four-seat table; 1: eight seats with four decks of four jokers and
// hands of 27, the largest deal the house rules allow there.
Json server_state_message(std::int64_t which) {
	HouseRules rules;
	int seats = SEATS;
	if (which == 1) {
		constexpr int LONG_HAND = 27;
		seats = 8;
		rules.deck_count = MAX_DECKS;
		rules.jokers_per_deck = MAX_JOKERS_PER_DECK;
		rules.hand_size = LONG_HAND;
	}
	const KadiEngine::Result dealt = KadiEngine::new_round(seats, rules, SEED);
	return NetProtocol::envelope(NetProtocol::STATE, NetLink::state_payload(dealt.state, dealt.state.current, 1), "", 7);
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
	state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_ServerStateMessage)->ArgName("eight_long")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
