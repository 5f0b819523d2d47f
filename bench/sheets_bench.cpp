// The round's sheets at the design size, motion off, on a manual clock (so the sheets' one-frame
// waits end inside the measured step):
//   BM_ResultsOpen      a results sheet for four seats made, filled and shown: rows, hands of
//                       6, 11, 0 and 24 cards, line totals and bars, one player already out;
//   BM_ResultsOpenDrawn the same, then drawn into a 720 x 1100 picture;
//   BM_HistoryFirstPage a play log of 60 entries opened: its first page of twelve rows;
//   BM_HistoryNextPage  the more button's next page of twelve rows in an open log.
// Iterations are fixed: freeing a sheet between steps costs more than the step, and the loop's
// own choice would run for minutes. Settings live in memory only, so the player's own file is
// never read or written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/widgets/history_panel.h"
#include "game/widgets/round_results.h"
#include "bench_main.h"
#include "bench_scene.h"

namespace {

using namespace kadi;

std::vector<std::string> cards(int count, int offset = 0) {
	static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
	static const char* suits[] = {"S", "H", "D", "C"};
	std::vector<std::string> out;
	for (int i = offset; static_cast<int>(out.size()) < count; ++i) {
		out.push_back(std::string(ranks[i % 13]) + suits[(i / 13) % 4]);
	}
	return out;
}

struct Scene : kadi_bench::DesignScene {
	void settle() {
		clock.advance(50);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
};

void open_results(Scene& s) {
	auto* sheet = new RoundResults(nullptr, QSizeF(720, 1100));
	s.scene.addItem(sheet);
	const Json knockout = {{"eliminated", {false, false, false, true}}, {"threshold", 100}, {"again", "Next round"}};
	sheet->show_results({"You", "Baraka", "Zawadi", "Juma"}, {cards(6), cards(11, 7), {}, cards(24, 20)}, {31, 64, 0, 120},
	                    {45, 88, 12, 130}, 2, "Zawadi wins the round!", "Baraka is 12 points from the knockout line", knockout);
	s.settle();
	benchmark::DoNotOptimize(sheet->rows().size());
}

void BM_ResultsOpen(benchmark::State& state) {
	Scene s;
	for (auto _ : state) {
		open_results(s);
		state.PauseTiming();
		s.scene.clear();
		s.settle();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_ResultsOpen)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ResultsOpenDrawn(benchmark::State& state) {
	Scene s;
	for (auto _ : state) {
		open_results(s);
		s.render();
		benchmark::DoNotOptimize(s.image.constBits());
		state.PauseTiming();
		s.scene.clear();
		s.settle();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_ResultsOpenDrawn)->Unit(benchmark::kMillisecond)->Iterations(100);

// A full log: plays of one to seven cards with every kind of note, and shouts among them.
std::vector<Json> full_log() {
	std::vector<Json> entries;
	for (int i = 0; i < 60; ++i) {
		if (i % 9 == 4) {
			entries.push_back(Json{{"seq", i}, {"kind", "kadi"}, {"player", i % 4}, {"cards", Json::array()},
			                       {"fine", i % 2}, {"reason", i % 2 ? "late" : ""}});
			continue;
		}
		entries.push_back(Json{{"seq", i},
		                       {"kind", "play"},
		                       {"player", i % 4},
		                       {"cards", cards(1 + i % 7, i)},
		                       {"penalty", i % 5 == 0 ? 2 + i % 3 : 0},
		                       {"blocked", i % 11 == 0},
		                       {"demand", i % 6 == 0 ? "S" : ""}});
	}
	return entries;
}

void BM_HistoryFirstPage(benchmark::State& state) {
	Scene s;
	const std::vector<Json> entries = full_log();
	for (auto _ : state) {
		auto* panel = new HistoryPanel(nullptr, QSizeF(720, 1100));
		s.scene.addItem(panel);
		panel->show_entries(entries, 0);
		s.settle();
		benchmark::DoNotOptimize(panel->rows_shown());
		state.PauseTiming();
		s.scene.clear();
		s.settle();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_HistoryNextPage(benchmark::State& state) {
	Scene s;
	const std::vector<Json> entries = full_log();
	for (auto _ : state) {
		state.PauseTiming();
		auto* panel = new HistoryPanel(nullptr, QSizeF(720, 1100));
		s.scene.addItem(panel);
		panel->show_entries(entries, 0);
		s.settle();
		state.ResumeTiming();
		panel->show_more();
		benchmark::DoNotOptimize(panel->rows_shown());
		state.PauseTiming();
		s.scene.clear();
		s.settle();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_HistoryNextPage)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-sheets-bench", kadi_bench::still_english_settings);
}
