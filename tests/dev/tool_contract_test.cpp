// The tools' contracts: printed lines and exit codes of the built programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dev/dev_test_support.h"

namespace kadi {
namespace {

using Lines = std::vector<std::string>;

// The report's lines, from the table of checks: the engine's ruling, the usual one and the note.
const Lines RULINGS_REPORT = {
		"=== Opening deal ===",
		"MATCH | opening card is never a special            engine=0     typical=0     ",
		"DIFF  | answer-card set includes Ace               engine=false typical=true  engine treats A as wild/demand, not an answer",
		"DIFF  | default hand size is 7 (sources: 3-4)      engine=7     typical=4     configurable, but the shipped default is not the documented one",
		"=== Jokers ===",
		"MATCH | a joker opens on any card                  engine=true  typical=true  ",
		"DIFF  | jokers are colour-matched (red on black = illegal) engine=true  typical=false engine jokers are wild; no colour metadata exists on the codes",
		"=== Penalty stacking ===",
		"DIFF  | 3 may stack on a 2 by SUIT (cross-stack)   engine=true  typical=false engine follows a published variant that allows it",
		"DIFF  | a Joker may stack on a 2                   engine=true  typical=false classic: Joker on Joker only",
		"MATCH | an Ace blocks a penalty                    engine=true  typical=true  ",
		"DIFF  | after an Ace block play continues on H (penalty suit) engine=false typical=true  engine follows the Ace's own suit; reference keeps the penalty suit",
		"=== Aces ===",
		"DIFF  | an Ace may be the winning card             engine=false typical=true  a published variant agrees with the engine: plain finishers only",
		"MATCH | an Ace opens on anything                   engine=true  typical=true  ",
		"=== Questions (8 / Q) ===",
		"MATCH | [8H, 4H] is a legal chain                  engine=true  typical=true  ",
		"MATCH | an unanswered 8 draws one card             engine=2     typical=2     engine draws one card, as the reference does",
		"=== Jacks / Kings ===",
		"MATCH | a pair of Jacks skips two seats            engine=2     typical=2     ",
		"MATCH | a King reverses the direction              engine=-1    typical=-1    ",
		"MATCH | a pair of Kings cancels the reverse        engine=1     typical=1     ",
		"=== Winning / cardless ===",
		"MATCH | a last Jack cannot win                     engine=-1    typical=-1    engine now holds it cardless",
		"MATCH | nobody wins while a player is cardless     engine=0     typical=0     A was cardless first; B's re-demand queues behind",
		"=== Pick and play ===",
		"MATCH | a cardless pick keeps the turn             engine=true  typical=true  reference also lets an empty hand draw and play at once",
		"DIFF  | a hand still holding cards spends the draw engine=false typical=true  reference lets anyone draw and play; this house rule is for empty hands only",
		"=== Niko Kadi timing ===",
		"MATCH | declare at two same-rank cards             engine=0     typical=0     reference shouts at exactly two cards",
		"",
		"=== 13 match / 8 diff ===",
};

TEST(RulesSmokeTool, PrintsEveryRulingAndTheTotalsAndEndsWithZero) {
	TempFolder scratch;
	const ToolRun run = run_tool("kadi-rules-smoke", {}, scratch.path());
	EXPECT_EQ(run.exit_code, 0);  // also with diffs: the report informs
	// The totals in the last line have to agree with the rows above: 13 begin with MATCH and 8
	// with DIFF. A rule change that flips one ruling therefore alters its row and the totals, and
	// both must be updated together.
	EXPECT_EQ(run.out_lines(), RULINGS_REPORT);
	EXPECT_EQ(run.err, "");
}

// Only the unknown switch is named. The leading "--" and the plain argument x.json are passed over
// without a word, and neither changes the report or the exit code.
TEST(RulesSmokeTool, NamesUnknownSwitchesAndStillReports) {
	TempFolder scratch;
	const ToolRun run = run_tool("kadi-rules-smoke", {"--", "--verbose", "x.json"}, scratch.path());
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_EQ(run.out_lines(), RULINGS_REPORT);
	EXPECT_EQ(run.err_lines(), Lines{"[rules] unknown switch --verbose (ignored)"});
}

// Each test gets its own folder, so scenario files with the same name in different tests cannot
// meet.
class ProbeTool : public testing::Test {
protected:
	ToolRun probe(const std::vector<std::string>& args) { return run_tool("kadi-probe", args, _folder.path()); }
	// Gives back the full path as text, ready to be passed as an argument or to be found again in
	// the tool's messages.
	std::string write(const std::string& name, const std::string& text) { return _folder.write(name, text).string(); }
	TempFolder _folder;
};

// A two-seat position with one step; every line below is worked out by hand from the rules.
const char* const GOLDEN = R"({
	"name": "golden",
	"rules": {"kadi_declare_window": false},
	"hands": [["7H", "9C"], ["4D"]],
	"top": "5H",
	"draw": ["2C", "KD"],
	"probe": ["7H"],
	"actions": [
		{"player": 0, "action": {"type": "play", "cards": ["7H"]},
		 "expect": {"ok": true, "current": 1, "events": ["card_played"]}}
	],
	"expect": {"top": "7H", "hand_counts": [1, 1]}
})";

