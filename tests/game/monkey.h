#pragma once
// A monkey for any scene: seeded random pointer input of the kinds a person gives a screen (the
// pointer entering, resting on things, leaving the window, taps, long holds, drags between
// controls, the wheel in four directions, the cancel key and the back request), aimed mostly at
// whatever in the scene takes input, so every new screen is poked without being described here.
// Time moves only through the advance callback (the manual clock, the stepped animation driver
// and the posted events), so a run is the same for the same seed.
//
//   Monkey monkey(scene, seed, [&](std::int64_t ms) { step(ms); });
//   while (monkey.events_sent() < 3000) { monkey.act(); check(monkey.trail()); }
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QPointF>
#include <QWidget>

#include "platform/rng.h"

namespace kadi_test {

// Pointer and key input sent to a scene as a view sends it, keeping the pointer's last place and
// whether the left button is down.
class ScenePointer {
public:
	explicit ScenePointer(QGraphicsScene& scene) : _scene(scene) {}

	// Moves the pointer (a drag while the button is down).
	void move(QPointF to) { _mouse(QEvent::GraphicsSceneMouseMove, to, Qt::NoButton, _held ? Qt::LeftButton : Qt::NoButton); }
	void press(QPointF at) {
		if (_held) {
			release(_last);
		}
		_held = true;
		_mouse(QEvent::GraphicsSceneMousePress, at, Qt::LeftButton, Qt::LeftButton);
	}
	void release(QPointF at) {
		if (!_held) {
			return;
		}
		_held = false;
		_mouse(QEvent::GraphicsSceneMouseRelease, at, Qt::LeftButton, Qt::NoButton);
	}
	void wheel(QPointF at, int delta, Qt::Orientation orientation) {
		QGraphicsSceneWheelEvent e(QEvent::GraphicsSceneWheel);
		e.setScenePos(at);
		e.setScreenPos(at.toPoint());
		e.setDelta(delta);
		e.setOrientation(orientation);
		e.setButtons(_held ? Qt::LeftButton : Qt::NoButton);
		QApplication::sendEvent(&_scene, &e);
		++_sent;
	}
	void key(int key) {
		for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
			QKeyEvent e(type, key, Qt::NoModifier);
			QApplication::sendEvent(&_scene, &e);
			++_sent;
		}
	}
	// The pointer leaves the window: as the view says it when there is one, else off the scene.
	void leave(QWidget* viewport) {
		release(_last);
		if (viewport != nullptr) {
			QGraphicsSceneEvent e(QEvent::GraphicsSceneLeave);
			e.setWidget(viewport);
			QApplication::sendEvent(&_scene, &e);
			++_sent;
		} else {
			move(_scene.sceneRect().topLeft() - QPointF(40, 40));
		}
	}

	QPointF last() const { return _last; }
	bool is_held() const { return _held; }
	int events_sent() const { return _sent; }

private:
	void _mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
		QGraphicsSceneMouseEvent e(type);
		e.setScenePos(pos);
		e.setScreenPos(pos.toPoint());
		e.setLastScenePos(_last);
		e.setLastScreenPos(_last.toPoint());
		if (type == QEvent::GraphicsSceneMousePress) {
			_down = pos;
		}
		e.setButtonDownScenePos(Qt::LeftButton, _down);
		e.setButtonDownScreenPos(Qt::LeftButton, _down.toPoint());
		e.setButton(button);
		e.setButtons(buttons);
		QApplication::sendEvent(&_scene, &e);
		_last = pos;
		++_sent;
	}

	QGraphicsScene& _scene;
	QPointF _last;
	QPointF _down;
	bool _held = false;
	int _sent = 0;
};

class Monkey {
public:
	// Moves timers, animations and posted events forward by ms.
	using Advance = std::function<void(std::int64_t ms)>;

	// Gestures kept for failure messages.
	static constexpr std::size_t TRAIL_LENGTH = 12;
	// Share of gestures aimed at a random spot rather than at something that takes input.
	static constexpr double STRAY_SHARE = 0.15;
	// Long enough for any long press of the kit to commit.
	static constexpr std::int64_t LONG_HOLD_MS = 450;

