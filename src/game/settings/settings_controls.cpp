/*
 * Builds the controls of a settings page and the card that frames one of them with its title,
 * description and example pieces. A stepper, a row of segments or a drop-down list keeps its own
 * value, and a press changes that value first and then hands it to the optional store callback.
 * The stepper and the segments follow this with a change signal and a tick, while the switch has
 * no store and reports through its signal alone. Constructing a control shows the given value
 * without storing it. A card is not laid out by its constructor: it places its parts and finds its
 * height when lay_out is given a width.
 */
#include "game/settings/settings_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/tabletop_motion.h"

namespace kadi {

using namespace settings_look;

namespace settings_look {

StyleBox sheet(const QColor& bg, const QColor& edge, double radius, double border) {
	StyleBox box;
	box.fill = bg;
	box.border_color = edge;
	box.set_border(border);
	box.set_radius(radius);
	box.shadow_color = colors::with_alpha(Qt::black, 0.4);
	box.shadow_size = 6;
	box.shadow_offset = QPointF(0, 3);
	return box;
}

StyleBox pill(const QColor& bg, const QColor& edge) {
	StyleBox box;
	box.fill = bg;
	box.border_color = edge;
	box.set_border(1);
	box.set_radius(19);
	box.content_margin = QMarginsF(14, 0, 14, 0);
	return box;
}

// The hover, pressed and disabled looks are copies of the normal one with another fill, so a
// change of border or radius belongs in the normal box, before the copies are made.
void style_flat_button(PushButton* button, bool gold) {
	StyleBox normal;
	normal.fill = gold ? COL_GROUP : COL_CARD;
	normal.border_color = gold ? COL_INK : COL_CARD_EDGE;
	normal.set_border(1);
	normal.set_radius(10);
	StyleBox hover = normal;
	hover.fill = colors::lightened(normal.fill, 0.12);
	StyleBox pressed = normal;
	pressed.fill = colors::darkened(normal.fill, 0.15);
	StyleBox disabled = normal;
	disabled.fill = colors::with_alpha(normal.fill, 0.45);
	button->set_look(PushButton::Look::NORMAL, normal);
	button->set_look(PushButton::Look::HOVER, hover);
	button->set_look(PushButton::Look::PRESSED, pressed);
	button->set_look(PushButton::Look::DISABLED, disabled);
	button->set_all_text_colors(gold ? COL_INK : COL_TITLE);
	button->set_font_size(16);
	// Keeps the width the button already asked for and replaces just the height.
	button->set_minimum_size(QSizeF(button->minimum_size().width(), HIT));
}

// Rounds the outer corners alone, so that neighbours join into one bar; a sole segment is both
// first and last and gets all four. Segments calls this again for its whole row when the choice
// moves, so each look has to be set here for both states.
void style_segment(PushButton* button, bool pressed, bool first, bool last) {
	StyleBox normal;
	normal.fill = pressed ? COL_GROUP : COL_WELL;
	normal.border_color = COL_CARD_EDGE;
	normal.set_border(1);
	normal.radius_tl = normal.radius_bl = first ? 12 : 0;
	normal.radius_tr = normal.radius_br = last ? 12 : 0;
	normal.content_margin = QMarginsF(Segments::SEGMENT_PAD, 0, Segments::SEGMENT_PAD, 0);
	StyleBox hover = normal;
	hover.fill = colors::lightened(normal.fill, 0.1);
	button->set_look(PushButton::Look::NORMAL, normal);
	button->set_look(PushButton::Look::HOVER, hover);
	button->set_look(PushButton::Look::PRESSED, hover);
	button->set_look(PushButton::Look::DISABLED, normal);
	button->set_all_text_colors(pressed ? COL_INK : COL_TITLE);
}

}  // namespace settings_look

namespace {

// Qt reports an item as not visible when one of its parents is hidden, so this also covers a
// control on a hidden page.
bool on_screen(const QGraphicsItem* item) { return item->scene() != nullptr && item->isVisible(); }

void no_focus(KitItem* item) { item->setFlag(QGraphicsItem::ItemIsFocusable, false); }

}  // namespace

// ---- Switch -------------------------------------------------------------------------------------

SettingsSwitch::SettingsSwitch(bool on, QGraphicsItem* parent) : PushButton(QString(), parent), _on(on), _knob(on ? 1.0 : 0.0) {
	no_focus(this);
	// The looks are empty because paint draws the track and the knob itself.
	set_all_looks(StyleBox{});
	set_minimum_size(QSizeF(TRACK.width(), HIT));
	connect(this, &PushButton::clicked, this, &SettingsSwitch::flip);
}

// The knob position runs from 0 (off) to 1 (on) and doubles as the mixing share for the colours in
// paint, hence the clamp. The slide in flip drives it through the "knob" property.
void SettingsSwitch::set_knob(qreal knob) {
	_knob = std::clamp<qreal>(knob, 0.0, 1.0);
	update();
}

void SettingsSwitch::flip() {
	_on = !_on;
	// A second flip can come while the knob still travels; the old slide is stopped so that it
	// does not go on writing the position.
	motion::stop(_slide);
	const qreal end = _on ? 1.0 : 0.0;
	if (!motion::is_on() || !on_screen(this)) {
		set_knob(end);
	} else {
		motion::run(_slide, motion::tween(this, "knob", end, SLIDE_SECONDS, QEasingCurve::OutCubic));
	}
	// Listeners hear of the new state at once, not at the end of the slide.
	emit toggled(_on);
}

void SettingsSwitch::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	painter->setRenderHint(QPainter::Antialiasing, true);
	const double radius_track = TRACK.height() / 2.0;
	const QRectF track(0, (size().height() - TRACK.height()) / 2.0, TRACK.width(), TRACK.height());
	painter->setPen(QPen(colors::mixed(COL_CARD_EDGE, colors::darkened(COL_GROUP, 0.2), _knob), 1.0));
	painter->setBrush(colors::mixed(COL_WELL, COL_GROUP, _knob));
	// The half-unit inset keeps the one-unit outline, which is drawn centred on its path, inside
	// the track.
	painter->drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius_track, radius_track);
	// The knob keeps a gap of 4 to the track's edge. For a track of 52 by 28 the knob radius would
	// be 10 and its centre would run from 14 to 38, passing 26 at half-way.
	const double knob_radius = radius_track - 4.0;
	const double from = 4.0 + knob_radius;
	const double to = TRACK.width() - 4.0 - knob_radius;
	painter->setPen(Qt::NoPen);
	painter->setBrush(colors::mixed(COL_TITLE, Qt::white, _knob));
	painter->drawEllipse(QPointF(from + (to - from) * _knob, track.center().y()), knob_radius, knob_radius);
}

