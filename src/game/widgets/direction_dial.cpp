/*
 * Shows the direction of play as a rotate icon in a round well beside a caption. A single height
 * drives the whole layout, from the well's circle to the caption's font. A change of direction
 * updates the caption at once, while the icon follows through a coroutine that fades it out, swaps
 * the image and fades it in. A generation counter shared with that coroutine lets a newer change
 * retire an older fade.
 */
#include "game/widgets/direction_dial.h"

#include <cmath>

#include <QPainter>

#include <qcoro/qcorotask.h>

#include "game/ui/colors.h"
#include "game/ui/motion.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

QString caption_for(int direction) {
	return QString::fromStdString(
	    Strings::text(direction > 0 ? ui_keys::DIRECTION_CLOCKWISE : ui_keys::DIRECTION_ANTICLOCKWISE));
}

}  // namespace

struct DirectionDialFade {
	// Out, swap at the bottom, back in; a newer fade (or a rebuild) makes this one step aside.
	static QCoro::Task<> run(QPointer<DirectionDial> dial, int generation) {
		auto* out = motion::tween(dial->_icon, "opacity", 0.0, DirectionDial::FADE_OUT_SECONDS, QEasingCurve::Linear, 1.0);
		motion::run(dial->_fade, out);
		const bool reached = co_await motion::ended(out);
		// The dial may be destroyed during the wait, so the pointer is tested before any member is
		// read.
		if (dial.isNull() || generation != dial->_fade_generation || !reached) {
			co_return;
		}
		dial->_rebuild_icon();
		motion::run(dial->_fade, motion::tween(dial->_icon, "opacity", 1.0, DirectionDial::FADE_IN_SECONDS));
	}
};

DirectionDial::DirectionDial(QGraphicsItem* parent) : KitItem(parent) {
	StyleBox well;
	well.fill = colors::rgba(0, 0, 0, 0.28);
	well.set_border(1);
	well.border_color = colors::with_alpha(GOLD, 0.34);
	_well = new Panel(well, this);
	_well->setObjectName(QString::fromUtf8(ui_keys::DIRECTION_WELL.data()));
	_icon = new ImageItem(QImage(), this);
	_caption = new Label(caption_for(1), 12, GOLD, this);
	_caption->set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
	// Runs last because it dereferences all three children, and it also gives the icon its first
	// image.
	set_height(DEFAULT_HEIGHT);
}

void DirectionDial::set_flat(bool flat) {
	_flat = flat;
	update();
}

// At 36 the dial is 78 wide, the well 34 across, the icon 26 at (5, 5), and the caption starts at
// x 39 with 12 pixel text.
void DirectionDial::set_height(qreal h) {
	_height = h;
	const QSizeF whole(std::round(2.17 * h), h);
	set_minimum_size(whole);
	set_size(whole);
	set_pivot_to_centre();
	const qreal w = h - 2;
	StyleBox well = _well->style();
	well.set_radius(w / 2);
	_well->set_style(well);
	_well->set_size(QSizeF(w, w));
	_well->setPos(1, 1);
	const qreal g = std::round(0.72 * h);
	_icon->set_size(QSizeF(g, g));
	_icon->setPos(1 + (w - g) / 2, (h - g) / 2);
	_caption->set_font_size(static_cast<int>(std::lround(0.34 * h)));
	_caption->set_size(QSizeF(whole.width() - (w + 5), h));
	_caption->setPos(w + 5, 0);
	_rebuild_icon();
	update();
}

void DirectionDial::_rebuild_icon() {
	_icon_direction = _direction;
	const int g = static_cast<int>(std::lround(0.72 * _height));
	_icon->set_image(UIIcons::button_icon(_direction > 0 ? UIIcons::ROTATE_RIGHT : UIIcons::ROTATE_LEFT, GOLD, g));
}

void DirectionDial::set_direction(int new_direction) {
	const int next = new_direction >= 0 ? 1 : -1;
	if (next == _direction) {
		return;
	}
	_direction = next;
	_caption->set_text(caption_for(next));

	motion::stop(_pop);
	motion::stop(_fade);
	// Raised before the new fade starts, so a coroutine still waiting finds a stale number and
	// leaves the icon alone.
	++_fade_generation;
	if (!motion::is_on()) {
		// A stopped pop or fade can leave scale and opacity part way, so both are reset here.
		set_scale_xy(QPointF(1, 1));
		_icon->setOpacity(1.0);
		_rebuild_icon();
		return;
	}
	set_pivot_to_centre();
	set_scale_xy(QPointF(POP_FROM, POP_FROM));
	motion::run(_pop, motion::tween(this, "scale_xy", QPointF(1, 1), POP_SECONDS, QEasingCurve::OutBack));
	_icon->setOpacity(1.0);
	DirectionDialFade::run(this, _fade_generation);
}

void DirectionDial::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (_flat) {
		// Skips only the backdrop; the well, icon and caption are child items and still draw.
		return;
	}
	StyleBox back;
	back.fill = BACK;
	back.set_border(1);
	back.border_color = BORDER;
	back.set_radius(12);
	paint_style_box(*painter, rect(), back);
}

}  // namespace kadi
