/*
 * Builds a panel from a list of entries and makes it anew on each change of state. Entering a
 * scene runs _enter, which sizes the sheet, calls _build and then the subclass's _start. _build
 * clears the children, has the subclass's _fill append parts through helpers such as _line,
 * _button and _row, and ends in _lay_out, which measures _entries and places them. The flags
 * _stale and _closing tell button handlers that the page they belong to is already on its way out.
 */
#include "game/sheets/online_sheet.h"

#include <algorithm>
#include <utility>

#include <QGraphicsScene>

#include "game/sheets/sheet_text.h"
#include "game/sheets/sheets_keys.h"
#include "game/sheets/text_field.h"
#include "game/ui/colors.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "locale/strings.h"

namespace kadi {

using sheet_text::name_of;
using sheet_text::text_of;

// SheetRow

SheetRow::SheetRow(QGraphicsItem* parent) : KitItem(parent) {}

void SheetRow::add(KitItem* item, double min_width, bool stretch) {
	item->setParentItem(this);
	_slots.push_back({item, min_width, stretch});
	double height = size().height();
	for (const Slot& slot : _slots) {
		height = std::max(height, slot.item->size().height());
	}
	set_size(QSizeF(std::max(size().width(), natural_width()), height));
	// The direct call places the new item even when the row's size comes out unchanged.
	on_resized();
}

// The least width that holds the row: a fixed item 40 wide and a stretching one with a minimum of
// 100 give 40 + 100 + 10 = 150.
double SheetRow::natural_width() const {
	double width = 0.0;
	for (const Slot& slot : _slots) {
		// A stretching item (a name) is cut to the room it gets.
		width += slot.stretch ? slot.min_width : std::max(slot.min_width, slot.item->size().width());
	}
	// The count is unsigned, so an empty row is taken as one slot; 0 - 1 would wrap to a huge
	// number of gaps.
	return width + GAP * static_cast<double>(std::max<std::size_t>(_slots.size(), 1) - 1);
}

void SheetRow::on_resized() {
	int stretching = 0;
	for (const Slot& slot : _slots) {
		stretching += slot.stretch ? 1 : 0;
	}
	// A row narrower than its natural width gets no spare, so its items keep their least widths
	// and run past the right edge.
	const double spare = std::max(0.0, size().width() - natural_width());
	double x = 0.0;
	for (const Slot& slot : _slots) {
		// The division is reached only for a stretching slot, so stretching is at least 1 here. In
		// a row 200 wide with a natural width of 150, a lone stretching item with a minimum of 100
		// becomes 150 wide.
		const double width = slot.stretch ? slot.min_width + spare / stretching
		                                  : std::max(slot.min_width, slot.item->size().width());
		const double height = slot.item->size().height();
		slot.item->set_size(QSizeF(width, height));
		slot.item->setPos(x, (size().height() - height) / 2);
		x += width + GAP;
	}
}

// SheetList

SheetList::SheetList(QGraphicsItem* parent) : ScrollArea(parent) {}

// Only records the row; its width and place are set in on_resized, so rows should be added before
// the sheet is laid out.
void SheetList::add_row(SheetRow* row) {
	row->setParentItem(content());
	_rows.push_back(row);
}

double SheetList::natural_width() const {
	double width = 0.0;
	for (const SheetRow* row : _rows) {
		width = std::max(width, row->natural_width());
	}
	return width;
}

double SheetList::natural_height() const {
	double height = 0.0;
	for (const SheetRow* row : _rows) {
		height += row->size().height();
	}
	return height + GAP * static_cast<double>(std::max<std::size_t>(_rows.size(), 1) - 1);
}

// Rows take the list's width but keep their own heights. The content is as tall as all the rows
// even when the list itself was cut shorter, and that difference is what scrolls.
void SheetList::on_resized() {
	double y = 0.0;
	for (SheetRow* row : _rows) {
		row->set_size(QSizeF(size().width(), row->size().height()));
		row->setPos(0, y);
		y += row->size().height() + GAP;
	}
	set_content_size(QSizeF(size().width(), natural_height()));
	// The base handler runs last, once the content size it works with is up to date.
	ScrollArea::on_resized();
}

// OnlineSheet

OnlineSheet::OnlineSheet() : KitItem(nullptr) {
	setZValue(OVERLAY_Z);
	set_pointer_mode(PointerMode::STOP);
	connect(this, &KitItem::scene_entered, this, &OnlineSheet::_enter);
}

OnlineSheet::~OnlineSheet() = default;

void OnlineSheet::_enter() {
	// Entering a scene a second time must not build the page and send the first request again.
	if (_entered) {
		return;
	}
	_entered = true;
	QGraphicsItem* parent = parentItem();
	if (parent == nullptr) {
		const QRectF area = scene()->sceneRect();
		setPos(area.topLeft());
		set_size(area.size());
	} else {
		QGraphicsObject* object = parent->toGraphicsObject();
		auto* kit = object != nullptr ? qobject_cast<KitItem*>(object) : nullptr;
		setPos(0, 0);
		set_size(kit != nullptr ? kit->size() : parent->boundingRect().size());
	}
	// The size has to be set by now, because the dim layer and _lay_out read it. _start comes
	// after the build, so a rebuild it asks for is queued behind this page.
	_build();
	_start();
	TabletopMotion::sheet_in(this);
}

// A closing sheet stays in the scene while it slides out, so the scene alone does not tell whether
// an answer still matters.
bool OnlineSheet::_in_window() const { return scene() != nullptr && !_closing; }

void OnlineSheet::_close() {
	if (_closing) {
		return;
	}
	// Set before the signal, so a handler that leads back here returns at once and closed is
	// emitted a single time.
	_closing = true;
	emit closed();
	QPointer<OnlineSheet> self(this);
	TabletopMotion::sheet_out(this, [self] {
		if (!self.isNull()) {
			self->deleteLater();
		}
	});
}

void OnlineSheet::_discard_children() {
	// A rebuild often starts from a press on one of these children, which is still on the stack:
	// each leaves the scene now and is freed on a later turn of the loop.
	const auto children = childItems();
	for (QGraphicsItem* child : children) {
		child->hide();
		child->setParentItem(nullptr);
		// Taking away the parent leaves the child in the scene as a top-level item. removeItem
		// takes it out and hands its ownership to this code, which frees it below.
		if (QGraphicsScene* s = child->scene()) {
			s->removeItem(child);
		}
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			object->deleteLater();
		} else {
			delete child;
		}
	}
	// _scroll in particular must be cleared here: _lay_out sets it only for a panel that is too
	// tall, so it would otherwise outlive its item.
	_dim = nullptr;
	_panel = nullptr;
	_scroll = nullptr;
	_column = nullptr;
	_close_button = nullptr;
	_entries.clear();
}

