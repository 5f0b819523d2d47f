/*
 * Drives Sounds with a recording output in place of real voices and checks which sample files it
 * starts, on which voice and at what gain. Events or sample keys go in through play_event and
 * play, and RecordingOutput writes the resulting calls into an OutputLog that the tests read back.
 * The sample cache and the volume buses belong to the process rather than to one Sounds object, so
 * the fixture resets them before each test. Tests that need their own sample files point
 * KADI_DATA_DIR at a scratch folder and must do so before the first play, because lookups are
 * remembered. The last tests cover a Sounds with no output at all.
 */
#include "audio/sounds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include "meta/settings.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/scratch_folder.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The one application object of the test program, made on first use and kept to the end.
QCoreApplication& app() {
	// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
	// are static rather than locals that would end with the first call.
	static int argc = 1;
	static char name[] = "audio_tests";
	static char* argv[] = {name, nullptr};
	// Qt allows one application object per process, so an existing one is reused. The one made
	// here is never deleted, so no destructor runs for it at exit.
	static QCoreApplication* instance =
		QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
	return *instance;
}

// What the voices were asked to do: (voice, file name) per start, and every gain set.
struct OutputLog {
	std::vector<std::pair<int, std::string>> starts;
	// A new entry is added per change, so back() is the gain in force.
	std::vector<double> gains;
};

// Holds the log by reference, so the log must outlive the Sounds that owns this output. Tests get
// this by making their Sounds as locals, which go before the fixture's log does.
class RecordingOutput final : public SoundOutput {
public:
	explicit RecordingOutput(OutputLog& log) : _log(log) {}
	// Keeps the file name without its folder, so expectations hold wherever the data folder is.
	void start(int voice, const fs::path& file) override { _log.starts.emplace_back(voice, file.filename().string()); }
	void set_gain(double gain) override { _log.gains.push_back(gain); }

private:
	OutputLog& _log;
};

// Points KADI_DATA_DIR at a folder while it lives.
class ScopedDataDir {
public:
	explicit ScopedDataDir(const fs::path& folder) {
		if (const char* old = std::getenv("KADI_DATA_DIR")) {
			// Copied into a string at once, because the pointer from getenv may stop being valid
			// when setenv changes the variable.
			_old = old;
		}
		::setenv("KADI_DATA_DIR", folder.c_str(), 1);
	}
	~ScopedDataDir() {
		if (_old) {
			::setenv("KADI_DATA_DIR", _old->c_str(), 1);
		} else {
			::unsetenv("KADI_DATA_DIR");
		}
	}
	// A copy would restore the variable a second time, possibly while another object still needs
	// its own value in place.
	ScopedDataDir(const ScopedDataDir&) = delete;
	ScopedDataDir& operator=(const ScopedDataDir&) = delete;

private:
	// Empty when the variable was not set, which the destructor must tell apart from set to an
	// empty text: the first is unset again, the second is put back.
	std::optional<std::string> _old;
};

void touch(const fs::path& path) {
	fs::create_directories(path.parent_path());
	// One byte is enough, since the recording output never opens the file; it would not play as
	// audio.
	std::ofstream(path, std::ios::binary) << "x";
}

Json event_of(std::string_view type) {
	return Events::make(1, type);
}

// Each test starts with an empty sample cache, the default settings and every bus at full volume.
class SoundsTest : public testing::Test {
protected:
	void SetUp() override {
		app();
		// Without this, a sample found or found missing under an earlier test's data folder would
		// still be remembered here.
		Sounds::reset_cache();
		SettingsStore::set_path("");
		SettingsStore::data() = SettingsStore::_defaults();
		// Bus volumes outlast the Sounds objects, so a test that left SFX at 0.5 would otherwise
		// shift the gains seen by the next one.
		for (const std::string_view bus : {BUS_MASTER, BUS_MUSIC, BUS_SFX, BUS_AMBIENCE}) {
			Sounds::set_volume(bus, 1.0);
		}
	}
	void TearDown() override {
		Sounds::reset_cache();
		SettingsStore::data() = Json();
		SettingsStore::set_path("");
	}

