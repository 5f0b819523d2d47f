#pragma once
// The main of a benchmark of the table: headless, and with a scratch per-user folder so the
// player's own settings never count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <QApplication>

#include "locale/strings.h"
#include "meta/settings.h"

namespace kadi_bench {

// A per-user folder of the run's own (KADI_USER_DIR), removed when the run ends.
class ScratchUserDir {
public:
	explicit ScratchUserDir(const char* folder_stem)
	    : _folder((std::filesystem::temp_directory_path() / (std::string(folder_stem) + "-XXXXXX")).string()) {
		if (::mkdtemp(_folder.data()) != nullptr) {
			::setenv("KADI_USER_DIR", _folder.c_str(), 1);
		}
	}
	~ScratchUserDir() {
		std::error_code ec;
		std::filesystem::remove_all(_folder, ec);
	}
	ScratchUserDir(const ScratchUserDir&) = delete;
	ScratchUserDir& operator=(const ScratchUserDir&) = delete;

private:
	std::string _folder;
};

// Runs the registered benchmarks inside an application; before runs once the application exists.
inline int run_in_application(int argc, char** argv, const std::function<void()>& before = {}) {
	int qt_argc = 1;
	QApplication app(qt_argc, argv);
	if (before) {
		before();
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

inline int run_headless(int argc, char** argv, const char* folder_stem, const std::function<void()>& before = {}) {
	if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
		::setenv("QT_QPA_PLATFORM", "offscreen", 1);
	}
	const ScratchUserDir folder(folder_stem);
	return run_in_application(argc, argv, before);
}

// Default settings with motion off and English texts: a measured step ends in its end state, with
// no running tweens to advance.
inline void still_english_settings() {
	kadi::SettingsStore::data() = kadi::SettingsStore::_defaults();
	kadi::SettingsStore::data()["anim"] = 0.0;
	kadi::Strings::set_locale("en");
}

}  // namespace kadi_bench
