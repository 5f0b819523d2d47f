/*
 * Shows the settings and edits working copies of the house rules and the preferences, which leave
 * together in one signal on Apply. open() takes the copies, clears the old items and builds new
 * ones: headings and cards collect in _list_items, _lay_out_list stacks them, and the controls
 * write back into _rules or _prefs. While the screen is open a frame loop repeats a held stepper
 * button. _generation counts the openings, so a late callback can tell that it belongs to an
 * earlier one. Closing without Apply needs no undo, since the next open() replaces both copies.
 */
#include "game/settings/settings_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>

#include "game/settings/settings_keys.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "platform/clock.h"

namespace kadi {

using namespace settings_look;
namespace sk = settings_screen_keys;

namespace {

QString tr_key(std::string_view key) { return QString::fromStdString(Strings::text(key)); }

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Two decimals at most, no trailing zeros: 2.0 -> "2", 0.25 -> "0.25", 1.5 -> "1.5".
std::string short_number(double value) {
	QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
	// The test for a point ends the loop once the point itself is cut, so zeros of a whole number
	// survive: "10.00" shrinks to "10." and then "10", not to "1".
	while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) {
		text.chop(1);
	}
	// Rounding a small negative such as -0.001 gives negative zero; if that prints with its sign,
	// the sign is dropped here.
	if (text == QLatin1String("-0")) {
		text = QStringLiteral("0");
	}
	return text.toStdString();
}

// Text that is not a number gives 0. Parsing as a double accepts fractions too, which are rounded:
// "2.6" gives 3.
int read_integer(const QString& text) {
	bool ok = false;
	const double value = text.toDouble(&ok);
	return ok ? static_cast<int>(std::lround(value)) : 0;
}

// Goes through double so that 2 and 2.0 both give 2; anything that is not a number gives 0.
int json_to_int(const Json& value) {
	if (value.is_number()) {
		return static_cast<int>(std::lround(value.get<double>()));
	}
	return 0;
}

}  // namespace

// Starts hidden and empty, as open() does the building. Keys are watched through a filter on the
// scene, and the item may have no scene yet, so the filter is installed on entering one and also
// below for a parent that is already in one. Installing the same filter twice does not make it run
// twice.
SettingsScreen::SettingsScreen(QGraphicsItem* parent) : KitItem(parent) {
	set_pointer_mode(PointerMode::STOP);
	setZValue(OVERLAY_Z);
	hide();
	connect(this, &KitItem::scene_entered, this, [this] {
		if (scene() != nullptr) {
			scene()->installEventFilter(this);
		}
	});
	if (scene() != nullptr) {
		scene()->installEventFilter(this);
	}
}

SettingsScreen::~SettingsScreen() {
	// The tween drives the scroll area, a descendant that is destroyed after this body, so it has
	// to stop first.
	motion::stop(_scroll_tween);
	if (scene() != nullptr) {
		scene()->removeEventFilter(this);
	}
}

// ---- Opening and closing ------------------------------------------------------------------------

void SettingsScreen::open(const HouseRules& rules, const Json& prefs) {
	// Raised before the rebuild, so the end of a closing animation from the last opening no longer
	// matches and cannot hide this one.
	++_generation;
	// The working copy is made through the dictionary form, the same way _set_rule applies an
	// edit.
	_rules = HouseRules::from_dict(rules.to_dict());
	// The controls write by key, which needs an object; with an empty one the cards show their
	// default values.
	_prefs = prefs.is_object() ? prefs : Json::object();
	_clear();
	_build();
	show();
	_open = true;
	TabletopMotion::sheet_in(this);
	// Starts the frame clock now; otherwise the first frame would measure from the last frame of
	// the previous opening.
	_last_frame_ms = monotonic_ms();
	_schedule_frame();
}

void SettingsScreen::_clear() {
	motion::stop(_scroll_tween);
	// Detached now and freed later: an opening may be asked from inside a handler of one of them.
	const QList<QGraphicsItem*> children = childItems();
	// The loop walks a copy of the child list, so detaching children does not disturb it.
	for (QGraphicsItem* child : children) {
		child->hide();
		if (child->scene() != nullptr) {
			child->scene()->removeItem(child);
		} else {
			child->setParentItem(nullptr);
		}
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			object->deleteLater();
		} else {
			// A plain graphics item has no deleteLater, so it goes at once.
			delete child;
		}
	}
	// These raw pointers lead to items that are freed when control returns to the event loop, so
	// they are dropped in the same step. _lay_out_list and _glide_to take a null _scroll to mean
	// that nothing is built.
	_scroll = nullptr;
	_panel = nullptr;
	_apply = nullptr;
	_cancel = nullptr;
	_sections.clear();
	_list_items.clear();
	_chip_buttons.clear();
	_more.clear();
	_sheets.clear();
	// A hold belongs to a stepper of the old build and must not carry over into the new one.
	_held = nullptr;
	_held_for = 0.0;
	_repeat_in = 0.0;
}

void SettingsScreen::_on_apply() {
	// The button's click arrives through a queued call, so a second click may be delivered after
	// the first has closed the screen; it then sends nothing.
	if (!_open) {
		return;
	}
	// One object carries the whole result: preferences at the top level, the rules as a nested
	// dictionary under the RULES key. It is a copy, so _prefs stays without the rules.
	Json settings = _prefs;
	settings[std::string(settings_keys::RULES)] = _rules.to_dict();
	// The opener may store, rebuild or even free this screen in its handler.
	QPointer<SettingsScreen> self(this);
	const int generation = _generation;
	emit applied(settings);
	// Freed, or opened again: that opening is the opener's, and stays.
	if (!self || _generation != generation) {
		return;
	}
	_close();
}

