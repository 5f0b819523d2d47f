#pragma once
// The game's window: a view of the table's scene. The table lays out in a design size taken from
// the window's size (TableLayout), so the view only stretches that design size to fill the
// window: one scale per layout, under which the items draw from pictures kept at that scale.
// Only what changed is drawn again.
#include <QGraphicsView>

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

private:
	void _fit();
};

}  // namespace kadi
