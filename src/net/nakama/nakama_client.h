#pragma once
// The game server's HTTP API: authentication, session refresh and logout, linking, the account,
// friends and remote procedure calls. Every call is a coroutine on the main loop that resumes with
// a Result; nothing blocks and nothing throws. Authentication and refresh present the server key as
// basic auth; everything else the session's bearer token. The client keeps no session of its own:
// the caller holds it and passes it in.
//
// Lifetime: a call may outlive the client. When the client is destroyed mid-call, the call resumes
// on a later turn of the loop with ABORTED, without touching the client.
//
// Secrets: the server key and every token are cut out of failure texts and log lines.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_types.h"

class QNetworkAccessManager;

namespace kadi::nakama {

class NakamaSocket;

// The time-out a client falls back to when given none.
inline constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

class NakamaClient : public QObject {
	Q_OBJECT

public:
	// The endpoint values in the order the endpoints give them. scheme "https" means TLS, anything
	// else plain http. A time-out of zero or less means DEFAULT_TIMEOUT.
	NakamaClient(std::string server_key, std::string host, int port, std::string scheme,
	             std::chrono::milliseconds timeout, QObject* parent = nullptr);
	~NakamaClient() override;
	NakamaClient(const NakamaClient&) = delete;
	NakamaClient& operator=(const NakamaClient&) = delete;

	const std::string& host() const { return _host; }
	int port() const { return _port; }
	bool uses_tls() const { return _tls; }
	std::chrono::milliseconds timeout() const { return _timeout; }
	// True when a server key was given; the key itself is never handed out.
	bool has_server_key() const { return !_server_key.empty(); }

	// Device sign-in. create: make the account when the device is unknown; username: used only when
	// the account is made (empty lets the server choose).
	QCoro::Task<Result<Session>> authenticate_device(std::string device_id, bool create = true,
	                                                 std::string username = {});
	// E-mail sign-in; the game signs in to existing accounts only, hence create defaults to false.
	QCoro::Task<Result<Session>> authenticate_email(std::string email, std::string password,
	                                                bool create = false, std::string username = {});
	// A fresh session from the session's refresh token.
	QCoro::Task<Result<Session>> refresh_session(Session session);
	// Ends the session and its refresh token on the server.
	QCoro::Task<Status> logout(Session session);

	QCoro::Task<Status> link_email(Session session, std::string email, std::string password);
	QCoro::Task<Status> link_device(Session session, std::string device_id);

	QCoro::Task<Result<Account>> get_account(Session session);
	QCoro::Task<Status> update_account(Session session, AccountUpdate update);

	// limit: 0 leaves it to the server; state: one FRIEND_STATE_* or all; cursor: empty for the
	// first page.
	QCoro::Task<Result<FriendList>> list_friends(Session session, int limit = 0,
	                                             std::optional<int> state = std::nullopt,
	                                             std::string cursor = {});
	QCoro::Task<Status> add_friends(Session session, std::vector<std::string> ids,
	                                std::vector<std::string> usernames);
	QCoro::Task<Status> delete_friends(Session session, std::vector<std::string> ids,
	                                   std::vector<std::string> usernames);

	// Calls the server function id with the payload text and answers the function's return text
	// ("" when it returned nothing).
	QCoro::Task<Result<std::string>> rpc(Session session, std::string id, std::string payload);

	// A realtime socket to the same server with the same time-out, owned by parent.
	NakamaSocket* create_socket(QObject* parent) const;

private:
	struct Request;
	struct Answer;

	QCoro::Task<Answer> _exchange(Request request);
	Request _keyed(std::string_view method, std::string_view path) const;
	Request _bearer(std::string_view method, std::string_view path, const Session& session) const;

	std::string _server_key;
	std::string _basic_credentials;  // the Authorization value for key-authenticated calls
	std::string _host;
	int _port = 0;
	bool _tls = false;
	std::chrono::milliseconds _timeout;
	QNetworkAccessManager* _manager = nullptr;
};

}  // namespace kadi::nakama
