// Whether records still replay: the analysis' check (winners compared, every round dealt to every
// seat) and the alignment's (moves only, knocked-out seats and totals carried between rounds).
#include <gtest/gtest.h>

#include "ai/capture_test_support.h"
#include "ai/capture_verify.h"

namespace kadi_test {
namespace {

using kadi::replays_every_move;
using kadi::replays_with_winners;

class RecordChecks : public testing::Test {
protected:
	static void SetUpTestSuite() {
		round_record() = bot_record(12, 3, false);
		match_record() = bot_record(5, 2, true);
	}
	static Json& round_record() {
		static Json record;
		return record;
	}
	static Json& match_record() {
		static Json record;
		return record;
	}
};

TEST_F(RecordChecks, RecordsAsWrittenPassBoth) {
	for (const Json* record : {&round_record(), &match_record()}) {
		EXPECT_TRUE(replays_with_winners(*record)) << record->at("mode");
		EXPECT_TRUE(replays_every_move(*record)) << record->at("mode");
	}
}

// A seat that is not to act: the engine refuses the very first entry.
TEST_F(RecordChecks, AMoveByTheWrongSeatFailsBoth) {
	for (Json record : {round_record(), match_record()}) {
		Json& first = record["rounds"][0]["actions"][0];
		first["player"] = (first.at("player").get<int>() + 1) % record.at("players").get<int>();
		EXPECT_FALSE(replays_with_winners(record)) << record.at("mode");
		EXPECT_FALSE(replays_every_move(record)) << record.at("mode");
	}
}

TEST_F(RecordChecks, AChangedWinnerFailsOnlyTheWinnerCheck) {
	Json record = round_record();
	Json& round = record["rounds"][0];
	round["winner"] = (round.at("winner").get<int>() + 1) % 3;
	EXPECT_FALSE(replays_with_winners(record));
	EXPECT_TRUE(replays_every_move(record));
}

TEST_F(RecordChecks, MissingKeysFailTheChecksThatReadThem) {
	struct Row {
		const char* key;
		bool winners;
		bool moves;
	};
	// A round record: the alignment reads no record seed (each round has its own).
	const Row rows[] = {
		{"players", false, false}, {"seed", false, true}, {"rules", false, false},
		{"mode", false, false},    {"rounds", false, false},
	};
	for (const Row& row : rows) {
		Json record = round_record();
		record.erase(row.key);
		EXPECT_EQ(replays_with_winners(record), row.winners) << row.key;
		EXPECT_EQ(replays_every_move(record), row.moves) << row.key;
	}
	Json match = match_record();
	match.erase("seed");
	EXPECT_FALSE(replays_every_move(match));
	Json no_round_seed = round_record();
	no_round_seed["rounds"][0].erase("seed");
	EXPECT_FALSE(replays_every_move(no_round_seed));
}

TEST_F(RecordChecks, SeatCountsTheEngineCannotSeatFail) {
	for (const Json& players : {Json(1), Json(0), Json(99), Json("three"), Json(-2), Json(1e300)}) {
		Json record = round_record();
		record["players"] = players;
		EXPECT_FALSE(replays_with_winners(record)) << players;
		EXPECT_FALSE(replays_every_move(record)) << players;
	}
}

TEST_F(RecordChecks, AMatchWithoutRoundsFailsTheAnalysisCheck) {
	Json record = match_record();
	record["rounds"] = Json::array();
	EXPECT_FALSE(replays_with_winners(record));
}

TEST_F(RecordChecks, OddValuesAreJudgedWithoutCrashing) {
	struct Row {
		const char* edit;
		bool winners;
		bool moves;
	};
	const Row rows[] = {
		{R"({"rounds": "x"})", false, false},
		// An empty round replays with no winner; the alignment needs each round's seed.
		{R"({"rounds": [5]})", true, false},
		{R"({"rounds": [{"seed": 3, "actions": [7, null]}]})", false, false},
		{R"({"rounds": [{"seed": 1e300, "actions": [{"player": 1e300, "action": "draw"}]}]})", false, false},
		{R"({"rounds": [{"seed": -9223372036854775808, "actions": [{"player": 0, "action": {"type": []}}]}]})", false,
		 false},
	};
	for (const Row& row : rows) {
		Json record = round_record();
		record.update(Json::parse(row.edit));
		EXPECT_EQ(replays_with_winners(record), row.winners) << row.edit;
		EXPECT_EQ(replays_every_move(record), row.moves) << row.edit;
	}
}

// A knockout match written as a table writes it: every round its own seed, mode "round". The
// alignment's check must deal the later rounds without the knocked-out seats and carry totals.
TEST(TableRecords, KnockoutRoundsReplayWithSeatsAndTotalsCarried) {
	kadi::HouseRules rules;
	rules.knockout = true;
	rules.match_score_threshold = 20;
	const BotTable table = bot_table(44, 4);
	const auto outcome = kadi::MatchRunner::play_match(table.players, 44, rules, kadi::MatchRunner::MAX_ACTIONS, true);
	ASSERT_TRUE(outcome.completed) << outcome.error;
	Json record = kadi::Notation::from_outcome(outcome, 44, table.names, table.personalities, rules, "match");
	const auto split = kadi::MatchRunner::round_states(outcome.actions, 4, 44, rules);
	ASSERT_GE(split.states.size(), 2u);
	bool knocked_before_last = false;
	for (std::size_t r = 0; r < split.states.size(); ++r) {
		record["rounds"][r]["seed"] = split.states[r].rng.seed();
		knocked_before_last = knocked_before_last || split.states[r].alive_count() < 4;
	}
	ASSERT_TRUE(knocked_before_last) << "the fixture should knock a seat out before its last round";
	record["mode"] = "round";
	EXPECT_TRUE(replays_every_move(record));
}

TEST(FlattenedLog, ListsEveryEntryWithItsSeatAsAnInteger) {
	const Json record = Json::parse(R"({"rounds": [
		{"actions": [{"player": 1.0, "action": {"type": "draw"}, "hand": []}]},
		{"actions": []},
		{"actions": [{"action": {"type": "pass"}}]}]})");
	EXPECT_EQ(kadi::flattened_log(record), Json::parse(R"([
		{"player": 1, "action": {"type": "draw"}},
		{"player": -1, "action": {"type": "pass"}}])"));
}

}  // namespace
}  // namespace kadi_test
