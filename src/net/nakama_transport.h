#pragma once
// The server match transport: a table's messages relayed through the game server instead of a
// direct connection. Every player of a table enters the same named match (the public room, or the
// table's own "kadi-t-<code>" match); the server relays match data between them, and the players
// agree among themselves who is host. Each message travels as one match data message with op code
// OP_KADI whose data is the compact JSON text of the envelope.
//
// Peer numbers: this player's own presence is peer 1 and every other presence gets the next number
// as it becomes known, never reused. On a client the elected host is then re-keyed to HOST_PEER, so
// a client always addresses the host as 0 and any other player by its own number.
//
// Electing the host. A player alone in the match is its host. Players already in a match cannot
// change their election when someone arrives, so the elected host tells every newcomer so, with a
// claim (op code OP_HOST_CLAIM, addressed to the newcomer alone). A newcomer who finds others in the
// match waits up to claim_wait() for a claim and takes the claimer as host; without one (nobody
// there holds the table, for example while everyone rejoins after the host dropped) it falls back to
// the first session id in plain text order among all presences it sees, its own included, so players
// who see the same presences elect the same host. Without the claims, a newcomer whose session id
// sorted first would elect itself beside the existing host. After a host lost its socket, it comes
// back as a returning host (host at once, claiming to all) and its guests as awaiting guests (they
// wait for the claim even in an empty match), so the table it holds goes on.
//
// Everything arrives by the socket's notifications: poll does nothing. Notifications that come in
// while an open is under way are held and delivered on a later turn of the loop, after the opener
// has subscribed; only the peer_joined of the presences found at opening come before open returns.
//
// Size: the server reads at most max_message_bytes() of one realtime message and closes a socket
// that sends more. A message whose match data fits goes whole (OP_KADI); a larger one goes as
// numbered pieces (OP_KADI_PIECE), each data being "<serial> <index> <count>\n" and the next part of
// the envelope's text. A receiver joins one sender's pieces in order and reads the whole once the
// last has come; a piece out of order, or a message beyond MAX_JOINED_BYTES or MAX_PIECES, is
// dropped with a warning.
//
// The transport signs in through the account its owner hands in (which holds the client and the
// session) and opens its own realtime socket. A transport is opened once; a link makes a new one to
// rejoin.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "locale/string_keys.h"
#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_types.h"
#include "net/nakama/nakama_wait.h"
#include "net/net_protocol.h"
#include "net/net_transport.h"
#include "net/server_account.h"

namespace kadi {

// Why an opening failed, or why the hall could not be entered: string keys a screen shows.
namespace net_reasons {
inline constexpr std::string_view NO_SDK = string_keys::NET_NO_SDK;
inline constexpr std::string_view SIGN_IN_FAILED = string_keys::NET_SIGN_IN_FAILED;
inline constexpr std::string_view NO_SOCKET = string_keys::NET_NO_SOCKET;
inline constexpr std::string_view NO_ROOM = string_keys::NET_NO_ROOM;
inline constexpr std::string_view NO_HALL = string_keys::NET_NO_HALL;
}  // namespace net_reasons

class NakamaTransport : public NetTransport {
	Q_OBJECT

public:
	// The op code of every table message.
	static constexpr std::int64_t OP_KADI = 1;
	// The op code of the elected host's claim to a newcomer; never handed on as a message.
	static constexpr std::int64_t OP_HOST_CLAIM = 2;
	// How long a newcomer waits for the host's claim before electing by session id.
	static constexpr std::chrono::milliseconds CLAIM_WAIT{2000};
	// The op code of one piece of a message too large to go whole.
	static constexpr std::int64_t OP_KADI_PIECE = 3;
	// Most a receiver joins of one message (the most any message may be), and most pieces it takes
	// for one.
	static constexpr std::size_t MAX_JOINED_BYTES = NetProtocol::MAX_MESSAGE_BYTES;
	static constexpr int MAX_PIECES = 4096;
	static constexpr std::string_view PIECE_DROPPED = "piece of a message from peer %d dropped: %s";
	static constexpr std::string_view NOT_SENT = "a message of %d bytes could not be sent";

	// The data of each piece of text when each may carry capacity bytes; empty when even the
	// smallest piece would not fit.
	static std::vector<std::string> split_pieces(std::string_view text, std::size_t capacity, std::uint64_t serial);

	static constexpr std::string_view LOG_TAG = "nakama";
	// Filled with the reason key and the detail.
	static constexpr std::string_view FAILURE_LINE = "%s (%s)";
	static constexpr std::string_view UNREADABLE_PACKET = "unreadable packet from peer %d";
	static constexpr std::string_view NO_SESSION_DETAIL = "no session";
	static constexpr std::string_view NO_LIBRARY_DETAIL = "the client library is not there";
	static constexpr std::string_view OPENED_ALREADY_DETAIL = "the transport was opened already";
	static constexpr std::string_view CLOSED_DETAIL = "closed while opening";
	static constexpr std::string_view NO_OWN_PRESENCE_DETAIL = "the match named no presence of ours";

	explicit NakamaTransport(ServerAccount account, QObject* parent = nullptr);
	~NakamaTransport() override;
	NakamaTransport(const NakamaTransport&) = delete;
	NakamaTransport& operator=(const NakamaTransport&) = delete;

