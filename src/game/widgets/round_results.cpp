/*
 * Builds the sheet shown at the end of a round, fills it with ranked rows and plays the entrance
 * and knockouts. The fixed parts are made once in _build; show_results then sets the texts, frees
 * the old rows, sorts the seats, adds a row for each and awaits _enter and _knockouts in turn.
 * _lay_out places the title from the top and the buttons, banner and note from the bottom, and
 * gives the scroll area what is left. _rows holds the display order and _row_for finds a row by
 * seat, so both must change together when rows are added or freed. After a wait the coroutines
 * test their own copy of _life before they touch the sheet, because it may have been destroyed
 * meanwhile.
 */
#include "game/widgets/round_results.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>

#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "game/views/tint_effect.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr double PANEL_RADIUS = 18.0;
constexpr double PADDING = 16.0;
constexpr double COLUMN_GAP = 8.0;
constexpr double ROW_GAP = 8.0;
constexpr double ROW_PADDING = 8.0;
constexpr double ROW_RADIUS = 12.0;
constexpr double ROW_PART_GAP = 10.0;
constexpr double WINNER_BORDER = 2.0;
constexpr double WINNER_GLOW = 10.0;
constexpr double DISC_BORDER = 2.0;
constexpr int DISC_FONT = 18;
constexpr double NAMES_MIN_WIDTH = 76.0;
constexpr double NAMES_MAX_WIDTH = 150.0;
constexpr int NAME_SIZE = 14;
constexpr int POINTS_SIZE = 17;
constexpr int TOTAL_SIZE = 11;
constexpr double BAR_WIDTH = 76.0;
constexpr double BAR_HEIGHT = 6.0;
constexpr double BAR_GAP = 3.0;
// Share of the match line at which the bar turns from green to gold. With a line of 100, a total
// of 74 is green, 75 is gold and 100 is red.
constexpr double BAR_GOLD_SHARE = 0.75;
constexpr double OUT_MARK_MIN_WIDTH = 86.0;
constexpr int OUT_MARK_SIZE = 13;
constexpr double OUT_MARK_RADIUS = 10.0;
// Least width offered to a card, however many cards the hand holds.
constexpr double MIN_CARD_ROOM = 18.0;
constexpr int TITLE_SIZE = 34;
constexpr int TITLE_MIN_SIZE = 16;
constexpr int SUBTITLE_SIZE = 14;
constexpr int NOTE_SIZE = 13;
constexpr double BANNER_RADIUS = 14.0;
constexpr double BANNER_BORDER = 2.0;
constexpr double BANNER_PADDING = 8.0;
constexpr int BANNER_FIRST_SIZE = 19;
constexpr int BANNER_SECOND_SIZE = 13;
constexpr double BANNER_FADE = 0.16;
constexpr double BUTTON_RADIUS = 18.0;
constexpr double BUTTON_GAP = 12.0;
constexpr double BUTTON_ROW_EXTRA = 8.0;
constexpr int PRIMARY_SIZE = 22;
constexpr int SECONDARY_SIZE = 19;
constexpr int HOME_ICON_WIDTH = 24;
constexpr int HOME_SIZE = 21;
constexpr double PANEL_GROW_FROM = 0.94;
constexpr double PANEL_GROW_SECONDS = 0.26;
constexpr double PANEL_FADE_SECONDS = 0.18;
constexpr double ROW_SLIDE = 24.0;
constexpr int STAMP_SIZE = 18;
constexpr double STAMP_RADIUS = 8.0;
constexpr double STAMP_ANGLE = -0.14;
constexpr double STAMP_FROM = 2.2;
constexpr double STAMP_SLAM = 0.16;
constexpr double STAMP_FADE = 0.1;
// Offsets from the row's resting x. The last is 0 so that the shake ends at rest, and the shake
// time is divided by 4 to match the four entries, 0.07 s for each; change the two together.
constexpr double SHAKE_MOVES[] = {9.0, -7.0, 4.0, 0.0};
constexpr double OUT_OPACITY = 0.85;
const QVector3D OUT_TINT{0.52f, 0.52f, 0.58f};
const QColor SCRIM_COLOR = colors::rgba(0.02, 0.02, 0.04, 0.62);
// Opaque, so the winner's glow shows around its row and not through it.
const QColor ROW_FILL = colors::lightened(colors::SHEET_PANEL, 0.06);
const QColor BAR_TRACK = colors::rgba(1, 1, 1, 0.12);
const QColor BAR_GREEN{0x2e, 0x8b, 0x57};
const QColor BANNER_FILL{0x3a, 0x14, 0x20};

QString text_of(std::string_view key, const TextArgs& args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

// The length is passed along because a string_view need not end in a null character.
QString name_of(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<int>(name.size())); }

