// The built game at round end, with no display: "--no-record" leaves the per-user folder empty,
// "--play-again" plays the whole match and then ends, and a run killed at any moment leaves a records
// file that is whole.
#include <gtest/gtest.h>

#include <cctype>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dev/dev_test_support.h"
#include "platform/json.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// The totals of one summary line ("round over: X won; scores: A 3, B 41"), in seat order.
std::vector<int> totals_of(const std::string& line) {
	std::vector<int> out;
	const std::size_t at = line.find("; scores: ");
	if (at == std::string::npos) {
		return out;
	}
	// Each entry ends in its total: the digits before ", " or the end of the line.
	const std::string scores = line.substr(at + 10);
	std::size_t begin = 0;
	while (begin <= scores.size()) {
		std::size_t end = scores.find(", ", begin);
		if (end == std::string::npos) {
			end = scores.size();
		}
		std::size_t digits = end;
		while (digits > begin && std::isdigit(static_cast<unsigned char>(scores[digits - 1])) != 0) {
			--digits;
		}
		if (digits < end) {
			out.push_back(std::stoi(scores.substr(digits, end - digits)));
		}
		begin = end + 2;
	}
	return out;
}

class AutoProgramTest : public testing::Test {
protected:
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
	ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};

	Json records() const { return parse_json(file_contents(user.path() / "records.json")).value_or(Json()); }
	Json queued() const {
		return member(parse_json(file_contents(user.path() / "backend_pending.json")).value_or(Json()), "events");
	}
};

TEST_F(AutoProgramTest, NoRecordWritesNothingAtAll) {
	const ToolRun run = run_tool("kadi", {"--auto", "--no-record", "--seed", "11", "--anim", "0"}, scratch.path());
	ASSERT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines().size(), 1u) << run.out;
	EXPECT_TRUE(fs::is_empty(user.path())) << "a run with --no-record wrote per-user files";
}

TEST_F(AutoProgramTest, PlayAgainPlaysTheMatchToItsEndAndStops) {
	const ToolRun run = run_tool(
		"kadi", {"--auto", "--play-again", "0.1", "--seed", "5", "--players", "2", "--threshold", "25", "--anim", "0"},
		scratch.path());
	ASSERT_EQ(run.exit_code, 0) << run.err;
	const std::vector<std::string> lines = run.out_lines();
	ASSERT_FALSE(lines.empty());
	// Every round but the last leaves both totals under the line; the last takes one to it.
	for (std::size_t i = 0; i < lines.size(); ++i) {
		const std::vector<int> totals = totals_of(lines[i]);
		ASSERT_EQ(totals.size(), 2u) << lines[i];
		const int highest = std::max(totals[0], totals[1]);
		if (i + 1 < lines.size()) {
			EXPECT_LT(highest, 25) << "the match went on past its end: " << lines[i];
		} else {
			EXPECT_GE(highest, 25) << "the run ended before the match did: " << lines[i];
		}
		if (i > 0) {
			const std::vector<int> before = totals_of(lines[i - 1]);
			EXPECT_GE(totals[0], before[0]) << "the totals did not carry on";
			EXPECT_GE(totals[1], before[1]) << "the totals did not carry on";
		}
	}
	// Every round and the match are booked, and reported into the queue (no server: they wait).
	const Json booked = records();
	ASSERT_EQ(booked.size(), 2u) << booked.dump();
	for (const auto& [name, record] : booked.items()) {
		EXPECT_EQ(json_int(member(record, "rounds"), -1), static_cast<std::int64_t>(lines.size())) << name;
		EXPECT_EQ(json_int(member(record, "matches"), -1), 1) << name;
	}
	const Json events = queued();
	ASSERT_EQ(events.size(), lines.size() + 1);
	EXPECT_EQ(json_string(member(events[events.size() - 1], "type")), "report_match");
}

// Killed between rounds, or while it writes, the run leaves the records file as the last finished
// write made it: every seat booked for the same rounds, never a half-written file.
TEST_F(AutoProgramTest, AKilledRunLeavesTheRecordsFileWhole) {
	const fs::path file = user.path() / "records.json";
	for (const int extra_ms : {0, 7, 40, 130, 700}) {
		SCOPED_TRACE("killed " + std::to_string(extra_ms) + " ms after the first booking");
		const pid_t pid = spawn_captured(bin_dir() / "kadi",
		                                 {"--auto", "--play-again", "0.1", "--seed", "9", "--players", "3",
		                                  "--threshold", "2000", "--anim", "0"},
		                                 scratch.path() / ".out", scratch.path() / ".err");
		ASSERT_GT(pid, 0);
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(extra_ms));
		::kill(pid, SIGKILL);
		int status = 0;
		::waitpid(pid, &status, 0);
		ASSERT_TRUE(fs::exists(file)) << file_contents(scratch.path() / ".err");

		const Json booked = records();
		ASSERT_TRUE(booked.is_object()) << file_contents(file);
		// The same seed seats the same three every time; their counts grow from run to run.
		ASSERT_EQ(booked.size(), 3u) << booked.dump();
		std::int64_t rounds = -1;
		for (const auto& [name, record] : booked.items()) {
			const std::int64_t played = json_int(member(record, "rounds"), -1);
			EXPECT_GE(played, 1) << name;
			if (rounds >= 0 && played != rounds) {
				ADD_FAILURE() << "seats booked for different rounds: " << booked.dump();
			}
			rounds = played;
		}
		for (const auto& entry : fs::directory_iterator(user.path())) {
			EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
		}
	}
}

}  // namespace
}  // namespace kadi
