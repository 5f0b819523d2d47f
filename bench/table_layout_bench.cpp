// The relayout after a resize: the window changes size, the layout pass sets the new design size
// and lays the column out, and the settle refresh sizes every card again and rebuilds the views,
// at a four-seat table in the person's turn, with the window 720 x 1100 and 1920 x 1080 (each
// iteration alternates between the size and one 10 % narrower, so every pass is a real change).
// Drawing is not counted: the idle benchmark measures what the window costs to draw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>

#include "bench_main.h"
#include "game/table/table_layout.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "game/table/table_window.h"
#include "platform/clock.h"

namespace {

using kadi::TableScreen;

void BM_RelayoutAfterResize(benchmark::State& state) {
	const QSize wide(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
	const QSize narrow(wide.width() * 9 / 10, wide.height());
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force(clock);
	QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	kadi::TableWindow window(&scene);
	window.resize(wide);
	window.show();
	auto* table = new TableScreen();
	scene.addItem(table);
	table->supply_options(kadi::parse_options({"--seed", "7", "--players", "4", "--think", "0", "--anim", "0"}));
	table->set_up();
	for (int frame = 0; frame < 600 && table->_actor() != table->_seat; ++frame) {
		clock.advance(TableScreen::FRAME_MS);
		QCoreApplication::sendPostedEvents();
	}
	int settles = 0;
	QObject::connect(table->_layout, &kadi::TableLayout::settled, [&settles] { ++settles; });
	bool to_narrow = true;
	for (auto _ : state) {
		window.resize(to_narrow ? narrow : wide);
		to_narrow = !to_narrow;
		clock.advance(kadi::TableLayout::SETTLE_MS);
		// The old hand fan is freed once the refresh returns, as the main loop would.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	state.counters["settles_per_resize"] =
		benchmark::Counter(static_cast<double>(settles), benchmark::Counter::kAvgIterations);
	delete table;
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RelayoutAfterResize)->Args({720, 1100})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-layout-bench"); }
