#pragma once
// The one table of durations and ratios behind every animation of the table: the director's card
// flights and cues, and the table screen's own hand, heap and arrival motions.
//
// Durations are seconds at animation speed 1; callers multiply them by the speed at each use. A
// "ratio" is a share of another duration and `winning_flight_scale` a factor: neither is scaled.
// `particle_cleanup_delay` is real time and not scaled either.
//
// The values the game plays with come from the shipped file "fx/animation_timing.json", an object
// of field name -> number. A field the file leaves out keeps its default below; a value that is
// not a finite number of at least 0 is refused for the default, and the whole refusal is said in
// one "[fx]" line. The ping interval has a floor, since the ping repeats for as long as a penalty
// waits: an interval of 0 would loop without end.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace kadi {

// Every field once: X(name, default). Grouped as flights, hand, heap, penalty pickup, middle
// penalty cue and other cues.
#define KADI_ANIMATION_TIMING_FIELDS(X) \
	X(deal_flight, 0.3)                 \
	X(deal_stagger, 0.04)               \
	X(play_flight, 0.36)                \
	X(draw_flight, 0.4)                 \
	X(draw_stagger, 0.08)               \
	X(chain_stagger, 0.11)              \
	X(chain_ripple_pop, 0.28)           \
	X(chain_ripple_fade, 0.16)          \
	X(winning_flight_scale, 1.5)        \
	X(flight_fade_in_ratio, 0.3)        \
	X(landing_squash_ratio, 0.14)       \
	X(absorb_start_ratio, 0.74)         \
	X(absorb_duration_ratio, 0.26)      \
	X(flip_ratio, 0.34)                 \
	X(hand_reflow, 0.22)                \
	X(turn_wave_stagger, 0.025)         \
	X(arrival_settle, 0.14)             \
	X(heap_step, 0.24)                  \
	X(penalty_draw_two, 0.4)            \
	X(penalty_draw_three, 0.45)         \
	X(penalty_draw_joker, 0.46)         \
	X(penalty_draw_stagger, 0.11)       \
	X(penalty_cue_pop, 0.18)            \
	X(penalty_cue_fade_in, 0.12)        \
	X(penalty_cue_hold, 0.22)           \
	X(penalty_cue_travel, 0.24)         \
	X(penalty_pending_hold, 0.08)       \
	X(penalty_badge_pop, 0.32)          \
	X(penalty_badge_fade_in, 0.22)      \
	X(penalty_badge_fade_out, 0.3)      \
	X(penalty_ping_interval, 2.4)       \
	X(penalty_ping_flight, 0.5)         \
	X(demand_pop, 0.4)                  \
	X(demand_fade_in_ratio, 0.6)        \
	X(callout_hold, 0.65)               \
	X(callout_fade, 0.22)               \
	X(callout_pop_ratio, 0.35)          \
	X(callout_fade_in_ratio, 0.25)      \
	X(flash_in, 0.12)                   \
	X(flash_out, 0.3)                   \
	X(red_flash_in, 0.13)               \
	X(red_flash_out, 0.55)              \
	X(sticker_pop, 0.3)                 \
	X(sticker_fade_in, 0.2)             \
	X(sticker_hold, 1.1)                \
	X(sticker_fade_out, 0.28)           \
	X(shake_step, 0.032)                \
	X(shake_reset, 0.08)                \
	X(particle_cleanup_delay, 0.2)

struct AnimationTiming {
#define KADI_TIMING_FIELD(name, value) double name = value;
	KADI_ANIMATION_TIMING_FIELDS(KADI_TIMING_FIELD)
#undef KADI_TIMING_FIELD

	static constexpr int FIELD_COUNT = 49;
	// The shortest ping interval a file may set (seconds at speed 1).
	static constexpr double MIN_PING_INTERVAL = 0.25;
	// The shipped file, relative to the data folder.
	static constexpr std::string_view FILE = "fx/animation_timing.json";
	static constexpr std::string_view LOG_TAG = "fx";

	// The field names in table order.
	static const std::vector<std::string_view>& field_names();
	// A field by name; nullptr for a name the table does not have.
	double* field(std::string_view name);
	const double* field(std::string_view name) const;

	bool operator==(const AnimationTiming&) const = default;
};

// The outcome of reading a table: the table, and what of the source was not taken as it stood.
struct TimingRead {
	AnimationTiming timing;
	bool not_an_object = false;         // every entry kept its default
	std::vector<std::string> refused;   // entries that kept their defaults
	std::vector<std::string> floored;   // entries raised to their floor
	bool is_clean() const { return !not_an_object && refused.empty() && floored.empty(); }
	// One line saying what was not taken; "" when clean.
	std::string complaint() const;
};

// The defaults overlaid with the entries of an object; never throws.
TimingRead timing_from_json(const Json& document);
// A timing file; a missing, unreadable or unparsable file, or one that is not an object, gives
// the defaults. Logs one line when anything was refused.
AnimationTiming load_animation_timing(const std::filesystem::path& path);
// The shipped table, read once per process (later calls answer the same table).
const AnimationTiming& shipped_animation_timing();

}  // namespace kadi