// The flag merges requests: three changes of state before the event loop turns give one _build,
// which shows the state as it is by then.
void OnlineSheet::_rebuild() {
	if (_stale) {
		return;
	}
	_stale = true;
	QPointer<OnlineSheet> self(this);
	QMetaObject::invokeMethod(
		this,
		[self] {
			if (!self.isNull()) {
				self->_build();
			}
		},
		Qt::QueuedConnection);
}

void OnlineSheet::_build() {
	// Cleared before _fill runs, so a rebuild asked for during the build is queued rather than
	// dropped.
	_stale = false;
	_discard_children();
	// Made before the panel, since Qt draws later siblings on top.
	_dim = new ColorRect(colors::with_alpha(Qt::black, DIM_OPACITY), this);
	_dim->setObjectName(name_of(sheets_keys::DIM));
	_dim->set_pointer_mode(PointerMode::STOP);
	_dim->set_size(size());

	StyleBox box;
	box.fill = PANEL_BG;
	box.set_radius(PANEL_RADIUS);
	box.content_margin = QMarginsF(MARGIN_SIDE, MARGIN_END, MARGIN_SIDE, MARGIN_END);
	_panel = new Panel(box, this);
	_panel->setObjectName(name_of(sheets_keys::PANEL));
	_column = new KitItem(_panel);

	// The column must exist by now, as the parts take it as their parent. Entries stand in the
	// order they are appended, which puts the note and Close at the foot.
	_fill();
	if (_frame_shows_note() && !_note.isEmpty()) {
		_line(_note, WARN, NOTE_FONT)->setObjectName(name_of(sheets_keys::NOTE));
	}
	_close_button = _button(text_of(sheets_keys::ACCOUNT_CLOSE), [this] { _close(); }, SLOT, PALE);
	_close_button->setObjectName(name_of(sheets_keys::CLOSE_BUTTON));
	_lay_out();
}

