// One frame of the table views at the design size, for hands of 7 and 30 cards at a four-seat
// table (opponents, piles with a demand, status line, knockout chip and the hand), rendered into a
// 720 x 1100 picture:
//   BM_Frame           every view rebuilt and drawn afresh (the frame after an action that
//                      changed everything);
//   BM_HandFrame       only the hand rebuilt (the frame after a pick or an own draw);
//   BM_RenderOnly      nothing changed: the cards are drawn from their kept pictures;
//   BM_RefreshOnly     the rebuild without the drawing;
//   BM_UnchangedRefresh a refresh that finds every key equal.
// Settings live in memory only (a scratch settings path), so the player's own file is never read
// or written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "engine/legal_moves.h"
#include "engine/table_fixture.h"
#include "game/views/table_views.h"
#include "bench_main.h"

namespace {

using namespace kadi;

std::vector<std::string> cards(int count) {
	static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
	static const char* suits[] = {"S", "H", "D", "C"};
	std::vector<std::string> out;
	for (int i = 0; static_cast<int>(out.size()) < count; ++i) {
		out.push_back(std::string(ranks[i % 13]) + suits[(i / 13) % 4]);
	}
	return out;
}

TableFacts facts(int hand) {
	const GameState state = TableFixture::build({cards(hand), cards(5), cards(9), cards(3)}, "9H");
	TableFacts out;
	out.view = state.view_for(0);
	out.legal = LegalMoves::enumerate(state, 0);
	out.view["recent_discards"] = Json::array({"7H", "7S", "AS", "2H", "9H"});
	out.view["demanded_suit"] = "H";
	out.view["knockout"] = true;
	out.match_score_threshold = 100;
	out.demand_owner = 1;
	out.top_owner = 3;
	out.actor = 0;
	out.names = {"You", "Baraka", "Zawadi", "Juma"};
	out.grudges[2] = SeatGrudge{1, 2};
	return out;
}

struct Stage {
	QGraphicsScene scene{0, 0, 720, 1100};
	TableViews* views = new TableViews;
	QImage image{720, 1100, QImage::Format_ARGB32_Premultiplied};
	Stage() {
		scene.addItem(views);
		views->lay_out(QSizeF(720, 1100));
	}
	void rebuild(const TableFacts& f) {
		views->opponents()->clear_cache();
		views->piles()->clear_cache();
		views->hand()->clear_cache();
		views->refresh(f);
		// The old hand fan is freed once the event that rebuilt it returns, as the main loop would.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	void render() {
		image.fill(Qt::transparent);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene.render(&painter, QRectF(0, 0, 720, 1100), QRectF(0, 0, 720, 1100));
	}
};

void BM_Frame(benchmark::State& state) {
	Stage stage;
	const TableFacts f = facts(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		stage.rebuild(f);
		stage.render();
		benchmark::DoNotOptimize(stage.image.constBits());
	}
}
BENCHMARK(BM_Frame)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_RenderOnly(benchmark::State& state) {
	Stage stage;
	stage.rebuild(facts(static_cast<int>(state.range(0))));
	for (auto _ : state) {
		stage.render();
		benchmark::DoNotOptimize(stage.image.constBits());
	}
}
BENCHMARK(BM_RenderOnly)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_RefreshOnly(benchmark::State& state) {
	Stage stage;
	const TableFacts f = facts(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		stage.rebuild(f);
		benchmark::DoNotOptimize(stage.views);
	}
}
BENCHMARK(BM_RefreshOnly)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);

// A frame after the own hand changed alone: only the fan is rebuilt and drawn afresh.
void BM_HandFrame(benchmark::State& state) {
	Stage stage;
	const TableFacts f = facts(static_cast<int>(state.range(0)));
	stage.views->refresh(f);
	stage.render();
	for (auto _ : state) {
		stage.views->hand()->clear_cache();
		stage.views->refresh(f);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		stage.render();
		benchmark::DoNotOptimize(stage.image.constBits());
	}
}
BENCHMARK(BM_HandFrame)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);

// A refresh that finds nothing changed: only the keys are compared.
void BM_UnchangedRefresh(benchmark::State& state) {
	Stage stage;
	const TableFacts f = facts(static_cast<int>(state.range(0)));
	stage.views->refresh(f);
	for (auto _ : state) {
		stage.views->refresh(f);
	}
}
BENCHMARK(BM_UnchangedRefresh)->Arg(7)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-table-views-bench", kadi_bench::still_english_settings);
}
