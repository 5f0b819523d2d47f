#include "fx/haptics.h"

#include <algorithm>
#include <cmath>

#include "meta/settings.h"
#include "platform/clock.h"

namespace kadi {

namespace {

// The handheld vibration call takes (duration ms, strength 0..1 or -1). Desktop and headless
// builds have no vibrator, so there the pulse ends here.
class DeviceVibrator final : public HapticSink {
public:
	void vibrate(int /*duration_ms*/, double /*amplitude*/) override {}
};

constexpr std::int64_t NO_PULSE_YET_MS = -100000;
constexpr double MS_PER_SECOND = 1000.0;
// Amplitudes are compared with a little slack so that "0.1 higher" means 0.1 in the table's terms,
// not in binary rounding.
constexpr double AMPLITUDE_SLACK = 1e-9;

// thud: 16 ms at 0.4 for a weight of 0, growing to 60 ms at 0.85 for a weight of 1.
constexpr double THUD_BASE_MS = 16.0;
constexpr double THUD_EXTRA_MS = 44.0;
constexpr double THUD_BASE_AMPLITUDE = 0.4;
constexpr double THUD_EXTRA_AMPLITUDE = 0.45;

DeviceVibrator g_device;
HapticSink* g_sink = nullptr;
std::int64_t g_last_ms = NO_PULSE_YET_MS;
double g_last_amplitude = 0.0;
std::uint64_t g_generation = 0;

void emit_pulse(int duration_ms, double amplitude) {
	if (!SettingsStore::haptics()) {
		return;
	}
	const std::int64_t now = monotonic_ms();
	const bool within_gap = now - g_last_ms < Haptics::MIN_GAP_MS;
	const bool clearly_stronger = amplitude - g_last_amplitude > Haptics::STRONGER_BY + AMPLITUDE_SLACK;
	if (within_gap && !clearly_stronger) {
		return;  // merged into the last pulse; nothing changes
	}
	g_last_ms = now;
	g_last_amplitude = amplitude;
	(g_sink != nullptr ? *g_sink : static_cast<HapticSink&>(g_device)).vibrate(duration_ms, amplitude);
}

void schedule_pulse(double delay_s, int duration_ms, double amplitude) {
	const std::uint64_t generation = g_generation;
	const auto delay_ms = static_cast<std::int64_t>(std::llround(delay_s * MS_PER_SECOND));
	// Without a main loop no timer runs and the pulse is simply dropped.
	call_later(delay_ms, [duration_ms, amplitude, generation] {
		if (generation == g_generation) {
			emit_pulse(duration_ms, amplitude);
		}
	});
}

}  // namespace

std::span<const HapticPulse> Haptics::pattern(std::string_view name) {
	for (const HapticPattern& p : PATTERNS) {
		if (p.name == name) {
			return p.list();
		}
	}
	return {};
}

void Haptics::play(std::string_view name) {
	if (!SettingsStore::haptics()) {
		return;
	}
	for (const HapticPulse& p : pattern(name)) {
		if (p.delay_s <= 0.0) {
			emit_pulse(p.duration_ms, p.amplitude);
		} else {
			schedule_pulse(p.delay_s, p.duration_ms, p.amplitude);
		}
	}
}

void Haptics::thud(double weight) {
	// A weight that is not a number counts as the lightest.
	const double w = std::isnan(weight) ? 0.0 : std::clamp(weight, 0.0, 1.0);
	const int duration = static_cast<int>(std::floor(THUD_BASE_MS + THUD_EXTRA_MS * w));
	emit_pulse(duration, THUD_BASE_AMPLITUDE + THUD_EXTRA_AMPLITUDE * w);
}

void Haptics::pulse(int duration_ms, double amplitude) {
	emit_pulse(duration_ms, amplitude);
}

void Haptics::reset() {
	g_last_ms = NO_PULSE_YET_MS;
	g_last_amplitude = 0.0;
	++g_generation;
}

void Haptics::set_sink(HapticSink* sink) {
	g_sink = sink;
}

}  // namespace kadi