// Seat 0 has three moves: 7H matches the suit of 5H and 9C matches nothing, which leaves one play,
// the draw and the call. After 7H is played, 4D does not fit either, so seat 1 has two. The checks
// of a step follow its state line, then come the next player's moves, and the final checks stand
// last, before the verdict.
const Lines GOLDEN_REPORT = {
	"=== probe: golden ===",
	R"([setup] rules {"kadi_declare_window":false})",
	R"([setup] draw: ["2C","KD"] (the engine draws the last card first))",
	"[setup] players=2 top=5H current=0",
	R"([setup] hand 0: ["7H","9C"])",
	R"([setup] hand 1: ["4D"])",
	"[state] phase=play current=0 winner=-1 top=5H hands=[2,1] penalty=0 jump=0 demand_suit= demand_card= awaiting=-1 "
	"called=[false,false]",
	"[legal] player 0 has 3 move(s)",
	R"(  {"type":"play","cards":["7H"]})",
	R"(  {"type":"draw"})",
	R"(  {"type":"call_kadi"})",
	"[probe] can_open(7H) by 0 = true",
	R"([probe] can_play_sequence(0, ["7H"]) = true)",
	R"([action 1/1] player 0 {"type":"play","cards":["7H"]} -> ok)",
	R"([events] ["card_played","turn_changed"])",
	"[state] phase=play current=1 winner=-1 top=7H hands=[1,1] penalty=0 jump=0 demand_suit= demand_card= awaiting=-1 "
	"called=[false,false]",
	"[check] PASS the action is accepted",
	"[check] PASS current is 1",
	"[check] PASS event card_played fired",
	"[legal] player 1 has 2 move(s)",
	R"(  {"type":"draw"})",
	R"(  {"type":"call_kadi"})",
	"[check] PASS top card is 7H",
	"[check] PASS hand counts are [1,1]",
	"[probe] PASS (0 check failure(s))",
};

TEST_F(ProbeTool, PassingScenarioPrintsItsWholeReportAndEndsWithZero) {
	const ToolRun run = probe({write("golden.json", GOLDEN)});
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_EQ(run.out_lines(), GOLDEN_REPORT);
	EXPECT_EQ(run.err, "");
}

// The report begins with the scenario's name, so picking the other file would show at once in the
// first line. All forms must lead to the same report, including those with a leading "--" that is
// to be skipped.
TEST_F(ProbeTool, EveryArgumentFormNamesTheScenario) {
	const std::string path = write("golden.json", GOLDEN);
	const std::string other = write("other.json", R"({"name": "other", "hands": [[], []]})");
	// In the rows with two files the earlier one counts, whether it was given bare, after --spec
	// or joined with an equals sign. An unknown switch does not swallow the path behind it.
	const std::vector<std::vector<std::string>> forms = {
		{path},
		{"--spec", path},
		{"--spec=" + path},
		{"--", "--spec", path},
		{"--", path},
		{"--verbose-ish", path},        // other switches are passed over
		{path, "--spec", other},        // the first form found wins
		{"--spec=" + path, other},
		{"--spec", path, other},
	};
	for (const auto& args : forms) {
		const ToolRun run = probe(args);
		EXPECT_EQ(run.exit_code, 0) << testing::PrintToString(args);
		EXPECT_EQ(run.out_lines(), GOLDEN_REPORT) << testing::PrintToString(args);
	}
}

