// The event vocabulary, the typed event list and the dictionary form of each event.
#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::EventList;
using kadi::Events;
using kadi::EventType;

// The position of a name in this table must equal the value of its enumerator, so an event type
// added in the middle of the enum needs its name at the same place here. A type appended at the
// end changes EVENT_TYPE_NB and fails the size check until its name is added.
TEST(EventsTest, ThirtyThreeNamesInVocabularyOrder) {
	const std::vector<std::string> names = {
		"cards_dealt", "card_played", "cards_drawn", "turn_changed", "direction_reversed", "player_skipped",
		"extra_turn", "penalty_stacked", "penalty_forwarded", "penalty_blocked", "penalty_served",
		"penalty_finish_held", "jack_kickback", "question_asked", "question_answered", "question_unanswered",
		"suit_demanded", "card_demanded", "demand_satisfied", "demand_lapsed", "finish_held", "kadi_called",
		"kadi_window_opened", "kadi_fined", "kadi_lapsed", "kadi_catch_window_opened", "kadi_caught",
		"kadi_catch_missed", "deck_reshuffled", "round_won", "round_scored", "player_eliminated", "match_over",
	};
	// A fatal check, because the loop casts each index to an EventType and would otherwise go past
	// the last real type or miss some.
	ASSERT_EQ(static_cast<std::size_t>(EventType::EVENT_TYPE_NB), names.size());
	for (std::size_t i = 0; i < names.size(); ++i) {
		const auto type = static_cast<EventType>(i);
		EXPECT_EQ(Events::name(type), names[i]);
		EXPECT_EQ(Events::type_of(names[i]), type);
	}
	EXPECT_EQ(Events::KADI_CATCH_WINDOW_OPENED, "kadi_catch_window_opened");
	EXPECT_EQ(Events::CARDS_DEALT, "cards_dealt");
	// The lookup is exact and case-sensitive, and a miss gives an empty optional. The end marker
	// has an empty name, yet looking that name up must not give the marker back.
	EXPECT_FALSE(Events::type_of("").has_value());
	EXPECT_FALSE(Events::type_of("CARDS_DEALT").has_value());
	EXPECT_EQ(Events::name(EventType::EVENT_TYPE_NB), "");
}

TEST(EventsTest, MakePutsSeqAndTypeFirstAndKeepsThePayloadOrder) {
	Json payload = Json::object();
	payload["player"] = 2;
	payload["cards"] = json_codes({"7H"});
	payload["count"] = 1;
	const Json e = Events::make(9, Events::CARD_PLAYED, payload);
	EXPECT_EQ(keys_of(e), (std::vector<std::string>{"seq", "type", "player", "cards", "count"}));
	EXPECT_EQ(e["seq"], 9);
	EXPECT_EQ(e["type"], "card_played");

	// A payload cannot override the two leading keys: its seq 100 and type round_won are dropped,
	// the arguments 3 and turn_changed stand, and player keeps its place after them.
	Json sneaky = Json::object();
	sneaky["seq"] = 100;
	sneaky["player"] = 1;
	sneaky["type"] = "round_won";
	const Json s = Events::make(3, Events::TURN_CHANGED, sneaky);
	EXPECT_EQ(keys_of(s), (std::vector<std::string>{"seq", "type", "player"}));
	EXPECT_EQ(s["seq"], 3);
	EXPECT_EQ(s["type"], "turn_changed");

	// A missing payload and one that is not an object are treated alike: the event is just its
	// number and type.
	EXPECT_EQ(keys_of(Events::make(1, Events::DEMAND_SATISFIED)), (std::vector<std::string>{"seq", "type"}));
	EXPECT_EQ(keys_of(Events::make(1, Events::DEMAND_SATISFIED, Json::array({1, 2}))),
	          (std::vector<std::string>{"seq", "type"}));
}

