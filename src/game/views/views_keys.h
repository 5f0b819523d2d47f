#pragma once
// Names the table views use: the string keys of their texts, the number patterns they fill, the
// haptic pattern of a sort, and the object names tools and tests find their parts by.
#include <string_view>

namespace kadi::views_keys {

// Status line.
inline constexpr std::string_view WINNER = "ui.winner";
inline constexpr std::string_view SCORES = "ui.scores";
inline constexpr std::string_view FINISHED_UNCALLED = "ui.finished_uncalled";
inline constexpr std::string_view YOUR_TURN = "ui.your_turn";
inline constexpr std::string_view PENALTY = "ui.penalty";
inline constexpr std::string_view JACK_PENDING = "ui.jack_pending";
// The badge of a card that arrived without a named sender.
inline constexpr std::string_view FRESH_MARK = "ui.fresh_mark";

// Number patterns (filled through format_text, never shown as keys).
inline constexpr std::string_view PLUS_COUNT = "+%d";
inline constexpr std::string_view COUNT = "%d";
// The scores list of the status line: the numbers between brackets, a comma and a blank apart.
inline constexpr std::string_view LIST_OPEN = "[";
inline constexpr std::string_view LIST_CLOSE = "]";
inline constexpr std::string_view LIST_SEPARATOR = ", ";
// Parts of the status line are joined by three blanks.
inline constexpr std::string_view STATUS_SEPARATOR = "   ";
// A ten's rank on the demand mark.
inline constexpr std::string_view TEN = "10";

// Haptic pattern of a sort of the hand.
inline constexpr std::string_view HAPTIC_RIFFLE = "riffle";

// Object names.
inline constexpr std::string_view OPPONENTS_ROW = "OpponentsRow";
inline constexpr std::string_view STATUS_LINE = "StatusLine";
inline constexpr std::string_view SCORE_CHIP = "ScoreChip";
inline constexpr std::string_view PILE_ROW = "PileRow";
inline constexpr std::string_view DRAW_STACK = "DrawStack";
// Followed by the depth of the back (2, 1).
inline constexpr std::string_view DECK_BACK = "DeckBack";
inline constexpr std::string_view DRAW_CARD = "DrawCard";
inline constexpr std::string_view DECK_TOUCH_SURFACE = "DeckTouchSurface";
inline constexpr std::string_view PILE_SPACER = "PileSpacer";
inline constexpr std::string_view DISCARD_SLOT = "DiscardSlot";
inline constexpr std::string_view DEMAND_MARK = "DemandMark";
inline constexpr std::string_view HAND_ZONE = "HandZone";
inline constexpr std::string_view HAND_ROW = "HandRow";
inline constexpr std::string_view HAND_FAN = "HandFan";
inline constexpr std::string_view CHAIN_LINK = "ChainLink";
inline constexpr std::string_view ACTION_ROW = "ActionRow";

}  // namespace kadi::views_keys
