// The built game's first screen: "--screen PATH" starts on a named screen and names a bad one,
// a home screenshot run writes its picture and ends, and which runs without a display are let
// through (those that end by themselves).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "dev/dev_test_support.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class GameProgramTest : public testing::Test {
protected:
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
	ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};

	// The built game, killed after limit (exit code -1 then), so a run that never ends fails.
	ToolRun run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60)) {
		ToolRun out;
		const fs::path out_path = scratch.path() / ".out";
		const fs::path err_path = scratch.path() / ".err";
		const pid_t pid = spawn_captured(bin_dir() / "kadi", args, out_path, err_path);
		if (pid < 0) {
			ADD_FAILURE() << "could not run kadi";
			return out;
		}
		const auto deadline = std::chrono::steady_clock::now() + limit;
		int status = 0;
		while (::waitpid(pid, &status, WNOHANG) == 0) {
			if (std::chrono::steady_clock::now() > deadline) {
				::kill(pid, SIGKILL);
				::waitpid(pid, &status, 0);
				out.out = file_contents(out_path);
				out.err = file_contents(err_path);
				return out;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		out.out = file_contents(out_path);
		out.err = file_contents(err_path);
		return out;
	}
};

TEST_F(GameProgramTest, AnUnknownOrMissingScreenIsNamedAndEndsWithTwo) {
	struct Row {
		std::vector<std::string> args;
		std::string line;
	};
	const Row rows[] = {
		{{"--screen", "game/nowhere"},
		 "[kadi] --screen wants one of game/home, game/lobby, game/table; got \"game/nowhere\""},
		{{"--screen", "GAME/HOME"}, "[kadi] --screen wants one of game/home, game/lobby, game/table; got \"GAME/HOME\""},
		{{"--auto", "--screen", ""}, "[kadi] --screen wants one of game/home, game/lobby, game/table; got \"\""},
		{{"--auto", "--screen"}, "[kadi] --screen needs a screen: one of game/home, game/lobby, game/table"},
	};
	for (const Row& row : rows) {
		const ToolRun ran = run(row.args);
		EXPECT_EQ(ran.exit_code, 2) << row.line;
		EXPECT_EQ(ran.err_lines(), Lines{row.line});
		EXPECT_TRUE(ran.out.empty()) << ran.out;
	}
}

TEST_F(GameProgramTest, NamedScreensThatEndByThemselvesRunWithoutADisplay) {
	// Straight to the table, or to the table through the home screen's routing: one round, one line.
	for (const std::vector<std::string>& args :
	     {std::vector<std::string>{"--screen", "game/table", "--auto", "--seed", "3", "--players", "2", "--anim", "0"},
	      std::vector<std::string>{"--screen", "game/home", "--auto", "--seed", "3", "--players", "2", "--anim", "0"},
	      std::vector<std::string>{"--auto", "--seed", "3", "--players", "2", "--anim", "0"}}) {
		const ToolRun ran = run(args);
		EXPECT_EQ(ran.exit_code, 0) << args[1] << "\n" << ran.err;
		ASSERT_EQ(ran.out_lines().size(), 1u) << ran.out;
		EXPECT_EQ(ran.out_lines()[0].rfind("round over: ", 0), 0u) << ran.out;
		EXPECT_EQ(ran.err.find("unknown switch"), std::string::npos) << ran.err;
	}
	// A screen that would wait for a player who cannot see it is refused, whichever it is.
	for (const char* screen : {"game/home", "game/lobby", "game/table"}) {
		const ToolRun ran = run({"--screen", screen});
		EXPECT_EQ(ran.exit_code, 1) << screen;
		EXPECT_EQ(ran.err_lines().size(), 1u) << ran.err;
	}
}

// An automatic lobby run that cannot go on (nobody answers at the address) ends by itself with 1,
// saying why, instead of waiting for ever with no window.
TEST_F(GameProgramTest, AnAutomaticLobbyRunThatCannotGoOnEndsWithOne) {
	const ToolRun ran = run({"--screen", "game/lobby", "--join", "127.0.0.1:9", "--lan-port", "9", "--auto"});
	ASSERT_NE(ran.exit_code, -1) << "the lobby run never ended\n" << ran.err;
	EXPECT_EQ(ran.exit_code, 1) << ran.err;
	bool said = false;
	for (const std::string& line : ran.err_lines()) {
		said = said || line.rfind("[lobby] ", 0) == 0;
	}
	EXPECT_TRUE(said) << ran.err;
	EXPECT_TRUE(ran.out.empty()) << ran.out;
}

TEST_F(GameProgramTest, TheHomeScreenshotRunWritesItsPictureAndEnds) {
	const fs::path picture = scratch.path() / "home.png";
	const ToolRun ran = run({"--shot", picture.string(), "--shot-frames", "2", "--open-sheet"});
	ASSERT_EQ(ran.exit_code, 0) << ran.err;
	EXPECT_EQ(ran.out_lines(), Lines{"screenshot: " + picture.string()});
	const QImage image(QString::fromStdString(picture.string()));
	ASSERT_FALSE(image.isNull());
	EXPECT_EQ(image.width() * 1100, image.height() * 720) << image.width() << "x" << image.height();
	// Nothing went online and nothing was saved.
	EXPECT_FALSE(fs::exists(user.path() / "settings.json"));

	const fs::path nowhere = scratch.path() / "missing-folder" / "home.png";
	const ToolRun failed = run({"--shot", nowhere.string(), "--shot-frames", "0"});
	EXPECT_EQ(failed.exit_code, 1) << "a failed save reported as success\n" << failed.err;
	EXPECT_TRUE(failed.out.empty()) << failed.out;
	bool named = false;
	for (const std::string& line : failed.err_lines()) {
		named = named || line == "could not write " + nowhere.string();
	}
	EXPECT_TRUE(named) << failed.err;
}

// Each staging switch lays its screen or sheet over the home screen before the picture is taken.
// With animations off every picture is taken at rest, so a staged layer shows as a picture that
// differs from the bare home screen over a good part of it.
TEST_F(GameProgramTest, EveryStagingSwitchShowsItsLayerInTheHomeScreenshot) {
	user.write("settings.json", R"({"anim": 0})");
	auto shot = [this](const std::string& name, std::vector<std::string> extra) {
		const fs::path picture = scratch.path() / (name + ".png");
		std::vector<std::string> args = {"--shot", picture.string(), "--shot-frames", "1"};
		args.insert(args.end(), extra.begin(), extra.end());
		const ToolRun ran = run(args, std::chrono::seconds(120));
		EXPECT_EQ(ran.exit_code, 0) << name << "\n" << ran.err;
		EXPECT_EQ(ran.out_lines(), Lines{"screenshot: " + picture.string()}) << name;
		return QImage(QString::fromStdString(picture.string())).convertToFormat(QImage::Format_ARGB32);
	};
	const QImage bare = shot("bare", {});
	ASSERT_FALSE(bare.isNull());
	for (const char* layer : {"settings", "account", "clubs", "friends", "board", "sheet"}) {
		const QImage staged = shot(layer, {std::string("--open-") + layer});
		ASSERT_EQ(staged.size(), bare.size()) << layer;
		long changed = 0;
		for (int y = 0; y < bare.height(); ++y) {
			for (int x = 0; x < bare.width(); ++x) {
				changed += bare.pixel(x, y) != staged.pixel(x, y) ? 1 : 0;
			}
		}
		const double share = static_cast<double>(changed) / (static_cast<double>(bare.width()) * bare.height());
		EXPECT_GT(share, 0.05) << "--open-" << layer << " changed " << share << " of the picture";
	}
}

TEST_F(GameProgramTest, TheHelpListsTheScreenSwitch) {
	const ToolRun ran = run({"--help"});
	ASSERT_EQ(ran.exit_code, 0);
	bool listed = false;
	for (const std::string& line : ran.out_lines()) {
		listed = listed || (line.find("--screen PATH") != std::string::npos && line.find("game/lobby") != std::string::npos);
	}
	EXPECT_TRUE(listed) << ran.out;
}

}  // namespace
}  // namespace kadi
