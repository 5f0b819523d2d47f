// The chooser: the chain chooser that lists the plays a pick can still become, the demand choosers
// of an Ace play, and the panel, scrim and placement they share.
#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include "engine/cards.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/input/input_keys.h"
#include "game/input/table_input.h"
#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/scene_drag.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/card_view.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

// The panel: radius, inner margins and shadow; the dark (chain) and light (demand) faces.
constexpr double PANEL_RADIUS = 16.0;
constexpr double PANEL_MARGIN_X = 12.0;
constexpr double PANEL_MARGIN_Y = 10.0;
constexpr double PANEL_SHADOW_SIZE = 10.0;
const QColor PANEL_SHADOW = colors::rgba(0, 0, 0, 0.35);
const QColor DARK_FILL{0x17, 0x2c, 0x28};
const QColor DARK_BORDER{0x73, 0x86, 0x6c};
constexpr double DARK_BORDER_WIDTH = 2.0;
const QColor LIGHT_FILL{0xfd, 0xfd, 0xf5};
constexpr double LIGHT_BORDER_WIDTH = 3.0;

// A route button.
const QColor ROUTE_BASE{0x20, 0x35, 0x2f};
constexpr double ROUTE_ACCENT_MIX = 0.08;
constexpr double ROUTE_BORDER_LIGHTEN = 0.15;
constexpr double ROUTE_HOVER_LIGHTEN = 0.12;
constexpr double ROUTE_RADIUS = 12.0;
constexpr double ROUTE_BORDER = 1.0;
const QColor ROUTE_LAST_RIM{0xed, 0xc5, 0x63};
const QColor ROUTE_NOTE{0xf4, 0xaf, 0x9b};
const QColor ACCENT_JOKER{0x7b, 0x6c, 0xf6};
const QColor ACCENT_HEARTS{0xd9, 0x45, 0x5e};
const QColor ACCENT_DIAMONDS{0xd9, 0x80, 0x3d};
const QColor ACCENT_SPADES{0x5c, 0x7f, 0xd9};
const QColor ACCENT_CLUBS{0x3f, 0x9e, 0x78};

// The footer of the chain chooser.
const QColor PUT_BACK_INK{0xf0, 0x83, 0x83};
const QColor PUT_BACK_LIT{0xff, 0xaa, 0xaa};
constexpr double PUT_BACK_PAD = 12.0;
const QColor ARROW_FILL{0x2a, 0x4a, 0x42};
constexpr double ARROW_RADIUS = 8.0;

// A choice button of the demand choosers.
const QColor CHOICE_FILL{0xff, 0xff, 0xff};
const QColor CHOICE_LIT{0xff, 0xf4, 0xc5};
const QColor CHOICE_BORDER{0xd6, 0xbf, 0x58};
constexpr double CHOICE_RADIUS = 9.0;
// One pass of thickening for the suit symbols.
constexpr int SUIT_ICON_GROW = 1;

// The scrim: a dark wash, deep when the chooser is modal, light while it spares the hand.
constexpr double SCRIM_RED = 0.04;
constexpr double SCRIM_GREEN = 0.05;
constexpr double SCRIM_BLUE = 0.09;
constexpr double SCRIM_MODAL_ALPHA = 0.62;
constexpr double SCRIM_SPARING_ALPHA = 0.3;

// The view's length is handed over with its data, so the text need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
QString shown(std::string_view key) { return QString::fromStdString(Strings::text(key)); }

// Measured from the same kit font the labels use, so _chain_page_size can allow for a route's note
// before any label exists.
qreal line_height(int font_size) { return QFontMetricsF(kit_font(font_size)).height(); }

// Every control of a chooser takes a press but no keyboard focus.
void unfocused(QGraphicsItem* item) { item->setFlag(QGraphicsItem::ItemIsFocusable, false); }

// The dimming layer under the chooser. It takes every press. While it spares the hand (chain mode)
// a dragged card passes over it to what lies beneath, so a picked card can still be laid on the
// pile; a modal scrim lets nothing through.
class ChooserScrim : public ColorRect, public DropTarget {
public:
	ChooserScrim(std::function<void()> on_press, QGraphicsItem* parent)
	    : ColorRect(Qt::transparent, parent), _on_press(std::move(on_press)) {
		set_pointer_mode(PointerMode::STOP);
	}
	// _raise_scrim sets this on every raise. While it is false can_drop finds no target, so each
	// drag over the scrim is refused.
	bool passes_drags = false;

	// Asked again as the pointer moves, this looks up the item beneath each time and remembers it
	// in _under. A change of item tells the old one that the drag has left, then the new one is
	// asked. No item, or one that is no DropTarget, means a refusal.
	bool can_drop(const Json& payload) override {
		QGraphicsObject* under = passes_drags ? _target_beneath() : nullptr;
		if (under != _under.data()) {
			// Must come before the new target is stored, since drag_exited speaks to whatever
			// _under still holds and then clears it.
			drag_exited();
			_under = under;
		}
		DropTarget* target = _as_target(_under.data());
		return target != nullptr && target->can_drop(payload);
	}
	// The card goes to the target the last can_drop remembered; with none remembered nothing
	// happens. _under is emptied before the call, so if the drop itself leads back into
	// drag_exited, the target is not told of an exit as well.
	void drop(const Json& payload) override {
		QPointer<QGraphicsObject> under = _under;
		_under.clear();
		if (DropTarget* target = _as_target(under.data())) {
			target->drop(payload);
		}
	}
	void drag_exited() override {
		QPointer<QGraphicsObject> under = _under;
		_under.clear();
		if (DropTarget* target = _as_target(under.data())) {
			target->drag_exited();
		}
	}

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
		// Accepted for every mouse button, so a right press does not fall through to the table
		// either; only a left press runs the callback.
		event->accept();
		if (event->button() == Qt::LeftButton && _on_press) {
			_on_press();
		}
	}

