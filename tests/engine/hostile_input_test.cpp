// Outside data of every odd shape: rules, states and actions must be refused or defaulted, never
// crash, and a refused action must leave the state exactly as it was.
#include <limits>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::EventList;
using kadi::Move;
using kadi::MoveList;
using kadi::MoveType;

// Wraps a one-card list in further lists: depth 0 gives the plain list, and depth 2 puts two more
// lists around it.
Json nested(int depth) {
	Json v = Json::array({"7H"});
	for (int i = 0; i < depth; ++i) {
		v = Json::array({v});
	}
	return v;
}

// Starts from an empty array, so a count of zero gives an empty list and not null.
Json many(std::size_t count, const Json& item) {
	Json out = Json::array();
	for (std::size_t i = 0; i < count; ++i) {
		out.push_back(item);
	}
	return out;
}

// One value for each kind of JSON and for the edges within a kind: the integer limits, fractions,
// non-finite numbers, overlong text, deep nesting and long lists. Some of them are valid in
// places, such as "7H" as a card, "S" as a suit or 1 as a seat. Tests that use the list must
// therefore allow for acceptance and cannot expect a refusal each time.
std::vector<Json> junk_values() {
	Json obj = Json::object();
	obj["a"] = 1;
	// With the type set to play and no cards, this object looks like an action that lacks its main
	// part.
	obj["type"] = "play";
	return {
		Json(),
		Json(true),
		Json(false),
		Json(-1),
		Json(0),
		Json(1),
		Json(7),
		Json(99),
		Json(-99),
		Json(std::int64_t{1} << 31),
		Json(std::int64_t{1} << 53),
		Json(std::numeric_limits<std::int64_t>::max()),
		Json(std::numeric_limits<std::int64_t>::min()),
		Json(std::numeric_limits<std::uint64_t>::max()),
		Json(1e300),
		Json(-1e300),
		Json(0.5),
		Json(-0.0),
		Json(std::numeric_limits<double>::quiet_NaN()),
		Json(std::numeric_limits<double>::infinity()),
		Json(""),
		Json("x"),
		Json("7H"),
		Json("ZZ"),
		Json("7"),
		Json("JOK0"),
		Json("JOK9999"),
		Json("S"),
		Json(std::string(100000, 'Q')),
		Json::array(),
		Json::array({Json()}),
		Json::array({"7H"}),
		Json::array({"ZZ"}),
		Json::array({1, 2, 3}),
		Json::array({-5, 400}),
		Json::array({true, false, true, false, true, false, true, false, true}),
		nested(40),
		Json::object(),
		obj,
		many(600, Json("7H")),
		many(9, Json::array({"7H"})),
		many(3, Json::array()),
	};
}

namespace rk = kadi::rule_keys;

TEST(HostileRulesTest, AnyValueForAnyRuleStaysInBounds) {
	const Json defaults = HouseRules{}.to_dict();
	for (auto it = defaults.begin(); it != defaults.end(); ++it) {
		for (const Json& junk : junk_values()) {
			Json d = defaults;
			d[it.key()] = junk;
			const HouseRules r = HouseRules::from_dict(d);
			// The dump is cut because one of the junk strings is 100000 characters long and would
			// bury the failure message.
			SCOPED_TRACE(it.key() + " = " + junk.dump().substr(0, 80));
			EXPECT_GE(r.deck_count, 1);
			EXPECT_LE(r.deck_count, kadi::MAX_DECKS);
			EXPECT_GE(r.jokers_per_deck, 0);
			EXPECT_LE(r.jokers_per_deck, kadi::MAX_JOKERS_PER_DECK);
			EXPECT_GE(r.hand_size, 0);
			EXPECT_LE(r.hand_size, kadi::MAX_HAND_SIZE);
			// Every other rule kept its default.
			Json back = r.to_dict();
			// The changed rule is taken out of both sides, since it may have been accepted,
			// clamped or reset. What remains must equal the defaults, so a bad value cannot
			// disturb its neighbours.
			back.erase(it.key());
			Json expected = defaults;
			expected.erase(it.key());
			EXPECT_EQ(back, expected);
		}
	}
	for (const Json& junk : junk_values()) {
		// Here the junk stands in place of the whole dictionary, and the result must still be a
		// full set of rules.
		EXPECT_EQ(HouseRules::from_dict(junk).to_dict().size(), 27u);
	}
}