// Typed events share one struct, so the event type decides which key a slot is written under. For
// example lists[0] becomes eliminated in the deal, cards in the served penalty and totals at the
// end of the match.
TEST(EventsTest, TypedEventsWriteTheirPayloadKeysInOrder) {
	EventList list;
	{
		auto& e = list.add(EventType::CARDS_DEALT, 1);
		e.player = 3;
		e.a = 7;
		e.card = card_of("5H");
		const bool flags[] = {false, true, false};
		e.lists[0] = list.store_flags(flags);
	}
	{
		auto& e = list.add(EventType::CARDS_DRAWN, 2);
		e.player = 1;
		e.a = 1;
	}
	{
		// Three parallel lists: index 1 says that seat 1 added 3H, worth 3. The values 2 + 3 + 5
		// give the count of 10.
		const std::vector<Card> cards = cards_of({"2H", "3H", "JOK1"});
		const int adders[] = {0, 1, 2};
		const int values[] = {2, 3, 5};
		const auto c = list.store(std::span<const Card>(cards));
		const auto ad = list.store(std::span<const int>(adders));
		const auto v = list.store(std::span<const int>(values));
		auto& e = list.add(EventType::PENALTY_SERVED, 3);
		e.player = 0;
		e.a = 10;
		e.b = 2;
		e.lists[0] = c;
		e.lists[1] = ad;
		e.lists[2] = v;
	}
	{
		auto& e = list.add(EventType::KADI_CAUGHT, 4);
		e.player = 0;
		e.c = 2;
		e.a = 1;
	}
	{
		// Suit and card are left unset on purpose; the check on event 4 below expects them as
		// empty strings, not as missing keys.
		auto& e = list.add(EventType::FINISH_HELD, 5);
		e.player = 1;
	}
	{
		auto& e = list.add(EventType::KADI_CALLED, 6);
		e.player = 1;
		e.a = 2;
		e.reason = kadi::KadiReason::LATE;
	}
	{
		const int totals[] = {40, 25, 99};
		const auto t = list.store(std::span<const int>(totals));
		auto& e = list.add(EventType::MATCH_OVER, 7);
		e.player = 1;
		e.flag = true;
		e.lists[0] = t;
	}
	list.add(EventType::DEMAND_SATISFIED, 8);

	const Json all = list.to_json();
	ASSERT_EQ(all.size(), 8u);
	EXPECT_EQ(keys_of(all[0]), (std::vector<std::string>{"seq", "type", "players", "eliminated", "hand_size", "top"}));
	EXPECT_EQ(all[0]["players"], 3);
	EXPECT_EQ(all[0]["eliminated"], Json::array({false, true, false}));
	EXPECT_EQ(all[0]["hand_size"], 7);
	EXPECT_EQ(all[0]["top"], "5H");
	EXPECT_EQ(keys_of(all[1]), (std::vector<std::string>{"seq", "type", "player", "count"}));
	EXPECT_EQ(keys_of(all[2]),
	          (std::vector<std::string>{"seq", "type", "player", "count", "from", "cards", "adders", "values"}));
	EXPECT_EQ(all[2]["cards"], json_codes({"2H", "3H", "JOK1"}));
	EXPECT_EQ(all[2]["adders"], json_ints({0, 1, 2}));
	EXPECT_EQ(all[2]["values"], json_ints({2, 3, 5}));
	EXPECT_EQ(all[2]["from"], 2);
	// The catcher is written before the caught player here, unlike the other events with a player,
	// where that key follows type directly.
	EXPECT_EQ(keys_of(all[3]), (std::vector<std::string>{"seq", "type", "catcher", "player", "fine"}));
	EXPECT_EQ(all[3]["catcher"], 2);
	EXPECT_EQ(all[4]["suit"], "");
	EXPECT_EQ(all[4]["card"], "");
	EXPECT_EQ(all[5]["reason"], "late");
	EXPECT_EQ(all[5]["fine"], 2);
	EXPECT_EQ(keys_of(all[6]), (std::vector<std::string>{"seq", "type", "player", "knockout", "totals"}));
	EXPECT_EQ(all[6]["knockout"], true);
	EXPECT_EQ(keys_of(all[7]), (std::vector<std::string>{"seq", "type"}));
	// The argument is an index into the list and not an event number: index 2 holds the event with
	// seq 3.
	EXPECT_EQ(list.to_json(2), all[2]);

	EXPECT_TRUE(list.has(EventType::KADI_CAUGHT));
	EXPECT_FALSE(list.has(EventType::ROUND_WON));
	// Fatal, since the next line dereferences the pointer; find gives nullptr for a type that is
	// not in the list.
	ASSERT_NE(list.find(EventType::CARDS_DRAWN), nullptr);
	EXPECT_EQ(list.find(EventType::CARDS_DRAWN)->seq, 2);
	EXPECT_EQ(list.find(EventType::ROUND_WON), nullptr);
}

