// How long the player waits for the home screen.
//
// BM_HomeFirstFrame: in process, the router makes the home screen (settings, strings, every
// control, the fan) and the scene is drawn once at the design size, as the window's first frame.
// BM_ProgramToHomeShot: the built game started as a process, offscreen, as a screenshot run that
// waits one frame: from the start of the process to the line it prints once that frame is drawn
// and saved, so it also holds the program's start (libraries, the application, fonts); the
// counter to_exit_ms adds quitting.
#include <filesystem>
#include <string>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "app/game_router.h"
#include "bench_main.h"
#include "bench_program.h"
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
	kadi_bench::time_program_runs(state, {KADI_GAME_PROGRAM, "--shot", picture, "--shot-frames", "0"}, {}, "screenshot:");
	std::error_code ignored;
	std::filesystem::remove(picture, ignored);
}
// Timed from the start of the process to its "screenshot:" line (the first drawn frame, saved);
// to_exit_ms adds quitting.
BENCHMARK(BM_ProgramToHomeShot)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-home-bench"); }
