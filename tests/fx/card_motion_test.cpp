// Card motion of the director on a test stage: the deal, plays onto the pile, draws with their
// countdown and flips in flight, penalty pickups, and flights whose table goes away mid-motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "fx/card_motion.h"
#include "fx/effects_stage.h"
#include "fx/flip_card.h"
#include "fx/fx_item_types.h"
#include "fx/particles.h"
#include "fx/pickup_countdown.h"
#include "locale/string_keys.h"

namespace kadi {
namespace {

using kadi_test::EffectsStage;

constexpr double DEG = M_PI / 180.0;

TEST(ChainLanding, EachCardFurtherDownLiesLeftLowerAndTurned) {
	struct Row {
		int depth;
		QPointF offset;
		double degrees;
	};
	const std::vector<Row> rows = {
		{-1, {0, 0}, 0}, {0, {0, 0}, 0}, {1, {-10, 2}, -4}, {2, {-20, 4}, 4}, {3, {-30, 6}, -4},
	};
	for (const Row& row : rows) {
		const card_motion::ChainLanding landing = card_motion::chain_landing(row.depth);
		EXPECT_EQ(landing.offset, row.offset) << "depth " << row.depth;
		EXPECT_NEAR(landing.rotation, row.degrees * DEG, 1e-12) << "depth " << row.depth;
	}
}

TEST(PickupGroups, SpreadsACountOverAtMostEighteenBundles) {
	auto repeat = [](int n, int v) { return std::vector<int>(static_cast<std::size_t>(n), v); };
	auto join = [](std::vector<int> a, const std::vector<int>& b) {
		a.insert(a.end(), b.begin(), b.end());
		return a;
	};
	std::vector<int> twenty = repeat(18, 1);
	twenty[0] = 2;
	twenty[9] = 2;
	const std::vector<std::pair<int, std::vector<int>>> rows = {
		{-3, {}},
		{0, {}},
		{1, {1}},
		{5, repeat(5, 1)},
		{19, join({2}, repeat(17, 1))},
		{20, twenty},
		{36, repeat(18, 2)},
		{37, join({3}, repeat(17, 2))},
		{108, repeat(18, 6)},
	};
	for (const auto& [count, bundles] : rows) {
		EXPECT_EQ(card_motion::pickup_groups(count), bundles) << "count " << count;
	}
}

class PickupCountdownTest : public kadi_test::UiTest {};

TEST_F(PickupCountdownTest, TakingEveryBundleCountsDownToExactlyZero) {
	for (int count = 0; count <= 108; ++count) {
		const std::vector<int> bundles = card_motion::pickup_groups(count);
		ASSERT_EQ(static_cast<int>(bundles.size()), std::min(count, 18)) << count;
		DrawCounter counter(count);
		int taken = 0;
		for (int size : bundles) {
			ASSERT_GE(size, 1) << count;
			counter.take(size);
			taken += size;
			ASSERT_EQ(counter.remaining(), count - taken) << count;
		}
		EXPECT_EQ(counter.remaining(), 0) << count;
	}
}

QCoro::Task<> pickup(QPointer<AnimationDirector> d, Json served) {
	if (d) {
		co_await d->_pickup(served);
	}
}

// (The events are built before the first wait: GCC cannot keep a brace list across one.)
QCoro::Task<> deal_play_draw(QPointer<AnimationDirector> d, Json deal, Json play, Json draw) {
	co_await d->_deal(deal);
	co_await d->_play_cards(play);
	co_await d->_draw_cards(draw);
}

class CardMotionTest : public kadi_test::EffectsTest {
protected:
	// The centre of an overlay item on the overlay, through its transform.
	static QPointF centre_of(const KitItem* item) { return item->mapToParent(item->rect().center()); }
	template <class T>
	T* card_of(const QString& code) const {
		for (T* card : stage->on_overlay<T>()) {
			if (card->code() == code) {
				return card;
			}
		}
		return nullptr;
	}
};

TEST_F(CardMotionTest, TheDealSkipsEliminatedSeatsAndLandsOwnCardsOnTheirSlots) {
	stage->arrivals = {{"7H", {200, 950}, 0.1}};
	// Three seats, seat 1 out; two rounds: seats 0, 2, 0, 2 — four cards, the last leaving at 0.12 s.
	auto done = play(Json::array({event(Events::CARDS_DEALT, {{"players", 3}, {"hand_size", 2},
	                                                          {"eliminated", {false, true, false}}})}));
	step(16);
	EXPECT_EQ(stage->log, std::vector<std::string>({"arrivals 0 2"}));
	// The own first card flies face down from the deck as a flip card of its code.
	FlipCard* own = card_of<FlipCard>("7H");
	ASSERT_NE(own, nullptr);
	EXPECT_FALSE(own->face_up());
	EXPECT_EQ(own->zValue(), card_motion::Z_FLIGHT);
	step(200);
	EXPECT_TRUE(own->face_up());  // turned over halfway
	const std::int64_t took = run_out(done);
	// 3 x 0.04 + 0.3 = 0.42 s.
	EXPECT_NEAR(216 + took, 420, 40);
	ASSERT_EQ(stage->landed.size(), 1u);
	EXPECT_EQ(stage->landed[0].code, "7H");
	EXPECT_NEAR(stage->landed[0].at_ms, 300, 20);
	// Seat 2 counts up one card at a time as each lands; seat 1 gets nothing.
	ASSERT_EQ(stage->steps.size(), 2u);
	for (const auto& s : stage->steps) {
		EXPECT_EQ(s.seat, 2);
		EXPECT_EQ(s.delta, 1);
	}
	EXPECT_NEAR(stage->steps[0].at_ms, 340, 20);
	EXPECT_NEAR(stage->steps[1].at_ms, 420, 20);
	// The deal-arrival pulse came with the own card.
	EXPECT_EQ(felt.pulses.size(), 1u);
	step(50);
	EXPECT_EQ(stage->overlay_count(), 0);
}

TEST_F(CardMotionTest, AnOwnCardWithoutASlotShrinksAndFadesIntoTheHand) {
	auto done = play(Json::array({event(Events::CARDS_DEALT, {{"players", 1}, {"hand_size", 1}})}));
	step(16);
	auto cards = stage->on_overlay<CardView>();
	ASSERT_EQ(cards.size(), 1u);
	QPointer<CardView> ghost = cards[0];
	step(260);  // near the end of its 0.3 s: small and fading
	ASSERT_TRUE(ghost);
	EXPECT_LT(ghost->scale_xy().x(), 0.7);
	EXPECT_LT(ghost->opacity(), 0.5);
	run_out(done);
	step(32);
	EXPECT_FALSE(ghost);
}

TEST_F(CardMotionTest, AnOwnChainLiftsWaitsItsTurnAndLandsFanned) {
	auto done = play(Json::array({event(Events::CARD_PLAYED, {{"player", 0}, {"cards", {"4H", "4S", "4D"}}})}));
	flush();
	// Every pose is taken before any flight, and the hand lets go right after they start.
	EXPECT_EQ(stage->log, std::vector<std::string>({"pose 4H", "pose 4S", "pose 4D", "released 0 3"}));
	// A ring waits at the pile for each card's touch-down, wider for each card further on.
	const auto ripples = [&] {
		std::vector<double> widths;
		for (QGraphicsItem* item : stage->overlay_item->childItems()) {
			if (item->type() == fx_item_types::LANDING_RIPPLE) {
				widths.push_back(static_cast<KitItem*>(item)->size().width());
			}
		}
		std::sort(widths.begin(), widths.end());
		return widths;
	};
	const std::vector<double> rings = ripples();
	ASSERT_EQ(rings.size(), 3u);
	EXPECT_NEAR(rings[0], 120 * 0.55, 1e-9);
	EXPECT_NEAR(rings[1], 120 * 0.73, 1e-9);
	EXPECT_NEAR(rings[2], 120 * 0.91, 1e-9);
	CardView* first = card_of<CardView>("4H");
	CardView* second = card_of<CardView>("4S");
	CardView* third = card_of<CardView>("4D");
	ASSERT_TRUE(first && second && third);
	const QPointF third_rest = centre_of(third);
	step(96);  // the second has lifted and is about to leave; the third is still lifting
	EXPECT_NEAR(centre_of(third).x(), third_rest.x(), 0.5);
	EXPECT_LT(centre_of(third).y(), third_rest.y() - 10);
	step(112);  // 0.208 s: the third hangs 22 px up, waiting until 0.22 s
	EXPECT_NEAR(centre_of(third).y(), third_rest.y() - 22, 0.5);
	step(272);  // 0.48 s: the first two have landed and stay as landed copies
	EXPECT_NEAR(centre_of(first).x(), EffectsStage::PILE.x() - 20, 1.0);
	EXPECT_NEAR(centre_of(first).y(), EffectsStage::PILE.y() + 4, 1.0);
	EXPECT_NEAR(first->angle(), 4 * DEG, 1e-6);
	EXPECT_NEAR(centre_of(second).x(), EffectsStage::PILE.x() - 10, 1.0);
	EXPECT_NEAR(second->angle(), -4 * DEG, 1e-6);
	EXPECT_TRUE(stage->piles.empty());
	run_out(done);
	// The last lands square at 0.58 s; the heap is redrawn once and the copies go.
	ASSERT_EQ(stage->piles.size(), 1u);
	EXPECT_NEAR(stage->piles[0].at_ms, 580, 20);
	EXPECT_EQ(stage->piles[0].cards, std::vector<QString>({"4H", "4S", "4D"}));
	EXPECT_EQ(stage->piles[0].still_to_come, 0);
	EXPECT_EQ(stage->on_overlay<CardView>().size(), 0u);
	step(400);
	EXPECT_TRUE(ripples().empty());
	// A multi-card play ends in a sparkle above the pile, and a puff under it.
	bool sparkle = false;
	for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
		sparkle = sparkle || (burst->amount() == 40 && burst->pos() == EffectsStage::PILE + QPointF(0, -36));
	}
	EXPECT_TRUE(sparkle);
}

TEST_F(CardMotionTest, AnotherSeatsPlayDropsItsCountAtOnceAndTurnsOverInFlight) {
	auto done = play(Json::array({event(Events::CARD_PLAYED, {{"player", 2}, {"cards", {"JOK1"}}}),
	                              event(Events::CARD_PLAYED, {{"player", 1}, {"cards", {"9C"}}})}));
	flush();
	ASSERT_EQ(stage->steps.size(), 1u);
	EXPECT_EQ(stage->steps[0].seat, 2);
	EXPECT_EQ(stage->steps[0].delta, -1);
	FlipCard* joker = card_of<FlipCard>("JOK1");
	ASSERT_NE(joker, nullptr);
	EXPECT_FALSE(joker->face_up());
	step(200);
	EXPECT_TRUE(joker->face_up());
	run_out(done);
	ASSERT_EQ(stage->piles.size(), 2u);
	// While the joker landed the nine was still to come.
	EXPECT_EQ(stage->piles[0].still_to_come, 1);
	EXPECT_EQ(stage->piles[1].still_to_come, 0);
	// One foil for the joker's landing.
	int foils = 0;
	for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
		foils += burst->amount() == 26 ? 1 : 0;
	}
	EXPECT_EQ(foils, 1);
}

