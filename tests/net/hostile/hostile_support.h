#pragma once
// A hand-written client for the hostile tests: raw ENet connections to a host on 127.0.0.1 that send
// whatever text the test writes and keep everything that comes back, with no link in between to
// keep them honest.
#include <string>
#include <vector>

#include <enet/enet.h>

#include "net/net_protocol.h"
#include "platform/json.h"

namespace kadi::test {

class RawClient {
public:
	// One connection per number in connections, all to port on 127.0.0.1.
	RawClient(int port, int connections) {
		enet_initialize();
		_host = enet_host_create(nullptr, static_cast<std::size_t>(connections), 1, 0, 0);
		ENetAddress address{};
		enet_address_set_host_ip(&address, "127.0.0.1");
		address.port = static_cast<enet_uint16>(port);
		for (int i = 0; i < connections && _host != nullptr; ++i) {
			_peers.push_back(enet_host_connect(_host, &address, 1, 0));
		}
		_up.assign(_peers.size(), false);
		_down.assign(_peers.size(), false);
		received.resize(_peers.size());
	}
	~RawClient() {
		if (_host != nullptr) {
			enet_host_destroy(_host);
		}
	}
	RawClient(const RawClient&) = delete;
	RawClient& operator=(const RawClient&) = delete;

	// Services the connections unless the client has stopped reading.
	void service() {
		if (_host == nullptr || !reading) {
			return;
		}
		ENetEvent event{};
		while (enet_host_service(_host, &event, 0) > 0) {
			const int i = index_of(event.peer);
			switch (event.type) {
			case ENET_EVENT_TYPE_CONNECT:
				if (i >= 0) _up[static_cast<std::size_t>(i)] = true;
				break;
			case ENET_EVENT_TYPE_DISCONNECT:
				if (i >= 0) _down[static_cast<std::size_t>(i)] = true;
				break;
			case ENET_EVENT_TYPE_RECEIVE: {
				const std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
				enet_packet_destroy(event.packet);
				bytes_received += text.size();
				if (auto msg = NetProtocol::decode(text); msg && i >= 0) {
					received[static_cast<std::size_t>(i)].push_back(NetProtocol::narrow(*msg));
				}
				break;
			}
			case ENET_EVENT_TYPE_NONE:
				break;
			}
		}
	}

	void send_text(int connection, const std::string& text) {
		ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
		if (enet_peer_send(_peers[static_cast<std::size_t>(connection)], 0, packet) < 0) {
			enet_packet_destroy(packet);
		}
	}
	void send(int connection, std::string_view type, Json payload = Json::object(), const std::string& token = {}) {
		send_text(connection, NetProtocol::encode(NetProtocol::envelope(type, std::move(payload), token, 1)));
	}
	void flush() {
		if (_host != nullptr) {
			enet_host_flush(_host);
		}
	}
	// Gone without a goodbye message: ENet tells the host at once, the link hears only the drop.
	void drop(int connection) {
		enet_peer_disconnect_now(_peers[static_cast<std::size_t>(connection)], 0);
		_down[static_cast<std::size_t>(connection)] = true;
	}

	// Everything this client queued has reached the host and was acknowledged.
	bool all_delivered() const {
		for (ENetPeer* peer : _peers) {
			if (peer->state == ENET_PEER_STATE_CONNECTED &&
			    (!enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->sentReliableCommands))) {
				return false;
			}
		}
		return true;
	}

	bool is_up(int connection) const { return _up[static_cast<std::size_t>(connection)]; }
	bool is_down(int connection) const { return _down[static_cast<std::size_t>(connection)]; }

	// The messages of one type a connection received, in order.
	std::vector<Json> of_type(int connection, std::string_view type) const {
		std::vector<Json> out;
		for (const Json& msg : received[static_cast<std::size_t>(connection)]) {
			if (json_string(member(msg, net_keys::TYPE)) == type) {
				out.push_back(msg);
			}
		}
		return out;
	}

	bool reading = true;
	std::size_t bytes_received = 0;
	std::vector<std::vector<Json>> received;

private:
	int index_of(const ENetPeer* peer) const {
		for (std::size_t i = 0; i < _peers.size(); ++i) {
			if (_peers[i] == peer) {
				return static_cast<int>(i);
			}
		}
		return -1;
	}

	ENetHost* _host = nullptr;
	std::vector<ENetPeer*> _peers;
	std::vector<bool> _up;
	std::vector<bool> _down;
};

}  // namespace kadi::test
