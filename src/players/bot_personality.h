#pragma once
// Bot personalities and the fixed cast of local bot personas. The four personalities share one
// scorer and differ in how they treat penalties, Jacks, blocks and chance; each persona has a
// display name (a string key of the string tables), a personality, an account name and a colour.
#include <array>
#include <cstdint>
#include <string_view>

namespace kadi {

enum class Personality : std::uint8_t { CALM, ADVERSARIAL, FRIENDLY, CHAOTIC, PERSONALITY_NB };

inline constexpr std::size_t PERSONALITY_COUNT = static_cast<std::size_t>(Personality::PERSONALITY_NB);

// "calm", "adversarial", "friendly", "chaotic"; "calm" for any value outside the four.
std::string_view personality_name_of(Personality style);

// Chance of a false Kadi call when the cadence allows one, by personality.
inline constexpr std::array<double, PERSONALITY_COUNT> BLUFF_RATE = {0.0, 0.2, 0.0, 0.35};
double bluff_rate_of(Personality style);

// A seat of a local table: the persona's string key and its personality.
struct CastRow {
	std::string_view key;
	Personality style;
	bool operator==(const CastRow&) const = default;
};

// One local bot persona.
struct PersonaRow {
	std::string_view key;
	Personality style;
	std::string_view username;  // lower-case letters and at most one '_', 6 to 15 characters
	std::string_view color;
};

}  // namespace kadi
