/*
 * Keeps the one running drag in a static state and takes it through start, move_to, and finish or
 * cancel. Each move_to places the preview, finds the target beneath it and stores that target's
 * answer; start and finish call it too, so a drop rests on the answer at the release point. Both
 * endings go through end_drag. The items are held by guarded pointers, since they can be deleted
 * in the middle of a drag.
 */
#include "game/ui/scene_drag.h"

#include "game/ui/kit_item.h"

#include <utility>

#include <QGraphicsObject>
#include <QGraphicsScene>

namespace kadi {

namespace {

struct DragState {
	bool active = false;
	QPointer<QGraphicsScene> scene;
	QPointer<QGraphicsObject> source;
	QPointer<QGraphicsObject> preview;
	QPointer<QGraphicsObject> target;
	bool accepted = false;
	Json payload;
};

DragState& state() {
	static DragState s;
	return s;
}

DropTarget* as_target(QGraphicsObject* item) { return item != nullptr ? dynamic_cast<DropTarget*>(item) : nullptr; }

bool is_within(const QGraphicsItem* item, const QGraphicsItem* ancestor) {
	for (const QGraphicsItem* p = item; p != nullptr; p = p->parentItem()) {
		if (p == ancestor) {
			return true;
		}
	}
	return false;
}

void end_drag() {
	DragState& s = state();
	QPointer<QGraphicsScene> scene = s.scene;
	if (QGraphicsObject* target = s.target.data()) {
		// Cleared before the call, so a handler that ends the drag again does not make the target
		// hear of it twice.
		s.target.clear();
		if (DropTarget* t = as_target(target)) {
			t->drag_exited();
		}
	}
	if (QGraphicsObject* preview = s.preview.data()) {
		s.preview.clear();
		delete preview;
	}
	// Reset before drag_ended goes out, so a target that asks then finds no active drag and no
	// payload.
	s.active = false;
	s.source.clear();
	s.accepted = false;
	s.payload = Json();
	if (scene.isNull()) {
		return;
	}
	// Targets may free items while they hear of it, so collect guarded pointers first.
	QList<QPointer<QGraphicsObject>> targets;
	for (QGraphicsItem* item : scene->items()) {
		if (QGraphicsObject* object = item->toGraphicsObject(); as_target(object) != nullptr) {
			targets.append(object);
		}
	}
	for (const auto& object : targets) {
		if (DropTarget* t = as_target(object.data())) {
			t->drag_ended();
		}
	}
}

}  // namespace

bool SceneDrag::start(QGraphicsObject* source, Json payload, QGraphicsObject* preview, QPointF scene_pos) {
	DragState& s = state();
	if (s.active || source == nullptr || source->scene() == nullptr) {
		// The preview is freed on refusal too, so a caller must not use it after a false; a drag
		// already running is left as it was.
		delete preview;
		return false;
	}
	s.active = true;
	s.scene = source->scene();
	s.source = source;
	s.payload = std::move(payload);
	s.preview = preview;
	s.target.clear();
	s.accepted = false;
	if (preview != nullptr) {
		preview->setAcceptedMouseButtons(Qt::NoButton);
		preview->setAcceptHoverEvents(false);
		preview->setZValue(PREVIEW_Z);
		s.scene->addItem(preview);
	}
	move_to(scene_pos);
	return true;
}

bool SceneDrag::is_active() { return state().active; }

bool SceneDrag::is_source(const QGraphicsObject* item) {
	return state().active && item != nullptr && state().source.data() == item;
}

const Json& SceneDrag::payload() { return state().payload; }

QGraphicsObject* SceneDrag::preview() { return state().preview.data(); }

QGraphicsObject* SceneDrag::target_at(QGraphicsScene* scene, QPointF scene_pos, const QGraphicsItem* skip) {
	if (scene == nullptr) {
		return nullptr;
	}
	const auto items = scene->items(scene_pos, Qt::IntersectsItemShape, Qt::DescendingOrder);
	for (QGraphicsItem* item : items) {
		// The whole tree under skip is passed over, because a child of the preview may accept
		// buttons even though the preview itself does not.
		if (skip != nullptr && is_within(item, skip)) {
			continue;
		}
		if (!item->isVisible() || item->acceptedMouseButtons() == Qt::NoButton) {
			continue;
		}
		// The first item that takes input decides: it or one of its ancestors receives drops.
		for (QGraphicsItem* p = item; p != nullptr; p = p->parentItem()) {
			QGraphicsObject* object = p->toGraphicsObject();
			if (as_target(object) != nullptr) {
				return object;
			}
		}
		// An item that takes input but has no target in its parent chain hides the targets beneath
		// it.
		return nullptr;
	}
	return nullptr;
}

void SceneDrag::move_to(QPointF scene_pos) {
	DragState& s = state();
	if (!s.active) {
		return;
	}
	if (QGraphicsObject* preview = s.preview.data()) {
		// Held by the centre of its own rectangle (a shadow may widen its bounds).
		const auto* kit = qobject_cast<const KitItem*>(preview);
		// A preview whose centre is (50, 70), with the pointer at (300, 200), is put at (250,
		// 130).
		preview->setPos(scene_pos - (kit != nullptr ? kit->rect().center() : preview->boundingRect().center()));
	}
	QGraphicsObject* under = target_at(s.scene.data(), scene_pos, s.preview.data());
	if (under != s.target.data()) {
		if (QGraphicsObject* old = s.target.data()) {
			s.target.clear();
			if (DropTarget* t = as_target(old)) {
				t->drag_exited();
			}
		}
		s.target = under;
	}
	// Asked anew at each move, even over the same target, and left false when there is none.
	s.accepted = false;
	if (DropTarget* t = as_target(s.target.data())) {
		s.accepted = t->can_drop(s.payload);
	}
}

void SceneDrag::finish(QPointF scene_pos) {
	DragState& s = state();
	if (!s.active) {
		return;
	}
	move_to(scene_pos);
	if (s.accepted) {
		// A copy, because a drop that cancels the drag would reset the stored payload while the
		// target still reads it. The drag counts as active and the preview exists until end_drag
		// below.
		const Json payload = s.payload;
		QGraphicsObject* target = s.target.data();
		// The target has its drop; it is not told it was left as well.
		s.target.clear();
		if (DropTarget* t = as_target(target)) {
			t->drop(payload);
		}
	}
	end_drag();
}

void SceneDrag::cancel() {
	if (state().active) {
		end_drag();
	}
}

}  // namespace kadi
