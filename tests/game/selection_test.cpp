/*
 * Checks how a growing pick of cards is matched against the list of legal moves, and when that
 * list leaves a single forced action. The helpers are static and work on the JSON list alone, so
 * the tests feed them either lists from LegalMoves::enumerate on a built table or hand-written
 * ones. One test hands the move that was found back to KadiEngine, to show that both sides agree
 * on its form.
 */
#include "game/widgets/selection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"

namespace kadi {
namespace {

using Pick = Selection::Pick;

// Top "8D"; seat 0 holds 8C QC 5C 3H. Only 8C follows the top (same rank); a question may chain
// into a question of its suit and be answered in its suit; nothing follows an answer.
class SelectionTest : public ::testing::Test {
protected:
	GameState state = TableFixture::build({{"8C", "QC", "5C", "3H"}, {"4S", "9H"}}, "8D");
	// Built from state, so it must stay declared after it: members are initialised in declaration
	// order.
	Json moves = LegalMoves::enumerate(state, 0);
};

TEST_F(SelectionTest, OnlyTheCardMatchingTheTopOpens) {
	EXPECT_EQ(Selection::openers(moves), (Selection::CardSet{"8C"}));
	// An empty pick is extended by the cards that can open, so a caller needs no special case for
	// the first card.
	EXPECT_EQ(Selection::extenders(moves, {}), Selection::openers(moves));
}

TEST_F(SelectionTest, PrefixesFollowTheChainRules) {
	struct Row {
		Pick pick;
		bool prefix;
		bool exact;
	};
	// Each valid pick here is also a complete move, because the engine lists the shorter chains
	// separately. The empty pick is neither a prefix nor a move.
	const std::vector<Row> rows = {
	    {{"8C"}, true, true},
	    {{"8C", "QC"}, true, true},
	    {{"8C", "QC", "5C"}, true, true},
	    {{"8C", "5C"}, true, true},
	    {{"QC"}, false, false},             // opens nothing on 8D
	    {{"8C", "5C", "QC"}, false, false},  // no question after an answer
	    {{"8C", "3H"}, false, false},
	    {{}, false, false},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(::testing::PrintToString(row.pick));
		EXPECT_EQ(Selection::is_prefix(moves, row.pick), row.prefix);
		const Json found = Selection::exact(moves, row.pick);
		EXPECT_EQ(!found.empty(), row.exact);
		if (row.exact) {
			// The move lists its cards in the order picked, and that order matters: 8C 5C is a
			// move, but putting QC after the 5C is not.
			EXPECT_EQ(Selection::cards_of(found), row.pick);
		} else {
			// A miss gives an empty object and not a JSON null, so callers can test it with
			// empty() and look up keys.
			EXPECT_TRUE(found.is_object());
		}
	}
}

TEST_F(SelectionTest, ExtendersNameTheNextCardsOfLongerMoves) {
	EXPECT_EQ(Selection::extenders(moves, {"8C"}), (Selection::CardSet{"QC", "5C"}));
	EXPECT_EQ(Selection::extenders(moves, {"8C", "QC"}), (Selection::CardSet{"5C"}));
	EXPECT_TRUE(Selection::extenders(moves, {"8C", "QC", "5C"}).empty());
	// A pick that is no prefix of a move has no next cards, even though QC does occur inside
	// longer moves.
	EXPECT_TRUE(Selection::extenders(moves, {"QC"}).empty());
}

TEST_F(SelectionTest, StartingWithGivesEveryMoveOpenedByTheCard) {
	const Json found = Selection::starting_with(moves, "8C");
	std::set<Pick> lists;
	for (const Json& move : found) {
		const Pick cards = Selection::cards_of(move);
		ASSERT_FALSE(cards.empty());
		EXPECT_EQ(cards.front(), "8C");
		lists.insert(cards);
	}
	// The set would hide repeated card lists. The count of four together with the four distinct
	// lists below shows that there are none.
	EXPECT_EQ(found.size(), 4u);
	EXPECT_EQ(lists, (std::set<Pick>{{"8C"}, {"8C", "QC"}, {"8C", "5C"}, {"8C", "QC", "5C"}}));
	EXPECT_TRUE(Selection::starting_with(moves, "QC").empty());
}

TEST_F(SelectionTest, TheExactMoveOfAFullPickIsAcceptedByTheEngine) {
	const Json move = Selection::exact(moves, {"8C", "QC", "5C"});
	ASSERT_FALSE(move.empty());
	// Applied to the same state the moves were listed from, so a refusal would mean that the two
	// disagree.
	const KadiEngine::Result result = KadiEngine::apply_action(state, 0, move);
	EXPECT_TRUE(result.ok) << result.error;
}

TEST_F(SelectionTest, ListOrderDecidesWhichExactMoveIsFirst) {
	// Both plays have the same cards and differ only in "demand_suit", so the first in the list is
	// returned. The draw has no "cards" key and has to be passed over without harm.
	const Json list = Json::parse(R"([
		{"type": "draw"},
		{"type": "play", "cards": ["7H", "7S"]},
		{"type": "play", "cards": ["7H", "7S"], "demand_suit": "S"}
	])");
	const Json found = Selection::exact(list, {"7H", "7S"});
	EXPECT_FALSE(found.contains("demand_suit"));
}

TEST(SelectionForced, ForcedOnlyWhenDrawOrSkipIsTheSoleChoice) {
	struct Row {
		const char* name;
		const char* moves;
		const char* forced;
	};
	// Calling and passing do not count as alternatives, so a draw beside them is still forced, but
	// on their own they force nothing. A play, or a draw and a skip together, leaves a real choice
	// and gives "".
	const Row rows[] = {
	    {"empty list", "[]", ""},
	    {"draw beside a call and a pass", R"([{"type":"draw"},{"type":"call_kadi"},{"type":"pass"}])", "draw"},
	    {"skip alone", R"([{"type":"accept_skip"}])", "accept_skip"},
	    {"skip and draw is a choice", R"([{"type":"accept_skip"},{"type":"draw"}])", ""},
	    {"a play lifts the force", R"([{"type":"play","cards":["5C"]},{"type":"draw"}])", ""},
	    {"catch window", R"([{"type":"catch"},{"type":"pass"}])", ""},
	    {"call and pass only", R"([{"type":"call_kadi"},{"type":"pass"}])", ""},
	    {"not a list", R"({"type":"draw"})", ""},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(Selection::forced(Json::parse(row.moves)), row.forced);
	}
}

TEST(SelectionForced, FollowsTheEnginesLists) {
	// A hand with a card matching the top is never forced, nor is a copy of its list.
	const GameState open = TableFixture::build({{"8C", "QC", "5C", "3H"}, {"4S"}}, "8D");
	const Json open_moves = LegalMoves::enumerate(open, 0);
	const Json copy = open_moves;
	EXPECT_EQ(Selection::forced(open_moves), "");
	EXPECT_EQ(Selection::forced(copy), "");
	// Nothing follows 8D and nothing was drawn this turn: draw.
	const GameState stuck = TableFixture::build({{"5C", "3H"}, {"4S"}}, "8D");
	EXPECT_EQ(Selection::forced(LegalMoves::enumerate(stuck, 0)), "draw");
	// A skip waits and the seat holds no Jack: accept it.
	GameState skipped = TableFixture::build({{"5C", "3H"}, {"4S"}}, "JD");
	// Set by hand, because the built table only places the cards and a Jack on top does not by
	// itself leave a skip waiting here.
	skipped.jump_pending = 1;
	EXPECT_EQ(Selection::forced(LegalMoves::enumerate(skipped, 0)), "accept_skip");
}

}  // namespace
}  // namespace kadi
