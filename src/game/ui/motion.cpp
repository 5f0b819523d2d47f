#include "game/ui/motion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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
