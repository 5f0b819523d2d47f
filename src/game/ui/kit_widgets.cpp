/*
 * Draws the basic controls and runs the push button's press and release cycle. Setters store a
 * value and ask for a repaint; paint() then works from the stored state and the current rectangle.
 * Setters of a style box also announce a geometry change, since a box may reach past the
 * rectangle. Label measures and scaled pictures are kept in caches shared by all items, so
 * repeated texts and icons cost little.
 */
#include "game/ui/kit_widgets.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "game/ui/colors.h"
#include "game/ui/device_pixels.h"
#include "game/ui/ui_keys.h"
#include "platform/log.h"

namespace kadi {

namespace {

// Loads the kit's font files once; a missing one is said once and the family is taken as installed.
void load_kit_font() {
	// The static's initialiser runs at the first call, so the files are tried once per process,
	// failures included.
	static const bool loaded = [] {
		for (const std::string_view file : ui_keys::FONT_FILES) {
			const QString path = QString::fromUtf8(file.data(), static_cast<int>(file.size()));
			if (QFontDatabase::addApplicationFont(path) < 0) {
				log_line(ui_keys::LOG_TAG, "font file " + std::string(file) + " could not be loaded");
			}
		}
		return true;
	}();
	(void)loaded;
}

}  // namespace

QFont kit_font(int pixel_size, bool bold) {
	load_kit_font();
	QFont font(QString::fromUtf8(ui_keys::FONT_FAMILY.data(), static_cast<int>(ui_keys::FONT_FAMILY.size())));
	// Qt refuses a pixel size of zero or less, hence the floor of 1.
	font.setPixelSize(std::max(1, pixel_size));
	font.setBold(bold);
	return font;
}

// ColorRect

ColorRect::ColorRect(const QColor& color, QGraphicsItem* parent) : KitItem(parent), _color(color) {}

void ColorRect::set_color(const QColor& color) {
	_color = color;
	update();
}

void ColorRect::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (_color.alpha() > 0) {
		painter->fillRect(rect(), _color);
	}
}

// Panel

Panel::Panel(const StyleBox& box, QGraphicsItem* parent) : KitItem(parent), _box(box) {}

void Panel::set_style(const StyleBox& box) {
	// boundingRect() depends on the box, so the scene must hear of the change before _box is
	// replaced.
	prepareGeometryChange();
	_box = box;
	update();
}

QRectF Panel::boundingRect() const { return style_box_extent(rect(), _box); }

// Hits are tested against the plain rectangle, so whatever the style draws outside it takes no
// pointer input.
QPainterPath Panel::shape() const {
	QPainterPath p;
	p.addRect(rect());
	return p;
}

void Panel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) { paint_style_box(*painter, rect(), _box); }

// Label

Label::Label(const QString& text, int pixel_size, const QColor& color, QGraphicsItem* parent)
    : KitItem(parent), _text(text), _font(kit_font(pixel_size)), _color(color) {}

void Label::set_text(const QString& text) {
	_text = text;
	update();
}

void Label::set_font_size(int pixel_size) {
	_font.setPixelSize(std::max(1, pixel_size));
	update();
}

void Label::set_color(const QColor& color) {
	_color = color;
	update();
}

void Label::set_alignment(Qt::Alignment align) {
	_align = align;
	update();
}

void Label::set_word_wrap(bool wrap) {
	_wrap = wrap;
	update();
}

void Label::set_elide(bool elide) {
	_elide = elide;
	update();
}

// Measures by font, text and, when wrapping, width. Without wrapping the width is ignored and left
// out of the key, so one entry serves all widths. Eliding plays no part: the size is that of the
// full text.
QSizeF Label::content_size(qreal width) const {
	// A table shows the same few texts in the same few fonts over and over, and shaping them is
	// the costly part of building a card, so measures are kept.
	static QHash<QString, QSizeF> measured;
	constexpr qsizetype MAX_MEASURES = 4096;
	const bool wrapped = _wrap && width > 0;
	// The separator character keeps font, width and text apart, so two different requests do not
	// run together into one key.
	const QString key = _font.key() + QChar(0x1f) + (wrapped ? QString::number(width) : QString()) + QChar(0x1f) + _text;
	if (const auto it = measured.constFind(key); it != measured.constEnd()) {
		return *it;
	}
	const QFontMetricsF metrics(_font);
	QSizeF size;
	if (wrapped) {
		// The height of 1e6 is just ample room for the wrapped lines; the height used is the one
		// the text needs.
		const QRectF r = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, _text);
		// The width returned is the one asked for, even if the lines are shorter. An empty text
		// still gets the height of one line.
		size = QSizeF(width, std::max(r.height(), metrics.height()));
	} else {
		const QStringList lines = _text.split(QLatin1Char('\n'));
		qreal w = 0;
		for (const QString& line : lines) {
			w = std::max(w, metrics.horizontalAdvance(line));
		}
		// Rounded up so the box is not a fraction too small: a width of 41.2 becomes 42, and three
		// lines of 18.5 become 56.
		size = QSizeF(std::ceil(w), std::ceil(metrics.height() * static_cast<qreal>(lines.size())));
	}
	// A full cache is emptied whole rather than trimmed, which bounds it without tracking use.
	if (measured.size() >= MAX_MEASURES) {
		measured.clear();
	}
	measured.insert(key, size);
	return size;
}

