#pragma once
// Motion helpers shared by every widget: the animation speed setting, tweens whose durations
// follow it, awaitable ends of animations and timers, the cosmetic random source and the haptic
// hook.
//
// Speed: every duration is multiplied by the "anim" setting (larger is slower); at 0 or below
// motions are skipped and callers put their controls in the end state at once.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QMetaObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariant>

#include "platform/clock.h"

namespace kadi::motion {

// One frame of the screen at 60 frames a second; "wait a frame" waits this long.
inline constexpr std::int64_t FRAME_MS = 16;
// Where a fade-in of something that takes presses starts: a fully transparent item takes no
// pointer input, so the fade starts just above nothing and the item answers from the first frame.
inline constexpr double INPUT_FADE_FROM = 0.01;

double speed();
bool is_on();
// seconds * speed in whole milliseconds, at least 1.
int scaled_ms(double seconds);

// A property tween of target toward to, not started, owned by target, its duration scaled by
// the speed. The start value is taken from the property when it starts unless from is valid.
QPropertyAnimation* tween(QObject* target, const char* property, const QVariant& to, double seconds,
                          QEasingCurve::Type easing = QEasingCurve::Linear, const QVariant& from = {});
// The same with a duration that does not follow the speed.
QPropertyAnimation* tween_fixed(QObject* target, const char* property, const QVariant& to, double seconds,
                                QEasingCurve::Type easing = QEasingCurve::Linear, const QVariant& from = {});

// Stops an animation held in slot (if any) and schedules it for deletion; the slot is cleared.
void stop(QPointer<QAbstractAnimation>& slot);
// Starts anim so that it frees itself when stopped, and keeps it in slot.
void run(QPointer<QAbstractAnimation>& slot, QAbstractAnimation* anim);

// co_await ended(anim): resumes once, when the animation stops for any reason (its end, stop(), its
// deletion or its owner's); gives true only when it ran to its end (an endless one never does).
// It never touches the animation once it has stopped: Qt emits the last state change from the
// base destructor, when virtual calls on the half-destroyed animation are no longer safe. So a
// stop that is not followed by "finished" resumes on the next turn of the event loop, and a
// deletion resumes from the "destroyed" signal. Never delete the animation synchronously from the
// resumed code: it frees itself (run) or is deleted later.
class AnimationEnd {
public:
	explicit AnimationEnd(QAbstractAnimation* anim) : _anim(anim) {}
	// Copied only before it suspends, while it holds no connections.
	AnimationEnd(const AnimationEnd& other) : _anim(other._anim) {}
	AnimationEnd& operator=(const AnimationEnd&) = delete;
	~AnimationEnd() { _disconnect(); }

	bool await_ready() const;
	void await_suspend(std::coroutine_handle<> handle);
	bool await_resume() const { return _finished; }

private:
	void _resume(bool finished);
	void _disconnect();
	void _settle_later();

	QPointer<QAbstractAnimation> _anim;
	std::coroutine_handle<> _handle;
	bool _finished = false;
	// Read while the animation is whole (at suspension): "finished" after a stop of an endless
	// animation is no end.
	bool _endless = false;
	QMetaObject::Connection _on_finished;
	QMetaObject::Connection _on_state;
	QMetaObject::Connection _on_destroyed;
	// A queued settle holds a weak copy, so one that outlives this awaiter does nothing.
	std::shared_ptr<int> _life;
};
inline AnimationEnd ended(QAbstractAnimation* anim) { return AnimationEnd(anim); }

// co_await after(ms): resumes once ms have passed on the clock source in force.
class Delay {
public:
	explicit Delay(std::int64_t ms) : _ms(ms) {}
	bool await_ready() const { return false; }
	bool await_suspend(std::coroutine_handle<> handle);
	void await_resume() const {}

private:
	std::int64_t _ms;
};
inline Delay after(std::int64_t ms) { return Delay(ms); }
inline Delay next_frame() { return Delay(FRAME_MS); }

// The tick that moves every running animation, one timer of the main loop. A callback given here
// runs once, on the next of those ticks (a frame on), so a screen's own per-frame work shares the
// animations' wake instead of waking the loop on a timer of its own. While a clock other than the
// real one is in force (tests), it runs on that clock FRAME_MS on, as a timer would. NO_TIMER when
// no timers can run (no application).
TimerId on_next_tick(std::function<void()> callback);
// False when unknown, run or cancelled already.
bool cancel_tick(TimerId id);

// An endless swing driven straight from the animations' tick: from `from` to high in one beat,
// then to low and back to high without end, each beat eased in and out (InOutSine). Its values are
// the ones a sequential group of those property tweens gives at the same times, without the groups,
// the boxed values and the property writes of every frame. show gets the value at every tick.
class Swing final : public QAbstractAnimation {
public:
	Swing(double from, double high, double low, int beat_ms, std::function<void(double)> show, QObject* parent);
	int duration() const override { return -1; }
	// The value ms after the start.
	double value_at(int ms) const;

protected:
	void updateCurrentTime(int ms) override;

private:
	double _from;
	double _high;
	double _low;
	int _beat_ms;
	std::function<void(double)> _show;
	QEasingCurve _curve{QEasingCurve::InOutSine};
};

// Cosmetic randomness (hover tilt, sway): the general random source, never a round's generator.
double cosmetic(double lo, double hi);
bool cosmetic_coin();

// The device's vibration, handed in by the program (the haptics service); nothing when unset.
using HapticPlayer = std::function<void(std::string_view pattern)>;
void set_haptic_player(HapticPlayer player);
void play_haptic(std::string_view pattern);

}  // namespace kadi::motion
