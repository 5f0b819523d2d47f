// The random source, the revision stamp, the user arguments and the per-user file guards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QProcess>

#include <gtest/gtest.h>

#include "platform/crypto_random.h"
#include "platform/git_stamp.h"
#include "platform/json.h"
#include "platform/user_args.h"
#include "platform/user_files.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// An empty text passes as well, so callers check the length separately.
bool is_lower_hex(const std::string& text) {
	return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Goes straight to the path, past the guards under test, so a test can set up any content it
// needs.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

std::string read_file(const fs::path& path) {
	return read_text_file(path).text;
}

// The order is whatever the system gives, which is enough here because callers expect exactly one
// entry.
std::vector<std::string> entries_of(const fs::path& folder) {
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(folder)) {
		names.push_back(entry.path().filename().string());
	}
	return names;
}

// --- cryptographic random source ---

TEST(CryptoRandom, TokensAndIdentitiesAreFreshLowerCaseHex) {
	const std::string token = crypto_random_hex(TOKEN_BYTES);
	const std::string device = crypto_random_hex(DEVICE_ID_BYTES);
	// Two digits per byte: 32 characters are 16 random bytes, and the 24 of a device identity are
	// 12.
	EXPECT_EQ(token.size(), 32u);
	EXPECT_EQ(device.size(), 24u);
	EXPECT_TRUE(is_lower_hex(token)) << token;
	EXPECT_TRUE(is_lower_hex(device)) << device;
	// 128 random bits: a repeat would mean the source is not random at all.
	EXPECT_NE(token, crypto_random_hex(TOKEN_BYTES));
	EXPECT_EQ(crypto_random_bytes(0).size(), 0u);
	EXPECT_EQ(crypto_random_bytes(5).size(), 5u);
}

TEST(CryptoRandom, HexWritesTwoDigitsPerByteHighNibbleFirst) {
	// Each byte takes two digits even when it is small: 0x0f becomes "0f", not "f", so the length
	// always tells the byte count.
	EXPECT_EQ(to_hex({0x00, 0xab, 0x0f, 0xf0}), "00ab0ff0");
	EXPECT_EQ(to_hex({}), "");
}

// --- revision stamp ---

class GitStamp : public testing::Test {
protected:
	test::ScratchFolder folder;

	// Succeeds only when git starts, ends within 30 seconds and returns 0.
	bool run_git(const QStringList& args) {
		QProcess git;
		git.setWorkingDirectory(QString::fromStdString(folder.path().string()));
		git.setProcessChannelMode(QProcess::MergedChannels);
		git.start("git", args);
		return git.waitForFinished(30000) && git.exitCode() == 0;
	}
	// Trims the line end so that the result can be compared with a stamp directly.
	std::string git_output(const QStringList& args) {
		QProcess git;
		git.setWorkingDirectory(QString::fromStdString(folder.path().string()));
		git.start("git", args);
		git.waitForFinished(30000);
		return QString::fromUtf8(git.readAllStandardOutput()).trimmed().toStdString();
	}
};

TEST_F(GitStamp, OutsideARepositoryGivesNothing) {
	// Git searches parent folders too, so this holds only while the scratch folder lies outside
	// any repository.
	EXPECT_EQ(git_revision(folder.path()), "");
}

TEST_F(GitStamp, InsideARepositoryGivesTheShortRevisionOfHead) {
	ASSERT_TRUE(run_git({"init", "-q"}));
	// Name, address and signing are given here so that the commit works on a machine with no git
	// configuration.
	ASSERT_TRUE(run_git({"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false", "commit", "-q",
	                     "--allow-empty", "-m", "one"}));
	const std::string full = git_output({"rev-parse", "HEAD"});
	const std::string stamp = git_revision(folder.path());
	// The length git picks for a short revision varies, so the stamp is checked as a true prefix
	// of the full one instead of against a fixed size.
	ASSERT_GE(stamp.size(), 4u);
	EXPECT_LT(stamp.size(), full.size());
	EXPECT_EQ(full.substr(0, stamp.size()), stamp);  // no line end, no other text
}

