/*
 * Draws and edits a single line of text in a graphics scene, with the keyboard focus deciding
 * whether a caret shows. Key presses and input method commits are filtered by is_printable and
 * funnelled through _insert, while Backspace and Delete go through _remove. Both end in _changed,
 * which repaints and emits text_edited. The caret is an index in UTF-16 units, whereas the length
 * limit and a secret's dots are counted in code points, so the helpers at the top convert between
 * the two and keep surrogate pairs whole.
 */
#include "game/sheets/text_field.h"

#include <algorithm>

#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/style_box.h"

namespace kadi {

namespace {

const QColor FIELD_FILL{0x2a, 0x2f, 0x4a};
const QColor FIELD_RIM{0x6f, 0x72, 0x90};
constexpr double RIM_WIDTH = 1.0;
constexpr double FOCUS_RIM_WIDTH = 2.0;

// A surrogate pair counts once: "a" followed by an emoji outside the basic plane has size 3 but
// gives 2. An unpaired surrogate counts as one by itself.
int code_points(const QString& text) {
	int count = 0;
	for (int i = 0; i < text.size(); ++i) {
		if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
			++i;
		}
		++count;
	}
	return count;
}

// The first limit code points of text.
QString first_code_points(const QString& text, int limit) {
	// i walks in UTF-16 units while taken counts code points, so the cut can't fall inside a pair:
	// a limit of 1 on such an emoji plus "b" stops at i = 2. A text shorter than the limit comes
	// back whole.
	int i = 0;
	for (int taken = 0; i < text.size() && taken < limit; ++taken) {
		i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
	}
	return text.left(i);
}

// One control character rejects the whole string, and so does an empty one, as sent by keys that
// produce no text. Surrogate halves have another category and pass.
bool is_printable(const QString& text) {
	return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
		return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
	});
}

}  // namespace

TextField::TextField(const QString& placeholder, QGraphicsItem* parent)
    : KitItem(parent), _placeholder(placeholder), _font(kit_font(FONT_SIZE)) {
	set_pointer_mode(PointerMode::STOP);
	setFlag(ItemIsFocusable, true);
	setFlag(ItemAcceptsInputMethod, true);
	setCursor(Qt::IBeamCursor);
}

void TextField::set_text(const QString& text) {
	_text = _max_length == NO_LIMIT ? text : first_code_points(text, _max_length);
	// The old caret may lie beyond the new text, so it moves to the end before _changed tells
	// listeners. The signal is also emitted for calls from code, so a directly connected slot that
	// always calls set_text back would recurse.
	_caret = static_cast<int>(_text.size());
	_changed();
}

void TextField::set_max_length(int characters) {
	// Any negative number means no limit, while 0 is a real limit that keeps nothing.
	_max_length = characters < 0 ? NO_LIMIT : characters;
	if (_max_length != NO_LIMIT && code_points(_text) > _max_length) {
		_text = first_code_points(_text, _max_length);
		_caret = std::min(_caret, static_cast<int>(_text.size()));
		_changed();
	}
}

void TextField::set_secret(bool secret) {
	_secret = secret;
	setInputMethodHints(secret ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
	                                 Qt::ImhNoAutoUppercase
	                           : Qt::ImhNone);
	update();
}

QString TextField::shown_text() const {
	if (_text.isEmpty()) {
		return _placeholder;
	}
	// Dots are counted by code point, so an emoji in a secret shows one dot, not two.
	return _secret ? QString(code_points(_text), QChar(SECRET_DOT)) : _text;
}

QRectF TextField::boundingRect() const { return rect(); }

void TextField::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	StyleBox box;
	box.fill = FIELD_FILL;
	box.border_color = hasFocus() ? colors::GOLD : FIELD_RIM;
	box.set_border(hasFocus() ? FOCUS_RIM_WIDTH : RIM_WIDTH);
	box.set_radius(RADIUS);
	paint_style_box(*painter, rect(), box);

	const QRectF inner = rect().adjusted(PADDING, 0, -PADDING, 0);
	const QFontMetricsF metrics(_font);
	// What lies before the caret as drawn, so a long text scrolls to keep the caret in view.
	const QString before = _secret ? QString(code_points(_text.left(_caret)), QChar(SECRET_DOT)) : _text.left(_caret);
	// An empty field draws its placeholder, and the caret then stands before it.
	const qreal caret_x = _text.isEmpty() ? 0.0 : metrics.horizontalAdvance(before);
	// With an inner width of 200 and the caret at 230, the shift is 230 + 2 - 200 = 32, which puts
	// the caret's right edge exactly on the inner edge. Text that fits gives a negative number,
	// raised to 0.
	const qreal shift = std::max<qreal>(0.0, caret_x + CARET_WIDTH - inner.width());

	painter->save();
	painter->setClipRect(inner);
	painter->setRenderHint(QPainter::TextAntialiasing, true);
	painter->setFont(_font);
	painter->setPen(_text.isEmpty() ? colors::QUIET : colors::PALE);
	painter->drawText(inner.translated(-shift, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown_text());
	if (hasFocus()) {
		const qreal h = metrics.height();
		painter->fillRect(QRectF(inner.left() + caret_x - shift, (size().height() - h) / 2, CARET_WIDTH, h),
		                  colors::GOLD);
	}
	painter->restore();
}

QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const {
	switch (query) {
	case Qt::ImEnabled:
		return true;
	case Qt::ImHints:
		return static_cast<int>(inputMethodHints());
	case Qt::ImCursorRectangle:
		return QRectF(PADDING, 0, CARET_WIDTH, size().height());
	case Qt::ImCursorPosition:
	case Qt::ImAnchorPosition:
		// Equal cursor and anchor tell the input method that nothing is selected. For a secret
		// both are 0, to agree with the empty surrounding text reported below.
		return _secret ? 0 : _caret;
	case Qt::ImSurroundingText:
	case Qt::ImCurrentSelection:
		// A secret is never handed to the input method.
		return _secret ? QString() : (query == Qt::ImSurroundingText ? _text : QString());
	case Qt::ImMaximumTextLength:
		return _max_length == NO_LIMIT ? QVariant() : QVariant(_max_length);
	default:
		return KitItem::inputMethodQuery(query);
	}
}

void TextField::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// Accepted before the button test, so that other buttons stop here too instead of reaching an
	// item underneath.
	event->accept();
	if (event->button() != Qt::LeftButton) {
		return;
	}
	setFocus(Qt::MouseFocusReason);
	_caret = static_cast<int>(_text.size());
	update();
}

void TextField::keyPressEvent(QKeyEvent* event) {
	const int size = static_cast<int>(_text.size());
	// The two lambdas give the step in UTF-16 units, 2 across a surrogate pair and 1 otherwise.
	// They index _text without a check at the caret itself, so callers test first that there is
	// something on that side.
	const auto before_caret = [this] {
		return _caret >= 2 && _text[_caret - 1].isLowSurrogate() && _text[_caret - 2].isHighSurrogate() ? 2 : 1;
	};
	const auto after_caret = [this] {
		return _caret + 1 < _text.size() && _text[_caret].isHighSurrogate() && _text[_caret + 1].isLowSurrogate() ? 2
		                                                                                                         : 1;
	};
	switch (event->key()) {
	case Qt::Key_Backspace:
		if (_caret > 0) {
			const int n = before_caret();
			_remove(_caret - n, n);
		}
		event->accept();
		return;
	case Qt::Key_Delete:
		if (_caret < size) {
			_remove(_caret, after_caret());
		}
		event->accept();
		return;
	case Qt::Key_Left:
		_caret = std::max(0, _caret - (_caret > 0 ? before_caret() : 0));
		update();
		event->accept();
		return;
	case Qt::Key_Right:
		_caret = std::min(size, _caret + (_caret < size ? after_caret() : 0));
		update();
		event->accept();
		return;
	case Qt::Key_Home:
		_caret = 0;
		update();
		event->accept();
		return;
	case Qt::Key_End:
		_caret = size;
		update();
		event->accept();
		return;
	default:
		break;
	}
	// Control and Meta combinations are left unaccepted even when they carry printable text.
	const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
	if (!shortcut && is_printable(event->text())) {
		_insert(event->text());
		event->accept();
		return;
	}
	// Escape, Return and shortcuts belong to the screen.
	event->ignore();
}

void TextField::inputMethodEvent(QInputMethodEvent* event) {
	if (!event->commitString().isEmpty() && is_printable(event->commitString())) {
		_insert(event->commitString());
	}
	event->accept();
}

void TextField::focusInEvent(QFocusEvent* event) {
	KitItem::focusInEvent(event);
	update();
}

void TextField::focusOutEvent(QFocusEvent* event) {
	KitItem::focusOutEvent(event);
	update();
}

void TextField::_insert(const QString& typed) {
	QString kept = typed;
	if (_max_length != NO_LIMIT) {
		// Room is counted in code points: with a limit of 5 and 4 present, typing "abc" inserts
		// just "a". A full field returns early, with no text_edited.
		const int room = _max_length - code_points(_text);
		if (room <= 0) {
			return;
		}
		kept = first_code_points(kept, room);
	}
	_text.insert(_caret, kept);
	_caret += static_cast<int>(kept.size());
	_changed();
}

void TextField::_remove(int from, int count) {
	_text.remove(from, count);
	// The caret lands where the cut began: Backspace passes a start before the caret and so moves
	// it back, Delete passes the caret itself and leaves it in place.
	_caret = std::clamp(from, 0, static_cast<int>(_text.size()));
	_changed();
}

void TextField::_changed() {
	update();
	// Emitted last, when text and caret already agree, since a listener may read or change the
	// field from its slot.
	emit text_edited(_text);
}

}  // namespace kadi
