#include "game/table/table_window.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include "game/table/table_screen.h"

namespace kadi {

namespace {
// Scales of the two axes closer than this stretch the scene; farther apart (a scene whose size
// does not follow the window), the scene keeps its shape and is centred.
constexpr double STRETCH_TOLERANCE = 0.02;
// While no table is known, the scene is searched for one this often (frames).
constexpr int TABLE_SEARCH_FRAMES = 120;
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

const QGraphicsObject* TableWindow::_opaque_table() {
	if (scene() == nullptr) {
		return nullptr;
	}
	if (_table.isNull() || _table->scene() != scene()) {
		_table.clear();
		if (--_frames_to_search > 0) {
			return nullptr;
		}
		_frames_to_search = TABLE_SEARCH_FRAMES;
		for (QGraphicsItem* item : scene()->items()) {
			if (auto* table = qgraphicsitem_cast<TableScreen*>(item)) {
				_table = table;
				break;
			}
		}
		if (_table.isNull()) {
			return nullptr;
		}
	}
	// Its ink covers its rect only while it is shown whole, unturned and not faded.
	const QGraphicsObject* table = _table.data();
	const bool whole = table->isVisible() && table->effectiveOpacity() >= 1.0 && table->graphicsEffect() == nullptr &&
	                   table->sceneTransform().type() <= QTransform::TxScale;
	return whole ? table : nullptr;
}

void TableWindow::drawBackground(QPainter* painter, const QRectF& rect) {
	// The table paints its opaque ink over all of its rect, so the view's black under it would be
	// painted over at once: only what lies beside it is filled (the bars where the window's shape
	// is not the table's). Pixels the table's edge only partly covers are filled too, as before.
	const QGraphicsObject* table = _opaque_table();
	if (table == nullptr) {
		QGraphicsView::drawBackground(painter, rect);
		return;
	}
	const QTransform to_pixels = painter->worldTransform();
	const QRectF covered = to_pixels.mapRect(table->sceneBoundingRect());
	const QRect inside(QPoint(static_cast<int>(std::ceil(covered.left())), static_cast<int>(std::ceil(covered.top()))),
	                   QPoint(static_cast<int>(std::floor(covered.right())) - 1,
	                          static_cast<int>(std::floor(covered.bottom())) - 1));
	const QRegion beside = QRegion(to_pixels.mapRect(rect).toAlignedRect()).subtracted(QRegion(inside));
	if (beside.isEmpty()) {
		return;
	}
	painter->save();
	painter->setWorldTransform(QTransform());
	for (const QRect& bar : beside) {
		painter->fillRect(bar, backgroundBrush());
	}
	painter->restore();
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
