#pragma once
// The monotonic clock and one-shot timers on the main loop.
//
// Everything asks the process-wide ClockSource for the time and for timers. The real source reads a
// steady clock (milliseconds since the program started) and runs its timers on QTimer, so they fire
// from the Qt main loop. Tests put a ManualClock in force: time stands still until the test advances
// it, and advancing fires the timers that fall due, in due order, with the clock reading each one's
// due time while its callback runs. All of it runs on the one main thread; nothing is locked.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace kadi {

// Names a scheduled timer; NO_TIMER is what a refused schedule returns.
using TimerId = std::uint64_t;
inline constexpr TimerId NO_TIMER = 0;

class ClockSource {
public:
	virtual ~ClockSource() = default;
	virtual std::int64_t now_ms() = 0;
	// Runs callback once, delay_ms from now (a negative delay counts as 0). NO_TIMER when the source
	// cannot run timers (the real source without a Qt application).
	virtual TimerId start_timer(std::int64_t delay_ms, std::function<void()> callback) = 0;
	// False when the timer is unknown, has fired or was cancelled already.
	virtual bool cancel_timer(TimerId id) = 0;
};

// The real source: steady-clock milliseconds since the program started, timers on QTimer owned by the
// Qt application object (they die with it, and none run without it).
class RealClock : public ClockSource {
public:
	RealClock();
	~RealClock() override;
	RealClock(const RealClock&) = delete;
	RealClock& operator=(const RealClock&) = delete;

	std::int64_t now_ms() override;
	TimerId start_timer(std::int64_t delay_ms, std::function<void()> callback) override;
	bool cancel_timer(TimerId id) override;

private:
	struct Entry;
	TimerId _next_id = 1;
	std::map<TimerId, std::unique_ptr<Entry>> _timers;
};

// A hand-driven source for tests. Time starts at 0 and moves only through advance.
class ManualClock : public ClockSource {
public:
	std::int64_t now_ms() override { return _now; }
	TimerId start_timer(std::int64_t delay_ms, std::function<void()> callback) override;
	bool cancel_timer(TimerId id) override;

	// Moves time forward by ms (negative counts as 0), firing every timer that falls due on the way,
	// including timers that those callbacks start within the same span.
	void advance(std::int64_t ms);
	// Timers scheduled and not yet fired or cancelled.
	std::size_t pending_timers() const { return _timers.size(); }

private:
	struct Timer {
		std::int64_t due = 0;
		std::function<void()> callback;
	};
	std::int64_t _now = 0;
	TimerId _next_id = 1;
	// Keyed by (due, id): equal due times fire in the order they were scheduled.
	std::map<std::pair<std::int64_t, TimerId>, Timer> _timers;
};

// The source in force: the one set by set_clock_source, else the real clock.
ClockSource& clock_source();
// Puts source in force (not owned; it must outlive its use); nullptr returns to the real clock.
void set_clock_source(ClockSource* source);

// Puts a source in force for the guard's lifetime and restores the previous one after.
class ScopedClockSource {
public:
	explicit ScopedClockSource(ClockSource& source);
	~ScopedClockSource();
	ScopedClockSource(const ScopedClockSource&) = delete;
	ScopedClockSource& operator=(const ScopedClockSource&) = delete;

private:
	ClockSource* _previous;
};

// Shorthands through the source in force.
std::int64_t monotonic_ms();
TimerId call_later(std::int64_t delay_ms, std::function<void()> callback);
bool cancel_timer(TimerId id);

}  // namespace kadi
