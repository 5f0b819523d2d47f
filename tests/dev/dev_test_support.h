#pragma once
// Helpers for the developer tools' tests: a fresh temporary folder, a scoped environment variable
// and running a built program with its output captured.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kadi {

// A new empty folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
	TempFolder() {
		std::string pattern = (std::filesystem::temp_directory_path() / "kadi-dev-test-XXXXXX").string();
		if (::mkdtemp(pattern.data()) != nullptr) {
			_path = pattern;
		}
		EXPECT_FALSE(_path.empty()) << "no temporary folder";
	}
	~TempFolder() {
		std::error_code ec;
		if (!_path.empty()) {
			std::filesystem::remove_all(_path, ec);
		}
	}
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	const std::filesystem::path& path() const { return _path; }

	// Writes a file inside the folder and returns its path.
	std::filesystem::path write(const std::string& name, const std::string& text) const {
		const std::filesystem::path file = _path / name;
		std::ofstream(file, std::ios::binary) << text;
		return file;
	}

private:
	std::filesystem::path _path;
};

// Sets an environment variable for a scope and puts the old value back afterwards.
class ScopedEnv {
public:
	ScopedEnv(const char* name, const std::string& value) : _name(name) {
		if (const char* old = std::getenv(name)) {
			_old = old;
		}
		::setenv(name, value.c_str(), 1);
	}
	~ScopedEnv() {
		if (_old) {
			::setenv(_name, _old->c_str(), 1);
		} else {
			::unsetenv(_name);
		}
	}
	ScopedEnv(const ScopedEnv&) = delete;
	ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
	const char* _name;
	std::optional<std::string> _old;
};

inline std::vector<std::string> lines_of(const std::string& text) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

inline std::string file_contents(const std::filesystem::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

struct ToolRun {
	int exit_code = -1;
	std::string out;
	std::string err;
	std::vector<std::string> out_lines() const { return lines_of(out); }
	std::vector<std::string> err_lines() const { return lines_of(err); }
};

// The folder of the built programs: KADI_BIN_DIR, else the folder this build puts them in.
inline std::filesystem::path bin_dir() {
	const char* dir = std::getenv("KADI_BIN_DIR");
	if (dir != nullptr && *dir != '\0') {
		return dir;
	}
#ifdef KADI_DEV_TEST_BIN_DIR
	return KADI_DEV_TEST_BIN_DIR;
#else
	return {};
#endif
}

// Starts exe with args (no shell), its standard output and error written to the two files;
// in_child, when given, runs in the child just before the program starts. The child's id, or -1.
inline pid_t spawn_captured(const std::filesystem::path& exe, const std::vector<std::string>& args,
                            const std::filesystem::path& out_path, const std::filesystem::path& err_path,
                            const std::function<void()>& in_child = {}) {
	std::vector<std::string> argv_text{exe.string()};
	argv_text.insert(argv_text.end(), args.begin(), args.end());
	std::vector<char*> argv;
	for (std::string& arg : argv_text) {
		argv.push_back(arg.data());
	}
	argv.push_back(nullptr);
	const pid_t pid = ::fork();
	if (pid == 0) {
		if (std::freopen(out_path.c_str(), "wb", stdout) == nullptr ||
		    std::freopen(err_path.c_str(), "wb", stderr) == nullptr) {
			::_exit(127);
		}
		if (in_child) {
			in_child();
		}
		::execv(argv[0], argv.data());
		::_exit(127);
	}
	return pid;
}

// Runs bin_dir()/program with args (no shell), its output captured in files of scratch.
inline ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& scratch) {
	ToolRun run;
	const std::filesystem::path exe = bin_dir() / program;
	if (bin_dir().empty() || !std::filesystem::exists(exe)) {
		ADD_FAILURE() << "no program at " << exe << " (is KADI_BIN_DIR set?)";
		return run;
	}
	const std::filesystem::path out_path = scratch / ".tool-stdout";
	const std::filesystem::path err_path = scratch / ".tool-stderr";
	const pid_t pid = spawn_captured(exe, args, out_path, err_path);
	int status = 0;
	if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
		ADD_FAILURE() << "could not run " << exe;
		return run;
	}
	run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	run.out = file_contents(out_path);
	run.err = file_contents(err_path);
	return run;
}

}  // namespace kadi
