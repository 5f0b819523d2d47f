// How long a review picture of the table takes, as the built game started offscreen.
//
// BM_TableShotRun: a seeded automatic table of three bots as a screenshot run that waits one frame,
// from the start of the process to its "screenshot:" line (the picture is saved by then).
// BM_TableFilmRun: the same table filmed for 150 frames (every 3rd kept, 50 cells), to its "film:"
// line. Both hold the program's start (libraries, the application, fonts); to_exit_ms adds quitting.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_main.h"
#include "bench_program.h"

namespace {

namespace fs = std::filesystem;

// Runs the game with the table switches plus extra ("@" is the picture's path), timed up to the line
// that starts with said (a round summary may come first).
void time_run(benchmark::State& state, const std::vector<std::string>& extra, const std::string& said) {
	const fs::path scratch = fs::temp_directory_path() / ("kadi-table-outputs-bench-" + std::to_string(::getpid()));
	fs::create_directories(scratch);
	// The capture of each run goes to the scratch folder, never into the shipped data.
	std::vector<std::string> args{KADI_GAME_PROGRAM, "--auto", "--seed", "7", "--players", "3", "--anim", "0",
	                              "--no-record", "--capture", (scratch / "capture.json").string()};
	for (const std::string& arg : extra) {
		args.push_back(arg == "@" ? (scratch / "picture.png").string() : arg);
	}
	kadi_bench::time_program_runs(state, std::move(args), {{"KADI_USER_DIR", scratch.string()}}, said);
	std::error_code ignored;
	fs::remove_all(scratch, ignored);
}

void BM_TableShotRun(benchmark::State& state) { time_run(state, {"--shot", "@", "--shot-frames", "0"}, "screenshot: "); }
BENCHMARK(BM_TableShotRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_TableFilmRun(benchmark::State& state) { time_run(state, {"--film", "@", "--film-frames", "150"}, "film: "); }
BENCHMARK(BM_TableFilmRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-table-outputs-bench"); }
