/*
 * Draws one playing card and turns pointer input on it into signals, drags and motion. The card
 * item paints nothing itself: a child picture paints the style box of the current look and carries
 * the indices, pip, foil and edges, so lifting, swaying or shaking the card only transforms that
 * picture. Selection, playability and rim changes rebuild the layers through _restyle(), while
 * press, hover and disabling only repaint with another prepared look. A press on a draggable card
 * starts a hold timer, and a long hold or a long enough move hands over to SceneDrag; otherwise
 * the release may count as a press. With motion switched off, poses are set at once instead of
 * animated.
 */
#include "game/widgets/card_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QLinearGradient>
#include <QLineF>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>
#include <QSvgRenderer>

#include <qcoro/qcorotask.h>

#include "engine/cards.h"
#include "game/ui/colors.h"
#include "game/ui/device_pixels.h"
#include "game/ui/motion.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/ui_keys.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace {

// Height of a rasterised icon in texels; its width follows from the view box of the SVG.
constexpr int SUIT_TEXTURE_HEIGHT = 256;
// Doubles as the fallback for any key that is not one of the four suits, and as the file stem of
// that icon.
constexpr std::string_view JOKER_KEY = "JOK";
constexpr double CORNER_RADIUS = 10.0;
constexpr double EDGE_INSET = 3.0;
constexpr double EDGE_RADIUS = 8.0;
constexpr double FOIL_INSET = 7.0;
// The foil's x while the card is hovered; at rest it stands at FOIL_INSET, so lighting it up
// slides it 4 units to the left.
constexpr double FOIL_SHIFTED = 3.0;
constexpr double FOIL_OPACITY = 0.62;
constexpr double FOIL_LIT_OPACITY = 0.95;
constexpr int FOIL_TEXELS_W = 96;
constexpr int FOIL_TEXELS_H = 128;
constexpr double BADGE_SIDE = 18.0;
constexpr double PUNCH_RING_BORDER = 4.0;
constexpr double PUNCH_RING_RADIUS = 14.0;
// How far (design units) one step of the idle sway moves the card's farthest corner.
constexpr double SWAY_STEP_UNITS = 0.35;
// A card picture's margins are whole multiples of this many design units.
constexpr qreal MARGIN_UNITS = 4.0;
const QColor SHADOW = colors::rgba(0.015, 0.02, 0.05, 0.42);
const QColor EDGE_COLOR = colors::rgba(0.05, 0.06, 0.12, 0.24);

std::string key_of(const QString& text) { return text.toStdString(); }

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

bool is_suit(const QString& suit) {
	for (const auto& s : Cards::SUITS) {
		if (suit == qs(s)) {
			return true;
		}
	}
	return false;
}

// Tinted copies of the suit icons, made once per ink.
const QImage& tinted_texture(const QImage& texture, const QColor& tint) {
	// Entries are never dropped, and map nodes do not move, so a returned reference stays valid.
	// The key holds the texture's cacheKey(), so the source should itself be a kept image: one
	// rendered anew for each call would add an entry every time.
	static std::map<std::tuple<qint64, QRgb>, QImage> cache;
	const auto key = std::make_tuple(texture.cacheKey(), tint.rgba());
	auto it = cache.find(key);
	if (it == cache.end()) {
		it = cache.emplace(key, tinted(texture, tint)).first;
	}
	return it->second;
}

ImageItem* icon_item(const QImage& texture, const QColor& tint, qreal side, QGraphicsItem* parent) {
	auto* icon = new ImageItem(tinted_texture(texture, tint), parent);
	icon->set_size(QSizeF(side, side));
	return icon;
}

const QImage& foil_texture() {
	// Built at the first call and shared by every joker. The colour line runs from (0, 19.2) to
	// (96, 108.8) in texels, so the bands lie at a slant.
	static const QImage image = [] {
		QImage texture(FOIL_TEXELS_W, FOIL_TEXELS_H, QImage::Format_ARGB32_Premultiplied);
		texture.fill(Qt::transparent);
		QLinearGradient gradient(QPointF(0, 0.15 * FOIL_TEXELS_H), QPointF(FOIL_TEXELS_W, 0.85 * FOIL_TEXELS_H));
		gradient.setColorAt(0.0, colors::with_alpha(CardView::JOKER_CYAN, 0.06));
		gradient.setColorAt(0.22, colors::with_alpha(CardView::JOKER_PURPLE, 0.23));
		gradient.setColorAt(0.48, colors::rgba(1.0, 0.83, 0.2, 0.15));
		gradient.setColorAt(0.72, colors::with_alpha(CardView::JOKER_PINK, 0.22));
		gradient.setColorAt(1.0, colors::with_alpha(CardView::JOKER_CYAN, 0.06));
		QPainter painter(&texture);
		painter.fillRect(texture.rect(), gradient);
		return texture;
	}();
	return image;
}

// The joker's foil: a generated gradient stretched over the layer.
class FoilLayer : public KitItem {
public:
	using KitItem::KitItem;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		// The 96 by 128 texels are scaled to the layer's size; without smoothing the gradient
		// would show as blocks.
		painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
		painter->drawImage(rect(), foil_texture());
	}
};

}  // namespace

// Suit icons

