/*
 * Runs one websocket connection to the game server, with requests written as coroutines and pushes
 * delivered as Qt signals. open() builds the URL, waits for the handshake and only then marks the
 * socket connected. Each request gets a correlation id and parks a record in _pending; _on_text
 * finds it by that id and wakes the request, and hands messages without an id to _dispatch_push.
 * All endings pass through _release, which fails the waiting requests and lets go of the
 * websocket. Since the socket may be deleted during any wait, coroutines copy what they need first
 * and check before touching members again.
 */
#include "net/nakama/nakama_socket.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>

#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_wait.h"
#include "platform/log.h"

namespace kadi::nakama {

namespace {

// The highest TCP port number; open() checks against it before the port reaches the URL.
constexpr int PORT_LAST = 65535;

// Copies the text, so the result does not depend on the view's lifetime. The size is passed
// explicitly because a string_view need not end in a zero byte and match data may contain zero
// bytes.
QByteArray bytes_of(std::string_view text) {
	return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A status of 0 means no HTTP status was seen, and a code of 0 is what failures raised on this
// side carry.
Failure make_failure(FailureKind kind, std::string message, int status = 0, int code = 0) {
	Failure failure;
	failure.kind = kind;
	failure.status = status;
	failure.code = code;
	failure.message = std::move(message);
	return failure;
}

// Turns a failure into a result and logs it once. The message is redacted before it goes into the
// result, and the complete log line is redacted again because it also contains what. A failure
// that came back from here is passed on as it is, or it would be logged twice.
template <typename T>
Result<T> failed(Failure failure, std::string_view what, const std::vector<std::string>& secrets) {
	failure.message = redact(std::move(failure.message), secrets);
	log_line(LOG_TAG, redact(std::string(what) + " failed: " + describe(failure), secrets));
	return Result<T>::failure(std::move(failure));
}

// Qt reports a refused upgrade only in its error text: "... Unhandled http status code: 401 (...)".
int handshake_status(const std::string& error_text) {
	// The search goes on past a mark that is not followed by three digits. For "status code: 401
	// (...)" the result is 401; 0 means no status was found.
	static constexpr std::string_view MARK = "status code: ";
	for (std::size_t at = error_text.find(MARK); at != std::string::npos; at = error_text.find(MARK, at + 1)) {
		const std::size_t digits = at + MARK.size();
		// The length test comes first so that the iterators stay inside the text. Three checked
		// digits also mean std::stoi cannot throw.
		if (digits + 3 <= error_text.size() &&
		    std::all_of(error_text.begin() + static_cast<std::ptrdiff_t>(digits),
		                error_text.begin() + static_cast<std::ptrdiff_t>(digits + 3),
		                [](unsigned char c) { return std::isdigit(c) != 0; })) {
			return std::stoi(error_text.substr(digits, 3));
		}
	}
	return 0;
}

Failure open_failure(QAbstractSocket::SocketError error, const std::string& error_text) {
	// The status in the text is tried before the Qt error code, since a refused upgrade is an
	// answer from the server and not a network fault. A 401 gets its own kind so that callers can
	// tell a refused token from other refusals.
	if (const int status = handshake_status(error_text); status != 0) {
		if (status == HTTP_UNAUTHORIZED) {
			return make_failure(FailureKind::UNAUTHORIZED, "the server refused the session token", status);
		}
		return make_failure(FailureKind::HTTP_STATUS, "the server refused the socket", status);
	}
	switch (error) {
	case QAbstractSocket::ConnectionRefusedError:
		return make_failure(FailureKind::CONNECTION, "connection refused");
	case QAbstractSocket::HostNotFoundError:
		return make_failure(FailureKind::CONNECTION, "host not found");
	case QAbstractSocket::RemoteHostClosedError:
		return make_failure(FailureKind::CONNECTION, "connection closed before an answer");
	case QAbstractSocket::SocketTimeoutError:
		return make_failure(FailureKind::TIMEOUT, "connection timed out");
	default:
		return make_failure(FailureKind::CONNECTION, error_text.empty() ? "network error" : error_text);
	}
}

// The message of an answer, read by read; an answer without it has the wrong shape.
template <typename T, typename Read>
Result<T> answer_member(const Result<Json>& answer, std::string_view key, Read read, std::string_view what,
                        const std::vector<std::string>& secrets) {
	// _request has already logged this failure, so it is handed on without going through failed().
	if (!answer.ok()) {
		return Result<T>::failure(answer.error);
	}
	// A missing member reaches read as a JSON null, so absent and malformed answers both end as
	// WRONG_SHAPE.
	std::optional<T> value = read(member(answer.value, key));
	if (!value) {
		return failed<T>(make_failure(FailureKind::WRONG_SHAPE, "answer has the wrong shape"), what, secrets);
	}
	return Result<T>::success(std::move(*value));
}

// For requests whose answer carries nothing worth reading: any answer that is not an error is
// success.
Status done_of(const Result<Json>& answer) {
	return answer.ok() ? Status::success(Done{}) : Status::failure(answer.error);
}

}  // namespace

// One request in flight. It lives in the frame of the _request coroutine, and _pending holds only
// a plain pointer to it, so the entry must be gone from the map before that frame ends.
struct NakamaSocket::Pending {
	std::unique_ptr<Completion> completion;
	// The whole envelope, not just its message, because _request still has to look for an "error"
	// member in it.
	Json answer;
	// Why the socket ended the request, when it did.
	Failure failure;
};

// A zero or negative timeout is replaced by DEFAULT_TIMEOUT. Host and port are taken as given here
// and checked in open().
NakamaSocket::NakamaSocket(std::string host, int port, bool tls, std::chrono::milliseconds timeout, QObject* parent)
	: QObject(parent),
	  _host(std::move(host)),
	  _port(port),
	  _tls(tls),
	  _timeout(timeout.count() > 0 ? timeout : DEFAULT_TIMEOUT) {}

NakamaSocket::~NakamaSocket() {
	_release(make_failure(FailureKind::ABORTED, "the socket went away"));
}

// _connected becomes true only when open() has finished its checks, so this stays false between
// the handshake and the end of open(). The state test covers a connection that is already closing.
bool NakamaSocket::is_open() const {
	return _connected && _ws && _ws->state() == QAbstractSocket::ConnectedState;
}

// Ends the current connection and fails all waiting requests with the given reason. It also works
// with no websocket or no requests.
void NakamaSocket::_release(const Failure& failure) {
	// An open() still waiting compares this number with its own copy and gives up when they
	// differ.
	++_generation;
	_connected = false;
	// The map is emptied before any request is woken, so whatever runs as a result cannot disturb
	// this loop or find an entry that is already finished.
	auto pending = std::move(_pending);
	_pending.clear();
	for (auto& [cid, call] : pending) {
		// Must be set before finish(), because the woken request reads it to learn why it ended.
		call->failure = failure;
		call->completion->finish(Completion::End::ABORTED);
	}
	if (QWebSocket* ws = _ws.data()) {
		_ws = nullptr;
		// Disconnected before abort(), which can emit disconnected at once and would otherwise
		// lead back into _on_disconnected.
		QObject::disconnect(ws, nullptr, this, nullptr);
		if (ws->state() != QAbstractSocket::UnconnectedState) {
			ws->abort();
		}
		// Let go of it on a later turn: this may run inside the websocket's own signal (a handler
		// that deletes this socket), and the websocket must not be deleted under its own feet.
		ws->setParent(nullptr);
		ws->deleteLater();
	}
}

// Closes politely when connected and aborts through _release when still opening. The closed signal
// is not emitted for this, since the websocket is disconnected from this object first.
void NakamaSocket::close() {
	if (QWebSocket* ws = _ws.data(); ws != nullptr && ws->state() == QAbstractSocket::ConnectedState) {
		// A clean close: the websocket says goodbye and goes once the server has answered.
		_ws = nullptr;
		// With _ws already cleared, the _release at the end finds no websocket to abort, and the
		// closing handshake can go on. Dropping the parent lets the websocket outlive this object
		// until then.
		QObject::disconnect(ws, nullptr, this, nullptr);
		ws->setParent(nullptr);
		QObject::connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
		// A server that never answers the goodbye does not keep it alive.
		QTimer::singleShot(_timeout, ws, &QObject::deleteLater);
		ws->close();
	}
	_release(make_failure(FailureKind::SOCKET_CLOSED, "socket closed"));
}

// Starts a new connection, replacing one that exists. Session is taken by value because the
// coroutine may outlive the caller's copy. An empty token is refused before anything is touched,
// so an existing connection survives that call.
QCoro::Task<Status> NakamaSocket::open(Session session, bool appear_online) {
	QPointer<NakamaSocket> self(this);
	const std::string what = std::string("open ") + std::string(PATH_SOCKET);
	const std::vector<std::string> secrets = {session.token(), session.refresh_token()};
	if (session.token().empty()) {
		co_return failed<Done>(make_failure(FailureKind::NO_SESSION, "no session"), what, secrets);
	}
	if (_ws) {
		_release(make_failure(FailureKind::SOCKET_CLOSED, "socket reopened"));
	}
	// Marks this attempt. For example, an attempt numbered 5 that wakes to find _generation at 7
	// knows it was replaced or closed.
	const std::uint64_t generation = ++_generation;
	_secrets = secrets;
	if (_host.empty() || _port <= 0 || _port > PORT_LAST) {
		co_return failed<Done>(make_failure(FailureKind::CONNECTION, "no server address"), what, secrets);
	}

	QUrl url;
	url.setScheme(QString::fromUtf8(bytes_of(_tls ? SCHEME_WSS : SCHEME_WS)));
	url.setHost(QString::fromStdString(_host));
	url.setPort(_port);
	url.setPath(QString::fromUtf8(bytes_of(PATH_SOCKET)));
	QByteArray query;
	const auto add_item = [&query](std::string_view key, std::string_view value) {
		if (!query.isEmpty()) {
			query += '&';
		}
		// Encoding each part turns "&", "=" and "+" inside a value into %26, %3D and %2B, so a
		// value cannot split the query. The finished string is pure ASCII, which is why it can be
		// read as Latin-1 and parsed strictly.
		query += QUrl::toPercentEncoding(QString::fromUtf8(bytes_of(key)));
		query += '=';
		query += QUrl::toPercentEncoding(QString::fromUtf8(bytes_of(value)));
	};
	add_item(QUERY_LANG, DEFAULT_LANG);
	add_item(QUERY_STATUS, appear_online ? VALUE_TRUE : VALUE_FALSE);
	add_item(QUERY_TOKEN, session.token());
	add_item(QUERY_FORMAT, FORMAT_JSON);
	url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
	if (!url.isValid()) {
		co_return failed<Done>(make_failure(FailureKind::CONNECTION, "no server address"), what, secrets);
	}

	auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
	_ws = ws;
	_connected = false;
	// Connected from the start, so nothing the server sends early is lost.
	QObject::connect(ws, &QWebSocket::textMessageReceived, this, &NakamaSocket::_on_text);
	QObject::connect(ws, &QWebSocket::disconnected, this, &NakamaSocket::_on_disconnected);

	struct Outcome {
		bool connected = false;
		QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
		std::string error_text;
	};
	// Shared with the handlers below, so each of them can write to it however long it stays
	// connected.
	auto outcome = std::make_shared<Outcome>();
	auto completion = std::make_unique<Completion>(_timeout);
	Completion* done = completion.get();
	// The completion is the receiver of these connections, so Qt drops them when it is destroyed
	// and no handler runs with a stale pointer.
	QObject::connect(ws, &QWebSocket::connected, done, [done, outcome] {
		outcome->connected = true;
		done->finish(Completion::End::ANSWERED);
	});
	QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), done,
	                 [done, outcome, ws](QAbstractSocket::SocketError error) {
		                 outcome->error = error;
		                 outcome->error_text = ws->errorString().toStdString();
		                 done->finish(Completion::End::ANSWERED);
	                 });
	// A socket that closes without an error also ends the wait, instead of letting it run to the
	// timeout.
	QObject::connect(ws, &QWebSocket::disconnected, done, [done] { done->finish(Completion::End::ANSWERED); });
	QObject::connect(ws, &QObject::destroyed, done, [done] { done->finish(Completion::End::ABORTED); });
	ws->open(QNetworkRequest(url));

