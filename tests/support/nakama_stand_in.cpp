/*
 * Imitates a Nakama game server in-process on one loopback port, with accounts, friends, matches
 * and rooms held in memory. _on_http_data parses what a TCP socket receives; plain requests go
 * through _route to a handler, while an upgrade request is handed with its socket to the websocket
 * server, whose frames then reach _on_ws_text. Tokens signed on the HTTP side admit a client to
 * the socket side, and session ids tie connections to their matches and rooms. Requests and
 * envelopes are recorded, and failure modes can replace normal answers. All work hangs on Qt
 * signals, so start() and a running event loop are needed.
 */
#include "support/nakama_stand_in.h"

#include <algorithm>
#include <charconv>

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

#include "net/nakama/nakama_protocol.h"

namespace kadi::test {

using namespace kadi::nakama;

namespace {

// Limits of what one HTTP request may carry; beyond them the connection is closed.
constexpr qsizetype MAX_HEADER_BYTES = 64 * 1024;
// Checked against the Content-Length header before the body is waited for, so an oversized request
// is cut off without its body being collected.
constexpr qsizetype MAX_BODY_BYTES = 8 * 1024 * 1024;
// The empty line that closes an HTTP header. Its 4 bytes count toward the length of the whole
// request, between the header text and the body.
constexpr std::string_view HEADER_END = "\r\n\r\n";

// These limits count bytes and not characters, since they are compared with std::string sizes. A
// name with accented letters in UTF-8 reaches its limit sooner than a plain one.
constexpr std::size_t DEVICE_ID_MIN = 10;
constexpr std::size_t DEVICE_ID_MAX = 128;
constexpr std::size_t EMAIL_MIN = 10;
constexpr std::size_t EMAIL_MAX = 255;
constexpr std::size_t PASSWORD_MIN = 8;
constexpr std::size_t USERNAME_MAX = 128;
constexpr std::size_t ROOM_NAME_MAX = 64;
// Serves two ways of making a name: a device account gets this many random letters, an email
// account the first this many characters of a UUID.
constexpr int RANDOM_USERNAME_LENGTH = 10;
// Both the largest limit a friend listing may ask for and the page size used when the request
// names none.
constexpr int FRIEND_LIMIT_MAX = 1000;

// Room channel ids: "<mode>.<subject>.<subcontext>.<label>", mode 2 = chat room.
constexpr std::string_view ROOM_CHANNEL_PREFIX = "2...";
// Relayed match ids are a UUID and an empty node name after the dot.
constexpr char MATCH_NODE_SEPARATOR = '.';
// Name-based match ids are UUIDv5 in the DNS namespace.
const QUuid DNS_NAMESPACE("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");

// The token header: HMAC-SHA256 signed JWT.
constexpr std::string_view JWT_ALGORITHM_KEY = "alg";
constexpr std::string_view JWT_ALGORITHM = "HS256";
constexpr std::string_view JWT_TYPE_KEY = "typ";
constexpr std::string_view JWT_TYPE = "JWT";

// Request headers read, by their lower-case names.
constexpr std::string_view HEADER_CONTENT_LENGTH = "content-length";
constexpr std::string_view HEADER_UPGRADE = "upgrade";
constexpr std::string_view UPGRADE_WEBSOCKET = "websocket";

// What a fresh account holds: an empty metadata object and wallet, English.
constexpr std::string_view EMPTY_OBJECT_TEXT = "{}";
constexpr std::string_view DEFAULT_LANG_TAG = "en";

// Text of a socket frame that is not JSON, and the value that stands where an object is due.
constexpr std::string_view MALFORMED_TEXT = "{\"token\": \"abc";
constexpr std::string_view WRONG_SHAPE_TEXT = "[\"wrong shape\"]";
constexpr std::string_view WRONG_SHAPE_VALUE = "wrong shape";

// Copies with an explicit length, so the view need not end in a zero byte and zeros inside it
// survive.
QByteArray bytes_of(std::string_view text) {
	return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which bytes from 0x80 up would become where char is signed.
std::string lower(std::string text) {
	std::transform(text.begin(), text.end(), text.begin(),
	               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return text;
}

// The unpadded URL alphabet that JWT parts use. _verify compares signatures as text, so signing
// and checking must both go through this one encoding.
std::string base64url(const QByteArray& bytes) {
	return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string uuid_text(const QUuid& uuid) {
	return uuid.toString(QUuid::WithoutBraces).toStdString();
}

std::string new_uuid() {
	return uuid_text(QUuid::createUuid());
}

// Qt::ISODate writes whole seconds, so two changes within the same second carry the same text.
std::string now_text() {
	return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// The same password gives the same hex text each time, so a login is checked by hashing what was
// sent and comparing strings.
std::string hash_password(std::string_view password) {
	return QCryptographicHash::hash(bytes_of(password), QCryptographicHash::Sha256).toHex().toStdString();
}

// Catches bytes 0x00 to 0x20 and 0x7f. Bytes from 0x80 up pass, so UTF-8 letters are not mistaken
// for control characters.
bool has_control_or_space(std::string_view text) {
	return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

bool has_control(std::string_view text) {
	return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; });
}

// The server's pattern ".+@.+\\..+": something, an "@", something, a dot, something. The earliest "@"
// after the first character leaves the most room for the dot.
bool looks_like_email(std::string_view email) {
	const std::size_t at = email.find('@', 1);
	if (at == std::string_view::npos || email.size() < at + 4) {
		return false;
	}
	const std::size_t dot = email.find('.', at + 2);
	return dot != std::string_view::npos && dot + 1 < email.size();
}

bool valid_email(std::string_view email) {
	return email.size() >= EMAIL_MIN && email.size() <= EMAIL_MAX && !has_control_or_space(email) &&
	       looks_like_email(email);
}

bool valid_username(std::string_view name) {
	return !name.empty() && name.size() <= USERNAME_MAX && !has_control(name);
}

// Takes the text only if all of it is a decimal number that fits 64 bits. "12" gives 12, while "",
// "12x", "+5" and overflowing digits give nullopt; a leading minus is accepted, so callers check
// the range themselves.
std::optional<std::int64_t> parse_int(std::string_view text) {
	std::int64_t out = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
	if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
		return std::nullopt;
	}
	return out;
}

// The id must be a UUID followed by the separator and nothing more. Text that isn't a UUID parses
// to the null UUID, so the one isNull test refuses both bad text and the all-zero id.
bool is_relayed_match_id(std::string_view id) {
	if (id.size() < 2 || id.back() != MATCH_NODE_SEPARATOR) {
		return false;
	}
	const QUuid uuid = QUuid::fromString(QString::fromUtf8(bytes_of(id.substr(0, id.size() - 1))));
	return !uuid.isNull();
}

// A code without an entry still gets a phrase, so a status picked by an RPC handler yields a
// complete status line.
std::string reason_phrase(int status) {
	switch (status) {
	case 200: return "OK";
	case 400: return "Bad Request";
	case 401: return "Unauthorized";
	case 403: return "Forbidden";
	case 404: return "Not Found";
	case 409: return "Conflict";
	case 413: return "Payload Too Large";
	case 500: return "Internal Server Error";
	case 501: return "Not Implemented";
	default: return "Status";
	}
}

}  // namespace

// One parsed request. The recorded part is copied into _requests for tests to read, while the
// headers serve the parser alone; raw_path keeps its percent escapes, which _rpc decodes for
// itself.
struct NakamaStandIn::HttpRequest {
	RecordedRequest recorded;
	std::map<std::string, std::string> headers;  // lower-case names
	std::string raw_path;
};

// What a handler returns: a status and a finished JSON text. _on_http_data adds the status line
// and headers, so handlers never touch the socket.
struct NakamaStandIn::HttpReply {
	int status = 200;
	std::string body;

	static HttpReply json(int status, const Json& value) { return HttpReply{status, compact(value)}; }
	static HttpReply ok(const Json& value) { return json(200, value); }
	// The gateway's error body.
	static HttpReply error(int status, int code, std::string_view message) {
		// The code in the body is the gRPC code and is independent of the HTTP status, so both
		// have to be chosen by the caller.
		Json body = Json::object();
		body[KEY_CODE] = code;
		body[KEY_MESSAGE] = message;
		return json(status, body);
	}
	// The error body of remote procedure calls, which also carries "error".
	static HttpReply rpc_error(int status, int code, std::string_view message) {
		Json body = Json::object();
		body[KEY_ERROR] = message;
		body[KEY_MESSAGE] = message;
		body[KEY_CODE] = code;
		return json(status, body);
	}
};

// Returns the first value of a repeated key. A missing key and an empty value both give an empty
// string; has_query tells the two apart.
std::string RecordedRequest::query_value(std::string_view key) const {
	for (const auto& [k, v] : query) {
		if (k == key) {
			return v;
		}
	}
	return {};
}

// Keeps each value of a repeated key in the order sent, which is how the friend calls name several
// ids or usernames in one request.
std::vector<std::string> RecordedRequest::query_values(std::string_view key) const {
	std::vector<std::string> out;
	for (const auto& [k, v] : query) {
		if (k == key) {
			out.push_back(v);
		}
	}
	return out;
}

bool RecordedRequest::has_query(std::string_view key) const {
	return std::any_of(query.begin(), query.end(), [key](const auto& item) { return item.first == key; });
}

RpcReply RpcReply::success(std::string payload) {
	RpcReply reply;
	reply.payload = std::move(payload);
	return reply;
}

// A status other than 200 makes _rpc answer with an error body built from the code and message, so
// a failure must not carry 200.
RpcReply RpcReply::failure(int status, int code, std::string message) {
	RpcReply reply;
	reply.status = status;
	reply.code = code;
	reply.message = std::move(message);
	return reply;
}

NakamaStandIn::NakamaStandIn(std::string server_key, QObject* parent)
	: QObject(parent),
	  _server_key(std::move(server_key)),
	  _http(new QTcpServer(this)),
	  _ws_server(new QWebSocketServer(QStringLiteral("kadi-stand-in"), QWebSocketServer::NonSecureMode, this)) {
	const auto secret = [] {
		return QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString() +
		       QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString();
	};
	// Session and refresh tokens are signed with different secrets, which is what keeps one kind
	// from being accepted in place of the other: their claims have the same form.
	_token_secret = secret();
	_refresh_secret = secret();
	connect(_http, &QTcpServer::newConnection, this, &NakamaStandIn::_on_http_connection);
	connect(_ws_server, &QWebSocketServer::newConnection, this, &NakamaStandIn::_on_ws_connection);
}

// Each socket is disconnected from this object before it is aborted. Otherwise the disconnected
// signal could run _on_ws_disconnected, which erases from _connections while this loop walks it
// and sends leave events in the middle of destruction.
NakamaStandIn::~NakamaStandIn() {
	_http->close();
	for (auto& [ws, connection] : _connections) {
		QObject::disconnect(ws, nullptr, this, nullptr);
		ws->abort();
	}
	_connections.clear();
	for (const auto& socket : _http_sockets) {
		if (socket) {
			QObject::disconnect(socket, nullptr, this, nullptr);
			socket->abort();
		}
	}
	_ws_server->close();
}

// Listens on the loopback address only. Port 0 lets the system pick a free port, which is read
// back into _port; false means that the listener could not be opened.
bool NakamaStandIn::start() {
	if (!_http->listen(QHostAddress::LocalHost, 0)) {
		return false;
	}
	_port = _http->serverPort();
	return true;
}

// Sets how later HTTP requests fail; an empty prefix means all paths. REFUSE works on the listener
// itself, so new connections are turned away whatever the prefix says.
void NakamaStandIn::set_failure(StandInFailure mode, std::string path_prefix) {
	// Only a change into or out of REFUSE touches the listener. Setting REFUSE twice closes it
	// once, and switching between the other modes leaves open connections alone.
	const bool was_refusing = _failure == StandInFailure::REFUSE;
	_failure = mode;
	_failure_prefix = std::move(path_prefix);
	if (mode == StandInFailure::REFUSE && !was_refusing) {
		_http->close();
		// Connections kept alive from earlier calls would still be served; cut them too.
		for (const auto& socket : _http_sockets) {
			if (socket) {
				socket->abort();
			}
		}
		_http_sockets.clear();
	} else if (mode != StandInFailure::REFUSE && was_refusing && _port != 0) {
		// Listens on the port used before, so addresses that clients already hold work again. A
		// zero _port means start() has not succeeded, and then nothing is opened.
		_http->listen(QHostAddress::LocalHost, static_cast<quint16>(_port));
	}
}

// Separate from the HTTP failure: this mode acts on envelopes of sockets that are already open,
// and _on_ws_text reads it for each message.
void NakamaStandIn::set_socket_failure(StandInFailure mode) {
	_socket_failure = mode;
}

// Collects the sockets first, because an abort can lead to _on_ws_disconnected, which erases from
// _connections. The guarded pointers turn null if a socket is deleted while the others are being
// dropped.
void NakamaStandIn::drop_sockets() {
	std::vector<QPointer<QWebSocket>> sockets;
	for (const auto& [ws, connection] : _connections) {
		sockets.emplace_back(ws);
	}
	for (const auto& ws : sockets) {
		if (ws) {
			ws->abort();
		}
	}
}

// Drops each socket of the user, who may have several open, and uses the same two passes as
// drop_sockets for the same reason.
void NakamaStandIn::drop_sockets_of(std::string_view user_id) {
	std::vector<QPointer<QWebSocket>> sockets;
	for (const auto& [ws, connection] : _connections) {
		if (connection.user_id == user_id) {
			sockets.emplace_back(ws);
		}
	}
	for (const auto& ws : sockets) {
		if (ws) {
			ws->abort();
		}
	}
}

void NakamaStandIn::drop_session(std::string_view session_id) {
	for (const auto& [ws, connection] : _connections) {
		if (connection.session_id == session_id) {
			if (QPointer<QWebSocket> socket = ws) {
				socket->abort();
			}
			// Leaves at once: the abort may have erased the entry that the loop stands on, so
			// stepping to the next one would not be valid. Session ids are unique, so there is
			// nothing more to find.
			return;
		}
	}
}

// Applies to tokens made from now on. The expiry is written into each token, so those already
// handed out keep theirs; a lifetime of 0 yields tokens that _verify rejects from the start.
void NakamaStandIn::set_token_lifetimes(std::int64_t token_seconds, std::int64_t refresh_seconds) {
	_token_seconds = token_seconds;
	_refresh_seconds = refresh_seconds;
}

void NakamaStandIn::set_rpc(std::string id, RpcHandler handler) {
	// The server keeps function ids in lower case.
	_rpcs[lower(std::move(id))] = std::move(handler);
}

std::string NakamaStandIn::_new_user(std::string username) {
	User user;
	user.id = new_uuid();
	user.username = std::move(username);
	user.create_time = now_text();
	user.update_time = user.create_time;
	// The id is copied out before the user is moved into the map, as the moved-from object can no
	// longer supply it.
	const std::string id = user.id;
	_users.emplace(id, std::move(user));
	return id;
}

// Seeds an account directly, without the format and duplicate checks that the HTTP calls make, so
// the caller has to pass a username, device and email that are not in use. Empty arguments leave
// that way of signing in unset.
std::string NakamaStandIn::add_user(std::string username, std::string device_id, std::string email,
                                    std::string password) {
	const std::string id = _new_user(std::move(username));
	User& user = _users.at(id);
	if (!device_id.empty()) {
		user.devices.push_back(std::move(device_id));
	}
	// Stored in lower case because _authenticate_email lowers the address it receives before
	// comparing; mixed case kept here would never match.
	user.email = lower(std::move(email));
	if (!password.empty()) {
		user.password_hash = hash_password(password);
	}
	return id;
}

// Searches by exact, case-sensitive name and returns an empty string when nobody has it.
std::string NakamaStandIn::user_id(std::string_view username) const {
	for (const auto& [id, user] : _users) {
		if (user.username == username) {
			return id;
		}
	}
	return {};
}

std::string NakamaStandIn::username_of(std::string_view user_id) const {
	const User* user = _find_user(user_id);
	return user ? user->username : std::string();
}

std::string NakamaStandIn::email_of(std::string_view user_id) const {
	const User* user = _find_user(user_id);
	return user ? user->email : std::string();
}

std::string NakamaStandIn::display_name_of(std::string_view user_id) const {
	const User* user = _find_user(user_id);
	return user ? user->display_name : std::string();
}

// Changing the secret makes the signature of each earlier session token wrong at once. Refresh
// tokens have their own secret and still work, so a client can refresh its way back; sockets
// already open are not closed.
void NakamaStandIn::forget_session_tokens() {
	_token_secret += "~";
}

std::vector<std::string> NakamaStandIn::devices_of(std::string_view user_id) const {
	const User* user = _find_user(user_id);
	return user ? user->devices : std::vector<std::string>();
}

// Gives the relation as user_id sees it, which can differ from the other side while an invite is
// open. An unknown user or no relation gives -1, as 0 is a real state.
int NakamaStandIn::friend_state(std::string_view user_id, std::string_view other_id) const {
	const User* user = _find_user(user_id);
	if (user == nullptr) {
		return -1;
	}
	for (const auto& [other, state] : user->friends) {
		if (other == other_id) {
			return state;
		}
	}
	return -1;
}

// The path is compared without its query and must match in full. Requests that were answered with
// a failure or not at all are counted too, as are websocket upgrades.
int NakamaStandIn::request_count(std::string_view method, std::string_view path) const {
	return static_cast<int>(std::count_if(_requests.begin(), _requests.end(), [&](const RecordedRequest& r) {
		return r.method == method && r.path == path;
	}));
}

// The entries are session ids and not user ids, so a user with two sockets in the match appears
// twice. An unknown match gives an empty list.
std::vector<std::string> NakamaStandIn::match_members(std::string_view match_id) const {
	const auto it = _matches.find(std::string(match_id));
	return it == _matches.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> NakamaStandIn::room_members(std::string_view channel_id) const {
	const auto it = _rooms.find(std::string(channel_id));
	return it == _rooms.end() ? std::vector<std::string>() : it->second.members;
}

NakamaStandIn::User* NakamaStandIn::_find_user(std::string_view user_id) {
	const auto it = _users.find(std::string(user_id));
	return it == _users.end() ? nullptr : &it->second;
}

const NakamaStandIn::User* NakamaStandIn::_find_user(std::string_view user_id) const {
	const auto it = _users.find(std::string(user_id));
	return it == _users.end() ? nullptr : &it->second;
}

NakamaStandIn::User* NakamaStandIn::_find_username(std::string_view username) {
	for (auto& [id, user] : _users) {
		if (user.username == username) {
			return &user;
		}
	}
	return nullptr;
}

// A user is online through at least one socket that asked to appear so. A connected socket that
// did not ask for it does not count.
bool NakamaStandIn::_is_online(const std::string& user_id) const {
	return std::any_of(_connections.begin(), _connections.end(), [&](const auto& item) {
		return item.second.user_id == user_id && item.second.appear_online;
	});
}

Json NakamaStandIn::_user_json(const User& user) const {
	// Zero values are left out, as the server's JSON output does.
	Json out = Json::object();
	out[KEY_ID] = user.id;
	out[KEY_USERNAME] = user.username;
	if (!user.display_name.empty()) {
		out[KEY_DISPLAY_NAME] = user.display_name;
	}
	out[KEY_LANG_TAG] = DEFAULT_LANG_TAG;
	// Metadata is sent as a string holding JSON text, not as a nested object.
	out[KEY_METADATA] = EMPTY_OBJECT_TEXT;
	if (_is_online(user.id)) {
		out[KEY_ONLINE] = true;
	}
	out[KEY_CREATE_TIME] = user.create_time;
	out[KEY_UPDATE_TIME] = user.update_time;
	return out;
}

// ---- tokens ----

std::string NakamaStandIn::_make_token(const User& user, std::int64_t lifetime, const std::string& secret) const {
	// Builds a JWT as header, claims and signature, each in base64url and joined by dots. The
	// signature covers the first two parts exactly as encoded, dot included.
	Json header = Json::object();
	header[JWT_ALGORITHM_KEY] = JWT_ALGORITHM;
	header[JWT_TYPE_KEY] = JWT_TYPE;
	const std::int64_t now = QDateTime::currentSecsSinceEpoch();
	Json claims = Json::object();
	// A fresh id makes two tokens differ even when issued to one user within the same second, and
	// it is the handle by which _logout revokes a single token.
	claims[CLAIM_TOKEN_ID] = new_uuid();
	claims[CLAIM_USER_ID] = user.id;
	claims[CLAIM_USERNAME] = user.username;
	claims[CLAIM_EXPIRES] = now + lifetime;
	claims[CLAIM_ISSUED] = now;
	const std::string signed_part = base64url(bytes_of(compact(header))) + "." + base64url(bytes_of(compact(claims)));
	const QByteArray signature =
		QMessageAuthenticationCode::hash(bytes_of(signed_part), bytes_of(secret), QCryptographicHash::Sha256);
	return signed_part + "." + base64url(signature);
}

// Returns the claims only if each check passes: signature, form, expiry, revocation and a known
// user. Callers rely on the last one and use the result of _find_user without testing it for null.
std::optional<Json> NakamaStandIn::_verify(std::string_view token, const std::string& secret) const {
	const std::size_t last_dot = token.rfind('.');
	if (last_dot == std::string_view::npos) {
		return std::nullopt;
	}
	// For "h.c.s" the last dot splits off the signature "s" and leaves "h.c" as the signed text;
	// the first dot in that then leads to the claims "c".
	const std::string_view signed_part = token.substr(0, last_dot);
	const QByteArray expected =
		QMessageAuthenticationCode::hash(bytes_of(signed_part), bytes_of(secret), QCryptographicHash::Sha256);
	// The signature is compared before anything inside the token is decoded, so the claims are
	// parsed only from text that this instance signed.
	if (base64url(expected) != token.substr(last_dot + 1)) {
		return std::nullopt;
	}
	const std::size_t first_dot = signed_part.find('.');
	if (first_dot == std::string_view::npos) {
		return std::nullopt;
	}
	const auto decoded = QByteArray::fromBase64Encoding(bytes_of(signed_part.substr(first_dot + 1)),
	                                                    QByteArray::Base64UrlEncoding);
	if (!decoded) {
		return std::nullopt;
	}
	auto claims = parse_json(decoded.decoded.toStdString());
	if (!claims || !claims->is_object()) {
		return std::nullopt;
	}
	const std::int64_t expires = json_int(member(*claims, CLAIM_EXPIRES), 0);
	// The second of expiry already counts as expired.
	if (expires <= QDateTime::currentSecsSinceEpoch()) {
		return std::nullopt;
	}
	if (_revoked.count(json_string(member(*claims, CLAIM_TOKEN_ID))) != 0) {
		return std::nullopt;
	}
	if (_find_user(json_string(member(*claims, CLAIM_USER_ID))) == nullptr) {
		return std::nullopt;
	}
	return claims;
}

// Gives the user id behind the session token, or an empty string when the header lacks the bearer
// prefix or the token fails; _route turns the empty string into a 401.
std::string NakamaStandIn::_bearer_user(const HttpRequest& request) const {
	const std::string& auth = request.recorded.authorization;
	if (auth.rfind(AUTH_BEARER_PREFIX, 0) != 0) {
		return {};
	}
	const auto claims = _verify(std::string_view(auth).substr(AUTH_BEARER_PREFIX.size()), _token_secret);
	return claims ? json_string(member(*claims, CLAIM_USER_ID)) : std::string();
}

// Returns the refusal to send, or nullopt when the key is right, so callers write "if (auto
// refused = ...)" and go on otherwise.
std::optional<NakamaStandIn::HttpReply> NakamaStandIn::_check_server_key(const HttpRequest& request) const {
	const std::string& auth = request.recorded.authorization;
	if (auth.rfind(AUTH_BASIC_PREFIX, 0) != 0) {
		return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Server key required");
	}
	const auto decoded = QByteArray::fromBase64Encoding(bytes_of(std::string_view(auth).substr(AUTH_BASIC_PREFIX.size())));
	if (!decoded) {
		return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Server key invalid");
	}
	const std::string pair = decoded.decoded.toStdString();
	const std::size_t colon = pair.find(':');
	// Basic credentials have the form "user:password". The server key stands in the user part, and
	// whatever follows the first colon is ignored.
	if (colon == std::string::npos || pair.substr(0, colon) != _server_key) {
		return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Server key invalid");
	}
	return std::nullopt;
}

// ---- HTTP ----

void NakamaStandIn::_on_http_connection() {
	while (QTcpSocket* socket = _http->nextPendingConnection()) {
		// Sockets delete themselves after disconnecting, which turns their guarded pointers null;
		// clearing those out here keeps the list from growing with each connection.
		_http_sockets.erase(std::remove_if(_http_sockets.begin(), _http_sockets.end(),
		                                   [](const QPointer<QTcpSocket>& s) { return s.isNull(); }),
		                    _http_sockets.end());
		_http_sockets.emplace_back(socket);
		connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _on_http_data(socket); });
		// The receiver here is the socket itself and not this object, so disconnecting the socket
		// from this object stops the reading but keeps its cleanup.
		connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
	}
}

// Tests the path by prefix: an empty prefix covers all requests, and a full path also covers
// longer ones that begin with it.
bool NakamaStandIn::_failure_applies(std::string_view path) const {
	if (_failure == StandInFailure::NONE) {
		return false;
	}
	return _failure_prefix.empty() || path.rfind(_failure_prefix, 0) == 0;
}

// Runs whenever bytes arrive and answers as many complete requests as are buffered. An incomplete
// one is left in the socket, and the next readyRead parses it again from its first byte.
void NakamaStandIn::_on_http_data(QTcpSocket* socket) {
	// Reads by peeking, so that a socket upgrade can hand the untouched bytes to the websocket server.
	while (socket->bytesAvailable() > 0) {
		const QByteArray peeked = socket->peek(socket->bytesAvailable());
		const qsizetype header_end = peeked.indexOf(bytes_of(HEADER_END));
		if (header_end < 0) {
			// Without this limit a client that never ends its header would be buffered on and on.
			// While under it, the header is simply not complete yet.
			if (peeked.size() > MAX_HEADER_BYTES) {
				socket->abort();
			}
			return;
		}
		HttpRequest request;
		const QList<QByteArray> lines = peeked.left(header_end).split('\n');
		const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
		// A request line is method, target and version. Anything else can't be read as HTTP, and
		// the connection is cut without an answer.
		if (first.size() != 3) {
			socket->abort();
			return;
		}
		request.recorded.method = first[0].toStdString();
		const QByteArray target = first[1];
		const qsizetype question = target.indexOf('?');
		request.raw_path = (question < 0 ? target : target.left(question)).toStdString();
		request.recorded.path = request.raw_path;
		if (question >= 0) {
			for (const QByteArray& item : target.mid(question + 1).split('&')) {
				if (item.isEmpty()) {
					continue;
				}
				const qsizetype equals = item.indexOf('=');
				QByteArray key = equals < 0 ? item : item.left(equals);
				QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
				// Query text decodes "+" as a space, as the server's URL parser does.
				key.replace('+', ' ');
				value.replace('+', ' ');
				request.recorded.query.emplace_back(QByteArray::fromPercentEncoding(key).toStdString(),
				                                    QByteArray::fromPercentEncoding(value).toStdString());
			}
		}
		for (qsizetype i = 1; i < lines.size(); ++i) {
			// The header was split at the line feed alone, so trimming also removes the carriage
			// return left at the end of the line.
			const QByteArray line = lines[i].trimmed();
			const qsizetype colon = line.indexOf(':');
			// Skips lines without a colon or with nothing before it, rather than refusing the
			// request.
			if (colon <= 0) {
				continue;
			}
			request.headers[lower(line.left(colon).trimmed().toStdString())] = line.mid(colon + 1).trimmed().toStdString();
		}
		// Indexing adds an empty entry when the header is missing. The authorization is then an
		// empty string, which fails the prefix tests of both kinds of check.
		request.recorded.authorization = request.headers[lower(std::string(HEADER_AUTHORIZATION))];

		// A request without the header has no body. One whose length is not a number, is negative
		// or is over the limit is cut off, because the start of the next request could not be
		// found.
		qsizetype length = 0;
		if (const auto it = request.headers.find(std::string(HEADER_CONTENT_LENGTH)); it != request.headers.end()) {
			const auto parsed = parse_int(it->second);
			if (!parsed || *parsed < 0 || *parsed > MAX_BODY_BYTES) {
				socket->abort();
				return;
			}
			length = static_cast<qsizetype>(*parsed);
		}
		// With 100 bytes of header and a body of 20, the request takes 100 + 4 + 20 = 124 bytes.
		// Until that many are there, nothing is taken from the socket.
		const qsizetype total = header_end + static_cast<qsizetype>(HEADER_END.size()) + length;
		if (peeked.size() < total) {
			return;
		}
		// Must come before the read below: the websocket server parses the handshake itself and
		// needs it still in the socket.
		if (lower(request.headers[std::string(HEADER_UPGRADE)]) == UPGRADE_WEBSOCKET) {
			_upgrade(socket, request);
			return;
		}
		// Removes exactly this request, so bytes of a following one on the same connection stay
		// for the next turn of the loop. The body is then cut from the peeked copy.
		socket->read(total);
		request.recorded.body = peeked.mid(header_end + static_cast<qsizetype>(HEADER_END.size()), length).toStdString();
		// Recorded and announced before any failure is applied, so a test can also see requests
		// that get no proper answer.
		_requests.push_back(request.recorded);
		emit request_received();

		HttpReply reply;
		if (_failure_applies(request.raw_path)) {
			switch (_failure) {
			case StandInFailure::NO_ANSWER:
				// Read and held: no answer ever comes on this connection.
				QObject::disconnect(socket, nullptr, this, nullptr);
				return;
			case StandInFailure::DROP_CONNECTION:
			case StandInFailure::REFUSE:
				socket->abort();
				return;
			case StandInFailure::UNAUTHORIZED:
				reply = HttpReply::error(401, GRPC_UNAUTHENTICATED, "Auth token invalid");
				break;
			case StandInFailure::MALFORMED_JSON:
				reply = HttpReply{200, std::string(MALFORMED_TEXT)};
				break;
			case StandInFailure::EMPTY_BODY:
				reply = HttpReply{200, std::string()};
				break;
			case StandInFailure::WRONG_SHAPE:
				reply = HttpReply{200, std::string(WRONG_SHAPE_TEXT)};
				break;
			case StandInFailure::NONE:
				break;
			}
		} else {
			reply = _route(request);
		}
		const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) +
		                         "\r\nContent-Type: application/json\r\nContent-Length: " +
		                         std::to_string(reply.body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
		socket->write(bytes_of(head));
		socket->write(bytes_of(reply.body));
	}
}

// Decides on a websocket handshake that is still unread in the socket. Failures come first, then
// the path, the format and the token; only a request that passes them all is handed over.
void NakamaStandIn::_upgrade(QTcpSocket* socket, const HttpRequest& request) {
	const auto refuse = [socket](int status, std::string_view text) {
		// The request was only peeked at, so its bytes are taken out here. disconnectFromHost then
		// lets Qt send the written answer before the connection closes.
		socket->readAll();
		const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
		                         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
		                         "\r\nConnection: close\r\n\r\n";
		socket->write(bytes_of(head));
		socket->write(bytes_of(text));
		socket->disconnectFromHost();
	};
	_requests.push_back(request.recorded);
	emit request_received();
	if (_failure_applies(request.raw_path)) {
		switch (_failure) {
		case StandInFailure::NO_ANSWER:
			QObject::disconnect(socket, nullptr, this, nullptr);
			return;
		case StandInFailure::DROP_CONNECTION:
		case StandInFailure::REFUSE:
			socket->abort();
			return;
		case StandInFailure::UNAUTHORIZED:
			refuse(401, "Missing or invalid token");
			return;
		// The modes that spoil a response body have no meaning for a handshake, so the upgrade
		// goes on as normal.
		default:
			break;
		}
	}
	if (request.raw_path != PATH_SOCKET) {
		refuse(404, "Not Found");
		return;
	}
	const std::string format = request.recorded.query_value(QUERY_FORMAT);
	// The format may be left out, but if the key is present its value must be the JSON one; an
	// empty value is refused too.
	if (request.recorded.has_query(QUERY_FORMAT) && format != FORMAT_JSON) {
		refuse(400, "Invalid format parameter");
		return;
	}
	if (!_verify(request.recorded.query_value(QUERY_TOKEN), _token_secret)) {
		refuse(401, "Missing or invalid token");
		return;
	}
	// The websocket server reads the handshake, still unread in the socket, from here on.
	QObject::disconnect(socket, nullptr, this, nullptr);
	// The websocket server takes charge of the socket from here, so the cleanup connected in
	// _on_http_connection must go, or the socket could be deleted under its new user.
	QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
	_ws_server->handleConnection(socket);
}

// Sends a request to its handler in three stages: calls that carry the server key, then a test for
// known paths, then calls that need a session token.
NakamaStandIn::HttpReply NakamaStandIn::_route(const HttpRequest& request) {
	const std::string& method = request.recorded.method;
	const std::string& path = request.raw_path;
	if (method == METHOD_POST && path == PATH_AUTHENTICATE_DEVICE) {
		return _authenticate_device(request);
	}
	if (method == METHOD_POST && path == PATH_AUTHENTICATE_EMAIL) {
		return _authenticate_email(request);
	}
	if (method == METHOD_POST && path == PATH_SESSION_REFRESH) {
		return _refresh(request);
	}
	// An unknown path is a 404 whether or not the caller is signed in, so this comes before the
	// token check. A new signed-in call has to be added both here and in the list below.
	const bool known = path == PATH_SESSION_LOGOUT || path == PATH_LINK_EMAIL || path == PATH_LINK_DEVICE ||
	                   path == PATH_ACCOUNT || path == PATH_FRIEND || path.rfind(PATH_RPC_PREFIX, 0) == 0;
	if (!known) {
		return HttpReply::error(404, GRPC_NOT_FOUND, "Not Found");
	}
	// From here on the id belongs to an existing account, which is why the handlers dereference
	// _find_user(user_id) without a null test.
	const std::string user = _bearer_user(request);
	if (user.empty()) {
		return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Auth token invalid");
	}
	if (method == METHOD_POST && path == PATH_SESSION_LOGOUT) {
		return _logout(request, user);
	}
	if (method == METHOD_POST && path == PATH_LINK_EMAIL) {
		return _link_email(request, user);
	}
	if (method == METHOD_POST && path == PATH_LINK_DEVICE) {
		return _link_device(request, user);
	}
	if (method == METHOD_GET && path == PATH_ACCOUNT) {
		return _get_account(user);
	}
	if (method == METHOD_PUT && path == PATH_ACCOUNT) {
		return _update_account(request, user);
	}
	if (method == METHOD_GET && path == PATH_FRIEND) {
		return _list_friends(request, user);
	}
	if (method == METHOD_POST && path == PATH_FRIEND) {
		return _add_friends(request, user);
	}
	if (method == METHOD_DELETE && path == PATH_FRIEND) {
		return _delete_friends(request, user);
	}
	if (method == METHOD_POST && path.rfind(PATH_RPC_PREFIX, 0) == 0) {
		return _rpc(request, user);
	}
	// Reached when the path is known but not with this method, for example a DELETE of the account
	// path; it gets a 404 and not a 405.
	return HttpReply::error(404, GRPC_NOT_FOUND, "Not Found");
}

// Makes a new session token each time. The refresh token is new only when none is passed in, and
// the created mark is left out unless the account was just made.
NakamaStandIn::HttpReply NakamaStandIn::_session_reply(const User& user, bool created, std::string refresh_token) {
	Json body = Json::object();
	if (created) {
		body[KEY_CREATED] = true;
	}
	body[KEY_TOKEN] = _make_token(user, _token_seconds, _token_secret);
	body[KEY_REFRESH_TOKEN] =
		refresh_token.empty() ? _make_token(user, _refresh_seconds, _refresh_secret) : std::move(refresh_token);
	return HttpReply::ok(body);
}

NakamaStandIn::HttpReply NakamaStandIn::_authenticate_device(const HttpRequest& request) {
	if (auto refused = _check_server_key(request)) {
		return *refused;
	}
	const auto body = parse_json(request.recorded.body);
	if (!body || !body->is_object()) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid request body.");
	}
	const std::string device = json_string(member(*body, KEY_ID));
	if (device.size() < DEVICE_ID_MIN || device.size() > DEVICE_ID_MAX || has_control_or_space(device)) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Device ID invalid, must be 10-128 bytes.");
	}
	// A known device signs in to its account, and the username and create values of the query are
	// then ignored.
	for (auto& [id, user] : _users) {
		if (std::find(user.devices.begin(), user.devices.end(), device) != user.devices.end()) {
			return _session_reply(user, false);
		}
	}
	// "create" is on unless it says false.
	if (request.recorded.query_value(QUERY_CREATE) == VALUE_FALSE) {
		return HttpReply::error(404, GRPC_NOT_FOUND, "User account not found.");
	}
	std::string username = request.recorded.query_value(QUERY_USERNAME);
	if (!username.empty()) {
		if (!valid_username(username)) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Username invalid, no spaces or control characters allowed.");
		}
		if (_find_username(username) != nullptr) {
			return HttpReply::error(409, GRPC_ALREADY_EXISTS, "Username is already in use.");
		}
	} else {
		// Draws letters a to z and tries again while the name is taken, so the account never
		// shares a username with another.
		do {
			username.clear();
			for (int i = 0; i < RANDOM_USERNAME_LENGTH; ++i) {
				username += static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
			}
		} while (_find_username(username) != nullptr);
	}
	User& user = _users.at(_new_user(username));
	user.devices.push_back(device);
	return _session_reply(user, true);
}