// ---- Stepper ------------------------------------------------------------------------------------

StepButton::StepButton(const QString& glyph, QGraphicsItem* parent) : PushButton(glyph, parent) {
	no_focus(this);
	StyleBox normal;
	normal.fill = COL_WELL;
	normal.border_color = COL_CARD_EDGE;
	normal.set_border(1);
	normal.set_radius(HIT / 2.0);
	StyleBox hover = normal;
	hover.fill = colors::lightened(COL_WELL, 0.1);
	hover.border_color = COL_GROUP;
	StyleBox pressed = normal;
	pressed.fill = COL_GROUP;
	StyleBox disabled = normal;
	disabled.fill = colors::with_alpha(COL_WELL, 0.45);
	disabled.border_color = colors::with_alpha(COL_CARD_EDGE, 0.45);
	set_look(Look::NORMAL, normal);
	set_look(Look::HOVER, hover);
	set_look(Look::PRESSED, pressed);
	set_look(Look::DISABLED, disabled);
	set_all_text_colors(COL_TITLE);
	set_text_color(Look::PRESSED, COL_INK);
	set_text_color(Look::DISABLED, colors::with_alpha(COL_DESC, 0.4));
	set_font_size(22);
	set_minimum_size(QSizeF(HIT, HIT));
}

void StepButton::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
	PushButton::mouseMoveEvent(event);
	// This can fire again on each further move outside while the button is held, so hold_ended may
	// reach its receivers more than once for one press.
	if (is_down() && !rect().contains(event->pos())) {
		emit slid_off();
	}
}

