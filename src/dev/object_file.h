#pragma once
// Reading a JSON object file for the developer tools, with the reason when there is none to read,
// worded for a tool's line: "not found", the system's reason in lower case ("permission denied",
// "not a regular file"), "empty", "not valid JSON" or "not a JSON object".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace kadi {

namespace object_file_problems {
inline constexpr std::string_view NOT_FOUND = "not found";
inline constexpr std::string_view UNREADABLE = "cannot be read";
inline constexpr std::string_view EMPTY = "empty";
inline constexpr std::string_view INVALID = "not valid JSON";
inline constexpr std::string_view NOT_OBJECT = "not a JSON object";
}  // namespace object_file_problems

enum class ObjectFileStatus { OK, NOT_FOUND, UNREADABLE, EMPTY, INVALID, NOT_OBJECT };

struct ObjectFile {
	ObjectFileStatus status = ObjectFileStatus::NOT_FOUND;
	std::optional<Json> value;  // the object, when status is OK
	std::string problem;        // why there is none; "" when status is OK
};

// Reads path (as given: no folder resolution) and parses it as one JSON object.
ObjectFile read_object_file(const std::filesystem::path& path);

}  // namespace kadi
