#pragma once
// Names used by the bots: personality names, roster rows, the decision report, the tracker's
// snapshot and the scoring weights. One constant each; code never types these as literals.
#include <string_view>

namespace kadi {

namespace personality_names {
inline constexpr std::string_view CALM = "calm";
inline constexpr std::string_view ADVERSARIAL = "adversarial";
inline constexpr std::string_view FRIENDLY = "friendly";
inline constexpr std::string_view CHAOTIC = "chaotic";
}  // namespace personality_names

// A bot roster row, as the local cast and the backend's bot list give it.
namespace roster_keys {
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view USERNAME = "username";
inline constexpr std::string_view PERSONALITY = "personality";
inline constexpr std::string_view COLOR = "color";
inline constexpr std::string_view TAGLINE = "tagline";
inline constexpr std::string_view CHAOS_NOISE = "chaos_noise";
inline constexpr std::string_view WILD_RATE = "wild_rate";
}  // namespace roster_keys

// The decision report that explain returns.
namespace report_keys {
inline constexpr std::string_view CHOSEN = "chosen";
inline constexpr std::string_view SCORES = "scores";
inline constexpr std::string_view ACTION = "action";
inline constexpr std::string_view SCORE = "score";
inline constexpr std::string_view BELIEFS = "beliefs";
inline constexpr std::string_view BLUFF = "bluff";
}  // namespace report_keys

// The card tracker's snapshot.
namespace snapshot_keys {
inline constexpr std::string_view ACE_LACK = "ace_lack";
inline constexpr std::string_view ACE_SHOWN = "ace_shown";
inline constexpr std::string_view CARD_LACK = "card_lack";
inline constexpr std::string_view EXACT_UNSEEN = "exact_unseen";
inline constexpr std::string_view JACK_LACK = "jack_lack";
inline constexpr std::string_view PENALTY_LACK = "penalty_lack";
inline constexpr std::string_view SUIT_LACK = "suit_lack";
inline constexpr std::string_view UNSEEN_ACES = "unseen_aces";
inline constexpr std::string_view UNSEEN_TOTAL = "unseen_total";
}  // namespace snapshot_keys

}  // namespace kadi
