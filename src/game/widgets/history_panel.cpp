/*
 * Shows a round's entries as a list in a sheet that stands on the window's bottom edge, above a
 * scrim. show_entries takes its own copy of the entries and turns them into rows one page at a
 * time, and show_more adds the next page. Each page is stacked first, which sets the content
 * height, and _fit then sizes the list and sheet from it, so _fit has to follow every change to
 * the rows or to the more button. The scrim and the close button only emit closed and do not hide
 * the panel themselves.
 */
#include "game/widgets/history_panel.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsScene>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QParallelAnimationGroup>
#include <QPointer>

#include "engine/cards.h"
#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "game/widgets/round_history.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr double MARGIN_SIDE = 16.0;
constexpr double MARGIN_TOP = 14.0;
constexpr double MARGIN_BOTTOM = 18.0;
constexpr double COLUMN_GAP = 8.0;
constexpr double LIST_GAP = 6.0;
constexpr double ROW_PADDING = 8.0;
constexpr double ROW_RADIUS = 12.0;
constexpr double ROW_OUTLINE = 2.0;
constexpr double GRID_GAP_DOWN = 8.0;
constexpr double NOTE_GAP = 4.0;
constexpr double DISC_SIZE = 26.0;
constexpr double DISC_BORDER = 2.0;
constexpr int DISC_FONT = 13;
constexpr int TITLE_SIZE = 20;
constexpr int CLOSE_ICON_WIDTH = 14;
constexpr int CLOSE_SIZE = 14;
constexpr double CLOSE_RADIUS = 12.0;
constexpr double CLOSE_MIN_HEIGHT = 40.0;
constexpr double CLOSE_PADDING = 12.0;
constexpr double MORE_HEIGHT = 44.0;
constexpr int MORE_SIZE = 14;
constexpr double MORE_RADIUS = 12.0;
constexpr int EMPTY_SIZE = 15;
constexpr double EMPTY_HEIGHT = 60.0;
constexpr int NOTE_SIZE = 13;
constexpr int SHOUT_SIZE = 13;
constexpr double SHOUT_RADIUS = 10.0;
constexpr double SHOUT_TINT = 0.12;
constexpr double MIN_CARD_ROOM = 20.0;
constexpr double RISE_FROM = 0.94;
constexpr double RISE_SECONDS = 0.22;
constexpr double FADE_SECONDS = 0.16;
const QColor SCRIM_COLOR = colors::rgba(0.02, 0.02, 0.04, 0.55);

QString text_of(std::string_view key, const TextArgs& args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

// The scrim takes every press; a left press asks to close.
class Scrim : public ColorRect {
public:
	Scrim(HistoryPanel* panel, QGraphicsItem* parent) : ColorRect(SCRIM_COLOR, parent), _panel(panel) {
		set_pointer_mode(PointerMode::STOP);
	}

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
		event->accept();
		if (event->button() == Qt::LeftButton && _panel != nullptr) {
			emit _panel->closed();
		}
	}

private:
	HistoryPanel* _panel;
};

// Every field of an entry is read with a default.
struct EntryFields {
	bool shout = false;
	int player = -1;
	std::vector<std::string> cards;
	int penalty = 0;
	int fine = 0;
	bool blocked = false;
	std::string demand;
	std::string reason;
};

// Flattens one JSON entry into plain fields, so the row builders need no type checks. Card codes
// that are not strings are dropped, a cards value that is not an array gives no cards, and a
// missing player becomes -1.
EntryFields fields_of(const Json& entry) {
	EntryFields f;
	f.shout = RoundHistory::is_shout(entry);
	f.player = json_int32(member(entry, RoundHistory::KEY_PLAYER), -1);
	const Json& cards = member(entry, RoundHistory::KEY_CARDS);
	if (cards.is_array()) {
		for (const Json& code : cards) {
			if (code.is_string()) {
				f.cards.push_back(code.get<std::string>());
			}
		}
	}
	f.penalty = json_int32(member(entry, RoundHistory::KEY_PENALTY), 0);
	f.fine = json_int32(member(entry, RoundHistory::KEY_FINE), 0);
	f.blocked = json_bool(member(entry, RoundHistory::KEY_BLOCKED), false);
	f.demand = json_string(member(entry, RoundHistory::KEY_DEMAND));
	f.reason = json_string(member(entry, RoundHistory::KEY_REASON));
	return f;
}

// Fitted to its text first, so callers can read the natural width and then cap it to the room they
// have.
Label* note_label(const QString& text, const QColor& color, QGraphicsItem* parent) {
	auto* note = new Label(text, NOTE_SIZE, color, parent);
	note->set_alignment(Qt::AlignRight | Qt::AlignVCenter);
	note->fit_to_content();
	return note;
}

}  // namespace

