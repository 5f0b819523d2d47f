/*
 * Draws the middle of the table: the draw stack on the left and the discard heap on the right,
 * with a mark for a demanded card or suit. A refresh compares a key of the shown state with the
 * last one and, on a change, frees all children, builds stack and heap again and places them. What
 * was shown before outlives the rebuild, so the new parts can tell which cards sank and whether a
 * demand is new. Input leaves as signals for a draw, a dropped card or a tap on the heap; no game
 * state is changed here.
 */
#include "game/views/pile_row.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QCursor>
#include <QGraphicsScene>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>
#include <QVector3D>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/views/card_cache.h"
#include "game/views/tint_effect.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/direction_dial.h"
#include "game/widgets/drop_zone.h"
#include "game/widgets/opponent_view.h"
#include "game/widgets/pick_hint.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;
// Tints of the two lower backs (depth 2, depth 1), the hot pulse, the demand's breath and the
// heap under a dragged card.
const QVector3D BACK_TINT_DEEP{0.72f, 0.76f, 0.88f};
const QVector3D BACK_TINT_NEAR{0.86f, 0.88f, 0.96f};
const QVector3D HOT_TINT{1.25f, 1.15f, 0.8f};
const QVector3D BREATHE_TINT{1.3f, 1.22f, 1.0f};
const QVector3D HEAP_HOT_TINT{1.2f, 1.2f, 1.0f};
// Landing of a chain card: each step further down lies this much further left and lower.
constexpr double LANDING_STEP_X = -10.0;
constexpr double LANDING_STEP_Y = 2.0;
constexpr double LANDING_TILT_DEGREES = 4.0;
// The owner's initial disc and the rank on the demand mark, as shares of the band height.
constexpr double DISC_SHARE = 0.62;
constexpr double RANK_SHARE = 0.56;
constexpr double ICON_SHARE = 0.66;
constexpr double GAP_SHARE = 0.14;
constexpr double RADIUS_SHARE = 0.26;
// The inset is taken off both sides, so a band placed one inset from the card's left edge is
// centred on the card.
constexpr double BAND_WIDTH_SHARE = 1.0 - 2 * PileRow::DEMAND_BAND_INSET;

// Alpha is kept and each colour channel is capped at 1, since a tint may exceed 1: red 0.9 under a
// factor of 1.25 gives 1.125 and is stored as 1.0.
QColor multiplied_by(const QColor& c, const QVector3D& t) {
	return QColor::fromRgbF(std::min(1.0f, static_cast<float>(c.redF()) * t.x()),
	                        std::min(1.0f, static_cast<float>(c.greenF()) * t.y()),
	                        std::min(1.0f, static_cast<float>(c.blueF()) * t.z()), static_cast<float>(c.alphaF()));
}

// Answers whether at least one legal move has the given type; a value that is not an array offers
// nothing.
bool offers(const Json& moves, std::string_view type) {
	if (!moves.is_array()) {
		return false;
	}
	return std::any_of(moves.begin(), moves.end(),
	                   [type](const Json& move) { return json_string(member(move, action_keys::TYPE)) == type; });
}

std::vector<std::string> string_list(const Json& list) {
	std::vector<std::string> out;
	if (list.is_array()) {
		for (const Json& item : list) {
			out.push_back(json_string(item));
		}
	}
	return out;
}