TEST_F(GitStamp, MissingGitGivesNothing) {
	const char* old = std::getenv("PATH");
	// A copy, since the pointer from getenv may not survive the setenv below.
	const std::string saved = old != nullptr ? old : "";
	::setenv("PATH", folder.path().c_str(), 1);  // a folder with no git in it
	// The stamp is taken while PATH is changed and checked only after PATH is back, so later tests
	// find git again.
	const std::string stamp = git_revision(folder.path());
	::setenv("PATH", saved.c_str(), 1);
	EXPECT_EQ(stamp, "");
}

// --- user arguments and profiles ---

TEST(UserArguments, SkipTheProgramNameAndALeadingSeparatorOnly) {
	struct Row {
		Arguments argv;
		Arguments expected;
	};
	// Only a "--" directly after the program name is dropped; in the last row it follows --seed
	// and stays. An empty list, without even a program name, gives an empty result.
	const Row rows[] = {
		{{}, {}},
		{{"kadi"}, {}},
		{{"kadi", "--seed", "3"}, {"--seed", "3"}},
		{{"kadi", "--", "--profile", "a"}, {"--profile", "a"}},
		{{"kadi", "--seed", "--", "x"}, {"--seed", "--", "x"}},
	};
	for (const Row& row : rows) {
		EXPECT_EQ(user_arguments_of(row.argv), row.expected) << testing::PrintToString(row.argv);
	}
	// The arguments are kept for the whole process and each call replaces the earlier ones. The
	// last call below leaves only a program name, so no switch carries over into later tests.
	set_program_arguments({"kadi", "--", "--profile", "z"});
	EXPECT_EQ(user_arguments(), (Arguments{"--profile", "z"}));
	// The array has no closing null pointer, so the count of 3 is what bounds the reading.
	const char* argv[] = {"kadi", "--room", "r1"};
	set_program_arguments(3, argv);
	EXPECT_EQ(user_arguments(), (Arguments{"--room", "r1"}));
	set_program_arguments(Arguments{"kadi"});
	EXPECT_TRUE(user_arguments().empty());
}

TEST(UserArguments, ProfileTakesTheFirstOrLastSwitchThatNamesOne) {
	struct Row {
		Arguments args;
		std::string first;
		std::string last;
	};
	// FIRST and LAST differ only when several switches carry a name. With an empty name followed
	// by c, FIRST passes over the empty one and gives c as well.
	const Row rows[] = {
		{{}, "", ""},
		{{"--profile", "a"}, "a", "a"},
		{{"--profile", "a", "--seed", "1", "--profile", "b"}, "a", "b"},
		{{"--profile"}, "", ""},                         // no name after it
		{{"--profile", "", "--profile", "c"}, "c", "c"},  // an empty name is no name
		{{"--seed", "--profile"}, "", ""},
	};
	for (const Row& row : rows) {
		EXPECT_EQ(profile_name(row.args, ProfilePick::FIRST), row.first) << testing::PrintToString(row.args);
		EXPECT_EQ(profile_name(row.args, ProfilePick::LAST), row.last) << testing::PrintToString(row.args);
	}
}

TEST(UserArguments, ProfileFileNamesStayInTheFolderAndApart) {
	// Without a profile the name is stem and ending alone; otherwise an underscore and the escaped
	// profile go between them.
	EXPECT_EQ(profile_file_name("settings", ".json", ""), "settings.json");
	EXPECT_EQ(profile_file_name("settings", ".json", "bob-2_x.y"), "settings_bob-2_x.y.json");
	EXPECT_EQ(profile_file_name("kadi_device_id", "", "p"), "kadi_device_id_p");
	// With the slash escaped, "../up" can no longer climb out of the folder and stays part of one
	// file name.
	EXPECT_EQ(profile_file_name("records", ".json", "../up"), "records_..%2Fup.json");
	EXPECT_EQ(profile_file_name("records", ".json", "a b"), "records_a%20b.json");
	// Names that differ give files that differ, escapes included.
	EXPECT_NE(profile_file_name("records", ".json", "a/b"), profile_file_name("records", ".json", "a_b"));
	// The first profile becomes a%2Fb, so a percent sign typed by the user has to be escaped too,
	// or both would share one file.
	EXPECT_NE(profile_file_name("records", ".json", "a/b"), profile_file_name("records", ".json", "a%2Fb"));
	// This form picks the profile from the arguments itself: x comes first, so y is ignored.
	EXPECT_EQ(profile_file_name("records", ".json", {"--profile", "x", "--profile", "y"}, ProfilePick::FIRST),
	          "records_x.json");
}