// A step of zero or less becomes 1, since nudge divides by it. The minimum must not exceed the
// maximum, as std::clamp requires. The start value is shown as given; rounding and clamping first
// happen in nudge.
Stepper::Stepper(double start, double min_value, double max_value, double step, Store store, Say say,
                 QGraphicsItem* parent)
    : KitItem(parent), _value(start), _min(min_value), _max(max_value), _step(step > 0 ? step : 1.0),
      _store(std::move(store)), _say(std::move(say)) {
	// Minus sign, not a hyphen.
	_minus = new StepButton(QString(QChar(0x2212)), this);
	_readout = new Label(QString(), 18, COL_TITLE, this);
	_readout->set_alignment(Qt::AlignCenter);
	_readout->set_size(QSizeF(READOUT_WIDTH, HIT));
	_plus = new StepButton(QStringLiteral("+"), this);
	_minus->setPos(0, 0);
	_readout->setPos(HIT + SPACING, 0);
	_plus->setPos(HIT + SPACING + READOUT_WIDTH + SPACING, 0);
	set_size(QSizeF(2 * HIT + 2 * SPACING + READOUT_WIDTH, HIT));
	for (auto [button, direction] : {std::pair{_minus, -1}, std::pair{_plus, 1}}) {
		const int d = direction;
		StepButton* b = button;
		// The press starts a hold; the step itself comes on the release (a tap) or with the
		// hold's first repeat.
		connect(b, &PushButton::button_down, this, [this, d, b] {
			if (b->is_disabled()) {
				return;
			}
			// Cleared at the press too, because a hold that ends off the button may bring no click
			// to clear it, and the next tap would then be lost.
			_repeated = false;
			emit hold_started(d);
		});
		connect(b, &PushButton::button_up, this, &Stepper::hold_ended);
		connect(b, &PushButton::clicked, this, [this, d] {
			// After a hold that has repeated, the click on release must not add one more step.
			if (!_repeated) {
				nudge(d);
			}
			_repeated = false;
		});
		connect(b, &StepButton::slid_off, this, &Stepper::hold_ended);
		connect(b, &KitItem::pointer_exited, this, &Stepper::hold_ended);
	}
	_show();
}

void Stepper::nudge(int direction) {
	double next = _value + direction * _step;
	// Rounds to a multiple of the step counted from zero, not from the minimum. With a step of
	// 0.25, going up from 0.6 gives 0.85, which rounds to 0.75. Clamping comes afterwards, so a
	// limit that is no multiple of the step can still be reached: 1.0 goes to 1.25 and is cut to a
	// maximum of 1.1.
	next = std::floor(next / _step + 0.5) * _step;
	next = std::clamp(next, _min, _max);
	// At a limit the clamped value equals the old one, and nothing is stored, signalled or ticked.
	// The tolerance absorbs floating-point error.
	if (std::abs(next - _value) <= _step * 1e-6) {
		return;
	}
	_value = next;
	if (_store) {
		_store(next);
	}
	_show();
	emit changed(next);
	TabletopMotion::tick();
}

void Stepper::repeat(int direction) {
	// Set before the step and even if the value is already at its limit, so the release that
	// follows is still taken as the end of a hold.
	_repeated = true;
	nudge(direction);
}

void Stepper::_show() {
	_readout->set_text(_say ? _say(_value) : QString::number(_value));
	// The margin of a hundredth of a step lets a value that misses the limit by rounding error
	// count as having reached it: with a step of 0.1 and a maximum of 1, plus is disabled from
	// 0.999 on.
	_minus->set_disabled(_value <= _min + _step * 0.01);
	_plus->set_disabled(_value >= _max - _step * 0.01);
}

// ---- Segments -----------------------------------------------------------------------------------

bool Segments::same_value(const Json& a, const Json& b) {
	// Numbers match within a small tolerance, so a stored 0.30000000000000004 still finds the
	// choice 0.3. Other kinds must be equal exactly, and the text "1" does not match the number 1.
	if (a.is_number() && b.is_number()) {
		return std::abs(a.get<double>() - b.get<double>()) < 1e-6;
	}
	return a == b;
}

