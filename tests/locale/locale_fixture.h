#pragma once
// A throw-away shipped-data folder (KADI_DATA_DIR) for string-table tests, with the tables reset to
// English, no overlay and nothing cached; the previous data folder comes back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <stdlib.h>

#include "locale/strings.h"

namespace kadi_test {

class DataFolder {
public:
	DataFolder() {
		std::string pattern = (std::filesystem::temp_directory_path() / "kadi-locale-XXXXXX").string();
		if (::mkdtemp(pattern.data()) != nullptr) {
			_path = pattern;
		}
		if (const char* old = std::getenv("KADI_DATA_DIR")) {
			_old = old;
		}
		::setenv("KADI_DATA_DIR", _path.c_str(), 1);
		std::filesystem::create_directories(_path / "locale" / "terms");
	}
	~DataFolder() {
		if (_old) {
			::setenv("KADI_DATA_DIR", _old->c_str(), 1);
		} else {
			::unsetenv("KADI_DATA_DIR");
		}
		std::error_code ec;
		std::filesystem::remove_all(_path, ec);
	}
	DataFolder(const DataFolder&) = delete;
	DataFolder& operator=(const DataFolder&) = delete;

	const std::filesystem::path& path() const { return _path; }

	void write(const std::string& relative, const std::string& text) const {
		const auto file = _path / relative;
		std::filesystem::create_directories(file.parent_path());
		std::ofstream(file, std::ios::binary) << text;
	}

private:
	std::filesystem::path _path;
	std::optional<std::string> _old;
};

// Resets the process-wide tables before and after each test.
class StringsTest : public ::testing::Test {
protected:
	void SetUp() override { reset(); }
	void TearDown() override { reset(); }
	static void reset() {
		kadi::Strings::set_terms("");
		kadi::Strings::reload();
		// set_locale reads the table at once; reading "en" of the folder in force is harmless.
		kadi::Strings::set_locale(kadi::Strings::FALLBACK);
		kadi::Strings::reload();
	}
};

inline int count_of(const std::string& text, const std::string& needle) {
	int n = 0;
	for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
		++n;
	}
	return n;
}

}  // namespace kadi_test