void SettingsScreen::_close() {
	if (!_open) {
		return;
	}
	// Turned off before the animation starts. This ends the frame loop and makes a further Apply,
	// Cancel or Escape do nothing, while the item itself stays visible until sheet_out calls back.
	_open = false;
	_held = nullptr;
	const int generation = _generation;
	QPointer<SettingsScreen> self(this);
	TabletopMotion::sheet_out(this, [self, generation] {
		// Guards against a reopening during the animation: if opening 4 is closed and opening 5
		// begins, the callback from 4 finds generation 5 and leaves the screen shown.
		if (self && self->_generation == generation && !self->_open) {
			self->_hide_now();
		}
	});
}

// The signal comes after hide(), so a listener finds the screen already invisible.
void SettingsScreen::_hide_now() {
	hide();
	emit hidden();
}

// Sees the scene's key presses before the scene passes them to its focus item. Returning true ends
// the event here; keys other than Escape and Back go on to the base class.
bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
	if (watched == scene() && event->type() == QEvent::KeyPress && _open && isVisible()) {
		const int key = static_cast<QKeyEvent*>(event)->key();
		// A control inside that holds the focus keeps its keys.
		QGraphicsItem* focus = scene()->focusItem();
		const bool control_has_it = focus != nullptr && focus != this && isAncestorOf(focus);
		if (key == Qt::Key_Escape || key == Qt::Key_Back) {
			// The topmost layer goes first: a sheet opened from the more row closes as its own
			// Close button closes it, and the screen with its edits stays.
			const std::vector<OnlineSheet*> sheets = open_sheets();
			// Tested before the focus rule, so Escape closes a sheet even while a field inside it
			// has the focus.
			if (!sheets.empty()) {
				event->accept();
				// Sheets are appended as they open, so back() is the latest. The key is used up
				// even if that sheet has no close button, which keeps the screen beneath open.
				if (PushButton* close = sheets.back()->close_button()) {
					emit close->clicked();
				}
				return true;
			}
			if (!control_has_it) {
				event->accept();
				_close();
				return true;
			}
		}
	}
	return KitItem::eventFilter(watched, event);
}

// ---- Per-frame hold ---------------------------------------------------------------------------

void SettingsScreen::_schedule_frame() {
	// One pending call is enough. If the screen closes and opens again before it fires, the call
	// finds _open set and carries on for the new opening, so two loops cannot run side by side.
	if (_frame_pending || !_open) {
		return;
	}
	_frame_pending = true;
	QPointer<SettingsScreen> self(this);
	call_later(motion::FRAME_MS, [self] {
		if (!self) {
			return;
		}
		// Cleared before _frame(), which asks for the next frame and would otherwise be turned
		// away.
		self->_frame_pending = false;
		self->_frame();
	});
}

void SettingsScreen::_frame() {
	if (!_open) {
		return;
	}
	const std::int64_t now = monotonic_ms();
	// Measured time, not the nominal frame length, so the hold keeps its pace when frames come
	// late.
	const double seconds = static_cast<double>(now - _last_frame_ms) / 1000.0;
	_last_frame_ms = now;
	if (_held) {
		_held_for += seconds;
		_repeat_in -= seconds;
		// At most one repeat a frame; a hair of slack so whole frames land on the pace exactly.
		if (_repeat_in <= 1e-9) {
			// Called through a copy: a step runs store actions and signal handlers, and one that
			// clears or replaces _held would otherwise destroy the function while it runs.
			const std::function<void()> repeat = _held;
			// The pause is short or long depending on how long the button has been held, with
			// REPEAT_LATE_AFTER as the border. It is set afresh, not added to what is left, so
			// after a stalled frame the missed repeats are not made up in a burst.
			_repeat_in = _held_for < REPEAT_LATE_AFTER - 1e-9 ? REPEAT_EARLY : REPEAT_LATE;
			repeat();
		}
	}
	// Asked for even when nothing is held; the loop ends once _open is false.
	_schedule_frame();
}

// ---- Build ------------------------------------------------------------------------------------

double SettingsScreen::_window_width() const {
	// Measures the view's viewport, so a view that scales the scene does not change what counts as
	// narrow. With no view to ask, the item's own width stands in.
	if (scene() != nullptr) {
		for (QGraphicsView* view : scene()->views()) {
			if (view->viewport() != nullptr) {
				return view->viewport()->width();
			}
		}
	}
	return size().width();
}

