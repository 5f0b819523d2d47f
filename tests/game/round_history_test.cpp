// The round's log from real engine batches: one entry per play (a chain is one entry), one per
// shout, a play's penalty, block and demand landing on it, the cap of 60, the owner of the top card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/house_rules.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "engine/table_fixture.h"
#include "game/widgets/round_history.h"

namespace kadi {
namespace {

using Codes = std::vector<std::string>;
using Hands = std::vector<Codes>;

// An action with nothing but its type, which is all that a draw or a shout needs.
Json action_of(std::string_view type) { return Json{{std::string(action_keys::TYPE), std::string(type)}}; }

// The demand travels inside the play action itself, under the key given, so one engine call both
// plays the cards and asks.
Json play_asking(const Codes& cards, std::string_view key, std::string_view what) {
	Json extra = Json::object();
	extra[key] = std::string(what);
	return TableFixture::play(cards, extra);
}

// Applies the seats' actions in turn from a staged position, recording every batch.
struct Round {
	GameState state;
	RoundHistory history;

	// Plays one action and feeds its events to the log, so state and history advance together. A
	// refused action is reported with EXPECT, because ASSERT cannot be used in a function that
	// returns a value.
	Json apply(int seat, const Json& action) {
		KadiEngine::Result r = KadiEngine::apply_action(state, seat, action);
		EXPECT_TRUE(r.ok) << r.error << " for " << compact(action);
		state = std::move(r.state);
		history.record(r.events);
		return r.events;
	}
};

// An entry as the panel reads it, for readable comparisons.
struct Seen {
	std::string kind;
	int player;
	Codes cards;
	int penalty;
	bool blocked;
	std::string demand;
	// The vector comparisons in the tests rest on this; being defaulted, it takes in each field,
	// so a new one is compared without further work.
	bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Seen.
void PrintTo(const Seen& s, std::ostream* out) {
	*out << s.kind << " by " << s.player << " [";
	for (const std::string& c : s.cards) {
		*out << c << ' ';
	}
	*out << "] penalty " << s.penalty << " blocked " << s.blocked << " demand '" << s.demand << "'";
}

Seen seen(const Json& entry) {
	// The fallback of -9 differs from the -1 that the log itself stores for an unknown player, so
	// an unreadable number cannot pass as a real default.
	Seen s{json_string(entry["kind"]), json_int32(entry["player"], -9), {}, json_int32(entry["penalty"], -9),
	       json_bool(entry["blocked"], false), json_string(entry["demand"])};
	for (const Json& c : entry["cards"]) {
		// This throws on a card that is not a string, so reading an entry also checks that the log
		// kept only strings.
		s.cards.push_back(c.get<std::string>());
	}
	return s;
}

// Keeps the log's own order, oldest entry first, which is also the order of the expected lists.
std::vector<Seen> seen_all(const RoundHistory& history) {
	std::vector<Seen> out;
	for (const Json& entry : history.entries()) {
		out.push_back(seen(entry));
	}
	return out;
}

struct PlayRow {
	const char* name;
	// The index of a hand is its seat, the same number that the actions use.
	Hands hands;
	std::string top;
	// Actions by seat, in turn.
	std::vector<std::pair<int, Json>> actions;
	std::vector<Seen> expected;
};

void PrintTo(const PlayRow& row, std::ostream* out) { *out << row.name; }

class PlayEntryTest : public testing::TestWithParam<PlayRow> {};

TEST_P(PlayEntryTest, EachPlayIsOneEntryCarryingWhatItCaused) {
	const PlayRow& row = GetParam();
	Round round{TableFixture::build(row.hands, row.top), {}};
	for (const auto& [seat, action] : row.actions) {
		round.apply(seat, action);
	}
	// The whole list is compared, so an entry too many fails just as a wrong one does.
	EXPECT_EQ(seen_all(round.history), row.expected);
}

// Each hand holds more cards than it plays, so no row empties a hand. Penalties show the running
// total at the time of the play: 2H leaves 2, and 3H on top of it makes 2 + 3 = 5, while the first
// entry stays at 2. An ace that blocks the stack carries 0 and the blocked mark instead.
INSTANTIATE_TEST_SUITE_P(
	RoundHistory, PlayEntryTest,
	testing::Values(
		PlayRow{"OneCard", {{"7H", "9C"}, {"4D"}}, "5H", {{0, TableFixture::play({"7H"})}},
		        {{"play", 0, {"7H"}, 0, false, ""}}},
		PlayRow{"AChainOfThreeIsOneEntry", {{"7H", "7S", "7C", "9D"}, {"4D"}}, "5H",
		        {{0, TableFixture::play({"7H", "7S", "7C"})}}, {{"play", 0, {"7H", "7S", "7C"}, 0, false, ""}}},
		// The second entry holds the whole stack; the first keeps what it was.
		PlayRow{"ATwoThenAForwardedThree", {{"2H", "9C"}, {"3H", "9D"}, {"4D"}}, "5H",
		        {{0, TableFixture::play({"2H"})}, {1, TableFixture::play({"3H"})}},
		        {{"play", 0, {"2H"}, 2, false, ""}, {"play", 1, {"3H"}, 5, false, ""}}},
		PlayRow{"AnAceOnARunningStackBlocksIt", {{"2H", "9C"}, {"AH", "9D"}, {"4D"}}, "5H",
		        {{0, TableFixture::play({"2H"})}, {1, TableFixture::play({"AH"})}},
		        {{"play", 0, {"2H"}, 2, false, ""}, {"play", 1, {"AH"}, 0, true, ""}}},
		PlayRow{"OneAceDemandsASuit", {{"AH", "9C"}, {"4D"}}, "5H",
		        {{0, play_asking({"AH"}, action_keys::DEMAND_SUIT, "S")}}, {{"play", 0, {"AH"}, 0, false, "S"}}},
		PlayRow{"TwoAcesDemandACard", {{"AH", "AS", "9C"}, {"4D"}}, "5H",
		        {{0, play_asking({"AH", "AS"}, action_keys::DEMAND_CARD, "9C")}},
		        {{"play", 0, {"AH", "AS"}, 0, false, "9C"}}},
		PlayRow{"ADrawAddsNothing", {{"9C", "4S"}, {"4D"}}, "5H", {{0, action_of(LegalMoves::DRAW)}}, {}},
		PlayRow{"EatingAPenaltyAddsNothing", {{"2H", "9C"}, {"9D", "4C"}}, "5H",
		        {{0, TableFixture::play({"2H"})}, {1, action_of(LegalMoves::DRAW)}},
		        {{"play", 0, {"2H"}, 2, false, ""}}}),
	[](const testing::TestParamInfo<PlayRow>& info) { return std::string(info.param.name); });

// One shout by seat 0: its hand, the rule in force and whether a declare window is open go in; the
// fine and reason come out.
struct ShoutRow {
	const char* name;
	Codes own;
	int false_fine;
	bool window;
	int fine;
	std::string reason;
};

void PrintTo(const ShoutRow& row, std::ostream* out) { *out << row.name; }

class ShoutEntryTest : public testing::TestWithParam<ShoutRow> {};

TEST_P(ShoutEntryTest, AShoutIsOneEntryWithItsFineAndNoCards) {
	const ShoutRow& row = GetParam();
	HouseRules rules;
	rules.kadi_false_fine = row.false_fine;
	GameState state = TableFixture::build({row.own, {"9D", "4C"}}, "5H", rules);
	// The window must be set up before the round is built, because Round takes its own copy of the
	// state.
	if (row.window) {
		TableFixture::with_window(state);
	}
	Round round{state, {}};
	const Json events = round.apply(0, action_of(LegalMoves::CALL_KADI));
	// The checks below read the last entry, so the test stops here if the log is empty or holds a
	// second one.
	ASSERT_EQ(round.history.entries().size(), 1u) << compact(events);
	const Json& entry = round.history.last();
	EXPECT_EQ(entry["kind"], "kadi");
	EXPECT_EQ(entry["player"], 0);
	EXPECT_EQ(entry["cards"], Json::array());
	EXPECT_EQ(entry["fine"], row.fine);
	EXPECT_EQ(entry["reason"], row.reason);
	EXPECT_EQ(entry["penalty"], 0);
}

// The fines come from different rules: the false call pays the 3 set in its row, while the late
// call pays 1 although its false fine is 0.
INSTANTIATE_TEST_SUITE_P(
	RoundHistory, ShoutEntryTest,
	testing::Values(ShoutRow{"FreeCall", {"7H", "7S"}, 0, false, 0, ""},
	                // The fine's draw that follows makes no second entry.
	                ShoutRow{"FalseCallFined", {"7H", "9S", "KD"}, 3, false, 3, "false"},
	                // Outside the declare window, under the default late fine.
	                ShoutRow{"LateCall", {"7H", "7S"}, 0, true, 1, "late"}),
	[](const testing::TestParamInfo<ShoutRow>& info) { return std::string(info.param.name); });

TEST(RoundHistoryTest, AShoutNeverTakesAPlaysConsequencesOrItsTopCard) {
	RoundHistory history;
	// A play, a shout between it and its own demand, as a batch may order them.
	history.record(Json::array({Events::make(1, Events::CARD_PLAYED, {{"player", 2}, {"cards", {"AH"}}}),
	                            Events::make(2, Events::KADI_CALLED, {{"player", 1}, {"fine", 0}, {"reason", ""}}),
	                            Events::make(3, Events::SUIT_DEMANDED, {{"player", 2}, {"suit", "C"}})}));
	// The demand arrives when the shout is already the newest entry, so it has to skip back over
	// it to the play at index 0.
	ASSERT_EQ(history.entries().size(), 2u);
	EXPECT_EQ(history.entries()[0]["demand"], "C");
	EXPECT_EQ(history.entries()[1]["demand"], "");
	EXPECT_EQ(history.owner_of_top("AH"), 2);
}

TEST(RoundHistoryTest, OnlyTheLastCardOfTheNewestPlayHasAnOwner) {
	Round round{TableFixture::build({{"7H", "7S", "7C", "9D"}, {"7D", "4C"}}, "5H"), {}};
	// With no play logged the answer is -1 for a real code and for an empty one alike.
	EXPECT_EQ(round.history.owner_of_top("5H"), -1) << "the card turned up at the deal belongs to nobody";
	EXPECT_EQ(round.history.owner_of_top(""), -1);
	round.apply(0, TableFixture::play({"7H", "7S", "7C"}));
	EXPECT_EQ(round.history.owner_of_top("7C"), 0);
	EXPECT_EQ(round.history.owner_of_top("7H"), -1) << "a chain's earlier cards belong to nobody";
	EXPECT_EQ(round.history.owner_of_top("7S"), -1);
	round.apply(1, TableFixture::play({"7D"}));
	EXPECT_EQ(round.history.owner_of_top("7D"), 1);
	EXPECT_EQ(round.history.owner_of_top("7C"), -1) << "a covered card belongs to nobody";
	// A shout after the play leaves the top card with the player.
	round.history.record(Json::array({Events::make(99, Events::KADI_CALLED, {{"player", 0}, {"fine", 0}})}));
	EXPECT_EQ(round.history.owner_of_top("7D"), 1);
}

// Builds one batch of single-card plays with both ends included: plays(1, 60) has 60 events. The
// loop number doubles as the sequence number, so a test can tell which entries were dropped.
Json plays(int from, int to) {
	Json events = Json::array();
	for (int i = from; i <= to; ++i) {
		events.push_back(Events::make(i, Events::CARD_PLAYED, {{"player", i % 4}, {"cards", {"9C"}}}));
	}
	return events;
}

TEST(RoundHistoryTest, TheLogHoldsTheNewestSixtyEntries) {
	RoundHistory sixty_and_a_shout;
	sixty_and_a_shout.record(plays(1, 60));
	sixty_and_a_shout.record(Json::array({Events::make(61, Events::KADI_CALLED, {{"player", 3}})}));
	// Shouts count towards the cap too: 60 plays and one shout make 61, so the play with sequence
	// number 1 is dropped.
	ASSERT_EQ(sixty_and_a_shout.entries().size(), 60u);
	EXPECT_EQ(sixty_and_a_shout.last()["kind"], "kadi");
	EXPECT_EQ(sixty_and_a_shout.entries().front()["seq"], 2) << "the oldest play has gone";

	RoundHistory seventy;
	seventy.record(plays(1, 70));
	ASSERT_EQ(seventy.entries().size(), 60u);
	// The cap also holds within one batch: of 70 plays the first 10 go, leaving 11 to 70.
	EXPECT_EQ(seventy.entries().front()["seq"], 11);
	EXPECT_EQ(seventy.last()["seq"], 70);
}

TEST(RoundHistoryTest, NewestFirstWithAndWithoutALimit) {
	RoundHistory history;
	history.record(plays(1, 3));
	// The results are dereferenced to reach the entries, and they are read here before the log is
	// cleared.
	const auto all = history.newest_first();
	ASSERT_EQ(all.size(), 3u);
	EXPECT_EQ((*all[0])["seq"], 3);
	EXPECT_EQ((*all[2])["seq"], 1);
	const auto two = history.newest_first(2);
	ASSERT_EQ(two.size(), 2u);
	EXPECT_EQ((*two[0])["seq"], 3);
	EXPECT_EQ((*two[1])["seq"], 2);
	// A limit above the size gives what there is, with no padding.
	EXPECT_EQ(history.newest_first(10).size(), 3u);

	history.clear();
	EXPECT_TRUE(history.entries().empty());
	// On an empty log the last entry is an empty object, so callers can look at it without
	// checking the size first.
	EXPECT_EQ(history.last(), Json::object());
	EXPECT_TRUE(history.newest_first().empty());
}

TEST(RoundHistoryTest, MalformedBatchesFromAPeerAddOnlyWhatTheyCanSay) {
	RoundHistory history;
	history.record(Json("not a batch"));
	history.record(Json::object());
	// The items that are not event objects are passed over one by one, without giving up on the
	// rest of the batch.
	history.record(Json::array({1, "x", Json::array(), Events::make(5, Events::PENALTY_STACKED, {{"total", 4}})}));
	EXPECT_TRUE(history.entries().empty()) << "a consequence with no play before it is ignored";
	// Missing keys take their defaults; cards that are not codes are left out.
	history.record(Json::array({Json{{"type", "card_played"}, {"cards", Json::array({"9C", 7, nullptr, "9D"})}},
	                            Json{{"type", "card_played"}, {"cards", "9C"}}}));
	ASSERT_EQ(history.entries().size(), 2u);
	EXPECT_EQ(seen(history.entries()[0]), (Seen{"play", -1, {"9C", "9D"}, 0, false, ""}));
	EXPECT_EQ(history.entries()[0]["seq"], 0);
	// Here the cards were a bare string instead of an array, so the play is still logged but with
	// no cards.
	EXPECT_EQ(seen(history.entries()[1]), (Seen{"play", -1, {}, 0, false, ""}));
	// 9D ends the older play, but the newest one has no cards, and neither play names a player.
	EXPECT_EQ(history.owner_of_top("9D"), -1);
}

}  // namespace
}  // namespace kadi
