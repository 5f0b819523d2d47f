#pragma once
// Times runs of a built program started as a process, offscreen: each iteration from the fork to
// the first line of its standard output that begins with `said` (manual time), and the counter
// to_exit_ms to its end. The rest of the output is read to the end, so the program never writes
// into a closed pipe; a run that does not end with 0 after that line stops the benchmark.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace kadi_bench {

inline void time_program_runs(benchmark::State& state, std::vector<std::string> args,
                              const std::vector<std::pair<std::string, std::string>>& env, const std::string& said) {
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
			for (const auto& [name, value] : env) {
				::setenv(name.c_str(), value.c_str(), 1);
			}
			::execv(argv[0], argv.data());
			::_exit(127);
		}
		::close(out[1]);
		auto seen = std::chrono::steady_clock::time_point{};
		std::string line;
		char byte = 0;
		while (::read(out[0], &byte, 1) == 1) {
			if (byte != '\n') {
				line += byte;
				continue;
			}
			if (seen == std::chrono::steady_clock::time_point{} && line.rfind(said, 0) == 0) {
				seen = std::chrono::steady_clock::now();
			}
			line.clear();
		}
		::close(out[0]);
		int status = 0;
		::waitpid(pid, &status, 0);
		const auto ended = std::chrono::steady_clock::now();
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || seen == std::chrono::steady_clock::time_point{}) {
			state.SkipWithError(("the program did not end with 0 after its \"" + said + "\" line").c_str());
			break;
		}
		state.SetIterationTime(std::chrono::duration<double>(seen - started).count());
		to_exit_ms += std::chrono::duration<double, std::milli>(ended - started).count();
	}
	state.counters["to_exit_ms"] = benchmark::Counter(to_exit_ms, benchmark::Counter::kAvgIterations);
}

}  // namespace kadi_bench
