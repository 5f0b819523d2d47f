// How long a review picture of the table takes, as the built game started offscreen.
//
// BM_TableShotRun: a seeded automatic table of three bots as a screenshot run that waits one frame,
// from the start of the process to its "screenshot:" line (the picture is saved by then).
// BM_TableFilmRun: the same table filmed for 150 frames (every 3rd kept, 50 cells), to its "film:"
// line. Both hold the program's start (libraries, the application, fonts); to_exit_ms adds quitting.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"

namespace {

namespace fs = std::filesystem;

// Runs the game with the table switches plus extra, timing up to the line that starts with said.
void time_run(benchmark::State& state, const std::vector<std::string>& extra, const std::string& said) {
	const fs::path scratch = fs::temp_directory_path() / ("kadi-table-outputs-bench-" + std::to_string(::getpid()));
	fs::create_directories(scratch);
	// The capture of each run goes to the scratch folder, never into the shipped data.
	std::vector<std::string> args{KADI_GAME_PROGRAM, "--auto", "--seed", "7", "--players", "3", "--anim", "0",
	                              "--no-record", "--capture", (scratch / "capture.json").string()};
	for (const std::string& arg : extra) {
		args.push_back(arg == "@" ? (scratch / "picture.png").string() : arg);
	}
	std::vector<char*> argv;
	for (std::string& arg : args) {
		argv.push_back(arg.data());
	}
	argv.push_back(nullptr);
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
			::setenv("KADI_USER_DIR", scratch.c_str(), 1);
			::execv(KADI_GAME_PROGRAM, argv.data());
			::_exit(127);
		}
		::close(out[1]);
		// Timed to the picture's line (a round summary may come first); the rest is read to the end so
		// the game never writes into a closed pipe.
		auto saved = std::chrono::steady_clock::time_point{};
		std::string line;
		char byte = 0;
		while (::read(out[0], &byte, 1) == 1) {
			if (byte != '\n') {
				line += byte;
				continue;
			}
			if (saved == std::chrono::steady_clock::time_point{} && line.rfind(said, 0) == 0) {
				saved = std::chrono::steady_clock::now();
			}
			line.clear();
		}
		::close(out[0]);
		int status = 0;
		::waitpid(pid, &status, 0);
		const auto ended = std::chrono::steady_clock::now();
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || saved == std::chrono::steady_clock::time_point{}) {
			state.SkipWithError("the game did not end with 0 after saving its picture");
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(saved - started).count());
		to_exit_ms += std::chrono::duration<double, std::milli>(ended - started).count();
	}
	state.counters["to_exit_ms"] = benchmark::Counter(to_exit_ms, benchmark::Counter::kAvgIterations);
	std::error_code ignored;
	fs::remove_all(scratch, ignored);
}

void BM_TableShotRun(benchmark::State& state) { time_run(state, {"--shot", "@", "--shot-frames", "0"}, "screenshot: "); }
BENCHMARK(BM_TableShotRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_TableFilmRun(benchmark::State& state) { time_run(state, {"--film", "@", "--film-frames", "150"}, "film: "); }
BENCHMARK(BM_TableFilmRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-table-outputs-bench"); }
