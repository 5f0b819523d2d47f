#pragma once
// The small controls every screen builds from: a flat colour rectangle, a styled panel, a text
// label, a picture, and a push button with normal, hover, pressed and disabled looks.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "game/ui/kit_item.h"
#include "game/ui/style_box.h"

namespace kadi {

// The kit's font at a pixel size.
QFont kit_font(int pixel_size, bool bold = false);

// A rectangle of one colour (scrims, bars, washes).
class ColorRect : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::COLOR_RECT };
	explicit ColorRect(const QColor& color = Qt::transparent, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }
	QColor color() const { return _color; }
	void set_color(const QColor& color);
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	QColor _color;
};

// A styled panel: a StyleBox drawn over the item's rectangle.
class Panel : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::PANEL };
	explicit Panel(const StyleBox& box = {}, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }
	const StyleBox& style() const { return _box; }
	void set_style(const StyleBox& box);
	QRectF boundingRect() const override;
	QPainterPath shape() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	StyleBox _box;
};

// A text in one font and colour, aligned in the item's rectangle.
class Label : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::LABEL };
	explicit Label(const QString& text = {}, int pixel_size = 16, const QColor& color = Qt::white,
	               QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	QString text() const { return _text; }
	void set_text(const QString& text);
	int font_size() const { return _font.pixelSize(); }
	void set_font_size(int pixel_size);
	const QFont& font() const { return _font; }
	QColor color() const { return _color; }
	void set_color(const QColor& color);
	Qt::Alignment alignment() const { return _align; }
	void set_alignment(Qt::Alignment align);
	void set_word_wrap(bool wrap);
	// Cut with an ellipsis when the text is wider than the label.
	void set_elide(bool elide);
	// The text's natural size (its width on one line, or wrapped within width when wrapping).
	QSizeF content_size(qreal width = -1) const;
	// Sizes the label to its text.
	void fit_to_content();
	// The text as drawn (after eliding).
	QString shown_text() const;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	QString _text;
	QFont _font;
	QColor _color;
	Qt::Alignment _align = Qt::AlignLeft | Qt::AlignVCenter;
	bool _wrap = false;
	bool _elide = false;
};

// A picture drawn into the item, kept in aspect and centred, or stretched.
class ImageItem : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::IMAGE_ITEM };
	explicit ImageItem(const QImage& image = {}, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }
	const QImage& image() const { return _image; }
	void set_image(const QImage& image);
	void set_keep_aspect(bool keep);
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	QImage _image;
	bool _keep_aspect = true;
};

// A picture tinted by multiplication: each pixel's colour and opacity times the tint's.
QImage tinted(const QImage& image, const QColor& tint);

// A button: a press and release of the left button inside it emits clicked. Its own disabled
// flag (not the item's) makes it refuse presses while still showing hover.
class PushButton : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::PUSH_BUTTON };
	enum class Look { NORMAL, HOVER, PRESSED, DISABLED };

	explicit PushButton(const QString& text = {}, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	QString text() const { return _text; }
	void set_text(const QString& text);
	void set_font_size(int pixel_size);
	int font_size() const { return _font.pixelSize(); }
	void set_look(Look look, const StyleBox& box);
	const StyleBox& look(Look look) const { return _looks[static_cast<int>(look)]; }
	// One look for every state.
	void set_all_looks(const StyleBox& box);
	void set_text_color(Look look, const QColor& color);
	void set_all_text_colors(const QColor& color);
	QColor text_color(Look look) const { return _text_colors[static_cast<int>(look)]; }
	void set_icon(const QImage& icon);
	bool is_disabled() const { return _disabled; }
	void set_disabled(bool disabled);
	bool is_down() const { return _down; }
	Look current_look() const;

	QRectF boundingRect() const override;
	QPainterPath shape() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
	void clicked();
	void button_down();
	void button_up();

protected:
	void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
	void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
	void pointer_cancelled() override;

private:
	QString _text;
	QFont _font;
	QImage _icon;
	StyleBox _looks[4];
	QColor _text_colors[4];
	bool _disabled = false;
	bool _down = false;
};

}  // namespace kadi
