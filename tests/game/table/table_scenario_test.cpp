// Scenario play at the table: every shipped scenario played to its end by the built game, files that
// cannot be played, and a person's taps while a script plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGraphicsScene>

#include "dev/dev_test_support.h"
#include "game/monkey.h"
#include "game/table/table_scenario.h"
#include "game/table/table_test_support.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "platform/json.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

std::size_t count_of(const std::string& text, const std::string& piece) {
	std::size_t count = 0;
	for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) {
		++count;
	}
	return count;
}

fs::path shipped_scenarios() {
	const char* data = std::getenv("KADI_DATA_DIR");
	return data != nullptr ? fs::path(data) / "scenarios" : fs::path();
}

class ScenarioProgramTest : public testing::Test {
protected:
	ToolRun play(const std::string& scenario, const std::vector<std::string>& more) {
		std::vector<std::string> args{"--auto", "--anim", "0", "--no-record", "--scenario", scenario};
		args.insert(args.end(), more.begin(), more.end());
		return run_tool("kadi", args, scratch.path());
	}

	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
	ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
};

// Every entry of every shipped script is played or tried, at once and at a pace, and the
// unattended run then ends by itself with 0, having expected no refusal the engine did not give.
TEST_F(ScenarioProgramTest, EveryShippedScenarioPlaysToItsEnd) {
	std::vector<fs::path> files;
	for (const fs::directory_entry& entry : fs::directory_iterator(shipped_scenarios())) {
		if (entry.path().extension() == ".json") {
			files.push_back(entry.path());
		}
	}
	ASSERT_FALSE(files.empty());
	for (const fs::path& file : files) {
		const std::size_t entries = member(parse_json(file_contents(file)).value_or(Json()), "actions").size();
		for (const char* step : {"0", "0.05"}) {
			SCOPED_TRACE(file.filename().string() + " at step " + step);
			const ToolRun run = play(file.string(), {"--scenario-step", step});
			EXPECT_EQ(run.exit_code, 0) << run.err;
			EXPECT_EQ(count_of(run.err, "[scenario] player "), entries) << run.err;
			EXPECT_EQ(count_of(run.err, "expected a refusal"), 0u) << run.err;
			EXPECT_EQ(count_of(run.err, "[table] rejected"), 0u) << run.err;
		}
	}
}

// A scenario table never captures, even when asked to.
TEST_F(ScenarioProgramTest, AScenarioWithACaptureCapturesNothing) {
	const fs::path capture = scratch.path() / "never.json";
	const ToolRun run =
		play((shipped_scenarios() / "suit_demand.json").string(), {"--scenario-step", "0", "--capture", capture.string()});
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_FALSE(fs::exists(capture));
	EXPECT_EQ(count_of(run.err, "[capture]"), 0u) << run.err;
}

// A file that cannot be played says why, naming it, and the unattended run ends non-zero.
TEST_F(ScenarioProgramTest, AScenarioThatCannotBePlayedSaysWhyAndTheRunFails) {
	struct Row {
		const char* name;
		const char* text;  // nullptr: no file at all
		const char* says;
	};
	const Row rows[] = {
		{"missing.json", nullptr, "scenario: no scenario at "},
		{"list.json", "[1, 2]", "not a JSON object"},
		{"broken.json", "{\"hands\": [", "scenario: invalid JSON at "},
		{"one_hand.json", R"({"hands": [["7H"]], "top": "5H"})", "needs at least two hands"},
		{"bad_card.json", R"({"hands": [["7H"], ["ZZ"]], "top": "5H"})", "scenario: "},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		const fs::path file = row.text != nullptr ? scratch.write(row.name, row.text) : scratch.path() / row.name;
		const ToolRun run = play(file.string(), {"--scenario-step", "0"});
		EXPECT_EQ(run.exit_code, 1) << run.err;
		EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
		EXPECT_NE(run.err.find(row.name), std::string::npos) << "the path is not named: " << run.err;
		EXPECT_EQ(run.out, "");
	}
}

// ---- A scenario table in a scene, on the manual clock ---------------------------------------

CardView* draw_card(const QGraphicsScene& scene) {
	for (QGraphicsItem* item : scene.items()) {
		auto* card = qgraphicsitem_cast<CardView*>(item);
		if (card != nullptr && card->isVisible() && card->objectName() == QLatin1String(views_keys::DRAW_CARD.data())) {
			return card;
		}
	}
	return nullptr;
}

// Seat 0 (the person) to move with a draw on offer; the script draws for it once.
constexpr const char* PERSON_DRAWS = R"({
	"hands": [["9C", "KD"], ["4H", "8S"]],
	"top": "5S",
	"actions": [%s]
})";

struct ScenarioRig {
	explicit ScenarioRig(const std::string& actions, const std::string& step) {
		std::string text = PERSON_DRAWS;
		text.replace(text.find("%s"), 2, actions);
		file = folder.write("staged.json", text);
		rig = std::make_unique<table_test::TableRig>(
			std::vector<std::string>{"--scenario", file.string(), "--scenario-step", step, "--anim", "0", "--think", "0"});
		rig->table->set_up();
	}
	// The batches after the staged position's own.
	std::size_t moves() const { return rig->batches.empty() ? 0 : rig->batches.size() - 1; }

