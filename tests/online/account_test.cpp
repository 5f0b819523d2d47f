// The account against the stand-in server: signing in by the device, the saved session and its
// renewal, e-mail accounts, usernames, signing out, the session file's safety, and every way the
// server can fail turning into the offline answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "net/nakama/nakama_protocol.h"
#include "online/online_fixture.h"
#include "platform/clock.h"
#include "platform/unreadable_file.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using nakama::Session;
using test::Counter;
using test::LogCapture;
using test::run;
using test::StandInFailure;

constexpr std::string_view DEVICE_AUTH = "/v2/account/authenticate/device";
constexpr std::string_view EMAIL_AUTH = "/v2/account/authenticate/email";
constexpr std::string_view REFRESH = "/v2/account/session/refresh";
constexpr std::string_view LOGOUT = "/v2/session/logout";
constexpr std::string_view LINK_EMAIL = "/v2/account/link/email";
constexpr std::string_view LINK_DEVICE = "/v2/account/link/device";
constexpr std::string_view ACCOUNT = "/v2/account";

// A file that is missing or cannot be opened gives an empty string, the same as an empty file, so
// tests that must tell these apart also check fs::exists.
std::string read_file(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Replaces whatever the file held. The stream is flushed and closed when the function returns, so
// a sign-in that follows reads the whole text.
void write_file(const fs::path& path, const std::string& text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// A successful reply reads as an empty string here, so a test can compare the result with "" as
// well as with an error key.
std::string error_of(const Json& reply) {
	return json_string(member(reply, "error"));
}

// Compares with JSON true instead of converting, so a value of another kind in this field counts
// as not ok.
bool ok_of(const Json& reply) {
	return member(reply, "ok") == Json(true);
}

// Account is reached without an object and keeps its session between calls. The tests imitate a
// new launch with Account::reset(), which drops the held session but leaves the session file, and
// then server.clear_requests(), so that the counts cover the second launch alone.
class AccountTest : public test::OnlineFixture {
protected:
	// Runs the sign-in to its end. A task that does not finish is marked by the EXPECT and then
	// turned into an ordinary failure, so callers need not handle an empty optional. The EXPECT
	// matters because UNAVAILABLE is also a real answer when there is no client library.
	NetResult sign_in(const std::string& name = "ann") {
		const auto result = run(Account::sign_in(name));
		EXPECT_TRUE(result.has_value());
		return result.value_or(NetResult::failure(NetError::UNAVAILABLE, "did not finish"));
	}
	// The path when no --profile argument is given; with a profile the session is saved under
	// another name.
	fs::path session_file() const { return user_file("session.json"); }
};

TEST_F(AccountTest, FirstLaunchSignsInWithOneDeviceAuthentication) {
	const NetResult result = sign_in("ann");
	ASSERT_TRUE(result.ok()) << result.detail;
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 1);
	EXPECT_TRUE(Account::online());
	EXPECT_EQ(Account::user_id(), server.user_id("ann"));
	EXPECT_EQ(Account::username(), "ann");
	// The sign-in asks for the account to be made with the player's name.
	EXPECT_EQ(server.requests().front().query_value("create"), "true");
	EXPECT_EQ(server.requests().front().query_value("username"), "ann");

	// The saved session: exactly its two tokens, readable by the owner only.
	const Json saved = parse_json(read_file(session_file())).value_or(Json());
	// Has to stop the test here, because the lookups by key below need an object and a missing or
	// broken file parses to a null value.
	ASSERT_TRUE(saved.is_object());
	// Pins the file to the two tokens, so adding any other field to it fails here.
	EXPECT_EQ(saved.size(), 2u);
	EXPECT_EQ(saved.value("token", ""), Account::session()->token());
	EXPECT_EQ(saved.value("refresh_token", ""), Account::session()->refresh_token());
	struct stat info {};
	ASSERT_EQ(::stat(session_file().c_str(), &info), 0);
	// st_mode also carries the file type, which the 0777 mask removes. The comparison is exact: a
	// file made as 0644 fails, and so does one the owner cannot write.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AccountTest, ASavedSessionWithTimeLeftSignsInWithoutAskingTheServer) {
	ASSERT_TRUE(sign_in("ann").ok());
	const std::string first_user = Account::user_id();
	Account::reset();
	server.clear_requests();

	ASSERT_TRUE(sign_in("ann").ok());
	// With nothing sent and only two tokens in the file, the user id compared below has to come
	// out of the saved token.
	EXPECT_TRUE(server.requests().empty());
	EXPECT_EQ(Account::user_id(), first_user);
	EXPECT_TRUE(Account::online());
}

TEST_F(AccountTest, AStaleSavedSessionIsRenewedOnceInsteadOfSigningInAgain) {
	server.set_token_lifetimes(200, 7200);  // less than the 300-second margin
	ASSERT_TRUE(sign_in("ann").ok());
	const std::string old_token = Account::session()->token();
	// Raised before the second launch so that the renewed token gets 3600 seconds and lands
	// outside the 300-second margin. Left at 200, the new token would be stale at once and the
	// checks after the sign-in would fail.
	server.set_token_lifetimes(3600, 7200);
	Account::reset();
	server.clear_requests();

	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_EQ(requests("POST", REFRESH), 1);
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 0);
	EXPECT_FALSE(Account::session()->would_expire_within(Account::REFRESH_MARGIN));
	EXPECT_NE(Account::session()->token(), old_token);
	// The renewed session is the saved one.
	const Json saved = parse_json(read_file(session_file())).value_or(Json());
	EXPECT_EQ(saved.value("token", ""), Account::session()->token());

	// Fresh now: asking again sends nothing.
	server.clear_requests();
	EXPECT_TRUE(run(Account::refresh_if_stale())->ok());
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountTest, ASavedSessionThatHasRunOutEntirelyLeadsToOneFreshSignIn) {
	// Both tokens run out as they are issued. The sign-in itself still succeeds, but on the next
	// launch the refresh token is useless, so the account goes straight to the device without
	// trying a renewal.
	server.set_token_lifetimes(0, 0);
	ASSERT_TRUE(sign_in("ann").ok());
	server.set_token_lifetimes(3600, 7200);
	Account::reset();
	server.clear_requests();

	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 1);
	EXPECT_EQ(requests("POST", REFRESH), 0);
	EXPECT_TRUE(Account::online());
	EXPECT_FALSE(Account::session()->is_expired());
}

