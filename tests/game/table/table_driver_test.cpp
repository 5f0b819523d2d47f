// The turn driver and the apply road on the manual clock: think times, one frame without them,
// the catch window, the person's seat stopping the driver, refused actions changing nothing, the
// forced draw and skip, the settings pause, the deal starting the driver, and leave-after.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"
#include "game/table/table_keys.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "players/bot.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using table_test::TableRig;
using Hands = std::vector<std::vector<std::string>>;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

TableScreen::Players person_and_bots(int seats) {
	TableScreen::Players players;
	players.push_back(std::make_shared<Human>("Person"));
	for (int seat = 1; seat < seats; ++seat) {
		players.push_back(std::make_shared<Bot>("Bot " + std::to_string(seat), Personality::CALM));
	}
	return players;
}

// Sets the table up (which deals), then puts the staged position on it in place of the deal, with
// the person in seat 0 and calm bots elsewhere. The clock stands at 0 throughout.
void stage(TableRig& rig, GameState state) {
	rig.table->set_up();
	const int seats = state.player_count();
	rig.table->stage_position(std::move(state), person_and_bots(seats));
	rig.batches.clear();
}

// Seat 0: the person, with cards that fit the top; seats 1 and 2 hold nothing that fits "5H", so
// each bot can only draw (the staged position draws "TD", then "TC", neither fitting "5H").
GameState bots_then_person() {
	GameState s = TableFixture::build({{"4H", "4D", "5S", "5C", "6H"}, {"9C", "9D"}, {"9S", "KD"}}, "5H");
	s.current = 1;
	return s;
}

std::string first_type(const Json& events) {
	return events.empty() ? std::string() : json_string(member(events[0], Events::KEY_TYPE));
}

struct PaceRow {
	const char* name;
	std::vector<std::string> args;
	std::int64_t gap_ms;  // from the driver's start to a bot's move, and between bot moves
};

void PrintTo(const PaceRow& row, std::ostream* out) { *out << row.name; }

class DriverPaceTest : public testing::TestWithParam<PaceRow> {};