private:
	static DropTarget* _as_target(QGraphicsObject* item) {
		// QGraphicsObject and DropTarget are unrelated bases, so only a dynamic_cast can cross
		// from one to the other; it gives null for an item that takes no drops.
		return item != nullptr ? dynamic_cast<DropTarget*>(item) : nullptr;
	}
	// The drop target under the pointer, the scrim left out; the drag's preview is centred on the
	// pointer.
	QGraphicsObject* _target_beneath() const {
		QGraphicsObject* preview = SceneDrag::preview();
		// Without a preview no drag is under way, and without a scene there is nothing to search.
		if (preview == nullptr || scene() == nullptr) {
			return nullptr;
		}
		const auto* kit = qobject_cast<const KitItem*>(preview);
		const QPointF pointer = preview->mapToScene(kit != nullptr ? kit->rect().center() : preview->boundingRect().center());
		QGraphicsObject* under = SceneDrag::target_at(scene(), pointer, this);
		return under == this ? nullptr : under;
	}

	std::function<void()> _on_press;
	// A guarded pointer: if the remembered target is freed in the middle of a drag it reads as
	// null, and the later drop or exit simply does nothing.
	QPointer<QGraphicsObject> _under;
};

}  // namespace

TableInput::TableInput(QGraphicsObject* stage, FactsSource facts)
    : QObject(stage), _stage(stage), _facts_source(std::move(facts)) {
	// Needs _stage, which the initialiser list has set by now. It builds the panel hidden, so
	// later code only fills and shows it.
	_style_chooser();
}

TableInput::~TableInput() {
	// Normally the stage has freed its items already; an input freed first takes its own along.
	delete _chooser.data();
	delete _scrim.data();
}

// ---- Chain chooser --------------------------------------------------------------------------

void TableInput::_refresh_chain_choices() {
	// A demand or the play log holds the chooser's place, and a refresh of the pick must not build
	// routes over it.
	if (_chooser_mode == input_keys::MODE_DEMAND || _chooser_mode == input_keys::MODE_HISTORY) {
		return;
	}
	const Facts facts = _facts();
	// Closes only a chain chooser. In the other modes the call leaves everything as it is.
	const auto close_chain = [this] {
		if (_chooser_mode == input_keys::MODE_CHAIN) {
			_close_chooser();
		}
	};
	if (_selected.empty() || facts.declare_open || !facts.my_turn) {
		close_chain();
		return;
	}
	const Json legal = facts.legal.is_array() ? facts.legal : Json::array();
	std::vector<Json> routes;
	for (const Json& move : legal) {
		// Each legal move is wrapped in an array and tested alone, which tells which single move
		// the pick can still grow into rather than whether some move fits.
		if (Selection::is_prefix(Json::array({move}), _selected)) {
			routes.push_back(move);
		}
	}
	// Longest plays come first; the stable sort keeps plays of equal length in the order of the
	// legal list, so the buttons do not change places between refreshes.
	std::stable_sort(routes.begin(), routes.end(), [](const Json& a, const Json& b) {
		return Selection::cards_of(a).size() > Selection::cards_of(b).size();
	});
	const Json exact = Selection::exact(legal, _selected);
	if (!exact.empty()) {
		const auto at = std::find_if(routes.begin(), routes.end(), [&](const Json& m) {
			return Selection::cards_of(m) == _selected;
		});
		if (at != routes.end()) {
			// Brings the play that equals the pick to the front and moves those before it back by
			// one, their order kept. Sorted lengths 3, 2, 1 with the last one exact become 1, 3,
			// 2.
			std::rotate(routes.begin(), at, at + 1);
		}
	}
	if (routes.empty()) {
		close_chain();
		return;
	}
	// All three conditions matter: a second route means the player still has a choice, a missing
	// exact move means the pick is unfinished, and a hanging question must be shown on a button
	// before the play is made.
	if (routes.size() == 1 && !exact.empty() && !_hangs_question(exact)) {
		// The pick is its only play: a single touch lays it, once the refresh is over.
		close_chain();
		// exact is a copy held by this call, so emptying the selection does not touch the move
		// about to be played.
		clear_selection();
		_play_at_frame_end(exact);
		return;
	}
	// Set before rendering, because _position_chooser keeps the panel above the hand only in this
	// mode and the buttons ignore clicks in any other.
	_chooser_mode = input_keys::MODE_CHAIN;
	_apply_chooser_theme(true);
	if (_chooser_title) {
		_chooser_title->set_text(shown(input_keys::CHAIN_CHOOSE));
		_chooser_title->set_font_size(CHAIN_TITLE_SIZE);
	}
	_chain_routes = Json::array();
	for (Json& route : routes) {
		_chain_routes.push_back(std::move(route));
	}
	// Every refresh starts again at the first page, since the routes of a changed pick need not
	// match the old pages.
	_chain_page = 0;
	_render_chain_page();
}

int TableInput::_chain_columns() const {
	const QSizeF table = _facts().table_size;
	// A table narrow for its height gets a plain list. A table of zero size does not pass this
	// test, but the clamp below still gives it one column, so callers may divide by the result.
	if (table.width() < CHAIN_WIDE_RATIO * table.height()) {
		return 1;
	}
	return std::clamp(static_cast<int>(table.width() * CHAIN_WIDTH_SHARE / CHAIN_COLUMN_WIDTH), 1, CHAIN_MAX_COLUMNS);
}

