/*
 * Checks the JSON text helpers and the file functions built on them. The text tests pass strings
 * to the parser and values to the lenient readers, comparing results with literals. The file tests
 * put real entries on disk, such as links, loops, pipes and folders, then call a reader or writer
 * and look at both the reported result and what the folder holds afterwards. Written text is
 * checked through the module's own readers, so a reading fault also shows up in the write tests.
 * They need a POSIX system, and one uses the device /dev/full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/json.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"

namespace kadi {

TEST(Json, SortedFileTextUsesTabsAndAscendingKeys) {
	Json value = Json::object();
	value["b"] = 1;
	value["a"] = Json::array({Json::object({{"d", 1}, {"c", 2}})});
	// The file form sorts keys at every level and ends with a newline; the compact form keeps the
	// order of insertion, so b stays before a and d before c.
	EXPECT_EQ(file_text(value), "{\n\t\"a\": [\n\t\t{\n\t\t\t\"c\": 2,\n\t\t\t\"d\": 1\n\t\t}\n\t],\n\t\"b\": 1\n}\n");
	EXPECT_EQ(compact(value), "{\"b\":1,\"a\":[{\"d\":1,\"c\":2}]}");
}

TEST(Json, ParseRefusesMalformedAndTooDeepText) {
	EXPECT_FALSE(parse_json("{\"a\":").has_value());
	EXPECT_FALSE(parse_json("").has_value());
	// A parser that recursed once per bracket could exhaust the stack here, so the depth has to be
	// refused before that.
	EXPECT_FALSE(parse_json(std::string(100000, '[')).has_value());
	EXPECT_TRUE(parse_json("[1, 2.5, \"x\"]").has_value());
}

// The inner text sits in the innermost array: depth 2 with "1" gives [[1]], and without it [[]].
std::string nested_arrays(int depth, const std::string& inner = "") {
	return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// The 1 in the middle is no container, so the depth equals the number of objects: 2 gives
// {"k":{"k":1}}.
std::string nested_objects(int depth) {
	std::string text;
	for (int i = 0; i < depth; ++i) {
		text += "{\"k\":";
	}
	text += "1";
	return text + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(Json, DepthIsCountedOnContainersOutsideStrings) {
	struct Row {
		const char* name;
		std::string text;
		bool parsed;
	};
	// Inside a string these are plain characters and must not count as levels.
	const std::string brackets(300, '[');
	// In the mixed row one array, one object and MAX_JSON_DEPTH - 1 arrays make one level too
	// many. An escaped quote leaves the string open, so the brackets after it are still text;
	// after an escaped backslash the quote does close it, and the arrays that follow count on top
	// of the outer one.
	const Row rows[] = {
		{"arrays at the limit", nested_arrays(MAX_JSON_DEPTH, "1"), true},
		{"arrays past the limit", nested_arrays(MAX_JSON_DEPTH + 1, "1"), false},
		{"empty arrays past the limit", nested_arrays(MAX_JSON_DEPTH + 1), false},
		{"objects at the limit", nested_objects(MAX_JSON_DEPTH), true},
		{"objects past the limit", nested_objects(MAX_JSON_DEPTH + 1), false},
		{"mixed past the limit", "[{\"a\":" + nested_arrays(MAX_JSON_DEPTH - 1, "2") + "}]", false},
		{"brackets inside a text", "[\"" + brackets + "\"]", true},
		{"brackets after an escaped quote", "[\"\\\"" + brackets + "\"]", true},
		{"an escaped backslash ends before the quote",
		 "[\"\\\\\", " + nested_arrays(MAX_JSON_DEPTH, "3") + "]", false},
		{"an open text", "[\"" + brackets, false},
	};
	for (const Row& row : rows) {
		EXPECT_EQ(parse_json(row.text).has_value(), row.parsed) << row.name;
	}
	// One opening and one closing bracket per level plus the digit: nothing was cut off at the
	// limit.
	EXPECT_EQ(parse_json(nested_arrays(MAX_JSON_DEPTH, "7")).value().dump().size(), 2u * MAX_JSON_DEPTH + 1);
}

TEST(Json, ALongListOfEmptyObjectsIsReadWhole) {
	// The shape that made the old depth guard rescan the list after every object.
	constexpr std::size_t COUNT = 66000;
	// The objects are siblings, each closed before the next opens, so the depth never passes 2. A
	// guard that counted openings without taking closings off would refuse this text.
	std::string text = "[";
	for (std::size_t i = 0; i < COUNT; ++i) {
		text += i == 0 ? "{}" : ",{}";
	}
	text += "]";
	const auto parsed = parse_json(text);
	ASSERT_TRUE(parsed.has_value());
	ASSERT_EQ(parsed->size(), COUNT);
	EXPECT_EQ(parsed->front(), Json::object());
	EXPECT_EQ(parsed->back(), Json::object());
}

TEST(Json, LenientReadersTakeWholeNumbersInAnyForm) {
	// The second argument is the fallback. A double with a whole value converts, while the text
	// "3" is the wrong type and yields -1.
	EXPECT_EQ(json_int(Json(3.0), -1), 3);
	EXPECT_EQ(json_int(Json("3"), -1), -1);
	// Values too large for the result are clamped to its maximum; the fallback of 0 shows that it
	// was not used instead.
	EXPECT_EQ(json_int(Json(1e300), 0), INT64_MAX);
	EXPECT_EQ(json_int32(Json(1e12), 0), INT32_MAX);
	EXPECT_TRUE(is_integral(Json(4.0)));
	EXPECT_FALSE(is_integral(Json(4.5)));
	EXPECT_TRUE(json_bool(Json(1), false));
	EXPECT_EQ(json_string(Json(5), "x"), "x");
	// Asking a number for a key gives null, so a caller need not check for an object first.
	EXPECT_TRUE(member(Json(5), "k").is_null());
}

TEST(Json, AtomicWriteReplacesWholeFile) {
	// The process id keeps runs at the same time apart; the removal below clears what an earlier
	// process with that id may have left.
	const auto dir = std::filesystem::temp_directory_path() / ("kadi-json-" + std::to_string(::getpid()));
	std::filesystem::remove_all(dir);
	const auto path = dir / "nested" / "file.json";
	// Neither folder exists yet, so the writer has to create the missing parents itself.
	ASSERT_TRUE(write_json_file(path, Json::object({{"k", 1}})));
	ASSERT_TRUE(write_json_file(path, Json::object({{"k", 2}})));
	const JsonRead read = read_json_file(path);
	ASSERT_EQ(read.status, JsonFileStatus::OK);
	EXPECT_EQ(read.value["k"], 2);
	int files = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
		++files;
	}
	EXPECT_EQ(files, 1);  // no temporary left behind
	EXPECT_EQ(read_json_file(dir / "missing.json").status, JsonFileStatus::MISSING);
	std::filesystem::remove_all(dir);
}

namespace fs = std::filesystem;

// Writes in place, without the functions under test; the stream closes on return, so the text is
// on file before the next call reads it.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// Entries of a folder, by name.
std::vector<std::string> entries_of(const fs::path& folder) {
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(folder)) {
		names.push_back(entry.path().filename().string());
	}
	// Directory iteration has no fixed order, and callers compare two listings.
	std::sort(names.begin(), names.end());
	return names;
}

TEST(JsonFiles, OnlyANameWithNothingBehindItIsMissing) {
	test::ScratchFolder folder;
	const fs::path dir = folder.path();
	write_file(dir / "plain.json", "{\"k\": 1}");
	write_file(dir / "blocker", "x");
	fs::create_directory(dir / "folder.json");
	ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
	// Each link names the other, so resolving either never reaches a file. Something does stand at
	// the name, which makes it unreadable and not missing.
	fs::create_symlink("loop-b", dir / "loop-a");
	fs::create_symlink("loop-a", dir / "loop-b");
	fs::create_symlink("plain.json", dir / "link.json");
	// The link itself exists but its target does not, and for a reader that counts as missing.
	fs::create_symlink("gone.json", dir / "dangling.json");
	struct Row {
		const char* name;
		JsonFileStatus status;
	};
	const Row rows[] = {
		{"plain.json", JsonFileStatus::OK},
		{"link.json", JsonFileStatus::OK},
		{"missing.json", JsonFileStatus::MISSING},
		{"dangling.json", JsonFileStatus::MISSING},
		{"blocker/inside.json", JsonFileStatus::MISSING},  // nothing can be there
		{"folder.json", JsonFileStatus::UNREADABLE},
		{"pipe.json", JsonFileStatus::UNREADABLE},  // refused without waiting for a writer
		{"loop-a", JsonFileStatus::UNREADABLE},
	};
	for (const Row& row : rows) {
		const JsonRead read = read_json_file(dir / row.name);
		EXPECT_EQ(read.status, row.status) << row.name;
		// An error text comes with UNREADABLE only; a missing file is an ordinary outcome and
		// carries none.
		EXPECT_EQ(read.error.empty(), row.status != JsonFileStatus::UNREADABLE) << row.name << ": " << read.error;
		// The text reader must sort the same paths alike: both flags are false for a missing file,
		// and never both true.
		const TextRead text = read_text_file(dir / row.name);
		EXPECT_EQ(text.exists, row.status == JsonFileStatus::OK) << row.name;
		EXPECT_EQ(text.unreadable, row.status == JsonFileStatus::UNREADABLE) << row.name;
	}
}

TEST(JsonFiles, AFileWithoutReadPermissionIsUnreadableNotMissing) {
	test::ScratchFolder folder;
	const fs::path file = folder.path() / "locked.json";
	write_file(file, "{}");
	test::UnreadableFile locked(file);
	// Root, for one, reads files whatever their mode says, and then there is nothing to test.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	const JsonRead read = read_json_file(file);
	// The result is already in hand, so the permission goes back before any check.
	locked.restore();
	EXPECT_EQ(read.status, JsonFileStatus::UNREADABLE);
	EXPECT_EQ(read.error, std::strerror(EACCES));
}

// Each case puts something at the path, writes through it and checks what is there afterwards.
struct WriteCase {
	const char* name;
	// Has to put the entry under test at "out", the path every case writes to.
	std::function<void(const fs::path& dir)> setup;
	const char* written;  // the file that then holds the text; nullptr when the write is refused
	// Tells whether what stood at "out" kept its kind, for example that a link is still a link and
	// was not replaced by a file.
	std::function<bool(const fs::path& dir)> still_there;
};

TEST(JsonFiles, WritesReplaceOnlyRegularFilesAndGoThroughLinks) {
	// symlink_status looks at the link itself; plain status would follow it and report the target.
	const auto is_link = [](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); };
	const std::vector<WriteCase> cases = {
		{"a regular file", [](const fs::path& d) { write_file(d / "out", "old"); }, "out",
		 [](const fs::path&) { return true; }},
		{"a relative link",
		 [](const fs::path& d) {
			 fs::create_directory(d / "real");
			 write_file(d / "real" / "file", "old");
			 // A relative target is resolved from the folder of the link, not from the working
			 // directory.
			 fs::create_symlink("real/file", d / "out");
		 },
		 "real/file", [&](const fs::path& d) { return is_link(d / "out"); }},
		{"a chain of links",
		 [](const fs::path& d) {
			 write_file(d / "file", "old");
			 // One absolute and one relative link, so a single chain covers both ways of
			 // resolving.
			 fs::create_symlink(d / "file", d / "middle");
			 fs::create_symlink("middle", d / "out");
		 },
		 "file", [&](const fs::path& d) { return is_link(d / "out") && is_link(d / "middle"); }},
		{"a link to a file not made yet", [](const fs::path& d) { fs::create_symlink("later", d / "out"); }, "later",
		 [&](const fs::path& d) { return is_link(d / "out"); }},
		{"a link to a device", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "out"); }, nullptr,
		 [&](const fs::path& d) { return is_link(d / "out") && fs::is_character_file("/dev/null"); }},
		{"a pipe", [](const fs::path& d) { ::mkfifo((d / "out").c_str(), 0600); }, nullptr,
		 [](const fs::path& d) { return fs::is_fifo(d / "out"); }},
		{"a folder", [](const fs::path& d) { fs::create_directory(d / "out"); }, nullptr,
		 [](const fs::path& d) { return fs::is_directory(d / "out"); }},
		{"a loop of links",
		 [](const fs::path& d) {
			 fs::create_symlink("other", d / "out");
			 fs::create_symlink("out", d / "other");
		 },
		 nullptr, [&](const fs::path& d) { return is_link(d / "out") && is_link(d / "other"); }},
	};
	for (const WriteCase& row : cases) {
		SCOPED_TRACE(row.name);
		test::ScratchFolder folder;
		const fs::path dir = folder.path();
		row.setup(dir);
		// Taken after the setup, so that after a refused write any leftover temporary file shows
		// up as a difference.
		const std::vector<std::string> before = entries_of(dir);
		const FileWrite written = write_text_file_atomic(dir / "out", "new");
		EXPECT_EQ(written.ok, row.written != nullptr);
		EXPECT_TRUE(row.still_there(dir));
		if (row.written != nullptr) {
			EXPECT_EQ(written.error, "");
			// Read at the target and again through "out", which shows that the link still leads to
			// the new text.
			EXPECT_EQ(read_text_file(dir / row.written).text, "new");
			EXPECT_EQ(read_text_file(dir / "out").text, "new");
		} else {
			EXPECT_NE(written.error.find("not replacing " + (dir / "out").string()), std::string::npos)
				<< written.error;
			EXPECT_EQ(entries_of(dir), before);  // nothing left behind
		}
	}
}

TEST(JsonFiles, AWriteThroughALinkToADeviceSaysWhy) {
	test::ScratchFolder folder;
	// This device can be opened but fails every write for lack of space. The expected message
	// therefore shows that the write was refused for the kind of file, and it names the link, not
	// the device.
	fs::create_symlink("/dev/full", folder.path() / "capture.json");
	const FileWrite written = write_json_file(folder.path() / "capture.json", Json::object());
	EXPECT_FALSE(written);
	EXPECT_EQ(written.error, "not replacing " + (folder.path() / "capture.json").string() + ": it is not a regular file");
	EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace kadi
