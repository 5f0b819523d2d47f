// The backend's calls against the stand-in server: what each sends, how each reads its reply, and the
// local answer each falls back to offline and for every failure of the server.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QTest>

#include "locale/strings.h"
#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_socket.h"
#include "online/online_fixture.h"
#include "platform/clock.h"

namespace kadi {
namespace {

using test::Counter;
using test::run;
using test::RpcReply;
using test::StandInFailure;

// Compared whole, so a key added to or changed in the client's defaults has to change here too.
const Json DEFAULTS = Json::parse(R"({"announce_seconds":4,"board_size":50,"features":{},"table_ttl":10})");

// A handler that answers the same text every time.
test::RpcHandler answer(std::string payload) {
	// The payload is captured by value, so the handler stays valid after the caller's string is
	// gone. It ignores what was sent; tests that care about a request read it back from the
	// server's records.
	return [payload](const std::string&, const std::string&) { return RpcReply::success(payload); };
}

class BackendTest : public test::OnlineFixture {
protected:
	// Clears the requests that signing in made, so later counts start from zero. The assertion
	// inside returns only from this helper, not from the test that called it.
	void sign_in(const std::string& name = "ann") {
		const auto result = run(Account::sign_in(name));
		ASSERT_TRUE(result && result->ok());
		server.clear_requests();
	}
	Backend& backend() { return Account::backend(); }
};

TEST_F(BackendTest, OfflineEveryCallAnswersLocallyAndSendsNothing) {
	// Gives the local board something to show: two names make the two rows expected below, and
	// index 0 makes "You" the winner, hence the first row.
	Records::record_round({"You", "Baraka"}, 0);
	Backend& b = backend();
	EXPECT_FALSE(b.online());
	EXPECT_EQ(b.session_user_id(), "");
	EXPECT_EQ(*run(b.fetch_config()), DEFAULTS);
	const Json bots = *run(b.fetch_bots());
	ASSERT_EQ(bots.size(), 4u);
	EXPECT_EQ(bots[0].value("username", ""), "baraka_bot");
	EXPECT_EQ(b.roster(), bots);
	EXPECT_EQ(*run(b.list_tables()), Json::array());
	b.announce_table("ABCDE", "Ann", 2, 4, false);
	b.close_table("ABCDE");
	EXPECT_EQ(*run(b.friends()), Json::array());
	EXPECT_FALSE(*run(b.add_friend("pal")));
	EXPECT_FALSE(*run(b.remove_friend("some-id")));
	const Json board = *run(b.get_board());
	ASSERT_EQ(board.size(), 2u);
	EXPECT_EQ(board[0].value("name", ""), "You");
	// This is the offline answer of all four club calls. Signed in with a failing server, create,
	// join and info answer an empty object instead, and only club_mine keeps this one.
	const Json not_ok = Json::parse(R"({"ok":false})");
	EXPECT_EQ(*run(b.club_create("Club", "CLB")), not_ok);
	EXPECT_EQ(*run(b.club_join("K7Q2M")), not_ok);
	EXPECT_EQ(*run(b.club_mine()), not_ok);
	EXPECT_EQ(*run(b.club_info("club-1")), not_ok);
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(BackendTest, EveryCallCarriesTheApiVersion) {
	sign_in();
	// The bodies sent are all that matters here, so an empty object is reply enough for each call.
	for (const char* id : {"get_config", "get_bots", "list_tables", "announce_table", "close_table", "get_board",
	                       "club_create", "club_join", "club_info", "club_mine"}) {
		server.set_rpc(id, answer("{}"));
	}
	Backend& b = backend();
	// Connected before the first call so that no arrival goes uncounted.
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	run(b.fetch_config());
	run(b.fetch_bots());
	run(b.list_tables());
	b.announce_table("ABCDE", "Ann", 2, 4, true);
	b.close_table("ABCDE");
	run(b.get_board());
	run(b.club_create("Club", "CLB"));
	run(b.club_join("K7Q2M"));
	run(b.club_info("club-1"));
	run(b.club_mine());
	// Eight of the ten calls were run to their end, but announce_table and close_table hand back
	// nothing that is waited for here. Reading the records before all ten arrived could miss those
	// two.
	ASSERT_TRUE(arrived.wait(10));
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 10u);
	for (const auto& [id, body] : calls) {
		EXPECT_EQ(member(body, "v"), Json(1)) << id << ": " << compact(body);
	}
}

TEST_F(BackendTest, TheConfigurationIsHeldOnceTheServerConfirmsIt) {
	sign_in();
	Backend& b = backend();
	// Nothing has been fetched yet, so a feature reads as off.
	EXPECT_FALSE(b.feature("clubs"));
	// Leaves out board_size and table_ttl on purpose: the lookups below then show three sources in
	// turn, the server's value (7), the default (50 and 10) and the caller's fallback (45).
	server.set_rpc("get_config",
	               answer(R"({"ok":true,"features":{"clubs":true,"friends":false},"announce_seconds":7})"));
	const Json config = *run(b.fetch_config());
	EXPECT_EQ(member(config, "announce_seconds"), Json(7));
	EXPECT_TRUE(b.feature("clubs"));
	EXPECT_FALSE(b.feature("friends"));
	EXPECT_FALSE(b.feature("missing"));
	// The server's 7 wins over both the default and the caller's fallback, which are both 4.
	EXPECT_EQ(b.setting("announce_seconds", 4.0), Json(7));
	EXPECT_EQ(b.setting("board_size", 0), Json(50));          // from the defaults
	EXPECT_EQ(b.setting("turn_seconds", 45.0), Json(45.0));   // the caller's fallback
	EXPECT_TRUE(b.setting("turn_seconds").is_null());          // no fallback given
	EXPECT_EQ(b.setting("table_ttl"), Json(10));
	// Held: asking again sends nothing, answers the same and keeps holding it.
	EXPECT_EQ(*run(b.fetch_config()), config);
	EXPECT_EQ(*run(b.fetch_config()), config);
	EXPECT_TRUE(b.feature("clubs"));
	EXPECT_EQ(b.setting("announce_seconds", 4.0), Json(7));
	EXPECT_EQ(rpc_calls().size(), 1u);
}

TEST_F(BackendTest, AConfigurationNotConfirmedIsNotHeld) {
	sign_in();
	Backend& b = backend();
	// In order: a refusal that still carries a value, an array, an object with no "ok", and text
	// that does not parse. The 9 and the "clubs" flag would show up in the checks below if such a
	// reply were held.
	for (const std::string& reply : {std::string(R"({"ok":false,"announce_seconds":9})"), std::string("[1]"),
	                                 std::string(R"({"features":{"clubs":true}})"), std::string("not json")}) {
		server.set_rpc("get_config", answer(reply));
		EXPECT_EQ(*run(b.fetch_config()), DEFAULTS) << reply;
		EXPECT_FALSE(b.feature("clubs")) << reply;
		// The fallback of 1 differs from the default 4 and from the refused 9, so the result tells
		// which source answered.
		EXPECT_EQ(b.setting("announce_seconds", 1.0), Json(4)) << reply;
	}
	// An error reply makes the fifth fetch. As none of the five is held, five requests are counted
	// below.
	server.set_rpc("get_config", [](const std::string&, const std::string&) {
		return RpcReply::failure(500, 13, "boom");
	});
	EXPECT_EQ(*run(b.fetch_config()), DEFAULTS);
	// Each call asked again.
	EXPECT_EQ(rpc_calls().size(), 5u);
}

TEST_F(BackendTest, TheServersBotRowsBecomeRosterRows) {
	sign_in();
	// Row one is complete, with a key the roster does not keep. Row two has no display name and a
	// config that is not an object. The third entry is no row at all and is dropped.
	server.set_rpc("get_bots", answer(R"([
		{"username":"u1","display_name":"One","config":{"personality":"chaotic","color":"#fff","tagline":"hi",
		 "chaos_noise":3.5,"wild_rate":0.25},"extra":1},
		{"username":"u2","config":"not an object"},
		7
	])"));
	// The config's fields move up beside the name, and "extra" is gone. For the second row the
	// username "u2" stands in for the name, and personality falls to "calm", texts to empty and
	// rates to zero.
	const Json expected = Json::parse(R"([
		{"name":"One","username":"u1","personality":"chaotic","color":"#fff","tagline":"hi","chaos_noise":3.5,
		 "wild_rate":0.25},
		{"name":"u2","username":"u2","personality":"calm","color":"","tagline":"","chaos_noise":0.0,"wild_rate":0.0}
	])");
	EXPECT_EQ(*run(backend().fetch_bots()), expected);
	// Cleared after the fetch, so the empty list below proves that roster() answers from what was
	// kept and asks nothing.
	server.clear_requests();
	EXPECT_EQ(backend().roster(), expected);
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(BackendTest, ABotListWithNothingUsableLeavesTheLocalRoster) {
	sign_in();
	// An empty list, a list holding no objects, and an object in place of a list. Each leaves no
	// usable row, so the four local bots stay.
	for (const std::string& reply : {std::string("[]"), std::string("[1, \"x\"]"), std::string(R"({"bots":[]})")}) {
		server.set_rpc("get_bots", answer(reply));
		const Json bots = *run(backend().fetch_bots());
		ASSERT_EQ(bots.size(), 4u) << reply;
		EXPECT_EQ(bots[0].value("username", ""), "baraka_bot") << reply;
		EXPECT_EQ(backend().roster(), bots) << reply;
	}
}

TEST_F(BackendTest, TablesComeAsAListOrInsideAnObject) {
	sign_in();
	// Table rows pass through untouched, unlike bot and board rows: the "extra" key survives, and
	// the second row gets no host filled in.
	const Json rows = Json::parse(R"([{"code":"ABCDE","host":"Ann","extra":true},{"code":"FGHJK"}])");
	// A bare list and one under "tables" must give the same rows. Replies with no list in either
	// place give an empty list, not an error.
	const std::vector<std::pair<std::string, Json>> cases = {
		{rows.dump(), rows},
		{Json{{"tables", rows}}.dump(), rows},
		{R"({"tables":5})", Json::array()},
		{"\"ABCDE\"", Json::array()},
		{"", Json::array()},
	};
	for (const auto& [reply, expected] : cases) {
		server.set_rpc("list_tables", answer(reply));
		EXPECT_EQ(*run(backend().list_tables()), expected) << reply;
	}
}

TEST_F(BackendTest, AnnouncingAndClosingATableSendTheirBodies) {
	sign_in();
	server.set_rpc("announce_table", answer("{}"));
	server.set_rpc("close_table", answer("{}"));
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	backend().announce_table("ABCDE", "Ann", 2, 4, true);
	backend().close_table("ABCDE");
	// Neither call is waited for, so both requests must have arrived before the records are read.
	ASSERT_TRUE(arrived.wait(2));
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].first, "announce_table");
	// Seats and max differ (2 and 4), so swapping the two neighbouring arguments would show here.
	EXPECT_EQ(calls[0].second, Json::parse(R"({"code":"ABCDE","host":"Ann","max":4,"playing":true,"seats":2,"v":1})"));
	EXPECT_EQ(calls[1].first, "close_table");
	EXPECT_EQ(calls[1].second, Json::parse(R"({"code":"ABCDE","v":1})"));
}

