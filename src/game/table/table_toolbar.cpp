/*
 * Builds and runs the strip of controls on the table's action row: the direction dial, the glyph
 * buttons, the score chip, and the move pills in the flanks beside it. A view comes in through
 * _refresh_actions, which turns it and the table's legal moves into small JSON item lists and
 * rebuilds pills when a list differs from its cached copy. Sizes travel outwards: _lay_out_face
 * measures the face, _natural_size adds the padding, _set_strip_size applies the result and
 * _lay_out_row centres the strip between the flanks. A click travels the other way, queued until
 * the press is over and then mapped by _press to a call on the table. The KadiShout shares the
 * strip, and while it is in shout mode its bar and look decide the strip's size in place of the
 * face.
 */
#include "game/table/table_toolbar.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QTouchEvent>
#include <QVariantAnimation>

#include "audio/sounds.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/table/kadi_shout.h"
#include "game/table/table_keys.h"
#include "game/table/table_screen.h"
#include "game/table/view_fields.h"
#include "game/ui/motion.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "game/views/score_chip.h"
#include "game/widgets/direction_dial.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "platform/log.h"

namespace kadi {

namespace {

// One factory shared by all toolbars. As a function-local static it is built on first use, so it
// can be set from another file's static initialisation. It stays empty until set, which
// _open_settings tests for.
SettingsScreenFactory& settings_factory() {
	static SettingsScreenFactory factory;
	return factory;
}

const QColor DIVIDER_INK = QColor::fromRgbF(0.96f, 0.77f, 0.09f, 0.2f);
const QColor PILL_BACK{0x2a, 0x2f, 0x4a};
const QColor PILL_INK{0xf5, 0xc5, 0x18};
const QColor CATCH_BACK{0xd9, 0x2b, 0x2b};
const QColor CATCH_INK{0xfd, 0xfd, 0xf5};
const QColor LOUD_BACK{0xf5, 0xc5, 0x18};
const QColor LOUD_INK{0x1b, 0x1b, 0x2b};
const QColor DISABLED_INK{0x8a, 0x8a, 0x99};
const QColor PILL_SHADOW = QColor::fromRgbF(0.01f, 0.015f, 0.04f, 0.42f);
constexpr double DIVIDER_HEIGHT = 24;
constexpr double LOUD_HEIGHT = 56;
constexpr double PLAIN_HEIGHT = 48;
constexpr int LOUD_FONT = 19;
constexpr int PLAIN_FONT = 15;
constexpr double TEXT_SIDE = 22;
constexpr double SORT_AUTO_SIDE = 16;
constexpr double KADI_SIDE = 18;
constexpr double KADI_GAP = 8;
constexpr int KADI_GLYPH = 30;
// Six degrees in radians, about 0.105, the form in which the press tween hands it to the pill's
// angle.
constexpr double GLYPH_TURN = 6.0 * M_PI / 180.0;

// Kinds drawn as an icon alone: their pill is a square of TOOLBAR_HIT and the label becomes the
// tooltip.
bool is_glyph_kind(std::string_view kind) {
	using namespace toolbar_keys;
	return kind == NAV_TOGGLE || kind == HOME || kind == SETTINGS || kind == SORT || kind == SKIP;
}
// Kinds that take the faint translucent look of the strip. SORT_AUTO shares that look but shows
// its label as text, so it is not a glyph kind.
bool is_strip_kind(std::string_view kind) { return is_glyph_kind(kind) || kind == toolbar_keys::SORT_AUTO; }
bool is_loud_kind(std::string_view kind) {
	using namespace toolbar_keys;
	return kind == KADI || kind == CATCH || kind == AGAIN;
}

// Builds a move that carries its type and nothing else, which is how skip, catch, pass and the
// call are submitted from _press.
Json move_of_type(std::string_view type) {
	Json action = Json::object();
	action[action_keys::TYPE] = type;
	return action;
}

// Tells whether a legal move of this type is in the list; an empty list offers nothing.
bool offers(const Json& legal, std::string_view type) {
	return std::any_of(legal.begin(), legal.end(),
	                   [&](const Json& m) { return json_string(member(m, action_keys::TYPE)) == type; });
}

// Lays visible children out left to right, vertically centred; returns the row's size.
QSizeF lay_out_line(const std::vector<KitItem*>& items, double gap) {
	// The tallest visible item has to be known before the first one can be centred, hence two
	// passes.
	double height = 0;
	for (KitItem* item : items) {
		if (item != nullptr && item->isVisible()) {
			height = std::max(height, item->size().height());
		}
	}
	double x = 0;
	bool first = true;
	for (KitItem* item : items) {
		if (item == nullptr || !item->isVisible()) {
			continue;
		}
		// Hidden and null items take neither width nor gap. Visible widths of 40, 1 and 60 with a
		// gap of 8 start at 0, 48 and 57, and the row comes out 117 wide.
		x += first ? 0 : gap;
		first = false;
		item->setPos(x, (height - item->size().height()) / 2);
		x += item->size().width();
	}
	return QSizeF(x, height);
}

// Takes the items under a holder off at once and frees them; an object goes later, since the
// pressed pill may be among them and its press is still being handled.
void drop_children(QGraphicsItem* holder) {
	// Qt returns the child list by value, so detaching children inside the loop does not disturb
	// it.
	for (QGraphicsItem* child : holder->childItems()) {
		// Hiding and detaching come first so that a layout run straight afterwards no longer
		// counts these items, although the objects among them are freed later.
		child->setVisible(false);
		child->setParentItem(nullptr);
		// Clearing the parent leaves an item in the scene as a top-level item, so it has to be
		// removed from the scene as well.
		if (child->scene() != nullptr) {
			child->scene()->removeItem(child);
		}
		if (auto* object = dynamic_cast<QGraphicsObject*>(child)) {
			object->deleteLater();
		} else {
			delete child;
		}
	}
}

}  // namespace

// ---- The strip --------------------------------------------------------------------------------

ToolbarStrip::ToolbarStrip(QGraphicsItem* parent) : Panel(StyleBox{}, parent) {
	set_pointer_mode(PointerMode::STOP);
	// Qt delivers touch events to an item only if it asks for them; without this the touch branch
	// of sceneEvent would not run.
	setAcceptTouchEvents(true);
	setObjectName(QString::fromUtf8(toolbar_keys::STRIP_NAME.data()));
}

void ToolbarStrip::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// Every press is the strip's, so it also gets the release.
	event->accept();
	// The hook's answer is not used for the mouse: the press stays accepted whether or not the
	// hook took it.
	if (on_input) {
		on_input(event, event->pos());
	}
}