void SettingsScreen::_build() {
	// Chosen once per build from the window, while the sizes below come from the item's own size.
	_is_narrow = _window_width() < NARROW_BELOW;
	const double margin_x = _is_narrow ? 12.0 : 24.0;
	const double margin_y = _is_narrow ? 20.0 : 40.0;
	constexpr double inner = 16.0;
	constexpr double column_gap = 12.0;

	// Added before the panel, so it is drawn beneath it. It covers the whole screen and stops the
	// pointer there, which keeps presses beside the panel from the opener.
	auto* dim = new ColorRect(colors::with_alpha(Qt::black, 0.72), this);
	dim->set_pointer_mode(PointerMode::STOP);
	dim->set_size(size());

	_panel = new Panel(sheet(sk::COL_PANEL, sk::COL_PANEL_EDGE, 18, 2), this);
	_panel->set_pointer_mode(PointerMode::STOP);
	_panel->setPos(margin_x, margin_y);
	// The floors hold the panel at 100 by 200 on a tiny screen: with side margins of 12, a width
	// of 110 leaves 86, which is raised to 100.
	_panel->set_size(QSizeF(std::max(100.0, size().width() - 2 * margin_x), std::max(200.0, size().height() - 2 * margin_y)));
	const double column_width = _panel->size().width() - 2 * inner;
	double y = inner;

	auto* title = new Label(tr_key(sk::TITLE), 26, COL_TITLE, _panel);
	title->set_size(QSizeF(column_width, title->content_size().height()));
	title->setPos(inner, y);
	y += title->size().height() + column_gap;

	const double chips_y = y;
	y += CHIP_HEIGHT + column_gap;

	// The button rows from the bottom up; the list takes the height between.
	const double buttons_y = _panel->size().height() - inner - BUTTON_HEIGHT;
	const double more_y = buttons_y - column_gap - HIT;
	// Whatever the title, chips and button rows leave over, but no less than HIT.
	const double list_height = std::max(HIT, more_y - column_gap - y);

	_scroll = new ScrollArea(_panel);
	_scroll->set_dead_zone(LIST_DEAD_ZONE);
	_scroll->setPos(inner, y);
	_scroll->set_size(QSizeF(column_width, list_height));
	KitItem* list = _scroll->content();
	// The order of these three calls is the order of the sections in the list, and so of the
	// chips.
	_build_rules(list);
	_build_table(list);
	_build_feel(list);
	// The items have no final size or place until this call, so it comes after the last card is
	// added.
	_lay_out_list();
	UIScroll::let_drags_through(list);

	// The more row: the online sheets open inside this screen.
	const std::pair<std::string_view, std::string_view> more[] = {
	    {sk::MORE_ACCOUNT, sk::ACCOUNT_TITLE}, {sk::MORE_CLUBS, sk::CLUBS_TITLE}, {sk::MORE_FRIENDS, sk::FRIENDS_TITLE}};
	// Three buttons with two gaps of 10: a column of 320 gives (320 - 20) / 3 = 100 each. The
	// formula and the loop below both count three entries, so another kind of sheet means changing
	// both.
	const double more_width = (column_width - 2 * 10.0) / 3.0;
	for (std::size_t i = 0; i < 3; ++i) {
		PushButton* button = _flat_button(tr_key(more[i].second), false);
		button->setParentItem(_panel);
		button->setObjectName(qs(more[i].first));
		button->set_size(QSizeF(more_width, HIT));
		button->setPos(inner + static_cast<double>(i) * (more_width + 10.0), more_y);
		const std::string kind(more[i].first);
		connect(button, &PushButton::clicked, this, [this, kind] { _open_sheet(kind); });
		_more.push_back(button);
	}

	_apply = _flat_button(tr_key(sk::APPLY), true);
	_apply->setParentItem(_panel);
	_apply->setObjectName(qs(sk::APPLY));
	_apply->set_size(QSizeF(BUTTON_WIDTH, BUTTON_HEIGHT));
	_apply->setPos(inner + column_width - BUTTON_WIDTH, buttons_y);
	// From a queued call, so whatever the opener does with the screen happens outside the button's
	// own press handling.
	connect(_apply, &PushButton::clicked, this,
	        [this] { QMetaObject::invokeMethod(this, [this] { _on_apply(); }, Qt::QueuedConnection); });
	_cancel = _flat_button(tr_key(sk::CANCEL), false);
	_cancel->setParentItem(_panel);
	_cancel->setObjectName(qs(sk::CANCEL));
	_cancel->set_size(QSizeF(BUTTON_WIDTH, BUTTON_HEIGHT));
	// Measured from Apply's left edge, so Apply has to be placed first.
	_cancel->setPos(_apply->pos().x() - 10.0 - BUTTON_WIDTH, buttons_y);
	connect(_cancel, &PushButton::clicked, this,
	        [this] { QMetaObject::invokeMethod(this, [this] { _on_cancel(); }, Qt::QueuedConnection); });

	// One chip per section, gliding the list to it.
	double chip_x = inner;
	for (std::size_t i = 0; i < _sections.size(); ++i) {
		// The cast holds because _heading is what fills _sections, and it adds labels.
		const QString text = static_cast<Label*>(_sections[i])->text();
		auto* chip = new PushButton(text, _panel);
		// A focused item inside the screen would make eventFilter leave Escape to it, so a chip
		// does not take the focus when pressed.
		chip->setFlag(QGraphicsItem::ItemIsFocusable, false);
		chip->set_font_size(15);
		chip->set_look(PushButton::Look::NORMAL, pill(COL_WELL, COL_CARD_EDGE));
		chip->set_look(PushButton::Look::HOVER, pill(colors::lightened(COL_WELL, 0.1), COL_GROUP));
		chip->set_look(PushButton::Look::PRESSED, pill(COL_GROUP, COL_GROUP));
		chip->set_look(PushButton::Look::DISABLED, pill(COL_WELL, COL_CARD_EDGE));
		chip->set_all_text_colors(COL_TITLE);
		chip->set_text_color(PushButton::Look::PRESSED, COL_INK);
		// Leaves 14 on either side of the text, rounded up to a whole number first: a text 41.3
		// wide gives 42 + 28 = 70.
		const double width = std::ceil(QFontMetricsF(kit_font(15)).horizontalAdvance(text)) + 28.0;
		chip->set_minimum_size(QSizeF(HIT, CHIP_HEIGHT));
		chip->set_size(QSizeF(width, CHIP_HEIGHT));
		chip->setPos(chip_x, chips_y);
		chip->setObjectName(QStringLiteral("chip_%1").arg(i));
		chip_x += width + 8.0;
		const int index = static_cast<int>(i);
		connect(chip, &PushButton::clicked, this, [this, index] { _glide_to(index); });
		_chip_buttons.push_back(chip);
	}
}

