#pragma once
// Helpers for the capture tools' contract tests: a per-user folder of their own, a shipped-data
// folder copied from the source tree's (for tools that write relative paths into it), and small
// capture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ai/capture_test_support.h"
#include "dev/dev_test_support.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace kadi_test {

using Lines = std::vector<std::string>;

class ToolTest : public testing::Test {
protected:
	kadi::ToolRun run(const std::string& program, const std::vector<std::string>& args) {
		return kadi::run_tool(program, args, _folder.path());
	}
	std::string path(const std::string& name) const { return (_folder.path() / name).string(); }
	std::string write(const std::string& name, const std::string& text) const {
		std::filesystem::create_directories((_folder.path() / name).parent_path());
		return _folder.write(name, text).string();
	}
	std::string write_json(const std::string& name, const Json& value) const { return write(name, kadi::file_text(value)); }
	Json read_json(const std::string& file) const {
		auto parsed = kadi::parse_json(kadi::file_contents(file));
		return parsed ? *parsed : Json();
	}
	// A shipped-data folder with the source tree's string tables and weights, made the tools'.
	std::filesystem::path own_data_folder() {
		const std::filesystem::path source = kadi::data_dir();
		const std::filesystem::path copy = _folder.path() / "data";
		for (const char* part : {"locale", "players"}) {
			std::filesystem::create_directories(copy / part);
			std::filesystem::copy(source / part, copy / part, std::filesystem::copy_options::recursive);
		}
		_data.emplace("KADI_DATA_DIR", copy.string());
		return copy;
	}

	kadi::TempFolder _folder;
	kadi::ScopedEnv _user{"KADI_USER_DIR", (_folder.path() / "user").string()};
	std::optional<kadi::ScopedEnv> _data;
};

inline std::vector<std::string> without_blank(const Lines& lines) {
	Lines out;
	for (const std::string& line : lines) {
		if (!line.empty()) {
			out.push_back(line);
		}
	}
	return out;
}

inline bool has_line(const Lines& lines, const std::string& wanted) {
	return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

inline bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace kadi_test