// Exit code 2 means that no scenario could be taken up, as opposed to 1 for one that was taken up
// and failed. Standard output stays empty, so nothing there can be mistaken for a report.
TEST_F(ProbeTool, NoScenarioNamedPrintsTheUsageLineAndEndsWithTwo) {
	const std::string usage = "usage: kadi-probe --spec <scenario.json>";
	const struct {
		std::vector<std::string> args;
		Lines err;
	} rows[] = {
		{{}, {usage}},
		{{"--"}, {usage}},
		{{"--spec="}, {usage}},
		{{"--spec"}, {"[probe] --spec needs a value (ignored)", usage}},
		{{"--", "--spec"}, {"[probe] --spec needs a value (ignored)", usage}},
		{{"--verbose"}, {"[probe] unknown switch --verbose (ignored)", usage}},
	};
	for (const auto& row : rows) {
		const ToolRun run = probe(row.args);
		EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(row.args);
		EXPECT_EQ(run.err_lines(), row.err) << testing::PrintToString(row.args);
		EXPECT_EQ(run.out, "") << testing::PrintToString(row.args);
	}
}

TEST_F(ProbeTool, FileWithoutAScenarioObjectEndsWithTwo) {
	const struct {
		std::string path;
		std::string problem;
	} rows[] = {
		{write("list.json", "[1, 2, 3]"), "scenario: not a JSON object at %s"},
		{write("broken.json", "{\"hands\": "), "scenario: invalid JSON at %s"},
		{write("empty.json", ""), "scenario: empty scenario at %s"},
		{(_folder.path() / "missing.json").string(), "scenario: no scenario at %s: not found"},
		{_folder.path().string(), "scenario: no scenario at %s: not a regular file"},
	};
	for (const auto& row : rows) {
		const ToolRun run = probe({"--spec", row.path});
		EXPECT_EQ(run.exit_code, 2) << row.path;
		// The %s in a row is replaced by its path here, since the path is only known at run time.
		// Every row must contain one: with none found, replace would throw.
		std::string problem = row.problem;
		problem.replace(problem.find("%s"), 2, row.path);
		// Two lines are expected in this order: the reason from reading the file, then the probe's
		// own line. The second names the path as it was given.
		EXPECT_EQ(run.err_lines(), (Lines{problem, "probe: " + row.path + " gives no scenario object"}));
		EXPECT_EQ(run.out, "") << row.path;
	}
}