// A seat outside the vector counts as 0, so a short points or totals list is allowed.
int value_at(const std::vector<int>& values, int seat) {
	return seat >= 0 && seat < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(seat)] : 0;
}

// The scrim takes every press and does nothing with it, so the table underneath is out of reach.
class Scrim : public ColorRect {
public:
	explicit Scrim(QGraphicsItem* parent) : ColorRect(SCRIM_COLOR, parent) { set_pointer_mode(PointerMode::STOP); }

protected:
	// Accepting the press makes the scrim the mouse grabber, so Qt offers it to no item below and
	// sends the matching release here too.
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
};

StyleBox button_box() {
	StyleBox box;
	box.set_radius(BUTTON_RADIUS);
	return box;
}

void style_primary(PushButton* button) {
	StyleBox box = button_box();
	box.fill = colors::GOLD;
	button->set_all_looks(box);
	button->set_all_text_colors(colors::INK);
	button->set_font_size(PRIMARY_SIZE);
	// Without the focus flag a click does not take the keyboard focus away from another item.
	button->setFlag(QGraphicsItem::ItemIsFocusable, false);
	button->setCursor(Qt::PointingHandCursor);
}

void style_secondary(PushButton* button) {
	StyleBox box = button_box();
	box.border_color = colors::QUIET;
	box.set_border(1);
	button->set_all_looks(box);
	button->set_all_text_colors(colors::PALE);
	button->set_font_size(SECONDARY_SIZE);
	button->setFlag(QGraphicsItem::ItemIsFocusable, false);
	button->setCursor(Qt::PointingHandCursor);
}

// The array and range tests come before the indexing, so a missing list or a short one reads as
// false for that seat.
bool flag_at(const Json& flags, int seat) {
	return flags.is_array() && seat >= 0 && seat < static_cast<int>(flags.size()) &&
	       json_bool(flags[static_cast<std::size_t>(seat)], false);
}

}  // namespace

// A row: its frame, and a body holding the disc, names and hand, which is what greys when the
// player is out; the out stamp lies over the body.
class RoundResults::Row : public Panel {
public:
	Row(int seat, const StyleBox& box, QGraphicsItem* parent) : Panel(box, parent), seat(seat) {
		set_pointer_mode(PointerMode::IGNORE);
		body = new KitItem(this);
		body->setObjectName(name_of(ROW_BODY));
	}
	int seat;
	KitItem* body = nullptr;
	// Null until _stamp runs, which also makes it the guard against a second stamp.
	KitItem* stamp = nullptr;
	// The x to which the entrance slide and the shake return; _lay_out_rows places the row here.
	qreal rest_x = 0;
};

RoundResults::RoundResults(QGraphicsItem* parent, QSizeF window) : KitItem(parent), _window(window) {
	set_pointer_mode(PointerMode::STOP);
	set_size(window);
	setZValue(OVERLAY_Z);
	_build();
}

// Coroutines still waiting hold their own shared_ptr to this flag, so they can read it after the
// sheet itself is gone.
RoundResults::~RoundResults() { *_life = false; }

// Needs _panel to exist and have its size. With the default window it is 720 - 2 * 10 - 2 * 16 =
// 668.
qreal RoundResults::_inner_width() const { return std::max(0.0, _panel->size().width() - 2 * PADDING); }