const QImage& CardView::SuitTextures::operator[](std::string_view key) const {
	// std::less<> lets find() take a string_view without building a std::string for each lookup.
	static std::map<std::string, QImage, std::less<>> cache;
	const std::string_view wanted = (key == "S" || key == "H" || key == "D" || key == "C") ? key : JOKER_KEY;
	auto it = cache.find(wanted);
	if (it != cache.end()) {
		return it->second;
	}
	const auto path = data_dir() / (std::string(ui_keys::SUIT_ICON_DIR) + std::string(wanted) + ".svg");
	QSvgRenderer renderer(QString::fromStdString(path.string()));
	// This transparent square is what the caller gets when the SVG cannot be read.
	QImage image(SUIT_TEXTURE_HEIGHT, SUIT_TEXTURE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	if (renderer.isValid()) {
		const QSizeF view = renderer.viewBoxF().size();
		// Keeps the icon's proportions at a fixed height: a view box of 50 by 100 gives 256 * 50 /
		// 100 = 128 texels. An empty view box falls back to a square, which also avoids dividing
		// by zero.
		const int w = view.isEmpty() ? SUIT_TEXTURE_HEIGHT
		                             : std::max(1, static_cast<int>(std::lround(SUIT_TEXTURE_HEIGHT * view.width() / view.height())));
		image = QImage(w, SUIT_TEXTURE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
		image.fill(Qt::transparent);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		renderer.render(&painter, QRectF(0, 0, w, SUIT_TEXTURE_HEIGHT));
	} else {
		log_line(ui_keys::LOG_TAG, "missing suit icon " + path.string());
	}
	// A failed load is cached too, so a missing icon is logged once per key and the file is not
	// tried again.
	return cache.emplace(std::string(wanted), image).first->second;
}

// Class-wide helpers

QSize CardView::mini_size(double share, double room) {
	// The room is applied after the clamp, so it wins over the minimum: with less room than
	// MINI_MIN_WIDTH the card becomes as narrow as the room. The height is taken from the
	// unrounded width, so rounding errors do not add up.
	const double width = std::min(std::clamp(share * SIZE_PILE.width(), static_cast<double>(MINI_MIN_WIDTH),
	                                         static_cast<double>(MINI_MAX_WIDTH)),
	                              room);
	return QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(width * PILE_ASPECT)));
}

const QImage& CardView::suit_texture(const QString& card_code) {
	if (Cards::is_joker(key_of(card_code))) {
		return SUIT_TEXTURES[JOKER_KEY];
	}
	return suit_texture_of(qs(Cards::suit_of(key_of(card_code))));
}

const QImage& CardView::suit_texture_of(const QString& suit) {
	// The string made by key_of() lives until the end of this whole expression, long enough for
	// the lookup. Keeping the view in a variable first would leave it pointing at a destroyed
	// string.
	return SUIT_TEXTURES[is_suit(suit) ? std::string_view(key_of(suit)) : JOKER_KEY];
}

QString CardView::pip_for_suit(const QString& suit) {
	for (const auto& [letter, pip] : SUIT_PIPS) {
		if (suit == qs(letter)) {
			return qs(pip);
		}
	}
	return QStringLiteral("?");
}

// The rank as printed in the corners: a rank of T reads "10", a joker has no rank and reads "JK".
QString CardView::_index_rank(const QString& card_code) {
	const std::string code = key_of(card_code);
	if (Cards::is_joker(code)) {
		return QStringLiteral("JK");
	}
	const QString rank = qs(Cards::rank_of(code));
	return rank == QLatin1String("T") ? QStringLiteral("10") : rank;
}

// A joker gives its localised name; other cards give two lines, the printed rank above the suit's
// pip.
QString CardView::label_for(const QString& card_code) {
	const std::string code = key_of(card_code);
	if (Cards::is_joker(code)) {
		return QString::fromStdString(Strings::text(string_keys::CARD_JOKER));
	}
	return _index_rank(card_code) + QLatin1Char('\n') + pip_for_suit(qs(Cards::suit_of(code)));
}

QColor CardView::ink_for(const QString& card_code) {
	const std::string code = key_of(card_code);
	if (Cards::is_joker(code)) {
		return JOKER_PURPLE;
	}
	return ink_for_suit(qs(Cards::suit_of(code)));
}

QColor CardView::ink_for_suit(const QString& suit) {
	return suit == QLatin1String("H") || suit == QLatin1String("D") ? INK_RED : INK_DARK;
}

CardView* CardView::face_down(QSizeF card_size, QGraphicsItem* parent) {
	auto* card = new CardView(QString(), card_size, true, Qt::transparent, parent);
	// The constructor has already styled the card as a face, so the flag needs a second _restyle()
	// to take effect. The caption follows because _restyle() clears it.
	card->_is_back = true;
	card->_restyle();
	card->_caption_size = 13;
	card->set_caption(QString::fromStdString(Strings::text(string_keys::CARD_BACK)));
	return card;
}

CardView* CardView::suit_ghost(const QString& suit, const QColor& ink, QSizeF card_size, QGraphicsItem* parent) {
	auto* card = new CardView(QString(), card_size, true, Qt::transparent, parent);
	// Fields are set directly and then applied by one _restyle(). A ghost ignores the pointer, and
	// current_look() gives it NORMAL although it is disabled.
	card->_is_ghost = true;
	card->_ghost_ink = ink;
	card->_disabled = true;
	card->set_pointer_mode(PointerMode::IGNORE);
	card->_restyle();
	const qreal side = card_size.width() / 2;
	// Added after _restyle(), which deletes the card's children other than the picture; a later
	// restyle would remove this icon as well.
	auto* icon = icon_item(suit_texture_of(suit), colors::with_alpha(ink, 0.55), side, card);
	icon->setPos((card_size.width() - side) / 2, (card_size.height() - side) / 2);
	return card;
}