// Shares the chooser's width evenly among the columns once the side chrome and the gaps are taken
// off; three columns have two gaps between them.
double TableInput::_route_width() const {
	const int columns = _chain_columns();
	return (_facts().table_size.width() * CHAIN_WIDTH_SHARE - CHAIN_SIDE_CHROME - (columns - 1) * ROUTE_COLUMN_GAP) /
	       columns;
}

// Never below one, even for a move without cards, because the callers divide by it.
int TableInput::_route_columns(int count) { return std::clamp(count, 1, ROUTE_FACES); }

QSizeF TableInput::_route_card_size(int count) const {
	const int faces = _route_columns(count);
	// The width left for one face: the button's width less its padding and the gaps between faces.
	// The floor in the next line keeps a very narrow table from asking for cards of zero or
	// negative width.
	const double room = (_route_width() - 2 * ROUTE_PAD_X - (faces - 1) * ROUTE_GAP) / faces;
	return QSizeF(CardView::mini_size(ROUTE_CARD_SHARE, std::max(room, ROUTE_MIN_ROOM)));
}

double TableInput::_chain_room() const {
	const Facts facts = _facts();
	const double height = facts.table_size.height();
	double ceiling = height * CHAIN_HEIGHT_SHARE;
	// A hand top of zero or less sets no limit here. Otherwise the room ends above the hand, but
	// the minimum share of the table's height wins over that when the hand leaves too little.
	if (facts.hand_top > 0.0) {
		ceiling = std::min(ceiling, facts.hand_top - CHAIN_HAND_GAP - CHAIN_TOP_MARGIN);
	}
	return std::max(ceiling, height * CHAIN_MIN_HEIGHT_SHARE);
}

// Counts how many routes fit without scrolling, taking the tallest route as the height of every
// row. The count therefore holds for all pages, whichever routes fall on them.
int TableInput::_chain_page_size() const {
	double row_height = 1.0;
	for (const Json& route : _chain_routes) {
		const int cards = static_cast<int>(Selection::cards_of(route).size());
		// Division rounded up: at three faces a row, seven cards need (7 + 3 - 1) / 3 = 3 rows.
		const int rows = (cards + _route_columns(cards) - 1) / _route_columns(cards);
		double height = _route_card_size(cards).height() * rows + ROUTE_GAP * (rows - 1) + 2 * ROUTE_PAD_Y;
		if (_hangs_question(route)) {
			height += line_height(NOTE_SIZE) + ROUTE_GAP;
		}
		row_height = std::max(row_height, height);
	}
	const double room = _chain_room() - CHAIN_CHROME;
	// n rows have only n - 1 gaps, so one gap is added to the room before dividing. Room 320 with
	// rows of 100 and gaps of 10 gives 330 / 110 = 3, which fills it exactly. At least one row is
	// counted even if it does not fit; the scroll area takes up the rest.
	const int rows = std::max(1, static_cast<int>((room + ROUTE_ROW_GAP) / (row_height + ROUTE_ROW_GAP)));
	return _chain_columns() * rows;
}

QColor TableInput::_route_accent(const std::string& code) {
	if (Cards::is_joker(code)) {
		return ACCENT_JOKER;
	}
	const std::string_view suit = Cards::suit_of(code);
	if (suit == Cards::SUITS[SUIT_H]) {
		return ACCENT_HEARTS;
	}
	if (suit == Cards::SUITS[SUIT_D]) {
		return ACCENT_DIAMONDS;
	}
	if (suit == Cards::SUITS[SUIT_S]) {
		return ACCENT_SPADES;
	}
	if (suit == Cards::SUITS[SUIT_C]) {
		return ACCENT_CLUBS;
	}
	return colors::GOLD;
}