	// viewport: the view's viewport, when the scene has a view; leaving the window is then sent as
	// the view sends it, else the pointer moves off the scene.
	Monkey(QGraphicsScene& scene, std::int64_t seed, Advance advance, QWidget* viewport = nullptr)
	    : _scene(scene), _pointer(scene), _rng(seed), _advance(std::move(advance)), _viewport(viewport) {}

	// One random gesture: a few input events and the waits between them.
	void act() {
		const std::int64_t roll = _rng.range(0, 99);
		if (roll < 18) {
			_hover_and_rest();
		} else if (roll < 30) {
			_tap(_target());
		} else if (roll < 40) {
			_rest_then_tap_neighbour();
		} else if (roll < 55) {
			_drag();
		} else if (roll < 62) {
			_hold();
		} else if (roll < 69) {
			_wheel();
		} else if (roll < 74) {
			_cancel_key();
		} else if (roll < 78) {
			_leave();
		} else if (roll < 83) {
			_drag_and_cancel();
		} else {
			_note("idle");
			_wait(_rng.range(100, 2500));
		}
	}

	// One random gesture at a spot the caller names (a control that matters now, which the scene's
	// many other takers would leave rarely touched): a tap, a press held a while, or a press that
	// slides off before its release.
	void act_at(QPointF at) {
		const std::int64_t roll = _rng.range(0, 2);
		if (roll == 0) {
			_tap(at);
			return;
		}
		const QPointF up = roll == 1 ? at : at + QPointF(_rng.real_range(-120, 120), _rng.real_range(60, 140));
		_note(std::string(roll == 1 ? "hold " : "hold and slide off ") + _at(at).toStdString());
		_glide(at, 1);
		_pointer.press(at);
		_wait(_rng.range(40, 700));
		_glide(up, roll == 1 ? 1 : 3);
		_pointer.release(up);
		_wait(_rng.range(0, 300));
	}

	int events_sent() const { return _pointer.events_sent(); }
	// The last gestures, oldest first, one a line.
	std::string trail() const {
		std::string out;
		for (const std::string& line : _trail) {
			out += line + "\n";
		}
		return out;
	}

private:
	// Spots that take input: the centre or a random point of every visible item that takes a
	// press or a hover, now (the scene changes under the monkey's hands).
	QPointF _target() {
		const QRectF bounds = _scene.sceneRect();
		if (_rng.real() < STRAY_SHARE) {
			return _random_in(bounds);
		}
		std::vector<QGraphicsItem*> takers;
		for (QGraphicsItem* item : _scene.items()) {
			if (!item->isVisible() || !item->isEnabled()) {
				continue;
			}
			if (item->acceptedMouseButtons() == Qt::NoButton && !item->acceptHoverEvents()) {
				continue;
			}
			if (!bounds.intersects(item->sceneBoundingRect())) {
				continue;
			}
			takers.push_back(item);
		}
		if (takers.empty()) {
			return _random_in(bounds);
		}
		QGraphicsItem* item = takers[static_cast<std::size_t>(_rng.range(0, static_cast<std::int64_t>(takers.size()) - 1))];
		const QRectF box = item->boundingRect();
		const QPointF local = _rng.range(0, 1) == 0 ? box.center() : _random_in(box.adjusted(2, 2, -2, -2));
		return item->mapToScene(local);
	}
	QPointF _random_in(const QRectF& r) {
		return QPointF(r.left() + r.width() * _rng.real(), r.top() + r.height() * _rng.real());
	}
	static QString _at(QPointF p) { return QString("(%1, %2)").arg(p.x(), 0, 'f', 0).arg(p.y(), 0, 'f', 0); }
	void _note(const std::string& gesture) {
		_trail.push_back(std::to_string(events_sent()) + ": " + gesture);
		if (_trail.size() > TRAIL_LENGTH) {
			_trail.pop_front();
		}
	}
	void _wait(std::int64_t ms) {
		if (ms > 0) {
			_advance(ms);
		}
	}