CardView* CardView::card_ghost(const QString& card_code, const QColor& ink, QSizeF card_size, QGraphicsItem* parent) {
	auto* card = new CardView(QString(), card_size, true, Qt::transparent, parent);
	card->_is_ghost = true;
	card->_ghost_ink = ink;
	card->_disabled = true;
	card->set_pointer_mode(PointerMode::IGNORE);
	card->_restyle();
	const QColor faded = colors::with_alpha(ink, 0.75);
	auto* row = new KitItem(card);
	// Sizes follow the card: at 100 by 140 the rank is 36 pixels high (0.26 * 140, cut to a whole
	// number), the icon 22 wide and the gap 8.
	auto* rank = new Label(_index_rank(card_code), static_cast<int>(0.26 * card_size.height()), faded, row);
	rank->set_alignment(Qt::AlignCenter);
	// The label must have its final size before the row is measured and centred from it.
	rank->fit_to_content();
	const qreal side = 0.22 * card_size.width();
	const qreal gap = static_cast<int>(0.08 * card_size.width());
	auto* icon = icon_item(suit_texture(card_code), faded, side, row);
	const qreal h = std::max(rank->size().height(), side);
	row->set_size(QSizeF(rank->size().width() + gap + side, h));
	rank->setPos(0, (h - rank->size().height()) / 2);
	icon->setPos(rank->size().width() + gap, (h - side) / 2);
	row->setPos((card_size.width() - row->size().width()) / 2, (card_size.height() - h) / 2);
	return card;
}

// The kept picture: a plain item under the card that draws the card's looks and holds its layers.
// It takes no input (presses and hover go to the card) and never moves against the card.
class CardView::Picture : public QGraphicsItem {
public:
	explicit Picture(CardView* card) : QGraphicsItem(card), _card(card) {
		// With input refused here, events over the picture reach the card, which holds all the
		// press and hover state.
		setAcceptedMouseButtons(Qt::NoButton);
		setAcceptHoverEvents(false);
	}
	// Takes the bounds of the card's current look again (kept here: the card may be half gone when
	// this one goes). Only what the look draws, not the largest look's shadow: a sway or pulse
	// step repaints this much of the table.
	void reshaped() {
		const QRectF bounds = _card->_drawn_extent();
		if (bounds != _bounds) {
			// Qt needs this call while boundingRect() still returns the old area, so it comes
			// before the assignment. Equal bounds skip it, which spares the scene the work when a
			// look changes only its colours.
			prepareGeometryChange();
			_bounds = bounds;
		}
	}
	QRectF boundingRect() const override { return _bounds; }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override { _card->_paint_face(painter); }

private:
	CardView* _card;
	QRectF _bounds;
};

// Construction and looks

CardView::CardView(const QString& card_code, QSizeF card_size, bool is_playable, const QColor& border, QGraphicsItem* parent)
    : KitItem(parent), _code(card_code), _card_size(card_size), _playable(is_playable), _rim(border) {
	// The card draws nothing itself: its picture part does.
	setFlag(QGraphicsItem::ItemHasNoContents, true);
	// Comes first because _restyle() and _repaint() use the picture without testing for null.
	_picture = new Picture(this);
	set_pointer_mode(PointerMode::STOP);
	set_minimum_size(card_size);
	set_size(card_size);
	set_pivot_to_centre();
	_restyle();
}

CardView::~CardView() {
	// The timer and a running drag both refer to this card, so they are ended before it goes.
	if (_hold_timer != NO_TIMER) {
		cancel_timer(_hold_timer);
	}
	if (SceneDrag::is_source(this)) {
		SceneDrag::cancel();
	}
}

void CardView::set_disabled(bool disabled) {
	if (_disabled == disabled) {
		return;
	}
	_disabled = disabled;
	// A press in progress is dropped, so the coming release emits no pressed() and a pending hold
	// cannot start a drag.
	if (disabled) {
		_down = false;
		_cancel_hold();
	}
	_repaint();
}

void CardView::set_caption(const QString& caption) {
	_caption = caption;
	_repaint();
}

void CardView::set_caption_size(int pixel_size) {
	_caption_size = std::max(1, pixel_size);
	_repaint();
}

void CardView::set_look(Look look, const StyleBox& box) {
	// boundingRect() is the union of all looks, so replacing one may change it. The look given
	// here lasts until the next _restyle(), which builds all four again.
	prepareGeometryChange();
	_looks[static_cast<int>(look)] = box;
	_repaint();
}

// The first match wins: ghost, disabled, pressed, hover, normal. A face that is not playable never
// shows the hover look, while a back does even if it is not playable.
CardView::Look CardView::current_look() const {
	if (_is_ghost) {
		return Look::NORMAL;
	}
	if (_disabled) {
		return Look::DISABLED;
	}
	if (_down) {
		return Look::PRESSED;
	}
	// A hover forwarded by another control (the draw pile's touch surface) counts too.
	if ((is_pointer_inside() || _hovering) && (_is_back || _playable)) {
		return Look::HOVER;
	}
	return Look::NORMAL;
}

QColor CardView::caption_color() const {
	if (_is_back) {
		return current_look() == Look::DISABLED ? UNPLAYABLE_BORDER : SELECTED;
	}
	return ink_for(_code);
}