// The knockout key is written when the flag is set and left out otherwise, so readers must treat
// its absence as false.
TEST(EventsTest, AClassicMatchOverHasNoKnockoutKey) {
	EventList list;
	const int totals[] = {0, 125};
	const auto t = list.store(std::span<const int>(totals));
	auto& e = list.add(EventType::MATCH_OVER, 1);
	e.player = 1;
	e.lists[0] = t;
	EXPECT_EQ(keys_of(list.to_json(0)), (std::vector<std::string>{"seq", "type", "player", "totals"}));
}

// An event refers to lists stored in its own EventList. After an append, the event from b must
// still read 7H and 7S and not the 9C that a stored first.
TEST(EventsTest, AppendMovesTheListsAlong) {
	EventList a;
	EventList b;
	{
		const std::vector<Card> cards = cards_of({"9C"});
		const auto span = a.store(std::span<const Card>(cards));
		auto& e = a.add(EventType::CARD_PLAYED, 1);
		e.player = 0;
		e.lists[0] = span;
	}
	{
		const std::vector<Card> cards = cards_of({"7H", "7S"});
		const auto span = b.store(std::span<const Card>(cards));
		auto& e = b.add(EventType::CARD_PLAYED, 2);
		e.player = 1;
		e.lists[0] = span;
	}
	// Taken before the append as the reference. Equality afterwards also shows that the event
	// keeps its seq of 2 and is not renumbered.
	const Json b_alone = b.to_json(0);
	a.append(b);
	ASSERT_EQ(a.size(), 2u);
	EXPECT_EQ(a.to_json(1), b_alone);
	EXPECT_EQ(a.to_json(0)["cards"], json_codes({"9C"}));
	a.clear();
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.to_json(), Json::array());
}

// Two seats forward a stack, a third serves it: the served event names the cards that built it.
TEST(EventsTest, AServedStackNamesItsCardsAddersAndValues) {
	// With three seats the turn is back at seat 0 after the Joker, so the seat that began the
	// stack serves it. The event names seat 2 as from, the last one to add to it.
	const GameState s0 = TableFixture::build({{"2H", "9C"}, {"3H", "9C"}, {"JOK1", "9C"}}, "5H");
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	const auto r2 = must_apply(r1.state, 1, play({"3H"}));
	const auto r3 = must_apply(r2.state, 2, play({"JOK1"}));
	const auto r4 = must_apply(r3.state, 0, draw());
	const Json served = find(r4.events, Events::PENALTY_SERVED);
	ASSERT_FALSE(served.empty()) << kadi::compact(r4.events);
	EXPECT_EQ(served["player"], 0);
	EXPECT_EQ(served["cards"], json_codes({"2H", "3H", "JOK1"}));
	EXPECT_EQ(served["adders"], json_ints({0, 1, 2}));
	EXPECT_EQ(served["values"], json_ints({2, 3, 5}));
	EXPECT_EQ(served["from"], 2);
	EXPECT_EQ(served["count"], 10);
	EXPECT_EQ(keys_of(served),
	          (std::vector<std::string>{"seq", "type", "player", "count", "from", "cards", "adders", "values"}));
}

TEST(EventsTest, NumbersRiseByOneWithinAnActionAndARefusalTakesNone) {
	const GameState s0 = TableFixture::build({{"2H", "9C"}, {"3H", "9C"}}, "5H");
	const auto r1 = must_apply(s0, 0, play({"2H"}));
	ASSERT_GE(r1.events.size(), 2u);
	// Numbering continues from the state's counter, which is 0 in a built position, so the first
	// event is 1. After the loop expected is one past the last number, hence the minus one below.
	std::int64_t expected = s0.seq + 1;
	for (const Json& e : r1.events) {
		EXPECT_EQ(e["seq"], expected++);
	}
	EXPECT_EQ(r1.state.seq, expected - 1);
	// Calls the engine directly because a refusal is wanted: 9C cannot be played on an owed stack.
	// The counter must stay put, or the next accepted action would leave a gap.
	const auto refused = KadiEngine::apply_action(r1.state, 1, play({"9C"}));
	EXPECT_FALSE(refused.ok);
	EXPECT_EQ(refused.state.seq, r1.state.seq);
	const auto r2 = must_apply(r1.state, 1, play({"3H"}));
	EXPECT_EQ(r2.events.front()["seq"], r1.state.seq + 1);
}

}  // namespace
}  // namespace kadi_test
