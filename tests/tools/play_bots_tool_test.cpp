// kadi-play-bots: commentary, the one-line-per-game form and its tally, the clamps on its
// switches, the replay log and the capture file, and that what it writes passes the other tools.
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tools/tool_test_support.h"

namespace kadi_test {
namespace {

// Checks the self-play tool by its exit code, its lines and the files it writes. Fixed seeds make
// the games repeatable, so texts of two runs can be compared and headings written out in full.
// Most tests start the tool through ToolTest::run; the one with a file size limit spawns it
// directly to prepare the child process. The later tests read logs and captures back, and the last
// one hands captures to the three other tools.
constexpr const char* PLAY = "kadi-play-bots";

class PlayBotsTool : public ToolTest {};

// The first line that starts a game's commentary.
std::string heading_of(const kadi::ToolRun& run) {
	for (const std::string& line : run.out_lines()) {
		if (starts_with(line, "=== Kadi -- ")) {
			return line;
		}
	}
	// An empty text when no game was announced, so a comparison with it fails in the calling test.
	return {};
}

TEST_F(PlayBotsTool, CommentatesOneRoundAndEndsWithZero) {
	const auto run = this->run(PLAY, {"--seed", "11"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	const Lines lines = run.out_lines();
	// Guards the fixed indexes below and lines.size() - 2, which would wrap to a huge index on a
	// shorter list.
	ASSERT_GE(lines.size(), 4u);
	EXPECT_EQ(lines[0], "");
	// With just a seed given, the tool plays its defaults: four players and a single round.
	EXPECT_EQ(lines[1], "=== Kadi -- 4 players, round, seed 11 ===");
	EXPECT_TRUE(starts_with(lines[2], "  7 cards each; ")) << lines[2];
	for (std::size_t i = 2; i < lines.size(); ++i) {
		EXPECT_TRUE(starts_with(lines[i], "  ")) << lines[i];
	}
	EXPECT_TRUE(lines[lines.size() - 2].find(" wins the round!") != std::string::npos) << run.out;
	EXPECT_TRUE(starts_with(lines.back(), "  Totals: [")) << lines.back();
	EXPECT_EQ(run.err, "");
}

TEST_F(PlayBotsTool, SeatAndGameCountsAreClamped) {
	// Seats are held to 2 to 4: 9 becomes 4 and 1 becomes 2. A word that is no number ends at the
	// lowest count, 2, not at the default of 4.
	EXPECT_EQ(heading_of(run(PLAY, {"--players", "9", "--seed", "4"})), "=== Kadi -- 4 players, round, seed 4 ===");
	EXPECT_EQ(heading_of(run(PLAY, {"--players", "1", "--seed", "4"})), "=== Kadi -- 2 players, round, seed 4 ===");
	EXPECT_EQ(heading_of(run(PLAY, {"--players", "three", "--seed", "4"})), "=== Kadi -- 2 players, round, seed 4 ===");
	const auto once = run(PLAY, {"--games", "0", "--quiet", "--seed", "4"});
	EXPECT_EQ(once.exit_code, 0);
	ASSERT_EQ(once.out_lines().size(), 1u) << once.out;  // one game: no series tally
	EXPECT_TRUE(starts_with(once.out_lines()[0], "seed 4      winner: ")) << once.out;
}

TEST_F(PlayBotsTool, SameSwitchesGiveTheSameLinesAndTheSeparatorIsOptional) {
	const auto first = run(PLAY, {"--match", "--players", "3", "--seed", "40", "--games", "2"});
	const auto second = run(PLAY, {"--", "--match", "--players", "3", "--seed", "40", "--games", "2"});
	EXPECT_EQ(first.exit_code, 0) << first.err;
	EXPECT_EQ(first.out, second.out);
	// The games of a series take consecutive seeds, so the second one here has 40 + 1.
	EXPECT_TRUE(first.out.find("=== Kadi -- 3 players, match, seed 41 ===") != std::string::npos);
	// Seed 42 plays 42 and 43, so this series shares no game with 40 and 41.
	const auto other = run(PLAY, {"--match", "--players", "3", "--seed", "42", "--games", "2"});
	EXPECT_NE(first.out, other.out);
}

TEST_F(PlayBotsTool, QuietSeriesPrintsOneLinePerGameAndTheTally) {
	const auto run = this->run(PLAY, {"--quiet", "--seed", "100", "--games", "5"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	const Lines lines = run.out_lines();
	// Five game lines, a blank, the tally's heading and at least one winner make 8.
	ASSERT_GE(lines.size(), 8u);
	int wins = 0;
	for (int k = 0; k < 5; ++k) {
		const std::string& line = lines[static_cast<std::size_t>(k)];
		// The seed and its blanks take seven places: 100 and four blanks here, 4 and six blanks in
		// the test of the clamps.
		EXPECT_TRUE(starts_with(line, "seed " + std::to_string(100 + k) + "    winner: ")) << line;
		EXPECT_TRUE(line.find(" after ") != std::string::npos && line.substr(line.size() - 8) == " actions") << line;
	}
	EXPECT_EQ(lines[5], "");
	EXPECT_EQ(lines[6], "=== 5 games, seeds 100-104 ===");
	for (std::size_t i = 7; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		ASSERT_TRUE(starts_with(line, "  ")) << line;
		// The count stands between the first 13 characters and the closing " wins", which is 5
		// long. stoi skips blanks before the number, so the count may be right-aligned.
		wins += std::stoi(line.substr(13, line.size() - 13 - 5));
		EXPECT_EQ(line.substr(line.size() - 5), " wins") << line;
	}
	// Each game has one winner, so the counts must add up to the number of games.
	EXPECT_EQ(wins, 5);
}

TEST_F(PlayBotsTool, RandomSeatCountsFollowTheSeed) {
	std::set<std::string> counts;
	for (int seed = 1; seed <= 12; ++seed) {
		const std::string heading = heading_of(run(PLAY, {"--random-players", "--players", "4", "--seed", std::to_string(seed)}));
		// The same seed without --players gives the same heading, so --players has no say once
		// seats are random.
		EXPECT_EQ(heading, heading_of(run(PLAY, {"--random-players", "--seed", std::to_string(seed)})));
		ASSERT_TRUE(starts_with(heading, "=== Kadi -- ")) << heading;
		// "=== Kadi -- " is 12 characters long, so the count, a single digit, is at index 12.
		const std::string count = heading.substr(12, 1);
		EXPECT_TRUE(count == "2" || count == "3" || count == "4") << heading;
		counts.insert(count);
	}
	// A tool that picked the same count for all twelve seeds would pass the checks above but not
	// this one.
	EXPECT_GT(counts.size(), 1u);
}

TEST_F(PlayBotsTool, TheLocaleSwitchChangesTheCommentary) {
	const auto run = this->run(PLAY, {"--locale", "sw", "--seed", "11"});
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_TRUE(run.out.find(" anacheza ") != std::string::npos) << run.out;
}

TEST_F(PlayBotsTool, OneGameWritesAReplayLogThatRebuildsIt) {
	const std::string log = path("game.json");
	const auto run = this->run(PLAY, {"--quiet", "--seed", "23", "--players", "3", "--log", log});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	const Lines lines = run.out_lines();
	ASSERT_EQ(lines.size(), 3u) << run.out;
	// Skips the 7 characters of " after ", leaving for example "57 actions". Dropping the 8 of "
	// actions" further down leaves "57" for the log line.
	const std::string actions = lines[0].substr(lines[0].rfind(" after ") + 7, std::string::npos);
	EXPECT_EQ(lines[1], "");
	EXPECT_EQ(lines[2], "replay log written to " + log + " (" + actions.substr(0, actions.size() - 8) + " actions)");
	const Json written = read_json(log);
	EXPECT_EQ(written.at("seed"), 23);
	EXPECT_EQ(written.at("players"), 3);
	EXPECT_EQ(std::to_string(written.at("actions").size()) + " actions", actions);
	// The log holds moves, not the deal: the replay gets the cards back from seed 23 and three
	// seats, so both must match the run.
	const auto replayed = kadi::MatchRunner::replay(written.at("actions"), 3, 23);
	EXPECT_TRUE(replayed.completed) << replayed.error;
	EXPECT_EQ(replayed.state.phase, kadi::Phase::ROUND_OVER);
	EXPECT_EQ(kadi::file_contents(log), kadi::file_text(written));  // sorted and tab-indented
}

TEST_F(PlayBotsTool, TwoGamesWriteNoLogAndAnUnwritableLogChangesNoExitCode) {
	const std::string log = path("two.json");
	const auto two = run(PLAY, {"--quiet", "--games", "2", "--log", log});
	EXPECT_EQ(two.exit_code, 0);
	EXPECT_FALSE(std::filesystem::exists(log));
	EXPECT_EQ(two.out.find("replay log"), std::string::npos);

	const std::string nowhere = path("no-such-folder/game.json");
	const auto lost = run(PLAY, {"--quiet", "--log", nowhere});
	// A lost log is reported but leaves the exit code at 0, whereas a lost capture ends with 1.
	EXPECT_EQ(lost.exit_code, 0);
	EXPECT_EQ(lost.err_lines(), Lines{"could not write " + nowhere});
	EXPECT_FALSE(std::filesystem::exists(path("no-such-folder")));
}

TEST_F(PlayBotsTool, ACaptureOfEveryGameIsTheSameTextEachRun) {
	const std::string first = path("a.json");
	const std::string second = path("b.json");
	const auto run_a = run(PLAY, {"--quiet", "--match", "--seed", "60", "--games", "2", "--players", "3", "--capture", first});
	const auto run_b = run(PLAY, {"--quiet", "--match", "--seed", "60", "--games", "2", "--players", "3", "--capture", second});
	EXPECT_EQ(run_a.exit_code, 0) << run_a.err;
	EXPECT_EQ(run_a.out_lines().back(), "capture written to " + first + " (2 games)");
	// Equal byte for byte, so nothing that differs between the runs, such as the path or the time,
	// may enter the file.
	EXPECT_EQ(kadi::file_contents(first), kadi::file_contents(second));
	const Json capture = read_json(first);
	EXPECT_EQ(capture.at("format"), "kadi-notation");
	ASSERT_EQ(capture.at("records").size(), 2u);
	EXPECT_EQ(capture.at("records")[1].at("seed"), 61);
	EXPECT_EQ(capture.at("records")[1].at("mode"), "match");
	EXPECT_EQ(capture.at("records")[1].at("players"), 3);
}

TEST_F(PlayBotsTool, ACaptureWithoutAPathGoesIntoTheShippedDataFolder) {
	const auto data = own_data_folder();
	// --quiet right after --capture must be read as the next switch, not as the path. The default
	// name is then built from the seed: play-77.json.
	const auto run = this->run(PLAY, {"--capture", "--quiet", "--seed", "77"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	// The line names where the file really is, not the relative path.
	EXPECT_EQ(run.out_lines().back(),
	          "capture written to " + std::filesystem::absolute(data / "captures" / "play-77.json").string() + " (1 games)");
	EXPECT_EQ(read_json((data / "captures" / "play-77.json").string()).at("records")[0].at("seed"), 77);
}

TEST_F(PlayBotsTool, AnUnwritableCaptureEndsWithOne) {
	// A regular file in the place of a folder blocks the path even for a user with full rights,
	// where a permission bit would not.
	const std::string blocker = write("blocker", "a file, not a folder");
	const auto run = this->run(PLAY, {"--quiet", "--capture", blocker + "/c.json"});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.err_lines(), Lines{"could not write capture " + blocker + "/c.json"});
	EXPECT_EQ(run.out.find("capture written"), std::string::npos);
}

TEST_F(PlayBotsTool, ACaptureIsNeverRenamedOverADeviceOrAPipe) {
	namespace fs = std::filesystem;
	// /dev/full can be opened, but writes to it fail as on a full disk.
	fs::create_symlink("/dev/full", path("full.json"));
	ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
	for (const std::string& special : {path("full.json"), path("pipe.json")}) {
		const auto run = this->run(PLAY, {"--quiet", "--capture", special});
		EXPECT_EQ(run.exit_code, 1) << special;
		EXPECT_EQ(run.err_lines(),
		          (Lines{"could not write capture " + special, "not replacing " + special + ": it is not a regular file"}));
	}
	EXPECT_TRUE(fs::is_symlink(path("full.json")));
	EXPECT_TRUE(fs::is_character_file("/dev/full"));
	EXPECT_TRUE(fs::is_fifo(path("pipe.json")));
	// No temporary file is left beside either.
	for (const auto& entry : fs::directory_iterator(_folder.path())) {
		EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
	}
}

TEST_F(PlayBotsTool, ACaptureIsWrittenThroughALinkThatStays) {
	namespace fs = std::filesystem;
	fs::create_directory(path("kept"));
	// The link dangles until the run, so the tool has to create the file at its far end.
	fs::create_symlink("kept/games.json", path("games.json"));
	const auto run = this->run(PLAY, {"--quiet", "--seed", "5", "--capture", path("games.json")});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_TRUE(fs::is_symlink(path("games.json")));
	EXPECT_EQ(read_json(path("kept/games.json")).at("records")[0].at("seed"), 5);
}

// A capture whose writing fails partway (a file size limit standing in for a full disk, met with
// the series well under way) ends with one and its message, and leaves the old capture as it was.
TEST_F(PlayBotsTool, ACaptureThatCannotBeWrittenWholeEndsWithOneAndKeepsTheOldFile) {
	const std::string target = write("capture.json", "the old capture");
	const std::vector<std::string> args = {"--quiet", "--match", "--seed", "40", "--games", "3", "--capture", target};
	const auto out_path = _folder.path() / ".limited-stdout";
	const auto err_path = _folder.path() / ".limited-stderr";
	// Room for the tool's own lines, not for three matches' records.
	constexpr rlim_t LIMIT = 256 * 1024;
	// The limit must bind the tool alone, so it is set in the function handed to spawn_captured;
	// the test itself goes on to an unlimited run.
	const pid_t pid = kadi::spawn_captured(kadi::bin_dir() / PLAY, args, out_path, err_path, [] {
		// Passing the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
		// the write fail with an error the tool can report, and an ignored signal stays ignored
		// when a new program is started.
		std::signal(SIGXFSZ, SIG_IGN);
		const rlimit limit{LIMIT, LIMIT};
		::setrlimit(RLIMIT_FSIZE, &limit);
	});
	int status = 0;
	// waitpid takes 0 or a negative number as a group of children, so a failed spawn must stop the
	// test here.
	ASSERT_GT(pid, 0);
	ASSERT_EQ(::waitpid(pid, &status, 0), pid);
	// The exit status below has a meaning only if the tool ended by itself and was not killed by a
	// signal.
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 1);
	EXPECT_EQ(kadi::lines_of(kadi::file_contents(err_path)), Lines{"could not write capture " + target});
	EXPECT_EQ(kadi::file_contents(out_path).find("capture written"), std::string::npos);
	// The old text survives because the target is not touched before the new capture is complete.
	EXPECT_EQ(kadi::file_contents(target), "the old capture");
	for (const auto& entry : std::filesystem::directory_iterator(_folder.path())) {
		EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
	}
	// The same run with room writes the whole capture.
	const auto free_run = run(PLAY, args);
	EXPECT_EQ(free_run.exit_code, 0) << free_run.err;
	// Proves that the whole capture is over the limit, so the first run did fail for want of room.
	EXPECT_GT(std::filesystem::file_size(target), LIMIT);
	EXPECT_EQ(read_json(target).at("records").size(), 3u);
}

// What the self-play tool writes, the other three tools accept as it stands.
TEST_F(PlayBotsTool, ItsCapturesPassTheReplayCheckTheAnalysisAndTheAlignment) {
	const std::string rounds = path("rounds.json");
	const std::string matches = path("matches.json");
	// Rounds with drawn seat counts here and two-seat matches next, so the other tools meet both
	// modes.
	ASSERT_EQ(run(PLAY, {"--quiet", "--random-players", "--seed", "300", "--games", "4", "--capture", rounds}).exit_code, 0);
	ASSERT_EQ(run(PLAY, {"--quiet", "--match", "--seed", "310", "--games", "2", "--players", "2", "--capture", matches}).exit_code,
	          0);
	// Taken from the first capture, but its commit is expected for both, as the same program wrote
	// them.
	const Json meta = read_json(rounds).at("meta");
	const std::string commit = meta.at("commit");

	const auto check = run("kadi-replay-capture", {rounds, matches});
	EXPECT_EQ(check.exit_code, 0) << check.err;
	EXPECT_EQ(check.err, "");
	EXPECT_TRUE(has_line(check.out_lines(), "[pass] " + rounds + " -- 4 record(s), commit " + commit)) << check.out;
	EXPECT_TRUE(has_line(check.out_lines(), "[pass] " + matches + " -- 2 record(s), commit " + commit)) << check.out;
	EXPECT_EQ(check.out_lines().back(), "[review] 2 capture(s), 0 failure(s), 0 suspicious log line(s)");
	for (const std::string& line : check.out_lines()) {
		EXPECT_EQ(line.find("MISMATCH"), std::string::npos) << line;
	}

	const std::string report = path("analysis.json");
	const auto analysis = run("kadi-analyse", {rounds, matches, "--out", report});
	EXPECT_EQ(analysis.exit_code, 0);
	EXPECT_EQ(analysis.err, "");
	const Json analysed = read_json(report);
	ASSERT_EQ(analysed.at("files").size(), 2u);
	EXPECT_EQ(analysed.at("files")[0].at("verified"), true);
	EXPECT_EQ(analysed.at("files")[1].at("verified"), true);
	// The analysis must carry the capture's meta into its report unchanged.
	EXPECT_EQ(analysed.at("files")[0].at("meta"), meta);

	const auto alignment = run("kadi-align", {rounds, matches});
	EXPECT_EQ(alignment.exit_code, 0);
	EXPECT_EQ(alignment.err, "");
	// Shows that at least one personality was graded; how well the bots agree with the critic is
	// left open.
	EXPECT_TRUE(alignment.out.find(" decisions, ") != std::string::npos) << alignment.out;
}

}  // namespace
}  // namespace kadi_test
