// The online sheets at the design size, motion off, on a manual clock:
//   BM_AccountSheetOpen  the account sheet made, added and built (offline: its first page at once);
//   BM_ClubsSheetOpen    the same for the clubs sheet;
//   BM_FriendsSheetOpen  the same for the friends sheet;
//   BM_LeaderboardOpen   the leaderboard made and drawn from the local records, for 12 and 100
//                        players (a podium of three and the rest as row cards);
//   BM_LeaderboardDrawn  the board of 100 then drawn into a 720 x 1100 picture.
// Iterations are fixed, as freeing a sheet costs more than the step. The per-user folder is a
// scratch one, so the player's own records and session are never read.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_main.h"
#include "bench_scene.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/sheets/leaderboard.h"
#include "meta/records.h"

namespace {

using namespace kadi;

struct Scene : kadi_bench::DesignScene {
	// The sheets rebuild from a queued call: a step ends once that has run.
	void settle() {
		clock.advance(50);
		QCoreApplication::sendPostedEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	void clear() {
		scene.clear();
		settle();
	}
};

// players records, each with a different number of rounds won, a knockout now and then and a form.
void fill_records(int players) {
	Records::data().clear();
	for (int i = 0; i < players; ++i) {
		PlayerRecord record = Records::blank("Player " + std::to_string(i + 1));
		record.rounds = 400;
		record.wins = 300 - i;
		record.knockouts = i % 4;
		record.form = {"won", "lost", "out", "won"};
		Records::data()[record.name] = record;
	}
}

template <typename Sheet>
void BM_SheetOpen(benchmark::State& state) {
	Scene s;
	for (auto _ : state) {
		Sheet* sheet = Sheet::open(nullptr, &s.scene);
		s.settle();
		benchmark::DoNotOptimize(sheet->panel());
		state.PauseTiming();
		s.clear();
		state.ResumeTiming();
	}
}
void BM_AccountSheetOpen(benchmark::State& state) { BM_SheetOpen<AccountSheet>(state); }
void BM_ClubsSheetOpen(benchmark::State& state) { BM_SheetOpen<ClubsSheet>(state); }
void BM_FriendsSheetOpen(benchmark::State& state) { BM_SheetOpen<FriendsSheet>(state); }
BENCHMARK(BM_AccountSheetOpen)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ClubsSheetOpen)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FriendsSheetOpen)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_LeaderboardOpen(benchmark::State& state) {
	fill_records(static_cast<int>(state.range(0)));
	Scene s;
	for (auto _ : state) {
		Leaderboard* board = Leaderboard::open(nullptr, "Player 5", &s.scene);
		s.settle();
		benchmark::DoNotOptimize(board->rows());
		state.PauseTiming();
		s.clear();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LeaderboardOpen)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_LeaderboardDrawn(benchmark::State& state) {
	fill_records(100);
	Scene s;
	for (auto _ : state) {
		Leaderboard* board = Leaderboard::open(nullptr, "Player 5", &s.scene);
		s.settle();
		s.render();
		benchmark::DoNotOptimize(board->rows());
		benchmark::DoNotOptimize(s.image.constBits());
		state.PauseTiming();
		s.clear();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LeaderboardDrawn)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-online-sheets-bench", kadi_bench::still_english_settings);
}
