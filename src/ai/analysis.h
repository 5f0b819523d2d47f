#pragma once
// The capture analysis: confirms that every record of some capture files still replays, then
// studies the bots' recorded decisions: how each personality fared, which decisions were close
// calls between two different moves, what became of the penalties the bots opened, and whether
// their suit demands made the next seat draw. Prints the report; can write it as JSON.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

namespace analyse_switches {
inline constexpr std::string_view CLOSE = "--close";
// Takes one value, which changes nothing in the report.
inline constexpr std::string_view MOVES = "--moves";
}  // namespace analyse_switches

inline constexpr std::string_view ANALYSE_PROGRAM = "kadi-analyse";
inline constexpr double DEFAULT_CLOSE_MARGIN = 5.0;

struct AnalyseOptions {
	std::vector<std::string> paths;
	std::string out;  // "" for no JSON report
	double close = DEFAULT_CLOSE_MARGIN;
};

// Reads the user arguments left to right: bare words are capture paths, "--out" and "--close"
// (and "--moves") take the next argument, other "--" arguments are ignored.
AnalyseOptions parse_analyse_arguments(const Arguments& args);

// The whole tool: exit code 1 when no capture is named (with the usage line) or the JSON report
// cannot be written, else 0, also when files were refused or records failed verification.
int run_analyse(const AnalyseOptions& options, std::string_view program, std::ostream& out, std::ostream& err);

// The analysis itself, file by file.
class CaptureAnalysis {
public:
	explicit CaptureAnalysis(double close_margin = DEFAULT_CLOSE_MARGIN);

	// Reads one capture file (the path as the user gave it) and analyses it.
	void add_file(const std::string& path, std::ostream& out, std::ostream& err);
	// Analyses a capture already read; path is only shown.
	void add_capture(const std::string& path, const Json& capture, std::ostream& out, std::ostream& err);

	// Counts a record that passed verification into the personalities and audits its bot
	// decisions; path is the capture's path as shown in close calls.
	void add_verified_record(const std::string& path, const Json& record);

	// {"files", "personalities", "close_calls", "penalty_audit", "demand_audit"}, in the order
	// things were found.
	const Json& report() const { return _report; }
	void print(std::ostream& out) const;

private:
	void _count_record(const Json& record);
	void _audit_entry(const std::string& path, const Json& record, const Json& entries, std::size_t round,
	                  std::size_t index);

	double _close_margin;
	Json _report;
};

}  // namespace kadi