	co_await wait_for(done);
	// The first test must come first: once this object is gone, reading _generation would be
	// invalid. The failure below uses local copies only.
	if (!self || generation != _generation) {
		// Closed, reopened or destroyed meanwhile; whoever did that let go of this websocket.
		co_return failed<Done>(make_failure(FailureKind::ABORTED, "socket closed while opening"), what, secrets);
	}
	// The abort inside _release would otherwise signal the completion again after its result has
	// been read.
	QObject::disconnect(ws, nullptr, done, nullptr);
	if (done->end() == Completion::End::TIMED_OUT) {
		_release(make_failure(FailureKind::TIMEOUT, "no answer in time"));
		co_return failed<Done>(make_failure(FailureKind::TIMEOUT, "no answer in time"), what, secrets);
	}
	// The connection can be made and lost before this coroutine runs again. _on_disconnected
	// ignores that loss because _connected is still false, so it has to be caught here.
	if (!outcome->connected || _ws != ws || ws->state() != QAbstractSocket::ConnectedState) {
		Failure failure = outcome->connected
			                  ? make_failure(FailureKind::SOCKET_CLOSED, "socket closed right after opening")
			                  : open_failure(outcome->error, outcome->error_text);
		_release(failure);
		co_return failed<Done>(std::move(failure), what, secrets);
	}
	_connected = true;
	co_return Status::success(Done{});
}

