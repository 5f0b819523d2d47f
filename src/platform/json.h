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

// Deepest nesting a parsed document may have; deeper text is refused, not recursed into.
inline constexpr int MAX_JSON_DEPTH = 256;

// Parses text; nothing on malformed or too deeply nested input. Never throws.
std::optional<Json> parse_json(std::string_view text);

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
	bool exists = false;
	std::string text;
};
TextRead read_text_file(const std::filesystem::path& path);

enum class JsonFileStatus { OK, MISSING, EMPTY, INVALID };
struct JsonRead {
	JsonFileStatus status = JsonFileStatus::MISSING;
	Json value;
};
JsonRead read_json_file(const std::filesystem::path& path);

// Writes through a temporary file in the same folder and a rename, so a crash or a full disk
// leaves the old file whole. Creates missing folders. False when anything failed.
bool write_text_file_atomic(const std::filesystem::path& path, std::string_view text);
bool write_json_file(const std::filesystem::path& path, const Json& value);

}  // namespace kadi