TEST_F(AccountTest, ARenewalThatFailsFallsBackToTheDevice) {
	server.set_token_lifetimes(200, 7200);
	ASSERT_TRUE(sign_in("ann").ok());
	Account::reset();
	server.clear_requests();
	// Limited to the refresh path, so the device authentication that follows can still succeed.
	// The saved token has 200 seconds left, under the margin, which is what makes the launch try
	// the renewal first.
	server.set_failure(StandInFailure::UNAUTHORIZED, std::string(REFRESH));

	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_EQ(requests("POST", REFRESH), 1);
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 1);
	EXPECT_TRUE(Account::online());
}

TEST_F(AccountTest, RenewalResults) {
	// Without a session nothing is sent.
	EXPECT_EQ(run(Account::refresh_if_stale())->error, NetError::UNAVAILABLE);
	EXPECT_TRUE(server.requests().empty());

	// A run-out refresh token cannot renew anything.
	server.set_token_lifetimes(100, 0);
	// The token has 100 seconds left, so a renewal is due, but its refresh token has already run
	// out. That is found locally and answered with INVALID_DATA, which is why no request is
	// expected.
	ASSERT_TRUE(sign_in("ann").ok());
	server.clear_requests();
	EXPECT_EQ(run(Account::refresh_if_stale())->error, NetError::INVALID_DATA);
	EXPECT_TRUE(server.requests().empty());

	// A refresh the server cannot answer keeps the session as it was.
	Account::reset();
	server.set_token_lifetimes(100, 7200);
	ASSERT_TRUE(sign_in("bob").ok());
	const std::string token = Account::session()->token();
	// The token still has about 100 seconds, so a failed renewal must not throw it away: the same
	// token stays in use and the account remains online.
	server.set_failure(StandInFailure::DROP_CONNECTION, std::string(REFRESH));
	EXPECT_EQ(run(Account::refresh_if_stale())->error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(Account::session()->token(), token);
	EXPECT_TRUE(Account::online());
}

struct SignInFailureRow {
	const char* name;
	StandInFailure mode;

	// GoogleTest finds this friend by argument-dependent lookup and prints the row's name in
	// failure messages instead of its raw bytes.
	friend void PrintTo(const SignInFailureRow& row, std::ostream* out) { *out << row.name; }
};

// AccountTest is a plain fixture, so the parameter has to be mixed in through WithParamInterface
// for GetParam() to work.
class AccountSignInFailureTest : public AccountTest, public ::testing::WithParamInterface<SignInFailureRow> {};

TEST_P(AccountSignInFailureTest, EveryServerFailureLeavesTheAccountOffline) {
	// Time is moved by hand so that the NoAnswer row can reach its timeout without waiting for it
	// in real time.
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	server.set_failure(GetParam().mode);
	// Connected before the sign-in starts, since a QCoro task begins running when it is called and
	// its request could otherwise arrive uncounted.
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	QCoro::Task<NetResult> task = Account::sign_in("ann");
	// The other modes end by themselves. Here the request must have reached the server before the
	// clock moves, so that the jump falls within the wait for an answer. The timeout is in seconds
	// and the clock takes milliseconds: 10 seconds become 10000.
	if (GetParam().mode == StandInFailure::NO_ANSWER) {
		ASSERT_TRUE(arrived.wait(1));
		clock.advance(Endpoints::nakama_timeout() * 1000);
	}
	const auto result = run(std::move(task));
	ASSERT_TRUE(result.has_value());
	// All seven modes give the same error, even an answer of 401 or a body that cannot be parsed;
	// callers do not learn from it which one happened.
	EXPECT_EQ(result->error, NetError::CANNOT_CONNECT);
	EXPECT_FALSE(result->detail.empty());
	EXPECT_FALSE(Account::online());
	EXPECT_EQ(Account::user_id(), "");
	EXPECT_FALSE(Account::backend().online());
	// A failed sign-in must not leave a file behind, or the next launch would start from a session
	// that was never granted.
	EXPECT_FALSE(fs::exists(session_file()));
	// The client stays: the next sign-in tries again once the server is back.
	server.set_failure(StandInFailure::NONE);
	EXPECT_TRUE(sign_in("ann").ok());
}

// The last argument names each case from its row, as in
// Modes/AccountSignInFailureTest.EveryServerFailureLeavesTheAccountOffline/NoAnswer. GoogleTest
// needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
	Modes, AccountSignInFailureTest,
	::testing::Values(SignInFailureRow{"Refused", StandInFailure::REFUSE},
	                  SignInFailureRow{"NoAnswer", StandInFailure::NO_ANSWER},
	                  SignInFailureRow{"Unauthorized", StandInFailure::UNAUTHORIZED},
	                  SignInFailureRow{"Malformed", StandInFailure::MALFORMED_JSON},
	                  SignInFailureRow{"Empty", StandInFailure::EMPTY_BODY},
	                  SignInFailureRow{"WrongShape", StandInFailure::WRONG_SHAPE},
	                  SignInFailureRow{"Dropped", StandInFailure::DROP_CONNECTION}),
	[](const ::testing::TestParamInfo<SignInFailureRow>& info) { return std::string(info.param.name); });