TEST_F(BackendTest, TheServersBoardKeepsItsOrderAndOnlyTheBoardKeys) {
	sign_in();
	// Ann comes first with 1 round won against Baraka's 9, so sorting by rounds on the client
	// would be noticed. Her row also lacks several keys and carries one that must not get through.
	server.set_rpc("get_board", answer(R"([
		{"name":"Ann","rank":1,"rounds_won":1,"matches_won":2,"secret":"x"},
		{"name":"Baraka","rank":2,"rounds_won":9,"rounds_played":10,"win_rate":0.9,"is_bot":true,
		 "color":"#f5c518","form":["won","lost"],"knockouts":1},
		"not a row"
	])"));
	// Keys the server left out are filled in with zero, false or empty, so a reader of the board
	// can count on the same ten in each row. The text entry is dropped.
	const Json expected = Json::parse(R"([
		{"color":"","form":[],"is_bot":false,"knockouts":0,"matches_won":2,"name":"Ann","rank":1,
		 "rounds_played":0,"rounds_won":1,"win_rate":0.0},
		{"color":"#f5c518","form":["won","lost"],"is_bot":true,"knockouts":1,"matches_won":0,"name":"Baraka",
		 "rank":2,"rounds_played":10,"rounds_won":9,"win_rate":0.9}
	])");
	EXPECT_EQ(*run(backend().get_board()), expected);
}

