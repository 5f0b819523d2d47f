#pragma once
// The game's window: a view of the scene at the design size, scaled (aspect kept) into whatever
// size the window has.
#include <QGraphicsView>

namespace kadi {

class TableWindow : public QGraphicsView {
public:
	explicit TableWindow(QGraphicsScene* scene, QWidget* parent = nullptr);

protected:
	void resizeEvent(QResizeEvent* event) override;
	void showEvent(QShowEvent* event) override;

private:
	void _fit();
};

}  // namespace kadi