TEST_F(AccountTest, ANewDeviceWhoseNameIsTakenSignsInUnderAServerPickedName) {
	// Takes the name for another user before this device has signed in for the first time.
	server.add_user("ann");
	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_TRUE(Account::online());
	const std::string me = Account::user_id();
	EXPECT_NE(me, server.user_id("ann"));
	EXPECT_NE(Account::username(), "ann");
	EXPECT_FALSE(Account::username().empty());
	// The player's name is what others are shown.
	EXPECT_EQ(server.display_name_of(me), "ann");
	// Asked once with the name, once without.
	const auto& sent = server.requests();
	// Collects the name asked for in each device authentication, in order. A request without the
	// parameter is noted as "(none)", which keeps it apart from one that sends an empty name.
	std::vector<std::string> usernames;
	for (const auto& request : sent) {
		if (request.path == DEVICE_AUTH) {
			usernames.push_back(request.has_query("username") ? request.query_value("username") : "(none)");
		}
	}
	EXPECT_EQ(usernames, (std::vector<std::string>{"ann", "(none)"}));

	// The next launch comes back to the same account without asking again.
	Account::reset();
	server.clear_requests();
	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_EQ(Account::user_id(), me);
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 0);
}

TEST_F(AccountTest, FreshSessions) {
	// Offline there is none, and nothing is sent.
	EXPECT_FALSE(run(Account::fresh_session())->has_value());
	EXPECT_TRUE(server.requests().empty());

	// Time to spare: the held session, unasked.
	ASSERT_TRUE(sign_in("ann").ok());
	const std::string first = Account::session()->token();
	server.clear_requests();
	// There are two optionals here: the outer one from run() says the task finished, the inner one
	// says there is a session to hand out.
	EXPECT_EQ(run(Account::fresh_session())->value().token(), first);
	EXPECT_TRUE(server.requests().empty());

	// The token the server refused is renewed, whatever its time left; a token that is no longer
	// the current one is not renewed again.
	const auto renewed = *run(Account::fresh_session(first));
	ASSERT_TRUE(renewed.has_value());
	EXPECT_NE(renewed->token(), first);
	EXPECT_EQ(renewed->refresh_token(), Account::session()->refresh_token());
	// Passes the refused token again although the session has moved on. The current session comes
	// back, so two callers holding the same old token cause one renewal between them.
	EXPECT_EQ(run(Account::fresh_session(first))->value().token(), renewed->token());
	EXPECT_EQ(requests("POST", REFRESH), 1);

	// A refresh token that has run out: the device signs in again, to the same account.
	Account::reset();
	// Resetting alone would leave ann's saved session on disk, and the next sign-in would pick it
	// up instead of asking for a new one.
	fs::remove(session_file());
	server.set_token_lifetimes(100, 0);
	ASSERT_TRUE(sign_in("bob").ok());
	const std::string bob = Account::user_id();
	// Affects only sessions issued from now on. The one held keeps its run-out refresh token,
	// which forces the device sign-in below.
	server.set_token_lifetimes(100, test::LONG_REFRESH_SECONDS);
	server.clear_requests();
	const auto again = *run(Account::fresh_session());
	ASSERT_TRUE(again.has_value());
	EXPECT_EQ(again->user_id(), bob);
	EXPECT_FALSE(again->is_refresh_expired());
	EXPECT_EQ(requests("POST", REFRESH), 0);
	// Stops the test if no device request was sent, because the next line reads the last recorded
	// request.
	ASSERT_EQ(requests("POST", DEVICE_AUTH), 1);
	// The device already belongs to an account, so this sign-in must not be able to create a
	// second one.
	EXPECT_EQ(server.requests().back().query_value("create"), "false");
}

