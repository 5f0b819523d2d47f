#pragma once
// The sheets' fixture: the stand-in game server on 127.0.0.1 with the endpoints pointed at it (the
// online fixture), an offscreen application with a scene at the design size, the manual clock for
// timers and time-outs, the stepped animation driver, and scene input: presses, typing into the
// field that has the keyboard, and waits for the server's answers that turn the real event loop
// while the manual clock stands still.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "game/monkey.h"
#include "game/sheet_support.h"
#include "game/sheets/sheets_keys.h"
#include "game/sheets/text_field.h"
#include "game/stepped_animation_driver.h"
#include "game/ui/kit_widgets.h"
#include "game/ui_fixture.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "net/endpoints.h"
#include "online/online_fixture.h"
#include "platform/clock.h"

namespace kadi_test {

// A stand-in reply that is the same every time.
inline kadi::test::RpcHandler rpc_answer(std::string payload) {
	return [payload](const std::string&, const std::string&) { return kadi::test::RpcReply::success(payload); };
}

// Every way the stand-in can fail a request, one row each for a parameterised test.
struct ServerFailureRow {
	const char* name;
	kadi::test::StandInFailure mode;
	friend void PrintTo(const ServerFailureRow& row, std::ostream* out) { *out << row.name; }
};

inline auto every_server_failure() {
	using kadi::test::StandInFailure;
	return ::testing::Values(ServerFailureRow{"Refused", StandInFailure::REFUSE},
	                         ServerFailureRow{"TimedOut", StandInFailure::NO_ANSWER},
	                         ServerFailureRow{"Unauthorized", StandInFailure::UNAUTHORIZED},
	                         ServerFailureRow{"Malformed", StandInFailure::MALFORMED_JSON},
	                         ServerFailureRow{"Empty", StandInFailure::EMPTY_BODY},
	                         ServerFailureRow{"WrongShape", StandInFailure::WRONG_SHAPE},
	                         ServerFailureRow{"Dropped", StandInFailure::DROP_CONNECTION});
}

// Names a parameterised test after its row's name.
struct RowName {
	template <typename Row>
	std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
		return std::string(info.param.name);
	}
};

// Makes the offscreen application before the online fixture's members, which would otherwise make
// a plain core application.
struct ApplicationFirst {
	ApplicationFirst() { application(); }
};

class SheetTest : private ApplicationFirst, public kadi::test::OnlineFixture {
protected:
	void SetUp() override {
		SteppedAnimationDriver::instance();
		OnlineFixture::SetUp();
		// The real server's default token lives: a session is renewed as often as there.
		server.set_token_lifetimes(kadi::test::STAND_IN_TOKEN_SECONDS, kadi::test::STAND_IN_REFRESH_SECONDS);
		kadi::SettingsStore::set_path(user.path() / "settings.json");
		kadi::SettingsStore::data() = kadi::SettingsStore::_defaults();
		// Motion off unless a case asks for it: a sheet is built and gone at once.
		kadi::SettingsStore::data()["anim"] = 0.0;
		scene = std::make_unique<QGraphicsScene>(0, 0, 720, 1100);
		// A scene without a view is inactive and gives no item the keyboard; this one is as a
		// shown window's.
		QEvent activate(QEvent::WindowActivate);
		QApplication::sendEvent(scene.get(), &activate);
		_pointer.emplace(*scene);
		flush();
	}
	void TearDown() override {
		_pointer.reset();
		scene.reset();
		step(2000);
		OnlineFixture::TearDown();
		kadi::SettingsStore::set_path("");
		kadi::SettingsStore::data() = kadi::Json();
	}

	static void set_speed(double speed) { kadi::SettingsStore::data()["anim"] = speed; }

	static void flush() { flush_events(); }

	// Timers and animations forward together, a frame at a time.
	void step(qint64 ms) { step_frames(clock, ms); }

