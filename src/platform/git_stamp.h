#pragma once
// The short revision of a source tree, for stamping captures.
#include <filesystem>
#include <string>

namespace kadi {

// Runs "git rev-parse --short HEAD" in folder (the working folder when empty), directly and without
// a shell, and returns its output (both streams) trimmed. "" when git is missing, fails to start,
// times out, ends with a non-zero code or prints nothing. In a plain repository the last answer is
// kept and given again while nothing git would read for it has changed.
std::string git_revision(const std::filesystem::path& folder = {});

}  // namespace kadi