// Sends one message and waits for the envelope that carries the same cid. Success returns that
// whole envelope; timeout, closing, an oversized message or a server "error" return a logged
// failure.
QCoro::Task<Result<Json>> NakamaSocket::_request(std::string key, Json body) {
	QPointer<NakamaSocket> self(this);
	const std::vector<std::string> secrets = _secrets;
	const std::string what = key;
	if (!is_open()) {
		co_return failed<Json>(make_failure(FailureKind::SOCKET_CLOSED, "socket is not open"), what, secrets);
	}
	const std::string cid = std::to_string(_next_cid++);
	Pending pending;
	pending.completion = std::make_unique<Completion>(_timeout);
	// Registered before sending, so the answer finds its entry whenever it comes. Several requests
	// can wait at once, each under its own id.
	_pending[cid] = &pending;
	Json envelope = Json::object();
	envelope[ENVELOPE_CID] = cid;
	envelope[key] = std::move(body);
	if (!_send_text(envelope, what)) {
		// Without this the map would keep a pointer into a coroutine frame that is about to end.
		_pending.erase(cid);
		co_return failed<Json>(make_failure(FailureKind::TOO_LARGE, "message over the server's size limit"), what,
		                       secrets);
	}

	co_await wait_for(pending.completion.get());
	if (self) {
		// After an answer or a _release the entry is already gone; after a timeout it is still
		// there and must be removed. The pointer comparison makes sure that only this request's
		// own entry is erased.
		const auto it = _pending.find(cid);
		if (it != _pending.end() && it->second == &pending) {
			_pending.erase(it);
		}
	}
	switch (pending.completion->end()) {
	case Completion::End::TIMED_OUT:
		co_return failed<Json>(make_failure(FailureKind::TIMEOUT, "no answer in time"), what, secrets);
	case Completion::End::ABORTED:
	case Completion::End::PENDING:
		// _release normally leaves its reason in pending.failure, such as "socket closed"; the
		// general message stands in when there is none.
		co_return failed<Json>(pending.failure.kind != FailureKind::NONE
		                           ? pending.failure
		                           : make_failure(FailureKind::ABORTED, "the socket went away"),
		                       what, secrets);
	case Completion::End::ANSWERED:
		break;
	}
	const Json& error = member(pending.answer, MSG_ERROR);
	if (!error.is_null()) {
		std::string message = json_string(member(error, KEY_MESSAGE));
		co_return failed<Json>(make_failure(FailureKind::SOCKET_ERROR, message.empty() ? "server error" : message, 0,
		                                    json_int32(member(error, KEY_CODE), 0)),
		                       what, secrets);
	}
	co_return Result<Json>::success(std::move(pending.answer));
}