// Builds the button without a parent; _render_chain_page puts it into the list and gives it its
// final size. Faces and note are its children, so they move and go with it.
PushButton* TableInput::_card_route_button(const Json& move) {
	const Selection::Pick cards = Selection::cards_of(move);
	const int count = static_cast<int>(cards.size());
	auto* button = new PushButton(QString());
	button->setObjectName(qs(input_keys::CARD_ROUTE));
	unfocused(button);
	const QColor accent = _route_accent(cards.empty() ? std::string() : cards.front());
	StyleBox normal;
	normal.fill = colors::mixed(ROUTE_BASE, accent, ROUTE_ACCENT_MIX);
	normal.border_color = colors::lightened(accent, ROUTE_BORDER_LIGHTEN);
	normal.set_border(ROUTE_BORDER);
	normal.set_radius(ROUTE_RADIUS);
	// Copied once the normal look is complete, so the two differ in nothing but the fill.
	StyleBox lit = normal;
	lit.fill = colors::lightened(normal.fill, ROUTE_HOVER_LIGHTEN);
	button->set_all_looks(normal);
	button->set_look(PushButton::Look::HOVER, lit);
	button->set_look(PushButton::Look::PRESSED, lit);

	// Every card of the route, face up, the last one rimmed: the route is shown, never counted.
	const int faces = _route_columns(count);
	const QSizeF face = _route_card_size(count);
	for (int i = 0; i < count; ++i) {
		const QColor rim = i == count - 1 ? ROUTE_LAST_RIM : QColor(Qt::transparent);
		auto* card = new CardView(QString::fromStdString(cards[static_cast<std::size_t>(i)]), face, true, rim, button);
		// The faces are only pictures. Disabled and ignoring the pointer, they leave hover and
		// press to the button beneath them.
		card->set_disabled(true);
		card->set_pointer_mode(KitItem::PointerMode::IGNORE);
		// The remainder gives the column and the quotient the row: with three faces a row, card 4
		// (counted from 0) stands in column 1 of row 1.
		card->setPos(ROUTE_PAD_X + (i % faces) * (face.width() + ROUTE_GAP),
		             ROUTE_PAD_Y + (i / faces) * (face.height() + ROUTE_GAP));
	}
	const int rows = std::max(1, (count + faces - 1) / faces);
	double content_width = faces * face.width() + (faces - 1) * ROUTE_GAP;
	double content_height = rows * face.height() + (rows - 1) * ROUTE_GAP;
	if (_hangs_question(move)) {
		auto* note = new Label(shown(input_keys::ROUTE_PICK_AFTER), NOTE_SIZE, ROUTE_NOTE, button);
		note->fit_to_content();
		note->setPos(ROUTE_PAD_X, ROUTE_PAD_Y + content_height + ROUTE_GAP);
		content_height += ROUTE_GAP + note->size().height();
		content_width = std::max(content_width, note->size().width());
	}
	// At least as wide as its column, so short routes line up, yet never narrower than its own
	// faces or note.
	button->set_minimum_size(
	    QSizeF(std::max(content_width + 2 * ROUTE_PAD_X, _route_width()), content_height + 2 * ROUTE_PAD_Y));

	QPointer<TableInput> self(this);
	// The click handler keeps its own copy, since move refers to an element of _chain_routes,
	// which the next refresh empties and refills.
	const Json route = move;
	connect(button, &PushButton::clicked, this, [self, route] {
		if (!self || self->_chooser_mode != input_keys::MODE_CHAIN) {
			return;
		}
		TabletopMotion::tick();
		// The pick is put back before the play is chosen. self is tested again afterwards in case
		// this call has led to the input being freed.
		self->_set_selection({});
		if (self) {
			self->_choose_play(route);
		}
	});
	return button;
}

PushButton* TableInput::_plain_button(const QString& label, int font_size) {
	auto* button = new PushButton(label);
	unfocused(button);
	button->set_font_size(font_size);
	return button;
}