TEST_F(BackendTest, TheLocalBoardIsTheLocalStandings) {
	// One round between the local player and the first persona, won by the local player.
	const std::string persona = Strings::text("player.1");
	// Only names and the winner's index are passed in. The persona's bot flag and colour on the
	// board therefore have to be found from its name.
	Records::record_round({"You", persona}, 0);
	// One round played and won gives 1 / 1 = 1.0, and lost gives 0 / 1 = 0.0. A won round alone is
	// not a won match, so matches_won stays 0 for both.
	const Json expected = Json::array({
		Json{{"color", ""}, {"form", {"won"}}, {"is_bot", false}, {"knockouts", 0}, {"matches_won", 0},
		     {"name", "You"}, {"rank", 1}, {"rounds_played", 1}, {"rounds_won", 1}, {"win_rate", 1.0}},
		Json{{"color", "#f5c518"}, {"form", {"lost"}}, {"is_bot", true}, {"knockouts", 0}, {"matches_won", 0},
		     {"name", persona}, {"rank", 2}, {"rounds_played", 1}, {"rounds_won", 0}, {"win_rate", 0.0}},
	});
	EXPECT_EQ(Backend::local_board(), expected);
	// The board the server will not give is the local one.
	sign_in();
	server.set_rpc("get_board", [](const std::string&, const std::string&) {
		return RpcReply::failure(500, 13, "boom");
	});
	EXPECT_EQ(*run(backend().get_board()), expected);
	// An object where a list belongs also counts as no board.
	server.set_rpc("get_board", answer(R"({"rows":[]})"));
	EXPECT_EQ(*run(backend().get_board()), expected);
}

