#pragma once
// A one-line text field of the lobby: a panel holding the text (or a quiet placeholder), taking
// the keyboard once pressed, and at most a given number of characters. Keys it has no use for (the
// cancel key among them) go on to the screen.
#include <QString>

#include "game/ui/kit_widgets.h"

namespace kadi {

class LobbyField : public KitItem {
	Q_OBJECT
public:
	LobbyField(int max_chars, int font_size, QGraphicsItem* parent = nullptr);

	QString text() const { return _text; }
	// Cut to the most characters the field holds; no text_edited.
	void set_text(const QString& text);
	void set_placeholder(const QString& text);
	void set_centred(bool centred);
	int max_chars() const { return _max_chars; }

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
	// After every change the player made.
	void text_edited(const QString& text);
	// Return or Enter.
	void submitted();

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;

private:
	QString _text;
	QString _placeholder;
	int _max_chars;
	QFont _font;
	bool _centred = false;
};

}  // namespace kadi