// --- per-user file guards ---

TEST(UserFiles, AnUnreadableFileIsMovedAsideWhole) {
	test::ScratchFolder folder;
	const fs::path file = folder.path() / "settings.json";
	// An empty path means that nothing was moved.
	EXPECT_TRUE(keep_file_aside(file, "test").empty());  // nothing there

	write_file(file, "{broken");
	EXPECT_EQ(keep_file_aside(file, "test"), fs::path(file.string() + ".corrupt-1"));
	EXPECT_FALSE(fs::exists(file));
	EXPECT_EQ(read_file(file.string() + ".corrupt-1"), "{broken");

	write_file(file, "[2]");
	// The suffix 1 is taken, so the next copy gets 2 and the earlier one keeps its content.
	EXPECT_EQ(keep_file_aside(file, "test"), fs::path(file.string() + ".corrupt-2"));
	EXPECT_EQ(read_file(file.string() + ".corrupt-1"), "{broken");
	EXPECT_EQ(read_file(file.string() + ".corrupt-2"), "[2]");
}

TEST(UserFiles, PrivateFilesAreOwnerOnlyAndReplacedWhole) {
	test::ScratchFolder folder;
	const fs::path file = folder.path() / "sub" / "secret";
	// The folder "sub" does not exist yet, so the writer has to create it.
	ASSERT_TRUE(write_private_file_atomic(file, "first"));
	ASSERT_TRUE(write_private_file_atomic(file, "second"));
	EXPECT_EQ(read_file(file), "second");
	struct stat info {};
	ASSERT_EQ(::stat(file.c_str(), &info), 0);
	// The mask drops the file type bits. The mode is read after the second write, so replacing the
	// file must not widen its permissions.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	// No temporary file is left beside it.
	int entries = 0;
	for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) {
		++entries;
	}
	EXPECT_EQ(entries, 1);
}

// A per-user file that is there but cannot be read: a file without read permission (unreadable
// also to root, see UnreadableFile), or a folder standing where the file belongs.
class HeldUserFile : public testing::TestWithParam<bool> {
protected:
	// The test parameter picks the kind: true takes the read permission away, false puts a folder
	// at the path.
	bool locks_by_permission() const { return GetParam(); }
	// Puts a file there that cannot be read: one without read permission, or a folder in its place.
	void hold_file() {
		if (locks_by_permission()) {
			write_file(file, "{\"Ann\": {}}");
			locked.emplace(file);
			// Stays false where the process can read the file regardless of its mode; the tests
			// then skip.
			held = locked->is_unreadable();
		} else {
			fs::create_directory(file);
			held = true;
		}
	}
	test::ScratchFolder folder;
	// Members are built in the order of declaration, so folder has to stand above file, which is
	// made from it. The optional below is destroyed before the folder for the same reason.
	fs::path file = folder.path() / "records.json";
	std::optional<test::UnreadableFile> locked;
	bool held = false;
};