TEST_F(BackendTest, ClubRepliesComeBackAsTheyCame) {
	sign_in();
	const Json mine = Json::parse(R"({"ok":true,"id":"club-1","name":"Smoke","code":"K7Q2M","tag":"SMK"})");
	server.set_rpc("club_mine", answer(mine.dump()));
	EXPECT_EQ(*run(backend().club_mine()), mine);
	// A refusal is passed on with its error code, not flattened to a bare failure, so the caller
	// can tell the player why.
	server.set_rpc("club_create", answer(R"({"ok":false,"error":"name_taken"})"));
	EXPECT_EQ(*run(backend().club_create("Club", "CLB")), Json::parse(R"({"ok":false,"error":"name_taken"})"));
	// back() is the latest recorded call, so each body check has to follow its own call directly.
	EXPECT_EQ(rpc_calls().back().second, Json::parse(R"({"name":"Club","tag":"CLB","v":1})"));
	server.set_rpc("club_join", answer(R"({"ok":true,"id":"club-1"})"));
	EXPECT_EQ(*run(backend().club_join("K7Q2M")), Json::parse(R"({"ok":true,"id":"club-1"})"));
	EXPECT_EQ(rpc_calls().back().second, Json::parse(R"({"code":"K7Q2M","v":1})"));
	// club_info takes a reply without "ok", while club_mine below turns one into {"ok":false}.
	server.set_rpc("club_info", answer(R"({"board":[{"name":"Ann","rounds_won":3}],"members":["a"]})"));
	EXPECT_EQ(*run(backend().club_info("club-1")),
	          Json::parse(R"({"board":[{"name":"Ann","rounds_won":3}],"members":["a"]})"));
	EXPECT_EQ(rpc_calls().back().second, Json::parse(R"({"id":"club-1","v":1})"));

	// Replies of the wrong shape.
	server.set_rpc("club_mine", answer(R"({"id":"club-1"})"));
	EXPECT_EQ(*run(backend().club_mine()), Json::parse(R"({"ok":false})"));
	// An array is no club reply; club_create answers an empty object for it, not {"ok":false}.
	server.set_rpc("club_create", answer("[true]"));
	EXPECT_EQ(*run(backend().club_create("Club", "CLB")), Json::object());
}