TEST_F(AccountTest, WithoutTheClientLibraryEverythingAnswersOffline) {
	// An empty entry stands for a program that has no client library. The sign-in then answers
	// UNAVAILABLE, which differs from the CANNOT_CONNECT given when a server fails.
	Account::use_nakama(NakamaEntry());
	EXPECT_EQ(sign_in("ann").error, NetError::UNAVAILABLE);
	EXPECT_FALSE(Account::online());
	EXPECT_EQ(Account::client(), nullptr);
	EXPECT_EQ(error_of(*run(Account::register_account("ann@example.com", "password123", "ann"))),
	          "account.offline");
	EXPECT_EQ(error_of(*run(Account::sign_in_with_email("ann@example.com", "password123"))), "account.offline");
	EXPECT_EQ(error_of(*run(Account::set_username("ann"))), "account.offline");
	EXPECT_TRUE(*run(Account::is_guest()));
	EXPECT_FALSE(Account::backend().online());
	EXPECT_TRUE(server.requests().empty());

	// Taking the substitute away brings the library back.
	Account::clear_nakama();
	EXPECT_TRUE(sign_in("ann").ok());
}

TEST_F(AccountTest, ASubstituteEntryMakesTheClientWithTheEndpointValues) {
	std::vector<ClientSettings> made;
	Account::use_nakama([&made](const ClientSettings& settings) {
		made.push_back(settings);
		return Account::library_entry()(settings);
	});
	ASSERT_TRUE(sign_in("ann").ok());
	ASSERT_TRUE(sign_in("ann").ok());
	ASSERT_EQ(made.size(), 1u);  // made once and kept
	EXPECT_EQ(made[0].server_key, server.server_key());
	EXPECT_EQ(made[0].host, "127.0.0.1");
	EXPECT_EQ(made[0].port, server.port());
	EXPECT_EQ(made[0].scheme, "http");
	EXPECT_EQ(made[0].timeout_seconds, 10);
}