void CardView::_build_face_looks() {
	const bool joker = Cards::is_joker(key_of(_code));
	const QColor ink = ink_for(_code);
	StyleBox normal;
	normal.fill = joker ? JOKER_FACE : FACE;
	normal.set_radius(CORNER_RADIUS);
	normal.shadow_color = SHADOW;
	normal.shadow_size = 8;
	normal.shadow_offset = QPointF(0, 5);
	// Selection beats the rim, and the rim beats the plain border; the widths 5, 4 and 3 keep the
	// three apart. A rim with alpha 0 counts as none.
	if (_selected) {
		normal.set_border(5);
		normal.border_color = SELECTED;
	} else if (_rim.alpha() > 0) {
		normal.set_border(4);
		normal.border_color = _rim;
	} else {
		normal.set_border(3);
		normal.border_color = _playable ? (joker ? JOKER_CYAN : ink) : UNPLAYABLE_BORDER;
	}
	// Copied after the border is settled, so a selected or rimmed card keeps its border width in
	// the hover and pressed looks too.
	StyleBox hover = normal;
	hover.fill = colors::lightened(FACE, 0.15);
	hover.shadow_size = 12;
	hover.shadow_offset = QPointF(0, 8);
	if (joker) {
		hover.fill = JOKER_FACE_HOVER;
		hover.border_color = JOKER_PINK;
	}
	StyleBox pressed = normal;
	pressed.fill = colors::darkened(FACE, 0.12);
	pressed.shadow_size = 3;
	pressed.shadow_offset = QPointF(0, 2);
	// The array is indexed by the value of Look, so this order must follow the enum. A disabled
	// face looks like a normal one.
	_looks = {normal, hover, pressed, normal};
}

void CardView::_build_back_looks() {
	StyleBox normal;
	normal.fill = BACK;
	normal.set_radius(CORNER_RADIUS);
	normal.set_border(3);
	normal.border_color = colors::GOLD;
	normal.shadow_color = colors::rgba(0, 0, 0, 0.32);
	normal.shadow_size = 5;
	normal.shadow_offset = QPointF(0, 3);
	StyleBox hover = normal;
	hover.fill = colors::lightened(BACK, 0.18);
	StyleBox pressed = normal;
	pressed.fill = colors::darkened(BACK, 0.15);
	// Unlike a face, a back has a disabled look of its own, darker and without the gold border.
	StyleBox disabled = normal;
	disabled.fill = colors::darkened(BACK, 0.35);
	disabled.border_color = UNPLAYABLE_BORDER;
	_looks = {normal, hover, pressed, disabled};
}

void CardView::_build_ghost_looks() {
	StyleBox ghost;
	ghost.fill = colors::with_alpha(_ghost_ink, 0.1);
	ghost.set_radius(CORNER_RADIUS);
	ghost.set_border(3);
	ghost.border_color = colors::with_alpha(_ghost_ink, 0.85);
	// current_look() picks only NORMAL for a ghost; the other slots are filled because
	// boundingRect() goes through all of them.
	_looks = {ghost, ghost, ghost, ghost};
}

void CardView::_restyle() {
	// Announced before _looks changes, since boundingRect() is computed from it.
	prepareGeometryChange();
	// Every layer and decoration goes; callers add theirs after their last restyling call.
	_caption.clear();
	// The foil is about to be deleted with the picture's layers. Its pointer is cleared and its
	// animation stopped first, so that nothing goes on driving a dead item.
	_foil = nullptr;
	motion::stop(_shimmer_anim);
	// childItems() returns a copy of the list, so deleting inside the loop does not disturb it. A
	// punch ring still fading on the card goes here too.
	for (QGraphicsItem* child : childItems()) {
		if (child != _picture) {
			delete child;
		}
	}
	free_children(_picture);

	if (_is_ghost) {
		_build_ghost_looks();
	} else if (_is_back) {
		_build_back_looks();
	} else {
		_build_face_looks();
	}
	// Siblings with equal z are stacked in the order they are added: the edges lie lowest, then
	// the foil, then the indices and the pip.
	_add_depth_edges();
	_repaint();
	// Backs and ghosts have no code and end here, without indices or a pip.
	if (_code.isEmpty()) {
		return;
	}
	const qreal h = _card_size.height();
	const qreal w = _card_size.width();
	const bool joker = Cards::is_joker(key_of(_code));
	if (joker) {
		auto* foil = new FoilLayer(_picture);
		foil->setObjectName(QString::fromUtf8(ui_keys::JOKER_FOIL.data()));
		foil->set_size(QSizeF(w - 2 * FOIL_INSET, h - 2 * FOIL_INSET));
		foil->setPos(FOIL_INSET, FOIL_INSET);
		foil->setOpacity(FOIL_OPACITY);
		_foil = foil;
	}
	// All marks scale with the height. At 140 the index size f is 18.2 and p is 36.4, which makes
	// the centre pip 69.16 wide for a suit and 81.9 for a joker.
	const qreal f = 0.13 * h;
	_add_index(f, false);
	_add_index(f, true);
	QColor ink = ink_for(_code);
	const qreal p = 0.26 * h;
	const qreal side = (joker ? 2.25 : 1.9) * p;
	auto* pip = icon_item(suit_texture(_code), colors::with_alpha(ink, 0.9), side, _picture);
	pip->setPos((w - side) / 2, (h - side) / 2);
}

// Two frames inset by 3 units give the card thickness: a light one with borders on the left and
// top only, and a dark one on the right and bottom only.
void CardView::_add_depth_edges() {
	const QSizeF inner(_card_size.width() - 2 * EDGE_INSET, _card_size.height() - 2 * EDGE_INSET);
	StyleBox highlight;
	highlight.set_radius(EDGE_RADIUS);
	highlight.border_color = colors::rgba(1, 1, 1, 0.72);
	highlight.border = QMarginsF(2, 2, 0, 0);
	auto* top = new Panel(highlight, _picture);
	top->setObjectName(QString::fromUtf8(ui_keys::CARD_HIGHLIGHT.data()));
	top->set_size(inner);
	top->setPos(EDGE_INSET, EDGE_INSET);
	StyleBox edge;
	edge.set_radius(EDGE_RADIUS);
	edge.border_color = EDGE_COLOR;
	edge.border = QMarginsF(0, 0, 2, 3);
	auto* bottom = new Panel(edge, _picture);
	bottom->setObjectName(QString::fromUtf8(ui_keys::CARD_EDGE.data()));
	bottom->set_size(inner);
	bottom->setPos(EDGE_INSET, EDGE_INSET);
}