// Rebuilds the whole content of the panel from _chain_routes and _chain_page: the buttons in a
// scroll area, the footer under it, then scrim, size and place. It serves both the first showing
// and each turn of the page, so it has to clear the old items first.
void TableInput::_render_chain_page() {
	if (!_chooser || !_chooser_options) {
		return;
	}
	_clear_options();
	const Facts facts = _facts();
	const int columns = _chain_columns();
	const int per_page = std::max(1, _chain_page_size());
	const double least_width = facts.table_size.width() * CHAIN_WIDTH_SHARE;
	const double inner = least_width - 2 * PANEL_MARGIN_X;
	const int total = static_cast<int>(_chain_routes.size());
	// Rounded up, so 7 routes at 3 a page make (7 + 2) / 3 = 3 pages. The clamp below then brings
	// the page number back into range, which is why the arrows may step without checking.
	const int pages = std::max(1, (total + per_page - 1) / per_page);
	_chain_page = std::clamp(_chain_page, 0, pages - 1);

	// The routes of this page, in a list (one column) or a grid, in a scroll area that only scrolls
	// down and only when it must.
	auto* scroll = new ScrollArea(_chooser_options);
	scroll->setObjectName(qs(input_keys::ROUTE_SCROLL));
	_route_scroll = scroll;
	KitItem* list = scroll->content();
	const double column_width = (inner - (columns - 1) * ROUTE_COLUMN_GAP) / columns;
	double y = 0.0;
	double row_height = 0.0;
	const int first = _chain_page * per_page;
	const int last = std::min(total, first + per_page);
	for (int k = first; k < last; ++k) {
		const int slot = k - first;
		const int column = slot % columns;
		// Back in the first column, a new row starts below the tallest button of the row just
		// finished. With two columns this happens at slots 2, 4 and so on.
		if (column == 0 && slot > 0) {
			y += row_height + ROUTE_ROW_GAP;
			row_height = 0.0;
		}
		PushButton* button = _card_route_button(_chain_routes[static_cast<std::size_t>(k)]);
		button->setParentItem(list);
		// A button whose faces need more than the column keeps its own width instead of being
		// squeezed.
		button->set_size(QSizeF(std::max(column_width, button->minimum_size().width()), button->minimum_size().height()));
		button->setPos(column * (column_width + ROUTE_COLUMN_GAP), y);
		row_height = std::max(row_height, button->size().height());
		_route_buttons.emplace_back(button);
	}
	const double list_height = y + row_height;
	scroll->set_content_size(QSizeF(inner, list_height));
	UIScroll::let_drags_through(list);
	// A short list gets just its own height, so the footer moves up to it. A long one is cut to
	// the room left and scrolls.
	const double scroll_height = std::min(list_height, std::max(_chain_room() - CHAIN_CHROME, ROUTE_SCROLL_MIN));
	scroll->set_size(QSizeF(inner, scroll_height));

	// The footer: the pager when the routes take more than one page, and the put-back button.
	const double footer_top = scroll_height + FOOTER_GAP;
	double footer_height = PUT_BACK_HEIGHT;
	auto* put_back = _plain_button(shown(input_keys::CLEAR_SELECTION), PUT_BACK_SIZE);
	put_back->setParentItem(_chooser_options);
	put_back->setObjectName(qs(input_keys::PUT_BACK));
	put_back->set_all_looks(StyleBox{});
	put_back->set_all_text_colors(PUT_BACK_INK);
	put_back->set_text_color(PushButton::Look::HOVER, PUT_BACK_LIT);
	put_back->set_text_color(PushButton::Look::PRESSED, PUT_BACK_LIT);
	// Measured from the translated text, so a long wording widens the button and the pager below
	// gets less room.
	const double put_back_width =
	    std::max(PUT_BACK_WIDTH, QFontMetricsF(kit_font(PUT_BACK_SIZE)).horizontalAdvance(put_back->text()) + 2 * PUT_BACK_PAD);
	put_back->set_minimum_size(QSizeF(put_back_width, PUT_BACK_HEIGHT));
	_put_back = put_back;
	QPointer<TableInput> self(this);
	connect(put_back, &PushButton::clicked, this, [self] {
		if (self) {
			self->_set_selection({});
		}
	});
	if (pages > 1) {
		footer_height = std::max(footer_height, PAGE_ARROW_HEIGHT);
		StyleBox arrow_box;
		arrow_box.fill = ARROW_FILL;
		arrow_box.set_radius(ARROW_RADIUS);
		StyleBox arrow_lit = arrow_box;
		arrow_lit.fill = colors::lightened(ARROW_FILL, ROUTE_HOVER_LIGHTEN);
		StyleBox arrow_off = arrow_box;
		arrow_off.fill = colors::with_alpha(ARROW_FILL, 0.45);
		// Takes the local looks by reference, which holds because it is called only within this
		// function. The click handler inside outlives the function and so captures self and step
		// by value.
		const auto arrow = [&](std::string_view glyph, int step) {
			auto* button = _plain_button(qs(glyph), PAGE_ARROW_SIZE);
			button->setParentItem(_chooser_options);
			button->set_all_looks(arrow_box);
			button->set_look(PushButton::Look::HOVER, arrow_lit);
			button->set_look(PushButton::Look::PRESSED, arrow_lit);
			button->set_look(PushButton::Look::DISABLED, arrow_off);
			button->set_all_text_colors(colors::PALE);
			button->set_text_color(PushButton::Look::DISABLED, colors::QUIET);
			button->set_minimum_size(QSizeF(PAGE_ARROW_WIDTH, PAGE_ARROW_HEIGHT));
			connect(button, &PushButton::clicked, this, [self, step] {
				if (!self || self->_chooser_mode != input_keys::MODE_CHAIN) {
					return;
				}
				self->_chain_page += step;
				// Runs inside the click of an arrow that this call removes; that works because
				// _clear_options puts off freeing it.
				self->_render_chain_page();
			});
			return button;
		};
		_page_previous = arrow(input_keys::PAGE_PREVIOUS, -1);
		_page_next = arrow(input_keys::PAGE_NEXT, +1);
		_page_previous->set_disabled(_chain_page == 0);
		_page_next->set_disabled(last >= total);
		auto* label = new Label(QString::fromStdString(Strings::text(input_keys::ROUTE_PAGE, {_chain_page + 1, pages})),
		                        PAGE_LABEL_SIZE, colors::PALE, _chooser_options);
		label->set_alignment(Qt::AlignCenter);
		label->fit_to_content();
		_page_label = label;
		// Centred in the room the put-back button leaves.
		const double pager_width = 2 * PAGE_ARROW_WIDTH + 2 * PAGER_GAP + label->size().width();
		const double room = inner - put_back_width - FOOTER_GAP;
		// With an inner width of 400, a put-back button of 100 and a footer gap of 10, the room is
		// 290, so a pager of 190 starts at 50. Too wide a pager starts at 0 rather than left of
		// the panel.
		const double left = std::max(0.0, (std::min(inner, room) - pager_width) / 2);
		_page_previous->setPos(left, footer_top + (footer_height - PAGE_ARROW_HEIGHT) / 2);
		label->setPos(left + PAGE_ARROW_WIDTH + PAGER_GAP, footer_top + (footer_height - label->size().height()) / 2);
		_page_next->setPos(left + PAGE_ARROW_WIDTH + 2 * PAGER_GAP + label->size().width(),
		                   footer_top + (footer_height - PAGE_ARROW_HEIGHT) / 2);
	}
	put_back->setPos(inner - put_back_width, footer_top + (footer_height - PUT_BACK_HEIGHT) / 2);
	_chooser_options->set_size(QSizeF(inner, footer_top + footer_height));

	// Comes before _finish_chooser, whose fade and fitting act on the scrim only if it exists. The
	// sparing form leaves the hand in use while the routes are shown.
	_raise_scrim(false);
	_finish_chooser(least_width);
}

// ---- Demand choosers ------------------------------------------------------------------------

QString TableInput::_describe(const Json& move) {
	// A move that demands a suit is told by that suit alone, its cards left out. A suit letter
	// without a pip in the table is shown as it stands.
	const std::string suit = json_string(member(move, action_keys::DEMAND_SUIT));
	if (!suit.empty()) {
		for (const auto& [letter, pip] : CardView::SUIT_PIPS) {
			if (letter == suit) {
				return qs(pip);
			}
		}
		return QString::fromStdString(suit);
	}
	QStringList labels;
	for (const std::string& code : Selection::cards_of(move)) {
		// Labels can hold a line break, which is taken out so that the play reads on one line.
		labels << CardView::label_for(QString::fromStdString(code)).remove(QLatin1Char('\n'));
	}
	return labels.join(qs(input_keys::CARD_JOINER));
}