	// The output is handed over to the Sounds, while the log stays with the fixture. Several
	// Sounds made in one test therefore write to the same log, in call order.
	std::unique_ptr<Sounds> recording_sounds() {
		return std::make_unique<Sounds>(std::make_unique<RecordingOutput>(log));
	}
	std::vector<std::string> files_started() const {
		std::vector<std::string> out;
		for (const auto& [voice, file] : log.starts) {
			out.push_back(file);
		}
		return out;
	}

	test::ScratchFolder user;
	OutputLog log;
};

// --- which events sound ---

TEST_F(SoundsTest, EachEventTypePlaysItsShippedSampleOrNothing) {
	struct Row {
		std::string_view type;
		std::string_view sample;  // "" plays nothing
	};
	const Row rows[] = {
		{"cards_dealt", "deal"},
		{"card_played", "play"},
		{"cards_drawn", "draw"},
		{"turn_changed", ""},
		{"direction_reversed", "reverse"},
		{"player_skipped", "skip"},
		{"extra_turn", ""},
		{"penalty_stacked", "penalty"},
		{"penalty_forwarded", "penalty"},
		{"penalty_blocked", "block"},
		{"penalty_served", "eat"},
		{"penalty_finish_held", ""},
		{"jack_kickback", ""},
		{"question_asked", "question"},
		{"question_answered", "answer"},
		{"question_unanswered", ""},
		{"suit_demanded", "demand"},
		{"card_demanded", "demand"},
		{"demand_satisfied", ""},
		{"demand_lapsed", ""},
		{"finish_held", ""},
		{"kadi_called", "kadi"},
		{"kadi_window_opened", ""},
		{"kadi_fined", ""},
		{"kadi_lapsed", ""},
		{"kadi_catch_window_opened", ""},
		{"kadi_caught", "caught"},
		{"kadi_catch_missed", ""},
		{"deck_reshuffled", "shuffle"},
		{"round_won", "win"},
		{"round_scored", ""},
		{"player_eliminated", ""},
		{"match_over", ""},
		{"", ""},
		{"CARDS_DEALT", ""},
		{"no_such_event", ""},
	};
	auto sounds = recording_sounds();
	for (const Row& row : rows) {
		SCOPED_TRACE(std::string(row.type));
		// One Sounds serves all rows, so earlier starts must go before this row's single start can
		// be compared.
		log.starts.clear();
		// The mapping is checked apart from the playing, so a failure shows whether the name or
		// the file lookup is wrong.
		EXPECT_EQ(Sounds::sample_for(row.type), row.sample);
		sounds->play_event(event_of(row.type));
		if (row.sample.empty()) {
			EXPECT_TRUE(log.starts.empty());
		} else {
			EXPECT_EQ(files_started(), std::vector<std::string>{std::string(row.sample) + ".wav"});
		}
	}
}

TEST_F(SoundsTest, AnEventOfAnyShapeWithoutATextTypePlaysNothing) {
	auto sounds = recording_sounds();
	// Covers roots that are not objects, and objects whose type is a number, null, absent or
	// itself an object. The valid name inside an array or one level too deep must not be picked
	// up.
	for (const Json& event : {Json(), Json(5), Json("card_played"), Json::array({"card_played"}),
	                          Json{{"type", 7}}, Json{{"type", nullptr}}, Json{{"seq", 1}},
	                          Json{{"type", Json::object({{"type", "card_played"}})}}}) {
		sounds->play_event(event);
	}
	EXPECT_TRUE(log.starts.empty());
}