Segments::Segments(std::vector<Json> values, const std::vector<QString>& names, const Json& current, Store store,
                   QGraphicsItem* parent)
    : KitItem(parent), _values(std::move(values)), _store(std::move(store)) {
	int characters = 0;
	for (const QString& name : names) {
		characters += static_cast<int>(name.size());
	}
	// Too many names or too much text in total moves the segments to a row of their own; lay_out
	// and SettingsCard both follow this choice.
	_own_row = names.size() > static_cast<std::size_t>(MAX_BESIDE_COUNT) || characters > MAX_BESIDE_CHARS;
	// Values and names are paired by index, and the surplus of the longer list is dropped, so an
	// index is valid for the buttons and the values alike.
	const std::size_t count = std::min(_values.size(), names.size());
	_values.resize(count);
	for (std::size_t i = 0; i < count; ++i) {
		auto* button = new PushButton(names[i], this);
		no_focus(button);
		button->set_font_size(15);
		button->setObjectName(names[i]);
		const int index = static_cast<int>(i);
		connect(button, &PushButton::clicked, this, [this, index] { _press(index); });
		_buttons.push_back(button);
		// The first equal value wins; a duplicate further on is not marked as well.
		if (_pressed < 0 && same_value(_values[i], current)) {
			_pressed = index;
		}
	}
	// Styled in a second pass, when the last button and the pressed one are known.
	for (std::size_t i = 0; i < _buttons.size(); ++i) {
		style_segment(_buttons[i], static_cast<int>(i) == _pressed, i == 0, i + 1 == _buttons.size());
	}
	lay_out(natural_width());
}

double Segments::natural_width() const {
	double width = 0.0;
	for (const PushButton* button : _buttons) {
		const QFontMetricsF metrics(kit_font(button->font_size()));
		// Must stay the same formula as in lay_out, or the card would reserve a different width
		// from the one the buttons take. A name 41.3 wide counts as 42 plus both pads, and a very
		// short one as HIT.
		width += std::max(HIT, std::ceil(metrics.horizontalAdvance(button->text())) + 2 * SEGMENT_PAD);
	}
	return width;
}

// The given width matters just for segments on their own row, which share it equally: three in 300
// get 100 each. Shares below HIT are raised to it, so the row can end up wider than asked, and the
// size set at the end is the real one.
void Segments::lay_out(double width) {
	double x = 0.0;
	const double share = _buttons.empty() ? 0.0 : width / static_cast<double>(_buttons.size());
	for (PushButton* button : _buttons) {
		const QFontMetricsF metrics(kit_font(button->font_size()));
		const double natural = std::max(HIT, std::ceil(metrics.horizontalAdvance(button->text())) + 2 * SEGMENT_PAD);
		const double w = _own_row ? std::max(share, HIT) : natural;
		button->set_minimum_size(QSizeF(HIT, SEGMENT_HEIGHT));
		button->set_size(QSizeF(w, SEGMENT_HEIGHT));
		button->setPos(x, 0);
		x += w;
	}
	set_size(QSizeF(x, SEGMENT_HEIGHT));
}

void Segments::_press(int index) {
	// Pressing the chosen segment again neither clears the choice nor stores it a second time.
	if (index == _pressed || index < 0 || index >= static_cast<int>(_buttons.size())) {
		return;
	}
	_pressed = index;
	for (std::size_t i = 0; i < _buttons.size(); ++i) {
		style_segment(_buttons[i], static_cast<int>(i) == _pressed, i == 0, i + 1 == _buttons.size());
		_buttons[i]->update();
	}
	const Json value = _values[static_cast<std::size_t>(index)];
	if (_store) {
		_store(value);
	}
	emit changed(value);
	TabletopMotion::tick();
}

// ---- Drop-down list -----------------------------------------------------------------------------