TEST_F(AccountTest, TheBackendIsAttachedWithTheSameUserAndStaysOneObject) {
	Backend* before = &Account::backend();
	EXPECT_FALSE(before->online());
	ASSERT_TRUE(sign_in("ann").ok());
	// Code that keeps a pointer to the backend relies on this: signing in changes the object's
	// state, not its address.
	EXPECT_EQ(&Account::backend(), before);
	EXPECT_TRUE(Account::backend().online());
	EXPECT_EQ(Account::backend().session_user_id(), Account::user_id());
}

TEST_F(AccountTest, TwoSignInsAtOnceEndWithOneSession) {
	// Both tasks are started before either is waited for, so the second call begins while the
	// first has no answer yet. A single device request shows that it did not make a session of its
	// own, which could have left file, account and backend holding different tokens.
	QCoro::Task<NetResult> first = Account::sign_in("ann");
	QCoro::Task<NetResult> second = Account::sign_in("ann");
	const auto a = run(std::move(first));
	const auto b = run(std::move(second));
	ASSERT_TRUE(a && b);
	EXPECT_TRUE(a->ok());
	EXPECT_TRUE(b->ok());
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 1);
	const Json saved = parse_json(read_file(session_file())).value_or(Json());
	EXPECT_EQ(saved.value("token", ""), Account::session()->token());
	EXPECT_EQ(Account::backend().session_user_id(), Account::user_id());
}

TEST_F(AccountTest, SigningOutLogsOutForgetsTheSessionAndDeletesTheFile) {
	ASSERT_TRUE(sign_in("ann").ok());
	ASSERT_TRUE(fs::exists(session_file()));
	// Signing out does not wait for the server, so the counter has to be listening beforehand. The
	// checks right after the call show that the local session and file are gone without the
	// logout's answer.
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	Account::sign_out();
	EXPECT_FALSE(Account::online());
	EXPECT_EQ(Account::user_id(), "");
	EXPECT_FALSE(fs::exists(session_file()));
	EXPECT_NE(Account::client(), nullptr);
	EXPECT_FALSE(Account::backend().online());
	// The logout travels through the event loop; counting it without this wait could find zero.
	ASSERT_TRUE(arrived.wait(1));
	EXPECT_EQ(requests("POST", LOGOUT), 1);

	// Signing out twice sends nothing more.
	Account::sign_out();
	EXPECT_EQ(requests("POST", LOGOUT), 1);
}