QCoro::Task<Result<Match>> NakamaSocket::create_match(std::string name) {
	Json body = Json::object();
	// An empty name is left out of the body instead of being sent as an empty string.
	if (!name.empty()) {
		body[KEY_NAME] = name;
	}
	// Copied before the wait because this object may be gone afterwards; from there on the
	// coroutine uses only locals.
	const std::vector<std::string> secrets = _secrets;
	const Result<Json> answer = co_await _request(std::string(MSG_MATCH_CREATE), std::move(body));
	co_return answer_member<Match>(answer, MSG_MATCH, read_match, MSG_MATCH_CREATE, secrets);
}

QCoro::Task<Result<Match>> NakamaSocket::join_match(std::string match_id) {
	Json body = Json::object();
	body[KEY_MATCH_ID] = match_id;
	const std::vector<std::string> secrets = _secrets;
	const Result<Json> answer = co_await _request(std::string(MSG_MATCH_JOIN), std::move(body));
	co_return answer_member<Match>(answer, MSG_MATCH, read_match, MSG_MATCH_JOIN, secrets);
}

QCoro::Task<Status> NakamaSocket::leave_match(std::string match_id) {
	Json body = Json::object();
	body[KEY_MATCH_ID] = match_id;
	const Result<Json> answer = co_await _request(std::string(MSG_MATCH_LEAVE), std::move(body));
	co_return done_of(answer);
}