void ToolbarStrip::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
	event->accept();
	if (on_input) {
		on_input(event, event->pos());
	}
}

// Offers the start and end of a touch to the hook and accepts the event only when the hook takes
// it. An untaken touch, and other event types, go on to the panel's own handling.
bool ToolbarStrip::sceneEvent(QEvent* event) {
	if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchEnd) {
		auto* touch = static_cast<QTouchEvent*>(event);
		// The first touch point stands for the whole touch; an event without points is reported at
		// the strip's origin.
		const QPointF at = touch->points().isEmpty() ? QPointF() : mapFromScene(touch->points().first().scenePosition());
		const bool taken = on_input ? on_input(event, at) : false;
		event->setAccepted(taken);
		if (taken) {
			return true;
		}
	}
	return Panel::sceneEvent(event);
}

// ---- The toolbar ------------------------------------------------------------------------------

TableToolbar::TableToolbar(TableScreen& table, KitItem* action_row, ScoreChip* score_chip)
    : QObject(nullptr), _table(table), _action_row(action_row), _score_chip(score_chip) {
	// Without a row nothing is built, which is why the methods below test the strip, the slots and
	// the flanks before using them.
	if (_action_row == nullptr) {
		return;
	}
	_action_row->set_minimum_size(QSizeF(0, ACTION_ROW_HEIGHT));
	_flank_left = new KitItem(_action_row);
	_flank_right = new KitItem(_action_row);
	_flank_left->setObjectName(QString::fromUtf8(toolbar_keys::FLANK_LEFT.data()));
	_flank_right->setObjectName(QString::fromUtf8(toolbar_keys::FLANK_RIGHT.data()));

	// This box is kept as a member because show_face puts it back when a shout ends and
	// set_normal_border recolours it.
	_toolbar_box.fill = STRIP_FILL;
	_toolbar_box.set_radius(TOOLBAR_RADIUS);
	_toolbar_box.set_border(2);
	_toolbar_box.border_color = TOOLBAR_RIM;
	_toolbar_box.shadow_color = SHADOW;
	_toolbar_box.shadow_size = 8;
	_toolbar_box.shadow_offset = QPointF(0, 5);
	_toolbar_box.content_margin = QMarginsF(TOOLBAR_PAD_X, TOOLBAR_PAD_Y, TOOLBAR_PAD_X, TOOLBAR_PAD_Y);
	_toolbar = new ToolbarStrip(_action_row);
	_toolbar->set_style(_toolbar_box);

	// Parent of the whole normal face, so that show_face can hide the dial, menu and score chip in
	// one step.
	_above_hand = new KitItem(_toolbar);
	_dial = new DirectionDial(_above_hand);
	_dial->set_flat(true);
	_dial->set_height(TOOLBAR_DIAL_HEIGHT);
	_dial_divider = _toolbar_divider(_above_hand);
	_nav_slot = new KitItem(_above_hand);
	_tail_divider = _toolbar_divider(_above_hand);
	_tail_divider->setVisible(false);
	if (_score_chip != nullptr) {
		_score_chip->setParentItem(_above_hand);
	}
	// A resized row only moves the strip between the flanks, while a resized score chip changes
	// the width of the face and needs a full relayout.
	connect(_action_row, &KitItem::resized, this, [this] { _lay_out_row(); });
	if (_score_chip != nullptr) {
		connect(_score_chip, &KitItem::resized, this, [this] { relayout(); });
	}

	// Entrance.
	_toolbar->set_pivot_to_centre();
	// The faded and shrunken start values are set only together with the tweens that undo them, so
	// with motion off the strip stays at its resting look.
	if (motion::is_on()) {
		_toolbar->setOpacity(0.0);
		_toolbar->set_scale_xy(QPointF(0.94, 0.94));
		auto* group = new QParallelAnimationGroup(_toolbar);
		group->addAnimation(motion::tween(_toolbar, "opacity", 1.0, 0.18));
		group->addAnimation(motion::tween(_toolbar, "scale_xy", QPointF(1, 1), 0.28, QEasingCurve::OutBack));
		motion::run(_entrance, group);
	}
	_watch_scene();
}

