// "--auto": a table of bots plays exactly the round the match runner plays for the same seed and
// seats, and the built game plays one round offscreen, prints its summary and ends with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dev/dev_test_support.h"
#include "engine/game_state.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "players/bot.h"
#include "players/match_runner.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using table_test::TableRig;

// The seats of a table of bots: the four personas shuffled by the seed, the first count of them.
MatchRunner::Players auto_seats(std::int64_t seed, int count) {
	MatchRunner::Players players;
	const std::vector<CastRow> roster = Bot::full_roster_for(seed);
	for (int seat = 0; seat < count; ++seat) {
		const CastRow& row = roster[static_cast<std::size_t>(seat)];
		players.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
	}
	return players;
}

struct AutoRow {
	std::int64_t seed;
	int players;
};

void PrintTo(const AutoRow& row, std::ostream* out) { *out << "seed " << row.seed << ", " << row.players << " seats"; }

class AutoRoundTest : public testing::TestWithParam<AutoRow> {};

TEST_P(AutoRoundTest, EqualsTheMatchRunnersRound) {
	const AutoRow& row = GetParam();
	TableRig rig({"--auto", "--seed", std::to_string(row.seed), "--players", std::to_string(row.players), "--anim", "0"});
	rig.table->set_up();
	ASSERT_TRUE(rig.run_until([&] { return rig.rounds_ended > 0; })) << "the round did not end";
	ASSERT_EQ(rig.table->_players.size(), static_cast<std::size_t>(row.players));

	const MatchRunner::Outcome expected =
		MatchRunner::play_round(auto_seats(row.seed, row.players), row.seed, SettingsStore::rules());
	ASSERT_TRUE(expected.completed) << expected.error;
	const Json events = rig.all_events();
	ASSERT_EQ(events.size(), expected.events.size());
	for (std::size_t i = 0; i < events.size(); ++i) {
		ASSERT_EQ(events[i], expected.events[i]) << "event " << i << " of seed " << row.seed;
	}
	EXPECT_EQ(rig.table->_state->to_dict(), expected.state.to_dict());
	for (int seat = 0; seat < row.players; ++seat) {
		EXPECT_EQ(rig.table->_players[static_cast<std::size_t>(seat)]->name,
		          auto_seats(row.seed, row.players)[static_cast<std::size_t>(seat)]->name);
	}
	// Each bot move waited one frame: never two batches in one frame.
	for (std::size_t i = 2; i < rig.batches.size(); ++i) {
		EXPECT_EQ(rig.batches[i].at_ms - rig.batches[i - 1].at_ms, TableScreen::FRAME_MS);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, AutoRoundTest,
                         testing::Values(AutoRow{1, 4}, AutoRow{7, 4}, AutoRow{2024, 3}, AutoRow{99, 2}));

// Nobody at the device plays under "--auto": taps on the shown hand, and on the draw stack, while
// the bot of that seat thinks (or anyone else does) play nothing, and the round goes on exactly as
// the match runner plays it.
class AutoTapTest : public testing::TestWithParam<AutoRow> {};

TEST_P(AutoTapTest, TapsOnTheTableChangeNothing) {
	const AutoRow& row = GetParam();
	TableRig rig({"--auto", "--seed", std::to_string(row.seed), "--players", std::to_string(row.players), "--think",
	              "0.5", "--anim", "0"});
	rig.table->set_up();
	std::size_t next = 0;
	int frames = 0;
	const bool ended = rig.run_until([&] {
		if (++frames % 3 == 0) {
			const std::vector<CardView*> cards = rig.hand_cards();
			if (!cards.empty()) {
				CardView* card = cards[next++ % cards.size()];
				rig.click(card->mapToScene(card->rect().center()));
			}
		}
		return rig.rounds_ended > 0;
	});
	ASSERT_TRUE(ended) << "the table stalled after " << rig.batches.size() << " batches";
	const MatchRunner::Outcome expected =
		MatchRunner::play_round(auto_seats(row.seed, row.players), row.seed, SettingsStore::rules());
	ASSERT_TRUE(expected.completed) << expected.error;
	EXPECT_EQ(rig.all_events(), expected.events);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoTapTest, testing::Values(AutoRow{12, 2}, AutoRow{7, 4}));

TEST(KadiProgramTest, AnAutoRunPlaysOneRoundOffscreenAndSaysWhoWon) {
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir("KADI_USER_DIR", user.path().string());
	ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
	const ToolRun run = run_tool("kadi", {"--auto", "--seed", "11", "--anim", "0"}, scratch.path());
	ASSERT_EQ(run.exit_code, 0) << run.err;
	const std::vector<std::string> lines = run.out_lines();
	ASSERT_EQ(lines.size(), 1u) << run.out;

	// The same round through the match runner: its winner and totals, seat by seat.
	const int seats = SettingsStore::MAX_PLAYERS;
	const MatchRunner::Players players = auto_seats(11, seats);
	const MatchRunner::Outcome expected = MatchRunner::play_round(players, 11, HouseRules{});
	ASSERT_TRUE(expected.completed) << expected.error;
	std::string scores;
	for (int seat = 0; seat < seats; ++seat) {
		scores += (seat > 0 ? ", " : "") + players[static_cast<std::size_t>(seat)]->name + " " +
		          std::to_string(expected.state.scores[static_cast<std::size_t>(seat)]);
	}
	const std::string winner = players[static_cast<std::size_t>(expected.state.winner)]->name;
	EXPECT_EQ(lines[0], "round over: " + winner + " won; scores: " + scores);
	// An automatic run is booked like any other (only "--no-record" writes nothing): the round in the
	// records, its report waiting in the queue.
	const Json records = parse_json(file_contents(user.path() / "records.json")).value_or(Json());
	ASSERT_EQ(records.size(), static_cast<std::size_t>(seats)) << records.dump();
	for (int seat = 0; seat < seats; ++seat) {
		const Json record = member(records, players[static_cast<std::size_t>(seat)]->name);
		EXPECT_EQ(json_int(member(record, "rounds"), -1), 1);
		EXPECT_EQ(json_int(member(record, "wins"), -1), seat == expected.state.winner ? 1 : 0);
	}
	const Json queued =
		member(parse_json(file_contents(user.path() / "backend_pending.json")).value_or(Json()), "events");
	ASSERT_EQ(queued.size(), 1u);
	EXPECT_EQ(json_int(member(queued[0], "winner"), -1), expected.state.winner);
}

TEST(KadiProgramTest, LeaveAfterEndsAPersonsTableOnItsOwn) {
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir("KADI_USER_DIR", user.path().string());
	ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
	const ToolRun run = run_tool("kadi", {"--leave-after", "0.2", "--seed", "4"}, scratch.path());
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out, "");
	EXPECT_NE(run.err.find("[net] leaving the table (--leave-after)\n"), std::string::npos) << run.err;
}

TEST(KadiProgramTest, WithoutADisplayOnlyAnAutoRunStarts) {
	TempFolder user;
	TempFolder scratch;
	ScopedEnv user_dir("KADI_USER_DIR", user.path().string());
	const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
	std::vector<std::unique_ptr<ScopedEnv>> cleared;
	for (const char* name : names) {
		cleared.push_back(std::make_unique<ScopedEnv>(name, ""));
	}
	const ToolRun refused = run_tool("kadi", {"--seed", "4"}, scratch.path());
	EXPECT_EQ(refused.exit_code, 1);
	EXPECT_NE(refused.err.find("kadi: no display"), std::string::npos) << refused.err;

	const ToolRun played = run_tool("kadi", {"--", "--auto", "--seed", "5", "--players", "2", "--anim", "0"}, scratch.path());
	EXPECT_EQ(played.exit_code, 0) << played.err;
	EXPECT_EQ(played.out_lines().size(), 1u) << played.out;
}

}  // namespace
}  // namespace kadi
