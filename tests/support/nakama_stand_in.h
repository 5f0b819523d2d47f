#pragma once
// A stand-in for the game server, for tests: it answers the HTTP API (/v2/...) and the realtime
// socket (/ws) on 127.0.0.1 at a port chosen when it starts, the way the real server does for the
// calls and messages the game uses. Accounts, sessions, friends, relayed matches and chat rooms live
// in memory. Tokens are signed by the stand-in and checked on every call, so expired, logged-out or
// forged tokens are refused as the real server refuses them.
//
// Failure switches let a test make the server refuse connections, never answer, answer 401, answer
// text that is not JSON, an empty body or JSON of the wrong shape, or drop the connection; HTTP
// calls and realtime requests are switched separately. Every HTTP request and realtime envelope is
// recorded, so a test can check what the client sent.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/json.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace kadi::test {

enum class StandInFailure {
	NONE,
	REFUSE,           // HTTP and socket: connections are refused (the port stops listening)
	NO_ANSWER,        // the request is read and never answered
	UNAUTHORIZED,     // HTTP: 401 with the gateway's error body; socket upgrade: 401
	MALFORMED_JSON,   // HTTP: 200 with text that is not JSON; socket: a frame that is not JSON
	EMPTY_BODY,       // HTTP: 200 with an empty body
	WRONG_SHAPE,      // HTTP: 200 with a JSON list; socket: the answer key holding a text
	DROP_CONNECTION,  // the connection is closed instead of answered
};

inline constexpr std::string_view STAND_IN_DEFAULT_KEY = "defaultkey";
// The real server's defaults: socket.max_message_size_bytes, session.token_expiry_sec and
// session.refresh_token_expiry_sec.
inline constexpr int STAND_IN_MAX_MESSAGE_BYTES = 4096;
inline constexpr std::int64_t STAND_IN_TOKEN_SECONDS = 60;
inline constexpr std::int64_t STAND_IN_REFRESH_SECONDS = 3600;
inline constexpr std::string_view STAND_IN_HOST = "127.0.0.1";

struct RecordedRequest {
	std::string method;
	std::string path;  // as sent, percent-encoding kept
	std::vector<std::pair<std::string, std::string>> query;  // decoded
	std::string authorization;
	std::string body;

	// The first value of the query key, or "".
	std::string query_value(std::string_view key) const;
	std::vector<std::string> query_values(std::string_view key) const;
	bool has_query(std::string_view key) const;
};

// What a registered server function answers: 200 with the payload, or an error.
struct RpcReply {
	int status = 200;
	std::string payload;
	int code = 0;
	std::string message;

	static RpcReply success(std::string payload);
	static RpcReply failure(int status, int code, std::string message);
};
// Called with the caller's user id and the payload text.
using RpcHandler = std::function<RpcReply(const std::string& user_id, const std::string& payload)>;

class NakamaStandIn : public QObject {
	Q_OBJECT

public:
	explicit NakamaStandIn(std::string server_key = std::string(STAND_IN_DEFAULT_KEY), QObject* parent = nullptr);
	~NakamaStandIn() override;
	NakamaStandIn(const NakamaStandIn&) = delete;
	NakamaStandIn& operator=(const NakamaStandIn&) = delete;

	// Listens on 127.0.0.1 at a free port; false when that failed.
	bool start();
	std::string host() const { return std::string(STAND_IN_HOST); }
	int port() const { return _port; }
	const std::string& server_key() const { return _server_key; }

	// Applies mode to HTTP calls whose path begins with path_prefix (every call when empty;
	// PATH_SOCKET for the socket upgrade). REFUSE always covers everything. NONE switches off.
	void set_failure(StandInFailure mode, std::string path_prefix = {});
	// Applies mode to every realtime request that arrives from now on.
	void set_socket_failure(StandInFailure mode);
	// Closes every realtime socket abruptly, as a network drop would.
	void drop_sockets();

	// Lifetimes of the tokens issued from now on, in seconds; zero or less issues expired tokens.
	// A refresh answers a new token and the same refresh token, so the refresh token's life runs
	// from the sign-in that issued it.
	void set_token_lifetimes(std::int64_t token_seconds, std::int64_t refresh_seconds);
	// Refuses every session token issued so far (refresh tokens stay good), as after a server
	// restart with a new signing key.
	void forget_session_tokens();
	// The most bytes one realtime message may hold; a larger one closes that socket with code 1009
	// (too much data), as the real server does. Zero or less: no limit.
	void set_max_message_bytes(int bytes) { _max_message_bytes = bytes; }
	int max_message_bytes() const { return _max_message_bytes; }
	// Realtime messages that were over the limit (each closed its socket).
	int oversize_messages() const { return _oversize_messages; }
	// Closes the realtime sockets of one user abruptly, as a network drop would.
	void drop_sockets_of(std::string_view user_id);
	// Closes the one realtime socket of that session abruptly.
	void drop_session(std::string_view session_id);

	void set_rpc(std::string id, RpcHandler handler);

	// Makes an account directly; answers its user id. Empty parts are left out.
	std::string add_user(std::string username, std::string device_id = {}, std::string email = {},
	                     std::string password = {});
	// The user id of a username, or "".
	std::string user_id(std::string_view username) const;
	std::string username_of(std::string_view user_id) const;
	std::string email_of(std::string_view user_id) const;
	std::string display_name_of(std::string_view user_id) const;
	std::vector<std::string> devices_of(std::string_view user_id) const;
	// The friend state of other as user sees it, or -1 when there is none.
	int friend_state(std::string_view user_id, std::string_view other_id) const;
	int user_count() const { return static_cast<int>(_users.size()); }

