// kadi-replay-capture: the review of capture files and run logs, line by line, with hand-made,
// hand-edited and truncated captures.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ai/capture_test_support.h"
#include "tools/tool_test_support.h"

namespace kadi_test {
namespace {

// Tests run the replay program as a child tool and judge it from outside, by exit code, stdout and
// stderr. The usual path is: build records from small rounds, wrap them with META, write them into
// the fixture's own folder, run the tool on that path, then compare whole output lines. Verdicts
// that pass, round details and the closing tally are expected on stdout; divergences, unreadable
// input and usage on stderr. Exit codes are 0 for no findings, 1 for a failure or a suspicious log
// line, and 2 when nothing was asked for.
constexpr const char* CHECK = "kadi-replay-capture";
// The weights value is longer than what the tool prints: the detail view is expected to stop after
// 12 characters, at 0123456789ab. A value of 12 characters or fewer here would no longer exercise
// that cut.
const Json META = Json{{"bot_version", 4}, {"commit", "abc1234"}, {"weights", "0123456789abcdef0123"}};
// Matched as a whole line, so one more failure or one suspicious log line breaks every test that
// expects it.
const std::string REVIEW_CLEAN_ONE = "[review] 1 capture(s), 0 failure(s), 0 suspicious log line(s)";

// Winner -1 stands for a round nobody has won. With the default empty totals, the tool compares
// the winner alone.
Json empty_round(std::int64_t seed, int winner = -1, const Json& scores = Json::array()) {
	return Json{{"seed", seed}, {"hands", Json::array()}, {"actions", Json::array()}, {"winner", winner}, {"scores", scores}};
}

// A round holding one real move from its deal (a record with no action at all proves nothing and
// fails), with the winner and totals the capture claims.
Json moved_round(std::int64_t seed, int winner = -1, const Json& scores = Json::array()) {
	// The deal is fixed at two seats, so the record around it must also say 2 players, and claimed
	// totals need two entries to match. Tests that want a bad seat count overwrite "players"
	// afterwards.
	Json round = first_moves_round(seed, 2, 1);
	round["winner"] = winner;
	round["scores"] = scores;
	return round;
}

// How the detail lines show an entry: number, seat name, action text, the events' types.
std::string move_line(int number, const std::string& name, const Json& entry) {
	// A reference into the caller's entry, so the entry has to outlive this call only; the result
	// is a fresh string.
	const Json& action = entry.at("action");
	const std::string type = action.at("type");
	// Only a play carries its cards into the text, as compact JSON; any other action shows its
	// bare type, so a catch reads just "catch".
	std::string text = type == "play" ? "play " + kadi::compact(action.at("cards")) : type;
	std::string types;
	for (const Json& event : entry.at("events")) {
		// The separator goes in front of all but the first type, so two events a and b give "a, b"
		// and an entry without events gives empty brackets.
		types += (types.empty() ? "" : ", ") + event.at("type").get<std::string>();
	}
	char line[256];
	// The widths must equal the tool's own, since lines are compared character by character:
	// number 1 is padded to three spaces and "1.", and a name such as Ann is filled up to 14
	// columns. snprintf cuts text that would overrun the buffer, so a very long event list would
	// give a shortened expectation.
	std::snprintf(line, sizeof(line), "%4d. %-14s %-28s [%s]", number, name.c_str(), text.c_str(), types.c_str());
	return line;
}

// The refusal the engine gives for an action at the start of a round dealt from seed.
std::string refusal_at_deal(std::int64_t seed, int players, int player, const Json& action) {
	// Asking the engine itself keeps the expected message in step with its wording. The deal uses
	// default house rules, so the answer fits only records replayed under rules that refuse the
	// action the same way.
	const auto dealt = kadi::KadiEngine::new_round(players, kadi::HouseRules{}, seed);
	return kadi::KadiEngine::apply_action(dealt.state, player, action).error;
}

// Being a fixture class, it is built anew for each test, so files of the same name in two tests,
// such as two.json, do not meet.
class ReplayCaptureTool : public ToolTest {};

TEST_F(ReplayCaptureTool, NothingToDoPrintsTheUsageAndEndsWithTwo) {
	const Lines usage = {"usage: kadi-replay-capture <capture.json> [--dir DIR] [--log LOG] [--round N] [--quiet]"};
	// The first element spells out its type because the compiler cannot deduce one from the nested
	// braces after it. A lone "--" and options without any input count as nothing to do, just like
	// no arguments.
	for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--"}, {"--quiet", "--round", "2"}}) {
		// The this-> is needed: the new variable is already in scope in its own initializer and
		// would hide the fixture method of the same name.
		const auto run = this->run(CHECK, args);
		EXPECT_EQ(run.exit_code, 2);
		EXPECT_EQ(run.err_lines(), usage);
		EXPECT_EQ(run.out, "");
	}
}

TEST_F(ReplayCaptureTool, ShowsEveryRoundOfEveryRecord) {
	// The second round has no actions, yet the record passes because its first round has two; the
	// no-actions failure is about a record as a whole.
	Json first = record_of_rounds(5, 2, {first_moves_round(5, 2, 2), empty_round(6, -1, {0, 0})});
	// Shortening the list makes the tool fall back to "seat 1" for the other seat. The second
	// record keeps its default names, which print as "Seat" plus the seat number.
	first["names"] = Json::array({"Ann"});  // the second seat has no name
	Json second = record_of_rounds(9, 3, {first_moves_round(9, 3, 1)}, "match");
	const std::string capture = write_json("two.json", capture_of(Json::array({first, second}), META));
	const auto run = this->run(CHECK, {capture});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.err, "");
	// The expected move lines are built from the same entries that were written to disk, so they
	// follow the engine's events instead of repeating them by hand.
	const Json& entries = first["rounds"][0]["actions"];
	const Json& match_entry = second["rounds"][0]["actions"][0];
	const auto name = [](const Json& entry) { return entry.at("player") == 0 ? std::string("Ann") : std::string("seat 1"); };
	// The parentheses around Lines{...} stop the preprocessor from taking the commas inside the
	// braces as further macro arguments.
	EXPECT_EQ(run.out_lines(), (Lines{
		"=== capture: " + capture + " ===",
		"[meta] bot_version=4 commit=abc1234 weights=0123456789ab",
		"[record] round, 2 players, seed 5",
		"",
		"--- round 1 (seed 5, 2 actions) ---",
		move_line(1, name(entries[0]), entries[0]),
		move_line(2, name(entries[1]), entries[1]),
		"round 1 over: winner seat -1, totals [0,0] (ok)",
		"",
		"--- round 2 (seed 6, 0 actions) ---",
		"round 2 over: winner seat -1, totals [0,0] (ok)",
		"[record] match, 3 players, seed 9",
		"",
		"--- round 1 (seed 9, 1 actions) ---",
		move_line(1, "Seat" + std::to_string(match_entry.at("player").get<int>()), match_entry),
		"round 1 over: winner seat -1, totals [0,0,0] (ok)",
		"[pass] " + capture + " -- 2 record(s), commit abc1234",
		"",
		REVIEW_CLEAN_ONE,
	}));
	// Summary mode keeps only the verdicts.
	const auto quiet = this->run(CHECK, {"--quiet", capture});
	EXPECT_EQ(quiet.out_lines(), (Lines{"[pass] " + capture + " -- 2 record(s), commit abc1234", "", REVIEW_CLEAN_ONE}));
}

