#pragma once
// The bots' tunable scoring weights. Every bot of the process shares one table, read once from
// the shipped "players/bot_weights.json" at the first lookup: each of the 26 keys the file gives
// as a number overrides its default. A missing, unreadable, empty or malformed file, or one that is
// not an object, quietly leaves the defaults; a weight that is not a number keeps its default and
// is named on a "[bots]" line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json.h"

namespace kadi {

enum class Weight : std::uint8_t {
	CALL_TO_FINISH,
	FINISH,
	CATCH,
	CALL_KADI,
	BLOCK_PENALTY,
	FORWARD_PENALTY,
	MULTI_BONUS,
	CHAIN_BONUS,
	PLAY_BASE,
	ACCEPT_SKIP,
	DRAW,
	CALLER_PENALTY,
	CALLER_SHED,
	KNOCKOUT_SHED,
	DOUBLE_ACE_BONUS,
	KICKBACK,
	LEADER_GAP,
	REVENGE_FORWARD,
	PENALTY_TASTE,
	CLOSE_SUIT_LACK,
	ACE_LACK,
	PENALTY_LACK,
	JACK_LACK,
	DEMAND_SUIT_LACK,
	DEMAND_OWN_COPY,
	DEMAND_CARD_LACK,
	WEIGHT_NB,
};

inline constexpr std::size_t WEIGHT_COUNT = static_cast<std::size_t>(Weight::WEIGHT_NB);

struct WeightDefault {
	std::string_view key;
	double value;
};

// The keys and defaults, in the order of the Weight enumeration.
inline constexpr std::array<WeightDefault, WEIGHT_COUNT> DEFAULT_WEIGHTS = {{
	{"call_to_finish", 1200.0},
	{"finish", 1000.0},
	{"catch", 900.0},
	{"call_kadi", 800.0},
	{"block_penalty", 700.0},
	{"forward_penalty", 600.0},
	{"multi_bonus", 40.0},
	{"chain_bonus", 60.0},
	{"play_base", 100.0},
	{"accept_skip", 10.0},
	{"draw", 0.0},
	{"caller_penalty", 400.0},
	{"caller_shed", 1.5},
	{"knockout_shed", 20.0},
	{"double_ace_bonus", 25.0},
	{"kickback", 150.0},
	{"leader_gap", 10.0},
	{"revenge_forward", 150.0},
	{"penalty_taste", 90.0},
	{"close_suit_lack", 8.0},
	{"ace_lack", 25.0},
	{"penalty_lack", 12.0},
	{"jack_lack", 4.0},
	{"demand_suit_lack", 40.0},
	{"demand_own_copy", 20.0},
	{"demand_card_lack", 30.0},
}};

class BotWeights {
public:
	static constexpr std::string_view FILE = "players/bot_weights.json";
	static constexpr std::string_view LOG_TAG = "bots";

	// The value in force: the file's, else the default.
	static double get(Weight weight);
	// By key: the file's value, else the default, else 0.0 for a key that is no weight.
	static double get(std::string_view key);
	// All 26 keys with the values in force, in the defaults' order.
	static Json current();

	// Forgets the table so the next lookup reads the file again (tests point the data folder
	// elsewhere first).
	static void reload();
};

}  // namespace kadi
