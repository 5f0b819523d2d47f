/*
 * Drives the static SettingsStore by way of real files: a test writes JSON into a scratch per-user
 * folder, loads it, then reads the result through the typed accessors, the raw data() value or the
 * file itself. The store is shared by the whole process, so the fixture resets its path and live
 * data around every test. Loading lays the file over the defaults, and the accessors clamp or
 * replace odd values as they are read. Saving is checked by reading the file back, and trouble
 * with files by capturing standard error around the call that logs it.
 */
#include "meta/settings.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"
#include "platform/user_args.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// The stream closes when the function returns, so the text is on disk before a load follows.
// Binary mode keeps the bytes as given, which the comparisons of whole file texts rely on. The
// parent folder has to exist already, since opening a stream creates no folders.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// Each test starts with no live settings, no profile and an empty per-user folder.
class SettingsTest : public testing::Test {
protected:
	// Arguments come first because the store derives its path from them the next time it needs
	// one; a profile left by an earlier test would otherwise choose the file.
	void SetUp() override {
		set_program_arguments(Arguments{"kadi"});
		SettingsStore::set_path("");
		SettingsStore::data() = Json();
	}
	// Runs while the scratch folder still exists, since members are destroyed after TearDown, and
	// also after a failed ASSERT, so the next test does not inherit a path into a removed folder.
	// The arguments are left for the next SetUp to replace.
	void TearDown() override {
		SettingsStore::set_path("");
		SettingsStore::data() = Json();
	}
	// Has to match the name the store picks when no profile is given, or load() would write a file
	// the store does not look at.
	fs::path file() const { return user.path() / "settings.json"; }
	// Writes the settings file and loads it.
	void load(const std::string& text) {
		write_file(file(), text);
		SettingsStore::load_from_disk();
	}

	// Built with the fixture, before SetUp runs, so the per-user folder already points here when
	// the store first works out its path.
	test::ScratchFolder user;
};

TEST_F(SettingsTest, AFreshInstallGivesTheDefaultsAndWritesNothing) {
	EXPECT_EQ(SettingsStore::think_seconds(), 2.0);
	EXPECT_EQ(SettingsStore::DEFAULT_THINK_SECONDS, 2.0);
	EXPECT_EQ(SettingsStore::players(), 4);
	EXPECT_EQ(SettingsStore::locale(), "en");
	EXPECT_EQ(SettingsStore::terms(), "");
	EXPECT_EQ(SettingsStore::volume("sfx"), 1.0);
	EXPECT_EQ(SettingsStore::volume("music"), 0.7);
	EXPECT_EQ(SettingsStore::volume("ambience"), 0.6);
	EXPECT_EQ(SettingsStore::anim_speed(), 1.0);
	EXPECT_EQ(SettingsStore::kadi_call_seconds(), 8.0);
	EXPECT_EQ(SettingsStore::kadi_button(), "right");
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");
	EXPECT_TRUE(SettingsStore::reveal_bot_hands());
	EXPECT_TRUE(SettingsStore::haptics());
	EXPECT_FALSE(SettingsStore::record_games());
	EXPECT_TRUE(SettingsStore::playable_first());
	EXPECT_EQ(SettingsStore::rules(), HouseRules());
	// Reading filled the live settings with the defaults. The count is of top-level keys, with all
	// the rules together as one, so a new default setting has to raise it.
	EXPECT_EQ(SettingsStore::data().size(), 16u);
	EXPECT_FALSE(SettingsStore::data().contains("player_name"));
	EXPECT_EQ(SettingsStore::path(), file());
	EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsTest, OldStoredValuesAreMigratedOnLoad) {
	struct Row {
		const char* file;
		int false_fine;
		int broken_fine;
		int catch_fine;
		double think;
	};
	const Row rows[] = {
		{R"({"rules": {"kadi_false_fine": 2}})", 0, 0, 1, 2.0},
		{R"({"rules": {"kadi_broken_fine": 2}})", 0, 0, 1, 2.0},
		{R"({"rules": {"kadi_false_fine": 2.0, "kadi_broken_fine": 2}})", 0, 0, 1, 2.0},
		{R"({"rules": {"kadi_catch_fine": 3, "kadi_false_fine": 1}})", 1, 0, 3, 2.0},
		{R"({"rules": {"kadi_broken_fine": 3}})", 0, 3, 1, 2.0},
		{R"({"think": 0.45})", 0, 0, 1, 0.0},
		{R"({"think": 0.450004})", 0, 0, 1, 0.0},
		{R"({"think": 0.5})", 0, 0, 1, 0.5},
	};
	// Each load starts again from the defaults: the fourth row stores a false fine of 1, yet the
	// fifth, which names none, expects 0.
	for (const Row& row : rows) {
		SCOPED_TRACE(row.file);
		load(row.file);
		const HouseRules rules = SettingsStore::rules();
		EXPECT_EQ(rules.kadi_false_fine, row.false_fine);
		EXPECT_EQ(rules.kadi_broken_fine, row.broken_fine);
		EXPECT_EQ(rules.kadi_catch_fine, row.catch_fine);
		EXPECT_DOUBLE_EQ(SettingsStore::think_seconds(), row.think);
	}
}

