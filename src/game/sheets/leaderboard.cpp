/*
 * Shows the ranking as a full-window overlay, with the first three records on a podium and the
 * rest as cards in a scrolling list. The fixed items are built once; refresh then draws the local
 * rows at once and replaces them if the server sends different ones. Each drawing goes through
 * _draw_board, which frees the old steps and cards, makes new ones and ends in _lay_out. _shown
 * and _remote remember what is on screen, so that _enter can draw it again at another size without
 * a new request.
 */
#include "game/sheets/leaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QGraphicsScene>

#include "game/sheets/sheet_text.h"
#include "game/sheets/sheets_keys.h"
#include "game/ui/colors.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/opponent_view.h"
#include "locale/strings.h"
#include "meta/records.h"
#include "online/account.h"
#include "online/backend.h"

namespace kadi {

namespace {

namespace keys = sheets_keys;

const QColor BACKGROUND = colors::rgba(0.09, 0.1, 0.16);
constexpr double KNOCKOUT_LIGHTEN = 0.2;
constexpr double OTHER_PIP_DARKEN = 0.2;

using sheet_text::text_of;
using sheet_text::name_of;
using sheet_text::whole_number;

QString record_name(const Json& record) { return QString::fromStdString(json_string(member(record, keys::ROW_NAME))); }

// The label belongs to parent from the start, so callers need not delete it.
Label* fitted(const QString& text, int size, const QColor& tint, QGraphicsItem* parent) {
	auto* label = new Label(text, size, tint, parent);
	label->fit_to_content();
	return label;
}

// The first character of the name in upper case ("" for no name).
QString initial_of(const QString& name) {
	if (name.isEmpty()) {
		return {};
	}
	// A character outside the basic plane, such as an emoji, takes two UTF-16 units, and cutting
	// after one would leave half of it. A lone high surrogate as the whole name still takes length
	// 1.
	const int length = name[0].isHighSurrogate() && name.size() > 1 ? 2 : 1;
	return name.left(length).toUpper();
}

}  // namespace

// The order matters: _draw_board reads the size and fills the items made by _build, and refresh
// calls it before its first wait. The local rows are therefore in place when the constructor
// returns.
Leaderboard::Leaderboard(const QString& you, QSizeF window) : KitItem(nullptr), _you(you) {
	setZValue(OVERLAY_Z);
	// Nothing beneath the board receives presses.
	set_pointer_mode(PointerMode::STOP);
	set_size(window);
	_build();
	connect(this, &KitItem::scene_entered, this, &Leaderboard::_enter);
	refresh();
}

Leaderboard::~Leaderboard() = default;

// A parent wins over a scene when both are given. Either one takes ownership of the board; with
// neither, it stays with the caller.
Leaderboard* Leaderboard::open(QGraphicsItem* parent, const QString& you, QGraphicsScene* scene) {
	auto* board = new Leaderboard(you);
	if (parent != nullptr) {
		board->setParentItem(parent);
	} else if (scene != nullptr) {
		scene->addItem(board);
	}
	TabletopMotion::sheet_in(board);
	return board;
}

// Slides the board out and deletes it afterwards. Its parent or scene may destroy it during the
// slide, so the callback holds a QPointer and does nothing if the board is already gone.
void Leaderboard::dismiss(Leaderboard* board) {
	if (board == nullptr) {
		return;
	}
	QPointer<Leaderboard> held(board);
	TabletopMotion::sheet_out(board, [held] {
		if (!held.isNull()) {
			held->deleteLater();
		}
	});
}

QColor Leaderboard::colour_for(const QString& name) {
	// FNV-1a over the name's UTF-8 bytes: the same colour on every machine and run.
	std::uint32_t hash = 2166136261u;
	for (const char byte : name.toUtf8()) {
		// The cast keeps bytes above 0x7F from being sign-extended where char is signed: 0xC3
		// would otherwise become 0xFFFFFFC3 and disturb the upper bits too, giving another colour
		// on such machines.
		hash ^= static_cast<unsigned char>(byte);
		// The product is meant to wrap at 32 bits; a wider type would change the colours.
		hash *= 16777619u;
	}
	// The remainder keeps the index inside the palette. An empty name leaves the starting value of
	// the hash, which picks a valid colour as well.
	return OpponentView::AVATAR_COLORS[hash % OpponentView::AVATAR_COLORS.size()];
}

void Leaderboard::_build() {
	// The board's panel, the part its slide in and out scales.
	StyleBox ground;
	ground.fill = BACKGROUND;
	_background = new Panel(ground, this);
	_title = new Label(text_of(keys::BOARD_TITLE), TITLE_FONT, GOLD, this);
	_title->set_alignment(Qt::AlignCenter);
	_podium = new KitItem(this);
	_podium->setObjectName(name_of(keys::BOARD_PODIUM));
	_empty = new Label(text_of(keys::BOARD_EMPTY), EMPTY_FONT, QUIET, this);
	_empty->setObjectName(name_of(keys::BOARD_EMPTY_LABEL));
	_empty->set_alignment(Qt::AlignHCenter | Qt::AlignTop);
	_empty->set_word_wrap(true);
	_empty->hide();
	_scroll = new ScrollArea(this);
	_scroll->setObjectName(name_of(keys::BOARD_SCROLL));
	// The rows hang under the scroll area's content and not under the board, so that they move
	// with it.
	_rows = new KitItem(_scroll->content());
	_rows->setObjectName(name_of(keys::BOARD_ROWS));
	_source = new Label(QString(), SOURCE_FONT, QUIET, this);
	_source->setObjectName(name_of(keys::BOARD_SOURCE));
	_source->set_alignment(Qt::AlignCenter);
	_source->hide();
	_close = new PushButton(text_of(keys::BOARD_CLOSE), this);
	_close->setObjectName(name_of(keys::BOARD_CLOSE_BUTTON));
	StyleBox look;
	look.fill = GOLD;
	look.set_radius(CLOSE_RADIUS);
	_close->set_all_looks(look);
	_close->set_all_text_colors(INK);
	_close->set_font_size(CLOSE_FONT);
	_close->setFlag(ItemIsFocusable, false);
	// A press only emits closed; the board stays up until someone calls dismiss or deletes it.
	connect(_close, &PushButton::clicked, this, &Leaderboard::closed);
}

// Fits the board to its parent, or to the scene if it has none, the first time it enters a scene.
// Later entries change nothing.
void Leaderboard::_enter() {
	if (_entered) {
		return;
	}
	_entered = true;
	QSizeF area = size();
	if (QGraphicsItem* parent = parentItem()) {
		QGraphicsObject* object = parent->toGraphicsObject();
		auto* kit = object != nullptr ? qobject_cast<KitItem*>(object) : nullptr;
		// A KitItem parent is asked for its set size; any other item gives only its bounding
		// rectangle.
		area = kit != nullptr ? kit->size() : parent->boundingRect().size();
		setPos(0, 0);
	} else if (scene() != nullptr) {
		area = scene()->sceneRect().size();
		// A scene's rectangle need not start at (0, 0), so the board moves to its corner.
		setPos(scene()->sceneRect().topLeft());
	}
	// An empty area is ignored and the constructor's size kept. A changed size needs a full
	// redraw, because the cards are built for the width at that time.
	if (area != size() && !area.isEmpty()) {
		set_size(area);
		_draw_board(_shown, _remote);
	}
}

// Starts with the local rows, so the board has content during the wait and keeps it if the
// server's answer is of no use.
QCoro::Task<> Leaderboard::refresh() {
	_draw_board(Backend::local_board(), false);
	Backend& backend = Account::backend();
	if (!backend.online()) {
		co_return;
	}
	QPointer<Leaderboard> self(this);
	_refreshing = true;
	const Json board = co_await backend.get_board();
	if (self.isNull()) {
		co_return;
	}
	// Cleared before the returns below, so that a useless answer also ends the refreshing state.
	_refreshing = false;
	if (scene() == nullptr) {
		co_return;
	}
	if (!board.is_array() || board.empty()) {
		co_return;
	}
	// A failed call comes back as the local rows: they stay under the local line.
	if (board == Backend::local_board()) {
		co_return;
	}
	_draw_board(board, true);
}

void Leaderboard::_draw_board(const Json& board, bool remote) {
	free_children(_podium);
	free_children(_rows);
	// board may refer to _shown itself, as when _enter redraws. The conditional makes a copy
	// before the assignment, so this works; the code below reads _shown only.
	_shown = board.is_array() ? board : Json::array();
	_remote = remote;
	_source->set_text(text_of(remote ? keys::BOARD_GLOBAL : keys::BOARD_LOCAL));
	_source->show();
	_empty->setVisible(_shown.empty());
	if (!_shown.empty()) {
		const int count = static_cast<int>(_shown.size());
		double x = 0.0;
		// The order is left to right on screen, while index is the rank from 0. A rank without a
		// record is skipped without moving x, so two records stand side by side with no hole.
		for (const int index : PODIUM_ORDER) {
			if (index >= count) {
				continue;
			}
			KitItem* step = _podium_step(_shown[static_cast<std::size_t>(index)], index);
			step->setPos(x, 0);
			x += step->size().width() + PODIUM_GAP;
		}
		const double width = size().width() - 2 * INSET_SIDE;
		double y = 0.0;
		// Ranks 0 to 2 are on the podium. With five records this makes cards for ranks 3 and 4,
		// shown as places 4 and 5.
		for (int at = 3; at < count; ++at) {
			KitItem* card = _player_card(_shown[static_cast<std::size_t>(at)], at);
			card->set_size(QSizeF(width, card->size().height()));
			card->setPos(0, y);
			y += card->size().height() + ROWS_GAP;
		}
		// Each card adds a gap after itself, so the last one is taken off. With three records or
		// fewer y is still 0, and the maximum keeps the height from going negative.
		_rows->set_size(QSizeF(width, std::max(0.0, y - ROWS_GAP)));
		// A press or drag on a row card reaches the scroll area.
		UIScroll::let_drags_through(_rows);
	} else {
		_rows->set_size(QSizeF(size().width() - 2 * INSET_SIDE, 0));
	}
	_lay_out();
}

// Measures first and places afterwards, since the list's height depends on all the other items. It
// needs the steps' x and the height of _rows as _draw_board has set them.
void Leaderboard::_lay_out() {
	const QSizeF area = size();
	const double width = area.width() - 2 * INSET_SIDE;
	_background->set_size(area);

	// The podium's steps stand on one base line, centred as a row.
	double podium_w = 0.0;
	double podium_h = 0.0;
	for (QGraphicsItem* child : _podium->childItems()) {
		if (auto* step = qgraphicsitem_cast<KitItem*>(child)) {
			podium_w = std::max(podium_w, step->x() + step->size().width());
			podium_h = std::max(podium_h, step->size().height());
		}
	}
	for (QGraphicsItem* child : _podium->childItems()) {
		if (auto* step = qgraphicsitem_cast<KitItem*>(child)) {
			// Shorter steps are pushed down by the difference: with heights 100 and 80, the second
			// starts at 20 and both end at 100.
			step->setY(podium_h - step->size().height());
		}
	}
	_podium->set_size(QSizeF(podium_w, podium_h));
	// An empty podium is hidden, so that it takes neither height nor a gap below.
	_podium->setVisible(podium_h > 0);

	_title->set_size(QSizeF(width, _title->content_size().height()));
	_empty->set_size(QSizeF(width, _empty->content_size(width).height()));
	_source->set_size(QSizeF(width, _source->content_size().height()));
	_close->set_size(QSizeF(width, CLOSE_HEIGHT));

	// Everything but the scroll area at its own height; the list takes what is left.
	double fixed = 0.0;
	int shown = 0;
	for (KitItem* item : {static_cast<KitItem*>(_title), _podium, static_cast<KitItem*>(_empty),
	                      static_cast<KitItem*>(_source), static_cast<KitItem*>(_close)}) {
		if (item->isVisible()) {
			fixed += item->size().height();
			++shown;
		}
	}
	// With title, podium, source and close visible, shown is 4; together with the scroll area that
	// makes five items with four gaps between them.
	const double gaps = COLUMN_GAP * shown;  // one more item: the scroll area
	// In a window too low for the fixed items the list shrinks to nothing instead of getting a
	// negative height.
	const double list_h = std::max(0.0, area.height() - INSET_TOP - INSET_BOTTOM - fixed - gaps);
	_scroll->set_size(QSizeF(width, list_h));
	_scroll->set_content_size(QSizeF(width, _rows->size().height()));

	double y = INSET_TOP;
	// Skips hidden items without moving y, in step with the sum above. The order of the calls
	// below is the order on screen.
	const auto place = [&](KitItem* item, double x) {
		if (!item->isVisible()) {
			return;
		}
		item->setPos(x, y);
		y += item->size().height() + COLUMN_GAP;
	};
	place(_title, INSET_SIDE);
	place(_podium, INSET_SIDE + (width - _podium->size().width()) / 2);
	place(_empty, INSET_SIDE);
	place(_scroll, INSET_SIDE);
	place(_source, INSET_SIDE);
	place(_close, INSET_SIDE);
}

// Records are matched by name alone, so every record that bears the player's name is highlighted.
bool Leaderboard::_is_you(const Json& record) const { return record_name(record) == _you; }

// Builds one podium step from the top down: avatar, name, block. at is the rank from 0 and must be
// below 3, as it indexes the medal colours and the block heights.
KitItem* Leaderboard::_podium_step(const Json& record, int at) {
	const QColor medal = MEDALS[static_cast<std::size_t>(at)];
	auto* step = new KitItem(_podium);
	step->setObjectName(name_of(keys::BOARD_STEP));

	KitItem* avatar = _avatar(record_name(record), medal, PODIUM_AVATAR);
	avatar->setParentItem(step);
	avatar->setPos((STEP_WIDTH - PODIUM_AVATAR) / 2, 0);
	double y = PODIUM_AVATAR + STEP_GAP;

	auto* name = new Label(record_name(record), STEP_NAME_FONT, _is_you(record) ? GOLD : PALE, step);
	name->setObjectName(name_of(keys::BOARD_NAME));
	name->set_alignment(Qt::AlignCenter);
	name->set_elide(true);
	name->set_size(QSizeF(STEP_WIDTH, name->content_size().height()));
	name->setPos(0, y);
	y += name->size().height() + STEP_GAP;

	StyleBox box;
	box.fill = colors::darkened(medal, MEDAL_DARKEN);
	box.border_color = medal;
	box.set_border(BLOCK_RIM);
	// Only the top corners are rounded; the block stands flat on the base line.
	box.radius_tl = box.radius_tr = BLOCK_RADIUS;
	auto* block = new Panel(box, step);
	block->setObjectName(name_of(keys::BOARD_BLOCK));
	block->set_size(QSizeF(STEP_WIDTH, PODIUM_HEIGHT * PODIUM_SHARES[static_cast<std::size_t>(at)]));
	block->setPos(0, y);

	// The lines are gathered first because the knockout line is left out at zero, and the group is
	// centred by its total height. Two lines of 20 in a block of 100 start at 30.
	std::vector<Label*> lines;
	lines.push_back(fitted(QString::number(at + 1), STEP_PLACE_FONT, INK, block));
	lines.push_back(fitted(text_of(keys::BOARD_WINS, {whole_number(member(record, keys::ROW_ROUNDS_WON))}),
	                       STEP_WINS_FONT, INK, block));
	if (const long long knockouts = whole_number(member(record, keys::ROW_KNOCKOUTS)); knockouts > 0) {
		Label* line = fitted(text_of(keys::BOARD_KNOCKOUTS, {knockouts}), STEP_KNOCKOUTS_FONT,
		                     colors::lightened(INK, KNOCKOUT_LIGHTEN), block);
		line->setObjectName(name_of(keys::BOARD_KNOCKOUT_LINE));
		lines.push_back(line);
	}
	double lines_h = 0.0;
	for (const Label* line : lines) {
		lines_h += line->size().height();
	}
	double line_y = (block->size().height() - lines_h) / 2;
	for (Label* line : lines) {
		line->setPos((STEP_WIDTH - line->size().width()) / 2, line_y);
		line_y += line->size().height();
	}
	// The height includes the block, whose share differs by rank; _lay_out uses it to line up the
	// feet of the steps.
	step->set_size(QSizeF(STEP_WIDTH, y + block->size().height()));
	return step;
}

// Builds a card of full width whose height follows its tallest part, with the other parts centred
// against that. _draw_board decides where it goes.
KitItem* Leaderboard::_player_card(const Json& record, int at) {
	const bool you = _is_you(record);
	StyleBox box;
	box.fill = CARD_BG;
	// Every card gets the same rim, transparent for other players, so the highlight changes its
	// colour only.
	box.border_color = you ? GOLD : QColor(Qt::transparent);
	box.set_border(CARD_RIM);
	box.set_radius(CARD_RADIUS);
	auto* card = new Panel(box, _rows);
	card->setObjectName(name_of(keys::BOARD_CARD));
	const double width = size().width() - 2 * INSET_SIDE;

	Label* place = fitted(QString::number(at + 1), ROW_PLACE_FONT, QUIET, card);
	place->set_alignment(Qt::AlignCenter);
	// The minimum width lets names start at the same x for short and longer place numbers; a
	// number wider than that pushes its own row to the right.
	place->set_size(QSizeF(std::max(PLACE_MIN_WIDTH, place->size().width()), place->size().height()));
	KitItem* avatar = _avatar(record_name(record), you ? GOLD : QUIET, ROW_AVATAR);
	avatar->setParentItem(card);

	auto* name = new Label(record_name(record), ROW_NAME_FONT, you ? GOLD : PALE, card);
	name->setObjectName(name_of(keys::BOARD_NAME));
	name->set_elide(true);
	KitItem* form = _form_line(member(record, keys::ROW_FORM));
	form->setParentItem(card);

	Label* wins = fitted(text_of(keys::BOARD_WINS, {whole_number(member(record, keys::ROW_ROUNDS_WON))}),
	                     ROW_WINS_FONT, PALE, card);
	wins->set_alignment(Qt::AlignRight | Qt::AlignVCenter);
	Label* knockouts = nullptr;
	if (const long long count = whole_number(member(record, keys::ROW_KNOCKOUTS)); count > 0) {
		knockouts = fitted(text_of(keys::BOARD_KNOCKOUTS, {count}), ROW_KNOCKOUTS_FONT, OUT_RED, card);
		knockouts->setObjectName(name_of(keys::BOARD_KNOCKOUT_LINE));
		knockouts->set_alignment(Qt::AlignRight | Qt::AlignVCenter);
	}
	// Both lines get the width of the wider one, so that their right-aligned texts end at the same
	// edge.
	const double stats_w = std::max(wins->size().width(), knockouts != nullptr ? knockouts->size().width() : 0.0);
	const double stats_h = wins->size().height() + (knockouts != nullptr ? knockouts->size().height() : 0.0);
	const double name_h = name->content_size().height();
	// Without recent results the form line has no height, and the gap is dropped too, so the name
	// alone is centred.
	const double text_h = name_h + (form->size().height() > 0 ? NAME_GAP + form->size().height() : 0.0);
	const double inner_h = std::max({ROW_AVATAR, text_h, stats_h, place->size().height()});

	double x = CARD_PAD_LEFT;
	place->setPos(x, CARD_PAD_V + (inner_h - place->size().height()) / 2);
	x += place->size().width() + CARD_GAP;
	avatar->setPos(x, CARD_PAD_V + (inner_h - ROW_AVATAR) / 2);
	x += ROW_AVATAR + CARD_GAP;
	const double stats_x = width - CARD_PAD_RIGHT - stats_w;
	// The name gets what is left between the avatar and the figures: with x at 100, the figures at
	// 300 and a gap of 10, that is 190. A card too narrow gives 0, not a negative width.
	const double name_w = std::max(0.0, stats_x - CARD_GAP - x);
	const double text_y = CARD_PAD_V + (inner_h - text_h) / 2;
	name->set_size(QSizeF(name_w, name_h));
	name->setPos(x, text_y);
	form->setPos(x, text_y + name_h + NAME_GAP);
	double stats_y = CARD_PAD_V + (inner_h - stats_h) / 2;
	wins->set_size(QSizeF(stats_w, wins->size().height()));
	wins->setPos(stats_x, stats_y);
	stats_y += wins->size().height();
	if (knockouts != nullptr) {
		knockouts->set_size(QSizeF(stats_w, knockouts->size().height()));
		knockouts->setPos(stats_x, stats_y);
	}
	card->set_size(QSizeF(width, inner_h + 2 * CARD_PAD_V));
	return card;
}

// Makes one pip per result, in the order of the array. The line has no parent yet, so the caller
// must give it one. A form that is not an array gives a line of size zero, which _player_card
// relies on.
KitItem* Leaderboard::_form_line(const Json& form) {
	auto* line = new KitItem();
	double x = 0.0;
	if (form.is_array()) {
		for (const Json& entry : form) {
			const std::string result = json_string(entry);
			StyleBox pip;
			pip.fill = result == Records::WON   ? WIN_GREEN
			           : result == Records::OUT ? OUT_RED
			                                    : colors::darkened(QUIET, OTHER_PIP_DARKEN);
			pip.set_radius(PIP_RADIUS);
			auto* item = new Panel(pip, line);
			item->setObjectName(name_of(keys::BOARD_PIP));
			item->set_size(QSizeF(PIP_WIDTH, PIP_HEIGHT));
			item->setPos(x, 0);
			x += PIP_WIDTH + PIP_GAP;
		}
	}
	// Takes off the gap after the last pip: three pips are three widths and two gaps wide.
	line->set_size(x > 0 ? QSizeF(x - PIP_GAP, PIP_HEIGHT) : QSizeF(0, 0));
	return line;
}

// Returns a disc without a parent, which the caller must adopt and place. Its colour comes from
// the name, so a player keeps it on the podium and in the list; the ring shows the medal or the
// highlight.
KitItem* Leaderboard::_avatar(const QString& name, const QColor& ring, double diameter) {
	StyleBox disc;
	disc.fill = colour_for(name);
	disc.border_color = ring;
	disc.set_border(AVATAR_RING);
	// Half the diameter as corner radius turns the square panel into a circle.
	disc.set_radius(diameter / 2);
	auto* avatar = new Panel(disc);
	avatar->setObjectName(name_of(keys::BOARD_AVATAR));
	avatar->set_size(QSizeF(diameter, diameter));
	auto* letter = new Label(initial_of(name), static_cast<int>(diameter * AVATAR_FONT_SHARE), INK, avatar);
	letter->set_alignment(Qt::AlignCenter);
	letter->set_size(QSizeF(diameter, diameter));
	return avatar;
}

}  // namespace kadi
