/*
 * Runs a command-line tool over one or more capture files and holds the text, number and file
 * helpers such tools need. run_capture_tool drives the work through the caller's callbacks: it
 * feeds in each path, prints, and only then builds and writes the optional report. The JSON
 * helpers accept missing or wrongly typed values and answer with a fallback, an empty container or
 * a placeholder. Messages go through the patterns below and line_of, with failures on the error
 * stream.
 */
#include "ai/tool_support.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <system_error>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "platform/paths.h"

namespace kadi {

namespace {

// Each %s must be matched by one C string passed to line_of, in the same order; OUT_IS_INPUT and
// NOT_READABLE take two.
constexpr const char* USAGE = "usage: %s CAPTURE.json [--out report.json]";
constexpr const char* NOT_NOTATION = "%s: not a kadi notation file";
constexpr const char* NOT_READABLE = "%s: %s";
constexpr const char* NOT_FOUND = "not found";
constexpr const char* COULD_NOT_WRITE = "could not write %s";
constexpr const char* REPORT_WRITTEN = "report written to %s";
constexpr const char* OUT_IS_INPUT = "not writing the report to %s: it is the capture %s";

}  // namespace

// Formats twice: the first vsnprintf only measures, the second fills the string. A std::string
// must be passed as c_str(), since the arguments are variadic. A formatting error or an empty
// result gives "".
std::string line_of(const char* pattern, ...) {
	va_list args;
	va_start(args, pattern);
	va_list again;
	// The measuring call uses up args, so the second pass needs its own copy.
	va_copy(again, args);
	const int size = std::vsnprintf(nullptr, 0, pattern, args);
	va_end(args);
	std::string out;
	if (size > 0) {
		// One extra byte holds the terminator vsnprintf writes; the last resize drops it again.
		out.resize(static_cast<std::size_t>(size) + 1);
		std::vsnprintf(out.data(), out.size(), pattern, again);
		out.resize(static_cast<std::size_t>(size));
	}
	va_end(again);
	return out;
}

std::string value_text(const Json& value, std::string_view fallback) {
	if (value.is_null()) {
		return std::string(fallback);
	}
	if (value.is_string()) {
		return value.get<std::string>();
	}
	if (is_integral(value)) {
		// Read as unsigned so that values above the signed 64-bit maximum keep their digits.
		if (value.is_number_unsigned()) {
			return std::to_string(value.get<std::uint64_t>());
		}
		return std::to_string(json_int(value, 0));
	}
	return compact(value);
}

// Returns a reference to the argument or to a shared empty array, so the argument must outlive the
// result.
const Json& list_or_empty(const Json& value) {
	static const Json empty = Json::array();
	return value.is_array() ? value : empty;
}

const Json& object_or_empty(const Json& value) {
	static const Json empty = Json::object();
	return value.is_object() ? value : empty;
}

std::string joined_codes(const Json& cards, std::string_view sep) {
	std::string out;
	// A flag rather than a test for empty output, so an empty first code still gets its separator.
	bool first = true;
	for (const Json& code : list_or_empty(cards)) {
		if (!first) {
			out += sep;
		}
		first = false;
		// Entries that aren't strings show up as JSON text here, whereas codes_of drops them.
		out += code.is_string() ? code.get<std::string>() : compact(code);
	}
	return out;
}

std::vector<std::string> codes_of(const Json& cards) {
	std::vector<std::string> out;
	for (const Json& code : list_or_empty(cards)) {
		if (code.is_string()) {
			out.push_back(code.get<std::string>());
		}
	}
	return out;
}

std::string action_label(const Json& action) {
	const Json& type = member(action, action_keys::TYPE);
	if (!type.is_string()) {
		return "?";
	}
	std::string label = type.get<std::string>();
	if (label == LegalMoves::PLAY) {
		label += ' ';
		label += joined_codes(member(action, action_keys::CARDS), " ");
	}
	return label;
}

// Tries an exact integer first, because a double can't hold every whole number above 2^53. Text
// that isn't wholly an integer goes through real_value: "1e3" gives 1000, "2.9" is cut to 2, "abc"
// gives 0, and twenty nines clamp to the maximum.
std::int64_t number_value(std::string_view text) {
	std::int64_t whole = 0;
	const char* end = text.data() + text.size();
	const auto [ptr, ec] = std::from_chars(text.data(), end, whole);
	if (ec == std::errc() && ptr == end) {
		return whole;
	}
	const double real = real_value(text);
	// 2^63 is the first double outside the signed range.
	if (real >= 9223372036854775808.0) {
		return std::numeric_limits<std::int64_t>::max();
	}
	if (real < -9223372036854775808.0) {
		return std::numeric_limits<std::int64_t>::min();
	}
	return static_cast<std::int64_t>(real);
}

double real_value(std::string_view text) {
	if (text.empty()) {
		return 0.0;
	}
	// strtod needs a terminated string, which a string_view doesn't promise.
	const std::string copy(text);
	char* end = nullptr;
	const double value = std::strtod(copy.c_str(), &end);
	// The whole text must be a finite number: "1.5x" and "inf" both give 0.
	if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
		return 0.0;
	}
	return value;
}

