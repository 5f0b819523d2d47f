// The host's cost per published step at a table with three clients, in process. Two figures: the
// publication alone (the events to everybody and each client's own state), and the host table's
// whole step (the engine, the publication, the table's own bookkeeping and refresh, and the link
// polls of the frame), with the three clients answering every state that offers them a move with
// its first legal move. Deals and the clients' reading of what arrived are not timed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QGraphicsScene>

#include "bench_main.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "game/table/launch.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "net/loopback_transport.h"
#include "net/net_authority.h"
#include "net/net_link.h"
#include "platform/clock.h"

namespace {

using namespace kadi;

constexpr int CLIENTS = 3;
constexpr int SEATS = CLIENTS + 1;
constexpr std::int64_t FIRST_SEED = 77;
constexpr int MAX_POLLS = 100000;

// A host link with three clients seated and dealt in.
struct Links {
	std::shared_ptr<NetLink> host = std::make_shared<NetLink>();
	std::vector<std::unique_ptr<NetLink>> clients;
	LoopbackTransport* server = new LoopbackTransport();

	bool open(std::int64_t seed) {
		if (!host->host("Host", SEATS, server).ok()) {
			return false;
		}
		for (int n = 0; n < CLIENTS; ++n) {
			auto& client = *clients.emplace_back(std::make_unique<NetLink>());
			if (!client.join_loopback("Guest " + std::to_string(n + 1), server).ok() || !poll_until([&] { return !client.token.empty(); })) {
				return false;
			}
		}
		for (auto& client : clients) {
			client->send_ready(true);
		}
		if (!poll_until([&] { return host->lobby && host->lobby->can_start(); })) {
			return false;
		}
		host->start_match(seed, HouseRules{});
		return poll_until([&] { return clients.back()->seat > 0; });
	}
	void poll() {
		host->poll(0.0);
		for (auto& client : clients) {
			client->poll(0.0);
		}
	}
	template <typename Done>
	bool poll_until(Done done) {
		for (int i = 0; i < MAX_POLLS && !done(); ++i) {
			poll();
		}
		return done();
	}
	Json roster() const {
		Json out = Json::array();
		out.push_back(Json{{"name", "Host"}, {"kind", "human"}});
		for (int n = 0; n < CLIENTS; ++n) {
			out.push_back(Json{{"name", "Guest " + std::to_string(n + 1)}, {"kind", "human"}});
		}
		return out;
	}
};

// NetLink::publish of every step of a seeded round played with first legal moves.
void BM_PublishToThreeClients(benchmark::State& state) {
	std::int64_t seed = FIRST_SEED;
	std::int64_t steps = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Links links;
		if (!links.open(seed)) {
			state.SkipWithError("the table did not open");
			return;
		}
		KadiEngine::Result dealt = KadiEngine::new_round(SEATS, HouseRules{}, seed++);
		GameState round = dealt.state;
		links.host->publish(dealt.events, round);
		links.poll();
		std::vector<std::pair<Json, GameState>> batches;
		while (round.phase == Phase::PLAY || round.phase == Phase::CATCH_WINDOW) {
			const int actor = NetAuthority::actor_of(&round);
			const Json legal = LegalMoves::enumerate(round, actor);
			if (legal.empty()) {
				break;
			}
			KadiEngine::Result next = KadiEngine::apply_action(round, actor, legal.front());
			if (!next.ok) {
				break;
			}
			round = next.state;
			batches.emplace_back(std::move(next.events), round);
		}
		state.ResumeTiming();
		for (const auto& [events, after] : batches) {
			links.host->publish(events, after);
			state.PauseTiming();
			links.poll();
			state.ResumeTiming();
		}
		steps += static_cast<std::int64_t>(batches.size());
	}
	state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PublishToThreeClients)->Unit(benchmark::kMillisecond);

// The host table's whole round, a frame at a time on the manual clock, its three clients answering.
void BM_HostTableStep(benchmark::State& state) {
	ManualClock clock;
	ScopedClockSource in_force(clock);
	QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	std::int64_t seed = FIRST_SEED;
	std::int64_t steps = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Links links;
		if (!links.open(seed)) {
			state.SkipWithError("the table did not open");
			return;
		}
		for (auto& client : links.clients) {
			NetLink* link = client.get();
			QObject::connect(link, &NetLink::state_received, link, [link](const Json& payload) {
				const Json& legal = member(payload, "legal");
				if (legal.is_array() && !legal.empty()) {
					link->send_action(legal.front());
				}
			});
		}
		Launch::mode = Launch::Mode::HOST;
		Launch::game_seed = seed++;
		Launch::seat = 0;
		Launch::roster = links.roster();
		Launch::link = links.host;
		auto* table = new TableScreen();
		scene.addItem(table);
		std::int64_t batches = 0;
		QObject::connect(table, &TableScreen::events_observed, table, [&batches](const Json&) { ++batches; });
		table->supply_options(parse_options({"--auto", "--anim", "0", "--think", "0", "--turn-seconds", "0"}));
		table->set_up();
		state.ResumeTiming();
		for (int frame = 0; frame < MAX_POLLS; ++frame) {
			const GameState* now = links.host->state();
			if (now != nullptr && now->phase != Phase::PLAY && now->phase != Phase::CATCH_WINDOW) {
				break;
			}
			for (auto& client : links.clients) {
				client->poll(0.0);
			}
			clock.advance(TableScreen::FRAME_MS);
			QCoreApplication::processEvents();
		}
		state.PauseTiming();
		// The deal is not a step.
		steps += batches - 1;
		delete table;
		clock.advance(60'000);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		Launch::reset();
		state.ResumeTiming();
	}
	state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HostTableStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-table-net-bench", [] { kadi_bench::still_english_settings(); });
}
