// How long the player waits for the home screen.
//
// BM_HomeFirstFrame: in process, the router makes the home screen (settings, strings, every
// control, the fan) and the scene is drawn once at the design size, as the window's first frame.
// BM_ProgramToHomeShot: the built game started as a process, offscreen, as a screenshot run that
// waits one frame: from the start of the process to the line it prints once that frame is drawn
// and saved, so it also holds the program's start (libraries, the application, fonts); the
// counter to_exit_ms adds quitting.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "app/game_router.h"
#include "bench_main.h"
#include "game/home/home_screen.h"
#include "online/account.h"
#include "platform/user_args.h"

namespace {

void BM_HomeFirstFrame(benchmark::State& state) {
	kadi::set_program_arguments(kadi::Arguments{"kadi"});
	kadi::Account::use_nakama({});  // no server: the sign-in fails at once
	for (auto _ : state) {
		kadi::HomeScreen::set_routing_done(false);
		QGraphicsScene scene(0, 0, 720, 1100);
		kadi::GameRouter router(scene, false);
		std::string error;
		router.change_screen(kadi::SceneCurtain::HOME, error);
		QImage frame(720, 1100, QImage::Format_ARGB32_Premultiplied);
		QPainter painter(&frame);
		scene.render(&painter);
		painter.end();
		benchmark::DoNotOptimize(frame.bits());
	}
	kadi::Account::clear_nakama();
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ProgramToHomeShot(benchmark::State& state) {
	const std::string picture = (std::filesystem::temp_directory_path() / "kadi-home-bench.png").string();
	double to_exit_ms = 0.0;
	for (auto _ : state) {
		int out[2];
		if (::pipe(out) != 0) {
			state.SkipWithError("no pipe");
			break;
		}
		const auto started = std::chrono::steady_clock::now();
		const pid_t pid = ::fork();
		if (pid == 0) {
			::dup2(out[1], STDOUT_FILENO);
			::close(out[0]);
			::close(out[1]);
			if (std::freopen("/dev/null", "w", stderr) == nullptr) {
				::_exit(127);
			}
			::setenv("QT_QPA_PLATFORM", "offscreen", 1);
			::execl(KADI_GAME_PROGRAM, KADI_GAME_PROGRAM, "--shot", picture.c_str(), "--shot-frames", "0",
			        static_cast<char*>(nullptr));
			::_exit(127);
		}
		::close(out[1]);
		// The "screenshot:" line comes once the first frame has been drawn and saved.
		char byte = 0;
		while (::read(out[0], &byte, 1) == 1 && byte != '\n') {
		}
		const auto drawn = std::chrono::steady_clock::now();
		::close(out[0]);
		int status = 0;
		::waitpid(pid, &status, 0);
		const auto ended = std::chrono::steady_clock::now();
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the game did not end with 0");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(drawn - started).count());
		to_exit_ms += std::chrono::duration<double, std::milli>(ended - started).count();
	}
	state.counters["to_exit_ms"] = benchmark::Counter(to_exit_ms, benchmark::Counter::kAvgIterations);
	std::error_code ignored;
	std::filesystem::remove(picture, ignored);
}
// Timed from the start of the process to its "screenshot:" line (the first drawn frame, saved);
// to_exit_ms adds quitting.
BENCHMARK(BM_ProgramToHomeShot)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-home-bench"); }
