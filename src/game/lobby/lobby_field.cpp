/*
 * Holds one line of text that is edited at its end: typed characters are appended and Backspace
 * takes the last one off. Typing and set_text are both cut to _max_chars, but text_edited tells of
 * the player's edits alone, so filling the field from code does not look like typing. Painting
 * reads the same text and focus and draws the caret itself.
 */
#include "game/lobby/lobby_field.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "game/lobby/lobby_keys.h"

namespace kadi {

namespace {

constexpr qreal RADIUS = 10;
constexpr qreal BORDER = 2;
constexpr qreal INSET = 14;
constexpr qreal CARET_WIDTH = 2;

// Counted and cut in characters, not UTF-16 units, so a name never ends in half a character.
QString first_chars(const QString& text, int count) {
	const std::u32string wide = text.toStdU32String();
	if (static_cast<int>(wide.size()) <= count) {
		return text;
	}
	return QString::fromStdU32String(wide.substr(0, static_cast<std::size_t>(count)));
}

int char_count(const QString& text) { return static_cast<int>(text.toStdU32String().size()); }

}  // namespace

LobbyField::LobbyField(int max_chars, int font_size, QGraphicsItem* parent)
	: KitItem(parent), _max_chars(max_chars), _font(kit_font(font_size)) {
	setFlag(QGraphicsItem::ItemIsFocusable, true);
	set_pointer_mode(PointerMode::STOP);
	// The border colour and the caret depend on the focus, so gaining or losing it needs a
	// repaint.
	connect(this, &KitItem::focus_changed, this, [this](bool) { update(); });
}

void LobbyField::set_text(const QString& text) {
	_text = first_chars(text, _max_chars);
	update();
}

void LobbyField::set_placeholder(const QString& text) {
	_placeholder = text;
	update();
}

void LobbyField::set_centred(bool centred) {
	_centred = centred;
	update();
}

void LobbyField::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	StyleBox box;
	box.fill = lobby_keys::PANEL_BG;
	box.border_color = hasFocus() ? lobby_keys::GOLD : lobby_keys::PANEL_BORDER;
	box.set_border(BORDER).set_radius(RADIUS);
	paint_style_box(*painter, rect(), box);
	const QRectF inner = rect().adjusted(INSET, 0, -INSET, 0);
	const Qt::Alignment align = (_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
	painter->setFont(_font);
	const bool empty = _text.isEmpty();
	painter->setPen(empty ? lobby_keys::QUIET : lobby_keys::PALE);
	QRectF drawn;
	painter->drawText(inner, static_cast<int>(align), empty ? _placeholder : _text, &drawn);
	if (hasFocus()) {
		// With text, the caret stands one unit right of the rectangle drawText reported. On an
		// empty field it ignores the placeholder's width and marks where the first character will
		// appear.
		const qreal x = empty ? (_centred ? inner.center().x() : inner.left()) : drawn.right() + 1;
		painter->fillRect(QRectF(x, inner.center().y() - _font.pixelSize() * 0.6, CARET_WIDTH, _font.pixelSize() * 1.2),
		                  lobby_keys::GOLD);
	}
}

void LobbyField::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	setFocus(Qt::MouseFocusReason);
	event->accept();
}

void LobbyField::keyPressEvent(QKeyEvent* event) {
	switch (event->key()) {
	case Qt::Key_Backspace:
		if (!_text.isEmpty()) {
			std::u32string wide = _text.toStdU32String();
			wide.pop_back();
			_text = QString::fromStdU32String(wide);
			update();
			emit text_edited(_text);
		}
		// Accepted on an empty field too, so Backspace does not climb to the screen.
		event->accept();
		return;
	case Qt::Key_Return:
	case Qt::Key_Enter:
		event->accept();
		emit submitted();
		return;
	default:
		break;
	}
	QString typed;
	for (const QChar c : event->text()) {
		if (c.isPrint()) {
			typed += c;
		}
	}
	// Escape brings no printable text, and Control or Meta combinations are not typing. Ignored,
	// they climb to the parent items, which is how the cancel key reaches the screen.
	if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
		event->ignore();
		return;
	}
	event->accept();
	const int room = _max_chars - char_count(_text);
	if (room <= 0) {
		return;
	}
	// Input longer than the room left is cut: with 21 allowed and 19 held, three characters add
	// two.
	_text += first_chars(typed, room);
	update();
	emit text_edited(_text);
}

}  // namespace kadi
