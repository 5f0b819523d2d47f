// Self-play throughput: whole four-bot matches per second through the self-play tool's own road
// (seating, the match runner, the tally), quiet, with and without writing a capture of every
// match. Each iteration plays a series as the tool does (the argument: matches in it), so the
// capture's one-off costs (the revision stamp, the weights digest, opening the file, the flush
// to disk) are spread as in a real series: over 20 matches, and over 200. Then
// the file's own cost without the games, and last the resident peak of a 1,000-match quiet series.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "ai/notation.h"
#include "demo/play_bots.h"

namespace {

using namespace kadi;

constexpr std::int64_t SERIES = 20;  // matches in the short series (and in the floor's)
constexpr std::int64_t FIRST_SEED = 2026;

// The calling thread's own CPU time, in milliseconds.
double thread_cpu_ms() {
	timespec now{};
	::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void play_series(benchmark::State& state, bool capture) {
	const std::int64_t series = state.range(0);
	const std::filesystem::path file =
		std::filesystem::temp_directory_path() / ("kadi-capture-bench-" + std::to_string(::getpid()) + ".json");
	PlayBotsOptions options;
	options.players = 4;
	options.match = true;
	options.quiet = true;
	options.games = series;
	options.capture = capture;
	options.capture_path = file.string();
	std::int64_t seed = FIRST_SEED;
	double series_thread_ms = 0.0;
	for (auto _ : state) {
		if (capture) {
			// A series writes a new file: the last iteration's file goes untimed, or its deletion
			// (the rename over it) would be counted as writing this one.
			state.PauseTiming();
			std::error_code ec;
			std::filesystem::remove(file, ec);
			state.ResumeTiming();
		}
		options.seed = seed;
		seed += series;
		std::ostringstream out;
		std::ostringstream err;
		const double cpu_before = thread_cpu_ms();
		const int code = run_play_bots(options, out, err);
		series_thread_ms += thread_cpu_ms() - cpu_before;
		if (code != PLAY_BOTS_OK) {
			state.SkipWithError(err.str().c_str());
			break;
		}
		benchmark::DoNotOptimize(out.str().size());
	}
	state.SetItemsProcessed(state.iterations() * series);
	state.SetLabel("items/s = whole matches per second");
	// The series' own thread alone, against the process's CPU figure: what the game itself spent.
	state.counters["series_thread_cpu_ms"] = benchmark::Counter(series_thread_ms, benchmark::Counter::kAvgIterations);
	std::error_code ec;
	std::filesystem::remove(file, ec);
}

void BM_SelfPlayMatches(benchmark::State& state) { play_series(state, false); }
void BM_SelfPlayMatchesWithCapture(benchmark::State& state) { play_series(state, true); }

// Wall time is what a user waits for; the CPU figure is the whole process's, so work moved to
// another thread still counts.
void series_runs(benchmark::internal::Benchmark* run) {
	run->Arg(SERIES)->Arg(10 * SERIES)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
}
BENCHMARK(BM_SelfPlayMatches)->Apply(series_runs);
BENCHMARK(BM_SelfPlayMatchesWithCapture)->Apply(series_runs);

// The floor under the capture series: the writer putting the same bytes into a new file (opening,
// the revision stamp and weights digest, the write, the flush to disk and the rename) with no game
// played, the records' text made once beforehand.
void BM_CaptureFileWriteOnly(benchmark::State& state) {
	const std::filesystem::path source =
		std::filesystem::temp_directory_path() / ("kadi-capture-floor-src-" + std::to_string(::getpid()) + ".json");
	const std::filesystem::path file =
		std::filesystem::temp_directory_path() / ("kadi-capture-floor-" + std::to_string(::getpid()) + ".json");
	PlayBotsOptions options;
	options.players = 4;
	options.match = true;
	options.quiet = true;
	options.games = SERIES;
	options.seed = FIRST_SEED;
	options.capture = true;
	options.capture_path = source.string();
	std::ostringstream out;
	std::ostringstream err;
	if (run_play_bots(options, out, err) != PLAY_BOTS_OK) {
		state.SkipWithError(err.str().c_str());
		return;
	}
	std::string text;
	{
		std::ifstream in(source, std::ios::binary);
		text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	std::error_code ec;
	std::filesystem::remove(source, ec);
	for (auto _ : state) {
		state.PauseTiming();
		std::filesystem::remove(file, ec);
		state.ResumeTiming();
		CaptureWriter writer(file);
		writer.add_text(text);
		if (!writer.finish()) {
			state.SkipWithError("could not write the file");
			break;
		}
	}
	state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
	state.counters["file_mib"] = benchmark::Counter(static_cast<double>(text.size()) / (1024.0 * 1024.0));
	std::filesystem::remove(file, ec);
}
BENCHMARK(BM_CaptureFileWriteOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

// Kibibytes of a /proc/self/status line ("VmHWM:", "VmRSS:"), or -1.
double status_kib(std::string_view key) {
	std::ifstream status("/proc/self/status");
	for (std::string line; std::getline(status, line);) {
		if (line.rfind(key, 0) == 0) {
			return std::strtod(line.c_str() + key.size(), nullptr);
		}
	}
	return -1.0;
}

// The memory a long quiet series holds: the resident peak over 1,000 whole matches, the peak reset
// first so the runs before it do not count.
void BM_SelfPlaySeriesPeakMemory(benchmark::State& state) {
	constexpr std::int64_t LONG_SERIES = 1000;
	PlayBotsOptions options;
	options.players = 4;
	options.match = true;
	options.quiet = true;
	options.games = LONG_SERIES;
	double before = 0.0;
	double peak = 0.0;
	for (auto _ : state) {
		// "5" resets the peak to the present resident size.
		std::ofstream("/proc/self/clear_refs") << "5";
		before = status_kib("VmRSS:");
		options.seed = FIRST_SEED;
		std::ostringstream out;
		std::ostringstream err;
		if (run_play_bots(options, out, err) != PLAY_BOTS_OK) {
			state.SkipWithError(err.str().c_str());
			break;
		}
		peak = status_kib("VmHWM:");
		benchmark::DoNotOptimize(out.str().size());
	}
	state.SetItemsProcessed(state.iterations() * LONG_SERIES);
	constexpr double KIB_PER_MIB = 1024.0;
	state.counters["rss_before_mib"] = benchmark::Counter(before / KIB_PER_MIB);
	state.counters["rss_peak_mib"] = benchmark::Counter(peak / KIB_PER_MIB);
	state.counters["series_growth_mib"] = benchmark::Counter((peak - before) / KIB_PER_MIB);
}
BENCHMARK(BM_SelfPlaySeriesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