// Each call's answer when the server fails, whatever the way.
struct ServerFailureRow {
	// Becomes the last part of the test's name, so it must be unique and made of letters, digits
	// or underscores.
	const char* name;
	StandInFailure mode;

	// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter;
	// without it a failure would show the struct's raw bytes.
	friend void PrintTo(const ServerFailureRow& row, std::ostream* out) { *out << row.name; }
};

// Runs every test once per failure mode, on top of the signed-in helpers of BackendTest.
class BackendFailureTest : public BackendTest, public ::testing::WithParamInterface<ServerFailureRow> {
protected:
	// Runs one call; when the server never answers, lets the client's time-out pass.
	template <typename T>
	T call(QCoro::Task<T> task) {
		// The order matters: the clock moves only once the request has reached the server, so the
		// time-out passes while the call is waiting for its reply. The clock is manual, so the
		// test does not sit through the real time-out.
		if (GetParam().mode == StandInFailure::NO_ANSWER) {
			EXPECT_TRUE(arrived->wait(arrived->count() + 1));
			clock.advance(Endpoints::nakama_timeout() * 1000);
		}
		auto result = run(std::move(task));
		// Needed beside the fallback value below: an unfinished bool call would yield false, which
		// the tests expecting false would otherwise accept.
		EXPECT_TRUE(result.has_value());
		return result.value_or(T{});
	}

	// Belongs to the fixture so that it outlives the ScopedClockSource in the test body.
	ManualClock clock;
	// Points at a counter on the test's own stack, so it is set only while that test runs. call()
	// reads it only in the NO_ANSWER mode.
	Counter* arrived = nullptr;
};

TEST_P(BackendFailureTest, EveryCallFallsBackToItsLocalAnswer) {
	ScopedClockSource use_clock(clock);
	const std::string persona = Strings::text("player.1");
	Records::record_round({"You", persona}, 0);
	const Json local_board = Backend::local_board();
	sign_in();
	for (const char* id : {"get_config", "get_bots", "list_tables", "get_board", "club_create", "club_join",
	                       "club_info", "club_mine"}) {
		// With a healthy server these replies would get through the club calls as {"ok":true}, so
		// the fallbacks below come from the failure, not from a missing handler.
		server.set_rpc(id, answer(R"({"ok":true})"));
	}
	// A real user, so that adding and removing would have someone to act on if the server worked.
	const std::string pal = server.add_user("pal");
	// Set only after signing in, which needs a working server.
	server.set_failure(GetParam().mode);
	Counter requests_seen(&server, &test::NakamaStandIn::request_received);
	arrived = &requests_seen;
	Backend& b = backend();

	EXPECT_EQ(call(b.fetch_config()), DEFAULTS);
	EXPECT_EQ(call(b.fetch_bots()).size(), 4u);
	EXPECT_EQ(call(b.list_tables()), Json::array());
	EXPECT_EQ(call(b.friends()), Json::array());
	EXPECT_FALSE(call(b.add_friend("pal")));
	EXPECT_FALSE(call(b.remove_friend(pal)));
	EXPECT_EQ(call(b.get_board()), local_board);
	// Create, join and info answer an empty object on failure; only club_mine answers
	// {"ok":false}.
	EXPECT_EQ(call(b.club_create("Club", "CLB")), Json::object());
	EXPECT_EQ(call(b.club_join("K7Q2M")), Json::object());
	EXPECT_EQ(call(b.club_info("club-1")), Json::object());
	EXPECT_EQ(call(b.club_mine()), Json::parse(R"({"ok":false})"));
	// The counter dies when the test returns; the fixture must not keep its address.
	arrived = nullptr;
}

// Each row is a test of its own, named by its suffix, such as
// EveryCallFallsBackToItsLocalAnswer/NoAnswer. A new failure mode is covered by adding a row.
INSTANTIATE_TEST_SUITE_P(
	Modes, BackendFailureTest,
	::testing::Values(ServerFailureRow{"Refused", StandInFailure::REFUSE},
	                  ServerFailureRow{"NoAnswer", StandInFailure::NO_ANSWER},
	                  ServerFailureRow{"Unauthorized", StandInFailure::UNAUTHORIZED},
	                  ServerFailureRow{"Malformed", StandInFailure::MALFORMED_JSON},
	                  ServerFailureRow{"Empty", StandInFailure::EMPTY_BODY},
	                  ServerFailureRow{"WrongShape", StandInFailure::WRONG_SHAPE},
	                  ServerFailureRow{"Dropped", StandInFailure::DROP_CONNECTION}),
	[](const ::testing::TestParamInfo<ServerFailureRow>& info) { return std::string(info.param.name); });

