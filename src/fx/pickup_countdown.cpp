/*
 * Shows a round counter of cards still to be picked up: a disc, a ring, an arc for the share left
 * and two labels. take() lowers _remaining and refreshes the labels, while paint() derives the arc
 * afresh through arc_share(). When take() leaves 0, the number gives way to a done mark and the
 * caption to the total picked.
 */
#include "fx/pickup_countdown.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

constexpr double RADIUS_SHARE = 0.48;
constexpr double RING_INSET = 3.0;
constexpr double SHADOW_DROP = 4.0;
constexpr double SHADOW_ALPHA = 0.4;

int whole(double v) { return static_cast<int>(v); }

QString text_of(std::string_view key, int n) {
	return QString::fromStdString(Strings::text(key, {n}));
}

}  // namespace

DrawCounter::DrawCounter(int count, double width, const QColor& accent, QGraphicsItem* parent)
    : KitItem(parent), _total(std::max(count, 0)), _remaining(_total), _tint(accent) {
	const double w = std::isfinite(width) && width > 0 ? width : DEFAULT_WIDTH;
	set_pointer_mode(PointerMode::IGNORE);
	set_minimum_size(QSizeF(w, w));
	set_size(QSizeF(w, w));
	set_pivot_to_centre();

	// Text sizes follow the width, cut to whole numbers: at 100 the number gets 43, while the
	// caption's 8 is raised to its floor of 9.
	_number = new Label(QString(), whole(w * 0.43), NUMBER_COLOR, this);
	_number->set_alignment(Qt::AlignCenter);
	_number->setPos(0, w * 0.1);
	_number->set_size(QSizeF(w, w * 0.58));

	_caption = new Label(QString(), std::max(9, whole(w * 0.085)), _tint, this);
	_caption->set_alignment(Qt::AlignCenter);
	_caption->setPos(0, w * 0.68);
	_caption->set_size(QSizeF(w, w * 0.2));
	// Until the first take a counter of nothing still reads as a count.
	_number->set_text(QString::number(_remaining));
	_caption->set_text(text_of(string_keys::FX_CARDS_LEFT, _remaining));
}

// The divisor is at least 1, so a counter made for 0 cards has a share of 0.
double DrawCounter::arc_share() const { return static_cast<double>(_remaining) / std::max(_total, 1); }

void DrawCounter::_refresh_texts() {
	if (_remaining > 0) {
		_number->set_text(QString::number(_remaining));
		_caption->set_text(text_of(string_keys::FX_CARDS_LEFT, _remaining));
	} else {
		_number->set_text(DONE_MARK);
		_caption->set_text(text_of(string_keys::FX_CARDS_PICKED, _total));
	}
	update();
}

// A negative amount takes nothing, and one past the end stops at 0. The texts change before the
// early return, so the count is right even without a scene or with motion off. A running pulse is
// stopped first, so that it cannot overwrite the new starting scale.
void DrawCounter::take(int amount) {
	_remaining = std::max(_remaining - std::max(amount, 0), 0);
	_refresh_texts();
	if (scene() == nullptr || !isVisible() || !motion::is_on()) {
		return;
	}
	motion::stop(_pulse);
	set_scale_xy(QPointF(PULSE_SCALE, PULSE_SCALE));
	motion::run(_pulse, motion::tween_fixed(this, "scale_xy", QPointF(1, 1), PULSE_SECONDS, QEasingCurve::OutCubic));
}

void DrawCounter::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	const double w = size().width();
	const QPointF c(w * 0.5, size().height() * 0.5);
	const double r = w * RADIUS_SHARE;
	painter->setRenderHint(QPainter::Antialiasing, true);
	painter->setPen(Qt::NoPen);
	painter->setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(255 * SHADOW_ALPHA))));
	painter->drawEllipse(c + QPointF(0, SHADOW_DROP), r, r);
	painter->setBrush(DISC_COLOR);
	painter->drawEllipse(c, r, r);
	painter->setBrush(Qt::NoBrush);
	const double ring = r - RING_INSET;
	painter->setPen(QPen(RING_COLOR, 2.0));
	painter->drawEllipse(c, ring, ring);
	const double share = arc_share();
	if (share > 0) {
		QPen pen(_tint, 3.0);
		pen.setCapStyle(Qt::FlatCap);
		painter->setPen(pen);
		// Qt measures angles counter-clockwise from three o'clock in 1/16 degree: start at the top
		// and run clockwise.
		const QRectF box(c.x() - ring, c.y() - ring, ring * 2, ring * 2);
		// With 3 of 5 cards left the share is 0.6, or 216 degrees, which makes a sweep of -3456.
		painter->drawArc(box, 90 * 16, -static_cast<int>(std::lround(360.0 * share * 16)));
	}
}

}  // namespace kadi
