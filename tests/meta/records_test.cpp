/*
 * Checks that Records books rounds and matches under players' names, ranks the players and keeps
 * everything in a JSON file. The records are shared by the whole process, so the fixture points
 * them back at the default file around each test, inside a scratch folder of its own. Tests book
 * through record_round() and record_match(), then look at the result through of(), data(),
 * standings() and rank_of(), or in the file itself. use_path() also forgets what was read, so a
 * test that plants a file by hand calls it, or plants the file before the first read.
 */
#include "meta/records.h"

#include <filesystem>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"
#include "platform/user_args.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using Form = std::vector<std::string>;

// The stream closes at the end of the function, so the text is on disk before Records looks for
// it. Binary mode keeps the bytes as given. The folder must already exist.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// Each test starts with no profile, an empty per-user folder and unread records.
class RecordsTest : public testing::Test {
protected:
	void SetUp() override {
		// One test sets a profile switch and leaves it set, so the arguments are put back here
		// before the path is worked out.
		set_program_arguments(Arguments{"kadi"});
		Records::use_path("");
	}
	void TearDown() override { Records::use_path(""); }
	fs::path file() const { return user.path() / "records.json"; }

	// As a member it is ready before SetUp() and still there when TearDown() resets the path.
	test::ScratchFolder user;
};

// The winner is a position in the list of names, so 1 means Bob.
TEST_F(RecordsTest, ARoundGivesEveryNamedSeatARoundAndTheWinnerAWin) {
	Records::record_round({"Ann", "Bob", "Cy", "Di"}, 1);
	for (const char* name : {"Ann", "Bob", "Cy", "Di"}) {
		EXPECT_EQ(Records::of(name).rounds, 1) << name;
	}
	EXPECT_EQ(Records::of("Bob").wins, 1);
	EXPECT_EQ(Records::of("Bob").form, Form{"won"});
	EXPECT_EQ(Records::of("Ann").wins, 0);
	EXPECT_EQ(Records::of("Ann").form, Form{"lost"});
	EXPECT_TRUE(fs::exists(file()));  // each booking saves
}

TEST_F(RecordsTest, AnEmptySeatIsNeverBooked) {
	// Seat 1 is both empty and the winner, and still nothing is booked under the empty name.
	Records::record_round({"Ann", "", "Cy"}, 1);
	Records::record_match({"Ann", "", "Cy"}, 1, true);
	EXPECT_EQ(Records::data().size(), 2u);
	EXPECT_EQ(Records::data().count(""), 0u);
}

TEST_F(RecordsTest, StreaksCountWinsInARowAndKeepTheBest) {
	Records::record_round({"Ann", "Bob"}, 0);
	Records::record_round({"Ann", "Bob"}, 0);
	EXPECT_EQ(Records::of("Ann").streak, 2);
	EXPECT_EQ(Records::of("Ann").best_streak, 2);
	// Bob's win ends Ann's run: her streak falls from 2 to 0, while her best stays at 2.
	Records::record_round({"Ann", "Bob"}, 1);
	EXPECT_EQ(Records::of("Ann").streak, 0);
	EXPECT_EQ(Records::of("Ann").best_streak, 2);
	EXPECT_EQ(Records::of("Bob").streak, 1);
	EXPECT_EQ(Records::of("Bob").best_streak, 1);
}

TEST_F(RecordsTest, TheFormKeepsTheNewestFourResults) {
	// Ann wins rounds one and three of five.
	for (const int winner : {0, 1, 0, 1, 1}) {
		Records::record_round({"Ann", "Bob"}, winner);
	}
	// The oldest result comes first. Ann's five are won, lost, won, lost, lost, and the first one
	// drops out.
	EXPECT_EQ(Records::of("Ann").form, (Form{"lost", "won", "lost", "lost"}));
	EXPECT_EQ(Records::of("Bob").form, (Form{"won", "lost", "won", "won"}));
}