// The backend acts for the one account signed in, so the other players need a client of their own
// to send invitations and go online.
class BackendFriendsTest : public BackendTest {
protected:
	void SetUp() override {
		// Comes first because the client below takes its key, host and port from the fixture's
		// server.
		BackendTest::SetUp();
		helper_client = std::make_unique<nakama::NakamaClient>(server.server_key(), server.host(), server.port(), "http",
		                                                       std::chrono::milliseconds(2000));
	}

	// Signs a second player in with its own client; answers its session.
	nakama::Session other(const std::string& device, const std::string& name) {
		const auto made = run(helper_client->authenticate_device(device, true, name));
		EXPECT_TRUE(made && made->ok());
		// A failed sign-in is recorded above and the test goes on with a blank session, so later
		// failures may only be its echo.
		return made ? made->value : nakama::Session();
	}
	// Invites one way only. The friendship becomes mutual when the other side adds this player as
	// well.
	void befriend(const nakama::Session& session, const std::string& username) {
		const auto done = run(helper_client->add_friends(session, {}, {username}));
		ASSERT_TRUE(done && done->ok()) << username;
	}

	std::unique_ptr<nakama::NakamaClient> helper_client;
};

TEST_F(BackendFriendsTest, FriendsAreSortedByStateThenOnlineThenName) {
	const auto result = run(Account::sign_in("me"));
	ASSERT_TRUE(result && result->ok());
	// Mutual friends cat (offline) and dan (online); invitations sent to zed and amy; one received
	// from bob.
	const nakama::Session cat = other("device-cat-0001", "cat");
	const nakama::Session dan = other("device-dan-0001", "dan");
	const nakama::Session bob = other("device-bob-0001", "bob");
	other("device-zed-0001", "zed");
	other("device-amy-0001", "amy");
	// All three invite "me" first. Adding cat and dan back makes those mutual (state 0), bob's
	// stays a received invitation (2), and zed and amy, who invited nobody, become sent ones (1).
	befriend(cat, "me");
	befriend(dan, "me");
	befriend(bob, "me");
	ASSERT_TRUE(*run(backend().add_friend("cat")));
	// The blanks around the name must be trimmed for the server to find dan.
	ASSERT_TRUE(*run(backend().add_friend("  dan  ")));
	ASSERT_TRUE(*run(backend().add_friend("zed")));
	ASSERT_TRUE(*run(backend().add_friend("amy")));
	// Dan's open socket is what makes him online; no one else here opens one. It has to stay open
	// until the list has been fetched.
	nakama::NakamaSocket* socket = helper_client->create_socket(helper_client.get());
	ASSERT_TRUE(run(socket->open(dan, true))->ok());
	server.clear_requests();

	const Json rows = *run(backend().friends());
	const auto row = [this](const std::string& name, bool online, int state) {
		return Json{{"name", name}, {"online", online}, {"state", state}, {"user", server.user_id(name)}};
	};
	// Being online puts dan before cat despite the alphabet, the name puts amy before zed although
	// zed was added first, and state 2 puts bob last.
	EXPECT_EQ(rows, Json::array({row("dan", true, 0), row("cat", false, 0), row("amy", false, 1),
	                             row("zed", false, 1), row("bob", false, 2)}));
	ASSERT_EQ(server.requests().size(), 1u);
	const auto& asked = server.requests().front();
	EXPECT_EQ(asked.query_value("limit"), "100");
	EXPECT_FALSE(asked.has_query("state"));
	EXPECT_FALSE(asked.has_query("cursor"));
	socket->close();
}