TableToolbar::~TableToolbar() {
	// The strip may outlive this object for a moment (the table frees its items after it).
	if (_toolbar != nullptr) {
		// The hook captures this object, so input reaching the strip after the destructor would
		// otherwise call into a toolbar that is gone.
		_toolbar->on_input = nullptr;
	}
	_settings_screen.reset();
	if (_watched_scene) {
		_watched_scene->removeEventFilter(this);
	}
}

void TableToolbar::set_shout(KadiShout* shout) {
	_shout = shout;
	if (_toolbar != nullptr && _shout != nullptr) {
		// The hook looks up _shout at the time of the input. If the shout is later set to null,
		// the installed hook answers false and a touch passes on to the panel.
		_toolbar->on_input = [this](QEvent* event, const QPointF& local) {
			return _shout != nullptr && _shout->_on_toolbar_input(event, local);
		};
	}
	_lay_out_face();
	relayout();
}

// Replaces the shared factory. A toolbar that has already made its settings screen keeps that
// screen.
void TableToolbar::set_settings_factory(SettingsScreenFactory factory) { settings_factory() = std::move(factory); }

Panel* TableToolbar::_toolbar_divider(QGraphicsItem* parent) {
	StyleBox box;
	box.fill = DIVIDER_INK;
	auto* divider = new Panel(box, parent);
	divider->set_size(QSizeF(1, DIVIDER_HEIGHT));
	return divider;
}

// ---- Layout -----------------------------------------------------------------------------------

void TableToolbar::_lay_out_face() {
	if (_above_hand == nullptr) {
		return;
	}
	// The slot is sized first because the outer line below measures it as a single item.
	if (_nav_slot != nullptr) {
		std::vector<KitItem*> pills;
		// Qt lists children in stacking order, which for pills of equal Z is the order in which
		// they were added, so the item order is kept.
		for (QGraphicsItem* child : _nav_slot->childItems()) {
			if (auto* pill = dynamic_cast<KitItem*>(child)) {
				pills.push_back(pill);
			}
		}
		_nav_slot->set_size(lay_out_line(pills, TOOLBAR_GAP));
	}
	const bool chip = _score_chip != nullptr && _score_chip->isVisible();
	Panel* mark = _shout != nullptr ? _shout->kadi_mark() : nullptr;
	const bool marked = mark != nullptr && mark->isVisible();
	if (_tail_divider != nullptr) {
		// The divider is shown only when a chip or a mark follows it. This has to be settled
		// before the line is measured, since hidden items take no room.
		_tail_divider->setVisible(chip || marked);
	}
	// Qt reports the children of a hidden parent as hidden too. While a shout hides _above_hand,
	// the dial and the slot therefore add no width here, and the face has to be laid out again
	// once it is shown.
	const QSizeF face = lay_out_line({_dial, _dial_divider, _nav_slot, _tail_divider, _score_chip, mark}, TOOLBAR_GAP);
	_above_hand->set_size(face);
	if (mark != nullptr) {
		mark->set_pivot_to_centre();
	}
}

QSizeF TableToolbar::_natural_size() const {
	// In shout mode the bar and the look's margins give the size, with the row height as the least
	// height: a 300 by 40 bar with margins of 20 at the sides and 6 above and below asks for 340
	// by the larger of 52 and ACTION_ROW_HEIGHT.
	if (_shout != nullptr && _shout->shout_mode()) {
		const QSizeF bar = _shout->bar_size();
		const QMarginsF m = _shout->shout_look().content_margin;
		return QSizeF(bar.width() + m.left() + m.right(), std::max(bar.height() + m.top() + m.bottom(), ACTION_ROW_HEIGHT));
	}
	const QSizeF face = _above_hand != nullptr ? _above_hand->size() : QSizeF();
	return QSizeF(face.width() + 2 * TOOLBAR_PAD_X, face.height() + 2 * TOOLBAR_PAD_Y);
}

void TableToolbar::_set_strip_size(const QSizeF& size) {
	if (_toolbar == nullptr) {
		return;
	}
	_toolbar->set_size(size);
	// The size is read back from the strip, so the face is centred in the size it really has.
	// During a morph the face may be wider than the strip: 260 in 200 puts it at -30, overhanging
	// both sides equally.
	const QSizeF s = _toolbar->size();
	if (_above_hand != nullptr) {
		_above_hand->setPos((s.width() - _above_hand->size().width()) / 2, (s.height() - _above_hand->size().height()) / 2);
	}
	if (_shout != nullptr) {
		_shout->lay_out_bar();
	}
	// The pivot depends on the size, so it is renewed at each change; otherwise a scale tween
	// would grow from the old middle.
	_toolbar->set_pivot_to_centre();
	_lay_out_row();
	if (_shout != nullptr) {
		_shout->_position_kadi_shade();
	}
}

void TableToolbar::relayout() {
	_lay_out_face();
	// While a morph runs it alone sets the strip's size. The face is still laid out above, and the
	// morph's end takes a fresh measurement, so a change made meanwhile is not lost.
	if (_morphing) {
		return;
	}
	_set_strip_size(_natural_size());
}

