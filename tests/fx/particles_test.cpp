// Particle bursts: what each maker sets, how a burst releases and expires its particles on the
// animation clock, and the budget that keeps a storm of bursts within its particles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fx/particles.h"
#include "game/ui_fixture.h"

namespace kadi {
namespace {

using Burst = ParticleBurst;

// Adds nothing to the base fixture; the tests below use its scene, step(), set_speed() and
// render(). The budget tests further down are plain TESTs, since ParticleBudget needs no scene.
class ParticlesTest : public kadi_test::UiTest {};

// One maker and what its burst must report. `make` is a function, so the burst is built inside the
// loop, under the trace that names its row.
struct MakerRow {
	std::string name;
	std::function<std::unique_ptr<Burst>()> make;
	int amount;
	double lifetime;
	double explosiveness;
	Burst::Texture texture;
};

TEST_F(ParticlesTest, EachMakerGivesItsAmountLifetimeAndTexture) {
	const QColor gold("#f5c518");
	const std::vector<MakerRow> rows = {
		{"confetti", [] { return Particles::confetti(720); }, 160, 2.6, 0.9, Burst::Texture::PAPER},
		{"cannon", [] { return Particles::confetti_cannon(true); }, 70, 2.6, 0.9, Burst::Texture::PAPER},
		{"penalty", [] { return Particles::penalty(5); }, 50, 1.1, 0.9, Burst::Texture::DOT},
		{"sparkle", [&] { return Particles::sparkle(gold); }, 40, 0.9, 0.9, Burst::Texture::DOT},
		{"stars", [&] { return Particles::stars(gold); }, 36, 0.75, 0.9, Burst::Texture::DOT},
		{"contact", [&] { return Particles::contact(gold); }, 16, 0.42, 0.9, Burst::Texture::DOT},
		{"puff", [] { return Particles::puff(); }, 12, 0.36, 0.9, Burst::Texture::DOT},
		{"foil", [] { return Particles::foil(); }, 26, 0.8, 0.6, Burst::Texture::DOT},
		{"streak", [] { return Particles::streak(1); }, 14, 0.34, 0.9, Burst::Texture::STREAK},
		{"swirl", [] { return Particles::swirl(1); }, 22, 0.7, 0.9, Burst::Texture::DOT},
		{"ash", [] { return Particles::ash(); }, 30, 1.5, 0.5, Burst::Texture::DOT},
	};
	for (const MakerRow& row : rows) {
		SCOPED_TRACE(row.name);
		// Owned here and never put in the scene, so it is freed at the end of each pass.
		auto burst = row.make();
		EXPECT_EQ(burst->amount(), row.amount);
		EXPECT_DOUBLE_EQ(burst->lifetime(), row.lifetime);
		EXPECT_DOUBLE_EQ(burst->config().explosiveness, row.explosiveness);
		EXPECT_EQ(burst->config().texture, row.texture);
		// Made, not fired.
		EXPECT_FALSE(burst->is_emitting());
		EXPECT_EQ(burst->alive_count(), 0);
	}
}

// Ten particles for each unit of strength, held between 30 and 120: 3.5 gives 35, 2 would give 20
// and is raised to 30, 20 would give 200 and is cut to 120.
TEST_F(ParticlesTest, PenaltySprayGrowsWithStrengthWithinItsBounds) {
	const std::vector<std::pair<double, int>> rows = {{0, 30}, {2, 30}, {3.5, 35}, {10, 100}, {20, 120}, {108, 120}};
	for (auto [strength, amount] : rows) {
		EXPECT_EQ(Particles::penalty(strength)->amount(), amount) << "strength " << strength;
	}
}

TEST_F(ParticlesTest, ConfettiSpansTheTableButNeverLessThan200) {
	// half_extents reaches from the centre to one side, so it is doubled to compare with the
	// table's width: a 120 wide table still gets 200.
	EXPECT_DOUBLE_EQ(Particles::confetti(120)->config().half_extents.width() * 2, 200.0);
	EXPECT_DOUBLE_EQ(Particles::confetti(720)->config().half_extents.width() * 2, 720.0);
}

TEST_F(ParticlesTest, HeadingTurnsStreaksAndSwirls) {
	auto left = Particles::streak(-1);
	EXPECT_EQ(left->config().direction, QPointF(-1, 0));
	EXPECT_TRUE(left->config().fixed_angle);
	EXPECT_DOUBLE_EQ(left->config().angle, 180.0);
	// A heading of 0 counts as rightward, so a streak has a direction even without one being
	// given.
	auto right = Particles::streak(0);
	EXPECT_EQ(right->config().direction, QPointF(1, 0));
	EXPECT_DOUBLE_EQ(right->config().angle, 0.0);
	// Checking the upper end of a left swirl and the lower end of a right one keeps the whole
	// orbit range on one side of zero, so no particle circles the wrong way.
	EXPECT_LT(Particles::swirl(-1)->config().orbit.hi, 0.0);
	EXPECT_GT(Particles::swirl(1)->config().orbit.lo, 0.0);
}

TEST_F(ParticlesTest, AStreakHeadingLeftFliesLeft) {
	auto owned = Particles::streak(-1);
	// addItem hands the burst to the scene, so the unique_ptr has to let go first or it would be
	// freed twice. The delete at the end is fine, as an item leaves its scene when destroyed.
	Burst* burst = owned.release();
	scene->addItem(burst);
	burst->setPos(360, 500);
	burst->start();
	step(160);
	// Its particles have travelled some 60 px from the origin, all to the left.
	const QRectF box = burst->mapRectToScene(burst->boundingRect());
	EXPECT_LT(box.right(), 360.0);
	EXPECT_LT(box.center().x(), 330.0);
	delete burst;
}

TEST_F(ParticlesTest, ReleasesItsExplosiveShareAtOnceAndExpiresOnRealTime) {
	// The speed setting does not stretch particle lifetimes.
	set_speed(1.4);
	auto owned = Particles::ash();  // 30 particles, half at once, 1.5 s each
	Burst* burst = owned.release();
	scene->addItem(burst);
	burst->start();
	EXPECT_TRUE(burst->is_emitting());
	// Explosiveness 0.5 of 30 particles: 15 come out inside start() itself, before the clock has
	// moved.
	EXPECT_EQ(burst->alive_count(), 15);
	step(800);  // the rest come out over the first 0.75 s
	EXPECT_EQ(burst->alive_count(), 30);
	step(720);  // the first half has lived its 1.5 s
	EXPECT_EQ(burst->alive_count(), 15);
	// Now at 2320 ms. The last particles came out by about 750 ms and so ended by about 2250 ms,
	// which leaves the burst empty and no longer emitting.
	step(800);
	EXPECT_EQ(burst->alive_count(), 0);
	EXPECT_FALSE(burst->is_emitting());
	EXPECT_TRUE(burst->boundingRect().isEmpty());
	delete burst;
}

TEST_F(ParticlesTest, ABurstIsDrawnWhereItsParticlesAre) {
	auto owned = Particles::stars(QColor("#f5c518"));
	Burst* burst = owned.release();
	scene->addItem(burst);
	burst->setPos(200, 300);
	burst->start();
	// Early in the 0.75 s the stars live, so they are still near the origin and not yet expired.
	step(48);
	const QImage image = render();
	int lit = 0;
	// Counts drawn pixels in the 200 by 200 square centred on the burst's position, (200, 300).
	for (int y = 200; y < 400; ++y) {
		for (int x = 100; x < 300; ++x) {
			lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
		}
	}
	EXPECT_GT(lit, 50);
	// Nothing far away.
	EXPECT_EQ(qAlpha(image.pixel(600, 900)), 0);
	delete burst;
}

TEST_F(ParticlesTest, ABurstFreedWhileEmittingOrWithItsSceneEndsQuietly) {
	auto a = Particles::confetti(720).release();
	auto b = Particles::penalty(12).release();
	scene->addItem(a);
	scene->addItem(b);
	a->start();
	b->start();
	step(100);
	delete a;
	step(100);
	scene.reset();  // takes b with it
	// Runs past both lifetimes, 2.6 s and 1.1 s, so a clock callback still tied to either freed
	// burst would run here.
	step(3000);
	SUCCEED();
}

TEST_F(ParticlesTest, EnabledFollowsTheSpeedSetting) {
	set_speed(1.0);
	EXPECT_TRUE(Particles::enabled());
	set_speed(0.0);
	EXPECT_FALSE(Particles::enabled());
	set_speed(-1.0);
	EXPECT_FALSE(Particles::enabled());
}

// The budget is 260. With 250 loaded, 40 more do not fit; half is 20, the room is 10, so 10 are
// admitted. With 256 loaded, half of 6 would be 3, but a cut burst keeps at least four. With 258
// loaded there is room for two, fewer than four, so nothing is admitted.
TEST(ParticleBudget, HalvesOnceThenCutsToTheRoomLeft) {
	struct Row {
		const char* name;
		int load;
		int amount;
		int admitted;
	};
	const std::vector<Row> rows = {
		{"fits whole", 0, 160, 160},
		{"fits exactly", 100, 160, 160},
		{"halved and fits", 230, 40, 20},
		{"halved, then cut to the room", 250, 40, 10},
		{"small burst over the budget keeps four", 256, 6, 4},
		{"no room for four", 258, 6, 0},
		{"a tiny burst may be as small as it asked", 257, 3, 3},
		{"full", 260, 12, 0},
		{"nothing asked", 10, 0, 0},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		ParticleBudget budget;
		if (row.load > 0) {
			// Fills the budget through admit() itself; an empty budget takes loads up to 260
			// whole.
			ASSERT_EQ(budget.admit(row.load), row.load);
		}
		EXPECT_EQ(budget.admit(row.amount), row.admitted);
		EXPECT_EQ(budget.load(), row.load + row.admitted);
	}
}

TEST(ParticleBudget, NeverPassesItsBudgetUnderAStorm) {
	ParticleBudget budget;
	std::vector<int> fired;
	const int sizes[] = {160, 70, 70, 120, 36, 40, 16, 12, 26, 14, 22, 30, 5, 3};
	for (int round = 0; round < 200; ++round) {
		const int asked = sizes[round % std::size(sizes)];
		const int got = budget.admit(asked);
		EXPECT_LE(budget.load(), ParticleBudget::BUDGET);
		EXPECT_LE(got, asked);
		if (got > 0) {
			// Keeps the admitted count, not the asked one, because that is what has to be given
			// back when the burst ends.
			fired.push_back(got);
		}
		// Every third burst ends meanwhile.
		if (round % 3 == 2 && !fired.empty()) {
			budget.release(fired.front());
			fired.erase(fired.begin());
		}
	}
	// More than can ever be loaded: release() stops at zero instead of going negative.
	budget.release(100000);
	EXPECT_EQ(budget.load(), 0);
}

}  // namespace
}  // namespace kadi