// The window size must be stored before _build, which takes every width from it. The panel stays
// hidden until show_entries.
HistoryPanel::HistoryPanel(QGraphicsItem* parent, QSizeF window) : KitItem(parent), _window(window) {
	set_pointer_mode(PointerMode::STOP);
	set_size(window);
	setZValue(OVERLAY_Z);
	_build();
	hide();
}

QSizeF HistoryPanel::card_size_for(int n, qreal window_width) {
	// Splits the width left after the row's fixed parts among the columns in use, so fewer cards
	// get more room each. Clamping n to at least 1 avoids dividing by zero for an entry without
	// cards, and a narrow window still leaves each card 20.
	const double room = std::max(MIN_CARD_ROOM, (window_width - ROW_FURNITURE) / std::clamp(n, 1, GRID_COLUMNS) - CARD_GAP);
	return QSizeF(CardView::mini_size(CARD_SHARE, room));
}

// A single character is looked up as a suit letter and shown as its pip, or returned unchanged if
// no suit matches. Anything longer takes the card's own label, with line breaks removed because
// the note is one line.
QString HistoryPanel::demand_label(const std::string& demand) {
	if (demand.size() == 1) {
		for (const auto& [letter, pip] : CardView::SUIT_PIPS) {
			if (demand == letter) {
				return QString::fromUtf8(pip.data(), static_cast<int>(pip.size()));
			}
		}
		return QString::fromStdString(demand);
	}
	QString label = CardView::label_for(QString::fromStdString(demand));
	label.remove(QLatin1Char('\n'));
	return label;
}

// Creates the parts that outlive each showing; rows come and go inside the scroll area. The scrim
// is made before the sheet because siblings of equal Z stack in the order they were added, which
// puts the sheet on top.
void HistoryPanel::_build() {
	_scrim = new Scrim(this, this);
	_scrim->set_size(_window);

	StyleBox sheet_box;
	sheet_box.fill = colors::SHEET_PANEL;
	sheet_box.border_color = colors::SHEET_BORDER;
	sheet_box.border = QMarginsF(0, 1, 0, 0);
	// Only the top corners are rounded and only the top edge has a border, since the sheet's other
	// edges lie on the window's.
	sheet_box.radius_tl = sheet_box.radius_tr = SHEET_RADIUS;
	_sheet = new Panel(sheet_box, this);
	_sheet->set_pointer_mode(PointerMode::STOP);
	_sheet->set_size(QSizeF(_window.width(), 0));

	const qreal inner_w = _inner_width();

	StyleBox close_box;
	close_box.border_color = colors::QUIET;
	close_box.set_border(1);
	close_box.set_radius(CLOSE_RADIUS);
	close_box.content_margin = QMarginsF(CLOSE_PADDING, 0, CLOSE_PADDING, 0);
	// The callback holds a QPointer instead of this, so a click that outlives the panel does
	// nothing.
	QPointer<HistoryPanel> self(this);
	_close = UIIcons::labeled_pill(UIIcons::texture(UIIcons::CLOSE), colors::PALE, CLOSE_ICON_WIDTH,
	                               text_of(ui_keys::CLOSE), CLOSE_SIZE, colors::PALE, close_box,
	                               [self] {
		                               if (!self.isNull()) {
			                               emit self->closed();
		                               }
	                               },
	                               _sheet);
	_close->set_minimum_size(QSizeF(0, CLOSE_MIN_HEIGHT));
	// Laid out now because the header height and the title's width are both taken from the
	// button's size.
	_close->lay_out();

	_title = new Label(text_of(ui_keys::HISTORY_TITLE), TITLE_SIZE, colors::GOLD, _sheet);
	_title->set_elide(true);
	const qreal header_h = std::max(_close->size().height(), _title->content_size().height());
	// The title gets what the close button leaves and elides beyond that; both share the header
	// height, so they stay centred on one line.
	_title->set_size(QSizeF(std::max(0.0, inner_w - _close->size().width() - COLUMN_GAP), header_h));
	_title->setPos(MARGIN_SIDE, MARGIN_TOP);
	_close->setPos(MARGIN_SIDE + inner_w - _close->size().width(), MARGIN_TOP + (header_h - _close->size().height()) / 2);

	_scroll = new ScrollArea(_sheet);
	_scroll->set_size(QSizeF(inner_w, 0));
	// The list's top is fixed here, and _chrome and _fit read it back from the item's position.
	_scroll->setPos(MARGIN_SIDE, MARGIN_TOP + header_h + COLUMN_GAP);

	_more = new PushButton(QString(), _sheet);
	StyleBox more_box;
	more_box.border_color = colors::QUIET;
	more_box.set_border(1);
	more_box.set_radius(MORE_RADIUS);
	_more->set_all_looks(more_box);
	_more->set_all_text_colors(colors::PALE);
	_more->set_font_size(MORE_SIZE);
	_more->set_minimum_size(QSizeF(inner_w, MORE_HEIGHT));
	// Clicking for more rows should leave the keyboard focus where it is.
	_more->setFlag(ItemIsFocusable, false);
	_more->setCursor(Qt::PointingHandCursor);
	_more->hide();
	connect(_more, &PushButton::clicked, this, &HistoryPanel::show_more);
}