// Works in passes: find the widest entry, give that width to the entries that fill, sum the
// heights, shorten a list if needed, then place everything from the top.
void OnlineSheet::_lay_out() {
	double width = LINE_MIN_WIDTH;
	for (const Entry& entry : _entries) {
		const auto* row = qobject_cast<SheetRow*>(entry.item);
		const auto* list = qobject_cast<SheetList*>(entry.item);
		width = std::max({width, entry.min_width, row != nullptr ? row->natural_width() : 0.0,
		                  list != nullptr ? list->natural_width() : 0.0});
	}
	SheetList* list = nullptr;
	double total = 0.0;
	for (const Entry& entry : _entries) {
		if (auto* found = qobject_cast<SheetList*>(entry.item)) {
			list = found;
			list->set_size(QSizeF(width, list->natural_height()));
		} else if (entry.fills) {
			if (auto* label = qobject_cast<Label*>(entry.item)) {
				// Wrapped text changes height with its width, so labels are measured again now
				// that the final width is known.
				label->set_size(QSizeF(width, label->content_size(width).height()));
			} else {
				entry.item->set_size(QSizeF(width, entry.item->size().height()));
			}
		}
		total += entry.item->size().height() + COLUMN_GAP;
	}
	// Takes off the gap after the last entry; an empty column would otherwise come to -10.
	total = std::max(0.0, total - COLUMN_GAP);
	// A list that would push the panel out of the window gives up the difference.
	const double room = size().height() - 2 * SCROLL_EDGE - 2 * MARGIN_END;
	if (list != nullptr && total > room) {
		const double height = list->size().height();
		// In a window 800 high, room is 800 - 48 - 36 = 716. With a total of 900, a list of 500
		// shrinks by 184 to 316. A list of 250 stops at 120, leaving a total of 770 and a panel of
		// 806, which then scrolls whole.
		const double fitted = std::max(SheetList::MIN_HEIGHT, height - (total - room));
		// A list already shorter than MIN_HEIGHT must not be stretched up to it.
		if (fitted < height) {
			list->set_size(QSizeF(width, fitted));
			total -= height - fitted;
		}
	}
	double y = 0.0;
	for (const Entry& entry : _entries) {
		entry.item->setPos(0, y);
		y += entry.item->size().height() + COLUMN_GAP;
	}
	y = total;
	_column->set_size(QSizeF(width, y));
	_column->setPos(MARGIN_SIDE, MARGIN_END);
	_panel->set_size(QSizeF(std::max(PANEL_MIN_WIDTH, width + 2 * MARGIN_SIDE), y + 2 * MARGIN_END));

	const QSizeF area = size();
	const QSizeF panel = _panel->size();
	if (panel.height() <= area.height()) {
		_panel->setPos((area.width() - panel.width()) / 2, (area.height() - panel.height()) / 2);
		return;
	}
	_scroll = new ScrollArea(this);
	_scroll->set_size(area);
	_scroll->set_content_size(QSizeF(area.width(), panel.height() + 2 * SCROLL_EDGE));
	// The panel now belongs to the scroll area, so it is freed with it at the next rebuild.
	_panel->setParentItem(_scroll->content());
	_panel->setPos((area.width() - panel.width()) / 2, SCROLL_EDGE);
}