void SettingsScreen::_lay_out_list() {
	if (_scroll == nullptr) {
		return;
	}
	const double width = _scroll->size().width();
	double y = 0.0;
	for (KitItem* item : _list_items) {
		if (auto* card = qobject_cast<SettingsCard*>(item)) {
			// The width goes in first because wrapped text decides the height, and the next item's
			// position depends on that height.
			card->lay_out(width);
		} else if (auto* label = qobject_cast<Label*>(item)) {
			label->set_size(QSizeF(width, label->content_size(width).height()));
		}
		item->setPos(0, y);
		y += item->size().height() + 10.0;
	}
	// The gap after the last item is taken off again. Heights of 30 and 50 put items at 0 and 40
	// and leave y at 100, so the content is 90 high. The floor covers an empty list, which would
	// give -10.
	_scroll->set_content_size(QSizeF(width, std::max(0.0, y - 10.0)));
}

void SettingsScreen::_heading(KitItem* list, std::string_view key, bool section) {
	const QColor color = section ? COL_GROUP : colors::darkened(COL_GROUP, 0.15);
	auto* label = new Label(tr_key(key), section ? 20 : 15, color, list);
	label->set_word_wrap(true);
	label->setObjectName(qs(key));
	_list_items.push_back(label);
	// This entry is what gives a heading its chip and makes it a target for _glide_to.
	if (section) {
		_sections.push_back(label);
	}
}

// Cards appear in the order of these calls. The title key becomes the object name, which _card_for
// searches by.
void SettingsScreen::_card(KitItem* parent, std::string_view title_key, KitItem* control, std::vector<KitItem*> examples) {
	const std::string desc_key = std::string(title_key) + std::string(sk::DESC_SUFFIX);
	auto* card = new SettingsCard(tr_key(title_key), tr_key(desc_key), control, std::move(examples), parent);
	card->setObjectName(qs(title_key));
	_list_items.push_back(card);
}

SettingsCard* SettingsScreen::_card_for(std::string_view title_key) const {
	for (KitItem* item : _list_items) {
		// Headings are in the same list and carry keys as names too, so the type is checked along
		// with the name.
		if (auto* card = qobject_cast<SettingsCard*>(item); card != nullptr && card->objectName() == qs(title_key)) {
			return card;
		}
	}
	return nullptr;
}