TEST_F(SoundsTest, EveryShippedSampleIsASmallMonoPcmWaveFile) {
	using namespace sample_keys;
	for (const std::string_view key :
	     {DEAL, PLAY, DRAW, PENALTY, BLOCK, EAT, QUESTION, ANSWER, DEMAND, REVERSE, SKIP, SHUFFLE, KADI, CAUGHT, WIN}) {
		SCOPED_TRACE(std::string(key));
		// No ScopedDataDir is in force here, so this reads the same data folder the program would
		// use.
		const fs::path file = data_dir() / "audio" / "sfx" / (std::string(key) + ".wav");
		std::ifstream in(file, std::ios::binary);
		ASSERT_TRUE(in.good());
		// The fixed offsets below fit a RIFF header whose format chunk comes first, at byte 12;
		// the "fmt " check confirms that layout before the fields are read.
		std::string header(44, '\0');
		in.read(header.data(), static_cast<std::streamsize>(header.size()));
		ASSERT_EQ(in.gcount(), 44);
		// Reads two bytes, low byte first: 0x10 then 0x00 gives 16. The cast to unsigned char
		// keeps a byte of 0x80 or more from turning negative.
		auto u16 = [&](std::size_t at) {
			return static_cast<unsigned>(static_cast<unsigned char>(header[at])) |
			       static_cast<unsigned>(static_cast<unsigned char>(header[at + 1])) << 8;
		};
		EXPECT_EQ(header.substr(0, 4), "RIFF");
		EXPECT_EQ(header.substr(8, 4), "WAVE");
		EXPECT_EQ(header.substr(12, 4), "fmt ");
		EXPECT_EQ(u16(20), 1u);  // PCM
		EXPECT_EQ(u16(22), 1u);  // mono
		EXPECT_EQ(u16(34), 16u);  // bits per sample
		const auto size = fs::file_size(file);
		EXPECT_GT(size, 1000u);  // holds sound, not just a header
		EXPECT_LT(size, 32u * 1024u);
	}
}

// --- voices ---

