#pragma once
// Names the table's card input and its choosers use: the string keys they show, the haptic
// patterns they play, the chooser's modes, the object names tools and tests look items up by, and
// the keys of a plain choice.
#include <string_view>

namespace kadi::input_keys {

// Shown texts.
inline constexpr std::string_view CHAIN_CHOOSE = "ui.chain_choose";
inline constexpr std::string_view ROUTE_PAGE = "ui.route_page";
inline constexpr std::string_view ROUTE_PICK_AFTER = "ui.route_pick_after";
inline constexpr std::string_view CLEAR_SELECTION = "ui.clear_selection";
inline constexpr std::string_view CHOOSE_SUIT = "ui.choose_suit";
inline constexpr std::string_view CHOOSE_RANK = "ui.choose_rank";
inline constexpr std::string_view CHOOSE_CARD_SUIT = "ui.choose_card_suit";
inline constexpr std::string_view CANCEL = "ui.cancel";

// The pager's arrows, the ten as a rank button shows it and the joiner of a described play.
inline constexpr std::string_view PAGE_PREVIOUS = "\u2039";
inline constexpr std::string_view PAGE_NEXT = "\u203a";
inline constexpr std::string_view TEN_SHOWN = "10";
inline constexpr std::string_view CARD_JOINER = " + ";

// Haptic patterns.
inline constexpr std::string_view HAPTIC_PICK = "pick";
inline constexpr std::string_view HAPTIC_HOLD = "hold";
inline constexpr std::string_view HAPTIC_NOPE = "nope";

// What the chooser shows: nothing, the routes of a pick, an Ace's demand, or the play log (the
// history panel holds the chooser's place while it is open).
inline constexpr std::string_view MODE_NONE = "";
inline constexpr std::string_view MODE_CHAIN = "chain";
inline constexpr std::string_view MODE_DEMAND = "demand";
inline constexpr std::string_view MODE_HISTORY = "history";

// Object names.
inline constexpr std::string_view CHOOSER = "Chooser";
inline constexpr std::string_view CHOOSER_SCRIM = "ChooserScrim";
inline constexpr std::string_view ROUTE_SCROLL = "RouteScroll";
inline constexpr std::string_view CARD_ROUTE = "CardRoute";
inline constexpr std::string_view PUT_BACK = "PutBack";

// A plain choice of the demand choosers: {"text" or "suit", "value"}.
inline constexpr std::string_view CHOICE_TEXT = "text";
inline constexpr std::string_view CHOICE_SUIT = "suit";
inline constexpr std::string_view CHOICE_VALUE = "value";

}  // namespace kadi::input_keys
