// The table's capture file, written by the built game and read by the capture tools, and a table in
// a scene that is left in its second round.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dev/dev_test_support.h"
#include "game/table/table_capture.h"
#include "game/table/table_run_support.h"
#include "game/table/table_test_support.h"
#include "platform/json.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

Json load_json(const fs::path& path) { return parse_json(file_contents(path)).value_or(Json()); }

// The one record of a capture file.
const Json& only_record(const Json& file) {
	static const Json none = Json::object();
	const Json& records = member(file, "records");
	return records.is_array() && records.size() == 1 ? records[0] : none;
}

class CaptureProgramTest : public SeededTableRun {};

// The capture of a whole round: every seat a bot with its decision reports, the dealt hands, the
// winner and totals, the note of the deal; the capture tools take it as it stands.
TEST_F(CaptureProgramTest, AnAutomaticRoundWritesACaptureTheCaptureToolsRead) {
	const fs::path capture = scratch.path() / "round.json";
	const ToolRun run = play({"--capture", capture.string()});
	ASSERT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines().size(), 1u) << "only the round summary belongs on the standard output:\n" << run.out;
	EXPECT_NE(run.err.find("[capture] round 1 dealt: seed 7, 3 players"), std::string::npos) << run.err;
	EXPECT_NE(run.err.find("capture written to " + capture.string()), std::string::npos) << run.err;

	const Json file = load_json(capture);
	EXPECT_EQ(json_string(member(file, "format")), "kadi-notation");
	const Json& record = only_record(file);
	ASSERT_FALSE(record.empty()) << file.dump().substr(0, 400);
	EXPECT_EQ(json_int(member(record, "seed"), -1), 7);
	EXPECT_EQ(json_int(member(record, "players"), -1), 3);
	EXPECT_EQ(json_string(member(record, "mode")), "round");
	ASSERT_EQ(member(record, "names").size(), 3u);
	for (const Json& personality : member(record, "personalities")) {
		EXPECT_NE(json_string(personality), "human") << "an automatic table is all bots";
	}
	EXPECT_EQ(member(record, "log"), Json::array({"round 1 dealt: seed 7, 3 players"}));
	const Json& rounds = member(record, "rounds");
	ASSERT_EQ(rounds.size(), 1u);
	const Json& round = rounds[0];
	EXPECT_EQ(json_int(member(round, "seed"), -1), 7);
	EXPECT_EQ(member(round, "hands").size(), 3u);
	EXPECT_GE(json_int(member(round, "winner"), -1), 0);
	EXPECT_EQ(member(round, "scores").size(), 3u);
	const Json& actions = member(round, "actions");
	ASSERT_FALSE(actions.empty());
	for (const Json& entry : actions) {
		for (const char* key : {"player", "action", "hand", "public", "legal", "decision", "events"}) {
			ASSERT_TRUE(entry.contains(key)) << key << " missing in " << compact(entry).substr(0, 300);
		}
		EXPECT_FALSE(member(entry, "public").contains("hand"));
		EXPECT_FALSE(member(entry, "events").empty());
	}

	const ToolRun replay = run_tool("kadi-replay-capture", {capture.string()}, scratch.path());
	EXPECT_EQ(replay.exit_code, 0) << replay.out << replay.err;
	const ToolRun analysis = run_tool("kadi-analyse", {capture.string()}, scratch.path());
	EXPECT_EQ(analysis.exit_code, 0) << analysis.out << analysis.err;
	const ToolRun alignment = run_tool("kadi-align", {capture.string()}, scratch.path());
	EXPECT_EQ(alignment.exit_code, 0) << alignment.out << alignment.err;
}

// One seed, one capture: two runs differ only in the meta block the format's writer adds.
TEST_F(CaptureProgramTest, ASeededRunGivesTheSameCaptureEveryTime) {
	std::vector<Json> files;
	for (const char* name : {"first.json", "second.json"}) {
		const fs::path capture = scratch.path() / name;
		const ToolRun run = play({"--capture", capture.string()});
		ASSERT_EQ(run.exit_code, 0) << run.err;
		Json file = load_json(capture);
		ASSERT_TRUE(file.is_object()) << name;
		file.erase("meta");
		files.push_back(std::move(file));
	}
	EXPECT_EQ(files[0], files[1]);
}

