#pragma once
// The base of every widget of the kit: a graphics object with a size laid out in design units, a
// pivot about which its own scale (two axes) and rotation (radians) apply, and one of three ways
// of treating pointer input:
//   STOP    takes presses and hover; a scroll area above it never takes a drag away from it;
//   PASS    takes presses and hover, but a scroll area above it may turn a drag into a scroll;
//   IGNORE  takes nothing; input goes to whatever lies under it.
// Its signals tell motion helpers about the pointer, resizes and entering a scene.
#include <QGraphicsObject>
#include <QPointF>
#include <QSizeF>

#include "game/ui/item_types.h"

namespace kadi {

class KitItem : public QGraphicsObject {
	Q_OBJECT
	Q_PROPERTY(QPointF scale_xy READ scale_xy WRITE set_scale_xy)
	Q_PROPERTY(qreal angle READ angle WRITE set_angle)
	Q_PROPERTY(QSizeF size READ size WRITE set_size)

public:
	enum { Type = item_types::KIT_ITEM };
	enum class PointerMode { STOP, PASS, IGNORE };

	explicit KitItem(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	QRectF boundingRect() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

	QSizeF size() const { return _size; }
	// Never smaller than the minimum size.
	void set_size(const QSizeF& size);
	QRectF rect() const { return QRectF(QPointF(0, 0), _size); }
	QSizeF minimum_size() const { return _minimum; }
	// Also grows the size to at least the minimum.
	void set_minimum_size(const QSizeF& size);

	QPointF pivot() const { return _pivot; }
	void set_pivot(const QPointF& pivot);
	void set_pivot_to_centre() { set_pivot(rect().center()); }
	QPointF scale_xy() const { return _scale; }
	void set_scale_xy(const QPointF& scale);
	// Radians, clockwise on screen.
	qreal angle() const { return _angle; }
	void set_angle(qreal radians);

	PointerMode pointer_mode() const { return _pointer; }
	void set_pointer_mode(PointerMode mode);
	bool is_pointer_inside() const { return _pointer_inside; }
	// The centre of the item in scene coordinates, through its whole transform.
	QPointF scene_centre() const { return mapToScene(rect().center()); }

signals:
	void resized();
	void pointer_entered();
	void pointer_exited();
	void scene_entered();
	void focus_changed(bool has_focus);

protected:
	void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
	void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void focusInEvent(QFocusEvent* event) override;
	void focusOutEvent(QFocusEvent* event) override;
	QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
	bool sceneEvent(QEvent* event) override;
	// Another item took the mouse away while this one held it (a scroll area began a drag).
	virtual void pointer_cancelled() {}
	virtual void on_resized() {}

private:
	void _apply_transform();

	QSizeF _size;
	QSizeF _minimum;
	QPointF _pivot;
	QPointF _scale{1.0, 1.0};
	qreal _angle = 0.0;
	PointerMode _pointer = PointerMode::IGNORE;
	bool _pointer_inside = false;
};

// Frees every child item of item.
void free_children(QGraphicsItem* item);

}  // namespace kadi
