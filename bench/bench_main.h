#pragma once
// The main of a benchmark of the table: headless, and with a scratch per-user folder so the
// player's own settings never count.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <QApplication>

namespace kadi_bench {

inline int run_headless(int argc, char** argv, const char* folder_stem) {
	if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
		::setenv("QT_QPA_PLATFORM", "offscreen", 1);
	}
	std::string folder = (std::filesystem::temp_directory_path() / (std::string(folder_stem) + "-XXXXXX")).string();
	if (::mkdtemp(folder.data()) != nullptr) {
		::setenv("KADI_USER_DIR", folder.c_str(), 1);
	}
	int qt_argc = 1;
	QApplication app(qt_argc, argv);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code ec;
	std::filesystem::remove_all(folder, ec);
	return 0;
}

}  // namespace kadi_bench
