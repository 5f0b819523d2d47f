/*
 * Checks how the device identity is chosen, stored and reused, and what the platform reports about
 * itself on the desktop. Most identity tests set the program arguments or an explicit path, put a
 * file in place, call device_id() and compare its answer with what is then on disk. An explicit
 * path goes before a profile's file, and that before the plain one. Unusable content is moved to a
 * ".corrupt-1" file and replaced, while a file that cannot be read stays untouched. Arguments and
 * explicit path are shared by the whole process, so the fixture resets them around each test.
 */
#include "net/net_platform.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"
#include "platform/user_args.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// Replaces what the file held, and the stream closes on return, so a following device_id() sees
// the whole text. The folder must exist already, as a stream does not create it.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// "kadi-" and 24 lower-case hex digits.
bool is_made_identity(const std::string& id) {
	// 5 characters of prefix and 24 digits make 29. The digit search starts at index 5 because
	// "k", "i" and "-" in the prefix are no hex digits.
	return id.size() == 29 && id.rfind("kadi-", 0) == 0 &&
	       id.find_first_not_of("0123456789abcdef", 5) == std::string::npos;
}

class DeviceIdentity : public testing::Test {
protected:
	void SetUp() override {
		// Reset before the test as well as after it, so a profile or path set elsewhere in the
		// same program cannot reach it.
		set_program_arguments(Arguments{"kadi"});
		NetPlatform::use_id_path("");
	}
	void TearDown() override {
		set_program_arguments(Arguments{"kadi"});
		NetPlatform::use_id_path("");
	}
	// As a member it is there before SetUp runs and outlasts TearDown. The default identity files
	// are expected inside it.
	test::ScratchFolder user;
};

TEST_F(DeviceIdentity, IsMadeOnceKeptInAPrivateFileAndReadBack) {
	const std::string id = NetPlatform::device_id();
	// Just a length is asked for: without a profile the identity need not have the made form,
	// which the profile tests do demand.
	EXPECT_GT(id.size(), 8u);
	EXPECT_EQ(NetPlatform::device_id(), id);
	const fs::path file = user.path() / "kadi_device_id";
	EXPECT_EQ(NetPlatform::id_path(), file);
	EXPECT_EQ(read_text_file(file).text, id);  // no line end
	struct stat info {};
	ASSERT_EQ(::stat(file.c_str(), &info), 0);
	// The mask drops the file type bits; 0600 lets the owner alone read and write.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DeviceIdentity, AProfileHasItsOwnFileAndNeverTheSystemIdentifier) {
	const std::string plain = NetPlatform::device_id();
	set_program_arguments(Arguments{"kadi", "--profile", "second", "--profile", "third"});
	EXPECT_EQ(NetPlatform::id_path(), user.path() / "kadi_device_id_second");  // the first switch counts
	const std::string second = NetPlatform::device_id();
	EXPECT_TRUE(is_made_identity(second)) << second;
	EXPECT_NE(second, plain);
	// "third" was ignored as the second switch above; as the only one it now selects a file and an
	// identity of its own.
	set_program_arguments(Arguments{"kadi", "--profile", "third"});
	const std::string third = NetPlatform::device_id();
	EXPECT_TRUE(is_made_identity(third)) << third;
	EXPECT_NE(third, second);
	// Each "/" is written as "%2F" while the dots stay, so the profile remains one file name in
	// the folder and cannot lead out of it.
	EXPECT_EQ(NetPlatform::id_path_for({"--profile", "x/../y"}), user.path() / "kadi_device_id_x%2F..%2Fy");
}

TEST_F(DeviceIdentity, AStoredIdentityIsReadTrimmed) {
	write_file(user.path() / "kadi_device_id", "  my-device-1234\n");
	EXPECT_EQ(NetPlatform::device_id(), "my-device-1234");
}

TEST_F(DeviceIdentity, AnExplicitPathTakesPrecedenceAndMakesItsOwnIdentity) {
	// The folder "elsewhere" does not exist yet, so storing the identity has to create it.
	const fs::path file = user.path() / "elsewhere" / "id";
	NetPlatform::use_id_path(file);
	set_program_arguments(Arguments{"kadi", "--profile", "p"});
	EXPECT_EQ(NetPlatform::id_path(), file);
	const std::string id = NetPlatform::device_id();
	EXPECT_TRUE(is_made_identity(id)) << id;
	EXPECT_EQ(read_text_file(file).text, id);
}

TEST_F(DeviceIdentity, BlankOrForeignFilesGiveANewIdentityAndForeignOnesAreKept) {
	const fs::path file = user.path() / "kadi_device_id_p";
	// With a profile the new identity must have the made form, which lets the checks tell it from
	// anything that was in the file.
	set_program_arguments(Arguments{"kadi", "--profile", "p"});

	write_file(file, " \n\t ");
	const std::string from_blank = NetPlatform::device_id();
	EXPECT_TRUE(is_made_identity(from_blank)) << from_blank;
	EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));  // nothing in it worth keeping

	const std::string foreign = std::string("\x01\x02 binary \xff") + std::string(300, 'x');
	write_file(file, foreign);
	testing::internal::CaptureStderr();
	const std::string from_foreign = NetPlatform::device_id();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(is_made_identity(from_foreign)) << from_foreign;
	// Moved aside byte for byte, control characters included.
	EXPECT_EQ(read_text_file(file.string() + ".corrupt-1").text, foreign);
	EXPECT_NE(log.find("[net]"), std::string::npos) << log;
	EXPECT_EQ(log.find(from_foreign), std::string::npos) << log;  // an identity is never logged
}

