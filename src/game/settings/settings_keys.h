/*
 * Plain constants with no functions or types: text keys that the screen looks up through Strings,
 * the panel's two colours, and the words that pick an online sheet. Many keys do double duty,
 * because the screen uses a card's title key as the card's object name as well and builds the
 * description's key from it. Changing such a literal therefore moves the title, the object name
 * and the description lookup together.
 */
#pragma once
// The settings screen's string keys, colours and log lines.
#include <string_view>

#include <QColor>

namespace kadi::settings_screen_keys {

inline constexpr std::string_view LOG_TAG = "settings";

// Fill and rim of the panel that holds the title, the chips, the list and the buttons.
inline const QColor COL_PANEL{0x16, 0x16, 0x1f};
inline const QColor COL_PANEL_EDGE{0x3a, 0x3a, 0x52};

inline constexpr std::string_view TITLE = "ui.settings";
inline constexpr std::string_view APPLY = "ui.settings_apply";
inline constexpr std::string_view CANCEL = "ui.settings_cancel";
// Joined to a card's title key: "ui.settings_jokers" finds its description under
// "ui.settings_jokers_desc", so a new card needs a text for both.
inline constexpr std::string_view DESC_SUFFIX = "_desc";

// The more row: the kinds handed to the sheet maker and their buttons' keys.
inline constexpr std::string_view MORE_ACCOUNT = "account";
// A kind is also its button's object name, and _open_sheet compares against these same constants;
// a kind that matches none opens nothing.
inline constexpr std::string_view MORE_CLUBS = "clubs";
inline constexpr std::string_view MORE_FRIENDS = "friends";
inline constexpr std::string_view ACCOUNT_TITLE = "account.title";
inline constexpr std::string_view CLUBS_TITLE = "club.title";
inline constexpr std::string_view FRIENDS_TITLE = "friends.title";

// Section headings get a chip at the top of the screen that carries the same text.
inline constexpr std::string_view SECTION_RULES = "ui.settings_rules";
inline constexpr std::string_view SECTION_TABLE = "ui.settings_table";
inline constexpr std::string_view SECTION_FEEL = "ui.settings_feel";

// Group headings split up the rules section and get no chip.
inline constexpr std::string_view GROUP_DECK = "ui.settings_group_deck";
inline constexpr std::string_view GROUP_PENALTIES = "ui.settings_group_penalties";
inline constexpr std::string_view GROUP_SPECIALS = "ui.settings_group_specials";
inline constexpr std::string_view GROUP_KADI = "ui.settings_group_kadi";
inline constexpr std::string_view GROUP_MATCH = "ui.settings_group_match";

// Titles of the rule cards. The field a card edits comes from rule_keys, so a text key can change
// without touching the rules' own names.
inline constexpr std::string_view DECK_COUNT = "ui.settings_deck_count";
inline constexpr std::string_view JOKERS = "ui.settings_jokers";
inline constexpr std::string_view HAND_SIZE = "ui.settings_hand_size";
inline constexpr std::string_view RESHUFFLE = "ui.settings_reshuffle";
inline constexpr std::string_view PENALTY_TWO = "ui.settings_penalty_two";
inline constexpr std::string_view PENALTY_THREE = "ui.settings_penalty_three";
inline constexpr std::string_view PENALTY_JOKER = "ui.settings_penalty_joker";
inline constexpr std::string_view STACKABLE = "ui.settings_stackable";
inline constexpr std::string_view ACE_BLOCKS = "ui.settings_ace_blocks";
inline constexpr std::string_view HEADS_UP_EXTRA = "ui.settings_heads_up_extra";
inline constexpr std::string_view JK_CHAINABLE = "ui.settings_jk_chainable";
inline constexpr std::string_view MULTI_PLAY = "ui.settings_multi_play";
inline constexpr std::string_view CARDLESS_PLAY = "ui.settings_cardless_play";
inline constexpr std::string_view PICK_AND_PLAY = "ui.settings_pick_and_play";
inline constexpr std::string_view SPECIAL_FINISH = "ui.settings_special_finish";
inline constexpr std::string_view AUTO_KADI = "ui.settings_auto_kadi";
inline constexpr std::string_view CATCH_FINE = "ui.settings_catch_fine";
inline constexpr std::string_view THRESHOLD = "ui.settings_threshold";
inline constexpr std::string_view KNOCKOUT = "ui.settings_knockout";

// Titles of the table cards, whose values go into the preferences under settings_keys names.
inline constexpr std::string_view PLAYERS = "ui.settings_players";
inline constexpr std::string_view LANGUAGE = "ui.settings_language";
inline constexpr std::string_view TERMS = "ui.settings_terms";
inline constexpr std::string_view KADI_BUTTON = "ui.settings_kadi_button";
inline constexpr std::string_view PLAYABLE_FIRST = "ui.settings_playable_first";
inline constexpr std::string_view THINK = "ui.settings_think";
inline constexpr std::string_view ANIM = "ui.settings_anim";
inline constexpr std::string_view KADI_TIME = "ui.settings_kadi_time";
inline constexpr std::string_view REVEAL_BOTS = "ui.settings_reveal_bots";
inline constexpr std::string_view RECORD_GAMES = "ui.settings_record_games";
// Filled with the volume's setting key.
inline constexpr std::string_view VOLUME_TITLE = "ui.settings_%s";
inline constexpr std::string_view HAPTICS = "ui.settings_haptics";

// Texts used inside controls and example rows, not as card titles, so no description is looked up
// for them.
inline constexpr std::string_view TERMS_DEFAULT = "ui.terms_default";
inline constexpr std::string_view KADI_POS_LEFT = "ui.kadi_pos_left_short";
inline constexpr std::string_view KADI_POS_RIGHT = "ui.kadi_pos_right_short";
// Takes the number as text already shortened, such as "0.25".
inline constexpr std::string_view VALUE_SECONDS = "ui.value_seconds";
inline constexpr std::string_view KADI_TIME_NONE = "ui.kadi_time_none";
inline constexpr std::string_view CALL_KADI = "ui.call_kadi";
inline constexpr std::string_view CALLOUT_CAUGHT = "ui.callout_caught";

}  // namespace kadi::settings_screen_keys
