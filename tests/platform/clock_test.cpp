/*
 * Exercises a clock moved by hand, the process-wide clock source with its shorthands, and the real
 * clock on a Qt event loop. The manual tests start timers, advance the clock and check which
 * callbacks ran, some also noting the time read inside the callback, so nothing there waits for
 * real time. The real clock depends on application state: one test needs no QCoreApplication to
 * exist, the other builds one on its stack and runs a loop until a callback quits it.
 */
#include "platform/clock.h"

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace kadi {
namespace {

struct Fired {
	std::string name;
	std::int64_t at;
};

TEST(ManualClock, StandsStillUntilAdvancedAndNeverGoesBack) {
	ManualClock clock;
	EXPECT_EQ(clock.now_ms(), 0);
	clock.advance(250);
	EXPECT_EQ(clock.now_ms(), 250);
	clock.advance(-100);
	EXPECT_EQ(clock.now_ms(), 250);
	clock.advance(0);
	EXPECT_EQ(clock.now_ms(), 250);
}

TEST(ManualClock, FiresDueTimersInDueOrderReadingTheirDueTime) {
	ManualClock clock;
	std::vector<Fired> fired;
	auto note = [&](std::string name) {
		// The name is captured by value because the parameter of note is gone by the time the
		// timer fires.
		return [&fired, &clock, name] { fired.push_back({name, clock.now_ms()}); };
	};
	clock.start_timer(30, note("a"));
	clock.start_timer(10, note("b"));
	clock.start_timer(10, note("c"));  // same due time as b, scheduled later: fires after b
	clock.start_timer(-5, note("d"));  // a negative delay counts as 0
	EXPECT_EQ(clock.pending_timers(), 4u);

	// Only d is due by 5, and it must read 0, its own due time, not the 5 the clock is heading
	// for.
	clock.advance(5);
	ASSERT_EQ(fired.size(), 1u);
	EXPECT_EQ(fired[0].name, "d");
	EXPECT_EQ(fired[0].at, 0);

	clock.advance(25);  // now 30: b and c at 10, then a at 30
	ASSERT_EQ(fired.size(), 4u);
	EXPECT_EQ(fired[1].name, "b");
	EXPECT_EQ(fired[1].at, 10);
	EXPECT_EQ(fired[2].name, "c");
	EXPECT_EQ(fired[2].at, 10);
	EXPECT_EQ(fired[3].name, "a");
	EXPECT_EQ(fired[3].at, 30);
	EXPECT_EQ(clock.now_ms(), 30);
	EXPECT_EQ(clock.pending_timers(), 0u);
}

TEST(ManualClock, TimersStartedByCallbacksFireWithinTheSameSpanOnlyWhenDue) {
	ManualClock clock;
	std::vector<Fired> fired;
	clock.start_timer(10, [&] {
		fired.push_back({"first", clock.now_ms()});
		// Delays count from the time read inside the callback: 10 + 20 = 30 lies within the
		// advance to 100, 10 + 200 = 210 does not.
		clock.start_timer(20, [&] { fired.push_back({"inner", clock.now_ms()}); });   // due 30
		clock.start_timer(200, [&] { fired.push_back({"late", clock.now_ms()}); });   // due 210
	});
	clock.advance(100);
	ASSERT_EQ(fired.size(), 2u);
	EXPECT_EQ(fired[1].name, "inner");
	EXPECT_EQ(fired[1].at, 30);
	EXPECT_EQ(clock.now_ms(), 100);
	EXPECT_EQ(clock.pending_timers(), 1u);
	// 100 + 110 lands exactly on 210, so a timer due at the very end of the span fires too.
	clock.advance(110);
	ASSERT_EQ(fired.size(), 3u);
	EXPECT_EQ(fired[2].at, 210);
}

TEST(ManualClock, CancelledTimersNeverFire) {
	ManualClock clock;
	int fired = 0;
	const TimerId kept = clock.start_timer(10, [&] { ++fired; });
	// Each callback adds a different amount, so a final total of 1 proves that only the kept timer
	// ran.
	const TimerId dropped = clock.start_timer(20, [&] { fired += 100; });
	// A callback may cancel a timer that is due in the same span.
	TimerId victim = NO_TIMER;
	// Captured by reference, since victim gets its id only on the next statement; at 5 the id is
	// set and the timer due at 15 is still pending.
	clock.start_timer(5, [&] { EXPECT_TRUE(clock.cancel_timer(victim)); });
	victim = clock.start_timer(15, [&] { fired += 1000; });

	EXPECT_TRUE(clock.cancel_timer(dropped));
	EXPECT_FALSE(clock.cancel_timer(dropped));  // already cancelled
	EXPECT_FALSE(clock.cancel_timer(9999));     // never scheduled
	clock.advance(50);
	EXPECT_EQ(fired, 1);
	EXPECT_FALSE(clock.cancel_timer(kept));  // already fired
}

TEST(ManualClock, AdvancingFromACallbackNeverMovesTimeBackwards) {
	ManualClock clock;
	// The inner call goes from 10 to 510; the outer one, aiming at 20, must not set the clock
	// back.
	clock.start_timer(10, [&] { clock.advance(500); });  // now 510 inside
	clock.advance(20);
	EXPECT_EQ(clock.now_ms(), 510);
}

TEST(ManualClock, AnEmptyCallbackIsRefused) {
	ManualClock clock;
	EXPECT_EQ(clock.start_timer(10, {}), NO_TIMER);
	EXPECT_EQ(clock.pending_timers(), 0u);
}

TEST(ClockSource, ScopedSourceRoutesTheShorthandsAndRestoresTheRealClock) {
	ClockSource* real = &clock_source();
	{
		ManualClock clock;
		// Declared after the clock so that it is destroyed first, while the clock it routes to
		// still exists.
		ScopedClockSource scope(clock);
		EXPECT_EQ(&clock_source(), &clock);
		int fired = 0;
		const TimerId id = call_later(40, [&] { ++fired; });
		EXPECT_NE(id, NO_TIMER);
		clock.advance(39);
		EXPECT_EQ(fired, 0);
		EXPECT_EQ(monotonic_ms(), 39);
		clock.advance(1);
		EXPECT_EQ(fired, 1);
		EXPECT_FALSE(cancel_timer(id));
	}
	EXPECT_EQ(&clock_source(), real);
}

TEST(RealClock, RunsNoTimersWithoutAnApplication) {
	// Holds in any test order, because the application in the next test is a local that is gone
	// when that test ends.
	ASSERT_EQ(QCoreApplication::instance(), nullptr);
	RealClock clock;
	EXPECT_EQ(clock.start_timer(0, [] {}), NO_TIMER);
}

TEST(RealClock, IsMonotonicAndFiresOnTheMainLoop) {
	int argc = 1;
	// QCoreApplication refers to argc and argv for its whole life, so they are declared before it
	// and outlive it.
	char name[] = "clock_test";
	char* argv[] = {name, nullptr};
	QCoreApplication app(argc, argv);
	RealClock clock;

	const std::int64_t before = clock.now_ms();
	EXPECT_GE(before, 0);

	QEventLoop loop;
	std::vector<std::string> fired;
	const TimerId cancelled = clock.start_timer(0, [&] { fired.push_back("cancelled"); });
	ASSERT_NE(cancelled, NO_TIMER);
	EXPECT_TRUE(clock.cancel_timer(cancelled));
	EXPECT_FALSE(clock.cancel_timer(cancelled));
	// This callback is what ends loop.exec(); if it did not fire, the test would hang.
	const TimerId last = clock.start_timer(0, [&] {
		fired.push_back("last");
		loop.quit();
	});
	ASSERT_NE(last, NO_TIMER);
	loop.exec();
	EXPECT_EQ(fired, std::vector<std::string>{"last"});
	EXPECT_FALSE(clock.cancel_timer(last));  // fired already
	EXPECT_GE(clock.now_ms(), before);
}

}  // namespace
}  // namespace kadi
