#pragma once
// A scene at the design size on a manual clock, and a picture of it: what a benchmark of a screen
// or an overlay measures in. Each benchmark says for itself what ends a step.
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include "platform/clock.h"

namespace kadi_bench {

struct DesignScene {
	kadi::ManualClock clock;
	kadi::ScopedClockSource in_force{clock};
	QGraphicsScene scene{0, 0, 720, 1100};
	QImage image{720, 1100, QImage::Format_ARGB32_Premultiplied};

	// Draws the whole scene into image.
	void render() {
		image.fill(Qt::transparent);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene.render(&painter, QRectF(0, 0, 720, 1100), QRectF(0, 0, 720, 1100));
	}
};

}  // namespace kadi_bench