// Passes no width, so a wrapping label is measured by its own line breaks too; set_size may still
// raise the result to the minimum.
void Label::fit_to_content() { set_size(content_size()); }

QString Label::shown_text() const {
	// Word wrap wins over eliding: a wrapped label draws its whole text.
	if (!_elide || _wrap) {
		return _text;
	}
	return QFontMetricsF(_font).elidedText(_text, Qt::ElideRight, size().width());
}

void Label::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (_text.isEmpty() || _color.alpha() == 0) {
		return;
	}
	painter->setRenderHint(QPainter::TextAntialiasing, true);
	painter->setFont(_font);
	painter->setPen(_color);
	// Text may run past the label's box, as a label's text does.
	int flags = static_cast<int>(_align) | Qt::TextDontClip;
	if (_wrap) {
		flags |= Qt::TextWordWrap;
	}
	painter->drawText(rect(), flags, shown_text());
}

// ImageItem

ImageItem::ImageItem(const QImage& image, QGraphicsItem* parent) : KitItem(parent), _image(image) {}

void ImageItem::set_image(const QImage& image) {
	_image = image;
	update();
}

void ImageItem::set_keep_aspect(bool keep) {
	_keep_aspect = keep;
	update();
}

void ImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (_image.isNull() || size().isEmpty()) {
		return;
	}
	QRectF target = rect();
	if (_keep_aspect) {
		// A 200 by 100 picture in a 100 by 100 item fits as 100 by 50, placed 25 down from the
		// top.
		const QSizeF fitted = QSizeF(_image.size()).scaled(size(), Qt::KeepAspectRatio);
		target = QRectF(QPointF((size().width() - fitted.width()) / 2, (size().height() - fitted.height()) / 2), fitted);
	}
	// Moved and scaled only, the picture is laid down from a copy scaled to its device size.
	QRectF on_device;
	if (device_area(*painter, target, on_device)) {
		const QSize pixels(static_cast<int>(std::lround(on_device.width())), static_cast<int>(std::lround(on_device.height())));
		if (!pixels.isEmpty()) {
			draw_at_device_pixel(*painter,
			                     QPoint(static_cast<int>(std::lround(on_device.left())), static_cast<int>(std::lround(on_device.top()))),
			                     scaled_picture(_image, pixels));
		}
		// Ends here even when the target rounds to no pixels, in which case nothing is drawn.
		return;
	}
	painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
	// Reached when device_area() refuses. A turned picture goes in bands; one that is mirrored or
	// too large to keep is drawn directly.
	if (painter->deviceTransform().type() > QTransform::TxScale) {
		draw_in_bands(*painter, target, _image);
	} else {
		painter->drawImage(target, _image);
	}
}

QImage tinted(const QImage& image, const QColor& tint) {
	// Colours here are not premultiplied by opacity, so the four channels can be scaled
	// independently. Writing through scanLine() detaches the copy, leaving the caller's image as
	// it was.
	QImage out = image.convertToFormat(QImage::Format_ARGB32);
	const double r = tint.redF(), g = tint.greenF(), b = tint.blueF(), a = tint.alphaF();
	for (int y = 0; y < out.height(); ++y) {
		auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
		for (int x = 0; x < out.width(); ++x) {
			const QRgb p = row[x];
			// Adding 0.5 before the cast rounds to nearest: red 200 under a tint red of 128 is
			// 100.39, stored as 100.
			row[x] = qRgba(static_cast<int>(qRed(p) * r + 0.5), static_cast<int>(qGreen(p) * g + 0.5),
			               static_cast<int>(qBlue(p) * b + 0.5), static_cast<int>(qAlpha(p) * a + 0.5));
		}
	}
	return out;
}

// PushButton

PushButton::PushButton(const QString& text, QGraphicsItem* parent) : KitItem(parent), _text(text), _font(kit_font(16)) {
	// The base starts as IGNORE, under which Qt would deliver no presses.
	set_pointer_mode(PointerMode::STOP);
	setCursor(Qt::PointingHandCursor);
	StyleBox normal;
	normal.fill = QColor(0x2a, 0x2f, 0x4a);
	normal.set_radius(8);
	StyleBox hover = normal;
	hover.fill = colors::lightened(normal.fill, 0.1);
	StyleBox pressed = normal;
	pressed.fill = colors::darkened(normal.fill, 0.15);
	StyleBox disabled = normal;
	disabled.fill = colors::with_alpha(normal.fill, 0.5);
	// The order must match the Look enum, whose values index this array and _text_colors.
	_looks[0] = normal;
	_looks[1] = hover;
	_looks[2] = pressed;
	_looks[3] = disabled;
	set_all_text_colors(colors::PALE);
	// Has to follow set_all_text_colors(), which would overwrite it.
	_text_colors[static_cast<int>(Look::DISABLED)] = colors::QUIET;
}

