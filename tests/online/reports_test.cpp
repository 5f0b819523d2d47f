// Round and match reports and their pending queue: nothing is lost offline or when the server does not
// take a report, the order and the cap hold across restarts, one report is sent at a time and a
// confirmed report is never sent again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "online/online_fixture.h"
#include "platform/clock.h"
#include "platform/unreadable_file.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using test::Counter;
using test::LogCapture;
using test::run;
using test::RpcReply;
using test::StandInFailure;

// Binary mode keeps the bytes as they are on disk, since some tests compare the text exactly. A
// file that is missing or cannot be opened reads as empty text, not as an error.
std::string read_file(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Replaces whatever the file held. The folder must already exist, and a failed write goes
// unreported.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// Seats as a table gives them: the local player, a bot persona shown under another name, and a
// person at another device.
Json table_entries() {
	return Json::parse(R"([
		{"name":"Ann","bot":"","user":"","local":true},
		{"name":"Baraka","bot":"baraka_bot","user":"","local":false},
		{"name":"Guest","bot":"","user":"","local":false}
	])");
}

class ReportsTest : public test::OnlineFixture {
protected:
	// The base SetUp has to run first, because it starts the server the two handlers are set on.
	// The handlers look at taken on every call, so a test can change the server's mind halfway
	// through by assigning a new function.
	void SetUp() override {
		test::OnlineFixture::SetUp();
		for (const char* id : {"report_round", "report_match"}) {
			server.set_rpc(id, [this](const std::string&, const std::string&) {
				// Counted before taken is asked, so the first report is n = 1. Rounds and matches
				// share the one count.
				++answered;
				return RpcReply::success(taken(answered) ? R"({"ok":true})" : R"({"ok":false})");
			});
		}
	}

	fs::path pending_file() const { return user_file("backend_pending.json"); }
	// The queued events in the file, sorted keys.
	Json file_events() const {
		// Text that does not parse becomes a null value here, so a broken file shows up in the
		// caller's comparison and not as an exception.
		const Json file = parse_json(read_file(pending_file())).value_or(Json());
		return sorted(member(file, "events"));
	}
	// Signs in and waits for the send that the sign-in starts.
	void sign_in_and_flush() {
		// The counter must be listening before the sign-in begins, because the send may finish
		// while run() is still waiting. The assertions below only leave this helper; the calling
		// test goes on after a failure.
		Counter flushed(&Account::backend(), &Backend::flush_finished);
		const auto result = run(Account::sign_in("ann"));
		ASSERT_TRUE(result && result->ok());
		ASSERT_TRUE(flushed.wait(1));
	}
	// A body without a whole-number winner, such as a match report, gives -100. That cannot be
	// taken for a seat or for the -1 that report_body writes when the winner is missing.
	std::vector<int> winners_sent() const {
		std::vector<int> out;
		for (const auto& [id, body] : rpc_calls()) {
			out.push_back(static_cast<int>(json_int(member(body, "winner"), -100)));
		}
		return out;
	}

	// Runs on through the whole test; neither a restart nor clear_requests sets it back.
	int answered = 0;
	// Whether the server takes the n-th report it is sent (from 1).
	std::function<bool(int)> taken = [](int) { return true; };
};

TEST_F(ReportsTest, ARoundReportedOfflineIsWrittenAtOnceAndNothingIsSent) {
	// The file is read right after this call with no event loop run in between, so the write has
	// to happen inside report_round itself.
	Account::backend().report_round(table_entries(), 1, {2});
	const Json expected = sorted(Json::parse(R"([{"type":"report_round","players":[
		{"name":"Ann","bot":"","user":"","local":true},
		{"name":"Baraka","bot":"baraka_bot","user":"","local":false},
		{"name":"Guest","bot":"","user":"","local":false}],"winner":1,"knocked_out":[2]}])"));
	// The queue keeps the seats exactly as the table gave them, with names and the local flag.
	// They are turned into users and bots only when a report is sent.
	EXPECT_EQ(file_events(), expected);
	EXPECT_TRUE(server.requests().empty());
	// One tab per level, keys in order.
	EXPECT_NE(read_file(pending_file()).find("{\n\t\"events\": [\n\t\t{\n\t\t\t\"knocked_out\""), std::string::npos);
}

