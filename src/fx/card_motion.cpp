// Card flights of the animation director: the deal, plays onto the pile, draws and penalty pickups.
#include "fx/card_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <QEasingCurve>
#include <QGraphicsView>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "fx/animation_director.h"
#include "fx/event_reading.h"
#include "fx/flip_card.h"
#include "fx/haptics.h"
#include "fx/particles.h"
#include "fx/pickup_countdown.h"
#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/views/card_cache.h"
#include "game/widgets/card_view.h"
#include "platform/clock.h"

namespace kadi {

namespace {

// Angles in FlightOptions are degrees, while set_angle and the stage's rotations are radians:
// multiply by DEG on the way to the item, divide by it on the way into the options.
constexpr double DEG = std::numbers::pi / 180.0;
// Landing ripples, pulses and pickup contacts fall at this share of a flight.
constexpr double CONTACT_SHARE = 0.82;
constexpr double RIPPLE_DIAMETER = 120.0;
constexpr double RIPPLE_BORDER = 3.0;
constexpr double RIPPLE_START_SCALE = 0.45;
constexpr double RIPPLE_PEAK = 0.85;
constexpr double RIPPLE_RISE = 0.06;
// Just under Z_FLIGHT, at 1750, so a ring spreads beneath the cards still in the air instead of
// over them.
constexpr double RIPPLE_Z = card_motion::Z_FLIGHT - 50.0;
constexpr double COUNTER_Z = 100.0;
constexpr double COUNTER_FADE = 0.16;
constexpr double PUFF_DROP_SHARE = 0.42;
constexpr double SPARKLE_RAISE = 36.0;
constexpr double LAND_SQUASH_X = 1.025;
constexpr double LAND_SQUASH_Y = 0.975;
constexpr double BUNDLE_SIDESTEP_SHARE = 0.06;
constexpr double BUNDLE_SIDESTEP_MAX = 9.0;
constexpr double BUNDLE_LABEL_SHARE = 0.27;
constexpr int BUNDLE_LABEL_MIN = 12;
constexpr double BUNDLE_LABEL_OUTLINE = 6.0;
constexpr double CHAIN_SHIFT_X = -10.0;
constexpr double CHAIN_SHIFT_Y = 2.0;
constexpr double CHAIN_TURN = 4.0;
// A host's event is read within the table's own limits, so a wild count cannot run long loops.
constexpr int MAX_DEAL_HAND = 64;

const QColor GOLD_RING("#f5c518");
const QColor ACCENT("#edc563");
const QColor JOKER_ACCENT("#ba9bea");
const QColor SPARKLE_GOLD("#f5c518");
const QColor BUNDLE_OUTLINE("#17232c");

int ms_of(double seconds) {
	return std::max(1, static_cast<int>(std::lround(std::max(0.0, std::isfinite(seconds) ? seconds : 0.0) * 1000.0)));
}

using fx_events::type_of;
using fx_events::codes_of;
using fx_events::holds_joker;

// The window's scale of the scene, so kept pictures are sharp on a large window.
double view_scale(const QGraphicsItem* item) {
	const QGraphicsScene* scene = item != nullptr ? item->scene() : nullptr;
	// An item outside a scene, or a scene that no view shows, has no window scale, so 1.0 stands
	// in; first() also needs a list that is not empty.
	if (scene == nullptr || scene->views().isEmpty()) {
		return 1.0;
	}
	return scene->views().first()->transform().m11();
}

// A card flies as one kept picture: turning, sliding and scaling never paint its face again.
void keep_pictures(KitItem* card) {
	const double scale = view_scale(card);
	// A FlipCard keeps one picture for its back and one for its face, if it has a face. Another
	// card is kept whole, unless a graphics effect is already attached to it.
	if (auto* flip = qobject_cast<FlipCard*>(card)) {
		keep_card_picture(flip->back(), scale);
		if (flip->face() != nullptr) {
			keep_card_picture(flip->face(), scale);
		}
	} else if (card->graphicsEffect() == nullptr) {
		keep_card_picture(card, scale);
	}
}

// The ring that spreads from a landing.
class LandingRipple : public KitItem {
public:
	enum { Type = fx_item_types::LANDING_RIPPLE };
	explicit LandingRipple(double diameter, QGraphicsItem* parent) : KitItem(parent) {
		set_pointer_mode(PointerMode::IGNORE);
		set_size(QSizeF(diameter, diameter));
		set_pivot_to_centre();
	}
	int type() const override { return Type; }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		painter->setRenderHint(QPainter::Antialiasing, true);
		painter->setPen(QPen(GOLD_RING, RIPPLE_BORDER));
		painter->setBrush(Qt::NoBrush);
		// The pen is centred on the ellipse's edge, so pulling the shape in by half the border
		// (1.5 of 3 units) keeps the whole stroke inside rect().
		const double inset = RIPPLE_BORDER * 0.5;
		painter->drawEllipse(rect().adjusted(inset, inset, -inset, -inset));
	}
};

// The "×n" a pickup bundle of several cards carries: white with a dark outline, kept as a
// picture.
class BundleLabel : public KitItem {
public:
	BundleLabel(const QString& text, int pixel_size, QGraphicsItem* parent) : KitItem(parent) {
		set_pointer_mode(PointerMode::IGNORE);
		const QFont font = kit_font(pixel_size, true);
		_path.addText(0, 0, font, text);
		// The pen reaches half its width, 3 units, beyond the glyphs, so this padding holds the
		// stroke and its smoothed edge. The translate then brings the padded box to the item's
		// origin, as text laid out on baseline 0 lies mostly at negative y.
		const QRectF box = _path.boundingRect().adjusted(-BUNDLE_LABEL_OUTLINE, -BUNDLE_LABEL_OUTLINE,
		                                                 BUNDLE_LABEL_OUTLINE, BUNDLE_LABEL_OUTLINE);
		_path.translate(-box.topLeft());
		set_size(box.size());
		setCacheMode(ItemCoordinateCache);
	}
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		painter->setRenderHint(QPainter::Antialiasing, true);
		// The fill comes second and covers the inner half of the stroke, so the digits keep their
		// full weight and only the outer half shows as an outline.
		painter->strokePath(_path, QPen(BUNDLE_OUTLINE, BUNDLE_LABEL_OUTLINE, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
		painter->fillPath(_path, Qt::white);
	}

private:
	QPainterPath _path;
};

// Waits until every flight still running has stopped.
QCoro::Task<> await_last(std::vector<QPointer<QAbstractAnimation>> handles) {
	for (const QPointer<QAbstractAnimation>& handle : handles) {
		if (handle && handle->state() != QAbstractAnimation::Stopped) {
			co_await motion::ended(handle.data());
		}
	}
}

// An empty pulse leaves the haptics out. _pickup passes one because pickup_contact plays its
// pulses earlier in the flight.
void land_arrivals(const QPointer<AnimationDirector>& director, const std::vector<QString>& codes,
                   std::string_view pulse) {
	if (!director || !director->_enabled()) {
		return;
	}
	for (const QString& code : codes) {
		director->stage->land_arrival(code);
	}
	if (!pulse.empty() && director->haptics) {
		Haptics::play(pulse);
	}
}

void seat_step(const QPointer<AnimationDirector>& director, int seat, int delta) {
	if (director && director->_enabled()) {
		director->stage->seat_count_step(seat, delta);
	}
}

// strength scales the diameter only: 0.5 gives a ring 60 units wide. delay must already have gone
// through _duration, since it is used as it is, whereas the pop and fade times are scaled here.
void land_ripple(AnimationDirector& director, QPointF at, double delay, double strength) {
	if (!director._enabled()) {
		return;
	}
	auto* ring = new LandingRipple(RIPPLE_DIAMETER * strength, director.stage->overlay());
	ring->setPos(at - ring->pivot());
	ring->setZValue(RIPPLE_Z);
	ring->set_scale_xy(QPointF(RIPPLE_START_SCALE, RIPPLE_START_SCALE));
	ring->setOpacity(0.0);
	ring->setCacheMode(QGraphicsItem::ItemCoordinateCache);
	// The ring owns its animation, so freeing the ring at any moment ends both; in the normal
	// course the group's finish frees the ring.
	auto* group = new QSequentialAnimationGroup(ring);
	if (delay > 0) {
		group->addPause(ms_of(delay));
	}
	auto* pop = new QParallelAnimationGroup(group);
	pop->addAnimation(motion::tween_fixed(ring, "opacity", RIPPLE_PEAK, director._duration(RIPPLE_RISE)));
	pop->addAnimation(motion::tween_fixed(ring, "scale_xy", QPointF(1, 1),
	                                      director._duration(director.timing.chain_ripple_pop), QEasingCurve::OutQuad));
	group->addAnimation(pop);
	group->addAnimation(motion::tween_fixed(ring, "opacity", 0.0, director._duration(director.timing.chain_ripple_fade)));
	QObject::connect(group, &QAbstractAnimation::finished, ring, &QObject::deleteLater);
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Landing callback of a play's last card. The kept copies of the earlier cards are freed even when
// the animations were switched off in mid-flight, or they would stay lying on the overlay.
void pile_landed(const QPointer<AnimationDirector>& director, const std::vector<QString>& cards, QPointF at) {
	if (!director) {
		return;
	}
	if (!director->_enabled()) {
		director->_free_standins();
		return;
	}
	director->stage->pile_landed(cards, director->_cards_to_come);
	director->_free_standins();
	director->_burst(Particles::puff(), at + QPointF(0, CardView::SIZE_PILE.height() * PUFF_DROP_SHARE));
	if (holds_joker(cards)) {
		director->_burst(Particles::foil(), at);
	}
}

void pickup_contact(const QPointer<AnimationDirector>& director, int seat, int index, int bundles, bool penalty,
                    bool joker, int cards) {
	if (!director || !director->_enabled()) {
		return;
	}
	AnimationStage* stage = director->stage;
	const bool local = seat == stage->local_seat();
	const bool last = index == bundles - 1;
	if (local) {
		// The last bundle of a penalty is felt as a thud that grows with the cards served.
		// Dividing as double keeps the fraction, so a penalty below PENALTY_EAT_MAX_CARDS gives a
		// value under 1.
		if (penalty && last) {
			Haptics::thud(static_cast<double>(cards) / AnimationDirector::PENALTY_EAT_MAX_CARDS);
		} else if (index <= 2 || last) {
			// Only the first three bundles and the last one pulse, so a long pickup does not buzz
			// throughout: of 18 drawn bundles, indexes 0, 1, 2 and 17 are felt.
			Haptics::play(penalty ? haptic_patterns::EAT : haptic_patterns::DRAW);
		}
	}
	// The visible effects below come once per penalty, with its last bundle, and for every seat; a
	// plain draw ends here.
	if (!penalty || !last) {
		return;
	}
	const QPointF at = local ? stage->draw_receiver_center(seat) : stage->seat_fan_point(seat);
	land_ripple(*director, at, 0.0, joker ? 0.72 : 0.5);
	director->_burst(Particles::contact(joker ? JOKER_ACCENT : ACCENT), at);
	if (cards >= AnimationDirector::PENALTY_EAT_MAX_CARDS) {
		director->_burst(Particles::penalty(cards), at);
	}
	if (joker) {
		director->_stage_shake(3.5);
	}
}

}  // namespace

namespace card_motion {

ChainLanding chain_landing(int depth) {
	if (depth <= 0) {
		return {};
	}
	// Depth 1 gives an offset of (-10, 2) and -4 degrees, depth 2 gives (-20, 4) and +4 degrees.
	// The alternating turn keeps neighbouring cards from lying parallel.
	const double turn = (depth % 2 == 0 ? CHAIN_TURN : -CHAIN_TURN) * DEG;
	return {QPointF(CHAIN_SHIFT_X * depth, CHAIN_SHIFT_Y * depth), turn};
}

std::vector<int> pickup_groups(int count) {
	const int total = std::max(count, 0);
	const int shown = std::min(total, MAX_BUNDLES);
	std::vector<int> bundles;
	bundles.reserve(static_cast<std::size_t>(shown));
	// Each bundle is the difference of two rounded-up running totals, so the sizes add up to total
	// exactly and differ by at most one. For 20 cards in 18 bundles the running total is 2 at
	// index 0, 10 at index 8 and 12 at index 9: indexes 0 and 9 carry two cards, the others one.
	// With no cards the loop, and with it the division by shown, is never entered.
	long long before = 0;
	for (int i = 0; i < shown; ++i) {
		// ceil(total x (i + 1) / shown) in whole numbers.
		const long long running = (static_cast<long long>(total) * (i + 1) + shown - 1) / shown;
		bundles.push_back(static_cast<int>(running - before));
		before = running;
	}
	return bundles;
}

QPointF safe_card_center(const AnimationDirector& director, QPointF point, QSizeF extent) {
	const QSizeF room = director.stage != nullptr ? director.stage->overlay_size() : QSizeF();
	const double lo_x = extent.width() * 0.5 + EDGE_MARGIN;
	const double lo_y = extent.height() * 0.5 + EDGE_MARGIN;
	// std::clamp needs its low bound not above its high one. When the overlay is smaller than the
	// card, the high bound is raised to the low one and the card sits at the left or top margin. A
	// card 100 wide in a room of 800 may have its centre from 58 to 742.
	const double hi_x = std::max(lo_x, room.width() - extent.width() * 0.5 - EDGE_MARGIN);
	const double hi_y = std::max(lo_y, room.height() - extent.height() * 0.5 - EDGE_MARGIN);
	return {std::clamp(point.x(), lo_x, hi_x), std::clamp(point.y(), lo_y, hi_y)};
}

QPointer<QAbstractAnimation> fly(AnimationDirector& director, std::unique_ptr<KitItem> owned, QPointF from, QPointF to,
                                 double seconds, double delay, FlightOptions options) {
	// The unique_ptr still owns the card here, so this return frees it. on_land then never runs,
	// and await_last skips the null handle.
	if (!owned || director.stage == nullptr || director.stage->overlay() == nullptr) {
		return {};
	}
	KitItem* card = owned.release();
	// The overlay owns the card from here on. This has to precede keep_pictures, which finds the
	// window's scale through the card's scene and would get 1.0 without one.
	card->setParentItem(director.stage->overlay());
	card->setZValue(Z_FLIGHT);
	const QSizeF extent = card->minimum_size();
	card->set_pivot(QPointF(extent.width() * 0.5, extent.height() * 0.5));
	keep_pictures(card);
	const QPointF pivot = card->pivot();
	// from and to are card centres, but an item's position is its top-left corner, so the pivot is
	// taken off both ends.
	QPointF start = from - pivot;
	const QPointF finish = (options.exact ? to : safe_card_center(director, to, extent)) - pivot;
	const double start_scale = options.start_scale;
	const double end_scale = options.absorb ? ABSORB_SCALE : 1.0;
	card->setPos(start);
	card->set_scale_xy(QPointF(start_scale, start_scale));
	card->setOpacity(options.opaque ? 1.0 : 0.0);

	// The height of the arc grows with the distance, within limits: over 400 units a throw rises
	// 14 and a lob 32.
	const double distance = QLineF(from, to).length();
	const double arc = options.direct_throw ? std::clamp(distance * 0.035, 6.0, 26.0)
	                                        : std::clamp(distance * 0.08, 12.0, 64.0);
	// Without a given rotation the card leans by its sideways travel: 200 units to the right give
	// -5.6 degrees, and 9 degrees is the limit either way.
	const double rotation0 =
	    options.start_rotation.value_or(std::clamp((to.x() - from.x()) * -0.028, -9.0, 9.0));
	card->set_angle(rotation0 * DEG);
	if (options.keep) {
		// A landed copy belongs to the director from the start, so it goes with the heap's redraw
		// (or the director) whatever the state of its own motion.
		director._standins.emplace_back(card);
	}

	auto* group = new QSequentialAnimationGroup(card);
	if (options.rise > 0 && delay > 0) {
		// The lift uses up part of the delay and the pause takes the rest, so take-off still falls
		// at delay. Without a delay there is no lift, whatever rise says.
		const double lift = std::min(delay, director._duration(RISE_LIFT));
		const QPointF lifted = start - QPointF(0, options.rise);
		group->addAnimation(motion::tween_fixed(card, "pos", lifted, lift, QEasingCurve::OutQuad, start));
		if (delay - lift > 0) {
			group->addPause(ms_of(delay - lift));
		}
		// The flight's callback copies start, so this must happen before that lambda is made;
		// otherwise the card would jump back down at take-off.
		start = lifted;
	} else if (delay > 0) {
		group->addPause(ms_of(delay));
	}

	const AnimationTiming& t = director.timing;
	const QEasingCurve path_curve(options.direct_throw ? QEasingCurve::OutCubic : QEasingCurve::InOutSine);
	const QEasingCurve turn_curve(QEasingCurve::OutCubic);
	const double fade_in = options.opaque ? 0.0 : t.flight_fade_in_ratio;
	const bool fades_out = options.absorb || options.vanish;
	const double fade_out_from = t.absorb_start_ratio;
	const double fade_out_for = t.absorb_duration_ratio;
	auto* flip = qobject_cast<FlipCard*>(card);
	// Staying at -1 for a card that is no FlipCard keeps the callback from using the null flip
	// pointer.
	const double flip_at = flip != nullptr ? options.flip_at : -1.0;
	const double flip_seconds = seconds * t.flip_ratio;
	const double spin = options.spin;
	QPointer<AnimationDirector> self(&director);

	auto* flight = new QVariantAnimation(group);
	flight->setStartValue(0.0);
	flight->setEndValue(1.0);
	flight->setDuration(ms_of(seconds));
	// The callback's captures are const copies, so the flag lives behind a shared pointer. It
	// turns the card over once, although k stays past flip_at on all later frames.
	auto flipped = std::make_shared<bool>(false);
	// With card as the connection's context the callback ends with the card, so its raw card and
	// flip pointers are not used after the card is freed.
	QObject::connect(flight, &QVariantAnimation::valueChanged, card, [=](const QVariant& value) {
		const double k = std::clamp(value.toDouble(), 0.0, 1.0);
		const double p = path_curve.valueForProgress(k);
		// The sine is 0 at both ends and 1 halfway, so the arc lifts the card in between without
		// moving its start or its landing.
		card->setPos(start + (finish - start) * p - QPointF(0, std::sin(p * std::numbers::pi) * arc));
		if (start_scale != end_scale) {
			// A smoothstep on raw time: a quarter of the way through, the scale has made about 16
			// percent of its change, at half time 50 percent.
			const double s = start_scale + (end_scale - start_scale) * (k * k * (3.0 - 2.0 * k));
			card->set_scale_xy(QPointF(s, s));
		}
		// Fade-in and fade-out multiply, so they may overlap. A ratio of 0 would divide by zero:
		// it means opaque at once for the first and a sudden cut at fade_out_from for the second.
		double opacity = fade_in > 0 ? std::min(1.0, k / fade_in) : 1.0;
		if (fades_out) {
			opacity *= fade_out_for > 0 ? 1.0 - std::clamp((k - fade_out_from) / fade_out_for, 0.0, 1.0)
			                            : (k >= fade_out_from ? 0.0 : 1.0);
		}
		card->setOpacity(opacity);
		card->set_angle((rotation0 + (spin - rotation0) * turn_curve.valueForProgress(k)) * DEG);
		if (flip_at >= 0 && !*flipped && k >= flip_at) {
			*flipped = true;
			if (self && self->_enabled()) {
				flip->flip(flip_seconds);
			}
		}
	});
	group->addAnimation(flight);
	if (options.on_land) {
		// Tied to the flight rather than the group, so the landing is reported before the squash
		// plays.
		QObject::connect(flight, &QAbstractAnimation::finished, card, options.on_land);
	}
	if (options.land_pop) {
		const double squash = seconds * t.landing_squash_ratio;
		auto* down = motion::tween_fixed(card, "scale_xy", QPointF(LAND_SQUASH_X, LAND_SQUASH_Y) * end_scale, squash,
		                                 QEasingCurve::OutBack);
		group->addAnimation(down);
		group->addAnimation(motion::tween_fixed(card, "scale_xy", QPointF(end_scale, end_scale), squash,
		                                        QEasingCurve::OutQuad));
	}
	// Tied to the whole group, so the card outlasts its squash. A kept card is left to the
	// director's _standins.
	if (!options.keep) {
		QObject::connect(group, &QAbstractAnimation::finished, card, &QObject::deleteLater);
	}
	group->start(QAbstractAnimation::DeleteWhenStopped);
	return group;
}

}  // namespace card_motion

using card_motion::fly;


QCoro::Task<> AnimationDirector::_deal(Json event) {
	if (!_enabled()) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	const int players = std::clamp(json_int32(member(event, event_keys::PLAYERS), 0), 0, MAX_SEATS);
	const int hand_size = std::clamp(json_int32(member(event, event_keys::HAND_SIZE), 0), 0, MAX_DEAL_HAND);
	const Json& eliminated = member(event, event_keys::ELIMINATED);
	// A list that is missing, too short for the seat or holding something other than a boolean
	// leaves the seat in the deal. The size is checked before the element is read.
	const auto is_out = [&](int seat) {
		return eliminated.is_array() && static_cast<std::size_t>(seat) < eliminated.size() &&
		       eliminated[static_cast<std::size_t>(seat)].is_boolean() &&
		       eliminated[static_cast<std::size_t>(seat)].get<bool>();
	};
	const QPointF from = stage->deck_center();
	const int local = stage->local_seat();
	const std::vector<StageSlot> arrivals = stage->open_arrivals(local, hand_size);
	const double seconds = _duration(timing.deal_flight);
	std::vector<QPointer<QAbstractAnimation>> flights;
	int dealt = 0;
	for (int k = 0; k < hand_size; ++k) {
		for (int seat = 0; seat < players; ++seat) {
			if (is_out(seat)) {
				continue;
			}
			// dealt counts the cards really dealt, so a seat that is out leaves no gap in the
			// rhythm: with seats 0 to 2 and seat 1 out, the first three starts go to seats 0, 2
			// and 0.
			const double delay = _duration(dealt * timing.deal_stagger);
			++dealt;
			FlightOptions options;
			std::unique_ptr<KitItem> card;
			QPointF to;
			if (seat == local && static_cast<std::size_t>(k) < arrivals.size()) {
				const StageSlot& slot = arrivals[static_cast<std::size_t>(k)];
				card = std::make_unique<FlipCard>(slot.code, CardView::SIZE_HAND);
				to = slot.point;
				options.exact = true;
				options.spin = slot.rotation / DEG;
				// The card is built at hand size and shrunk to the pile's width at take-off, so it
				// leaves the deck at the deck's size and grows to 1 on the way.
				options.start_scale = CardView::SIZE_PILE.width() / CardView::SIZE_HAND.width();
				options.flip_at = 0.5;
				options.on_land = [self, code = slot.code] { land_arrivals(self, {code}, haptic_patterns::DEAL); };
			} else if (seat == local) {
				card = stage->make_deal_ghost(seat);
				to = stage->draw_receiver_center(seat);
				options.absorb = true;
			} else {
				card = stage->make_deal_ghost(seat);
				to = stage->seat_fan_point(seat);
				options.start_scale = CardView::SIZE_PILE.width() / CardView::SIZE_OPPONENT.width();
				options.vanish = true;
				options.on_land = [self, seat] { seat_step(self, seat, 1); };
			}
			flights.push_back(fly(*this, std::move(card), from, to, seconds, delay, std::move(options)));
		}
	}
	co_await await_last(std::move(flights));
}

QCoro::Task<> AnimationDirector::_play_cards(Json event) {
	if (!_enabled()) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	const int seat = json_int32(member(event, event_keys::PLAYER), -1);
	const std::vector<QString> cards = codes_of(member(event, event_keys::CARDS));
	const int n = static_cast<int>(cards.size());
	if (n == 0) {
		co_return;
	}
	const QPointF to = stage->pile_center();
	const double seconds = _duration(timing.play_flight * (_winning_play ? timing.winning_flight_scale : 1.0));
	// The poses are all taken before hand_released is called further down, so each card starts
	// from where it lay in the hand.
	std::vector<StagePose> poses;
	poses.reserve(cards.size());
	for (const QString& code : cards) {
		poses.push_back(stage->take_play_pose(seat, code));
	}
	// Lowered before any landing, because pile_landed hands this number to the stage.
	_cards_to_come = std::max(0, _cards_to_come - n);
	const bool own = seat == stage->local_seat();
	std::vector<QPointer<QAbstractAnimation>> flights;
	for (int i = 0; i < n; ++i) {
		const auto at = static_cast<std::size_t>(i);
		// The cards fly in play order and the last one has depth 0: in a play of three the depths
		// are 2, 1 and 0. The first two stay as landed copies until the third lands and
		// pile_landed frees them.
		const card_motion::ChainLanding landing = card_motion::chain_landing(n - 1 - i);
		const double delay = n > 1 ? _duration(i * timing.chain_stagger) : 0.0;
		FlightOptions options;
		options.spin = landing.rotation / DEG;
		options.land_pop = true;
		options.direct_throw = true;
		if (i == n - 1) {
			options.on_land = [self, cards, to] { pile_landed(self, cards, to); };
		} else {
			options.keep = true;
		}
		std::unique_ptr<KitItem> card;
		if (own) {
			card = stage->make_ghost_face(cards[at], CardView::SIZE_PILE);
			options.start_scale = CardView::SIZE_HAND.width() / CardView::SIZE_PILE.width();
			options.start_rotation = poses[at].rotation / DEG;
			options.opaque = true;
			options.rise = card_motion::OWN_PLAY_RISE;
		} else {
			card = std::make_unique<FlipCard>(cards[at], CardView::SIZE_PILE);
			options.start_scale = CardView::SIZE_OPPONENT.width() / CardView::SIZE_PILE.width();
			options.flip_at = 0.3;
		}
		flights.push_back(fly(*this, std::move(card), poses[at].point, to + landing.offset, seconds, delay, std::move(options)));
		if (n > 1) {
			// Later cards make wider rings: the strengths 0.55, 0.73 and 0.91 give 66, 88 and 109
			// units.
			land_ripple(*this, to, delay + seconds * CONTACT_SHARE, 0.55 + 0.18 * i);
		}
	}
	if (own) {
		stage->hand_released(seat, cards);
	} else {
		seat_step(self, seat, -n);
	}
	co_await await_last(std::move(flights));
	// The director may have been freed during the wait, so self is tested before _enabled()
	// touches a member.
	if (!self || !_enabled()) {
		co_return;
	}
	if (n > 1) {
		_burst(Particles::sparkle(SPARKLE_GOLD), to + QPointF(0, -SPARKLE_RAISE));
	}
}

QCoro::Task<> AnimationDirector::_draw_cards(Json event) {
	if (json_int32(member(event, event_keys::COUNT), 0) <= 0 || !_enabled()) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	co_await _pickup(event);
	if (!self || !_enabled() || type_of(event) != Events::PENALTY_SERVED) {
		co_return;
	}
	co_await _penalty_badge(event);
}

QCoro::Task<> AnimationDirector::_pickup(Json event) {
	// A host's count is bounded by the cards a table can hold.
	const int count = std::min(json_int32(member(event, event_keys::COUNT), 0), MAX_CARDS);
	if (count <= 0 || !_enabled()) {
		co_return;
	}
	QPointer<AnimationDirector> self(this);
	const int seat = json_int32(member(event, event_keys::PLAYER), -1);
	const bool penalty = type_of(event) == Events::PENALTY_SERVED;
	const bool joker = holds_joker(codes_of(member(event, event_keys::CARDS)));
	const QColor accent = joker ? JOKER_ACCENT : ACCENT;
	const QPointF from = stage->deck_center();
	const int local = stage->local_seat();
	const bool own = seat == local;
	const QPointF target = own ? stage->draw_receiver_center(seat) : stage->seat_fan_point(seat);
	// Only the own seat opens slots; for the others the list stays empty and the loop below falls
	// through to ghosts.
	const std::vector<StageSlot> arrivals = own ? stage->open_arrivals(seat, count) : std::vector<StageSlot>{};

	const double width = std::clamp(CardView::SIZE_PILE.width() * 0.8, 88.0, 136.0);
	QPointer<DrawCounter> counter = new DrawCounter(count, width, accent, stage->overlay());
	counter->setPos(card_motion::safe_card_center(*this, from, counter->size()) - counter->pivot());
	counter->setZValue(COUNTER_Z);
	if (penalty) {
		land_ripple(*this, stage->pile_center(), 0.0, joker ? 0.65 : 0.45);
	}

	const std::vector<int> bundles = card_motion::pickup_groups(count);
	const int shown = static_cast<int>(bundles.size());
	// Many bundles start closer together, so that their starts span at most MAX_BUNDLE_SPREAD: 18
	// bundles are at most 1.15 / 17, about 0.068 seconds, apart. The inner max avoids dividing by
	// zero for a single bundle.
	const double stagger = _duration(std::min(penalty ? timing.penalty_draw_stagger : timing.draw_stagger,
	                                          card_motion::MAX_BUNDLE_SPREAD / std::max(shown - 1, 1)));
	const double seconds =
	    _duration(joker ? timing.penalty_draw_joker : penalty ? timing.penalty_draw_two : timing.draw_flight);
	std::size_t next_slot = 0;
	std::vector<QPointer<QAbstractAnimation>> flights;
	for (int i = 0; i < shown; ++i) {
		const int size = bundles[static_cast<std::size_t>(i)];
		const double delay = _duration(card_motion::PICKUP_LEAD) + i * stagger;
		FlightOptions options;
		std::unique_ptr<KitItem> card;
		QPointF to = target;
		if (next_slot < arrivals.size()) {
			const StageSlot& slot = arrivals[next_slot];
			card = std::make_unique<FlipCard>(slot.code, CardView::SIZE_HAND);
			to = slot.point;
			options.exact = true;
			options.spin = slot.rotation / DEG;
			options.start_scale = CardView::SIZE_PILE.width() / CardView::SIZE_HAND.width();
			options.flip_at = 0.55;
			std::vector<QString> claimed;
			// One flying card stands for size drawn cards. It shows and aims at the first slot it
			// claims, and its landing reports all of them: bundles of 2 and 1 claim slots 0 and 1,
			// then slot 2.
			for (int c = 0; c < size && next_slot < arrivals.size(); ++c, ++next_slot) {
				claimed.push_back(arrivals[next_slot].code);
			}
			options.on_land = [self, claimed] { land_arrivals(self, claimed, {}); };
		} else if (own) {
			card = stage->make_ghost_back();
			const double side = std::min(CardView::SIZE_HAND.width() * BUNDLE_SIDESTEP_SHARE, BUNDLE_SIDESTEP_MAX);
			// Neighbouring bundles land to the left, in the middle and to the right in turn, so
			// they do not fall on one spot.
			to = target + QPointF(((i % 3) - 1) * side, 0);
			options.absorb = true;
		} else {
			card = stage->make_deal_ghost(seat);
			options.start_scale = CardView::SIZE_PILE.width() / CardView::SIZE_OPPONENT.width();
			options.vanish = true;
			options.on_land = [self, seat, size] { seat_step(self, seat, size); };
		}
		if (!card) {
			continue;
		}
		if (size > 1) {
			const double card_width = card->minimum_size().width();
			const int font = std::max(static_cast<int>(card_width * BUNDLE_LABEL_SHARE), BUNDLE_LABEL_MIN);
			// A child of the card, so the label flies, turns, scales and fades with it and is
			// freed with it.
			auto* label = new BundleLabel(QString::fromUtf8("\u00d7%1").arg(size), font, card.get());
			label->setPos((card->minimum_size().width() - label->size().width()) * 0.5,
			              (card->minimum_size().height() - label->size().height()) * 0.5);
		}
		flights.push_back(fly(*this, std::move(card), from, to, seconds, delay, std::move(options)));
		// The bundle's beat runs on the countdown and dies with it.
		const auto beat = [counter](std::function<void()> step) {
			return [counter, step = std::move(step)] {
				if (counter) {
					step();
				}
			};
		};
		// The countdown drops as the bundle takes off, and the contact follows at 0.82 of its
		// flight, before the landing callback.
		call_later(ms_of(delay), beat([counter, size] { counter->take(size); }));
		call_later(ms_of(delay + seconds * CONTACT_SHARE), beat([self, seat, i, shown, penalty, joker, count] {
			           pickup_contact(self, seat, i, shown, penalty, joker, count);
		           }));
	}
	co_await await_last(std::move(flights));
	// The counter can go with the overlay during the wait, and the director on its own. Without a
	// director there is no _duration to ask for a fade, so the counter is just freed.
	if (!counter) {
		co_return;
	}
	if (!self) {
		counter->deleteLater();
		co_return;
	}
	QPointer<QAbstractAnimation> fade = motion::tween_fixed(counter, "opacity", 0.0, _duration(COUNTER_FADE));
	QObject::connect(fade, &QAbstractAnimation::finished, counter, &QObject::deleteLater);
	fade->start(QAbstractAnimation::DeleteWhenStopped);
	co_await motion::ended(fade.data());
	if (counter) {
		// Stopped short of its end (the director going); the counter goes too.
		counter->deleteLater();
	}
}

}  // namespace kadi