TEST_F(ReplayCaptureTool, OneRoundsDetailYetEveryRoundIsReplayed) {
	const Json bad = Json{{"type", "catch"}};
	Json broken = empty_round(13);
	// This entry has no "events" key. The refusal of the action itself is what has to be reported.
	broken["actions"] = Json::array({Json{{"player", 0}, {"action", bad}}});
	// The fault sits in round 3 while the run shows only round 2. If the tool replayed just the
	// chosen round, this capture would pass.
	const Json record = record_of_rounds(11, 2, {empty_round(11), empty_round(12), broken});
	const std::string capture = write_json("three.json", capture_of(Json::array({record}), META));
	const auto run = this->run(CHECK, {capture, "--round", "2"});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.out_lines(), (Lines{
		"=== capture: " + capture + " ===",
		"[meta] bot_version=4 commit=abc1234 weights=0123456789ab",
		"[record] round, 2 players, seed 11",
		"",
		"--- round 2 (seed 12, 0 actions) ---",
		"round 2 over: winner seat -1, totals [0,0] (ok)",
		"",
		"[review] 1 capture(s), 1 failure(s), 0 suspicious log line(s)",
	}));
	// The divergence names round 3 although its detail was not asked for, and the [fail] line
	// takes the place of the [pass] line, on stderr.
	EXPECT_EQ(run.err_lines(), (Lines{
		"round 3 move 1 diverged: " + refusal_at_deal(13, 2, 0, bad) + " ({\"type\":\"catch\"})",
		"[fail] " + capture + " -- divergence above; the capture's commit is abc1234",
	}));
}

