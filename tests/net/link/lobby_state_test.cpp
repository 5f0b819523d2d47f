/*
 * Pins down how a lobby hands out its seats, decides whether a game may start, and turns itself
 * into JSON and back. The tests usually begin with hosted(), which gives a lobby whose seat 0 is
 * taken, then apply joins, bots, departures or readiness and read the seats back. A seat is
 * addressed by its index and a person also by the peer number they joined with, so both views are
 * checked after a change. Later tests follow the lobby through seats_for_deal(), roster() and
 * to_message(), and feed from_message() both good and badly shaped input.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/lobby_state.h"
#include "net/net_protocol.h"

namespace kadi {
namespace {

using Kind = LobbyState::Kind;

// A lobby of the given size whose host "Amani" has sat down.
LobbyState hosted(int size = 4, std::string code = "AB3KZ") {
	LobbyState lobby(size, std::move(code));
	lobby.seat_host("Amani");
	return lobby;
}

TEST(LobbyState, ArrivalsTakeTheLowestFreeSeatsUntilFull) {
	LobbyState lobby = hosted();
	EXPECT_EQ(lobby.seat(0).name, "Amani");
	EXPECT_EQ(lobby.seat(0).kind, Kind::HUMAN);
	EXPECT_TRUE(lobby.seat(0).ready);
	EXPECT_TRUE(lobby.seat(0).connected);
	EXPECT_EQ(lobby.seat(0).peer, NetTransport::HOST_PEER);

	EXPECT_EQ(lobby.join(1, "Baraka"), 1);
	EXPECT_EQ(lobby.join(2, "Chebet"), 2);
	EXPECT_FALSE(lobby.is_full());
	EXPECT_EQ(lobby.join(3, "Dalila"), 3);
	EXPECT_TRUE(lobby.is_full());
	// All four seats are held by people, so there is no index to hand out and join() answers -1.
	EXPECT_EQ(lobby.join(4, "Eshe"), -1);
	// A newcomer is connected but not yet ready.
	EXPECT_EQ(lobby.seat(2), (LobbyState::Seat{Kind::HUMAN, "Chebet", false, true, 2}));
	EXPECT_EQ(lobby.humans(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(LobbyState, PeopleTakeBotsChairsButBotsNeverTakePeoples) {
	LobbyState lobby = hosted();
	lobby.set_bot(1, "Zuri");
	// The fields run kind, name, ready, connected, peer. A bot is ready and connected from the
	// moment it is placed, and its peer is -1 because no connection stands behind it.
	EXPECT_EQ(lobby.seat(1), (LobbyState::Seat{Kind::BOT, "Zuri", true, true, -1}));
	// Seats 2 and 3 are empty, yet the newcomer gets seat 1: a bot's chair counts as free when the
	// lowest seat is looked for.
	EXPECT_EQ(lobby.join(5, "Baraka"), 1);
	EXPECT_EQ(lobby.seat(1).kind, Kind::HUMAN);
	EXPECT_EQ(lobby.seat(1).name, "Baraka");

	// These four calls must change nothing: seat 1 has a guest, seat 0 has the host, and 7 and -1
	// lie outside the table.
	lobby.set_bot(1, "Zuri");
	lobby.set_bot(0, "Zuri");
	lobby.set_bot(7, "Zuri");
	lobby.set_bot(-1, "Zuri");
	EXPECT_EQ(lobby.seat(1).name, "Baraka");
	EXPECT_EQ(lobby.seat(0).name, "Amani");
}

TEST(LobbyState, LeavingFreesTheSeatExceptTheHosts) {
	LobbyState lobby = hosted();
	lobby.join(1, "Baraka");
	lobby.join(2, "Chebet");
	lobby.leave(1);
	// A freed seat must equal a default Seat, so resetting the kind alone would not be enough.
	EXPECT_EQ(lobby.seat(1), LobbyState::Seat{});
	// The gap is refilled before the untouched seat 3, while Chebet stays on seat 2.
	EXPECT_EQ(lobby.join(3, "Dalila"), 1);
	// The host cannot be removed this way, and 4 and -3 are out of range. Amani, Dalila and Chebet
	// remain, which makes three.
	lobby.leave(0);
	lobby.leave(4);
	lobby.leave(-3);
	EXPECT_EQ(lobby.seat(0).name, "Amani");
	EXPECT_EQ(lobby.occupied(), 3);
}

TEST(LobbyState, SeatOfPeerFindsPeopleOnly) {
	LobbyState lobby = hosted();
	// Peer 7 lands on seat 1, so a lookup that mixed up peer numbers and seat indexes would fail
	// here.
	lobby.join(7, "Baraka");
	lobby.set_bot(2, "Zuri");
	EXPECT_EQ(lobby.seat_of_peer(7), 1);
	EXPECT_EQ(lobby.seat_of_peer(NetTransport::HOST_PEER), 0);
	EXPECT_EQ(lobby.seat_of_peer(8), -1);
	// Bots and empty seats carry -1, which names nobody.
	EXPECT_EQ(lobby.seat_of_peer(-1), -1);
}

TEST(LobbyState, SizeIsClampedAndShrinkingKeepsTheFront) {
	// Sizes are held between 2 and 4: 1 and -40 rise to 2, and 9 falls to 4.
	EXPECT_EQ(LobbyState(1).size(), 2);
	EXPECT_EQ(LobbyState(9).size(), 4);
	EXPECT_EQ(LobbyState(-40).size(), 2);
	EXPECT_EQ(LobbyState().size(), 4);
	LobbyState lobby = hosted();
	lobby.join(1, "Baraka");
	lobby.join(2, "Chebet");
	// Going from four seats to two drops seat 2 with Chebet still in it.
	lobby.set_size(2);
	// Asserted rather than expected, so that a wrong size ends the test before seats are read by
	// index.
	ASSERT_EQ(lobby.size(), 2);
	ASSERT_EQ(lobby.seats().size(), 2u);
	EXPECT_EQ(lobby.seat(1).name, "Baraka");
	// The peer number has to go with the seat, or peer 2 would resolve to an index past the end of
	// the table.
	EXPECT_EQ(lobby.seat_of_peer(2), -1);
	// Growing again adds an empty seat; the person lost by the shrink does not come back.
	lobby.set_size(3);
	EXPECT_EQ(lobby.seat(2), LobbyState::Seat{});
}

TEST(LobbyState, FillingWithBotsUsesNamesInOrderAndMovesNobody) {
	LobbyState lobby = hosted();
	lobby.join(1, "Baraka");
	// Names go to the free seats in turn, not by seat index: the first name lands on seat 2
	// because 0 and 1 are held.
	lobby.fill_with_bots({"Zuri", "Jabari"});
	EXPECT_EQ(lobby.seat(2).name, "Zuri");
	EXPECT_EQ(lobby.seat(3).name, "Jabari");
	EXPECT_EQ(lobby.seat(3).kind, Kind::BOT);
	EXPECT_TRUE(lobby.seat(3).ready);
	EXPECT_EQ(lobby.occupied(), 4);

	LobbyState three = hosted();
	three.join(1, "Baraka");
	// There is one name more than there are free seats. Nia is left over, and nobody is moved to
	// make room.
	three.fill_with_bots({"Zuri", "Jabari", "Nia"});
	EXPECT_EQ(three.seat(0).name, "Amani");
	EXPECT_EQ(three.seat(1).name, "Baraka");
	EXPECT_EQ(three.seat(2).name, "Zuri");
	EXPECT_EQ(three.seat(3).name, "Jabari");

	// Names wrap round; without names each bot is named after its seat.
	LobbyState wrap = hosted();
	wrap.fill_with_bots({"Zuri"});
	EXPECT_EQ(wrap.seat(1).name, "Zuri");
	EXPECT_EQ(wrap.seat(3).name, "Zuri");
	LobbyState plain = hosted();
	plain.fill_with_bots({});
	EXPECT_EQ(plain.seat(1).name, "Bot 1");
	EXPECT_EQ(plain.seat(3).name, "Bot 3");
}

TEST(LobbyState, StartNeedsTwoSeatsAndEveryPersonReadyAndConnected) {
	LobbyState two = hosted(2);
	EXPECT_FALSE(two.can_start());
	// The reason is a dotted key, not a sentence to display.
	EXPECT_EQ(two.why_not_start(), "lobby.need_one_more");
	// A bot is enough as the second player, and since it is ready when placed, the host can start
	// at once.
	two.fill_with_bots({"Zuri"});
	EXPECT_TRUE(two.can_start());
	EXPECT_EQ(two.why_not_start(), "");

	LobbyState alone = hosted(4);
	EXPECT_FALSE(alone.can_start());
	EXPECT_EQ(alone.why_not_start(), "lobby.need_one_more");

	LobbyState table = hosted(4);
	// join() returns the seat, and the calls below take that seat, not the peer number.
	const int guest = table.join(1, "Baraka");
	EXPECT_EQ(table.why_not_start(), "lobby.waiting_ready");
	table.set_ready(guest, true);
	// Two people are a game; the empty chairs do not hold it up.
	EXPECT_TRUE(table.can_start());
	EXPECT_EQ(table.empty_seats(), 2);

	// A dropped guest blocks the start but keeps the seat and the name, so the next free seat is
	// 2, not 1.
	table.mark_disconnected(guest);
	EXPECT_FALSE(table.can_start());
	EXPECT_EQ(table.why_not_start(), "lobby.waiting_reconnect");
	EXPECT_EQ(table.seat(guest).name, "Baraka");
	EXPECT_EQ(table.first_free_seat(), 2);
	// The same seat is bound to a new peer number, 9 in place of 1, and the old number must stop
	// resolving. No new set_ready() is needed before the game can start.
	table.mark_reconnected(guest, 9);
	EXPECT_TRUE(table.can_start());
	EXPECT_EQ(table.seat_of_peer(9), guest);
	EXPECT_EQ(table.seat_of_peer(1), -1);
}

TEST(LobbyState, TheFirstHeldSeatDecidesWhyNot) {
	LobbyState lobby = hosted(4);
	lobby.join(1, "Baraka");  // seat 1: not ready
	lobby.join(2, "Chebet");
	// Seat 1 is connected but not ready, seat 2 is ready but dropped, so each gives a different
	// reason. The lower seat is the one reported.
	lobby.set_ready(2, true);
	lobby.mark_disconnected(2);  // seat 2: dropped
	EXPECT_EQ(lobby.why_not_start(), "lobby.waiting_ready");
	lobby.set_ready(1, true);
	EXPECT_EQ(lobby.why_not_start(), "lobby.waiting_reconnect");
}

TEST(LobbyState, ReadinessIsAPersonsOnly) {
	LobbyState lobby = hosted(3);
	lobby.set_bot(1, "Zuri");
	// A bot cannot be made unready, an empty seat cannot be made ready, and seat 9 does not exist.
	lobby.set_ready(1, false);
	lobby.set_ready(2, true);
	lobby.set_ready(9, true);
	EXPECT_TRUE(lobby.seat(1).ready);
	EXPECT_FALSE(lobby.seat(2).ready);
	EXPECT_EQ(lobby.seat(2).kind, Kind::EMPTY);
}

TEST(LobbyState, SeatsForDealCloseUpEmptyChairs) {
	LobbyState lobby = hosted(4);
	lobby.join(3, "Baraka");
	lobby.set_ready(1, true);
	Json deal = lobby.seats_for_deal();
	// Only held seats get a row, so four seats with two people give two rows.
	ASSERT_EQ(deal.size(), 2u);
	EXPECT_EQ(deal[0], (Json{{"seat", 0}, {"name", "Amani"}, {"kind", "human"}, {"peer", 0}}));
	EXPECT_EQ(deal[1], (Json{{"seat", 1}, {"name", "Baraka"}, {"kind", "human"}, {"peer", 3}}));
	lobby.set_bot(3, "Zuri");
	deal = lobby.seats_for_deal();
	ASSERT_EQ(deal.size(), 3u);
	// Seat 2 is still empty, so the bot is row 2 of the list while its "seat" field says 3. A
	// row's index must not be taken for its seat.
	EXPECT_EQ(deal[2], (Json{{"seat", 3}, {"name", "Zuri"}, {"kind", "bot"}, {"peer", -1}}));

	LobbyState shrunk = hosted(4);
	shrunk.set_size(2);
	shrunk.set_ready(shrunk.join(1, "Baraka"), true);
	EXPECT_TRUE(shrunk.can_start());
	EXPECT_EQ(shrunk.seats_for_deal().size(), 2u);
}

TEST(LobbyState, RosterListsEverySeat) {
	LobbyState lobby = hosted(4);
	lobby.join(1, "Baraka");
	lobby.set_bot(2, "Zuri");
	const Json roster = lobby.roster();
	// Unlike the deal list, the roster keeps empty seats, so here the index of a row is the seat.
	ASSERT_EQ(roster.size(), 4u);
	EXPECT_EQ(roster[0], (Json{{"name", "Amani"}, {"kind", "human"}}));
	EXPECT_EQ(roster[1]["kind"], "human");
	EXPECT_EQ(roster[2]["kind"], "bot");
	EXPECT_EQ(roster[3], (Json{{"name", ""}, {"kind", "empty"}}));
}

TEST(LobbyState, WireFormRoundTrip) {
	LobbyState lobby = hosted(4, "7QX2M");
	lobby.set_ready(lobby.join(5, "Baraka"), true);
	lobby.set_bot(2, "Zuri");
	const Json wire = lobby.to_message();
	for (const Json& row : wire["seats"]) {
		EXPECT_FALSE(row.contains("peer")) << compact(row);
	}
	EXPECT_EQ(wire["seats"][1],
	          (Json{{"seat", 1}, {"kind", "human"}, {"name", "Baraka"}, {"ready", true}, {"connected", true}}));

	// The message goes through real text, and narrow() then makes whole numbers of integral reals
	// before the lobby reads them.
	const auto text = NetProtocol::decode(NetProtocol::encode(wire));
	ASSERT_TRUE(text.has_value());
	const LobbyState copy = LobbyState::from_message(NetProtocol::narrow(*text));
	EXPECT_EQ(copy.room_code, "7QX2M");
	ASSERT_EQ(copy.size(), 4);
	// Peer numbers were not sent, so everyone in the copy has peer -1, even the host, whose
	// original seat carries HOST_PEER.
	EXPECT_EQ(copy.seat(0), (LobbyState::Seat{Kind::HUMAN, "Amani", true, true, -1}));
	EXPECT_EQ(copy.seat(1), (LobbyState::Seat{Kind::HUMAN, "Baraka", true, true, -1}));
	EXPECT_EQ(copy.seat(2), (LobbyState::Seat{Kind::BOT, "Zuri", true, true, -1}));
	EXPECT_EQ(copy.seat(3), LobbyState::Seat{});
	EXPECT_EQ(copy.can_start(), lobby.can_start());

	// The message also carries the answer of can_start() as it stands when the message is built.
	LobbyState pair = hosted(2);
	EXPECT_EQ(pair.to_message()["can_start"], false);
	pair.fill_with_bots({"Zuri"});
	EXPECT_EQ(pair.to_message()["can_start"], true);
}

TEST(LobbyState, WireFormOfAnyShapeReadsSafely) {
	const Json good_row = {{"seat", 1}, {"kind", "human"}, {"name", "Baraka"}, {"ready", true}, {"connected", true}};
	struct Case {
		const char* name;
		Json msg;
		int size;
		std::string code;
		int people;
	};
	// Each row gives a label, the message, and the expected size, code and number of people. A
	// size given as text is ignored in favour of 4, 1e18 also comes out as 4, -5 becomes 2, and
	// 3.0 is read as 3. In the last case the rows for seats 2 and 1e300 say "human" but lie
	// outside a table of two, so they are dropped.
	const std::vector<Case> cases = {
		{"nothing", Json(), 4, "", 0},
		{"a number", Json(3), 4, "", 0},
		{"a list", Json::array({good_row}), 4, "", 0},
		{"empty mapping", Json::object(), 4, "", 0},
		{"size as text", {{"size", "3"}, {"seats", Json::array({good_row})}}, 4, "", 1},
		{"size far too big", {{"size", 1e18}, {"seats", Json::array({good_row})}}, 4, "", 1},
		{"size too small", {{"size", -5}, {"seats", Json::array({good_row})}}, 2, "", 1},
		{"real size", {{"size", 3.0}, {"room_code", "AB3KZ"}}, 3, "AB3KZ", 0},
		{"code not text", {{"room_code", 12345}}, 4, "", 0},
		{"seats not a list", {{"seats", "all"}}, 4, "", 0},
		{"rows of odd shapes",
		 {{"size", 2},
		  {"seats",
		   {1, "x", Json::array(), Json::object(), {{"seat", "1"}}, {{"seat", 1.5}}, {{"seat", -1}},
		    {{"seat", 2}, {"kind", "human"}}, {{"seat", 1e300}, {"kind", "human"}}}}},
		 2, "", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const LobbyState lobby = LobbyState::from_message(c.msg);
		EXPECT_EQ(lobby.size(), c.size);
		EXPECT_EQ(static_cast<int>(lobby.seats().size()), c.size);
		EXPECT_EQ(lobby.room_code, c.code);
		EXPECT_EQ(static_cast<int>(lobby.humans().size()), c.people);
	}

	// Fields of a row that are missing or odd take their defaults; an unknown kind is empty.
	const LobbyState odd = LobbyState::from_message(
		{{"seats",
		  {{{"seat", 0}, {"kind", "wizard"}, {"name", "Amani"}},
		   {{"seat", 1}, {"kind", "human"}, {"name", 7}, {"ready", "yes"}},
		   {{"seat", 2}, {"kind", 3}, {"connected", true}}}}});
	EXPECT_EQ(odd.seat(0).kind, Kind::EMPTY);
	// A name of 7 and a readiness of "yes" are not converted but replaced by defaults, and the
	// missing "connected" reads as false.
	EXPECT_EQ(odd.seat(1), (LobbyState::Seat{Kind::HUMAN, "", false, false, -1}));
	EXPECT_EQ(odd.seat(2).kind, Kind::EMPTY);
	// Fields are read one by one, so the bad kind beside it does not discard a valid "connected".
	EXPECT_TRUE(odd.seat(2).connected);
}

}  // namespace
}  // namespace kadi