TEST_P(DriverPaceTest, EachBotMoveWaitsTheThinkTimeAndThePersonStopsTheDriver) {
	const PaceRow& row = GetParam();
	TableRig rig(row.args);
	stage(rig, bots_then_person());
	rig.table->_drive();
	ASSERT_TRUE(rig.table->_busy);

	rig.clock.advance(row.gap_ms - 1);
	EXPECT_TRUE(rig.batches.empty()) << "a bot moved before its think time was up";
	rig.clock.advance(1);
	ASSERT_EQ(rig.batches.size(), 1u);
	EXPECT_EQ(json_int32(member(rig.batches[0].events[0], event_keys::PLAYER), -1), 1);

	ASSERT_TRUE(rig.run_until([&] { return !rig.table->_busy; }, 60'000));
	for (std::size_t i = 1; i < rig.batches.size(); ++i) {
		EXPECT_EQ(rig.batches[i].at_ms - rig.batches[i - 1].at_ms, row.gap_ms) << "batch " << i;
	}
	// The person (seat 0) holds cards that fit: the driver stopped there and nothing moves on.
	EXPECT_EQ(rig.table->_actor(), 0);
	const std::size_t seen = rig.batches.size();
	rig.clock.advance(30'000);
	EXPECT_EQ(rig.batches.size(), seen);
	EXPECT_FALSE(rig.table->_busy);
}

// The pace is the driver's alone: the batches play without motion (the table's director waits for
// real animations, which the manual clock does not run).
const PaceRow PACE_ROWS[] = {
	{"think_two_seconds", {"--think", "2", "--anim", "0"}, 2000},
	{"settings_default_think", {"--anim", "0"}, 2000},
	{"think_zero_waits_one_frame", {"--think", "0", "--anim", "0"}, FRAME},
	{"auto_without_think_waits_one_frame", {"--auto", "--anim", "0"}, FRAME},
	{"auto_with_think_takes_it", {"--auto", "--think", "1", "--anim", "0"}, 1000},
};
INSTANTIATE_TEST_SUITE_P(Table, DriverPaceTest, testing::ValuesIn(PACE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverTest, TheCatchWindowAsksTheFirstCandidate) {
	// Seat 2 goes out without calling: seats 0 then 1 may catch.
	GameState before = TableFixture::build({{"4H", "4D"}, {"7S", "8D"}, {"7H"}}, "5H");
	before.current = 2;
	KadiEngine::Result out = KadiEngine::apply_action(before, 2, TableFixture::play({"7H"}));
	ASSERT_TRUE(out.ok) << out.error;
	ASSERT_EQ(out.state.phase, Phase::CATCH_WINDOW);

	TableRig rig({"--think", "2"});
	stage(rig, out.state);
	EXPECT_EQ(rig.table->_actor(), 0);
	rig.table->_drive();
	EXPECT_FALSE(rig.table->_busy) << "the person is the first catcher: the driver stops at once";
	rig.clock.advance(10'000);
	EXPECT_TRUE(rig.batches.empty());

	rig.table->_submit(Json::parse(R"({"type": "pass"})"));
	ASSERT_EQ(rig.batches.size(), 1u);
	const std::int64_t passed_at = rig.batches[0].at_ms;
	EXPECT_EQ(rig.table->_actor(), 1);
	ASSERT_TRUE(rig.run_until([&] { return rig.batches.size() >= 2; }, 10'000));
	EXPECT_EQ(rig.batches[1].at_ms - passed_at, 2000);
	const Json& answer = rig.batches[1].events[0];
	const std::string type = json_string(member(answer, Events::KEY_TYPE));
	if (type == Events::KADI_CAUGHT) {
		EXPECT_EQ(json_int32(member(answer, event_keys::CATCHER), -1), 1);
	} else {
		EXPECT_EQ(type, Events::KADI_CATCH_MISSED);
		EXPECT_EQ(rig.rounds_ended, 1);
	}
}

TEST(DriverTest, ARefusedPersonActionChangesNothing) {
	GameState s = bots_then_person();
	s.current = 0;
	TableRig rig({"--think", "2"});
	stage(rig, s);
	const Json state_before = rig.table->_state->to_dict();
	const Json view_before = rig.table->_view;
	const Json legal_before = rig.table->_legal;

	testing::internal::CaptureStderr();
	rig.table->_submit(Json::parse(R"({"type": "play", "cards": ["KS"]})"));
	rig.table->_submit(Json::parse(R"({"type": "pass"})"));
	rig.table->_submit(Json(7));
	const std::string err = testing::internal::GetCapturedStderr();

	EXPECT_NE(err.find("[table] rejected: illegal move ({\"type\":\"play\",\"cards\":[\"KS\"]})\n"), std::string::npos)
		<< err;
	EXPECT_NE(err.find("({\"type\":\"pass\"})\n"), std::string::npos) << err;
	EXPECT_NE(err.find("(7)\n"), std::string::npos) << err;
	EXPECT_TRUE(rig.batches.empty());
	EXPECT_EQ(rig.table->_state->to_dict(), state_before);
	EXPECT_EQ(rig.table->_view, view_before);
	EXPECT_EQ(rig.table->_legal, legal_before);
	EXPECT_FALSE(rig.table->_submitting);
	EXPECT_EQ(rig.table->_actor(), 0);
}

// One batch at a time: a tap while the person's own play is still showing, or while a bot's batch
// plays, is refused before it reaches the engine, and the running submit keeps its flag; a tap
// while a bot only thinks still goes to the engine.
TEST(DriverTest, ASubmitWhileABatchPlaysIsRefusedAndChangesNothing) {
	GameState s = bots_then_person();
	s.current = 0;
	TableRig rig({"--think", "0.5", "--anim", "1"});
	stage(rig, s);
	const std::string refused_draw = "[table] refused while the table is busy: {\"type\":\"draw\"}\n";

	rig.table->_submit(Json::parse(R"({"type": "play", "cards": ["5S"]})"));
	ASSERT_EQ(rig.batches.size(), 1u);
	ASSERT_TRUE(rig.table->_submitting) << "the play's batch ended at once; nothing to tap into";
	const Json state_during = rig.table->_state->to_dict();
	testing::internal::CaptureStderr();
	rig.table->_submit(Json::parse(R"({"type": "draw"})"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), refused_draw);
	EXPECT_EQ(rig.batches.size(), 1u);
	EXPECT_EQ(rig.table->_state->to_dict(), state_during);
	EXPECT_TRUE(rig.table->_submitting);

	// The bot's turn: while its batch plays, the person's tap is refused the same way.
	// The animations run on the stepped animation clock, a frame at a time.
	const auto play_until = [&rig](auto done) {
		for (int frame = 0; frame < 2000 && !done(); ++frame) {
			table_test::advance(rig, FRAME);
		}
		return done();
	};
	// While the bot only thinks, a tap still reaches the engine (a catch may come from any seat).
	ASSERT_TRUE(play_until([&] { return !rig.table->_submitting; }));
	ASSERT_EQ(rig.batches.size(), 1u);
	testing::internal::CaptureStderr();
	rig.table->_submit(Json::parse(R"({"type": "draw"})"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "[table] rejected: not the turn of this player ({\"type\":\"draw\"})\n");
	ASSERT_TRUE(play_until([&] { return rig.batches.size() >= 2u && rig.table->_applying; }));
	const std::size_t batches_then = rig.batches.size();
	testing::internal::CaptureStderr();
	rig.table->_submit(Json::parse(R"({"type": "draw"})"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), refused_draw);
	EXPECT_EQ(rig.batches.size(), batches_then);
	ASSERT_TRUE(play_until([&] { return rig.table->_actor() == 0 && !rig.table->_busy; }));
	EXPECT_FALSE(rig.table->_submitting);
	// Only the bots moved after the person's play: the refused draws never reached the engine.
	for (std::size_t i = 1; i < rig.batches.size(); ++i) {
		EXPECT_NE(json_int32(member(rig.batches[i].events[0], event_keys::PLAYER), -1), 0) << "batch " << i;
	}
}

TEST(DriverTest, APersonMovingOutOfTurnIsRefusedAndTheBotsGoOn) {
	TableRig rig({"--think", "2"});
	stage(rig, bots_then_person());
	const Json state_before = rig.table->_state->to_dict();
	testing::internal::CaptureStderr();
	rig.table->_submit(Json::parse(R"({"type": "draw"})"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "[table] rejected: not the turn of this player ({\"type\":\"draw\"})\n");
	EXPECT_EQ(rig.table->_state->to_dict(), state_before);
	EXPECT_TRUE(rig.batches.empty());
	// The submit road resumes the driver, which lets seat 1 move after its think time.
	rig.clock.advance(2000);
	ASSERT_EQ(rig.batches.size(), 1u);
	EXPECT_EQ(json_int32(member(rig.batches[0].events[0], event_keys::PLAYER), -1), 1);
}

// An action applied for the thinking seat while its bot thinks (a peer's, a stand-in's) moves the
// turn on: the driver looks for the actor again when it wakes instead of asking the old one.
TEST(DriverTest, AnActionAppliedDuringTheThinkMovesTheDriverOn) {
	TableRig rig({"--think", "2", "--anim", "0"});
	stage(rig, bots_then_person());
	rig.table->_drive();
	rig.clock.advance(500);
	ASSERT_TRUE(rig.batches.empty());
	rig.table->_submit_for(1, Json::parse(R"({"type": "draw"})"));
	ASSERT_EQ(rig.batches.size(), 1u);
	ASSERT_TRUE(rig.run_until([&] { return rig.table->_actor() == 0 && !rig.table->_busy; }, 10'000))
		<< "the driver stopped at seat " << rig.table->_actor() << " after " << rig.batches.size() << " batches";
	ASSERT_EQ(rig.batches.size(), 2u);
	EXPECT_EQ(json_int32(member(rig.batches[1].events[0], event_keys::PLAYER), -1), 2);
}

TEST(DriverTest, TheApplyRoadWithNoStateIsLoggedAndRefused) {
	TableRig rig({});
	testing::internal::CaptureStderr();
	rig.table->_apply(0, Json::parse(R"({"type": "draw"})"));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "[table] the engine was reached with no state (mode 0)\n");
	EXPECT_TRUE(rig.batches.empty());
}

struct ForcedRow {
	const char* name;
	std::vector<std::string> args;
	int jump_pending;
	std::string expected_type;  // "" for no forced move
	std::int64_t after_ms;
};

void PrintTo(const ForcedRow& row, std::ostream* out) { *out << row.name; }

class ForcedMoveTest : public testing::TestWithParam<ForcedRow> {};

TEST_P(ForcedMoveTest, ThePersonsOnlyMoveIsMadeForThemInTime) {
	const ForcedRow& row = GetParam();
	// Nothing of the person's fits "5H": a draw (or, with a Jack pending, accepting the skip) is all
	// they may do besides calling Kadi.
	GameState s = TableFixture::build({{"9C", "9D"}, {"4H", "4D"}, {"4S", "4C"}}, "5H");
	s.jump_pending = row.jump_pending;
	TableRig rig(row.args);
	stage(rig, s);
	rig.clock.advance(row.after_ms - 1);
	EXPECT_TRUE(rig.batches.empty());
	rig.clock.advance(3 * FRAME + 1);
	if (row.expected_type.empty()) {
		rig.clock.advance(10'000);
		EXPECT_TRUE(rig.batches.empty());
		return;
	}
	ASSERT_FALSE(rig.batches.empty());
	EXPECT_EQ(first_type(rig.batches[0].events), row.expected_type);
	EXPECT_EQ(json_int32(member(rig.batches[0].events[0], event_keys::PLAYER), -1), 0);
}

const ForcedRow FORCED_ROWS[] = {
	{"draw_after_two_point_four_seconds", {"--think", "2"}, 0, std::string(Events::CARDS_DRAWN), 2400},
	{"skip_after_two_seconds", {"--think", "2"}, 1, std::string(Events::PLAYER_SKIPPED), 2000},
	{"never_under_auto", {"--auto"}, 0, "", 2400},
};
INSTANTIATE_TEST_SUITE_P(Table, ForcedMoveTest, testing::ValuesIn(FORCED_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DriverTest, WhileTheSettingsAreOpenNoBotMoves) {
	TableRig rig({"--think", "2"});
	stage(rig, bots_then_person());
	rig.table->_settings_open = true;
	rig.table->_drive();
	rig.clock.advance(10'000);
	EXPECT_TRUE(rig.batches.empty());
	rig.table->_settings_open = false;
	const std::int64_t closed_at = rig.clock.now_ms();
	ASSERT_TRUE(rig.run_until([&] { return !rig.batches.empty(); }, 5'000));
	// The pause is looked at once a frame; the think time follows it.
	EXPECT_GE(rig.batches[0].at_ms - closed_at, 2000);
	EXPECT_LE(rig.batches[0].at_ms - closed_at, 2000 + FRAME);
}

TEST(DriverTest, TheDealSeatsTheTableAndStartsTheDriver) {
	// Two seats and seed 5: the first player is seat 5 mod 2 = 1, a bot.
	TableRig rig({"--seed", "5", "--players", "2", "--think", "1", "--anim", "0"});
	rig.table->set_up();
	ASSERT_EQ(rig.batches.size(), 1u);
	EXPECT_EQ(first_type(rig.batches[0].events), Events::CARDS_DEALT);
	ASSERT_EQ(rig.table->_players.size(), 2u);
	EXPECT_TRUE(rig.table->_players[0]->is_interactive());
	EXPECT_EQ(rig.table->_players[0]->name, Strings::text(string_keys::PLAYER_YOU));
	EXPECT_FALSE(rig.table->_players[1]->is_interactive());
	EXPECT_EQ(rig.table->_players[1]->name, Strings::text(Bot::cast_for(5)[0].key));
	EXPECT_EQ(rig.table->_view["hand"].size(), 7u);

	// The deal plays after one frame, then the bot thinks its second.
	rig.clock.advance(FRAME + 1000 - 1);
	EXPECT_EQ(rig.batches.size(), 1u);
	rig.clock.advance(1);
	ASSERT_EQ(rig.batches.size(), 2u);
	EXPECT_EQ(json_int32(member(rig.batches[1].events[0], event_keys::PLAYER), -1), 1);
}

TEST(DriverTest, SwitchesWriteTheSettingsInMemoryOnly) {
	TableRig rig({"--auto", "--bots", "1", "--knockout", "--threshold", "50", "--think", "0.5", "--anim", "0"});
	rig.table->set_up();
	EXPECT_EQ(SettingsStore::players(), 2);
	EXPECT_TRUE(SettingsStore::rules().knockout);
	EXPECT_EQ(SettingsStore::rules().match_score_threshold, 50);
	EXPECT_EQ(SettingsStore::think_seconds(), 0.5);
	EXPECT_EQ(SettingsStore::anim_speed(), 0.0);
	EXPECT_EQ(rig.table->think_seconds, 0.5);
	EXPECT_EQ(rig.table->_director->speed_scale, 0.0);
	EXPECT_FALSE(rig.table->_director->blocking_callouts);
	EXPECT_TRUE(rig.table->_rules.knockout);
	ASSERT_EQ(rig.table->_players.size(), 2u);
	EXPECT_FALSE(rig.table->_players[0]->is_interactive());
	EXPECT_TRUE(std::filesystem::is_empty(rig.user_folder.path())) << "the table wrote into the per-user folder";
}

TEST(DriverTest, LeaveAfterCountsFromTheFirstViewAndEndsTheProgramASecondLater) {
	TableRig rig({"--leave-after", "0.5", "--seed", "3", "--think", "2"});
	testing::internal::CaptureStderr();
	rig.table->set_up();
	ASSERT_TRUE(rig.run_until([&] { return rig.leave_requests > 0; }, 5'000));
	const std::int64_t left_at = rig.clock.now_ms();
	EXPECT_GE(left_at, 500);
	EXPECT_LE(left_at, 500 + 2 * FRAME);
	EXPECT_TRUE(rig.end_codes.empty());
	rig.clock.advance(1000);
	EXPECT_EQ(rig.end_codes, std::vector<int>{0});
	EXPECT_EQ(rig.leave_requests, 1);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("[net] leaving the table (--leave-after)\n"), std::string::npos) << err;
}

TEST(DriverTest, AScreenFreedWhileItsDriverWaitsUnwindsQuietly) {
	TableRig rig({"--think", "2"});
	stage(rig, bots_then_person());
	rig.table->_drive();
	ASSERT_EQ(rig.table->waits().pending(), 2u);  // the driver's think and the deal playback's frame
	delete rig.table;
	rig.table = nullptr;
	rig.clock.advance(10'000);
	EXPECT_TRUE(rig.batches.empty());
	EXPECT_EQ(rig.clock.pending_timers(), 0u);
}

}  // namespace
}  // namespace kadi
