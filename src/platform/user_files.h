#pragma once
// Guards for per-user files: a file that cannot be read as what it should hold is moved aside, never
// overwritten; a file that is there but cannot be read at all is left alone for the whole run; and
// files that hold credentials are written readable by their owner only.
//
// Every reader and writer of a per-user file goes through these, so the rules hold for all of them.
#include <filesystem>
#include <string_view>

#include "platform/json.h"

namespace kadi {

// Reads a per-user file. One that is there but cannot be read (no permission, a folder or a device
// in its place) is logged under tag and held: it reads as UNREADABLE (text: unreadable), the caller
// goes on with its defaults in memory, and no write of this run replaces, moves or removes it. Any
// other outcome of a later read releases the hold.
JsonRead read_user_json_file(const std::filesystem::path& path, std::string_view tag);
TextRead read_user_text_file(const std::filesystem::path& path, std::string_view tag);
// Whether path is held (see above).
bool is_held_user_file(const std::filesystem::path& path);

// Renames path to "<name>.corrupt-<n>" beside it, n the first free number from 1, and logs a line
// under tag naming both paths. Returns the new path, or an empty path when nothing was moved (also
// for a held file).
std::filesystem::path keep_file_aside(const std::filesystem::path& path, std::string_view tag);

// As write_text_file_atomic and write_json_file, but a held file is refused (error says so).
FileWrite write_user_file_atomic(const std::filesystem::path& path, std::string_view text);
FileWrite write_user_json_file(const std::filesystem::path& path, const Json& value);
// The same, but the file is created with owner-only read and write permission (the temporary file
// has it from the start, so the text is never readable by others).
FileWrite write_private_file_atomic(const std::filesystem::path& path, std::string_view text);
// Removes a per-user file unless it is held; true when nothing is left there.
bool remove_user_file(const std::filesystem::path& path);

}  // namespace kadi
