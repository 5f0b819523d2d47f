#include "game/table/table_window.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

namespace kadi {

namespace {
// Scales of the two axes closer than this stretch the scene; farther apart (a scene whose size
// does not follow the window), the scene keeps its shape and is centred.
constexpr double STRETCH_TOLERANCE = 0.02;
}  // namespace

TableWindow::TableWindow(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
	setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setFrameShape(QFrame::NoFrame);
	setBackgroundBrush(Qt::black);
	setAlignment(Qt::AlignCenter);
	setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
	// Only the areas that changed are drawn again (a sway in the hand and a pulse on the pile
	// are far apart; their joint bounding rectangle would take most of the window).
	setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
	// The view's own background covers every pixel, so the window's fill beneath it is skipped.
	viewport()->setAutoFillBackground(false);
	viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
	if (scene != nullptr) {
		connect(scene, &QGraphicsScene::sceneRectChanged, this, [this] { _fit(); });
	}
}

void TableWindow::resizeEvent(QResizeEvent* event) {
	QGraphicsView::resizeEvent(event);
	_fit();
}

void TableWindow::showEvent(QShowEvent* event) {
	QGraphicsView::showEvent(event);
	_fit();
}

void TableWindow::keyPressEvent(QKeyEvent* event) {
	QGraphicsView::keyPressEvent(event);
	if (!event->isAccepted()) {
		emit key_unhandled(event->key());
	}
}

void TableWindow::_fit() {
	if (scene() == nullptr) {
		return;
	}
	const QRectF area = sceneRect();
	const QSize pixels = viewport()->size();
	if (area.isEmpty() || pixels.isEmpty()) {
		return;
	}
	double sx = pixels.width() / area.width();
	double sy = pixels.height() / area.height();
	if (std::abs(sx / sy - 1.0) > STRETCH_TOLERANCE) {
		sx = sy = std::min(sx, sy);
	}
	const QTransform next = QTransform::fromScale(sx, sy);
	if (transform() != next) {
		setTransform(next);
	}
	centerOn(area.center());
}

}  // namespace kadi
