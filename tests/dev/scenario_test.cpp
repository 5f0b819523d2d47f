// Scenario files: staging a position from any JSON, and reading files.
#include "dev/scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dev/dev_test_support.h"
#include "platform/unreadable_file.h"

namespace kadi {
namespace {

// Text that does not parse is recorded as a failure and replaced by a default Json, so the calling
// test runs on to its other checks instead of reading a value that is not there.
Json parse(std::string_view text) {
	auto value = parse_json(text);
	EXPECT_TRUE(value.has_value()) << text;
	return value.value_or(Json());
}

// An unknown code makes value() throw, which gtest reports as a failure of the running test, so a
// mistyped code here cannot turn into some other card.
Card card(std::string_view code) {
	return parse_card(code).value();
}

// Builds and expects a state; err must stay quiet for a scenario the state can hold.
GameState built(std::string_view text) {
	std::ostringstream err;
	// Both conditions are checked for each caller: a state came back and nothing at all was
	// written. A test that expects a message therefore calls Scenario::build itself and keeps its
	// own stream.
	auto state = Scenario::build(parse(text), err);
	EXPECT_TRUE(state.has_value()) << text;
	EXPECT_EQ(err.str(), "") << text;
	// After a failed build the caller goes on with a default GameState. A test that reads hands
	// should assert the player count first, as the next one does.
	return state.value_or(GameState());
}

// Only hands and top are given, so everything else read here is a default. The top card becomes
// the single card of the discard pile, -1 stands for no winner and for no grace, and the seed is
// 1.
TEST(ScenarioBuild, DefaultsStageAnUndealtPosition) {
	const GameState state = built(R"({"hands": [["7H", "2S"], ["9D"]], "top": "5H"})");
	ASSERT_EQ(state.player_count(), 2);
	EXPECT_EQ(cards_to_json(state.hand_of(0)), Json::array({"7H", "2S"}));
	EXPECT_EQ(cards_to_json(state.hand_of(1)), Json::array({"9D"}));
	EXPECT_EQ(cards_to_json(state.discard_pile), Json::array({"5H"}));
	EXPECT_EQ(state.current, 0);
	EXPECT_EQ(state.phase, Phase::PLAY);
	EXPECT_EQ(state.winner, -1);
	EXPECT_EQ(state.penalty_stack, 0);
	EXPECT_EQ(state.demanded_suit, SUIT_NONE);
	// Staging uses up no sequence number: the first event after it carries seq 1, which the
	// probe's verbose test relies on.
	EXPECT_EQ(state.seq, 0);
	EXPECT_EQ(state.rng.seed(), 1);
	EXPECT_EQ(state.rules(), HouseRules{});
	for (int seat = 0; seat < 2; ++seat) {
		EXPECT_FALSE(state.kadi_called[static_cast<std::size_t>(seat)]);
		EXPECT_EQ(state.kadi_grace[static_cast<std::size_t>(seat)], -1);
		EXPECT_EQ(state.scores[static_cast<std::size_t>(seat)], 0);
	}
}

// Eight fixed cards stand in when the "draw" field is absent. Their order matters because the pile
// is drawn from its back, and their number matters because they count towards the table's card
// limit tested further down.
TEST(ScenarioBuild, FillerDrawPileWhenNoneIsGiven) {
	const GameState state = built(R"({"hands": [[], []]})");
	EXPECT_EQ(cards_to_json(state.draw_pile), Json::array({"6C", "6D", "6H", "6S", "9C", "9S", "TC", "TD"}));
	EXPECT_EQ(state.draw_pile.back(), card("TD"));  // drawn first
	EXPECT_TRUE(state.discard_pile.empty());
}

// An empty list is a given pile and stays empty; only a missing field brings in the filler cards.
// The last code of a given list is the first one drawn, so KD comes before 2C.
TEST(ScenarioBuild, GivenDrawPileKeepsItsOrderAndMayBeEmpty) {
	EXPECT_EQ(cards_to_json(built(R"({"hands": [[], []], "draw": ["2C", "KD"]})").draw_pile), Json::array({"2C", "KD"}));
	EXPECT_TRUE(built(R"({"hands": [[], []], "draw": []})").draw_pile.empty());
}

// Every value differs from its default except the entries that repeat it. The unknown rule must be
// passed over without a word, since built() fails on any output.
TEST(ScenarioBuild, RulesSeedAndPerSeatFields) {
	const GameState state = built(R"({
		"rules": {"hand_size": 5, "specials_can_finish": true, "not_a_rule": 3},
		"seed": 42,
		"hands": [["7H"], ["9D"], ["4C"]],
		"kadi_called": [true, false, true],
		"kadi_grace": [2, -1, 0],
		"scores": [10, 0, 35]})");
	EXPECT_EQ(state.rules().hand_size, 5);
	EXPECT_TRUE(state.rules().specials_can_finish);
	EXPECT_EQ(state.rng.seed(), 42);
	EXPECT_TRUE(state.kadi_called[0]);
	EXPECT_FALSE(state.kadi_called[1]);
	EXPECT_TRUE(state.kadi_called[2]);
	EXPECT_EQ(state.kadi_grace[0], 2);
	EXPECT_EQ(state.kadi_grace[2], 0);
	EXPECT_EQ(state.scores[0], 10);
	EXPECT_EQ(state.scores[2], 35);
}

// The value is kept as JSON text and spliced into the scenario, so a row can hold what an int
// cannot, such as 1e300, 2.0 or null.
struct CurrentCase {
	const char* current;  // JSON text
	int seats;
	int expected;
};

// gtest finds PrintTo by the argument's type and uses it to show the parameter in a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const CurrentCase& c, std::ostream* out) {
	*out << "current " << c.current << " at " << c.seats << " seats";
}