TEST_F(AccountTest, TheSessionFileFollowsTheFirstProfile) {
	EXPECT_EQ(Account::path(), user.path() / "session.json");
	// When the argument is repeated the first value wins, so the name comes from "one". A path set
	// with use_path, further down, goes ahead of the profile.
	set_program_arguments(Arguments{test::PROGRAM, "--profile", "one", "--profile", "two"});
	EXPECT_EQ(Account::path(), user.path() / "session_one.json");
	ASSERT_TRUE(sign_in("ann").ok());
	EXPECT_TRUE(fs::exists(user.path() / "session_one.json"));
	EXPECT_FALSE(fs::exists(session_file()));
	Account::use_path(user.path() / "elsewhere.json");
	EXPECT_EQ(Account::path(), user.path() / "elsewhere.json");
}

TEST_F(AccountTest, RegisteringKeepsTheUserAndSetsTheName) {
	ASSERT_TRUE(sign_in("guest-1").ok());
	const std::string guest = Account::user_id();
	EXPECT_TRUE(*run(Account::is_guest()));
	server.clear_requests();

	// The spaces around the name are removed and its capital is kept: "  Ann  " is stored as
	// "Ann".
	const Json reply = *run(Account::register_account("ann@example.com", "password123", "  Ann  "));
	EXPECT_TRUE(ok_of(reply));
	EXPECT_EQ(error_of(reply), "");
	EXPECT_EQ(server.email_of(guest), "ann@example.com");
	EXPECT_EQ(server.username_of(guest), "Ann");
	EXPECT_EQ(Account::user_id(), guest);
	// Registering adds to the current account: one request links the e-mail, one sets the name,
	// and no new authentication takes place. That is how the user id stays the same.
	EXPECT_EQ(requests("POST", LINK_EMAIL), 1);
	EXPECT_EQ(requests("PUT", ACCOUNT), 1);
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 0);
	EXPECT_FALSE(*run(Account::is_guest()));
}

TEST_F(AccountTest, RegisterAndUsernameRefusals) {
	server.add_user("taken", "", "used@example.com", "password123");
	ASSERT_TRUE(sign_in("guest-1").ok());

	EXPECT_EQ(error_of(*run(Account::register_account("used@example.com", "password123", "ann"))),
	          "account.email_taken");
	EXPECT_EQ(error_of(*run(Account::set_username("taken"))), "account.name_taken");

	server.clear_requests();
	// Only a space, a tab and a space, so nothing is left after trimming. This is refused before
	// any request is made.
	const Json blank = *run(Account::set_username(" \t "));
	EXPECT_FALSE(ok_of(blank));
	EXPECT_EQ(error_of(blank), "account.name_empty");
	EXPECT_TRUE(server.requests().empty());

	// The e-mail is linked but the name is taken: the name's reply comes back.
	EXPECT_EQ(error_of(*run(Account::register_account("new@example.com", "password123", "taken"))),
	          "account.name_taken");
}

TEST_F(AccountTest, ACallThatGetsNoAnswerIsOfflineNotARefusal) {
	ASSERT_TRUE(sign_in("guest-1").ok());
	// ACCOUNT is also the beginning of the link and e-mail sign-in paths. All three calls below
	// are expected to answer offline under this one failure, not with a refusal such as
	// email_taken or bad_login.
	server.set_failure(StandInFailure::DROP_CONNECTION, std::string(ACCOUNT));
	EXPECT_EQ(error_of(*run(Account::register_account("ann@example.com", "password123", "ann"))),
	          "account.offline");
	EXPECT_EQ(error_of(*run(Account::set_username("ann"))), "account.offline");
	EXPECT_EQ(error_of(*run(Account::sign_in_with_email("ann@example.com", "password123"))), "account.offline");
	// Reading the account failed: counted as a guest.
	EXPECT_TRUE(*run(Account::is_guest()));
}

