// The table screen: time to build it and deal (set-up through the first deal's batch), and an
// automatic round of four bots with the animation speed at 0, driven frame by frame on the manual
// clock (so the figure is the table's own work, not the frames' wall time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QGraphicsScene>

#include "bench_main.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "platform/clock.h"

namespace {

using kadi::TableScreen;

kadi::TableOptions auto_options(std::int64_t seed) {
	return kadi::parse_options({"--auto", "--seed", std::to_string(seed), "--anim", "0"});
}

void BM_BuildAndDeal(benchmark::State& state) {
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force(clock);
	QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	std::int64_t seed = 1;
	for (auto _ : state) {
		auto* table = new TableScreen();
		scene.addItem(table);
		table->supply_options(auto_options(seed++));
		table->set_up();
		benchmark::DoNotOptimize(table->_view);
		delete table;
	}
}
BENCHMARK(BM_BuildAndDeal);

void BM_AutoRound(benchmark::State& state) {
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force(clock);
	QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	std::int64_t seed = 1;
	std::int64_t actions = 0;
	for (auto _ : state) {
		auto* table = new TableScreen();
		scene.addItem(table);
		bool over = false;
		QObject::connect(table, &TableScreen::round_ended, table, [&over] { over = true; });
		QObject::connect(table, &TableScreen::events_observed, table, [&actions](const kadi::Json&) { ++actions; });
		table->supply_options(auto_options(seed++));
		table->set_up();
		// A round's length is bounded by the engine; the cap only guards the benchmark. After each
		// frame the posted work (item polish, deferred deletes) runs, as the main loop would run it.
		for (int frame = 0; !over && frame < 100000; ++frame) {
			clock.advance(TableScreen::FRAME_MS);
			QCoreApplication::sendPostedEvents();
		}
		delete table;
	}
	state.counters["batches_per_round"] =
		benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoRound)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-table-bench"); }