TEST_F(RecordsTest, AKnockedOutSeatIsMarkedOutAndAMereLoserIsNot) {
	// The third argument lists the seats knocked out in this round. Seat 2 is Cy, whose form gets
	// "out" in place of "lost".
	Records::record_round({"Ann", "Bob", "Cy"}, 0, {2});
	const PlayerRecord cy = Records::of("Cy");
	EXPECT_EQ(cy.knocked_out, 1);
	EXPECT_EQ(cy.form, Form{"out"});
	const PlayerRecord bob = Records::of("Bob");
	EXPECT_EQ(bob.knocked_out, 0);
	EXPECT_EQ(bob.form, Form{"lost"});
	EXPECT_EQ(Records::of("Ann").knocked_out, 0);
}

TEST_F(RecordsTest, MatchesCountForEveryNamedSeatAndKnockoutsOnlyUnderTheRule) {
	// The last argument says whether the match was decided by knocking the others out; only then
	// does the winner gain a knockout.
	Records::record_match({"Ann", "Bob", "Cy"}, 1, true);
	EXPECT_EQ(Records::of("Bob").match_wins, 1);
	EXPECT_EQ(Records::of("Bob").knockouts, 1);
	for (const char* name : {"Ann", "Bob", "Cy"}) {
		EXPECT_EQ(Records::of(name).matches, 1) << name;
	}
	EXPECT_EQ(Records::of("Ann").match_wins, 0);
	Records::record_match({"Ann", "Bob"}, 0, false);  // won on points
	EXPECT_EQ(Records::of("Ann").match_wins, 1);
	EXPECT_EQ(Records::of("Ann").knockouts, 0);
	// A match without a winner still counts as played, which brings Ann to three matches with one
	// win.
	Records::record_match({"Ann", "Bob"}, Records::NO_SEAT, false);
	EXPECT_EQ(Records::of("Ann").matches, 3);
	EXPECT_EQ(Records::of("Ann").match_wins, 1);
}

TEST_F(RecordsTest, TheBoardRanksMatchWinsThenWinsThenRateThenName) {
	Records::record_round({"Ann", "Bob"}, 0);
	Records::record_round({"Ann", "Bob"}, 0);
	// The names are swapped here, so seat 0 is Bob. He has one round win against Ann's two, but
	// his match win below is compared first.
	Records::record_round({"Bob", "Ann"}, 0);
	Records::record_match({"Bob"}, 0, false);
	EXPECT_EQ(Records::rank_of("Bob"), 1);  // 1 match win
	EXPECT_EQ(Records::rank_of("Ann"), 2);  // 2 round wins, no match win

	// One win each: Cy 1 of 2, Dee 1 of 4, so Cy first; Eve and Fay equal, by name.
	Records::use_path(user.path() / "other.json");
	Records::record_round({"Cy", "Dee"}, 0);
	Records::record_round({"Cy", "Dee"}, 1);
	// Two rounds without a winner take Dee from 1 win in 2 rounds to 1 in 4.
	Records::record_round({"Dee"}, Records::NO_SEAT);
	Records::record_round({"Dee"}, Records::NO_SEAT);
	// Fay is booked before Eve, so Eve can only come first through the ordering by name. Cy has
	// the same rate of 0.5 and leads both for the same reason.
	Records::record_round({"Fay", "Eve"}, 0);
	Records::record_round({"Fay", "Eve"}, 1);
	Records::record_round({"Nobody"}, Records::NO_SEAT);  // a round, no win: still on the board
	const Json board = Records::standings();
	std::vector<std::string> names;
	for (const Json& row : board) {
		names.push_back(row["name"]);
	}
	EXPECT_EQ(names, (std::vector<std::string>{"Cy", "Eve", "Fay", "Dee", "Nobody"}));
	EXPECT_DOUBLE_EQ(board[0]["win_rate"].get<double>(), 0.5);
	EXPECT_DOUBLE_EQ(board[3]["win_rate"].get<double>(), 0.25);
	// Adding a field to the rows of the board changes this number.
	EXPECT_EQ(board[0].size(), 11u);
}

TEST_F(RecordsTest, ANameThatNeverPlayedIsNotOnTheBoardAndNotStored) {
	Records::record_round({"Ann"}, 0);
	// Places count from 1, so 0 means not on the board.
	EXPECT_EQ(Records::rank_of("Zed"), 0);
	const PlayerRecord zed = Records::of("Zed");
	EXPECT_EQ(zed, Records::blank("Zed"));
	EXPECT_EQ(zed.rounds, 0);
	// Asking of() for an unknown name returns a blank record without storing it.
	EXPECT_EQ(Records::data().count("Zed"), 0u);
	// A record with nothing played stays off the board.
	Records::data()["Idle"] = Records::blank("Idle");
	EXPECT_EQ(Records::rank_of("Idle"), 0);
}