TEST_F(AccountTest, SigningInByEmailOnANewDevice) {
	const std::string bob = server.add_user("bob", "", "bob@example.com", "password123");
	Counter arrived(&server, &test::NakamaStandIn::request_received);
	const Json reply = *run(Account::sign_in_with_email("bob@example.com", "password123"));
	EXPECT_TRUE(ok_of(reply));
	EXPECT_TRUE(Account::online());
	EXPECT_EQ(Account::user_id(), bob);
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 0);
	const auto& auth = server.requests().front();
	EXPECT_EQ(auth.path, EMAIL_AUTH);
	// An address the server does not know must fail instead of quietly opening a new account.
	EXPECT_EQ(auth.query_value("create"), "false");
	EXPECT_FALSE(auth.has_query("username"));
	// The device is linked without waiting for the answer.
	ASSERT_TRUE(arrived.wait(2));
	EXPECT_EQ(requests("POST", LINK_DEVICE), 1);
	EXPECT_EQ(server.devices_of(bob), std::vector<std::string>{NetPlatform::device_id()});
	const Json saved = parse_json(read_file(session_file())).value_or(Json());
	EXPECT_EQ(saved.value("token", ""), Account::session()->token());
	EXPECT_TRUE(Account::backend().online());
}

TEST_F(AccountTest, AWrongPasswordIsABadLoginAndKeepsTheSession) {
	server.add_user("bob", "", "bob@example.com", "password123");
	ASSERT_TRUE(sign_in("ann").ok());
	const std::string ann = Account::user_id();
	// A wrong password and an unknown address get the same answer, so the reply does not tell
	// which of the two was at fault. In both cases ann stays signed in: the held session is
	// replaced only by a sign-in that succeeds.
	for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>>{
		     {"bob@example.com", "wrong-password"}, {"nobody@example.com", "password123"}}) {
		const Json reply = *run(Account::sign_in_with_email(email, password));
		EXPECT_FALSE(ok_of(reply)) << email;
		EXPECT_EQ(error_of(reply), "account.bad_login") << email;
		EXPECT_EQ(Account::user_id(), ann) << email;
	}
}

TEST_F(AccountTest, AttachAdoptsAClientAndASessionMadeElsewhere) {
	// Lives on this test's stack, so Account can only borrow it. The client has to outlive that
	// use, which ends with the reset() below.
	nakama::NakamaClient client(server.server_key(), server.host(), server.port(), "http",
	                            std::chrono::milliseconds(2000));
	const auto made = run(client.authenticate_device("device-elsewhere-01", true, "eve"));
	ASSERT_TRUE(made && made->ok());
	Account::attach(&client, made->value);
	EXPECT_TRUE(Account::online());
	EXPECT_EQ(Account::client(), &client);
	EXPECT_EQ(Account::user_id(), server.user_id("eve"));
	EXPECT_EQ(Account::backend().session_user_id(), server.user_id("eve"));
	// Adopting a session also saves it, as a normal sign-in does.
	EXPECT_TRUE(fs::exists(session_file()));
	// The adopted client stays the caller's.
	Account::reset();
	EXPECT_FALSE(client.host().empty());
}

struct ForeignFile {
	const char* name;
	std::string text;
};

TEST_F(AccountTest, AFileThatIsNotOurSessionIsKeptAsideAndTheDeviceSignsIn) {
	const std::vector<ForeignFile> rows = {
		{"not JSON", "{\"token\": "},
		{"a list", "[1, 2]"},
		{"no token", "{\"refresh_token\": \"x\"}"},
		{"empty token", "{\"token\": \"\"}"},
		{"token not a text", "{\"token\": 5}"},
		{"unreadable token", "{\"token\": \"abc.def.ghi\", \"refresh_token\": \"r\"}"},
		{"refresh token not a text", "{\"token\": \"a.b.c\", \"refresh_token\": []}"},
		{"only white space", " \n"},
	};
	for (const auto& row : rows) {
		// Each row needs a clean start: the reset makes the sign-in read the file again, removing
		// the copy frees the "corrupt-1" name and keeps the last row's copy from passing for this
		// one, and the write replaces the good session the last row saved.
		Account::reset();
		fs::remove(user_file("session.json.corrupt-1"));
		write_file(session_file(), row.text);
		LogCapture log;
		const NetResult result = sign_in("ann");
		const std::string logged = log.text();
		EXPECT_TRUE(result.ok()) << row.name;
		// The copy must match byte for byte, so whatever the file held can still be recovered.
		EXPECT_EQ(read_file(user_file("session.json.corrupt-1")), row.text) << row.name;
		EXPECT_NE(logged.find("[account]"), std::string::npos) << row.name << ": " << logged;
		// The fresh session is saved in its place.
		const Json saved = parse_json(read_file(session_file())).value_or(Json());
		EXPECT_EQ(saved.value("token", ""), Account::session()->token()) << row.name;
	}
}