class ScenarioCurrent : public testing::TestWithParam<CurrentCase> {};

// Seats run from 0 to seats - 1, and a number outside is moved to the nearer end: 7 at three seats
// gives 2, -1 gives 0. No row may cause a message, so clamping happens silently.
TEST_P(ScenarioCurrent, IsClampedToTheSeats) {
	const CurrentCase& c = GetParam();
	// Builds the inside of the hands list, one empty hand per seat: three seats give "[], [], []".
	std::string hands;
	for (int seat = 0; seat < c.seats; ++seat) {
		hands += seat == 0 ? "[]" : ", []";
	}
	const GameState state = built(std::string(R"({"hands": [)") + hands + R"(], "current": )" + c.current + "}");
	EXPECT_EQ(state.current, c.expected) << c.current;
}

// The extreme rows, 1e300 and the lowest 64-bit integer, need the clamp to come before any
// narrowing to int. 2.0 counts as a whole number, and null acts like a missing field: seat 0, with
// no message.
INSTANTIATE_TEST_SUITE_P(Rows, ScenarioCurrent,
                         testing::Values(CurrentCase{"7", 3, 2}, CurrentCase{"-1", 3, 0}, CurrentCase{"1", 3, 1},
                                         CurrentCase{"2.0", 3, 2}, CurrentCase{"1e300", 2, 1},
                                         CurrentCase{"-9223372036854775808", 2, 0},
                                         CurrentCase{"null", 3, 0}));

// Ten grace entries are more than even the eight seats a full table has, so a loop over the list
// instead of over the seats would write too far. Surplus entries are dropped without a message.
TEST(ScenarioBuild, PerSeatListsLongerThanTheHandsSetOnlyRealSeats) {
	const GameState state = built(R"({"hands": [[], []],
		"kadi_called": [true, true, true, true],
		"kadi_grace": [3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
		"scores": [1, 2, 3]})");
	EXPECT_TRUE(state.kadi_called[0]);
	EXPECT_TRUE(state.kadi_called[1]);
	// Slot 2 exists in the state although only two seats play; it must still hold its default
	// after the four given flags.
	EXPECT_FALSE(state.kadi_called[2]);
	EXPECT_EQ(state.kadi_grace[1], 4);
	EXPECT_EQ(state.scores[1], 2);
	EXPECT_EQ(state.scores[2], 0);
	// The dictionary form has one entry per seat, so nothing leaked into a third seat.
	EXPECT_EQ(state.to_dict()["kadi_called"], Json::array({true, true}));
}

