#pragma once
// The discard slot seen as a target: hand cards dragged onto it are handed on (the table judges
// them), and a left press on it is a tap (the table opens the play log). While a droppable drag
// hovers it, it is hot, and an optional highlight callback hears each change of that.
#include <functional>

#include <QString>

#include "game/ui/kit_item.h"
#include "game/ui/scene_drag.h"

namespace kadi {

class DropZone : public KitItem, public DropTarget {
	Q_OBJECT
public:
	enum { Type = item_types::DROP_ZONE };

	explicit DropZone(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	bool hot() const { return _hot; }
	void on_highlight(std::function<void(bool)> callback) { _highlight = std::move(callback); }

	// Droppable: a dictionary holding the key "kadi_card".
	bool can_drop(const Json& payload) override;
	void drop(const Json& payload) override;
	void drag_exited() override;
	void drag_ended() override;

signals:
	void card_dropped(const QString& code);
	void tapped();

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
	void _set_hot(bool hot);

	bool _hot = false;
	std::function<void(bool)> _highlight;
};

}  // namespace kadi