// A pulse of a tint effect (and optionally a scale) between rest and a peak, without end.
void pulse_forever(QObject* owner, TintEffect* effect, const QVector3D& peak, double seconds, KitItem* scaled = nullptr,
                   QPointF rest_scale = {}, QPointF peak_scale = {}) {
	// The loop is a child of owner and never ends by itself, so it runs until owner is deleted.
	// One full beat lasts twice the given seconds, once up and once down. With scaled null the
	// beat moves the tint alone.
	auto* loop = new QSequentialAnimationGroup(owner);
	auto* up = new QParallelAnimationGroup(loop);
	up->addAnimation(motion::tween(effect, "tint", peak, seconds, QEasingCurve::InOutSine));
	auto* down = new QParallelAnimationGroup(loop);
	down->addAnimation(motion::tween(effect, "tint", TintEffect::WHITE, seconds, QEasingCurve::InOutSine));
	if (scaled != nullptr) {
		up->addAnimation(motion::tween(scaled, "scale_xy", peak_scale, seconds, QEasingCurve::InOutSine));
		down->addAnimation(motion::tween(scaled, "scale_xy", rest_scale, seconds, QEasingCurve::InOutSine));
	}
	loop->addAnimation(up);
	loop->addAnimation(down);
	loop->setLoopCount(-1);
	loop->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

PileRow::PileRow(QGraphicsItem* parent) : KitItem(parent) {
	setObjectName(QString::fromUtf8(views_keys::PILE_ROW.data()));
	set_pointer_mode(PointerMode::IGNORE);
}

// The hint may hang on the overlay instead of this row, in which case deleting the row's children
// would not remove it.
PileRow::~PileRow() { free_pick_hint(); }

void PileRow::set_direction_dial(DirectionDial* dial) { _dial = dial; }

// Matches the height given to the discard slot, and follows the shared pile card size as it stands
// at the time of the call.
double PileRow::needed_height() const { return CardView::SIZE_PILE.height() + DISCARD_SLOT_PAD; }

// Depth 0 is the top card: no offset, no tilt, full opacity. Offset, tilt and fade grow in
// proportion to depth, so with a step of 10 the card at depth 2 lies 20 to the left. The tilt is
// in radians.
PileRow::HeapPose PileRow::heap_pose(int depth, double step) {
	return HeapPose{QPointF(-depth * step, depth * HEAP_DROP), HEAP_TILT_DEGREES * DEGREE * depth, 1.0 - HEAP_FADE * depth};
}

// Where a card of a multi-card play came down, counted from the top card. The tilt alternates:
// depth 1 lies at (-10, 2) turned by -4 degrees, depth 2 at (-20, 4) turned by 4. The result holds
// radians, and depth 0 or less gives the default landing.
PileRow::ChainLanding PileRow::chain_landing(int depth) {
	if (depth <= 0) {
		return {};
	}
	const double tilt = (depth % 2 == 0 ? LANDING_TILT_DEGREES : -LANDING_TILT_DEGREES) * DEGREE;
	return ChainLanding{QPointF(LANDING_STEP_X * depth, LANDING_STEP_Y * depth), tilt};
}

// Counts how many cards landed on top between two heaps listed from bottom to top. It looks for
// the smallest shift at which the end of before reappears in after, that many places below its
// top. From A, B, C to B, C, D, shift 0 fails and shift 1 matches B, C, so the answer is 1. A
// result of 0 means an unchanged heap, an empty one or no overlap.
int PileRow::heap_sunk(const std::vector<std::string>& before, const std::vector<std::string>& after) {
	if (before.empty() || after.empty()) {
		return 0;
	}
	const std::size_t b = before.size();
	const std::size_t a = after.size();
	for (std::size_t shift = 0; shift < a; ++shift) {
		// The compared length is limited by both lists, since the oldest cards may have dropped
		// out of after. It is at least 1 here, so a match never rests on an empty comparison.
		const std::size_t m = std::min(b, a - shift);
		if (std::equal(before.end() - static_cast<std::ptrdiff_t>(m), before.end(),
		               after.begin() + static_cast<std::ptrdiff_t>(a - shift - m))) {
			return static_cast<int>(shift);
		}
	}
	return 0;
}

bool PileRow::refresh(const PileInput& input) {
	const Json& view = input.view;
	const bool can_draw = offers(input.moves, LegalMoves::DRAW);
	const bool can_play = offers(input.moves, LegalMoves::PLAY);
	// The dial is told the direction on each call, before the key check, and takes 1 when the view
	// names none.
	if (!_dial.isNull()) {
		_dial->set_direction(json_int32(member(view, state_keys::DIRECTION), 1));
	}
	const QSizeF card = CardView::SIZE_PILE;
	const Json& recent = member(view, state_keys::RECENT_DISCARDS);
	// heap_landed is left out on purpose of the comparison's result: it affects just the slide of
	// sinking cards, and those exist only when the recent discards, which are in the key, have
	// changed.
	Json key = {
		{"top", json_string(member(view, state_keys::TOP_CARD))},
		{"draw", json_int(member(view, state_keys::DRAW_COUNT), 0)},
		{"penalty", json_int(member(view, state_keys::PENALTY_STACK), 0)},
		{"demanded_card", json_string(member(view, state_keys::DEMANDED_CARD))},
		{"demanded_suit", json_string(member(view, state_keys::DEMANDED_SUIT))},
		{"demand_owner", input.demand_owner},
		{"recent", recent.is_array() ? recent : Json::array()},
		{"direction", json_int(member(view, state_keys::DIRECTION), 1)},
		{"can_draw", can_draw},
		{"can_play", can_play},
		{"locale", Strings::locale()},
		{"top_by", input.top_owner},
		// A new card size always rebuilds (a resize clears the key as well).
		{"size", Json::array({card.width(), card.height()})},
	};
	if (key == _cache) {
		return false;
	}
	_cache = std::move(key);
	// A pick hint queued by an earlier build carries the old number and is dropped when it finally
	// runs.
	++_generation;
	// The hint and the release animation go before the children: the hint may belong to the
	// overlay, out of reach of free_children, and the animation drives the stack that is about to
	// be deleted.
	free_pick_hint();
	motion::stop(_touch_anim);
	free_children(this);
	// Kept as a member because the click handler reads it later, after this call has returned.
	_can_draw = can_draw;
	_build_draw_stack(view, can_draw, can_play);
	_build_discard_stack(input);
	_place_parts();
	return true;
}

void PileRow::_build_draw_stack(const Json& view, bool can_draw, bool can_play) {
	const QSizeF card = CardView::SIZE_PILE;
	auto* stack = new KitItem(this);
	stack->setObjectName(QString::fromUtf8(views_keys::DRAW_STACK.data()));
	// The extra two steps on each axis make room for the lower backs, which are shifted right and
	// down by one step per depth.
	stack->set_size(card + QSizeF(2 * DRAW_STACK_STEP, 2 * DRAW_STACK_STEP));
	stack->set_pivot_to_centre();
	_stack = stack;

	// The deepest back is created first: siblings with equal Z values are painted in the order
	// they were added, so the nearer backs and finally the deck card cover it.
	for (int depth = DRAW_STACK_LAYERS - 1; depth >= 1; --depth) {
		CardView* back = CardView::face_down(card, stack);
		back->setObjectName(QString::fromUtf8(views_keys::DECK_BACK.data()) + QString::number(depth));
		back->set_caption(QString());
		back->set_pointer_mode(PointerMode::IGNORE);
		back->setPos(DRAW_STACK_STEP * depth, DRAW_STACK_STEP * depth);
		// A fixed tint: the looks themselves are darkened, so no effect has to run each frame.
		const QVector3D tint = depth == 2 ? BACK_TINT_DEEP : BACK_TINT_NEAR;
		for (CardView::Look look : {CardView::Look::NORMAL, CardView::Look::HOVER, CardView::Look::PRESSED,
		                            CardView::Look::DISABLED}) {
			StyleBox box = back->look(look);
			box.fill = multiplied_by(box.fill, tint);
			box.border_color = multiplied_by(box.border_color, tint);
			back->set_look(look, box);
		}
		keep_card_picture(back, _render_scale);
	}

	const int penalty = json_int32(member(view, state_keys::PENALTY_STACK), 0);
	const int left = json_int32(member(view, state_keys::DRAW_COUNT), 0);
	CardView* deck = CardView::face_down(card, stack);
	deck->setObjectName(QString::fromUtf8(views_keys::DRAW_CARD.data()));
	// A pending penalty takes the place of the remaining count: with a penalty of 4 and 30 cards
	// left the caption shows the 4 in its plus format, and with no penalty it shows 30.
	deck->set_caption(QString::fromStdString(
		penalty > 0 ? format_text(views_keys::PLUS_COUNT, {penalty}) : format_text(views_keys::COUNT, {left})));
	// Truncation could give 0 for a very small card, so the font size is held at 1 or more.
	deck->set_caption_size(std::max(1, static_cast<int>(card.width() * COUNT_FONT_SHARE)));
	deck->set_disabled(!can_draw);
	deck->set_hover_always(true);
	// The touch surface takes every press and hover and forwards the hover: the lifted card rises
	// above it, and would otherwise swallow the press that draws.
	deck->set_pointer_mode(PointerMode::IGNORE);
	deck->set_pivot_to_centre();
	deck->setCursor(Qt::PointingHandCursor);
	keep_card_picture(deck, _render_scale);
	_deck = deck;

	// The deck is made to stand out when drawing is offered and playing is not.
	if (can_draw && !can_play) {
		StyleBox hot;
		hot.fill = colors::lightened(CardView::BACK, 0.1);
		hot.set_radius(10);
		hot.set_border(4);
		hot.border_color = KADI_GOLD;
		hot.shadow_color = colors::rgba(0, 0, 0, 0.32);
		hot.shadow_size = 5;
		hot.shadow_offset = QPointF(0, 3);
		// The disabled look is left alone, because the deck is enabled whenever this branch runs.
		for (CardView::Look look : {CardView::Look::NORMAL, CardView::Look::HOVER, CardView::Look::PRESSED}) {
			deck->set_look(look, hot);
		}
		// The larger scale is set outside the motion check, so the deck still stands out when
		// animations are off.
		deck->set_scale_xy(QPointF(HOT_SCALE, HOT_SCALE));
		if (motion::is_on()) {
			TintEffect* effect = TintEffect::of(deck);
			pulse_forever(deck, effect, HOT_TINT, HOT_PULSE_SECONDS, deck, QPointF(HOT_SCALE, HOT_SCALE),
			              QPointF(HOT_PULSE_SCALE, HOT_PULSE_SCALE));
		}
		// The hint is queued rather than made at once, so that it runs after refresh has placed
		// the stack and deck_point gives the final position. The captured generation lets it
		// notice a rebuild in between.
		const int generation = _generation;
		QPointer<PileRow> self(this);
		QMetaObject::invokeMethod(
			this,
			[self, generation] {
				if (!self.isNull()) {
					self->_spawn_pick_hint(generation);
				}
			},
			Qt::QueuedConnection);
	}

	// The touch surface answers even while the draw card is disabled: the press feel always, the
	// draw only when it is allowed.
	auto* touch = new PushButton(QString(), stack);
	touch->setObjectName(QString::fromUtf8(views_keys::DECK_TOUCH_SURFACE.data()));
	touch->set_all_looks(StyleBox{});
	touch->set_size(card);
	touch->setZValue(1);
	touch->setFlag(QGraphicsItem::ItemIsFocusable, false);
	_touch = touch;
	connect(touch, &PushButton::button_down, this, [this] { _animate_deck_touch(true); });
	connect(touch, &PushButton::button_up, this, [this] { _animate_deck_touch(false); });
	// The deck is the context object of both hover connections, so they end with it and the
	// captured pointer is not used after its deletion.
	connect(touch, &KitItem::pointer_entered, deck, [deck] { deck->_on_hover_entered(); });
	connect(touch, &KitItem::pointer_exited, deck, [deck] { deck->_on_hover_exited(); });
	connect(touch, &PushButton::clicked, this, [this] {
		if (_can_draw) {
			emit draw_requested();
		}
	});
}

// A press takes effect at once, while a release swings back past the resting pose and settles, or
// jumps there when motion is off. The scale and tilt are set on the whole stack, so its lower
// backs move with the deck card.
void PileRow::_animate_deck_touch(bool pressed) {
	KitItem* stack = _stack.data();
	if (stack == nullptr) {
		return;
	}
	// A release still running would go on writing scale and angle and override the pose set below.
	motion::stop(_touch_anim);
	if (pressed) {
		stack->set_scale_xy(QPointF(TOUCH_SCALE, TOUCH_SCALE));
		stack->set_angle(TOUCH_TILT_DEGREES * DEGREE);
		return;
	}
	if (!motion::is_on()) {
		stack->set_scale_xy(QPointF(1, 1));
		stack->set_angle(0);
		return;
	}
	// The group belongs to the stack and is registered in _touch_anim, so the next press or
	// rebuild can stop it.
	auto* group = new QParallelAnimationGroup(stack);
	group->addAnimation(motion::tween(stack, "scale_xy", QPointF(1, 1), TOUCH_RELEASE_SECONDS, QEasingCurve::OutBack));
	group->addAnimation(motion::tween(stack, "angle", 0.0, TOUCH_RELEASE_SECONDS, QEasingCurve::OutBack));
	motion::run(_touch_anim, group);
}

DropZone* PileRow::_build_discard_stack(const PileInput& input) {
	const QSizeF card = CardView::SIZE_PILE;
	auto* slot = new DropZone(this);
	slot->setObjectName(QString::fromUtf8(views_keys::DISCARD_SLOT.data()));
	slot->set_size(card + QSizeF(0, DISCARD_SLOT_PAD));
	_slot = slot;
	connect(slot, &DropZone::card_dropped, this, &PileRow::card_dropped);
	connect(slot, &DropZone::tapped, this, &PileRow::history_requested);
	// The highlight handler is a plain callback, not a Qt connection, so it is not cut off when
	// the row is destroyed and has to check for that itself.
	QPointer<PileRow> self(this);
	slot->on_highlight([self](bool hot) {
		if (!self.isNull()) {
			self->set_pile_hot(hot);
		}
	});

	// The list runs from oldest to newest, so its tail is what lies on top. A list shorter than
	// FAN_VISIBLE is kept whole.
	std::vector<std::string> recent = string_list(member(input.view, state_keys::RECENT_DISCARDS));
	const std::size_t keep = std::min<std::size_t>(recent.size(), FAN_VISIBLE);
	const std::vector<std::string> shown(recent.end() - static_cast<std::ptrdiff_t>(keep), recent.end());

	const double step = card.width() * FAN_STEP_RATIO;
	// Has to be computed before _heap_shown is overwritten below; otherwise the heap would be
	// compared with itself and nothing would ever slide.
	const int sunk = heap_sunk(_heap_shown, shown);
	// After a change of card size the old poses no longer fit, so the cards go straight to their
	// places.
	const bool stepping = motion::is_on() && sunk > 0 && _heap_card_size == card;
	_heap_shown = shown;
	_heap_card_size = card;

	const int count = static_cast<int>(shown.size());
	for (int i = 0; i < count; ++i) {
		const int depth = count - 1 - i;
		auto* view = new CardView(QString::fromStdString(shown[static_cast<std::size_t>(i)]), card, true, Qt::transparent, slot);
		// The heap's cards take no input of their own; the slot beneath reports taps and drops.
		view->set_disabled(true);
		view->set_pointer_mode(PointerMode::IGNORE);
		// The index as Z value puts newer cards on top, gives heap_cards its order and leaves
		// count + 1 free for the demand mark.
		view->setZValue(i);
		const HeapPose rest = heap_pose(depth, step);
		view->setPos(rest.position);
		view->set_angle(rest.rotation);
		view->setOpacity(rest.alpha);
		if (depth == 0) {
			_top = view;
			if (input.top_owner >= 0) {
				const QColor color = OpponentView::color_for_seat(input.top_owner);
				view->set_rim(color);
				view->add_sender_badge(color, OpponentView::initial_for(input.top_owner));
			}
		}
		keep_card_picture(view, _render_scale);
		// The top card stands at its resting pose from the start; the slide below is for the cards
		// under it.
		if (depth == 0) {
			continue;
		}
		if (!stepping) {
			continue;
		}
		HeapPose from = rest;
		// Cards that were already in the heap start where they lay before, and newly landed ones
		// start from their landing pose. With sunk 2 and heap_landed 2, depth 1 starts at
		// chain_landing(1), depth 2 at the old top pose and depth 3 at the old pose of depth 1. A
		// new card not covered by heap_landed stays at rest.
		if (depth >= sunk) {
			from = heap_pose(depth - sunk, step);
		} else if (depth < input.heap_landed) {
			const ChainLanding landing = chain_landing(depth);
			from = HeapPose{landing.offset, landing.rotation, 1.0};
		} else {
			continue;
		}
		view->setPos(from.position);
		view->set_angle(from.rotation);
		view->setOpacity(from.alpha);
		auto* group = new QParallelAnimationGroup(view);
		group->addAnimation(motion::tween(view, "pos", rest.position, _timing.heap_step, QEasingCurve::OutCubic));
		group->addAnimation(motion::tween(view, "angle", rest.rotation, _timing.heap_step, QEasingCurve::OutCubic));
		group->addAnimation(motion::tween(view, "opacity", rest.alpha, _timing.heap_step));
		group->start(QAbstractAnimation::DeleteWhenStopped);
	}

	// The mark is laid over the top card, so an empty heap gets none.
	if (!_top.isNull()) {
		if (Panel* mark = _build_demand_mark(input)) {
			mark->setParentItem(slot);
			mark->setZValue(count + 1);
			mark->setPos(_top->pos() +
			             QPointF(card.width() * DEMAND_BAND_INSET, card.height() * DEMAND_BAND_TOP));
		}
	}
	return slot;
}

// Returns the band without a parent, and the caller must attach it to the slot. It returns null
// when nothing is demanded.
Panel* PileRow::_build_demand_mark(const PileInput& input) {
	const std::string card_wanted = json_string(member(input.view, state_keys::DEMANDED_CARD));
	const std::string suit_wanted = json_string(member(input.view, state_keys::DEMANDED_SUIT));
	if (card_wanted.empty() && suit_wanted.empty()) {
		// Forgetting the last demand lets the same card or suit be stamped again when it is
		// demanded anew.
		_demand_shown.clear();
		return nullptr;
	}
	const QSizeF card = CardView::SIZE_PILE;
	// A demanded card wins over a demanded suit when the view names both.
	const QString wanted = QString::fromStdString(card_wanted.empty() ? suit_wanted : card_wanted);
	const double band_h = card.height() * DEMAND_BAND_HEIGHT;
	const int owner = input.demand_owner;
	const QColor rim = owner >= 0 ? OpponentView::color_for_seat(owner) : KADI_GOLD;

	StyleBox box;
	box.fill = BAND_FILL;
	box.set_border(3);
	box.border_color = rim;
	box.set_radius(static_cast<int>(band_h * RADIUS_SHARE));
	box.shadow_color = colors::rgba(0, 0, 0, 0.45);
	box.shadow_size = 6;
	box.content_margin = QMarginsF(6, 0, 6, 0);
	auto* band = new Panel(box);
	band->setObjectName(QString::fromUtf8(views_keys::DEMAND_MARK.data()));
	band->set_pointer_mode(PointerMode::IGNORE);
	band->set_size(QSizeF(card.width() * BAND_WIDTH_SHARE, band_h));
	band->set_pivot_to_centre();
	_mark = band;

	// The row's parts, left to right: the owner's disc, the rank of a demanded card, the suit.
	const double gap = static_cast<int>(band_h * GAP_SHARE);
	std::vector<KitItem*> parts;
	if (owner >= 0) {
		const double d = band_h * DISC_SHARE;
		StyleBox round;
		round.fill = OpponentView::color_for_seat(owner);
		round.set_radius(d / 2);
		auto* disc = new Panel(round, band);
		disc->set_size(QSizeF(d, d));
		auto* initial = new Label(OpponentView::initial_for(owner), std::max(1, static_cast<int>(d * 0.55)),
		                          OpponentView::INK, disc);
		initial->set_alignment(Qt::AlignCenter);
		initial->set_size(disc->size());
		parts.push_back(disc);
	}
	if (!card_wanted.empty()) {
		auto* rank = new Label(CardView::_index_rank(wanted), std::max(1, static_cast<int>(band_h * RANK_SHARE)), KADI_GOLD,
		                       band);
		rank->set_alignment(Qt::AlignCenter);
		rank->fit_to_content();
		parts.push_back(rank);
	}
	const double icon_side = band_h * ICON_SHARE;
	// A bare suit and a card code are looked up through different functions, so the choice must
	// follow the one made for wanted.
	const QImage& texture = card_wanted.empty() ? CardView::suit_texture_of(wanted) : CardView::suit_texture(wanted);
	auto* icon = new ImageItem(tinted(texture, KADI_GOLD), band);
	icon->set_keep_aspect(true);
	icon->set_size(QSizeF(icon_side, icon_side));
	parts.push_back(icon);

	// The parts are centred as a group. In a band 200 wide, parts of 40, 30 and 50 with a gap of
	// 10 take 140 and start at 30, 80 and 120. The icon is added in every case, so parts.size() -
	// 1 cannot wrap.
	double total = 0;
	for (KitItem* part : parts) {
		total += part->size().width();
	}
	total += gap * static_cast<double>(parts.size() - 1);
	double x = (band->size().width() - total) / 2;
	for (KitItem* part : parts) {
		part->setPos(x, (band_h - part->size().height()) / 2);
		x += part->size().width() + gap;
	}

	// Rebuilds for other reasons, such as a new draw count, keep the same demand and must not
	// stamp it again. The value is stored before the motion check, so a demand first shown without
	// motion counts as seen.
	const bool fresh = wanted != _demand_shown;
	_demand_shown = wanted;
	if (!motion::is_on()) {
		return band;
	}
	if (fresh) {
		band->set_scale_xy(QPointF(STAMP_FROM, STAMP_FROM));
		// The band starts invisible, which is why this sits behind the motion check: without the
		// fade it would stay hidden.
		band->setOpacity(0.0);
		auto* stamp = new QParallelAnimationGroup(band);
		stamp->addAnimation(motion::tween(band, "scale_xy", QPointF(1, 1), STAMP_SECONDS, QEasingCurve::OutBack));
		stamp->addAnimation(motion::tween(band, "opacity", 1.0, STAMP_FADE_SECONDS));
		stamp->start(QAbstractAnimation::DeleteWhenStopped);
	}
	// No item to scale is passed, so the breathing changes the tint alone and does not disturb the
	// stamp, which is animating the scale.
	pulse_forever(band, TintEffect::of(band), BREATHE_TINT, BREATHE_SECONDS);
	return band;
}

void PileRow::set_pile_hot(bool hot) {
	DropZone* slot = _slot.data();
	if (slot == nullptr) {
		return;
	}
	// A slot that never had an effect is already at rest, so there is nothing to reset.
	if (!hot && slot->graphicsEffect() == nullptr) {
		return;
	}
	if (TintEffect* effect = TintEffect::of(slot)) {
		effect->set_tint(hot ? HEAP_HOT_TINT : TintEffect::WHITE);
	}
}

void PileRow::_spawn_pick_hint(int generation) {
	// This runs from the event queue, so the row may have changed since: the build may be
	// outdated, a hint may exist already, or the deck, the scene or the row's visibility may be
	// gone.
	if (generation != _generation || !_hint.isNull() || _deck.isNull() || scene() == nullptr || !isVisible()) {
		return;
	}
	QGraphicsItem* host = _overlay != nullptr ? _overlay : this;
	auto* hint = new PickHint(CardView::SIZE_PILE, host);
	hint->setZValue(_overlay != nullptr ? 0 : 10);
	// The position is converted through the scene because the host may be the overlay, which has
	// its own coordinates. Subtracting deck_offset brings the hint's own deck point over the real
	// deck.
	hint->setPos(host->mapFromScene(deck_point()) - hint->deck_offset());
	_hint = hint;
}

void PileRow::free_pick_hint() {
	if (PickHint* hint = _hint.data()) {
		// The member is cleared before the deletion, so nothing run by it can reach the hint
		// through _hint.
		_hint.clear();
		delete hint;
	}
}

// Lists the heap from the lowest card to the top one, sorted by the Z values set when it was
// built. The cast skips the demand mark, which is also a child of the slot.
QList<CardView*> PileRow::heap_cards() const {
	QList<CardView*> out;
	if (_slot.isNull()) {
		return out;
	}
	for (QGraphicsItem* child : _slot->childItems()) {
		if (auto* card = qgraphicsitem_cast<CardView*>(child)) {
			out.push_back(card);
		}
	}
	std::sort(out.begin(), out.end(), [](const CardView* a, const CardView* b) { return a->zValue() < b->zValue(); });
	return out;
}

// Gives scene coordinates, and falls back to the centre of the row until a deck exists.
QPointF PileRow::deck_point() const {
	if (_deck.isNull()) {
		return mapToScene(rect().center());
	}
	// The resting centre: the hot pulse and the touch feel do not move it.
	return _deck->mapToScene(QRectF(QPointF(0, 0), _deck->card_size()).center());
}

// Gives scene coordinates: the centre of the top card, else of the empty slot, else of the whole
// row before the first build.
QPointF PileRow::pile_point() const {
	if (_top.isNull()) {
		return _slot.isNull() ? mapToScene(rect().center()) : _slot->mapToScene(_slot->rect().center());
	}
	return _top->mapToScene(QRectF(QPointF(0, 0), _top->card_size()).center());
}

void PileRow::on_resized() { _place_parts(); }

// Stack at the left, heap at the right, with a gap between them that leaves room for the heap's
// fan to the left; the group is centred in the row.
void PileRow::_place_parts() {
	// A resize can arrive before the first refresh has built the two parts.
	if (_stack.isNull() || _slot.isNull()) {
		return;
	}
	const QSizeF card = CardView::SIZE_PILE;
	// How far the deepest visible card reaches out to the left of the top card: one step for each
	// card below the top in a full fan.
	const double overhang = card.width() * FAN_STEP_RATIO * (FAN_VISIBLE - 1);
	const double visible_gap =
		std::clamp(_table_width * PILE_VISIBLE_GAP_SHARE, PILE_VISIBLE_GAP_MIN, PILE_VISIBLE_GAP_MAX);
	// Two separations and the stack's layer offset are already between the two.
	const double spacer =
		std::max(overhang + visible_gap - (2 * PILE_ROW_SEPARATOR + (DRAW_STACK_LAYERS - 1) * DRAW_STACK_STEP), 0.0);
	const double stack_w = _stack->size().width();
	const double total = PILE_EDGE_INSET + stack_w + PILE_ROW_SEPARATOR + spacer + PILE_ROW_SEPARATOR +
	                     _slot->size().width() + PILE_EDGE_INSET;
	// A group wider than the row starts at the left edge and runs over on the right. A group of
	// 500 in a row of 800 starts at 150.
	const double x0 = std::max(0.0, (size().width() - total) / 2);
	_stack->setPos(x0 + PILE_EDGE_INSET, 0);
	_slot->setPos(x0 + PILE_EDGE_INSET + stack_w + 2 * PILE_ROW_SEPARATOR + spacer, 0);
	// The hint is not a child of the stack and would stay behind when the stack moves, so its
	// place is worked out again.
	if (!_hint.isNull()) {
		QGraphicsItem* host = _hint->parentItem();
		_hint->setPos(host->mapFromScene(deck_point()) - _hint->deck_offset());
	}
}

}  // namespace kadi