std::string program_name(const std::vector<std::string>& argv, std::string_view fallback) {
	if (!argv.empty()) {
		const std::string name = std::filesystem::path(argv[0]).filename().string();
		if (!name.empty()) {
			return name;
		}
	}
	return std::string(fallback);
}

FileWrite write_report_file(const std::filesystem::path& path, std::string_view text) {
	std::error_code ec;
	const std::filesystem::path folder = path.parent_path();
	// A bare file name has an empty parent, which stands for the current folder. A missing folder
	// isn't created; the write is refused.
	if (path.empty() || !std::filesystem::is_directory(folder.empty() ? std::filesystem::path(".") : folder, ec)) {
		return {};
	}
	if (std::filesystem::is_directory(path, ec)) {
		return {};
	}
	return write_text_file_atomic(path, text);
}

bool capture_file_readable(const std::string& path, std::ostream& err) {
	const TextRead read = read_text_file(path);
	if (read.exists) {
		return true;
	}
	// The system's reason in the lower case of the tools' lines ("permission denied").
	std::string why = read.unreadable ? read.error : std::string(NOT_FOUND);
	if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') {
		why[0] = static_cast<char>(why[0] - 'A' + 'a');
	}
	err << line_of(NOT_READABLE, path.c_str(), why.c_str()) << '\n';
	return false;
}

// Checks the format but not the version. Notation::load's empty object for a failed read is
// rejected here too, while missing records or meta become empty containers.
std::optional<CaptureParts> capture_parts(const std::string& path, const Json& capture, std::ostream& err) {
	if (capture.empty() || json_string(member(capture, capture_keys::FORMAT)) != Notation::FORMAT) {
		err << line_of(NOT_NOTATION, path.c_str()) << '\n';
		return std::nullopt;
	}
	return CaptureParts{list_or_empty(member(capture, capture_keys::RECORDS)),
	                    object_or_empty(member(capture, capture_keys::META))};
}

Json capture_file_entry(const std::string& path, const CaptureParts& parts) {
	Json file = Json::object();
	// Both reports name these the same.
	file[analysis_keys::META] = parts.meta;
	file[analysis_keys::PATH] = path;
	file[analysis_keys::RECORDS] = static_cast<std::int64_t>(parts.records.size());
	return file;
}

int run_capture_tool(const std::vector<std::string>& paths, const std::string& out_path, std::string_view program,
                     const CaptureToolRun& run, std::ostream& out, std::ostream& err) {
	if (paths.empty()) {
		err << line_of(USAGE, std::string(program).c_str()) << '\n';
		return CAPTURE_TOOL_FAILED;
	}
	// Refused before any work: writing the report would replace the capture it was made from.
	for (const std::string& path : paths) {
		// Every input is compared before the first add_file, so a clash on the last path still
		// stops the run early.
		if (!out_path.empty() && is_same_file(out_path, path)) {
			err << line_of(OUT_IS_INPUT, out_path.c_str(), path.c_str()) << '\n';
			return CAPTURE_TOOL_FAILED;
		}
	}
	for (const std::string& path : paths) {
		run.add_file(path);
	}
	run.print();
	if (!out_path.empty()) {
		// Keys are sorted first, so their order in the report doesn't depend on how it was built.
		// By now print has run, so a failed write loses only the file.
		if (const FileWrite written = write_report_file(out_path, file_text(Notation::_sorted(run.report())));
		    !written) {
			err << line_of(COULD_NOT_WRITE, out_path.c_str()) << '\n';
			if (!written.error.empty()) {
				err << written.error << '\n';
			}
			return CAPTURE_TOOL_FAILED;
		}
		out << '\n' << line_of(REPORT_WRITTEN, out_path.c_str()) << '\n';
	}
	return CAPTURE_TOOL_OK;
}

}  // namespace kadi