TEST_F(AccountTest, ASessionFileThatCannotBeReadIsNeitherReplacedNorRemoved) {
	const std::string stored = "{\"refresh_token\": \"r.r.r\", \"token\": \"t.t.t\"}";
	write_file(session_file(), stored);
	test::UnreadableFile locked(session_file());
	// Permission bits do not stop a process running as root, so there the file stays readable and
	// the test would prove nothing.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	LogCapture log;
	// Signing in would normally replace the file and signing out would delete it, so both run
	// while it is locked. Its permissions are restored before the checks, which have to read it.
	const NetResult result = sign_in("ann");
	Account::sign_out();
	const std::string logged = log.text();
	locked.restore();
	EXPECT_TRUE(result.ok()) << result.detail;
	EXPECT_EQ(requests("POST", DEVICE_AUTH), 1);
	EXPECT_NE(logged.find("[account] could not read " + session_file().string()), std::string::npos) << logged;
	EXPECT_EQ(read_file(session_file()), stored);
	// A file is set aside when its content is found to be wrong. Here the content was not seen, so
	// it must stay under its own name.
	EXPECT_FALSE(fs::exists(user_file("session.json.corrupt-1")));
}

TEST_F(AccountTest, TheServerKeyAndTokensStayOutOfLogsAndResults) {
	const std::string key = "key-6d1f0c9a2b";
	test::NakamaStandIn keyed(key);
	ASSERT_TRUE(keyed.start());
	Endpoints::load_config({"--server", keyed.host() + ":" + std::to_string(keyed.port()), "--server-key", key});
	// With 100 seconds left the session is inside the renewal margin, so refresh_if_stale() really
	// sends the tokens and gets a failure to report.
	keyed.set_token_lifetimes(100, 7200);

	LogCapture log;
	std::vector<std::string> details;
	ASSERT_TRUE(run(Account::sign_in("ann"))->ok());
	// A copy, because the tokens are searched for at the end, after reset() has dropped the
	// account's own session.
	const Session session = *Account::session();
	// Set without a path, so it is not tied to one call: the renewal, the name change, the
	// registration and the next sign-in all meet it.
	keyed.set_failure(StandInFailure::UNAUTHORIZED);
	details.push_back(run(Account::refresh_if_stale())->detail);
	details.push_back(error_of(*run(Account::set_username("bob"))));
	details.push_back(error_of(*run(Account::register_account("a@example.com", "password-secret-1", "bob"))));
	Account::reset();
	details.push_back(run(Account::sign_in("ann"))->detail);
	keyed.set_failure(StandInFailure::MALFORMED_JSON);
	details.push_back(run(Account::sign_in("ann"))->detail);
	const std::string logged = log.text();

	// Each secret is looked for in the whole log and in all five collected results, so one leak in
	// any failure text is enough to fail the test.
	for (const std::string& secret : {key, session.token(), session.refresh_token(), std::string("password-secret-1")}) {
		EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
		for (const auto& detail : details) {
			EXPECT_EQ(detail.find(secret), std::string::npos) << detail;
		}
	}
}

}  // namespace
}  // namespace kadi
