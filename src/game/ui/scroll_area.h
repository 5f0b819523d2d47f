#pragma once
// A clipped view over a larger content item, scrolled on both axes. Each axis reads like a scroll
// bar: value (how far the view is scrolled), page (the visible length) and maximum (the content's
// length); value stays within 0..max(0, maximum - page). The wheel scrolls it, and a finger drag
// scrolls it too, whether it starts on the area itself or on a control under it that passes
// pointer input on (PASS); a control that stops input (STOP) keeps its drags.
#include <QPointF>
#include <QPointer>

#include "game/ui/kit_item.h"

namespace kadi {

class ScrollArea : public KitItem {
	Q_OBJECT
	Q_PROPERTY(qreal h_value READ h_value WRITE set_h_value)
	Q_PROPERTY(qreal v_value READ v_value WRITE set_v_value)

public:
	enum { Type = item_types::SCROLL_AREA };
	// Pixels one wheel notch scrolls.
	static constexpr qreal WHEEL_STEP = 48.0;

	explicit ScrollArea(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// Children to scroll go under the content; its size sets the maximums.
	KitItem* content() const { return _content; }
	void set_content_size(const QSizeF& size);

	qreal h_value() const { return _h; }
	void set_h_value(qreal value);
	qreal h_page() const { return size().width(); }
	qreal h_maximum() const;
	qreal v_value() const { return _v; }
	void set_v_value(qreal value);
	qreal v_page() const { return size().height(); }
	qreal v_maximum() const;
	bool is_dragging() const { return _dragging; }
	// How far the pointer must move before a press becomes a drag; below 0, the platform's
	// start-drag distance.
	void set_dead_zone(qreal pixels) { _dead_zone = pixels; }
	qreal dead_zone() const;

signals:
	void h_range_changed();
	void h_value_changed(qreal value);
	void v_range_changed();
	void v_value_changed(qreal value);

protected:
	void wheelEvent(QGraphicsSceneWheelEvent* event) override;
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
	bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
	void on_resized() override;

private:
	void _place_content();
	void _ranges_changed();
	void _begin_drag(QPointF scene_pos);

	KitItem* _content = nullptr;
	qreal _h = 0.0;
	qreal _v = 0.0;
	// A press that may turn into a drag: where it began and the values then.
	bool _armed = false;
	bool _dragging = false;
	QPointF _press_scene;
	QPointF _press_values;
	QSizeF _last_content;
	QSizeF _last_size;
	qreal _dead_zone = -1.0;
};

}  // namespace kadi