TEST_F(RecordsTest, WinRate) {
	// With no rounds played the rate is 0, not a division by zero.
	EXPECT_EQ(Records::win_rate(Records::blank()), 0.0);
	PlayerRecord record = Records::blank("Ann");
	record.rounds = 2;
	record.wins = 1;
	EXPECT_EQ(Records::win_rate(record), 0.5);
}

TEST_F(RecordsTest, RecordsSurviveSavingAndReading) {
	Records::record_round({"Ann", "Bob"}, 0, {1});
	Records::record_round({"Ann", "Bob"}, 0);
	Records::record_match({"Ann", "Bob"}, 0, true);
	// Reads the file again, so the values below come from disk and not from the bookings in
	// memory.
	Records::load_from_disk();
	const PlayerRecord ann = Records::of("Ann");
	EXPECT_EQ(ann.name, "Ann");
	EXPECT_EQ(ann.rounds, 2);
	EXPECT_EQ(ann.wins, 2);
	EXPECT_EQ(ann.matches, 1);
	EXPECT_EQ(ann.match_wins, 1);
	EXPECT_EQ(ann.knockouts, 1);
	EXPECT_EQ(ann.streak, 2);
	EXPECT_EQ(ann.best_streak, 2);
	EXPECT_EQ(ann.form, (Form{"won", "won"}));
	const PlayerRecord bob = Records::of("Bob");
	EXPECT_EQ(bob.knocked_out, 1);
	EXPECT_EQ(bob.form, (Form{"out", "lost"}));
	// Keys in ascending order, one tab per level.
	const std::string text = read_text_file(file()).text;
	// rfind() with position 0 matches only at the very start, which makes this a test of the
	// file's first lines.
	EXPECT_EQ(text.rfind("{\n\t\"Ann\": {\n\t\t\"best_streak\": 2,\n\t\t\"form\": [", 0), 0u) << text;
}

TEST_F(RecordsTest, StoredRecordsAreReadLeniently) {
	// Each entry bends the format differently: 2.0 is taken as 2, a count or form of the wrong
	// type becomes 0 or empty, and an unknown field does no harm. 9.5e18 is beyond the 64-bit
	// maximum of about 9.22e18.
	write_file(file(), R"({
		"Ann": {"name": "Ann", "rounds": 6, "wins": 2.0, "form": ["won", "lost", "lost", "won", "lost", "won"]},
		"Bob": {"rounds": "many", "form": "won", "colour": "red"},
		"Cy": 5,
		"Big": {"name": "Big", "rounds": 9.5e18, "wins": 9223372036854775807}
	})");
	EXPECT_EQ(Records::data().size(), 3u);  // Cy's value is not a record
	const PlayerRecord ann = Records::of("Ann");
	EXPECT_EQ(ann.rounds, 6);
	EXPECT_EQ(ann.wins, 2);
	EXPECT_EQ(ann.form.size(), 6u);  // kept as read until the next booking
	const PlayerRecord bob = Records::of("Bob");
	// The name is taken from the record and not from its key, so it stays empty until the next
	// booking fills it in.
	EXPECT_EQ(bob.name, "");
	EXPECT_EQ(bob.rounds, 0);
	EXPECT_TRUE(bob.form.empty());

	// Seat 2 is Big, whose wins and rounds are both due to grow by one here.
	Records::record_round({"Ann", "Bob", "Big"}, 2);
	// won lost lost won lost won + lost: the newest four.
	EXPECT_EQ(Records::of("Ann").form, (Form{"won", "lost", "won", "lost"}));
	EXPECT_EQ(Records::of("Bob").name, "Bob");
	EXPECT_EQ(Records::of("Bob").rounds, 1);
	// Counts at the top of the range stay there instead of wrapping.
	EXPECT_EQ(Records::of("Big").wins, std::numeric_limits<std::int64_t>::max());
	EXPECT_EQ(Records::of("Big").rounds, std::numeric_limits<std::int64_t>::max());
	// Nobody has a match win, so the number of round wins decides.
	EXPECT_EQ(Records::rank_of("Big"), 1);
}

