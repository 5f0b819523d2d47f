#include "game/ui/motion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QRandomGenerator>

#include "meta/settings.h"

namespace kadi::motion {

double speed() { return SettingsStore::anim_speed(); }

bool is_on() { return speed() > 0.0; }

int scaled_ms(double seconds) {
	const double ms = seconds * 1000.0 * std::max(0.0, speed());
	return std::max(1, static_cast<int>(std::lround(ms)));
}

namespace {

QPropertyAnimation* make(QObject* target, const char* property, const QVariant& to, int ms, QEasingCurve::Type easing,
                         const QVariant& from) {
	auto* anim = new QPropertyAnimation(target, property, target);
	anim->setDuration(std::max(1, ms));
	anim->setEndValue(to);
	if (from.isValid()) {
		anim->setStartValue(from);
	}
	anim->setEasingCurve(easing);
	return anim;
}

}  // namespace

QPropertyAnimation* tween(QObject* target, const char* property, const QVariant& to, double seconds,
                          QEasingCurve::Type easing, const QVariant& from) {
	return make(target, property, to, scaled_ms(seconds), easing, from);
}

QPropertyAnimation* tween_fixed(QObject* target, const char* property, const QVariant& to, double seconds,
                                QEasingCurve::Type easing, const QVariant& from) {
	return make(target, property, to, static_cast<int>(std::lround(seconds * 1000.0)), easing, from);
}

void stop(QPointer<QAbstractAnimation>& slot) {
	if (QAbstractAnimation* anim = slot.data()) {
		slot.clear();
		anim->stop();
		anim->deleteLater();
	}
}

void run(QPointer<QAbstractAnimation>& slot, QAbstractAnimation* anim) {
	slot = anim;
	anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool AnimationEnd::await_ready() const {
	if (_anim.isNull()) {
		return true;
	}
	return _anim->state() == QAbstractAnimation::Stopped;
}

void AnimationEnd::await_suspend(std::coroutine_handle<> handle) {
	_handle = handle;
	QAbstractAnimation* anim = _anim.data();
	_endless = anim->totalDuration() < 0;
	_life = std::make_shared<int>(0);
	// Gone first: a deletion ends the wait whatever else it emits on the way.
	_on_destroyed = QObject::connect(anim, &QObject::destroyed, [this] { _resume(false); });
	// Qt emits "finished" right after the state change of a stop at the end (and of any stop of an
	// endless animation); it never emits it from the destructor.
	_on_finished = QObject::connect(anim, &QAbstractAnimation::finished, [this] { _resume(!_endless); });
	// The state change may come from the base destructor: nothing of the animation is read here.
	_on_state = QObject::connect(anim, &QAbstractAnimation::stateChanged,
	                             [this](QAbstractAnimation::State now, QAbstractAnimation::State) {
		                             if (now == QAbstractAnimation::Stopped) {
			                             _settle_later();
		                             }
	                             });
}

void AnimationEnd::_settle_later() {
	// "finished" or "destroyed", when they come, come before the loop turns; otherwise it was
	// stopped short of its end.
	QCoreApplication* app = QCoreApplication::instance();
	if (app == nullptr) {
		_resume(false);
		return;
	}
	const std::weak_ptr<int> life = _life;
	QMetaObject::invokeMethod(
		app,
		[this, life] {
			if (!life.expired()) {
				_resume(false);
			}
		},
		Qt::QueuedConnection);
}

void AnimationEnd::_disconnect() {
	QObject::disconnect(_on_finished);
	QObject::disconnect(_on_state);
	QObject::disconnect(_on_destroyed);
	_life.reset();
}

void AnimationEnd::_resume(bool finished) {
	if (!_handle) {
		return;
	}
	_disconnect();
	_finished = finished;
	auto handle = std::exchange(_handle, nullptr);
	// The awaiter may be gone once the coroutine runs on: nothing of it is touched after this.
	handle.resume();
}

bool Delay::await_suspend(std::coroutine_handle<> handle) {
	const TimerId id = call_later(std::max<std::int64_t>(0, _ms), [handle] { handle.resume(); });
	// No timers can run (no application): go on at once rather than hang.
	return id != NO_TIMER;
}

namespace {

// An endless animation that runs the callbacks waiting for the next tick. One for the program,
// owned by the application and never deleted while it runs, so a callback may free anything else.
class Ticker final : public QAbstractAnimation {
public:
	explicit Ticker(QObject* parent) : QAbstractAnimation(parent) {}
	int duration() const override { return -1; }

	TimerId add(std::function<void()> callback) {
		const TimerId id = _next_id++;
		_waiting.emplace(id, Waiting{_ticks, std::move(callback)});
		if (state() != QAbstractAnimation::Running) {
			// Starting sets the current time once, right away: that is no tick.
			_starting = true;
			start();
			_starting = false;
		}
		return id;
	}
	bool cancel(TimerId id) { return _waiting.erase(id) > 0; }

protected:
	void updateCurrentTime(int) override {
		if (_starting) {
			return;
		}
		++_ticks;
		// Ids grow with the tick they were given in, so those due come first; one given during
		// this tick waits for the next.
		while (!_waiting.empty() && _waiting.begin()->second.given < _ticks) {
			std::function<void()> callback = std::move(_waiting.begin()->second.callback);
			_waiting.erase(_waiting.begin());
			callback();
		}
		// Nothing waits: the tick need not run for this (the animations' timer stops when none runs).
		if (_waiting.empty()) {
			stop();
		}
	}

private:
	struct Waiting {
		std::uint64_t given = 0;
		std::function<void()> callback;
	};
	std::map<TimerId, Waiting> _waiting;
	std::uint64_t _ticks = 0;
	TimerId _next_id = 1;
	bool _starting = false;
};

Ticker* ticker() {
	static QPointer<Ticker> one;
	if (one.isNull()) {
		QCoreApplication* app = QCoreApplication::instance();
		if (app == nullptr) {
			return nullptr;
		}
		one = new Ticker(app);
	}
	return one.data();
}

// Callbacks waiting on a clock other than the real one, by the id given out for them.
std::map<TimerId, TimerId>& clock_ticks() {
	static std::map<TimerId, TimerId> ticks;
	return ticks;
}

// Ids given out on another clock, far from the ticker's own.
TimerId g_next_clock_tick = TimerId{1} << 62;

}  // namespace

TimerId on_next_tick(std::function<void()> callback) {
	if (!callback) {
		return NO_TIMER;
	}
	if (dynamic_cast<RealClock*>(&clock_source()) == nullptr) {
		const TimerId id = g_next_clock_tick++;
		const TimerId timer = call_later(FRAME_MS, [id, callback = std::move(callback)] {
			clock_ticks().erase(id);
			callback();
		});
		if (timer == NO_TIMER) {
			return NO_TIMER;
		}
		clock_ticks()[id] = timer;
		return id;
	}
	Ticker* tick = ticker();
	return tick != nullptr ? tick->add(std::move(callback)) : NO_TIMER;
}

bool cancel_tick(TimerId id) {
	if (auto it = clock_ticks().find(id); it != clock_ticks().end()) {
		const TimerId timer = it->second;
		clock_ticks().erase(it);
		return cancel_timer(timer);
	}
	Ticker* tick = ticker();
	return tick != nullptr && tick->cancel(id);
}

Swing::Swing(double from, double high, double low, int beat_ms, std::function<void(double)> show, QObject* parent)
    : QAbstractAnimation(parent), _from(from), _high(high), _low(low), _beat_ms(std::max(1, beat_ms)),
      _show(std::move(show)) {}

double Swing::value_at(int ms) const {
	// As the group would: each beat's own time from its start, the value start + (end - start) *
	// eased progress, so every tick lands on the same value.
	const auto tween = [this](double start, double end, int local) {
		return start + (end - start) * _curve.valueForProgress(static_cast<double>(local) / _beat_ms);
	};
	if (ms < _beat_ms) {
		return tween(_from, _high, std::max(0, ms));
	}
	const int local = (ms - _beat_ms) % (2 * _beat_ms);
	return local < _beat_ms ? tween(_high, _low, local) : tween(_low, _high, local - _beat_ms);
}

void Swing::updateCurrentTime(int ms) {
	if (_show) {
		_show(value_at(ms));
	}
}

double cosmetic(double lo, double hi) { return lo + (hi - lo) * QRandomGenerator::global()->generateDouble(); }

bool cosmetic_coin() { return QRandomGenerator::global()->bounded(2) == 1; }

namespace {
HapticPlayer& haptic_player() {
	static HapticPlayer player;
	return player;
}
}  // namespace

void set_haptic_player(HapticPlayer player) { haptic_player() = std::move(player); }

void play_haptic(std::string_view pattern) {
	if (haptic_player()) {
		haptic_player()(pattern);
	}
}

}  // namespace kadi::motion