TEST_F(DeviceIdentity, AStoredIdentityTheServerWouldRefuseIsKeptAsideAndReplaced) {
	struct Row {
		std::string stored;
		bool used;
	};
	// Both sides of each limit: 9 is too short and 10 enough, 128 still fits and 129 is too long.
	const Row rows[] = {
		{std::string(9, 'a'), false},
		{std::string(10, 'b'), true},
		{std::string(128, 'c'), true},
		{std::string(129, 'd'), false},
	};
	const fs::path file = user.path() / "kadi_device_id_p";
	set_program_arguments(Arguments{"kadi", "--profile", "p"});
	for (const Row& row : rows) {
		SCOPED_TRACE(row.stored.size());
		// Frees the name the 9-character row used, so the 129-character row is looked for under
		// the same number.
		fs::remove(file.string() + ".corrupt-1");
		write_file(file, row.stored);
		testing::internal::CaptureStderr();
		const std::string id = NetPlatform::device_id();
		// The text is not needed, but the capture has to end before the next round starts one:
		// gtest allows one at a time.
		testing::internal::GetCapturedStderr();
		if (row.used) {
			EXPECT_EQ(id, row.stored);
		} else {
			EXPECT_TRUE(is_made_identity(id)) << id;
			EXPECT_EQ(read_text_file(file.string() + ".corrupt-1").text, row.stored);
			EXPECT_EQ(read_text_file(file).text, id);
		}
	}
}

TEST_F(DeviceIdentity, AFileThatCannotBeReadKeepsItsIdentityAndTheRunUsesOneOfItsOwn) {
	// Well formed, with 24 digits after the prefix, so reading is the only thing that can fail.
	const std::string stored = "kadi-00112233445566778899aabb";
	const fs::path file = user.path() / "kadi_device_id_p";
	set_program_arguments(Arguments{"kadi", "--profile", "p"});
	write_file(file, stored);
	test::UnreadableFile locked(file);
	// A process with enough rights, such as root, reads the file regardless of its mode, and the
	// case cannot be set up.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	testing::internal::CaptureStderr();
	const std::string first = NetPlatform::device_id();
	const std::string second = NetPlatform::device_id();
	const std::string log = testing::internal::GetCapturedStderr();
	// Must come before the checks below, which read the file again.
	locked.restore();
	EXPECT_TRUE(is_made_identity(first)) << first;
	EXPECT_EQ(second, first);  // one identity for the whole run
	EXPECT_NE(log.find("[net] could not read " + file.string()), std::string::npos) << log;
	EXPECT_EQ(log.find(first), std::string::npos) << log;
	EXPECT_EQ(read_text_file(file).text, stored);
	EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
	// Readable again, the stored identity is the device's once more.
	EXPECT_EQ(NetPlatform::device_id(), stored);
}

TEST_F(DeviceIdentity, AnUnwritableFileStillGivesAnIdentityEachTime) {
	// A plain file stands where the path needs a folder, so nothing can be created below it,
	// whatever the rights of the process.
	write_file(user.path() / "blocker", "x");
	NetPlatform::use_id_path(user.path() / "blocker" / "id");
	const std::string first = NetPlatform::device_id();
	const std::string second = NetPlatform::device_id();
	EXPECT_TRUE(is_made_identity(first)) << first;
	EXPECT_TRUE(is_made_identity(second)) << second;
	// Nothing could be stored, so the second call makes another one. This differs from the
	// unreadable file above, where the run stays with one identity.
	EXPECT_NE(first, second);
}

TEST(NetPlatformFacts, DesktopCanDoEverything) {
	EXPECT_TRUE(NetPlatform::has_nearby_wifi_permission());
	EXPECT_TRUE(NetPlatform::request_discovery_permission());
	EXPECT_TRUE(NetPlatform::can_lan());
	// These two comparisons tie the answers to each other instead of to a fixed value.
	EXPECT_EQ(NetPlatform::online_only(), !NetPlatform::can_lan());
	EXPECT_EQ(NetPlatform::can_discover(), NetPlatform::has_nearby_wifi_permission());
	EXPECT_TRUE(NetPlatform::can_online());
	EXPECT_EQ(NetPlatform::os_name(), "Linux");
	EXPECT_EQ(NetPlatform::describe(), "Linux: lan=true discovery=true online=true");
}

TEST(NetPlatformFacts, UsableIdentities) {
	// The made form, 29 characters long, has to pass the same test as a stored identity.
	EXPECT_TRUE(NetPlatform::is_usable_id("kadi-0123456789abcdef01234567"));
	EXPECT_TRUE(NetPlatform::is_usable_id(std::string(128, 'a')));
	EXPECT_FALSE(NetPlatform::is_usable_id(std::string(129, 'a')));
	EXPECT_FALSE(NetPlatform::is_usable_id(""));
	EXPECT_FALSE(NetPlatform::is_usable_id("nine-char"));
	// Exactly 10 characters, one more than the refused text above; punctuation such as "!" is
	// allowed.
	EXPECT_TRUE(NetPlatform::is_usable_id("ten-chars!"));
	EXPECT_FALSE(NetPlatform::is_usable_id("two words"));
	EXPECT_FALSE(NetPlatform::is_usable_id("caf\xc3\xa9"));
}

}  // namespace
}  // namespace kadi