TEST(HostileRulesTest, ADealUnderClampedRulesStaysWhole) {
	Json d = Json::object();
	d[std::string(rk::DECK_COUNT)] = 1e9;
	d[std::string(rk::JOKERS_PER_DECK)] = -4;
	// This value is too large for a 32-bit int. It has to be limited while still a floating
	// number, because converting it first is undefined in C++.
	d[std::string(rk::HAND_SIZE)] = 1e12;
	const HouseRules r = HouseRules::from_dict(d);
	for (int seats : {2, 4, kadi::MAX_SEATS}) {
		const auto dealt = KadiEngine::new_round(seats, r, 3);
		// Dealing may neither lose nor create cards, even where the largest hand size times the
		// seats would ask for more than the deck has.
		EXPECT_EQ(dealt.state.card_total(), r.total_deck_size());
		EXPECT_LE(dealt.state.card_total(), kadi::MAX_CARDS);
		// The first seat must have something to do after each deal, or the round could not begin.
		EXPECT_FALSE(LegalMoves::enumerate(dealt.state, dealt.state.current).empty());
	}
	HouseRules most;
	most.deck_count = kadi::MAX_DECKS;
	most.jokers_per_deck = kadi::MAX_JOKERS_PER_DECK;
	most.hand_size = kadi::MAX_HAND_SIZE;
	const auto big = KadiEngine::new_round(kadi::MAX_SEATS, most, 11);
	EXPECT_EQ(big.state.card_total(), kadi::MAX_DECKS * (52 + kadi::MAX_JOKERS_PER_DECK));
	// Seat counts below and above the range are brought into it instead of being refused, and the
	// deck stays the same size whatever number came in.
	for (int seats : {0, -3, 100}) {
		const auto odd = KadiEngine::new_round(seats, HouseRules{}, 1);
		EXPECT_GE(odd.state.player_count(), 1);
		EXPECT_LE(odd.state.player_count(), kadi::MAX_SEATS);
		EXPECT_EQ(odd.state.card_total(), 108);
	}
}

// A mid-round state with something in every list.
GameState busy() {
	GameState s = TableFixture::build({{"7H", "2S", "AH", "AD"}, {}, {"JOK1", "QC", "8C", "9C"}}, "5H");
	set_cards(s.discard_pile, {"4H", "2H", "3H", "5H"});
	s.penalty_stack = 5;
	s.penalty_from = 0;
	// Two stack cards go with the two adders below, which is_consistent needs. Without that the
	// tests built on this state would fail for a reason other than the value they change.
	set_cards(s.penalty_cards, {"2H", "3H"});
	s.penalty_adders.push_back(2);
	s.penalty_adders.push_back(0);
	s.penalty_finishers.push_back(1);
	s.awaiting_answer = 1;
	s.kadi_called[2] = true;
	s.kadi_grace[2] = 1;
	s.scores = {10, 20, 30};
	s.seq = 40;
	return s;
}

