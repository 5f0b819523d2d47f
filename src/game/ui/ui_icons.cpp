/*
 * Renders the shipped SVG icons, bakes them into tinted button pictures and builds pills from
 * them. texture() renders a picture at its first request and keeps it; button_icon() trims,
 * resizes, thickens and recolours a copy; labeled_pill() sets the result beside a label and has
 * the pill lay itself out. let_drags_through() stands apart: it changes pointer modes so that a
 * scroll area sees drags begun on the controls inside it.
 */
#include "game/ui/ui_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include "game/ui/ui_keys.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace {

// Indexed by the Icon value, so the order here must follow the enum.
constexpr std::array<const char*, UIIcons::ICON_NB> ICON_FILES = {
    "home.svg", "settings.svg", "sort.svg", "playing_cards.svg",
    "close.svg", "chain_link.svg", "rotate_left.svg", "rotate_right.svg",
};
// Shipped pictures are rendered at this height before any baking.
constexpr int TEXTURE_HEIGHT = 256;

// A file that cannot be read gives a transparent square instead of a null image, so texture()
// keeps it and logs the failure once per icon.
QImage render_svg(const std::string& relative) {
	const auto path = data_dir() / relative;
	QSvgRenderer renderer(QString::fromStdString(path.string()));
	if (!renderer.isValid()) {
		log_line(ui_keys::LOG_TAG, "missing icon " + path.string());
		QImage blank(TEXTURE_HEIGHT, TEXTURE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
		blank.fill(Qt::transparent);
		return blank;
	}
	const QSizeF view = renderer.viewBoxF().size().isEmpty() ? QSizeF(renderer.defaultSize()) : renderer.viewBoxF().size();
	// A 48 by 24 view box gives a picture 512 wide and 256 high.
	const int w = std::max(1, static_cast<int>(std::lround(TEXTURE_HEIGHT * view.width() / view.height())));
	QImage image(w, TEXTURE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing, true);
	renderer.render(&painter, QRectF(0, 0, w, TEXTURE_HEIGHT));
	return image;
}

// One pass of a 3x3 maximum of opacity, the neighbourhood clamped at the picture's edges.
QImage grow_once(const QImage& in) {
	// Writing to a second image limits a pass to one pixel; growing in place would spread opacity
	// that had just been grown.
	QImage out(in.size(), QImage::Format_ARGB32);
	const int w = in.width();
	const int h = in.height();
	for (int y = 0; y < h; ++y) {
		auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
		for (int x = 0; x < w; ++x) {
			QRgb best = reinterpret_cast<const QRgb*>(in.constScanLine(y))[x];
			for (int dy = -1; dy <= 1; ++dy) {
				const int yy = std::clamp(y + dy, 0, h - 1);
				const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(yy));
				for (int dx = -1; dx <= 1; ++dx) {
					const QRgb p = src[std::clamp(x + dx, 0, w - 1)];
					if (qAlpha(p) > qAlpha(best)) {
						best = p;
					}
				}
			}
			dst[x] = best;
		}
	}
	return out;
}

}  // namespace

const QImage& UIIcons::texture(Icon icon) {
	static std::array<QImage, ICON_NB> cache;
	const int i = std::clamp(static_cast<int>(icon), 0, ICON_NB - 1);
	if (cache[static_cast<std::size_t>(i)].isNull()) {
		cache[static_cast<std::size_t>(i)] =
		    render_svg(std::string(ui_keys::ICON_DIR) + ICON_FILES[static_cast<std::size_t>(i)]);
	}
	return cache[static_cast<std::size_t>(i)];
}

// A null texture or a width of 0 or less gives a null image. The work is done in straight ARGB32,
// where a pixel's alpha is independent of its colour.
QImage UIIcons::button_icon(const QImage& texture, const QColor& tint, int width, int grow) {
	if (texture.isNull() || width <= 0) {
		return {};
	}
	QImage source = texture.convertToFormat(QImage::Format_ARGB32);
	// 1. Trim to the pixels above 0.01 opacity; a picture with none is used whole.
	int left = source.width(), top = source.height(), right = -1, bottom = -1;
	for (int y = 0; y < source.height(); ++y) {
		const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
		for (int x = 0; x < source.width(); ++x) {
			// The bound is 2.55, so an alpha of 3 counts and 2 does not.
			if (qAlpha(row[x]) > 255 * 0.01) {
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
		}
	}
	if (right >= left && bottom >= top) {
		source = source.copy(left, top, right - left + 1, bottom - top + 1);
	}
	// 2. Resize to width, keeping the aspect.
	const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * source.height() / source.width())));
	// Smooth scaling may return a premultiplied format, while the steps below read straight
	// ARGB32.
	QImage baked = source.size() == QSize(width, height)
	                   ? source
	                   : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
	                         .convertToFormat(QImage::Format_ARGB32);
	// 3. Thicken.
	for (int i = 0; i < grow; ++i) {
		// The picture keeps its size, so growth past its edges is cut off.
		baked = grow_once(baked);
	}
	// 4. Recolour: the tint's colour, each pixel's own opacity times the tint's.
	const int r = tint.red(), g = tint.green(), b = tint.blue();
	const double a = tint.alphaF();
	for (int y = 0; y < baked.height(); ++y) {
		auto* row = reinterpret_cast<QRgb*>(baked.scanLine(y));
		for (int x = 0; x < baked.width(); ++x) {
			// An opacity of 200 under a tint of alpha 128 becomes 100.
			row[x] = qRgba(r, g, b, static_cast<int>(std::lround(qAlpha(row[x]) * a)));
		}
	}
	return baked;
}

