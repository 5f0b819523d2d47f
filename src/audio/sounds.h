#pragma once
// Sound effects for engine events, and the audio buses whose volumes the player sets.
//
// A Sounds object lives in the table screen's UI tree and owns eight voices on the SFX bus. Each
// sample plays on the next voice in turn, so a quick run of events overlaps instead of cutting
// itself off at once. Samples are shipped files found once per process and cached (a missing one
// as missing). Buses are process-wide: Master, then Music, SFX and Ambience, each routed into
// Master; a sound's loudness is the product of its bus's gain and Master's.
//
// Where the machine has no audio output (CI, headless servers) the object has no voices: every
// play is a no-op, and one "[audio]" line says so once per process. Nothing here blocks; Qt loads
// and plays the samples in the background.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "audio/audio_keys.h"
#include "engine/events.h"
#include "platform/json.h"

namespace kadi {

// Where a Sounds object's voices sound. The default output drives Qt Multimedia on the default
// audio device; tests put a recorder in its place.
class SoundOutput {
public:
	virtual ~SoundOutput() = default;
	// Cuts off whatever the voice is sounding and starts the sample file on it.
	virtual void start(int voice, const std::filesystem::path& file) = 0;
	// The gain every voice plays at from now on (0 silences them); sounding voices follow it.
	virtual void set_gain(double gain) = 0;
};

// One bus as it stands.
struct AudioBus {
	std::string name;
	double volume_db = 0.0;
	bool muted = false;
	std::string send;  // the bus it is routed into; "" for Master
};

class Sounds : public QObject {
	Q_OBJECT

public:
	static constexpr int VOICES = 8;
	// The quietest a bus goes before it is muted: -80 dB.
	static constexpr double MIN_LINEAR = 0.0001;
	static constexpr double MIN_DB = -80.0;

	// From engine event type to sample key; other event types play nothing.
	static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> SAMPLES = {{
		{Events::CARDS_DEALT, sample_keys::DEAL},
		{Events::CARD_PLAYED, sample_keys::PLAY},
		{Events::CARDS_DRAWN, sample_keys::DRAW},
		{Events::PENALTY_STACKED, sample_keys::PENALTY},
		{Events::PENALTY_FORWARDED, sample_keys::PENALTY},
		{Events::PENALTY_BLOCKED, sample_keys::BLOCK},
		{Events::PENALTY_SERVED, sample_keys::EAT},
		{Events::QUESTION_ASKED, sample_keys::QUESTION},
		{Events::QUESTION_ANSWERED, sample_keys::ANSWER},
		{Events::SUIT_DEMANDED, sample_keys::DEMAND},
		{Events::CARD_DEMANDED, sample_keys::DEMAND},
		{Events::DIRECTION_REVERSED, sample_keys::REVERSE},
		{Events::PLAYER_SKIPPED, sample_keys::SKIP},
		{Events::DECK_RESHUFFLED, sample_keys::SHUFFLE},
		{Events::KADI_CALLED, sample_keys::KADI},
		{Events::KADI_CAUGHT, sample_keys::CAUGHT},
		{Events::ROUND_WON, sample_keys::WIN},
	}};

	// Makes sure the buses exist, then gives the object its voices on the default audio device,
	// or none when the machine has no audio output.
	explicit Sounds(QObject* parent = nullptr);
	// The same with the given output; a null output stands for a machine without audio.
	explicit Sounds(std::unique_ptr<SoundOutput> output, QObject* parent = nullptr);
	~Sounds() override;
	Sounds(const Sounds&) = delete;
	Sounds& operator=(const Sounds&) = delete;

	// The sample key of an event type; "" when the type plays nothing.
	static std::string_view sample_for(std::string_view event_type);

	// Plays the sample of the event's "type", if it has one. Takes any value.
	void play_event(const Json& event);
	// Plays the sample key on the next voice, if the sample can be found.
	void play(std::string_view key);
	// Whether this object has an audio output to play on.
	bool has_output() const { return _output != nullptr; }

	// Sets a bus from a linear volume: muted at 0 or less, and 20 log10(max(linear, 0.0001)) dB.
	// A name no bus has is ignored.
	static void set_volume(std::string_view bus_name, double linear);
	// Every bus from the player's settings (the "volume_" keys, 1.0 for a bus that has none).
	static void apply_volume_settings();

	// The buses in order, Master first.
	static std::vector<AudioBus> buses();
	static std::optional<AudioBus> bus(std::string_view name);
	// The linear gain a sound on the bus plays at: its own times every bus it is routed into, 0 when
	// any of them is muted or the bus does not exist.
	static double bus_gain(std::string_view name);

	// Forgets the sample cache and the one-time notices, as at program start (tests).
	static void reset_cache();

private:
	std::unique_ptr<SoundOutput> _output;
	int _next_voice = 0;
};

// Whether the machine has an audio output to play on (false without a Qt application).
bool has_audio_output();

}  // namespace kadi