// Whatever came back must be a state the engine can work with without harm.
void exercise(const GameState& s, const std::string& label) {
	SCOPED_TRACE(label);
	// A fatal check, because the clamps below run from 0 to player_count - 1, and std::clamp is
	// undefined when the upper bound is the lower one. It leaves this helper only; the calling
	// test goes on.
	ASSERT_GE(s.player_count(), 1);
	ASSERT_LE(s.player_count(), kadi::MAX_SEATS);
	EXPECT_GE(s.current, 0);
	EXPECT_LT(s.current, s.player_count());
	EXPECT_TRUE(s.direction == 1 || s.direction == -1);
	EXPECT_LE(s.card_total(), kadi::MAX_CARDS);
	// A state read from outside keeps the engine's invariants, or the engine's own checks trip on it.
	EXPECT_TRUE(s.is_consistent()) << state_text(s).substr(0, 600);
	// The check above records a failure but does not stop, so this return keeps a broken state
	// from reaching the engine.
	if (!s.is_consistent()) {
		return;
	}
	const Json dict = s.to_dict();
	const auto again = GameState::from_dict(dict);
	ASSERT_TRUE(again.has_value()) << kadi::compact(dict).substr(0, 400);
	// Any repair must be finished after the first reading: writing the state out and reading it
	// again may change nothing more.
	EXPECT_EQ(again->to_dict(), dict);
	MoveList moves;
	GameState out;
	EventList events;
	// Runs one seat past each end. With three seats that is -1 to 3 for enumerate and apply, which
	// must cope with seats off the table, while view_for and on_kadi get the number clamped to 0
	// to 2.
	for (int seat = -1; seat <= s.player_count(); ++seat) {
		s.view_for(std::clamp(seat, 0, s.player_count() - 1));
		KadiEngine::on_kadi(s, std::clamp(seat, 0, s.player_count() - 1));
		// The list is reused from seat to seat, so enumerate has to replace its contents. Moves
		// left from the seat before would be refused below.
		LegalMoves::enumerate(s, seat, moves);
		for (std::size_t i = 0; i < moves.size(); ++i) {
			events.clear();
			const auto step = KadiEngine::apply(s, out, seat, moves[i], events);
			// Ties the two halves of the engine together: a move that enumerate lists must be one
			// that apply accepts.
			EXPECT_TRUE(step.ok()) << "listed but refused: " << kadi::move_text(moves[i]) << " "
			                       << kadi::refusal_text(step.refusal) << "\n" << state_text(s).substr(0, 600);
		}
		// These are tried whether or not they were listed. A refusal is fine as long as the
		// returned state is unchanged and no events come with it.
		for (const Json& a : {draw(), call(), pass(), catch_(), accept_skip()}) {
			const auto r = KadiEngine::apply_action(s, seat, a);
			if (!r.ok) {
				EXPECT_EQ(r.state.to_dict(), dict);
				EXPECT_TRUE(r.events.empty());
			}
		}
	}
}

TEST(HostileStateTest, NonObjectsAndEmptyObjectsAreRefusedWithAReason) {
	for (const Json& junk : junk_values()) {
		// Objects with content are left to the other tests; here a value has no usable key at all.
		if (junk.is_object() && !junk.empty()) {
			continue;
		}
		std::string error;
		EXPECT_FALSE(GameState::from_dict(junk, &error).has_value()) << junk.dump().substr(0, 80);
		EXPECT_FALSE(error.empty());
	}
	// Called without the error argument, which is optional, so a refusal must not write through
	// it.
	EXPECT_FALSE(GameState::from_dict(Json::object()).has_value());
}

TEST(HostileStateTest, EveryKeyTakesEveryJunkValueWithoutHarm) {
	const Json base = busy().to_dict();
	int accepted = 0;
	for (auto it = base.begin(); it != base.end(); ++it) {
		for (const Json& junk : junk_values()) {
			Json d = base;
			d[it.key()] = junk;
			std::string error;
			const auto s = GameState::from_dict(d, &error);
			// Both outcomes are allowed: an accepted state has to stand up to the engine, and a
			// refused one has to come with a reason.
			if (s) {
				++accepted;
				exercise(*s, it.key() + " = " + junk.dump().substr(0, 60));
			} else {
				EXPECT_FALSE(error.empty()) << it.key();
			}
		}
	}
	// Guards against an empty success. If the unchanged base were refused too, no state would ever
	// reach the engine and the loop would still pass.
	EXPECT_GT(accepted, 0);
}

TEST(HostileStateTest, ShapesThatCannotBeTaken) {
	const Json base = busy().to_dict();
	// Changes one key of a readable state, so the refusal is caused by that value and not by
	// something else in the state.
	const auto refused = [&](const std::string& key, const Json& value) {
		Json d = base;
		d[key] = value;
		EXPECT_FALSE(GameState::from_dict(d).has_value()) << key << " = " << value.dump().substr(0, 80);
	};
	refused("hands", Json::array());
	refused("hands", many(kadi::MAX_SEATS + 1, Json::array()));
	// The other two seats are kept, so the number of hands still fits the other lists and the
	// unreadable code is the cause.
	refused("hands", Json::array({json_codes({"7H", "ZZ"}), Json::array(), Json::array()}));
	refused("hands", Json::array({many(kadi::MAX_CARDS + 1, Json("7H")), Json::array(), Json::array()}));
	refused("draw_pile", many(kadi::MAX_CARDS, Json("7H")));  // more cards than any state holds
	refused("discard_pile", Json::array({"JOK0"}));
	refused("penalty_cards", Json::array({"2H"}));  // no longer as long as its adders
	refused("demanded_suit", "HH");
	refused("demanded_card", "ZZ");
	// Digits in a string are not taken for a number.
	refused("seq", "12");
}