// Lays out one corner mark from f. With f = 18.2 the box is 40.04 by 24.57, the gap 3, and the box
// stands 6.37 and 3.64 units in from the card's edges.
void CardView::_add_index(qreal f, bool mirrored) {
	QColor ink = ink_for(_code);
	if (!_playable) {
		ink = colors::with_alpha(ink, 0.75);
	}
	auto* box = new KitItem(_picture);
	const QSizeF box_size(2.2 * f, 1.35 * f);
	box->set_size(box_size);
	auto* rank = new Label(_index_rank(_code), static_cast<int>(f), ink, box);
	rank->set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
	rank->set_size(QSizeF(rank->content_size().width(), box_size.height()));
	const qreal gap = static_cast<int>(0.18 * f);
	const qreal side = 1.15 * f;
	auto* icon = icon_item(suit_texture(_code), ink, side, box);
	icon->setPos(rank->size().width() + gap, (box_size.height() - side) / 2);
	const qreal inset_x = 0.35 * f;
	const qreal inset_y = 0.2 * f;
	if (!mirrored) {
		box->setPos(inset_x, inset_y);
	} else {
		// The same box goes to the opposite corner and is turned by half a turn. The pivot must be
		// its centre, or the turn would swing it out of that corner.
		box->setPos(_card_size.width() - inset_x - box_size.width(), _card_size.height() - inset_y - box_size.height());
		box->set_pivot_to_centre();
		box->set_angle(std::numbers::pi);
	}
}

void CardView::set_selected(bool is_selected) {
	// The early return does more than save work: a restyle would also remove the caption and any
	// sender badge.
	if (_selected == is_selected) {
		return;
	}
	_selected = is_selected;
	_restyle();
}

void CardView::set_playable(bool is_playable) {
	if (_playable == is_playable) {
		return;
	}
	_playable = is_playable;
	_restyle();
}

// Rebuilds even for an equal colour, so the caption and badge have to be set again after each
// call. A colour with alpha 0 removes the rim.
void CardView::set_rim(const QColor& color) {
	_rim = color;
	_restyle();
}

void CardView::add_sender_badge(const QColor& color, const QString& initial_text) {
	StyleBox disc;
	disc.fill = color;
	disc.set_radius(BADGE_SIDE / 2);
	disc.set_border(2);
	disc.border_color = BADGE_INK;
	auto* badge = new Panel(disc, _picture);
	badge->set_size(QSizeF(BADGE_SIDE, BADGE_SIDE));
	// With a side of 18, an offset of 20 from the right leaves 2 units free there, the same as at
	// the top.
	badge->setPos(_card_size.width() - 20, 2);
	auto* text = new Label(initial_text, 11, BADGE_INK, badge);
	text->set_alignment(Qt::AlignCenter);
	text->set_size(badge->size());
}

// Motion

void CardView::set_rest_rotation(double radians) {
	_rest_rotation = radians;
	// While the card is hovered the angle is only remembered; _on_hover_exited() poses the card to
	// it.
	if (!_hovering) {
		set_angle(radians);
	}
}

void CardView::set_stack_index(int index, bool raised) {
	_stack_z = index + (raised ? layers::HAND_RAISED : 0.0);
	setZValue(_stack_z);
}

// _hover_always lets disabled or unplayable cards lift as well, but a selected card never does.
bool CardView::_can_hover() const { return !_selected && (_hover_always || (!_disabled && _playable)); }

void CardView::_pose(QPointF scale, double angle, double seconds) {
	motion::stop(_pose_anim);
	if (!motion::is_on()) {
		set_scale_xy(scale);
		set_angle(angle);
		return;
	}
	auto* group = new QParallelAnimationGroup(this);
	group->addAnimation(motion::tween(this, "scale_xy", scale, seconds, QEasingCurve::OutBack));
	group->addAnimation(motion::tween(this, "angle", angle, seconds, QEasingCurve::OutBack));
	motion::run(_pose_anim, group);
}

void CardView::_on_hover_entered() {
	if (!_can_hover()) {
		return;
	}
	_hovering = true;
	// During a sway the current angle is just a point of the swing, so the stored rest angle is
	// kept instead. Reading it here would shift the middle of the sway with each hover.
	if (!_swaying) {
		_rest_rotation = angle();
	}
	_rest_scale = scale_xy();
	// The sway and the hover pose both drive the angle. _swaying stays set, so leaving the card
	// starts the sway again.
	motion::stop(_sway_anim);
	setZValue(_stack_z + layers::HAND_HOVERED);
	const double lift = motion::cosmetic(1.05, 1.11);
	// Stretches slightly upwards as it grows: from a rest scale of 1, a lift of 1.08 gives 1.0638
	// across and 1.0962 down.
	_pose(QPointF(_rest_scale.x() * lift * 0.985, _rest_scale.y() * lift * 1.015),
	      _rest_rotation + motion::cosmetic(-0.05, 0.05), motion::cosmetic(0.09, 0.15));
	_shimmer(true);
}