void RoundResults::_build() {
	auto* scrim = new Scrim(this);
	scrim->set_size(_window);

	StyleBox panel_box;
	panel_box.fill = colors::SHEET_PANEL;
	panel_box.border_color = colors::SHEET_BORDER;
	panel_box.set_border(1);
	panel_box.set_radius(PANEL_RADIUS);
	_panel = new Panel(panel_box, this);
	_panel->set_pointer_mode(PointerMode::STOP);
	_panel->setPos(EDGE, EDGE);
	// The gesture bar is taken off the height alone. The default 720 by 1100 window gives a panel
	// of 700 by 1058, and a tiny window gives 0 rather than a negative size.
	_panel->set_size(QSizeF(std::max(0.0, _window.width() - 2 * EDGE),
	                        std::max(0.0, _window.height() - 2 * EDGE - GESTURE_BAR)));
	const qreal inner_w = _inner_width();

	_title = new Label(QString(), TITLE_SIZE, colors::GOLD, _panel);
	_title->set_alignment(Qt::AlignCenter);
	_title->set_elide(true);
	_subtitle = new Label(QString(), SUBTITLE_SIZE, colors::PALE, _panel);
	_subtitle->set_alignment(Qt::AlignCenter);
	_subtitle->set_elide(true);
	// The subtitle, note and banner start hidden, and _lay_out gives a hidden one no room.
	_subtitle->hide();

	_scroll = new ScrollArea(_panel);

	_note = new Label(QString(), NOTE_SIZE, colors::QUIET, _panel);
	_note->set_alignment(Qt::AlignHCenter | Qt::AlignTop);
	_note->set_word_wrap(true);
	_note->hide();

	StyleBox banner_box;
	banner_box.fill = BANNER_FILL;
	banner_box.border_color = KO_RED;
	banner_box.set_border(BANNER_BORDER);
	banner_box.set_radius(BANNER_RADIUS);
	_banner = new Panel(banner_box, _panel);
	_banner_first = new Label(QString(), BANNER_FIRST_SIZE, Qt::white, _banner);
	_banner_first->set_alignment(Qt::AlignCenter);
	_banner_first->set_elide(true);
	_banner_second = new Label(QString(), BANNER_SECOND_SIZE, colors::PALE, _banner);
	_banner_second->set_alignment(Qt::AlignCenter);
	_banner_second->set_elide(true);
	_banner->hide();

	_log = new PushButton(text_of(ui_keys::ROUND_LOG), _panel);
	style_secondary(_log);
	_log->set_minimum_size(QSizeF(inner_w, LOG_BUTTON_HEIGHT));
	connect(_log, &PushButton::clicked, this, &RoundResults::log_requested);

	_button_row = new KitItem(_panel);
	// The size must be set before _set_again_label, which works out the button's width from it.
	_button_row->set_size(QSizeF(inner_w, MAIN_BUTTON_HEIGHT + BUTTON_ROW_EXTRA));
	_set_again_label(text_of(ui_keys::PLAY_AGAIN));

	StyleBox home_box = button_box();
	home_box.border_color = colors::QUIET;
	home_box.set_border(1);
	// The callback holds a QPointer, so a tap delivered after the sheet is destroyed does nothing.
	QPointer<RoundResults> self(this);
	_home = UIIcons::labeled_pill(UIIcons::texture(UIIcons::HOME), colors::PALE, HOME_ICON_WIDTH,
	                              text_of(ui_keys::HOME), HOME_SIZE, colors::PALE, home_box,
	                              [self] {
		                              if (!self.isNull()) {
			                              emit self->home();
		                              }
	                              },
	                              _button_row);
	// Two equal halves with the gap between them: an inner width of 668 gives 328 each, with the
	// home button at x 340.
	const qreal half = std::max(0.0, (inner_w - BUTTON_GAP) / 2);
	_home->set_minimum_size(QSizeF(half, MAIN_BUTTON_HEIGHT));
	_home->lay_out();
	_home->setPos(half + BUTTON_GAP, BUTTON_ROW_EXTRA / 2);

	_lay_out();
}

// The button is replaced, not relabelled, so a pointer taken earlier from again_button() goes
// stale after this call. The click has to be connected again for the new button.
void RoundResults::_set_again_label(const QString& text) {
	// A new primary button in the same place, of the same least height.
	if (_again != nullptr) {
		// Hidden at once because deleteLater frees it only when control is back in the event loop,
		// and until then both would show in the same place.
		_again->hide();
		_again->deleteLater();
	}
	_again = new PushButton(text, _button_row);
	style_primary(_again);
	const qreal half = std::max(0.0, (_button_row->size().width() - BUTTON_GAP) / 2);
	_again->set_minimum_size(QSizeF(half, MAIN_BUTTON_HEIGHT));
	_again->setPos(0, BUTTON_ROW_EXTRA / 2);
	connect(_again, &PushButton::clicked, this, &RoundResults::play_again);
}

// Must run again whenever the subtitle, note or banner is shown or hidden, since their visibility
// decides how much height the rows get.
void RoundResults::_lay_out() {
	const qreal inner_w = _inner_width();
	qreal top = PADDING;
	// A long title gives up size before it is cut.
	_title->set_font_size(TITLE_SIZE);
	while (_title->font_size() > TITLE_MIN_SIZE && _title->content_size().width() > inner_w) {
		_title->set_font_size(_title->font_size() - 1);
	}
	_title->set_size(QSizeF(inner_w, _title->content_size().height()));
	_title->setPos(PADDING, top);
	top += _title->size().height() + COLUMN_GAP;
	if (_subtitle->isVisible()) {
		_subtitle->set_size(QSizeF(inner_w, _subtitle->content_size().height()));
		_subtitle->setPos(PADDING, top);
		top += _subtitle->size().height() + COLUMN_GAP;
	}

	// From the bottom up: the button row, the log button, the banner, the note.
	qreal bottom = _panel->size().height() - PADDING;
	// With a panel 1058 high the content ends at 1042, so the 96 high button row starts at 946. A
	// log button 60 high then starts at 878, and without banner or note the rows end at 870.
	bottom -= _button_row->size().height();
	_button_row->setPos(PADDING, bottom);
	bottom -= COLUMN_GAP + _log->size().height();
	_log->setPos(PADDING, bottom);
	if (_banner->isVisible()) {
		const qreal first_h = _banner_first->content_size().height();
		const qreal second_h = _banner_second->content_size().height();
		const qreal label_w = std::max(0.0, inner_w - 2 * BANNER_PADDING);
		_banner_first->set_size(QSizeF(label_w, first_h));
		_banner_first->setPos(BANNER_PADDING, BANNER_PADDING);
		_banner_second->set_size(QSizeF(label_w, second_h));
		_banner_second->setPos(BANNER_PADDING, BANNER_PADDING + first_h + 2);
		_banner->set_size(QSizeF(inner_w, first_h + second_h + 2 + 2 * BANNER_PADDING));
		bottom -= COLUMN_GAP + _banner->size().height();
		_banner->setPos(PADDING, bottom);
	}
	if (_note->isVisible()) {
		// The note wraps, so its height is measured for the inner width before it can be placed
		// above what is already there.
		_note->set_size(_note->content_size(inner_w));
		bottom -= COLUMN_GAP + _note->size().height();
		_note->setPos(PADDING, bottom);
	}
	_scroll->setPos(PADDING, top);
	_scroll->set_size(QSizeF(inner_w, std::max(0.0, bottom - COLUMN_GAP - top)));
	_lay_out_rows();
}

