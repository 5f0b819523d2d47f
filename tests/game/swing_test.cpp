// The endless swing (the idle sway, the pending card's glow) driven straight from the animations'
// tick gives, at every tick, the very value the group of eased property tweens it stands for gives:
// one beat from the start to the high end, then down to the low end and up again without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QSequentialAnimationGroup>

#include "game/ui/kit_item.h"
#include "game/ui/motion.h"
#include "stepped_animation_driver.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::SteppedAnimationDriver;

// The swing as property tweens: the first from wherever the property stands.
QAbstractAnimation* tweened_swing(KitItem* target, double high, double low, int beat_ms) {
	const auto tween = [target, beat_ms](double to, const QVariant& from) {
		return motion::tween_fixed(target, "angle", to, beat_ms / 1000.0, QEasingCurve::InOutSine, from);
	};
	auto* swing = new QSequentialAnimationGroup(target);
	swing->addAnimation(tween(high, {}));
	auto* loop = new QSequentialAnimationGroup(swing);
	loop->addAnimation(tween(low, high));
	loop->addAnimation(tween(high, low));
	loop->setLoopCount(-1);
	swing->addAnimation(loop);
	return swing;
}

struct SwingCase {
	const char* name;
	double from;
	double high;
	double low;
	int beat_ms;
	// The ticks' lengths, repeated until `span_ms` has passed.
	std::vector<int> steps;
	int span_ms;
};

const SwingCase SWING_CASES[] = {
    // A card's sway about its rest turn, at 60 frames a second over many beats.
    {"Sway", 0.02, 0.135, 0.065, 417, {16}, 6000},
    // The glow's rest-to-peak beat, with ticks that land on the beats' ends and jump whole beats.
    {"Glow", 0.0, 1.0, 0.0, 700, {700, 350, 16, 1400, 1, 699, 2100, 17}, 20000},
    // Uneven ticks, a swing that starts at its high end, and the shortest beat there is.
    {"StartsHigh", -0.04, -0.04, -0.09, 380, {3, 16, 33, 7, 380, 16}, 5000},
    {"ShortestBeat", 0.5, 0.6, 0.4, 1, {1, 2, 1, 3, 16}, 300},
};

void PrintTo(const SwingCase& c, std::ostream* out) { *out << c.name; }

class SwingTest : public testing::TestWithParam<SwingCase> {
protected:
	void SetUp() override {
		kadi_test::application();
		SteppedAnimationDriver::instance();
	}
	static void tick(int ms) {
		QCoreApplication::sendPostedEvents();
		SteppedAnimationDriver::instance().step(ms);
	}
};

TEST_P(SwingTest, GivesTheTweensValueAtEveryTick) {
	const SwingCase& c = GetParam();
	auto tweened = std::make_unique<KitItem>();
	tweened->set_angle(c.from);
	std::vector<double> shown;
	auto holder = std::make_unique<QObject>();
	QPointer<motion::Swing> swing =
	    new motion::Swing(c.from, c.high, c.low, c.beat_ms, [&shown](double value) { shown.push_back(value); },
	                      holder.get());
	QPointer<QAbstractAnimation> reference = tweened_swing(tweened.get(), c.high, c.low, c.beat_ms);
	// Started in one turn, they join the same tick.
	reference->start();
	swing->start();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown.back(), c.from);
	int ticks = 0;
	double lowest = c.from;
	double highest = c.from;
	// The animations' own time, not the ticks', decides: the first tick of a fresh clock may come
	// before they join it.
	while (swing->currentTime() < c.span_ms && ticks < 4 * c.span_ms) {
		const std::size_t values_before = shown.size();
		const int time_before = swing->currentTime();
		tick(c.steps[static_cast<std::size_t>(ticks) % c.steps.size()]);
		++ticks;
		const int now = swing->currentTime();
		ASSERT_EQ(now, reference->currentTime()) << "tick " << ticks;
		// One value a tick that moves it.
		ASSERT_LE(shown.size(), values_before + 1) << "at " << now;
		ASSERT_GE(shown.size(), values_before + (now != time_before ? 1 : 0)) << "at " << now;
		ASSERT_EQ(shown.back(), tweened->angle()) << "at " << now << " ms";
		lowest = std::min(lowest, shown.back());
		highest = std::max(highest, shown.back());
	}
	EXPECT_EQ(swing->state(), QAbstractAnimation::Running) << "without end";
	// It swings the whole way between its ends.
	if (c.span_ms > 4 * c.beat_ms) {
		EXPECT_LE(lowest, c.low + (c.high - c.low) * 0.05);
		EXPECT_GE(highest, c.high - (c.high - c.low) * 0.05);
	}
	EXPECT_GE(lowest, std::min(c.low, c.from));
	EXPECT_LE(highest, std::max(c.high, c.from));
	swing->stop();
	reference->stop();
}

INSTANTIATE_TEST_SUITE_P(Motion, SwingTest, testing::ValuesIn(SWING_CASES),
                         [](const testing::TestParamInfo<SwingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadi
