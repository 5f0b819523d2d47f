// Penalty cues, demand ghosts, stickers, callouts and the celebration of the animation director.
#include "fx/effects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVector3D>

#include "engine/cards.h"
#include "engine/events.h"
#include "fx/animation_director.h"
#include "fx/event_reading.h"
#include "fx/particles.h"
#include "game/ui/device_pixels.h"
#include "game/ui/motion.h"
#include "game/views/tint_effect.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "platform/clock.h"

namespace kadi {

namespace {

using namespace effects;

constexpr double DEG = std::numbers::pi / 180.0;

// The stamp, its flash and the receipts switch to a second colour when the stack holds a joker.
const QColor STAMP_RED("#d92b2b");
const QColor STAMP_JOKER("#7b2ff7");
const QColor STAMP_RIM("#f5c518");
const QColor RECEIPT_PLAIN("#492e30");
const QColor RECEIPT_JOKER("#392b51");
const QColor STICKER_GOLD("#f5c518");
const QColor STICKER_INK("#1b1b2b");
const QColor PING_GOLD("#f5c518");
const QColor WINNER_STARS("#f5c518");
const QVector3D PENDING_TINT(1.0f, 0.9f, 0.55f);
const QVector3D PENDING_GLOW(1.35f, 1.2f, 0.9f);

constexpr double STAMP_POP_SCALE = 1.08;
constexpr double STAMP_FLASH_TOTAL = 10;
constexpr double STAMP_FLASH_ALPHA = 0.12;
constexpr double SHAKE_PLAIN = 1.8;
constexpr double SHAKE_JOKER = 3.5;
constexpr double PENDING_GLOW_SCALE = 1.06;
// How far (design units) one step of the glow's swell moves the card's farthest corner.
constexpr double GLOW_STEP_UNITS = 0.35;
constexpr double PING_SIZE = 10.0;
constexpr double PING_PEAK = 0.9;
constexpr double PING_FADE_IN = 0.08;
constexpr double PING_FADE_OUT = 0.18;
constexpr double BILL_SWELL = 1.12;
constexpr double BILL_SWELL_SECONDS = 0.08;
constexpr double BILL_FLIGHT = 0.34;
constexpr double BILL_END_SCALE = 0.35;
constexpr double BILL_FADE_FROM = 0.14;
constexpr double BILL_FADE = 0.2;
constexpr double RECEIPT_START_SCALE = 0.65;
constexpr double DEMAND_START_SCALE = 0.4;
constexpr double STICKER_START_SCALE = 0.5;
constexpr double CALLOUT_START_SCALE = 0.94;
constexpr double ROW_GAP = 5.0;

using fx_events::type_of;
using fx_events::codes_of;
using fx_events::holds_joker;

// Cuts off the fraction and never goes below 1, so a small card face still gives a valid font
// size: 12.9 becomes 12 and 0.4 becomes 1.
int whole(double v) { return std::max(1, static_cast<int>(v)); }

// A card face of a chip: the playable look, disabled, deaf to the pointer.
CardView* chip_face(const QString& code, QSizeF size, QGraphicsItem* parent) {
	auto* face = new CardView(code, size, true, Qt::transparent, parent);
	// A face on a chip is only a picture: ignoring the pointer leaves the press to the chip
	// itself, as a receipt needs for its tap.
	face->set_disabled(true);
	face->set_pointer_mode(KitItem::PointerMode::IGNORE);
	return face;
}

Label* chip_label(const QString& text, int pixel_size, QGraphicsItem* parent) {
	auto* label = new Label(text, pixel_size, Qt::white, parent);
	label->set_pointer_mode(KitItem::PointerMode::IGNORE);
	label->set_alignment(Qt::AlignCenter);
	label->fit_to_content();
	return label;
}

// Lays out columns of items side by side from the chip's inner margins (gap ROW_GAP), each column
// stacking its items centred without a gap; the chip takes the size that holds them.
void lay_out_row(Panel* chip, const std::vector<std::vector<KitItem*>>& columns) {
	const QMarginsF m = chip->style().content_margin;
	double x = m.left();
	double tallest = 0;
	std::vector<std::pair<double, double>> sizes;  // width, height of each column
	// The columns are measured before anything is placed, because centring a column needs the
	// height of the tallest one.
	for (const auto& column : columns) {
		double w = 0;
		double h = 0;
		for (KitItem* item : column) {
			w = std::max(w, item->size().width());
			h += item->size().height();
		}
		sizes.emplace_back(w, h);
		tallest = std::max(tallest, h);
	}
	for (std::size_t c = 0; c < columns.size(); ++c) {
		const auto [w, h] = sizes[c];
		// Shorter columns are centred on the tallest: with a top margin of 6 and heights of 40 and
		// 60, the first column starts at 16 and the second at 6.
		double y = m.top() + (tallest - h) * 0.5;
		for (KitItem* item : columns[c]) {
			item->setPos(x + (w - item->size().width()) * 0.5, y);
			y += item->size().height();
		}
		// The gap goes only between columns. With side margins of 10, columns 30 and 50 wide start
		// at 10 and 45, and the chip becomes 105 wide.
		x += w + (c + 1 < columns.size() ? ROW_GAP : 0.0);
	}
	chip->set_size(QSizeF(x + m.right(), m.top() + tallest + m.bottom()));
	chip->set_pivot_to_centre();
}

// Shorthand for motion::tween_fixed that raises a negative time to 0. The seconds must already
// have gone through _duration.
QAbstractAnimation* fixed(QObject* target, const char* property, const QVariant& to, double seconds,
                          QEasingCurve::Type easing = QEasingCurve::Linear, const QVariant& from = {}) {
	return motion::tween_fixed(target, property, to, std::max(0.0, seconds), easing, from);
}

// Starts a sequence that frees item when it ends; returns it running.
QPointer<QAbstractAnimation> run_then_free(QAbstractAnimation* anim, QObject* item) {
	// finished comes only when the animation reaches its end, so one stopped early does not free
	// the item through this connection. The animation deletes itself either way, and the returned
	// QPointer then turns null.
	QObject::connect(anim, &QAbstractAnimation::finished, item, &QObject::deleteLater);
	anim->start(QAbstractAnimation::DeleteWhenStopped);
	return anim;
}

// The ping's diamond: a square turned on its point, whose smoothed edges give the raster engine
// several spans a line; filled in bands of a few lines (the same pixels) so that no fill of it
// reaches the engine's thread pool while it flies.
class PingDiamond : public ColorRect {
public:
	using ColorRect::ColorRect;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
		const QRect area = painter->worldTransform().mapRect(rect()).toAlignedRect();
		in_device_bands(*painter, area, SMOOTH_BAND_LINES, [&] { ColorRect::paint(painter, option, widget); });
	}
};

void ping_target(AnimationDirector& director, int seat) {
	if (!director._enabled() || seat < 0) {
		return;
	}
	AnimationStage* stage = director.stage;
	auto* diamond = new PingDiamond(PING_GOLD, stage->overlay());
	diamond->set_pointer_mode(KitItem::PointerMode::IGNORE);
	diamond->set_size(QSizeF(PING_SIZE, PING_SIZE));
	diamond->set_pivot_to_centre();
	// Turned by 45 degrees, the 10-unit square measures about 14 from point to point.
	diamond->set_angle(45.0 * DEG);
	diamond->setZValue(Z_PING);
	diamond->setOpacity(0.0);
	const QPointF from = stage->pile_center() - diamond->pivot();
	const QPointF to = stage->seat_center(seat) - diamond->pivot();
	diamond->setPos(from);
	auto* group = new QSequentialAnimationGroup(diamond);
	// The fade-in runs alongside the flight, and the fade-out starts when both are over, so the
	// diamond vanishes on the target.
	auto* travel = new QParallelAnimationGroup(group);
	travel->addAnimation(fixed(diamond, "opacity", PING_PEAK, director._duration(PING_FADE_IN)));
	travel->addAnimation(fixed(diamond, "pos", to, director._duration(director.timing.penalty_ping_flight),
	                           QEasingCurve::InCubic, from));
	group->addAnimation(travel);
	group->addAnimation(fixed(diamond, "opacity", 0.0, director._duration(PING_FADE_OUT)));
	run_then_free(group, diamond);
}

// Pings the pending card's target every interval for as long as the card lives. It is a child of the
// card, so the card's going cancels its next timer: nothing waits on in the clock for a card that is
// gone.
class PingTimer : public QObject {
public:
	PingTimer(AnimationDirector* director, CardView* card, int seat)
	    : QObject(card), _director(director), _card(card), _seat(seat) {
		// The first ping comes one whole interval after the card appears, not at once.
		_schedule();
	}
	~PingTimer() override {
		// The callback captures this, so a timer left in the clock would run on a destroyed
		// object.
		if (_timer != NO_TIMER) {
			clock_source().cancel_timer(_timer);
		}
	}

private:
	void _schedule() {
		if (!_director) {
			return;
		}
		// An interval of nothing would ping without end in one turn of the loop; with the animations
		// off the card only waits, at the unscaled interval rather than waking every millisecond.
		const double interval =
		    std::max(_director->timing.penalty_ping_interval, AnimationTiming::MIN_PING_INTERVAL);
		const double wait = _director->speed_scale > 0 ? _director->_duration(interval) : interval;
		_timer = call_later(std::max<std::int64_t>(1, std::lround(wait * 1000.0)), [this] {
			// The timer is spent once it fires. Forgetting it first keeps the destructor from
			// cancelling an old id, and _schedule then stores the new one.
			_timer = NO_TIMER;
			_fire();
		});
	}
	void _fire() {
		// The chain of timers ends as soon as the director shows another pending card or none.
		// Being disabled only skips the ping, so the pings resume once the animations are back on.
		if (!_director || !_card || _director->_pending_penalty_card != _card) {
			return;
		}
		if (_director->_enabled()) {
			ping_target(*_director, _seat);
		}
		_schedule();
	}

	QPointer<AnimationDirector> _director;
	QPointer<CardView> _card;
	int _seat;
	TimerId _timer = NO_TIMER;
};

// The endless glow of the pending card: warmer and a little larger, and back. Swell and warmth
// move together through steps, each moving the card's farthest corner by at most GLOW_STEP_UNITS
// and its tint by about one of the steps the tint is drawn in, so the frames between two steps
// change nothing and draw nothing; the beat and the range are the smooth pulse's.
void start_glow(CardView* card) {
	TintEffect* tint = TintEffect::of(card);
	// The tint is optional: without the effect the card still swells, and the guard in show leaves
	// the colour alone.
	if (tint != nullptr) {
		tint->set_tint(PENDING_TINT);
	}
	card->set_scale_xy(QPointF(1, 1));
	const double reach = std::max(1.0, farthest_corner(card->boundingRect(), card->pivot()));
	const QVector3D warmth = PENDING_GLOW - PENDING_TINT;
	const double tint_reach =
	    std::max({std::abs(warmth.x()), std::abs(warmth.y()), std::abs(warmth.z())}) * TintEffect::STEPS;
	// The finer of the two demands sets the number of steps. With a reach of 100 units the swell
	// needs 0.06 * 100 / 0.35, about 17.1 and so 18 steps; the tint may ask for more.
	const double steps =
	    std::max(1.0, std::ceil(std::max((PENDING_GLOW_SCALE - 1.0) * reach / GLOW_STEP_UNITS, tint_reach)));
	QPointer<TintEffect> tint_guard(tint);
	// Starts at 0 because the card has just been set to its rest scale and tint, so step 0 has
	// nothing to change.
	auto last = std::make_shared<double>(0.0);
	const auto show = [card, tint_guard, steps, last, warmth](double value) {
		// The value snaps to the nearest step. With 18 steps, 0.50 and 0.52 both give 9 / 18, so
		// the second frame returns without touching the card.
		const double at = std::round(std::clamp(value, 0.0, 1.0) * steps) / steps;
		if (at == *last) {
			return;
		}
		*last = at;
		const double scale = 1.0 + (PENDING_GLOW_SCALE - 1.0) * at;
		card->set_scale_xy(QPointF(scale, scale));
		if (TintEffect* effect = tint_guard.data()) {
			effect->set_tint(PENDING_TINT + warmth * static_cast<float>(at));
		}
	};
	// Up from rest in one beat, then down and up again without end.
	auto* glow = new motion::Swing(0.0, 1.0, 0.0, static_cast<int>(std::lround(PENDING_GLOW_SECONDS * 1000.0)), show,
	                               card);
	glow->start(QAbstractAnimation::DeleteWhenStopped);
}

CardView* rimmed_pile_card(const QString& code, QGraphicsItem* parent) {
	auto* card = chip_face(code, CardView::SIZE_PILE, parent);
	card->set_rim(STAMP_RIM);
	card->set_pivot_to_centre();
	return card;
}

}  // namespace

