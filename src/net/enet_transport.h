#pragma once
// The local-network transport on ENet, the reliable datagram library. A host listens on a UDP port;
// guests join it by address and port. Every message travels as one reliable packet on one channel
// (its compact JSON text), so ENet keeps messages whole, once and in order; this class adds the
// peer numbering, the JSON framing and a connection time-out.
//
// ENet is serviced only inside poll, with a zero time-out, so nothing here ever blocks and every
// notification comes from the owner's poll on the main loop.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoints.h"
#include "net/net_protocol.h"
#include "net/net_transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace kadi {

class ENetTransport : public NetTransport {
	Q_OBJECT

public:
	static constexpr int DEFAULT_PORT = DEFAULT_LAN_PORT;
	static constexpr int DEFAULT_MAX_PEERS = 4;
	static constexpr int CHANNELS = 1;
	static constexpr int CHANNEL = 0;
	// Seconds of polled time a guest's connection may stay under way.
	static constexpr double CONNECT_TIMEOUT = 10.0;
	// Every interface.
	static constexpr std::string_view ANY_ADDRESS = "0.0.0.0";
	static constexpr std::string_view LOG_TAG = "net";
	static constexpr std::string_view UNREADABLE_PACKET = "unreadable packet from peer %d";
	static constexpr std::string_view TOO_MANY_UNREADABLE = "peer %d keeps sending unreadable packets; disconnected";
	static constexpr std::string_view TOO_LARGE = "a message of %d bytes is over the limit; not sent";
	static constexpr std::string_view NOT_KEEPING_UP = "peer %d is not taking its messages; disconnected";
	// A host disconnects a guest after this many packets it could not read.
	static constexpr int MAX_UNREADABLE = 8;
	// Bytes a host may hold queued for one guest and not yet delivered. A guest that lets more pile
	// up (it stopped reading, or asks for more than it takes) is disconnected, so the host's memory
	// stays bounded; any single message a receiver accepts still fits.
	static constexpr std::size_t MAX_QUEUED_BYTES = 2 * NetProtocol::MAX_MESSAGE_BYTES;
	// How long a guest being disconnected may leave the farewell unanswered before its slot is freed.
	static constexpr std::uint32_t FAREWELL_TIMEOUT_MS = 3000;
	// How long closing waits for the peers to take the last messages and answer the goodbye.
	static constexpr std::int64_t CLOSING_GRACE_MS = 500;

	explicit ENetTransport(QObject* parent = nullptr);
	~ENetTransport() override;
	ENetTransport(const ENetTransport&) = delete;
	ENetTransport& operator=(const ENetTransport&) = delete;

	// The IPv4 address host binds to: every interface by default. Set before host.
	void set_bind_address(std::string address) { _bind_address = std::move(address); }
	// Listens on port (0: a free port the system picks; see bound_port) for at most max_peers
	// guests, whom ENet itself refuses beyond that.
	NetResult host(int port, int max_peers) override;
	// Starts connecting to address (numeric or a name) on port (0 or less: the configured LAN port).
	NetResult join(const std::string& address, int port) override;

	void send(int peer_id, const Json& msg) override;
	// The packet is written once and handed to every guest.
	void broadcast(const Json& msg) override;
	// ENet lets the packets already queued for that guest go out before it disconnects, so a
	// refusal sent just before reaches the guest ahead of its departure.
	void disconnect_peer(int peer_id) override;
	// Queued packets are pushed out before the endpoint goes; no departure is notified.
	void close() override;
	void poll(double delta = 0.0) override;
	bool is_host() const override { return _is_host; }
	std::vector<int> peers() const override;

	// The UDP port a host listens on (0 when it does not).
	int bound_port() const;
	// Bytes of messages queued for one guest (or for all of them) and not yet delivered.
	std::size_t queued_bytes(int peer_id) const;
	std::size_t queued_bytes() const;
	// Bytes of messages handed to ENet since this transport was made, each guest's copy counted.
	std::uint64_t bytes_sent() const { return _bytes_sent; }

	// This machine's IPv4 addresses a guest on the local network could use, best first.
	static std::vector<std::string> local_addresses();
	// Leaves out loopback ("127."), IPv6 (any ":") and link-local ("169.254.") addresses and orders
	// the rest: "192.168." first, then "10.", then any other, then "172." (a container's network
	// last). Order within a rank is kept.
	static std::vector<std::string> rank_addresses(const std::vector<std::string>& addresses);

private:
	void _handle_connect(_ENetPeer* peer);
	void _handle_disconnect(_ENetPeer* peer);
	void _handle_receive(_ENetPeer* peer, std::string text);
	int _number_of(const _ENetPeer* peer) const;
	// Releases the endpoint without notifying anything.
	void _shutdown();
	// Queues one message's text for a peer, within its queue bound; false when it was not queued.
	bool _queue(int number, _ENetPeer* peer, const std::string& text);
	// Disconnects the guests that overflowed their queue since the last poll, dropping what they
	// had queued.
	void _drop_overflowing();

	// Bytes queued per guest; packets count themselves out when ENet frees them, which may happen
	// after this transport is gone, so they share it.
	struct Ledger {
		std::map<int, std::size_t> queued;
	};
	std::shared_ptr<Ledger> _ledger = std::make_shared<Ledger>();
	std::uint64_t _bytes_sent = 0;
	std::set<int> _overflowing;
	std::map<int, int> _unreadable;

	_ENetHost* _host = nullptr;
	bool _is_host = false;
	std::string _bind_address{ANY_ADDRESS};
	// Keyed by number, so ascending order is joining order.
	std::map<int, _ENetPeer*> _peers;
	int _next_peer = 1;
	_ENetPeer* _server_peer = nullptr;
	double _connecting_time = 0.0;
};

}  // namespace kadi