TEST_F(ReplayCaptureTool, WinnersAndTotalsAreCompared) {
	struct Row {
		const char* name;
		Json round;
		const char* verdict;
		int failures;
	};
	// The single move leaves the replay at winner -1 and totals [0,0], so the rows vary only what
	// the capture claims. Totals are compared as numbers: 0.0 equals 0, while the string "0" does
	// not. Winner and totals count separately, so the last row gives 2 failures.
	const Row rows[] = {
		{"empty totals are judged by the winner alone", moved_round(3), "ok", 0},
		{"a winner nobody reached", moved_round(3, 1), "WINNER MISMATCH", 1},
		{"totals that differ", moved_round(3, -1, {0, 4}), "ok / TOTALS MISMATCH", 1},
		{"totals of another length", moved_round(3, -1, {0, 0, 0}), "ok / TOTALS MISMATCH", 1},
		{"totals that are not numbers", moved_round(3, -1, {"0", 0}), "ok / TOTALS MISMATCH", 1},
		{"totals written as reals", moved_round(3, -1, {0.0, 0.0}), "ok", 0},
		{"both", moved_round(3, 0, {1, 1}), "WINNER MISMATCH / TOTALS MISMATCH", 2},
	};
	for (const Row& row : rows) {
		const Json record = record_of_rounds(3, 2, {row.round});
		const std::string capture = write_json("judged.json", capture_of(Json::array({record}), META));
		const auto run = this->run(CHECK, {capture});
		EXPECT_TRUE(has_line(run.out_lines(), std::string("round 1 over: winner seat -1, totals [0,0] (") + row.verdict + ")"))
			<< row.name << "\n" << run.out;
		// The exit code does not carry the count: two failures still end with 1.
		EXPECT_EQ(run.exit_code, row.failures > 0 ? 1 : 0) << row.name;
		EXPECT_TRUE(has_line(run.out_lines(), "[review] 1 capture(s), " + std::to_string(row.failures) +
		                                          " failure(s), 0 suspicious log line(s)"))
			<< row.name;
	}
}

TEST_F(ReplayCaptureTool, UnreadableAndEmptyCapturesFail) {
	// Cutting the text after 60 characters leaves the JSON unclosed, like a file whose writing was
	// broken off.
	const std::string truncated = write("cut.json", kadi::file_text(capture_of(Json::array({record_of_rounds(3, 2, {})}))).substr(0, 60));
	const std::string array = write("array.json", "[1, 2, 3]");
	const std::string empty = write_json("empty.json", capture_of(Json::array(), META));
	// Here "records" is a string, not a list; it gets the same answer as an empty list.
	const std::string no_list = write_json("nolist.json", Json{{"meta", META}, {"records", "none"}});
	const std::string lonely = write_json("lonely.json", capture_of(Json::array({record_of_rounds(3, 1, {empty_round(3)})}), META));
	const std::string missing = path("absent.json");
	// One bad file must not stop the run: all six are judged, in the order given, and each adds
	// one failure.
	const auto run = this->run(CHECK, {"--quiet", truncated, array, empty, no_list, lonely, missing});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.err_lines(), (Lines{
		"[fail] " + truncated + " -- could not read: not valid JSON",
		"[fail] " + array + " -- could not read: not a JSON object",
		"[fail] " + empty + " -- no records",
		"[fail] " + no_list + " -- no records",
		"record has no players",
		"[fail] " + lonely + " -- divergence above; the capture's commit is abc1234",
		"[fail] " + missing + " -- could not read: not found",
	}));
	EXPECT_EQ(run.out_lines(), (Lines{"", "[review] 6 capture(s), 6 failure(s), 0 suspicious log line(s)"}));
}

