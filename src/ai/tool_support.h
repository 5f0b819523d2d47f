#pragma once
// Small pieces shared by the capture tools: printf-style lines from the tools' own patterns, the
// text form of values read from a capture, action labels, switch values and report writing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace kadi {

// One line from a pattern of the calling tool (never from outside data: the pattern is code).
std::string line_of(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A capture value as a report shows it: a text as itself, a whole number without a fraction,
// anything else as compact JSON; fallback when the value is absent (null).
std::string value_text(const Json& value, std::string_view fallback);

// The list itself, or an empty list for anything that is not one.
const Json& list_or_empty(const Json& value);
// The object itself, or an empty object.
const Json& object_or_empty(const Json& value);

// Card codes of a list joined by sep; entries that are not texts show as compact JSON.
std::string joined_codes(const Json& cards, std::string_view sep);
// The texts of a card list (non-texts are skipped).
std::vector<std::string> codes_of(const Json& cards);

// An action's label: its "type" ("?" when it has none); a play adds a blank and its cards joined
// by blanks. Two moves agree when their labels are equal.
std::string action_label(const Json& action);

// A switch value: a whole number, or a real (cut to a whole one and kept in range); anything
// else reads as 0.
std::int64_t number_value(std::string_view text);
// A finite real; anything else reads as 0.
double real_value(std::string_view text);

// The command that runs a tool, for its usage line: the file name of argv[0], else fallback.
std::string program_name(const std::vector<std::string>& argv, std::string_view fallback);

// Writes text to path as given: no path resolution and no folder is created (a missing folder is
// a failure). Replaces the file through a temporary one so a failed write leaves the old one whole;
// a link is written through, and a device or other special file is refused (error says so).
FileWrite write_report_file(const std::filesystem::path& path, std::string_view text);

// What the analysis and alignment tools read of one capture: its records and its meta block (each
// empty when absent or of the wrong type).
struct CaptureParts {
	const Json& records;
	const Json& meta;
};
// True when the file at path can be read; otherwise the tools' line naming why ("%s: not found",
// "%s: permission denied") goes to err.
bool capture_file_readable(const std::string& path, std::ostream& err);
// The parts of a capture; none, with the tools' line on err, for a value that is not a capture.
std::optional<CaptureParts> capture_parts(const std::string& path, const Json& capture, std::ostream& err);
// A report's entry for one file: its meta block, its path and how many records it holds.
Json capture_file_entry(const std::string& path, const CaptureParts& parts);

// The run the analysis and alignment tools share: the usage line when no capture is named, a refusal
// when "--out" names one of the captures (by any spelling or link), else every capture added in
// turn, the printed report, and the report file when "--out" names one.
struct CaptureToolRun {
	std::function<void(const std::string& path)> add_file;
	std::function<void()> print;
	std::function<Json()> report;
};
int run_capture_tool(const std::vector<std::string>& paths, const std::string& out_path, std::string_view program,
                     const CaptureToolRun& run, std::ostream& out, std::ostream& err);

}  // namespace kadi
