// The string tables on small hand-made tables: lookup order, fallbacks and their warnings, listing
// and display names, and the reading of broken files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locale/strings.h"
#include "locale_fixture.h"

namespace kadi_test {
namespace {

using kadi::Strings;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The data folder is a member, so it exists before SetUp() runs and is removed only after
// TearDown() has reset the tables.
class StringTables : public StringsTest {
protected:
	// The files are written before the base class resets the tables, because that reset reads the
	// English file at once. "shared" is in all three tables, "greet" in two, and "only.en" and
	// "only.terms" in one each, so every step of the lookup has a key that ends there.
	void SetUp() override {
		data.write("locale/en.json", R"({"_meta.name": "English", "greet": "Hello", "shared": "en shared",
			"count": "%d cards", "blank": "", "only.en": "english only", "two": "%s and %s"})");
		data.write("locale/sw.json", R"({"_meta.name": "Kiswahili", "greet": "Habari", "shared": "sw shared"})");
		data.write("locale/terms/coast.json", R"({"_meta.name": "Pwani", "shared": "coast shared",
			"only.terms": "overlay only"})");
		StringsTest::SetUp();
	}
	DataFolder data;
};

TEST_F(StringTables, OverlayThenLanguageThenEnglish) {
	Strings::set_locale("sw");
	Strings::set_terms("coast");
	EXPECT_EQ(Strings::text("shared"), "coast shared");
	EXPECT_EQ(Strings::text("greet"), "Habari");
	EXPECT_EQ(Strings::text("only.en"), "english only");
	// An overlay key counts as present even when no language has it.
	EXPECT_TRUE(Strings::has("only.terms"));
	Strings::set_terms("");
	// Taking the overlay away uncovers the Swahili text again; the language itself is unchanged.
	EXPECT_EQ(Strings::text("shared"), "sw shared");
	EXPECT_FALSE(Strings::has("only.terms"));
	EXPECT_EQ(Strings::locale(), "sw");
	EXPECT_EQ(Strings::terms(), "");
}

TEST_F(StringTables, MissingLanguageFileWarnsOnceAndFallsBackToEnglish) {
	// Capturing starts before set_locale(), as that call already reads the file and may warn.
	CaptureStderr();
	Strings::set_locale("fr");
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(Strings::text("greet"), "Hello");
	}
	EXPECT_TRUE(Strings::has("greet"));
	const std::string log = GetCapturedStderr();
	// Five lookups and one has() follow the failed read, yet the warning appears once.
	EXPECT_EQ(count_of(log, "[strings] no locale file at "), 1) << log;
	EXPECT_NE(log.find("fr.json"), std::string::npos) << log;
}

TEST_F(StringTables, MalformedLanguageFileSaysSoOnceAndFallsBack) {
	// Text cut off in the middle, an array, an empty file, a bare string and a number. Some of
	// these are valid JSON, but a table has to be an object.
	const std::vector<std::string> broken = {"{\"greet\": ", "[\"greet\", \"Salut\"]", "", "\"text\"", "42"};
	for (const std::string& text : broken) {
		data.write("locale/xx.json", text);
		// Every round reuses the name "xx", so the table remembered from the round before must be
		// dropped first.
		Strings::reload();
		CaptureStderr();
		Strings::set_locale("xx");
		EXPECT_EQ(Strings::text("greet"), "Hello") << text;
		EXPECT_EQ(Strings::text("greet"), "Hello") << text;
		const std::string log = GetCapturedStderr();
		EXPECT_EQ(count_of(log, " is not a JSON object"), 1) << text << "\n" << log;
		// Counting the bare prefix as well shows that no second warning of another kind was
		// written.
		EXPECT_EQ(count_of(log, "[strings] "), 1) << text << "\n" << log;
	}
}

