/*
 * Plays a batch of game events as a sequence of animations, sounds and vibrations on a stage. The
 * play coroutine scans the batch for facts that its first cards already need, then awaits
 * _play_one for each event in turn; that step retires outdated cues, starts sound and vibration,
 * and picks the animation. The director or its stage can go away during any wait, so code resuming
 * from one checks a guarded pointer to itself before touching members, and then whether animation
 * is still enabled. When it is disabled, cues are still retired so that none stay on the table.
 */
#include "fx/animation_director.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QAbstractAnimation>
#include <QGraphicsObject>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include "audio/sounds.h"
#include "fx/event_reading.h"
#include "fx/haptics.h"
#include "fx/particles.h"
#include "game/ui/motion.h"
#include "platform/clock.h"

namespace kadi {

namespace {

namespace hp = haptic_patterns;

using fx_events::type_of;
using fx_events::player_of;

// A linear search whose empty result means the event has no entry; callers test for that before
// showing anything.
template <std::size_t N>
std::string_view lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                        std::string_view type) {
	for (const auto& [from, to] : table) {
		if (from == type) {
			return to;
		}
	}
	return {};
}

// Negative times count as zero and the result is at least 1 ms, so an animation keeps a real
// duration: 0.25 gives 250, while 0 gives 1.
int ms_of(double seconds) { return std::max(1, static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0))); }

// A whole-overlay rectangle in one colour; its opacity carries the rise and fall.
class Wash : public QGraphicsObject {
public:
	// The wash covers the whole overlay, so it refuses mouse buttons and hover to let them reach
	// the items beneath. It starts fully transparent so nothing shows before the rise begins.
	Wash(QSizeF size, QColor colour, QGraphicsItem* parent) : QGraphicsObject(parent), _size(size), _colour(colour) {
		setAcceptedMouseButtons(Qt::NoButton);
		setAcceptHoverEvents(false);
		setZValue(AnimationDirector::WASH_Z);
		setOpacity(0.0);
	}
	QRectF boundingRect() const override { return QRectF(QPointF(0, 0), _size); }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		painter->fillRect(boundingRect(), _colour);
	}

private:
	QSizeF _size;
	QColor _colour;
};

// Rises over rise seconds, falls over fall seconds, then frees the wash; the group is returned
// running and frees itself when it stops.
QAbstractAnimation* rise_and_fall(Wash* wash, double rise, double fall) {
	// The wash owns the group, so removing the wash early takes its animation along. On a normal
	// end the order is reversed: the finished group schedules the wash for deletion.
	auto* group = new QSequentialAnimationGroup(wash);
	auto* up = new QPropertyAnimation(wash, "opacity", group);
	up->setDuration(ms_of(rise));
	up->setStartValue(0.0);
	up->setEndValue(1.0);
	auto* down = new QPropertyAnimation(wash, "opacity", group);
	down->setDuration(ms_of(fall));
	down->setStartValue(1.0);
	down->setEndValue(0.0);
	group->addAnimation(up);
	group->addAnimation(down);
	QObject::connect(group, &QAbstractAnimation::finished, wash, &QObject::deleteLater);
	group->start(QAbstractAnimation::DeleteWhenStopped);
	return group;
}

}  // namespace

std::string_view AnimationDirector::sticker_for(std::string_view type) { return lookup(STICKER_EVENTS, type); }
std::string_view AnimationDirector::callout_for(std::string_view type) { return lookup(CALLOUT_EVENTS, type); }

// The stage's object becomes the parent, so the director is destroyed along with it.
AnimationDirector::AnimationDirector(AnimationStage* stage_in)
    : QObject(stage_in != nullptr ? stage_in->stage_object() : nullptr), stage(stage_in) {}

AnimationDirector::~AnimationDirector() {
	// Freeing the cues below ends the waits on their animations at once: the steps that resume
	// must find the director disabled and stop, not play on into a director half gone.
	stage = nullptr;
	// Cues that outlive a batch sit on the overlay; they go with the director.
	for (auto& [seat, chip] : _penalty_badges) {
		delete chip.data();
	}
	delete _pending_penalty_card.data();
	_free_standins();
}

