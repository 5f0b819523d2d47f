/*
 * Makes a uniquely named directory and points the environment variable at it on construction, then
 * undoes both on destruction. The variable belongs to the whole process, so guards must end in
 * reverse order of creation, or an earlier value comes back too soon.
 */
#pragma once
// A fresh temporary folder that serves as the per-user folder (KADI_USER_DIR) while it lives.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <stdlib.h>

namespace kadi::test {

class ScratchFolder {
public:
	ScratchFolder() {
		std::string pattern = (std::filesystem::temp_directory_path() / "kadi-test-XXXXXX").string();
		if (::mkdtemp(pattern.data()) != nullptr) {
			_path = pattern;
		}
		// A variable that was unset leaves _old empty, and the destructor then unsets it again.
		if (const char* old = std::getenv("KADI_USER_DIR")) {
			_old = old;
		}
		::setenv("KADI_USER_DIR", _path.c_str(), 1);
	}
	~ScratchFolder() {
		if (_old) {
			::setenv("KADI_USER_DIR", _old->c_str(), 1);
		} else {
			::unsetenv("KADI_USER_DIR");
		}
		std::error_code ec;
		std::filesystem::remove_all(_path, ec);
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	const std::filesystem::path& path() const { return _path; }

private:
	std::filesystem::path _path;
	std::optional<std::string> _old;
};

}  // namespace kadi::test