// Stack cards with no stack owed break the penalty invariant: such a state is refused or repaired.
TEST(HostileStateTest, StackCardsWithoutAStackAreNotTaken) {
	Json d = busy().to_dict();
	// The two stack cards and their adders stay in place while the amount owed is gone.
	d["penalty_stack"] = 0;
	const auto s = GameState::from_dict(d);
	// The message is built only when the check fails, and it can fail only with a state present,
	// so reading through s there never touches an empty result.
	EXPECT_TRUE(!s.has_value() || s->is_consistent()) << state_text(*s).substr(0, 600);
}

TEST(HostileStateTest, RandomMutationsNeverHurt) {
	const std::vector<Json> junk = junk_values();
	const Json base = busy().to_dict();
	std::vector<std::string> keys = keys_of(base);
	// A fixed seed makes each run try the same mutations, so a failure can be repeated.
	kadi::Rng rng(4242);
	for (int i = 0; i < 1500; ++i) {
		Json d = base;
		const int changes = static_cast<int>(rng.range(1, 4));
		std::string label;
		for (int c = 0; c < changes; ++c) {
			// The range includes both ends, hence the size less one.
			const auto& key = keys[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(keys.size()) - 1))];
			// One of five equally likely numbers, so about a fifth of the changes remove a key and
			// the rest overwrite it. The same key can come up twice, and the label keeps the order
			// so that the final value can be worked out.
			if (rng.range(0, 4) == 0) {
				d.erase(key);
				label += "-" + key + " ";
			} else {
				const Json& v = junk[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(junk.size()) - 1))];
				d[key] = v;
				label += key + "=" + v.dump().substr(0, 30) + " ";
			}
		}
		if (const auto s = GameState::from_dict(d)) {
			exercise(*s, label);
		}
		// Stops at the first failing state, as its label is enough to go on and later ones would
		// flood the log.
		if (HasFailure()) {
			break;
		}
	}
}

TEST(HostileStateTest, OddButReadableStatesDoNotTrapTheEngine) {
	// Everybody out.
	GameState all_out = TableFixture::build({{"7H"}, {"9D"}, {"4C"}}, "5H");
	// The whole list is replaced, so it must have one entry for each of the three seats.
	all_out.eliminated = {true, true, true};
	exercise(all_out, "all eliminated");
	// The seat to act is out of the match.
	GameState gone = TableFixture::build({{"7H"}, {"9D"}, {"4C"}}, "5H");
	gone.eliminated[0] = true;
	exercise(gone, "current eliminated");
	// A catch window with nobody left to catch.
	GameState empty_window = TableFixture::build({{}, {"9D"}}, "5H");
	empty_window.phase = kadi::Phase::CATCH_WINDOW;
	empty_window.pending_finisher = 0;
	exercise(empty_window, "catch window without candidates");
	// Seat 0 is the finisher itself and no candidates are listed, so its catch is refused with the
	// catch wording.
	must_refuse(empty_window, 0, catch_(), "not the turn of this player to catch");
	// A declare window for a seat that is not the one to act.
	GameState stray = TableFixture::build({{"7H", "9C"}, {"9D"}}, "5H");
	stray.declare_pending = 1;
	exercise(stray, "stray declare window");
	// Nothing anywhere to draw.
	GameState dry = TableFixture::build({{}, {}}, "");
	// The builder supplies a draw pile of its own, which has to go before the table is really
	// without cards.
	dry.draw_pile.clear();
	exercise(dry, "no cards at all");
	const auto r = must_apply(dry, 0, draw());
	// Drawing from nothing is accepted and reported with a count of zero, so a seat with no cards
	// to take can still end its turn.
	EXPECT_EQ(r.events[0]["count"], 0);
	// A penalty stack far larger than the deck.
	GameState huge = TableFixture::build({{"7H"}, {"9D"}}, "2H");
	huge.penalty_stack = 1'000'000'000;
	// One stack card and one adder keep the lists paired, so the size of the stack is the only odd
	// thing about this state.
	set_cards(huge.penalty_cards, {"2H"});
	huge.penalty_adders.push_back(1);
	exercise(huge, "huge stack");
	const auto served = must_apply(huge, 0, draw());
	// Serving a billion cards moves just those that exist, so the total stays the same. The debt
	// is then written off in full and no remainder is carried on.
	EXPECT_EQ(served.state.card_total(), huge.card_total());
	EXPECT_EQ(served.state.penalty_stack, 0);
	// A huge pending skip.
	GameState skips = TableFixture::build({{"7H"}, {"9D"}}, "JH");
	skips.jump_pending = 1'000'000'000;
	exercise(skips, "huge skip");
}