	TempFolder folder;
	fs::path file;
	std::unique_ptr<table_test::TableRig> rig;
};

// While the script holds the table, the person's tap on the draw stack is refused and reaches no
// engine; the script's own draw is played after its pause, and only then may the person act.
TEST(ScenarioTableTest, APersonsTapWhileTheScriptPlaysIsRefused) {
	table_test::application();
	ScenarioRig staged(R"({"player": 0, "action": {"type": "draw"}})", "2");
	table_test::TableRig& rig = *staged.rig;
	ASSERT_EQ(rig.batches.size(), 1u) << "the staged position was not put on the table at once";
	EXPECT_EQ(json_string(member(rig.batches[0].events[0], "type")), "cards_dealt");

	const CardView* deck = draw_card(rig.scene);
	ASSERT_NE(deck, nullptr);
	const QPointF stack = deck->mapToScene(deck->rect().center());
	for (const std::int64_t at_ms : {500, 2500}) {  // in the first pause and in the step's pause
		SCOPED_TRACE(at_ms);
		table_test::advance(rig, at_ms - rig.clock.now_ms());
		testing::internal::CaptureStderr();
		rig.click(stack);
		table_test::advance(rig, TableScreen::FRAME_MS);
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(said.find("refused while the table is busy"), std::string::npos) << said;
		EXPECT_EQ(staged.moves(), 0u);
	}
	testing::internal::CaptureStderr();
	ASSERT_TRUE(rig.run_until([&] { return staged.moves() == 1; }, 10'000));
	table_test::advance(rig, 500);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find(R"([scenario] player 0 {"type":"draw"})"), std::string::npos) << said;
	EXPECT_EQ(json_int32(member(rig.batches[1].events[0], "player"), -1), 0);
	// The script does not start the driver: the bot to move waits for the person's next action.
	EXPECT_EQ(staged.moves(), 1u);
	EXPECT_FALSE(rig.table->_submitting);
	EXPECT_TRUE(rig.end_codes.empty());
}

// An entry expected to be refused that the engine takes is named as such, and the table is left
// as it was; one the engine refuses is logged with the engine's reason. The script goes on.
TEST(ScenarioTableTest, AnExpectedRefusalIsOnlyTriedOnTheEngine) {
	table_test::application();
	testing::internal::CaptureStderr();
	ScenarioRig staged(R"({"player": 0, "action": {"type": "draw"}, "expect": {"ok": false}},
	                      {"player": 1, "action": {"type": "draw"}, "expect": {"ok": false}},
	                      {"player": 0, "action": {"type": "draw"}})",
	                   "0");
	table_test::TableRig& rig = *staged.rig;
	ASSERT_TRUE(rig.run_until([&] { return !rig.table->_submitting; }, 10'000));
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find(R"(scenario: expected a refusal, engine accepted {"type":"draw"})"), std::string::npos) << said;
	EXPECT_NE(said.find(R"([scenario] player 1 {"type":"draw"} -> rejected: )"), std::string::npos) << said;
	// Only the last entry reached the table: one draw of seat 0, from the staged position.
	ASSERT_EQ(staged.moves(), 1u);
	EXPECT_EQ(json_int32(member(rig.batches[1].events[0], "player"), -1), 0);
	EXPECT_EQ(rig.table->_state->hand_of(0).size(), 3u);
}

// Seeded random input all through a shipped script: whatever the person taps, drags or cancels,
// the table sees exactly the batches the script alone gives it until the script has played.
TEST(ScenarioTableTest, RandomInputDuringAScriptChangesNothingTheScriptDoesNot) {
	table_test::application();
	const std::vector<std::string> args{"--scenario", (shipped_scenarios() / "suit_demand.json").string(),
	                                    "--scenario-step", "2", "--anim", "1", "--think", "0"};
	// Plays the script, with input from the monkey of that seed (none for seed 0); the batches seen
	// by the script's end.
	const auto play = [&args](std::int64_t seed) {
		table_test::TableRig rig(args);
		std::optional<Json> seen;
		QObject::connect(rig.table->scenario(), &TableScenario::script_finished, rig.table, [&] {
			seen = Json::array();
			for (const table_test::Batch& batch : rig.batches) {
				seen->push_back(batch.events);
			}
		});
		rig.table->set_up();
		kadi_test::Monkey monkey(rig.scene, seed, [&rig](std::int64_t ms) { table_test::advance(rig, ms); });
		for (int step = 0; !seen && step < 5000; ++step) {
			if (seed == 0) {
				table_test::advance(rig, TableScreen::FRAME_MS);
			} else {
				monkey.act();
			}
		}
		EXPECT_TRUE(seen.has_value()) << "the script never ended\n" << monkey.trail();
		if (seed != 0) {
			EXPECT_GT(monkey.events_sent(), 40) << "the script ended before the monkey got going";
		}
		return seen.value_or(Json());
	};
	const Json untouched = play(0);
	ASSERT_EQ(untouched.size(), 4u) << "the staged position and the three entries the engine takes";
	for (const std::int64_t seed : {1, 2, 3}) {
		EXPECT_EQ(play(seed), untouched) << "seed " << seed;
	}
}

}  // namespace
}  // namespace kadi