// A list shorter than the hands fills seats from 0 upwards. Seat 2 has no flag entry and seats 1
// and 2 have no score, so they keep false and 0, again without a message.
TEST(ScenarioBuild, ShorterPerSeatListsLeaveTheOtherSeatsAtTheirDefaults) {
	const GameState state = built(R"({"hands": [[], [], []], "kadi_called": [false, true], "scores": [5]})");
	EXPECT_TRUE(state.kadi_called[1]);
	EXPECT_FALSE(state.kadi_called[2]);
	EXPECT_EQ(state.scores[0], 5);
	EXPECT_EQ(state.scores[1], 0);
	EXPECT_EQ(state.kadi_grace[1], -1);
}

// The silence is deliberate behaviour to keep: kadi-probe prints its own line for too few hands,
// and a message from build would make it two. A scenario that is a list, null or a number has no
// hands field and counts the same way.
TEST(ScenarioBuild, FewerThanTwoHandsBuildNothingAndSayNothing) {
	for (const char* text : {R"({"hands": [["7H"]]})", R"({"hands": []})", R"({})", R"([["7H"], ["9D"]])", "null", "3"}) {
		std::ostringstream err;
		EXPECT_FALSE(Scenario::build(parse(text), err).has_value()) << text;
		EXPECT_EQ(err.str(), "") << text;
		EXPECT_LT(Scenario::hand_count(parse(text)), 2) << text;
	}
	// Hands that are no list at all are named, not passed over.
	for (const char* text : {R"({"hands": "7H"})", R"({"hands": {"0": ["7H"], "1": ["9D"]}})"}) {
		std::ostringstream err;
		EXPECT_FALSE(Scenario::build(parse(text), err).has_value()) << text;
		// rfind with position 0 is a starts-with test. Only the beginning is compared, because the
		// text in the brackets is the offending value and differs between the two rows.
		EXPECT_EQ(err.str().rfind("scenario: \"hands\" is not a list of hands (", 0), 0u) << err.str();
		EXPECT_LT(Scenario::hand_count(parse(text)), 2) << text;
	}
}

// A field of the wrong kind is named on the error stream, and its default is used.
TEST(ScenarioBuild, ValuesOfTheWrongKindAreNamedAndFallBackToDefaults) {
	// A flag accepts the number 1, but a count does not accept true, and 1.5 is no whole number
	// where 2.0 is. A null entry inside a list is named, unlike a null "current", which passes
	// quietly. The lines are compared in order, so the order in which build reads its fields is
	// part of the contract; entries and seats count from 0.
	std::ostringstream err;
	const auto state = Scenario::build(parse(R"({
		"rules": [1, 2], "seed": "x", "hands": [["7H"], [], []], "current": [1],
		"kadi_called": [1, "yes", null], "kadi_grace": ["2", 1.5, true], "scores": {"0": 3}})"),
	                                   err);
	ASSERT_TRUE(state.has_value());
	EXPECT_EQ(state->rules(), HouseRules{});
	EXPECT_EQ(state->rng.seed(), 1);
	EXPECT_EQ(state->player_count(), 3);
	EXPECT_EQ(state->current, 0);
	EXPECT_TRUE(state->kadi_called[0]);  // a whole number reads as a flag
	EXPECT_FALSE(state->kadi_called[1]);
	EXPECT_EQ(state->kadi_grace[0], -1);
	EXPECT_EQ(state->kadi_grace[1], -1);
	EXPECT_EQ(state->kadi_grace[2], -1);
	EXPECT_EQ(state->scores[0], 0);
	EXPECT_EQ(lines_of(err.str()), (std::vector<std::string>{
		"scenario: \"rules\" is not an object ([1,2]); using the default rules",
		"scenario: \"seed\" is not a whole number (\"x\"); using seed 1",
		"scenario: \"current\" is not a whole number ([1]); seat 0 moves",
		"scenario: \"kadi_called\" entry 1 is not true or false (\"yes\"); seat 1 keeps its default",
		"scenario: \"kadi_called\" entry 2 is not true or false (null); seat 2 keeps its default",
		"scenario: \"kadi_grace\" entry 0 is not a whole number (\"2\"); seat 0 keeps its default",
		"scenario: \"kadi_grace\" entry 1 is not a whole number (1.5); seat 1 keeps its default",
		"scenario: \"kadi_grace\" entry 2 is not a whole number (true); seat 2 keeps its default",
		"scenario: \"scores\" is not a list ({\"0\":3}); every seat keeps its default",
	}));
}