// Records that replay nothing, or hold what no table could have played, fail with their reason.
TEST_F(ReplayCaptureTool, RecordsThatProveNothingFailWithTheirReason) {
	// The record is taken by value, so the change lands in a copy and the row gets that copy back.
	const auto with = [](Json record, const char* key, const Json& value) {
		record[key] = value;
		return record;
	};
	Json odd_round = record_of_rounds(3, 2, {moved_round(3)});
	// Round 1 stays valid and holds a move, so the only thing left to fail is the number 5 in
	// second place; the message counts rounds from 1.
	odd_round["rounds"].push_back(5);
	Json odd_actions = record_of_rounds(3, 2, {moved_round(3)});
	// An object in place of the list of actions must be named as such, not passed over as a round
	// without actions.
	odd_actions["rounds"][0]["actions"] = Json{{"0", 1}};
	const struct {
		const char* name;
		Json record;
		std::string reason;
	} rows[] = {
		{"rounds not a list", with(record_of_rounds(3, 2, {moved_round(3)}), "rounds", Json{{"1", 2}}),
		 "record's \"rounds\" is not a list"},
		{"no rounds", with(record_of_rounds(3, 2, {}), "rounds", Json::array()), "record holds no actions"},
		{"rounds absent", [] {
			 // Erasing a key needs a changeable variable, so the row builds its record in a lambda
			 // that is called on the spot.
			 Json r = record_of_rounds(3, 2, {});
			 r.erase("rounds");
			 return r;
		 }(), "record holds no actions"},
		{"only empty rounds", record_of_rounds(3, 2, {empty_round(3), empty_round(4)}), "record holds no actions"},
		{"a round that is no object", odd_round, "record's round 2 is not an object"},
		{"actions not a list", odd_actions, "record's round 1: \"actions\" is not a list"},
		{"one player", with(record_of_rounds(3, 2, {moved_round(3)}), "players", 1), "record has no players"},
		{"nine players", with(record_of_rounds(3, 2, {moved_round(3)}), "players", 9),
		 "record has 9 players; a table seats at most 8"},
		{"a huge seat count", with(record_of_rounds(3, 2, {moved_round(3)}), "players", 1000000),
		 "record has 1000000 players; a table seats at most 8"},
	};
	for (const auto& row : rows) {
		const std::string capture = write_json("odd.json", capture_of(Json::array({row.record}), META));
		const auto run = this->run(CHECK, {"--quiet", capture});
		EXPECT_EQ(run.exit_code, 1) << row.name;
		// Exactly two lines are expected: the reason, then the verdict. A second reason for the
		// same record would fail the row.
		EXPECT_EQ(run.err_lines(), (Lines{row.reason, "[fail] " + capture + " -- divergence above; the capture's commit is abc1234"}))
			<< row.name;
		EXPECT_EQ(run.out_lines(), (Lines{"", "[review] 1 capture(s), 1 failure(s), 0 suspicious log line(s)"})) << row.name;
	}
}