Label* OnlineSheet::_line(const QString& text, const QColor& tint, int size) {
	auto* label = new Label(text, size, tint, _column);
	label->set_word_wrap(true);
	label->set_alignment(Qt::AlignLeft | Qt::AlignTop);
	label->set_size(QSizeF(LINE_MIN_WIDTH, label->content_size(LINE_MIN_WIDTH).height()));
	_entries.push_back({label, LINE_MIN_WIDTH, true});
	return label;
}

TextField* OnlineSheet::_field(const QString& placeholder, int max_length, bool secret) {
	auto* field = new TextField(placeholder, _column);
	field->set_size(QSizeF(FIELD_WIDTH, FIELD_HEIGHT));
	field->set_max_length(max_length);
	field->set_secret(secret);
	// Does not fill: a field keeps FIELD_WIDTH even when a wider row widens the column.
	_entries.push_back({field, FIELD_WIDTH, false});
	return field;
}

PushButton* OnlineSheet::_button(const QString& label, std::function<void()> action, const QColor& fill,
                                 const QColor& ink) {
	auto* button = new PushButton(label, _column);
	StyleBox look;
	look.fill = fill;
	look.set_radius(BUTTON_RADIUS);
	button->set_all_looks(look);
	button->set_all_text_colors(ink);
	button->set_font_size(BUTTON_FONT);
	button->set_minimum_size(QSizeF(BUTTON_WIDTH, BUTTON_HEIGHT));
	if (action) {
		connect(button, &PushButton::clicked, this, [this, action = std::move(action)] {
			// A sheet sliding away, or a page on its way out, answers nothing more.
			if (!_closing && !_stale) {
				action();
			}
		});
	} else {
		button->set_disabled(true);
	}
	_entries.push_back({button, BUTTON_WIDTH, true});
	return button;
}

TextField* OnlineSheet::_named_field(std::string_view name, const QString& placeholder, int max_length, bool secret) {
	TextField* field = _field(placeholder, max_length, secret);
	field->setObjectName(name_of(name));
	return field;
}

// The choice is made while the page is built, so a change of _busy shows only after _rebuild.
// While busy, the action passed in is dropped.
PushButton* OnlineSheet::_action_button(std::string_view label_key, std::function<void()> action) {
	PushButton* button = _busy ? _button(text_of(sheets_keys::ACCOUNT_WORKING), {}, GOLD, INK)
	                           : _button(text_of(label_key), std::move(action), GOLD, INK);
	button->setObjectName(name_of(sheets_keys::ACTION_BUTTON));
	return button;
}

PushButton* OnlineSheet::_back_button(std::function<void()> action) {
	PushButton* button = _button(text_of(sheets_keys::ACCOUNT_BACK), std::move(action), SLOT, PALE);
	button->setObjectName(name_of(sheets_keys::BACK_BUTTON));
	return button;
}

// The minimum is 0 because _lay_out asks the list for its natural width. The caller has to add the
// rows within _fill, before the layout runs.
SheetList* OnlineSheet::_list() {
	auto* list = new SheetList(_column);
	_entries.push_back({list, 0.0, true});
	return list;
}

SheetRow* OnlineSheet::_row() {
	auto* row = new SheetRow(_column);
	_entries.push_back({row, 0.0, true});
	return row;
}

// The item's height should be set beforehand, and its own width does not widen the column: a plain
// item 400 wide given a min_width of 200 is cut to 300 if nothing else is wider.
void OnlineSheet::_append(KitItem* item, double min_width) {
	item->setParentItem(_column);
	_entries.push_back({item, min_width, true});
}

// parent wins when both are given. With neither, the sheet is not started and stays with the
// caller.
void open_online_sheet(OnlineSheet* sheet, QGraphicsItem* parent, QGraphicsScene* scene) {
	if (sheet == nullptr) {
		return;
	}
	if (parent != nullptr) {
		sheet->setParentItem(parent);
	} else if (scene != nullptr) {
		scene->addItem(sheet);
	}
}

}  // namespace kadi