namespace {

// Restarts the sway once the leave pose has settled, if the card still wants it then.
QCoro::Task<> sway_after(QPointer<CardView> card, QPointer<QAbstractAnimation> leave) {
	// Both pointers are held by value in the coroutine, since the card and the animation may be
	// deleted while it waits.
	if (!leave.isNull()) {
		co_await motion::ended(leave.data());
	}
	// The card may have been deleted, told to stop swaying or hovered again during the wait; in
	// each case no sway is started.
	if (card.isNull() || !card->is_swaying() || card->is_hovering()) {
		co_return;
	}
	card->play_idle_sway(card->rest_rotation());
}

}  // namespace

void CardView::_on_hover_exited() {
	if (!_hovering) {
		return;
	}
	// Does not ask _can_hover(), so a card selected or disabled while lifted still comes back
	// down.
	_hovering = false;
	setZValue(_stack_z);
	_pose(_rest_scale, _rest_rotation, motion::cosmetic(0.11, 0.18));
	_shimmer(false);
	if (_swaying) {
		sway_after(this, _pose_anim);
	}
}

void CardView::play_idle_sway(double radians) {
	_rest_rotation = radians;
	_swaying = true;
	// On a hovered card the sway is only noted here; it begins after the leave pose.
	if (!_hovering) {
		_start_sway();
	}
}

void CardView::_start_sway() {
	motion::stop(_sway_anim);
	if (!motion::is_on()) {
		set_angle(_rest_rotation);
		return;
	}
	// The first swing starts from wherever the card stands.
	const double swing = motion::cosmetic(0.022, 0.045) * (motion::cosmetic_coin() ? -1.0 : 1.0);
	const double beat = motion::cosmetic(0.32, 0.52);
	const double high = _rest_rotation + swing;
	const double low = _rest_rotation - swing;
	// For a swing of 0.03 and a reach of 100 units, 0.03 * 100 / 0.35 = 8.57 is rounded up to 9
	// steps of 0.00333 radians. Each then moves the corner by 0.333 units, just under the limit.
	_sway_swing = std::abs(swing);
	// A step of the angle moves the card's farthest corner (its shadow's) by SWAY_STEP_UNITS.
	const double reach = std::max(1.0, farthest_corner(boundingRect(), pivot()));
	// A whole number of steps spans the swing, so its ends lie on the steps.
	_sway_step = _sway_swing / std::ceil(_sway_swing * reach / SWAY_STEP_UNITS);
	auto* sway = new motion::Swing(angle(), high, low, motion::scaled_ms(beat),
	                               [this](double radians) { _set_sway_angle(radians); }, this);
	motion::run(_sway_anim, sway);
}

void CardView::_set_sway_angle(qreal radians) {
	// The sway moves in steps a fraction of a pixel wide at the card's corners: a frame whose step
	// is the last one's draws nothing again, and the card comes back to the same few turns, whose
	// pictures are kept laid down (TintEffect).
	if (!(_sway_step > 0.0)) {
		// Reached when the step is zero, negative or not a number; it keeps the division below
		// away from such values.
		set_angle(radians);
		return;
	}
	const double off = radians - _rest_rotation;
	// With a step of 0.00333, an offset of 0.0155 is 4.65 steps, rounded to 5, so the card stands
	// at 0.0167 from its rest angle.
	double stepped = std::round(off / _sway_step) * _sway_step;
	// Keeps rounding from carrying the end of the swing past its limit. An offset already outside
	// the swing is not clamped, because the first swing may start there and the card would jump.
	if (std::abs(off) <= _sway_swing) {
		stepped = std::clamp(stepped, -_sway_swing, _sway_swing);
	}
	const double next = _rest_rotation + stepped;
	if (next != angle()) {
		set_angle(next);
	}
}

void CardView::stop_idle_sway() {
	// Also stops a sway that still waits for the leave pose, as sway_after() asks is_swaying()
	// before it starts one.
	_swaying = false;
	if (QAbstractAnimation* sway = _sway_anim.data()) {
		// Stopped where it stands: the angle stays as it is.
		_sway_anim.clear();
		sway->stop();
	}
}

void CardView::_shimmer(bool on) {
	// Only a joker has a foil; for other cards hovering changes nothing here.
	if (_foil == nullptr) {
		return;
	}
	motion::stop(_shimmer_anim);
	const double opacity = on ? FOIL_LIT_OPACITY : FOIL_OPACITY;
	const double x = on ? FOIL_SHIFTED : FOIL_INSET;
	if (!motion::is_on()) {
		_foil->setOpacity(opacity);
		_foil->setX(x);
		return;
	}
	// Owned by the foil, so the animation is deleted together with the layer it moves.
	auto* group = new QParallelAnimationGroup(_foil);
	group->addAnimation(motion::tween(_foil, "opacity", opacity, 0.18));
	group->addAnimation(motion::tween(_foil, "x", x, 0.22, QEasingCurve::OutSine));
	motion::run(_shimmer_anim, group);
}