TEST_F(ReplayCaptureTool, ARoundNumberNoRecordHoldsFails) {
	// Round 2 is empty but exists, so asking for it succeeds; only a number beyond the longest
	// record, here 3 against 2, is a failure.
	const Json record = record_of_rounds(3, 2, {moved_round(3), empty_round(4)});
	const std::string capture = write_json("two.json", capture_of(Json::array({record}), META));
	const auto shown = run(CHECK, {capture, "--round", "2"});
	EXPECT_EQ(shown.exit_code, 0) << shown.err;
	EXPECT_TRUE(has_line(shown.out_lines(), "--- round 2 (seed 4, 0 actions) ---")) << shown.out;

	const auto absent = run(CHECK, {capture, "--round", "3"});
	EXPECT_EQ(absent.exit_code, 1);
	EXPECT_EQ(absent.err_lines(), Lines{"[fail] " + capture + " -- no round 3 to show: its records hold at most 2 round(s)"});
	EXPECT_TRUE(has_line(absent.out_lines(), "[review] 1 capture(s), 1 failure(s), 0 suspicious log line(s)"));

	// A negative number is refused before anything is replayed: stdout stays empty, without even
	// the closing tally. The code is 1, not the 2 of the usage message.
	const auto negative = run(CHECK, {capture, "--round", "-1"});
	EXPECT_EQ(negative.exit_code, 1);
	EXPECT_EQ(negative.err_lines(), Lines{"--round -1: rounds count from 1 (0 shows every round)"});
	EXPECT_EQ(negative.out, "");
}

// A real game, edited by hand: a card that was never held, a seat that was not to act, a missing
// winner.
TEST_F(ReplayCaptureTool, HandEditedGamesDiverge) {
	const Json record = bot_record(21, 3, false);
	const std::string original = write_json("real.json", capture_of(Json::array({record}), META));
	// The untouched game has to pass first; otherwise the failures below would not prove that the
	// edits caused them.
	const auto clean = run(CHECK, {"--quiet", original});
	EXPECT_EQ(clean.exit_code, 0) << clean.err;

	const Json& entries = record["rounds"][0]["actions"];
	std::size_t play_at = 0;
	// The bound is tested before the entry is read, and the assertion after the loop ends the test
	// if the game has no play, since play_at would then be one past the end.
	while (play_at < entries.size() && entries[play_at]["action"]["type"] != "play") {
		++play_at;
	}
	ASSERT_LT(play_at, entries.size());
	Json changed_card = record;
	// A reference into the copy, so changing the cards changes what is saved, while the original
	// record stays whole for the edits further down.
	Json& action = changed_card["rounds"][0]["actions"][play_at]["action"];
	action["cards"] = Json::array({"JOK9"});  // a two-deck game has jokers 1 to 4 only
	const std::string edited = write_json("card.json", capture_of(Json::array({changed_card}), META));
	const auto diverged = run(CHECK, {"--quiet", edited});
	EXPECT_EQ(diverged.exit_code, 1);
	ASSERT_EQ(diverged.err_lines().size(), 2u) << diverged.err;
	// play_at counts from 0 and the tool's moves from 1: an entry at index 4 is reported as move
	// 5.
	EXPECT_TRUE(starts_with(diverged.err_lines()[0], "round 1 move " + std::to_string(play_at + 1) + " diverged: "))
		<< diverged.err;
	// The expected text is sorted before printing because the tool shows the action's keys in
	// sorted order.
	EXPECT_TRUE(diverged.err_lines()[0].find(" (" + kadi::compact(kadi::sorted(action)) + ")") != std::string::npos)
		<< diverged.err;

	Json wrong_seat = record;
	Json& first = wrong_seat["rounds"][0]["actions"][0];
	// Moves the first action to the next seat, wrapping at three: seat 2 becomes 0. The seat
	// number stays valid, so the refusal is about the turn and not the range.
	first["player"] = (first["player"].get<int>() + 1) % 3;
	const auto refused = run(CHECK, {"--quiet", write_json("seat.json", capture_of(Json::array({wrong_seat}), META))});
	EXPECT_EQ(refused.exit_code, 1);
	EXPECT_TRUE(starts_with(refused.err_lines().at(0), "round 1 move 1 diverged: not the turn of this player (")) << refused.err;

	Json no_winner = record;
	no_winner["rounds"][0].erase("winner");
	// Runs without --quiet because the mismatch is read from the round's closing line, which
	// summary mode leaves out.
	const auto mismatch = run(CHECK, {write_json("winner.json", capture_of(Json::array({no_winner}), META))});
	EXPECT_EQ(mismatch.exit_code, 1);
	EXPECT_TRUE(mismatch.out.find("(WINNER MISMATCH)") != std::string::npos) << mismatch.out;
}

