// Reading tokens and wire messages: what a well-formed value gives, and that every ill-formed one
// gives nothing (or the defaults) instead of a crash.
#include <gtest/gtest.h>

#include <QByteArray>

#include "net/nakama/nakama_types.h"

namespace kadi::nakama {
namespace {

// The length is passed explicitly, so a zero byte inside the text would not cut it short. Trailing
// "=" signs are dropped: "{}" is 2 bytes and gives "e30" instead of "e30=".
std::string base64url(std::string_view text) {
	return QByteArray(text.data(), static_cast<qsizetype>(text.size()))
		.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
		.toStdString();
}

// A token as the server shapes it: header, claims, signature (the client never checks the last).
std::string token_with(std::string_view claims) {
	// The signature is one fixed text whatever the claims are, and the claims go in unparsed, so a
	// test can hand over claims with fields left out or of the wrong type.
	return base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(claims) + ".c2lnbmF0dXJl";
}

// A fixed time in seconds that the expiry tests pass in themselves, so their results do not depend
// on when they run.
constexpr std::int64_t NOW = 1'700'000'000;

TEST(NakamaToken, ClaimsOfAWellFormedToken) {
	const auto claims = token_claims(token_with(R"({"uid":"u-1","usn":"alice","exp":1700000100})"));
	ASSERT_TRUE(claims.has_value());
	EXPECT_EQ(member(*claims, "uid"), "u-1");
	EXPECT_EQ(member(*claims, "usn"), "alice");
	// The claim is still a JSON number here; a token that carries it as text gives an invalid
	// session further down.
	EXPECT_EQ(member(*claims, "exp"), 1700000100);
}

TEST(NakamaToken, PaddedClaimsAreRead) {
	// {"a":1} is 7 bytes: unpadded base64url "eyJhIjoxfQ", padded "eyJhIjoxfQ==".
	const auto claims = token_claims("h.eyJhIjoxfQ==.s");
	// Ends the test when there is no value, because the next line dereferences the optional.
	ASSERT_TRUE(claims.has_value());
	EXPECT_EQ(member(*claims, "a"), 1);
}

TEST(NakamaToken, IllFormedTokensHaveNoClaims) {
	// The rows fail at different stages: too few parts, an empty middle part, characters outside
	// the alphabet, then claims that decode but are no JSON object. The row with four parts
	// carries a readable object, so its part count is what is wrong. The last row is built from
	// counts because a plain literal would end at its zero byte.
	const std::vector<std::string> tokens = {
		"",
		"abc",
		"a.b",
		"a..c",
		"a.!!!.c",
		"a." + base64url("[1,2]") + ".c",     // not an object
		"a." + base64url("{\"uid\":") + ".c",  // not JSON
		"a." + base64url("{}") + ".c.d",       // four parts
		std::string(1, '\0') + "." + std::string(3, '\xff') + ".x",
	};
	for (const auto& token : tokens) {
		EXPECT_FALSE(token_claims(token).has_value()) << "token: " << token;
	}
}

TEST(NakamaSession, RestoreReadsTheClaims) {
	// The name and the variables stand in the first token alone, while the second adds just its
	// own expiry, so the two "exp" values must not be mixed up.
	const Session session = Session::restore(token_with(R"({"uid":"u-1","usn":"alice","exp":1700000100,"vrs":{"k":"v"}})"),
	                                         token_with(R"({"uid":"u-1","exp":1700003600})"));
	EXPECT_TRUE(session.is_valid());
	EXPECT_EQ(session.user_id(), "u-1");
	EXPECT_EQ(session.username(), "alice");
	EXPECT_EQ(session.expire_time(), 1700000100);
	EXPECT_EQ(session.refresh_expire_time(), 1700003600);
	EXPECT_EQ(member(session.vars(), "k"), "v");
	EXPECT_FALSE(session.created());
}

TEST(NakamaSession, ExpiryTests) {
	// The token runs out 100 s after NOW, its refresh token 3600 s after.
	const Session session = Session::restore(token_with(R"({"uid":"u","exp":1700000100})"),
	                                         token_with(R"({"uid":"u","exp":1700003600})"));
	EXPECT_FALSE(session.is_expired(NOW));
	// 100 s are left, which is less than 300.
	EXPECT_TRUE(session.would_expire_within(300, NOW));
	EXPECT_FALSE(session.would_expire_within(100, NOW));  // exactly 100 s left is not "within 100"
	EXPECT_TRUE(session.would_expire_within(101, NOW));
	// The second named by "exp" already counts as expired: NOW + 100 equals 1700000100.
	EXPECT_TRUE(session.is_expired(NOW + 100));
	// Nothing is left and the span is 0, so a bare "less than" would say no (0 < 0). A token that
	// has run out counts all the same.
	EXPECT_TRUE(session.would_expire_within(0, NOW + 100));
	// The refresh token has the same edge: still good with 1 s left, expired at 0.
	EXPECT_FALSE(session.is_refresh_expired(NOW + 3599));
	EXPECT_TRUE(session.is_refresh_expired(NOW + 3600));
}

TEST(NakamaSession, UnreadableTokensMakeAnInvalidSession) {
	const std::vector<std::string> tokens = {
		"",
		"not-a-token",
		token_with(R"({"usn":"alice","exp":1700000100})"),    // no user id
		token_with(R"({"uid":"u-1"})"),                       // no expiry
		token_with(R"({"uid":"u-1","exp":"1700000100"})"),    // expiry of the wrong type
		token_with(R"({"uid":7,"exp":1700000100})"),          // user id of the wrong type
	};
	for (const auto& token : tokens) {
		// The second token is unreadable in each round too, so the refresh expiry has nothing to
		// be read from.
		const Session session = Session::restore(token, "also-not-a-token");
		EXPECT_FALSE(session.is_valid()) << "token: " << token;
		// Holds even for the rows whose "exp" lies 100 s after NOW: a token without a usable user
		// id does not keep its expiry either.
		EXPECT_TRUE(session.is_expired(NOW)) << "token: " << token;
		EXPECT_TRUE(session.is_refresh_expired(NOW)) << "token: " << token;
	}
}

// Uses EXPECT because ASSERT needs a function that returns nothing. A text that does not parse is
// reported and a default value handed on. The texts are meant to be valid JSON, so a refusal by a
// reader is about shape, not syntax.
Json parse(std::string_view text) {
	auto value = parse_json(text);
	EXPECT_TRUE(value.has_value()) << text;
	return value.value_or(Json());
}

TEST(NakamaReaders, MatchData) {
	// "aGk=" is "hi".
	const auto data = read_match_data(parse(
		R"({"match_id":"m.","presence":{"user_id":"u","session_id":"s","username":"bob"},"op_code":"7","data":"aGk=","reliable":true})"));
	ASSERT_TRUE(data.has_value());
	EXPECT_EQ(data->match_id, "m.");
	EXPECT_EQ(data->presence.session_id, "s");
	EXPECT_EQ(data->presence.username, "bob");
	// The op code came as the text "7" and is given as a number.
	EXPECT_EQ(data->op_code, 7);
	EXPECT_EQ(data->data, "hi");
	EXPECT_TRUE(data->reliable);

	// Left-out fields are zero; a plain number is taken as op code; the URL-safe alphabet too.
	const auto sparse = read_match_data(parse(R"({"match_id":"m.","op_code":3,"data":"-_8="})"));
	ASSERT_TRUE(sparse.has_value());
	EXPECT_EQ(sparse->op_code, 3);
	// In the URL-safe alphabet "-" is 62, "_" is 63 and "8" is 60: the bits 111110 111111 111100
	// make the bytes fb and ff, and the last two bits fall away.
	EXPECT_EQ(sparse->data, std::string("\xfb\xff", 2));
	EXPECT_FALSE(sparse->reliable);
	EXPECT_TRUE(sparse->presence.session_id.empty());
}

TEST(NakamaReaders, IllFormedMatchDataIsRefused) {
	// A field left out reads as zero, but one that is there and malformed refuses the whole
	// message. "7x" starts with a digit, so reading just the front of the text is not enough, and
	// the twenty nines are beyond what 64 bits hold.
	const std::vector<std::string> texts = {
		R"("text")",
		R"([])",
		R"({})",
		R"({"match_id":""})",
		R"({"match_id":5})",
		R"({"match_id":"m.","op_code":"seven"})",
		R"({"match_id":"m.","op_code":"7x"})",
		R"({"match_id":"m.","op_code":"99999999999999999999"})",
		R"({"match_id":"m.","op_code":{}})",
		R"({"match_id":"m.","data":"not base64!"})",
		R"({"match_id":"m.","data":12})",
	};
	for (const auto& text : texts) {
		EXPECT_FALSE(read_match_data(parse(text)).has_value()) << text;
	}
}

TEST(NakamaReaders, AccountAndGuest) {
	const auto guest = read_account(parse(
		R"({"user":{"id":"u-1","username":"alice","online":true,"edge_count":2},"wallet":"{}","devices":[{"id":"dev-1"},{"id":""},{"x":1},"odd"]})"));
	ASSERT_TRUE(guest.has_value());
	EXPECT_EQ(guest->user.id, "u-1");
	EXPECT_EQ(guest->user.username, "alice");
	EXPECT_TRUE(guest->user.online);
	EXPECT_EQ(guest->user.edge_count, 2);
	// Of the four entries one has a usable id. The empty id, the object without an id and the bare
	// text are skipped without spoiling the account.
	EXPECT_EQ(guest->device_ids, std::vector<std::string>{"dev-1"});
	EXPECT_TRUE(guest->is_guest());

	// The reverse of the guest above: an email and no device. The local name also hides the
	// member() function for the rest of this test.
	const auto member = read_account(parse(R"({"user":{"id":"u-2"},"email":"a@example.com"})"));
	ASSERT_TRUE(member.has_value());
	EXPECT_FALSE(member->is_guest());

	// The user object is the one part an account cannot do without, so a user given as text is
	// refused like a missing one.
	for (const char* text : {R"({})", R"({"user":"u-1"})", R"([])", R"(null)"}) {
		EXPECT_FALSE(read_account(parse(text)).has_value()) << text;
	}
}

TEST(NakamaReaders, FriendList) {
	const auto list = read_friend_list(parse(
		R"({"friends":[{"user":{"id":"u-2","username":"bob","online":true},"state":1},{"state":0},"odd",{"user":{"id":"u-3","username":"cy"}}],"cursor":"next"})"));
	ASSERT_TRUE(list.has_value());
	// The entry without a user and the text are left out; a missing state reads as 0.
	ASSERT_EQ(list->friends.size(), 2u);
	// The kept entries stay in the order of the wire, so "cy", fourth there, moves up to index 1.
	EXPECT_EQ(list->friends[0].user.username, "bob");
	EXPECT_EQ(list->friends[0].state, 1);
	EXPECT_TRUE(list->friends[0].user.online);
	EXPECT_EQ(list->friends[1].user.username, "cy");
	EXPECT_EQ(list->friends[1].state, 0);
	EXPECT_FALSE(list->friends[1].user.online);
	EXPECT_EQ(list->cursor, "next");

	// An empty list is left out on the wire.
	const auto empty = read_friend_list(parse("{}"));
	// No "friends" field means an empty list, whereas a "friends" field that is no list, as in the
	// texts below, refuses the whole answer.
	ASSERT_TRUE(empty.has_value());
	EXPECT_TRUE(empty->friends.empty());

	for (const char* text : {R"({"friends":{}})", R"({"friends":"bob"})", R"([])"}) {
		EXPECT_FALSE(read_friend_list(parse(text)).has_value()) << text;
	}
}

TEST(NakamaReaders, RealtimeMessagesNeedTheirIdentity) {
	// Each of these first three texts is an object with a plausible field but without the id that
	// says which match, channel or message it is about.
	EXPECT_FALSE(read_match(parse(R"({"size":2})")).has_value());
	EXPECT_FALSE(read_channel(parse(R"({"room_name":"kadi-hall"})")).has_value());
	EXPECT_FALSE(read_channel_message(parse(R"({"content":"{}"})")).has_value());
	// The presence events are given values that are no objects at all: a text, a number and a
	// list.
	EXPECT_FALSE(read_match_presence_event(parse(R"("joins")")).has_value());
	EXPECT_FALSE(read_channel_presence_event(parse(R"(7)")).has_value());
	EXPECT_FALSE(read_status_presence_event(parse(R"([])")).has_value());
	EXPECT_FALSE(read_notifications(parse(R"({"notifications":"x"})")).has_value());

	const auto match = read_match(parse(
		R"({"match_id":"m.","size":2,"presences":[{"session_id":"s2"},"odd"],"self":{"session_id":"s1"}})"));
	ASSERT_TRUE(match.has_value());
	EXPECT_EQ(match->size, 2);
	// The text among the presences is skipped, and the player's own presence is read from "self"
	// without being added to the list.
	ASSERT_EQ(match->presences.size(), 1u);
	EXPECT_EQ(match->presences[0].session_id, "s2");
	EXPECT_EQ(match->self.session_id, "s1");
}

}  // namespace
}  // namespace kadi::nakama
