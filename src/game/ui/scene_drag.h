#pragma once
// Drag and drop inside a scene. A press-and-drag (or a long press) on a source item starts a drag
// that carries a payload (a JSON dictionary, for a hand card {"kadi_card": code}) and shows a
// preview item under the pointer. While it moves, the drop target under the pointer is asked
// whether it takes the payload; on release the target that said yes receives it; a target the
// pointer leaves is told so, and every target of the scene hears when the drag ends.
//
// The source keeps the mouse grab of its press and forwards its moves and its release here.
// There is one drag at a time.
#include <QPointF>
#include <QPointer>

#include "platform/json.h"

class QGraphicsItem;
class QGraphicsObject;
class QGraphicsScene;

namespace kadi {

// Mixed into a graphics object that can receive drops.
class DropTarget {
public:
	virtual ~DropTarget() = default;
	// Asked while the drag hovers the target; true when it would take the payload.
	virtual bool can_drop(const Json& payload) = 0;
	// The drag was released over the target, which had said yes.
	virtual void drop(const Json& payload) = 0;
	// The pointer of a drag left the target.
	virtual void drag_exited() {}
	// A drag ended anywhere in the scene (after any drop).
	virtual void drag_ended() {}
};

class SceneDrag {
public:
	// The preview's drawing order: over every layer of a screen, under the scene curtain.
	static constexpr double PREVIEW_Z = 5000.0;

	// Starts a drag from source, placing preview (taken over; added to the source's scene) with
	// its centre at the pointer. False, and the preview freed, when a drag runs already or the
	// source has no scene.
	static bool start(QGraphicsObject* source, Json payload, QGraphicsObject* preview, QPointF scene_pos);
	static bool is_active();
	static bool is_source(const QGraphicsObject* item);
	static const Json& payload();
	static QGraphicsObject* preview();
	// The pointer moved: the preview follows and the target under it is asked.
	static void move_to(QPointF scene_pos);
	// The pointer was released: drop on the target under it when it said yes; then end.
	static void finish(QPointF scene_pos);
	// Ends without a drop.
	static void cancel();
	// The drop target under a scene point, skipping items that take no pointer input.
	static QGraphicsObject* target_at(QGraphicsScene* scene, QPointF scene_pos, const QGraphicsItem* skip = nullptr);
};

}  // namespace kadi