// ---- Chips ---------------------------------------------------------------------------------------

void PenaltyReceipt::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// Touch presses reach the scene as left presses.
	if (event->button() != Qt::LeftButton || pointer_mode() == PointerMode::IGNORE) {
		// An ignored press goes on to the item beneath, so a receipt that is fading out does not
		// swallow clicks.
		event->ignore();
		return;
	}
	event->accept();
	if (on_tap) {
		// The handler may free this chip: nothing of it is touched afterwards.
		const std::function<void()> tap = on_tap;
		// Runs a copy because the handler set by _penalty_badge calls _clear_penalty_badge, which
		// sets on_tap to null. Run in place, the function would be destroyed in the middle of its
		// own call.
		tap();
	}
}

Sticker::Sticker(const QString& text, int pixel_size, double scale, QGraphicsItem* parent)
    : KitItem(parent), _text(text), _font(kit_font(pixel_size, true)) {
	set_pointer_mode(PointerMode::IGNORE);
	_box.fill = STICKER_GOLD;
	_box.set_radius(12);
	_box.shadow_color = QColor::fromRgbF(0, 0, 0, 0.42f);
	_box.shadow_size = 10;
	_box.shadow_offset = QPointF(0, 4);
	// The margins follow scale, and the caller scales the font as well; the corner radius and the
	// shadow stay the same at every scale.
	_box.content_margin = QMarginsF(14 * scale, 6 * scale, 14 * scale, 6 * scale);
	const QFontMetricsF metrics(_font);
	const QSizeF text_size(metrics.horizontalAdvance(_text), metrics.height());
	set_size(QSizeF(text_size.width() + _box.content_margin.left() + _box.content_margin.right(),
	                text_size.height() + _box.content_margin.top() + _box.content_margin.bottom()));
	set_pivot_to_centre();
	// Drawn once: its pop, rise and fade only move and blend the picture.
	setCacheMode(ItemCoordinateCache);
}