// The script's fields are the probe's: each of the wrong kind is named once.
TEST(ScenarioScript, FieldsOfTheWrongKindAreNamed) {
	// Steps are numbered from 1 here, while list entries and seats count from 0. A step that is no
	// object yields one line, not one more for each field it lacks, and the valid third step
	// yields none. Each line also says what the probe will do instead.
	std::ostringstream err;
	Scenario::check_script(parse(R"({"name": 7, "expect": [], "probe": "7H", "probe_player": "x", "verbose": "on",
		"actions": [5, {"player": "x", "action": [1], "expect": 2}, {"player": 1, "action": {}}]})"),
	                       err);
	EXPECT_EQ(lines_of(err.str()), (std::vector<std::string>{
		"scenario: \"name\" is not a text (7); the path names the scenario",
		"scenario: \"expect\" is not an object ([]); no final checks",
		"scenario: \"probe\" is not a list of card codes (\"7H\"); no cards are probed",
		"scenario: \"probe_player\" is not a whole number (\"x\"); the seat to move is probed",
		"scenario: \"verbose\" is not true or false (\"on\"); events are not printed",
		"scenario: step 1 is not an object (5); it is played as an empty action by nobody",
		"scenario: step 2 \"player\" is not a whole number (\"x\"); it is played by player -1",
		"scenario: step 2 \"action\" is not an object ([1]); the engine is handed it as it stands",
		"scenario: step 2 \"expect\" is not an object (2); the step has no checks",
	}));
	// Fields left out, here probe, verbose and the final expect, are not problems: only a field
	// that is present with the wrong kind is named.
	std::ostringstream quiet;
	Scenario::check_script(parse(R"({"name": "n", "actions": [{"player": 0, "action": {}, "expect": {}}]})"), quiet);
	EXPECT_EQ(quiet.str(), "");
}

// Numbers too large for the state are clamped instead of refused, and without a message. A score
// is limited on both sides, but a negative grace stops at -1, the value for no grace. For the seed
// it is only required that 1e300 builds quietly.
TEST(ScenarioBuild, HugeCountsAreKeptWithinTheEnginesArithmetic) {
	const GameState state = built(R"({"hands": [[], []], "kadi_grace": [1e300, -1e300], "scores": [1e300, -1e300],
		"seed": 1e300})");
	EXPECT_EQ(state.kadi_grace[0], Scenario::MAX_COUNT_MAGNITUDE);
	EXPECT_EQ(state.kadi_grace[1], -1);
	EXPECT_EQ(state.scores[0], Scenario::MAX_COUNT_MAGNITUDE);
	EXPECT_EQ(state.scores[1], -Scenario::MAX_COUNT_MAGNITUDE);
}

// A code must read as a card, but how many copies the deck holds is not asked. JOK9 is a readable
// joker code, while JOK0 is refused in the rows below.
TEST(ScenarioBuild, CodesAreNotCheckedAgainstTheDeck) {
	// Three copies of one card in a one-deck game still stage: scenarios may hold any real codes.
	const GameState state = built(R"({"rules": {"deck_count": 1}, "hands": [["7H", "7H", "7H"], ["JOK9"]]})");
	EXPECT_EQ(state.hand_of(0).size(), 3u);
	EXPECT_EQ(cards_to_json(state.hand_of(1)), Json::array({"JOK9"}));
}

