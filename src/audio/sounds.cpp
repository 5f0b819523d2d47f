#include "audio/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "meta/settings.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace fs = std::filesystem;

namespace {

// Master exists from the start; the others are added by the first Sounds object.
std::vector<AudioBus> g_buses = {AudioBus{std::string(BUS_MASTER), 0.0, false, ""}};

// Sample key to its file, or to nothing for a key whose file is missing: each key's folder is
// searched once per process.
std::map<std::string, std::optional<fs::path>, std::less<>> g_samples;
bool g_notice_printed = false;
bool g_no_device_logged = false;

// Live objects, so a bus change reaches the voices already made.
std::vector<Sounds*> g_live;

AudioBus* find_bus(std::string_view name) {
	auto it = std::find_if(g_buses.begin(), g_buses.end(), [&](const AudioBus& b) { return b.name == name; });
	return it == g_buses.end() ? nullptr : &*it;
}

void ensure_buses() {
	for (const std::string_view name : {BUS_MUSIC, BUS_SFX, BUS_AMBIENCE}) {
		if (find_bus(name) == nullptr) {
			g_buses.push_back(AudioBus{std::string(name), 0.0, false, std::string(BUS_MASTER)});
		}
	}
}

std::optional<fs::path> find_sample_file(std::string_view key) {
	const fs::path folder = data_dir() / fs::path(SFX_DIR);
	for (const std::string_view extension : EXTENSIONS) {
		std::string name(key);
		name += extension;
		const fs::path file = folder / name;
		std::error_code ec;
		if (fs::is_regular_file(file, ec)) {
			return file;
		}
	}
	return std::nullopt;
}

const std::optional<fs::path>& sample(std::string_view key) {
	auto it = g_samples.find(key);
	if (it == g_samples.end()) {
		it = g_samples.emplace(std::string(key), find_sample_file(key)).first;
	}
	return it->second;
}

void log_no_device_once() {
	if (!g_no_device_logged) {
		g_no_device_logged = true;
		log_line(AUDIO_LOG_TAG, NO_DEVICE_MESSAGE);
	}
}

// Qt's PulseAudio backend warns on its own when it finds no sound server; our one line says the
// same, so that warning is held back while the devices are asked for. Anything else goes through.
QtMessageHandler g_previous_handler = nullptr;
constexpr std::string_view BACKEND_WARNING_PREFIX = "PulseAudioService:";

void quiet_backend_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
	if (message.startsWith(QLatin1String(BACKEND_WARNING_PREFIX.data(), BACKEND_WARNING_PREFIX.size()))) {
		return;
	}
	// Qt hands back its default handler when none was installed, so there is always one.
	if (g_previous_handler != nullptr) {
		g_previous_handler(type, context, message);
	}
}

// Eight QSoundEffects, children of the Sounds object. Qt keeps the decoded samples in its own
// cache, so giving a voice a file it had before does not read the disk again.
class QtSoundOutput final : public SoundOutput {
public:
	explicit QtSoundOutput(QObject* owner) {
		for (QSoundEffect*& voice : _voices) {
			voice = new QSoundEffect(owner);
		}
	}

	void start(int voice, const fs::path& file) override {
		if (voice < 0 || voice >= Sounds::VOICES) {
			return;
		}
		QSoundEffect* effect = _voices[static_cast<std::size_t>(voice)];
		effect->stop();
		const QUrl source = QUrl::fromLocalFile(QString::fromStdString(file.string()));
		if (effect->source() != source) {
			effect->setSource(source);
		}
		apply_gain(effect);
		// A sample still loading starts as soon as it is ready.
		effect->play();
	}

	void set_gain(double gain) override {
		_gain = std::clamp(gain, 0.0, 1.0);
		for (QSoundEffect* effect : _voices) {
			apply_gain(effect);
		}
	}

private:
	void apply_gain(QSoundEffect* effect) const {
		effect->setVolume(static_cast<float>(_gain));
		effect->setMuted(_gain <= 0.0);
	}

	std::array<QSoundEffect*, Sounds::VOICES> _voices{};
	double _gain = 1.0;
};

}  // namespace

