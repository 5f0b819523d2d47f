#pragma once
// Runs of the built game at a seeded automatic table, offscreen, with a user folder of their own
// and, where asked, a data folder of their own that shares the shipped files (so a capture's
// default place is the test's, never the shipped folder).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/dev_test_support.h"

namespace kadi {

class OwnDataFolder {
public:
	OwnDataFolder() {
		EXPECT_FALSE(shipped.empty());
		if (!shipped.empty()) {
			for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shipped)) {
				if (entry.path().filename() != "captures") {
					std::filesystem::create_symlink(entry.path(), folder.path() / entry.path().filename());
				}
			}
		}
	}
	std::filesystem::path captures() const { return folder.path() / "captures"; }

	TempFolder folder;
	// Read before in_force replaces it: members are set up in this order.
	std::string shipped = std::getenv("KADI_DATA_DIR") != nullptr ? std::getenv("KADI_DATA_DIR") : "";
	ScopedEnv in_force{"KADI_DATA_DIR", folder.path().string()};
};

class SeededTableRun : public testing::Test {
protected:
	// An automatic run of a seeded table of three bots, with no display and nothing booked.
	ToolRun play(const std::vector<std::string>& more) {
		std::vector<std::string> args{"--auto", "--seed", "7", "--players", "3", "--anim", "0", "--no-record"};
		args.insert(args.end(), more.begin(), more.end());
		return run_tool("kadi", args, scratch.path());
	}

	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
	ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
};

}  // namespace kadi
