#pragma once
// Haptic patterns: the moments of play felt as short vibrations of a handheld device.
//
// Each moment has a named pattern of one to four pulses (delay from the pattern's start, length,
// strength). A burst of near-simultaneous pulses (five cards landing at once) is felt as one tap:
// a pulse within MIN_GAP_MS of the last one let through is dropped unless it is clearly stronger
// (more than 0.1 above it). Later pulses of a pattern wait on one-shot timers of the platform
// clock; reset() makes every waiting pulse inert. The player's "haptics" setting is read on every
// pulse, so switching it off also silences pulses already waiting.
//
// All state is process-wide and touched only from the main loop.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kadi {

namespace haptic_patterns {
inline constexpr std::string_view TAP = "tap";
inline constexpr std::string_view PICK = "pick";
inline constexpr std::string_view HOLD = "hold";
inline constexpr std::string_view NOPE = "nope";
inline constexpr std::string_view RIFFLE = "riffle";
inline constexpr std::string_view DEAL = "deal";
inline constexpr std::string_view DRAW = "draw";
inline constexpr std::string_view EAT = "eat";
inline constexpr std::string_view LAND = "land";
inline constexpr std::string_view CHAIN = "chain";
inline constexpr std::string_view YOUR_TURN = "your_turn";
inline constexpr std::string_view STACKED = "stacked";
inline constexpr std::string_view SKIPPED = "skipped";
inline constexpr std::string_view BLOCKED = "blocked";
inline constexpr std::string_view ARM = "arm";
inline constexpr std::string_view SHOUT = "shout";
inline constexpr std::string_view BLUFF = "bluff";
inline constexpr std::string_view COUNTDOWN = "countdown";
inline constexpr std::string_view CALLED = "called";
inline constexpr std::string_view CAUGHT = "caught";
inline constexpr std::string_view WIN = "win";
inline constexpr std::string_view ROUND_OVER = "round_over";
}  // namespace haptic_patterns

struct HapticPulse {
	double delay_s = 0.0;  // from the start of the pattern
	int duration_ms = 0;
	double amplitude = 0.0;  // 0 to 1
};

inline constexpr std::size_t MAX_PATTERN_PULSES = 4;

struct HapticPattern {
	std::string_view name;
	std::array<HapticPulse, MAX_PATTERN_PULSES> pulses{};
	std::size_t count = 0;

	constexpr std::span<const HapticPulse> list() const { return {pulses.data(), count}; }
};

// Where pulses that get through go. The device's vibrator by default; tests record them.
class HapticSink {
public:
	virtual ~HapticSink() = default;
	// amplitude is 0 to 1, or -1 for the device's default strength.
	virtual void vibrate(int duration_ms, double amplitude) = 0;
};

class Haptics {
public:
	// Pulses closer than this to the last one let through merge into it.
	static constexpr std::int64_t MIN_GAP_MS = 45;
	// How much stronger than the last pulse a pulse within the gap must be to get through.
	static constexpr double STRONGER_BY = 0.1;
	static constexpr double DEFAULT_AMPLITUDE = -1.0;

	// Within every pattern the pulses lie at least 0.05 s apart, more than the merging gap, so a
	// pattern never swallows its own pulses.
	static constexpr std::array<HapticPattern, 22> PATTERNS = {{
		{haptic_patterns::TAP, {{{0.0, 10, 0.28}}}, 1},
		{haptic_patterns::PICK, {{{0.0, 12, 0.34}}}, 1},
		{haptic_patterns::HOLD, {{{0.0, 18, 0.42}}}, 1},
		{haptic_patterns::NOPE, {{{0.0, 7, 0.18}, {0.07, 7, 0.18}}}, 2},
		{haptic_patterns::RIFFLE, {{{0.0, 6, 0.2}, {0.05, 6, 0.2}, {0.1, 6, 0.2}, {0.15, 8, 0.24}}}, 4},
		{haptic_patterns::DEAL, {{{0.0, 8, 0.2}}}, 1},
		{haptic_patterns::DRAW, {{{0.0, 10, 0.28}}}, 1},
		{haptic_patterns::EAT, {{{0.0, 18, 0.5}}}, 1},
		{haptic_patterns::LAND, {{{0.0, 12, 0.36}}}, 1},
		{haptic_patterns::CHAIN, {{{0.0, 15, 0.48}}}, 1},
		{haptic_patterns::YOUR_TURN, {{{0.0, 25, 0.42}, {0.09, 25, 0.42}}}, 2},
		{haptic_patterns::STACKED, {{{0.0, 25, 0.58}}}, 1},
		{haptic_patterns::SKIPPED, {{{0.0, 14, 0.36}, {0.08, 14, 0.36}}}, 2},
		{haptic_patterns::BLOCKED, {{{0.0, 35, 0.58}}}, 1},
		{haptic_patterns::ARM, {{{0.0, 8, 0.22}}}, 1},
		{haptic_patterns::SHOUT, {{{0.0, 12, 0.3}}}, 1},
		{haptic_patterns::BLUFF, {{{0.0, 16, 0.55}, {0.1, 10, 0.25}}}, 2},
		{haptic_patterns::COUNTDOWN, {{{0.0, 14, 0.4}}}, 1},
		{haptic_patterns::CALLED, {{{0.0, 40, 0.58}}}, 1},
		{haptic_patterns::CAUGHT, {{{0.0, 70, 0.7}}}, 1},
		{haptic_patterns::WIN, {{{0.0, 30, 0.6}, {0.12, 30, 0.6}, {0.26, 90, 0.8}}}, 3},
		{haptic_patterns::ROUND_OVER, {{{0.0, 40, 0.4}}}, 1},
	}};

	// The pulses of a named pattern; empty for an unknown name.
	static std::span<const HapticPulse> pattern(std::string_view name);

	// Plays a named pattern; an unknown name does nothing.
	static void play(std::string_view pattern);
	// One pulse that grows with weight (0 to 1): 16 ms at 0.4 up to 60 ms at 0.85.
	static void thud(double weight);
	// One immediate pulse.
	static void pulse(int duration_ms, double amplitude = DEFAULT_AMPLITUDE);
	// Forgets the last pulse and makes every waiting pulse inert.
	static void reset();

	// Sends pulses to sink instead of the device (not owned; it must outlive its use). nullptr
	// returns to the device.
	static void set_sink(HapticSink* sink);
};

}  // namespace kadi