// A speed scale of zero or less switches animation off. The answer can change during a wait, so it
// is asked again after one.
bool AnimationDirector::_enabled() const { return speed_scale > 0.0 && stage != nullptr && stage->is_attached(); }

// A negative seat stands for no player, and its effects go to the middle of the pile.
QPointF AnimationDirector::_seat_point(int seat) const {
	if (stage == nullptr) {
		return {};
	}
	return seat < 0 ? stage->pile_center() : stage->seat_center(seat);
}

void AnimationDirector::_free_standins() {
	for (auto& card : _standins) {
		delete card.data();
	}
	_standins.clear();
}

QCoro::Task<> AnimationDirector::_wait(double seconds) {
	co_await motion::after(static_cast<std::int64_t>(std::lround(std::max(0.0, seconds) * 1000.0)));
}

QCoro::Task<> AnimationDirector::_await_animation(QPointer<QAbstractAnimation> animation) {
	co_await motion::ended(animation.data());
}

// Takes down cues that the event has made out of date. With animation on, the clearing methods do
// it; with it off, the items are deleted on the spot and the bookkeeping is reset by hand, so both
// paths must cover the same cues.
void AnimationDirector::_retire_cues(const Json& event) {
	const std::string_view type = type_of(event);
	const int seat = player_of(event);
	const bool on = _enabled();
	const auto drop_badge = [this, on](int who) {
		if (on) {
			_clear_penalty_badge(who);
		} else if (auto it = _penalty_badges.find(who); it != _penalty_badges.end()) {
			delete it->second.data();
			_penalty_badges.erase(it);
		}
	};
	const auto drop_all_badges = [this, on] {
		if (on) {
			_clear_all_penalty_badges();
			return;
		}
		for (auto& [who, chip] : _penalty_badges) {
			delete chip.data();
		}
		_penalty_badges.clear();
	};
	const auto drop_pending = [this, on] {
		if (on) {
			_clear_pending_penalty_card();
			return;
		}
		delete _pending_penalty_card.data();
		_pending_penalty_card.clear();
		_pending_penalty_target = -1;
	};

	if (type == Events::CARD_PLAYED) {
		drop_badge(seat);
		// The waiting penalty card belongs to one seat. If its target is seat 2, a card from seat
		// 2 removes it, while a card from seat 1 leaves it there.
		if (seat == _pending_penalty_target) {
			drop_pending();
		}
	} else if (type == Events::CARDS_DEALT || type == Events::ROUND_WON) {
		drop_all_badges();
	}
	// Tested apart from the chain above because a deal and a won round belong to both: they drop
	// the badges there and the waiting card here.
	if (type == Events::PENALTY_SERVED) {
		if (on) {
			_bill_pending_penalty(seat);
		} else {
			drop_pending();
		}
	} else if (type == Events::PENALTY_BLOCKED || type == Events::CARDS_DEALT || type == Events::ROUND_WON) {
		drop_pending();
	}
}