// One call both signs in and registers. A known address must bring the right password; an unknown
// one makes an account unless the query turns creation off.
NakamaStandIn::HttpReply NakamaStandIn::_authenticate_email(const HttpRequest& request) {
	if (auto refused = _check_server_key(request)) {
		return *refused;
	}
	const auto body = parse_json(request.recorded.body);
	if (!body || !body->is_object()) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid request body.");
	}
	// Lowered here as in add_user and _link_email, so addresses that differ only in case mean one
	// account.
	const std::string email = lower(json_string(member(*body, KEY_EMAIL)));
	const std::string password = json_string(member(*body, KEY_PASSWORD));
	if (!valid_email(email)) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid email address format.");
	}
	if (password.size() < PASSWORD_MIN) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Password must be at least 8 characters long.");
	}
	for (auto& [id, user] : _users) {
		if (user.email == email) {
			if (user.password_hash != hash_password(password)) {
				return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Invalid credentials.");
			}
			return _session_reply(user, false);
		}
	}
	if (request.recorded.query_value(QUERY_CREATE) == VALUE_FALSE) {
		return HttpReply::error(404, GRPC_NOT_FOUND, "User account not found.");
	}
	std::string username = request.recorded.query_value(QUERY_USERNAME);
	if (username.empty()) {
		// The first 10 characters of a UUID are eight hex digits, a hyphen and one more digit.
		// Such a name passes through the same checks below as a chosen one.
		username = new_uuid().substr(0, RANDOM_USERNAME_LENGTH);
	}
	if (!valid_username(username)) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Username invalid, no spaces or control characters allowed.");
	}
	if (_find_username(username) != nullptr) {
		return HttpReply::error(409, GRPC_ALREADY_EXISTS, "Username is already in use.");
	}
	User& user = _users.at(_new_user(username));
	user.email = email;
	user.password_hash = hash_password(password);
	return _session_reply(user, true);
}