// Each option is its own value, so on_pick receives the whole move. One that demands a suit gets
// no text, because its button shows the suit's symbol instead.
void TableInput::_open_chooser(const std::string& title, const Json& options, OnPick on_pick) {
	std::vector<GridChoice> choices;
	for (const Json& option : options.is_array() ? options : Json::array()) {
		const std::string suit = json_string(member(option, action_keys::DEMAND_SUIT));
		choices.push_back(GridChoice{suit.empty() ? _describe(option) : QString(), suit, option});
	}
	_open_grid_chooser(title, choices, GridLayout{OPTIONS_PER_ROW, OPTION_GAP, false}, std::move(on_pick));
}

// Unlike _open_chooser, this takes text, suit and value from separate fields, so on_pick receives
// only the value. Its grid also centres a short last row.
void TableInput::_open_choice_chooser(const std::string& title, const Json& choices, OnPick on_pick) {
	std::vector<GridChoice> grid;
	for (const Json& choice : choices.is_array() ? choices : Json::array()) {
		grid.push_back(GridChoice{QString::fromStdString(json_string(member(choice, input_keys::CHOICE_TEXT))),
		                          json_string(member(choice, input_keys::CHOICE_SUIT)),
		                          member(choice, input_keys::CHOICE_VALUE)});
	}
	_open_grid_chooser(title, grid, GridLayout{CHOICES_PER_ROW, CHOICE_GAP, true}, std::move(on_pick));
}

void TableInput::_open_grid_chooser(const std::string& title, const std::vector<GridChoice>& choices, GridLayout layout,
                                    OnPick on_pick) {
	if (!_chooser || !_chooser_options) {
		return;
	}
	_chooser_mode = input_keys::MODE_DEMAND;
	// Each opening takes a new number, and each button remembers the one it was built under. A
	// late click on a button of a replaced grid then no longer matches and cannot answer the new
	// question.
	const int generation = ++_demand_generation;
	_apply_chooser_theme(false);
	if (_chooser_title) {
		_chooser_title->set_text(QString::fromStdString(title));
		_chooser_title->set_font_size(DEMAND_TITLE_SIZE);
	}
	_clear_options();
	const double least_width = _facts().table_size.width() * DEMAND_WIDTH_SHARE;
	const double inner = least_width - 2 * PANEL_MARGIN_X;
	const int per_row = layout.per_row;
	// The gaps come off before the split: four buttons in 400 with gaps of 8 are (400 - 24) / 4 =
	// 94 wide.
	const double width = (inner - (per_row - 1) * layout.gap) / per_row;
	const int count = static_cast<int>(choices.size());
	QPointer<TableInput> self(this);
	double y = 0.0;
	for (int index = 0; index < count; ++index) {
		const GridChoice& choice = choices[static_cast<std::size_t>(index)];
		PushButton* button = choice.suit.empty() ? _choice_button(choice.text, width) : _suit_choice_button(choice.suit, width);
		const int column = index % per_row;
		if (column == 0 && index > 0) {
			y += CHOICE_HEIGHT + layout.gap;
		}
		double row_left = 0.0;
		if (layout.centre_short_row) {
			// A short last row stands in the middle.
			const int in_row = std::min(per_row, count - (index - column));
			// index - column is the first index of the row. Of 13 choices at 5 a row, index 11
			// lies in the row starting at 10, which holds min(5, 3) = 3 buttons. For a full row
			// the result is 0.
			row_left = (inner - (in_row * width + (in_row - 1) * layout.gap)) / 2;
		}
		button->setPos(row_left + column * (width + layout.gap), y);
		connect(button, &PushButton::clicked, this, [self, generation, value = choice.value, on_pick] {
			if (self && self->_demand_generation == generation && self->_chooser_mode == input_keys::MODE_DEMAND &&
			    on_pick) {
				// Nothing of this grid is used after the call, so the receiver may close the
				// chooser or open the next question from here.
				on_pick(value);
			}
		});
	}
	// Must be set before the cancel button is added, which reads this size to find its place.
	// Without choices the height is 0 and cancel stands at the top.
	_chooser_options->set_size(QSizeF(inner, count > 0 ? y + CHOICE_HEIGHT : 0.0));
	_add_demand_cancel();
	_raise_scrim(true);
	_finish_chooser(least_width);
}

void TableInput::_add_demand_cancel() {
	if (!_chooser_options) {
		return;
	}
	const QSizeF options = _chooser_options->size();
	auto* cancel = _choice_button(shown(input_keys::CANCEL), options.width());
	const double top = options.height() > 0.0 ? options.height() + OPTION_GAP : 0.0;
	cancel->setPos(0, top);
	_cancel_button = cancel;
	QPointer<TableInput> self(this);
	connect(cancel, &PushButton::clicked, this, [self] {
		if (self) {
			self->_cancel_demand();
		}
	});
	// Grows the options by the cancel row: a height of 100, a gap of 10 and a button of 40 put
	// cancel at 110 and make the new height 150.
	_chooser_options->set_size(QSizeF(options.width(), top + CHOICE_HEIGHT));
}

void TableInput::_cancel_demand() {
	// Ignores a click that arrives after the demand has already been closed or replaced by another
	// mode.
	if (_chooser_mode != input_keys::MODE_DEMAND) {
		return;
	}
	// Nothing was sent: the hand, the moves and the turn are as they were.
	_close_chooser();
	// Follows the close so that the mode is none when the selection changes; under the demand mode
	// _refresh_chain_choices would return at once.
	_set_selection({});
}