TEST_F(ReportsTest, ReportsMadeOfflineAreSentInOrderAtTheNextSignIn) {
	Backend& backend = Account::backend();
	backend.report_round(table_entries(), 0);
	backend.report_match(table_entries(), 0, true);
	ASSERT_EQ(file_events().size(), 2u);

	sign_in_and_flush();
	// A queue that was sent completely leaves a file with an empty list behind, not a missing
	// file.
	EXPECT_EQ(file_events(), Json::array());
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 2u);
	// The local seat is credited to the signed-in user, the bot by its persona's username, the
	// other person with an empty user.
	const Json players = Json::array({Json{{"user", Account::user_id()}}, Json{{"bot", "baraka_bot"}},
	                                  Json{{"user", ""}}});
	EXPECT_EQ(calls[0].first, "report_round");
	// The version field "v" is added on the way out; report_body alone does not have it. The round
	// was reported without a third argument, which arrives as an empty knocked_out list.
	EXPECT_EQ(sorted(calls[0].second),
	          sorted(Json{{"v", 1}, {"players", players}, {"winner", 0}, {"knocked_out", Json::array()}}));
	EXPECT_EQ(calls[1].first, "report_match");
	EXPECT_EQ(sorted(calls[1].second),
	          sorted(Json{{"v", 1}, {"players", players}, {"champion", 0}, {"knockout", true}}));
}

TEST_F(ReportsTest, WhenTheServerTakesTwoOfThreeTheThirdWaits) {
	// Winners 0 and 1 are answered with ok true and leave the queue; winner 2 is the third report,
	// gets ok false and stays.
	taken = [](int n) { return n <= 2; };
	Backend& backend = Account::backend();
	for (int winner = 0; winner < 3; ++winner) {
		backend.report_round(table_entries(), winner);
	}
	sign_in_and_flush();
	// Three calls and not more: the declined report was tried once and not repeated within the
	// same send.
	EXPECT_EQ(rpc_calls().size(), 3u);
	const Json left = file_events();
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(member(left[0], "winner"), Json(2));

	// A restart reads the same queue back, and the next send takes it.
	taken = [](int) { return true; };
	Account::reset();
	Backend::use_path("");
	// Without this, winners_sent would also list the first run's calls and give 0, 1, 2, 2 in
	// place of 2.
	server.clear_requests();
	sign_in_and_flush();
	EXPECT_EQ(winners_sent(), std::vector<int>{2});
	EXPECT_EQ(file_events(), Json::array());
}

TEST_F(ReportsTest, TheQueueKeepsTheNewestFiveHundredAcrossARestart) {
	Backend& backend = Account::backend();
	// Ten more than the queue holds. Reports 0 to 9 fall off the front, so the file runs from
	// winner 10 to winner 509.
	for (int winner = 0; winner < 510; ++winner) {
		backend.report_round(Json::array(), winner);
	}
	Json events = file_events();
	ASSERT_EQ(events.size(), 500u);
	EXPECT_EQ(member(events[0], "winner"), Json(10));
	EXPECT_EQ(member(events[499], "winner"), Json(509));

	// After this the queue has to come from the file. Its 500 events are 10 to 509, so one more
	// report pushes out 10 and leaves 11 to 510, which shows that loaded events count towards the
	// cap too.
	Account::reset();
	Backend::use_path("");
	Account::backend().report_round(Json::array(), 510);
	events = file_events();
	ASSERT_EQ(events.size(), 500u);
	EXPECT_EQ(member(events[0], "winner"), Json(11));
	EXPECT_EQ(member(events[499], "winner"), Json(510));
}

struct FlushFailureRow {
	const char* name;
	StandInFailure mode;

	// GoogleTest finds this through the argument's type and prints the row's name; without it a
	// failure would show the row as raw bytes.
	friend void PrintTo(const FlushFailureRow& row, std::ostream* out) { *out << row.name; }
};

class ReportsFailureTest : public ReportsTest, public ::testing::WithParamInterface<FlushFailureRow> {};

TEST_P(ReportsFailureTest, AFailedSendKeepsEveryReportInOrder) {
	// The clock is replaced before any request is made, so the timeout of an unanswered request
	// passes when the test advances the clock and not in real time.
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	// The server declines the first try, so the queue is still there once signed in.
	taken = [](int) { return false; };
	Backend& backend = Account::backend();
	for (int winner = 0; winner < 3; ++winner) {
		backend.report_round(table_entries(), winner);
	}
	// This send offers winner 0, is declined and stops, so all three reports are still queued when
	// the failure is switched on.
	sign_in_and_flush();
	server.clear_requests();

	// Limited to the rpc path, so the failure strikes the reports and leaves the session made
	// above usable.
	server.set_failure(GetParam().mode, "/v2/rpc");
	Counter flushed(&backend, &Backend::flush_finished);
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	// With a session in place a new report starts a send by itself. The send begins at the head of
	// the queue, so winner 0 goes out and not the winner 3 just added.
	backend.report_round(table_entries(), 3);
	// In this mode nothing comes back, so only the timeout can end the send. The clock moves once
	// the request has reached the server, when the wait for its answer is already under way.
	if (GetParam().mode == StandInFailure::NO_ANSWER) {
		ASSERT_TRUE(arrived.wait(1));
		clock.advance(Endpoints::nakama_timeout() * 1000);
	}
	ASSERT_TRUE(flushed.wait(1));
	// Only the head was tried (the network layer may resend a request whose connection dropped), then
	// the send stopped until the next chance; nothing moved.
	for (const int winner : winners_sent()) {
		EXPECT_EQ(winner, 0);
	}
	// The three old reports and the new one, still in the order 0, 1, 2, 3.
	const Json events = file_events();
	ASSERT_EQ(events.size(), 4u);
	for (int winner = 0; winner < 4; ++winner) {
		EXPECT_EQ(member(events[static_cast<std::size_t>(winner)], "winner"), Json(winner));
	}

	server.set_failure(StandInFailure::NONE);
	taken = [](int) { return true; };
	server.clear_requests();
	Counter done(&backend, &Backend::flush_finished);
	// Attaching the client again starts a send without adding a report. One send empties the whole
	// queue, so a single flush_finished stands for all four.
	backend.attach_client(Account::client(), Account::session());
	ASSERT_TRUE(done.wait(1));
	EXPECT_EQ(winners_sent(), (std::vector<int>{0, 1, 2, 3}));
	EXPECT_EQ(file_events(), Json::array());
}

// The lambda's text becomes part of each test's name, so a row's name must be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
	Modes, ReportsFailureTest,
	::testing::Values(FlushFailureRow{"Refused", StandInFailure::REFUSE},
	                  FlushFailureRow{"NoAnswer", StandInFailure::NO_ANSWER},
	                  FlushFailureRow{"Unauthorized", StandInFailure::UNAUTHORIZED},
	                  FlushFailureRow{"Malformed", StandInFailure::MALFORMED_JSON},
	                  FlushFailureRow{"Empty", StandInFailure::EMPTY_BODY},
	                  FlushFailureRow{"WrongShape", StandInFailure::WRONG_SHAPE},
	                  FlushFailureRow{"Dropped", StandInFailure::DROP_CONNECTION}),
	[](const ::testing::TestParamInfo<FlushFailureRow>& info) { return std::string(info.param.name); });

TEST_F(ReportsTest, RepliesOtherThanOkTrueLeaveTheReportAtTheHead) {
	// The queue is empty here, and flush_finished still comes; the helper would fail its wait
	// otherwise.
	sign_in_and_flush();
	Backend& backend = Account::backend();
	std::size_t queued = 0;
	// Only the JSON value true under "ok" confirms a report. The text "true", the number 1, an
	// array, an empty body and text that is not JSON all count as not taken.
	for (const std::string& reply : {std::string(R"({"ok":false})"), std::string(R"({"ok":"true"})"),
	                                 std::string(R"({"ok":1})"), std::string("[true]"), std::string(""),
	                                 std::string("not json")}) {
		// Takes the place of the handler from SetUp. The reply is captured by value because the
		// handler stays in place after this pass of the loop has ended.
		server.set_rpc("report_round", [reply](const std::string&, const std::string&) {
			return RpcReply::success(reply);
		});
		Counter flushed(&backend, &Backend::flush_finished);
		// The queue grows by one each pass while its head stays put: after the third reply it
		// holds winners 0, 1 and 2, with 0 still first.
		backend.report_round(table_entries(), static_cast<int>(queued));
		++queued;
		ASSERT_TRUE(flushed.wait(1)) << reply;
		const Json events = file_events();
		ASSERT_EQ(events.size(), queued) << reply;
		EXPECT_EQ(member(events[0], "winner"), Json(0)) << reply;
	}
}