DropDown::DropDown(std::vector<Json> values, const std::vector<QString>& names, const Json& current, Store store,
                   QGraphicsItem* parent)
    : KitItem(parent), _values(std::move(values)), _names(names), _store(std::move(store)) {
	const std::size_t count = std::min(_values.size(), _names.size());
	_values.resize(count);
	_names.resize(count);
	// A current value that matches no entry shows the first one, but that entry is not stored
	// until it is picked.
	_shown = 0;
	for (std::size_t i = 0; i < count; ++i) {
		if (Segments::same_value(_values[i], current)) {
			_shown = static_cast<int>(i);
			break;
		}
	}
	_face = new PushButton(shown_text(), this);
	style_flat_button(_face, false);
	connect(_face, &PushButton::clicked, this, &DropDown::_toggle_list);
	set_size(QSizeF(220, HIT));
}

QString DropDown::shown_text() const {
	// With no entries _shown is still 0, which would be out of range.
	if (_names.empty()) {
		return QString();
	}
	return _names[static_cast<std::size_t>(_shown)] + QStringLiteral("  \u25BE");
}

void DropDown::on_resized() {
	// The face does not exist until the constructor has made it, so a resize before that has
	// nothing to pass on.
	if (_face != nullptr) {
		_face->set_size(size());
	}
}

std::vector<PushButton*> DropDown::entries() const {
	std::vector<PushButton*> out;
	if (_list != nullptr) {
		for (QGraphicsItem* child : _list->childItems()) {
			if (auto* button = dynamic_cast<PushButton*>(child)) {
				out.push_back(button);
			}
		}
	}
	return out;
}

void DropDown::_toggle_list() {
	if (_list != nullptr) {
		_close_list();
		return;
	}
	// The list is made anew at each opening, which is how the gold entry follows the latest pick
	// and the entries take the present width.
	_list = new Panel(sheet(COL_CARD, COL_CARD_EDGE, 10, 1), this);
	_list->set_pointer_mode(PointerMode::STOP);
	_list->setPos(0, size().height() + 4);
	_list->setZValue(10);
	double y = 4;
	for (std::size_t i = 0; i < _names.size(); ++i) {
		auto* entry = new PushButton(_names[i], _list);
		style_flat_button(entry, static_cast<int>(i) == _shown);
		entry->set_size(QSizeF(size().width() - 8, ROW_HEIGHT));
		entry->setPos(4, y);
		const int index = static_cast<int>(i);
		connect(entry, &PushButton::clicked, this, [this, index] { pick(index); });
		y += ROW_HEIGHT + 2;
	}
	// For three entries and a ROW_HEIGHT of 40, they start at 4, 46 and 88 and y ends at 130. The
	// height of 132 leaves the same gap of 4 below the last entry as above the first.
	_list->set_size(QSizeF(size().width(), y + 2));
	// Over the cards that follow this one in the list.
	for (QGraphicsItem* up = this; up != nullptr && up->parentItem() != nullptr; up = up->parentItem()) {
		// A Z value orders an item among its siblings alone, so raising the list is not enough:
		// its ancestors are raised too, up to the one lying directly in the scroll area's content.
		// A higher value already set is kept.
		up->setZValue(std::max(up->zValue(), 1.0));
		if (up->parentItem()->type() == KitItem::Type && up->parentItem()->parentItem() != nullptr &&
		    up->parentItem()->parentItem()->type() == item_types::SCROLL_AREA) {
			break;
		}
	}
}

void DropDown::_close_list() {
	if (_list == nullptr) {
		return;
	}
	_list->hide();
	// Deletion waits for the event loop because pick runs inside the clicked signal of an entry
	// that belongs to this list. Hiding it and clearing the pointer make it closed at once, so the
	// next press opens a new list.
	_list->deleteLater();
	_list = nullptr;
}

void DropDown::pick(int index) {
	// Works with the list closed as well. Unlike a press on a segment, picking the entry already
	// shown stores it again.
	if (index < 0 || index >= static_cast<int>(_values.size())) {
		return;
	}
	_shown = index;
	_face->set_text(shown_text());
	_close_list();
	// A pick stores at once; it gives no tap and no change notice.
	if (_store) {
		_store(_values[static_cast<std::size_t>(index)]);
	}
}