// A control here takes its starting value from one field of _rules and writes that field back
// through _set_rule. The example pieces are pictures with no effect on the rules; the live notes
// among them follow their card's control.
void SettingsScreen::_build_rules(KitItem* list) {
	namespace rk = rule_keys;
	const QColor gold = COL_GROUP;
	const QColor red(0xd9, 0x2b, 0x2b);
	auto card = [](std::string_view code) { return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())); };
	_heading(list, sk::SECTION_RULES, true);

	_heading(list, sk::GROUP_DECK, false);
	_card(list, sk::DECK_COUNT, _rule_segments(rk::DECK_COUNT, {1, 2, 3, 4}));
	_card(list, sk::JOKERS, _rule_segments(rk::JOKERS_PER_DECK, {0, 1, 2, 3, 4}), {_ex_card(card("JOK1"))});
	_card(list, sk::HAND_SIZE, _rule_stepper(rk::HAND_SIZE, 3, 12));
	_card(list, sk::RESHUFFLE, _rule_switch(rk::RESHUFFLE_DISCARD_ON_EMPTY),
	      {_ex_back(), _ex_note(QStringLiteral("\u2192")), _ex_card(card("5D"))});

	_heading(list, sk::GROUP_PENALTIES, false);
	// Rows of title key, rule field and the code of the example card.
	const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> penalties[] = {
	    {sk::PENALTY_TWO, {rk::PENALTY_TWO, "2H"}},
	    {sk::PENALTY_THREE, {rk::PENALTY_THREE, "3S"}},
	    {sk::PENALTY_JOKER, {rk::PENALTY_JOKER, "JOK1"}}};
	for (const auto& [title, rule] : penalties) {
		// Kept in a variable because the live note needs the finished control, both to read its
		// first value and to follow its changes.
		Stepper* stepper = _rule_stepper(rule.first, 0, 10);
		_card(list, title, stepper, {_ex_card(card(rule.second)), _live_note(stepper, QStringLiteral("+%d"))});
	}
	_card(list, sk::STACKABLE, _rule_switch(rk::PENALTIES_STACKABLE),
	      {_ex_card(card("2C")), _ex_note(QStringLiteral("\u2192")), _ex_card(card("3D")),
	       _ex_note(QStringLiteral("\u2192")), _ex_card(card("JOK2")), _ex_note(QStringLiteral("one bill"))});
	_card(list, sk::ACE_BLOCKS, _rule_switch(rk::ACE_BLOCKS_PENALTY),
	      {_ex_card(card("2H")), _ex_note(QStringLiteral("\u2715")), _ex_card(card("AS"))});

	_heading(list, sk::GROUP_SPECIALS, false);
	_card(list, sk::HEADS_UP_EXTRA, _rule_switch(rk::JK_EXTRA_TURN_IN_HEADS_UP),
	      {_ex_card(card("JH")), _ex_note(QStringLiteral("\u2192 you again"))});
	_card(list, sk::JK_CHAINABLE, _rule_switch(rk::JK_CHAINABLE),
	      {_ex_card(card("JH")), _ex_note(QStringLiteral("\u21A9")), _ex_card(card("KH"))});
	_card(list, sk::MULTI_PLAY, _rule_switch(rk::ALLOW_MULTI_PLAY),
	      {_ex_card(card("7H")), _ex_card(card("7S")), _ex_card(card("7D"))});
	_card(list, sk::CARDLESS_PLAY, _rule_switch(rk::CARDLESS_PLAY),
	      {_ex_card(card("8H")), _ex_card(card("QH")), _ex_card(card("8H")), _ex_note(QStringLiteral("\u2192")),
	       _ex_card(card("5H"))});
	_card(list, sk::PICK_AND_PLAY, _rule_switch(rk::PICK_AND_PLAY),
	      {_ex_back(), _ex_note(QStringLiteral("\u2192")), _ex_card(card("9H")), _ex_note(QStringLiteral("\u2192 plays"))});
	_card(list, sk::SPECIAL_FINISH, _rule_switch(rk::SPECIALS_CAN_FINISH),
	      {_ex_card(card("AH")), _ex_note(QStringLiteral("\u2192")), _ex_chip(tr_key(sk::CALL_KADI), gold)});

	_heading(list, sk::GROUP_KADI, false);
	_card(list, sk::AUTO_KADI, _rule_switch(rk::AUTO_ENFORCE_KADI),
	      {_ex_card(card("9H")), _ex_note(QStringLiteral("\u2192")), _ex_chip(tr_key(sk::CALL_KADI), gold)});
	Segments* fine = _rule_segments(rk::KADI_CATCH_FINE, {1, 2, 3, 4, 5});
	_card(list, sk::CATCH_FINE, fine,
	      {_ex_chip(tr_key(sk::CALLOUT_CAUGHT), red), _ex_note(QStringLiteral("draws")), _ex_card(card("JOK1")),
	       _live_note(fine, QStringLiteral("+%d"))});

	_heading(list, sk::GROUP_MATCH, false);
	Stepper* line = _rule_stepper(rk::MATCH_SCORE_THRESHOLD, 10, 500, 10);
	_card(list, sk::THRESHOLD, line,
	      {_ex_card(card("AS")), _ex_note(QStringLiteral("15")), _ex_card(card("JOK1")), _ex_note(QStringLiteral("20")),
	       _live_note(line, QStringLiteral("line %d"))});
	_card(list, sk::KNOCKOUT, _rule_switch(rk::KNOCKOUT));
}

void SettingsScreen::_build_table(KitItem* list) {
	const Json defaults = SettingsStore::_defaults();
	// Refers to the local defaults, so it may serve during the build but must not be captured by a
	// store action, which runs after this function has returned.
	auto fallback = [&defaults](std::string_view key) { return member(defaults, key); };
	_heading(list, sk::SECTION_TABLE, true);

	_card(list, sk::PLAYERS,
	      _segments({2, 3, 4}, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
	                _pref(settings_keys::PLAYERS, fallback(settings_keys::PLAYERS)),
	                [this](const Json& v) { _prefs[std::string(settings_keys::PLAYERS)] = v; }));

	// The choices come from what Strings offers, so their number can vary; _choice picks the kind
	// of control to suit.
	std::vector<Json> locales;
	std::vector<QString> locale_names;
	for (const std::string& code : Strings::available()) {
		locales.emplace_back(code);
		locale_names.push_back(QString::fromStdString(Strings::name_of(code)));
	}
	_card(list, sk::LANGUAGE,
	      _choice(locales, locale_names, _pref(settings_keys::LOCALE, fallback(settings_keys::LOCALE)),
	              [this](const Json& v) { _prefs[std::string(settings_keys::LOCALE)] = v; }));

	// The default entry is put in first, so the list has something to choose even when Strings
	// offers no terms.
	std::vector<Json> terms{Json("")};
	std::vector<QString> terms_names{tr_key(sk::TERMS_DEFAULT)};
	for (const std::string& name : Strings::terms_available()) {
		terms.emplace_back(name);
		terms_names.push_back(QString::fromStdString(Strings::terms_name_of(name)));
	}
	_card(list, sk::TERMS,
	      _choice(terms, terms_names, _pref(settings_keys::TERMS, Json("")),
	              [this](const Json& v) { _prefs[std::string(settings_keys::TERMS)] = v; }));

	_card(list, sk::KADI_BUTTON,
	      _segments({Json(settings_keys::BUTTON_LEFT), Json(settings_keys::BUTTON_RIGHT)},
	                {tr_key(sk::KADI_POS_LEFT), tr_key(sk::KADI_POS_RIGHT)},
	                _pref(settings_keys::KADI_BUTTON, fallback(settings_keys::KADI_BUTTON)),
	                [this](const Json& v) { _prefs[std::string(settings_keys::KADI_BUTTON)] = v; }),
	      {_ex_card(QStringLiteral("9H")), _ex_chip(tr_key(sk::CALL_KADI), COL_GROUP)});
	_card(list, sk::PLAYABLE_FIRST, _pref_switch(settings_keys::PLAYABLE_FIRST),
	      {_ex_card(QStringLiteral("9H")), _ex_card(QStringLiteral("KH")), _ex_note(QStringLiteral("|")),
	       _ex_card(QStringLiteral("4S")), _ex_card(QStringLiteral("JC"))});

	auto seconds = [](double v) { return QString::fromStdString(Strings::text(sk::VALUE_SECONDS, {short_number(v)})); };
	// Quarter steps from 0 to 2 give nine stops.
	_card(list, sk::THINK, _pref_stepper(settings_keys::THINK, 0.0, 2.0, 0.25, seconds));

	// The preset nearest the stored speed shows pressed (ties to the earlier one); the stored
	// value itself changes only when a segment is pressed.
	const double anim = _pref(settings_keys::ANIM, fallback(settings_keys::ANIM)).is_number()
	                        ? _pref(settings_keys::ANIM, Json(1.0)).get<double>()
	                        : 1.0;
	std::vector<Json> anim_values;
	std::vector<QString> anim_names;
	double nearest = ANIM_PRESETS[0].value;
	for (const AnimPreset& preset : ANIM_PRESETS) {
		anim_values.emplace_back(preset.value);
		anim_names.push_back(tr_key(preset.key));
		// The slack makes a later preset win only when it is clearly nearer. With presets 1 and 2
		// and a stored 1.5, both lie 0.5 away, so the earlier one stays.
		if (std::abs(preset.value - anim) < std::abs(nearest - anim) - 1e-9) {
			nearest = preset.value;
		}
	}
	// Passes a value taken from the preset table itself, so it matches one of the segments even
	// when the stored speed lies between two presets.
	_card(list, sk::ANIM,
	      _segments(anim_values, anim_names, Json(nearest),
	                [this](const Json& v) { _prefs[std::string(settings_keys::ANIM)] = v; }));

	// The readout function holds its own copy of the seconds lambda, since the stepper goes on
	// calling it after this function returns.
	_card(list, sk::KADI_TIME,
	      _pref_stepper(settings_keys::KADI_CALL_SECONDS, 0, 30, 1, [seconds](double v) {
		      return v <= 0.0 ? tr_key(sk::KADI_TIME_NONE) : seconds(v);
	      }));
	_card(list, sk::REVEAL_BOTS, _pref_switch(settings_keys::REVEAL_BOT_HANDS));
	_card(list, sk::RECORD_GAMES, _pref_switch(settings_keys::RECORD_GAMES));
}

