#include "game/ui/motion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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
	_on_finished = QObject::connect(anim, &QAbstractAnimation::finished, [this] { _resume(true); });
	// stop() ends an animation without "finished"; the end of the run emits both, state first.
	_on_state = QObject::connect(anim, &QAbstractAnimation::stateChanged,
	                             [this](QAbstractAnimation::State now, QAbstractAnimation::State) {
		                             if (now != QAbstractAnimation::Stopped || _anim.isNull()) {
			                             return;
		                             }
		                             const bool at_end = _anim->direction() == QAbstractAnimation::Forward
		                                                     ? _anim->totalDuration() >= 0 &&
		                                                           _anim->currentTime() >= _anim->totalDuration()
		                                                     : _anim->currentTime() <= 0;
		                             if (!at_end) {
			                             _resume(false);
		                             }
	                             });
	_on_destroyed = QObject::connect(anim, &QObject::destroyed, [this] { _resume(false); });
}

void AnimationEnd::_disconnect() {
	QObject::disconnect(_on_finished);
	QObject::disconnect(_on_state);
	QObject::disconnect(_on_destroyed);
}

void AnimationEnd::_resume(bool finished) {
	if (!_handle) {
		return;
	}
	_disconnect();
	_finished = finished;
	auto handle = std::exchange(_handle, nullptr);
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
