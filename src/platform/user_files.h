#pragma once
// Guards for per-user files: a file that cannot be read as what it should hold is moved aside, never
// overwritten, and files that hold credentials are written readable by their owner only.
#include <filesystem>
#include <string_view>

namespace kadi {

// Renames path to "<name>.corrupt-<n>" beside it, n the first free number from 1, and logs a line
// under tag naming both paths. Returns the new path, or an empty path when nothing was moved.
std::filesystem::path keep_file_aside(const std::filesystem::path& path, std::string_view tag);

// As write_text_file_atomic, but the file is created with owner-only read and write permission
// (the temporary file has it from the start, so the text is never readable by others).
bool write_private_file_atomic(const std::filesystem::path& path, std::string_view text);

}  // namespace kadi
