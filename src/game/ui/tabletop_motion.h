#pragma once
// The shared feel of buttons and sheets: a control that swells and straightens a little under the
// pointer and sinks when pressed; a control that arrives by fading and growing into place; a sheet
// that rises into view and drops away; and a light haptic tap. Static operations that attach
// animations to controls others build; the only state lives on those controls (their running pose
// and a sheet's closing mark). Every motion is skipped when the animation speed is 0 or below.
#include <functional>

#include <QPointF>

#include "game/ui/kit_item.h"

namespace kadi {

class Panel;

class TabletopMotion {
public:
	static constexpr double HOVER_SCALE = 1.025;
	static constexpr double PRESS_SCALE = 0.965;
	static constexpr double POSE_SECONDS = 0.13;
	static constexpr double ARRIVE_FADE_SECONDS = 0.22;
	static constexpr double ARRIVE_GROW_SECONDS = 0.28;
	static constexpr double ARRIVE_FROM_SCALE = 0.96;
	static constexpr double SHEET_IN_FADE_SECONDS = 0.18;
	static constexpr double SHEET_IN_SCALE_SECONDS = 0.24;
	static constexpr double SHEET_OUT_SECONDS = 0.14;
	// A panel whose bottom lies this close to its sheet's bottom is a bottom sheet.
	static constexpr double GROUNDED_SLACK = 6.0;

	static void pressable(KitItem* control, double rest_angle = 0.0);
	static void arrive(KitItem* control, double delay = 0.0);
	static void sheet_in(KitItem* root);
	// Plays the exit and then calls done (once per exit; a second call while closing is ignored).
	static void sheet_out(KitItem* root, std::function<void()> done);
	static void tick();

	// The panel a sheet's motion scales: root itself when it is a Panel, else its first Panel
	// descendant (depth first, child order); none when there is none.
	static Panel* find_panel(KitItem* root);
	static bool is_grounded(const KitItem* root, const KitItem* panel);
	static bool is_closing(const KitItem* root);
	static double rest_angle_of(const KitItem* control);
};

}  // namespace kadi
