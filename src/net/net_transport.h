#pragma once
// The one interface through which a table link moves messages between a host and its guests,
// whatever carries them (the local network, the game server's relayed match, or the in-process
// loopback). A transport moves message mappings and reports peers arriving and leaving; it knows
// nothing of seats, tokens or message types.
//
// Peers are numbered by the transport: a host numbers its guests 1, 2, 3 ... in the order they
// connect and never reuses a number; a guest sees only its host, as HOST_PEER.
//
// What every transport promises: sending never waits and never fails loudly (an unknown peer is
// ignored); each message arrives whole and once, in the order its sender sent it; a departure is
// reported after every message the peer sent before leaving, so a goodbye arrives before the
// departure; transports that deliver on polling deliver only inside poll.
//
// Handlers of the notifications may close the transport, or schedule its deletion with
// deleteLater; they must not delete it outright.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "platform/json.h"

namespace kadi {

// What an opening operation gives: success, or the kind of failure with a line for the log.
enum class NetError : std::uint8_t {
	NONE,            // success
	UNAVAILABLE,     // the transport does not offer the operation
	CANNOT_CONNECT,  // nothing to connect to, or no connection could be started
	INVALID_DATA,    // an argument or an answer could not be used
	NETWORK,         // the failure the network layer reported (a port that is taken, say)
};

struct NetResult {
	NetError error = NetError::NONE;
	std::string detail;

	bool ok() const { return error == NetError::NONE; }
	static NetResult success() { return {}; }
	static NetResult failure(NetError error, std::string detail = {}) { return {error, std::move(detail)}; }
};

// "none", "unavailable", "cannot_connect", "invalid_data", "network".
std::string_view net_error_name(NetError error);

class NetTransport : public QObject {
	Q_OBJECT

public:
	enum class Status { IDLE, LISTENING, CONNECTING, CONNECTED, CLOSED, FAILED };
	Q_ENUM(Status)
	enum class Reason { CLEAN, TIMEOUT, REFUSED, ERROR };
	Q_ENUM(Reason)

	// The host as its guests number it. A host numbers its guests from 1.
	static constexpr int HOST_PEER = 0;

	explicit NetTransport(QObject* parent = nullptr);
	~NetTransport() override;

	// On success the transport hosts and accepts guests.
	virtual NetResult host(int port, int max_peers);
	// On success a connection to a host is under way; it is up when peer_joined(HOST_PEER) comes.
	virtual NetResult join(const std::string& address, int port);
	// A host sends to that guest; a guest sends to its host whatever the number.
	virtual void send(int peer_id, const Json& msg);
	// A host sends to every guest; a guest sends to its host.
	virtual void broadcast(const Json& msg);
	// A host turns a guest away and reports peer_left(peer_id, CLEAN) at once.
	virtual void disconnect_peer(int peer_id);
	virtual void close();
	// Called by the owner every frame with the seconds since the last call.
	virtual void poll(double delta = 0.0);
	virtual Status status() const;
	virtual bool is_host() const;
	// A host: its guests' numbers ascending (never itself). A guest: HOST_PEER while it holds a
	// connection, else nothing.
	virtual std::vector<int> peers() const;

signals:
	void peer_joined(int peer_id);
	void peer_left(int peer_id, kadi::NetTransport::Reason reason);
	void message(int peer_id, const kadi::Json& msg);
	// Only when the status changes.
	void status_changed(kadi::NetTransport::Status status);

protected:
	// Records the status and notifies status_changed when it differs from the last one.
	void _set_status(Status status);

	Status _status = Status::IDLE;
};

// "idle", "listening", ...; "clean", "timeout", ...: for log lines and test output.
std::string_view status_name(NetTransport::Status status);
std::string_view reason_name(NetTransport::Reason reason);

}  // namespace kadi
