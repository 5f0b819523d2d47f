// Figures of the table protocol: envelopes encoded and read per second, the size of the "state"
// message a host sends each seat of a four-seat table, and the round trip of one message through
// the in-process loopback and through ENet on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/enet_transport.h"
#include "net/loopback_transport.h"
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

}  // namespace

BENCHMARK_MAIN();
