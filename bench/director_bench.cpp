// The animation director on the table as its stage, on the manual clock and a stepped animation
// clock (so every figure is the work done, never the frames' wall time):
//   BM_DirectorBatch/0      one typical batch (a three-card chain, a stack, a skip, a reversal, a
//                           demand and the turn) at speed 0: play returns at once;
//   BM_DirectorBatch/1      the same batch at speed 1, stepped frame by frame to its end: the
//                           director's and its animations' own cost, the waits excluded;
//   BM_FrameInFlight/3      one frame at 720 x 1100 with 30 cards in flight and 260 live
//                           particles: the table's layout plus the render of the scene to a picture
//                           (/0 the table alone, /1 with the cards only, /2 with the particles only);
//   BM_AutoRoundAtSpeedOne  a whole "--auto" round of four bots (seed 7) with every flight and cue; the
//                           counter "scheduled_s" is the round's time on the table's clock, so the
//                           CPU time per round against it shows what the round adds to its animations.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QAnimationDriver>
#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include "bench_main.h"
#include "engine/events.h"
#include "fx/animation_director.h"
#include "fx/particles.h"
#include "game/stepped_animation_driver.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "game/table/table_stage.h"
#include "game/views/card_cache.h"
#include "platform/clock.h"

namespace {

using kadi::Json;
using kadi::TableScreen;

using SteppedDriver = kadi_test::SteppedAnimationDriver;

// A table whose bots think for ever once dealt: the director is free for the benchmark's batches.
struct Table {
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force{clock};
	QGraphicsScene scene{0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT};
	TableScreen* table = new TableScreen();