void SettingsScreen::_build_feel(KitItem* list) {
	_heading(list, sk::SECTION_FEEL, true);
	// Volumes are kept as fractions and shown as percent, so 0.3 reads "30%". Rounding matters:
	// 0.29 * 100 comes out just below 29 in floating point and would be cut to 28.
	auto percent = [](double v) { return QString::fromStdString(format_text("%d%%", {static_cast<int>(std::lround(v * 100.0))})); };
	for (std::string_view key : {settings_keys::VOLUME_SFX, settings_keys::VOLUME_MUSIC, settings_keys::VOLUME_AMBIENCE}) {
		// The title key is made from the preference key, so a further volume needs a title and a
		// description named after its key.
		const std::string title = format_text(sk::VOLUME_TITLE, {std::string(key)});
		_card(list, title, _pref_stepper(key, 0.0, 1.0, 0.1, percent));
	}
	_card(list, sk::HAPTICS, _pref_switch(settings_keys::HAPTICS));
}

// ---- Controls ---------------------------------------------------------------------------------

Json SettingsScreen::_rule_value(std::string_view field) const { return member(_rules.to_dict(), field); }

// Changes one field by name without code for the single fields: the rules go out to a dictionary,
// one entry is replaced, and the rules are read back. The other fields make the trip unchanged by
// this function.
void SettingsScreen::_set_rule(std::string_view field, const Json& value) {
	Json rules = _rules.to_dict();
	rules[std::string(field)] = value;
	_rules = HouseRules::from_dict(rules);
}

Json SettingsScreen::_pref(std::string_view key, const Json& fallback) const {
	const Json& value = member(_prefs, key);
	// Null counts as not set. A stored value of the wrong type is returned as it stands, so
	// callers that need a number or a bool check for it themselves.
	return value.is_null() ? fallback : value;
}

// Shared by the rule and preference steppers. It ties a stepper's hold signals to the screen's
// frame loop: the stepper reports the press and the release, and _frame does the timing.
Stepper* SettingsScreen::_stepper(double start, double min_value, double max_value, double step, Stepper::Store store,
                                  Stepper::Say say) {
	auto* stepper = new Stepper(start, min_value, max_value, step, std::move(store), std::move(say));
	// _held lives in the screen and may outlast the stepper, so it keeps a weak pointer.
	QPointer<Stepper> weak(stepper);
	connect(stepper, &Stepper::hold_started, this, [this, weak](int direction) {
		// One hold at a time: a new press replaces the old.
		_held = [weak, direction] {
			if (weak) {
				weak->repeat(direction);
			}
		};
		_held_for = 0.0;
		// The wait before the first repeat; after that _frame sets the pauses.
		_repeat_in = REPEAT_FIRST;
		// Time that passed between the last frame and the press must not count toward the hold.
		_last_frame_ms = monotonic_ms();
	});
	connect(stepper, &Stepper::hold_ended, this, [this] { _held = nullptr; });
	return stepper;
}