// ---- Card frame ---------------------------------------------------------------------------------

double control_width(const KitItem* control) {
	if (control == nullptr) {
		return 0.0;
	}
	// Segments may have been stretched to a full row by an earlier layout, so their natural width
	// is asked for instead of their present size.
	if (const auto* segments = qobject_cast<const Segments*>(control)) {
		return segments->natural_width();
	}
	return control->size().width();
}

SettingsCard::SettingsCard(const QString& title, const QString& description, KitItem* control,
                           std::vector<KitItem*> examples, QGraphicsItem* parent)
    : Panel(sheet(COL_CARD, COL_CARD_EDGE, 12, 1), parent), _control(control), _examples(std::move(examples)) {
	// Takes the shadow off the shared sheet style, which the drop-down's list keeps.
	StyleBox box = style();
	box.shadow_color = Qt::transparent;
	box.shadow_size = 0;
	set_style(box);
	set_pointer_mode(PointerMode::STOP);
	_title = new Label(title, 16, COL_TITLE, this);
	_title->set_word_wrap(true);
	_desc = new Label(description, 13, COL_DESC, this);
	_desc->set_word_wrap(true);
	_desc->set_pointer_mode(PointerMode::STOP);
	if (_control != nullptr) {
		// As child items the control and the example pieces are now owned by the card and deleted
		// with it. The control may be null, the pieces may not.
		_control->setParentItem(this);
	}
	for (KitItem* piece : _examples) {
		piece->setParentItem(this);
	}
}

bool SettingsCard::control_on_own_row() const {
	// The cast gives null for a missing control as well as for another kind, so both count as not
	// having their own row.
	const auto* segments = qobject_cast<const Segments*>(_control);
	return segments != nullptr && segments->own_row();
}

void SettingsCard::lay_out(double width) {
	const double inner = std::max(0.0, width - 2 * PAD_X);
	const bool own_row = control_on_own_row();
	const double beside = own_row || _control == nullptr ? 0.0 : control_width(_control) + HEAD_SPACING;
	// The title gets what the control beside it leaves. If PAD_X were 16 and HEAD_SPACING 12, a
	// card 400 wide with a control of 100 would leave 256. The floor of 40 keeps a narrow card
	// from asking for a zero or negative width.
	const double title_width = std::max(40.0, inner - beside);
	const double title_height = _title->content_size(title_width).height();
	const double control_height = own_row || _control == nullptr ? 0.0 : _control->size().height();
	// The taller of title and control sets the head's height, and the other is centred in it. The
	// title's height depends on its wrapping, so its width has to be settled first.
	const double head = std::max(title_height, control_height);
	double y = PAD_Y;
	_title->set_size(QSizeF(title_width, title_height));
	_title->setPos(PAD_X, y + (head - title_height) / 2.0);
	if (_control != nullptr && !own_row) {
		_control->setPos(PAD_X + inner - control_width(_control), y + (head - control_height) / 2.0);
	}
	y += head + SPACING;
	if (own_row) {
		auto* segments = qobject_cast<Segments*>(_control);
		segments->lay_out(inner);
		segments->setPos(PAD_X, y);
		y += segments->size().height() + SPACING;
	}
	const double desc_height = _desc->content_size(inner).height();
	_desc->set_size(QSizeF(inner, desc_height));
	_desc->setPos(PAD_X, y);
	y += desc_height;
	if (!_examples.empty()) {
		y += SPACING;
		double row = 0.0;
		// The tallest piece is found first, since the others are centred against it. Pieces keep
		// their own sizes and stay in one row.
		for (KitItem* piece : _examples) {
			row = std::max(row, piece->size().height());
		}
		double x = PAD_X;
		for (KitItem* piece : _examples) {
			piece->setPos(x, y + (row - piece->size().height()) / 2.0);
			x += piece->size().width() + EXAMPLE_SPACING;
		}
		y += row;
	}
	// The height is a result of the layout, so whoever stacks cards has to read the size after
	// this call, and again after a change of width.
	set_size(QSizeF(width, y + PAD_Y));
}

}  // namespace kadi
