#pragma once
// Drives the kit headless: one offscreen QApplication for the whole run, a scene at the design
// size, the manual clock for timers, and an animation driver whose time moves only when the test
// steps it, so tweens are as deterministic as timers. Input goes through the scene as the view
// would send it.
#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

#include "game/stepped_animation_driver.h"
#include "meta/settings.h"
#include "platform/clock.h"
#include "platform/scratch_folder.h"
#include "platform/user_args.h"

namespace kadi_test {

inline QApplication& application() {
	static int argc = 1;
	static char name[] = "kadi-tests";
	static char* argv[] = {name, nullptr};
	static QApplication* app = new QApplication(argc, argv);
	return *app;
}

// Queued starts of animations and deferred deletions, for any fixture that drives a scene.
inline void flush_events() {
	QCoreApplication::processEvents();
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Moves the manual clock and the stepped animations forward together, a frame at a time.
inline void step_frames(kadi::ManualClock& clock, qint64 ms) {
	while (ms > 0) {
		const qint64 chunk = std::min<qint64>(ms, 16);
		flush_events();
		clock.advance(chunk);
		SteppedAnimationDriver::instance().step(chunk);
		ms -= chunk;
	}
	flush_events();
}

class UiTest : public ::testing::Test {
protected:
	void SetUp() override {
		application();
		SteppedAnimationDriver::instance();
		kadi::set_program_arguments(kadi::Arguments{"kadi"});
		kadi::SettingsStore::set_path(user.path() / "settings.json");
		kadi::SettingsStore::data() = kadi::SettingsStore::_defaults();
		set_speed(1.0);
		scene = std::make_unique<QGraphicsScene>(0, 0, 720, 1100);
		flush();
	}
	void TearDown() override {
		scene.reset();
		// Let pending timers and animations run out so no waiting step outlives the test.
		step(2000);
		kadi::SettingsStore::set_path("");
		kadi::SettingsStore::data() = kadi::Json();
	}

	static void set_speed(double speed) { kadi::SettingsStore::data()["anim"] = speed; }

	// Queued starts of animations and deferred deletions.
	static void flush() { flush_events(); }

	// Moves timers and animations forward together, a frame at a time.
	void step(qint64 ms) { step_frames(clock, ms); }

	// Pointer input through the scene.
	void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
		QGraphicsSceneMouseEvent e(type);
		e.setScenePos(pos);
		e.setScreenPos(pos.toPoint());
		e.setLastScenePos(_last);
		e.setLastScreenPos(_last.toPoint());
		if (type == QEvent::GraphicsSceneMousePress) {
			_down = pos;
		}
		for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
			e.setButtonDownScenePos(b, _down);
			e.setButtonDownScreenPos(b, _down.toPoint());
		}
		e.setButton(button);
		e.setButtons(buttons);
		QApplication::sendEvent(scene.get(), &e);
		_last = pos;
	}
	void press(QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
		mouse(QEvent::GraphicsSceneMousePress, pos, button, button);
	}
	void release(QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
		mouse(QEvent::GraphicsSceneMouseRelease, pos, button, Qt::NoButton);
	}
	void drag_to(QPointF pos) { mouse(QEvent::GraphicsSceneMouseMove, pos, Qt::NoButton, Qt::LeftButton); }
	void hover(QPointF pos) { mouse(QEvent::GraphicsSceneMouseMove, pos, Qt::NoButton, Qt::NoButton); }
	void click(QPointF pos) {
		press(pos);
		release(pos);
	}
	void wheel(QPointF pos, int delta, Qt::Orientation orientation = Qt::Vertical) {
		QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
		e.setScenePos(pos);
		e.setScreenPos(pos.toPoint());
		e.setDelta(delta);
		e.setOrientation(orientation);
		QApplication::sendEvent(scene.get(), &e);
	}
	// A spot with nothing on it, for moving the pointer away.
	static QPointF nowhere() { return QPointF(715, 1095); }

	QImage render(QSize size = QSize(720, 1100)) {
		QImage image(size, QImage::Format_ARGB32);
		image.fill(Qt::transparent);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene->render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
		return image;
	}

	kadi::test::ScratchFolder user;
	kadi::ManualClock clock;
	kadi::ScopedClockSource clock_guard{clock};
	std::unique_ptr<QGraphicsScene> scene;

private:
	QPointF _last;
	QPointF _down;
};

}  // namespace kadi_test
