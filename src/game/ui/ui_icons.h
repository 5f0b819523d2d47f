#pragma once
// The icon set and the labelled pill, and the helper that lets finger drags through the controls
// of a scrolled list.
//
// The eight shipped icons are vector shapes on a transparent ground, read once and shared; only
// their opacity matters, since every use recolours them through button_icon.
#include <functional>

#include <QColor>
#include <QImage>
#include <QString>

#include "game/ui/kit_widgets.h"

namespace kadi {

// A panel with an icon and a label centred in a row that calls its action on the press itself.
class Pill : public Panel {
	Q_OBJECT
public:
	enum { Type = item_types::PILL };
	Pill(const StyleBox& box, std::function<void()> on_press, QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }
	ImageItem* icon() const { return _icon; }
	Label* label() const { return _label; }
	// Places icon and label in a centred row (gap 6) and sizes the pill around them.
	void lay_out();

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
	friend class UIIcons;
	std::function<void()> _on_press;
	ImageItem* _icon = nullptr;
	Label* _label = nullptr;
};

class UIIcons {
public:
	enum Icon { HOME, SETTINGS, SORT, PLAYING_CARDS, CLOSE, CHAIN_LINK, ROTATE_LEFT, ROTATE_RIGHT, ICON_NB };
	static constexpr int PILL_GAP = 6;
	static constexpr int SKIP_GLYPH_SIZE = 64;

	// The shipped picture of an icon (shared; transparent when its file is missing).
	static const QImage& texture(Icon icon);
	// A new picture of texture in tint, width pixels wide: trimmed to its opaque pixels, resized,
	// thickened by grow passes of a 3x3 maximum, then recoloured (tint colour, own opacity times
	// the tint's).
	static QImage button_icon(const QImage& texture, const QColor& tint, int width, int grow = 0);
	static QImage button_icon(Icon icon, const QColor& tint, int width, int grow = 0) {
		return button_icon(texture(icon), tint, width, grow);
	}
	static Pill* labeled_pill(const QImage& texture, const QColor& tint, int icon_width, const QString& label,
	                          int font_size, const QColor& label_color, const StyleBox& stylebox,
	                          std::function<void()> on_press, QGraphicsItem* parent = nullptr);
	// Two white chevrons pointing right on a 64 x 64 transparent picture; the same picture on
	// every call.
	static const QImage& skip_glyph();
};

class UIScroll {
public:
	// Every control under node that takes pointer input passes it on instead, so a drag that
	// starts on it scrolls the list; node keeps its own setting, and a panel of its own (a
	// separate window) is passed over with everything under it.
	static void let_drags_through(QGraphicsItem* node);
};

}  // namespace kadi