// Sends without a cid and without waiting. True means the text was handed to the websocket, not
// that it arrived; false means the socket is not open or the message is over the limit.
bool NakamaSocket::send_match_data(std::string match_id, std::int64_t op_code, std::string data,
                                   std::vector<UserPresence> presences, bool reliable) {
	if (!is_open()) {
		return false;
	}
	return _send_text(_match_data_envelope(match_id, op_code, bytes_of(data).toBase64().toStdString(), presences,
	                                       reliable),
	                  MSG_MATCH_DATA_SEND);
}

// Also built with empty data by the two size methods below, so a field added here is counted there
// too.
Json NakamaSocket::_match_data_envelope(const std::string& match_id, std::int64_t op_code, const std::string& base64,
                                        const std::vector<UserPresence>& presences, bool reliable) const {
	Json body = Json::object();
	body[KEY_MATCH_ID] = match_id;
	// int64 travels as a string, bytes as standard padded base64.
	body[KEY_OP_CODE] = std::to_string(op_code);
	body[KEY_DATA] = base64;
	// An empty list leaves the key out altogether, which also makes the envelope smaller.
	if (!presences.empty()) {
		Json list = Json::array();
		for (const auto& presence : presences) {
			list.push_back(presence_json(presence));
		}
		body[KEY_PRESENCES] = std::move(list);
	}
	body[KEY_RELIABLE] = reliable;
	Json envelope = Json::object();
	envelope[MSG_MATCH_DATA_SEND] = std::move(body);
	return envelope;
}

std::size_t NakamaSocket::match_data_size(const std::string& match_id, std::int64_t op_code, std::size_t byte_count,
                                          const std::vector<UserPresence>& presences, bool reliable) const {
	const std::size_t overhead = compact(_match_data_envelope(match_id, op_code, {}, presences, reliable)).size();
	// Rounds up to whole base64 groups: 10 bytes give (10 + 2) / 3 = 4 groups, so 16 characters on
	// top of the overhead.
	return overhead + (byte_count + 2) / 3 * 4;
}