NakamaStandIn::HttpReply NakamaStandIn::_refresh(const HttpRequest& request) {
	if (auto refused = _check_server_key(request)) {
		return *refused;
	}
	const auto body = parse_json(request.recorded.body);
	const std::string token = body ? json_string(member(*body, KEY_TOKEN)) : std::string();
	if (token.empty()) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Refresh token is required.");
	}
	// Checked against the refresh secret, so a session token sent here by mistake is refused.
	const auto claims = _verify(token, _refresh_secret);
	if (!claims) {
		return HttpReply::error(401, GRPC_UNAUTHENTICATED, "Refresh token invalid or expired.");
	}
	// The same refresh token comes back: refreshing does not lengthen its life.
	return _session_reply(*_find_user(json_string(member(*claims, CLAIM_USER_ID))), false, token);
}

// Revokes the session and refresh tokens named in the body. Tokens that are invalid, already
// revoked or of another user are passed over, and the answer is OK in each case; the token in the
// request header ends only if it is named too.
NakamaStandIn::HttpReply NakamaStandIn::_logout(const HttpRequest& request, const std::string& user_id) {
	const auto body = parse_json(request.recorded.body);
	if (body && body->is_object()) {
		for (const auto& [key, secret] : {std::pair{KEY_TOKEN, &_token_secret}, std::pair{KEY_REFRESH_TOKEN, &_refresh_secret}}) {
			const auto claims = _verify(json_string(member(*body, key)), *secret);
			if (claims && json_string(member(*claims, CLAIM_USER_ID)) == user_id) {
				_revoked.insert(json_string(member(*claims, CLAIM_TOKEN_ID)));
			}
		}
	}
	return HttpReply::ok(Json::object());
}