	const std::vector<RecordedRequest>& requests() const { return _requests; }
	int request_count(std::string_view method, std::string_view path) const;
	void clear_requests() { _requests.clear(); }
	// Every realtime envelope received, parsed (text that did not parse is recorded as a string).
	const std::vector<Json>& socket_envelopes() const { return _envelopes; }
	int open_sockets() const { return static_cast<int>(_connections.size()); }
	// Members (session ids) of a relayed match or a chat room, in joining order.
	std::vector<std::string> match_members(std::string_view match_id) const;
	std::vector<std::string> room_members(std::string_view channel_id) const;

	// Sends envelope to every open socket, as a push from the server.
	void push_to_all(const Json& envelope);

signals:
	// An HTTP request was read and recorded; it is answered right after.
	void request_received();
	// A realtime envelope was read and recorded.
	void envelope_received();
	// A realtime socket was opened or has closed.
	void sockets_changed();

private:
	struct User {
		std::string id;
		std::string username;
		std::string display_name;
		std::string email;
		std::string password_hash;
		std::vector<std::string> devices;
		std::string create_time;
		std::string update_time;
		// Other user id and state as this user sees it, in the order they were made.
		std::vector<std::pair<std::string, int>> friends;
	};
	struct Connection {
		QPointer<QWebSocket> ws;
		std::string session_id;
		std::string user_id;
		std::string username;
		bool appear_online = false;
		std::set<std::string> matches;
		std::set<std::string> rooms;
	};
	struct Room {
		std::string name;
		std::vector<std::string> members;
		std::set<std::string> hidden;
	};
	struct HttpRequest;
	struct HttpReply;

	void _on_http_connection();
	void _on_http_data(QTcpSocket* socket);
	void _upgrade(QTcpSocket* socket, const HttpRequest& request);
	void _on_ws_connection();
	void _on_ws_text(QWebSocket* ws, const QString& text);
	void _on_ws_disconnected(QWebSocket* ws);
	bool _failure_applies(std::string_view path) const;

	HttpReply _route(const HttpRequest& request);
	HttpReply _authenticate_device(const HttpRequest& request);
	HttpReply _authenticate_email(const HttpRequest& request);
	HttpReply _refresh(const HttpRequest& request);
	HttpReply _logout(const HttpRequest& request, const std::string& user_id);
	HttpReply _link_email(const HttpRequest& request, const std::string& user_id);
	HttpReply _link_device(const HttpRequest& request, const std::string& user_id);
	HttpReply _get_account(const std::string& user_id);
	HttpReply _update_account(const HttpRequest& request, const std::string& user_id);
	HttpReply _list_friends(const HttpRequest& request, const std::string& user_id);
	HttpReply _add_friends(const HttpRequest& request, const std::string& user_id);
	HttpReply _delete_friends(const HttpRequest& request, const std::string& user_id);
	HttpReply _rpc(const HttpRequest& request, const std::string& user_id);
	// A new session token; a new refresh token unless one is given to hand back.
	HttpReply _session_reply(const User& user, bool created, std::string refresh_token = {});
	std::string _new_user(std::string username);

	std::string _make_token(const User& user, std::int64_t lifetime, const std::string& secret) const;
	// The claims of a token signed with secret that has not run out and was not logged out.
	std::optional<Json> _verify(std::string_view token, const std::string& secret) const;
	// The user id behind a bearer token, or "".
	std::string _bearer_user(const HttpRequest& request) const;
	std::optional<HttpReply> _check_server_key(const HttpRequest& request) const;
	User* _find_user(std::string_view user_id);
	const User* _find_user(std::string_view user_id) const;
	User* _find_username(std::string_view username);
	bool _is_online(const std::string& user_id) const;
	Json _user_json(const User& user) const;

	void _send(QWebSocket* ws, const Json& envelope);
	void _send_error(QWebSocket* ws, const Json& cid, int code, std::string_view message);
	Json _presence(const Connection& connection) const;
	Connection* _connection_of(std::string_view session_id);
	// Sends push to every member still connected, but the one excepted.
	void _send_to_members(std::vector<std::string> members, const Json& push, std::string_view except = {});
	void _enter_match(Connection& connection, const std::string& match_id, const Json& cid);
	void _leave_match(Connection& connection, const std::string& match_id);
	void _enter_room(Connection& connection, const std::string& name, bool hidden, const Json& cid);
	void _leave_room(Connection& connection, const std::string& channel_id);

	std::string _server_key;
	QTcpServer* _http = nullptr;
	QWebSocketServer* _ws_server = nullptr;
	int _port = 0;
	std::vector<QPointer<QTcpSocket>> _http_sockets;

	StandInFailure _failure = StandInFailure::NONE;
	std::string _failure_prefix;
	StandInFailure _socket_failure = StandInFailure::NONE;

	std::int64_t _token_seconds = STAND_IN_TOKEN_SECONDS;
	std::int64_t _refresh_seconds = STAND_IN_REFRESH_SECONDS;
	int _max_message_bytes = STAND_IN_MAX_MESSAGE_BYTES;
	int _oversize_messages = 0;
	std::string _token_secret;
	std::string _refresh_secret;
	std::set<std::string> _revoked;

	std::map<std::string, User> _users;
	std::map<std::string, RpcHandler> _rpcs;
	std::map<QWebSocket*, Connection> _connections;
	std::map<std::string, std::vector<std::string>> _matches;
	std::map<std::string, Room> _rooms;

	std::vector<RecordedRequest> _requests;
	std::vector<Json> _envelopes;
};

}  // namespace kadi::test