// Takes the order from _rows and the heights from the rows themselves, so it can be called alone
// after a reorder. Three rows of 100 with gaps of 8 total 316; in an area 400 high the first
// starts at 42.
void RoundResults::_lay_out_rows() {
	qreal total = 0;
	for (std::size_t i = 0; i < _rows.size(); ++i) {
		total += _rows[i]->size().height() + (i > 0 ? ROW_GAP : 0);
	}
	// Centred vertically when they do not fill the area.
	qreal y = std::max(0.0, (_scroll->size().height() - total) / 2);
	for (Row* row : _rows) {
		row->setPos(row->rest_x, y);
		y += row->size().height() + ROW_GAP;
	}
	// The content is at least as high as the area, so the centred rows lie within it; a larger
	// total makes it scroll.
	_scroll->set_content_size(QSizeF(_inner_width(), std::max(total, _scroll->size().height())));
}

std::vector<Panel*> RoundResults::rows() const { return {_rows.begin(), _rows.end()}; }

Panel* RoundResults::row_of(int seat) const {
	const auto it = _row_for.find(seat);
	return it == _row_for.end() ? nullptr : it->second;
}

// False once the sheet is hidden or taken out of its scene, which makes the running sequences stop
// at their next check.
bool RoundResults::_on_screen() const { return scene() != nullptr && isVisible(); }