// The shadow falls outside rect(), so the extent of the styled box is reported instead; otherwise
// the cached picture would cut the shadow off.
QRectF Sticker::boundingRect() const { return style_box_extent(rect(), _box); }

void Sticker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	painter->setRenderHint(QPainter::Antialiasing, true);
	paint_style_box(*painter, rect(), _box);
	painter->setFont(_font);
	painter->setPen(QColor::fromRgbF(0, 0, 0, 0.3f));
	// A faint copy, 1 to the right and 2 down, is drawn first as a shadow, and the ink goes on top
	// of it.
	painter->drawText(rect().translated(1, 2), Qt::AlignCenter, _text);
	painter->setPen(STICKER_INK);
	painter->drawText(rect(), Qt::AlignCenter, _text);
}

// ---- The penalty stamp and the pending card ------------------------------------------------------

QCoro::Task<> AnimationDirector::_penalty_stamp(Json event) {
	// Shows the chip over the pile, waits until it has faded, then leaves the top card of the
	// stack glowing there as the pending penalty. The event is a copy held by the coroutine, so
	// references into it stay valid across the waits.
	if (!_enabled()) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	const std::vector<QString> stack = codes_of(member(event, event_keys::STACK_CARDS));
	const Json& values = member(event, event_keys::STACK_VALUES);
	const bool joker = holds_joker(stack);
	const int added = json_int32(member(event, event_keys::ADDED), 0);
	const int total = json_int32(member(event, event_keys::TOTAL), 0);
	const int target = json_int32(member(event, event_keys::TARGET), -1);
	const bool forwarded = type_of(event) == Events::PENALTY_FORWARDED;

	StyleBox box;
	box.fill = joker ? STAMP_JOKER : STAMP_RED;
	box.set_radius(13);
	box.border_color = STAMP_RIM;
	box.set_border(3);
	box.content_margin = QMarginsF(10, 6, 10, 6);
	QPointer<PenaltyStamp> chip = new PenaltyStamp(box, stage->overlay());
	chip->set_pointer_mode(KitItem::PointerMode::IGNORE);
	chip->setOpacity(0.0);
	chip->setZValue(Z_STAMP);
	const QSizeF face(CardView::mini_size(STAMP_CARD_SHARE));
	std::vector<std::vector<KitItem*>> columns;
	// Only the last STAMP_FACES cards fit. A stack three cards longer starts at index 3, and i
	// also picks the value for each card, so faces and values stay paired. A shorter stack starts
	// at 0, which also avoids an unsigned wrap below zero.
	const std::size_t first = stack.size() > static_cast<std::size_t>(STAMP_FACES) ? stack.size() - STAMP_FACES : 0;
	for (std::size_t i = first; i < stack.size(); ++i) {
		// A missing or non-integer value leaves the label under that card blank rather than
		// failing.
		const QString value = values.is_array() && i < values.size() && values[i].is_number_integer()
		                          ? QStringLiteral("+%1").arg(values[i].get<int>())
		                          : QString();
		columns.push_back({chip_face(stack[i], face, chip), chip_label(value, whole(face.height() * 0.3), chip)});
	}
	const QString route = QString::fromStdString(
	    Strings::text(fx_keys::PENALTY_TARGET, {total, stage->penalty_target_name(target).toStdString()}));
	columns.push_back({chip_label(QStringLiteral("+%1").arg(added), whole(face.height() * 0.64), chip),
	                   chip_label(route, whole(face.height() * 0.34), chip)});
	lay_out_row(chip, columns);

	// The chip waits one frame at opacity 0 and is placed only then. Anything may have gone
	// meanwhile: self is tested before a member is used, and deleting a null chip does nothing.
	co_await motion::next_frame();
	if (!self || !chip || !_enabled()) {
		delete chip.data();
		co_return;
	}
	const QPointF pile = stage->pile_center();
	const double w = chip->size().width();
	const double room = stage->overlay_size().width();
	// Centred on the pile but kept inside the overlay's sides. The inner max keeps the clamp's
	// bounds in order, so a chip wider than the room starts at the left margin.
	const double x = std::clamp(pile.x() - w * 0.5, EDGE_MARGIN, std::max(EDGE_MARGIN, room - w - EDGE_MARGIN));
	chip->setPos(x, pile.y() - chip->size().height() * 0.5);
	// A forwarded penalty tilts the opposite way from a fresh one, so two stamps in a row look
	// different.
	chip->set_angle((forwarded ? STAMP_TURN_DEGREES : -STAMP_TURN_DEGREES) * DEG);
	chip->set_scale_xy(QPointF(STAMP_POP_SCALE, STAMP_POP_SCALE));

	_stage_shake(joker ? SHAKE_JOKER : SHAKE_PLAIN);
	// Only a running total of 10 or more adds the flash and the particles; the shake comes with
	// every stamp.
	if (total >= STAMP_FLASH_TOTAL) {
		_red_flash(joker ? STAMP_JOKER : STAMP_RED, STAMP_FLASH_ALPHA);
		_burst(Particles::penalty(total), pile);
	}

	auto* group = new QSequentialAnimationGroup(chip);
	auto* in = new QParallelAnimationGroup(group);
	in->addAnimation(fixed(chip, "scale_xy", QPointF(1, 1), _duration(timing.penalty_cue_pop), QEasingCurve::OutBack));
	in->addAnimation(fixed(chip, "opacity", 1.0, _duration(timing.penalty_cue_fade_in)));
	group->addAnimation(in);
	group->addPause(std::max(1, static_cast<int>(std::lround(_duration(timing.penalty_cue_hold) * 1000.0))));
	group->addAnimation(fixed(chip, "opacity", 0.0, _duration(timing.penalty_cue_travel)));
	QPointer<QAbstractAnimation> running = run_then_free(group, chip);
	co_await motion::ended(running.data());
	// An empty stack has no back() to show, and a negative target has no seat to ping, so both end
	// with the stamp.
	if (!self || !_enabled() || stack.empty() || target < 0) {
		co_return;
	}
	_show_pending_penalty_card(stack.back(), target);
	co_await motion::after(std::max<std::int64_t>(1, std::lround(_duration(timing.penalty_pending_hold) * 1000.0)));
}