TEST_F(ReportsTest, OneSendAtATime) {
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	ASSERT_TRUE(run(Account::sign_in("ann"))->ok());
	Backend& backend = Account::backend();
	server.set_failure(StandInFailure::NO_ANSWER, "/v2/rpc");
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	Counter flushed(&backend, &Backend::flush_finished);
	// Starts the send that then hangs on the silent server. The match below joins the queue while
	// that send is running.
	backend.report_round(table_entries(), 0);
	backend.report_match(table_entries(), 0, false);
	// A second attach while the send runs starts no second send.
	backend.attach_client(Account::client(), Account::session());
	ASSERT_TRUE(arrived.wait(1));
	clock.advance(Endpoints::nakama_timeout() * 1000);
	ASSERT_TRUE(flushed.wait(1));
	// Two reports and one attach each had reason to start a send, yet one request arrived. The
	// count is read after the send has ended, so a late second request would have had time to
	// show.
	EXPECT_EQ(arrived.count(), 1u);
	EXPECT_EQ(file_events().size(), 2u);

	// Once the server answers, the round goes first and the match right after, each once.
	server.set_failure(StandInFailure::NONE);
	server.clear_requests();
	Counter done(&backend, &Backend::flush_finished);
	backend.attach_client(Account::client(), Account::session());
	backend.attach_client(Account::client(), Account::session());
	ASSERT_TRUE(done.wait(1));
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].first, "report_round");
	EXPECT_EQ(calls[1].first, "report_match");
	EXPECT_EQ(file_events(), Json::array());
}

TEST_F(ReportsTest, AReportDroppedByTheCapWhileItIsSentTakesNoOtherWithIt) {
	Backend& backend = Account::backend();
	// Fills the queue exactly to its cap, so the next report must push one out.
	for (int winner = 0; winner < 500; ++winner) {
		backend.report_round(Json::array(), winner);
	}
	// Set up before the sign-in, whose own request is therefore the first of the two waited for
	// below.
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	Counter flushed(&backend, &Backend::flush_finished);
	ASSERT_TRUE(run(Account::sign_in("ann"))->ok());
	// The first report (winner 0) is on its way; a new one pushes it out of the full queue.
	ASSERT_TRUE(arrived.wait(2));  // the sign-in, then the first report
	// Winner 0 leaves the queue while its answer is still outstanding. If the answer then simply
	// removed the head, winner 1 would be lost unsent; the full list 0 to 499 and then 999 proves
	// it is not.
	backend.report_round(Json::array(), 999);
	// The wait is longer than usual because 501 reports go out one after another.
	ASSERT_TRUE(flushed.wait(1, std::chrono::milliseconds(60000)));

	std::vector<int> expected;
	for (int winner = 0; winner < 500; ++winner) {
		expected.push_back(winner);
	}
	expected.push_back(999);
	EXPECT_EQ(winners_sent(), expected);
	EXPECT_EQ(file_events(), Json::array());
}

TEST_F(ReportsTest, PlayersAreResolvedAtSendTime) {
	const Json entries = Json::parse(R"([
		{"name":"Ann","user":"user-ann","bot":"ann_bot","local":true},
		{"name":"Shown Name","bot":"zawadi_bot"},
		{"name":"Me","local":true},
		{"name":"Other","local":false},
		"not an entry",
		{"name":"Odd","user":5,"bot":null,"local":"yes"}
	])");
	// A given user wins over the bot and the local flag, and a bot wins over an empty seat. The
	// plain string is left out, so six entries give five players. In the last entry the number,
	// the null and the text "yes" have the wrong type and count as absent.
	EXPECT_EQ(Backend::resolve_players(entries, "user-me"),
	          Json::parse(R"([{"user":"user-ann"},{"bot":"zawadi_bot"},{"user":"user-me"},{"user":""},{"user":""}])"));
	// Without a signed-in user the local seat has nobody to count for.
	EXPECT_EQ(Backend::resolve_players(entries, "")[2], Json::parse(R"({"user":""})"));
	EXPECT_EQ(Backend::resolve_players(Json::object(), "user-me"), Json::array());
}

TEST_F(ReportsTest, BodiesDefaultWhatTheEventLacks) {
	EXPECT_EQ(Backend::report_call(Json::parse(R"({"type":"report_match"})")), "report_match");
	// Any type other than report_match, or none at all, is sent as a round.
	EXPECT_EQ(Backend::report_call(Json::parse(R"({"type":"something"})")), "report_round");
	EXPECT_EQ(Backend::report_call(Json::object()), "report_round");
	EXPECT_EQ(sorted(Backend::report_body(Json::parse(R"({"type":"report_match"})"), "u")),
	          sorted(Json::parse(R"({"players":[],"champion":-1,"knockout":false})")));
	// A value of the wrong type is treated like a missing one: "x" becomes -1 and 3 becomes an
	// empty list.
	EXPECT_EQ(sorted(Backend::report_body(Json::parse(R"({"winner":"x","knocked_out":3})"), "u")),
	          sorted(Json::parse(R"({"players":[],"winner":-1,"knocked_out":[]})")));
}

