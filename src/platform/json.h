#pragma once
// JSON at the edges of the system. Json keeps keys in insertion order, so a dictionary form that
// inserts its keys in ascending order is written in that order, and an event's payload keeps the
// order its type defines. Files written for later reading are sorted deeply and tab-indented, so
// equal content gives equal text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kadi {

using Json = nlohmann::ordered_json;

// Deepest nesting a parsed document may have (containers open at once); deeper text is refused, not
// recursed into.
inline constexpr int MAX_JSON_DEPTH = 256;

// Parses text; nothing on malformed or too deeply nested input. Never throws. Time is linear in the
// length of the text; bounding that length is the caller's (a peer's message has its own cap).
std::optional<Json> parse_json(std::string_view text);
// Whether text opens more than limit arrays and objects at once, counted outside strings.
bool nests_deeper_than(std::string_view text, int limit);

// Compact text ({"a":1,"b":[2,3]}), as tools print values.
std::string compact(const Json& value);
// A deep copy whose object keys are in ascending order at every level; arrays keep their order.
Json sorted(const Json& value);
// The text of a file: sorted keys, one tab per level, a final newline.
std::string file_text(const Json& value);

// Lenient readers for values that came from outside: a whole number in floating form counts as an
// integer; anything that does not fit gives the fallback.
std::int64_t json_int(const Json& value, std::int64_t fallback);
int json_int32(const Json& value, int fallback);
bool json_bool(const Json& value, bool fallback);
std::string json_string(const Json& value, std::string_view fallback = {});
bool is_integral(const Json& value);
// Member lookup that tolerates non-objects: a null reference when absent.
const Json& member(const Json& object, std::string_view key);

struct TextRead {
	bool exists = false;  // the text was read
	// Something is there that could not be read (no permission, a folder, a device, a loop of
	// links); exists is then false. A missing file is not unreadable.
	bool unreadable = false;
	std::string error;  // why, when unreadable
	std::string text;
};
// Reads a regular file (through links) whole. Never blocks on a pipe or reads a device.
TextRead read_text_file(const std::filesystem::path& path);

enum class JsonFileStatus { OK, MISSING, EMPTY, INVALID, UNREADABLE };
struct JsonRead {
	JsonFileStatus status = JsonFileStatus::MISSING;
	Json value;
	std::string error;  // why, when UNREADABLE
};
JsonRead read_json_file(const std::filesystem::path& path);

// The outcome of a write. error names a refusal (what is there is not a file to replace); it is
// empty when the write simply failed, which the caller reports with the path.
struct FileWrite {
	bool ok = false;
	std::string error;
	explicit operator bool() const { return ok; }
};

// Where a write that replaces path lands: path itself, or for a symbolic link the file the chain
// of links finally names (the links stay). error is set when that is neither missing nor a
// regular file: a device, a pipe, a socket, a folder or a loop of links is never replaced.
struct WriteTarget {
	std::filesystem::path path;
	std::string error;
};
WriteTarget write_target(const std::filesystem::path& path);

// Writes through a temporary file in the target's folder and a rename, so a crash or a full disk
// leaves the old file whole. Creates missing folders. Follows write_target: a link keeps pointing
// at the new text, and what is not a regular file is refused.
FileWrite write_text_file_atomic(const std::filesystem::path& path, std::string_view text);
FileWrite write_json_file(const std::filesystem::path& path, const Json& value);
// The same with a chosen mode for a new file (before the umask); private files pass 0600, so the
// text is never readable by others, not even for a moment.
FileWrite write_file_atomic(const std::filesystem::path& path, std::string_view text, unsigned mode);

}  // namespace kadi