TEST_F(SettingsTest, AFileNamingSomeRulesKeepsTheOtherDefaults) {
	load(R"({"rules": {"deck_count": 3, "knockout": true}, "players": 3})");
	HouseRules expected;
	expected.deck_count = 3;
	expected.knockout = true;
	EXPECT_EQ(SettingsStore::rules(), expected);
	EXPECT_EQ(SettingsStore::players(), 3);
	// Two rules came from the file and the other 25 were filled in, so the stored object is
	// complete and not just what the file named.
	EXPECT_EQ(SettingsStore::data()["rules"].size(), 27u);
}

// The load itself leaves odd values in place; the accessors deal with them. Numbers out of range
// are pulled to the nearest bound, while values of the wrong kind or unknown words give the
// default.
TEST_F(SettingsTest, AccessorsClampAndDefaultWhatIsStored) {
	load(R"({"players": 7, "kadi_button": "LEFT", "volume_music": 1.5, "volume_sfx": -0.25,
	         "anim": -2, "think": "slow", "kadi_call_seconds": -3, "locale": 5, "terms": ["x"],
	         "haptics": "no", "record_games": 1, "volume_ambience": "loud"})");
	// The upper bound and the default are both 4, so this check alone cannot tell them apart; the
	// later load, where 1 reads as 2, shows the clamping.
	EXPECT_EQ(SettingsStore::players(), 4);
	// Words are matched with their case: "LEFT" is unknown and gives the default, while "left" in
	// the next load is taken.
	EXPECT_EQ(SettingsStore::kadi_button(), "right");
	EXPECT_EQ(SettingsStore::volume("music"), 1.0);
	EXPECT_EQ(SettingsStore::volume("MUSIC"), 1.0);  // the bus name is taken in lower case
	EXPECT_EQ(SettingsStore::volume("sfx"), 0.0);
	EXPECT_EQ(SettingsStore::volume("ambience"), 0.6);  // not a number: the bus's built-in level
	EXPECT_EQ(SettingsStore::volume("Master"), 1.0);    // no key of its own
	EXPECT_EQ(SettingsStore::anim_speed(), 0.0);
	EXPECT_EQ(SettingsStore::think_seconds(), 2.0);
	EXPECT_EQ(SettingsStore::kadi_call_seconds(), 0.0);
	EXPECT_EQ(SettingsStore::locale(), "en");
	EXPECT_EQ(SettingsStore::terms(), "");
	// Text does not count as a yes or no, so "no" gives the default, true. A number does: the 1
	// stored for record_games reads as true although its default is false.
	EXPECT_TRUE(SettingsStore::haptics());
	EXPECT_TRUE(SettingsStore::record_games());

	load(R"({"players": 1, "kadi_button": "left", "hand_sort": "auto", "anim": 0})");
	EXPECT_EQ(SettingsStore::players(), 2);
	EXPECT_EQ(SettingsStore::kadi_button(), "left");
	EXPECT_EQ(SettingsStore::hand_sort(), "auto");
	EXPECT_EQ(SettingsStore::anim_speed(), 0.0);

	load(R"({"players": 3.9, "hand_sort": "Auto", "players_extra": 1})");
	// The fraction is dropped, not rounded: 3.9 players read as 3.
	EXPECT_EQ(SettingsStore::players(), 3);
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");
	// Removes the key from the live settings, so the accessor meets a missing value here and not
	// an unknown word as in the line before.
	SettingsStore::data().erase("hand_sort");
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");

	// A caller that writes a foreign shape into the live settings gets defaults, not a crash.
	SettingsStore::data() = Json(5);
	EXPECT_EQ(SettingsStore::players(), 4);
	EXPECT_EQ(SettingsStore::rules(), HouseRules());
	// With no object to look in, music gets 1.0, the level of a bus without a key, and not its
	// built-in 0.7.
	EXPECT_EQ(SettingsStore::volume("music"), 1.0);
}