// The name becomes part of the test's name, where gtest allows only letters, digits and
// underscores and wants each one unique within the suite.
struct RefusalCase {
	const char* name;
	const char* scenario;
	const char* message;  // the line on the error stream
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
	*out << c.name;
}

class ScenarioRefusal : public testing::TestWithParam<RefusalCase> {};

// The stream is compared whole, with its newline, so a refusal is exactly one line and no fallback
// message may come before or after it.
TEST_P(ScenarioRefusal, WhatTheStateCannotHoldIsRefusedWithAReason) {
	const RefusalCase& c = GetParam();
	std::ostringstream err;
	EXPECT_FALSE(Scenario::build(parse(c.scenario), err).has_value());
	EXPECT_EQ(err.str(), std::string(c.message) + "\n");
}

// Unlike a wrong "seed" or "scores", a bad card has no default to fall back on, so it refuses the
// whole scenario. The value is quoted as JSON, with quotes for text and without for 7 or null, and
// hands count from 0, so "hand 1" is the second.
INSTANTIATE_TEST_SUITE_P(
	Rows, ScenarioRefusal,
	testing::Values(
		RefusalCase{"unknown_code_in_hand", R"({"hands": [["7H"], ["9D", "ZZ"]]})",
	                "scenario: \"ZZ\" in hand 1 is not a card code"},
		RefusalCase{"lower_case_code", R"({"hands": [["7h"], []]})", "scenario: \"7h\" in hand 0 is not a card code"},
		RefusalCase{"number_in_hand", R"({"hands": [[7], []]})", "scenario: 7 in hand 0 is not a card code"},
		RefusalCase{"empty_code_in_hand", R"({"hands": [[""], []]})", "scenario: \"\" in hand 0 is not a card code"},
		RefusalCase{"unknown_top", R"({"hands": [[], []], "top": "JOK0"})", "scenario: \"JOK0\" in top is not a card code"},
		RefusalCase{"unknown_in_draw", R"({"hands": [[], []], "draw": ["TD", null]})",
	                "scenario: null in draw is not a card code"},
		RefusalCase{"hand_not_a_list", R"({"hands": [["7H"], null]})",
	                "scenario: hand 1 is not a list of card codes (null); the scenario is refused"},
		RefusalCase{"top_not_a_text", R"({"hands": [[], []], "top": 5})", "scenario: 5 in top is not a card code"},
		RefusalCase{"draw_not_a_list", R"({"hands": [[], []], "draw": "TD"})",
	                "scenario: draw is not a list of card codes (\"TD\"); the scenario is refused"},
		RefusalCase{"nine_hands", R"({"hands": [[], [], [], [], [], [], [], [], []]})",
	                "scenario: 9 hands, but a table seats at most 8"}),
	[](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The cards of one hand, all 7H, as JSON text.
std::string sevens(std::size_t count) {
	std::string list = "[";
	for (std::size_t i = 0; i < count; ++i) {
		list += i == 0 ? "\"7H\"" : ",\"7H\"";
	}
	return list + "]";
}

// The limit counts all piles together: 503 in hand, 1 on top and 8 filler cards make 512 and fit.
// One more seven gives 504 + 1 + 8 = 513 and is refused. A change in the number of filler cards
// shifts both sums.
TEST(ScenarioBuild, CapacityLimitsAreInclusive) {
	// Eight seats fit.
	EXPECT_EQ(built(R"({"hands": [[], [], [], [], [], [], [], []]})").player_count(), MAX_SEATS);
	// 503 in hand, the top and 8 filler cards: exactly MAX_CARDS.
	const GameState full = built(R"({"top": "5H", "hands": [)" + sevens(503) + R"(, []]})");
	EXPECT_EQ(full.hand_of(0).size(), 503u);
	EXPECT_EQ(full.card_total(), MAX_CARDS);

	std::ostringstream err;
	EXPECT_FALSE(Scenario::build(parse(R"({"top": "5H", "hands": [)" + sevens(504) + R"(, []]})"), err).has_value());
	EXPECT_EQ(err.str(), "scenario: 513 cards, but a table holds at most 512\n");
}

class ScenarioRead : public testing::Test {
protected:
	// The stream is a temporary, so the file is flushed and closed when the statement ends and can
	// be read at once. Binary mode keeps newlines as given on every platform.
	void write(const std::filesystem::path& path, std::string_view text) {
		std::ofstream(path, std::ios::binary) << text;
	}
	TempFolder _folder;
};

TEST_F(ScenarioRead, GivesTheObject) {
	const auto path = _folder.path() / "s.json";
	write(path, R"({"name": "x", "hands": [[], []]})");
	std::ostringstream err;
	const auto spec = Scenario::read(path, err);
	ASSERT_TRUE(spec.has_value());
	EXPECT_EQ((*spec)["name"], "x");
	EXPECT_EQ(err.str(), "");
}

// Each kind of failure has its own wording, so the reader can tell a missing file from an unusable
// one. A file with only a blank and a newline counts as empty, not as invalid JSON, and valid JSON
// that is a list is still no scenario.
TEST_F(ScenarioRead, ProblemsNameTheResolvedPath) {
	const auto missing = _folder.path() / "missing.json";
	const auto empty = _folder.path() / "empty.json";
	const auto broken = _folder.path() / "broken.json";
	const auto list = _folder.path() / "list.json";
	write(empty, " \n");
	write(broken, "{\"hands\": [");
	write(list, "[1, 2]");
	const struct {
		std::filesystem::path path;
		std::string message;
	} rows[] = {
		{missing, "scenario: no scenario at " + missing.string() + ": not found"},
		// A folder is no file: it exists but cannot be read as one.
		{_folder.path(), "scenario: no scenario at " + _folder.path().string() + ": not a regular file"},
		{empty, "scenario: empty scenario at " + empty.string()},
		{broken, "scenario: invalid JSON at " + broken.string()},
		{list, "scenario: not a JSON object at " + list.string()},
	};
	for (const auto& row : rows) {
		std::ostringstream err;
		EXPECT_FALSE(Scenario::read(row.path, err).has_value()) << row.path;
		EXPECT_EQ(err.str(), row.message + "\n");
	}
}

TEST_F(ScenarioRead, AFileThatMayNotBeReadSaysPermissionDenied) {
	const auto locked = _folder.path() / "locked.json";
	write(locked, R"({"hands": [[], []]})");
	// A process running as root may read a file whatever its permissions say, so the guard is
	// asked whether the lock took effect. If it did not, the case cannot be staged and is skipped
	// rather than failed.
	const test::UnreadableFile guard(locked);
	if (!guard.is_unreadable()) {
		GTEST_SKIP() << "this process may read a file without permission";
	}
	std::ostringstream err;
	EXPECT_FALSE(Scenario::read(locked, err).has_value());
	EXPECT_EQ(err.str(), "scenario: no scenario at " + locked.string() + ": permission denied\n");
}

TEST_F(ScenarioRead, RelativePathsAreTakenInsideTheShippedDataFolder) {
	// The variable has to be set before read() is called, as it decides which folder a relative
	// path is joined to.
	const ScopedEnv data("KADI_DATA_DIR", _folder.path().string());
	std::filesystem::create_directories(_folder.path() / "scenarios");
	write(_folder.path() / "scenarios" / "here.json", R"({"name": "shipped"})");
	std::ostringstream err;
	const auto spec = Scenario::read("scenarios/here.json", err);
	ASSERT_TRUE(spec.has_value()) << err.str();
	EXPECT_EQ((*spec)["name"], "shipped");

	// The message shows the joined path, not the relative one that was passed in, so the reader
	// sees where the file was looked for.
	std::ostringstream missing;
	EXPECT_FALSE(Scenario::read("scenarios/none.json", missing).has_value());
	EXPECT_EQ(missing.str(),
	          "scenario: no scenario at " + (_folder.path() / "scenarios/none.json").string() + ": not found\n");
}

}  // namespace
}  // namespace kadi