std::size_t NakamaSocket::match_data_capacity(const std::string& match_id, std::int64_t op_code,
                                              const std::vector<UserPresence>& presences, bool reliable) const {
	constexpr std::size_t BASE64_GROUP_TEXT = 4;   // characters of base64 text ...
	constexpr std::size_t BASE64_GROUP_BYTES = 3;  // ... for every 3 bytes of data
	// Zero or less means no limit, the same reading as in _send_text; the result is then the
	// largest size_t, not an error value.
	if (_max_message_bytes <= 0) {
		return static_cast<std::size_t>(-1);
	}
	// Base64 text needs no escaping, so it adds exactly its own length to the empty envelope.
	const std::size_t overhead = compact(_match_data_envelope(match_id, op_code, {}, presences, reliable)).size();
	const auto limit = static_cast<std::size_t>(_max_message_bytes);
	if (overhead >= limit) {
		return 0;
	}
	// Dividing first rounds down to whole groups. With a limit of 1000 and an overhead of 200, 800
	// / 4 * 3 gives 600 bytes, which encode to exactly 800 characters; a 601st byte would need
	// 804.
	return (limit - overhead) / BASE64_GROUP_TEXT * BASE64_GROUP_BYTES;
}

// Callers must have checked is_open() first, because _ws is used without a test. A text of exactly
// the limit is still sent.
bool NakamaSocket::_send_text(const Json& envelope, std::string_view what) {
	const std::string text = compact(envelope);
	if (_max_message_bytes > 0 && text.size() > static_cast<std::size_t>(_max_message_bytes)) {
		// Sent, it would only make the server close the socket.
		log_line(LOG_TAG, std::string(what) + " of " + std::to_string(text.size()) + " bytes not sent: over the " +
		                      std::to_string(_max_message_bytes) + "-byte limit");
		return false;
	}
	_ws->sendTextMessage(QString::fromStdString(text));
	return true;
}

// The type is expected to be one of the CHANNEL_TYPE values and is sent unchecked, so a bad one
// comes back as whatever the server answers.
QCoro::Task<Result<Channel>> NakamaSocket::join_chat(std::string target, int type, bool persistence, bool hidden) {
	Json body = Json::object();
	body[KEY_TARGET] = target;
	body[KEY_TYPE] = type;
	body[KEY_PERSISTENCE] = persistence;
	body[KEY_HIDDEN] = hidden;
	const std::vector<std::string> secrets = _secrets;
	const Result<Json> answer = co_await _request(std::string(MSG_CHANNEL_JOIN), std::move(body));
	co_return answer_member<Channel>(answer, MSG_CHANNEL, read_channel, MSG_CHANNEL_JOIN, secrets);
}

QCoro::Task<Status> NakamaSocket::leave_chat(std::string channel_id) {
	Json body = Json::object();
	body[KEY_CHANNEL_ID] = channel_id;
	const Result<Json> answer = co_await _request(std::string(MSG_CHANNEL_LEAVE), std::move(body));
	co_return done_of(answer);
}

QCoro::Task<Result<ChannelMessageAck>> NakamaSocket::write_chat_message(std::string channel_id, std::string content) {
	Json body = Json::object();
	body[KEY_CHANNEL_ID] = channel_id;
	// Goes in as one JSON string. Content that is itself JSON, such as {"a":1}, is escaped and not
	// nested.
	body[KEY_CONTENT] = content;
	const std::vector<std::string> secrets = _secrets;
	const Result<Json> answer = co_await _request(std::string(MSG_CHANNEL_MESSAGE_SEND), std::move(body));
	co_return answer_member<ChannelMessageAck>(answer, MSG_CHANNEL_MESSAGE_ACK, read_channel_message_ack,
	                                           MSG_CHANNEL_MESSAGE_SEND, secrets);
}

// Succeeds only when an answer with a "pong" object comes back within the timeout, so it tests the
// whole round trip and not just the local socket state.
QCoro::Task<Status> NakamaSocket::ping() {
	const std::vector<std::string> secrets = _secrets;
	const Result<Json> answer = co_await _request(std::string(MSG_PING), Json::object());
	co_return answer_member<Done>(
		answer, MSG_PONG, [](const Json& pong) { return pong.is_object() ? std::optional<Done>(Done{}) : std::nullopt; },
		MSG_PING, secrets);
}