void AnimationDirector::_show_pending_penalty_card(const QString& code, int target) {
	// Clearing first keeps at most one pending card on the overlay, together with its glow and its
	// timer.
	_clear_pending_penalty_card();
	if (stage == nullptr || stage->overlay() == nullptr) {
		return;
	}
	CardView* card = rimmed_pile_card(code, stage->overlay());
	card->setZValue(Z_PENDING);
	card->setPos(stage->pile_center() - card->pivot());
	_pending_penalty_card = card;
	_pending_penalty_target = target;
	start_glow(card);
	// The card owns the timer, so this pointer need not be kept: deleting the card cancels the
	// pings.
	new PingTimer(this, card, target);
}

void AnimationDirector::_clear_pending_penalty_card() {
	_pending_penalty_target = -1;
	// Deleted at once rather than later, which also ends the glow and the ping timer, both
	// children of the card. With no pending card this does nothing.
	delete _pending_penalty_card.data();
	_pending_penalty_card.clear();
}

void AnimationDirector::_bill_pending_penalty(int seat) {
	CardView* pending = _pending_penalty_card.data();
	// The director forgets the card before anything else, so on every path below no penalty is
	// pending any more, even when no flight follows.
	_pending_penalty_card.clear();
	_pending_penalty_target = -1;
	if (pending == nullptr) {
		return;
	}
	const QString code = pending->code();
	// The glow scales the card about its pivot, so the mapped pivot is its centre at any point of
	// the swell. Code and centre are read before the card is deleted.
	const QPointF centre = pending->mapToParent(pending->pivot());
	delete pending;
	if (!_enabled() || seat < 0) {
		return;
	}
	// A fresh card makes the flight, as the old one carried an endless glow that would fight over
	// the scale.
	CardView* card = rimmed_pile_card(code, stage->overlay());
	card->setZValue(Z_BILL);
	card->setPos(centre - card->pivot());
	const QPointF to = (seat == stage->local_seat() ? stage->draw_receiver_center(seat) : stage->seat_fan_point(seat)) -
	                   card->pivot();
	auto* group = new QSequentialAnimationGroup(card);
	group->addAnimation(fixed(card, "scale_xy", QPointF(BILL_SWELL, BILL_SWELL), _duration(BILL_SWELL_SECONDS),
	                          QEasingCurve::OutQuad));
	auto* away = new QParallelAnimationGroup(group);
	away->addAnimation(fixed(card, "pos", to, _duration(BILL_FLIGHT), QEasingCurve::InCubic));
	away->addAnimation(fixed(card, "scale_xy", QPointF(BILL_END_SCALE, BILL_END_SCALE), _duration(BILL_FLIGHT),
	                         QEasingCurve::InCubic));
	auto* fade = new QSequentialAnimationGroup(away);
	// The pause of 0.14 and the fade of 0.2 seconds add up to the 0.34 of the flight, so the card
	// turns fully transparent just as it arrives.
	fade->addPause(std::max(1, static_cast<int>(std::lround(_duration(BILL_FADE_FROM) * 1000.0))));
	fade->addAnimation(fixed(card, "opacity", 0.0, _duration(BILL_FADE)));
	away->addAnimation(fade);
	group->addAnimation(away);
	run_then_free(group, card);
}