TEST(HostileStateTest, AHandOfManyCopiesIsListedOnceEach) {
	// Forty copies of one code: every run length once, not every choice of copies.
	Codes sevens(40, "7H");
	const GameState s = TableFixture::build({sevens, {"9D"}}, "5H");
	const auto names = offered(s, 0);
	// 40 run lengths plus draw and call_kadi make 42. Counting each choice of copies would give
	// about 2 to the power of 40 plays. The check is fatal because fixed positions are read below.
	ASSERT_EQ(names.size(), 42u);
	EXPECT_EQ(names[0], "7H");
	EXPECT_EQ(names[1], "7H 7H");
	// Each code takes two characters and a space, except that the last has no space: 40 * 3 - 1 =
	// 119.
	EXPECT_EQ(names[39].size(), 40u * 3 - 1);
	EXPECT_EQ(names[40], "draw");
	EXPECT_EQ(names[41], "call_kadi");
}

// Puts junk in three places: as the whole action, as its type and as the cards of a play. The list
// is built on first use and then shared by reference, since several tests walk over it and some
// entries are large.
const std::vector<Json>& odd_actions() {
	static const std::vector<Json> actions = [] {
		std::vector<Json> out = junk_values();
		const auto typed = [](const Json& type) {
			Json a = Json::object();
			a["type"] = type;
			return a;
		};
		const auto play_of = [](const Json& cards) {
			Json a = Json::object();
			a["type"] = "play";
			a["cards"] = cards;
			return a;
		};
		for (const Json& t : junk_values()) {
			out.push_back(typed(t));
		}
		// Misspelled names, with wrong case or stray spaces, stand beside real ones. The real ones
		// can succeed in the fitting state, so callers must check the outcome.
		for (const char* t : {"PLAY", " play", "play ", "Draw", "drawx", "catch", "pass", "call_kadi", "accept_skip"}) {
			out.push_back(typed(t));
		}
		for (const Json& c : junk_values()) {
			out.push_back(play_of(c));
		}
		out.push_back(play_of(Json::array({"7H", 7})));
		out.push_back(play_of(Json::array({"7H", Json()})));
		// Two copies of a card are asked for, although the hands in the refusal test hold at most
		// one.
		out.push_back(play_of(Json::array({"7H", "7H"})));
		out.push_back(play_of(nested(200)));
		out.push_back(play_of(many(10000, Json("7H"))));
		Json both = play_of(Json::array({"7H"}));
		// Setting the key again replaces the list, so the action that goes out plays 2S.
		both["cards"] = Json::array({"2S"});
		out.push_back(both);
		return out;
	}();
	return actions;
}