TEST_F(ReportsTest, AFileThatIsNotAQueueIsKeptAside) {
	// Three ways to be wrong: JSON that breaks off, valid JSON that is not an object, and an
	// object whose events are not a list.
	for (const std::string& text : {std::string("{\"events\": "), std::string("[]"), std::string("{\"events\": 3}")}) {
		// Makes the backend forget the queue of the pass before, so the next report reads the file
		// again.
		Backend::use_path("");
		// Clears the copy set aside by the pass before, so that the file checked below under this
		// name comes from this pass.
		fs::remove(user_file("backend_pending.json.corrupt-1"));
		write_file(pending_file(), text);
		LogCapture log;
		Account::backend().report_round(Json::array(), 4);
		const std::string logged = log.text();
		EXPECT_EQ(read_file(user_file("backend_pending.json.corrupt-1")), text) << text;
		EXPECT_NE(logged.find("[backend]"), std::string::npos) << logged;
		ASSERT_EQ(file_events().size(), 1u) << text;
		EXPECT_EQ(member(file_events()[0], "winner"), Json(4)) << text;
	}
}

TEST_F(ReportsTest, EntriesThatAreNotEventsAreLeftOutOfTheQueue) {
	// The 7 and the "x" are dropped and the one object between them is kept, so the queue reads
	// winner 1 and then the new winner 2. One bad entry does not cost the rest of the file.
	write_file(pending_file(), R"({"events": [7, {"type":"report_round","winner":1,"players":[]}, "x"]})");
	LogCapture log;
	Account::backend().report_round(Json::array(), 2);
	EXPECT_NE(log.text().find("[backend]"), std::string::npos);
	const Json events = file_events();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(member(events[0], "winner"), Json(1));
	EXPECT_EQ(member(events[1], "winner"), Json(2));
}

TEST_F(ReportsTest, AnUnwritableFileIsLoggedAndTheQueueServesTheRun) {
	// A plain file where a folder is needed makes the write fail for every user, whatever
	// permissions the test runs with.
	write_file(user_file("blocker"), "a file, not a folder");
	const fs::path unwritable = user_file("blocker") / "pending.json";
	Backend::use_path(unwritable);
	LogCapture log;
	Account::backend().report_round(table_entries(), 0);
	Account::backend().report_match(table_entries(), 0, false);
	const std::string logged = log.text();
	EXPECT_NE(logged.find("[backend] could not write " + unwritable.string()), std::string::npos) << logged;

	// No file could hold the queue, so the two calls seen below can only have come from memory.
	sign_in_and_flush();
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].first, "report_round");
	EXPECT_EQ(calls[1].first, "report_match");
}

TEST_F(ReportsTest, AQueueFileThatCannotBeReadIsKeptAndTheRunQueuesInMemory) {
	const std::string stored = R"({"events": [{"type": "report_round", "winner": 3, "players": []}]})";
	write_file(pending_file(), stored);
	test::UnreadableFile locked(pending_file());
	// Some accounts, such as root, can read a file whatever its permissions say, and then the case
	// cannot be set up.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	LogCapture log;
	Account::backend().report_round(table_entries(), 1);
	Account::backend().report_match(table_entries(), 1, false);
	sign_in_and_flush();
	const std::string logged = log.text();
	// Must come before the file is read below; while it is locked, read_file would return empty
	// text.
	locked.restore();
	EXPECT_NE(logged.find("[backend] could not read " + pending_file().string()), std::string::npos) << logged;
	// The stored report was neither overwritten by this run's queue nor sent: winner 3 stays in
	// the file, and only the two new reports went out.
	EXPECT_EQ(read_file(pending_file()), stored);
	// A file that cannot be read is not taken for a damaged one, so it is not moved aside.
	EXPECT_FALSE(fs::exists(user_file("backend_pending.json.corrupt-1")));
	// What this run reported was still sent, from memory.
	const auto calls = rpc_calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].first, "report_round");
	EXPECT_EQ(calls[1].first, "report_match");
}

TEST_F(ReportsTest, ThePendingFileFollowsTheFirstProfile) {
	EXPECT_EQ(Backend::pending_path(), user.path() / "backend_pending.json");
	// Of two --profile switches the first one counts.
	set_program_arguments(Arguments{test::PROGRAM, "--profile", "one", "--profile", "two"});
	EXPECT_EQ(Backend::pending_path(), user.path() / "backend_pending_one.json");
	Account::backend().report_round(Json::array(), 0);
	EXPECT_TRUE(fs::exists(user.path() / "backend_pending_one.json"));
	// A path set by hand wins over the one made from the profile.
	Backend::use_path(user.path() / "other.json");
	EXPECT_EQ(Backend::pending_path(), user.path() / "other.json");
}

}  // namespace
}  // namespace kadi