// ---- Panel and buttons ----------------------------------------------------------------------

void TableInput::_style_chooser() {
	// Builds the panel once. Title and options are its children and are reused by both choosers,
	// which change only the text, the theme and the buttons.
	if (_stage.isNull() || _chooser) {
		return;
	}
	auto* panel = new Panel(StyleBox{}, _stage.data());
	panel->setObjectName(qs(input_keys::CHOOSER));
	panel->set_pointer_mode(KitItem::PointerMode::STOP);
	panel->setZValue(layers::CHOOSER);
	panel->setVisible(false);
	_chooser = panel;
	auto* title = new Label(QString(), DEMAND_TITLE_SIZE, colors::INK, panel);
	title->set_alignment(Qt::AlignCenter);
	_chooser_title = title;
	_chooser_options = new KitItem(panel);
	_apply_chooser_theme(false);
}

// Puts together a complete style and replaces the old one, so nothing of the other theme remains
// when the panel changes between chain and demand.
void TableInput::_apply_chooser_theme(bool dark) {
	if (!_chooser) {
		return;
	}
	StyleBox box;
	box.set_radius(PANEL_RADIUS);
	box.content_margin = QMarginsF(PANEL_MARGIN_X, PANEL_MARGIN_Y, PANEL_MARGIN_X, PANEL_MARGIN_Y);
	box.shadow_color = PANEL_SHADOW;
	box.shadow_size = PANEL_SHADOW_SIZE;
	box.fill = dark ? DARK_FILL : LIGHT_FILL;
	box.border_color = dark ? DARK_BORDER : colors::GOLD;
	box.set_border(dark ? DARK_BORDER_WIDTH : LIGHT_BORDER_WIDTH);
	_chooser->set_style(box);
	if (_chooser_title) {
		_chooser_title->set_color(dark ? colors::GOLD : colors::INK);
	}
}

PushButton* TableInput::_choice_button(const QString& label, double width) {
	auto* button = _plain_button(label, CHOICE_SIZE);
	if (_chooser_options) {
		button->setParentItem(_chooser_options);
	}
	StyleBox normal;
	normal.fill = CHOICE_FILL;
	normal.border_color = CHOICE_BORDER;
	normal.set_border(1);
	normal.set_radius(CHOICE_RADIUS);
	StyleBox lit = normal;
	lit.fill = CHOICE_LIT;
	button->set_all_looks(normal);
	button->set_look(PushButton::Look::HOVER, lit);
	button->set_look(PushButton::Look::PRESSED, lit);
	button->set_all_text_colors(colors::INK);
	button->set_minimum_size(QSizeF(width, CHOICE_HEIGHT));
	// The cancel button is made here too, so _option_buttons holds it along with the choices.
	_track_option(button);
	return button;
}

PushButton* TableInput::_suit_choice_button(const std::string& suit, double width) {
	PushButton* button = _choice_button(QString(), width);
	const QString letter = QString::fromStdString(suit);
	button->set_icon(UIIcons::button_icon(CardView::suit_texture_of(letter), CardView::ink_for_suit(letter),
	                                      SUIT_ICON_WIDTH, SUIT_ICON_GROW));
	// The button shows only a symbol, so the suit's name is given in the tooltip.
	button->setToolTip(shown(std::string(string_keys::SUIT_PREFIX) + suit));
	return button;
}

void TableInput::_track_option(PushButton* button) { _option_buttons.emplace_back(button); }

void TableInput::_clear_options() {
	// The references go first, so no other method can reach a button that is only waiting to be
	// freed.
	_route_buttons.clear();
	_option_buttons.clear();
	_route_scroll.clear();
	_page_previous.clear();
	_page_next.clear();
	_page_label.clear();
	_put_back.clear();
	_cancel_button.clear();
	if (!_chooser_options) {
		return;
	}
	// Detached and hidden at once, freed after the event in hand (a pick rebuilds the options from
	// inside the pressed button's own click).
	const auto children = _chooser_options->childItems();
	// childItems gave a list of its own, so detaching the children does not disturb the loop. Each
	// is hidden before it loses its parent, since it would otherwise stay in the scene as a
	// visible top-level item.
	for (QGraphicsItem* child : children) {
		child->setVisible(false);
		child->setParentItem(nullptr);
		// Only a QObject can be freed later through the event loop; a plain graphics item is
		// deleted at once.
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			object->deleteLater();
		} else {
			delete child;
		}
	}
	_chooser_options->set_size(QSizeF());
}

void TableInput::_finish_chooser(double least_width) {
	if (!_chooser || !_chooser_title || !_chooser_options) {
		return;
	}
	const double inner = least_width - 2 * PANEL_MARGIN_X;
	_chooser_title->set_size(QSizeF(inner, _chooser_title->content_size().height()));
	_chooser_title->setPos(PANEL_MARGIN_X, PANEL_MARGIN_Y);
	// Stacks margin, title, gap and options. With a margin of 10, a title of 30 and a gap of 8,
	// the options start at 48; 200 of options and the lower margin make the panel 258 high.
	const double options_top = PANEL_MARGIN_Y + _chooser_title->size().height() + TITLE_GAP;
	_chooser_options->setPos(PANEL_MARGIN_X, options_top);
	_chooser->set_minimum_size(QSizeF(least_width, 0.0));
	_chooser->set_size(QSizeF(least_width, options_top + _chooser_options->size().height() + PANEL_MARGIN_Y));
	// Showing has to come before placing, as _position_chooser returns at once for a hidden panel.
	_show_chooser();
	_position_chooser();
}