// The batch is taken by value so the coroutine owns its events across every suspension, whatever
// the caller does with its own copy.
QCoro::Task<> AnimationDirector::play(Json events) {
	if (!events.is_array()) {
		co_return;
	}
	if (!_enabled()) {
		// Nothing plays, but the cues this batch retires must not stay on the table.
		for (const Json& event : events) {
			_retire_cues(event);
		}
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	_winning_play = false;
	_cards_to_come = 0;
	// Flights and landing pulses depend on whether the round is being won, but that event may come
	// after the cards, so the batch is read ahead. Two card events holding 2 and 1 cards give
	// _cards_to_come = 3.
	for (const Json& event : events) {
		const std::string_view type = type_of(event);
		if (type == Events::ROUND_WON) {
			_winning_play = true;
		} else if (type == Events::CARD_PLAYED) {
			const Json& cards = member(event, event_keys::CARDS);
			_cards_to_come += cards.is_array() ? static_cast<int>(cards.size()) : 0;
		}
	}
	emit batch_started(static_cast<int>(events.size()));
	// A slot connected to batch_started may delete the director, so the guard is checked before
	// any member is used again.
	if (!self) {
		co_return;
	}
	for (std::size_t i = 0; i < events.size(); ++i) {
		if (!_enabled()) {
			// Switched off part way, the remaining events still retire their cues. With five
			// events and a stop before index 2, events 2, 3 and 4 are handled here, and the batch
			// then ends through the normal cleanup and signal.
			for (std::size_t rest = i; rest < events.size(); ++rest) {
				_retire_cues(events[rest]);
			}
			break;
		}
		co_await _play_one(events[i]);
		if (!self) {
			co_return;
		}
	}
	_winning_play = false;
	_cards_to_come = 0;
	_free_standins();
	emit batch_finished();
}

QCoro::Task<> AnimationDirector::_play_one(Json event) {
	QPointer<AnimationDirector> self(this);
	const std::string type(type_of(event));
	const int seat = player_of(event);

	// Comes before sound and movement so that the new animation does not run over a cue it
	// replaces.
	_retire_cues(event);
	if (sounds) {
		sounds->play_event(event);
	}
	_buzz(event);

	if (type == Events::CARDS_DEALT) {
		co_await _deal(event);
	} else if (type == Events::CARD_PLAYED) {
		co_await _play_cards(event);
	} else if (type == Events::CARDS_DRAWN) {
		if (json_int32(member(event, event_keys::COUNT), 0) > 0) {
			co_await _draw_cards(event);
		}
	} else if (type == Events::PENALTY_SERVED) {
		co_await _pickup(event);
		// The pickup may have outlived the director. The guard must come first, since _enabled
		// itself reads members.
		if (self && _enabled()) {
			co_await _penalty_badge(event);
		}
	} else if (type == Events::PENALTY_STACKED || type == Events::PENALTY_FORWARDED) {
		co_await _penalty_stamp(event);
	} else if (type == Events::SUIT_DEMANDED || type == Events::CARD_DEMANDED) {
		co_await _flash(DEMAND_TINT);
		if (self && _enabled()) {
			co_await _demand(event);
		}
	} else if (type == Events::QUESTION_ASKED || type == Events::QUESTION_ANSWERED ||
	           type == Events::QUESTION_UNANSWERED) {
		co_await _flash(QUESTION_TINT);
	} else if (type == Events::KADI_CALLED) {
		_burst(Particles::stars(KADI_STARS), _seat_point(seat));
	} else if (type == Events::PENALTY_BLOCKED) {
		_sparkle_at(seat, BLOCK_SPARKLE);
	} else if (type == Events::PLAYER_SKIPPED) {
		_burst(Particles::streak(1.0), _seat_point(seat));
	} else if (type == Events::DIRECTION_REVERSED) {
		const Json& direction = member(event, event_keys::DIRECTION);
		// A direction that is missing or not a number swirls as 1.0.
		const double turn = direction.is_number() ? direction.get<double>() : 1.0;
		_burst(Particles::swirl(turn), stage->direction_point());
	} else if (type == Events::PLAYER_ELIMINATED) {
		_burst(Particles::ash(), _seat_point(seat));
	} else if (type == Events::ROUND_WON) {
		_celebrate(seat);
	}
	// One check covers all the branches above, waited or not, before the sticker and callout use
	// the director and its stage.
	if (!self || !_enabled()) {
		co_return;
	}

	if (const std::string_view key = sticker_for(type); !key.empty()) {
		_sticker(seat, key);
	}
	if (const std::string_view key = callout_for(type); !key.empty()) {
		if (blocking_callouts) {
			co_await _callout(event, key);
		} else {
			// The task is started and let go: it runs on by itself while the next event begins.
			// The blocking form above holds the batch until the callout is done.
			_callout(event, key);
		}
	}
}

// ---- Washes and shake -----------------------------------------------------------------------------

QCoro::Task<> AnimationDirector::_flash(QColor tint) {
	if (!_enabled()) {
		co_return;
	}
	// Opacity peaks at 1, so the tint's own alpha sets how strong the flash gets. The caller waits
	// for both the rise and the fall.
	auto* wash = new Wash(stage->overlay_size(), tint, stage->overlay());
	QPointer<QAbstractAnimation> run =
	    rise_and_fall(wash, _duration(timing.flash_in), _duration(timing.flash_out));
	co_await _await_animation(run);
}

// Unlike _flash, this returns at once and the wash cleans up after itself. The given alpha
// replaces the tint's own and is clamped, so 1.4 acts as 1.0.
void AnimationDirector::_red_flash(QColor tint, double alpha) {
	if (stage == nullptr || !_enabled()) {
		return;
	}
	// The wash's opacity runs 0 -> 1, so its colour carries the peak alpha.
	QColor colour = tint;
	colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
	auto* wash = new Wash(stage->overlay_size(), colour, stage->overlay());
	rise_and_fall(wash, _duration(timing.red_flash_in), _duration(timing.red_flash_out));
}

void AnimationDirector::_stage_shake(double intensity) {
	if (stage == nullptr || !_enabled()) {
		return;
	}
	QGraphicsObject* item = stage->shake_item();
	if (item == nullptr) {
		return;
	}
	// A new shake replaces a running one; it starts from wherever that one left the item.
	for (auto* running : item->findChildren<QSequentialAnimationGroup*>(QStringLiteral("stage_shake"),
	                                                                     Qt::FindDirectChildrenOnly)) {
		// Stopping runs the state handler that was connected for that shake, which puts the item
		// back at (0, 0) before the new group starts.
		running->stop();
	}
	auto* group = new QSequentialAnimationGroup(item);
	// This name is how the next shake finds a running one among the item's children, so both
	// places must use the same text.
	group->setObjectName(QStringLiteral("stage_shake"));
	const int steps = static_cast<int>(SHAKE_STEPS.size());
	for (int i = 0; i < steps; ++i) {
		// The strength falls in equal parts: with four steps and an intensity of 8, k would be 8,
		// 6, 4, 2. It does not reach zero, hence the separate return to rest after the loop.
		const double k = intensity * (1.0 - static_cast<double>(i) / steps);
		auto* step = new QPropertyAnimation(item, "pos", group);
		step->setDuration(ms_of(_duration(timing.shake_step)));
		// No start value is set, so each step begins wherever the item is when that step starts,
		// and the steps join without jumps.
		step->setEndValue(QPointF(SHAKE_STEPS[static_cast<std::size_t>(i)].first * k,
		                          SHAKE_STEPS[static_cast<std::size_t>(i)].second * k));
		group->addAnimation(step);
	}
	auto* rest = new QPropertyAnimation(item, "pos", group);
	rest->setDuration(ms_of(_duration(timing.shake_reset)));
	rest->setEndValue(QPointF(0, 0));
	group->addAnimation(rest);
	// Stopped early (a newer shake, or the table going), the item still comes to rest.
	QPointer<QGraphicsObject> target(item);
	connect(group, &QAbstractAnimation::stateChanged, item, [target](QAbstractAnimation::State now) {
		if (now == QAbstractAnimation::Stopped && target) {
			target->setPos(0, 0);
		}
	});
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Particle budget -----------------------------------------------------------------------------

void AnimationDirector::_burst(std::unique_ptr<ParticleBurst> burst, QPointF at) {
	if (!burst) {
		return;
	}
	// The overlay becomes the parent in _fire, so the point is in the overlay's coordinates.
	burst->setPos(at);
	_fire(std::move(burst));
}

void AnimationDirector::_fire(std::unique_ptr<ParticleBurst> burst) {
	if (!burst || !Particles::enabled() || !_enabled()) {
		return;
	}
	// The budget may grant less than was asked. If 40 are wanted and 25 admitted, the burst is cut
	// to 25 and those same 25 are released later. On zero the burst is freed on return, with
	// nothing to give back.
	const int amount = _particles.admit(burst->amount());
	if (amount == 0) {
		return;
	}
	burst->set_amount(amount);
	// From here the overlay owns the burst through its parent link, so the unique pointer has to
	// let go.
	ParticleBurst* item = burst.release();
	item->setParentItem(stage->overlay());
	item->start();
	QPointer<AnimationDirector> self(this);
	QPointer<ParticleBurst> alive(item);
	const double life = item->lifetime() + timing.particle_cleanup_delay;
	// The two guards are independent: the budget is returned even if the overlay has already taken
	// the burst away, and a surviving burst is removed even if the director is gone.
	call_later(static_cast<std::int64_t>(std::lround(std::max(0.0, life) * 1000.0)), [self, alive, amount] {
		if (self) {
			self->_particles.release(amount);
		}
		if (alive) {
			alive->deleteLater();
		}
	});
}

// ---- Vibration -----------------------------------------------------------------------------------

void AnimationDirector::_buzz(const Json& event) {
	if (!haptics || stage == nullptr) {
		return;
	}
	const std::string_view type = type_of(event);
	const int seat = player_of(event);
	const int local = stage->local_seat();
	if (type == Events::CARD_PLAYED) {
		if (seat == local) {
			const Json& cards = member(event, event_keys::CARDS);
			_buzz_card_landings(cards.is_array() ? static_cast<int>(cards.size()) : 0);
		}
	} else if (type == Events::TURN_CHANGED) {
		if (seat == local) {
			Haptics::play(hp::YOUR_TURN);
		}
	} else if (type == Events::PENALTY_STACKED || type == Events::PENALTY_FORWARDED) {
		// The penalty is felt by the one who must face it, so the target is compared here and not
		// the player who sent it.
		if (json_int32(member(event, event_keys::TARGET), -1) == local) {
			Haptics::play(hp::STACKED);
		}
	} else if (type == Events::PLAYER_SKIPPED) {
		if (seat == local) {
			Haptics::play(hp::SKIPPED);
		}
	} else if (type == Events::PENALTY_BLOCKED) {
		if (seat == local) {
			Haptics::play(hp::BLOCKED);
		}
	} else if (type == Events::KADI_CALLED) {
		// The test is reversed: a call is news to the other seats, not to the one who made it.
		if (seat != local) {
			Haptics::play(hp::CALLED);
		}
	} else if (type == Events::KADI_CAUGHT) {
		Haptics::play(hp::CAUGHT);
	} else if (type == Events::ROUND_WON) {
		Haptics::play(seat == local ? hp::WIN : hp::ROUND_OVER);
	}
}

void AnimationDirector::_buzz_card_landings(int n) {
	if (n <= 0) {
		return;
	}
	const double flight = timing.play_flight * (_winning_play ? timing.winning_flight_scale : 1.0);
	const std::string_view pattern = n > 1 ? hp::CHAIN : hp::LAND;
	for (int i = 0; i < std::min(n, PENALTY_EAT_MAX_CARDS); ++i) {
		const double stagger = n > 1 ? timing.chain_stagger * i : 0.0;
		_buzz_later(pattern, (flight * LANDING_PULSE_SHARE + stagger) * speed_scale);
	}
}

void AnimationDirector::_buzz_later(std::string_view pattern, double seconds) {
	QPointer<AnimationDirector> self(this);
	// The view might not last until the timer fires, so the text is copied into the callback.
	const std::string name(pattern);
	call_later(static_cast<std::int64_t>(std::lround(std::max(0.0, seconds) * 1000.0)), [self, name] {
		// Checked when the pulse is due, not when it is scheduled, so turning vibration or
		// animation off in between silences pulses already waiting.
		if (self && self->haptics && self->_enabled()) {
			Haptics::play(name);
		}
	});
}

}  // namespace kadi
