#pragma once
// Diagnostic lines: "[tag] text" on the error stream.
#include <string_view>

namespace kadi {

void log_line(std::string_view tag, std::string_view text);

}  // namespace kadi