Pill::Pill(const StyleBox& box, std::function<void()> on_press, QGraphicsItem* parent)
    : Panel(box, parent), _on_press(std::move(on_press)) {
	// STOP keeps drags that begin on the pill from a scroll area around it, until
	// let_drags_through() turns it into PASS.
	set_pointer_mode(PointerMode::STOP);
	setCursor(Qt::PointingHandCursor);
}

// The size only grows here, to the row plus margins if that is larger, so shorter text does not
// shrink the pill. The row is centred in the whole pill: at a height of 40, an icon 20 high sits
// at y 10 and a text 16 high at y 12.
void Pill::lay_out() {
	const QMarginsF m = style().content_margin;
	const QSizeF icon = _icon != nullptr ? _icon->size() : QSizeF();
	const QSizeF text = _label != nullptr ? _label->content_size() : QSizeF();
	if (_label != nullptr) {
		_label->set_size(text);
	}
	const qreal row_w = icon.width() + (text.width() > 0 ? UIIcons::PILL_GAP + text.width() : 0);
	const qreal row_h = std::max(icon.height(), text.height());
	set_size(QSizeF(std::max(size().width(), row_w + m.left() + m.right()),
	                std::max(size().height(), row_h + m.top() + m.bottom())));
	const qreal x = (size().width() - row_w) / 2;
	const qreal mid = size().height() / 2;
	if (_icon != nullptr) {
		_icon->setPos(x, mid - icon.height() / 2);
	}
	if (_label != nullptr) {
		_label->setPos(x + icon.width() + UIIcons::PILL_GAP, mid - text.height() / 2);
	}
}

// Acts on the press, not the release. Other buttons are accepted too, but call nothing.
void Pill::mousePressEvent(QGraphicsSceneMouseEvent* event) {
	event->accept();
	if (event->button() == Qt::LeftButton && _on_press) {
		_on_press();
	}
}

Pill* UIIcons::labeled_pill(const QImage& texture, const QColor& tint, int icon_width, const QString& label,
                            int font_size, const QColor& label_color, const StyleBox& stylebox,
                            std::function<void()> on_press, QGraphicsItem* parent) {
	auto* pill = new Pill(stylebox, std::move(on_press), parent);
	const QImage icon = button_icon(texture, tint, icon_width);
	pill->_icon = new ImageItem(icon, pill);
	pill->_icon->set_size(icon.size());
	pill->_label = new Label(label, font_size, label_color, pill);
	pill->_label->set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
	// Comes last because it reads the sizes of both children.
	pill->lay_out();
	return pill;
}

// Two white chevrons pointing right, drawn once and then kept.
const QImage& UIIcons::skip_glyph() {
	static const QImage glyph = [] {
		QImage image(SKIP_GLYPH_SIZE, SKIP_GLYPH_SIZE, QImage::Format_ARGB32);
		image.fill(Qt::transparent);
		constexpr int TIPS[2] = {30, 52};
		constexpr int MID = 32;
		for (const int tip : TIPS) {
			for (int x = tip - 16; x <= tip; ++x) {
				const double t = (tip - x) / 16.0;
				// At 8 pixels behind a tip t is 0.5, so the arms centre on rows 22 and 42, each 5
				// pixels tall.
				const int centres[2] = {static_cast<int>(std::lround(MID - 20 * t)), static_cast<int>(std::lround(MID + 20 * t))};
				for (const int c : centres) {
					for (int y = c - 2; y <= c + 2; ++y) {
						if (x >= 0 && x < SKIP_GLYPH_SIZE && y >= 0 && y < SKIP_GLYPH_SIZE) {
							image.setPixel(x, y, qRgba(255, 255, 255, 255));
						}
					}
				}
			}
		}
		return image;
	}();
	return glyph;
}

// Changes the descendants, not node itself, and only those present now; controls added later need
// another call.
void UIScroll::let_drags_through(QGraphicsItem* node) {
	if (node == nullptr) {
		return;
	}
	for (QGraphicsItem* child : node->childItems()) {
		// This is Qt's panel flag, not the Panel class; such a child is skipped with everything
		// below it.
		if (child->isPanel()) {
			continue;
		}
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			if (auto* control = qobject_cast<KitItem*>(object); control != nullptr &&
			                                                      control->pointer_mode() == KitItem::PointerMode::STOP) {
				control->set_pointer_mode(KitItem::PointerMode::PASS);
			}
		}
		let_drags_through(child);
	}
}

}  // namespace kadi