NakamaStandIn::HttpReply NakamaStandIn::_link_email(const HttpRequest& request, const std::string& user_id) {
	const auto body = parse_json(request.recorded.body);
	const std::string email = lower(body ? json_string(member(*body, KEY_EMAIL)) : std::string());
	const std::string password = body ? json_string(member(*body, KEY_PASSWORD)) : std::string();
	if (!valid_email(email)) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid email address format.");
	}
	if (password.size() < PASSWORD_MIN) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Password must be at least 8 characters long.");
	}
	for (const auto& [id, user] : _users) {
		// The caller's own account is left out of the search, so linking the same address again is
		// allowed and serves to set a new password.
		if (id != user_id && user.email == email) {
			return HttpReply::error(409, GRPC_ALREADY_EXISTS, "Email is already in use.");
		}
	}
	User& user = *_find_user(user_id);
	user.email = email;
	user.password_hash = hash_password(password);
	user.update_time = now_text();
	return HttpReply::ok(Json::object());
}

NakamaStandIn::HttpReply NakamaStandIn::_link_device(const HttpRequest& request, const std::string& user_id) {
	const auto body = parse_json(request.recorded.body);
	const std::string device = body ? json_string(member(*body, KEY_ID)) : std::string();
	if (device.size() < DEVICE_ID_MIN || device.size() > DEVICE_ID_MAX || has_control_or_space(device)) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Device ID invalid, must be 10-128 bytes.");
	}
	for (const auto& [id, user] : _users) {
		// A device may belong to one account only, since _authenticate_device signs in to the
		// first account that lists it.
		if (id != user_id && std::find(user.devices.begin(), user.devices.end(), device) != user.devices.end()) {
			return HttpReply::error(409, GRPC_ALREADY_EXISTS, "Device ID already in use.");
		}
	}
	User& user = *_find_user(user_id);
	// Linking a device that the account already has succeeds and adds no second entry.
	if (std::find(user.devices.begin(), user.devices.end(), device) == user.devices.end()) {
		user.devices.push_back(device);
	}
	return HttpReply::ok(Json::object());
}

