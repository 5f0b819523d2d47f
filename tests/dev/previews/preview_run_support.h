#pragma once
// Runs of a built preview tool, offscreen, in a game folder of its own: the shipped entries are
// linked in, but "captures", "dev" and "assets" are the test's own (so pictures, scratch settings
// and icons land there, never in the shipped folder), and a user folder of its own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "dev/dev_test_support.h"

namespace kadi {

class PreviewDataFolder {
public:
	PreviewDataFolder() {
		EXPECT_FALSE(_shipped.empty()) << "KADI_DATA_DIR names no shipped folder";
		if (!_shipped.empty()) {
			for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(_shipped)) {
				const std::string name = entry.path().filename().string();
				if (name != "captures" && name != "dev" && name != "assets") {
					std::filesystem::create_symlink(entry.path(), folder.path() / name);
				}
			}
		}
		std::filesystem::create_directories(captures());
		std::filesystem::create_directories(folder.path() / "dev");
		std::filesystem::create_directories(brand());
		// The shipped vector sources of the icons, copied so a test may change them.
		const std::filesystem::path shipped_brand = _shipped / "assets" / "brand";
		if (!_shipped.empty() && std::filesystem::is_directory(shipped_brand)) {
			for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shipped_brand)) {
				if (entry.path().extension() == ".svg") {
					std::filesystem::copy_file(entry.path(), brand() / entry.path().filename());
				}
			}
		}
	}

	const std::filesystem::path& path() const { return folder.path(); }
	std::filesystem::path captures() const { return folder.path() / "captures"; }
	std::filesystem::path shots() const { return folder.path() / "dev" / "shots"; }
	std::filesystem::path brand() const { return folder.path() / "assets" / "brand"; }
	const std::filesystem::path& shipped() const { return _shipped; }

	// Puts the test's own file in place of a shipped entry (a linked one is unlinked first).
	std::filesystem::path replace(const std::filesystem::path& relative, const std::string& text) const {
		const std::filesystem::path target = folder.path() / relative;
		std::error_code ignored;
		std::filesystem::remove(target, ignored);
		std::filesystem::create_directories(target.parent_path());
		std::ofstream(target, std::ios::binary) << text;
		return target;
	}

private:
	// Read before the test's own folder is put in force below (members are made in this order).
	static std::filesystem::path _shipped_folder() {
		const char* shipped = std::getenv("KADI_DATA_DIR");
		return shipped != nullptr ? std::filesystem::path(shipped) : std::filesystem::path();
	}
	std::filesystem::path _shipped = _shipped_folder();

public:
	TempFolder folder;
	ScopedEnv in_force{"KADI_DATA_DIR", folder.path().string()};
};

// A test that runs one preview tool: its own game folder, user folder and scratch for the output.
class PreviewRun : public testing::Test {
protected:
	ToolRun run(const std::string& program, const std::vector<std::string>& args = {}) {
		return run_tool(program, args, scratch.path());
	}
	// A tool whose real tables take a seed, dealt the same on every run.
	ToolRun seeded(const std::string& program) { return run(program, {"--seed", "7"}); }

	PreviewDataFolder data;
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
	ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
	// A runtime folder of its own, so Qt has no complaint about a missing one on the error stream.
	TempFolder runtime;
	ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", runtime.path().string()};
};

// A picture written by a tool (a null image when there is none or it cannot be read).
inline QImage read_picture(const std::filesystem::path& path) { return QImage(QString::fromStdString(path.string())); }

// The colour at a point of a picture, for sampled checks (never whole-picture equality).
inline QColor pixel_at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// A line of the output that begins with prefix ("" when none does).
inline std::string line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
	for (const std::string& line : lines) {
		if (line.rfind(prefix, 0) == 0) {
			return line;
		}
	}
	return {};
}

}  // namespace kadi