// A table writes a knockout match as rounds with their own seeds; later rounds leave the
// knocked-out seats out of the deal and carry the totals.
TEST_F(ReplayCaptureTool, AKnockoutTableCapturePasses) {
	kadi::HouseRules rules;
	rules.knockout = true;
	rules.match_score_threshold = 20;
	const BotTable table = bot_table(44, 4);
	const auto outcome = kadi::MatchRunner::play_match(table.players, 44, rules, kadi::MatchRunner::MAX_ACTIONS, true);
	ASSERT_TRUE(outcome.completed) << outcome.error;
	Json record = kadi::Notation::from_outcome(outcome, 44, table.names, table.personalities, rules, "round");
	// Splits the match's single run of actions into the starting state of each round; the loop
	// relies on the record holding at least as many rounds as there are states.
	const auto split = kadi::MatchRunner::round_states(outcome.actions, 4, 44, rules);
	for (std::size_t r = 0; r < split.states.size(); ++r) {
		// Each round gets the seed its own state was dealt from, which is what lets it be dealt
		// again separately.
		record["rounds"][r]["seed"] = split.states[r].rng.seed();
	}
	const std::string capture = path("knockout.json");
	// Saved through Notation::save, so the tool reads a capture as the game's writer produces it,
	// not one wrapped by the test helper.
	ASSERT_TRUE(kadi::Notation::save(capture, Json::array({record})));
	const auto run = this->run(CHECK, {capture});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines().back(), REVIEW_CLEAN_ONE);
	EXPECT_TRUE(has_line(run.out_lines(), "match over after round " + std::to_string(split.states.size()))) << run.out;
}

TEST_F(ReplayCaptureTool, AFolderIsCheckedInSummaryMode) {
	const Json record = record_of_rounds(3, 2, {moved_round(3)});
	write_json("caps/b.json", capture_of(Json::array({record}), META));
	// Written after b.json in neither name nor order by chance: the output must list a.json first,
	// by name and not by time of writing. The same record twice counts as 2.
	write_json("caps/a.json", capture_of(Json::array({record, record}), META));
	write("caps/notes.txt", "not a capture");
	// A directory with a .json name must be skipped, as the text file is; the count of 2 captures
	// proves both.
	std::filesystem::create_directories(path("caps/inner.json"));
	// No --quiet is given, yet only verdicts are expected: --dir alone turns the details off.
	const auto run = this->run(CHECK, {"--dir", path("caps")});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines(), (Lines{
		"[pass] " + path("caps/a.json") + " -- 2 record(s), commit abc1234",
		"[pass] " + path("caps/b.json") + " -- 1 record(s), commit abc1234",
		"",
		"[review] 2 capture(s), 0 failure(s), 0 suspicious log line(s)",
	}));
}

TEST_F(ReplayCaptureTool, AFolderWithNoCapturesFails) {
	std::filesystem::create_directories(path("bare"));
	const auto bare = run(CHECK, {"--dir", path("bare")});
	EXPECT_EQ(bare.exit_code, 1);
	EXPECT_EQ(bare.err_lines(), Lines{"no captures to check"});
	// An empty folder counts as a failure even with 0 captures, so a run that checked nothing
	// cannot end with 0.
	EXPECT_EQ(bare.out_lines(), (Lines{"", "[review] 0 capture(s), 1 failure(s), 0 suspicious log line(s)"}));

	const auto missing = run(CHECK, {"--dir", path("nowhere")});
	EXPECT_EQ(missing.exit_code, 1);
	EXPECT_EQ(missing.err_lines(),
	          (Lines{"could not open capture folder " + path("nowhere") + ": not found", "no captures to check"}));
}

