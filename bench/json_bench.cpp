// Figures of the JSON reader every file and message goes through: arrays of small objects of 1 MB
// and 10 MB, empty objects (the shape that once made parsing quadratic) and small ones. The rate
// (bytes_per_second) should stay flat as the text grows.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace {

constexpr std::size_t MEGABYTE = 1 << 20;

// A JSON array of copies of item, just over bytes long.
std::string array_of(std::string_view item, std::size_t bytes) {
	std::string text = "[";
	text.reserve(bytes + item.size() + 2);
	while (text.size() < bytes) {
		if (text.size() > 1) {
			text += ',';
		}
		text += item;
	}
	text += ']';
	return text;
}

void parse_array(benchmark::State& state, std::string_view item) {
	const std::string text = array_of(item, static_cast<std::size_t>(state.range(0)) * MEGABYTE);
	std::size_t items = 0;
	for (auto _ : state) {
		const auto parsed = kadi::parse_json(text);
		if (!parsed) {
			state.SkipWithError("not parsed");
			return;
		}
		items = parsed->size();
		benchmark::DoNotOptimize(items);
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
	state.counters["items"] = static_cast<double>(items);
}

void BM_ParseEmptyObjects(benchmark::State& state) { parse_array(state, "{}"); }
void BM_ParseSmallObjects(benchmark::State& state) { parse_array(state, R"({"type":"draw","seat":2,"cards":["AH"]})"); }

BENCHMARK(BM_ParseEmptyObjects)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSmallObjects)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