TEST_F(ProbeTool, RelativePathIsTakenInsideTheShippedDataFolder) {
	// The environment is changed in this process before the tool starts, and the started tool
	// inherits it. It must stay in scope for both runs.
	const ScopedEnv data("KADI_DATA_DIR", _folder.path().string());
	write("golden.json", GOLDEN);
	const ToolRun run = probe({"golden.json"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines(), GOLDEN_REPORT);

	// The two messages show different paths: reading reports the joined one inside the data
	// folder, while the probe repeats the argument, nowhere.json, untouched.
	const ToolRun missing = probe({"nowhere.json"});
	EXPECT_EQ(missing.exit_code, 2);
	EXPECT_EQ(missing.err_lines(),
	          (Lines{"scenario: no scenario at " + (_folder.path() / "nowhere.json").string() + ": not found",
	                 "probe: nowhere.json gives no scenario object"}));
}

// With no name in the file the heading shows the path. The run ends before the final checks, so
// the expected winner is never compared and no verdict line appears; the exit code 1 is what tells
// a script of the failure.
TEST_F(ProbeTool, OneHandStopsAfterTheHeadingWithOneFailure) {
	const std::string path = write("one.json", R"({"hands": [["7H"]], "expect": {"winner": 0}})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.out_lines(), Lines{"=== probe: " + path + " ==="});  // no final line
	EXPECT_EQ(run.err_lines(), Lines{"probe: a scenario needs at least two hands"});
}

// The heading comes out before the state is built, so it is there although the build fails. The
// reason is the one build writes, and the probe adds no line of its own about the hands.
TEST_F(ProbeTool, ScenarioTheStateCannotHoldIsRefusedWithoutACrash) {
	const std::string path = write("bad.json", R"({"name": "bad", "hands": [["7H"], ["QX"]]})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.out_lines(), Lines{"=== probe: bad ==="});
	EXPECT_EQ(run.err_lines(), Lines{"scenario: \"QX\" in hand 1 is not a card code"});
}

// The final line and the check lines of a run.
Lines verdicts(const ToolRun& run) {
	Lines picked;
	for (const std::string& line : run.out_lines()) {
		// The verdict is matched by PASS and FAIL because other lines start with "[probe] " too,
		// such as those about can_open, and must be left out.
		if (line.starts_with("[check] ") || line.starts_with("[probe] PASS") || line.starts_with("[probe] FAIL")) {
			picked.push_back(line);
		}
	}
	return picked;
}

// After seat 0 plays 7H the turn is with seat 1 and the top card is 7H, so the expectations of 0
// and 9C both fail, while the winner is still -1. The final checks come in the tool's own order:
// winner is printed before top although the file names top first.
TEST_F(ProbeTool, FailedExpectationEndsWithOne) {
	const std::string path = write("fail.json", R"({"hands": [["7H", "9C"], ["4D"]], "top": "5H",
		"rules": {"kadi_declare_window": false},
		"actions": [{"player": 0, "action": {"type": "play", "cards": ["7H"]}, "expect": {"current": 0}}],
		"expect": {"top": "9C", "winner": -1}})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(verdicts(run), (Lines{"[check] FAIL current is 0", "[check] PASS winner is -1", "[check] FAIL top card is 9C",
	                                "[probe] FAIL (2 check failure(s))"}));
}

// Both steps are refused because seat 0 is to move. The first expects that and passes on "not the
// turn", a part of the full message. Its phase, current and events are wrong on purpose and would
// add failures if they were tested. The second expects success and another error, giving the two
// failures. The final check shows that neither attempt changed the turn or the hands.
TEST_F(ProbeTool, RefusedStepChecksItsErrorByContainmentAndKeepsTheState) {
	// Seat 1 acts out of turn; the state checks of a refused step are not tested.
	const std::string path = write("refused.json", R"({"hands": [["7H", "9C"], ["4D"]], "top": "5H",
		"actions": [
			{"player": 1, "action": {"type": "draw"},
			 "expect": {"ok": false, "error": "not the turn", "phase": "round_over", "current": 5, "events": ["x"]}},
			{"player": 1, "action": {"type": "draw"}, "expect": {"ok": true, "error": "a Jack"}}],
		"expect": {"current": 0, "hand_counts": [2, 1]}})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(verdicts(run), (Lines{"[check] PASS the action is rejected", "[check] PASS error mentions \"not the turn\"",
	                                "[check] FAIL the action is accepted", "[check] FAIL error mentions \"a Jack\"",
	                                "[check] PASS final current is 0", "[check] PASS hand counts are [2,1]",
	                                "[probe] FAIL (2 check failure(s))"}));
	const Lines lines = run.out_lines();
	// The action line carries the engine's full message, of which the expectation above needs only
	// a part.
	EXPECT_NE(std::find(lines.begin(), lines.end(),
	                    R"([action 1/2] player 1 {"type":"draw"} -> REJECTED: not the turn of this player)"),
	          lines.end());
}

// 2.0 equals a count of 2, and the text "-1" equals the winner -1. The penalty of 0.5 must fail:
// cut down to a whole number it would wrongly equal the real 0. A single number is printed in
// short form, 0 for 0.0, but a list keeps its spelling, [2.0,1.0]. The third hand belongs to no
// seat and gets no check line.
TEST_F(ProbeTool, ListsCompareNumbersAsNumbersAndTextAsText) {
	const std::string path = write("reals.json", R"({"hands": [["7H", "9C"], ["4D"]], "top": "5H",
		"expect": {"hand_counts": [2.0, 1.0], "hands": [["7H", "9C"], ["4D"], ["extra seat ignored"]],
		           "current": 0.0, "winner": "-1", "penalty_stack": 0.5}})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(verdicts(run), (Lines{"[check] PASS winner is -1", "[check] PASS final current is 0",
	                                "[check] FAIL penalty stack is 0.5", "[check] PASS hand counts are [2.0,1.0]",
	                                R"([check] PASS hand 0 is ["7H","9C"])", R"([check] PASS hand 1 is ["4D"])",
	                                "[probe] FAIL (1 check failure(s))"}));
}

// Seat 0 stacks a penalty with 2H, seat 1 forwards it with 3H and seat 2 serves it by drawing, so
// three of the events come from three different steps. Seat 2 holds an Ace but does not play it,
// so nothing is blocked and that check fails.
TEST_F(ProbeTool, FinalEventsPassWhenAnyStepCausedThem) {
	const std::string path = write("events.json", R"({"hands": [["2H", "9C"], ["3H", "7D"], ["AS", "5D"]], "top": "5H",
		"rules": {"kadi_declare_window": false},
		"actions": [
			{"player": 0, "action": {"type": "play", "cards": ["2H"]}},
			{"player": 1, "action": {"type": "play", "cards": ["3H"]}},
			{"player": 2, "action": {"type": "draw"}}],
		"expect": {"events": ["penalty_stacked", "penalty_forwarded", "penalty_served", "penalty_blocked"]}})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(verdicts(run), (Lines{"[check] PASS event penalty_stacked fired somewhere",
	                                "[check] PASS event penalty_forwarded fired somewhere",
	                                "[check] PASS event penalty_served fired somewhere",
	                                "[check] FAIL event penalty_blocked fired somewhere",
	                                "[probe] FAIL (1 check failure(s))"}));
}

