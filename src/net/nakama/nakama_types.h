#pragma once
// Values that pass between the game and the game server: the typed failure every call can end in,
// the result wrapper, the session, the account and friend list of the HTTP API, and the messages of
// the realtime socket. Readers at the bottom turn wire JSON into these values; they take any JSON
// at all and answer nothing (or a default) where the shape does not fit, never throwing.
//
// The session holds credentials. Nothing here prints it: no stream operator, no text form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace kadi::nakama {

// How a call failed. Every failure lands in exactly one kind, so a caller can pick its offline
// answer without reading texts.
enum class FailureKind {
	NONE,             // success
	NO_SESSION,       // the call needs a session and none was given; nothing was sent
	CONNECTION,       // refused, host unknown, no address, connection reset before an answer
	TIMEOUT,          // no answer within the client's time-out
	UNAUTHORIZED,     // HTTP 401: wrong server key, or a bad or expired token
	HTTP_STATUS,      // any other status outside 2xx; status and code tell which
	EMPTY_REPLY,      // an answer without a body where one was due
	MALFORMED_REPLY,  // a body that is not JSON
	WRONG_SHAPE,      // JSON, but not the shape the call answers with
	SOCKET_CLOSED,    // the realtime socket is not open, or dropped before the answer
	SOCKET_ERROR,     // the server answered a realtime request with an error message
	ABORTED,          // the client or socket went away, or was closed, while the call waited
	TOO_LARGE,        // the message would not fit the server's size limit; nothing was sent
};

// "none", "no_session", "connection", ...: the kind in words, for log lines and test output.
std::string_view failure_kind_name(FailureKind kind);

struct Failure {
	FailureKind kind = FailureKind::NONE;
	// The HTTP status when an answer arrived (0 otherwise).
	int status = 0;
	// The gRPC code of an HTTP error body, or the code of a realtime error message (0 otherwise).
	int code = 0;
	// The server's message, or a short description of what went wrong. Never holds a key or token.
	std::string message;
};

// "unauthorized (401, code 16): Auth token invalid": one line for logs.
std::string describe(const Failure& failure);

// What a call gives: the value on success, else a failure whose kind is not NONE.
template <typename T>
struct Result {
	T value{};
	Failure error;

	bool ok() const { return error.kind == FailureKind::NONE; }

	static Result success(T value) {
		Result result;
		result.value = std::move(value);
		return result;
	}
	static Result failure(Failure failure) {
		Result result;
		result.error = std::move(failure);
		return result;
	}
};

// The value of calls that answer with nothing but success.
struct Done {};
using Status = Result<Done>;

// Seconds since 1970, the time base of token expiry.
std::int64_t now_seconds();

// The claims of a signed token (three base64url parts joined by dots): the decoded middle part
// when it is a JSON object, else nothing. The signature is not checked; the server does that.
std::optional<Json> token_claims(std::string_view token);

// A signed-in session: the session token, the refresh token and what their claims say.
class Session {
public:
	Session() = default;

	// Rebuilds a session from the two token texts, as a saved session is restored. The claims are
	// read from the tokens; is_valid() tells whether the session token could be read.
	static Session restore(std::string token, std::string refresh_token, bool created = false);

	const std::string& token() const { return _token; }
	const std::string& refresh_token() const { return _refresh_token; }
	const std::string& user_id() const { return _user_id; }
	const std::string& username() const { return _username; }
	// The token's "vrs" claim; an empty object when it has none.
	const Json& vars() const { return _vars; }
	// Whether the call that made this session also made the account.
	bool created() const { return _created; }
	// Expiry times, seconds since 1970; 0 when the token could not be read.
	std::int64_t expire_time() const { return _expire_time; }
	std::int64_t refresh_expire_time() const { return _refresh_expire_time; }

	// The session token reads as a token with a user id and an expiry time.
	bool is_valid() const;
	// Run out, or not valid at all.
	bool is_expired(std::int64_t now = now_seconds()) const;
	// The session token runs out within the next `seconds` (or already has).
	bool would_expire_within(std::int64_t seconds, std::int64_t now = now_seconds()) const;
	// The refresh token has run out, or cannot be read.
	bool is_refresh_expired(std::int64_t now = now_seconds()) const;

private:
	std::string _token;
	std::string _refresh_token;
	std::string _user_id;
	std::string _username;
	Json _vars = Json::object();
	bool _created = false;
	std::int64_t _expire_time = 0;
	std::int64_t _refresh_expire_time = 0;
};

