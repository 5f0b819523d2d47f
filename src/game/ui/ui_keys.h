#pragma once
// Names the UI kit and the table widgets use: string keys of shown texts, haptic pattern names,
// object names that tools and tests look items up by, and the drag payload's key.
#include <array>
#include <string_view>

namespace kadi::ui_keys {

// The tag of the kit's diagnostic lines.
inline constexpr std::string_view LOG_TAG = "ui";

// Shown texts.
inline constexpr std::string_view KADI_CALLED = "ui.kadi_called";
inline constexpr std::string_view ATE_FROM = "ui.ate_from";
inline constexpr std::string_view RESULTS_ELIMINATED = "ui.results_eliminated";
inline constexpr std::string_view RESULTS_OF_LINE = "ui.results_of_line";
inline constexpr std::string_view DIRECTION_CLOCKWISE = "ui.direction_clockwise";
inline constexpr std::string_view DIRECTION_ANTICLOCKWISE = "ui.direction_anticlockwise";
inline constexpr std::string_view BROWSE_HAND = "ui.browse_hand";
inline constexpr std::string_view BROWSE_LEFT = "ui.browse_left";
inline constexpr std::string_view BROWSE_RIGHT = "ui.browse_right";
inline constexpr std::string_view LEAVE_TITLE = "ui.leave_title";
inline constexpr std::string_view LEAVE_BODY = "ui.leave_body";
inline constexpr std::string_view LEAVE_BODY_ONLINE = "ui.leave_body_online";
inline constexpr std::string_view LEAVE_BODY_HOST = "ui.leave_body_host";
inline constexpr std::string_view LEAVE_CONFIRM = "ui.leave_confirm";
inline constexpr std::string_view LEAVE_STAY = "ui.leave_stay";
inline constexpr std::string_view TABLE_ENDED_TITLE = "net.table_ended_title";
inline constexpr std::string_view TABLE_ENDED_BODY = "net.table_ended_body";
inline constexpr std::string_view TABLE_ENDED_HOME = "net.table_ended_home";
// The play log and the round results.
inline constexpr std::string_view HISTORY_TITLE = "ui.history_title";
inline constexpr std::string_view HISTORY_EMPTY = "ui.history_empty";
inline constexpr std::string_view HISTORY_MORE = "ui.history_more";
inline constexpr std::string_view HISTORY_BLOCKED = "ui.history_blocked";
inline constexpr std::string_view HISTORY_PENALTY = "ui.history_penalty";
inline constexpr std::string_view HISTORY_DEMAND = "ui.history_demand";
inline constexpr std::string_view HISTORY_KADI = "ui.history_kadi";
inline constexpr std::string_view HISTORY_KADI_FALSE = "ui.history_kadi_false";
inline constexpr std::string_view HISTORY_KADI_LATE = "ui.history_kadi_late";
inline constexpr std::string_view CLOSE = "ui.close";
inline constexpr std::string_view ROUND_LOG = "ui.round_log";
inline constexpr std::string_view PLAY_AGAIN = "ui.play_again";
inline constexpr std::string_view HOME = "ui.home";
inline constexpr std::string_view RESULTS_OUT = "ui.results_out";
inline constexpr std::string_view RESULTS_TOTAL = "ui.results_total";
inline constexpr std::string_view SCORING_EXPLAINED = "ui.scoring_explained";
inline constexpr std::string_view KNOCKED_OUT = "ui.knocked_out";
inline constexpr std::string_view REMAIN = "ui.remain";

// Haptic patterns.
inline constexpr std::string_view HAPTIC_TAP = "tap";

// The drag payload of a hand card: {"kadi_card": code}.
inline constexpr std::string_view PAYLOAD_CARD = "kadi_card";

// Object names of layers.
inline constexpr std::string_view CARD_HIGHLIGHT = "CardHighlight";
inline constexpr std::string_view CARD_EDGE = "CardEdge";
inline constexpr std::string_view JOKER_FOIL = "JokerFoil";
inline constexpr std::string_view DIRECTION_WELL = "DirectionWell";
inline constexpr std::string_view HAND_BROWSER = "HandBrowser";

// Shipped art, relative to the data folder.
inline constexpr std::string_view ICON_DIR = "icons/";
inline constexpr std::string_view SUIT_ICON_DIR = "icons/suits/";
inline constexpr std::string_view MOOD_DIR = "icons/moods/";

// The font every text of the kit is set in, and the installed files it is loaded from by name, so
// the text looks the same on every machine whatever the font configuration would pick.
inline constexpr std::string_view FONT_FAMILY = "DejaVu Sans";
inline constexpr std::array<std::string_view, 2> FONT_FILES = {
	"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
	"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

}  // namespace kadi::ui_keys
