/*
 * Checks the gate that decides whether a message from the network may act on the game. Cases are
 * mostly built with sent(), which takes an action through the real wire format, and check()
 * compares the verdict of NetAuthority::admit() field by field. For a message that parsed, the
 * token is judged first, then the cursor, then the turn, and last the move, and the first failure
 * gives the reason. A known token fixes the seat, so later refusals still say who was refused.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/table_fixture.h"
#include "net/net_authority.h"
#include "net/net_protocol.h"

namespace kadi {
namespace {

// Well above zero, so that cases can lie on either side: 11 is behind the host and 17 is ahead.
constexpr std::int64_t HOST_CURSOR = 12;

// The tokens share the prefix "tok-", so a lookup that settled for a partial match would be
// caught.
const TokenSeats TOKENS = {{"tok-zero", 0}, {"tok-one", 1}, {"tok-two", 2}};

// Seat 0 to act on 5H holding 7H AS 9C: offered [7H], [AS], "draw" and "call_kadi" (9C matches
// neither rank nor suit). Seat 1 holds 5D KD, seat 2 holds 8C.
GameState table() { return TableFixture::build({{"7H", "AS", "9C"}, {"5D", "KD"}, {"8C"}}, "5H"); }

// The extra keys are laid over the finished action, so a case can add a demand or a key that is
// not allowed. They are applied last and would replace "type" or "cards" if they used those names.
Json play(std::vector<std::string> cards, Json extra = Json::object()) {
	Json action = {{"type", "play"}, {"cards", cards}};
	for (auto it = extra.begin(); it != extra.end(); ++it) {
		action[it.key()] = it.value();
	}
	return action;
}

// The action as the host reads it off the wire, cursor and token included.
ParsedMessage sent(const Json& action, std::string token = "tok-zero", std::optional<Json> cursor = Json(HOST_CURSOR)) {
	Json payload = {{"action", action}};
	// nullopt leaves the key out, whereas Json(nullptr) sends a null cursor. The difference
	// matters: a missing cursor is accepted, a null one is stale.
	if (cursor) {
		payload["cursor"] = *cursor;
	}
	// If decoding failed, parse() would get a null value and refuse it, so the case would fail on
	// its verdict and not in this helper.
	const auto wire = NetProtocol::decode(NetProtocol::encode(NetProtocol::envelope(NetProtocol::ACTION, payload, token, 2)));
	return NetProtocol::parse(wire.value_or(Json()));
}

struct Case {
	const char* name;
	ParsedMessage message;
	bool ok;
	// Expected seat, or -1 when the message could not be tied to one.
	int seat;
	const char* reason;
};

// The state is a pointer because null stands for a table where nothing has been dealt yet.
void check(const GameState* state, const Case& c) {
	SCOPED_TRACE(c.name);
	const Verdict verdict = NetAuthority::admit(state, TOKENS, c.message, HOST_CURSOR);
	EXPECT_EQ(verdict.ok, c.ok);
	EXPECT_EQ(verdict.seat, c.seat);
	EXPECT_EQ(verdict.reason, c.reason);
	// An accepted action comes back as received, a refused one as an empty object, so a caller
	// that overlooked ok would find no move to apply.
	if (c.ok) {
		EXPECT_EQ(verdict.action, c.message.data["action"]);
	} else {
		EXPECT_EQ(verdict.action, Json::object());
	}
}

TEST(NetAuthority, AcceptsExactlyTheOfferedMoves) {
	const GameState state = table();
	// The ace is offered once as [AS], and a demand added to it does not stop it from matching. An
	// empty card list on a draw counts as no cards. Cursor 17 passes because only falling behind
	// 12 is stale, and without a cursor that test is skipped.
	const std::vector<Case> cases = {
		{"offered single", sent(play({"7H"})), true, 0, ""},
		{"bare ace", sent(play({"AS"})), true, 0, ""},
		{"ace with a suit demand", sent(play({"AS"}, {{"demand_suit", "D"}})), true, 0, ""},
		{"ace with a card demand", sent(play({"AS"}, {{"demand_card", "7C"}})), true, 0, ""},
		{"draw", sent({{"type", "draw"}}), true, 0, ""},
		{"draw with an empty card list", sent({{"type", "draw"}, {"cards", Json::array()}}), true, 0, ""},
		{"call", sent({{"type", "call_kadi"}}), true, 0, ""},
		{"cursor ahead of the host", sent(play({"7H"}), "tok-zero", Json(HOST_CURSOR + 5)), true, 0, ""},
		{"no cursor", sent(play({"7H"}), "tok-zero", std::nullopt), true, 0, ""},
	};
	for (const Case& c : cases) {
		check(&state, c);
	}
	// The refinement travels with the accepted action unchanged.
	const Verdict ace = NetAuthority::admit(&state, TOKENS, sent(play({"AS"}, {{"demand_suit", "D"}})), HOST_CURSOR);
	EXPECT_EQ(ace.action["demand_suit"], "D");
	EXPECT_EQ(ace.action["cards"], Json::array({"AS"}));
}

TEST(NetAuthority, RefusesWhatIsNotOffered) {
	const GameState state = table();
	// All of these come from seat 0 on its own turn with cursor 12, so only the move can be at
	// fault. 7H and AS are each offered alone, which does not make the pair an offer. Keys such as
	// "seat" are refused even when their value is right, as with seat 0 here.
	const std::vector<Case> cases = {
		{"a card not held", sent(play({"9H"})), false, 0, "illegal"},
		{"a card of another hand", sent(play({"5D"})), false, 0, "illegal"},
		{"a held card that cannot open", sent(play({"9C"})), false, 0, "illegal"},
		{"an unlisted combination", sent(play({"7H", "AS"})), false, 0, "illegal"},
		{"a card twice", sent(play({"7H", "7H"})), false, 0, "illegal"},
		{"no cards", sent({{"type", "play"}}), false, 0, "illegal"},
		{"not a card code", sent(play({"7h"})), false, 0, "illegal"},
		{"cards as text", sent({{"type", "play"}, {"cards", "7H"}}), false, 0, "illegal"},
		{"cards as null", sent({{"type", "play"}, {"cards", nullptr}}), false, 0, "illegal"},
		{"cards of numbers", sent({{"type", "play"}, {"cards", {7, 1}}}), false, 0, "illegal"},
		{"draw with cards", sent({{"type", "draw"}, {"cards", {"7H"}}}), false, 0, "illegal"},
		{"unknown type", sent({{"type", "fly"}}), false, 0, "illegal"},
		{"type not text", sent({{"type", 3}}), false, 0, "illegal"},
		{"no type", sent({{"cards", {"7H"}}}), false, 0, "illegal"},
		{"catch out of its window", sent({{"type", "catch"}}), false, 0, "illegal"},
		{"a player key", sent(play({"7H"}, {{"player", 1}})), false, 0, "illegal"},
		{"a seat key naming this seat", sent(play({"7H"}, {{"seat", 0}})), false, 0, "illegal"},
		{"a penalty count", sent(play({"7H"}, {{"penalty", 0}})), false, 0, "illegal"},
		{"demanded suit X", sent(play({"AS"}, {{"demand_suit", "X"}})), false, 0, "illegal"},
		{"demanded suit lower case", sent(play({"AS"}, {{"demand_suit", "d"}})), false, 0, "illegal"},
		{"demanded suit not text", sent(play({"AS"}, {{"demand_suit", 2}})), false, 0, "illegal"},
		{"demanded card a joker", sent(play({"AS"}, {{"demand_card", "JOK1"}})), false, 0, "illegal"},
		{"demanded card a rank alone", sent(play({"AS"}, {{"demand_card", "7"}})), false, 0, "illegal"},
		{"demanded card too long", sent(play({"AS"}, {{"demand_card", "7CC"}})), false, 0, "illegal"},
		{"demanded card not text", sent(play({"AS"}, {{"demand_card", Json::array()}})), false, 0, "illegal"},
	};
	for (const Case& c : cases) {
		check(&state, c);
	}
}

TEST(NetAuthority, RefusesMessagesThatAreNoAction) {
	const GameState state = table();
	Json ready = NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}, "tok-zero");
	Json text_action = NetProtocol::envelope(NetProtocol::ACTION, {{"action", "draw"}, {"cursor", HOST_CURSOR}}, "tok-zero");
	Json no_action = NetProtocol::envelope(NetProtocol::ACTION, {{"cursor", HOST_CURSOR}}, "tok-zero");
	// The first message did not parse, so no token can be taken from it and the seat is -1. The
	// other three carry a known token and are refused in the name of seat 0.
	const std::vector<Case> cases = {
		{"did not parse", NetProtocol::parse(Json("garbage")), false, -1, "illegal"},
		{"a ready message", NetProtocol::parse(ready), false, 0, "illegal"},
		{"an action that is text", NetProtocol::parse(text_action), false, 0, "illegal"},
		{"no action at all", NetProtocol::parse(no_action), false, 0, "illegal"},
	};
	for (const Case& c : cases) {
		check(&state, c);
	}
	// A refusal that claims to have parsed but carries no token still names nobody.
	ParsedMessage odd;
	// Filled in by hand because parse() does not accept a payload that is not a mapping, and
	// admit() has to cope with one all the same. Once a token is added, the refusal moves on from
	// the token to the payload.
	odd.ok = true;
	odd.type = "action";
	odd.data = Json("not a mapping");
	check(&state, {"odd hand-built message", odd, false, -1, "unknown_token"});
	odd.token = "tok-zero";
	check(&state, {"odd hand-built message with token", odd, false, 0, "illegal"});
}

TEST(NetAuthority, TokensNameTheSeat) {
	const GameState state = table();
	// Tokens must match in full and in case. The move naming seat 0 is refused for its turn and
	// not for its forbidden key, so the turn is judged before the action is examined.
	const std::vector<Case> cases = {
		{"unknown token", sent(play({"7H"}), "tok-nine"), false, -1, "unknown_token"},
		{"empty token", sent(play({"7H"}), ""), false, -1, "unknown_token"},
		{"token of a prefix", sent(play({"7H"}), "tok-"), false, -1, "unknown_token"},
		{"token in other case", sent(play({"7H"}), "TOK-ZERO"), false, -1, "unknown_token"},
		// Saying another seat inside the action changes nothing: the token decides.
		{"seat 1 names seat 0", sent(play({"7H"}, {{"seat", 0}}), "tok-one"), false, 1, "not_your_turn"},
		{"another seat at seat 0's turn", sent(play({"5D"}), "tok-one"), false, 1, "not_your_turn"},
	};
	for (const Case& c : cases) {
		check(&state, c);
	}
}

TEST(NetAuthority, CursorIsJudgedBeforeTurnAndTurnBeforeMove) {
	const GameState state = table();
	// Some cases break two rules at once to settle which is reported: cursor 0 from seat 1 is
	// stale before it is out of turn, and an unknown token hides a stale cursor. 11 is refused
	// while 12 and 12.0 pass. A cursor that is present but not a number is stale, not treated as
	// missing.
	const std::vector<Case> cases = {
		{"behind the host", sent(play({"7H"}), "tok-zero", Json(HOST_CURSOR - 1)), false, 0, "stale"},
		{"equal to the host", sent(play({"7H"}), "tok-zero", Json(HOST_CURSOR)), true, 0, ""},
		{"equal as a real", sent(play({"7H"}), "tok-zero", Json(12.0)), true, 0, ""},
		{"not a number", sent(play({"7H"}), "tok-zero", Json("12")), false, 0, "stale"},
		{"null", sent(play({"7H"}), "tok-zero", Json(nullptr)), false, 0, "stale"},
		{"stale and not the turn", sent(play({"5D"}), "tok-one", Json(0)), false, 1, "stale"},
		{"foreign key and not the turn", sent(play({"5D"}, {{"player", 1}}), "tok-one"), false, 1, "not_your_turn"},
		{"unknown token beats stale", sent(play({"7H"}), "tok-nine", Json(0)), false, -1, "unknown_token"},
	};
	for (const Case& c : cases) {
		check(&state, c);
	}
}

TEST(NetAuthority, NobodyActsWithoutARoundOrAfterIt) {
	// The token is resolved even without a state, so the verdict still names the seat.
	check(nullptr, {"before the first deal", sent(play({"7H"})), false, 0, "not_your_turn"});
	check(nullptr, {"before the first deal, a draw", sent({{"type", "draw"}}, "tok-one"), false, 1, "not_your_turn"});
	EXPECT_EQ(NetAuthority::actor_of(nullptr), -1);

	for (const Phase phase : {Phase::ROUND_OVER, Phase::MATCH_OVER}) {
		// A fresh table whose current seat is 0, so only the phase can make seat 0's draw fail.
		GameState over = table();
		over.phase = phase;
		EXPECT_EQ(NetAuthority::actor_of(&over), -1);
		check(&over, {"round over", sent({{"type", "draw"}}), false, 0, "not_your_turn"});
	}
}

TEST(NetAuthority, CatchWindowGoesByCandidateOrder) {
	GameState state = table();
	state.phase = Phase::CATCH_WINDOW;
	// The turn stays with seat 0 while the candidates begin with seat 2, so the test can tell
	// which of the two decides the actor.
	state.current = 0;
	state.pending_finisher = 1;
	state.catch_candidates.push_back(2);
	state.catch_candidates.push_back(0);
	EXPECT_EQ(NetAuthority::actor_of(&state), 2);
	check(&state, {"first candidate catches", sent({{"type", "catch"}}, "tok-two"), true, 2, ""});
	check(&state, {"first candidate passes", sent({{"type", "pass"}}, "tok-two"), true, 2, ""});
	// Seat 2 is the right actor, so this fails as a move and not as a turn.
	check(&state, {"first candidate plays", sent(play({"8C"}), "tok-two"), false, 2, "illegal"});
	// Seat 0 is a candidate as well, but second in line, so it has to wait although it holds the
	// turn.
	check(&state, {"the seat holding the turn", sent({{"type", "catch"}}, "tok-zero"), false, 0, "not_your_turn"});

	// With no candidates left the window has no actor; it does not fall back to the current seat.
	state.catch_candidates.clear();
	EXPECT_EQ(NetAuthority::actor_of(&state), -1);
}

TEST(NetAuthority, ActorInPlayIsTheCurrentSeat) {
	GameState state = table();
	EXPECT_EQ(NetAuthority::actor_of(&state), 0);
	// Only the turn moves and the hands stay as dealt, so the offered moves must now be worked out
	// from seat 2's hand.
	state.current = 2;
	EXPECT_EQ(NetAuthority::actor_of(&state), 2);
	// Seat 2 holds 8C on 5H: no opener, so "draw" and "call_kadi".
	check(&state, {"seat 2 draws", sent({{"type", "draw"}}, "tok-two"), true, 2, ""});
	check(&state, {"seat 2 plays 8C", sent(play({"8C"}), "tok-two"), false, 2, "illegal"});
}

}  // namespace
}  // namespace kadi