TEST_F(CardMotionTest, ADrawFillsItsSlotsWithFlipsAndCountsDownOnTheDeck) {
	stage->arrivals = {{"2C", {200, 950}, 0.0}, {"KD", {260, 950}, 0.05}};
	auto done = play(Json::array({event(Events::CARDS_DRAWN, {{"player", 0}, {"count", 3}})}));
	flush();
	auto counters = stage->on_overlay<DrawCounter>();
	ASSERT_EQ(counters.size(), 1u);
	QPointer<DrawCounter> counter = counters[0];
	EXPECT_EQ(counter->zValue(), 100);
	EXPECT_EQ(counter->mapToParent(counter->rect().center()), EffectsStage::DECK);
	EXPECT_EQ(counter->remaining(), 3);
	EXPECT_EQ(counter->tint(), QColor("#edc563"));
	step(136);  // the first bundle has left
	EXPECT_EQ(counter->remaining(), 2);
	FlipCard* flying = card_of<FlipCard>("2C");
	ASSERT_NE(flying, nullptr);
	EXPECT_FALSE(flying->face_up());
	step(304);  // it starts to turn at 0.55 of its flight and shows its face halfway through the turn
	EXPECT_TRUE(flying->face_up());
	const std::int64_t took = run_out(done);
	// 0.12 + 2 x 0.08 + 0.4 + 0.16 = 0.84 s.
	EXPECT_NEAR(440 + took, 840, 40);
	EXPECT_FALSE(counter);
	ASSERT_EQ(stage->landed.size(), 2u);
	EXPECT_EQ(stage->landed[0].code, "2C");
	EXPECT_EQ(stage->landed[1].code, "KD");
	EXPECT_EQ(stage->overlay_count(), 0);
	// Ordinary draws pulse "draw" as bundles touch down.
	EXPECT_EQ(felt.pulses.size(), 3u);
}

