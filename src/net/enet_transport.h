#pragma once
// The local-network transport on ENet, the reliable datagram library. A host listens on a UDP port;
// guests join it by address and port. Every message travels as one reliable packet on one channel
// (its compact JSON text), so ENet keeps messages whole, once and in order; this class adds the
// peer numbering, the JSON framing and a connection time-out.
//
// ENet is serviced only inside poll, with a zero time-out, so nothing here ever blocks and every
// notification comes from the owner's poll on the main loop.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoints.h"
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
