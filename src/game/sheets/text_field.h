#pragma once
// A one-line text field for the sheets: a rounded box with a placeholder shown while it is empty,
// the typed text (or one dot per character for a secret) and a caret while it has the keyboard.
// A press gives it the keyboard; typing inserts at the caret, Backspace and Delete remove, Left,
// Right, Home and End move. At most max_length characters (code points) are kept: longer input
// is cut at the limit. A secret field asks the input method not to learn or suggest what is typed.
// Nothing typed is ever written to a log.
#include <QColor>
#include <QFont>
#include <QString>

#include "game/ui/kit_item.h"

namespace kadi {

class TextField : public KitItem {
	Q_OBJECT
public:
	// The sheets' item types stand apart from the kit's and the table widgets' ranges.
	enum { Type = QGraphicsItem::UserType + 400 };
	static constexpr int NO_LIMIT = -1;
	static constexpr double PADDING = 12.0;
	static constexpr double RADIUS = 10.0;
	static constexpr double CARET_WIDTH = 2.0;
	static constexpr int FONT_SIZE = 16;
	// Shown for each character of a secret.
	static constexpr char16_t SECRET_DOT = u'\u2022';

	explicit TextField(const QString& placeholder = {}, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	QString text() const { return _text; }
	// Cut to the limit; the caret goes to the end.
	void set_text(const QString& text);
	QString placeholder() const { return _placeholder; }
	int max_length() const { return _max_length; }
	// Cuts what is there already to the new limit.
	void set_max_length(int characters);
	bool is_secret() const { return _secret; }
	void set_secret(bool secret);
	// The text as drawn: dots for a secret, the placeholder when empty.
	QString shown_text() const;
	int caret() const { return _caret; }

	QRectF boundingRect() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
	QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
	void text_edited(const QString& text);

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void inputMethodEvent(QInputMethodEvent* event) override;
	void focusInEvent(QFocusEvent* event) override;
	void focusOutEvent(QFocusEvent* event) override;

private:
	// Inserts at the caret as much of typed as the limit leaves room for.
	void _insert(const QString& typed);
	void _remove(int from, int count);
	void _changed();

	QString _text;
	QString _placeholder;
	QFont _font;
	int _caret = 0;  // in UTF-16 units, never inside a surrogate pair
	int _max_length = NO_LIMIT;
	bool _secret = false;
};

}  // namespace kadi