// The penalty is stacked in step 1 and served in step 2. Asking step 2 for penalty_stacked must
// fail although it fired earlier; only the events of the final expect are gathered over all steps.
TEST_F(ProbeTool, StepEventsMustComeFromThatStep) {
	const std::string path = write("step-events.json", R"({"hands": [["2H", "9C"], ["3H", "7D"]], "top": "5H",
		"rules": {"kadi_declare_window": false},
		"actions": [
			{"player": 0, "action": {"type": "play", "cards": ["2H"]}, "expect": {"events": ["penalty_stacked"]}},
			{"player": 1, "action": {"type": "draw"}, "expect": {"events": ["penalty_served", "penalty_stacked"]}}]})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(verdicts(run), (Lines{"[check] PASS event penalty_stacked fired", "[check] PASS event penalty_served fired",
	                                "[check] FAIL event penalty_stacked fired", "[probe] FAIL (1 check failure(s))"}));
}

// In a verbose run each event gets its own line right after the action, numbered from seq 1, and
// the short list of event types still follows. The given draw pile makes sure that seat 0 has a
// card to draw.
TEST_F(ProbeTool, VerbosePrintsEveryEvent) {
	const std::string path = write("verbose.json", R"({"hands": [["9C"], ["4D"]], "top": "5H", "verbose": true,
		"draw": ["KD"], "actions": [{"player": 0, "action": {"type": "draw"}}]})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 0);
	const Lines lines = run.out_lines();
	const auto at = std::find(lines.begin(), lines.end(), R"([action 1/1] player 0 {"type":"draw"} -> ok)");
	ASSERT_NE(at, lines.end());
	// The action line and the three behind it make four, so at[3] is the last one read; a shorter
	// output would put the reads below past the end.
	ASSERT_GE(lines.end() - at, 4);
	EXPECT_EQ(at[1], R"([event] {"seq":1,"type":"cards_drawn","player":0,"count":1})");
	EXPECT_EQ(at[2], R"([event] {"seq":2,"type":"turn_changed","player":1})");
	EXPECT_EQ(at[3], R"([events] ["cards_drawn","turn_changed"])");
}

// A step that is no object is played as {} by player -1 and refused. Player 99 and the code ZZ
// simply make the probes answer false. No step states an expectation and the final one is no
// object, so nothing is checked: the run counts no failure and ends with 0 in spite of the
// refusal.
TEST_F(ProbeTool, OddStepsAndProbesAreTakenWithoutACrash) {
	const std::string path = write("odd.json", R"({"hands": [["7H"], ["4D"]], "top": "5H",
		"probe": [7, "ZZ"], "probe_player": 99,
		"actions": [5, {"player": "x"}, {"player": 0, "action": [1]}, {"player": 1e300, "action": {"type": "play"}}],
		"expect": "nothing"})");
	const ToolRun run = probe({path});
	EXPECT_EQ(run.exit_code, 0);
	const Lines lines = run.out_lines();
	const Lines expected_part = {
		"[probe] can_open(7) by 99 = false",
		R"([probe] can_play_sequence(99, [7,"ZZ"]) = false)",
		"[action 1/4] player -1 {} -> REJECTED: not the turn of this player",
	};
	// search looks for the three lines as one unbroken run, so it also proves that the probes are
	// printed directly before the first step.
	const auto at = std::search(lines.begin(), lines.end(), expected_part.begin(), expected_part.end());
	EXPECT_NE(at, lines.end()) << run.out;
	EXPECT_EQ(lines.back(), "[probe] PASS (0 check failure(s))");
}

// The names are relative and this test sets no data folder of its own, so the scenarios are the
// shipped ones. The final line is checked next to the exit code, and the full output is shown if a
// rule change makes one of them fail.
TEST_F(ProbeTool, ShippedScenariosPass) {
	for (const char* name : {"scenarios/penalty_forward_and_block.json", "scenarios/suit_demand.json",
	                         "scenarios/catch_window.json", "scenarios/held_jack_finish.json"}) {
		const ToolRun run = probe({name});
		EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.out << run.err;
		EXPECT_EQ(run.out_lines().back(), "[probe] PASS (0 check failure(s))") << name;
	}
}

}  // namespace
}  // namespace kadi