NakamaStandIn::HttpReply NakamaStandIn::_get_account(const std::string& user_id) {
	const User& user = *_find_user(user_id);
	Json body = Json::object();
	body[KEY_USER] = _user_json(user);
	body[KEY_WALLET] = EMPTY_OBJECT_TEXT;
	// An account without an email or devices has no such key in the answer, instead of an empty
	// value.
	if (!user.email.empty()) {
		body[KEY_EMAIL] = user.email;
	}
	if (!user.devices.empty()) {
		Json devices = Json::array();
		for (const auto& device : user.devices) {
			Json entry = Json::object();
			entry[KEY_ID] = device;
			devices.push_back(std::move(entry));
		}
		body[KEY_DEVICES] = std::move(devices);
	}
	return HttpReply::ok(body);
}

// Changes the fields that are present and leaves the others. The username is checked before
// anything is written, so a refused one leaves the display name unchanged as well.
NakamaStandIn::HttpReply NakamaStandIn::_update_account(const HttpRequest& request, const std::string& user_id) {
	const auto body = parse_json(request.recorded.body);
	if (!body || !body->is_object()) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid request body.");
	}
	User& user = *_find_user(user_id);
	const Json& username = member(*body, KEY_USERNAME);
	if (!username.is_null()) {
		const std::string name = json_string(username);
		if (!username.is_string() || !valid_username(name)) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Username invalid, no spaces or control characters allowed.");
		}
		const User* holder = _find_username(name);
		// Sending one's own current name is no conflict, so a client may repeat it along with
		// another change.
		if (holder != nullptr && holder->id != user_id) {
			// Here the server answers 400, unlike authentication's 409.
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Username is already in use.");
		}
		user.username = name;
	}
	const Json& display_name = member(*body, KEY_DISPLAY_NAME);
	// An empty string clears the display name, while a missing key or a value that isn't a string
	// leaves it as it was.
	if (display_name.is_string()) {
		user.display_name = display_name.get<std::string>();
	}
	user.update_time = now_text();
	return HttpReply::ok(Json::object());
}

// Pages through the friend list, optionally narrowed to one state. With 5 matching rows and a
// limit of 2 the pages hold rows 0-1, 2-3 and 4, with cursors "2" and "4" on the first two and
// none on the last.
NakamaStandIn::HttpReply NakamaStandIn::_list_friends(const HttpRequest& request, const std::string& user_id) {
	const RecordedRequest& r = request.recorded;
	std::int64_t limit = FRIEND_LIMIT_MAX;
	if (r.has_query(QUERY_LIMIT)) {
		const auto parsed = parse_int(r.query_value(QUERY_LIMIT));
		if (!parsed || *parsed < 1 || *parsed > FRIEND_LIMIT_MAX) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid limit - limit must be between 1 and 1000.");
		}
		limit = *parsed;
	}
	std::optional<std::int64_t> state;
	if (r.has_query(QUERY_STATE)) {
		state = parse_int(r.query_value(QUERY_STATE));
		if (!state || *state < FRIEND_STATE_MUTUAL || *state > FRIEND_STATE_BLOCKED) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Invalid state - state must be between 0 and 3.");
		}
	}
	// The cursor is a plain row number within the filtered list, so it fits only requests with the
	// same state filter. Without one the listing starts at row 0.
	std::int64_t offset = 0;
	if (const std::string cursor = r.query_value(QUERY_CURSOR); !cursor.empty()) {
		const auto parsed = parse_int(cursor);
		if (!parsed || *parsed < 0) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Malformed cursor was used.");
		}
		offset = *parsed;
	}
	// The rows are filtered before the offset is applied, so the limit counts matching friends and
	// not those passed over.
	std::vector<std::pair<std::string, int>> rows;
	for (const auto& entry : _find_user(user_id)->friends) {
		if (!state || entry.second == *state) {
			rows.push_back(entry);
		}
	}
	Json friends = Json::array();
	std::int64_t index = offset;
	for (; index < static_cast<std::int64_t>(rows.size()) && index < offset + limit; ++index) {
		const auto& [other_id, other_state] = rows[static_cast<std::size_t>(index)];
		const User* other = _find_user(other_id);
		if (other == nullptr) {
			continue;
		}
		Json entry = Json::object();
		entry[KEY_USER] = _user_json(*other);
		entry[KEY_STATE] = other_state;
		entry[KEY_UPDATE_TIME] = other->update_time;
		friends.push_back(std::move(entry));
	}
	Json body = Json::object();
	if (!friends.empty()) {
		body[KEY_FRIENDS] = std::move(friends);
	}
	// A cursor is sent only if rows remain, so its absence tells the client that the listing is
	// complete. An offset past the end gives neither friends nor cursor.
	if (index < static_cast<std::int64_t>(rows.size())) {
		body[KEY_CURSOR] = std::to_string(index);
	}
	return HttpReply::ok(body);
}

