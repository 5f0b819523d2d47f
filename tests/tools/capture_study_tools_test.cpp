// kadi-analyse and kadi-align: usage, refused files, records that no longer replay, the printed
// reports for small hand-made captures and the JSON reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ai/capture_test_support.h"
#include "tools/tool_test_support.h"

namespace kadi_test {
namespace {

// Checks the two study tools from the outside: exit code, printed lines, error lines and JSON
// report. scored_record builds a record from two real moves, capture_of wraps records into a
// capture, and the ToolTest helpers store it and start the tool on it. The text helpers rebuild
// the expected lines from the same record, so a test need not know which cards seed 5 deals.
constexpr const char* ANALYSE = "kadi-analyse";
constexpr const char* ALIGN = "kadi-align";
// bot_version and commit come back in the printed heading as "bot 4 (abc1234)"; a capture made
// without this meta prints "bot ? (no git)" there.
const Json META = Json{{"bot_version", 4}, {"commit", "abc1234"}, {"weights", "00ff"}};

// Two real moves from the deal of seed 5 at two seats; the first is a bot's, with two scored
// options of different kinds two points apart. Only "player" and "action" must stay real.
Json scored_record() {
	Json round = first_moves_round(5, 2, 2);
	// A reference into round, so the decision lands in round itself; record_of_rounds therefore
	// has to come after the edit.
	Json& first = round["actions"][0];
	const Json taken = first.at("action");
	// The taken move scores higher, so the analysis lists a close call with the margin 12.5 - 10.5
	// = 2.0.
	first["decision"] = Json{{"chosen", taken},
	                         {"scores", Json::array({Json{{"action", taken}, {"score", 12.5}},
	                                                 Json{{"action", Json{{"type", "accept_skip"}}}, {"score", 10.5}}})},
	                         {"beliefs", Json::object()}};
	return record_of_rounds(5, 2, {round});
}

// Text left-aligned in a field of width, as the reports pad labels and names.
std::string padded(const std::string& text, std::size_t width) {
	// Text that fills the field comes back uncut. The check comes first because the sizes are
	// unsigned: for a longer text width - text.size() would wrap to a huge count. "calm" in 12
	// gets 8 blanks.
	return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A move as the reports label it: its type, and for a play its cards after a blank each.
std::string label_of(const Json& action) {
	// A play of 9S and 4H gives "play 9S 4H"; other moves give the bare type, such as "catch".
	std::string label = action.at("type");
	if (label == "play") {
		for (const Json& card : action.at("cards")) {
			label += " " + card.get<std::string>();
		}
	}
	return label;
}

std::string codes_text(const Json& cards) {
	std::string text;
	for (const Json& card : cards) {
		text += (text.empty() ? "" : " ") + card.get<std::string>();
	}
	return text;
}

// The personality record_of_rounds seats.
std::string personality_at(const Json& seat) { return seat == 0 ? "calm" : "chaotic"; }

class StudyTools : public ToolTest {};

TEST_F(StudyTools, WithoutACaptureBothPrintTheirUsageAndEndWithOne) {
	for (const char* tool : {ANALYSE, ALIGN}) {
		// Two ways to name no capture: no words at all, and a separator with --out, whose value
		// r.json must not count as a capture.
		for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--", "--out", "r.json"}}) {
			// this-> is needed because the new variable, also called run, already hides the member
			// function inside its own initializer.
			const auto run = this->run(tool, args);
			EXPECT_EQ(run.exit_code, 1) << tool;
			EXPECT_EQ(run.err_lines(), Lines{"usage: " + std::string(tool) + " CAPTURE.json [--out report.json]"}) << tool;
			EXPECT_EQ(run.out, "") << tool;
		}
	}
}

TEST_F(StudyTools, FilesThatAreNoCapturesAreRefusedAndTheRunStillSucceeds) {
	// One file is sound JSON of a foreign format, the other breaks off inside a key; both get the
	// same message.
	const std::string other = write_json("other.json", Json{{"format", "kadi-scenario"}, {"records", Json::array()}});
	const std::string cut = write("cut.json", "{\"format\": \"kadi-notation\", \"rec");
	const std::string report = path("report.json");
	const auto analysis = run(ANALYSE, {other, cut, "--out", report});
	// A refused file does not change the exit code: the summaries are still printed, with zeros,
	// and the report is still written.
	EXPECT_EQ(analysis.exit_code, 0);
	EXPECT_EQ(analysis.err_lines(), (Lines{other + ": not a kadi notation file", cut + ": not a kadi notation file"}));
	EXPECT_EQ(analysis.out_lines(), (Lines{
		"",
		"=== personalities ===",
		"",
		"=== penalty openings: 0 (blocked 0, served 0, forwarded 0, other 0) ===",
		"",
		"=== suit demands: 0 (forced draw 0%) ===",
		"",
		"=== close calls: 0 ===",
		"",
		"report written to " + report,
	}));
	// Comparing the whole text fixes the layout too: sorted keys, tab indents and a final line
	// end.
	EXPECT_EQ(kadi::file_contents(report), "{\n"
	                                       "\t\"close_calls\": [],\n"
	                                       "\t\"demand_audit\": {\n"
	                                       "\t\t\"demands\": 0,\n"
	                                       "\t\t\"forced_draw\": 0,\n"
	                                       "\t\t\"satisfied\": 0\n"
	                                       "\t},\n"
	                                       "\t\"files\": [],\n"
	                                       "\t\"penalty_audit\": {\n"
	                                       "\t\t\"blocked\": 0,\n"
	                                       "\t\t\"by_ace_lack\": {},\n"
	                                       "\t\t\"forwarded\": 0,\n"
	                                       "\t\t\"openings\": 0,\n"
	                                       "\t\t\"other\": 0,\n"
	                                       "\t\t\"served\": 0\n"
	                                       "\t},\n"
	                                       "\t\"personalities\": {}\n"
	                                       "}\n");

	const auto alignment = run(ALIGN, {other, cut});
	EXPECT_EQ(alignment.exit_code, 0);
	EXPECT_EQ(alignment.err_lines(), (Lines{other + ": not a kadi notation file", cut + ": not a kadi notation file"}));
	EXPECT_EQ(alignment.out_lines(), (Lines{
		"",
		"=== alignment by personality (critic plays the capture's own rules) ===",
		"",
		"=== gaps in order of rule weight: 0 ===",
	}));
}

TEST_F(StudyTools, TheAnalysisReportsAVerifiedDecision) {
	const std::string capture = write_json("one.json", capture_of(Json::array({scored_record()}), META));
	// Built by the same calls as the record in the capture, so the expected hand, top card and
	// label can be read from it.
	const Json record = scored_record();
	const Json& first = record["rounds"][0]["actions"][0];
	const auto run = this->run(ANALYSE, {capture, "--moves", "4"});
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_EQ(run.err, "");
	// The record counts once for each of its two seats. It stops after two moves, so nobody has
	// won. Labels fill 22 places and a blank follows: accept_skip has 11 characters, so 12 blanks
	// stand before 10.5.
	EXPECT_EQ(run.out_lines(), (Lines{
		"",
		"=== " + capture + " -- 1 records, bot 4 (abc1234) ===",
		"",
		"=== personalities ===",
		"  calm         records   1  round wins   0  match wins   0  banked    0",
		"  chaotic      records   1  round wins   0  match wins   0  banked    0",
		"",
		"=== penalty openings: 0 (blocked 0, served 0, forwarded 0, other 0) ===",
		"",
		"=== suit demands: 0 (forced draw 0%) ===",
		"",
		"=== close calls: 1 ===",
		"  seed 5      round 0 seat " + std::to_string(first.at("player").get<int>()) + "  hand [" +
			codes_text(first.at("hand")) + "]  top " + first.at("public").at("top_card").get<std::string>(),
		"    chose   " + padded(label_of(first.at("action")), 22) + " 12.5",
		"    missed  accept_skip            10.5  (margin 2.0)",
	}));
}

TEST_F(StudyTools, RecordsThatNoLongerReplayAreSkipped) {
	Json wrong = scored_record();
	Json& first = wrong["rounds"][0]["actions"][0];
	// Seat 0 becomes 1 and 1 becomes 0, so the move is charged to the wrong seat and the replay
	// fails. The seed stays, so the message can name it.
	first["player"] = 1 - first["player"].get<int>();
	// Offered only the move it took, the critic agrees with the bot.
	Json no_seed = scored_record();
	no_seed.erase("seed");
	Json& kept = no_seed["rounds"][0]["actions"][0];
	kept["legal"] = Json::array({kept.at("action")});
	const std::string capture = write_json("bad.json", capture_of(Json::array({wrong, no_seed})));
	const std::string report = path("bad-report.json");
	const auto analysis = run(ANALYSE, {capture, "--out", report});
	EXPECT_EQ(analysis.exit_code, 0);
	EXPECT_EQ(analysis.err_lines(), (Lines{"  record seed 5 FAILED replay verification",
	                                       "  record seed ? FAILED replay verification"}));
	EXPECT_TRUE(has_line(analysis.out_lines(), "=== " + capture + " -- 2 records, bot ? (no git) ===")) << analysis.out;
	EXPECT_TRUE(has_line(analysis.out_lines(), "=== close calls: 0 ==="));
	const Json written = read_json(report);
	// Both records are counted though neither replayed; the empty personalities show that failed
	// records add nothing to the figures.
	EXPECT_EQ(written.at("files")[0].at("verified"), false);
	EXPECT_EQ(written.at("files")[0].at("records"), 2);
	EXPECT_TRUE(written.at("personalities").empty());

	const auto alignment = run(ALIGN, {capture});
	EXPECT_EQ(alignment.exit_code, 0);
	// The alignment reads no record seed for a round record, so only the wrong seat fails it.
	EXPECT_EQ(alignment.err_lines(), Lines{"  record seed 5 FAILED replay verification -- skipped"});
	EXPECT_TRUE(has_line(alignment.out_lines(), "=== " + capture + " -- bot ? (no git), rules from the capture ==="));
	// Both records hold the same scored move, yet one decision is counted, because the skipped
	// record adds nothing. kept still refers into no_seed and tells whose move it was.
	EXPECT_TRUE(has_line(alignment.out_lines(),
	                     "  " + padded(personality_at(kept.at("player")), 12) + "    1 decisions, 100.0% aligned"))
		<< alignment.out;
}

TEST_F(StudyTools, TheAlignmentGradesAVerifiedDecision) {
	// The critic is offered a catch, which it prices above any plain play; the bot played.
	Json record = scored_record();
	Json& first = record["rounds"][0]["actions"][0];
	const Json taken = first.at("action");
	// A hard stop, because the next line reads cards, which a move of another type may lack.
	ASSERT_EQ(taken.at("type"), "play");
	Json hand = taken.at("cards");
	hand.push_back("9S");
	first["hand"] = hand;
	first["legal"] = Json::array({taken, Json{{"type", "catch"}}});
	const std::string capture = write_json("graded.json", capture_of(Json::array({record}), META));
	const std::string report = path("align.json");
	const auto run = this->run(ALIGN, {capture, "--out", report, "--detail", "1"});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	const std::string personality = personality_at(first.at("player"));
	EXPECT_EQ(run.out_lines(), (Lines{
		"",
		"=== " + capture + " -- bot 4 (abc1234), rules from the capture ===",
		"",
		"=== alignment by personality (critic plays the capture's own rules) ===",
		"  " + padded(personality, 12) + "    1 decisions,   0.0% aligned",
		"      preferred_alternative                      1 -> general weights",
		"",
		"=== gaps in order of rule weight: 1 ===",
		"  [seed 5 r5 seat " + std::to_string(first.at("player").get<int>()) + " " + personality + "] preferred_alternative",
		"      the critic, playing the capture's rules with every hand in view, prefers another move.",
		"      chose  " + padded(label_of(taken), 20) + " critic  catch",
		"      tune:  general scorer weights",
		"",
		"report written to " + report,
	}));
	const Json written = read_json(report);
	// The raw string is closed around capture and opened again, so the path goes in unescaped and
	// must hold no quote or backslash. Parsed values are compared, so line breaks and key order do
	// not matter.
	EXPECT_EQ(written.at("files"), Json::parse(R"([{"meta": {"bot_version": 4, "commit": "abc1234", "weights": "00ff"},
		"path": ")" + capture + R"(", "records": 1}])"));
	EXPECT_EQ(written.at("personalities").at(personality).at("decisions"), 1);
	EXPECT_EQ(written.at("gaps").size(), 1u);
}

TEST_F(StudyTools, AReportThatCannotBeWrittenEndsWithOne) {
	const std::string capture = write_json("one.json", capture_of(Json::array({scored_record()}), META));
	// The parent folder is missing and must not be created. Unlike a refused input, a lost report
	// makes the exit code 1.
	const std::string nowhere = path("no-folder/report.json");
	for (const char* tool : {ANALYSE, ALIGN}) {
		const auto run = this->run(tool, {capture, "--out", nowhere});
		EXPECT_EQ(run.exit_code, 1) << tool;
		EXPECT_EQ(run.err_lines(), Lines{"could not write " + nowhere}) << tool;
		EXPECT_FALSE(std::filesystem::exists(path("no-folder"))) << tool;
	}
}

TEST_F(StudyTools, AReportIsNeverWrittenOverACaptureItReads) {
	namespace fs = std::filesystem;
	const std::string capture = write_json("one.json", capture_of(Json::array({scored_record()}), META));
	const std::string other = write_json("two.json", capture_of(Json::array({scored_record()}), META));
	const std::string text = kadi::file_contents(capture);
	fs::create_directory(path("sub"));
	fs::create_symlink(capture, path("link.json"));
	// A hard link is a second name for the same file, with no target to follow. Comparing resolved
	// paths would miss it; the files themselves have to be compared.
	fs::create_hard_link(capture, path("hard.json"));
	struct Row {
		const char* name;
		std::vector<std::string> inputs;
		std::string out;
	};
	// The capture that out leads to stands last in inputs, because the expected message takes its
	// name from inputs.back().
	const std::vector<Row> rows = {
		{"the same path", {capture}, capture},
		{"the second of two inputs", {other, capture}, capture},
		{"another spelling", {capture}, path("sub/../one.json")},
		{"a spelling with a dot", {capture}, path("./one.json")},
		{"a link to it", {capture}, path("link.json")},
		{"read through a link", {path("link.json")}, capture},
		{"a second hard link", {capture}, path("hard.json")},
	};
	for (const char* tool : {ANALYSE, ALIGN}) {
		for (const Row& row : rows) {
			std::vector<std::string> args = row.inputs;
			args.insert(args.end(), {"--out", row.out});
			const auto run = this->run(tool, args);
			EXPECT_EQ(run.exit_code, 1) << tool << ", " << row.name;
			// Both paths appear as typed, not resolved: "read through a link" names link.json as
			// the capture.
			EXPECT_EQ(run.err_lines(), Lines{"not writing the report to " + row.out + ": it is the capture " +
			                                 row.inputs.back()})
				<< tool << ", " << row.name;
			EXPECT_EQ(run.out, "") << tool << ", " << row.name;  // refused before any work
			EXPECT_EQ(kadi::file_contents(capture), text) << tool << ", " << row.name;
		}
	}
	// Replacing the link itself with a new file would leave the capture's text whole, so the
	// comparison above could not show it.
	EXPECT_TRUE(fs::is_symlink(path("link.json")));
}

TEST_F(StudyTools, AReportGoesThroughALinkButNeverOverADeviceOrAPipe) {
	namespace fs = std::filesystem;
	const std::string capture = write_json("one.json", capture_of(Json::array({scored_record()}), META));
	fs::create_symlink("/dev/null", path("null.json"));
	// A plain open of a pipe for writing blocks until something reads from it, so a tool that
	// tried would hang here.
	ASSERT_EQ(::mkfifo(path("pipe.json").c_str(), 0600), 0);
	// The target is relative to the folder holding the link. Nothing exists there until the first
	// tool has written; the second tool meets an existing file.
	fs::create_symlink("reports/kept.json", path("report.json"));
	fs::create_directory(path("reports"));
	for (const char* tool : {ANALYSE, ALIGN}) {
		for (const std::string& special : {path("null.json"), path("pipe.json")}) {
			const auto run = this->run(tool, {capture, "--out", special});
			EXPECT_EQ(run.exit_code, 1) << tool << " " << special;
			EXPECT_EQ(run.err_lines(),
			          (Lines{"could not write " + special, "not replacing " + special + ": it is not a regular file"}))
				<< tool;
		}
		const auto run = this->run(tool, {capture, "--out", path("report.json")});
		EXPECT_EQ(run.exit_code, 0) << tool << ": " << run.err;
		EXPECT_TRUE(fs::is_symlink(path("report.json"))) << tool;
		EXPECT_TRUE(read_json(path("reports/kept.json")).contains("files")) << tool;
	}
	// Checked after both tools: a rename onto these names would have put a regular file in their
	// place.
	EXPECT_TRUE(fs::is_symlink(path("null.json")));
	EXPECT_TRUE(fs::is_character_file("/dev/null"));
	EXPECT_TRUE(fs::is_fifo(path("pipe.json")));
}

}  // namespace
}  // namespace kadi_test
