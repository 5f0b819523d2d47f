#pragma once
// A rounded frame whose gold stroke drains as a countdown runs out: the stroke starts at the left
// end of the top edge and runs clockwise; as progress falls its far end retreats toward the start.
// A faint full track lies under it, and the stroke breathes (its alpha swings with a period of
// 1.6 s). Takes no pointer input; the screen's frame timer calls advance every frame.
#include <QColor>
#include <QPointF>
#include <QVector>

#include "game/ui/kit_item.h"

namespace kadi {

class DrainFrame : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::DRAIN_FRAME };
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor TRACK = QColor::fromRgbF(0.96f, 0.77f, 0.09f, 0.22f);
	static constexpr double FRAME_MARGIN = 3;
	static constexpr double FRAME_WIDTH = 4;
	static constexpr double PULSE_PERIOD = 1.6;
	static constexpr int ARC_POINTS = 8;

	explicit DrainFrame(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	double progress() const { return _progress; }
	void set_progress(double frac);
	double corner_radius() const { return _corner_radius; }
	void set_corner_radius(double radius);
	// A colour laid over the whole frame by multiplication (the shout's urgent tint).
	void set_tint(const QColor& tint);
	QColor tint() const { return _tint; }
	// Seconds since creation; advanced every frame.
	double phase() const { return _phase; }
	void advance(double seconds);

	// The stroke's alpha now: 0.72 + 0.28 sin(2 pi phase / period).
	double breath() const;
	QRectF frame_rect() const;
	// The corner radius the path bends with: the corner radius, at most half the frame's shorter side.
	double path_radius() const;
	// The closed clockwise path of the stroke (38 points).
	QVector<QPointF> path_points() const;
	// The drained stroke: the path's first progress share by length.
	QVector<QPointF> stroke_points() const;

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	double _progress = 1.0;
	double _corner_radius = 28;
	double _phase = 0.0;
	QColor _tint{Qt::white};
};

// The first share (by length) of a polyline, zero-length steps skipped, the last step cut.
QVector<QPointF> polyline_head(const QVector<QPointF>& points, double length);
double polyline_length(const QVector<QPointF>& points);

}  // namespace kadi
