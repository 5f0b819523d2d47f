// What every program does with its command line: answers "--help" and "-h", names switches it
// does not know and values it cannot read while its defaults still apply, and an unattended game
// that cannot go on ends, saying why, instead of waiting for ever.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dev/dev_test_support.h"
#include "platform/program_switches.h"

namespace kadi {
namespace {

using Lines = std::vector<std::string>;

bool has_line(const Lines& lines, const std::string& wanted) {
	return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// How the child is started: as it stands, or without the two capabilities that let root read a
// file whatever its permission bits say (dropped from the bounding set, so the program runs
// without them too), so an unreadable file is unreadable to it even when the tests run as root.
enum class Reading { AS_IS, BY_PERMISSION };

// Runs a program like run_tool, but gives up after limit: the child is killed and the run reports
// exit code -1, so a program that never ends fails the test instead of hanging it.
ToolRun run_with_limit(const std::filesystem::path& exe, const std::vector<std::string>& args,
                       const std::filesystem::path& scratch, std::chrono::seconds limit,
                       Reading reading = Reading::AS_IS) {
	ToolRun run;
	const std::filesystem::path out_path = scratch / ".run-stdout";
	const std::filesystem::path err_path = scratch / ".run-stderr";
	const pid_t pid = spawn_captured(exe, args, out_path, err_path, [reading] {
		if (reading == Reading::BY_PERMISSION && ::geteuid() == 0) {
			for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
				if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) {
					::_exit(126);
				}
			}
		}
	});
	if (pid < 0) {
		ADD_FAILURE() << "could not run " << exe;
		return run;
	}
	const auto deadline = std::chrono::steady_clock::now() + limit;
	int status = 0;
	while (::waitpid(pid, &status, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now() > deadline) {
			::kill(pid, SIGKILL);
			::waitpid(pid, &status, 0);
			run.out = file_contents(out_path);
			run.err = file_contents(err_path);
			return run;  // exit_code stays -1: it did not end by itself
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	run.out = file_contents(out_path);
	run.err = file_contents(err_path);
	return run;
}

constexpr std::chrono::seconds LIMIT{60};

class ProgramTest : public testing::Test {
protected:
	ToolRun run(const std::string& program, const std::vector<std::string>& args, Reading reading = Reading::AS_IS) {
		return run_with_limit(bin_dir() / program, args, _scratch.path(), LIMIT, reading);
	}
	std::string write(const std::string& name, const std::string& text) { return _scratch.write(name, text).string(); }
	TempFolder _scratch;
	TempFolder _user;
	ScopedEnv _user_dir{"KADI_USER_DIR", _user.path().string()};
};

// ---- "--help" and "-h" ------------------------------------------------------------------------

struct HelpRow {
	const char* program;
	const char* help;
	std::vector<std::string> shown;  // lines the help must hold besides its usage line
};

void PrintTo(const HelpRow& row, std::ostream* out) { *out << row.program << " " << row.help; }

class HelpTest : public ProgramTest, public testing::WithParamInterface<HelpRow> {};

TEST_P(HelpTest, PrintsTheUsageAndSwitchesAndEndsWithZero) {
	const HelpRow& row = GetParam();
	// No display is needed to ask for help.
	const ScopedEnv platform("QT_QPA_PLATFORM", "");
	const ScopedEnv display("DISPLAY", "");
	const ToolRun ran = run(row.program, {row.help});
	EXPECT_EQ(ran.exit_code, 0) << ran.err;
	EXPECT_EQ(ran.err, "");
	const Lines lines = ran.out_lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0].rfind(std::string("usage: ") + row.program, 0), 0u) << lines[0];
	for (const std::string& wanted : row.shown) {
		EXPECT_NE(ran.out.find(wanted), std::string::npos) << wanted << "\n" << ran.out;
	}
	// After the separator too, and wherever it stands.
	const ToolRun later = run(row.program, {"--", "--quiet", row.help});
	EXPECT_EQ(later.exit_code, 0);
	EXPECT_EQ(later.out, ran.out);
}

const std::vector<HelpRow> HELP_ROWS = [] {
	const std::vector<HelpRow> base = {
		{"kadi", "", {"--auto", "--seed S", "0 = a random deal", "--players N", "--leave-after SECONDS", "--film-after N"}},
		{"kadi-play-bots", "", {"--players N", "--seed S", "--capture [PATH]"}},
		{"kadi-replay-capture", "", {"<capture.json>", "--round N", "--dir DIR"}},
		{"kadi-analyse", "", {"CAPTURE.json", "--out PATH", "--close X"}},
		{"kadi-align", "", {"CAPTURE.json", "--detail N"}},
		{"kadi-probe", "", {"--spec PATH"}},
		{"kadi-rules-smoke", "", {"takes no switches"}},
		{"kadi-nakama-smoke", "", {"--server HOST", "--profile NAME"}},
		{"kadi-announce-smoke", "", {"--server-key KEY"}},
		{"kadi-clubs-smoke", "", {"--code CODE"}},
		{"kadi-friends-smoke", "", {"--add USER"}},
		{"kadi-public-room-smoke", "", {"--room NAME"}},
	};
	std::vector<HelpRow> rows;
	for (const char* help : {"--help", "-h"}) {
		for (HelpRow row : base) {
			row.help = help;
			rows.push_back(row);
		}
	}
	return rows;
}();

INSTANTIATE_TEST_SUITE_P(Programs, HelpTest, testing::ValuesIn(HELP_ROWS), [](const auto& info) {
	std::string name = std::string(info.param.program) + (std::string(info.param.help) == "-h" ? "_short" : "_long");
	for (char& c : name) {
		c = c == '-' ? '_' : c;
	}
	return name;
});

// ---- Switch complaints --------------------------------------------------------------------------

// Unknown switches and unreadable values are named on the error stream; the run goes on with the
// documented defaults.
TEST_F(ProgramTest, ToolsNameUnknownSwitchesAndUnreadableValuesAndKeepTheirDefaults) {
	const std::string clean_log = write("clean.log", "all good\n");
	const struct {
		const char* program;
		std::vector<std::string> args;
		Lines said;
		int exit_code;
		std::string printed;  // a line of the report that shows the defaults applied
	} rows[] = {
		{"kadi-play-bots",
		 {"--quiet", "--games", "x", "--bogus", "--players", "many"},
		 {"[play-bots] --games: \"x\" is not a whole number; read as 0",
		  "[play-bots] unknown switch --bogus (ignored)", "[play-bots] --players: \"many\" is not a whole number; read as 0"},
		 0,
		 "seed 2026  "},
		{"kadi-play-bots",
		 {"--quiet", "--seed", "99999999999999999999"},
		 {"[play-bots] --seed: \"99999999999999999999\" does not fit in 64 bits; read as the nearest value allowed"},
		 0,
		 ""},
		{"kadi-replay-capture",
		 {"--log", clean_log, "--round", "two", "--verbose"},
		 {"[replay] --round: \"two\" is not a whole number; read as 0", "[replay] unknown switch --verbose (ignored)"},
		 0,
		 "[review] 0 capture(s), 0 failure(s), 0 suspicious log line(s)"},
		{"kadi-replay-capture",
		 {"--log", clean_log, "--round"},
		 {"[replay] --round needs a value (ignored)"},
		 0,
		 ""},
		{"kadi-analyse",
		 {"--close", "wide", "--moves"},
		 {"[analyse] --close: \"wide\" is not a number; read as 0", "[analyse] --moves needs a value (ignored)",
		  "usage: kadi-analyse CAPTURE.json [--out report.json]"},
		 1,
		 ""},
		{"kadi-align",
		 {"--detail", "all", "--fast"},
		 {"[align] --detail: \"all\" is not a whole number; read as 0", "[align] unknown switch --fast (ignored)",
		  "usage: kadi-align CAPTURE.json [--out report.json]"},
		 1,
		 ""},
	};
	for (const auto& row : rows) {
		const ToolRun ran = run(row.program, row.args);
		const std::string label = std::string(row.program) + " " + testing::PrintToString(row.args);
		EXPECT_EQ(ran.exit_code, row.exit_code) << label << "\n" << ran.err;
		for (const std::string& line : row.said) {
			EXPECT_TRUE(has_line(ran.err_lines(), line)) << label << ": wanted " << line << "\n" << ran.err;
		}
		if (!row.printed.empty()) {
			EXPECT_NE(ran.out.find(row.printed), std::string::npos) << label << "\n" << ran.out;
		}
	}
}

// The lone separator, help words and the values of valued switches are never called unknown.
TEST_F(ProgramTest, ValuesAndTheSeparatorAreNotComplainedAbout) {
	const std::string clean_log = write("clean.log", "all good\n");
	const ToolRun ran = run("kadi-replay-capture", {"--", "--log", clean_log, "--round", "0", "--quiet"});
	EXPECT_EQ(ran.exit_code, 0);
	EXPECT_EQ(ran.err, "");
}

// ---- Files that cannot be read say why ----------------------------------------------------------

// Every file a program reads by name: a missing one says "not found", one that is there but may
// not be read says "permission denied", and the run fails.
TEST_F(ProgramTest, MissingAndUnreadableFilesSayWhy) {
	const std::string locked = write("locked.json", R"({"format": "kadi-notation", "records": []})");
	ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
	const std::string missing = (_scratch.path() / "missing.json").string();
	if (run_with_limit("/bin/cat", {locked}, _scratch.path(), LIMIT, Reading::BY_PERMISSION).exit_code == 0) {
		GTEST_SKIP() << "this process may read a file without permission";
	}
	const struct {
		const char* program;
		std::vector<std::string> before;  // the file's path follows
		std::string said;                 // %s: the path, then the reason
		int exit_code;
	} rows[] = {
		{"kadi-replay-capture", {"--quiet"}, "[fail] %s -- could not read: %s", 1},
		{"kadi-replay-capture", {"--log"}, "could not read log %s: %s", 1},
		{"kadi-probe", {"--spec"}, "scenario: no scenario at %s: %s", 2},
		{"kadi-analyse", {}, "%s: %s", 0},
		{"kadi-align", {}, "%s: %s", 0},
	};
	const auto line = [](std::string pattern, const std::string& path, const std::string& reason) {
		pattern.replace(pattern.find("%s"), 2, path);
		pattern.replace(pattern.find("%s"), 2, reason);
		return pattern;
	};
	for (const auto& row : rows) {
		for (const auto& [path, reason] : {std::pair{missing, "not found"}, std::pair{locked, "permission denied"}}) {
			std::vector<std::string> args = row.before;
			args.push_back(path);
			const ToolRun ran = run(row.program, args, Reading::BY_PERMISSION);
			const std::string label = std::string(row.program) + " " + testing::PrintToString(args);
			ASSERT_NE(ran.exit_code, -1) << label << " never ended";
			EXPECT_EQ(ran.exit_code, row.exit_code) << label << "\n" << ran.err;
			EXPECT_TRUE(has_line(ran.err_lines(), line(row.said, path, reason))) << label << "\n" << ran.err;
		}
	}
}

// The two ways a program takes a value: stepping over it, or looking at it again as a switch (the
// server switches' way), when a value that looks like a switch is still no unknown switch.
TEST(SwitchComplaints, FollowTheProgramsWayOfReadingValues) {
	static constexpr SwitchSpec SWITCHES[] = {
		{"--room", SwitchValue::TEXT, "NAME", ""},
		{"--lan-port", SwitchValue::WHOLE, "PORT", ""},
		{"--ssl", SwitchValue::NONE, "", ""},
		{"--capture", SwitchValue::OPTIONAL_TEXT, "[PATH]", ""},
	};
	static constexpr std::string_view ELSEWHERE[] = {"--profile"};
	const struct {
		ValueReading reading;
		Arguments args;
		Lines complaints;
	} rows[] = {
		{ValueReading::LOOKS_AT_NEXT, {"--room", "--odd", "--ssl"}, {}},
		{ValueReading::TAKES_NEXT, {"--room", "--odd", "--ssl"}, {}},
		{ValueReading::LOOKS_AT_NEXT, {"--lan-port", "--ssl"}, {"--lan-port: \"--ssl\" is not a whole number; read as 0"}},
		{ValueReading::TAKES_NEXT, {"--lan-port", "12.5", "--x", "--profile", "p"}, {"unknown switch --x (ignored)"}},
		{ValueReading::TAKES_NEXT, {"--capture", "--y", "--", "bare", "-h"}, {"unknown switch --y (ignored)"}},
		{ValueReading::TAKES_NEXT, {"--lan-port", "-9999999999999999999"},
		 {"--lan-port: \"-9999999999999999999\" does not fit in 64 bits; read as the nearest value allowed"}},
		{ValueReading::TAKES_NEXT, {"--lan-port", std::string("1\n2")},
		 {"--lan-port: \"1\\x0a2\" is not a whole number; read as 0"}},
		{ValueReading::LOOKS_AT_NEXT, {"--ssl", "--room"}, {"--room needs a value (ignored)"}},
	};
	for (const auto& row : rows) {
		EXPECT_EQ(switch_complaints_of(row.args, SWITCHES, row.reading, ELSEWHERE), row.complaints)
			<< testing::PrintToString(row.args);
	}
}

// ---- An unattended game always ends -------------------------------------------------------------

TEST_F(ProgramTest, AnAutoRunThatCannotPlayItsScenarioEndsAndSaysWhy) {
	const std::string scenario = write("s.json", R"({"hands": [["7H"]], "top": "5H"})");
	const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
	const ToolRun ran = run("kadi", {"--auto", "--scenario", scenario});
	ASSERT_NE(ran.exit_code, -1) << "kadi --auto --scenario never ended\n" << ran.err;
	EXPECT_NE(ran.exit_code, 0);
	EXPECT_TRUE(has_line(ran.err_lines(), "scenario: " + scenario + " needs at least two hands")) << ran.err;
}

// A table on a platform that shows no window would wait for ever for a player who cannot see it.
TEST_F(ProgramTest, WithNoScreenAGameThatWaitsForAPlayerIsRefused) {
	for (const char* platform : {"offscreen", "minimal"}) {
		const ScopedEnv chosen("QT_QPA_PLATFORM", platform);
		const ToolRun ran = run("kadi", {"--seed", "4"});
		ASSERT_NE(ran.exit_code, -1) << platform << ": kadi never ended";
		EXPECT_EQ(ran.exit_code, 1) << platform;
		EXPECT_EQ(ran.err_lines(), Lines{"kadi: this platform shows no window, so nobody can play; give --auto to play "
		                                 "a round of bots (or --leave-after SECONDS)"})
			<< platform;
	}
	// No display at all: the hint offers only runs that end by themselves.
	const ScopedEnv none("QT_QPA_PLATFORM", "");
	const ScopedEnv display("DISPLAY", "");
	const ScopedEnv wayland("WAYLAND_DISPLAY", "");
	const ToolRun bare = run("kadi", {"--seed", "4"});
	EXPECT_EQ(bare.exit_code, 1);
	EXPECT_EQ(bare.err_lines(), Lines{"kadi: no display; give --auto to play a round of bots offscreen (or --leave-after SECONDS)"});
}

TEST_F(ProgramTest, TheTableNamesASeedTooLargeAndAZeroSeedAsARandomDeal) {
	const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
	const ToolRun ran = run("kadi", {"--auto", "--players", "2", "--seed", "99999999999999999999", "--anim", "0"});
	EXPECT_EQ(ran.exit_code, 0) << ran.err;
	EXPECT_TRUE(has_line(ran.err_lines(),
	                     "[table] --seed: \"99999999999999999999\" does not fit in 64 bits; read as 0, a random deal"))
		<< ran.err;
	EXPECT_EQ(ran.out_lines().size(), 1u) << ran.out;  // the round was still played, at random
}

// scripts/play adds "--auto" exactly when this says there is no screen.
TEST(PlayScript, KnowsWhenThereIsNoScreen) {
	const std::string script = std::string(KADI_SOURCE_DIR) + "/scripts/has-screen";
	TempFolder scratch;
	const struct {
		const char* platform;
		const char* display;
		const char* wayland;
		bool screen;
	} rows[] = {
		{"offscreen", ":0", "", false}, {"minimal", "", "w", false}, {"", "", "", false},
		{"", ":0", "", true},           {"", "", "w", true},         {"xcb", "", "", true},
	};
	for (const auto& row : rows) {
		const ScopedEnv platform("QT_QPA_PLATFORM", row.platform);
		const ScopedEnv display("DISPLAY", row.display);
		const ScopedEnv wayland("WAYLAND_DISPLAY", row.wayland);
		const ToolRun ran = run_with_limit("/bin/bash", {script}, scratch.path(), std::chrono::seconds(10));
		EXPECT_EQ(ran.exit_code, row.screen ? 0 : 1)
			<< "platform '" << row.platform << "' display '" << row.display << "' wayland '" << row.wayland << "'";
	}
}

}  // namespace
}  // namespace kadi
