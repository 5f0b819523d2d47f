// A screen's per-frame work on the animations' own tick: it runs when the animations move, once per
// tick, and on a test clock as a frame timer would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariantAnimation>

#include <vector>

#include "game/ui/motion.h"
#include "platform/clock.h"
#include "stepped_animation_driver.h"
#include "ui_fixture.h"

namespace {

using kadi::NO_TIMER;
using kadi::TimerId;
using kadi_test::SteppedAnimationDriver;
namespace motion = kadi::motion;

class FrameTickTest : public testing::Test {
protected:
	void SetUp() override {
		kadi_test::application();
		SteppedAnimationDriver::instance();
	}
	// One tick of the animations' clock, after the loop has let anything started join it.
	static void tick() {
		QCoreApplication::sendPostedEvents();
		SteppedAnimationDriver::instance().step(motion::FRAME_MS);
	}
};

TEST_F(FrameTickTest, RunsOnTheAnimationsTickOnceAndAFrameAfterItWasGivenThere) {
	// A tween running beside it: the frame's work sees it already moved by the same tick.
	QVariantAnimation tween;
	tween.setStartValue(0.0);
	tween.setEndValue(1.0);
	tween.setDuration(10'000);
	tween.start();
	std::vector<int> seen;
	int runs = 0;
	const auto frame = [&](auto& self) -> void {
		++runs;
		seen.push_back(tween.currentTime());
		if (runs < 3) {
			ASSERT_NE(motion::on_next_tick([&] { self(self); }), NO_TIMER);
		}
	};
	ASSERT_NE(motion::on_next_tick([&] { frame(frame); }), NO_TIMER);
	// The loop turning without a tick runs nothing.
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents();
	EXPECT_EQ(runs, 0);
	for (int expected = 1; expected <= 3; ++expected) {
		tick();
		// One run per tick: what a run gives waits for the next tick, not this one.
		EXPECT_EQ(runs, expected);
	}
	tick();
	EXPECT_EQ(runs, 3);
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_LT(seen[0], seen[1]);
	EXPECT_LT(seen[1], seen[2]);
	tween.stop();
}

TEST_F(FrameTickTest, ACancelledOneNeverRunsAndTheOthersStillDo) {
	int first = 0;
	int second = 0;
	const TimerId cancelled = motion::on_next_tick([&] { ++first; });
	ASSERT_NE(motion::on_next_tick([&] { ++second; }), NO_TIMER);
	EXPECT_TRUE(motion::cancel_tick(cancelled));
	EXPECT_FALSE(motion::cancel_tick(cancelled));
	tick();
	tick();
	EXPECT_EQ(first, 0);
	EXPECT_EQ(second, 1);
	// Nothing waits: ticks run nothing, and a later one is run again.
	tick();
	ASSERT_NE(motion::on_next_tick([&] { ++second; }), NO_TIMER);
	tick();
	EXPECT_EQ(second, 2);
	EXPECT_FALSE(motion::on_next_tick({}) != NO_TIMER);
}

TEST_F(FrameTickTest, OnATestClockItRunsAFrameOnThatClock) {
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force(clock);
	int runs = 0;
	ASSERT_NE(motion::on_next_tick([&] { ++runs; }), NO_TIMER);
	const TimerId cancelled = motion::on_next_tick([&] { runs += 100; });
	// The animations' ticks do not run it: that clock stands still.
	tick();
	EXPECT_EQ(runs, 0);
	clock.advance(motion::FRAME_MS - 1);
	EXPECT_EQ(runs, 0);
	EXPECT_TRUE(motion::cancel_tick(cancelled));
	clock.advance(1);
	EXPECT_EQ(runs, 1);
	EXPECT_EQ(clock.pending_timers(), 0u);
	EXPECT_FALSE(motion::cancel_tick(cancelled));
}

}  // namespace