TEST_F(CardMotionTest, ADryDrawShowsNothing) {
	auto done = play(Json::array({event(Events::CARDS_DRAWN, {{"player", 0}, {"count", 0}})}));
	flush();
	EXPECT_TRUE(*done);
	EXPECT_EQ(stage->overlay_count(), 0);
	EXPECT_TRUE(stage->log.empty());
}

TEST_F(CardMotionTest, APickupOfTheWholeDeckFliesEighteenBundlesOfSix) {
	auto done = play(Json::array({event(Events::CARDS_DRAWN, {{"player", 1}, {"count", 108}})}));
	flush();
	QPointer<DrawCounter> counter = stage->on_overlay<DrawCounter>().at(0);
	int bundles = 0;
	int remaining_at_end = -1;
	while (!*done) {
		step(16);
		bundles = std::max(bundles, static_cast<int>(stage->on_overlay<CardView>().size()));
		if (counter) {
			remaining_at_end = counter->remaining();
		}
	}
	EXPECT_EQ(remaining_at_end, 0);
	ASSERT_EQ(stage->steps.size(), 18u);
	for (const auto& s : stage->steps) {
		EXPECT_EQ(s.seat, 1);
		EXPECT_EQ(s.delta, 6);
	}
	// The bundles' starts spread over 1.15 s at most: 0.12 + 1.15 + 0.4 + 0.16.
	EXPECT_LE(monotonic_ms(), 1830 + 32);
}