TEST(HostileActionTest, OddActionsAreRefusedAndChangeNothing) {
	GameState window = TableFixture::build({{"7H", "2H"}, {"9D", "4C"}}, "5H");
	window.declare_pending = 0;
	GameState catching = TableFixture::build({{}, {"9D", "4C"}}, "5H");
	catching.phase = kadi::Phase::CATCH_WINDOW;
	catching.pending_finisher = 0;
	catching.catch_candidates.push_back(1);
	GameState jack = TableFixture::build({{"JD", "9C"}, {"9D"}}, "JH");
	jack.jump_pending = 1;
	// An ordinary turn, an open penalty, a declare window, a catch window and a pending skip, so
	// that the odd actions meet different branches of the engine.
	for (const GameState& s : {TableFixture::build({{"7H", "2S", "AH"}, {"9D"}}, "5H"), busy(), window, catching, jack}) {
		const Json before = s.to_dict();
		for (const Json& a : odd_actions()) {
			// At the limits of int, even adding or subtracting one can overflow, so the seat has
			// to be checked before it is used in arithmetic.
			for (int seat : {0, 1, -1, 99, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
				const auto r = KadiEngine::apply_action(s, seat, a);
				if (!r.ok) {
					EXPECT_FALSE(r.error.empty());
					EXPECT_TRUE(r.events.empty());
					EXPECT_EQ(r.state.to_dict(), before) << kadi::compact(a).substr(0, 120);
				} else {
					// Only a real move of the actor gets through; it must be one the seat is offered,
					// or an action without cards of a listed type.
					EXPECT_TRUE(seat == 0 || seat == 1) << kadi::compact(a).substr(0, 120);
				}
				// Holds for accepted actions too: the result is a new state, and the one passed in
				// stays as it was.
				EXPECT_EQ(s.to_dict(), before);
			}
		}
	}
}

TEST(HostileActionTest, RefusalTextsForOddShapes) {
	const GameState s = TableFixture::build({{"7H", "2S", "AH"}, {"9D"}}, "5H");
	// The text ends after the colon because there is no type string to name. When the type is a
	// string it is quoted in full, however long it is.
	must_refuse(s, 0, Json(), "unknown action: ");
	must_refuse(s, 0, Json("play"), "unknown action: ");
	must_refuse(s, 0, Json::array({"play"}), "unknown action: ");
	must_refuse(s, 0, Json(5), "unknown action: ");
	Json numeric = Json::object();
	numeric["type"] = 5;
	must_refuse(s, 0, numeric, "unknown action: ");
	const std::string long_type(5000, 'z');
	must_refuse(s, 0, action(long_type), "unknown action: " + long_type);
	// The type is valid here, so the refusal speaks of the move and not of an unknown action,
	// whatever is wrong with the cards.
	for (const Json& cards : {Json("7H"), Json::array({1, 2}), Json::array({"ZZ"}), Json::array({"7"}),
	                          Json::array({"JOK0"}), Json::array({"JOK9999"}), nested(30), Json::object()}) {
		Json a = Json::object();
		a["type"] = "play";
		a["cards"] = cards;
		must_refuse(s, 0, a, "illegal move");
	}
	// On a table of two, seat 2 is the first number past the end. Seats off the table get the same
	// answer as a seat that is not to act.
	for (int seat : {-1, 2, 99, std::numeric_limits<int>::min()}) {
		must_refuse(s, seat, draw(), "not the turn of this player");
	}
}

// A demand that is no suit letter or card code is refused with its reason, never read as the Ace's
// own suit; a null demand is no demand.
TEST(HostileActionTest, OddDemandsAreRefusedAndExtraKeysAreIgnored) {
	const GameState s = TableFixture::build({{"AH", "AS", "9C"}, {"9D"}}, "5H");
	for (const Json& junk : junk_values()) {
		const std::string shown = junk.dump().substr(0, 60);
		Json one = play({"AH"});
		one["demand_suit"] = junk;
		// The parser itself decides which junk counts as a suit, so the test needs no list of its
		// own. The letter "S", for one, is a proper demand and must be honoured.
		const auto suit = junk.is_string() ? kadi::parse_suit(junk.get<std::string>()) : std::nullopt;
		if (junk.is_null() || suit) {
			// With null the demand falls back to hearts, the suit of the Ace that was played.
			EXPECT_EQ(must_apply(s, 0, one).state.demanded_suit, suit.value_or(kadi::SUIT_H)) << shown;
		} else {
			SCOPED_TRACE(shown);
			must_refuse(s, 0, one, "a demanded suit must be one of S, H, D, C");
		}

		// Two Aces may ask for a particular card, so this half tests demand_card in the same way.
		Json two = play({"AH", "AS"});
		two["demand_card"] = junk;
		const auto card = junk.is_string() ? kadi::parse_card(junk.get<std::string>()) : std::nullopt;
		if (card) {
			EXPECT_EQ(must_apply(s, 0, two).state.demanded_card, *card) << shown;
		} else if (junk.is_null()) {
			const auto t = must_apply(s, 0, two);
			EXPECT_EQ(t.state.demanded_card, kadi::NO_CARD);
			// Without a named card the two Aces demand a suit, and it is hearts from the first
			// Ace, not spades from the last.
			EXPECT_EQ(t.state.demanded_suit, kadi::SUIT_H);
		} else {
			SCOPED_TRACE(shown);
			must_refuse(s, 0, two, "a demanded card must be a card code");
		}
	}
	// The play's own gates speak first: a bad demand off turn is still off turn.
	Json off_turn = play({"9D"});
	off_turn["demand_suit"] = "X";
	must_refuse(s, 1, off_turn, "not the turn of this player");
	Json illegal = play({"9C"});
	// 9C matches neither the suit nor the rank of 5H, so the play fails before the number 5 is
	// looked at as a demand.
	illegal["demand_card"] = 5;
	must_refuse(s, 0, illegal, "illegal move");
	Json extra = draw();
	extra["cards"] = Json::array({"AH"});
	extra["foo"] = nested(10);
	const auto r = must_apply(s, 0, extra);
	// Three cards and one drawn make four: the AH named in the extra key was not played.
	EXPECT_EQ(r.state.hand_of(0).size(), 4u);
}

TEST(HostileActionTest, TypedMovesOutsideTheHandAreRefused) {
	const GameState s = TableFixture::build({{"7H", "9C"}, {"9D"}}, "5H");
	GameState out;
	EventList events;
	// The first three numbers stand for no card in the hand, and 7H is a legal play as a contrast.
	// It comes last, so the earlier checks see an output that no accepted move has touched.
	const std::vector<Card> odd = {kadi::NO_CARD, 200, 52 + 203, card_of("7H")};
	for (Card c : odd) {
		const Card one[] = {c};
		const auto step = KadiEngine::apply(s, out, 0, Move{MoveType::PLAY, one}, events);
		if (c != card_of("7H")) {
			EXPECT_EQ(step.refusal, kadi::Refusal::ILLEGAL_MOVE) << int(c);
			// After a refusal the output state must equal the input, so a caller can use it
			// without looking at the result first.
			EXPECT_EQ(out, s);
		}
	}
	std::vector<Card> lots(kadi::MAX_CARDS + 10, card_of("7H"));
	// The accepted 7H may have left events behind, and the check below expects none from the two
	// refusals.
	events.clear();
	// The play is longer than any state can hold cards, so its length must be handled before it is
	// matched against the hand.
	EXPECT_EQ(KadiEngine::apply(s, out, 0, Move{MoveType::PLAY, lots}, events).refusal, kadi::Refusal::ILLEGAL_MOVE);
	EXPECT_EQ(KadiEngine::apply(s, out, 0, Move{MoveType::UNKNOWN, {}}, events).refusal, kadi::Refusal::UNKNOWN_ACTION);
	EXPECT_TRUE(events.empty());
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 0, std::span<const Card>(lots)));
	// Seats off the table are answered with false by both forms of the call, the one that takes
	// cards and the one that takes JSON codes.
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, -1, std::span<const Card>(odd.data(), 1)));
	EXPECT_FALSE(LegalMoves::can_play_sequence(s, 50, json_codes({"7H"})));
}

TEST(HostileActionTest, ParseActionReadsAnyValue) {
	for (const Json& a : odd_actions()) {
		const kadi::ParsedAction p = kadi::parse_action(a);
		if (p.type == MoveType::PLAY && !p.cards_valid) {
			// When a list cannot be read, the codes before the bad one are not kept, so nobody can
			// act on half a play.
			EXPECT_TRUE(p.cards.empty());
		}
	}
	const auto p = kadi::parse_action(TableFixture::play({"7H", "JOK2"}));
	EXPECT_EQ(p.type, MoveType::PLAY);
	EXPECT_TRUE(p.cards_valid);
	EXPECT_EQ(codes_of(p.cards), (Codes{"7H", "JOK2"}));
	EXPECT_EQ(kadi::parse_action(Json::array()).type, MoveType::UNKNOWN);
	Json bad = play({"7H"});
	bad["cards"] = Json::array({"7H", "ZZ"});
	// The type is still read as far as it goes; the flag is what tells a play with unreadable
	// cards from one with none.
	EXPECT_FALSE(kadi::parse_action(bad).cards_valid);
}

}  // namespace
}  // namespace kadi_test