TEST_F(SoundsTest, NineSamplesInARowUseVoicesZeroToSevenThenZeroAgain) {
	auto sounds = recording_sounds();
	// With eight voices, the ninth start (i = 8) comes round to voice 0 again.
	for (int i = 0; i < 9; ++i) {
		sounds->play_event(event_of(Events::CARD_PLAYED));
	}
	std::vector<int> voices;
	for (const auto& [voice, file] : log.starts) {
		voices.push_back(voice);
	}
	EXPECT_EQ(voices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(SoundsTest, AnEventWithoutASampleTakesNoVoice) {
	auto sounds = recording_sounds();
	sounds->play_event(event_of(Events::CARD_PLAYED));
	sounds->play_event(event_of(Events::TURN_CHANGED));
	sounds->play_event(event_of(Events::CARDS_DRAWN));
	ASSERT_EQ(log.starts.size(), 2u);
	// The draw gets voice 1, not 2: the turn change between the two plays did not move the counter
	// on.
	EXPECT_EQ(log.starts[1], (std::pair<int, std::string>{1, "draw.wav"}));
}

// --- finding samples ---

TEST_F(SoundsTest, AnOggIsTakenBeforeAWavAndAWavBeforeAnMp3) {
	struct Row {
		std::vector<std::string> shipped;
		std::string played;  // "" when nothing plays
	};
	// The files are listed in varying order to show that the extension decides, not the order they
	// were made in. The last row has an unlisted extension and a name with none, and neither
	// counts.
	const Row rows[] = {
		{{"deal.wav", "deal.ogg"}, "deal.ogg"},
		{{"deal.mp3", "deal.wav"}, "deal.wav"},
		{{"deal.mp3", "deal.ogg", "deal.wav"}, "deal.ogg"},
		{{"deal.mp3"}, "deal.mp3"},
		{{"deal.flac", "deal"}, ""},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.played);
		test::ScratchFolder shipped_folder;
		// Declared after the folder, so it is destroyed first and the variable stops naming the
		// folder before the folder object goes.
		ScopedDataDir data(shipped_folder.path());
		for (const std::string& name : row.shipped) {
			touch(shipped_folder.path() / "audio" / "sfx" / name);
		}
		// Every row asks for the same key, so without a reset each later row would get the first
		// row's answer.
		Sounds::reset_cache();
		log.starts.clear();
		CaptureStdout();
		auto sounds = recording_sounds();
		sounds->play(sample_keys::DEAL);
		GetCapturedStdout();
		if (row.played.empty()) {
			EXPECT_TRUE(log.starts.empty());
		} else {
			EXPECT_EQ(files_started(), std::vector<std::string>{row.played});
		}
	}
}

TEST_F(SoundsTest, WithNoSampleFilesTheNoticeIsPrintedOnceAndNothingPlays) {
	test::ScratchFolder empty_folder;
	ScopedDataDir data(empty_folder.path());
	CaptureStdout();
	auto first = recording_sounds();
	auto second = recording_sounds();
	// Twenty plays through two objects must give one notice between them, so the "already said"
	// state cannot live in either object.
	for (int i = 0; i < 5; ++i) {
		first->play_event(event_of(Events::CARD_PLAYED));
		first->play_event(event_of(Events::ROUND_WON));
		second->play_event(event_of(Events::CARDS_DEALT));
		second->play(sample_keys::KADI);
	}
	EXPECT_EQ(GetCapturedStdout(), "no sound effects installed yet -- see ASSETS.md\n");
	EXPECT_TRUE(log.starts.empty());
}

TEST_F(SoundsTest, EachSampleIsLookedForOnDiskOncePerProcess) {
	test::ScratchFolder shipped_folder;
	ScopedDataDir data(shipped_folder.path());
	const fs::path sfx = shipped_folder.path() / "audio" / "sfx";
	touch(sfx / "play.wav");
	CaptureStdout();
	auto sounds = recording_sounds();
	sounds->play(sample_keys::PLAY);  // found and kept
	sounds->play(sample_keys::DRAW);  // missing, and remembered as missing
	fs::remove(sfx / "play.wav");
	touch(sfx / "draw.wav");
	sounds->play(sample_keys::PLAY);
	sounds->play(sample_keys::DRAW);
	GetCapturedStdout();
	// The second play of the removed file still starts, and the draw sample that has since
	// appeared does not, so both answers came from memory.
	EXPECT_EQ(files_started(), (std::vector<std::string>{"play.wav", "play.wav"}));

	// A second table screen shares the cache.
	auto later = recording_sounds();
	later->play(sample_keys::DRAW);
	EXPECT_EQ(log.starts.size(), 2u);
}

// --- buses ---

TEST_F(SoundsTest, TheBusesAreMadeOnceEachRoutedIntoMaster) {
	auto sounds = recording_sounds();
	// Set before the second object is made: had its constructor set the buses up again, SFX would
	// read 0 dB below instead of 20 log10(0.5) = -6.0206.
	Sounds::set_volume(BUS_SFX, 0.5);
	auto another = recording_sounds();  // must not make or reset any bus
	const std::vector<AudioBus> buses = Sounds::buses();
	ASSERT_EQ(buses.size(), 4u);
	const std::string names[] = {"Master", "Music", "SFX", "Ambience"};
	const std::string sends[] = {"", "Master", "Master", "Master"};
	for (std::size_t i = 0; i < buses.size(); ++i) {
		EXPECT_EQ(buses[i].name, names[i]);
		EXPECT_EQ(buses[i].send, sends[i]);
	}
	EXPECT_NEAR(buses[2].volume_db, -6.0206, 1e-3);
}

TEST_F(SoundsTest, SetVolumeMutesAtZeroAndOtherwiseSetsDecibels) {
	struct Row {
		double linear;
		bool muted;
		double db;
	};
	// Decibels are 20 log10(linear) with a floor of -80: 0.0001 gives exactly -80, and 0.00001
	// would give -100 but is held there. Only zero and below mute. Nothing caps the top, so 2.0
	// gives +6.0206.
	const Row rows[] = {
		{0.0, true, -80.0},       {-0.5, true, -80.0},   {0.5, false, -6.0206}, {1.0, false, 0.0},
		{0.0001, false, -80.0},   {0.00001, false, -80.0}, {0.1, false, -20.0}, {2.0, false, 6.0206},
	};
	auto sounds = recording_sounds();
	for (const Row& row : rows) {
		SCOPED_TRACE(row.linear);
		Sounds::set_volume(BUS_SFX, row.linear);
		const std::optional<AudioBus> sfx = Sounds::bus(BUS_SFX);
		ASSERT_TRUE(sfx.has_value());
		EXPECT_EQ(sfx->muted, row.muted);
		EXPECT_NEAR(sfx->volume_db, row.db, 1e-3);
	}
	// Muting and unmuting follow the value both ways.
	Sounds::set_volume(BUS_SFX, 0.0);
	Sounds::set_volume(BUS_SFX, 1.0);
	EXPECT_FALSE(Sounds::bus(BUS_SFX)->muted);
}

TEST_F(SoundsTest, AnUnknownBusNameIsIgnored) {
	auto sounds = recording_sounds();
	const std::vector<AudioBus> before = Sounds::buses();
	// Names match by exact case, so "sfx" and "master" are as unknown as "Voice". Zero is used
	// because a wrong match would show as a muted bus.
	for (const std::string_view name : {"sfx", "Voice", "", "master"}) {
		Sounds::set_volume(name, 0.0);
	}
	const std::vector<AudioBus> after = Sounds::buses();
	ASSERT_EQ(after.size(), before.size());
	for (const AudioBus& bus : after) {
		EXPECT_FALSE(bus.muted) << bus.name;
		EXPECT_EQ(bus.volume_db, 0.0) << bus.name;
	}
	EXPECT_FALSE(Sounds::bus("Voice").has_value());
	EXPECT_EQ(Sounds::bus_gain("Voice"), 0.0);
}

TEST_F(SoundsTest, BusVolumesComeFromTheSettings) {
	auto sounds = recording_sounds();
	SettingsStore::data()["volume_sfx"] = 0.5;
	// A whole number on purpose: an integer 0 must be read as a volume just as 0.0 is.
	SettingsStore::data()["volume_music"] = 0;
	// "volume_ambience" keeps its default of 0.6; Master has no key of its own and reads as 1.0.
	Sounds::apply_volume_settings();
	struct Row {
		std::string_view bus;
		bool muted;
		double db;
	};
	const Row rows[] = {
		{BUS_MASTER, false, 0.0},
		{BUS_MUSIC, true, -80.0},
		{BUS_SFX, false, -6.0206},
		{BUS_AMBIENCE, false, -4.4370},  // 20 log10(0.6)
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(std::string(row.bus));
		const std::optional<AudioBus> bus = Sounds::bus(row.bus);
		ASSERT_TRUE(bus.has_value());
		EXPECT_EQ(bus->muted, row.muted);
		EXPECT_NEAR(bus->volume_db, row.db, 1e-3);
	}

	// The settings clamp: 1.5 plays at full volume.
	SettingsStore::data()["volume_sfx"] = 1.5;
	// The limit belongs to reading the settings, since set_volume itself accepts values above 1.0.
	Sounds::apply_volume_settings();
	EXPECT_NEAR(Sounds::bus(BUS_SFX)->volume_db, 0.0, 1e-9);
	EXPECT_NEAR(log.gains.back(), 1.0, 1e-9);
}

TEST_F(SoundsTest, VoicesPlayAtTheSfxGainTimesMastersAndFollowChanges) {
	auto sounds = recording_sounds();
	// The constructor already passes a gain to its output, before anything is played.
	ASSERT_FALSE(log.gains.empty());
	EXPECT_NEAR(log.gains.back(), 1.0, 1e-9);
	Sounds::set_volume(BUS_SFX, 0.5);
	EXPECT_NEAR(log.gains.back(), 0.5, 1e-9);
	Sounds::set_volume(BUS_MASTER, 0.5);
	EXPECT_NEAR(log.gains.back(), 0.25, 1e-9);
	Sounds::set_volume(BUS_MUSIC, 0.0);  // another bus: the voices keep their gain
	EXPECT_NEAR(log.gains.back(), 0.25, 1e-9);
	Sounds::set_volume(BUS_MASTER, 0.0);  // a muted Master silences every bus
	// Compared exactly, because muting must give a true zero; the -80 dB floor alone would still
	// leave a gain of 0.0001.
	EXPECT_EQ(log.gains.back(), 0.0);
	EXPECT_EQ(Sounds::bus_gain(BUS_SFX), 0.0);

	// A table screen made later starts at the gain in force.
	Sounds::set_volume(BUS_MASTER, 1.0);
	OutputLog later_log;
	// SFX is still at 0.5 and Master is back at 1.0, so the first gain must be 0.5 x 1.0. The
	// separate log keeps it apart from the gains sent to the earlier object.
	Sounds later(std::make_unique<RecordingOutput>(later_log));
	ASSERT_FALSE(later_log.gains.empty());
	EXPECT_NEAR(later_log.gains.back(), 0.5, 1e-9);
}

// --- no audio device ---

TEST_F(SoundsTest, WithoutAnAudioOutputEveryPlayIsSilentAndOneLineIsLogged) {
	CaptureStderr();
	CaptureStdout();
	// The typed empty pointer selects the constructor that takes an output, not the one that takes
	// a parent object.
	Sounds first{std::unique_ptr<SoundOutput>{}};
	Sounds second{std::unique_ptr<SoundOutput>{}};
	EXPECT_FALSE(first.has_output());
	for (int i = 0; i < 20; ++i) {
		first.play_event(event_of(Events::CARD_PLAYED));
		second.play(sample_keys::WIN);
		second.play("no_such_sample");
	}
	Sounds::set_volume(BUS_SFX, 0.3);
	// Even the unknown sample name prints no missing-files notice when there is no output.
	EXPECT_EQ(GetCapturedStdout(), "");
	EXPECT_EQ(GetCapturedStderr(), "[audio] no audio output device; sound effects are off\n");
}

TEST_F(SoundsTest, OnAMachineWithoutAudioTheDefaultObjectIsSilentAndQuiet) {
	// Captured from before the first question to the audio system, so the backend's own complaint
	// about the missing sound server would show here.
	CaptureStderr();
	CaptureStdout();
	if (has_audio_output()) {
		// Both captures must be ended before the skip returns, or the next test to capture a
		// stream would fail.
		GetCapturedStdout();
		GetCapturedStderr();
		GTEST_SKIP() << "this machine has an audio output";
	}
	{
		// The block ends the screen, and with it the Sounds it owns, before the captured text is
		// read, so output from their destruction would count too.
		QObject screen;
		auto* sounds = new Sounds(&screen);  // owned by its parent, as in the table screen
		EXPECT_FALSE(sounds->has_output());
		for (int i = 0; i < 10; ++i) {
			sounds->play_event(event_of(Events::KADI_CALLED));
		}
		// A local with a parent is fine in this order: it is destroyed before the screen and takes
		// itself off the parent's child list, so it is not deleted twice.
		Sounds again(&screen);
		again.play(sample_keys::DEAL);
	}
	EXPECT_EQ(GetCapturedStdout(), "");
	EXPECT_EQ(GetCapturedStderr(), "[audio] no audio output device; sound effects are off\n");
}

}  // namespace
}  // namespace kadi