// Measures the names column first, because its width decides where the hand starts, then the hand,
// and sets the row's height from the tallest part. _threshold must already hold this round's
// value. The row gets its place later, from _lay_out_rows.
RoundResults::Row* RoundResults::_add_row(int seat, const std::string& name, const std::vector<std::string>& hand,
                                          int points, int total, bool is_winner, bool already_out) {
	const qreal width = _inner_width();
	StyleBox box;
	box.fill = ROW_FILL;
	box.set_radius(ROW_RADIUS);
	if (is_winner) {
		box.border_color = colors::GOLD;
		box.set_border(WINNER_BORDER);
		box.shadow_color = colors::with_alpha(colors::GOLD, 0.35);
		box.shadow_size = WINNER_GLOW;
	}
	auto* row = new Row(seat, box, _scroll->content());
	KitItem* body = row->body;

	// The seat disc.
	StyleBox disc_box;
	disc_box.fill = OpponentView::color_for_seat(seat);
	disc_box.border_color = is_winner ? colors::GOLD : colors::QUIET;
	disc_box.set_border(DISC_BORDER);
	disc_box.set_radius(AVATAR_SIZE / 2);
	auto* disc = new Panel(disc_box, body);
	disc->set_size(QSizeF(AVATAR_SIZE, AVATAR_SIZE));
	const QString qname = QString::fromStdString(name);
	auto* initial = new Label(qname.isEmpty() ? QString() : qname.left(1).toUpper(), DISC_FONT, colors::INK, disc);
	initial->set_alignment(Qt::AlignCenter);
	initial->set_size(disc->size());

	// The names column.
	auto* names = new KitItem(body);
	auto* name_label = new Label(qname, NAME_SIZE, is_winner ? colors::GOLD : colors::PALE, names);
	name_label->setObjectName(name_of(ROW_NAME));
	name_label->set_elide(true);
	auto* points_label = new Label(QStringLiteral("+%1").arg(points), POINTS_SIZE, Qt::white, names);
	points_label->setObjectName(name_of(ROW_POINTS));
	points_label->fit_to_content();
	Label* total_label = nullptr;
	Panel* bar = nullptr;
	// The total has three forms: against the match line with a bar; alone, when it differs from
	// the round's points; or left out. In a first round worth 12 the total is also 12, so without
	// a match line nothing is added.
	if (_threshold > 0) {
		const bool reached = total >= _threshold;
		total_label = new Label(text_of(ui_keys::RESULTS_OF_LINE, {total, _threshold}), TOTAL_SIZE,
		                        reached ? KO_RED : colors::QUIET, names);
		StyleBox track;
		track.fill = BAR_TRACK;
		track.set_radius(BAR_HEIGHT / 2);
		bar = new Panel(track, names);
		bar->setObjectName(name_of(ROW_BAR));
		bar->set_size(QSizeF(BAR_WIDTH, BAR_HEIGHT));
		// The cast keeps the division from being done in integers, where 60 / 100 would be 0. The
		// clamp keeps the fill inside the track for a negative total or one past the line.
		const double share = std::clamp(static_cast<double>(total) / _threshold, 0.0, 1.0);
		StyleBox fill;
		fill.fill = reached ? KO_RED : (share >= BAR_GOLD_SHARE ? colors::GOLD : BAR_GREEN);
		fill.set_radius(BAR_HEIGHT / 2);
		auto* filled = new Panel(fill, bar);
		filled->setObjectName(name_of(ROW_BAR_FILL));
		filled->set_size(QSizeF(BAR_WIDTH * share, BAR_HEIGHT));
		if (share <= 0) {
			filled->hide();
		}
	} else if (total != points) {
		total_label = new Label(text_of(ui_keys::RESULTS_TOTAL, {total}), TOTAL_SIZE, colors::QUIET, names);
	}
	// The name is the part that gives way: one 200 wide is held to 150 and elided, while wider
	// points or a wider total still stretch the column. The minimum equals BAR_WIDTH, so the bar
	// always fits.
	qreal names_w = std::max({NAMES_MIN_WIDTH, points_label->size().width(),
	                          std::min(NAMES_MAX_WIDTH, name_label->content_size().width())});
	if (total_label != nullptr) {
		total_label->setObjectName(name_of(ROW_TOTAL));
		total_label->fit_to_content();
		names_w = std::max(names_w, total_label->size().width());
	}
	qreal y = 0;
	name_label->set_size(QSizeF(names_w, name_label->content_size().height()));
	name_label->setPos(0, y);
	y += name_label->size().height();
	points_label->setPos(0, y);
	y += points_label->size().height();
	if (total_label != nullptr) {
		total_label->setPos(0, y);
		y += total_label->size().height();
	}
	if (bar != nullptr) {
		y += BAR_GAP;
		bar->setPos(0, y);
		y += BAR_HEIGHT;
	}
	names->set_size(QSizeF(names_w, y));

	// The ending hand.
	const int n = static_cast<int>(hand.size());
	// Up to ten cards overlap loosely, more are packed. The span is the fan's width in card
	// widths: 5 cards give 1 + 4 * 0.4 = 2.6, so the default window offers each (720 * 0.7 - 158)
	// / 2.6, about 133. With 11 cards the span is 3.6 and the offer about 96.
	const double ratio = n <= FAN_LOOSE_MAX ? FAN_STEP_RATIO : FAN_PACKED_RATIO;
	const double span = 1 + (std::max(n, 1) - 1) * ratio;
	const double room = std::max(MIN_CARD_ROOM, (_window.width() * FAN_WIDTH_SHARE - ROW_FURNITURE) / span);
	const QSizeF card(CardView::mini_size(CARD_SHARE, room));
	const qreal hand_left = ROW_PADDING + AVATAR_SIZE + ROW_PART_GAP + names_w + ROW_PART_GAP;
	KitItem* hand_item = nullptr;
	// An empty hand gets the went-out mark. Its box is as high as a card, so the row does not
	// shrink for want of a fan.
	if (n == 0) {
		auto* mark_box = new KitItem(body);
		mark_box->setObjectName(name_of(ROW_WENT_OUT));
		StyleBox pill_box;
		pill_box.fill = colors::GOLD;
		pill_box.set_radius(OUT_MARK_RADIUS);
		auto* pill = new Panel(pill_box, mark_box);
		auto* label = new Label(text_of(ui_keys::RESULTS_OUT), OUT_MARK_SIZE, colors::INK, pill);
		label->fit_to_content();
		pill->set_size(label->size() + QSizeF(20, 8));
		label->setPos(10, 4);
		mark_box->set_size(QSizeF(std::max(OUT_MARK_MIN_WIDTH, pill->size().width()), card.height()));
		pill->setPos((mark_box->size().width() - pill->size().width()) / 2,
		             (mark_box->size().height() - pill->size().height()) / 2);
		hand_item = mark_box;
	} else {
		auto* fan = new KitItem(body);
		fan->setObjectName(name_of(ROW_FAN));
		qreal step = card.width() * ratio;
		// A hand so long that even the smallest cards at the packed step would run past the row
		// closes up further, so every card stays on the sheet.
		const qreal fan_room = width - hand_left - ROW_PADDING;
		// The test for more than one card also keeps the division from being by zero. With 516 of
		// room and 126 cards 16 wide, the packed step of 4.16 would need 536, so the step becomes
		// 500 / 125 = 4 and the last card ends at the edge.
		if (n > 1 && card.width() + (n - 1) * step > fan_room) {
			step = std::max(1.0, (fan_room - card.width()) / (n - 1));
		}
		for (int i = 0; i < n; ++i) {
			const std::string& code = hand[static_cast<std::size_t>(i)];
			// A card not known by its face (another seat's, at a joined table) shows its back.
			auto* view = code.empty() ? CardView::face_down(card, fan)
			                          : new CardView(QString::fromStdString(code), card, true, Qt::transparent, fan);
			view->set_disabled(true);
			view->set_pointer_mode(PointerMode::IGNORE);
			view->setPos(i * step, 0);
			// Later cards lie over earlier ones, leaving the left strip of each covered card in
			// view.
			view->setZValue(i);
		}
		fan->set_size(QSizeF(card.width() + (n - 1) * step, card.height()));
		hand_item = fan;
	}

	const qreal content_h = std::max({AVATAR_SIZE, names->size().height(), hand_item->size().height()});
	const qreal height = content_h + 2 * ROW_PADDING;
	row->set_size(QSizeF(width, height));
	body->set_size(row->size());
	disc->setPos(ROW_PADDING, (height - AVATAR_SIZE) / 2);
	names->setPos(ROW_PADDING + AVATAR_SIZE + ROW_PART_GAP, (height - names->size().height()) / 2);
	hand_item->setPos(hand_left, (height - hand_item->size().height()) / 2);

	// Players out before this round get the final look straight away. The stamp is centred by the
	// row's size, so this has to follow set_size.
	if (already_out) {
		TintEffect::of(body)->set_tint(OUT_TINT);
		body->setOpacity(OUT_OPACITY);
		_stamp(row);
	}
	_rows.push_back(row);
	_row_for[seat] = row;
	return row;
}