// The damage stays as small as it can: a rules value that is no object costs all the rules but not
// the player count, and one rule of the wrong kind costs just itself.
TEST_F(SettingsTest, RulesOfTheWrongShapeAreIgnored) {
	load(R"({"rules": [1, 2], "players": 2})");
	EXPECT_EQ(SettingsStore::rules(), HouseRules());
	EXPECT_EQ(SettingsStore::players(), 2);
	load(R"({"rules": {"deck_count": "three", "hand_size": 5}})");
	HouseRules expected;
	expected.hand_size = 5;
	EXPECT_EQ(SettingsStore::rules(), expected);
}

// Hands that cannot all be dealt with a start card left over would deal a round that makes no
// sense (one seat holding everything); the store refuses them and deals the default way.
TEST_F(SettingsTest, HandsThatDoNotFitTheDeckAreRefusedForTheDefaultDeal) {
	// A deal fits when seats times hand_size, plus one start card, is at most deck_count times (52
	// + jokers_per_deck). The last row needs 3 * 64 + 1 = 193 cards and has 4 * 56 = 224; the row
	// above it needs 76 and has 54.
	struct Row {
		const char* rules;
		int seats;
		bool fits;
	};
	const Row rows[] = {
		{R"({"hand_size": 64, "deck_count": 1, "penalty_two": 4})", 4, false},
		{R"({"hand_size": 13, "deck_count": 1, "jokers_per_deck": 2})", 4, true},   // 52 + 1 <= 54
		{R"({"hand_size": 14, "deck_count": 1, "jokers_per_deck": 0})", 4, false},  // 56 + 1 > 52
		{R"({"hand_size": 25, "deck_count": 1, "jokers_per_deck": 2})", 2, true},   // 50 + 1 <= 54
		{R"({"hand_size": 25, "deck_count": 1, "jokers_per_deck": 2})", 3, false},
		{R"({"hand_size": 64, "deck_count": 4, "jokers_per_deck": 4})", 3, true},   // 193 <= 224
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(std::string(row.rules) + " seats " + std::to_string(row.seats));
		load(std::string(R"({"rules": )") + row.rules + "}");
		// Parsed straight from the live data, without the check for seats, so it still holds the
		// refused hand size and deck that the message has to name.
		const HouseRules stored = HouseRules::from_dict(SettingsStore::data()["rules"]);
		// The check runs inside rules(seats), so the capture surrounds that call alone. It must
		// end before the loop goes round, as GoogleTest allows one capture of a stream at a time.
		testing::internal::CaptureStderr();
		const HouseRules rules = SettingsStore::rules(row.seats);
		const std::string said = testing::internal::GetCapturedStderr();
		if (row.fits) {
			EXPECT_EQ(rules, stored);
			EXPECT_EQ(said, "");
			continue;
		}
		EXPECT_NE(said.find("[meta] house rules: hands of " + std::to_string(stored.hand_size) + " cards for " +
		                    std::to_string(row.seats) + " seats and the start card do not fit a deck of " +
		                    std::to_string(stored.total_deck_size()) + "; using the default deck and hand size"),
		          std::string::npos)
			<< said;
		// The three values that decide whether a deal fits go back to their defaults together;
		// resetting one of them alone could still leave a deal that does not fit.
		const HouseRules defaults;
		EXPECT_EQ(rules.hand_size, defaults.hand_size);
		EXPECT_EQ(rules.deck_count, defaults.deck_count);
		EXPECT_EQ(rules.jokers_per_deck, defaults.jokers_per_deck);
		// The other rules stand.
		EXPECT_EQ(rules.penalty_two, stored.penalty_two);
	}
}

TEST_F(SettingsTest, TheLastProfileSwitchNamesTheFile) {
	EXPECT_EQ(SettingsStore::path_for({"--profile", "one", "--profile", "two"}), user.path() / "settings_two.json");
	EXPECT_EQ(SettingsStore::path_for({"--seed", "3"}), user.path() / "settings.json");
	set_program_arguments(Arguments{"kadi", "--", "--profile", "one", "--profile", "two"});
	// Drops a path already worked out, so that the next path() call looks at the arguments set
	// just above.
	SettingsStore::set_path("");
	EXPECT_EQ(SettingsStore::path(), user.path() / "settings_two.json");
	// Worked out once: later argument changes do not move the file.
	set_program_arguments(Arguments{"kadi"});
	EXPECT_EQ(SettingsStore::path(), user.path() / "settings_two.json");
}

