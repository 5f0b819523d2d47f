#pragma once
// Names of the player-service files and of the keys they hold.
#include <string_view>

namespace kadi {

// The tag of this subsystem's diagnostic lines.
inline constexpr std::string_view META_LOG_TAG = "meta";
inline constexpr std::string_view COULD_NOT_WRITE = "could not write ";
// "house rules: hands of N cards for S seats and the start card do not fit a deck of D; using
// the default deck and hand size"
inline constexpr std::string_view RULES_DO_NOT_DEAL_HANDS = "house rules: hands of ";
inline constexpr std::string_view RULES_DO_NOT_DEAL_SEATS = " cards for ";
inline constexpr std::string_view RULES_DO_NOT_DEAL_DECK = " seats and the start card do not fit a deck of ";
inline constexpr std::string_view RULES_DO_NOT_DEAL_FALLBACK = "; using the default deck and hand size";

namespace settings_keys {
inline constexpr std::string_view FILE_STEM = "settings";
inline constexpr std::string_view FILE_EXTENSION = ".json";

inline constexpr std::string_view RULES = "rules";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view TERMS = "terms";
inline constexpr std::string_view REVEAL_BOT_HANDS = "reveal_bot_hands";
// A bus's volume lives under VOLUME_PREFIX + the bus name in lower case.
inline constexpr std::string_view VOLUME_PREFIX = "volume_";
inline constexpr std::string_view VOLUME_SFX = "volume_sfx";
inline constexpr std::string_view VOLUME_MUSIC = "volume_music";
inline constexpr std::string_view VOLUME_AMBIENCE = "volume_ambience";
inline constexpr std::string_view HAPTICS = "haptics";
inline constexpr std::string_view RECORD_GAMES = "record_games";
inline constexpr std::string_view LOCALE = "locale";
inline constexpr std::string_view THINK = "think";
inline constexpr std::string_view ANIM = "anim";
inline constexpr std::string_view KADI_CALL_SECONDS = "kadi_call_seconds";
inline constexpr std::string_view KADI_BUTTON = "kadi_button";
inline constexpr std::string_view HAND_SORT = "hand_sort";
inline constexpr std::string_view PLAYABLE_FIRST = "playable_first";
inline constexpr std::string_view PLAYER_NAME = "player_name";

// Bus names of volume().
inline constexpr std::string_view BUS_SFX = "sfx";
inline constexpr std::string_view BUS_MUSIC = "music";
inline constexpr std::string_view BUS_AMBIENCE = "ambience";

// Values of the two-way choices.
inline constexpr std::string_view BUTTON_LEFT = "left";
inline constexpr std::string_view BUTTON_RIGHT = "right";
inline constexpr std::string_view SORT_AUTO = "auto";
inline constexpr std::string_view SORT_MANUAL = "manual";
inline constexpr std::string_view DEFAULT_LOCALE = "en";
}  // namespace settings_keys

namespace record_keys {
inline constexpr std::string_view FILE_STEM = "records";
inline constexpr std::string_view FILE_EXTENSION = ".json";

inline constexpr std::string_view BEST_STREAK = "best_streak";
inline constexpr std::string_view FORM = "form";
inline constexpr std::string_view KNOCKED_OUT = "knocked_out";
inline constexpr std::string_view KNOCKOUTS = "knockouts";
inline constexpr std::string_view MATCH_WINS = "match_wins";
inline constexpr std::string_view MATCHES = "matches";
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view ROUNDS = "rounds";
inline constexpr std::string_view STREAK = "streak";
inline constexpr std::string_view WIN_RATE = "win_rate";
inline constexpr std::string_view WINS = "wins";
}  // namespace record_keys

}  // namespace kadi
