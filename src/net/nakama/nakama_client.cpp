/*
 * Turns each API call into one HTTP exchange and a typed Result. A public method builds a Request
 * through _keyed or _bearer, adds query and body, and awaits _exchange, which sends it, waits for
 * an answer, a time-out or the client's end, and fills an Answer. conclude then maps that Answer
 * to a value through a small reader function, or to a redacted, logged failure. The Answer carries
 * its own label and secrets, so nothing after the wait needs the client, which may be destroyed by
 * then.
 */
#include "net/nakama/nakama_client.h"

#include <memory>
#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_wait.h"
#include "platform/log.h"

namespace kadi::nakama {

namespace {

constexpr int HTTP_OK_FIRST = 200;
constexpr int HTTP_OK_LAST = 299;
constexpr int PORT_LAST = 65535;
// QNetworkReply numbers its connection-level errors below 200; from 200 on they follow a status.
constexpr int QT_LAST_TRANSPORT_ERROR = 199;

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// The size is passed along, so the text needs no terminating zero and may contain one.
QByteArray bytes_of(std::string_view text) {
	return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Every key and value percent-encoded, so that no name can add a query item or cut one short.
QString encode_query(const QueryItems& items) {
	// A pair k and a&b becomes k=a%26b. Percent-encoding leaves plain ASCII, so the Latin-1
	// conversion below loses nothing.
	QByteArray out;
	for (const auto& [key, value] : items) {
		if (!out.isEmpty()) {
			out += '&';
		}
		out += QUrl::toPercentEncoding(QString::fromStdString(key));
		out += '=';
		out += QUrl::toPercentEncoding(QString::fromStdString(value));
	}
	return QString::fromLatin1(out);
}

Failure make_failure(FailureKind kind, std::string message, int status = 0, int code = 0) {
	Failure failure;
	failure.kind = kind;
	failure.status = status;
	failure.code = code;
	failure.message = std::move(message);
	return failure;
}

// What a failed answer's body says: {"code","message"}, older servers also "error".
Failure status_failure(int status, const std::string& body) {
	// A refused credential gets a kind of its own, so a caller can tell it from other bad statuses
	// without comparing numbers.
	const FailureKind kind = status == HTTP_UNAUTHORIZED ? FailureKind::UNAUTHORIZED : FailureKind::HTTP_STATUS;
	int code = 0;
	std::string message;
	// The body may be anything, such as a proxy's HTML page. Then code stays 0 and the message
	// falls back to the status, for instance "HTTP 502".
	if (const auto parsed = parse_json(body); parsed && parsed->is_object()) {
		code = json_int32(member(*parsed, KEY_CODE), 0);
		message = json_string(member(*parsed, KEY_MESSAGE));
		if (message.empty()) {
			message = json_string(member(*parsed, KEY_ERROR));
		}
	}
	if (message.empty()) {
		message = "HTTP " + std::to_string(status);
	}
	return make_failure(kind, std::move(message), status, code);
}

// Covers exchanges that gave no usable HTTP answer. Common errors get fixed wording; the rest keep
// Qt's own text, with a generic one when that is empty.
Failure transport_failure(QNetworkReply::NetworkError error, const std::string& error_text) {
	switch (error) {
	case QNetworkReply::ConnectionRefusedError:
		return make_failure(FailureKind::CONNECTION, "connection refused");
	case QNetworkReply::HostNotFoundError:
		return make_failure(FailureKind::CONNECTION, "host not found");
	case QNetworkReply::RemoteHostClosedError:
		return make_failure(FailureKind::CONNECTION, "connection closed before an answer");
	case QNetworkReply::TimeoutError:
		return make_failure(FailureKind::TIMEOUT, "connection timed out");
	case QNetworkReply::OperationCanceledError:
		return make_failure(FailureKind::ABORTED, "request cancelled");
	default:
		return make_failure(FailureKind::CONNECTION, error_text.empty() ? "network error" : error_text);
	}
}

}  // namespace

// What _exchange needs for one call. An absent body and an empty one differ: they choose different
// send overloads. With has_credentials false the call ends as NO_SESSION before anything is sent.
struct NakamaClient::Request {
	std::string method;
	std::string path;  // percent-encoded where it carries outside text
	QueryItems query;
	std::string authorization;
	std::optional<std::string> body;
	std::vector<std::string> secrets;
	bool has_credentials = true;
};

// The outcome of _exchange. failure.kind stays NONE on success, and body is filled only then;
// status is also set when the server answered with a bad status.
struct NakamaClient::Answer {
	Failure failure;
	int status = 0;
	std::string body;
	// For the log line and for cutting secrets out of texts.
	std::string what;
	std::vector<std::string> secrets;
};

namespace {

// Ends a call: a failure is made safe to show, logged once and returned.
template <typename T>
Result<T> failed(Failure failure, const std::string& what, const std::vector<std::string>& secrets) {
	// Redacted twice on purpose: the message goes back to the caller, while the log line also
	// contains the request label and the text from describe.
	failure.message = redact(std::move(failure.message), secrets);
	log_line(LOG_TAG, redact(what + " failed: " + describe(failure), secrets));
	return Result<T>::failure(std::move(failure));
}

// Reads the answer's body as JSON and hands it to read, which gives the value or nothing for a
// body of the wrong shape.
template <typename T, typename Read>
Result<T> conclude(const auto& answer, Read read) {
	// The checks run from the outside in, so the first broken layer names the failure: exchange,
	// blank body, JSON syntax, then shape. The parameter is auto because Answer is a private type
	// of the client, which a free function cannot name.
	if (answer.failure.kind != FailureKind::NONE) {
		return failed<T>(answer.failure, answer.what, answer.secrets);
	}
	// A body of nothing but whitespace counts as empty, so a lone line break gives EMPTY_REPLY and
	// not MALFORMED_REPLY.
	if (answer.body.find_first_not_of(" \t\r\n") == std::string::npos) {
		return failed<T>(make_failure(FailureKind::EMPTY_REPLY, "empty reply", answer.status), answer.what,
		                 answer.secrets);
	}
	const auto parsed = parse_json(answer.body);
	if (!parsed) {
		return failed<T>(make_failure(FailureKind::MALFORMED_REPLY, "reply is not JSON", answer.status),
		                 answer.what, answer.secrets);
	}
	std::optional<T> value = read(*parsed);
	if (!value) {
		return failed<T>(make_failure(FailureKind::WRONG_SHAPE, "reply has the wrong shape", answer.status),
		                 answer.what, answer.secrets);
	}
	return Result<T>::success(std::move(*value));
}

std::optional<Session> read_session(const Json& value) {
	const Json& token = member(value, KEY_TOKEN);
	if (!token.is_string()) {
		return std::nullopt;
	}
	Session session = Session::restore(token.get<std::string>(), json_string(member(value, KEY_REFRESH_TOKEN)),
	                                   json_bool(member(value, KEY_CREATED), false));
	// A token whose claims cannot be read gives no user and no expiry: useless to the caller.
	if (!session.is_valid()) {
		return std::nullopt;
	}
	return session;
}

// For calls whose answer carries no data: an object with any content counts as success, while an
// array or a bare string is the wrong shape.
std::optional<Done> read_done(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	return Done{};
}

std::optional<std::string> read_rpc_payload(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	const Json& payload = member(value, KEY_PAYLOAD);
	// A null payload means the function returned nothing and becomes empty text; a number or an
	// object here is refused as the wrong shape.
	if (payload.is_null()) {
		return std::string();
	}
	if (!payload.is_string()) {
		return std::nullopt;
	}
	return payload.get<std::string>();
}

std::string bool_text(bool value) {
	return std::string(value ? VALUE_TRUE : VALUE_FALSE);
}

}  // namespace

NakamaClient::NakamaClient(std::string server_key, std::string host, int port, std::string scheme,
                           std::chrono::milliseconds timeout, QObject* parent)
	: QObject(parent),
	  _server_key(std::move(server_key)),
	  _host(std::move(host)),
	  _port(port),
	  _tls(scheme == SCHEME_HTTPS),
	  _timeout(timeout.count() > 0 ? timeout : DEFAULT_TIMEOUT),
	  _manager(new QNetworkAccessManager(this)) {
	// Basic auth encodes user:password, here with the server key as user and an empty password:
	// key abc gives abc: and then YWJjOg==. It reads the member because the parameter has been
	// moved from.
	_basic_credentials = std::string(AUTH_BASIC_PREFIX) + bytes_of(_server_key + ":").toBase64().toStdString();
}

NakamaClient::~NakamaClient() = default;

// Starts a request that needs no session. Both the plain key and its Base64 form are listed as
// secrets, since cutting out one would leave the other readable.
NakamaClient::Request NakamaClient::_keyed(std::string_view method, std::string_view path) const {
	Request request;
	request.method = std::string(method);
	request.path = std::string(path);
	request.authorization = _basic_credentials;
	request.secrets = {_server_key, _basic_credentials};
	return request;
}

// Starts a request on behalf of a session. An empty token clears has_credentials, so _exchange
// refuses it locally. The refresh token is listed as a secret although the header does not carry
// it.
NakamaClient::Request NakamaClient::_bearer(std::string_view method, std::string_view path,
                                            const Session& session) const {
	Request request;
	request.method = std::string(method);
	request.path = std::string(path);
	request.has_credentials = !session.token().empty();
	request.authorization = std::string(AUTH_BEARER_PREFIX) + session.token();
	request.secrets = {_server_key, _basic_credentials, session.token(), session.refresh_token()};
	return request;
}

// Sends one request and classifies how it ended; it reports problems in the Answer and logs
// nothing itself. The request is taken by value so that it lives in the coroutine's frame across
// the wait.
QCoro::Task<NakamaClient::Answer> NakamaClient::_exchange(Request request) {
	Answer answer;
	answer.what = request.method + " " + request.path;
	answer.secrets = request.secrets;
	if (!request.has_credentials) {
		answer.failure = make_failure(FailureKind::NO_SESSION, "no session");
		co_return answer;
	}
	if (_host.empty() || _port <= 0 || _port > PORT_LAST) {
		answer.failure = make_failure(FailureKind::CONNECTION, "no server address");
		co_return answer;
	}

	QUrl url;
	url.setScheme(QString::fromUtf8(bytes_of(_tls ? SCHEME_HTTPS : SCHEME_HTTP)));
	url.setHost(QString::fromStdString(_host));
	url.setPort(_port);
	// StrictMode takes the path as already encoded. The default mode would encode the percent sign
	// again, turning a%2Fb into a%252Fb and so naming another function in rpc.
	url.setPath(QString::fromStdString(request.path), QUrl::StrictMode);
	if (!request.query.empty()) {
		url.setQuery(encode_query(request.query), QUrl::StrictMode);
	}
	if (!url.isValid()) {
		answer.failure = make_failure(FailureKind::CONNECTION, "no server address");
		co_return answer;
	}

	QNetworkRequest http(url);
	http.setRawHeader(bytes_of(HEADER_AUTHORIZATION), bytes_of(request.authorization));
	http.setRawHeader(bytes_of(HEADER_ACCEPT), bytes_of(CONTENT_TYPE_JSON));
	http.setHeader(QNetworkRequest::ContentTypeHeader, bytes_of(CONTENT_TYPE_JSON));
	// The API never redirects; following one could carry the credentials elsewhere.
	http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

	QNetworkReply* sent = request.body
		                      ? _manager->sendCustomRequest(http, bytes_of(request.method), bytes_of(*request.body))
		                      : _manager->sendCustomRequest(http, bytes_of(request.method));
	// The reply belongs to the manager and can be deleted during the wait; the weak pointer shows
	// afterwards whether it still exists.
	QPointer<QNetworkReply> reply(sent);

	struct Raw {
		int status = 0;
		QNetworkReply::NetworkError error = QNetworkReply::NoError;
		std::string error_text;
		std::string body;
	};
	// Shared between the handler and this coroutine. The handler copies everything out of the
	// reply at once, because the reply may be gone before the coroutine resumes.
	auto raw = std::make_shared<Raw>();
	auto completion = std::make_unique<Completion>(_timeout);
	Completion* done = completion.get();
	// done is the context object of both connections, so they end with it and no handler can run
	// on a deleted completion.
	QObject::connect(sent, &QNetworkReply::finished, done, [done, sent, raw] {
		raw->status = sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
		raw->error = sent->error();
		raw->error_text = sent->errorString().toStdString();
		raw->body = sent->readAll().toStdString();
		done->finish(Completion::End::ANSWERED);
	});
	// The manager deletes its replies when the client goes; the call then ends as abandoned.
	QObject::connect(sent, &QObject::destroyed, done, [done] { done->finish(Completion::End::ABORTED); });

	co_await wait_for(done);
	// From here on only the locals are used: the client may be gone.

	if (reply) {
		// Disconnect first: abort emits finished, which would run the handler above after the
		// outcome has been decided. The reply is then released through the event loop, as one of
		// its signals may still be on the stack.
		QObject::disconnect(reply, nullptr, done, nullptr);
		if (!reply->isFinished()) {
			reply->abort();
		}
		reply->deleteLater();
	}
	switch (done->end()) {
	case Completion::End::TIMED_OUT:
		answer.failure = make_failure(FailureKind::TIMEOUT, "no answer in time");
		co_return answer;
	// Without an answer or a time-out there is nothing to read, so a wait that ended with no
	// recorded outcome is treated like an abandoned call.
	case Completion::End::ABORTED:
	case Completion::End::PENDING:
		answer.failure = make_failure(FailureKind::ABORTED, "the client went away");
		co_return answer;
	case Completion::End::ANSWERED:
		break;
	}
	// Qt reports bad statuses as errors too: a 404 arrives as error 203, above the limit, and goes
	// on to status_failure. A connection closed midway is error 2 and fails here even if a status
	// was received, so a truncated body is not parsed. Status 0 means that no HTTP answer came.
	const bool transport_error = raw->error != QNetworkReply::NoError &&
	                             static_cast<int>(raw->error) <= QT_LAST_TRANSPORT_ERROR;
	if (raw->status == 0 || transport_error) {
		answer.failure = transport_failure(raw->error, raw->error_text);
		co_return answer;
	}
	answer.status = raw->status;
	// Redirects end here as well: they are not followed, so a 302 becomes an HTTP_STATUS failure.
	if (raw->status < HTTP_OK_FIRST || raw->status > HTTP_OK_LAST) {
		answer.failure = status_failure(raw->status, raw->body);
		co_return answer;
	}
	answer.body = std::move(raw->body);
	co_return answer;
}

// The account options travel in the query and the device id in the JSON body. An empty username is
// left out entirely, not sent as an empty value.
QCoro::Task<Result<Session>> NakamaClient::authenticate_device(std::string device_id, bool create,
                                                               std::string username) {
	Request request = _keyed(METHOD_POST, PATH_AUTHENTICATE_DEVICE);
	request.query.emplace_back(QUERY_CREATE, bool_text(create));
	if (!username.empty()) {
		request.query.emplace_back(QUERY_USERNAME, username);
	}
	Json body = Json::object();
	body[KEY_ID] = device_id;
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Session>(answer, read_session);
}

QCoro::Task<Result<Session>> NakamaClient::authenticate_email(std::string email, std::string password,
                                                              bool create, std::string username) {
	Request request = _keyed(METHOD_POST, PATH_AUTHENTICATE_EMAIL);
	// Added before the request is moved into _exchange, so a server message that repeats the
	// password is redacted too.
	request.secrets.push_back(password);
	request.query.emplace_back(QUERY_CREATE, bool_text(create));
	if (!username.empty()) {
		request.query.emplace_back(QUERY_USERNAME, username);
	}
	Json body = Json::object();
	body[KEY_EMAIL] = email;
	body[KEY_PASSWORD] = password;
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Session>(answer, read_session);
}

// Uses the server key and not the bearer token, so an expired access token does not stand in the
// way. The refresh token travels in the body under KEY_TOKEN, and both old tokens are added to the
// secrets.
QCoro::Task<Result<Session>> NakamaClient::refresh_session(Session session) {
	Request request = _keyed(METHOD_POST, PATH_SESSION_REFRESH);
	request.secrets.push_back(session.token());
	request.secrets.push_back(session.refresh_token());
	// Without a refresh token there is nothing to renew; the server would only refuse.
	request.has_credentials = !session.refresh_token().empty();
	Json body = Json::object();
	body[KEY_TOKEN] = session.refresh_token();
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Session>(answer, read_session);
}

// The access token is sent both as the bearer header and in the body, next to the refresh token. A
// session without an access token ends as NO_SESSION and the server is not contacted.
QCoro::Task<Status> NakamaClient::logout(Session session) {
	Request request = _bearer(METHOD_POST, PATH_SESSION_LOGOUT, session);
	Json body = Json::object();
	body[KEY_TOKEN] = session.token();
	body[KEY_REFRESH_TOKEN] = session.refresh_token();
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

// The session names the account, and the body holds the credentials to attach to it. The password
// joins the secrets as in authenticate_email.
QCoro::Task<Status> NakamaClient::link_email(Session session, std::string email, std::string password) {
	Request request = _bearer(METHOD_POST, PATH_LINK_EMAIL, session);
	request.secrets.push_back(password);
	Json body = Json::object();
	body[KEY_EMAIL] = email;
	body[KEY_PASSWORD] = password;
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

QCoro::Task<Status> NakamaClient::link_device(Session session, std::string device_id) {
	Request request = _bearer(METHOD_POST, PATH_LINK_DEVICE, session);
	Json body = Json::object();
	body[KEY_ID] = device_id;
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

QCoro::Task<Result<Account>> NakamaClient::get_account(Session session) {
	Request request = _bearer(METHOD_GET, PATH_ACCOUNT, session);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Account>(answer, read_account);
}

// An unset field is left out of the body, whereas a field set to an empty string is sent as such.
// With neither set, the body is an empty object.
QCoro::Task<Status> NakamaClient::update_account(Session session, AccountUpdate update) {
	Request request = _bearer(METHOD_PUT, PATH_ACCOUNT, session);
	Json body = Json::object();
	if (update.username) {
		body[KEY_USERNAME] = *update.username;
	}
	if (update.display_name) {
		body[KEY_DISPLAY_NAME] = *update.display_name;
	}
	request.body = compact(body);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

QCoro::Task<Result<FriendList>> NakamaClient::list_friends(Session session, int limit, std::optional<int> state,
                                                           std::string cursor) {
	Request request = _bearer(METHOD_GET, PATH_FRIEND, session);
	if (limit > 0) {
		request.query.emplace_back(QUERY_LIMIT, std::to_string(limit));
	}
	// Tested for presence and not for value, so state 0 is sent as a filter, while limit 0 is
	// omitted.
	if (state) {
		request.query.emplace_back(QUERY_STATE, std::to_string(*state));
	}
	if (!cursor.empty()) {
		request.query.emplace_back(QUERY_CURSOR, cursor);
	}
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<FriendList>(answer, read_friend_list);
}

namespace {
// Repeats the same key for each entry, so two ids and one username add three items; empty lists
// add none.
void add_friend_refs(QueryItems& query, const std::vector<std::string>& ids,
                     const std::vector<std::string>& usernames) {
	for (const auto& id : ids) {
		query.emplace_back(QUERY_IDS, id);
	}
	for (const auto& name : usernames) {
		query.emplace_back(QUERY_USERNAMES, name);
	}
}
}  // namespace

QCoro::Task<Status> NakamaClient::add_friends(Session session, std::vector<std::string> ids,
                                              std::vector<std::string> usernames) {
	Request request = _bearer(METHOD_POST, PATH_FRIEND, session);
	add_friend_refs(request.query, ids, usernames);
	// Ids and names are in the query, so the body is present but empty, which makes _exchange pick
	// the overload that takes data.
	request.body = std::string();
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

QCoro::Task<Status> NakamaClient::delete_friends(Session session, std::vector<std::string> ids,
                                                 std::vector<std::string> usernames) {
	// The body stays unset, so the request goes out without one.
	Request request = _bearer(METHOD_DELETE, PATH_FRIEND, session);
	add_friend_refs(request.query, ids, usernames);
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<Done>(answer, read_done);
}

// An id a/b becomes the single segment a%2Fb. The payload {"n":1} is sent as "{\"n\":1}", a quoted
// string and not an object, and the reply's payload is unwrapped from a string in the same way.
QCoro::Task<Result<std::string>> NakamaClient::rpc(Session session, std::string id, std::string payload) {
	// The id is one path segment: percent-encoded, so that no id reaches another path.
	const QByteArray segment = QUrl::toPercentEncoding(QString::fromStdString(id));
	Request request = _bearer(METHOD_POST, std::string(PATH_RPC_PREFIX) + segment.toStdString(), session);
	// The payload travels as a JSON string literal holding its text.
	request.body = compact(Json(payload));
	const Answer answer = co_await _exchange(std::move(request));
	co_return conclude<std::string>(answer, read_rpc_payload);
}

// The socket gets the endpoint and time-out but neither server key nor session. Pass a parent, or
// take over deleting the socket.
NakamaSocket* NakamaClient::create_socket(QObject* parent) const {
	return new NakamaSocket(_host, _port, _tls, _timeout, parent);
}

}  // namespace kadi::nakama