bool has_audio_output() {
	if (QCoreApplication::instance() == nullptr) {
		return false;
	}
	g_previous_handler = qInstallMessageHandler(quiet_backend_handler);
	const bool found = !QMediaDevices::audioOutputs().isEmpty();
	qInstallMessageHandler(g_previous_handler);
	g_previous_handler = nullptr;
	return found;
}

Sounds::Sounds(QObject* parent) : QObject(parent) {
	ensure_buses();
	if (has_audio_output()) {
		_output = std::make_unique<QtSoundOutput>(this);
		_output->set_gain(bus_gain(BUS_SFX));
	} else {
		log_no_device_once();
	}
	g_live.push_back(this);
}

Sounds::Sounds(std::unique_ptr<SoundOutput> output, QObject* parent) : QObject(parent), _output(std::move(output)) {
	ensure_buses();
	if (_output) {
		_output->set_gain(bus_gain(BUS_SFX));
	} else {
		log_no_device_once();
	}
	g_live.push_back(this);
}

Sounds::~Sounds() {
	std::erase(g_live, this);
}

std::string_view Sounds::sample_for(std::string_view event_type) {
	for (const auto& [type, key] : SAMPLES) {
		if (type == event_type) {
			return key;
		}
	}
	return {};
}

void Sounds::play_event(const Json& event) {
	const Json& type = member(event, Events::KEY_TYPE);
	if (!type.is_string()) {
		return;
	}
	const std::string_view key = sample_for(type.get_ref<const std::string&>());
	if (!key.empty()) {
		play(key);
	}
}

void Sounds::play(std::string_view key) {
	if (!_output) {
		return;
	}
	const std::optional<fs::path>& file = sample(key);
	if (!file) {
		if (!g_notice_printed) {
			g_notice_printed = true;
			std::printf("%.*s\n", static_cast<int>(NO_SAMPLES_NOTICE.size()), NO_SAMPLES_NOTICE.data());
			std::fflush(stdout);
		}
		return;
	}
	// Voices are used strictly in turn, busy or not: the oldest sound gives way.
	const int voice = _next_voice;
	_next_voice = (_next_voice + 1) % VOICES;
	_output->start(voice, *file);
}

void Sounds::set_volume(std::string_view bus_name, double linear) {
	AudioBus* b = find_bus(bus_name);
	if (b == nullptr) {
		return;
	}
	// A value that is not a number counts as silence rather than poisoning every gain after it.
	if (std::isnan(linear)) {
		linear = 0.0;
	}
	b->muted = linear <= 0.0;
	b->volume_db = 20.0 * std::log10(std::max(linear, MIN_LINEAR));
	const double sfx = bus_gain(BUS_SFX);
	for (Sounds* sounds : g_live) {
		if (sounds->_output) {
			sounds->_output->set_gain(sfx);
		}
	}
}

void Sounds::apply_volume_settings() {
	for (const std::string_view name : {BUS_MASTER, BUS_MUSIC, BUS_SFX, BUS_AMBIENCE}) {
		set_volume(name, SettingsStore::volume(name));
	}
}

std::vector<AudioBus> Sounds::buses() {
	return g_buses;
}

std::optional<AudioBus> Sounds::bus(std::string_view name) {
	const AudioBus* b = find_bus(name);
	return b == nullptr ? std::nullopt : std::optional<AudioBus>(*b);
}

double Sounds::bus_gain(std::string_view name) {
	double gain = 1.0;
	// Buses route only into Master, which routes nowhere; the bound guards a loop all the same.
	std::string_view at = name;
	for (std::size_t hops = 0; !at.empty() && hops <= g_buses.size(); ++hops) {
		const AudioBus* b = find_bus(at);
		if (b == nullptr || b->muted) {
			return 0.0;
		}
		gain *= std::pow(10.0, b->volume_db / 20.0);
		at = b->send;
	}
	return gain;
}

void Sounds::reset_cache() {
	g_samples.clear();
	g_notice_printed = false;
	g_no_device_logged = false;
}

}  // namespace kadi
