// What the table costs while nobody does anything: the person's turn with the live cards' sway and
// the draw pile's pulse running, in the game's own window, on the real clock and the real main
// loop, for IDLE_SECONDS. The figure is the process's CPU time (every thread, Qt's pooled ones
// included) per idle second and per drawn frame.
//
// Drawing is what costs, so the window must be drawn: when there is no display, the benchmark
// starts a virtual X server (Xvfb, software drawing, as on a machine without a graphics driver)
// for its own run and stops it at the end. Without Xvfb it falls back to the offscreen platform,
// which draws into memory only; the label says which.
//
//   BM_IdleTable/W/H   the window W x H pixels (720 x 1100, the default window, and 1920 x 1080).
//   BM_BotThink/W/H    a bot's turn with its think time (2 s) instead of the person's.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPixmap>
#include <QTimer>

#include "bench_main.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "game/table/table_window.h"

namespace {

using kadi::TableScreen;

constexpr double IDLE_SECONDS = 10.0;
// How long the table may take to reach the wanted turn (the deal and the bots' plays at speed 1).
constexpr int SETTLE_LIMIT_MS = 60'000;
// How long the deal's flights take to land at speed 1, with room to spare.
constexpr int DEAL_SETTLE_MS = 4'000;
// The virtual screen: large enough for every window measured.
constexpr const char* VIRTUAL_SCREEN = "2000x1200x24";

double process_cpu_seconds() {
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The times the process's threads gave up the processor to wait (each a wake-up later), so far.
double process_waits() {
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return static_cast<double>(usage.ru_nvcsw);
}

// Counts the frames the window draws and the pixels they cover.
class PaintCounter : public QObject {
public:
	int frames = 0;
	double pixels = 0.0;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override {
		if (event->type() == QEvent::Paint) {
			++frames;
			for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
				pixels += static_cast<double>(rect.width()) * rect.height();
			}
		}
		return QObject::eventFilter(watched, event);
	}
};

void run_loop_for(int ms) {
	QEventLoop loop;
	QTimer::singleShot(ms, &loop, &QEventLoop::quit);
	loop.exec();
}

// Runs the main loop until done() holds or the limit passes; true when it held.
template <typename Done>
bool run_until(Done done, int limit_ms) {
	QElapsedTimer clock;
	clock.start();
	while (!done()) {
		if (clock.elapsed() > limit_ms) {
			return false;
		}
		run_loop_for(TableScreen::FRAME_MS);
	}
	return true;
}

void measure_idle(benchmark::State& state, double think, bool own_turn) {
	// A bot's turn is measured at a table of bots, so the person's turn never comes first.
	std::vector<std::string> args = {"--seed", "7", "--think", std::to_string(think), "--players", "4"};
	if (!own_turn) {
		args.push_back("--auto");
	}
	// Pictures to compare between builds are taken with the animations off (no sway, no pulse).
	if (const char* still = std::getenv("KADI_BENCH_STILL"); still != nullptr && *still != '\0') {
		args.insert(args.end(), {"--anim", "0"});
	}
	const int width = static_cast<int>(state.range(0));
	const int height = static_cast<int>(state.range(1));
	QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	// As the game's own scene: everything on it moves, so it keeps no position index.
	scene.setItemIndexMethod(QGraphicsScene::NoIndex);
	kadi::TableWindow window(&scene);
	window.resize(width, height);
	auto* table = new TableScreen();
	scene.addItem(table);
	window.show();
	table->supply_options(kadi::parse_options(args));
	table->set_up();
	// The table sizes its window at set-up; the measure wants this size.
	window.showNormal();
	window.resize(width, height);
	const auto at_rest = [&] {
		const bool human = table->_actor() == table->_seat;
		return !table->_applying && human == own_turn && table->_actor() >= 0;
	};
	if (!run_until(at_rest, SETTLE_LIMIT_MS)) {
		state.SkipWithError("the table never reached the wanted turn");
		delete table;
		return;
	}
	// Let the resize and the first frames of the turn settle before measuring. A bot's turn at a
	// table of bots comes as soon as the deal is applied, while the dealt cards still fly: that
	// settles first, so the window holds the think alone (well inside its think time).
	run_loop_for(own_turn ? 500 : DEAL_SETTLE_MS);
	// A picture of the table at rest, for comparing looks between builds.
	if (const char* folder = std::getenv("KADI_BENCH_PICTURES"); folder != nullptr && *folder != '\0') {
		const std::string name = std::string(own_turn ? "idle_" : "bot_") + std::to_string(width) + "x" +
		                         std::to_string(height) + ".png";
		window.viewport()->grab().save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
	}
	PaintCounter counter;
	window.viewport()->installEventFilter(&counter);
	double cpu = 0.0;
	double wall = 0.0;
	double waits = 0.0;
	for (auto _ : state) {
		const double waits_before = process_waits();
		const double cpu_before = process_cpu_seconds();
		QElapsedTimer clock;
		clock.start();
		run_loop_for(static_cast<int>(IDLE_SECONDS * 1000));
		wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
		cpu = process_cpu_seconds() - cpu_before;
		waits = process_waits() - waits_before;
		state.SetIterationTime(wall);
	}
	window.viewport()->removeEventFilter(&counter);
	const double frames = std::max(counter.frames, 1);
	state.counters["cpu_percent"] = cpu / wall * 100.0;
	state.counters["cpu_ms_per_s"] = cpu / wall * 1000.0;
	state.counters["frames_per_s"] = counter.frames / wall;
	state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / frames;
	// Every wait ends in a wake-up of the process: per drawn frame, the fewer the better.
	state.counters["waits_per_frame"] = waits / frames;
	state.counters["repainted_share"] = counter.pixels / frames / (static_cast<double>(width) * height);
	state.counters["still_own_turn"] = at_rest() ? 1 : 0;
	delete table;
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_IdleTable(benchmark::State& state) { measure_idle(state, 0.0, true); }
BENCHMARK(BM_IdleTable)
	->Args({720, 1100})
	->Args({1920, 1080})
	->Iterations(1)
	->UseManualTime()
	->Unit(benchmark::kSecond);

void BM_BotThink(benchmark::State& state) { measure_idle(state, 30.0, false); }
BENCHMARK(BM_BotThink)
	->Args({720, 1100})
	->Args({1920, 1080})
	->Iterations(1)
	->UseManualTime()
	->Unit(benchmark::kSecond);

// The virtual display of this run, when one was started.
pid_t g_server = -1;

bool start_virtual_display() {
	for (const char* dir : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
		if (!std::filesystem::exists(dir)) {
			continue;
		}
		for (int number = 71; number < 99; ++number) {
			const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
			const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
			if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) {
				continue;
			}
			const std::string display = ":" + std::to_string(number);
			const pid_t child = fork();
			if (child == 0) {
				// A benchmark stopped by a signal cannot stop its server: the server goes with it.
				prctl(PR_SET_PDEATHSIG, SIGTERM);
				execl(dir, "Xvfb", display.c_str(), "-screen", "0", VIRTUAL_SCREEN, "-nolisten", "tcp",
				      static_cast<char*>(nullptr));
				_exit(127);
			}
			if (child < 0) {
				return false;
			}
			for (int wait = 0; wait < 100 && !std::filesystem::exists(socket); ++wait) {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			if (!std::filesystem::exists(socket)) {
				kill(child, SIGTERM);
				waitpid(child, nullptr, 0);
				return false;
			}
			g_server = child;
			::setenv("DISPLAY", display.c_str(), 1);
			::setenv("QT_QPA_PLATFORM", "xcb", 1);
			return true;
		}
	}
	return false;
}

}  // namespace

int main(int argc, char** argv) {
	const char* platform = std::getenv("QT_QPA_PLATFORM");
	const char* display = std::getenv("DISPLAY");
	std::string drawn_on = "offscreen (memory only)";
	// The help is printed and the program ends inside the benchmark library's start-up, before a
	// display started here could be stopped: it needs none.
	const bool help =
	    std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--help"; });
	if (platform == nullptr && (display == nullptr || *display == '\0')) {
		if (!help && start_virtual_display()) {
			drawn_on = "Xvfb (software drawing)";
		} else {
			::setenv("QT_QPA_PLATFORM", "offscreen", 1);
		}
	} else {
		drawn_on = platform != nullptr ? platform : "the caller's display";
	}
	int result = 0;
	{
		const kadi_bench::ScratchUserDir folder("kadi-idle-bench");
		benchmark::AddCustomContext("drawn_on", drawn_on);
		result = kadi_bench::run_in_application(argc, argv);
	}
	if (g_server > 0) {
		kill(g_server, SIGTERM);
		waitpid(g_server, nullptr, 0);
	}
	return result;
}