void TableToolbar::_lay_out_row() {
	if (_action_row == nullptr || _toolbar == nullptr) {
		return;
	}
	const double width = _action_row->size().width();
	const double left = _flank_left != nullptr ? _flank_left->size().width() : 0.0;
	const double right = _flank_right != nullptr ? _flank_right->size().width() : 0.0;
	if (_flank_left != nullptr) {
		_flank_left->setPos(0, 0);
	}
	if (_flank_right != nullptr) {
		_flank_right->setPos(width - right, 0);
	}
	const double room = width - left - right;
	// Centres the strip in the room between the flanks: a row of 1000 with no left flank, a right
	// flank of 120 and a strip of 600 leaves 880 and gives x = 140. The lower bound of 0 keeps a
	// strip wider than the room from sliding under the left flank.
	const double x = left + std::max(0.0, (room - _toolbar->size().width()) / 2);
	_toolbar->setPos(x, 0);
	if (_shout != nullptr) {
		_shout->_position_kadi_shade();
	}
}

void TableToolbar::_morph_toolbar(QSizeF from) {
	if (_toolbar == nullptr) {
		return;
	}
	motion::stop(_toolbar_morph);
	// A Qt animation stopped before its end does not emit finished, so the flag is cleared by
	// hand; left set, it would make relayout skip the strip's size.
	_morphing = false;
	_lay_out_face();
	const QSizeF target = _natural_size();
	// A change of at most one unit in both directions is applied directly, as are changes with
	// motion off, without a starting size or while the table is not shown.
	const bool near = std::abs(from.width() - target.width()) <= 1 && std::abs(from.height() - target.height()) <= 1;
	if (!motion::is_on() || from.width() <= 0 || !_table._is_shown() || near) {
		_set_strip_size(target);
		return;
	}
	auto* morph = new QVariantAnimation(_toolbar);
	morph->setStartValue(from);
	morph->setEndValue(target);
	morph->setDuration(motion::scaled_ms(TOOLBAR_MORPH_SECONDS));
	morph->setEasingCurve(QEasingCurve::OutCubic);
	QPointer<TableToolbar> self(this);
	connect(morph, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
		if (_morphing) {
			_set_strip_size(value.toSizeF());
		}
	});
	connect(morph, &QAbstractAnimation::finished, this, [this] {
		_morphing = false;
		// Measures again instead of using the target, because the face may have changed while the
		// morph ran.
		_set_strip_size(_natural_size());
	});
	// The flag goes up before the animation starts, since the value handler ignores steps that
	// arrive while it is down.
	_morphing = true;
	_set_strip_size(from);
	motion::run(_toolbar_morph, morph);
}

