// The HTTP client against the stand-in server: what each call sends, what it gives back, and how
// every failure of the server or the network lands in its failure kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QPointer>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_test_util.h"
#include "platform/clock.h"
#include "support/nakama_stand_in.h"

namespace kadi::nakama {
namespace {

using kadi::test::Counter;
using kadi::test::failure_of;
using kadi::test::LogCapture;
using kadi::test::NakamaStandIn;
using kadi::test::RpcReply;
using kadi::test::run;
using kadi::test::StandInFailure;
using namespace std::chrono_literals;

// Every client built here gets this timeout. The failure test moves a manual clock by the same
// count, so the two must stay tied to one constant.
constexpr std::chrono::milliseconds TIMEOUT = 2000ms;
// Device ids must be 10 to 128 bytes long or the server refuses the sign-in; these two have 17 and
// 16.
constexpr std::string_view DEVICE_A = "device-alice-0001";
constexpr std::string_view DEVICE_B = "device-bob-00002";

// GoogleTest builds a new fixture for each test, so accounts, friends and recorded requests start
// empty every time, and a test may rely on exact counts such as one user or no requests.
class NakamaClientTest : public ::testing::Test {
protected:
	// The server has to be listening before the client is made, because make_client reads its host
	// and port. If the start fails, the fatal assertion leaves client null and GoogleTest skips
	// the test body.
	void SetUp() override {
		ASSERT_TRUE(server.start());
		client = make_client(server.server_key());
	}

	// A negative port means the port the server is listening on. Zero is passed through as given,
	// which lets a test ask for an unusable port.
	std::unique_ptr<NakamaClient> make_client(std::string key, int port = -1) {
		return std::make_unique<NakamaClient>(std::move(key), server.host(), port < 0 ? server.port() : port,
		                                      "http", TIMEOUT);
	}

	// Signs in with create set, so the first use of a device makes its account. It uses EXPECT
	// because ASSERT can't be used in a function that returns a value. On failure it returns a
	// default Session, with which the later calls report NO_SESSION. The sign-in is itself a
	// recorded request, so last_request() shows it until another call is made.
	Session sign_in(std::string_view device, std::string_view name) {
		const auto result = run(client->authenticate_device(std::string(device), true, std::string(name)));
		EXPECT_TRUE(result.has_value());
		EXPECT_TRUE(result && result->ok()) << (result ? describe(result->error) : "no result");
		return result ? result->value : Session();
	}

	// Before anything has been sent, a static empty request is returned. Field checks then fail in
	// the ordinary way, where back() on an empty container would be undefined behaviour.
	const kadi::test::RecordedRequest& last_request() {
		static const kadi::test::RecordedRequest none;
		return server.requests().empty() ? none : server.requests().back();
	}

