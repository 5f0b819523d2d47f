#pragma once
// The ladder of drawing orders (z). A higher number draws over a lower one. Orders are relative to
// the parent's (graphics items stack among their siblings), except the history panel's, which is
// absolute: it is always parented to the screen root, even when opened over the results sheet, so
// that it never rides on the results' 3000. The results sheet, the settings screen, the
// leaderboard and the confirm sheet are children of their screen, whose own order is 0.
namespace kadi::layers {

// A hand card stands at its stack index (its place in the fan) ...
inline constexpr double HAND_RAISED = 500;   // ... plus this when raised (selected)
inline constexpr double HAND_HOVERED = 1000; // ... plus this while hovered: raised, hovered, index 20 = 1520
inline constexpr double PICKUP_COUNTDOWN = 100;  // on the table's overlay
inline constexpr double INPUT_GUARD = 1000;      // over the toolbar after a shout or a card tap
inline constexpr double PENALTY_BILL = 1700;
inline constexpr double FLIGHT = 1800;
inline constexpr double CHOOSER_SCRIM = 2199;
inline constexpr double CHOOSER = 2200;
inline constexpr double RESULTS_SHEET = 3000;
inline constexpr double SETTINGS_SCREEN = 3000;  // the account, clubs and friends sheets open inside it
inline constexpr double LEADERBOARD = 3000;
inline constexpr double HISTORY_PANEL = 3500;  // absolute
inline constexpr double CONFIRM_SHEET = 4000;
// The scene curtain is a top-level layer above every screen.
inline constexpr double SCENE_CURTAIN = 1000000;

}  // namespace kadi::layers