// Used both for players already out and at the end of a shake. The stamp is a child of the row,
// not of the body, so the body's tint and opacity leave it bright.
void RoundResults::_stamp(Row* row) {
	if (row->stamp != nullptr) {
		return;
	}
	StyleBox box;
	box.fill = KO_RED;
	box.set_radius(STAMP_RADIUS);
	auto* stamp = new Panel(box, row);
	stamp->setObjectName(name_of(ROW_STAMP));
	auto* label = new Label(text_of(ui_keys::RESULTS_ELIMINATED), STAMP_SIZE, Qt::white, stamp);
	label->fit_to_content();
	stamp->set_size(label->size() + QSizeF(24, 8));
	label->setPos(12, 4);
	stamp->setPos((row->size().width() - stamp->size().width()) / 2, (row->size().height() - stamp->size().height()) / 2);
	// The pivot depends on the size set above; the tilt and the slam both turn on it.
	stamp->set_pivot_to_centre();
	stamp->set_angle(STAMP_ANGLE);
	stamp->setZValue(1);
	row->stamp = stamp;
	// Without motion the stamp is already complete here, at full size and opacity.
	if (!motion::is_on()) {
		return;
	}
	// The slam: from large to its size while it fades in.
	auto* group = new QParallelAnimationGroup(stamp);
	group->addAnimation(motion::tween(stamp, "scale_xy", QPointF(1, 1), STAMP_SLAM, QEasingCurve::OutBack,
	                                  QPointF(STAMP_FROM, STAMP_FROM)));
	group->addAnimation(motion::tween(stamp, "opacity", 1.0, STAMP_FADE, QEasingCurve::Linear, 0.0));
	// The start values are also set directly, so the stamp is not seen at its final size before
	// the animation's first step.
	stamp->set_scale_xy(QPointF(STAMP_FROM, STAMP_FROM));
	stamp->setOpacity(0.0);
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The arguments are taken by value so that they live in the coroutine's frame and remain valid
// across the waits. Everything up to the first wait fills the sheet; the rest is animation.
QCoro::Task<> RoundResults::show_results(std::vector<std::string> names, std::vector<std::vector<std::string>> hands,
                                         std::vector<int> round_points, std::vector<int> totals, int winner,
                                         std::string title, std::string subtitle, Json knockout) {
	_title->set_text(QString::fromStdString(title));
	_subtitle->set_text(QString::fromStdString(subtitle));
	_subtitle->setVisible(!subtitle.empty());
	// Deleting a row takes its child items and animations with it and clears any QPointer to it,
	// which is how an earlier knockout sequence notices that its row has gone.
	for (Row* row : _rows) {
		delete row;
	}
	_rows.clear();
	_row_for.clear();
	_names = names;

	// Done before any member is read, so a null or an array counts as no knockout details.
	if (!knockout.is_object()) {
		knockout = Json::object();
	}
	const Json& eliminated = member(knockout, "eliminated");
	// A negative line becomes 0, which means no match line.
	_threshold = std::max(0, json_int32(member(knockout, "threshold"), 0));
	Json out = member(knockout, "out").is_array() ? member(knockout, "out") : Json::array();
	if (_threshold > 0) {
		_note->set_text(text_of(ui_keys::SCORING_EXPLAINED, {_threshold}));
		_note->show();
	} else {
		_note->hide();
	}
	_banner->hide();
	// Without a text here the button keeps the one it has.
	if (const Json& again = member(knockout, "again"); again.is_string()) {
		_set_again_label(QString::fromStdString(again.get<std::string>()));
	}
	// Entries with a seat outside the names are passed over here, though _knockouts still shows a
	// banner for them.
	std::vector<bool> going_out(names.size(), false);
	for (const Json& entry : out) {
		const int seat = json_int32(member(entry, "player"), -1);
		if (seat >= 0 && seat < static_cast<int>(going_out.size())) {
			going_out[static_cast<std::size_t>(seat)] = true;
		}
	}
	// Gives the scroll area its size while there are no rows; they are placed by _lay_out_rows
	// after they have been added.
	_lay_out();

	// Standing order: players already out last, then the round's winner, then the lower total,
	// then the lower seat.
	const int count = static_cast<int>(names.size());
	std::vector<int> order(static_cast<std::size_t>(count));
	for (int i = 0; i < count; ++i) {
		order[static_cast<std::size_t>(i)] = i;
	}
	// The eliminated flags include those going out now, so these are taken off again. With flags
	// true, false, true and seat 2 in "out", seat 0 starts greyed while seat 2 is ranked as still
	// playing until its knockout.
	auto already_out = [&](int seat) { return flag_at(eliminated, seat) && !going_out[static_cast<std::size_t>(seat)]; };
	// With totals 30, 10, 50, seat 2 the winner and seat 1 already out, the order is 2, 0, 1: the
	// winner leads despite the highest total, and seat 1 comes last despite the lowest.
	std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
		if (already_out(a) != already_out(b)) {
			return !already_out(a);
		}
		if ((a == winner) != (b == winner)) {
			return a == winner;
		}
		if (value_at(totals, a) != value_at(totals, b)) {
			return value_at(totals, a) < value_at(totals, b);
		}
		return a < b;
	});
	static const std::vector<std::string> NO_HAND;
	for (const int seat : order) {
		const std::vector<std::string>& hand =
		    seat < static_cast<int>(hands.size()) ? hands[static_cast<std::size_t>(seat)] : NO_HAND;
		_add_row(seat, names[static_cast<std::size_t>(seat)], hand, value_at(round_points, seat),
		         value_at(totals, seat), seat == winner, already_out(seat));
	}
	_lay_out_rows();

	const std::shared_ptr<bool> life = _life;
	co_await _enter();
	// The flag is tested first, since _on_screen reads the sheet and must not run once it is
	// destroyed. The other checks after a wait keep the same order.
	if (!*life || !_on_screen()) {
		co_return;
	}
	if (!out.empty()) {
		co_await _knockouts(std::move(out));
	}
}