TEST_F(StringTables, MissingKeyShowsTheKeyAndWarnsEveryTime) {
	CaptureStderr();
	EXPECT_EQ(Strings::text("nowhere.key"), "nowhere.key");
	// The arguments are not added to the key, and this second lookup warns again, which makes two
	// in the log.
	EXPECT_EQ(Strings::text("nowhere.key", {"a", 3}), "nowhere.key");
	const std::string log = GetCapturedStderr();
	EXPECT_EQ(count_of(log, "[strings] missing string: nowhere.key"), 2) << log;

	CaptureStderr();
	// Asking whether a key exists is silent, unlike asking for its text.
	EXPECT_FALSE(Strings::has("nowhere.key"));
	EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(StringTables, TemplatesWithoutArgumentsOrWithoutTextStayAsTyped) {
	EXPECT_EQ(Strings::text("count"), "%d cards");
	EXPECT_EQ(Strings::text("count", {7}), "7 cards");
	// An empty text is still a text: the result is empty and not the key "blank".
	EXPECT_EQ(Strings::text("blank", {"x", 1}), "");
	EXPECT_EQ(Strings::text("two", {"Juma", "Amani"}), "Juma and Amani");
	EXPECT_EQ(Strings::text("two", {"Juma"}), "Juma and %s");
}

// Unlike a language, an overlay may be missing or malformed without a warning.
TEST_F(StringTables, MissingOrBrokenOverlayIsSilentlyNoOverlay) {
	data.write("locale/terms/broken.json", "{not json");
	for (const char* name : {"absent", "broken"}) {
		CaptureStderr();
		Strings::set_terms(name);
		EXPECT_EQ(Strings::text("shared"), "en shared") << name;
		EXPECT_EQ(GetCapturedStderr(), "") << name;
	}
}

// A number or a null doesn't stop the search, which goes on to English.
TEST_F(StringTables, ValuesThatAreNotTextCountAsAbsent) {
	data.write("locale/sw.json", R"({"greet": 5, "shared": null})");
	Strings::reload();
	Strings::set_locale("sw");
	EXPECT_EQ(Strings::text("greet"), "Hello");
	EXPECT_EQ(Strings::text("shared"), "en shared");
}

TEST_F(StringTables, NamesThatAreNotPlainStemsNeverReachOutsideTheFolder) {
	// A table one folder up, which "../secret" would name as a path.
	data.write("secret.json", R"({"greet": "leaked"})");
	// The path climbs out of both folders, so this file lands beside secret.json. Both targets
	// exist, and a name that was followed would therefore show its text instead of "Hello".
	data.write("locale/terms/../../secret2.json", R"({"greet": "leaked too"})");
	for (const char* code : {"../secret", "/etc/passwd", "en/../sw", "a b", ""}) {
		Strings::reload();
		CaptureStderr();
		Strings::set_locale(code);
		Strings::set_terms("../../secret2");
		EXPECT_EQ(Strings::text("greet"), "Hello") << code;
		// Ends the capture and drops the log; only the returned text matters here.
		GetCapturedStderr();
		EXPECT_EQ(Strings::name_of(code), code);
	}
	Strings::set_terms("");
	EXPECT_EQ(Strings::terms_name_of("../../secret2"), "../../secret2");
}

TEST_F(StringTables, ListingKeepsJsonAndRemappedJsonFilesSorted) {
	data.write("locale/zz.json.remap", "{}");
	data.write("locale/notes.txt", "x");
	data.write("locale/aa.json", "{}");
	data.write("locale/terms/beach.json.remap", "{}");
	// "zz.json.remap" is listed as "zz", and both the text file and the terms folder are left out.
	EXPECT_EQ(Strings::available(), (std::vector<std::string>{"aa", "en", "sw", "zz"}));
	EXPECT_EQ(Strings::terms_available(), (std::vector<std::string>{"beach", "coast"}));
}

TEST_F(StringTables, ListingAFolderThatIsNotThereGivesNothing) {
	std::filesystem::remove_all(data.path() / "locale");
	EXPECT_TRUE(Strings::available().empty());
	EXPECT_TRUE(Strings::terms_available().empty());
}

TEST_F(StringTables, DisplayNamesComeFromTheFilesOrAreTheCode) {
	data.write("locale/nm.json", R"({"greet": "x"})");
	EXPECT_EQ(Strings::name_of("sw"), "Kiswahili");
	// "nm" has a file without a name and "qq" has no file; both give back the code.
	EXPECT_EQ(Strings::name_of("nm"), "nm");
	EXPECT_EQ(Strings::name_of("qq"), "qq");
	EXPECT_EQ(Strings::terms_name_of("coast"), "Pwani");
	EXPECT_EQ(Strings::terms_name_of("nothing"), "nothing");
}

TEST_F(StringTables, ReloadReadsTheFilesAgain) {
	Strings::set_locale("sw");
	EXPECT_EQ(Strings::text("greet"), "Habari");
	data.write("locale/sw.json", R"({"greet": "Jambo"})");
	EXPECT_EQ(Strings::text("greet"), "Habari");  // cached until reload
	Strings::reload();
	EXPECT_EQ(Strings::text("greet"), "Jambo");
	// Reloading drops the texts but keeps the chosen language.
	EXPECT_EQ(Strings::locale(), "sw");
}

}  // namespace
}  // namespace kadi_test
