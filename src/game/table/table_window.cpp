#include "game/table/table_window.h"

#include <QResizeEvent>
#include <QShowEvent>

namespace kadi {

TableWindow::TableWindow(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
	setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setFrameShape(QFrame::NoFrame);
	setBackgroundBrush(Qt::black);
	setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
	setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
}

void TableWindow::resizeEvent(QResizeEvent* event) {
	QGraphicsView::resizeEvent(event);
	_fit();
}

void TableWindow::showEvent(QShowEvent* event) {
	QGraphicsView::showEvent(event);
	_fit();
}

void TableWindow::_fit() {
	if (scene() != nullptr) {
		fitInView(sceneRect(), Qt::KeepAspectRatio);
	}
}

}  // namespace kadi
