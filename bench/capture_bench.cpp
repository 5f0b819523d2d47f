// Self-play throughput: whole four-bot matches per second through the self-play tool's own road
// (seating, the match runner, the tally), quiet, with and without writing a capture of every
// match. Each iteration plays a short series, as the tool does, so the capture's one-off costs
// (the revision stamp, the weights digest, opening the file) are spread as in a real series.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "demo/play_bots.h"

namespace {

using namespace kadi;

constexpr std::int64_t SERIES = 20;  // matches per iteration
constexpr std::int64_t FIRST_SEED = 2026;

void play_series(benchmark::State& state, bool capture) {
	const std::filesystem::path file =
		std::filesystem::temp_directory_path() / ("kadi-capture-bench-" + std::to_string(::getpid()) + ".json");
	PlayBotsOptions options;
	options.players = 4;
	options.match = true;
	options.quiet = true;
	options.games = SERIES;
	options.capture = capture;
	options.capture_path = file.string();
	std::int64_t seed = FIRST_SEED;
	for (auto _ : state) {
		options.seed = seed;
		seed += SERIES;
		std::ostringstream out;
		std::ostringstream err;
		const int code = run_play_bots(options, out, err);
		if (code != PLAY_BOTS_OK) {
			state.SkipWithError(err.str().c_str());
			break;
		}
		benchmark::DoNotOptimize(out.str().size());
	}
	state.SetItemsProcessed(state.iterations() * SERIES);
	state.SetLabel("items/s = whole matches per second");
	std::error_code ec;
	std::filesystem::remove(file, ec);
}

void BM_SelfPlayMatches(benchmark::State& state) { play_series(state, false); }
void BM_SelfPlayMatchesWithCapture(benchmark::State& state) { play_series(state, true); }

BENCHMARK(BM_SelfPlayMatches)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SelfPlayMatchesWithCapture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
