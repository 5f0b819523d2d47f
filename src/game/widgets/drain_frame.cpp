/*
 * Draws a countdown frame as a faint full track with a breathing stroke over it, cut to the share
 * of time left. The setters and advance only store state and ask for a repaint; paint then derives
 * everything afresh from the rectangle, radius, progress and phase. The outline is built as a
 * polyline, so the share is taken by length and the stroke's end moves evenly along edges and
 * corners.
 */
#include "game/widgets/drain_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include "game/ui/colors.h"

namespace kadi {

double polyline_length(const QVector<QPointF>& points) {
	double total = 0.0;
	for (int i = 1; i < points.size(); ++i) {
		total += QLineF(points[i - 1], points[i]).length();
	}
	return total;
}

// Walks the steps and spends the length on them until it runs out. For (0,0), (10,0), (10,10) and
// a length of 15, the first step uses 10 and the second is cut at 5/10, giving (10,5) as the end.
QVector<QPointF> polyline_head(const QVector<QPointF>& points, double length) {
	QVector<QPointF> out;
	if (points.isEmpty() || length <= 0) {
		return out;
	}
	out.append(points.front());
	double left = length;
	for (int i = 1; i < points.size() && left > 0; ++i) {
		const QLineF step(points[i - 1], points[i]);
		const double len = step.length();
		// Skipping empty steps also keeps the division below from ever being by zero.
		if (len <= 0) {
			continue;
		}
		if (len <= left) {
			out.append(points[i]);
			left -= len;
		} else {
			out.append(step.pointAt(left / len));
			left = 0;
		}
	}
	return out;
}

DrainFrame::DrainFrame(QGraphicsItem* parent) : KitItem(parent) { set_pointer_mode(PointerMode::IGNORE); }

void DrainFrame::set_progress(double frac) {
	_progress = std::clamp(frac, 0.0, 1.0);
	update();
}

void DrainFrame::set_corner_radius(double radius) {
	_corner_radius = radius;
	update();
}

void DrainFrame::set_tint(const QColor& tint) {
	_tint = tint;
	update();
}

void DrainFrame::advance(double seconds) {
	_phase += seconds;
	update();
}

// Swings between 0.44 and 1.0: the peak comes at phase 0.4 and the trough at 1.2.
double DrainFrame::breath() const { return 0.72 + 0.28 * std::sin(2 * std::numbers::pi * _phase / PULSE_PERIOD); }

// The stroke is centred on this rectangle's edge, so the margin of 3 leaves room for the 2 that
// half its width reaches outward.
QRectF DrainFrame::frame_rect() const {
	return rect().adjusted(FRAME_MARGIN, FRAME_MARGIN, -FRAME_MARGIN, -FRAME_MARGIN);
}

double DrainFrame::path_radius() const {
	const QRectF f = frame_rect();
	return std::max(0.0, std::min(_corner_radius, std::min(f.width(), f.height()) / 2));
}

QVector<QPointF> DrainFrame::path_points() const {
	const QRectF f = frame_rect();
	const double r = path_radius();
	const double x0 = f.left(), y0 = f.top(), x1 = f.right(), y1 = f.bottom();
	QVector<QPointF> points;
	// Each arc stops one step short, at 78.75 of its 90 degrees; the point appended after it
	// closes the corner.
	auto arc = [&](QPointF centre, double from_deg) {
		for (int i = 0; i < ARC_POINTS; ++i) {
			const double a = (from_deg + 90.0 * i / ARC_POINTS) * std::numbers::pi / 180.0;
			points.append(centre + QPointF(r * std::cos(a), r * std::sin(a)));
		}
	};
	points.append(QPointF(x0 + r, y0));
	points.append(QPointF(x1 - r, y0));
	arc(QPointF(x1 - r, y0 + r), -90);
	points.append(QPointF(x1, y1 - r));
	arc(QPointF(x1 - r, y1 - r), 0);
	points.append(QPointF(x0 + r, y1));
	arc(QPointF(x0 + r, y1 - r), 90);
	points.append(QPointF(x0, y0 + r));
	arc(QPointF(x0 + r, y0 + r), 180);
	points.append(QPointF(x0 + r, y0));
	return points;
}

QVector<QPointF> DrainFrame::stroke_points() const {
	const QVector<QPointF> path = path_points();
	return polyline_head(path, polyline_length(path) * _progress);
}

void DrainFrame::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	painter->setRenderHint(QPainter::Antialiasing, true);
	// The track: a rounded border of the stroke's width lying inside the frame rectangle.
	const QRectF f = frame_rect();
	const qreal half = FRAME_WIDTH / 2;
	// The border's centre line is inset by 2, so a corner radius of 28 becomes 26.
	const qreal track_r = std::max<qreal>(0, std::round(_corner_radius) - half);
	painter->setBrush(Qt::NoBrush);
	painter->setPen(QPen(colors::multiplied(TRACK, _tint), FRAME_WIDTH));
	painter->drawRoundedRect(f.adjusted(half, half, -half, -half), track_r, track_r);
	const QVector<QPointF> stroke = stroke_points();
	// At zero progress the stroke is empty and the track alone remains.
	if (stroke.size() < 2) {
		return;
	}
	QPen pen(colors::multiplied(colors::with_alpha(GOLD, breath()), _tint), FRAME_WIDTH);
	pen.setCapStyle(Qt::FlatCap);
	pen.setJoinStyle(Qt::RoundJoin);
	painter->setPen(pen);
	painter->drawPolyline(stroke.constData(), static_cast<int>(stroke.size()));
}

}  // namespace kadi