TEST_F(ReplayCaptureTool, RelativePathsAreTakenInsideTheShippedDataFolder) {
	// Must come before the run: it points KADI_DATA_DIR at the copy, which is where the tool then
	// looks up relative paths.
	const auto data = own_data_folder();
	const Json record = record_of_rounds(3, 2, {moved_round(3)});
	std::filesystem::create_directories(data / "captures");
	// The stream is a temporary, destroyed at the end of the statement, so the file is written out
	// and closed before the tool starts.
	std::ofstream(data / "captures" / "x.json") << kadi::file_text(capture_of(Json::array({record}), META));
	const auto run = this->run(CHECK, {"--quiet", "captures/x.json"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	// A pass repeats the path as it was typed, while the failures below show the full path.
	EXPECT_EQ(run.out_lines().front(), "[pass] captures/x.json -- 1 record(s), commit abc1234");

	// What could not be read is named where it was looked for.
	const auto missing = this->run(CHECK, {"--quiet", "captures/none.json", "--log", "logs/none.log", "--dir", "nowhere"});
	EXPECT_EQ(missing.exit_code, 1);
	// The order is fixed: the folder comes first although --dir is given last, then the captures,
	// then the log.
	EXPECT_EQ(missing.err_lines(), (Lines{
		"could not open capture folder " + (data / "nowhere").string() + ": not found",
		"[fail] " + (data / "captures/none.json").string() + " -- could not read: not found",
		"could not read log " + (data / "logs/none.log").string() + ": not found",
	}));
}

TEST_F(ReplayCaptureTool, ALogIsScannedForSuspiciousLines) {
	const std::string clean = write("clean.log", "[capture] round 1 dealt: seed 3, 2 players\nall good\n");
	const auto quiet = run(CHECK, {"--log", clean});
	EXPECT_EQ(quiet.exit_code, 0);
	EXPECT_EQ(quiet.out_lines(), (Lines{"[log] " + clean + ": 0 suspicious line(s)", "",
	                                    "[review] 0 capture(s), 0 failure(s), 0 suspicious log line(s)"}));
	EXPECT_EQ(quiet.err, "");

	const std::string noisy = write("noisy.log", "fine\n  ERROR and WARNING on one line \t\nrejected: illegal move (x)\nerror in lower case\r\nParse Error");
	// The leading "--" is passed over and does not end the options: --log after it still works.
	const auto marked = run(CHECK, {"--", "--log", noisy});
	// Suspicious lines alone give exit code 1, although the tally shows 0 failures.
	EXPECT_EQ(marked.exit_code, 1);
	EXPECT_EQ(marked.out_lines(), (Lines{
		"[log:2] ERROR and WARNING on one line",
		"[log:3] rejected: illegal move (x)",
		"[log:5] Parse Error",
		"[log] " + noisy + ": 3 suspicious line(s)",
		"",
		"[review] 0 capture(s), 0 failure(s), 3 suspicious log line(s)",
	}));

	const auto absent = run(CHECK, {"--log", path("absent.log")});
	EXPECT_EQ(absent.exit_code, 1);
	EXPECT_EQ(absent.err_lines(), Lines{"could not read log " + path("absent.log") + ": not found"});
	// Something there that cannot be read as a file says why.
	std::filesystem::create_directories(path("folder.log"));
	// A log that cannot be read counts as a failure, not as a log without suspicious lines; a
	// directory gets a different reason from a path that does not exist.
	const auto folder = run(CHECK, {"--log", path("folder.log")});
	EXPECT_EQ(folder.exit_code, 1);
	EXPECT_EQ(folder.err_lines(), Lines{"could not read log " + path("folder.log") + ": not a regular file"});
	EXPECT_EQ(absent.out_lines(), (Lines{"", "[review] 0 capture(s), 1 failure(s), 0 suspicious log line(s)"}));
}

}  // namespace
}  // namespace kadi_test