void NakamaSocket::_on_text(const QString& text) {
	auto parsed = parse_json(text.toStdString());
	if (!parsed || !parsed->is_object()) {
		log_line(LOG_TAG, "unreadable realtime message dropped");
		return;
	}
	const Json& cid = member(*parsed, ENVELOPE_CID);
	// Only a non-empty string counts as an id. Anything else, a number included, is treated as a
	// push.
	if (cid.is_string() && !cid.get_ref<const std::string&>().empty()) {
		const auto it = _pending.find(cid.get<std::string>());
		if (it != _pending.end()) {
			Pending* call = it->second;
			// Taken out before the request is woken, so a second answer with the same id finds
			// nothing to write to.
			_pending.erase(it);
			call->answer = std::move(*parsed);
			call->completion->finish(Completion::End::ANSWERED);
		}
		// An answer nobody waits for any more (its request timed out) is dropped.
		return;
	}
	_dispatch_push(*parsed);
}

// Turns a push into a signal. The keys are tried in a fixed order and the first one present
// decides; a value that cannot be read is logged and dropped, and the connection stays up.
void NakamaSocket::_dispatch_push(const Json& envelope) {
	// Each push carries one message; the handlers below may delete this socket, so every branch
	// returns right after its signal.
	const auto dropped = [](std::string_view key) {
		log_line(LOG_TAG, std::string("realtime ") + std::string(key) + " of the wrong shape dropped");
	};
	if (const Json& value = member(envelope, MSG_MATCH_DATA); !value.is_null()) {
		if (auto data = read_match_data(value)) {
			emit match_data_received(*data);
		} else {
			dropped(MSG_MATCH_DATA);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_MATCH_PRESENCE_EVENT); !value.is_null()) {
		if (auto event = read_match_presence_event(value)) {
			emit match_presence_received(*event);
		} else {
			dropped(MSG_MATCH_PRESENCE_EVENT);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_CHANNEL_MESSAGE); !value.is_null()) {
		if (auto message = read_channel_message(value)) {
			emit channel_message_received(*message);
		} else {
			dropped(MSG_CHANNEL_MESSAGE);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_CHANNEL_PRESENCE_EVENT); !value.is_null()) {
		if (auto event = read_channel_presence_event(value)) {
			emit channel_presence_received(*event);
		} else {
			dropped(MSG_CHANNEL_PRESENCE_EVENT);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_STATUS_PRESENCE_EVENT); !value.is_null()) {
		if (auto event = read_status_presence_event(value)) {
			emit status_presence_received(*event);
		} else {
			dropped(MSG_STATUS_PRESENCE_EVENT);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_NOTIFICATIONS); !value.is_null()) {
		if (auto notes = read_notifications(value)) {
			emit notifications_received(*notes);
		} else {
			dropped(MSG_NOTIFICATIONS);
		}
		return;
	}
	if (const Json& value = member(envelope, MSG_ERROR); !value.is_null()) {
		// Redacted before it is logged or emitted, because handlers receive this same failure.
		std::string message = redact(json_string(member(value, KEY_MESSAGE)), _secrets);
		const Failure failure = make_failure(FailureKind::SOCKET_ERROR, message.empty() ? "server error" : message, 0,
		                                     json_int32(member(value, KEY_CODE), 0));
		log_line(LOG_TAG, "realtime error: " + describe(failure));
		emit error_received(failure);
		return;
	}
	// Messages this client does not know (from a newer server) are ignored.
}

void NakamaSocket::_on_disconnected() {
	if (!_connected) {
		// Still opening: the opening call reads the outcome.
		return;
	}
	// The close reason has to be read before _release clears _ws. A reason of "restart" gives "the
	// server closed the socket (restart)".
	std::string reason = "the server closed the socket";
	if (_ws) {
		const std::string close_reason = _ws->closeReason().toStdString();
		if (!close_reason.empty()) {
			reason += " (" + close_reason + ")";
		}
	}
	const Failure failure = make_failure(FailureKind::SOCKET_CLOSED, redact(reason, _secrets));
	log_line(LOG_TAG, "realtime socket closed: " + failure.message);
	// Released before the signal, so a handler sees is_open() as false and may call open() again
	// or delete this object. Nothing after the emit touches a member.
	_release(failure);
	emit closed(failure);
}

}  // namespace kadi::nakama
