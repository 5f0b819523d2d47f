// Commentary lines: one line per event through the shipped English tables, with the arguments
// each event type gives, the ".self" wording for the commentary's own seat, and silence for the
// events that have no line.
#include <gtest/gtest.h>

#include "demo/commentary.h"
#include "locale/strings.h"
#include "platform/json.h"

namespace kadi_test {
namespace {

using kadi::Commentary;
using kadi::Json;

class CommentaryLines : public testing::Test {
protected:
	// The terms and locale are static state that outlives a test, so they are set again before
	// each one. The expected lines are English and depend on it.
	void SetUp() override {
		kadi::Strings::set_terms("");
		kadi::Strings::set_locale(kadi::Strings::FALLBACK);
	}
	// A seat number is an index into this list: 0 is Juma, 1 is Baraka, 2 is Zawadi.
	Commentary _commentary{{"Juma", "Baraka", "Zawadi"}};
};

struct Row {
	const char* event;
	const char* line;
};

TEST_F(CommentaryLines, EachTypeFillsItsTextInOrder) {
	// Several rows pin one type's variants. A penalty served names its giver for "from" 2, but
	// takes the shorter text when "from" is -1 or left out. A forwarded penalty reports the total
	// of 5, not the 3 added. A missing count in a fine reads as 0.
	const Row rows[] = {
		{R"({"type": "cards_dealt", "players": 3, "hand_size": 7, "top": "5H"})", "7 cards each; 5H turned up."},
		{R"({"type": "card_played", "player": 1, "cards": ["7H", "7S"]})", "Baraka plays 7H, 7S."},
		{R"({"type": "cards_drawn", "player": 2, "count": 1})", "Zawadi draws a card."},
		{R"({"type": "penalty_stacked", "player": 0, "added": 2, "total": 2})", "Penalty! 2 cards owed."},
		{R"({"type": "penalty_forwarded", "player": 0, "added": 3, "total": 5})", "Penalty passed on: 5 cards owed."},
		{R"({"type": "penalty_blocked", "player": 2, "cancelled": 7})", "Zawadi blocks a penalty of 7 with an Ace."},
		{R"({"type": "penalty_served", "player": 0, "count": 4, "from": 2})", "Juma picks up 4 penalty cards from Zawadi."},
		{R"({"type": "penalty_served", "player": 0, "count": 4, "from": -1})", "Juma picks up 4 penalty cards."},
		{R"({"type": "penalty_served", "player": 0, "count": 4})", "Juma picks up 4 penalty cards."},
		{R"({"type": "question_answered", "player": 1, "answer": "9H"})", "The question is answered with 9H."},
		{R"({"type": "player_skipped", "player": 1})", "Baraka is skipped."},
		{R"({"type": "kadi_called", "player": 0, "fine": 0, "reason": ""})", "Juma shouts \"Niko Kadi!\""},
		{R"({"type": "round_won", "player": 2})", "Zawadi wins the round!"},
		{R"({"type": "kadi_fined", "player": 1, "count": 2})", "Baraka is fined 2 cards."},
		{R"({"type": "kadi_fined", "player": 1})", "Baraka is fined 0 cards."},
		{R"({"type": "suit_demanded", "player": 0, "suit": "S"})", "The Ace asks for spades."},
		{R"({"type": "card_demanded", "player": 0, "card": "9D"})", "The Aces ask for 9D."},
		{R"({"type": "direction_reversed", "player": 0, "direction": -1})", "Direction reversed."},
		{R"({"type": "kadi_caught", "catcher": 2, "player": 0, "fine": 1})", "Zawadi catches Juma! Fine: 1 cards."},
		{R"({"type": "deck_reshuffled", "count": 40})", "The discards are shuffled into a new pile of 40 cards."},
		{R"({"type": "round_scored", "round": [0, 12, 7], "totals": [10, 12, 107]})", "Totals: [10, 12, 107]"},
		// A seat outside the names.
		{R"({"type": "cards_drawn", "player": 5, "count": 1})", "Player 5 draws a card."},
	};
	for (const Row& row : rows) {
		// The event's text is streamed out because a failing row would otherwise not show which
		// event it was.
		EXPECT_EQ(_commentary.line(Json::parse(row.event)), row.line) << row.event;
	}
}

TEST_F(CommentaryLines, EventsWithoutALineAreSilent) {
	for (const char* type : {"turn_changed", "penalty_finish_held", "question_asked", "demand_satisfied", "demand_lapsed",
	                         "finish_held", "kadi_window_opened", "player_eliminated", "no_such_event"}) {
		// Seat 0 has a name here, so the silence comes from the type and not from an unknown
		// player.
		EXPECT_EQ(_commentary.line(Json{{"type", type}, {"player", 0}}), "") << type;
	}
	// Input that is no event at all must also give an empty line instead of throwing: first an
	// array in place of an object, then a type that is a number.
	EXPECT_EQ(_commentary.line(Json::array()), "");
	EXPECT_EQ(_commentary.line(Json{{"type", 7}}), "");
}

TEST_F(CommentaryLines, TheOwnSeatGetsTheSelfWording) {
	Commentary mine({"Juma", "Baraka"});
	// A separate object is used because setting the own seat would change the wording of the
	// shared fixture's lines.
	mine.self_seat = 1;
	EXPECT_EQ(mine.line(Json::parse(R"({"type": "card_played", "player": 1, "cards": ["7H"]})")), "You play 7H.");
	// Only the acting player turns into "You"; the giver, seat 0, is still named.
	EXPECT_EQ(mine.line(Json::parse(R"({"type": "penalty_served", "player": 1, "count": 2, "from": 0})")),
	          "You pick up 2 penalty cards from Juma.");
	EXPECT_EQ(mine.line(Json::parse(R"({"type": "card_played", "player": 0, "cards": ["7H"]})")), "Juma plays 7H.");
	// No ".self" form for a stacked penalty: the plain text stands.
	EXPECT_EQ(mine.line(Json::parse(R"({"type": "penalty_stacked", "player": 1, "total": 2})")), "Penalty! 2 cards owed.");
}

TEST_F(CommentaryLines, TheLocaleChangesTheWording) {
	// The fixture's commentary was built before this switch, so the wording has to be looked up
	// when a line is asked for, not at construction.
	kadi::Strings::set_locale("sw");
	EXPECT_EQ(_commentary.line(Json::parse(R"({"type": "card_played", "player": 0, "cards": ["7H"]})")), "Juma anacheza 7H.");
	// Puts the locale back for tests outside this fixture, which do not run its SetUp. The EXPECT
	// above does not end the test on a mismatch, so this is still reached then.
	kadi::Strings::set_locale(kadi::Strings::FALLBACK);
}

}  // namespace
}  // namespace kadi_test