QCoro::Task<> RoundResults::_enter() {
	const std::shared_ptr<bool> life = _life;
	// Without motion the rows stay where _lay_out_rows put them, fully visible, and nothing is
	// awaited.
	if (!motion::is_on()) {
		co_return;
	}
	// Hidden and shifted before the wait for a frame, so the rows are not seen at rest before they
	// slide in.
	for (Row* row : _rows) {
		row->setOpacity(0.0);
		row->setX(row->rest_x - ROW_SLIDE);
	}
	co_await motion::next_frame();
	if (!*life || !_on_screen()) {
		co_return;
	}
	Panel* panel = _panel;
	panel->set_pivot_to_centre();
	auto* grow = new QParallelAnimationGroup(this);
	grow->addAnimation(motion::tween(panel, "scale_xy", QPointF(1, 1), PANEL_GROW_SECONDS, QEasingCurve::OutBack,
	                                 QPointF(PANEL_GROW_FROM, PANEL_GROW_FROM)));
	grow->addAnimation(motion::tween(panel, "opacity", 1.0, PANEL_FADE_SECONDS, QEasingCurve::Linear, motion::INPUT_FADE_FROM));
	grow->start(QAbstractAnimation::DeleteWhenStopped);

	// The rows one after another from the top; each step lasts the longer of the stagger and the pop.
	const double step = std::max(ROW_STAGGER, ROW_POP);
	const std::vector<Row*> rows = _rows;
	for (Row* raw : rows) {
		QPointer<Row> row(raw);
		if (row.isNull()) {
			continue;
		}
		auto* pop = new QParallelAnimationGroup(row.data());
		pop->addAnimation(motion::tween(row.data(), "opacity", 1.0, ROW_POP, QEasingCurve::OutBack));
		pop->addAnimation(motion::tween(row.data(), "x", row->rest_x, ROW_POP, QEasingCurve::OutBack));
		pop->start(QAbstractAnimation::DeleteWhenStopped);
		co_await motion::after(motion::scaled_ms(step));
		if (!*life || !_on_screen()) {
			co_return;
		}
	}
}