TEST_F(RecordsTest, AnUnreadableFileIsKeptAsideAndTheBookingGoesToAFreshOne) {
	// The first text breaks off in the middle; the second is valid JSON but not an object. Both
	// are treated as corrupt.
	for (const char* text : {"{\"Ann\": {\"rounds\": 3", "[1, 2, 3]"}) {
		SCOPED_TRACE(text);
		// Emptying the folder removes the copy set aside in the first round, so the second text is
		// also expected under ".corrupt-1".
		fs::remove_all(user.path());
		fs::create_directories(user.path());
		write_file(file(), text);
		Records::use_path("");
		testing::internal::CaptureStderr();
		// The file is read on this first access, which is why capturing starts just before it.
		EXPECT_TRUE(Records::data().empty());
		const std::string log = testing::internal::GetCapturedStderr();
		EXPECT_NE(log.find("[meta]"), std::string::npos) << log;
		Records::record_round({"Ann"}, 0);
		// The old text survives unchanged beside the new file, which starts again at one round.
		EXPECT_EQ(read_text_file(file().string() + ".corrupt-1").text, text);
		EXPECT_EQ(read_json_file(file()).value["Ann"]["rounds"], 1);
	}
}

TEST_F(RecordsTest, TheFirstProfileSwitchNamesTheFileAndAnExplicitPathWins) {
	// With two profile switches the first one counts.
	EXPECT_EQ(Records::path_for({"--profile", "one", "--profile", "two"}), user.path() / "records_one.json");
	set_program_arguments(Arguments{"kadi", "--profile", "one"});
	EXPECT_EQ(Records::path(), user.path() / "records_one.json");
	Records::record_round({"Ann"}, 0);
	EXPECT_TRUE(fs::exists(user.path() / "records_one.json"));
	EXPECT_FALSE(fs::exists(file()));
	Records::use_path(user.path() / "explicit.json");
	EXPECT_EQ(Records::path(), user.path() / "explicit.json");
	EXPECT_TRUE(Records::data().empty());  // forgot what was read
	// The profile switch is still set, so this leads back to records_one.json, and Ann's win is
	// read from there.
	Records::use_path("");
	EXPECT_EQ(Records::of("Ann").wins, 1);
}

TEST_F(RecordsTest, AFileThatCannotBeReadIsNeverWrittenAndTheBookingStaysInMemory) {
	const std::string stored = "{\"Ann\": {\"name\": \"Ann\", \"rounds\": 40, \"wins\": 12}}";
	write_file(file(), stored);
	test::UnreadableFile locked(file());
	// Some users, such as root, can read a file whatever its permissions say, and then the case
	// can't be set up.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	Records::use_path("");
	testing::internal::CaptureStderr();
	// Kept in a variable so that the assertion waits until the permissions are restored.
	const bool none = Records::data().empty();
	Records::record_round({"Ann"}, 0);
	const std::string log = testing::internal::GetCapturedStderr();
	// Must come before the checks below, which read the file again.
	locked.restore();
	EXPECT_TRUE(none);
	// One round and not 41: the stored record was never read, so the booking began from a blank
	// one.
	EXPECT_EQ(Records::of("Ann").rounds, 1);
	EXPECT_NE(log.find("[meta] could not read " + file().string()), std::string::npos) << log;
	EXPECT_EQ(read_text_file(file()).text, stored);
	// Unlike a corrupt file, one that can't be read is not moved aside.
	EXPECT_FALSE(fs::exists(file().string() + ".corrupt-1"));
}

TEST_F(RecordsTest, AnUnwritableFileKeepsTheBookingInMemory) {
	// A plain file stands where the folder should be, so writing beneath it fails even for a user
	// who may ignore permissions.
	write_file(user.path() / "blocker", "x");
	Records::use_path(user.path() / "blocker" / "records.json");
	testing::internal::CaptureStderr();
	Records::record_round({"Ann"}, 0);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("[meta] could not write"), std::string::npos) << log;
	EXPECT_EQ(Records::of("Ann").wins, 1);
}

}  // namespace
}  // namespace kadi