// ---- Receipts ------------------------------------------------------------------------------------

QCoro::Task<> AnimationDirector::_penalty_badge(Json event) {
	const int count = json_int32(member(event, event_keys::COUNT), 0);
	const int seat = json_int32(member(event, event_keys::PLAYER), -1);
	// A dry deck served nothing: there is nothing to give a receipt for.
	if (!_enabled() || count <= 0) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	// The seat's old receipt starts to fade before the new one is built, and the check is repeated
	// after the wait below.
	_clear_penalty_badge(seat);
	const std::vector<QString> stack = codes_of(member(event, event_keys::CARDS));

	StyleBox box;
	box.fill = holds_joker(stack) ? RECEIPT_JOKER : RECEIPT_PLAIN;
	box.set_radius(12);
	box.content_margin = QMarginsF(8, 5, 8, 5);
	QPointer<PenaltyReceipt> chip = new PenaltyReceipt(box, stage->overlay());
	chip->set_pointer_mode(KitItem::PointerMode::STOP);
	chip->setCursor(Qt::PointingHandCursor);
	chip->setOpacity(0.0);
	const QSizeF face(CardView::mini_size(RECEIPT_CARD_SHARE));
	const int shown = std::min(static_cast<int>(stack.size()), RECEIPT_FACES);
	const double step = face.width() * RECEIPT_FAN_RATIO;
	auto* fan = new KitItem(chip);
	fan->set_pointer_mode(KitItem::PointerMode::IGNORE);
	for (int i = 0; i < shown; ++i) {
		chip_face(stack[static_cast<std::size_t>(i)], face, fan)->setPos(i * step, 0);
	}
	// Each face after the first adds one step to the width: three faces 40 wide with a step of 10
	// need 60. With no faces the fan is left out of the columns.
	fan->set_minimum_size(shown > 0 ? QSizeF(face.width() + (shown - 1) * step, face.height()) : QSizeF(0, 0));
	std::vector<std::vector<KitItem*>> columns;
	if (shown > 0) {
		columns.push_back({fan});
	}
	columns.push_back({chip_label(QStringLiteral("+%1").arg(count), whole(face.height() * 0.62), chip)});
	lay_out_row(chip, columns);

	co_await motion::next_frame();
	if (!self || !chip || !_enabled()) {
		delete chip.data();
		co_return;
	}
	chip->setPos(stage->penalty_receipt_position(seat, chip->size()));
	chip->set_scale_xy(QPointF(RECEIPT_START_SCALE, RECEIPT_START_SCALE));
	// A receipt that appeared meanwhile for the seat gives way to this newer one.
	_clear_penalty_badge(seat);
	_penalty_badges[seat] = chip.data();
	// The handler is stored in the chip itself, so it holds only weak pointers to the chip and the
	// director. A receipt already replaced in the map no longer matches and its tap does nothing.
	chip->on_tap = [self, seat, chip] {
		// Only the seat's current receipt answers a tap.
		if (self && chip) {
			auto it = self->_penalty_badges.find(seat);
			if (it != self->_penalty_badges.end() && it->second == chip) {
				self->_clear_penalty_badge(seat);
			}
		}
	};
	auto* in = new QParallelAnimationGroup(chip);
	in->addAnimation(fixed(chip, "opacity", 1.0, _duration(timing.penalty_badge_fade_in)));
	in->addAnimation(fixed(chip, "scale_xy", QPointF(1, 1), _duration(timing.penalty_badge_pop), QEasingCurve::OutBack));
	// This animation does not free the chip at its end: the receipt stays up until a tap, a newer
	// receipt or a general clearing takes it away.
	QPointer<QAbstractAnimation> running = in;
	in->start(QAbstractAnimation::DeleteWhenStopped);
	co_await motion::ended(running.data());
}