void TableToolbar::_fade_in(QGraphicsObject* node) {
	if (node == nullptr) {
		return;
	}
	// With motion off the opacity is set outright, so a node left transparent by an earlier fade
	// still becomes visible.
	if (!motion::is_on()) {
		node->setOpacity(1.0);
		return;
	}
	node->setOpacity(0.0);
	// The fade belongs to the node and so is destroyed with it, even in the middle of its run.
	auto* fade = new QSequentialAnimationGroup(node);
	fade->addPause(motion::scaled_ms(0.06));
	fade->addAnimation(motion::tween(node, "opacity", 1.0, 0.18));
	fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Swaps the visible face and the strip's style but sets no size. _natural_size goes by
// shout_mode() and not by this argument, so the shout's mode has to agree before the next
// relayout.
void TableToolbar::show_face(bool shout, const StyleBox& shout_look) {
	if (_toolbar == nullptr) {
		return;
	}
	if (_above_hand != nullptr) {
		_above_hand->setVisible(!shout);
	}
	_toolbar->set_style(shout ? shout_look : _toolbar_box);
}

void TableToolbar::set_normal_border(const QColor& color) {
	// The colour is stored even during a shout, when the strip wears another look, and appears
	// once show_face restores the normal box.
	_toolbar_box.border_color = color;
	if (_toolbar != nullptr && (_shout == nullptr || !_shout->shout_mode())) {
		_toolbar->set_style(_toolbar_box);
	}
}

// ---- Items ------------------------------------------------------------------------------------

Json TableToolbar::_item(std::string_view kind, std::string_view label_key) const {
	Json item = Json::object();
	// The label is stored already translated. A change of language therefore makes the list differ
	// from its cache, and the pills are rebuilt with the new words.
	item[toolbar_keys::ITEM_LABEL] = Strings::text(label_key);
	item[toolbar_keys::ITEM_KIND] = kind;
	return item;
}

void TableToolbar::_refresh_nav() {
	if (_nav_slot == nullptr) {
		return;
	}
	using namespace toolbar_keys;
	Json items = Json::array();
	items.push_back(_item(NAV_TOGGLE, _nav_open ? UI_MENU_CLOSE : UI_MENU));
	items.push_back(_item(SORT, UI_SORT));
	if (offers(_table._legal, LegalMoves::ACCEPT_SKIP)) {
		items.push_back(_item(SKIP, UI_ACCEPT_SKIP));
	}
	if (_nav_open) {
		items.push_back(_item(HOME, UI_HOME));
		items.push_back(_item(SETTINGS, UI_SETTINGS));
		items.push_back(
			_item(SORT_AUTO, SettingsStore::hand_sort() == settings_keys::SORT_AUTO ? UI_SORT_AUTO_ON : UI_SORT_AUTO_OFF));
	}
	// An unchanged list keeps the existing pills, so a refresh neither replays their entrance nor
	// replaces a pill that is being pressed.
	if (items == _nav_cache) {
		return;
	}
	_nav_cache = items;
	// The old size is taken before the pills change, as the start of the morph. During a shout it
	// is left blank, because the strip then shows the shout's bar and a plain relayout is enough.
	const QSizeF from =
		_toolbar != nullptr && (_shout == nullptr || !_shout->shout_mode()) ? _toolbar->size() : QSizeF();
	// The pressed item may be among the old ones: they go once the press has been handled.
	drop_children(_nav_slot);
	_spawn_flank(_nav_slot, items);
	if (from.width() > 0) {
		_morph_toolbar(from);
	} else {
		relayout();
	}
}

QImage TableToolbar::_nav_icon(const std::string& kind) {
	using namespace toolbar_keys;
	// The menu toggle and the settings button share this icon; _make_pill swaps in the closing
	// icon while the menu is open.
	if (kind == NAV_TOGGLE || kind == SETTINGS) {
		return UIIcons::texture(UIIcons::SETTINGS);
	}
	if (kind == SORT) {
		return UIIcons::texture(UIIcons::SORT);
	}
	if (kind == SKIP) {
		return UIIcons::skip_glyph();
	}
	if (kind == HOME) {
		return UIIcons::texture(UIIcons::HOME);
	}
	return {};
}

void TableToolbar::_refresh_actions(const Json& view) {
	using namespace toolbar_keys;
	const bool kadi_left = SettingsStore::kadi_button() == KADI_LEFT;
	if (_dial != nullptr) {
		// A view without a direction counts as direction 1.
		_dial->set_direction(json_int32(member(view, state_keys::DIRECTION), 1));
	}
	_refresh_nav();
	// The shout picks its face before the relayout, so that the strip is measured for the face it
	// will show.
	const bool shouting = _shout != nullptr && _shout->choose_face(view);
	relayout();

	Json primary = Json::array();
	// A finished round offers only a new one, whatever moves are still listed.
	if (round_is_over(phase_of(view))) {
		primary.push_back(_item(AGAIN, UI_PLAY_AGAIN));
	} else if (!shouting || _shout->untimed_window()) {
		// An open window without a countdown never passes by itself: its pass pill is the only
		// way to decline (a bluff's shout costs a fine).
		for (const Json& move : _table._legal) {
			const std::string type = json_string(member(move, action_keys::TYPE));
			// While a shout holds the strip no catch pill is added. With both catch and pass
			// legal, an untimed shout window gives just the pass pill, and a timed one gives
			// neither.
			if (type == LegalMoves::CATCH && !shouting) {
				primary.push_back(_item(CATCH, UI_CATCH));
			} else if (type == LegalMoves::PASS) {
				primary.push_back(_item(PASS, UI_PASS));
			}
		}
	}
	// Both sides go into the cached value, so moving the pills to the other side in the settings
	// counts as a change even when the moves are the same.
	Json flanks = Json::object();
	flanks[std::string(FLANK_KEY_LEFT)] = kadi_left ? primary : Json::array();
	flanks[std::string(FLANK_KEY_RIGHT)] = kadi_left ? Json::array() : primary;
	if (flanks == _flank_cache) {
		return;
	}
	_flank_cache = flanks;
	for (KitItem* flank : {_flank_left.data(), _flank_right.data()}) {
		if (flank == nullptr) {
			continue;
		}
		// Both flanks are emptied before either is filled, so pills that change sides do not
		// remain on the old one.
		drop_children(flank);
		flank->set_size(QSizeF());
	}
	_spawn_flank(_flank_left, flanks[std::string(FLANK_KEY_LEFT)]);
	_spawn_flank(_flank_right, flanks[std::string(FLANK_KEY_RIGHT)]);
	if (shouting) {
		// The shout face was fitted before the flanks came in: it leaves room for the pass pill.
		_shout->_fit_shout_width();
		relayout();
	}
	_lay_out_row();
}

void TableToolbar::_spawn_flank(KitItem* flank, const Json& items) {
	if (flank == nullptr || !items.is_array()) {
		return;
	}
	std::vector<KitItem*> pills;
	int i = 0;
	for (const Json& item : items) {
		PushButton* pill = _make_pill(item);
		pill->setParentItem(flank);
		pills.push_back(pill);
		pill->set_pivot_to_centre();
		pill->set_scale_xy(QPointF(0.7, 0.7));
		pill->setOpacity(0.0);
		auto* entrance = new QSequentialAnimationGroup(pill);
		// Pills enter one after another, 45 ms apart: the third starts after 90 ms.
		entrance->addPause(static_cast<int>(std::lround(45.0 * i)));
		auto* grow = new QParallelAnimationGroup();
		grow->addAnimation(motion::tween_fixed(pill, "scale_xy", QPointF(1, 1), 0.16, QEasingCurve::OutBack));
		grow->addAnimation(motion::tween_fixed(pill, "opacity", 1.0, 0.1));
		// The group takes ownership of the animations added to it, so grow is created without a
		// parent.
		entrance->addAnimation(grow);
		entrance->start(QAbstractAnimation::DeleteWhenStopped);
		++i;
	}
	// Pills stand at the top of their flank.
	double x = 0;
	double height = 0;
	for (KitItem* pill : pills) {
		x += x > 0 ? TOOLBAR_GAP : 0;
		pill->setPos(x, 0);
		x += pill->size().width();
		height = std::max(height, pill->size().height());
	}
	// The menu slot is left unsized here because _lay_out_face sizes it and centres its pills
	// vertically, together with the rest of the face.
	if (flank != _nav_slot) {
		flank->set_size(QSizeF(x, height));
	}
}

PushButton* TableToolbar::_make_pill(const Json& item) {
	using namespace toolbar_keys;
	const std::string kind = json_string(member(item, ITEM_KIND));
	const QString label = QString::fromStdString(json_string(member(item, ITEM_LABEL)));
	const Json& enabled_value = member(item, ITEM_ENABLED);
	// A missing or non-boolean flag counts as enabled, so the items made by _item, which carry
	// none, can be pressed.
	const bool enabled = !enabled_value.is_boolean() || enabled_value.get<bool>();
	const bool glyph = is_glyph_kind(kind);
	const bool strip = is_strip_kind(kind);
	const bool loud = is_loud_kind(kind);

	const double height = glyph ? TOOLBAR_HIT : (loud ? LOUD_HEIGHT : (kind == SORT_AUTO ? TOOLBAR_HIT : PLAIN_HEIGHT));
	// Half the height gives round ends, and a circle for the square glyph pills. SORT_AUTO takes
	// its radius from the plain height, which is 24.
	const double radius = kind == SORT_AUTO ? PLAIN_HEIGHT / 2 : height / 2;
	const int font_size = loud ? LOUD_FONT : PLAIN_FONT;
	QColor back = PILL_BACK;
	QColor ink = PILL_INK;
	if (kind == CATCH) {
		back = CATCH_BACK;
		ink = CATCH_INK;
	} else if (kind == KADI || kind == AGAIN) {
		back = LOUD_BACK;
		ink = LOUD_INK;
	}

	auto* button = new PushButton();
	button->setObjectName(QString::fromStdString(kind));
	// Without focus a pressed pill does not take the keyboard from the item that holds it.
	button->setFlag(QGraphicsItem::ItemIsFocusable, false);
	button->setCursor(QCursor(Qt::PointingHandCursor));
	button->set_font_size(font_size);

	StyleBox normal;
	StyleBox hover;
	StyleBox pressed;
	if (strip) {
		normal.fill = QColor::fromRgbF(1, 1, 1, 0.035f);
		normal.set_border(1);
		normal.border_color = QColor::fromRgbF(1, 1, 1, 0.06f);
		// The other looks are copied from the finished normal look and then altered, so a change
		// to normal has to be made before these copies.
		hover = normal;
		hover.fill = QColor::fromRgbF(1, 1, 1, 0.1f);
		pressed = normal;
		pressed.fill = QColor::fromRgbF(1, 1, 1, 0.18f);
	} else {
		normal.fill = back;
		normal.set_border(3);
		normal.border_color = ink;
		normal.shadow_color = PILL_SHADOW;
		normal.shadow_size = 6;
		normal.shadow_offset = QPointF(0, 4);
		hover = normal;
		hover.fill = back.lighter(114);
		pressed = normal;
		pressed.fill = back.darker(122);
		pressed.shadow_size = 2;
		pressed.shadow_offset = QPointF(0, 1);
	}
	StyleBox disabled = normal;
	disabled.fill = back.darker(182);
	disabled.set_border(std::max<qreal>(normal.border_width(), 1));
	disabled.border_color = DISABLED_INK;
	// Radius and margins are set after the copies so that the four looks share one shape and the
	// pill does not change form between states.
	for (StyleBox* box : {&normal, &hover, &pressed, &disabled}) {
		box->set_radius(radius);
		if (kind == SORT_AUTO) {
			box->content_margin = QMarginsF(SORT_AUTO_SIDE, 0, SORT_AUTO_SIDE, 0);
		} else if (kind == KADI) {
			box->content_margin = QMarginsF(KADI_SIDE, 0, KADI_SIDE, 0);
		}
	}
	button->set_look(PushButton::Look::NORMAL, normal);
	button->set_look(PushButton::Look::HOVER, hover);
	button->set_look(PushButton::Look::PRESSED, pressed);
	button->set_look(PushButton::Look::DISABLED, disabled);
	button->set_all_text_colors(ink);
	// Comes after the call that colours the text of all looks, which would otherwise overwrite it.
	button->set_text_color(PushButton::Look::DISABLED, DISABLED_INK);

	QSizeF size(height, height);
	if (kind == KADI) {
		auto* icon = new ImageItem(UIIcons::button_icon(UIIcons::PLAYING_CARDS, ink, KADI_GLYPH), button);
		icon->set_size(icon->image().size());
		auto* text = new Label(label, LOUD_FONT, ink, button);
		text->fit_to_content();
		// Icon and text are separate children, so the width is added up by hand: an icon 30 wide
		// and text 60 wide make a row of 98, and 134 with both sides.
		const double row = icon->size().width() + KADI_GAP + text->size().width();
		size = QSizeF(row + 2 * KADI_SIDE, height);
		icon->setPos(KADI_SIDE, (height - icon->size().height()) / 2);
		text->setPos(KADI_SIDE + icon->size().width() + KADI_GAP, (height - text->size().height()) / 2);
	} else if (glyph) {
		const QImage texture = _nav_icon(kind);
		// The toggle has the same kind whether the menu is open or closed, so its label tells
		// which icon it needs.
		const bool close = kind == NAV_TOGGLE && label == QString::fromStdString(Strings::text(UI_MENU_CLOSE));
		button->set_icon(UIIcons::button_icon(close ? UIIcons::texture(UIIcons::CLOSE) : texture, ink, TOOLBAR_GLYPH,
		                                      close ? 1 : 0));
		button->setToolTip(label);
	} else {
		button->set_text(label);
		QFont font = kit_font(font_size);
		const double text_w = QFontMetricsF(font).horizontalAdvance(label);
		const double side = kind == SORT_AUTO ? SORT_AUTO_SIDE : TEXT_SIDE;
		// Text is rounded up so that it is not cut, and a short label still gets a pill as wide as
		// it is high. A plain label of 40.3 gives 41 + 44 = 85, while one of 2 gives 46 and is
		// raised to 48.
		size = QSizeF(std::max(height, std::ceil(text_w) + 2 * side), height);
	}
	button->set_minimum_size(size);
	button->set_size(size);
	button->set_disabled(!enabled);

	// Motion: hover growth, the press's squeeze and turn, the release's spring back.
	auto hover_anim = std::make_shared<QPointer<QAbstractAnimation>>();
	auto press_anim = std::make_shared<QPointer<QAbstractAnimation>>();
	QPointer<PushButton> guarded(button);
	connect(button, &KitItem::resized, button, [guarded] {
		if (guarded) {
			guarded->set_pivot_to_centre();
		}
	});
	connect(button, &KitItem::pointer_entered, button, [guarded, hover_anim] {
		if (guarded && motion::is_on()) {
			motion::stop(*hover_anim);
			motion::run(*hover_anim, motion::tween(guarded, "scale_xy", QPointF(1.07, 1.07), 0.1, QEasingCurve::OutBack));
		}
	});
	connect(button, &KitItem::pointer_exited, button, [guarded, hover_anim] {
		if (guarded && motion::is_on()) {
			motion::stop(*hover_anim);
			motion::run(*hover_anim, motion::tween(guarded, "scale_xy", QPointF(1, 1), 0.12));
		}
	});
	connect(button, &PushButton::button_down, this, [this, guarded, press_anim, glyph, ink] {
		if (!guarded) {
			return;
		}
		// The previous press animation is stopped first, so that two of them do not write the same
		// scale and angle.
		motion::stop(*press_anim);
		if (motion::is_on()) {
			auto* squeeze = new QSequentialAnimationGroup(guarded);
			squeeze->addAnimation(motion::tween(guarded, "scale_xy", QPointF(0.88, 0.88), 0.06));
			if (glyph) {
				squeeze->addAnimation(motion::tween(guarded, "angle", GLYPH_TURN, 0.08));
			}
			motion::run(*press_anim, squeeze);
		}
		_press_bloom(guarded, ink);
		motion::play_haptic(ui_keys::HAPTIC_TAP);
	});
	connect(button, &PushButton::button_up, button, [guarded, press_anim] {
		if (!guarded) {
			return;
		}
		if (motion::is_on()) {
			auto* back_up = new QParallelAnimationGroup(guarded);
			back_up->addAnimation(motion::tween(guarded, "scale_xy", QPointF(1, 1), 0.14, QEasingCurve::OutBack));
			back_up->addAnimation(motion::tween(guarded, "angle", 0.0, 0.16, QEasingCurve::OutBack));
			motion::stop(*press_anim);
			motion::run(*press_anim, back_up);
		} else {
			// With motion off the resting state is set directly, so a pill squeezed before motion
			// was switched off does not stay squeezed.
			guarded->set_scale_xy(QPointF(1, 1));
			guarded->set_angle(0.0);
		}
	});
	// The kind is copied into the queued call because the pill may be gone by the time it runs;
	// the pointer to the toolbar is checked for the same reason.
	connect(button, &PushButton::clicked, this, [this, kind] {
		// Pressing may rebuild the row that holds the pill: the action runs once the press is over.
		QPointer<TableToolbar> self(this);
		call_later(0, [self, kind] {
			if (self) {
				self->_press(kind);
			}
		});
	});
	return button;
}

void TableToolbar::_press_bloom(KitItem* button, const QColor& tint) {
	if (button == nullptr) {
		return;
	}
	// The bloom is a circle across the shorter side, centred on the pill: on a pill of 120 by 48
	// it is 48 wide and starts at x = 36.
	const double d = std::min(button->size().width(), button->size().height());
	StyleBox box;
	QColor fill = tint;
	fill.setAlphaF(0.3f);
	box.fill = fill;
	box.set_radius(d / 2);
	auto* bloom = new Panel(box, button);
	bloom->set_size(QSizeF(d, d));
	bloom->setPos((button->size().width() - d) / 2, (button->size().height() - d) / 2);
	bloom->set_pivot_to_centre();
	if (!motion::is_on()) {
		bloom->deleteLater();
		return;
	}
	bloom->set_scale_xy(QPointF(0.35, 0.35));
	auto* group = new QParallelAnimationGroup(bloom);
	group->addAnimation(motion::tween(bloom, "scale_xy", QPointF(1, 1), 0.26, QEasingCurve::OutQuad));
	group->addAnimation(motion::tween(bloom, "opacity", 0.0, 0.26));
	QPointer<Panel> guarded(bloom);
	connect(group, &QAbstractAnimation::finished, bloom, [guarded] {
		if (guarded) {
			guarded->deleteLater();
		}
	});
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TableToolbar::_press(const std::string& kind) {
	using namespace toolbar_keys;
	// This runs after the click has been handled, so the table is asked again whether it is still
	// alive.
	if (!_table._alive()) {
		return;
	}
	if (kind == NAV_TOGGLE) {
		_nav_open = !_nav_open;
		_table._refresh();
	} else if (kind == SORT) {
		_table._views->hand()->sort_hand();
	} else if (kind == SKIP) {
		_table._submit(move_of_type(LegalMoves::ACCEPT_SKIP));
	} else if (kind == HOME) {
		_table._go_home();
	} else if (kind == SETTINGS) {
		_open_settings();
	} else if (kind == SORT_AUTO) {
		_table._views->hand()->toggle_auto_sort();
	} else if (kind == CATCH) {
		_table._submit(move_of_type(LegalMoves::CATCH));
	} else if (kind == PASS) {
		_table._submit(move_of_type(LegalMoves::PASS));
	} else if (kind == AGAIN) {
		_table._start_round(TableScreen::_random_seed());
	} else if (kind == KADI) {
		_table._submit(move_of_type(LegalMoves::CALL_KADI));
	}
}

// ---- Closing the menu from outside --------------------------------------------------------------

void TableToolbar::_watch_scene() {
	QGraphicsScene* scene = _table.scene();
	// Repeated calls with the same scene do nothing, and a different scene takes the filter over
	// from the old one, so one scene at a time is watched.
	if (scene == nullptr || scene == _watched_scene) {
		return;
	}
	if (_watched_scene) {
		_watched_scene->removeEventFilter(this);
	}
	_watched_scene = scene;
	scene->installEventFilter(this);
}

// Listens for presses while the menu is open. The base class answers false, so the press still
// goes on to whatever lies under it.
bool TableToolbar::eventFilter(QObject* watched, QEvent* event) {
	if (watched == _watched_scene && _nav_open) {
		if (event->type() == QEvent::GraphicsSceneMousePress) {
			_close_nav_from_outside(static_cast<QGraphicsSceneMouseEvent*>(event)->scenePos());
		} else if (event->type() == QEvent::TouchBegin) {
			auto* touch = static_cast<QTouchEvent*>(event);
			if (!touch->points().isEmpty()) {
				_close_nav_from_outside(touch->points().first().scenePosition());
			}
		}
	}
	return QObject::eventFilter(watched, event);
}

void TableToolbar::_close_nav_from_outside(const QPointF& scene_pos) {
	if (_toolbar == nullptr) {
		return;
	}
	const QRectF kept = _toolbar->sceneBoundingRect().adjusted(-MENU_KEEP_MARGIN, -MENU_KEEP_MARGIN, MENU_KEEP_MARGIN,
	                                                           MENU_KEEP_MARGIN);
	// Presses on the strip or within the margin leave the menu alone. Otherwise a press on the
	// toggle would close the menu here and its click would open it again.
	if (kept.contains(scene_pos)) {
		return;
	}
	_nav_open = false;
	_table._refresh();
}

// ---- Settings -----------------------------------------------------------------------------------

void TableToolbar::_open_settings() {
	// The screen is made on the first use and then reused. When no factory is set or it returns
	// nothing, the failure is logged and the next press tries again.
	if (!_settings_screen) {
		if (!settings_factory()) {
			log_line(table_keys::LOG_TAG, toolbar_keys::NO_SETTINGS_SCREEN);
			return;
		}
		_settings_screen = settings_factory()(_table);
		if (!_settings_screen) {
			log_line(table_keys::LOG_TAG, toolbar_keys::NO_SETTINGS_SCREEN);
			return;
		}
		QPointer<TableToolbar> self(this);
		_settings_screen->on_applied = [self](const Json& settings) {
			if (self) {
				self->_apply_settings(settings);
			}
		};
		_settings_screen->on_hidden = [self] {
			if (self) {
				self->_table._settings_open = false;
			}
		};
	}
	// The current rules and settings are passed at each opening, so a reused screen does not
	// depend on what it was given before.
	_settings_screen->open(SettingsStore::rules(), SettingsStore::data());
	_table._settings_open = true;
}

void TableToolbar::_apply_settings(const Json& settings) {
	_table._settings_open = false;
	// The store is updated first because the locale, terms, speeds and audio below are read back
	// from it. The refresh comes last, so the labels are built with the new language.
	SettingsStore::apply(settings);
	Strings::set_locale(SettingsStore::locale());
	Strings::set_terms(SettingsStore::terms());
	// Under automatic animation pacing the thinking time is held at 0, whatever the settings say.
	_table.think_seconds = _table._auto_animation_pacing ? 0.0 : SettingsStore::think_seconds();
	if (_table._director) {
		_table._director->speed_scale = SettingsStore::anim_speed();
	}
	_apply_audio();
	_table._refresh();
}

void TableToolbar::_apply_audio() {
	// The sound effects, music and ambience buses, each muted at 0.
	Sounds::apply_volume_settings();
	if (_table._director) {
		_table._director->haptics = SettingsStore::haptics();
	}
}

DirectionDial* TableToolbar::dial() const { return _dial; }

}  // namespace kadi