void PushButton::set_text(const QString& text) {
	_text = text;
	update();
}

void PushButton::set_font_size(int pixel_size) {
	_font.setPixelSize(std::max(1, pixel_size));
	update();
}

void PushButton::set_look(Look look, const StyleBox& box) {
	prepareGeometryChange();
	_looks[static_cast<int>(look)] = box;
	update();
}

void PushButton::set_all_looks(const StyleBox& box) {
	prepareGeometryChange();
	for (auto& l : _looks) {
		l = box;
	}
	update();
}

void PushButton::set_text_color(Look look, const QColor& color) {
	_text_colors[static_cast<int>(look)] = color;
	update();
}

void PushButton::set_all_text_colors(const QColor& color) {
	for (auto& c : _text_colors) {
		c = color;
	}
	update();
}

void PushButton::set_icon(const QImage& icon) {
	_icon = icon;
	update();
}

void PushButton::set_disabled(bool disabled) {
	if (_disabled == disabled) {
		return;
	}
	_disabled = disabled;
	if (disabled) {
		// Drops a press in progress, so the release that follows does not click.
		_down = false;
	}
	update();
}

// Disabled outranks pressed, and pressed outranks hover, so a held button keeps its pressed look
// when the pointer leaves.
PushButton::Look PushButton::current_look() const {
	if (_disabled) {
		return Look::DISABLED;
	}
	if (_down) {
		return Look::PRESSED;
	}
	if (is_pointer_inside()) {
		return Look::HOVER;
	}
	return Look::NORMAL;
}

QRectF PushButton::boundingRect() const {
	QRectF r = rect();
	// Covers the reach of all four looks, so switching between them needs a repaint but no
	// geometry change.
	for (const auto& l : _looks) {
		r = r.united(style_box_extent(rect(), l));
	}
	return r;
}

QPainterPath PushButton::shape() const {
	QPainterPath p;
	p.addRect(rect());
	return p;
}

void PushButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	const Look look = current_look();
	const StyleBox& box = _looks[static_cast<int>(look)];
	paint_style_box(*painter, rect(), box);
	const QRectF inner = rect().marginsRemoved(box.content_margin);
	QRectF text_rect = inner;
	if (!_icon.isNull()) {
		const QSizeF icon_size = _icon.size();
		const qreal gap = _text.isEmpty() ? 0 : 6;
		const qreal text_w = _text.isEmpty() ? 0 : QFontMetricsF(_font).horizontalAdvance(_text);
		// Icon, gap and text are centred as one group: an icon 20 wide with text 44 wide makes 70,
		// so in 100 units the icon starts at 15 and the text at 41.
		const qreal total = icon_size.width() + gap + text_w;
		const qreal x = inner.left() + (inner.width() - total) / 2;
		painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
		painter->drawImage(QPointF(x, inner.top() + (inner.height() - icon_size.height()) / 2), _icon);
		text_rect = QRectF(x + icon_size.width() + gap, inner.top(), text_w + 1, inner.height());
	}
	if (!_text.isEmpty()) {
		painter->setRenderHint(QPainter::TextAntialiasing, true);
		painter->setFont(_font);
		painter->setPen(_text_colors[static_cast<int>(look)]);
		painter->drawText(text_rect, Qt::AlignCenter, _text);
	}
}

void PushButton::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverEnterEvent(event);
	update();
}

void PushButton::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
	KitItem::hoverLeaveEvent(event);
	update();
}

void PushButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	// Accepted before the checks, so a disabled button or another mouse button still keeps the
	// press from items beneath.
	event->accept();
	if (event->button() != Qt::LeftButton || _disabled) {
		return;
	}
	_down = true;
	update();
	emit button_down();
}

void PushButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
	if (event->button() != Qt::LeftButton || !_down) {
		return;
	}
	// Cleared before the signals go out, so their handlers find the button already up.
	_down = false;
	update();
	emit button_up();
	// Tested after button_up, so a directly connected handler that disables the button there
	// prevents the click. A release outside the rectangle does not click either.
	if (rect().contains(event->pos()) && !_disabled) {
		emit clicked();
	}
}

void PushButton::pointer_cancelled() {
	// After a normal release _down is already false and nothing happens; a press taken away
	// mid-hold ends with button_up but no click.
	if (_down) {
		_down = false;
		update();
		emit button_up();
	}
}

}  // namespace kadi