TEST_F(CardMotionTest, APenaltyOfFiveEndsInASprayAndAJokerPenaltyShakesTheTable) {
	struct Row {
		const char* name;
		int count;
		Json cards;
		bool spray;
		bool shake;
	};
	const std::vector<Row> rows = {
		{"four cards", 4, {"2H", "2S"}, false, false},
		{"five cards", 5, {"2H", "3S"}, true, false},
		{"a joker", 5, {"JOK2"}, true, true},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		fresh_stage();
		const Json served = event(Events::PENALTY_SERVED, {{"player", 1}, {"count", row.count}, {"cards", row.cards}});
		auto done = start([d = director, served] { return pickup(d, served); });
		bool sprayed = false;
		bool shook = false;
		bool violet = false;
		while (!*done) {
			step(16);
			for (ParticleBurst* burst : stage->on_overlay<ParticleBurst>()) {
				sprayed = sprayed || burst->amount() == 50;
			}
			for (DrawCounter* counter : stage->on_overlay<DrawCounter>()) {
				violet = counter->tint() == QColor("#ba9bea");
			}
			shook = shook || stage->root->pos() != QPointF(0, 0);
		}
		EXPECT_EQ(sprayed, row.spray);
		EXPECT_EQ(shook, row.shake);
		EXPECT_EQ(violet, row.shake);
		step(300);
		EXPECT_EQ(stage->root->pos(), QPointF(0, 0));
	}
}

