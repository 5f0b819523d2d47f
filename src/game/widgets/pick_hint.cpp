/*
 * Computes and paints the draw-pile hint from two independent values: the progress, which sets the
 * stroke's length, and a running phase in seconds, which drives the breathing and the chevron.
 * set_progress and advance each change one and ask for a repaint; the geometry is worked out
 * afresh from them on each call.
 */
#include "game/widgets/pick_hint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include "game/ui/colors.h"

namespace kadi {

PickHint::PickHint(QSizeF card_size, QGraphicsItem* parent) : KitItem(parent), _card(card_size) {
	set_pointer_mode(PointerMode::IGNORE);
	// The chevron's tip reaches at most 36.5 px below the card's height in item coordinates,
	// inside the 40 px added here. Raising its fall or height needs more CHEVRON_ROOM.
	set_size(QSizeF(card_size.width() + 2 * FRAME_MARGIN, card_size.height() + 2 * FRAME_MARGIN + CHEVRON_ROOM));
}

void PickHint::set_progress(double frac) {
	_progress = std::clamp(frac, 0.0, 1.0);
	update();
}

void PickHint::advance(double seconds) {
	_phase += seconds;
	update();
}

QPointF PickHint::deck_offset() const { return QPointF(size().width() / 2, FRAME_MARGIN + _card.height() / 2); }

// Swings between 0.44 and 1.0, so it is a valid alpha at any phase.
double PickHint::breath() const { return 0.72 + 0.28 * std::sin(2 * std::numbers::pi * _phase / PULSE_PERIOD); }

QRectF PickHint::frame_rect() const {
	const double out = FRAME_MARGIN / 2;
	return QRectF(QPointF(out, out), QPointF(_card.width() + FRAME_MARGIN + out, _card.height() + FRAME_MARGIN + out));
}

QVector<QLineF> PickHint::stroke_lines() const {
	const QRectF f = frame_rect();
	const QVector<QLineF> edges = {QLineF(f.topLeft(), f.topRight()), QLineF(f.topRight(), f.bottomRight()),
	                               QLineF(f.bottomRight(), f.bottomLeft()), QLineF(f.bottomLeft(), f.topLeft())};
	// Spends the remaining length edge by edge. For a 100 by 150 card the frame is 107 by 157; at
	// 0.75 the length is 396, which covers three edges and 25 px of the left one.
	double left = 2 * (f.width() + f.height()) * _progress;
	QVector<QLineF> out;
	for (const QLineF& edge : edges) {
		if (left <= 0) {
			break;
		}
		const double len = edge.length();
		out.append(len <= left ? edge : QLineF(edge.p1(), edge.pointAt(left / len)));
		left -= len;
	}
	return out;
}

QVector<QPointF> PickHint::chevron() const {
	const double t = std::fmod(_phase, CHEVRON_PERIOD) / CHEVRON_PERIOD;
	const double y = FRAME_MARGIN + _card.height() + FRAME_MARGIN / 2 + CHEVRON_FALL * t;
	const double m = size().width() / 2;
	return {QPointF(m - CHEVRON_WIDTH / 2, y), QPointF(m + CHEVRON_WIDTH / 2, y), QPointF(m, y + CHEVRON_HEIGHT)};
}

double PickHint::chevron_alpha() const {
	const double t = std::fmod(_phase, CHEVRON_PERIOD) / CHEVRON_PERIOD;
	// Reaches zero as the fall ends, which hides the jump back to the top.
	return 0.9 * (1 - t);
}

void PickHint::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	painter->setRenderHint(QPainter::Antialiasing, true);
	const QRectF f = frame_rect();
	QPen track(TRACK, FRAME_WIDTH);
	track.setCapStyle(Qt::SquareCap);
	painter->setPen(track);
	painter->setBrush(Qt::NoBrush);
	painter->drawRect(f);
	QPen stroke(colors::with_alpha(GOLD, breath()), FRAME_WIDTH);
	// The edges are drawn as separate lines; square caps fill the corners between them.
	stroke.setCapStyle(Qt::SquareCap);
	painter->setPen(stroke);
	for (const QLineF& line : stroke_lines()) {
		painter->drawLine(line);
	}
	painter->setPen(Qt::NoPen);
	painter->setBrush(colors::with_alpha(GOLD, chevron_alpha()));
	painter->drawPolygon(QPolygonF(chevron()));
}

}  // namespace kadi