struct User {
	std::string id;
	std::string username;
	std::string display_name;
	std::string avatar_url;
	std::string lang_tag;
	std::string location;
	std::string timezone;
	std::string metadata;  // JSON text
	bool online = false;
	std::int64_t edge_count = 0;
	std::string create_time;
	std::string update_time;
};

struct Account {
	User user;
	std::string wallet;  // JSON text
	std::string email;   // empty for a guest
	std::vector<std::string> device_ids;
	std::string custom_id;
	std::string verify_time;
	std::string disable_time;

	bool is_guest() const { return email.empty(); }
};

// Fields to change with update_account; an absent field stays as it is.
struct AccountUpdate {
	std::optional<std::string> username;
	std::optional<std::string> display_name;
};

struct Friend {
	User user;
	int state = 0;  // FRIEND_STATE_*
	std::string update_time;
	std::string metadata;
};

struct FriendList {
	std::vector<Friend> friends;
	std::string cursor;  // the next page, or empty
};

// One connected player as the realtime socket names it; session_id is unique per connection.
struct UserPresence {
	std::string user_id;
	std::string session_id;
	std::string username;
	bool persistence = false;
	std::string status;
};

struct Match {
	std::string match_id;
	bool authoritative = false;
	std::string label;
	int size = 0;
	// Everyone in the match but this player, when it has just joined.
	std::vector<UserPresence> presences;
	UserPresence self;
};

struct MatchData {
	std::string match_id;
	UserPresence presence;  // the sender
	std::int64_t op_code = 0;
	std::string data;  // the bytes sent, decoded from base64
	bool reliable = false;
};

struct MatchPresenceEvent {
	std::string match_id;
	std::vector<UserPresence> joins;
	std::vector<UserPresence> leaves;
};

struct Channel {
	std::string id;
	std::vector<UserPresence> presences;
	UserPresence self;
	std::string room_name;
	std::string group_id;
	std::string user_id_one;
	std::string user_id_two;
};

struct ChannelMessage {
	std::string channel_id;
	std::string message_id;
	int code = 0;
	std::string sender_id;
	std::string username;
	std::string content;  // JSON text
	std::string create_time;
	std::string update_time;
	bool persistent = false;
	std::string room_name;
	std::string group_id;
	std::string user_id_one;
	std::string user_id_two;
};

struct ChannelMessageAck {
	std::string channel_id;
	std::string message_id;
	int code = 0;
	std::string username;
	std::string create_time;
	std::string update_time;
	bool persistent = false;
	std::string room_name;
	std::string group_id;
	std::string user_id_one;
	std::string user_id_two;
};

struct ChannelPresenceEvent {
	std::string channel_id;
	std::vector<UserPresence> joins;
	std::vector<UserPresence> leaves;
	std::string room_name;
	std::string group_id;
	std::string user_id_one;
	std::string user_id_two;
};

struct StatusPresenceEvent {
	std::vector<UserPresence> joins;
	std::vector<UserPresence> leaves;
};

struct Notification {
	std::string id;
	std::string subject;
	std::string content;  // JSON text
	int code = 0;
	std::string sender_id;
	std::string create_time;
	bool persistent = false;
};

// Readers of the wire forms. Missing or mistyped fields read as their defaults; "nothing" means the
// value as a whole is not of the shape (not an object, or lacking what identifies it).
User read_user(const Json& value);
UserPresence read_presence(const Json& value);
std::optional<Account> read_account(const Json& value);           // needs a "user" object
std::optional<FriendList> read_friend_list(const Json& value);    // "friends", when present, a list
std::optional<Match> read_match(const Json& value);               // needs "match_id"
std::optional<MatchData> read_match_data(const Json& value);      // needs "match_id", valid base64
std::optional<MatchPresenceEvent> read_match_presence_event(const Json& value);
std::optional<Channel> read_channel(const Json& value);           // needs "id"
std::optional<ChannelMessage> read_channel_message(const Json& value);  // needs "channel_id"
std::optional<ChannelMessageAck> read_channel_message_ack(const Json& value);
std::optional<ChannelPresenceEvent> read_channel_presence_event(const Json& value);
std::optional<StatusPresenceEvent> read_status_presence_event(const Json& value);
std::optional<std::vector<Notification>> read_notifications(const Json& value);

// Writer for presences addressed in match data: the fields that are set.
Json presence_json(const UserPresence& presence);

}  // namespace kadi::nakama