void AnimationDirector::_clear_penalty_badge(int seat) {
	auto it = _penalty_badges.find(seat);
	if (it == _penalty_badges.end()) {
		return;
	}
	QGraphicsObject* chip = it->second.data();
	// The entry goes before the fade starts, so a new receipt can take the seat while this one is
	// still fading. The pointer is read first because erase invalidates the iterator.
	_penalty_badges.erase(it);
	if (chip == nullptr) {
		return;
	}
	if (auto* receipt = qgraphicsitem_cast<PenaltyReceipt*>(chip)) {
		// A receipt on its way out must not answer another tap, so it turns deaf and drops its
		// handler.
		receipt->set_pointer_mode(KitItem::PointerMode::IGNORE);
		receipt->on_tap = nullptr;
	}
	chip->setAcceptedMouseButtons(Qt::NoButton);
	// A new fade replaces the pop or fade the chip still runs.
	for (auto* running : chip->findChildren<QAbstractAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
		// Only direct children are looked up, as stopping a group stops the animations inside it.
		// Left running, the pop would keep raising the opacity against the fade.
		running->stop();
	}
	run_then_free(fixed(chip, "opacity", 0.0, _duration(timing.penalty_badge_fade_out)), chip);
}

void AnimationDirector::_clear_all_penalty_badges() {
	// The seats are copied first because _clear_penalty_badge erases from the map, which would
	// invalidate the iterator of a loop over it.
	std::vector<int> seats;
	for (const auto& [seat, chip] : _penalty_badges) {
		seats.push_back(seat);
	}
	for (int seat : seats) {
		_clear_penalty_badge(seat);
	}
}

// ---- Demand ghost, stickers and callouts -----------------------------------------------------------

QCoro::Task<> AnimationDirector::_demand(Json event) {
	if (!_enabled()) {
		co_return;
	}
	std::unique_ptr<CardView> made = stage->make_demand_ghost(event);
	if (!made) {
		co_return;
	}
	// The overlay takes over ownership in the next line; the QPointer only watches whether the
	// ghost is still there after the wait.
	QPointer<CardView> ghost = made.release();
	ghost->setParentItem(stage->overlay());
	const QSizeF extent = ghost->minimum_size();
	ghost->set_pivot(QPointF(extent.width() * 0.5, extent.height() * 0.5));
	ghost->setPos(stage->pile_center() - ghost->pivot());
	ghost->set_scale_xy(QPointF(DEMAND_START_SCALE, DEMAND_START_SCALE));
	ghost->setOpacity(0.0);
	auto* in = new QParallelAnimationGroup(ghost);
	in->addAnimation(fixed(ghost, "scale_xy", QPointF(1, 1), _duration(timing.demand_pop), QEasingCurve::OutBack));
	// The fade-in is a share of the pop: with a ratio of 0.5 the ghost is fully opaque halfway
	// through its growth.
	in->addAnimation(fixed(ghost, "opacity", 1.0, _duration(timing.demand_pop * timing.demand_fade_in_ratio)));
	QPointer<QAbstractAnimation> running = run_then_free(in, ghost);
	co_await motion::ended(running.data());
	// The table shows the demand on the pile itself from here on.
	if (ghost) {
		// The pop's finish normally frees the ghost already; this covers a pop that was stopped
		// early. A second deleteLater changes nothing.
		ghost->deleteLater();
	}
}

namespace {

// Runs on by itself, as _sticker does not wait for it. So the text comes by value and the director
// as a QPointer, which is tested again after the frame's wait.
QCoro::Task<> show_sticker(QPointer<AnimationDirector> director, int seat, QString text) {
	AnimationStage* stage = director->stage;
	const double f = stage->ui_scale();
	QPointer<Sticker> chip =
	    new Sticker(text, whole(stage->sticker_font() * f), f, stage->overlay());
	chip->setOpacity(0.0);
	chip->setZValue(Z_STICKER);
	co_await motion::next_frame();
	if (!director || !chip || !director->_enabled()) {
		delete chip.data();
		co_return;
	}
	const QPointF at = director->_seat_point(seat) - chip->pivot();
	chip->setPos(at);
	chip->set_scale_xy(QPointF(STICKER_START_SCALE, STICKER_START_SCALE));
	const AnimationTiming& t = director->timing;
	auto* group = new QSequentialAnimationGroup(chip);
	auto* in = new QParallelAnimationGroup(group);
	in->addAnimation(fixed(chip, "scale_xy", QPointF(1, 1), director->_duration(t.sticker_pop), QEasingCurve::OutBack));
	in->addAnimation(fixed(chip, "opacity", 1.0, director->_duration(t.sticker_fade_in)));
	// The rise starts together with the pop but lasts for sticker_hold, and the group ends with
	// its longest member. The rise is therefore what keeps the sticker up before the fade-out,
	// unless the pop or the fade-in takes longer.
	in->addAnimation(fixed(chip, "pos", at - QPointF(0, STICKER_RISE), director->_duration(t.sticker_hold),
	                       QEasingCurve::OutSine, at));
	group->addAnimation(in);
	group->addAnimation(fixed(chip, "opacity", 0.0, director->_duration(t.sticker_fade_out)));
	run_then_free(group, chip);
}

}  // namespace

