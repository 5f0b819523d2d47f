// The tables that ship in data/locale: English holds every key the program asks for, every other
// language and overlay holds only keys English knows, and the real files load and fall back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "locale/string_keys.h"
#include "locale/strings.h"
#include "locale_fixture.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace kadi_test {
namespace {

using kadi::Json;
using kadi::Strings;
namespace keys = kadi::string_keys;

// Failures are reported with EXPECT because googletest's ASSERT macros can't be used in a function
// that returns a value. The value is returned even after a failure, and the caller goes on with
// it.
Json read_table(const std::string& relative) {
	const kadi::JsonRead read = kadi::read_json_file(kadi::data_dir() / relative);
	EXPECT_EQ(read.status, kadi::JsonFileStatus::OK) << relative;
	EXPECT_TRUE(read.value.is_object()) << relative;
	return read.value;
}

// Every key the players, services and link ask for, by family.
std::vector<std::string> program_keys() {
	// A key that is built from a prefix at run time can't be found by searching for its full text,
	// so each family is spelled out here. A new key has to be added to this list before the
	// English table is checked for it.
	std::vector<std::string> out;
	for (std::string_view key :
	     {keys::PLAYER_YOU, keys::PLAYER_1, keys::PLAYER_2, keys::PLAYER_3, keys::PLAYER_4, keys::CARD_BACK,
	      keys::CARD_JOKER, keys::FX_CARDS_LEFT, keys::FX_CARDS_PICKED, keys::HOME_OFFLINE, keys::LOBBY_NEED_ONE_MORE,
	      keys::LOBBY_ROOM_FULL, keys::LOBBY_WAITING_READY, keys::LOBBY_WAITING_RECONNECT, keys::ACCOUNT_OFFLINE,
	      keys::ACCOUNT_EMAIL_TAKEN, keys::ACCOUNT_NAME_TAKEN, keys::ACCOUNT_NAME_EMPTY, keys::ACCOUNT_BAD_LOGIN,
	      keys::NET_NO_SDK, keys::NET_SIGN_IN_FAILED, keys::NET_NO_SOCKET, keys::NET_NO_ROOM, keys::NET_NO_HALL}) {
		// emplace_back() builds the string from the view; push_back() would not compile, as a
		// string_view doesn't convert to a string by itself.
		out.emplace_back(key);
	}
	// Reason words from the wire, shown as "net." and the word.
	for (const char* word : {"not_your_turn", "illegal", "busy", "stale", "unknown_token", "version", "dropped", "left",
	                         "host_ended"}) {
		out.push_back(std::string(keys::NET_PREFIX) + word);
	}
	for (const char* suit : {"S", "H", "D", "C"}) {
		out.push_back(std::string(keys::SUIT_PREFIX) + suit);
	}
	// The commentary's lines; the second list also has a wording about the local player.
	for (const char* type : {"cards_dealt", "penalty_stacked", "penalty_forwarded", "question_answered",
	                         "suit_demanded", "card_demanded", "direction_reversed", "kadi_caught", "deck_reshuffled",
	                         "round_scored"}) {
		out.push_back(std::string(keys::EVENT_PREFIX) + type);
	}
	for (const char* type : {"card_played", "cards_drawn", "penalty_blocked", "penalty_served_from", "penalty_served",
	                         "question_unanswered", "player_skipped", "extra_turn", "jack_kickback", "kadi_called",
	                         "kadi_catch_window_opened", "kadi_catch_missed", "round_won", "match_over", "kadi_lapsed",
	                         "kadi_fined"}) {
		out.push_back(std::string(keys::EVENT_PREFIX) + type);
		// Each type in this list gives two keys, the plain one and the same one with the suffix,
		// so English must hold both wordings.
		out.push_back(std::string(keys::EVENT_PREFIX) + type + std::string(keys::SELF_SUFFIX));
	}
	return out;
}

// Placeholders of a template, in order ("%s", "%d"), for comparing translations.
std::string placeholders(const std::string& text) {
	// Keeps the one character after each percent sign: "%s and %d" gives "sd", while "%d and %s"
	// gives "ds", so a translation that swaps the two is caught. "100%% of %d" gives just "d".
	std::string out;
	// Comparing i + 1 with the size keeps the look-ahead inside the text and also works for an
	// empty one. A lone percent sign at the end is passed over.
	for (std::size_t i = 0; i + 1 < text.size(); ++i) {
		if (text[i] == '%') {
			if (text[i + 1] != '%') {
				out += text[i + 1];
			}
			// Steps over the character just read. Without this the second sign of "%%d" would
			// start a placeholder of its own.
			++i;
		}
	}
	return out;
}

TEST(ShippedTables, EnglishHoldsEveryKeyTheProgramAsksFor) {
	const Json en = read_table("locale/en.json");
	for (const std::string& key : program_keys()) {
		// contains() comes first, so a missing key is reported without being indexed.
		EXPECT_TRUE(en.contains(key) && en[key].is_string()) << key;
	}
	// The table's own name is not among program_keys(), so it is asked for separately.
	EXPECT_TRUE(en.contains(std::string(keys::META_NAME)));
}

// Goes from each table to English, so a table may lack keys and still pass; completeness is tested
// for Swahili alone, in the next test.
TEST(ShippedTables, OtherLanguagesAndOverlaysOnlyHoldKnownKeysWithTheSamePlaceholders) {
	const Json en = read_table("locale/en.json");
	std::vector<std::string> files;
	for (const std::string& code : Strings::available()) {
		files.push_back("locale/" + code + ".json");
	}
	for (const std::string& name : Strings::terms_available()) {
		files.push_back("locale/terms/" + name + ".json");
	}
	// English, Swahili and one overlay make three. Without this floor an empty listing would skip
	// the loop and pass.
	ASSERT_GE(files.size(), 3u);
	for (const std::string& file : files) {
		const Json table = read_table(file);
		for (auto it = table.begin(); it != table.end(); ++it) {
			// The two ASSERTs guard the comparison below, which takes both entries as text. A
			// placeholder mismatch only marks a failure, so the remaining keys are still compared.
			ASSERT_TRUE(it.value().is_string()) << file << " " << it.key();
			ASSERT_TRUE(en.contains(it.key())) << file << " has a key English lacks: " << it.key();
			EXPECT_EQ(placeholders(it.value().get<std::string>()), placeholders(en[it.key()].get<std::string>()))
				<< file << " " << it.key();
		}
	}
}

// The opposite direction to the test above: every English key must be in the Swahili table,
// whatever its text.
TEST(ShippedTables, SwahiliIsComplete) {
	const Json en = read_table("locale/en.json");
	const Json sw = read_table("locale/sw.json");
	for (auto it = en.begin(); it != en.end(); ++it) {
		EXPECT_TRUE(sw.contains(it.key())) << it.key();
	}
}

// Tests that change the language or overlay use this fixture, because that choice is process-wide
// and would carry over into the next test.
class ShippedStrings : public StringsTest {};

TEST_F(ShippedStrings, LanguagesAndTermsAreListedWithTheirNames) {
	const auto languages = Strings::available();
	EXPECT_NE(std::find(languages.begin(), languages.end(), "en"), languages.end());
	EXPECT_NE(std::find(languages.begin(), languages.end(), "sw"), languages.end());
	// The overlays' folder lies beside the language files and must not be listed as a language.
	EXPECT_EQ(std::find(languages.begin(), languages.end(), "terms"), languages.end());
	const auto terms = Strings::terms_available();
	EXPECT_NE(std::find(terms.begin(), terms.end(), "sheng"), terms.end());
	EXPECT_EQ(Strings::name_of("en"), "English");
	EXPECT_EQ(Strings::name_of("sw"), "Kiswahili");
	EXPECT_EQ(Strings::terms_name_of("sheng"), "Sheng (Nairobi)");
}

TEST_F(ShippedStrings, SwahiliWithTheShengOverlayFallsThroughInOrder) {
	Strings::set_locale("sw");
	EXPECT_EQ(Strings::text(keys::PLAYER_YOU), "Wewe");
	EXPECT_EQ(Strings::text("event.card_played", {"Juma", "7H"}), "Juma anacheza 7H.");
	// The overlay has its own wording for the played card but none for PLAYER_YOU, which therefore
	// still comes from Swahili.
	Strings::set_terms("sheng");
	EXPECT_EQ(Strings::text("event.card_played", {"Juma", "7H"}), "Juma anaangusha 7H.");
	EXPECT_EQ(Strings::text(keys::PLAYER_YOU), "Wewe");
	Strings::set_locale("en");
	EXPECT_EQ(Strings::text(keys::PLAYER_YOU), "You");
	// Changing the language leaves the overlay in force, so this line stays in Sheng while
	// PLAYER_YOU turns English.
	EXPECT_EQ(Strings::text("event.card_played", {"Juma", "7H"}), "Juma anaangusha 7H.");
}

}  // namespace
}  // namespace kadi_test