	explicit Table(const std::vector<std::string>& args) {
		SteppedDriver::instance();
		scene.addItem(table);
		table->supply_options(kadi::parse_options(args));
		table->set_up();
		// The deal plays out.
		frames(4000);
	}
	~Table() { delete table; }
	void frame() {
		clock.advance(TableScreen::FRAME_MS);
		SteppedDriver::instance().step(TableScreen::FRAME_MS);
		QCoreApplication::sendPostedEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	void frames(std::int64_t ms) {
		for (std::int64_t t = 0; t < ms; t += TableScreen::FRAME_MS) {
			frame();
		}
	}
	kadi::AnimationDirector& director() { return *table->_stage->director(); }
};

Json event(std::string_view type, Json payload) {
	payload[std::string(kadi::Events::KEY_TYPE)] = std::string(type);
	return payload;
}

Json typical_batch() {
	return Json::array({
	    event(kadi::Events::CARD_PLAYED, {{"player", 1}, {"cards", {"2H", "2S", "2D"}}}),
	    event(kadi::Events::PENALTY_STACKED, {{"player", 1}, {"target", 2}, {"stack_cards", {"2H", "2S", "2D"}}, {"stack_values", {2, 2, 2}}, {"total", 6}}),
	    event(kadi::Events::PLAYER_SKIPPED, {{"player", 2}}),
	    event(kadi::Events::DIRECTION_REVERSED, {{"player", 1}, {"direction", -1}}),
	    event(kadi::Events::SUIT_DEMANDED, {{"player", 1}, {"suit", "S"}}),
	    event(kadi::Events::TURN_CHANGED, {{"player", 3}}),
	});
}

void BM_DirectorBatch(benchmark::State& state) {
	const bool moving = state.range(0) != 0;
	Table t({"--auto", "--seed", "7", "--players", "4", "--think", "100000", "--anim", moving ? "1" : "0"});
	kadi::AnimationDirector& director = t.director();
	const Json batch = typical_batch();
	std::int64_t scheduled = 0;
	for (auto _ : state) {
		bool done = false;
		[](kadi::AnimationDirector* d, Json events, bool* flag) -> QCoro::Task<> {
			co_await d->play(std::move(events));
			*flag = true;
		}(&director, batch, &done);
		const std::int64_t begun = t.clock.now_ms();
		while (!done) {
			t.frame();
		}
		scheduled += t.clock.now_ms() - begun;
		// What the batch left running (stickers, bursts) ends before the next one.
		state.PauseTiming();
		t.frames(3000);
		state.ResumeTiming();
	}
	state.counters["scheduled_ms"] =
	    benchmark::Counter(static_cast<double>(scheduled), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DirectorBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameInFlight(benchmark::State& state) {
	Table t({"--auto", "--seed", "7", "--players", "4", "--think", "100000", "--anim", "1"});
	kadi::TableStage& stage = *t.table->_stage;
	kadi::AnimationDirector& director = t.director();
	static const char* codes[] = {"2H", "3S", "4D", "5C", "6H", "7S", "8D", "9C", "TH", "JS", "QD", "KC", "AH", "AS", "2C"};
	const bool cards = (state.range(0) & 1) != 0;
	const bool particles = (state.range(0) & 2) != 0;
	std::vector<std::unique_ptr<kadi::CardView>> flying;
	for (int i = 0; cards && i < 30; ++i) {
		auto card = stage.make_ghost_face(QString::fromLatin1(codes[i % 15]), kadi::CardView::SIZE_PILE);
		card->setParentItem(stage.overlay());
		card->setZValue(1800);
		card->setPos(40 + (i % 10) * 64, 200 + (i / 10) * 220);
		card->setRotation(i * 7 % 40 - 20);
		// As a flight does: the card flies as one kept picture.
		kadi::keep_card_picture(card.get(), 1.0);
		flying.push_back(std::move(card));
	}
	// Bursts of every size up to the budget, caught in the middle of their lives.
	while (particles && director.particle_load() < kadi::ParticleBudget::BUDGET - 4) {
		const int before = director.particle_load();
		director._burst(kadi::Particles::penalty(1.0), QPointF(360, 500));
		director._burst(kadi::Particles::sparkle(QColor("#91ceb3")), QPointF(200, 300));
		if (director.particle_load() == before) {
			break;
		}
	}
	SteppedDriver::instance().step(300);
	QImage image(720, 1100, QImage::Format_ARGB32_Premultiplied);
	for (auto _ : state) {
		t.table->_views->lay_out(QSizeF(TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT));
		image.fill(Qt::transparent);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		t.scene.render(&painter, QRectF(0, 0, 720, 1100), QRectF(0, 0, 720, 1100));
		painter.end();
		benchmark::DoNotOptimize(image.constBits());
	}
	state.counters["particles"] = director.particle_load();
	state.counters["cards_in_flight"] = static_cast<double>(flying.size());
}
BENCHMARK(BM_FrameInFlight)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_AutoRoundAtSpeedOne(benchmark::State& state) {
	// One seeded round again and again, so its scheduled time can be set against a real
	// "kadi --auto --seed 7 --players 4 --anim 1" run.
	std::int64_t scheduled = 0;
	for (auto _ : state) {
		kadi::ManualClock clock;
		kadi::ScopedClockSource in_force(clock);
		QGraphicsScene scene(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
		SteppedDriver::instance();
		auto* table = new TableScreen();
		scene.addItem(table);
		bool over = false;
		QObject::connect(table, &TableScreen::round_ended, table, [&over] { over = true; });
		table->supply_options(kadi::parse_options({"--auto", "--seed", "7", "--players", "4", "--anim", "1"}));
		table->set_up();
		// The cap only guards the benchmark; a round is bounded by the engine.
		for (int frame = 0; !over && frame < 200000; ++frame) {
			clock.advance(TableScreen::FRAME_MS);
			SteppedDriver::instance().step(TableScreen::FRAME_MS);
			QCoreApplication::sendPostedEvents();
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		}
		scheduled += clock.now_ms();
		delete table;
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	state.counters["scheduled_s"] =
	    benchmark::Counter(static_cast<double>(scheduled) / 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoRoundAtSpeedOne)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-director-bench"); }