Stepper* SettingsScreen::_rule_stepper(std::string_view field, double min_value, double max_value, double step) {
	// The store action runs long after this call, so it owns its key; the text behind a
	// string_view could be gone by then.
	const std::string key(field);
	const Json value = _rule_value(field);
	// A rule that is not a number starts at the lower limit.
	const double start = value.is_number() ? value.get<double>() : min_value;
	// The stepper counts in doubles while the rule is written as a whole number, so the store
	// rounds: 6.9999 becomes 7, where a plain cast would give 6.
	return _stepper(
	    start, min_value, max_value, step,
	    [this, key](double v) { _set_rule(key, static_cast<int>(std::lround(v))); },
	    [](double v) { return QString::number(std::lround(v)); });
}

Stepper* SettingsScreen::_pref_stepper(std::string_view key, double min_value, double max_value, double step,
                                       Stepper::Say say) {
	const std::string name(key);
	// The stored preference comes first, then the default, and the lower limit if the result is
	// not a number. Unlike a rule, the edited value is stored as a double without rounding.
	const Json value = _pref(key, member(SettingsStore::_defaults(), key));
	const double start = value.is_number() ? value.get<double>() : min_value;
	return _stepper(
	    start, min_value, max_value, step, [this, name](double v) { _prefs[name] = v; }, std::move(say));
}

Segments* SettingsScreen::_segments(std::vector<Json> values, const std::vector<QString>& names, const Json& current,
                                    Segments::Store store) {
	return new Segments(std::move(values), names, current, std::move(store));
}

Segments* SettingsScreen::_rule_segments(std::string_view field, const std::vector<int>& values) {
	std::vector<Json> items;
	std::vector<QString> names;
	for (int v : values) {
		items.emplace_back(v);
		// The name is the bare number, and _live_note depends on that when it reads its first
		// value from the pressed segment.
		names.push_back(QString::number(v));
	}
	const std::string key(field);
	return _segments(items, names, Json(json_int32(_rule_value(field), 0)),
	                 [this, key](const Json& v) { _set_rule(key, json_to_int(v)); });
}

KitItem* SettingsScreen::_choice(std::vector<Json> values, const std::vector<QString>& names, const Json& current,
                                 Segments::Store store) {
	// Up to MAX_BESIDE_COUNT values, which is 4, become segments; from the fifth on the control is
	// a drop-down list. Both take the same kind of store action, so callers need not know which
	// they get.
	if (values.size() <= static_cast<std::size_t>(Segments::MAX_BESIDE_COUNT)) {
		return _segments(std::move(values), names, current, std::move(store));
	}
	return new DropDown(std::move(values), names, current, std::move(store));
}

SettingsScreen::Switch* SettingsScreen::_rule_switch(std::string_view field) {
	auto* control = new Switch(json_bool(_rule_value(field), false));
	const std::string key(field);
	// A switch takes no store action, unlike the other controls, so the write is connected to its
	// signal here.
	connect(control, &Switch::toggled, this, [this, key](bool on) {
		_set_rule(key, on);
		TabletopMotion::tick();
	});
	return control;
}

SettingsScreen::Switch* SettingsScreen::_pref_switch(std::string_view key) {
	const Json fallback = member(SettingsStore::_defaults(), key);
	// The default serves twice: _pref returns it when the preference is not set, and json_bool
	// gets it as the value to fall back on.
	auto* control = new Switch(json_bool(_pref(key, fallback), json_bool(fallback, false)));
	const std::string name(key);
	connect(control, &Switch::toggled, this, [this, name](bool on) {
		_prefs[name] = on;
		TabletopMotion::tick();
	});
	return control;
}

// Makes a note whose number follows a control. The first number is read from the text the control
// shows, the readout of a stepper or the pressed button of a segment row; later ones arrive
// through the control's changed signal. The control must therefore be fully built before this
// call.
Label* SettingsScreen::_live_note(KitItem* control, const QString& format, const QColor& color) {
	Label* note = _ex_note(QString(), color);
	int first = 0;
	if (control != nullptr) {
		for (QGraphicsItem* child : control->childItems()) {
			QGraphicsObject* object = child->toGraphicsObject();
			if (auto* label = qobject_cast<Label*>(object)) {
				// Works because a rule stepper's readout is a bare number; a readout with a unit
				// would give 0.
				first = read_integer(label->text());
				break;
			}
			// The step buttons of a stepper are push buttons too, so a button counts only if the
			// control is a segment row and this is its pressed one.
			if (auto* segment = qobject_cast<PushButton*>(object); segment != nullptr) {
				const auto* segments = qobject_cast<Segments*>(control);
				if (segments != nullptr && segments->pressed_index() >= 0 &&
				    segments->buttons()[static_cast<std::size_t>(segments->pressed_index())] == segment) {
					first = read_integer(segment->text());
					break;
				}
			}
		}
	}
	const std::string fmt = format.toStdString();
	QPointer<Label> weak(note);
	auto show = [weak, fmt](int value) {
		if (weak) {
			weak->set_text(QString::fromStdString(format_text(fmt, {value})));
			// A new number can be wider, as from 9 to 10, so the note is measured again and then
			// put back to the height of the example cards.
			weak->fit_to_content();
			weak->set_size(QSizeF(weak->size().width(), EX_CARD.height()));
		}
	};
	// Shows 0 if neither a readout nor a pressed segment was found.
	show(first);
	if (auto* stepper = qobject_cast<Stepper*>(control)) {
		// The note is the connection's context object, so the link ends when the note is
		// destroyed.
		connect(stepper, &Stepper::changed, note, [show](double v) { show(static_cast<int>(std::lround(v))); });
	} else if (auto* segments = qobject_cast<Segments*>(control)) {
		connect(segments, &Segments::changed, note, [show](const Json& v) { show(json_to_int(v)); });
	}
	return note;
}

