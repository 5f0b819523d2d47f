// One action's round trip through the table link: a client sends its move, the host admits it,
// applies it with the engine and publishes, and the client has the events and its new state back.
// Over the in-process loopback and over ENet on 127.0.0.1. Only the client's own moves are timed;
// the host's turns and fresh deals in between are played with the clock paused.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <QCoreApplication>
#include <QHostAddress>
#include <QUdpSocket>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/enet_transport.h"
#include "net/loopback_transport.h"
#include "net/net_link.h"

namespace {

using namespace kadi;

constexpr const char* LOCALHOST = "127.0.0.1";
constexpr int CLIENT_SEAT = 1;
// Polls before an exchange counts as lost; the loopback answers within a few.
constexpr int MAX_SPINS = 10000000;
constexpr std::int64_t FIRST_SEED = 2024;

int free_port() {
	QUdpSocket probe;
	return probe.bind(QHostAddress(QString(LOCALHOST)), 0) ? probe.localPort() : 0;
}

// A two-seat table: the host plays seat 0 and applies what the client sends for seat 1.
class Table {
public:
	bool open(bool over_enet) {
		NetTransport* transport = nullptr;
		int port = 0;
		if (over_enet) {
			auto* enet = new ENetTransport();
			enet->set_bind_address(LOCALHOST);
			transport = enet;
			port = free_port();
		} else {
			transport = new LoopbackTransport();
		}
		if (!host.host("Host", 2, transport, port).ok()) {
			return false;
		}
		QObject::connect(&host, &NetLink::action_received, &host, [this](int seat, const Json& action) {
			KadiEngine::Result result = KadiEngine::apply_action(state, seat, action);
			if (result.ok) {
				state = result.state;
				host.publish(result.events, state);
			}
		});
		QObject::connect(&client, &NetLink::state_received, &client, [this](const Json& payload) {
			last_state = payload;
			++states;
		});
		const NetResult joined =
			over_enet ? client.join("Guest", LOCALHOST, nullptr,
			                        static_cast<ENetTransport*>(host.transport())->bound_port())
			          : client.join_loopback("Guest", qobject_cast<LoopbackTransport*>(host.transport()));
		if (!joined.ok() || !spin([&] { return client.seat == CLIENT_SEAT; })) {
			return false;
		}
		client.send_ready(true);
		return spin([&] { return host.lobby->can_start(); });
	}

	// Deals afresh when the round is over and plays the host's turns, until the client may move.
	bool bring_client_turn() {
		for (int guard = 0; guard < MAX_SPINS; ++guard) {
			const int actor = NetAuthority::actor_of(host.state());
			if (host.state() == nullptr || actor < 0) {
				const std::int64_t round_seed = seed++;
				host.start_match(round_seed, HouseRules{});
				KadiEngine::Result dealt = KadiEngine::new_round(2, HouseRules{}, round_seed);
				state = dealt.state;
				host.publish(dealt.events, state);
			} else if (actor == CLIENT_SEAT) {
				return spin([&] { return json_int(member(last_state, net_keys::SEQ), -1) == host.cursor; });
			} else {
				KadiEngine::Result result =
					KadiEngine::apply_action(state, actor, LegalMoves::enumerate(state, actor)[0]);
				state = result.state;
				host.publish(result.events, state);
			}
		}
		return false;
	}

	// The timed part: the client's first legal move there and the new state back.
	bool round_trip() {
		const int before = states;
		client.send_action(member(last_state, net_keys::LEGAL)[0]);
		return spin([&] { return states > before; });
	}

	template <typename Done>
	bool spin(Done done) {
		for (int i = 0; i < MAX_SPINS; ++i) {
			host.poll();
			client.poll();
			if (done()) {
				return true;
			}
		}
		return false;
	}

	NetLink host;
	NetLink client;
	GameState state;
	Json last_state;
	int states = 0;
	std::int64_t seed = FIRST_SEED;
};

// Argument 0: the in-process loopback; 1: ENet on 127.0.0.1.
void BM_LinkActionRoundTrip(benchmark::State& bench) {
	Table table;
	if (!table.open(bench.range(0) == 1)) {
		bench.SkipWithError("could not open the table");
		return;
	}
	std::int64_t trips = 0;
	for (auto _ : bench) {
		bench.PauseTiming();
		const bool ready = table.bring_client_turn();
		bench.ResumeTiming();
		if (!ready || !table.round_trip()) {
			bench.SkipWithError("an exchange was lost");
			break;
		}
		++trips;
	}
	bench.SetItemsProcessed(trips);
	bench.counters["deals"] = static_cast<double>(table.seed - FIRST_SEED);
}
BENCHMARK(BM_LinkActionRoundTrip)->ArgName("enet")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
	// The link and transports are QObjects; nothing here runs the event loop.
	QCoreApplication app(argc, argv);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
