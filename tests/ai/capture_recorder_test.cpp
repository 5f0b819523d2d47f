// A record written as its game is played (CaptureRecorder, straight from the typed steps) must be
// byte for byte the record the dictionary road gives for the same seeded game: the outcome's
// decision records made into a record by Notation::from_outcome and dumped sorted, one tab per
// level. Series of rounds and matches at two to four seats, all bots and with a seat that only
// speaks dictionaries, several records to one recorder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "capture_test_support.h"
#include "players/match_runner.h"
#include "players/player.h"

namespace kadi_test {
namespace {

using kadi::CaptureRecorder;
using kadi::HouseRules;
using kadi::MatchRunner;

struct Series {
	const char* name;
	int seats;
	bool match;
	std::int64_t first_seed;
	int games;
	int dictionary_seat;  // a seat given to a plain dictionary player, or -1
};

// The table of bot_table, with one seat (when asked) a player without a typed road.
BotTable table_for(const Series& series, std::int64_t seed) {
	BotTable table = bot_table(seed, series.seats);
	if (series.dictionary_seat >= 0) {
		const auto seat = static_cast<std::size_t>(series.dictionary_seat);
		table.players[seat] = std::make_shared<kadi::Player>("Plain");
		table.names[seat] = "Plain";
		table.personalities[seat] = std::string(kadi::HUMAN_PERSONALITY);
	}
	return table;
}

// The records list of a file as the old road writes it, and as the recorder's texts give it.
std::string records_text(const Json& records) {
	Json whole = Json::object();
	whole[kadi::capture_keys::RECORDS] = records;
	return kadi::file_text(whole);
}

std::string records_text(const std::vector<std::string>& texts) {
	std::string out = "{\n\t\"records\": [";
	for (std::size_t i = 0; i < texts.size(); ++i) {
		out += i == 0 ? "\n\t\t" : ",\n\t\t";
		out += texts[i];
	}
	out += texts.empty() ? "]\n}\n" : "\n\t]\n}\n";
	return out;
}

TEST(CaptureRecorder, SeededSeriesGiveTheDictionaryRoadsRecordsByteForByte) {
	const std::vector<Series> table = {
		{"rounds of two", 2, false, 11, 6, -1},
		{"rounds of three", 3, false, 59, 6, -1},
		{"rounds of four", 4, false, 2026, 6, -1},
		{"matches of two", 2, true, 5, 3, -1},
		{"matches of three", 3, true, 300, 3, -1},
		{"matches of four", 4, true, 2026, 3, -1},
		{"rounds with a dictionary seat", 3, false, 70, 4, 1},
		{"a match with a dictionary seat", 4, true, 81, 2, 0},
	};
	const HouseRules rules;
	CaptureRecorder recorder;
	for (const Series& series : table) {
		SCOPED_TRACE(series.name);
		const std::string_view mode = series.match ? kadi::capture_modes::MATCH : kadi::capture_modes::ROUND;
		Json expected = Json::array();
		std::vector<std::string> texts;
		for (int k = 0; k < series.games; ++k) {
			const std::int64_t seed = series.first_seed + k;
			// The old road: decision records kept in the outcome.
			BotTable old_table = table_for(series, seed);
			const MatchRunner::Outcome old =
				series.match ? MatchRunner::play_match(old_table.players, seed, rules, MatchRunner::MAX_ACTIONS, true)
				             : MatchRunner::play_round(old_table.players, seed, rules, MatchRunner::MAX_ACTIONS, true);
			ASSERT_TRUE(old.completed) << "seed " << seed << ": " << old.error;
			expected.push_back(kadi::Notation::from_outcome(old, seed, old_table.names, old_table.personalities, rules, mode));
			// The new road, with fresh players of the same seats and quiet as a quiet series plays.
			BotTable new_table = table_for(series, seed);
			recorder.begin(seed, new_table.names, new_table.personalities, rules, mode);
			const MatchRunner::Outcome played =
				series.match ? MatchRunner::play_match(new_table.players, seed, rules, MatchRunner::MAX_ACTIONS, false,
				                                       false, &recorder)
				             : MatchRunner::play_round(new_table.players, seed, rules, MatchRunner::MAX_ACTIONS, false,
				                                       false, &recorder);
			ASSERT_TRUE(played.completed) << "seed " << seed << ": " << played.error;
			texts.emplace_back(recorder.finish());
		}
		const std::string want = records_text(expected);
		const std::string got = records_text(texts);
		if (want != got) {
			std::size_t at = 0;
			while (at < want.size() && at < got.size() && want[at] == got[at]) {
				++at;
			}
			const std::size_t from = at > 300 ? at - 300 : 0;
			FAIL() << "first difference at byte " << at << "\nwanted ..." << want.substr(from, 400) << "\ngot ..."
			       << got.substr(from, 400);
		}
	}
}

// The writer's whole file from recorded texts is the file Notation::save writes for the same
// records: the separators between records and the file's own keys around them.
TEST(CaptureRecorder, AFileOfRecordedTextsIsTheFileOfTheirRecords) {
	kadi::TempFolder folder;
	kadi::ScopedEnv user{"KADI_USER_DIR", (folder.path() / "user").string()};
	const HouseRules rules;
	CaptureRecorder recorder;
	Json records = Json::array();
	const auto recorded = folder.path() / "recorded.json";
	{
		kadi::CaptureWriter writer(recorded);
		for (std::int64_t seed : {3, 4, 5}) {
			records.push_back(bot_record(seed, 3, false));
			BotTable table = bot_table(seed, 3);
			recorder.begin(seed, table.names, table.personalities, rules, kadi::capture_modes::ROUND);
			ASSERT_TRUE(MatchRunner::play_round(table.players, seed, rules, MatchRunner::MAX_ACTIONS, false, false, &recorder)
			                .completed);
			writer.add_text(recorder.finish());
		}
		ASSERT_TRUE(writer.finish());
	}
	const auto saved = folder.path() / "saved.json";
	ASSERT_TRUE(kadi::Notation::save(saved, records));
	EXPECT_EQ(kadi::file_contents(recorded), kadi::file_contents(saved));
}

// A recorder hands its idle ring (the text thread and its entries) to the next one the process
// makes. Whoever holds a ring, and however many recorders live at once, each writes its own
// records, and a recorder streaming to a file writes the file a recorder of its own would.
TEST(CaptureRecorder, RecordersOneAfterAnotherOrSideBySideWriteTheirOwnRecords) {
	kadi::TempFolder folder;
	kadi::ScopedEnv user{"KADI_USER_DIR", (folder.path() / "user").string()};
	const HouseRules rules;
	const auto record = [&rules](CaptureRecorder& recorder, std::int64_t seed) {
		BotTable table = bot_table(seed, 3);
		recorder.begin(seed, table.names, table.personalities, rules, kadi::capture_modes::ROUND);
		EXPECT_TRUE(MatchRunner::play_round(table.players, seed, rules, MatchRunner::MAX_ACTIONS, false, false, &recorder)
		                .completed);
		return std::string(recorder.finish());
	};
	const auto streamed = [&](const std::filesystem::path& path, std::int64_t seed) {
		CaptureRecorder recorder;
		kadi::CaptureWriter writer(path);
		recorder.stream_to(&writer);
		record(recorder, seed);
		EXPECT_TRUE(writer.finish());
		return kadi::file_contents(path);
	};
	std::string first;
	{
		CaptureRecorder recorder;
		first = record(recorder, 3);
	}
	EXPECT_EQ(records_text(std::vector<std::string>{first}), records_text(Json::array({bot_record(3, 3, false)})))
		<< "the first recorder's record is the dictionary road's";
	std::string beside;
	{
		CaptureRecorder taken;  // takes the ring the first one left
		CaptureRecorder fresh;  // makes its own meanwhile
		EXPECT_EQ(record(taken, 3), first);
		beside = record(fresh, 4);
		EXPECT_EQ(record(taken, 4), beside);
		EXPECT_EQ(record(fresh, 3), first);
	}
	{
		CaptureRecorder again;  // one of the two rings, the other stopped
		EXPECT_EQ(record(again, 4), beside);
	}
	const auto saved = folder.path() / "saved.json";
	ASSERT_TRUE(kadi::Notation::save(saved, Json::array({bot_record(5, 3, false)})));
	EXPECT_EQ(streamed(folder.path() / "a.json", 5), kadi::file_contents(saved));
	EXPECT_EQ(streamed(folder.path() / "b.json", 5), kadi::file_contents(saved));
}

}  // namespace
}  // namespace kadi_test