// An example is a picture, not a control: it takes no hover and no mouse buttons, so a press on it
// goes on to what lies beneath.
KitItem* SettingsScreen::_ex_card(const QString& code) {
	auto* card = new CardView(code, EX_CARD, true);
	card->set_pointer_mode(PointerMode::IGNORE);
	card->setAcceptHoverEvents(false);
	card->setAcceptedMouseButtons(Qt::NoButton);
	return card;
}

KitItem* SettingsScreen::_ex_back() {
	CardView* back = CardView::face_down(EX_CARD);
	back->set_pointer_mode(PointerMode::IGNORE);
	back->setAcceptHoverEvents(false);
	back->setAcceptedMouseButtons(Qt::NoButton);
	return back;
}

Label* SettingsScreen::_ex_note(const QString& text, const QColor& color) {
	auto* note = new Label(text, 14, color);
	note->set_alignment(Qt::AlignCenter);
	note->fit_to_content();
	// As tall as an example card, so that the centred text lines up with the cards beside it.
	note->set_size(QSizeF(note->size().width(), EX_CARD.height()));
	return note;
}

KitItem* SettingsScreen::_ex_chip(const QString& text, const QColor& bg) {
	StyleBox box = sheet(bg, COL_INK, 8, 2);
	box.content_margin = QMarginsF(8, 3, 8, 3);
	auto* chip = new Panel(box);
	auto* label = new Label(text, 12, COL_INK, chip);
	label->fit_to_content();
	// The label is placed by hand to match the margins above, and the chip's size adds them on
	// both sides: a label of 40 by 15 gives a chip of 56 by 21.
	label->setPos(8, 3);
	chip->set_size(QSizeF(label->size().width() + 16, label->size().height() + 6));
	return chip;
}

// Returned without a parent, so the caller has to attach, size and place it.
PushButton* SettingsScreen::_flat_button(const QString& text, bool gold) {
	auto* button = new PushButton(text);
	// Takes no focus, for the same reason as the chips: Escape must stay with the screen.
	button->setFlag(QGraphicsItem::ItemIsFocusable, false);
	style_flat_button(button, gold);
	return button;
}

// ---- The online sheets -------------------------------------------------------------------------

void SettingsScreen::_open_sheet(std::string_view kind) {
	// A new sheet each press, over the screen's content; it frees itself when closed, and one
	// left open goes with the next opening's clear.
	OnlineSheet* sheet = nullptr;
	if (kind == sk::MORE_ACCOUNT) {
		sheet = new AccountSheet();
	} else if (kind == sk::MORE_CLUBS) {
		sheet = new ClubsSheet();
	} else if (kind == sk::MORE_FRIENDS) {
		sheet = new FriendsSheet();
	}
	if (sheet == nullptr) {
		return;
	}
	// The parent is the screen and not the panel: that way _clear() finds a leftover sheet among
	// the children, and open_sheets() tests for exactly this parent.
	sheet->setParentItem(this);
	_sheets.emplace_back(sheet);
	QPointer<OnlineSheet> weak(sheet);
	connect(sheet, &OnlineSheet::closed, this, [this, weak] {
		// Removes the closed sheet and, on the same pass, entries whose sheets have been freed in
		// the meantime.
		std::erase_if(_sheets, [&weak](const QPointer<OnlineSheet>& s) { return s.isNull() || s == weak; });
	});
}

// Keeps the order of opening, latest last, which eventFilter relies on. The tests pass over a
// sheet that is hidden or detached but still waiting to be freed.
std::vector<OnlineSheet*> SettingsScreen::open_sheets() const {
	std::vector<OnlineSheet*> out;
	for (const QPointer<OnlineSheet>& sheet : _sheets) {
		if (sheet && sheet->isVisible() && sheet->parentItem() == this) {
			out.push_back(sheet.data());
		}
	}
	return out;
}

// ---- Glide ------------------------------------------------------------------------------------

void SettingsScreen::_glide_to(int index) {
	if (_scroll == nullptr || index < 0 || index >= static_cast<int>(_sections.size())) {
		return;
	}
	const double top = _sections[static_cast<std::size_t>(index)]->pos().y();
	// A section near the end cannot reach the top of the list: with a maximum of 1000 and a page
	// of 400, a heading at 800 gives 600. The inner floor keeps the upper bound from going below 0
	// when the content is shorter than the page, as std::clamp needs its bounds in order.
	const double target = std::clamp(top, 0.0, std::max(_scroll->v_maximum() - _scroll->v_page(), 0.0));
	// Stopped ahead of both branches, so an earlier glide cannot pull the list away from a
	// position set directly.
	motion::stop(_scroll_tween);
	// With animation speed at 0 or below, the list jumps to the section.
	if (SettingsStore::anim_speed() <= 0.0) {
		_scroll->set_v_value(target);
		return;
	}
	// The property is given by name as text, so the compiler will not notice if it is renamed.
	motion::run(_scroll_tween, motion::tween(_scroll, "v_value", target, GLIDE_SECONDS, QEasingCurve::OutCubic));
}

}  // namespace kadi
