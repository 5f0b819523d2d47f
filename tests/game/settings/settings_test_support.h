#pragma once
// A settings screen in the kit's headless scene: opened over the design size with the stored
// rules and settings, its notifications counted, and its cards' controls found by title key.
#include <string>
#include <string_view>
#include <vector>

#include <QKeyEvent>

#include "game/settings/settings_screen.h"
#include "game/ui/scroll_area.h"
#include "game/ui_fixture.h"
#include "meta/settings.h"

namespace kadi_test {

class SettingsScreenTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		set_speed(0.0);
		screen = new kadi::SettingsScreen();
		scene->addItem(screen);
		screen->set_size(QSizeF(720, 1100));
		QObject::connect(screen, &kadi::SettingsScreen::applied, screen, [this](const kadi::Json& settings) {
			applied.push_back(settings);
		});
		QObject::connect(screen, &kadi::SettingsScreen::hidden, screen, [this] { ++hidden; });
	}
	void TearDown() override {
		delete screen;
		screen = nullptr;
		UiTest::TearDown();
	}

	// As an opener does it: the stored rules and a copy of the stored settings.
	void open() {
		screen->open(kadi::SettingsStore::rules(), kadi::Json(kadi::SettingsStore::data()));
		step(400);
	}

	kadi::SettingsCard* card(std::string_view title_key) const { return screen->_card_for(title_key); }
	template <typename T>
	T* control(std::string_view title_key) const {
		kadi::SettingsCard* found = card(title_key);
		return found != nullptr ? qobject_cast<T*>(found->control()) : nullptr;
	}

	// Scrolls the list so the item stands in view, as a person would before touching it.
	void bring_into_view(const QGraphicsItem* item) {
		kadi::ScrollArea* scroll = screen->_scroll_area();
		const QPointF in_list = scroll->content()->mapFromItem(item, QPointF(0, 0));
		scroll->set_v_value(in_list.y() - 60.0);
		flush();
	}
	static QPointF centre(const kadi::KitItem* item) { return item->mapToScene(item->rect().center()); }
	void tap(const kadi::KitItem* item) {
		bring_into_view(item);
		click(centre(item));
		step(16);
	}
	void key(int code) {
		for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
			QKeyEvent e(type, code, Qt::NoModifier);
			QApplication::sendEvent(scene.get(), &e);
		}
		step(16);
	}

	kadi::SettingsScreen* screen = nullptr;
	std::vector<kadi::Json> applied;
	int hidden = 0;
};

}  // namespace kadi_test