// Gathers and checks the targets before changing anything, so a refused request leaves both friend
// lists as they were.
NakamaStandIn::HttpReply NakamaStandIn::_add_friends(const HttpRequest& request, const std::string& user_id) {
	std::vector<std::string> targets;
	bool named_self = false;
	for (const auto& id : request.recorded.query_values(QUERY_IDS)) {
		// Naming oneself is only noted and unknown ids are skipped. They fail the request, with
		// the fitting message, only when no other target is left.
		if (id == user_id) {
			named_self = true;
		} else if (_find_user(id) != nullptr) {
			targets.push_back(id);
		}
	}
	for (const auto& name : request.recorded.query_values(QUERY_USERNAMES)) {
		if (name.empty()) {
			return HttpReply::error(400, GRPC_INVALID_ARGUMENT, "Username must not be empty.");
		}
		if (const User* other = _find_username(name)) {
			if (other->id == user_id) {
				named_self = true;
			} else {
				targets.push_back(other->id);
			}
		}
	}
	if (targets.empty()) {
		return HttpReply::error(400, GRPC_INVALID_ARGUMENT,
		                        named_self ? "Cannot add self as friend." : "No valid ID or username was provided.");
	}
	// Finds the state one user holds for another, or null when there is none. The pointer leads
	// into the friends vector, so it must not be used after an entry is added to that list.
	const auto state_slot = [](User& user, const std::string& other) -> int* {
		for (auto& entry : user.friends) {
			if (entry.first == other) {
				return &entry.second;
			}
		}
		return nullptr;
	};
	User& me = *_find_user(user_id);
	for (const auto& target : targets) {
		User& other = *_find_user(target);
		int* mine = state_slot(me, target);
		// An invite already sent, an existing friendship and a block match neither branch and stay
		// unchanged, so asking twice or naming a target twice does no harm.
		if (mine == nullptr) {
			// The relation is stored on both sides. After A asks B, A holds INVITE_SENT and B
			// holds INVITE_RECEIVED; when B then asks A, both entries become MUTUAL.
			me.friends.emplace_back(target, FRIEND_STATE_INVITE_SENT);
			other.friends.emplace_back(user_id, FRIEND_STATE_INVITE_RECEIVED);
		} else if (*mine == FRIEND_STATE_INVITE_RECEIVED) {
			// Asking back someone who asked makes both friends.
			*mine = FRIEND_STATE_MUTUAL;
			if (int* theirs = state_slot(other, user_id)) {
				*theirs = FRIEND_STATE_MUTUAL;
			}
		}
	}
	return HttpReply::ok(Json::object());
}

// Removes the relation from both lists whatever its state, so the same call ends a friendship,
// withdraws an invite or declines one. Names and ids that match nobody are no error.
NakamaStandIn::HttpReply NakamaStandIn::_delete_friends(const HttpRequest& request, const std::string& user_id) {
	std::vector<std::string> targets = request.recorded.query_values(QUERY_IDS);
	for (const auto& name : request.recorded.query_values(QUERY_USERNAMES)) {
		if (const User* other = _find_username(name)) {
			targets.push_back(other->id);
		}
	}
	const auto forget = [](User& user, const std::string& other) {
		user.friends.erase(std::remove_if(user.friends.begin(), user.friends.end(),
		                                  [&](const auto& entry) { return entry.first == other; }),
		                   user.friends.end());
	};
	User& me = *_find_user(user_id);
	for (const auto& target : targets) {
		forget(me, target);
		if (User* other = _find_user(target)) {
			forget(*other, user_id);
		}
	}
	return HttpReply::ok(Json::object());
}

// Runs the handler registered with set_rpc and wraps its result. The handler is called directly,
// so the reply waits until it returns.
NakamaStandIn::HttpReply NakamaStandIn::_rpc(const HttpRequest& request, const std::string& user_id) {
	const std::string id =
		QByteArray::fromPercentEncoding(bytes_of(std::string_view(request.raw_path).substr(PATH_RPC_PREFIX.size())))
			.toStdString();
	if (id.empty()) {
		return HttpReply::rpc_error(400, GRPC_INVALID_ARGUMENT, "RPC ID must be set");
	}
	// Lowered to match the way set_rpc stores its keys, which makes function ids insensitive to
	// case.
	const auto handler = _rpcs.find(lower(id));
	if (handler == _rpcs.end()) {
		return HttpReply::rpc_error(404, GRPC_NOT_FOUND, "RPC function not found");
	}
	std::string payload;
	// The payload travels as a JSON string that holds the caller's own text, so a bare JSON object
	// is refused. An empty body is allowed and gives the handler an empty payload.
	if (!request.recorded.body.empty()) {
		const auto body = parse_json(request.recorded.body);
		if (!body || !body->is_string()) {
			return HttpReply::rpc_error(400, GRPC_INVALID_ARGUMENT,
			                            "json: cannot unmarshal object into Go value of type string");
		}
		payload = body->get<std::string>();
	}
	const RpcReply reply = handler->second(user_id, payload);
	if (reply.status != 200) {
		return HttpReply::rpc_error(reply.status, reply.code, reply.message);
	}
	Json body = Json::object();
	if (!reply.payload.empty()) {
		body[KEY_PAYLOAD] = reply.payload;
	}
	return HttpReply::ok(body);
}

// ---- realtime ----

void NakamaStandIn::_on_ws_connection() {
	while (QWebSocket* ws = _ws_server->nextPendingConnection()) {
		// The websocket server hands its sockets over without an owner.
		ws->setParent(this);
		const QUrlQuery query(ws->requestUrl());
		const std::string token = query.queryItemValue(QString::fromUtf8(bytes_of(QUERY_TOKEN)), QUrl::FullyDecoded).toStdString();
		// _upgrade checked this token before the handshake, but the claims are needed here to name
		// the user, and a token that expired or was revoked in between ends the socket.
		const auto claims = _verify(token, _token_secret);
		if (!claims) {
			ws->abort();
			ws->deleteLater();
			continue;
		}
		Connection connection;
		connection.ws = ws;
		connection.session_id = new_uuid();
		connection.user_id = json_string(member(*claims, CLAIM_USER_ID));
		connection.username = _find_user(connection.user_id)->username;
		connection.appear_online =
			query.queryItemValue(QString::fromUtf8(bytes_of(QUERY_STATUS))).toStdString() == VALUE_TRUE;
		const bool appear_online = connection.appear_online;
		// The presence and the appear_online flag are taken out now, because the next step moves
		// the connection into the map.
		const Json self = _presence(connection);
		// The entry must exist before the signals are connected: both handlers look the socket up
		// in _connections and ignore one they don't find.
		_connections.emplace(ws, std::move(connection));
		connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) { _on_ws_text(ws, text); });
		connect(ws, &QWebSocket::disconnected, this, [this, ws] { _on_ws_disconnected(ws); });
		if (appear_online) {
			// The server tells a fresh socket of its own status, as it tells its followers.
			Json event = Json::object();
			event[KEY_JOINS] = Json::array({self});
			Json push = Json::object();
			push[MSG_STATUS_PRESENCE_EVENT] = std::move(event);
			_send(ws, push);
		}
		emit sockets_changed();
	}
}

void NakamaStandIn::_on_ws_disconnected(QWebSocket* ws) {
	const auto it = _connections.find(ws);
	if (it == _connections.end()) {
		return;
	}
	Connection& connection = it->second;
	// Works on a copy of the set, because _leave_match erases from connection.matches while the
	// loop runs; the rooms below need the same.
	for (const std::string& match : std::set<std::string>(connection.matches)) {
		_leave_match(connection, match);
	}
	for (const std::string& room : std::set<std::string>(connection.rooms)) {
		_leave_room(connection, room);
	}
	// Erased only after the leaving, which still reads the session id and the presence from this
	// entry.
	_connections.erase(it);
	// Deletion is put off because this runs inside a signal of that very socket.
	ws->deleteLater();
	emit sockets_changed();
}

void NakamaStandIn::_send(QWebSocket* ws, const Json& envelope) {
	if (ws != nullptr) {
		ws->sendTextMessage(QString::fromStdString(compact(envelope)));
	}
}

// Answers with an error but keeps the socket open, unlike a malformed envelope. The cid is echoed
// only if the client sent a string, so that it can match the error to its request.
void NakamaStandIn::_send_error(QWebSocket* ws, const Json& cid, int code, std::string_view message) {
	Json envelope = Json::object();
	if (cid.is_string()) {
		envelope[ENVELOPE_CID] = cid;
	}
	Json error = Json::object();
	error[KEY_CODE] = code;
	error[KEY_MESSAGE] = message;
	envelope[MSG_ERROR] = std::move(error);
	_send(ws, envelope);
}

void NakamaStandIn::push_to_all(const Json& envelope) {
	for (const auto& [ws, connection] : _connections) {
		_send(ws, envelope);
	}
}

Json NakamaStandIn::_presence(const Connection& connection) const {
	Json out = Json::object();
	out[KEY_USER_ID] = connection.user_id;
	out[KEY_SESSION_ID] = connection.session_id;
	out[KEY_USERNAME] = connection.username;
	return out;
}