void CardView::play_pick_punch(QPointF settle) {
	motion::stop(_punch_anim);
	// The hold's scale would fight the punch over the same property.
	motion::stop(_hold_anim);
	// Starts from the plain scale, whatever a stopped punch or hold left behind.
	set_scale_xy(QPointF(1, 1));
	if (!motion::is_on()) {
		set_scale_xy(settle);
		return;
	}
	auto* punch = new QSequentialAnimationGroup(this);
	punch->addAnimation(motion::tween(this, "scale_xy", settle * 0.82, 0.05));
	punch->addAnimation(motion::tween(this, "scale_xy", settle * 1.12, 0.1, QEasingCurve::OutBack));
	punch->addAnimation(motion::tween(this, "scale_xy", settle, 0.13, QEasingCurve::OutBack));
	motion::run(_punch_anim, punch);

	StyleBox ring_box;
	ring_box.set_border(PUNCH_RING_BORDER);
	ring_box.border_color = SELECTED;
	ring_box.set_radius(PUNCH_RING_RADIUS);
	// A child of the card and not of the picture, so its growing and fading leave the picture
	// unchanged.
	auto* ring = new Panel(ring_box, this);
	ring->set_size(minimum_size());
	ring->set_pivot_to_centre();
	ring->set_scale_xy(QPointF(0.6, 0.6));
	ring->setOpacity(0.0);
	// Owned by the ring: if a restyle deletes the ring early, its animation goes too. The ring
	// appears at 0.6 of its size, then grows to 1.18 while it fades out.
	auto* ring_anim = new QSequentialAnimationGroup(ring);
	ring_anim->addAnimation(motion::tween(ring, "opacity", 0.9, 0.05));
	auto* fade = new QParallelAnimationGroup(ring_anim);
	fade->addAnimation(motion::tween(ring, "scale_xy", QPointF(1.18, 1.18), 0.22, QEasingCurve::OutQuad));
	fade->addAnimation(motion::tween(ring, "opacity", 0.0, 0.22));
	ring_anim->addAnimation(fade);
	// deleteLater() puts the deletion off until the signal has returned, since the ring owns the
	// animation that is sending it.
	connect(ring_anim, &QAbstractAnimation::finished, ring, &QObject::deleteLater);
	ring_anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CardView::is_shaking() const { return !_shake_anim.isNull() && _shake_anim->state() == QAbstractAnimation::Running; }

void CardView::shake(double strength) {
	// A second shake during the first would take a displaced x as its home and leave the card
	// there.
	if (is_shaking() || !motion::is_on()) {
		return;
	}
	const double x0 = x();
	auto* steps = new QSequentialAnimationGroup(this);
	// From x = 100 at strength 1 the stops are 106, 94, 103 and 100; the last one is always the
	// starting place.
	for (const double to : {x0 + 6 * strength, x0 - 6 * strength, x0 + 3 * strength, x0}) {
		steps->addAnimation(motion::tween(this, "x", to, 0.045, QEasingCurve::InOutSine));
	}
	motion::run(_shake_anim, steps);
}

// Input

void CardView::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverEnterEvent(event);
	_on_hover_entered();
	// Needed even when the card does not lift: a selected playable card stays down but still takes
	// the hover look, because current_look() also reads is_pointer_inside().
	_repaint();
}

void CardView::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverLeaveEvent(event);
	_on_hover_exited();
	_repaint();
}

void CardView::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// Accepting makes this item the mouse grabber, so the moves and the release come here. Other
	// buttons are taken as well but do nothing.
	event->accept();
	if (event->button() != Qt::LeftButton) {
		return;
	}
	_press_scene = event->scenePos();
	_last_scene = event->scenePos();
	_dragged = false;
	if (_disabled) {
		// Only a card with a face reports a refused press; a disabled back stays silent.
		if (!_code.isEmpty() && pointer_mode() != PointerMode::IGNORE) {
			emit refused();
		}
		return;
	}
	_down = true;
	_repaint();
	if (!_draggable) {
		return;
	}
	_held = true;
	motion::stop(_hold_anim);
	// Read after the running hold animation is stopped; _commit_hold() grows from this scale and
	// not from the squashed one.
	_press_scale = scale_xy();
	const QPointF squash(_press_scale.x() * 1.02, _press_scale.y() * 0.975);
	if (motion::is_on()) {
		motion::run(_hold_anim, motion::tween(this, "scale_xy", squash, 0.08, QEasingCurve::OutQuad));
	} else {
		set_scale_xy(squash);
	}
	if (_hold_timer != NO_TIMER) {
		cancel_timer(_hold_timer);
	}
	QPointer<CardView> guard(this);
	_hold_timer = call_later(static_cast<std::int64_t>(LONG_PRESS * 1000), [guard] {
		if (!guard.isNull()) {
			// The number is cleared before the commit, so that a later _cancel_hold() does not
			// cancel a timer that has already fired.
			guard->_hold_timer = NO_TIMER;
			guard->_commit_hold();
		}
	});
}

void CardView::_commit_hold() {
	if (!_held || !_draggable || _disabled) {
		return;
	}
	QPointer<CardView> guard(this);
	emit hold_committed();
	// A receiver of the signal may have deleted the card or ended the press, so both are tested
	// before any member is used further.
	if (guard.isNull() || !_held) {
		return;
	}
	motion::stop(_hold_anim);
	const QPointF grown = _press_scale * 1.07;
	if (motion::is_on()) {
		motion::run(_hold_anim, motion::tween(this, "scale_xy", grown, 0.1, QEasingCurve::OutBack));
	} else {
		set_scale_xy(grown);
	}
	// Uses the latest pointer position, since the pointer may have drifted a little during the
	// hold.
	_start_drag(_last_scene);
}

// The card's code under PAYLOAD_CARD, the same field that can_drop() and drop() read.
Json CardView::_payload() const {
	Json payload = Json::object();
	payload[std::string(ui_keys::PAYLOAD_CARD)] = _code.toStdString();
	return payload;
}

void CardView::_start_drag(QPointF scene_pos) {
	if (SceneDrag::is_active() || scene() == nullptr) {
		return;
	}
	// Keeps the release from also counting as a press and further moves from starting a second
	// drag.
	_dragged = true;
	auto* preview = new CardView(_code, _card_size, true);
	preview->setOpacity(0.9);
	SceneDrag::start(this, _payload(), preview, scene_pos);
}

