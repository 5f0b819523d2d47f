// How long the player waits for the home screen.
//
// BM_HomeFirstFrame: in process, the router makes the home screen (settings, strings, every
// control, the fan) and the scene is drawn once at the design size, as the window's first frame.
// BM_ProgramToHomeShot: the built game started as a process, offscreen, as a screenshot run that
// waits one frame: from the start of the process to its end, so it also holds the program's start
// (libraries, the application, fonts), saving the picture and quitting.
#include <sys/wait.h>
#include <unistd.h>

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
	for (auto _ : state) {
		const pid_t pid = ::fork();
		if (pid == 0) {
			if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
				::_exit(127);
			}
			::setenv("QT_QPA_PLATFORM", "offscreen", 1);
			::execl(KADI_GAME_PROGRAM, KADI_GAME_PROGRAM, "--shot", picture.c_str(), "--shot-frames", "0",
			        static_cast<char*>(nullptr));
			::_exit(127);
		}
		int status = 0;
		::waitpid(pid, &status, 0);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
			state.SkipWithError("the game did not end with 0");
			break;
		}
	}
	std::error_code ignored;
	std::filesystem::remove(picture, ignored);
}
BENCHMARK(BM_ProgramToHomeShot)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-home-bench"); }