// ---- Placement, showing, closing ------------------------------------------------------------

void TableInput::_position_chooser() {
	if (!_chooser || !_chooser->isVisible()) {
		return;
	}
	const Facts facts = _facts();
	if (!facts.alive) {
		return;
	}
	const double width = facts.table_size.width();
	const double height = facts.table_size.height();
	const QSizeF size = _chooser->size();
	double top = (height - size.height()) / 2;
	// The chain chooser ends above the hand, which stays in use.
	if (_chooser_mode == input_keys::MODE_CHAIN && facts.hand_top >= 0.0) {
		// On a table 800 high with a chooser of 300, the centred top is 250. A hand starting at
		// 500 with a gap of 10 allows only 190, so the panel moves up to 190.
		top = std::min(top, facts.hand_top - CHAIN_HAND_GAP - size.height());
	}
	// std::clamp requires its lower bound not to exceed the upper. For a panel larger than the
	// table the upper bound is therefore raised to EDGE_MARGIN, and the panel keeps to the top
	// left margin.
	const QPointF at(std::clamp((width - size.width()) / 2, EDGE_MARGIN, std::max(EDGE_MARGIN, width - size.width() - EDGE_MARGIN)),
	                 std::clamp(top, EDGE_MARGIN, std::max(EDGE_MARGIN, height - size.height() - EDGE_MARGIN)));
	if (_chooser->pos() != at) {
		_chooser->setPos(at);
	}
	_fit_scrim();
}

void TableInput::_show_chooser() {
	if (!_chooser) {
		return;
	}
	// Only a panel that was hidden fades in. Turning a page or moving to the next question changes
	// the content of a visible one without a flicker.
	const bool arriving = !_chooser->isVisible();
	_chooser->setVisible(true);
	if (!arriving) {
		return;
	}
	motion::stop(_fade);
	motion::stop(_scrim_fade);
	if (!motion::is_on()) {
		_chooser->setOpacity(1.0);
		if (_scrim) {
			_scrim->setOpacity(1.0);
		}
		return;
	}
	_chooser->setOpacity(0.0);
	motion::run(_fade, motion::tween(_chooser.data(), "opacity", 1.0, FADE_SECONDS, QEasingCurve::OutCubic, 0.0));
	if (_scrim) {
		_scrim->setOpacity(0.0);
		motion::run(_scrim_fade, motion::tween(_scrim.data(), "opacity", 1.0, FADE_SECONDS, QEasingCurve::OutCubic, 0.0));
	}
}

void TableInput::_close_chooser() {
	++_pick_generation;
	// A fade still running would go on writing the opacity after it is reset below. Full opacity
	// is restored so that a fade cut short leaves neither item half transparent.
	motion::stop(_fade);
	motion::stop(_scrim_fade);
	if (_chooser) {
		_chooser->setVisible(false);
		_chooser->setOpacity(1.0);
		// Lifts the least width set by _finish_chooser, so the next chooser may be narrower.
		_chooser->set_minimum_size(QSizeF());
	}
	_chooser_mode = std::string(input_keys::MODE_NONE);
	if (_scrim) {
		_scrim->setVisible(false);
		_scrim->setOpacity(1.0);
	}
}

bool TableInput::is_chooser_shown() const { return _chooser && _chooser->isVisible(); }

// ---- Scrim ----------------------------------------------------------------------------------

void TableInput::_raise_scrim(bool modal) {
	if (_stage.isNull()) {
		return;
	}
	if (!_scrim) {
		QPointer<TableInput> self(this);
		auto* scrim = new ChooserScrim(
		    [self] {
			    if (self) {
				    self->_on_scrim_pressed();
			    }
		    },
		    _stage.data());
		scrim->setObjectName(qs(input_keys::CHOOSER_SCRIM));
		scrim->setZValue(layers::CHOOSER_SCRIM);
		_scrim = scrim;
	}
	_scrim->set_color(colors::rgba(SCRIM_RED, SCRIM_GREEN, SCRIM_BLUE, modal ? SCRIM_MODAL_ALPHA : SCRIM_SPARING_ALPHA));
	// Set before _fit_scrim, which reads it to decide whether the hand stays uncovered.
	_scrim_spares_hand = !modal;
	static_cast<ChooserScrim*>(_scrim.data())->passes_drags = !modal;
	_fit_scrim();
	_scrim->setVisible(true);
}

void TableInput::_fit_scrim() {
	if (!_scrim) {
		return;
	}
	const Facts facts = _facts();
	QSizeF cover = facts.table_size;
	// Sparing the hand, the scrim stops at its top, so hand cards stay in reach beside the chooser.
	if (_scrim_spares_hand && facts.hand_top > 0.0 && facts.hand_top < cover.height()) {
		// With a table 800 high and a hand starting at 560, the scrim covers 0 to 560. A hand top
		// of zero or less, or at or below the table's lower edge, leaves the whole table covered.
		cover.setHeight(facts.hand_top);
	}
	_scrim->setPos(0, 0);
	_scrim->set_minimum_size(QSizeF());
	_scrim->set_size(cover);
}

void TableInput::_on_scrim_pressed() {
	// A press beside the panel means giving up: the chain puts the picked cards back, a demand is
	// cancelled as by its button. In the other modes the press does nothing.
	if (_chooser_mode == input_keys::MODE_CHAIN) {
		_set_selection({});
	} else if (_chooser_mode == input_keys::MODE_DEMAND) {
		_cancel_demand();
	}
}

}  // namespace kadi
