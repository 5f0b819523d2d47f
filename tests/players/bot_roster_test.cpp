// Personalities, the local cast and its seeded seat orders, persona lookups, and the shared
// scoring weights read from the shipped file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <stdlib.h>

#include "bot_test_support.h"
#include "locale/strings.h"
#include "platform/paths.h"
#include "platform/unreadable_file.h"
#include "players/bot_keys.h"
#include "players/bot_weights.h"

namespace kadi_test {
namespace {

using kadi::BotWeights;
using kadi::CastRow;
using kadi::Strings;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The value 17 matches none of the four personalities named above it, so the lookup must fall back
// to "calm" instead of failing. A default Bot gets the same personality.
TEST(Personalities, HaveTheirNames) {
	EXPECT_EQ(Bot::personality_name_of(Personality::CALM), "calm");
	EXPECT_EQ(Bot::personality_name_of(Personality::ADVERSARIAL), "adversarial");
	EXPECT_EQ(Bot::personality_name_of(Personality::FRIENDLY), "friendly");
	EXPECT_EQ(Bot::personality_name_of(Personality::CHAOTIC), "chaotic");
	EXPECT_EQ(Bot::personality_name_of(static_cast<Personality>(17)), "calm");
	EXPECT_EQ(Bot("x", Personality::CHAOTIC).personality_name(), "chaotic");
	Bot plain;
	EXPECT_EQ(plain.name, "Bot");
	EXPECT_EQ(plain.personality, Personality::CALM);
	EXPECT_FALSE(plain.is_interactive());
}

// Returns the keys without their order but with their repeats. A cast that held one persona twice
// and lost another would still have the right size, and a plain set would hide the repeat, so the
// comparison is between multisets.
std::multiset<std::string> keys_of(const std::vector<CastRow>& rows) {
	std::multiset<std::string> out;
	for (const CastRow& row : rows) {
		out.insert(std::string(row.key));
	}
	return out;
}

TEST(Roster, SeededOrdersHoldEachPersonaOnce) {
	const std::multiset<std::string> trio = {"player.1", "player.2", "player.3"};
	const std::multiset<std::string> four = {"player.1", "player.2", "player.3", "player.4"};
	std::set<std::vector<std::string>> orders;
	for (std::int64_t seed : {0, 1, 2, 3, 7, 2026, -5, 123456789}) {
		const auto cast = Bot::cast_for(seed);
		// The order is a function of the seed alone: a second call with the same seed must give an
		// equal cast, for zero and negative seeds too.
		EXPECT_EQ(cast, Bot::cast_for(seed)) << seed;
		EXPECT_EQ(keys_of(cast), trio) << seed;
		const auto full = Bot::full_roster_for(seed);
		EXPECT_EQ(full, Bot::full_roster_for(seed)) << seed;
		EXPECT_EQ(keys_of(full), four) << seed;
		std::vector<std::string> order;
		for (const CastRow& row : full) {
			order.emplace_back(row.key);
		}
		orders.insert(order);
		for (const CastRow& row : full) {
			// Every row keeps the personality its key has in the cast.
			const auto persona = std::find_if(Bot::LOCAL_CAST.begin(), Bot::LOCAL_CAST.end(),
			                                  [&](const kadi::PersonaRow& p) { return p.key == row.key; });
			// This has to be an ASSERT, because the next line dereferences the iterator.
			ASSERT_NE(persona, Bot::LOCAL_CAST.end());
			EXPECT_EQ(persona->style, row.style);
		}
	}
	// Different seeds may land on the same order, so eight distinct orders are not required. Two
	// are enough to show that the seed has an effect.
	EXPECT_GT(orders.size(), 1u);
}

TEST(Roster, TheCastAsWritten) {
	EXPECT_EQ(Bot::TRIO[0], (CastRow{"player.1", Personality::ADVERSARIAL}));
	EXPECT_EQ(Bot::TRIO[1], (CastRow{"player.2", Personality::CHAOTIC}));
	EXPECT_EQ(Bot::TRIO[2], (CastRow{"player.3", Personality::CALM}));
	EXPECT_EQ(Bot::SPARE, (CastRow{"player.4", Personality::CALM}));
	// Listed in the order of LOCAL_CAST and indexed by the loop below, which runs to the size of
	// the cast. A persona added to the cast needs its color added here as well.
	const char* colors[] = {"#f5c518", "#d92b2b", "#7b2ff7", "#2e8b57"};
	std::set<std::string> usernames;
	for (std::size_t i = 0; i < Bot::LOCAL_CAST.size(); ++i) {
		const auto& row = Bot::LOCAL_CAST[i];
		EXPECT_EQ(row.color, colors[i]);
		const std::string username(row.username);
		// A username has 6 to 15 characters, made of the letters a to z and at most one
		// underscore.
		EXPECT_GE(username.size(), 6u);
		EXPECT_LE(username.size(), 15u);
		EXPECT_LE(std::count(username.begin(), username.end(), '_'), 1);
		EXPECT_TRUE(std::all_of(username.begin(), username.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
			<< username;
		usernames.insert(username);
	}
	// The set drops repeats, so four entries from a cast of four mean that no two personas share a
	// username.
	EXPECT_EQ(usernames.size(), 4u);
}

TEST(Roster, LocalRosterRowsAreNamedInTheCurrentLanguage) {
	// Names are looked up in the current language. The locale is set before the roster is built,
	// so that the roster and the Strings::text calls below read the same table.
	Strings::set_locale("en");
	const Json roster = Bot::local_roster();
	ASSERT_EQ(roster.size(), 4u);
	for (std::size_t i = 0; i < roster.size(); ++i) {
		const Json& row = roster[i];
		const auto& persona = Bot::LOCAL_CAST[i];
		EXPECT_EQ(row["name"], Strings::text(persona.key));
		EXPECT_EQ(row["username"], std::string(persona.username));
		EXPECT_EQ(row["personality"], Bot::personality_name_of(persona.style));
		EXPECT_EQ(row["color"], std::string(persona.color));
		EXPECT_EQ(row["tagline"], "");
		EXPECT_EQ(row["chaos_noise"], 0.0);
		EXPECT_EQ(row["wild_rate"], 0.0);
		// The displayed name, not the key, is what the lookups take, so each name from the roster
		// must lead back to its own username and color.
		const std::string name = row["name"];
		EXPECT_TRUE(Bot::is_bot_name(name));
		EXPECT_EQ(Bot::username_of(name), persona.username);
		EXPECT_EQ(Bot::color_of(name), persona.color);
	}
}

// "player.1" is the key of a persona and still finds nothing, since the lookups compare displayed
// names. A miss gives an empty string, and so does the empty name.
TEST(Roster, ANameThatIsNoPersonaFindsNothing) {
	for (const char* who : {"Wewe", "", "player.1", "baraka_bot"}) {
		EXPECT_FALSE(Bot::is_bot_name(who)) << who;
		EXPECT_EQ(Bot::username_of(who), "") << who;
		EXPECT_EQ(Bot::color_of(who), "") << who;
	}
}

// The weights read from a data folder of the test's own; the shipped folder comes back after.
class Weights : public testing::Test {
protected:
	// The order matters: the variable must point at the new folder before reload() drops the old
	// table, because the next lookup reads from wherever it points then.
	void SetUp() override {
		std::string pattern = (std::filesystem::temp_directory_path() / "kadi-weights-XXXXXX").string();
		ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
		// mkdtemp writes the real name over the X characters in the buffer, so the path is taken
		// from it after the call.
		_folder = pattern;
		// The old value is copied into a string, since the pointer from getenv may stop being
		// valid once setenv changes the variable.
		if (const char* old = std::getenv("KADI_DATA_DIR")) {
			_old = old;
		}
		::setenv("KADI_DATA_DIR", _folder.c_str(), 1);
		// An ofstream does not create folders, so write() depends on this one being there.
		std::filesystem::create_directories(_folder / "players");
		BotWeights::reload();
	}
	// The variable is put back before reload(), so that the next test to look up a weight reads
	// the folder that was in force before this one.
	void TearDown() override {
		if (_old) {
			::setenv("KADI_DATA_DIR", _old->c_str(), 1);
		} else {
			::unsetenv("KADI_DATA_DIR");
		}
		// With an error code, remove_all reports a failed removal without throwing out of
		// TearDown.
		std::error_code ec;
		std::filesystem::remove_all(_folder, ec);
		BotWeights::reload();
	}
	// The temporary stream closes at the end of its statement, so the text is on disk before the
	// table is dropped.
	void write(const std::string& text) {
		std::ofstream(_folder / "players" / "bot_weights.json", std::ios::binary) << text;
		BotWeights::reload();
	}
	// Reads the table, returning what was logged on the way.
	static std::string load() {
		// The file is read by the first lookup after a reload, not by reload() itself, so whatever
		// the read logs falls inside the capture.
		CaptureStderr();
		BotWeights::get(kadi::Weight::DRAW);
		return GetCapturedStderr();
	}

	std::filesystem::path _folder;
	// Empty when the variable was not set, which TearDown must tell apart from a variable set to
	// an empty string.
	std::optional<std::string> _old;
};

void expect_defaults(const Json& weights) {
	// An equal count together with a match for each default key leaves no room for a missing or an
	// extra key.
	ASSERT_EQ(weights.size(), kadi::WEIGHT_COUNT);
	for (const auto& [key, value] : kadi::DEFAULT_WEIGHTS) {
		EXPECT_EQ(weights[std::string(key)], value) << key;
	}
}

// A weights file that gives nothing usable is no error: the defaults stand and nothing is said.
TEST_F(Weights, MissingUnreadableMalformedOrNonObjectFilesKeepTheDefaultsQuietly) {
	const std::filesystem::path file = _folder / "players" / "bot_weights.json";
	struct Row {
		const char* name;
		const char* text;  // nullptr: no file at all
	};
	const Row rows[] = {{"missing", nullptr}, {"empty", ""},      {"blank", "  \n"},
	                    {"malformed", "{\"draw\": "}, {"list", "[1, 2]"}, {"number", "42"}};
	// The "missing" row has to come first, because the rows after it leave a file in the folder.
	for (const Row& row : rows) {
		if (row.text != nullptr) {
			write(row.text);
		}
		EXPECT_EQ(load(), "") << row.name;
		expect_defaults(Bot::current_weights());
	}
	// A good file that may not be read is as quiet as none.
	write(R"({"draw": -5000})");
	{
		// The file holds -5000 for "draw", so a read that got through would show up as a changed
		// table. Where the process can read the file regardless of its permissions, the check is
		// skipped.
		kadi::test::UnreadableFile locked(file);
		if (locked.is_unreadable()) {
			EXPECT_EQ(load(), "") << "no permission";
			expect_defaults(Bot::current_weights());
		}
	}
	// A folder in the file's place cannot be read as one.
	std::filesystem::remove(file);
	std::filesystem::create_directories(file);
	// The folder was changed without write(), so the table has to be dropped by hand.
	BotWeights::reload();
	EXPECT_EQ(load(), "") << "unreadable";
	expect_defaults(Bot::current_weights());
}

TEST_F(Weights, AFileChangesOnlyTheKeysItGivesAsNumbers) {
	write(R"({"draw": 5.5, "not_a_weight": 99, "finish": "high", "catch": 1e3})");
	const std::string log = load();
	// "finish" is a known key with a string for a value: it keeps its default, and the log names
	// it.
	EXPECT_NE(log.find("\"finish\""), std::string::npos) << log;
	const Json weights = Bot::current_weights();
	ASSERT_EQ(weights.size(), kadi::WEIGHT_COUNT);
	for (const auto& [key, value] : kadi::DEFAULT_WEIGHTS) {
		const double expected = key == "draw" ? 5.5 : key == "catch" ? 1000.0 : value;
		EXPECT_EQ(weights[std::string(key)], expected) << key;
	}
	EXPECT_FALSE(weights.contains("not_a_weight"));
	// An unknown key reads as 0.0 even though the file gives it 99.
	EXPECT_EQ(BotWeights::get("not_a_weight"), 0.0);
	EXPECT_EQ(BotWeights::get("draw"), 5.5);
}

TEST_F(Weights, TheTableIsReadOnceAndSharedByEveryBot) {
	write(R"({"draw": 5000})");
	Bot bot;
	const Json view = view_of({"7H", "9C"});
	const Json legal = moves({play({"7H"}), move(kadi::LegalMoves::DRAW)});
	EXPECT_EQ(bot.choose_action(view, legal), move(kadi::LegalMoves::DRAW));
	// Edits after the first lookup are not seen.
	std::ofstream(_folder / "players" / "bot_weights.json") << R"({"draw": -5000})";
	// At 5000 drawing beats the 7H, and at -5000 it would lose. The second bot still draws, so it
	// uses the table the first one loaded. The edit above bypasses write(), which would have
	// dropped that table.
	EXPECT_EQ(Bot("other").choose_action(view, legal), move(kadi::LegalMoves::DRAW));
}

// A plain TEST without the Weights fixture, so data_dir() is not pointed at a temporary folder.
TEST(ShippedWeights, HoldExactlyTheTwentySixKeysAsNumbers) {
	const kadi::JsonRead read = kadi::read_json_file(kadi::data_dir() / "players" / "bot_weights.json");
	ASSERT_EQ(read.status, kadi::JsonFileStatus::OK);
	ASSERT_TRUE(read.value.is_object());
	// The loop below finds each default key in the file, so an equal count rules out any extra
	// one.
	EXPECT_EQ(read.value.size(), kadi::WEIGHT_COUNT);
	for (const auto& [key, value] : kadi::DEFAULT_WEIGHTS) {
		ASSERT_TRUE(read.value.contains(std::string(key))) << key;
		EXPECT_TRUE(read.value[std::string(key)].is_number()) << key;
	}
}

}  // namespace
}  // namespace kadi_test
