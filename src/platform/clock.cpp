#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace kadi {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken while the program loads, so the real clock counts from (about) its start.
const SteadyClock::time_point PROGRAM_START = SteadyClock::now();

ClockSource* g_source = nullptr;

RealClock& real_clock() {
	// Never destroyed: waits still pending when the program ends (a sheet's entrance, a reply)
	// stay reachable through it instead of being orphaned by a destructor that runs after the
	// application and its timers are gone.
	static RealClock* clock = new RealClock;
	return *clock;
}

// QTimer takes an int interval; longer waits are clamped (about 24 days).
int timer_interval(std::int64_t delay_ms) {
	return static_cast<int>(std::clamp<std::int64_t>(delay_ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

struct RealClock::Entry {
	QPointer<QTimer> timer;
	std::function<void()> callback;
};

RealClock::RealClock() = default;

RealClock::~RealClock() {
	for (auto& [id, entry] : _timers) {
		if (entry->timer) {
			entry->timer->stop();
		}
	}
}

std::int64_t RealClock::now_ms() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - PROGRAM_START).count();
}

TimerId RealClock::start_timer(std::int64_t delay_ms, std::function<void()> callback) {
	QCoreApplication* app = QCoreApplication::instance();
	if (app == nullptr || !callback) {
		return NO_TIMER;
	}
	const TimerId id = _next_id++;
	// The application owns the timer, so timers left at shutdown go with it.
	auto* timer = new QTimer(app);
	timer->setSingleShot(true);
	auto entry = std::make_unique<Entry>();
	entry->timer = timer;
	entry->callback = std::move(callback);
	_timers.emplace(id, std::move(entry));
	QObject::connect(timer, &QTimer::timeout, timer, [this, id] {
		auto it = _timers.find(id);
		if (it == _timers.end()) {
			return;
		}
		// Forget the timer before the callback runs: the callback may start or cancel timers.
		std::function<void()> callback = std::move(it->second->callback);
		if (it->second->timer) {
			it->second->timer->deleteLater();
		}
		_timers.erase(it);
		callback();
	});
	timer->start(timer_interval(delay_ms));
	return id;
}

bool RealClock::cancel_timer(TimerId id) {
	auto it = _timers.find(id);
	if (it == _timers.end()) {
		return false;
	}
	const bool alive = !it->second->timer.isNull();
	if (alive) {
		it->second->timer->stop();
		it->second->timer->deleteLater();
	}
	_timers.erase(it);
	return alive;
}

TimerId ManualClock::start_timer(std::int64_t delay_ms, std::function<void()> callback) {
	if (!callback) {
		return NO_TIMER;
	}
	const TimerId id = _next_id++;
	const std::int64_t delay = std::max<std::int64_t>(delay_ms, 0);
	// Saturate rather than overflow for absurd delays.
	const std::int64_t due = delay > std::numeric_limits<std::int64_t>::max() - _now
		                         ? std::numeric_limits<std::int64_t>::max()
		                         : _now + delay;
	_timers.emplace(std::make_pair(due, id), Timer{due, std::move(callback)});
	return id;
}

bool ManualClock::cancel_timer(TimerId id) {
	for (auto it = _timers.begin(); it != _timers.end(); ++it) {
		if (it->first.second == id) {
			_timers.erase(it);
			return true;
		}
	}
	return false;
}

void ManualClock::advance(std::int64_t ms) {
	const std::int64_t step = std::max<std::int64_t>(ms, 0);
	const std::int64_t target = step > std::numeric_limits<std::int64_t>::max() - _now
		                            ? std::numeric_limits<std::int64_t>::max()
		                            : _now + step;
	while (!_timers.empty() && _timers.begin()->first.first <= target) {
		auto it = _timers.begin();
		std::function<void()> callback = std::move(it->second.callback);
		// A callback that advanced the clock itself may have moved past this due time already.
		_now = std::max(_now, it->second.due);
		_timers.erase(it);
		callback();
	}
	_now = std::max(_now, target);
}

ClockSource& clock_source() {
	return g_source != nullptr ? *g_source : real_clock();
}

void set_clock_source(ClockSource* source) {
	g_source = source;
}

ScopedClockSource::ScopedClockSource(ClockSource& source) : _previous(g_source) {
	g_source = &source;
}

ScopedClockSource::~ScopedClockSource() {
	g_source = _previous;
}

std::int64_t monotonic_ms() {
	return clock_source().now_ms();
}

TimerId call_later(std::int64_t delay_ms, std::function<void()> callback) {
	return clock_source().start_timer(delay_ms, std::move(callback));
}

bool cancel_timer(TimerId id) {
	return clock_source().cancel_timer(id);
}

}  // namespace kadi
