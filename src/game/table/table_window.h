#pragma once
// The game's window: a view of the table's scene. The table lays out in a design size taken from
// the window's size (TableLayout), so the view only stretches that design size to fill the
// window: one scale per layout, under which the items draw from pictures kept at that scale.
// Only what changed is drawn again.
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPointer>

namespace kadi {

class TableWindow : public QGraphicsView {
	Q_OBJECT
public:
	explicit TableWindow(QGraphicsScene* scene, QWidget* parent = nullptr);

signals:
	// A key press no control of the scene took.
	void key_unhandled(int key);

protected:
	void resizeEvent(QResizeEvent* event) override;
	void showEvent(QShowEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
	void _fit();
	// The table of the scene when it covers what it spans with its own opaque ink, else null.
	const QGraphicsObject* _opaque_table();

	QPointer<QGraphicsObject> _table;
	// Frames until the scene is searched for a table again, while none is known.
	int _frames_to_search = 0;
};

}  // namespace kadi
