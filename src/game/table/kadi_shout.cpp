/*
 * Turns the table toolbar into a call bar while the player at this device may call, and draws the
 * countdown, aura and mark that go with it. choose_face works out the state from the view and the
 * legal moves, and _set_toolbar_shout dresses, animates and arms the bar. A press and release on
 * the armed bar ends in _answer_declare, as does a pass when the time runs out or no call is
 * possible. _begin_declare_window must set the time before the bar is decorated, or no countdown
 * is built. Generation numbers let late timers and sweeps see that they are stale.
 */
#include "game/table/kadi_shout.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGraphicsSceneMouseEvent>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>
#include <QTouchEvent>
#include <QVariantAnimation>

#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/table/table_screen.h"
#include "game/table/table_toolbar.h"
#include "game/table/view_fields.h"
#include "game/ui/motion.h"
#include "game/ui/ui_icons.h"
#include "game/views/tint_effect.h"
#include "game/widgets/drain_frame.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "platform/clock.h"
#include "players/bluff_cadence.h"

namespace kadi {

namespace {

constexpr double BAR_GAP = 2;
constexpr double LINE_GAP = 14;
constexpr double BAR_MIN_WIDTH = 320;
constexpr double BAR_LEAST_WIDTH = 240;
constexpr double ICON_BOX = 36;
constexpr int WORD_FONT = 23;
constexpr int HINT_FONT = 13;
constexpr int COUNTDOWN_FONT = 21;
constexpr double HINT_ALPHA = 0.78;
constexpr double SHOUT_SIDE = 26;
constexpr double SHOUT_TOP = 4;
constexpr double PULSE_HALF = 0.34;
constexpr double BEAT_SCALE = 1.02;
constexpr double PULSE_LOW_ALPHA = 0.3;
constexpr double BRIGHTEN = 1.18;
// Stacking among the strip's children: the guard at 1000 lies over the bar at 1 and the sweep at
// -1. The shade and the aura are children of the table, so their values are compared there
// instead.
constexpr double GUARD_Z = 1000;
constexpr double SHADE_Z = 20;
constexpr double AURA_Z = 900;
constexpr double AURA_RADIUS = 18;
const QColor MARK_FILL{0x1b, 0x1b, 0x2b};
constexpr int MARK_FONT = 13;
constexpr double MARK_SIDE = 10;
constexpr double MARK_TOP = 3;
constexpr double MARK_RADIUS = 9;
constexpr double URGENT_POP = 1.35;
const QColor SHADE_URGENT = QColor::fromRgbF(1.0f, 0.62f, 0.5f);

// True when at least one legal move has this type; an empty list offers nothing.
bool offers(const Json& legal, std::string_view type) {
	return std::any_of(legal.begin(), legal.end(),
	                   [&](const Json& m) { return json_string(member(m, action_keys::TYPE)) == type; });
}

QString text_of(std::string_view key) { return QString::fromStdString(Strings::text(key)); }

// A touch or the left button counts, other buttons do not. The type is tested before the cast,
// which holds only for a scene mouse event.
bool counting_press(QEvent* event) {
	if (event->type() == QEvent::TouchBegin) {
		return true;
	}
	return event->type() == QEvent::GraphicsSceneMousePress &&
	       static_cast<QGraphicsSceneMouseEvent*>(event)->button() == Qt::LeftButton;
}

bool counting_release(QEvent* event) {
	if (event->type() == QEvent::TouchEnd) {
		return true;
	}
	return event->type() == QEvent::GraphicsSceneMouseRelease &&
	       static_cast<QGraphicsSceneMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

// ---- The guard ----------------------------------------------------------------------------------

ToolbarGuard::ToolbarGuard(QGraphicsItem* parent) : KitItem(parent) {
	set_pointer_mode(PointerMode::STOP);
	// Qt sends touch events to a graphics item only after it has asked for them; without this the
	// touch cases in sceneEvent would not be reached.
	setAcceptTouchEvents(true);
	setObjectName(QString::fromUtf8(toolbar_keys::GUARD_NAME.data()));
}

// Accepting the event and returning true ends its delivery here, so nothing under the guard sees
// the press. TouchBegin has to be accepted for the rest of that touch to come to this item as
// well.
bool ToolbarGuard::sceneEvent(QEvent* event) {
	switch (event->type()) {
	case QEvent::GraphicsSceneMousePress:
	case QEvent::GraphicsSceneMouseRelease:
	case QEvent::GraphicsSceneMouseMove:
	case QEvent::GraphicsSceneMouseDoubleClick:
	case QEvent::TouchBegin:
	case QEvent::TouchUpdate:
	case QEvent::TouchEnd:
		event->accept();
		return true;
	default:
		return KitItem::sceneEvent(event);
	}
}

// ---- Set-up -------------------------------------------------------------------------------------

KadiShout::KadiShout(TableScreen& table, TableToolbar& toolbar) : QObject(nullptr), _table(table), _toolbar(toolbar) {
	ToolbarStrip* strip = _toolbar.strip();
	// Without a strip none of the items is built, which is why the methods below test their items
	// for null before using them.
	if (strip == nullptr) {
		return;
	}
	_sweep_holder = new KitItem(strip);
	_sweep_holder->setObjectName(QString::fromUtf8(toolbar_keys::SHOUT_SWEEP.data()));
	// The sweep panel grows inside this holder, and clipping keeps it within the holder's shape.
	_sweep_holder->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
	// Below its siblings in the strip, so the wash of colour passes behind the words.
	_sweep_holder->setZValue(-1);
	_shout_sweep = new Panel(StyleBox{}, _sweep_holder);
	_shout_sweep->setVisible(false);

	// Starts from the toolbar's normal look, so whatever is not set here stays the same when the
	// faces change. _dress_shout_bar later changes only the border colour.
	_shout_box = _toolbar.normal_look();
	_shout_box.set_border(3);
	_shout_box.border_color = KADI_GOLD;
	_shout_box.set_radius(SHOUT_RADIUS);
	_shout_box.content_margin = QMarginsF(SHOUT_SIDE, SHOUT_TOP, SHOUT_SIDE, SHOUT_TOP);

	_shout_bar = new KitItem(strip);
	_shout_bar->setObjectName(QString::fromUtf8(toolbar_keys::SHOUT_BAR.data()));
	_shout_bar->setZValue(1);
	_shout_bar->setVisible(false);
	_shout_bar->set_minimum_size(QSizeF(BAR_MIN_WIDTH, 0));
	_shout_line = new KitItem(_shout_bar);
	_shout_icon = new ImageItem(UIIcons::button_icon(UIIcons::PLAYING_CARDS, KADI_GOLD, static_cast<int>(ICON_BOX)),
	                            _shout_line);
	_shout_icon->set_keep_aspect(true);
	_shout_icon->set_size(QSizeF(ICON_BOX, ICON_BOX));
	_shout_word = new Label(text_of(toolbar_keys::UI_CALL_KADI), WORD_FONT, KADI_GOLD, _shout_line);
	_shout_word->fit_to_content();
	QColor hint = KADI_GOLD;
	hint.setAlphaF(HINT_ALPHA);
	_shout_hint = new Label(text_of(toolbar_keys::UI_KADI_TAP_HINT), HINT_FONT, hint, _shout_bar);
	_shout_hint->set_alignment(Qt::AlignCenter);
	_shout_hint->fit_to_content();

	_toolbar_guard = new ToolbarGuard(strip);
	_toolbar_guard->setZValue(GUARD_Z);
	_toolbar_guard->setVisible(false);

	_build_kadi_mark();
	_build_kadi_aura();
	lay_out_bar();
}

KadiShout::~KadiShout() = default;

void KadiShout::_build_kadi_aura() {
	// A second call builds nothing, so there is one aura at most; _build_kadi_mark keeps the same
	// rule.
	if (_kadi_aura != nullptr) {
		return;
	}
	StyleBox box;
	box.set_border(KADI_RIM_WIDTH);
	box.border_color = KADI_GOLD;
	box.set_radius(AURA_RADIUS);
	_kadi_aura = new Panel(box, &_table);
	_kadi_aura->setObjectName(QString::fromUtf8(toolbar_keys::KADI_AURA.data()));
	_kadi_aura->set_size(_table.boundingRect().size());
	_kadi_aura->setZValue(AURA_Z);
	_kadi_aura->setVisible(false);
}

void KadiShout::_build_kadi_mark() {
	KitItem* face = _toolbar.normal_face();
	if (face == nullptr || _kadi_mark != nullptr) {
		return;
	}
	StyleBox box;
	box.fill = MARK_FILL;
	box.set_border(2);
	box.border_color = KADI_GOLD;
	box.set_radius(MARK_RADIUS);
	box.content_margin = QMarginsF(MARK_SIDE, MARK_TOP, MARK_SIDE, MARK_TOP);
	_kadi_mark = new Panel(box, face);
	_kadi_mark->setObjectName(QString::fromUtf8(toolbar_keys::KADI_MARK.data()));
	_kadi_mark->setVisible(false);
	_kadi_mark_label = new Label(text_of(toolbar_keys::UI_KADI_CALLED), MARK_FONT, KADI_GOLD, _kadi_mark);
	_paint_kadi_mark();
}

// ---- Layout -------------------------------------------------------------------------------------

QSizeF KadiShout::bar_size() const {
	if (_shout_bar == nullptr) {
		return {};
	}
	return _shout_bar->size();
}

// Measures the words first, then places the line, the hint under it and the bar in the middle of
// the strip. It must run again after a change of text or countdown, since positions are computed
// here and not kept up to date by themselves.
void KadiShout::lay_out_bar() {
	if (_shout_bar == nullptr || _shout_line == nullptr) {
		return;
	}
	_shout_word->fit_to_content();
	_shout_hint->fit_to_content();
	const double count_w = _kadi_countdown != nullptr ? _kadi_countdown->size().width() : 0.0;
	// The countdown and its gap count only while it exists. With a word 120 wide the line needs 36
	// + 14 + 120 = 170, and a countdown 30 wide makes it 214. Both are under a minimum of 320, so
	// the bar is 320 wide and the countdown starts at 290, flush right.
	const double natural_line = ICON_BOX + LINE_GAP + _shout_word->size().width() + (count_w > 0 ? LINE_GAP + count_w : 0.0);
	const double width = std::max({_shout_bar->minimum_size().width(), natural_line, _shout_hint->size().width()});
	const double line_h = std::max({ICON_BOX, _shout_word->size().height(),
	                                _kadi_countdown != nullptr ? _kadi_countdown->size().height() : 0.0});
	_shout_icon->setPos(0, (line_h - ICON_BOX) / 2);
	_shout_word->setPos(ICON_BOX + LINE_GAP, (line_h - _shout_word->size().height()) / 2);
	if (_kadi_countdown != nullptr) {
		_kadi_countdown->setPos(width - count_w, (line_h - _kadi_countdown->size().height()) / 2);
	}
	_shout_line->set_size(QSizeF(width, line_h));
	_shout_line->setPos(0, 0);
	_shout_hint->set_size(QSizeF(width, _shout_hint->size().height()));
	_shout_hint->setPos(0, line_h + BAR_GAP);
	_shout_bar->set_size(QSizeF(width, line_h + BAR_GAP + _shout_hint->size().height()));

	ToolbarStrip* strip = _toolbar.strip();
	if (strip == nullptr) {
		return;
	}
	const QSizeF s = strip->size();
	_shout_bar->setPos((s.width() - _shout_bar->size().width()) / 2, (s.height() - _shout_bar->size().height()) / 2);
	if (_sweep_holder != nullptr) {
		_sweep_holder->set_size(s);
		if (_shout_sweep != nullptr) {
			// Only the height follows the strip. The width belongs to the running sweep, and
			// setting it here would make the sweep jump.
			_shout_sweep->set_size(QSizeF(_shout_sweep->size().width(), s.height()));
		}
	}
	if (_toolbar_guard != nullptr) {
		_toolbar_guard->set_size(s);
	}
}

void KadiShout::_fit_shout_width() {
	KitItem* row = _toolbar.action_row();
	if (_shout_bar == nullptr || row == nullptr) {
		return;
	}
	double width = row->size().width();
	// A row that has not been laid out yet has no width, so the table's width stands in.
	if (width <= 0) {
		width = _table.boundingRect().width();
	}
	double flanks = 0;
	for (KitItem* flank : {_toolbar.flank_left(), _toolbar.flank_right()}) {
		if (flank != nullptr) {
			flanks += flank->size().width();
		}
	}
	const double room = width - flanks - 4 * TableToolbar::TOOLBAR_GAP;
	// The smallest of three bounds: a share of the row, a fixed maximum and what the flanks and
	// gaps leave free.
	const double fitted = std::min({width * SHOUT_WIDTH_SHARE, SHOUT_MAX_WIDTH, room});
	// The side margins come off the fitted width, with a floor of 240: fitted 400 gives 400 - 52 =
	// 348, while fitted 250 would give 198 and is raised to 240.
	_shout_bar->set_minimum_size(QSizeF(std::max(fitted - 2 * SHOUT_SIDE, BAR_LEAST_WIDTH), 0));
	_shout_bar->set_size(QSizeF(_shout_bar->minimum_size().width(), _shout_bar->size().height()));
	lay_out_bar();
}

// ---- The face -----------------------------------------------------------------------------------

bool KadiShout::_kadi_reachable() const {
	// The full state decides when this device has it; the other two answers are fallbacks, tried
	// in order, the last one judged from the view alone.
	if (_table._state) {
		return KadiEngine::on_kadi(*_table._state, _table._seat);
	}
	// A client has no state: the host's verdict, when it sent one.
	if (_table._remote_kadi_reachable) {
		return *_table._remote_kadi_reachable;
	}
	return Bluff::is_real(_table._view);
}

// Picks the face and returns true only for a call inside the declare window. A late call, outside
// the window with the call still on offer, also shows the bar but returns false.
bool KadiShout::choose_face(const Json& view) {
	const bool live = !round_is_over(phase_of(view));
	// A missing field reads as -1, which matches no seat numbered from 0.
	const bool in_window = live && json_int32(member(view, state_keys::DECLARE_PENDING), -1) == _table._seat;
	// Only the person at this device shouts: no call on offer, no face.
	const bool offered = offers(_table._legal, LegalMoves::CALL_KADI);
	const bool lie = !_kadi_reachable();
	// Inside the window a true call needs only the offer; a false one also needs a bluff to be
	// available. If it is not, no bar appears, and _begin_declare_window passes for the player on
	// the same condition.
	const bool shouting = in_window && offered && (!lie || Bluff::available(view, _table._rounds_since_bluff));
	const bool bluffing = shouting && lie;
	const bool late = live && !in_window && !lie && offered;
	_set_toolbar_shout(shouting || late, shouting, bluffing);
	return shouting;
}

QColor KadiShout::_tint() const { return _shout_bluff ? BLUFF_LILAC : KADI_GOLD; }

// Moves the strip between its normal face and the call bar. The three flags together are the
// state: a change of on swaps faces and restarts everything, while a change of window or bluff
// alone only redresses the bar.
void KadiShout::_set_toolbar_shout(bool on, bool window, bool bluff) {
	ToolbarStrip* strip = _toolbar.strip();
	if (strip == nullptr) {
		return;
	}
	// Repeated refreshes with the same state stop here, so the loops, the arming sweep and a press
	// in progress are not restarted.
	if (on == _shout_mode && window == _shout_window && bluff == _shout_bluff) {
		return;
	}
	// The size must be read before the faces change, because the morph at the end starts from it.
	const QSizeF from = strip->size();
	const bool was = _shout_mode;
	_shout_mode = on;
	_shout_window = window;
	_shout_bluff = bluff;
	if (on) {
		// Comes before show_face, which is handed _shout_box with the border colour set here.
		_dress_shout_bar(bluff);
	}
	_toolbar.show_face(on, _shout_box);
	_shout_bar->setVisible(on);
	// The bar was already up, so its arming and any held press carry over; only the countdown
	// comes or goes with the window.
	if (was && on) {
		if (window) {
			_decorate_shout_bar();
		} else {
			_end_countdown_widgets();
		}
		_toolbar.relayout();
		return;
	}
	_stop_loops();
	_shout_held = false;
	// A press held when the face changed leaves the strip brightened, and its release would no
	// longer clear that.
	if (TintEffect::tint_of(strip) != TintEffect::WHITE) {
		TintEffect::of(strip)->set_tint(TintEffect::WHITE);
	}
	if (on) {
		_fit_shout_width();
		_start_loops();
		_decorate_shout_bar();
		_arm_shout();
		_toolbar._fade_in(_shout_bar);
	} else {
		_disarm_shout();
		_end_countdown_widgets();
		// The beat may have been stopped halfway, so the strip is put back to its resting scale.
		strip->set_scale_xy(QPointF(1, 1));
		_toolbar._fade_in(_toolbar.normal_face());
	}
	_toolbar._morph_toolbar(from);
}

void KadiShout::_start_loops() {
	ToolbarStrip* strip = _toolbar.strip();
	if (strip == nullptr || !motion::is_on()) {
		return;
	}
	auto* pulse = new QVariantAnimation(strip);
	// One pulse takes the border's opacity from 1 to 0.3 and back, hence twice the half time, 0.68
	// s before scaling.
	pulse->setDuration(2 * motion::scaled_ms(PULSE_HALF));
	pulse->setStartValue(1.0);
	pulse->setKeyValueAt(0.5, PULSE_LOW_ALPHA);
	pulse->setEndValue(1.0);
	pulse->setEasingCurve(QEasingCurve::InOutSine);
	pulse->setLoopCount(-1);
	QPointer<ToolbarStrip> guarded(strip);
	connect(pulse, &QVariantAnimation::valueChanged, this, [this, guarded](const QVariant& value) {
		if (!guarded || !_shout_mode) {
			return;
		}
		// Works on a fresh copy of _shout_box at each step, so a change between the gold and the
		// violet border shows at once and the fading alpha never gets into the stored style.
		StyleBox look = _shout_box;
		QColor border = look.border_color;
		border.setAlphaF(static_cast<float>(value.toDouble()));
		look.border_color = border;
		guarded->set_style(look);
	});
	motion::run(_shout_pulse, pulse);
	auto* beat = new QSequentialAnimationGroup(strip);
	beat->addAnimation(motion::tween(strip, "scale_xy", QPointF(BEAT_SCALE, BEAT_SCALE), PULSE_HALF, QEasingCurve::InOutSine));
	beat->addAnimation(motion::tween(strip, "scale_xy", QPointF(1, 1), PULSE_HALF, QEasingCurve::InOutSine));
	beat->setLoopCount(-1);
	motion::run(_shout_beat, beat);
}

void KadiShout::_stop_loops() {
	motion::stop(_shout_pulse);
	motion::stop(_shout_beat);
}

// Sets colours and words for a true call or a bluff, then lays the bar out again, because the two
// wordings may differ in width.
void KadiShout::_dress_shout_bar(bool bluff) {
	if (_shout_bar == nullptr) {
		return;
	}
	const QColor tint = bluff ? BLUFF_LILAC : KADI_GOLD;
	_shout_box.border_color = bluff ? BLUFF_VIOLET : KADI_GOLD;
	_shout_icon->set_image(UIIcons::button_icon(UIIcons::PLAYING_CARDS, tint, static_cast<int>(ICON_BOX)));
	_shout_word->set_text(text_of(bluff ? toolbar_keys::UI_BLUFF_KADI : toolbar_keys::UI_CALL_KADI));
	_shout_word->set_color(tint);
	QColor hint = tint;
	hint.setAlphaF(HINT_ALPHA);
	_shout_hint->set_text(text_of(toolbar_keys::UI_KADI_TAP_HINT));
	_shout_hint->set_color(hint);
	lay_out_bar();
	// _set_toolbar_shout raises _shout_mode before it calls this, so the strip takes the new
	// border at once.
	if (_shout_mode && _toolbar.strip() != nullptr) {
		_toolbar.strip()->set_style(_shout_box);
	}
}

// ---- Arming -------------------------------------------------------------------------------------

void KadiShout::_arm_shout() {
	_disarm_shout();
	ToolbarStrip* strip = _toolbar.strip();
	// With motion off, or the table not shown, there is no sweep whose end could arm the bar, so
	// it is armed at once.
	if (!motion::is_on() || !_table._is_shown() || strip == nullptr || _shout_sweep == nullptr) {
		_shout_armed = true;
		return;
	}
	const QColor tint = _shout_bluff ? BLUFF_VIOLET : KADI_GOLD;
	StyleBox box;
	QColor fill = tint;
	fill.setAlphaF(0.2f);
	box.fill = fill;
	box.set_radius(SHOUT_RADIUS - 6);
	_shout_sweep->set_style(box);
	const QSizeF s = strip->size();
	_sweep_holder->set_size(s);
	_shout_sweep->setPos(0, 0);
	_shout_sweep->set_size(QSizeF(0, s.height()));
	_shout_sweep->setOpacity(1.0);
	_shout_sweep->setVisible(true);

	// _disarm_shout has already raised the number for older sweeps; this raise gives the new sweep
	// its own, which its finished handler compares.
	const int generation = ++_arm_generation;
	auto* sweep = new QVariantAnimation(_shout_sweep);
	sweep->setStartValue(0.0);
	sweep->setEndValue(1.0);
	sweep->setDuration(motion::scaled_ms(SHOUT_ARM_SECONDS));
	sweep->setEasingCurve(QEasingCurve::OutQuad);
	connect(sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
		// The strip is asked for its size at each step, as it may still be morphing while the
		// sweep runs.
		ToolbarStrip* on = _toolbar.strip();
		if (_shout_sweep != nullptr && on != nullptr) {
			_shout_sweep->set_size(QSizeF(on->size().width() * value.toDouble(), on->size().height()));
		}
	});
	connect(sweep, &QAbstractAnimation::finished, this, [this, generation] {
		// A newer face disarmed this sweep: it arms nothing.
		if (generation != _arm_generation || _shout_sweep == nullptr) {
			return;
		}
		// Armed as soon as the sweep is full; the fade that follows is only for show.
		_shout_armed = true;
		auto* fade = new QSequentialAnimationGroup(_shout_sweep);
		fade->addAnimation(motion::tween(_shout_sweep, "opacity", 0.0, 0.25));
		QPointer<Panel> panel(_shout_sweep);
		connect(fade, &QAbstractAnimation::finished, this, [panel] {
			if (panel) {
				panel->setVisible(false);
			}
		});
		// The slot still refers to the finished sweep, so it is stopped before the fade takes its
		// place.
		motion::stop(_shout_arm);
		motion::run(_shout_arm, fade);
	});
	motion::run(_shout_arm, sweep);
}

void KadiShout::_disarm_shout() {
	_shout_armed = false;
	_shout_held = false;
	// Raised before the stop, so a sweep that ends around now finds another number and arms
	// nothing.
	++_arm_generation;
	motion::stop(_shout_arm);
	if (_shout_sweep != nullptr) {
		_shout_sweep->setVisible(false);
	}
}

// ---- The gesture --------------------------------------------------------------------------------

bool KadiShout::_on_toolbar_input(QEvent* event, const QPointF& local) {
	if (!_shout_mode) {
		return false;
	}
	const bool press = counting_press(event);
	const bool release = counting_release(event);
	if (!press && !release) {
		return false;
	}
	ToolbarStrip* strip = _toolbar.strip();
	if (press) {
		// A second finger or button while one is held changes nothing, and the haptic plays once
		// for each hold.
		if (_shout_armed && !_shout_held) {
			_shout_held = true;
			if (strip != nullptr) {
				TintEffect::of(strip)->set_tint(QVector3D(BRIGHTEN, BRIGHTEN, BRIGHTEN));
			}
			motion::play_haptic(toolbar_keys::HAPTIC_ARM);
		}
		return true;
	}
	// This release belongs to a press that came before the bar was armed, or to one already
	// dropped by a change of face.
	if (!_shout_held) {
		return true;
	}
	_shout_held = false;
	if (strip != nullptr) {
		TintEffect::of(strip)->set_tint(TintEffect::WHITE);
	}
	// Sliding off before the release takes the shout back.
	if (strip == nullptr || !strip->rect().contains(local)) {
		return true;
	}
	// The guard goes up before the answer is sent, so that a quick second tap can't land on
	// whatever the toolbar shows next.
	_guard_toolbar_after_kadi();
	motion::play_haptic(_shout_bluff ? toolbar_keys::HAPTIC_BLUFF : toolbar_keys::HAPTIC_SHOUT);
	_answer_declare(true);
	return true;
}

// ---- The guard ----------------------------------------------------------------------------------

void KadiShout::_guard_toolbar(double seconds) {
	if (_toolbar_guard == nullptr || !_table._is_shown()) {
		return;
	}
	const double now = static_cast<double>(monotonic_ms()) / 1000.0;
	const double until = now + seconds;
	// A shorter request can't cut a longer one: with the guard up until 10.5 s, a call at 10.2 for
	// 0.2 s would end at 10.4 and is dropped. A call for 0.6 s extends it to 10.8.
	if (_toolbar_guard->isVisible() && _toolbar_guard_until >= until) {
		return;
	}
	_toolbar_guard_until = until;
	const int generation = ++_toolbar_guard_generation;
	if (ToolbarStrip* strip = _toolbar.strip()) {
		_toolbar_guard->setPos(0, 0);
		_toolbar_guard->set_size(strip->size());
	}
	_toolbar_guard->setVisible(true);
	QPointer<KadiShout> self(this);
	call_later(WaitHub::to_ms(seconds), [self, generation] {
		// Only the newest timer may hide the guard. After an extension from 10.5 to 10.8 the first
		// timer still fires at 10.5, finds a newer generation and does nothing. The guarded
		// pointer covers a timer that outlives this object.
		if (self && generation == self->_toolbar_guard_generation && self->_toolbar_guard != nullptr) {
			self->_toolbar_guard->setVisible(false);
		}
	});
}

// Colours the normal face's border up to tint in 0.12 s and back in 0.34 s, before scaling. A
// flash still running is stopped first, so two never write the border together.
void KadiShout::_flash_toolbar(const QColor& tint) {
	if (_toolbar.strip() == nullptr) {
		return;
	}
	motion::stop(_toolbar_flash);
	if (!motion::is_on()) {
		return;
	}
	auto* flash = new QSequentialAnimationGroup(_toolbar.strip());
	auto* to = new QVariantAnimation();
	to->setStartValue(TableToolbar::TOOLBAR_RIM);
	to->setEndValue(tint);
	to->setDuration(motion::scaled_ms(0.12));
	to->setEasingCurve(QEasingCurve::OutSine);
	auto* back = new QVariantAnimation();
	back->setStartValue(tint);
	back->setEndValue(TableToolbar::TOOLBAR_RIM);
	back->setDuration(motion::scaled_ms(0.34));
	back->setEasingCurve(QEasingCurve::InSine);
	for (QVariantAnimation* step : {to, back}) {
		connect(step, &QVariantAnimation::valueChanged, this,
		        [this](const QVariant& value) { _toolbar.set_normal_border(value.value<QColor>()); });
		flash->addAnimation(step);
	}
	// Sets the exact resting colour at the end, whatever the last step of the animation delivered.
	connect(flash, &QAbstractAnimation::finished, this, [this] { _toolbar.set_normal_border(TableToolbar::TOOLBAR_RIM); });
	motion::run(_toolbar_flash, flash);
}

// ---- The declare window -------------------------------------------------------------------------

void KadiShout::_begin_declare_window() {
	_table._declare_open = true;
	// Only the person at this device answers here; a bot of the own seat answers for itself.
	if (!offers(_table._legal, LegalMoves::CALL_KADI)) {
		return;
	}
	// Nothing true to call and no bluff to offer, so the seat passes without showing a bar.
	// _after_step delays that until the current step is done.
	if (!_kadi_reachable() && !Bluff::available(_table._view, _table._rounds_since_bluff)) {
		_after_step(AfterStep::PASS);
		return;
	}
	const double seconds = std::max(0.0, SettingsStore::kadi_call_seconds());
	// A setting of 0 or less means no time limit, stored as -1 in both fields: countdown then
	// returns at once and _decorate_shout_bar builds no widgets.
	_kadi_time_left = seconds > 0 ? seconds : -1.0;
	_kadi_total = seconds > 0 ? seconds : -1.0;
	// The play log's scrim would take every press while the window runs.
	_after_step(AfterStep::CLOSE_LOG);
}

bool KadiShout::untimed_window() const {
	// A closed window also has a total of -1, so the open flag is needed to tell "no limit" from
	// "no window".
	return _shout_mode && _shout_window && _table._declare_open && _kadi_total < 0;
}

void KadiShout::_end_declare_window() {
	_table._declare_open = false;
	_kadi_time_left = -1.0;
	_kadi_total = -1.0;
	_end_countdown_widgets();
}

QCoro::Task<> KadiShout::_after_step(AfterStep then) {
	if (then == AfterStep::PASS) {
		// One pass waits at a time; a second request while the first still waits for its frame is
		// dropped.
		if (_pass_pending) {
			co_return;
		}
		_pass_pending = true;
	}
	// The coroutine can outlive both objects, so it holds guarded pointers and tests them after
	// each frame, before it touches a member again.
	QPointer<KadiShout> self(this);
	QPointer<TableScreen> table(&_table);
	// The step that opened the window finishes first (its batch plays, its submit returns). Closing
	// the log refreshes the table, which must not run inside that step (its motion is not set up
	// yet); the shout face comes with that step's end anyway.
	do {
		if (!co_await _table.waits().frame() || !TableScreen::_is_current(table) || !self) {
			co_return;
		}
	} while (_table._applying || _table._submitting);
	if (then == AfterStep::CLOSE_LOG) {
		// The window may have closed during the wait, and then the log stays as the player left
		// it.
		if (_table._declare_open) {
			_table._close_history();
		}
		co_return;
	}
	_pass_pending = false;
	// The view may have moved on while waiting. The pass is sent only if the table still waits for
	// this seat and still offers it.
	if (json_int32(member(_table._view, state_keys::DECLARE_PENDING), -1) != _table._seat ||
	    !offers(_table._legal, LegalMoves::PASS)) {
		co_return;
	}
	co_await _answer_declare(false);
}

QCoro::Task<> KadiShout::_answer_declare(bool shout) {
	// The window is closed before the submit. A QCoro task runs at once up to its first
	// suspension, so the time is already -1 when countdown next ticks, and no second answer goes
	// out.
	_end_declare_window();
	Json action = Json::object();
	action[action_keys::TYPE] = shout ? LegalMoves::CALL_KADI : LegalMoves::PASS;
	co_await _table._submit(std::move(action));
}

// ---- The countdown ------------------------------------------------------------------------------

void KadiShout::_end_countdown_widgets() {
	// Remembered before the deletion, since the bar needs a new layout only if a countdown took up
	// room in it.
	const bool had = _kadi_countdown != nullptr;
	motion::stop(_countdown_pop);
	if (_kadi_countdown != nullptr) {
		delete _kadi_countdown.data();
	}
	if (_kadi_shade != nullptr) {
		delete _kadi_shade.data();
	}
	if (had) {
		lay_out_bar();
		_toolbar.relayout();
	}
}

void KadiShout::_decorate_shout_bar() {
	// Old widgets go first, so a repeated call never leaves two countdowns or two frames behind.
	_end_countdown_widgets();
	// No whole second has been seen yet, so the first tick counts as a change and can already be
	// urgent.
	_kadi_last_whole = -1;
	// True for a window without limit and for a late call, which keep the bare bar.
	if (_kadi_time_left <= 0 || _shout_line == nullptr) {
		return;
	}
	// Rounded up and never below 1: 4.2 s left shows 5, and 0.3 s shows 1.
	const int shown = std::max(static_cast<int>(std::ceil(_kadi_time_left)), 1);
	_kadi_countdown = new Label(QString::number(shown), COUNTDOWN_FONT, KADI_GOLD, _shout_line);
	_kadi_countdown->set_alignment(Qt::AlignCenter);
	// Room for two digits, so the line does not jump as they change.
	_kadi_countdown->set_text(QStringLiteral("88"));
	_kadi_countdown->fit_to_content();
	_kadi_countdown->set_text(QString::number(shown));
	_kadi_shade = new DrainFrame(&_table);
	_kadi_shade->setZValue(SHADE_Z);
	_kadi_shade->set_corner_radius(SHOUT_RADIUS + DrainFrame::FRAME_MARGIN);
	// The bar may be decorated again partway through a window, so the frame starts at the share
	// left: 3 of 5 s gives 0.6.
	_kadi_shade->set_progress(_kadi_total > 0 ? _kadi_time_left / _kadi_total : 1.0);
	lay_out_bar();
	_toolbar.relayout();
	_position_kadi_shade();
}

void KadiShout::_position_kadi_shade() {
	ToolbarStrip* strip = _toolbar.strip();
	if (_kadi_shade == nullptr || strip == nullptr) {
		return;
	}
	const double m = DrainFrame::FRAME_MARGIN;
	// Round the strip as drawn: its beat scales it about its centre, so the frame takes the scaled
	// rectangle whole (the scaled corner with the resting size left the frame off to one side).
	const QRectF drawn = strip->mapRectToItem(&_table, strip->rect());
	_kadi_shade->setPos(drawn.topLeft() - QPointF(m, m));
	_kadi_shade->set_size(drawn.size() + QSizeF(2 * m, 2 * m));
}

// Marks one of the last seconds with a haptic, a change of colour and a pop of the number. The
// haptic does not depend on the widgets or on motion being on.
void KadiShout::_urge_countdown() {
	motion::play_haptic(toolbar_keys::HAPTIC_COUNTDOWN);
	if (_kadi_countdown != nullptr) {
		_kadi_countdown->set_color(URGENT_INK);
		if (motion::is_on()) {
			_kadi_countdown->set_pivot_to_centre();
			// A pop from the previous second may still be running on the same scale, so it ends
			// before the next one starts.
			motion::stop(_countdown_pop);
			motion::run(_countdown_pop, motion::tween(_kadi_countdown, "scale_xy", QPointF(1, 1), 0.22,
			                                          QEasingCurve::OutBack, QPointF(URGENT_POP, URGENT_POP)));
		}
	}
	if (_kadi_shade != nullptr) {
		_kadi_shade->set_tint(SHADE_URGENT);
	}
}

// Advances the running window by the seconds given. It does nothing while the time is negative,
// which covers both no window and a window without limit.
void KadiShout::countdown(double seconds) {
	if (_kadi_time_left < 0) {
		return;
	}
	// The table is gone or no longer waits for this seat, so the window closes without sending an
	// answer.
	if (!_table._alive() || json_int32(member(_table._view, state_keys::DECLARE_PENDING), -1) != _table._seat) {
		_end_declare_window();
		return;
	}
	_kadi_time_left -= seconds;
	// Done at each tick, since the strip keeps beating and morphing under the frame.
	_position_kadi_shade();
	if (_kadi_countdown != nullptr) {
		_kadi_countdown->set_text(QString::number(std::max(static_cast<int>(std::ceil(_kadi_time_left)), 1)));
	}
	if (_kadi_shade != nullptr) {
		if (_kadi_total > 0) {
			_kadi_shade->set_progress(std::max(_kadi_time_left / _kadi_total, 0.0));
		}
		_kadi_shade->advance(seconds);
	}
	const int whole = static_cast<int>(std::ceil(_kadi_time_left));
	// Acts once per whole second, not once per tick: going from 3.1 to 2.9 changes the rounded
	// value from 4 to 3, while 2.9 to 2.5 leaves it at 3. At 0 or below there is no urging, only
	// the pass that follows.
	if (whole != _kadi_last_whole) {
		_kadi_last_whole = whole;
		if (whole >= 1 && whole <= SHOUT_URGENT_SECONDS) {
			_urge_countdown();
		}
	}
	if (_kadi_time_left <= 0) {
		_answer_declare(false);
	}
}

// ---- The aura and the own mark ------------------------------------------------------------------

void KadiShout::_refresh_kadi_marks(const Json& view) {
	const int seat = _table._seat;
	const Json& called = member(view, state_keys::KADI_CALLED);
	// The flag is read only when the list exists and the seat lies within it; otherwise the seat
	// counts as not having called.
	const bool on_kadi = called.is_array() && seat >= 0 && seat < static_cast<int>(called.size()) &&
	                     json_bool(called[static_cast<std::size_t>(seat)], false);
	// The aura turns urgent while the seat that called is also the one to act.
	_set_kadi_aura(on_kadi, on_kadi && _table._actor() == seat);
	_set_kadi_mark(on_kadi);
}

void KadiShout::_set_kadi_aura(bool on, bool urgent) {
	if (_kadi_aura == nullptr) {
		return;
	}
	// Refreshes that change nothing leave the running pulse alone, so it does not start over each
	// time.
	if (_kadi_aura->isVisible() == on && _kadi_urgent == urgent) {
		return;
	}
	_kadi_aura->setVisible(on);
	_kadi_urgent = urgent;
	motion::stop(_kadi_pulse);
	// The old pulse may have stopped at any opacity, so the aura goes back to full; with motion
	// off it simply stays there.
	_kadi_aura->setOpacity(1.0);
	if (!on || !motion::is_on()) {
		return;
	}
	// Times are for one direction: an urgent cycle takes 0.44 s and dips to 0.15, a calm one takes
	// 1.4 s and dips to 0.35, before scaling.
	const double half = urgent ? 0.22 : 0.7;
	const double low = urgent ? 0.15 : 0.35;
	auto* pulse = new QSequentialAnimationGroup(_kadi_aura);
	pulse->addAnimation(motion::tween(_kadi_aura, "opacity", low, half, QEasingCurve::InOutSine));
	pulse->addAnimation(motion::tween(_kadi_aura, "opacity", 1.0, half, QEasingCurve::InOutSine));
	pulse->setLoopCount(-1);
	motion::run(_kadi_pulse, pulse);
}

// Sets the wording and colour for a true call or a bluff and fits the panel round the label.
void KadiShout::_paint_kadi_mark() {
	if (_kadi_mark == nullptr || _kadi_mark_label == nullptr) {
		return;
	}
	const QColor tint = _table._my_call_bluff ? BLUFF_LILAC : KADI_GOLD;
	_kadi_mark_label->set_text(
		text_of(_table._my_call_bluff ? toolbar_keys::UI_KADI_BLUFF_CALLED : toolbar_keys::UI_KADI_CALLED));
	_kadi_mark_label->set_color(tint);
	_kadi_mark_label->fit_to_content();
	_kadi_mark_label->setPos(MARK_SIDE, MARK_TOP);
	StyleBox box = _kadi_mark->style();
	box.border_color = tint;
	_kadi_mark->set_style(box);
	const QSizeF size = _kadi_mark_label->size() + QSizeF(2 * MARK_SIDE, 2 * MARK_TOP);
	// The toolbar is laid out again only when the size really changed and the mark is visible, so
	// a plain repaint costs no layout.
	if (size != _kadi_mark->size()) {
		_kadi_mark->set_size(size);
		_kadi_mark->set_pivot_to_centre();
		if (_kadi_mark->isVisible()) {
			_toolbar.relayout();
		}
	}
}

void KadiShout::_set_kadi_mark(bool on) {
	if (_kadi_mark == nullptr) {
		return;
	}
	// Painted even when the visibility stays the same, as the wording depends on _my_call_bluff,
	// which can differ between refreshes.
	_paint_kadi_mark();
	if (_kadi_mark->isVisible() == on) {
		return;
	}
	_kadi_mark->setVisible(on);
	_toolbar.relayout();
	if (!on) {
		return;
	}
	// The size is final by now, so the pop grows from the middle of the mark.
	_kadi_mark->set_pivot_to_centre();
	motion::stop(_kadi_mark_pop);
	if (!motion::is_on()) {
		_kadi_mark->setOpacity(1.0);
		_kadi_mark->set_scale_xy(QPointF(1, 1));
		return;
	}
	// The start values are set by hand before the pop runs, so the mark does not flash at full
	// size first.
	_kadi_mark->setOpacity(0.0);
	_kadi_mark->set_scale_xy(QPointF(0.6, 0.6));
	auto* pop = new QParallelAnimationGroup(_kadi_mark);
	pop->addAnimation(motion::tween(_kadi_mark, "scale_xy", QPointF(1, 1), 0.22, QEasingCurve::OutBack));
	pop->addAnimation(motion::tween(_kadi_mark, "opacity", 1.0, 0.16));
	motion::run(_kadi_mark_pop, pop);
}

}  // namespace kadi