qreal HistoryPanel::_inner_width() const { return std::max(0.0, _window.width() - 2 * MARGIN_SIDE); }

QCoro::Task<> HistoryPanel::show_entries(std::vector<Json> entries, int self_seat) {
	// Copies: the history may move on (or be cleared) while the sheet is open.
	_entries = std::move(entries);
	_self_seat = self_seat;
	_shown = 0;
	// The row and label pointers are dropped together with the items they point to, because
	// _stack_rows would otherwise move freed panels.
	_rows.clear();
	_empty = nullptr;
	free_children(_scroll->content());
	if (_entries.empty()) {
		_empty = new Label(text_of(ui_keys::HISTORY_EMPTY), EMPTY_SIZE, colors::QUIET, _scroll->content());
		_empty->set_alignment(Qt::AlignCenter);
		_empty->set_size(QSizeF(_inner_width(), std::max(EMPTY_HEIGHT, _empty->content_size().height())));
		_more->hide();
		_stack_rows();
	} else {
		_add_page();
	}
	// Has to come before _fit: children of a hidden item report themselves as not visible, so the
	// more button would be left out of the height.
	show();
	_fit();
	// The panel may be deleted or closed during the wait, so everything after it goes through this
	// pointer and not through this.
	QPointer<HistoryPanel> self(this);
	co_await motion::next_frame();
	if (self.isNull() || !self->_on_screen()) {
		co_return;
	}
	// Fitted again after the wait, because the pivot below depends on the sheet's final size.
	self->_fit();
	if (!motion::is_on()) {
		co_return;
	}
	Panel* sheet = self->_sheet;
	// Pivoting on the middle of the bottom edge keeps that edge on the window's while the sheet
	// grows from 94% to its full height.
	sheet->set_pivot(QPointF(sheet->size().width() / 2, sheet->size().height()));
	// The group is a child of the panel, so it goes with it if the panel is deleted in the middle
	// of the rise.
	auto* group = new QParallelAnimationGroup(self.data());
	group->addAnimation(motion::tween(sheet, "scale_xy", QPointF(1, 1), RISE_SECONDS, QEasingCurve::OutCubic,
	                                  QPointF(1, RISE_FROM)));
	group->addAnimation(motion::tween(sheet, "opacity", 1.0, FADE_SECONDS, QEasingCurve::Linear, motion::INPUT_FADE_FROM));
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

void HistoryPanel::show_more() {
	if (_shown >= static_cast<int>(_entries.size())) {
		return;
	}
	_add_page();
	_fit();
}

// _shown counts the entries already turned into rows and equals the size of _rows, so it is also
// the index of the next entry. The last page is cut at the number of entries, and the button shows
// how many remain.
void HistoryPanel::_add_page() {
	const int end = std::min(static_cast<int>(_entries.size()), _shown + PAGE);
	const qreal width = _inner_width();
	for (; _shown < end; ++_shown) {
		const Json& entry = _entries[static_cast<std::size_t>(_shown)];
		_rows.push_back(RoundHistory::is_shout(entry) ? _shout_row(entry, width) : _play_row(entry, width));
	}
	_stack_rows();
	// A drag that starts on a row scrolls the list.
	UIScroll::let_drags_through(_scroll->content());
	const int remaining = static_cast<int>(_entries.size()) - _shown;
	if (remaining > 0) {
		_more->set_text(text_of(ui_keys::HISTORY_MORE, {remaining}));
		_more->show();
	} else {
		_more->hide();
	}
}

// Places everything again from the top, with a gap between rows but none before the first. Two
// rows of 42 stand at 0 and 48 and make a content height of 90.
void HistoryPanel::_stack_rows() {
	qreal y = 0;
	if (_empty != nullptr) {
		_empty->setPos(0, 0);
		y = _empty->size().height();
	}
	for (Panel* row : _rows) {
		if (y > 0) {
			y += LIST_GAP;
		}
		row->setPos(0, y);
		y += row->size().height();
	}
	_scroll->set_content_size(QSizeF(_inner_width(), y));
}

Panel* HistoryPanel::_frame_for(int seat, qreal width) {
	StyleBox frame;
	frame.set_radius(ROW_RADIUS);
	frame.set_border(ROW_OUTLINE);
	// Other seats get an outline of the same width but transparent, so the player's own rows
	// differ in colour and not in layout.
	frame.border_color = seat == _self_seat ? colors::GOLD : QColor(Qt::transparent);
	auto* row = new Panel(frame, _scroll->content());
	row->set_pointer_mode(PointerMode::IGNORE);
	// The height is not known yet; the row builders set it once their content is measured.
	row->set_size(QSizeF(width, 0));
	return row;
}

KitItem* HistoryPanel::_disc(int seat, QGraphicsItem* parent) {
	StyleBox box;
	// An entry without a player has seat -1 and borrows the colour of seat 0, while the initial is
	// looked up with the seat as it is.
	box.fill = OpponentView::color_for_seat(std::max(0, seat));
	box.border_color = colors::QUIET;
	box.set_border(DISC_BORDER);
	box.set_radius(DISC_SIZE / 2);
	auto* disc = new Panel(box, parent);
	disc->set_size(QSizeF(DISC_SIZE, DISC_SIZE));
	auto* initial = new Label(OpponentView::initial_for(seat), DISC_FONT, colors::INK, disc);
	initial->set_alignment(Qt::AlignCenter);
	initial->set_size(disc->size());
	return disc;
}

// Lays the cards out as a grid beside the disc, with at most one note under them at the right. The
// row's height follows from the content, so the disc is centred last.
Panel* HistoryPanel::_play_row(const Json& entry, qreal width) {
	const EntryFields f = fields_of(entry);
	Panel* row = _frame_for(f.player, width);
	KitItem* disc = _disc(f.player, row);

	const int n = static_cast<int>(f.cards.size());
	const QSizeF card = card_size_for(n, _window.width());
	const int columns = std::max(1, std::min(n, GRID_COLUMNS));
	const qreal left = ROW_PADDING + DISC_SIZE + ROW_SEPARATION;
	auto* grid = new KitItem(row);
	grid->setPos(left, ROW_PADDING);
	for (int i = 0; i < n; ++i) {
		// Only the first card is rimmed in the player's colour, and none is when the seat is
		// unknown.
		const QColor rim = i == 0 && f.player >= 0 ? OpponentView::color_for_seat(f.player) : QColor(Qt::transparent);
		auto* view = new CardView(QString::fromStdString(f.cards[static_cast<std::size_t>(i)]), card, true, rim, grid);
		view->set_disabled(true);
		view->set_pointer_mode(PointerMode::IGNORE);
		view->setPos((i % columns) * (card.width() + CARD_GAP), (i / columns) * (card.height() + GRID_GAP_DOWN));
	}
	// Rounds up, so 7 cards in 3 columns take (7 + 2) / 3 = 3 lines. Without cards the grid has no
	// height and the note moves up to the top padding.
	const int lines = n > 0 ? (n + columns - 1) / columns : 0;
	grid->set_size(QSizeF(columns * card.width() + (columns - 1) * CARD_GAP,
	                      lines > 0 ? lines * card.height() + (lines - 1) * GRID_GAP_DOWN : 0));

	// The first match wins: blocked, then penalty, then demand.
	QString note;
	if (f.blocked) {
		note = text_of(ui_keys::HISTORY_BLOCKED);
	} else if (f.penalty > 0) {
		note = text_of(ui_keys::HISTORY_PENALTY, {f.penalty});
	} else if (!f.demand.empty()) {
		note = text_of(ui_keys::HISTORY_DEMAND, {demand_label(f.demand).toStdString()});
	}
	qreal content_h = grid->size().height();
	if (!note.isEmpty()) {
		// The colour follows the penalty and not the text, so a blocked entry that carries a
		// penalty is red.
		Label* label = note_label(note, f.penalty > 0 ? colors::RED : colors::GOLD, row);
		const qreal note_w = std::min(label->size().width(), width - left - ROW_PADDING);
		label->set_size(QSizeF(note_w, label->size().height()));
		label->set_elide(true);
		const qreal top = ROW_PADDING + content_h + (content_h > 0 ? NOTE_GAP : 0);
		label->setPos(width - ROW_PADDING - note_w, top);
		// The content height leaves out the top padding. A grid of 50 and a label of 18 put the
		// note at 8 + 50 + 4 = 62 and give 72, so the row is 72 + 16 = 88 high.
		content_h = top + label->size().height() - ROW_PADDING;
	}
	const qreal height = std::max(DISC_SIZE, content_h) + 2 * ROW_PADDING;
	row->set_size(QSizeF(width, height));
	disc->setPos(ROW_PADDING, (height - DISC_SIZE) / 2);
	return row;
}

Panel* HistoryPanel::_shout_row(const Json& entry, qreal width) {
	const EntryFields f = fields_of(entry);
	Panel* row = _frame_for(f.player, width);
	KitItem* disc = _disc(f.player, row);

	StyleBox pill_box;
	pill_box.fill = colors::with_alpha(colors::GOLD, SHOUT_TINT);
	pill_box.border_color = colors::GOLD;
	pill_box.set_border(1);
	pill_box.set_radius(SHOUT_RADIUS);
	pill_box.content_margin = QMarginsF(10, 3, 10, 3);
	auto* pill = new Panel(pill_box, row);
	auto* shout = new Label(text_of(ui_keys::HISTORY_KADI), SHOUT_SIZE, colors::GOLD, pill);
	shout->fit_to_content();
	shout->setPos(pill_box.content_margin.left(), pill_box.content_margin.top());
	// The pill wraps its label by the margins: a text of 60 by 18 gives 80 by 24. The disc's 26 is
	// then the taller, and the row is 42 high.
	pill->set_size(QSizeF(shout->size().width() + pill_box.content_margin.left() + pill_box.content_margin.right(),
	                      shout->size().height() + pill_box.content_margin.top() + pill_box.content_margin.bottom()));

	const qreal height = std::max(DISC_SIZE, pill->size().height()) + 2 * ROW_PADDING;
	row->set_size(QSizeF(width, height));
	disc->setPos(ROW_PADDING, (height - DISC_SIZE) / 2);
	const qreal left = ROW_PADDING + DISC_SIZE + ROW_SEPARATION;
	pill->setPos(left, (height - pill->size().height()) / 2);

	// A shout without a fine has no note. The reason picks the wording, and an unknown one falls
	// back to the plain penalty text.
	if (f.fine > 0) {
		QString note;
		if (f.reason == "false") {
			note = text_of(ui_keys::HISTORY_KADI_FALSE, {f.fine});
		} else if (f.reason == "late") {
			note = text_of(ui_keys::HISTORY_KADI_LATE, {f.fine});
		} else {
			note = text_of(ui_keys::HISTORY_PENALTY, {f.fine});
		}
		Label* label = note_label(note, colors::RED, row);
		const qreal room = width - left - pill->size().width() - ROW_SEPARATION - ROW_PADDING;
		// In a narrow row the pill can use up all the room, so the width is held at zero or more.
		const qreal note_w = std::max(0.0, std::min(label->size().width(), room));
		label->set_size(QSizeF(note_w, label->size().height()));
		label->set_elide(true);
		label->setPos(width - ROW_PADDING - note_w, (height - label->size().height()) / 2);
	}
	return row;
}

// Adds up all of the sheet's height except the list. _fit walks the same gaps when it places the
// button, so a change to the spacing has to be made in both.
qreal HistoryPanel::_chrome() const {
	qreal chrome = _scroll->pos().y() + COLUMN_GAP + MARGIN_BOTTOM;
	if (_more->isVisible()) {
		chrome += _more->size().height() + COLUMN_GAP;
	}
	return chrome;
}

bool HistoryPanel::_on_screen() const { return scene() != nullptr && isVisible(); }

void HistoryPanel::_fit() {
	const qreal chrome = _chrome();
	// The list gets what the height limit leaves after the fixed parts, but at least MIN_ROOM, so
	// in a very low window the sheet may pass the limit. A shorter list keeps its own height, and
	// a longer one scrolls.
	const qreal room = std::max(MIN_ROOM, _window.height() * MAX_HEIGHT_RATIO - chrome);
	const qreal list_h = std::min(_scroll->content()->size().height(), room);
	_scroll->set_size(QSizeF(_inner_width(), list_h));
	qreal y = _scroll->pos().y() + list_h + COLUMN_GAP;
	if (_more->isVisible()) {
		_more->setPos(MARGIN_SIDE, y);
		y += _more->size().height() + COLUMN_GAP;
	}
	const qreal sheet_h = chrome + list_h;
	_sheet->set_size(QSizeF(_window.width(), sheet_h));
	// Placed from the bottom up, so a sheet that grows with more rows extends upward.
	_sheet->setPos(0, _window.height() - sheet_h);
}

}  // namespace kadi