	// Turns the real loop (sockets, the stand-in's answers) until done holds; the manual clock
	// stands still, so no time-out fires meanwhile. False when the guard ran out first.
	static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard = kadi::test::GUARD) {
		QElapsedTimer elapsed;
		elapsed.start();
		// One pass of the loop at a time, so a state that lasts one answer is seen; the ticker
		// wakes a pass that has nothing else to do.
		QTimer ticker;
		ticker.start(10);
		while (!done()) {
			if (elapsed.elapsed() > guard.count()) {
				return false;
			}
			QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		}
		flush();
		return true;
	}
	// Waits until the stand-in has read count more requests than it had when the wait began.
	bool wait_for_requests(std::size_t count) {
		const std::size_t before = server.requests().size();
		return wait_until([&] { return server.requests().size() >= before + count; });
	}
	// Lets the client's time-out pass on the manual clock.
	void pass_timeout() {
		clock.advance(kadi::Endpoints::nakama_timeout() * 1000 + 1);
		flush();
	}

	void sign_in(const std::string& name = "ann") {
		const auto result = kadi::test::run(kadi::Account::sign_in(name));
		ASSERT_TRUE(result.has_value() && result->ok());
	}

	// ---- Scene input ----
	void press(QPointF pos) { _pointer->press(pos); }
	void release(QPointF pos) { _pointer->release(pos); }
	// Moves the pointer with the button held (after a press).
	void drag_to(QPointF pos) { _pointer->move(pos); }
	void click(QPointF pos) {
		press(pos);
		release(pos);
		flush();
	}
	void click(const QGraphicsItem* item) {
		ASSERT_NE(item, nullptr);
		click(centre_of(item));
	}
	void wheel(QPointF pos, int delta) {
		_pointer->wheel(pos, delta, Qt::Vertical);
		flush();
	}
	// Presses the shown button with that text under root.
	void tap(const QGraphicsItem* root, std::string_view key, const kadi::TextArgs& args = {}) {
		kadi::PushButton* button = button_with(root, text_of(key, args));
		ASSERT_NE(button, nullptr) << "no button " << key;
		click(button);
	}
	// Keys to whatever has the keyboard.
	void key(int code, const QString& text = {}) {
		for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
			QKeyEvent e(type, code, Qt::NoModifier, text);
			QApplication::sendEvent(scene.get(), &e);
		}
	}
	void type_text(const QString& text) {
		for (const QChar c : text) {
			key(0, QString(c));
		}
		flush();
	}
	// Presses the field and types into it.
	void type_into(const QGraphicsItem* root, std::string_view field_name, const QString& text) {
		kadi::TextField* field = field_named(root, field_name);
		ASSERT_NE(field, nullptr) << "no field " << field_name;
		click(field);
		type_text(text);
	}

	// ---- What the scene shows ----
	static std::vector<kadi::PushButton*> buttons_under(const QGraphicsItem* root) {
		std::vector<kadi::PushButton*> out;
		for (QGraphicsItem* child : root->childItems()) {
			if (!child->isVisible()) {
				continue;
			}
			if (auto* button = qgraphicsitem_cast<kadi::PushButton*>(child)) {
				out.push_back(button);
			}
			for (kadi::PushButton* b : buttons_under(child)) {
				out.push_back(b);
			}
		}
		return out;
	}
	static kadi::PushButton* button_with(const QGraphicsItem* root, const std::string& text) {
		for (kadi::PushButton* button : buttons_under(root)) {
			if (button->text().toStdString() == text) {
				return button;
			}
		}
		return nullptr;
	}
	static kadi::TextField* field_named(const QGraphicsItem* root, std::string_view name) {
		return dynamic_cast<kadi::TextField*>(named_under(root, name));
	}
	static kadi::PushButton* button_named(const QGraphicsItem* root, std::string_view name) {
		return dynamic_cast<kadi::PushButton*>(named_under(root, name));
	}
	// Every descendant with that object name, in tree order.
	static std::vector<QGraphicsObject*> all_named(const QGraphicsItem* root, std::string_view name) {
		std::vector<QGraphicsObject*> out;
		for (QGraphicsItem* child : root->childItems()) {
			if (QGraphicsObject* object = child->toGraphicsObject();
			    object != nullptr && object->objectName().toStdString() == name) {
				out.push_back(object);
			}
			for (QGraphicsObject* found : all_named(child, name)) {
				out.push_back(found);
			}
		}
		return out;
	}
	// Whether the item lies wholly inside the scene's window.
	bool within_window(const QGraphicsItem* item) const {
		return scene->sceneRect().contains(item->sceneBoundingRect());
	}

	kadi::ManualClock clock;
	kadi::ScopedClockSource clock_guard{clock};
	std::unique_ptr<QGraphicsScene> scene;

private:
	std::optional<ScenePointer> _pointer;
};

// The fixture of one kind of sheet: opens it in the scene and asks what it shows.
template <typename Sheet>
class OneSheetTest : public SheetTest {
protected:
	Sheet* open_sheet() {
		sheet = Sheet::open(nullptr, scene.get());
		flush();
		return sheet;
	}
	bool shows(std::string_view key, const kadi::TextArgs& args = {}) const {
		return !sheet.isNull() && shows_text(sheet, text_of(key, args));
	}
	bool wait_shows(std::string_view key, const kadi::TextArgs& args = {}) {
		return wait_until([&] { return shows(key, args); });
	}
	kadi::PushButton* action() const { return button_named(sheet, kadi::sheets_keys::ACTION_BUTTON); }

	QPointer<Sheet> sheet;
};

}  // namespace kadi_test