// The patch is merged into the live settings, and then the whole of them is written. Keys the
// store does not know, such as from_a_newer_version, must survive both the load and the save.
TEST_F(SettingsTest, ApplyChangesOnlyThePatchAndWritesEverything) {
	load(R"({"hand_sort": "manual", "players": 3, "from_a_newer_version": {"x": 1},
	         "rules": {"penalty_two": 4}})");
	SettingsStore::data()["think"] = 0.25;  // an in-memory override is saved too
	ASSERT_TRUE(SettingsStore::apply(Json::parse(R"({"hand_sort": "auto", "rules": {"knockout": true}})")));
	EXPECT_EQ(SettingsStore::hand_sort(), "auto");
	EXPECT_EQ(SettingsStore::players(), 3);

	const JsonRead written = read_json_file(file());
	// Stops the test here if the file is missing or broken, since the checks below would then say
	// nothing about the merge.
	ASSERT_EQ(written.status, JsonFileStatus::OK);
	EXPECT_EQ(written.value["hand_sort"], "auto");
	EXPECT_EQ(written.value["players"], 3);
	EXPECT_EQ(written.value["think"], 0.25);
	EXPECT_EQ(written.value["from_a_newer_version"], Json::parse(R"({"x": 1})"));
	EXPECT_EQ(written.value["rules"]["penalty_two"], 4);
	EXPECT_EQ(written.value["rules"]["knockout"], true);
	EXPECT_EQ(written.value["rules"].size(), 27u);
	// One tab per level.
	const std::string text = read_text_file(file()).text;
	EXPECT_NE(text.find("\n\t\"hand_sort\": \"auto\""), std::string::npos) << text;

	// Loading again sees what was saved.
	SettingsStore::load_from_disk();
	EXPECT_TRUE(SettingsStore::rules().knockout);
	EXPECT_EQ(SettingsStore::rules().penalty_two, 4);
}

// The run's overrides (the table's command-line switches) are read like any setting but never
// written: the file keeps what lay beneath them, or lacks the key when nothing did, until the
// person sets such a key to a value of their own.
TEST_F(SettingsTest, TheRunsOverridesAreReadButNeverSaved) {
	load(R"({"think": 1.5, "rules": {"match_score_threshold": 200}})");
	SettingsStore::set_override("think", 0.0);
	SettingsStore::set_override("think", 0.5);  // a second override keeps what lay beneath the first
	SettingsStore::set_override("from_the_command_line", "x");
	SettingsStore::set_rule_override("knockout", true);
	SettingsStore::set_rule_override("match_score_threshold", 50);
	EXPECT_EQ(SettingsStore::think_seconds(), 0.5);
	EXPECT_TRUE(SettingsStore::rules().knockout);

	// The patch names none of the overridden keys, so each is written as it was beneath: think as
	// the file's 1.5, knockout as the default false, and the threshold as 200.
	ASSERT_TRUE(SettingsStore::apply(Json::parse(R"({"players": 3})")));
	Json written = read_json_file(file()).value;
	EXPECT_EQ(written["think"], 1.5);
	EXPECT_FALSE(written.contains("from_the_command_line"));
	EXPECT_EQ(written["rules"]["knockout"], false);
	EXPECT_EQ(written["rules"]["match_score_threshold"], 200);
	EXPECT_EQ(written["players"], 3);
	EXPECT_EQ(SettingsStore::think_seconds(), 0.5) << "saving ended the run's override";

	// The person's own values are saved, and stay theirs.
	ASSERT_TRUE(SettingsStore::apply(Json::parse(R"({"think": 0.75, "rules": {"knockout": false}})")));
	// Applying 0.75 ended the override of think, so this 0.5 is saved although it equals the old
	// override. The threshold was not set by the person, so its override of 50 still holds and 200
	// is written.
	SettingsStore::data()["think"] = 0.5;
	ASSERT_TRUE(SettingsStore::save());
	written = read_json_file(file()).value;
	EXPECT_EQ(written["think"], 0.5);
	EXPECT_EQ(written["rules"]["knockout"], false);
	EXPECT_EQ(written["rules"]["match_score_threshold"], 200);

	// Loading the file afresh ends the overrides.
	SettingsStore::load_from_disk();
	// The same 50 that was held back as an override is now an ordinary change, because the load
	// dropped the record of what lay beneath.
	SettingsStore::data()["rules"]["match_score_threshold"] = 50;
	ASSERT_TRUE(SettingsStore::save());
	EXPECT_EQ(read_json_file(file()).value["rules"]["match_score_threshold"], 50);
}