// Without a path the capture is named by its seed in the "captures" folder of the shipped data,
// and a second run with the same seed takes a counted name instead of overwriting the first.
TEST_F(CaptureProgramTest, RunsWithOneSeedEachKeepTheirOwnDefaultCapture) {
	const OwnDataFolder data;
	const fs::path first = data.captures() / "table-7.json";
	const fs::path second = data.captures() / "table-7-2.json";

	const ToolRun one = play({});
	ASSERT_EQ(one.exit_code, 0) << one.err;
	ASSERT_TRUE(fs::exists(first)) << one.err;
	const std::string first_text = file_contents(first);
	const ToolRun two = play({"--capture"});
	ASSERT_EQ(two.exit_code, 0) << two.err;
	EXPECT_NE(two.err.find("capture written to " + second.string()), std::string::npos) << two.err;
	EXPECT_EQ(file_contents(first), first_text) << "the second run overwrote the first capture";
	Json a = load_json(first);
	Json b = load_json(second);
	a.erase("meta");
	b.erase("meta");
	EXPECT_EQ(a, b);
	// Nothing half-written is left beside them.
	std::set<std::string> names;
	for (const fs::directory_entry& entry : fs::directory_iterator(data.captures())) {
		names.insert(entry.path().filename().string());
	}
	EXPECT_EQ(names, (std::set<std::string>{"table-7.json", "table-7-2.json"}));
}

// A table the person plays captures only when the "record_games" setting is on; the file is written
// when the table is left, with the person's seat as "human".
TEST_F(CaptureProgramTest, APersonsTableCapturesUnderTheRecordGamesSetting) {
	for (const bool record : {false, true}) {
		SCOPED_TRACE(record ? "record_games on" : "record_games off");
		const OwnDataFolder data;
		std::ofstream(user.path() / "settings.json") << Json{{"record_games", record}}.dump();
		const ToolRun run = run_tool(
			"kadi", {"--seed", "7", "--players", "2", "--think", "0", "--anim", "0", "--no-record", "--leave-after", "1"},
			scratch.path());
		ASSERT_EQ(run.exit_code, 0) << run.err;
		const fs::path capture = data.captures() / "table-7.json";
		ASSERT_EQ(fs::exists(capture), record) << run.err;
		if (record) {
			const Json file = load_json(capture);
			const Json& personalities = member(only_record(file), "personalities");
			ASSERT_EQ(personalities.size(), 2u);
			EXPECT_EQ(json_string(personalities[0]), "human");
			EXPECT_NE(json_string(personalities[1]), "human");
		}
	}
}

// A capture that cannot be written is reported and the round is still played to its end.
TEST_F(CaptureProgramTest, AnUnwritableCaptureIsReportedAndTheRunGoesOn) {
	const fs::path blocked = scratch.write("a-file", "x") / "round.json";
	const ToolRun run = play({"--capture", blocked.string()});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out_lines().size(), 1u) << run.out;
	EXPECT_NE(run.err.find("could not write capture " + blocked.string()), std::string::npos) << run.err;
}

// A table left in its second round: the file holds the first round whole and the second as far
// as it went, each with its own seed and hands, and the seats of the first round.
TEST(CaptureTableTest, ATableLeftInItsSecondRoundKeepsBothRounds) {
	table_test::application();
	TempFolder folder;
	const fs::path capture = folder.path() / "match.json";
	install_table_capture();
	{
		table_test::TableRig rig({"--auto", "--seed", "21", "--players", "2", "--anim", "0", "--think", "0.05",
		                          "--play-again", "0.3", "--threshold", "500", "--no-record", "--capture",
		                          capture.string()});
		rig.table->set_up();
		const auto dealt = [](const table_test::Batch& batch) {
			return !batch.events.empty() && json_string(member(batch.events[0], "type")) == "cards_dealt";
		};
		const auto second_round_under_way = [&] {
			const auto deals = std::count_if(rig.batches.begin(), rig.batches.end(), dealt);
			return deals == 2 && !dealt(rig.batches.back());
		};
		ASSERT_TRUE(rig.run_until(second_round_under_way)) << "the second round never got going";
	}
	TableScreen::set_capture_factory({});
	table_test::flush();

	const Json file = load_json(capture);
	const Json& record = only_record(file);
	EXPECT_EQ(json_int(member(record, "seed"), -1), 21);
	EXPECT_EQ(member(record, "names").size(), 2u);
	EXPECT_EQ(member(record, "log").size(), 2u);
	const Json& rounds = member(record, "rounds");
	ASSERT_EQ(rounds.size(), 2u) << compact(record).substr(0, 300);
	EXPECT_EQ(json_int(member(rounds[0], "seed"), -1), 21);
	EXPECT_NE(json_int(member(rounds[1], "seed"), -1), 21) << "the second round has a seed of its own";
	EXPECT_NE(member(rounds[0], "hands"), member(rounds[1], "hands"));
	EXPECT_GE(json_int(member(rounds[0], "winner"), -1), 0);
	EXPECT_EQ(member(rounds[0], "scores").size(), 2u);
	EXPECT_EQ(json_int(member(rounds[1], "winner"), 0), -1);
	EXPECT_EQ(member(rounds[1], "scores"), Json::array());
	EXPECT_FALSE(member(rounds[1], "actions").empty());
}

}  // namespace
}  // namespace kadi
