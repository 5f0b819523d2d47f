/*
 * Attaches hover, press, arrival and sheet animations to controls. The signals wired up by
 * pressable() lead to pose(), while arrive(), sheet_in() and sheet_out() check their conditions
 * and hand over to coroutines that wait for a frame, a delay or the end of an animation. A control
 * can be destroyed during such a wait, so the coroutines hold it in a QPointer and test it again
 * before touching it.
 */
#include "game/ui/tabletop_motion.h"

#include <utility>

#include <QGraphicsScene>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/ui/ui_keys.h"

namespace kadi {

namespace {

constexpr const char* REST_ANGLE_MARK = "kadi_rest_angle";
constexpr const char* CLOSING_MARK = "kadi_closing";
constexpr const char* POSE_NAME = "kadi_pose";

bool on_screen(const QGraphicsItem* item) { return item != nullptr && item->scene() != nullptr && item->isVisible(); }

// One group per control carries POSE_NAME, so a new pose takes over from the old one instead of
// running against it. With motion off, a running pose is still stopped.
void pose(KitItem* control, double scale, double angle) {
	// The running pose stops wherever it has got to.
	if (auto* running = control->findChild<QAbstractAnimation*>(POSE_NAME, Qt::FindDirectChildrenOnly)) {
		// The name goes first because the group lives on until its deferred deletion, and a later
		// search must find only its successor.
		running->setObjectName(QString());
		running->stop();
		running->deleteLater();
	}
	if (!motion::is_on()) {
		return;
	}
	auto* group = new QParallelAnimationGroup(control);
	group->setObjectName(POSE_NAME);
	group->addAnimation(motion::tween(control, "scale_xy", QPointF(scale, scale), TabletopMotion::POSE_SECONDS,
	                                  QEasingCurve::OutCubic));
	group->addAnimation(motion::tween(control, "angle", angle, TabletopMotion::POSE_SECONDS, QEasingCurve::OutCubic));
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> settle_after_entering(QPointer<KitItem> control) {
	co_await motion::next_frame();
	if (control.isNull()) {
		co_return;
	}
	control->set_pivot_to_centre();
	control->set_angle(TabletopMotion::rest_angle_of(control.data()));
}

// Expects opacity and scale already lowered by arrive(). A delay of 0 or less starts the tweens
// within the call, with no wait.
QCoro::Task<> arrive_after(QPointer<KitItem> control, double delay) {
	if (delay > 0) {
		co_await motion::after(motion::scaled_ms(delay));
		if (control.isNull()) {
			co_return;
		}
	}
	auto* group = new QParallelAnimationGroup(control.data());
	group->addAnimation(motion::tween(control.data(), "opacity", 1.0, TabletopMotion::ARRIVE_FADE_SECONDS));
	group->addAnimation(motion::tween(control.data(), "scale_xy", QPointF(1, 1), TabletopMotion::ARRIVE_GROW_SECONDS,
	                                  QEasingCurve::OutCubic));
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> rise(QPointer<KitItem> root) {
	root->setOpacity(0.0);
	// Let the owner finish placing the panel before measuring it.
	co_await motion::next_frame();
	if (root.isNull() || !on_screen(root.data())) {
		co_return;
	}
	Panel* panel = TabletopMotion::find_panel(root.data());
	auto* group = new QParallelAnimationGroup(root.data());
	group->addAnimation(
	    motion::tween(root.data(), "opacity", 1.0, TabletopMotion::SHEET_IN_FADE_SECONDS, QEasingCurve::OutCubic, 0.0));
	if (panel != nullptr) {
		QPointF from(0.95, 0.95);
		// A bottom sheet stretches upward from its lower edge: a panel 300 high starts at 279 with
		// its bottom in place. Any other panel grows from its centre.
		if (TabletopMotion::is_grounded(root.data(), panel)) {
			panel->set_pivot(QPointF(panel->size().width() / 2, panel->size().height()));
			from = QPointF(1.0, 0.93);
		} else {
			panel->set_pivot_to_centre();
		}
		panel->set_scale_xy(from);
		group->addAnimation(motion::tween(panel, "scale_xy", QPointF(1, 1), TabletopMotion::SHEET_IN_SCALE_SECONDS,
		                                  QEasingCurve::OutCubic, from));
	}
	group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Plays the exit, calls done, then undoes its own changes if root survived. The closing mark stays
// set while done runs, so a sheet_out() on the same root from inside it is ignored.
QCoro::Task<> drop_away(QPointer<KitItem> root, std::function<void()> done) {
	root->setProperty(CLOSING_MARK, true);
	const KitItem::PointerMode pointer = root->pointer_mode();
	root->set_pointer_mode(KitItem::PointerMode::IGNORE);
	QPointer<Panel> panel = TabletopMotion::find_panel(root.data());
	auto* group = new QParallelAnimationGroup(root.data());
	group->addAnimation(motion::tween(root.data(), "opacity", 0.0, TabletopMotion::SHEET_OUT_SECONDS, QEasingCurve::InCubic));
	if (!panel.isNull()) {
		QPointF to(0.97, 0.97);
		if (TabletopMotion::is_grounded(root.data(), panel.data())) {
			panel->set_pivot(QPointF(panel->size().width() / 2, panel->size().height()));
			to = QPointF(1.0, 0.96);
		} else {
			panel->set_pivot_to_centre();
		}
		group->addAnimation(motion::tween(panel.data(), "scale_xy", to, TabletopMotion::SHEET_OUT_SECONDS));
	}
	group->start(QAbstractAnimation::DeleteWhenStopped);
	co_await motion::ended(group);
	// done may delete root, which is why root and panel are tested again after it.
	if (done) {
		done();
	}
	// An owner that only hid the sheet gets it back whole for the next showing.
	if (root.isNull()) {
		co_return;
	}
	root->setProperty(CLOSING_MARK, QVariant());
	root->setOpacity(1.0);
	root->set_pointer_mode(pointer);
	if (!panel.isNull()) {
		panel->set_scale_xy(QPointF(1, 1));
	}
}

}  // namespace

double TabletopMotion::rest_angle_of(const KitItem* control) {
	return control != nullptr ? control->property(REST_ANGLE_MARK).toDouble() : 0.0;
}

bool TabletopMotion::is_closing(const KitItem* root) { return root != nullptr && root->property(CLOSING_MARK).toBool(); }

// Call it once per control, as a second call would connect every handler again. The control is
// also the context of the connections, so they end with it.
void TabletopMotion::pressable(KitItem* control, double rest_angle) {
	if (control == nullptr) {
		return;
	}
	control->setProperty(REST_ANGLE_MARK, rest_angle);
	control->set_pivot_to_centre();
	control->set_angle(rest_angle);
	QObject::connect(control, &KitItem::scene_entered, control, [control] { settle_after_entering(control); });
	QObject::connect(control, &KitItem::resized, control, [control] { control->set_pivot_to_centre(); });
	// Hover straightens halfway: a rest angle of 4 becomes 2 while the scale goes to 1.025.
	QObject::connect(control, &KitItem::pointer_entered, control,
	                 [control] { pose(control, HOVER_SCALE, rest_angle_of(control) / 2); });
	QObject::connect(control, &KitItem::pointer_exited, control, [control] { pose(control, 1.0, rest_angle_of(control)); });
	QObject::connect(control, &KitItem::focus_changed, control, [control](bool has_focus) {
		pose(control, has_focus ? HOVER_SCALE : 1.0, has_focus ? rest_angle_of(control) / 2 : rest_angle_of(control));
	});
	// A press keeps the full rest angle. The latest signal decides the pose, so a release under
	// the pointer returns to scale 1, not to the hover scale.
	if (auto* button = qobject_cast<PushButton*>(control)) {
		QObject::connect(button, &PushButton::button_down, button,
		                 [button] { pose(button, PRESS_SCALE, rest_angle_of(button)); });
		QObject::connect(button, &PushButton::button_up, button, [button] { pose(button, 1.0, rest_angle_of(button)); });
	}
}

void TabletopMotion::arrive(KitItem* control, double delay) {
	if (control == nullptr || !motion::is_on()) {
		return;
	}
	control->setOpacity(0.0);
	control->set_scale_xy(QPointF(ARRIVE_FROM_SCALE, ARRIVE_FROM_SCALE));
	arrive_after(control, delay);
}

void TabletopMotion::sheet_in(KitItem* root) {
	if (root == nullptr || !motion::is_on() || !on_screen(root)) {
		return;
	}
	rise(root);
}

// When motion is off or root is not on screen, done runs before this returns; otherwise it runs
// after the exit. It is not called for a null root or one already closing.
void TabletopMotion::sheet_out(KitItem* root, std::function<void()> done) {
	if (root == nullptr || is_closing(root)) {
		return;
	}
	if (!motion::is_on() || !on_screen(root)) {
		if (done) {
			done();
		}
		return;
	}
	drop_away(root, std::move(done));
}

void TabletopMotion::tick() { motion::play_haptic(ui_keys::HAPTIC_TAP); }

Panel* TabletopMotion::find_panel(KitItem* root) {
	if (root == nullptr) {
		return nullptr;
	}
	if (auto* panel = qobject_cast<Panel*>(root)) {
		return panel;
	}
	for (QGraphicsItem* child : root->childItems()) {
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			// Only KitItem children are searched, so a Panel below a plain graphics item is not
			// found.
			if (auto* kit = qobject_cast<KitItem*>(object)) {
				if (Panel* found = find_panel(kit)) {
					return found;
				}
			}
		}
	}
	return nullptr;
}

// Neither pointer may be null. Scene coordinates include scaling, so the callers above measure
// before they set a pivot or scale. With a slack of 6, bottoms at 800 and 795 are grounded, 800
// and 790 are not.
bool TabletopMotion::is_grounded(const KitItem* root, const KitItem* panel) {
	const qreal root_bottom = root->mapToScene(root->rect().bottomLeft()).y();
	const qreal panel_bottom = panel->mapToScene(panel->rect().bottomLeft()).y();
	return std::abs(root_bottom - panel_bottom) <= GROUNDED_SLACK;
}

}  // namespace kadi