// Finds a connection by session id, the form in which matches and rooms store their members. Null
// means that the socket is gone, and senders then skip that member.
NakamaStandIn::Connection* NakamaStandIn::_connection_of(std::string_view session_id) {
	for (auto& [ws, connection] : _connections) {
		if (connection.session_id == session_id) {
			return &connection;
		}
	}
	return nullptr;
}

// The members are taken as a copy: a send that fails can close a socket, which edits them.
void NakamaStandIn::_send_to_members(std::vector<std::string> members, const Json& push, std::string_view except) {
	for (const std::string& session : members) {
		if (session == except) {
			continue;
		}
		if (Connection* other = _connection_of(session)) {
			_send(other->ws, push);
		}
	}
}

// Puts the connection into the match, making the match if needed, and answers with its state. The
// joiner gets that answer first and the join event after it.
void NakamaStandIn::_enter_match(Connection& connection, const std::string& match_id, const Json& cid) {
	// Indexing creates the match when the id is new. MSG_MATCH_JOIN therefore checks that the
	// match exists before calling, while MSG_MATCH_CREATE relies on the creation.
	std::vector<std::string>& members = _matches[match_id];
	const bool is_new = std::find(members.begin(), members.end(), connection.session_id) == members.end();
	Json others = Json::array();
	for (const auto& session : members) {
		if (session == connection.session_id) {
			continue;
		}
		if (Connection* other = _connection_of(session)) {
			others.push_back(_presence(*other));
		}
	}
	if (is_new) {
		members.push_back(connection.session_id);
		connection.matches.insert(match_id);
	}
	Json match = Json::object();
	match[KEY_MATCH_ID] = match_id;
	// Counted after the joiner was added: when a second member enters, the presences list the one
	// other and the size is 2.
	match[KEY_SIZE] = static_cast<int>(members.size());
	if (!others.empty()) {
		match[KEY_PRESENCES] = others;
	}
	match[KEY_SELF] = _presence(connection);
	Json answer = Json::object();
	if (cid.is_string()) {
		answer[ENVELOPE_CID] = cid;
	}
	answer[MSG_MATCH] = std::move(match);
	_send(connection.ws, answer);
	// Entering a match again repeats the answer but sends no second join event and adds no second
	// membership.
	if (!is_new) {
		return;
	}
	Json event = Json::object();
	event[KEY_MATCH_ID] = match_id;
	event[KEY_JOINS] = Json::array({_presence(connection)});
	Json push = Json::object();
	push[MSG_MATCH_PRESENCE_EVENT] = std::move(event);
	// The joiner hears its own join too.
	_send_to_members(members, push);
}

void NakamaStandIn::_leave_match(Connection& connection, const std::string& match_id) {
	connection.matches.erase(match_id);
	const auto it = _matches.find(match_id);
	if (it == _matches.end()) {
		return;
	}
	std::vector<std::string>& members = it->second;
	const auto at = std::find(members.begin(), members.end(), connection.session_id);
	if (at == members.end()) {
		return;
	}
	// The leaver is taken out before the event is sent, so only those who stay hear of it.
	members.erase(at);
	Json event = Json::object();
	event[KEY_MATCH_ID] = match_id;
	event[KEY_LEAVES] = Json::array({_presence(connection)});
	Json push = Json::object();
	push[MSG_MATCH_PRESENCE_EVENT] = std::move(event);
	_send_to_members(members, push);
	// A relayed match lasts as long as someone is in it.
	if (members.empty()) {
		_matches.erase(it);
	}
}

// Works like _enter_match for chat rooms, with one addition: a hidden member joins without an
// event and is left out of the presences that others are given.
void NakamaStandIn::_enter_room(Connection& connection, const std::string& name, bool hidden, const Json& cid) {
	const std::string channel_id = std::string(ROOM_CHANNEL_PREFIX) + name;
	Room& room = _rooms[channel_id];
	room.name = name;
	const bool is_new =
		std::find(room.members.begin(), room.members.end(), connection.session_id) == room.members.end();
	Json others = Json::array();
	for (const auto& session : room.members) {
		if (session == connection.session_id || room.hidden.count(session) != 0) {
			continue;
		}
		if (Connection* other = _connection_of(session)) {
			others.push_back(_presence(*other));
		}
	}
	if (is_new) {
		room.members.push_back(connection.session_id);
		// The flag is stored only on the first entry, so joining again with another value does not
		// change whether the member is hidden.
		if (hidden) {
			room.hidden.insert(connection.session_id);
		}
		connection.rooms.insert(channel_id);
	}
	Json channel = Json::object();
	channel[KEY_ID] = channel_id;
	if (!others.empty()) {
		channel[KEY_PRESENCES] = others;
	}
	channel[KEY_SELF] = _presence(connection);
	channel[KEY_ROOM_NAME] = name;
	Json answer = Json::object();
	if (cid.is_string()) {
		answer[ENVELOPE_CID] = cid;
	}
	answer[MSG_CHANNEL] = std::move(channel);
	_send(connection.ws, answer);
	if (!is_new || hidden) {
		return;
	}
	Json event = Json::object();
	event[KEY_CHANNEL_ID] = channel_id;
	event[KEY_JOINS] = Json::array({_presence(connection)});
	event[KEY_ROOM_NAME] = name;
	Json push = Json::object();
	push[MSG_CHANNEL_PRESENCE_EVENT] = std::move(event);
	// The joiner hears its own join too.
	_send_to_members(room.members, push);
}

void NakamaStandIn::_leave_room(Connection& connection, const std::string& channel_id) {
	connection.rooms.erase(channel_id);
	const auto it = _rooms.find(channel_id);
	if (it == _rooms.end()) {
		return;
	}
	Room& room = it->second;
	const auto at = std::find(room.members.begin(), room.members.end(), connection.session_id);
	if (at == room.members.end()) {
		return;
	}
	room.members.erase(at);
	// Nobody was told of a hidden member's arrival, so its leaving sends no event either. The flag
	// is removed with the membership, and a later join starts afresh.
	const bool was_hidden = room.hidden.erase(connection.session_id) != 0;
	if (!was_hidden) {
		Json event = Json::object();
		event[KEY_CHANNEL_ID] = channel_id;
		event[KEY_LEAVES] = Json::array({_presence(connection)});
		event[KEY_ROOM_NAME] = room.name;
		Json push = Json::object();
		push[MSG_CHANNEL_PRESENCE_EVENT] = std::move(event);
		_send_to_members(room.members, push);
	}
	if (room.members.empty()) {
		_rooms.erase(it);
	}
}