void CardView::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
	_last_scene = event->scenePos();
	if (SceneDrag::is_source(this)) {
		SceneDrag::move_to(event->scenePos());
		return;
	}
	if (!_down || _dragged || !(event->buttons() & Qt::LeftButton)) {
		return;
	}
	// Shorter moves are taken as jitter, so a slightly slipping tap still ends in pressed().
	if (QLineF(_press_scene, event->scenePos()).length() < QApplication::startDragDistance()) {
		return;
	}
	if (_draggable && !_disabled) {
		// Without this the timer could still fire and emit hold_committed() in the middle of the
		// drag.
		_cancel_hold();
		_start_drag(event->scenePos());
	}
}

void CardView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
	if (event->button() != Qt::LeftButton) {
		return;
	}
	QPointer<CardView> guard(this);
	if (SceneDrag::is_source(this)) {
		SceneDrag::finish(event->scenePos());
		// Finishing a drag runs the drop, whose receivers may delete this card.
		if (guard.isNull()) {
			return;
		}
	}
	// Copied before the flags are reset, as the test for a press below needs the values from
	// before the release.
	const bool was_down = _down;
	const bool was_dragged = _dragged;
	_down = false;
	_dragged = false;
	_cancel_hold();
	_repaint();
	// Releasing outside the face calls the press off. The signal comes last because its receiver
	// may delete the card.
	if (was_down && !was_dragged && !_disabled && rect().contains(event->pos())) {
		emit pressed();
	}
}

void CardView::pointer_cancelled() {
	// The scene also ungrabs after every release; only a press still in progress is cut short.
	if (!_down && !_held && !SceneDrag::is_source(this)) {
		return;
	}
	_down = false;
	_dragged = false;
	_cancel_hold();
	if (SceneDrag::is_source(this)) {
		SceneDrag::cancel();
	}
	_repaint();
}

void CardView::_cancel_hold() {
	// Callers also use this when nothing is held; then only the timer and animation are dealt with
	// and the scale is left alone.
	const bool was_held = _held;
	_held = false;
	if (_hold_timer != NO_TIMER) {
		cancel_timer(_hold_timer);
		_hold_timer = NO_TIMER;
	}
	motion::stop(_hold_anim);
	// A hovered card is left out because _rest_scale is its size from before the lift, and a
	// selected card because it may have settled at a scale of its own.
	if (!was_held || _hovering || _selected) {
		return;
	}
	if (motion::is_on()) {
		motion::run(_hold_anim, motion::tween(this, "scale_xy", _rest_scale, 0.12, QEasingCurve::OutQuad));
	} else {
		set_scale_xy(_rest_scale);
	}
}

// Accepts another card's code on a draggable card and refuses its own. The type is tested before
// the text is read.
bool CardView::can_drop(const Json& payload) {
	if (!_draggable || !payload.is_object()) {
		return false;
	}
	const Json& code = member(payload, ui_keys::PAYLOAD_CARD);
	return code.is_string() && QString::fromStdString(code.get<std::string>()) != _code;
}

void CardView::drop(const Json& payload) {
	// The card only reports which code was dropped on it; the reordering is up to the receiver.
	emit reorder_dropped(QString::fromStdString(json_string(member(payload, ui_keys::PAYLOAD_CARD))));
}

// Drawing

QRectF CardView::boundingRect() const {
	// Covers the largest look and not just the current one, so hover and press never change the
	// card's own bounds.
	QRectF r = rect();
	for (const auto& l : _looks) {
		r = r.united(style_box_extent(rect(), l));
	}
	return r;
}

QPainterPath CardView::shape() const {
	QPainterPath p;
	// Only the face takes the pointer, not the shadow that boundingRect() includes.
	p.addRect(rect());
	return p;
}

QRectF CardView::_drawn_extent() const {
	// Each margin beyond the face is rounded up to whole MARGIN_UNITS, so the picture's corner keeps
	// one place against the device pixels at the quarter scale steps, whichever look is drawn.
	const QRectF r = rect();
	// Uniting with the face keeps every margin at zero or more.
	const QRectF extent = style_box_extent(r, _looks[static_cast<int>(current_look())]).united(r);
	// A margin of 13 units becomes 16. The 1e-9 keeps rounding noise in an exact 8 from pushing it
	// up to 12.
	const auto margin = [](qreal m) { return std::ceil(m / MARGIN_UNITS - 1e-9) * MARGIN_UNITS; };
	return r.adjusted(-margin(r.left() - extent.left()), -margin(r.top() - extent.top()),
	                  margin(extent.right() - r.right()), margin(extent.bottom() - r.bottom()));
}

void CardView::_repaint() {
	// A look with a larger shadow (hover) widens the picture before it is drawn.
	_picture->reshaped();
	_picture->update();
}

QGraphicsItem* CardView::picture() const { return _picture; }

void CardView::on_resized() {
	if (_picture != nullptr) {
		_picture->reshaped();
	}
}

void CardView::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void CardView::_paint_face(QPainter* painter) {
	// Draws in the card's own coordinates, as the picture is never moved against the card. Child
	// layers come afterwards, so they lie over this box and the caption.
	paint_style_box(*painter, rect(), _looks[static_cast<int>(current_look())]);
	if (!_caption.isEmpty()) {
		painter->setRenderHint(QPainter::TextAntialiasing, true);
		painter->setFont(kit_font(_caption_size));
		painter->setPen(caption_color());
		painter->drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip, _caption);
	}
}

}  // namespace kadi