// The schedules of the Part's defaults, stretched by the speed: a deal of four seats of seven
// (27 x 0.04 + 0.3 = 1.38 s), a draw of one card (0.12 + 0.4 + 0.16 = 0.68 s) and a penalty stamp
// with its pending card's hold (0.64 + 0.08 s) at speed 1.
TEST_F(CardMotionTest, EveryMotionLastsItsScheduleTimesTheSpeed) {
	struct Row {
		const char* name;
		Json events;
		double seconds;
	};
	Json stamp = event(Events::PENALTY_STACKED, {{"stack_cards", {"2H"}}, {"stack_values", {2}}, {"added", 2},
	                                             {"total", 2}, {"target", 1}});
	const std::vector<Row> rows = {
		{"deal", Json::array({event(Events::CARDS_DEALT, {{"players", 4}, {"hand_size", 7}})}), 1.38},
		{"draw", Json::array({event(Events::CARDS_DRAWN, {{"player", 1}, {"count", 1}})}), 0.68},
		{"stamp", Json::array({stamp}), 0.72},
	};
	for (const Row& row : rows) {
		for (double speed : {0.6, 1.0, 1.4}) {
			SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(speed));
			fresh_stage();
			director->speed_scale = speed;
			auto done = play(row.events);
			const std::int64_t took = run_out(done);
			EXPECT_TRUE(*done);
			// A frame of slack for each wait the schedule chains (and the stamp's frame of layout).
			EXPECT_NEAR(static_cast<double>(took), row.seconds * speed * 1000.0, 3 * 16 + 1);
			step(3000);
		}
	}
}

TEST_F(CardMotionTest, AtSpeedZeroNothingFlies) {
	director->speed_scale = 0.0;
	const Json deal = event(Events::CARDS_DEALT, {{"players", 4}, {"hand_size", 7}});
	const Json play = event(Events::CARD_PLAYED, {{"player", 0}, {"cards", {"5H"}}});
	const Json draw = event(Events::CARDS_DRAWN, {{"player", 0}, {"count", 4}});
	auto done = start([d = director, deal, play, draw] { return deal_play_draw(d, deal, play, draw); });
	flush();
	EXPECT_TRUE(*done);
	EXPECT_EQ(stage->overlay_count(), 0);
	EXPECT_TRUE(stage->log.empty());
}

TEST_F(CardMotionTest, AHostsWildDealIsBoundedByTheTablesLimits) {
	auto done = play(Json::array({event(Events::CARDS_DEALT, {{"players", 100000}, {"hand_size", 1000000}})}));
	flush();
	// At most eight seats of 64 cards each take off.
	EXPECT_LE(stage->overlay_count(), 8 * 64);
	stage->attached = false;
	run_out(done, 30000);
	EXPECT_TRUE(*done);
}

// A table left mid-motion: every flight ends quietly, the batch resumes once and stops.
TEST_F(CardMotionTest, FlightsWhoseSceneGoesAwayEndQuietly) {
	struct Row {
		const char* name;
		Json events;
		int at_ms;
	};
	const std::vector<Row> rows = {
		{"deal", Json::array({event(Events::CARDS_DEALT, {{"players", 4}, {"hand_size", 7}})}), 300},
		{"chain", Json::array({event(Events::CARD_PLAYED, {{"player", 0}, {"cards", {"4H", "4S", "4D"}}})}), 420},
		{"pickup", Json::array({event(Events::PENALTY_SERVED, {{"player", 0}, {"count", 8}, {"cards", {"JOK1"}}})}),
		 500},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		fresh_stage(true);
		stage->arrivals = {{"2C", {200, 950}, 0.0}, {"KD", {260, 950}, 0.05}};
		auto done = play(row.events);
		step(row.at_ms);
		ASSERT_FALSE(*done);
		scene.reset();  // takes the stage's items, the flights among them
		EXPECT_FALSE(stage->is_attached());
		run_out(done, 5000);
		EXPECT_TRUE(*done);
		step(3000);
	}
}

TEST_F(CardMotionTest, AStageFreedMidBatchTakesTheDirectorAndEverythingOnTheOverlay) {
	auto done = play(Json::array({event(Events::CARD_PLAYED, {{"player", 0}, {"cards", {"4H", "4S", "4D"}}}),
	                              event(Events::CARDS_DRAWN, {{"player", 1}, {"count", 6}})}));
	step(400);
	stage.reset();
	EXPECT_FALSE(director);
	run_out(done, 5000);
	EXPECT_TRUE(*done);
	step(3000);
}

}  // namespace
}  // namespace kadi