// Runs through the whole life of a hold: a failed read starts it, every write, move and removal is
// then refused, and a later read that no longer fails ends it.
TEST_P(HeldUserFile, IsLoggedOnceAndNeitherReplacedMovedNorRemovedUntilItReadsAgain) {
	hold_file();
	if (!held) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	// Capturing starts before the first read, because that is the one that logs.
	testing::internal::CaptureStderr();
	const JsonRead first = read_user_json_file(file, "test");
	const JsonRead again = read_user_json_file(file, "test");
	const TextRead text = read_user_text_file(file, "test");
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(first.status, JsonFileStatus::UNREADABLE);
	EXPECT_EQ(again.status, JsonFileStatus::UNREADABLE);
	EXPECT_TRUE(text.unreadable);
	EXPECT_TRUE(is_held_user_file(file));
	// The path differs only by a needless dot, so the hold has to be matched on the file and not
	// on the spelling of its path.
	EXPECT_TRUE(is_held_user_file(folder.path() / "." / "records.json"));  // another spelling
	const std::string line = "[test] could not read " + file.string();
	EXPECT_EQ(log.find(line), 0u) << log;
	// The line was found at 0, so searching from 1 finds only a second copy; three reads, one of
	// them through the text reader, must log it once.
	EXPECT_EQ(log.find(line, 1), std::string::npos) << log;  // once

	// All three writers have to refuse with the same message, the private one included.
	const FileWrite json = write_user_json_file(file, Json::object());
	const FileWrite plain = write_user_file_atomic(file, "x");
	const FileWrite secret = write_private_file_atomic(file, "x");
	for (const FileWrite& written : {json, plain, secret}) {
		EXPECT_FALSE(written);
		EXPECT_EQ(written.error, "not writing over " + file.string() + ": it could not be read");
	}
	// Moving the file away would lose it just as surely as writing over it, so this is refused
	// too.
	EXPECT_TRUE(keep_file_aside(file, "test").empty());
	EXPECT_FALSE(remove_user_file(file));

	// Nothing beside it either: no copy moved aside, no temporary file.
	EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{"records.json"});
	// Set only for the kind that locks by permission. The content is compared once the file can be
	// read again; the folder is removed instead, which leaves the path empty.
	if (locked) {
		locked->restore();
		EXPECT_EQ(read_file(file), "{\"Ann\": {}}");
	} else {
		EXPECT_TRUE(fs::is_directory(file));
		fs::remove(file);
	}
	// Read again, the file is the caller's to write once more.
	EXPECT_NE(read_user_json_file(file, "test").status, JsonFileStatus::UNREADABLE);
	// The read above ended the hold in both kinds, although one finds the old file and the other
	// finds nothing at all.
	EXPECT_FALSE(is_held_user_file(file));
	EXPECT_TRUE(write_user_json_file(file, Json::object({{"k", 1}})));
	EXPECT_EQ(read_file(file), "{\n\t\"k\": 1\n}\n");
}

TEST_P(HeldUserFile, IsLeftAloneByAWriteThatComesBeforeAnyRead) {
	hold_file();
	if (!held) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	// Nothing has read the path through the guards yet, so no hold is on record and each writer
	// has to find out for itself that what is there cannot be read.
	const FileWrite written = write_user_json_file(file, Json::object());
	const FileWrite secret = write_private_file_atomic(file, "x");
	const bool removed = remove_user_file(file);
	if (locked) {
		// The permission must come back before the content can be compared.
		locked->restore();
		EXPECT_EQ(read_file(file), "{\"Ann\": {}}");
	} else {
		EXPECT_TRUE(fs::is_directory(file));
	}
	EXPECT_FALSE(written);
	EXPECT_FALSE(secret);
	EXPECT_FALSE(removed);
	EXPECT_EQ(written.error, "not writing over " + file.string() + ": it could not be read");
	EXPECT_EQ(entries_of(folder.path()), std::vector<std::string>{"records.json"});
}

// Runs every HeldUserFile test twice, once per kind.
INSTANTIATE_TEST_SUITE_P(Kinds, HeldUserFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
	                         // The text becomes part of the test name, where GoogleTest takes only
	                         // letters, digits and underscores.
	                         return info.param ? "NoReadPermission" : "AFolderInItsPlace";
                         });

TEST(UserFiles, AFailedPrivateWriteReportsFailure) {
	test::ScratchFolder folder;
	write_file(folder.path() / "blocker", "x");
	// The parent is a regular file, so no folder can be made there and no file inside it; the
	// writer must report that instead of claiming success.
	EXPECT_FALSE(write_private_file_atomic(folder.path() / "blocker" / "secret", "text"));
}

}  // namespace
}  // namespace kadi
