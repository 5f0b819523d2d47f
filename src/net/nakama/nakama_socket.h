#pragma once
// The game server's realtime socket: a websocket at /ws carrying JSON envelopes. Requests carry a
// "cid" (a counter) and resume with the server's answer of the same cid, an error, a time-out or
// SOCKET_CLOSED when the socket drops first. Pushes from the server (match data, presences, chat
// messages, status, notifications, cid-less errors) arrive as signals.
//
// Lifetime: a request may outlive the socket; it then resumes with ABORTED without touching it.
// Receivers of the signals may delete the socket from inside a handler.
//
// Secrets: the session token travels in the socket's address and is cut out of every failure text
// and log line.
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_types.h"

class QWebSocket;

namespace kadi::nakama {

// The real server's default socket.max_message_size_bytes: it reads no more of one message and
// closes a socket that sends more.
inline constexpr int DEFAULT_MAX_MESSAGE_BYTES = 4096;

class NakamaSocket : public QObject {
	Q_OBJECT

public:
	// tls selects "wss". A time-out of zero or less means DEFAULT_TIMEOUT of the client.
	NakamaSocket(std::string host, int port, bool tls, std::chrono::milliseconds timeout,
	             QObject* parent = nullptr);
	~NakamaSocket() override;
	NakamaSocket(const NakamaSocket&) = delete;
	NakamaSocket& operator=(const NakamaSocket&) = delete;

	// Opens the socket with the session's token. appear_online: friends see this player online.
	// An open socket is closed first. A refused token gives UNAUTHORIZED.
	QCoro::Task<Status> open(Session session, bool appear_online = true);
	// Closes the socket; waiting requests end with SOCKET_CLOSED. closed() is not emitted.
	void close();
	bool is_open() const;

	// Join-or-create: everyone naming the same match enters the same relayed match. An empty name
	// makes a fresh match of its own.
	QCoro::Task<Result<Match>> create_match(std::string name = {});
	QCoro::Task<Result<Match>> join_match(std::string match_id);
	QCoro::Task<Status> leave_match(std::string match_id);
	// Sends data to the presences named, or to every other member when none are. The server does
	// not answer; false when the socket is not open, or the message would not fit the limit, and
	// nothing was sent.
	bool send_match_data(std::string match_id, std::int64_t op_code, std::string data,
	                     std::vector<UserPresence> presences = {}, bool reliable = true);
	// The most bytes of data one send_match_data with these values can carry within the limit (0
	// when not even an empty one fits).
	std::size_t match_data_capacity(const std::string& match_id, std::int64_t op_code,
	                                const std::vector<UserPresence>& presences = {}, bool reliable = true) const;
	// The bytes on the wire of one send_match_data with these values and byte_count bytes of data.
	std::size_t match_data_size(const std::string& match_id, std::int64_t op_code, std::size_t byte_count,
	                            const std::vector<UserPresence>& presences = {}, bool reliable = true) const;

	// The most bytes one message to the server may hold; nothing larger is sent (the server would
	// close the socket). Zero or less: no limit.
	void set_max_message_bytes(int bytes) { _max_message_bytes = bytes; }
	int max_message_bytes() const { return _max_message_bytes; }

	// type: CHANNEL_TYPE_ROOM for a named room (target is its name).
	QCoro::Task<Result<Channel>> join_chat(std::string target, int type, bool persistence = false,
	                                       bool hidden = false);
	QCoro::Task<Status> leave_chat(std::string channel_id);
	// content must be the text of a JSON object.
	QCoro::Task<Result<ChannelMessageAck>> write_chat_message(std::string channel_id, std::string content);

	QCoro::Task<Status> ping();

signals:
	void match_data_received(const kadi::nakama::MatchData& data);
	void match_presence_received(const kadi::nakama::MatchPresenceEvent& event);
	void channel_message_received(const kadi::nakama::ChannelMessage& message);
	void channel_presence_received(const kadi::nakama::ChannelPresenceEvent& event);
	void status_presence_received(const kadi::nakama::StatusPresenceEvent& event);
	void notifications_received(const std::vector<kadi::nakama::Notification>& notifications);
	// An error the server sent without a cid (the answer to a request that has none).
	void error_received(const kadi::nakama::Failure& error);
	// The socket ended without close(): dropped by the server or the network.
	void closed(const kadi::nakama::Failure& reason);

private:
	struct Pending;

	QCoro::Task<Result<Json>> _request(std::string key, Json body);
	// Sends the envelope when it fits the limit; false (and a log line) when it does not.
	bool _send_text(const Json& envelope, std::string_view what);
	Json _match_data_envelope(const std::string& match_id, std::int64_t op_code, const std::string& base64,
	                          const std::vector<UserPresence>& presences, bool reliable) const;
	void _on_text(const QString& text);
	void _on_disconnected();
	void _dispatch_push(const Json& envelope);
	// Ends every waiting request with failure and lets go of the websocket.
	void _release(const Failure& failure);

	std::string _host;
	int _port = 0;
	bool _tls = false;
	std::chrono::milliseconds _timeout;
	int _max_message_bytes = DEFAULT_MAX_MESSAGE_BYTES;
	QPointer<QWebSocket> _ws;
	bool _connected = false;
	// Bumped on every open and close, so an open that was overtaken knows it.
	std::uint64_t _generation = 0;
	std::uint64_t _next_cid = 1;
	std::map<std::string, Pending*> _pending;
	std::vector<std::string> _secrets;
};

}  // namespace kadi::nakama