	// Signs in as player_name, opens the socket and enters the named match room ("" is the public
	// room of the endpoints), then elects the host. Success, UNAVAILABLE (no client library; notifies
	// connect_failed("net.no_sdk") and leaves the status alone) or CANNOT_CONNECT (logs a warning,
	// status FAILED, connect_failed with "net.sign_in_failed", "net.no_socket" or "net.no_room").
	// A failed opening leaves nothing open.
	QCoro::Task<NetResult> open_public(std::string player_name, std::string room = {});
	// Signs in and opens the socket without entering a match, for the hall. Same result codes, but
	// nothing is notified or logged.
	QCoro::Task<NetResult> open_hall_only(std::string player_name);

	// To that peer's presence alone; nothing for an unknown peer or without a match.
	void send(int peer_id, const Json& msg) override;
	// The host: to the whole match. A guest: to the host alone, so that no guest's message (which
	// carries its seat token) reaches another guest.
	void broadcast(const Json& msg) override;
	// Leaves the match and closes the socket without waiting; no departure is notified.
	void close() override;
	bool is_host() const override { return _is_host; }
	// Every known peer but this player, ascending.
	std::vector<int> peers() const override;

	std::string match_id() const;
	nakama::NakamaSocket* socket() const { return _socket.data(); }
	std::optional<nakama::Session> session() const { return _session; }

	// The server's read limit the socket keeps to (the endpoints' value unless set).
	int max_message_bytes() const { return _max_message_bytes; }
	void set_max_message_bytes(int bytes);

	std::chrono::milliseconds claim_wait() const { return _claim_wait; }
	// Zero or less: no wait, the election goes by session id at once.
	void set_claim_wait(std::chrono::milliseconds wait) { _claim_wait = wait; }

	// Set before opening. A host coming back to its own table's match after losing its socket: it
	// takes the match as host whoever is there, without waiting, and claims it to everyone present.
	void set_returning_host(bool returning) { _returning_host = returning; }
	// A guest coming back after losing its host: it waits for a claim even when it finds the match
	// empty, since its host may be on the way back too.
	void set_awaiting_host(bool awaiting) { _awaiting_host = awaiting; }

signals:
	// reason is one of net_reasons.
	void connect_failed(const std::string& reason);
	void room_ready(bool is_host);

private:
	enum class Phase { IDLE, OPENING, OPEN };

	// A push that came in while an open was under way or while earlier ones wait their turn.
	struct Held {
		std::optional<nakama::MatchData> data;
		std::optional<nakama::MatchPresenceEvent> presence;
	};

	// What signing in and opening the socket gave; reason is the key that applies to a failure ("" when
	// the transport was closed or went away meanwhile).
	struct Connected {
		NetResult result;
		std::string_view reason;
	};

	// Signs in and opens the socket; on failure nothing of it is left open.
	QCoro::Task<Connected> _connect(std::string player_name);
	NetResult _fail(std::string_view reason, const std::string& detail);
	void _drop_socket();
	void _settle(const nakama::Match& match);
	// A new session gets the next peer number; a known one only has its presence replaced.
	int _note(const nakama::UserPresence& presence);
	void _forget(int peer_id);
	void _send_claim(const std::vector<nakama::UserPresence>& to);
	// The envelope to those presences (everyone but this player when none), whole or in pieces.
	void _send_message(const Json& msg, const std::vector<nakama::UserPresence>& to);
	// Takes one piece; the whole message's text once its last piece has come.
	std::optional<std::string> _join_piece(int peer, const nakama::MatchData& data);

	void _on_match_data(const nakama::MatchData& data);
	void _on_match_presence(const nakama::MatchPresenceEvent& event);
	void _on_socket_closed();
	void _handle_data(const nakama::MatchData& data);
	void _handle_presence(const nakama::MatchPresenceEvent& event);
	void _release_held();

	// A message coming in pieces from one sender.
	struct Joining {
		std::uint64_t serial = 0;
		int count = 0;
		int next = 0;
		std::string text;
	};

	ServerAccount _account;
	int _max_message_bytes;
	std::uint64_t _next_serial = 1;
	std::map<std::string, Joining> _joining;
	QPointer<nakama::NakamaClient> _client;
	std::optional<nakama::Session> _session;
	QPointer<nakama::NakamaSocket> _socket;
	std::optional<nakama::Match> _match;
	Phase _phase = Phase::IDLE;
	bool _opened = false;
	// Bumped by close, so an open still under way knows it was overtaken.
	std::uint64_t _generation = 0;

	bool _is_host = false;
	std::map<std::string, int> _peer_by_session;
	std::map<int, std::string> _session_by_peer;
	std::map<int, nakama::UserPresence> _presence_by_peer;
	int _next_peer = 1;
	std::string _own_session;
	std::string _host_session;

	std::chrono::milliseconds _claim_wait = CLAIM_WAIT;
	bool _returning_host = false;
	bool _awaiting_host = false;
	// While a newcomer waits: the wait (owned by the waiting frame) and the first claimer.
	QPointer<nakama::Completion> _claim_pending;
	std::optional<nakama::UserPresence> _claimer;
	std::string _claim_match;

	std::deque<Held> _held;
	bool _release_scheduled = false;
};

}  // namespace kadi
