#pragma once
// The settings screen over an opener other than the table (the home screen): a child covering
// the opener's whole area, made once and kept; each opening sizes it to the opener again.
#include <functional>

#include "game/settings/settings_screen.h"

namespace kadi {

struct SettingsOverlay {
	SettingsScreen* screen = nullptr;
	// Opens with the given rules and a copy of the settings.
	std::function<void(const HouseRules& rules, const Json& settings)> open;
};

// applied receives the whole edited settings on Apply (nothing on Cancel, Escape or back).
SettingsOverlay make_settings_overlay(KitItem& opener, std::function<void(const Json& settings)> applied);

}  // namespace kadi
