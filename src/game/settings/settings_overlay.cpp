/*
 * Makes a settings screen as a child of the opener and returns it with a function that sizes and
 * opens it; Apply reaches the opener through its callback.
 */
#include "game/settings/settings_overlay.h"

#include <utility>

#include <QPointer>

namespace kadi {

SettingsOverlay make_settings_overlay(KitItem& opener, std::function<void(const Json& settings)> applied) {
	auto* screen = new SettingsScreen(&opener);
	QObject::connect(screen, &SettingsScreen::applied, screen, [applied = std::move(applied)](const Json& settings) {
		if (applied) {
			applied(settings);
		}
	});
	QPointer<SettingsScreen> weak(screen);
	QPointer<KitItem> owner(&opener);
	SettingsOverlay out;
	out.screen = screen;
	// The weak pointers let this function outlive both items.
	out.open = [weak, owner](const HouseRules& rules, const Json& settings) {
		if (!weak || !owner) {
			return;
		}
		weak->setPos(0, 0);
		weak->set_size(owner->size());
		weak->open(rules, Json(settings));
	};
	return out;
}

}  // namespace kadi