// The real server's tokens live a minute: calls keep working past the session token's life.
TEST_F(BackendFriendsTest, CallsOutliveTheSessionToken) {
	constexpr std::int64_t SHORT_TOKEN_SECONDS = 1;
	// Must precede the sign-in, which is where the token gets its lifetime. The refresh token
	// keeps its usual life, so renewal stays possible.
	server.set_token_lifetimes(SHORT_TOKEN_SECONDS, test::STAND_IN_REFRESH_SECONDS);
	server.add_user("pal");
	server.set_rpc("list_tables", answer(R"([{"code":"ABCDE"}])"));
	ASSERT_TRUE(run(Account::sign_in("me"))->ok());
	const std::string first = Account::session()->token();
	// Past the token's life: without renewal every call below would be refused with 401.
	QTest::qWait(1200);
	// Makes sure the wait really outlasted the token; otherwise the calls below would prove
	// nothing.
	ASSERT_TRUE(Account::session()->is_expired());
	server.clear_requests();

	EXPECT_EQ(run(backend().list_tables())->size(), 1u);
	EXPECT_TRUE(*run(backend().add_friend("pal")));
	EXPECT_EQ(run(backend().friends())->size(), 1u);
	EXPECT_NE(Account::session()->token(), first);
	// No request carries the old token, so it was renewed before the first call and not after a
	// refusal.
	for (const auto& request : server.requests()) {
		EXPECT_NE(request.authorization, "Bearer " + first) << request.path;
	}
	// At least one, not exactly one: the renewed token also lives a single second and may run out
	// during a slow run.
	EXPECT_GE(requests("POST", "/v2/account/session/refresh"), 1);
}

// A token the server stops taking before its time (a restart with a new key) is renewed once
// and the call made once more.
TEST_F(BackendFriendsTest, ARefusedTokenIsRenewedOnceAndTheCallRetriedOnce) {
	server.set_rpc("list_tables", answer(R"([{"code":"ABCDE"}])"));
	ASSERT_TRUE(run(Account::sign_in("me"))->ok());
	// The token has not expired by its own date, so the client learns of the refusal only by
	// trying it.
	server.forget_session_tokens();
	server.clear_requests();
	EXPECT_EQ(run(backend().list_tables())->size(), 1u);
	// The refused try and the one after the renewal.
	EXPECT_EQ(requests("POST", "/v2/rpc/list_tables"), 2);
	EXPECT_EQ(requests("POST", "/v2/account/session/refresh"), 1);

	// A server that refuses every token: one renewal, one more try, then the local answer.
	server.set_failure(StandInFailure::UNAUTHORIZED, "/v2/friend");
	// The failure is limited to the friend path, so the renewal itself still succeeds and the new
	// token is refused as well. The exact counts below would catch an endless loop of renewals.
	server.clear_requests();
	EXPECT_EQ(*run(backend().friends()), Json::array());
	EXPECT_EQ(requests("GET", "/v2/friend"), 2);
	EXPECT_EQ(requests("POST", "/v2/account/session/refresh"), 1);
}

TEST_F(BackendFriendsTest, AddingAndRemovingFriends) {
	const std::string pal = server.add_user("pal");
	const auto result = run(Account::sign_in("me"));
	ASSERT_TRUE(result && result->ok());
	server.clear_requests();

	// A name of blanks only is trimmed to nothing, and like an empty id it is turned down without
	// asking the server.
	EXPECT_FALSE(*run(backend().add_friend("   ")));
	EXPECT_FALSE(*run(backend().remove_friend("")));
	EXPECT_TRUE(server.requests().empty());

	EXPECT_TRUE(*run(backend().add_friend(" pal ")));
	EXPECT_EQ(server.requests().back().query_values("usernames"), std::vector<std::string>{"pal"});
	// State 1 is an invitation sent and not yet returned.
	EXPECT_EQ(server.friend_state(Account::user_id(), pal), 1);
	EXPECT_FALSE(*run(backend().add_friend("nobody")));
	EXPECT_TRUE(*run(backend().remove_friend(pal)));
	EXPECT_EQ(server.requests().back().query_values("ids"), std::vector<std::string>{pal});
	// After the removal the server reports -1: no relation is left between the two.
	EXPECT_EQ(server.friend_state(Account::user_id(), pal), -1);
}

}  // namespace
}  // namespace kadi
