/*
 * Holds compile-time string and integer constants, with no types, functions or changing state. The
 * strings are views over literals, so they need no allocation and stay valid for the whole run,
 * and inline lets many source files share one definition of each. The realtime socket builds its
 * URL from the scheme, path and query names, keys outgoing envelopes with the message names, and
 * looks up names from the same set in what arrives. Changing a value therefore changes both what
 * is sent and what is recognised.
 */
#pragma once
// Wire names of the game server's HTTP API and realtime socket: paths, query keys, JSON keys,
// message keys and codes. Both the client and the test stand-in speak with these names and no
// others. Field names on the wire are snake_case; int64 values (op codes) travel as JSON strings;
// bytes (match data) as standard padded base64.
#include <string_view>

namespace kadi::nakama {

// Passed to log_line with the socket's log lines, so they can be found under one tag.
inline constexpr std::string_view LOG_TAG = "nakama";

// HTTP paths.
inline constexpr std::string_view PATH_AUTHENTICATE_DEVICE = "/v2/account/authenticate/device";
inline constexpr std::string_view PATH_AUTHENTICATE_EMAIL = "/v2/account/authenticate/email";
inline constexpr std::string_view PATH_LINK_EMAIL = "/v2/account/link/email";
inline constexpr std::string_view PATH_LINK_DEVICE = "/v2/account/link/device";
inline constexpr std::string_view PATH_SESSION_REFRESH = "/v2/account/session/refresh";
inline constexpr std::string_view PATH_SESSION_LOGOUT = "/v2/session/logout";
inline constexpr std::string_view PATH_ACCOUNT = "/v2/account";
inline constexpr std::string_view PATH_FRIEND = "/v2/friend";
// The call id follows as one more path segment.
inline constexpr std::string_view PATH_RPC_PREFIX = "/v2/rpc/";
// The leading slash is required: QUrl rejects a URL that has a host and a path without one. The
// same text also appears in the label of a failed open, "open /ws".
inline constexpr std::string_view PATH_SOCKET = "/ws";

// URL schemes: "https" on the API means TLS, and then the socket uses "wss".
inline constexpr std::string_view SCHEME_HTTP = "http";
inline constexpr std::string_view SCHEME_HTTPS = "https";
inline constexpr std::string_view SCHEME_WS = "ws";
// Chosen over "ws" by the socket's tls flag alone; the port plays no part in the choice.
inline constexpr std::string_view SCHEME_WSS = "wss";

// HTTP methods.
inline constexpr std::string_view METHOD_GET = "GET";
inline constexpr std::string_view METHOD_POST = "POST";
inline constexpr std::string_view METHOD_PUT = "PUT";
inline constexpr std::string_view METHOD_DELETE = "DELETE";

// HTTP headers and their value prefixes.
inline constexpr std::string_view HEADER_AUTHORIZATION = "Authorization";
inline constexpr std::string_view HEADER_CONTENT_TYPE = "Content-Type";
inline constexpr std::string_view HEADER_ACCEPT = "Accept";
inline constexpr std::string_view CONTENT_TYPE_JSON = "application/json";
inline constexpr std::string_view AUTH_BASIC_PREFIX = "Basic ";
// The trailing space belongs to the value, so the token is appended directly: "Bearer " plus "abc"
// gives "Bearer abc".
inline constexpr std::string_view AUTH_BEARER_PREFIX = "Bearer ";

// Query keys.
inline constexpr std::string_view QUERY_CREATE = "create";
inline constexpr std::string_view QUERY_USERNAME = "username";
inline constexpr std::string_view QUERY_LIMIT = "limit";
inline constexpr std::string_view QUERY_STATE = "state";
inline constexpr std::string_view QUERY_CURSOR = "cursor";
inline constexpr std::string_view QUERY_IDS = "ids";
inline constexpr std::string_view QUERY_USERNAMES = "usernames";
inline constexpr std::string_view QUERY_UNWRAP = "unwrap";
// The socket sends its session token under this key in the URL rather than in a header, so a
// logged URL would expose the token.
inline constexpr std::string_view QUERY_TOKEN = "token";
inline constexpr std::string_view QUERY_FORMAT = "format";
// On the socket URL this carries the appear_online choice as "true" or "false".
inline constexpr std::string_view QUERY_STATUS = "status";
inline constexpr std::string_view QUERY_LANG = "lang";
inline constexpr std::string_view FORMAT_JSON = "json";
// Query values are text, so booleans need these two spellings. JSON bodies carry real booleans
// instead, as the socket does for "reliable" and "hidden".
inline constexpr std::string_view VALUE_TRUE = "true";
inline constexpr std::string_view VALUE_FALSE = "false";
inline constexpr std::string_view DEFAULT_LANG = "en";

// JSON keys of the HTTP bodies and answers.
inline constexpr std::string_view KEY_ID = "id";
inline constexpr std::string_view KEY_VARS = "vars";
inline constexpr std::string_view KEY_EMAIL = "email";
inline constexpr std::string_view KEY_PASSWORD = "password";
// Same text as QUERY_TOKEN but a different place: this one is a JSON key, that one a URL query
// key. Names shared by both places are kept apart so that either can change alone.
inline constexpr std::string_view KEY_TOKEN = "token";
inline constexpr std::string_view KEY_REFRESH_TOKEN = "refresh_token";
inline constexpr std::string_view KEY_CREATED = "created";
inline constexpr std::string_view KEY_USER = "user";
inline constexpr std::string_view KEY_WALLET = "wallet";
inline constexpr std::string_view KEY_DEVICES = "devices";
inline constexpr std::string_view KEY_CUSTOM_ID = "custom_id";
inline constexpr std::string_view KEY_VERIFY_TIME = "verify_time";
inline constexpr std::string_view KEY_DISABLE_TIME = "disable_time";
inline constexpr std::string_view KEY_USERNAME = "username";
inline constexpr std::string_view KEY_DISPLAY_NAME = "display_name";
inline constexpr std::string_view KEY_AVATAR_URL = "avatar_url";
inline constexpr std::string_view KEY_LANG_TAG = "lang_tag";
inline constexpr std::string_view KEY_LOCATION = "location";
inline constexpr std::string_view KEY_TIMEZONE = "timezone";
inline constexpr std::string_view KEY_METADATA = "metadata";
inline constexpr std::string_view KEY_ONLINE = "online";
inline constexpr std::string_view KEY_EDGE_COUNT = "edge_count";
inline constexpr std::string_view KEY_CREATE_TIME = "create_time";
inline constexpr std::string_view KEY_UPDATE_TIME = "update_time";
inline constexpr std::string_view KEY_FRIENDS = "friends";
inline constexpr std::string_view KEY_STATE = "state";
inline constexpr std::string_view KEY_CURSOR = "cursor";
inline constexpr std::string_view KEY_PAYLOAD = "payload";
inline constexpr std::string_view KEY_CODE = "code";
inline constexpr std::string_view KEY_MESSAGE = "message";
inline constexpr std::string_view KEY_ERROR = "error";

// Claims of the session token's payload.
inline constexpr std::string_view CLAIM_TOKEN_ID = "tid";
inline constexpr std::string_view CLAIM_USER_ID = "uid";
inline constexpr std::string_view CLAIM_USERNAME = "usn";
inline constexpr std::string_view CLAIM_VARS = "vrs";
// A registered JWT claim: seconds since the start of 1970 in UTC, not milliseconds.
inline constexpr std::string_view CLAIM_EXPIRES = "exp";
inline constexpr std::string_view CLAIM_ISSUED = "iat";

// Realtime envelope: an optional correlation id and exactly one message key.
inline constexpr std::string_view ENVELOPE_CID = "cid";
// A request. Its answer arrives under "match", not under this key.
inline constexpr std::string_view MSG_MATCH_CREATE = "match_create";
inline constexpr std::string_view MSG_MATCH_JOIN = "match_join";
// The socket reads no member from the answer to this; any answer without an "error" member counts
// as success.
inline constexpr std::string_view MSG_MATCH_LEAVE = "match_leave";
// Outgoing match data. The socket sends it without a cid, so no answer is matched to it;
// "match_data" is the incoming counterpart.
inline constexpr std::string_view MSG_MATCH_DATA_SEND = "match_data_send";
// The answer to both match_create and match_join, read the same way for either.
inline constexpr std::string_view MSG_MATCH = "match";
inline constexpr std::string_view MSG_MATCH_DATA = "match_data";
inline constexpr std::string_view MSG_MATCH_PRESENCE_EVENT = "match_presence_event";
inline constexpr std::string_view MSG_CHANNEL_JOIN = "channel_join";
inline constexpr std::string_view MSG_CHANNEL_LEAVE = "channel_leave";
inline constexpr std::string_view MSG_CHANNEL_MESSAGE_SEND = "channel_message_send";
// The answer to channel_join. A chat message that arrives uses the longer "channel_message", so
// the two must not be confused.
inline constexpr std::string_view MSG_CHANNEL = "channel";
inline constexpr std::string_view MSG_CHANNEL_MESSAGE = "channel_message";
// The answer to channel_message_send; it confirms one message to its sender, while
// "channel_message" is a push.
inline constexpr std::string_view MSG_CHANNEL_MESSAGE_ACK = "channel_message_ack";
inline constexpr std::string_view MSG_CHANNEL_PRESENCE_EVENT = "channel_presence_event";
inline constexpr std::string_view MSG_STATUS_PRESENCE_EVENT = "status_presence_event";
inline constexpr std::string_view MSG_NOTIFICATIONS = "notifications";
inline constexpr std::string_view MSG_PING = "ping";
// The answer to "ping". Its value must be a JSON object, but an empty one is enough.
inline constexpr std::string_view MSG_PONG = "pong";
// Found in an envelope with a cid, it fails the request that has that cid. Without a cid it is a
// push and goes out through the error_received signal.
inline constexpr std::string_view MSG_ERROR = "error";

// JSON keys of the realtime messages.
inline constexpr std::string_view KEY_NAME = "name";
inline constexpr std::string_view KEY_MATCH_ID = "match_id";
inline constexpr std::string_view KEY_AUTHORITATIVE = "authoritative";
inline constexpr std::string_view KEY_LABEL = "label";
inline constexpr std::string_view KEY_SIZE = "size";
inline constexpr std::string_view KEY_PRESENCES = "presences";
inline constexpr std::string_view KEY_PRESENCE = "presence";
inline constexpr std::string_view KEY_SELF = "self";
inline constexpr std::string_view KEY_JOINS = "joins";
inline constexpr std::string_view KEY_LEAVES = "leaves";
inline constexpr std::string_view KEY_USER_ID = "user_id";
inline constexpr std::string_view KEY_SESSION_ID = "session_id";
// Used in the body that joins a chat. "persistent" further down is a separate key, and swapping
// the two would produce a key the other side does not look for.
inline constexpr std::string_view KEY_PERSISTENCE = "persistence";
inline constexpr std::string_view KEY_STATUS = "status";
// The string form keeps all 64 bits: a JSON reader that stores numbers as doubles would turn
// 9007199254740993 into 9007199254740992.
inline constexpr std::string_view KEY_OP_CODE = "op_code";
inline constexpr std::string_view KEY_DATA = "data";
inline constexpr std::string_view KEY_RELIABLE = "reliable";
// Names whom or what a chat join is aimed at; the "type" sent beside it takes one of the
// CHANNEL_TYPE values.
inline constexpr std::string_view KEY_TARGET = "target";
inline constexpr std::string_view KEY_TYPE = "type";
inline constexpr std::string_view KEY_HIDDEN = "hidden";
inline constexpr std::string_view KEY_CHANNEL_ID = "channel_id";
inline constexpr std::string_view KEY_MESSAGE_ID = "message_id";
inline constexpr std::string_view KEY_SENDER_ID = "sender_id";
inline constexpr std::string_view KEY_CONTENT = "content";
inline constexpr std::string_view KEY_PERSISTENT = "persistent";
inline constexpr std::string_view KEY_ROOM_NAME = "room_name";
inline constexpr std::string_view KEY_GROUP_ID = "group_id";
inline constexpr std::string_view KEY_USER_ID_ONE = "user_id_one";
inline constexpr std::string_view KEY_USER_ID_TWO = "user_id_two";
// Same text as MSG_NOTIFICATIONS, one level further in: that one names the message in the
// envelope, this one is a key inside a message.
inline constexpr std::string_view KEY_NOTIFICATIONS = "notifications";
inline constexpr std::string_view KEY_SUBJECT = "subject";
inline constexpr std::string_view KEY_CONTEXT = "context";

// Chat channel types.
inline constexpr int CHANNEL_TYPE_UNSPECIFIED = 0;
inline constexpr int CHANNEL_TYPE_ROOM = 1;
inline constexpr int CHANNEL_TYPE_DIRECT_MESSAGE = 2;
inline constexpr int CHANNEL_TYPE_GROUP = 3;

// Friend states.
inline constexpr int FRIEND_STATE_MUTUAL = 0;
// Counting starts at 0 with the mutual state, so a missing state that is read as 0 would pass for
// a mutual friend.
inline constexpr int FRIEND_STATE_INVITE_SENT = 1;
inline constexpr int FRIEND_STATE_INVITE_RECEIVED = 2;
inline constexpr int FRIEND_STATE_BLOCKED = 3;

// gRPC status codes carried in HTTP error bodies.
inline constexpr int GRPC_INVALID_ARGUMENT = 3;
inline constexpr int GRPC_NOT_FOUND = 5;
inline constexpr int GRPC_ALREADY_EXISTS = 6;
inline constexpr int GRPC_PERMISSION_DENIED = 7;
inline constexpr int GRPC_INTERNAL = 13;
// The standard gRPC number, not an HTTP status; the HTTP counterpart is 401. A Failure keeps the
// two numbers apart, in code and status.
inline constexpr int GRPC_UNAUTHENTICATED = 16;

// Realtime error codes.
inline constexpr int RT_RUNTIME_EXCEPTION = 0;
inline constexpr int RT_UNRECOGNIZED_PAYLOAD = 1;
inline constexpr int RT_MISSING_PAYLOAD = 2;
// These numbers overlap the gRPC ones: 3 is bad input here but GRPC_INVALID_ARGUMENT in an HTTP
// error body, and 5 is a rejected join here but GRPC_NOT_FOUND there. Compare a code only with the
// set that belongs to its transport.
inline constexpr int RT_BAD_INPUT = 3;
inline constexpr int RT_MATCH_NOT_FOUND = 4;
inline constexpr int RT_MATCH_JOIN_REJECTED = 5;
inline constexpr int RT_RUNTIME_FUNCTION_NOT_FOUND = 6;
inline constexpr int RT_RUNTIME_FUNCTION_EXCEPTION = 7;

// HTTP statuses the client tells apart.
inline constexpr int HTTP_UNAUTHORIZED = 401;

}  // namespace kadi::nakama
