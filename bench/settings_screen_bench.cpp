// The settings screen at the design size, motion off, on a manual clock:
//   BM_SettingsFirstOpen  the screen made and opened for the first time (as the table does it);
//   BM_SettingsReopen     a kept screen opened again: its old build freed, a fresh one made;
//   BM_SettingsOpenDrawn  a reopening, then drawn into a 720 x 1100 picture.
// Settings live in memory only, so the player's own file is never read or written.
#include <benchmark/benchmark.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "bench_main.h"
#include "bench_scene.h"
#include "game/settings/settings_screen.h"
#include "meta/settings.h"
#include "platform/clock.h"

namespace {

using namespace kadi;

struct Scene : kadi_bench::DesignScene {
	// As the main loop does between openings: the timers due, the scene's queued work (its
	// pending updates and index) and the deferred deletions.
	void settle() {
		clock.advance(50);
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	SettingsScreen* make() {
		auto* screen = new SettingsScreen();
		scene.addItem(screen);
		screen->set_size(QSizeF(720, 1100));
		return screen;
	}
};

void open(SettingsScreen* screen) { screen->open(SettingsStore::rules(), Json(SettingsStore::data())); }

void BM_SettingsFirstOpen(benchmark::State& state) {
	Scene s;
	for (auto _ : state) {
		SettingsScreen* screen = s.make();
		open(screen);
		s.settle();
		benchmark::DoNotOptimize(screen->_section_headings().size());
		state.PauseTiming();
		s.scene.clear();
		s.settle();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SettingsFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SettingsReopen(benchmark::State& state) {
	Scene s;
	SettingsScreen* screen = s.make();
	open(screen);
	s.settle();
	for (auto _ : state) {
		open(screen);
		s.settle();
		benchmark::DoNotOptimize(screen->_section_headings().size());
	}
}
BENCHMARK(BM_SettingsReopen)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SettingsOpenDrawn(benchmark::State& state) {
	Scene s;
	SettingsScreen* screen = s.make();
	for (auto _ : state) {
		open(screen);
		s.settle();
		s.render();
		benchmark::DoNotOptimize(s.image.constBits());
	}
}
BENCHMARK(BM_SettingsOpenDrawn)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-settings-bench", [] { kadi_bench::still_english_settings(); });
}