// Owns its copy of the list, because the references to the entries are used across waits. Entries
// play one at a time, in list order.
QCoro::Task<> RoundResults::_knockouts(Json out) {
	const std::shared_ptr<bool> life = _life;
	co_await motion::after(motion::scaled_ms(KO_HOLD));
	if (!*life || !_on_screen()) {
		co_return;
	}
	for (const Json& entry : out) {
		const int seat = json_int32(member(entry, "player"), -1);
		const Json& label = member(entry, "label");
		QString first;
		// A ready label wins; an empty one or one that is not a string falls back to a line made
		// from the player's name, which is empty for an unknown seat.
		if (label.is_string() && !label.get<std::string>().empty()) {
			first = QString::fromStdString(label.get<std::string>());
		} else {
			const std::string name = seat >= 0 && seat < static_cast<int>(_names.size())
			                             ? _names[static_cast<std::size_t>(seat)]
			                             : std::string();
			first = text_of(ui_keys::KNOCKED_OUT, {name});
		}
		_banner_first->set_text(first);
		_banner_second->set_text(text_of(ui_keys::REMAIN, {json_int32(member(entry, "remaining"), 0)}));
		const bool was_shown = _banner->isVisible();
		_banner->show();
		// The first banner takes height from the rows, so the sheet is laid out anew, after show()
		// because _lay_out asks whether it is visible. For later entries the texts change in
		// place.
		if (!was_shown) {
			_lay_out();
			if (motion::is_on()) {
				motion::tween(_banner, "opacity", 1.0, BANNER_FADE, QEasingCurve::Linear, 0.0)
				    ->start(QAbstractAnimation::DeleteWhenStopped);
			}
		}

		const auto found = _row_for.find(seat);
		QPointer<Row> row(found == _row_for.end() ? nullptr : found->second);
		if (row.isNull()) {
			// With no row to shake, the banner still stays up for the length of a drain before the
			// next entry.
			co_await motion::after(motion::scaled_ms(KO_DRAIN));
		} else {
			// A quarter of the shake for each move.
			if (motion::is_on()) {
				auto* shake = new QSequentialAnimationGroup(row.data());
				for (const double dx : SHAKE_MOVES) {
					shake->addAnimation(motion::tween(row.data(), "x", row->rest_x + dx, KO_SHAKE / 4));
				}
				shake->start(QAbstractAnimation::DeleteWhenStopped);
				co_await motion::ended(shake);
			}
			// A row freed during the shake ends the whole sequence, not just this entry.
			if (!*life || !_on_screen() || row.isNull()) {
				co_return;
			}
			// Puts the row exactly at rest whether or not a shake was played.
			row->setX(row->rest_x);
			_stamp(row.data());
			TintEffect* tint = TintEffect::of(row->body);
			if (motion::is_on()) {
				auto* drain = new QParallelAnimationGroup(row.data());
				drain->addAnimation(motion::tween(tint, "tint", OUT_TINT, KO_DRAIN));
				drain->addAnimation(motion::tween(row->body, "opacity", OUT_OPACITY, KO_DRAIN));
				drain->start(QAbstractAnimation::DeleteWhenStopped);
				co_await motion::ended(drain);
			} else {
				// Without motion the pause remains, so several knockouts still follow one another
				// at a readable pace.
				co_await motion::after(motion::scaled_ms(KO_DRAIN));
			}
			if (!*life || !_on_screen()) {
				co_return;
			}
			// The final tint and opacity are set outright, so the row ends the same with motion on
			// or off. The effect is looked up again after the wait, not reused.
			if (!row.isNull()) {
				if (TintEffect* now = TintEffect::of(row->body)) {
					now->set_tint(OUT_TINT);
				}
				row->body->setOpacity(OUT_OPACITY);
				auto& rows = _rows;
				const auto at = std::find(rows.begin(), rows.end(), row.data());
				// The row drops to the bottom, below those already out. From W, A, B, X with A and
				// then B knocked out, the order becomes W, B, X, A and then W, X, A, B. _row_for
				// needs no change, as it maps seats and not places.
				if (at != rows.end()) {
					rows.erase(at);
					rows.push_back(row.data());
					_lay_out_rows();
				}
			}
		}
		if (!*life || !_on_screen()) {
			co_return;
		}
	}
}

}  // namespace kadi