TEST_F(SettingsTest, MergeTakesRulesKeyByKeyAndIgnoresRulesThatAreNotAnObject) {
	Json base = SettingsStore::_defaults();
	// A rules value that is no object is passed over by itself; the locale in the same patch is
	// still taken.
	SettingsStore::merge(base, Json::parse(R"({"rules": 5, "locale": "sw"})"));
	EXPECT_EQ(base["rules"], HouseRules().to_dict());
	EXPECT_EQ(base["locale"], "sw");
	SettingsStore::merge(base, Json::parse(R"({"rules": {"hand_size": 6, "unknown_rule": 1}})"));
	EXPECT_EQ(base["rules"]["hand_size"], 6);
	EXPECT_EQ(base["rules"]["deck_count"], 2);
	EXPECT_EQ(base["rules"]["unknown_rule"], 1);
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
	struct Row {
		const char* text;
		bool kept;
	};
	const Row rows[] = {
		{"{\"players\": 3,", true},  // cut short
		{"[\"not\", \"settings\"]", true},
		{"\"text\"", true},
		{"  \n", false},  // nothing in it to keep
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.text);
		// Wiping the folder gives each row a fresh ".corrupt-1" name. Without it, the copy from
		// the third row would still be there when the last row expects none.
		fs::remove_all(user.path());
		fs::create_directories(user.path());
		testing::internal::CaptureStderr();
		load(row.text);
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_EQ(SettingsStore::data(), SettingsStore::_defaults());
		const fs::path aside = file().string() + ".corrupt-1";
		EXPECT_EQ(fs::exists(aside), row.kept);
		EXPECT_EQ(log.find("[meta]") != std::string::npos, row.kept) << log;
		if (row.kept) {
			EXPECT_EQ(read_text_file(aside).text, row.text);
			ASSERT_TRUE(SettingsStore::save());
			// Read a second time after the save, to show that saving replaced the settings file
			// and left the copy alone.
			EXPECT_EQ(read_text_file(aside).text, row.text);
			EXPECT_EQ(read_json_file(file()).value, sorted(SettingsStore::_defaults()));
		}
	}
}

// The text is valid, so the lack of permission is the one obstacle. The store must not take this
// for an empty or broken file: writing defaults over it would lose settings that are still good.
TEST_F(SettingsTest, AFileThatCannotBeReadGivesDefaultsAndIsNeverWritten) {
	const std::string stored = "{\"players\": 3, \"locale\": \"sw\"}";
	write_file(file(), stored);
	test::UnreadableFile locked(file());
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	testing::internal::CaptureStderr();
	SettingsStore::load_from_disk();
	// A copy, taken before apply() changes the live settings, so the defaults can still be
	// compared afterwards.
	const Json loaded = SettingsStore::data();
	const bool applied = SettingsStore::apply(Json::parse(R"({"players": 2})"));
	const std::string log = testing::internal::GetCapturedStderr();
	// Permission has to come back before the file is read below to show that its text is
	// unchanged.
	locked.restore();
	EXPECT_EQ(loaded, SettingsStore::_defaults());
	EXPECT_FALSE(applied);
	EXPECT_EQ(SettingsStore::players(), 2);  // kept in memory for the run
	EXPECT_NE(log.find("[meta] could not read " + file().string()), std::string::npos) << log;
	EXPECT_NE(log.find("[meta] could not write " + file().string()), std::string::npos) << log;
	EXPECT_EQ(read_text_file(file()).text, stored);
	EXPECT_FALSE(fs::exists(file().string() + ".corrupt-1"));
}

TEST_F(SettingsTest, AnUnwritableFileIsLoggedAndTheLiveSettingsStay) {
	// A plain file stands where the path needs a folder, so the write fails whatever rights the
	// process has.
	write_file(user.path() / "blocker", "x");
	SettingsStore::set_path(user.path() / "blocker" / "settings.json");
	SettingsStore::data() = SettingsStore::_defaults();
	testing::internal::CaptureStderr();
	EXPECT_FALSE(SettingsStore::apply(Json::parse(R"({"players": 2})")));
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("[meta] could not write " + (user.path() / "blocker" / "settings.json").string()),
	          std::string::npos)
		<< log;
	EXPECT_EQ(SettingsStore::players(), 2);
}

}  // namespace
}  // namespace kadi