	// Moves there in a few steps, as a hand does.
	void _glide(QPointF to, int steps) {
		const QPointF from = _pointer.last();
		for (int i = 1; i <= steps; ++i) {
			_pointer.move(from + (to - from) * (static_cast<double>(i) / steps));
			_wait(_rng.range(8, 24));
		}
	}

	// ---- Gestures ----
	void _hover_and_rest() {
		const QPointF to = _target();
		_note("hover " + _at(to).toStdString());
		_glide(to, static_cast<int>(_rng.range(1, 4)));
		_wait(_rng.range(30, 800));
	}
	void _tap(QPointF at) {
		_note("tap " + _at(at).toStdString());
		_glide(at, static_cast<int>(_rng.range(1, 2)));
		_pointer.press(at);
		_wait(_rng.range(20, 220));
		_pointer.release(at);
		_wait(_rng.range(0, 400));
	}
	// Rests on one thing until it lifts, slides to the one beside it and clicks it at once.
	void _rest_then_tap_neighbour() {
		const QPointF first = _target();
		_note("rest " + _at(first).toStdString() + " then the neighbour");
		_glide(first, 1);
		_wait(_rng.range(350, 650));
		const QPointF next = first + QPointF(_rng.real_range(-90, 90), _rng.real_range(-10, 10));
		_pointer.move(next);
		_wait(_rng.range(10, 120));
		_pointer.press(next);
		_wait(_rng.range(10, 90));
		_pointer.release(next);
		_wait(_rng.range(0, 300));
	}
	void _drag() {
		const QPointF from = _target();
		const QPointF to = _target();
		const bool long_press = _rng.range(0, 2) != 0;
		_note(std::string(long_press ? "hold-drag " : "drag ") + _at(from).toStdString() + " to " + _at(to).toStdString());
		_glide(from, 1);
		_pointer.press(from);
		_wait(long_press ? _rng.range(LONG_HOLD_MS, LONG_HOLD_MS + 300) : _rng.range(10, 120));
		_glide(to, static_cast<int>(_rng.range(2, 8)));
		_wait(_rng.range(0, 300));
		_pointer.release(to);
		_wait(_rng.range(0, 400));
	}
	void _hold() {
		const QPointF at = _target();
		_note("hold " + _at(at).toStdString());
		_glide(at, 1);
		_pointer.press(at);
		_wait(_rng.range(LONG_HOLD_MS, LONG_HOLD_MS + 600));
		_pointer.release(at);
		_wait(_rng.range(0, 300));
	}
	void _wheel() {
		const QPointF at = _target();
		const bool vertical = _rng.range(0, 1) == 0;
		const int delta = _rng.range(0, 1) == 0 ? 120 : -120;
		_note("wheel " + std::string(vertical ? "v " : "h ") + std::to_string(delta) + " " + _at(at).toStdString());
		_glide(at, 1);
		_pointer.wheel(at, delta, vertical ? Qt::Vertical : Qt::Horizontal);
		_wait(_rng.range(16, 200));
	}
	void _cancel_key() {
		const bool back = _rng.range(0, 3) == 0;
		_note(back ? "back" : "escape");
		_pointer.key(back ? Qt::Key_Back : Qt::Key_Escape);
		_wait(_rng.range(16, 200));
	}
	void _leave() {
		_note("leave");
		_pointer.leave(_viewport);
		_wait(_rng.range(30, 600));
	}
	// A drag given up half way: the cancel key while the card is carried, then the release.
	void _drag_and_cancel() {
		const QPointF from = _target();
		const QPointF to = _target();
		_note("drag " + _at(from).toStdString() + " cancelled on the way to " + _at(to).toStdString());
		_glide(from, 1);
		_pointer.press(from);
		_wait(_rng.range(LONG_HOLD_MS, LONG_HOLD_MS + 200));
		_glide((from + to) / 2, 3);
		_pointer.key(Qt::Key_Escape);
		_glide(to, 2);
		_pointer.release(to);
		_wait(_rng.range(0, 300));
	}

	QGraphicsScene& _scene;
	ScenePointer _pointer;
	kadi::Rng _rng;
	Advance _advance;
	QWidget* _viewport;
	std::deque<std::string> _trail;
};

}  // namespace kadi_test
