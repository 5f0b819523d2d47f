// The capture format: records from match runner outcomes, the file's text, save and load.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ai/capture_test_support.h"
#include "ai/notation.h"
#include "platform/json.h"

namespace kadi_test {
namespace {

using kadi::Notation;

// Reduces a record to its moves: the rounds' entries are joined in order and each is cut down to
// its "player" and "action". That is the shape of an outcome's own action list and of the log
// replay_match takes, so the match test can use the result for both. An entry lacking either key
// throws from at().
Json flattened_pairs(const Json& record) {
	Json pairs = Json::array();
	for (const Json& round : record.at("rounds")) {
		for (const Json& entry : round.at("actions")) {
			pairs.push_back(Json{{"player", entry.at("player")}, {"action", entry.at("action")}});
		}
	}
	return pairs;
}

TEST(PublicView, DropsOnlyTheHand) {
	const Json view = Json::parse(R"({"hand": ["7H"], "top_card": "5H", "seat": 2, "on_kadi": false})");
	const Json shown = Notation::public_view(view);
	EXPECT_FALSE(shown.contains("hand"));
	EXPECT_EQ(shown.at("top_card"), "5H");
	EXPECT_EQ(shown.at("seat"), 2);
	EXPECT_EQ(shown.at("on_kadi"), false);
	// A view that is not an object gives an empty object instead of throwing.
	EXPECT_EQ(Notation::public_view(Json::array()), Json::object());
}

TEST(Sorted, OrdersKeysAtEveryLevelAndKeepsArrays) {
	Json value = Json::object();
	value["b"] = Json::array({Json{{"z", 1}, {"y", 2}}, 3});
	value["a"] = Json{{"d", true}, {"c", nullptr}};
	// Compared as text because key order is what is being tested. The outer b, a come out as a, b
	// and the inner z, y as y, z, while the object in the array still stands before the 3.
	EXPECT_EQ(kadi::compact(Notation::_sorted(value)), R"({"a":{"c":null,"d":true},"b":[{"y":2,"z":1},3]})");
}

class NotationFiles : public testing::Test {
protected:
	kadi::TempFolder _folder;
	// Must stay declared after _folder: members are built in declaration order and this
	// initializer reads the folder's path.
	kadi::ScopedEnv _user{"KADI_USER_DIR", (_folder.path() / "user").string()};
};

TEST_F(NotationFiles, EqualRecordsGiveEqualTextWhateverTheirKeyOrder) {
	Json forwards = Json::object();
	forwards["seed"] = 1;
	forwards["mode"] = "round";
	// The same two pairs inserted the other way round, so insertion order leaking into the file
	// would show as a byte difference.
	Json backwards = Json::object();
	backwards["mode"] = "round";
	backwards["seed"] = 1;
	const auto first = _folder.path() / "a.json";
	const auto second = _folder.path() / "b.json";
	ASSERT_TRUE(Notation::save(first, Json::array({forwards})));
	ASSERT_TRUE(Notation::save(second, Json::array({backwards})));
	EXPECT_EQ(kadi::file_contents(first), kadi::file_contents(second));
}

// The file is written record by record; its text must be exactly the whole object's sorted,
// tab-indented text.
TEST_F(NotationFiles, FileTextIsTheWholeObjectSortedAndTabIndented) {
	// No record, one and three, so the text is checked with an empty list, a lone record and
	// separators between records. The contents add empty arrays and objects, a negative number, a
	// fraction and characters that need escaping.
	const Json records[] = {
		Json::array(),
		Json::array({Json{{"seed", 4}, {"rounds", Json::array({Json{{"winner", -1}, {"actions", Json::array()}}})}}}),
		Json::array({Json{{"b", Json::object()}, {"a", "x\ny\t\"z\""}}, Json{{"c", 2.5}}, Json::object()}),
	};
	for (const Json& list : records) {
		const auto path = _folder.path() / "text.json";
		ASSERT_TRUE(Notation::save(path, list));
		Json whole = Json::object();
		whole["format"] = "kadi-notation";
		whole["version"] = 1;
		// Computed apart from the save above, so both must see the same data folder and working
		// directory for the texts to agree.
		whole["meta"] = Notation::capture_meta();
		whole["records"] = list;
		EXPECT_EQ(kadi::file_contents(path), kadi::file_text(whole)) << kadi::compact(list);
	}
}

TEST_F(NotationFiles, ARoundOfFourBotsSavesAndLoadsBack) {
	kadi::MatchRunner::Outcome outcome;
	const Json record = bot_record(31, 4, false, &outcome);
	ASSERT_EQ(record.at("rounds").size(), 1u);
	const Json& round = record.at("rounds").at(0);
	EXPECT_EQ(round.at("winner"), outcome.state.winner);
	// A round that is not over has winner -1, and the score lookup below casts this value to an
	// index, so it must name a seat.
	EXPECT_GE(outcome.state.winner, 0);
	EXPECT_EQ(round.at("seed"), 31);
	ASSERT_EQ(round.at("hands").size(), 4u);
	for (const Json& hand : round.at("hands")) {
		EXPECT_EQ(hand.size(), 7u);  // the default hand size
	}
	EXPECT_EQ(round.at("actions").size(), outcome.actions.size());
	EXPECT_EQ(round.at("scores").at(static_cast<std::size_t>(outcome.state.winner)), 0);  // a winner banks nothing

	const auto path = _folder.path() / "round.json";
	ASSERT_TRUE(Notation::save(path, Json::array({record})));
	const Json file = Notation::load(path);
	EXPECT_EQ(file.at("format"), "kadi-notation");
	EXPECT_EQ(file.at("version"), 1);
	EXPECT_EQ(file.at("meta").at("bot_version"), 4);
	const Json& loaded = file.at("records").at(0);
	EXPECT_EQ(loaded.at("seed"), 31);
	EXPECT_EQ(loaded.at("players"), 4);
	EXPECT_EQ(loaded.at("mode"), "round");
	EXPECT_EQ(loaded.at("format"), "kadi-notation");
	EXPECT_EQ(loaded.at("version"), 1);
	EXPECT_EQ(loaded.at("rules"), kadi::HouseRules{}.to_dict());
	const Json& first = loaded.at("rounds").at(0).at("actions").at(0);
	EXPECT_TRUE(first.contains("legal"));
	EXPECT_TRUE(first.contains("events"));
	EXPECT_TRUE(first.contains("hand"));
	// Present because bot_record plays with decision records kept.
	EXPECT_TRUE(first.at("decision").contains("scores"));
	EXPECT_FALSE(first.at("public").contains("hand"));
}

// Seeds, moves and totals are checked together: splitting a match into rounds must lose nothing
// that a replay from the single match seed needs.
TEST_F(NotationFiles, AMatchSplitsIntoRoundsThatReplayAsOneMatch) {
	kadi::MatchRunner::Outcome outcome;
	const Json record = bot_record(8, 2, true, &outcome);
	const Json& rounds = record.at("rounds");
	ASSERT_GE(rounds.size(), 1u);
	EXPECT_EQ(rounds.at(0).at("seed"), 8);
	for (std::size_t r = 1; r < rounds.size(); ++r) {
		// Later rounds have no seed of their own; -1 marks that, and the replay below is given
		// only the match's seed, 8.
		EXPECT_EQ(rounds.at(r).at("seed"), -1) << "round " << r;
	}
	// Equality here shows that the split neither dropped, repeated nor reordered a move.
	EXPECT_EQ(flattened_pairs(record), outcome.actions);

	// Through a file, so every number has been through the JSON writer and reader.
	const auto path = _folder.path() / "match.json";
	ASSERT_TRUE(Notation::save(path, Json::array({record})));
	const Json loaded = Notation::load(path).at("records").at(0);
	// The seat count and seed must be those given to bot_record above, or the logged moves would
	// meet a different deal.
	const auto replayed = kadi::MatchRunner::replay_match(flattened_pairs(loaded), 2, 8);
	ASSERT_TRUE(replayed.completed) << replayed.error;
	EXPECT_EQ(replayed.state.phase, kadi::Phase::MATCH_OVER);
	// The last round's scores are the match's running totals, so they equal the replayed final
	// state's scores.
	const Json& totals = loaded.at("rounds").back().at("scores");
	ASSERT_EQ(totals.size(), 2u);
	for (int seat = 0; seat < 2; ++seat) {
		EXPECT_EQ(totals.at(static_cast<std::size_t>(seat)), replayed.state.scores[static_cast<std::size_t>(seat)]);
	}
}

TEST_F(NotationFiles, SavingInsideTheUserFolderCreatesItsCapturesFolder) {
	// The test makes neither "user" nor "captures"; the save has to create both.
	const auto path = _folder.path() / "user" / "captures" / "table-5.json";
	ASSERT_TRUE(Notation::save(path, Json::array({Json{{"seed", 5}}})));
	EXPECT_EQ(Notation::load(path).at("records").at(0).at("seed"), 5);
}

TEST_F(NotationFiles, ARelativePathLandsInTheShippedDataFolder) {
	const kadi::ScopedEnv data("KADI_DATA_DIR", (_folder.path() / "data").string());
	// A relative path is taken from KADI_DATA_DIR, not from the working directory.
	ASSERT_TRUE(Notation::save("captures/play-3.json", Json::array()));
	EXPECT_TRUE(std::filesystem::is_regular_file(_folder.path() / "data" / "captures" / "play-3.json"));
	EXPECT_EQ(Notation::resolve("captures/x.json"), _folder.path() / "data" / "captures" / "x.json");
}

TEST_F(NotationFiles, AnUnwritablePathFailsAndLeavesNothing) {
	const auto blocker = _folder.write("blocker", "a file, not a folder");
	// The parent is a regular file, so no folder can be made there for the capture.
	EXPECT_FALSE(Notation::save(blocker / "c.json", Json::array()));
	const auto folder = _folder.path() / "a-folder";
	std::filesystem::create_directories(folder);
	// Here the target itself is a folder. The save must fail without replacing it or leaving a
	// temporary file inside it.
	EXPECT_FALSE(Notation::save(folder, Json::array()));
	EXPECT_TRUE(std::filesystem::is_directory(folder));
	EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(NotationFiles, AnythingButAnObjectLoadsAsEmpty) {
	// In turn: an array, an object cut short, text that is not JSON, an empty file and a bare
	// number. Each loads as the same empty object as a missing file or a folder, so a caller
	// cannot tell these cases apart by the result.
	const std::string bad[] = {"[1, 2]", "{\"format\": \"kadi-notation\", \"records\": [", "not json", "", "17"};
	for (const std::string& text : bad) {
		EXPECT_EQ(Notation::load(_folder.write("bad.json", text)), Json::object()) << text;
	}
	EXPECT_EQ(Notation::load(_folder.path() / "absent.json"), Json::object());
	EXPECT_EQ(Notation::load(_folder.path()), Json::object());
}

TEST_F(NotationFiles, MetaDigestsTheShippedWeightsFile) {
	const kadi::ScopedEnv data("KADI_DATA_DIR", (_folder.path() / "data").string());
	// There is no weights file yet, which gives an empty digest. The later call must see the new
	// file, so the digest cannot be remembered from this first one.
	EXPECT_EQ(Notation::capture_meta().at("weights"), "");
	std::filesystem::create_directories(_folder.path() / "data" / "players");
	_folder.write("data/players/bot_weights.json", "abc");
	// The SHA-256 of "abc" (FIPS 180-2, appendix B.1).
	EXPECT_EQ(Notation::capture_meta().at("weights"),
	          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(Notation::capture_meta().at("bot_version"), 4);
}

TEST_F(NotationFiles, MetaHasNoCommitOutsideAWorkTree) {
	const auto previous = std::filesystem::current_path();
	std::filesystem::current_path(_folder.path());
	const Json meta = Notation::capture_meta();
	// The working directory belongs to the whole process, so it is put back before the check and
	// before the fixture's folder goes away.
	std::filesystem::current_path(previous);
	EXPECT_EQ(meta.at("commit"), "");
}

}  // namespace
}  // namespace kadi_test