	// Members are destroyed in reverse order: the client goes first, then the server it talks to,
	// and the loop scope last. Keep this order when adding members.
	kadi::test::LoopScope loop_scope;
	NakamaStandIn server;
	std::unique_ptr<NakamaClient> client;
};

TEST_F(NakamaClientTest, DeviceSignInMakesTheAccountOnceThenSignsIn) {
	const auto first = run(client->authenticate_device(std::string(DEVICE_A), true, "alice"));
	ASSERT_TRUE(first && first->ok()) << describe(first->error);
	EXPECT_TRUE(first->value.created());
	EXPECT_TRUE(first->value.is_valid());
	EXPECT_EQ(first->value.username(), "alice");
	EXPECT_EQ(first->value.user_id(), server.user_id("alice"));
	EXPECT_FALSE(first->value.refresh_token().empty());
	EXPECT_FALSE(first->value.would_expire_within(60));

	// The server key as basic auth: base64("defaultkey:") is "ZGVmYXVsdGtleTo=".
	const auto& sent = last_request();
	EXPECT_EQ(sent.method, "POST");
	EXPECT_EQ(sent.path, "/v2/account/authenticate/device");
	EXPECT_EQ(sent.authorization, "Basic ZGVmYXVsdGtleTo=");
	EXPECT_EQ(sent.query_value("create"), "true");
	EXPECT_EQ(sent.query_value("username"), "alice");
	// Bodies are compared as parsed JSON, so key order and spacing don't matter, and text that
	// doesn't parse turns into a default Json and fails the comparison. Only the id is in the
	// body; create and username travel in the query.
	EXPECT_EQ(parse_json(sent.body).value_or(Json()), Json::parse(R"({"id":"device-alice-0001"})"));

	// The same device with another name must find the first account. The name offered is ignored
	// and no second user appears.
	const auto again = run(client->authenticate_device(std::string(DEVICE_A), true, "ignored-name"));
	ASSERT_TRUE(again && again->ok());
	EXPECT_FALSE(again->value.created());
	EXPECT_EQ(again->value.user_id(), first->value.user_id());
	EXPECT_EQ(again->value.username(), "alice");
	EXPECT_EQ(server.user_count(), 1);
}

TEST_F(NakamaClientTest, NamesThatLookLikeQueryTextStayOneValue) {
	// Each special character here would break an unescaped query: the & would end the value after
	// "a" and start a third parameter named b, and a + can be read back as a space. Exactly two
	// parameters, create and username, must arrive.
	const std::string name = "a&b=c+d e";
	const auto result = run(client->authenticate_device(std::string(DEVICE_A), true, name));
	ASSERT_TRUE(result && result->ok()) << describe(result->error);
	EXPECT_EQ(result->value.username(), name);
	EXPECT_EQ(last_request().query.size(), 2u);
}

// One row of the refusal table: what to prepare on the server, the sign-in to try, and the failure
// expected. The HTTP status and the error code are separate numbers, for example 404 with 5, and
// both are checked.
struct Refusal {
	const char* name;
	std::function<void(NakamaStandIn&)> setup;
	std::string device;
	bool create;
	std::string username;
	FailureKind kind;
	int status;
	int code;
	std::string message;
};

TEST_F(NakamaClientTest, DeviceSignInRefusals) {
	// The rows run against one server, and what an earlier row adds stays there for the later
	// ones, so a new row needs a device and username that don't collide with those above.
	const std::vector<Refusal> rows = {
		{"unknown device without create", {}, "device-unknown-01", false, "", FailureKind::HTTP_STATUS, 404, 5,
		 "User account not found."},
		{"device id too short", {}, "short", true, "", FailureKind::HTTP_STATUS, 400, 3,
		 "Device ID invalid, must be 10-128 bytes."},
		{"username taken", [](NakamaStandIn& s) { s.add_user("taken"); }, "device-new-0001", true, "taken",
		 FailureKind::HTTP_STATUS, 409, 6, "Username is already in use."},
	};
	for (const auto& row : rows) {
		// Rows with nothing to prepare hold an empty std::function, and calling one throws
		// std::bad_function_call.
		if (row.setup) {
			row.setup(server);
		}
		const auto result = run(client->authenticate_device(row.device, row.create, row.username));
		ASSERT_TRUE(result.has_value()) << row.name;
		EXPECT_EQ(result->error.kind, row.kind) << row.name;
		EXPECT_EQ(result->error.status, row.status) << row.name;
		EXPECT_EQ(result->error.code, row.code) << row.name;
		EXPECT_EQ(result->error.message, row.message) << row.name;
		// A failed result still has a value member, and it must be a session that can't be
		// mistaken for a usable one.
		EXPECT_FALSE(result->value.is_valid()) << row.name;
	}
}

TEST_F(NakamaClientTest, WrongServerKeyIsUnauthorized) {
	// A second client with another key talks to the fixture's server. A 401 gets its own kind,
	// UNAUTHORIZED, instead of the general HTTP_STATUS, while the status field still says 401.
	auto stranger = make_client("not-the-key");
	const auto result = run(stranger->authenticate_device(std::string(DEVICE_A)));
	ASSERT_TRUE(result.has_value());
	EXPECT_EQ(result->error.kind, FailureKind::UNAUTHORIZED);
	EXPECT_EQ(result->error.status, 401);
	EXPECT_EQ(result->error.message, "Server key invalid");
}

TEST_F(NakamaClientTest, EmailSignIn) {
	const std::string bob = server.add_user("bob", "", "bob@example.com", "password123");
	const auto signed_in = run(client->authenticate_email("bob@example.com", "password123"));
	ASSERT_TRUE(signed_in && signed_in->ok()) << describe(signed_in->error);
	EXPECT_EQ(signed_in->value.user_id(), bob);
	EXPECT_FALSE(signed_in->value.created());
	const auto& sent = last_request();
	EXPECT_EQ(sent.path, "/v2/account/authenticate/email");
	// With create and username left to their defaults, create is still sent, as false, but
	// username is left out entirely, not sent empty.
	EXPECT_EQ(sent.query_value("create"), "false");
	EXPECT_FALSE(sent.has_query("username"));
	EXPECT_EQ(parse_json(sent.body).value_or(Json()),
	          Json::parse(R"({"email":"bob@example.com","password":"password123"})"));

	const auto wrong = run(client->authenticate_email("bob@example.com", "wrong-password"));
	ASSERT_TRUE(wrong.has_value());
	EXPECT_EQ(wrong->error.kind, FailureKind::UNAUTHORIZED);
	EXPECT_EQ(wrong->error.code, 16);
	EXPECT_EQ(wrong->error.message, "Invalid credentials.");

	// A wrong password and an unknown address fail differently: the first is UNAUTHORIZED, the
	// second a plain 404. No account is made for the unknown address, since create was false.
	const auto unknown = run(client->authenticate_email("nobody@example.com", "password123"));
	ASSERT_TRUE(unknown.has_value());
	EXPECT_EQ(unknown->error.kind, FailureKind::HTTP_STATUS);
	EXPECT_EQ(unknown->error.status, 404);
}

TEST_F(NakamaClientTest, RefreshRenewsTheSession) {
	const Session first = sign_in(DEVICE_A, "alice");
	const auto renewed = run(client->refresh_session(first));
	ASSERT_TRUE(renewed && renewed->ok()) << describe(renewed->error);
	EXPECT_EQ(renewed->value.user_id(), first.user_id());
	EXPECT_TRUE(renewed->value.is_valid());
	EXPECT_NE(renewed->value.token(), first.token());
	const auto& sent = last_request();
	EXPECT_EQ(sent.path, "/v2/account/session/refresh");
	// Refreshing authenticates with the server key and carries the refresh token in the body, so
	// it doesn't lean on the session token, which may have run out by then.
	EXPECT_EQ(sent.authorization, "Basic ZGVmYXVsdGtleTo=");
	EXPECT_EQ(json_string(member(parse_json(sent.body).value_or(Json()), "token")), first.refresh_token());
}

TEST_F(NakamaClientTest, RefreshWithAnExpiredRefreshTokenIsRefused) {
	// The negative lifetime makes the refresh token expired from the moment it is issued, so the
	// test needs no waiting. It has to be set before signing in, because the tokens are issued
	// then.
	server.set_token_lifetimes(3600, -10);
	const Session session = sign_in(DEVICE_A, "alice");
	EXPECT_TRUE(session.is_refresh_expired());
	const auto renewed = run(client->refresh_session(session));
	ASSERT_TRUE(renewed.has_value());
	EXPECT_EQ(renewed->error.kind, FailureKind::UNAUTHORIZED);
	EXPECT_EQ(renewed->error.message, "Refresh token invalid or expired.");
}

TEST_F(NakamaClientTest, CallsWithoutASessionSendNothing) {
	const Session none;
	// The results have different value types, so each lambda reduces its call to the Failure,
	// copied out before the temporary result is gone. That lets one loop check them all.
	const std::vector<std::pair<const char*, std::function<Failure()>>> calls = {
		{"refresh", [&] { return run(client->refresh_session(none))->error; }},
		{"logout", [&] { return run(client->logout(none))->error; }},
		{"account", [&] { return run(client->get_account(none))->error; }},
		{"friends", [&] { return run(client->list_friends(none))->error; }},
		{"rpc", [&] { return run(client->rpc(none, "any", "{}"))->error; }},
		{"link", [&] { return run(client->link_device(none, std::string(DEVICE_B)))->error; }},
	};
	for (const auto& [name, call] : calls) {
		EXPECT_EQ(call().kind, FailureKind::NO_SESSION) << name;
	}
	// The empty record shows that the session check comes before any traffic. SetUp sends nothing
	// either, or this would fail.
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(NakamaClientTest, LogoutEndsTheSessionAndItsRefreshToken) {
	const Session session = sign_in(DEVICE_A, "alice");
	const auto out = run(client->logout(session));
	ASSERT_TRUE(out && out->ok()) << describe(out->error);
	const auto& sent = last_request();
	EXPECT_EQ(sent.path, "/v2/session/logout");
	// The session token goes out twice, as the bearer credential and in the body, where the
	// refresh token joins it so that the server can end both.
	EXPECT_EQ(sent.authorization, "Bearer " + session.token());
	const Json body = parse_json(sent.body).value_or(Json());
	EXPECT_EQ(json_string(member(body, "token")), session.token());
	EXPECT_EQ(json_string(member(body, "refresh_token")), session.refresh_token());

	// The local Session object is unchanged by the logout. Both of its tokens are tried again to
	// show that the server itself now rejects them.
	const auto account = run(client->get_account(session));
	EXPECT_EQ(account->error.kind, FailureKind::UNAUTHORIZED);
	const auto renewed = run(client->refresh_session(session));
	EXPECT_EQ(renewed->error.kind, FailureKind::UNAUTHORIZED);
}

TEST_F(NakamaClientTest, AccountReadAndUpdate) {
	const Session session = sign_in(DEVICE_A, "carol");
	const auto before = run(client->get_account(session));
	ASSERT_TRUE(before && before->ok()) << describe(before->error);
	EXPECT_EQ(before->value.user.id, session.user_id());
	EXPECT_EQ(before->value.user.username, "carol");
	EXPECT_EQ(before->value.device_ids, std::vector<std::string>{std::string(DEVICE_A)});
	// An account with just a device id counts as a guest. Linking an email address ends that, as
	// LinkEmailAndDevice checks.
	EXPECT_TRUE(before->value.is_guest());
	EXPECT_EQ(last_request().authorization, "Bearer " + session.token());

	AccountUpdate update;
	update.username = "carol2";
	update.display_name = "Carol";
	const auto changed = run(client->update_account(session, update));
	ASSERT_TRUE(changed && changed->ok()) << describe(changed->error);
	EXPECT_EQ(last_request().method, "PUT");
	EXPECT_EQ(last_request().path, "/v2/account");
	EXPECT_EQ(parse_json(last_request().body).value_or(Json()),
	          Json::parse(R"({"username":"carol2","display_name":"Carol"})"));

	// Reading the account again shows that the server stored the change, not merely that the
	// update was answered with success.
	const auto after = run(client->get_account(session));
	ASSERT_TRUE(after && after->ok());
	EXPECT_EQ(after->value.user.username, "carol2");
	EXPECT_EQ(after->value.user.display_name, "Carol");

	// Only the fields given travel.
	AccountUpdate only_display;
	only_display.display_name = "C";
	ASSERT_TRUE(run(client->update_account(session, only_display))->ok());
	EXPECT_EQ(parse_json(last_request().body).value_or(Json()), Json::parse(R"({"display_name":"C"})"));

	server.add_user("dave");
	AccountUpdate taken;
	taken.username = "dave";
	// An update answers 400, code 3 (authentication would answer 409, code 6).
	const auto refused = run(client->update_account(session, taken));
	EXPECT_EQ(refused->error.kind, FailureKind::HTTP_STATUS);
	EXPECT_EQ(refused->error.status, 400);
	EXPECT_EQ(refused->error.code, 3);
	EXPECT_EQ(refused->error.message, "Username is already in use.");
}

TEST_F(NakamaClientTest, LinkEmailAndDevice) {
	const Session session = sign_in(DEVICE_A, "erin");
	const auto linked = run(client->link_email(session, "erin@example.com", "password123"));
	ASSERT_TRUE(linked && linked->ok()) << describe(linked->error);
	EXPECT_EQ(last_request().path, "/v2/account/link/email");
	const auto account = run(client->get_account(session));
	EXPECT_EQ(account->value.email, "erin@example.com");
	EXPECT_FALSE(account->value.is_guest());

	const Session other = sign_in(DEVICE_B, "frank");
	// The password differs from the one erin used, so it is the address alone that clashes.
	const auto taken = run(client->link_email(other, "erin@example.com", "password456"));
	EXPECT_EQ(taken->error.kind, FailureKind::HTTP_STATUS);
	EXPECT_EQ(taken->error.status, 409);
	EXPECT_EQ(taken->error.message, "Email is already in use.");

	const auto device = run(client->link_device(session, "device-erin-second"));
	ASSERT_TRUE(device && device->ok()) << describe(device->error);
	EXPECT_EQ(last_request().path, "/v2/account/link/device");
	EXPECT_EQ(parse_json(last_request().body).value_or(Json()), Json::parse(R"({"id":"device-erin-second"})"));
	// Linking adds to the account's devices and leaves the one used at sign-in in place. The extra
	// parentheses keep the preprocessor from splitting the macro arguments at the comma inside the
	// braces.
	EXPECT_EQ(server.devices_of(session.user_id()),
	          (std::vector<std::string>{std::string(DEVICE_A), "device-erin-second"}));
	// DEVICE_A already belongs to erin's account, so frank can't claim it; the link must not move
	// a device between accounts.
	const auto owned = run(client->link_device(other, std::string(DEVICE_A)));
	EXPECT_EQ(owned->error.status, 409);
}

TEST_F(NakamaClientTest, FriendsAddListAndRemove) {
	const Session alice = sign_in(DEVICE_A, "alice");
	const Session bob = sign_in(DEVICE_B, "bob");

	const auto asked = run(client->add_friends(alice, {}, {"bob"}));
	ASSERT_TRUE(asked && asked->ok()) << describe(asked->error);
	EXPECT_EQ(last_request().method, "POST");
	EXPECT_EQ(last_request().path, "/v2/friend");
	// Friend calls put their targets in the query, ids and usernames under separate names, and
	// send no body.
	EXPECT_EQ(last_request().query_values("usernames"), std::vector<std::string>{"bob"});
	EXPECT_TRUE(last_request().body.empty());

	const auto alice_list = run(client->list_friends(alice, 100));
	ASSERT_TRUE(alice_list && alice_list->ok()) << describe(alice_list->error);
	EXPECT_EQ(last_request().query_value("limit"), "100");
	// Filters that weren't given must be absent. FRIEND_STATE_MUTUAL is sent as 0, so a zero can't
	// double as "no filter", which is why the state is optional.
	EXPECT_FALSE(last_request().has_query("state"));
	EXPECT_FALSE(last_request().has_query("cursor"));
	ASSERT_EQ(alice_list->value.friends.size(), 1u);
	EXPECT_EQ(alice_list->value.friends[0].user.username, "bob");
	EXPECT_EQ(alice_list->value.friends[0].user.id, bob.user_id());
	// One request is seen from two sides: alice's list shows it as sent, bob's as received.
	EXPECT_EQ(alice_list->value.friends[0].state, FRIEND_STATE_INVITE_SENT);
	EXPECT_FALSE(alice_list->value.friends[0].user.online);

	const auto bob_list = run(client->list_friends(bob));
	ASSERT_EQ(bob_list->value.friends.size(), 1u);
	EXPECT_EQ(bob_list->value.friends[0].state, FRIEND_STATE_INVITE_RECEIVED);

	// Asking back by id makes both friends.
	ASSERT_TRUE(run(client->add_friends(bob, {alice.user_id()}, {}))->ok());
	EXPECT_EQ(last_request().query_values("ids"), std::vector<std::string>{alice.user_id()});
	// Passing the mutual state explicitly must put state=0 in the query, even though the value is
	// zero.
	const auto mutual = run(client->list_friends(alice, 0, FRIEND_STATE_MUTUAL));
	EXPECT_EQ(last_request().query_value("state"), "0");
	ASSERT_EQ(mutual->value.friends.size(), 1u);
	EXPECT_EQ(mutual->value.friends[0].state, FRIEND_STATE_MUTUAL);

	// A player with an open socket shows as online.
	NakamaSocket* socket = client->create_socket(client.get());
	ASSERT_TRUE(run(socket->open(bob))->ok());
	// The same entry was offline earlier in this test; opening bob's socket is what changes it, so
	// the list has to be fetched again.
	const auto online = run(client->list_friends(alice));
	ASSERT_EQ(online->value.friends.size(), 1u);
	EXPECT_TRUE(online->value.friends[0].user.online);

	const auto removed = run(client->delete_friends(alice, {bob.user_id()}, {}));
	ASSERT_TRUE(removed && removed->ok()) << describe(removed->error);
	EXPECT_EQ(last_request().method, "DELETE");
	EXPECT_EQ(last_request().query_values("ids"), std::vector<std::string>{bob.user_id()});
	const auto empty = run(client->list_friends(alice));
	ASSERT_TRUE(empty && empty->ok());
	EXPECT_TRUE(empty->value.friends.empty());
	// Alice did the removing, yet the entry must be gone from bob's side as well, where -1 means
	// no relation.
	EXPECT_EQ(server.friend_state(bob.user_id(), alice.user_id()), -1);
}

TEST_F(NakamaClientTest, FriendPagesFollowTheCursor) {
	const Session alice = sign_in(DEVICE_A, "alice");
	server.add_user("bob");
	server.add_user("cy");
	ASSERT_TRUE(run(client->add_friends(alice, {}, {"bob", "cy"}))->ok());
	EXPECT_EQ(last_request().query_values("usernames"), (std::vector<std::string>{"bob", "cy"}));

	// Two friends with a page size of one need two pages. The cursor from the first page is handed
	// back unchanged, with nullopt holding the place of the state filter, and an empty cursor on
	// the second page marks the end.
	const auto first = run(client->list_friends(alice, 1));
	ASSERT_TRUE(first && first->ok());
	ASSERT_EQ(first->value.friends.size(), 1u);
	EXPECT_EQ(first->value.friends[0].user.username, "bob");
	ASSERT_FALSE(first->value.cursor.empty());
	const auto second = run(client->list_friends(alice, 1, std::nullopt, first->value.cursor));
	ASSERT_EQ(second->value.friends.size(), 1u);
	EXPECT_EQ(second->value.friends[0].user.username, "cy");
	EXPECT_TRUE(second->value.cursor.empty());
}

TEST_F(NakamaClientTest, FriendRefusals) {
	const Session alice = sign_in(DEVICE_A, "alice");
	const auto unknown = run(client->add_friends(alice, {}, {"nobody"}));
	EXPECT_EQ(unknown->error.status, 400);
	EXPECT_EQ(unknown->error.code, 3);
	EXPECT_EQ(unknown->error.message, "No valid ID or username was provided.");
	const auto self = run(client->add_friends(alice, {}, {"alice"}));
	EXPECT_EQ(self->error.message, "Cannot add self as friend.");
	// An oversized limit and a made-up cursor both come back as a 400 failure, so the client
	// neither clamps the limit nor falls back to the first page.
	const auto limit = run(client->list_friends(alice, 2000));
	EXPECT_EQ(limit->error.status, 400);
	const auto cursor = run(client->list_friends(alice, 10, std::nullopt, "garbage"));
	EXPECT_EQ(cursor->error.status, 400);
}

TEST_F(NakamaClientTest, RemoteProcedureCallRoundTrip) {
	const Session session = sign_in(DEVICE_A, "alice");
	std::string seen_user;
	std::string seen_payload;
	// The handler captures the two strings by reference, so they show what reached the function
	// after the server unpacked the request.
	server.set_rpc("get_config", [&](const std::string& user, const std::string& payload) {
		seen_user = user;
		seen_payload = payload;
		return RpcReply::success(R"({"ok":true,"features":{}})");
	});
	const auto answer = run(client->rpc(session, "get_config", R"({"v":1})"));
	ASSERT_TRUE(answer && answer->ok()) << describe(answer->error);
	EXPECT_EQ(answer->value, R"({"ok":true,"features":{}})");
	EXPECT_EQ(seen_user, session.user_id());
	EXPECT_EQ(seen_payload, R"({"v":1})");
	// The payload travels as a JSON string literal.
	EXPECT_EQ(last_request().path, "/v2/rpc/get_config");
	// The text {"v":1} becomes one JSON string with its inner quotes escaped, and the handler
	// above received it unescaped again. Sending it as a bare object would change what the server
	// has to parse.
	EXPECT_EQ(last_request().body, R"("{\"v\":1}")");
	EXPECT_EQ(last_request().authorization, "Bearer " + session.token());

	// A function that returns nothing answers without "payload".
	server.set_rpc("close_table", [](const std::string&, const std::string&) { return RpcReply::success(""); });
	const auto nothing = run(client->rpc(session, "close_table", R"({"v":1,"code":"ABCD"})"));
	ASSERT_TRUE(nothing && nothing->ok());
	// A missing payload is a success with an empty string. It isn't the EMPTY_REPLY failure, which
	// is what a response with an empty body gives.
	EXPECT_EQ(nothing->value, "");
}

TEST_F(NakamaClientTest, RemoteProcedureCallRefusals) {
	const Session session = sign_in(DEVICE_A, "alice");
	const auto unknown = run(client->rpc(session, "no_such_call", "{}"));
	EXPECT_EQ(unknown->error.kind, FailureKind::HTTP_STATUS);
	EXPECT_EQ(unknown->error.status, 404);
	EXPECT_EQ(unknown->error.code, 5);
	EXPECT_EQ(unknown->error.message, "RPC function not found");

	// A function's own failure reaches the caller whole, with its status, code and text.
	server.set_rpc("boom", [](const std::string&, const std::string&) { return RpcReply::failure(500, 13, "boom"); });
	const auto failed = run(client->rpc(session, "boom", "{}"));
	EXPECT_EQ(failed->error.status, 500);
	EXPECT_EQ(failed->error.code, 13);
	EXPECT_EQ(failed->error.message, "boom");
}

TEST_F(NakamaClientTest, RemoteProcedureCallIdStaysOnePathSegment) {
	const Session session = sign_in(DEVICE_A, "alice");
	server.set_rpc("a/b?c", [](const std::string&, const std::string&) { return RpcReply::success("x"); });
	const auto answer = run(client->rpc(session, "a/b?c", ""));
	ASSERT_TRUE(answer && answer->ok()) << describe(answer->error);
	EXPECT_EQ(answer->value, "x");
	// Unescaped, the slash would add a path segment and the question mark would start a query, so
	// the server would see the path /v2/rpc/a/b and a parameter c. Escaping keeps the name whole
	// and the query empty.
	EXPECT_EQ(last_request().path, "/v2/rpc/a%2Fb%3Fc");
	EXPECT_TRUE(last_request().query.empty());
}

// Each failure the stand-in can be switched to, and the kind every call must give for it.
struct FailureRow {
	const char* name;
	StandInFailure mode;
	FailureKind kind;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// FailureRow. It makes messages show the row's name instead of its raw bytes.
void PrintTo(const FailureRow& row, std::ostream* out) {
	*out << row.name;
}

// Inheriting from the plain fixture reuses its server, client and helpers, while the parameter
// interface adds GetParam().
class NakamaClientFailureTest : public NakamaClientTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(NakamaClientFailureTest, EveryCallMapsTheFailure) {
	// The sign-in and the registered function come before the failure is switched on, because the
	// switch covers every path and would make the sign-in fail too.
	const Session session = sign_in(DEVICE_A, "alice");
	server.set_rpc("get_config", [](const std::string&, const std::string&) { return RpcReply::success("{}"); });
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	server.set_failure(GetParam().mode);

	using Call = std::function<QCoro::Task<Failure>()>;
	// Each entry returns a running task, not a finished failure, since the NO_ANSWER case has work
	// to do between the start of a call and its end. A new client method that sends a request
	// belongs in this list.
	const std::vector<std::pair<const char*, Call>> calls = {
		{"device", [&] { return failure_of(client->authenticate_device(std::string(DEVICE_A))); }},
		{"email", [&] { return failure_of(client->authenticate_email("a@example.com", "password123")); }},
		{"refresh", [&] { return failure_of(client->refresh_session(session)); }},
		{"account", [&] { return failure_of(client->get_account(session)); }},
		{"update", [&] { return failure_of(client->update_account(session, AccountUpdate{"x", {}})); }},
		{"friends", [&] { return failure_of(client->list_friends(session)); }},
		{"add friend", [&] { return failure_of(client->add_friends(session, {}, {"bob"})); }},
		{"link", [&] { return failure_of(client->link_email(session, "a@example.com", "password123")); }},
		{"rpc", [&] { return failure_of(client->rpc(session, "get_config", "{}")); }},
		{"logout", [&] { return failure_of(client->logout(session)); }},
	};
	for (const auto& [name, call] : calls) {
		// The counter is connected before the call starts, so the arrival signal can't slip past
		// it.
		Counter arrived(&server, &NakamaStandIn::request_received);
		QCoro::Task<Failure> task = call();
		// Without an answer, only the timeout can end the call. The test waits until the request
		// has reached the server, then moves the clock by the full 2000, so no real two seconds
		// pass. Moving the clock sooner could test a call that hadn't got as far as waiting for an
		// answer.
		if (GetParam().mode == StandInFailure::NO_ANSWER) {
			ASSERT_TRUE(arrived.wait(1)) << name;
			clock.advance(TIMEOUT.count());
		}
		const auto failure = run(std::move(task));
		// The lines below dereference the failure, so a call that didn't finish ends the test
		// here.
		ASSERT_TRUE(failure.has_value()) << name;
		EXPECT_EQ(failure->kind, GetParam().kind) << name << ": " << describe(*failure);
		EXPECT_FALSE(failure->message.empty()) << name;
	}
}

// Refused and dropped connections share the CONNECTION kind, while a reply that is malformed,
// empty or of the wrong shape has a kind for each case. The row names become part of the test
// names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
	Modes, NakamaClientFailureTest,
	::testing::Values(FailureRow{"Refused", StandInFailure::REFUSE, FailureKind::CONNECTION},
	                  FailureRow{"NoAnswer", StandInFailure::NO_ANSWER, FailureKind::TIMEOUT},
	                  FailureRow{"Unauthorized", StandInFailure::UNAUTHORIZED, FailureKind::UNAUTHORIZED},
	                  FailureRow{"Malformed", StandInFailure::MALFORMED_JSON, FailureKind::MALFORMED_REPLY},
	                  FailureRow{"Empty", StandInFailure::EMPTY_BODY, FailureKind::EMPTY_REPLY},
	                  FailureRow{"WrongShape", StandInFailure::WRONG_SHAPE, FailureKind::WRONG_SHAPE},
	                  FailureRow{"Dropped", StandInFailure::DROP_CONNECTION, FailureKind::CONNECTION}),
	[](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(NakamaClientTest, AFailureSwitchCanCoverOnePath) {
	const Session session = sign_in(DEVICE_A, "alice");
	// The path given is the beginning of /v2/account/authenticate/device, so the sign-in is
	// refused while the account read still goes through.
	server.set_failure(StandInFailure::UNAUTHORIZED, "/v2/account/authenticate");
	const auto refused = run(client->authenticate_device(std::string(DEVICE_A)));
	EXPECT_EQ(refused->error.kind, FailureKind::UNAUTHORIZED);
	const auto account = run(client->get_account(session));
	EXPECT_TRUE(account->ok());
}

TEST_F(NakamaClientTest, TheServerComesBackAfterRefusing) {
	const Session session = sign_in(DEVICE_A, "alice");
	server.set_failure(StandInFailure::REFUSE);
	EXPECT_EQ(run(client->get_account(session))->error.kind, FailureKind::CONNECTION);
	// The same client and session are used again after the failure, so a refused connection must
	// not leave the client stuck or cost the player the session.
	server.set_failure(StandInFailure::NONE);
	EXPECT_TRUE(run(client->get_account(session))->ok());
}

TEST_F(NakamaClientTest, NoServerAddressIsAConnectionFailure) {
	// Port 0 can't be connected to and 70000 is above 65535, the highest TCP port. Both must
	// finish with a failure instead of leaving the caller waiting.
	for (const int port : {0, 70000}) {
		auto nowhere = make_client(server.server_key(), port);
		const auto result = run(nowhere->authenticate_device(std::string(DEVICE_A)));
		EXPECT_EQ(result->error.kind, FailureKind::CONNECTION) << port;
	}
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(NakamaClientTest, ACallOutlivesItsClient) {
	ManualClock clock;
	ScopedClockSource use_clock(clock);
	// Nothing else may end the call before the client goes: the server doesn't answer, and the
	// manual clock isn't moved, so the timeout can't fire.
	server.set_failure(StandInFailure::NO_ANSWER);
	Counter arrived(&server, &NakamaStandIn::request_received);
	QCoro::Task<Result<Session>> task = client->authenticate_device(std::string(DEVICE_A));
	ASSERT_TRUE(arrived.wait(1));
	// The request is known to be in flight when the client is destroyed. The task is still held by
	// the caller and has to finish with ABORTED, without touching the destroyed client.
	client.reset();
	const auto result = run(std::move(task));
	ASSERT_TRUE(result.has_value());
	EXPECT_EQ(result->error.kind, FailureKind::ABORTED);
}

TEST_F(NakamaClientTest, SecretsStayOutOfLogsAndErrors) {
	const std::string key = "key-7f3a9c1e";
	const std::string password = "pass-5d2b8e4f";
	// The key is a constructor argument of the server, so this test runs one of its own beside the
	// fixture's. It is declared before the client and therefore outlives it.
	NakamaStandIn keyed(key);
	ASSERT_TRUE(keyed.start());
	auto secret_client = std::make_unique<NakamaClient>(key, keyed.host(), keyed.port(), "http", TIMEOUT);
	keyed.set_rpc("echo", [](const std::string&, const std::string& payload) {
		return RpcReply::failure(500, 13, "failed on " + payload);
	});
	const auto signed_in = run(secret_client->authenticate_device(std::string(DEVICE_A)));
	ASSERT_TRUE(signed_in && signed_in->ok());
	const Session session = signed_in->value;
	// The Authorization value of the key-authenticated calls, as it travels.
	const std::string basic = QByteArray(QByteArray::fromStdString(key + ":").toBase64()).toStdString();

	std::vector<Failure> failures;
	LogCapture capture;
	{
		// A server that echoes the token back in its error text must not get it into ours.
		failures.push_back(run(secret_client->rpc(session, "echo", session.token()))->error);
		// This server has no such email account, so the call fails after the password has been
		// part of a request.
		failures.push_back(run(secret_client->authenticate_email("a@example.com", password))->error);
		keyed.set_failure(StandInFailure::UNAUTHORIZED);
		failures.push_back(run(secret_client->get_account(session))->error);
		failures.push_back(run(secret_client->refresh_session(session))->error);
		failures.push_back(run(secret_client->link_email(session, "a@example.com", password))->error);
		keyed.set_failure(StandInFailure::NONE);
		NakamaSocket* socket = secret_client->create_socket(secret_client.get());
		ASSERT_TRUE(run(socket->open(session))->ok());
		// The counter must exist before the sockets are dropped. Waiting for closed means that the
		// ping below runs on a socket that knows it is shut.
		Counter dropped(socket, &NakamaSocket::closed);
		keyed.drop_sockets();
		ASSERT_TRUE(dropped.wait(1));
		failures.push_back(run(socket->ping())->error);
		// From here the refusal covers just the socket path. The same socket object is opened
		// again, so the failure text of a reconnect is collected too.
		keyed.set_failure(StandInFailure::UNAUTHORIZED, "/ws");
		failures.push_back(run(socket->open(session))->error);
		// The forged token contains the real one, so an error that quoted it would be caught by
		// the search below.
		failures.push_back(run(socket->open(Session::restore("forged." + session.token(), "")))->error);
	}
	const std::string log = capture.text();
	// An empty log would pass the search without proving anything, so the log must first be shown
	// to hold the client's own lines.
	EXPECT_FALSE(log.empty());
	EXPECT_NE(log.find("[nakama]"), std::string::npos) << log;
	for (const std::string& secret : {key, basic, session.token(), session.refresh_token(), password}) {
		EXPECT_EQ(log.find(secret), std::string::npos) << "log holds a secret:\n" << log;
		for (const auto& failure : failures) {
			EXPECT_EQ(failure.message.find(secret), std::string::npos) << failure.message;
		}
	}
	// Each collected entry must be a real failure. A call that succeeded by mistake would have no
	// error text, and the search above would pass over it.
	for (const auto& failure : failures) {
		EXPECT_NE(failure.kind, FailureKind::NONE) << failure.message;
	}
}

}  // namespace
}  // namespace kadi::nakama