// Handles one frame from a client: size limit, recording, form, configured failure, then the
// message itself. The order matters, as frames that are rejected or made to fail are still
// recorded for the tests.
void NakamaStandIn::_on_ws_text(QWebSocket* ws, const QString& text) {
	const auto found = _connections.find(ws);
	if (found == _connections.end()) {
		return;
	}
	Connection& connection = found->second;
	const std::string raw = text.toStdString();
	// The size is that of the UTF-8 text in bytes. A limit of 0 or less turns this check off.
	if (_max_message_bytes > 0 && raw.size() > static_cast<std::size_t>(_max_message_bytes)) {
		// The server reads no further than its limit and gives up on the socket.
		++_oversize_messages;
		_envelopes.push_back(Json(raw));
		emit envelope_received();
		ws->close(QWebSocketProtocol::CloseCodeTooMuchData, "message too large");
		return;
	}
	const auto parsed = parse_json(raw);
	// Text that is not JSON is recorded as a JSON string holding the raw frame, so each frame
	// leaves exactly one entry.
	_envelopes.push_back(parsed ? *parsed : Json(text.toStdString()));
	emit envelope_received();

	// An envelope that does not parse closes the socket, as the server does.
	const auto malformed = [ws] { ws->close(QWebSocketProtocol::CloseCodeProtocolError, "received malformed payload"); };
	if (!parsed || !parsed->is_object()) {
		malformed();
		return;
	}
	const Json& cid = member(*parsed, ENVELOPE_CID);
	if (!cid.is_null() && !cid.is_string()) {
		malformed();
		return;
	}
	// An envelope holds an optional cid and one other key that names the message. Two such keys
	// make it malformed and close the socket, while none gets an error answer and keeps it open.
	std::vector<std::string> keys;
	for (auto it = parsed->begin(); it != parsed->end(); ++it) {
		if (it.key() != ENVELOPE_CID) {
			keys.push_back(it.key());
		}
	}
	if (keys.size() > 1) {
		malformed();
		return;
	}
	if (keys.empty()) {
		_send_error(ws, cid, RT_MISSING_PAYLOAD, "Missing message.");
		return;
	}
	const std::string& key = keys.front();
	const Json& body = (*parsed)[key];
	if (!body.is_object()) {
		malformed();
		return;
	}

	// Comes after the checks of form, so a malformed envelope closes the socket in each mode.
	// Modes without a case here leave the message to be handled as usual.
	switch (_socket_failure) {
	case StandInFailure::NO_ANSWER:
		return;
	case StandInFailure::DROP_CONNECTION:
		ws->abort();
		return;
	case StandInFailure::MALFORMED_JSON:
		ws->sendTextMessage(QString::fromUtf8(bytes_of(MALFORMED_TEXT)));
		return;
	// Sends the answer key that the request calls for, with a string where an object is due. The
	// envelope still parses and carries the right cid, so the client reaches its reading of the
	// inner value. Messages without such an answer, or without a cid, are handled normally.
	case StandInFailure::WRONG_SHAPE: {
		std::string_view answer_key;
		if (key == MSG_MATCH_CREATE || key == MSG_MATCH_JOIN) {
			answer_key = MSG_MATCH;
		} else if (key == MSG_CHANNEL_JOIN) {
			answer_key = MSG_CHANNEL;
		} else if (key == MSG_CHANNEL_MESSAGE_SEND) {
			answer_key = MSG_CHANNEL_MESSAGE_ACK;
		} else if (key == MSG_PING) {
			answer_key = MSG_PONG;
		}
		if (!answer_key.empty() && cid.is_string()) {
			Json answer = Json::object();
			answer[ENVELOPE_CID] = cid;
			answer[answer_key] = WRONG_SHAPE_VALUE;
			_send(ws, answer);
			return;
		}
		break;
	}
	default:
		break;
	}

	// Success without content is an envelope with the cid alone. Without a cid there is nothing to
	// match an answer to, and none is sent.
	const auto empty_answer = [&] {
		if (cid.is_string()) {
			Json answer = Json::object();
			answer[ENVELOPE_CID] = cid;
			_send(ws, answer);
		}
	};

	if (key == MSG_MATCH_CREATE) {
		const std::string name = json_string(member(body, KEY_NAME));
		// A named match gets an id derived from its name, so two clients creating the same name
		// end up in the same match. Without a name the id is random and each create makes a new
		// match.
		const std::string id =
			(name.empty() ? new_uuid() : uuid_text(QUuid::createUuidV5(DNS_NAMESPACE, QString::fromStdString(name)))) +
			MATCH_NODE_SEPARATOR;
		_enter_match(connection, id, cid);
		return;
	}
	if (key == MSG_MATCH_JOIN) {
		if (!member(body, KEY_TOKEN).is_null()) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid matchmaker token");
			return;
		}
		const std::string id = json_string(member(body, KEY_MATCH_ID));
		if (!is_relayed_match_id(id)) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid match ID");
			return;
		}
		// Joining never makes a match. One whose last member has left was erased by _leave_match
		// and is reported as not found.
		if (_matches.find(id) == _matches.end()) {
			_send_error(ws, cid, RT_MATCH_NOT_FOUND, "Match not found");
			return;
		}
		_enter_match(connection, id, cid);
		return;
	}
	if (key == MSG_MATCH_LEAVE) {
		const std::string id = json_string(member(body, KEY_MATCH_ID));
		if (!is_relayed_match_id(id)) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid match ID");
			return;
		}
		// Leaving a match one is not in changes nothing and still gets the empty answer.
		_leave_match(connection, id);
		empty_answer();
		return;
	}
	if (key == MSG_MATCH_DATA_SEND) {
		const std::string id = json_string(member(body, KEY_MATCH_ID));
		if (!is_relayed_match_id(id)) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid match ID");
			return;
		}
		const Json& data = member(body, KEY_DATA);
		// Standard or URL-safe base64, padded or not, is taken; it is handed on standard and padded.
		std::optional<QByteArray> bytes;
		if (data.is_string()) {
			const QByteArray text = bytes_of(data.get_ref<const std::string&>());
			for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
				// Without the abort flag Qt skips characters outside the alphabet, so text in the
				// other alphabet would decode to wrong bytes instead of failing over to the next
				// try.
				if (auto decoded = QByteArray::fromBase64Encoding(text, alphabet | QByteArray::AbortOnBase64DecodingErrors)) {
					bytes = decoded.decoded;
					break;
				}
			}
		}
		// Missing data is allowed and means an empty message; data that is present but not a
		// string of base64 closes the socket.
		if (!data.is_null() && !bytes) {
			malformed();
			return;
		}
		const Json& op = member(body, KEY_OP_CODE);
		// The op code may be a number or a string of digits: 12 and "12" both give 12, and a
		// missing one gives 0. Other values, such as 1.5 or "x", close the socket.
		std::optional<std::int64_t> op_code = op.is_null() ? std::optional<std::int64_t>(0)
		                                      : op.is_string() ? parse_int(op.get_ref<const std::string&>())
		                                      : is_integral(op) ? std::optional<std::int64_t>(json_int(op, 0))
		                                                        : std::nullopt;
		if (!op_code) {
			malformed();
			return;
		}
		const auto match = _matches.find(id);
		if (match == _matches.end() || connection.matches.count(id) == 0) {
			// A sender outside the match is dropped without a word.
			return;
		}
		std::set<std::string> addressed;
		const Json& presences = member(body, KEY_PRESENCES);
		if (presences.is_array()) {
			for (const auto& presence : presences) {
				addressed.insert(json_string(member(presence, KEY_SESSION_ID)));
			}
		}
		Json out = Json::object();
		out[KEY_MATCH_ID] = id;
		out[KEY_PRESENCE] = _presence(connection);
		// Sent out as a string whichever form it came in.
		out[KEY_OP_CODE] = std::to_string(*op_code);
		if (bytes && !bytes->isEmpty()) {
			out[KEY_DATA] = bytes->toBase64().toStdString();
		}
		if (json_bool(member(body, KEY_RELIABLE), false)) {
			out[KEY_RELIABLE] = true;
		}
		Json push = Json::object();
		push[MSG_MATCH_DATA] = std::move(out);
		for (const auto& session : std::vector<std::string>(match->second)) {
			// With no presences named, everyone but the sender gets the data. With some named,
			// exactly those sessions get it, the sender included if it is among them; sessions
			// outside the match are never reached.
			const bool wanted = addressed.empty() ? session != connection.session_id : addressed.count(session) != 0;
			if (!wanted) {
				continue;
			}
			if (Connection* other = _connection_of(session)) {
				_send(other->ws, push);
			}
		}
		return;
	}
	if (key == MSG_CHANNEL_JOIN) {
		const std::string target = json_string(member(body, KEY_TARGET));
		// A missing type is treated as a room. Other channel types get an error answer and the
		// socket stays open.
		const int type = json_int32(member(body, KEY_TYPE), CHANNEL_TYPE_UNSPECIFIED);
		if (type != CHANNEL_TYPE_UNSPECIFIED && type != CHANNEL_TYPE_ROOM) {
			_send_error(ws, cid, RT_BAD_INPUT, "Only chat rooms are offered here");
			return;
		}
		if (target.empty() || target.size() > ROOM_NAME_MAX || has_control(target)) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid room name");
			return;
		}
		_enter_room(connection, target, json_bool(member(body, KEY_HIDDEN), false), cid);
		return;
	}
	if (key == MSG_CHANNEL_LEAVE) {
		const std::string channel_id = json_string(member(body, KEY_CHANNEL_ID));
		// Only the form of the id is checked; leaving a room that does not exist or was not joined
		// still gets the empty answer.
		if (channel_id.rfind(ROOM_CHANNEL_PREFIX, 0) != 0) {
			_send_error(ws, cid, RT_BAD_INPUT, "Invalid channel identifier");
			return;
		}
		_leave_room(connection, channel_id);
		empty_answer();
		return;
	}
	if (key == MSG_CHANNEL_MESSAGE_SEND) {
		const std::string channel_id = json_string(member(body, KEY_CHANNEL_ID));
		const auto room = _rooms.find(channel_id);
		// The room existing is not enough: the sender must be a member itself, hidden or not.
		if (room == _rooms.end() || connection.rooms.count(channel_id) == 0) {
			_send_error(ws, cid, RT_BAD_INPUT, "Must join channel before sending messages");
			return;
		}
		// The content is a string holding a JSON object. It is parsed only to check it and is
		// passed on as the text that came, so its spacing and key order are kept.
		const std::string content = json_string(member(body, KEY_CONTENT));
		const auto content_json = parse_json(content);
		if (!content_json || !content_json->is_object()) {
			_send_error(ws, cid, RT_BAD_INPUT, "Message content must be a valid JSON object");
			return;
		}
		// The id and time are made once and go into both the message and the acknowledgement,
		// which lets the sender match its own copy with the answer.
		const std::string message_id = new_uuid();
		const std::string time = now_text();
		Json message = Json::object();
		message[KEY_CHANNEL_ID] = channel_id;
		message[KEY_MESSAGE_ID] = message_id;
		message[KEY_CODE] = 0;
		message[KEY_SENDER_ID] = connection.user_id;
		message[KEY_USERNAME] = connection.username;
		message[KEY_CONTENT] = content;
		message[KEY_CREATE_TIME] = time;
		message[KEY_UPDATE_TIME] = time;
		// Messages are only passed on to the present members and kept nowhere, so someone who
		// joins later does not get them.
		message[KEY_PERSISTENT] = false;
		message[KEY_ROOM_NAME] = room->second.name;
		Json push = Json::object();
		push[MSG_CHANNEL_MESSAGE] = std::move(message);
		// Every member gets it, the sender too; then the sender's acknowledgement.
		_send_to_members(room->second.members, push);
		Json ack = Json::object();
		ack[KEY_CHANNEL_ID] = channel_id;
		ack[KEY_MESSAGE_ID] = message_id;
		ack[KEY_CODE] = 0;
		ack[KEY_USERNAME] = connection.username;
		ack[KEY_CREATE_TIME] = time;
		ack[KEY_UPDATE_TIME] = time;
		ack[KEY_PERSISTENT] = false;
		ack[KEY_ROOM_NAME] = room->second.name;
		Json answer = Json::object();
		if (cid.is_string()) {
			answer[ENVELOPE_CID] = cid;
		}
		answer[MSG_CHANNEL_MESSAGE_ACK] = std::move(ack);
		_send(ws, answer);
		return;
	}
	if (key == MSG_PING) {
		Json answer = Json::object();
		if (cid.is_string()) {
			answer[ENVELOPE_CID] = cid;
		}
		answer[MSG_PONG] = Json::object();
		_send(ws, answer);
		return;
	}
	// A well-formed envelope with an unknown key gets an error answer and the socket stays open.
	_send_error(ws, cid, RT_UNRECOGNIZED_PAYLOAD, "Unrecognized message.");
}

}  // namespace kadi::test