void AnimationDirector::_sticker(int seat, std::string_view key) {
	// A key without a text shows nothing, so callers need not check that a sticker exists.
	if (seat < 0 || !Strings::has(key) || !_enabled()) {
		return;
	}
	show_sticker(QPointer<AnimationDirector>(this), seat, QString::fromStdString(Strings::text(key)));
}

QCoro::Task<> AnimationDirector::_callout(Json event, std::string_view key) {
	if (!_enabled()) {
		co_return;
	}
	// key is a view that this coroutine does not own; it is read only here, before the first wait,
	// so it need not outlive the call.
	std::unique_ptr<QGraphicsObject> made = stage->make_callout(stage->callout_text(key, event), event);
	if (!made) {
		co_return;
	}
	const QSizeF room = stage->overlay_size();
	// The scrim and the banner are siblings on the overlay. As a child of the scrim the banner
	// would take on its opacity and stay invisible until the scrim faded in.
	auto* scrim = new ColorRect(CALLOUT_SCRIM, stage->overlay());
	scrim->set_pointer_mode(KitItem::PointerMode::IGNORE);
	scrim->set_size(room);
	scrim->setOpacity(0.0);
	scrim->setZValue(Z_CALLOUT_SCRIM);
	QGraphicsObject* banner = made.release();
	banner->setParentItem(stage->overlay());
	banner->setAcceptedMouseButtons(Qt::NoButton);
	banner->setZValue(Z_CALLOUT);
	const QRectF box = banner->boundingRect();
	// The item grows around the middle of its bounds, and those bounds need not start at (0, 0),
	// so their centre is also taken off the position to put the banner in the middle of the
	// overlay.
	banner->setTransformOriginPoint(box.center());
	banner->setPos(QPointF(room.width() * 0.5, room.height() * 0.5) - box.center());
	banner->setScale(CALLOUT_START_SCALE);
	banner->setOpacity(0.0);
	// Both go with the scrim: the banner is freed with it at the end.
	QObject::connect(scrim, &QObject::destroyed, banner, [banner] { banner->deleteLater(); });

	const double hold = _duration(timing.callout_hold);
	// The ratios below apply to this unscaled time because _duration scales the product; using
	// hold there would scale it twice.
	const double hold_base = timing.callout_hold;
	auto* group = new QSequentialAnimationGroup(scrim);
	auto* pop = new QParallelAnimationGroup(group);
	pop->addAnimation(fixed(banner, "scale", 1.0, _duration(hold_base * timing.callout_pop_ratio), QEasingCurve::OutBack));
	pop->addAnimation(fixed(banner, "opacity", 1.0, _duration(hold_base * timing.callout_fade_in_ratio)));
	group->addAnimation(pop);
	// The pop, the scrim's fade-in, the hold and the common fade-out follow one another, so the
	// table darkens only once the banner has popped up.
	group->addAnimation(fixed(scrim, "opacity", 1.0, _duration(hold_base * timing.callout_fade_in_ratio)));
	group->addPause(std::max(1, static_cast<int>(std::lround(hold * 1000.0))));
	auto* out = new QParallelAnimationGroup(group);
	out->addAnimation(fixed(banner, "opacity", 0.0, _duration(timing.callout_fade)));
	out->addAnimation(fixed(scrim, "opacity", 0.0, _duration(timing.callout_fade)));
	group->addAnimation(out);
	// The scrim owns the group and is freed at its end, and its destroyed signal then takes the
	// banner along.
	QPointer<QAbstractAnimation> running = run_then_free(group, scrim);
	co_await motion::ended(running.data());
}

// ---- Celebration ---------------------------------------------------------------------------------

void AnimationDirector::_sparkle_at(int seat, QColor tint) { _burst(Particles::sparkle(tint), _seat_point(seat)); }

void AnimationDirector::_celebrate(int winner) {
	if (!_enabled()) {
		return;
	}
	const double w = stage->overlay_size().width();
	// The winner's stars go first: the confetti and the cannons alone fill the particle budget,
	// and whatever comes after them is cut to the room left, so stars fired last would never show.
	if (winner >= 0) {
		// A negative winner has no seat to burst at, so only the confetti below is fired.
		_burst(Particles::stars(WINNER_STARS), stage->seat_center(winner));
	}
	// The confetti starts 20 units above the top edge and the cannons 10 units outside the left
	// and right edges, so the bursts enter from out of sight.
	_burst(Particles::confetti(w), QPointF(w * 0.5, -20));
	_burst(Particles::confetti_cannon(true), QPointF(-10, 40));
	_burst(Particles::confetti_cannon(false), QPointF(w + 10, 40));
}

}  // namespace kadi
