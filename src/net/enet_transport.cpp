#include "net/enet_transport.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <utility>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>

#include <enet/enet.h>

#include "net/net_protocol.h"
#include "platform/log.h"

namespace kadi {

namespace {

// ENet wants one initialisation per process; transports count themselves in and out.
int enet_users = 0;

void enet_acquire() {
	if (enet_users++ == 0) {
		enet_initialize();
	}
}

void enet_release() {
	if (--enet_users == 0) {
		enet_deinitialize();
	}
}

// A peer may have this many bytes of partial packets waiting, so a flood of fragments cannot grow
// memory without bound.
constexpr std::size_t MAX_WAITING_BYTES = 4 * NetProtocol::MAX_MESSAGE_BYTES;
// ENet's own ceiling on peers per endpoint.
constexpr int MAX_ENET_PEERS = ENET_PROTOCOL_MAXIMUM_PEER_ID;

void limit_sizes(ENetHost* host) {
	host->maximumPacketSize = NetProtocol::MAX_MESSAGE_BYTES;
	host->maximumWaitingData = MAX_WAITING_BYTES;
}

std::string fill_number(std::string_view pattern, std::int64_t number) {
	std::string line(pattern);
	line.replace(line.find("%d"), 2, std::to_string(number));
	return line;
}

// A message's wire text, or nothing when a receiver would refuse it: such a packet is never
// acknowledged, and every later message on the channel would wait behind it for good.
std::optional<std::string> wire_text(const Json& msg) {
	std::string text = NetProtocol::encode(msg);
	if (text.size() > NetProtocol::MAX_MESSAGE_BYTES) {
		log_line(ENetTransport::LOG_TAG, fill_number(ENetTransport::TOO_LARGE, static_cast<std::int64_t>(text.size())));
		return std::nullopt;
	}
	return text;
}

// Rides on each queued packet: which guest it is for, so it counts itself out when ENet frees it.
struct Tally {
	std::shared_ptr<void> ledger_owner;
	std::map<int, std::size_t>* queued;
	int peer;
	std::size_t bytes;
};

void ENET_CALLBACK count_out(ENetPacket* packet) {
	auto* tally = static_cast<Tally*>(packet->userData);
	if (tally == nullptr) {
		return;
	}
	const auto it = tally->queued->find(tally->peer);
	if (it != tally->queued->end()) {
		it->second -= std::min(it->second, tally->bytes);
		if (it->second == 0) {
			tally->queued->erase(it);
		}
	}
	packet->userData = nullptr;
	delete tally;
}

// Address texts left out of the local list: loopback, link-local, and any IPv6 form.
constexpr std::string_view LOOPBACK_PREFIX = "127.";
constexpr std::string_view LINK_LOCAL_PREFIX = "169.254.";
constexpr char IPV6_SEPARATOR = ':';
// Ranked first to last: a home or office network, a larger private one (often a VPN), anything
// else, and the 172.16/12 range where container and virtual machine bridges usually live.
constexpr std::string_view HOME_PREFIX = "192.168.";
constexpr std::string_view PRIVATE_PREFIX = "10.";
constexpr std::string_view BRIDGE_PREFIX = "172.";
constexpr int RANK_HOME = 0;
constexpr int RANK_PRIVATE = 1;
constexpr int RANK_OTHER = 2;
constexpr int RANK_BRIDGE = 3;

int address_rank(std::string_view address) {
	if (address.starts_with(HOME_PREFIX)) {
		return RANK_HOME;
	}
	if (address.starts_with(PRIVATE_PREFIX)) {
		return RANK_PRIVATE;
	}
	if (address.starts_with(BRIDGE_PREFIX)) {
		return RANK_BRIDGE;
	}
	return RANK_OTHER;
}

}  // namespace

ENetTransport::ENetTransport(QObject* parent) : NetTransport(parent) { enet_acquire(); }

ENetTransport::~ENetTransport() {
	_shutdown();
	enet_release();
}

NetResult ENetTransport::host(int port, int max_peers) {
	_shutdown();
	ENetAddress address{};
	if (port < 0 || port > std::numeric_limits<enet_uint16>::max() ||
	    enet_address_set_host_ip(&address, _bind_address.c_str()) != 0) {
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::INVALID_DATA, "no such address to listen on");
	}
	address.port = static_cast<enet_uint16>(port);
	_host = enet_host_create(&address, static_cast<std::size_t>(std::clamp(max_peers, 1, MAX_ENET_PEERS)), CHANNELS, 0, 0);
	if (_host == nullptr) {
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::NETWORK, "could not listen on port " + std::to_string(port));
	}
	limit_sizes(_host);
	_is_host = true;
	_set_status(Status::LISTENING);
	return NetResult::success();
}

NetResult ENetTransport::join(const std::string& address, int port) {
	_shutdown();
	if (port <= 0) {
		port = Endpoints::lan_port();
	}
	ENetAddress target{};
	if (port > std::numeric_limits<enet_uint16>::max() || address.empty() ||
	    enet_address_set_host(&target, address.c_str()) != 0) {
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::CANNOT_CONNECT, "no such address: " + address);
	}
	target.port = static_cast<enet_uint16>(port);
	_host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
	if (_host == nullptr) {
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::NETWORK, "could not open a local endpoint");
	}
	limit_sizes(_host);
	_server_peer = enet_host_connect(_host, &target, CHANNELS, 0);
	if (_server_peer == nullptr) {
		_shutdown();
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::CANNOT_CONNECT, "could not start a connection");
	}
	_is_host = false;
	_connecting_time = 0.0;
	_set_status(Status::CONNECTING);
	return NetResult::success();
}

bool ENetTransport::_queue(int number, ENetPeer* peer, const std::string& text) {
	if (_is_host) {
		if (_overflowing.count(number) > 0) {
			return false;
		}
		if (queued_bytes(number) + text.size() > MAX_QUEUED_BYTES) {
			// Dropped on the next poll: disconnecting here would notify the owner from inside its send.
			_overflowing.insert(number);
			return false;
		}
	}
	ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
	if (packet == nullptr) {
		return false;
	}
	packet->userData = new Tally{_ledger, &_ledger->queued, number, text.size()};
	packet->freeCallback = count_out;
	_ledger->queued[number] += text.size();
	if (enet_peer_send(peer, CHANNEL, packet) < 0) {
		enet_packet_destroy(packet);
		return false;
	}
	_bytes_sent += text.size();
	return true;
}

void ENetTransport::send(int peer_id, const Json& msg) {
	ENetPeer* peer = nullptr;
	int number = HOST_PEER;
	if (_is_host) {
		const auto it = _peers.find(peer_id);
		peer = it == _peers.end() ? nullptr : it->second;
		number = peer_id;
	} else {
		peer = _server_peer;
	}
	if (peer == nullptr || _host == nullptr) {
		return;
	}
	if (const auto text = wire_text(msg)) {
		_queue(number, peer, *text);
	}
}

void ENetTransport::broadcast(const Json& msg) {
	if (!_is_host) {
		send(HOST_PEER, msg);
		return;
	}
	if (_host == nullptr || _peers.empty()) {
		return;
	}
	// The text is written once; each guest gets its own packet of it, so each guest's queue is
	// counted on its own.
	const auto text = wire_text(msg);
	if (!text) {
		return;
	}
	for (const auto& [number, peer] : _peers) {
		_queue(number, peer, *text);
	}
}

std::size_t ENetTransport::queued_bytes(int peer_id) const {
	const auto it = _ledger->queued.find(peer_id);
	return it == _ledger->queued.end() ? 0 : it->second;
}

std::size_t ENetTransport::queued_bytes() const {
	std::size_t total = 0;
	for (const auto& [number, bytes] : _ledger->queued) {
		total += bytes;
	}
	return total;
}

void ENetTransport::_drop_overflowing() {
	QPointer<ENetTransport> self(this);
	const std::set<int> overflowing = std::move(_overflowing);
	_overflowing.clear();
	for (const int number : overflowing) {
		if (!self || _host == nullptr) {
			return;
		}
		const auto it = _peers.find(number);
		if (it == _peers.end()) {
			continue;
		}
		log_line(LOG_TAG, fill_number(NOT_KEEPING_UP, number));
		// Drops everything still queued for it at once, unlike a farewell that waits for the queue.
		enet_peer_disconnect(it->second, 0);
		enet_peer_timeout(it->second, 0, FAREWELL_TIMEOUT_MS, FAREWELL_TIMEOUT_MS);
		_peers.erase(it);
		_unreadable.erase(number);
		emit peer_left(number, Reason::ERROR);
	}
}

void ENetTransport::disconnect_peer(int peer_id) {
	if (!_is_host) {
		return;
	}
	const auto it = _peers.find(peer_id);
	if (it == _peers.end()) {
		return;
	}
	enet_peer_disconnect_later(it->second, 0);
	// A guest that never answers the farewell must not keep its slot for ENet's full time-out.
	enet_peer_timeout(it->second, 0, FAREWELL_TIMEOUT_MS, FAREWELL_TIMEOUT_MS);
	_peers.erase(it);
	_overflowing.erase(peer_id);
	_unreadable.erase(peer_id);
	emit peer_left(peer_id, Reason::CLEAN);
}

void ENetTransport::_shutdown() {
	if (_host == nullptr) {
		return;
	}
	std::set<ENetPeer*> leaving;
	for (const auto& [number, peer] : _peers) {
		enet_peer_disconnect_later(peer, 0);
		leaving.insert(peer);
	}
	if (_server_peer != nullptr) {
		enet_peer_disconnect_later(_server_peer, 0);
		leaving.insert(_server_peer);
	}
	// One flush sends only what the peers' windows admit: on a loaded machine the last messages and
	// the goodbye would stay queued and the peers would see a lost link. Serve the farewells until
	// every peer has answered or the grace has passed.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CLOSING_GRACE_MS);
	while (!leaving.empty()) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) {
			break;
		}
		ENetEvent event{};
		const int served = enet_host_service(_host, &event, static_cast<enet_uint32>(std::min<std::int64_t>(left.count(), 10)));
		if (served < 0) {
			break;
		}
		if (served == 0) {
			continue;
		}
		if (event.type == ENET_EVENT_TYPE_RECEIVE) {
			enet_packet_destroy(event.packet);
		} else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
			leaving.erase(event.peer);
		}
	}
	enet_host_flush(_host);
	enet_host_destroy(_host);
	_host = nullptr;
	_peers.clear();
	_server_peer = nullptr;
	_overflowing.clear();
	_unreadable.clear();
}

void ENetTransport::close() {
	if (_host == nullptr) {
		return;
	}
	_shutdown();
	_set_status(Status::CLOSED);
}

void ENetTransport::poll(double delta) {
	if (_host == nullptr) {
		return;
	}
	QPointer<ENetTransport> self(this);
	if (_status == Status::CONNECTING) {
		_connecting_time += delta;
		if (_connecting_time > CONNECT_TIMEOUT) {
			close();
			_set_status(Status::FAILED);
			emit peer_left(HOST_PEER, Reason::TIMEOUT);
			return;
		}
	}
	_drop_overflowing();
	ENetEvent event{};
	while (self && _host != nullptr && enet_host_service(_host, &event, 0) > 0) {
		switch (event.type) {
		case ENET_EVENT_TYPE_CONNECT:
			_handle_connect(event.peer);
			break;
		case ENET_EVENT_TYPE_DISCONNECT:
			_handle_disconnect(event.peer);
			break;
		case ENET_EVENT_TYPE_RECEIVE: {
			// Copied out and freed first: the handler may close the endpoint.
			std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
			enet_packet_destroy(event.packet);
			_handle_receive(event.peer, std::move(text));
			break;
		}
		case ENET_EVENT_TYPE_NONE:
			break;
		}
	}
}

void ENetTransport::_handle_connect(ENetPeer* peer) {
	if (_is_host) {
		const int number = _next_peer++;
		_peers[number] = peer;
		emit peer_joined(number);
		return;
	}
	_server_peer = peer;
	_set_status(Status::CONNECTED);
	emit peer_joined(HOST_PEER);
}

void ENetTransport::_handle_disconnect(ENetPeer* peer) {
	if (_is_host) {
		const int number = _number_of(peer);
		// A guest this host turned away itself was reported already.
		if (number < 0) {
			return;
		}
		_peers.erase(number);
		_overflowing.erase(number);
		_unreadable.erase(number);
		emit peer_left(number, Reason::CLEAN);
		return;
	}
	if (peer != _server_peer) {
		return;
	}
	_server_peer = nullptr;
	if (_status == Status::CONNECTING) {
		_set_status(Status::FAILED);
		emit peer_left(HOST_PEER, Reason::REFUSED);
	} else {
		_set_status(Status::CLOSED);
		emit peer_left(HOST_PEER, Reason::CLEAN);
	}
}

void ENetTransport::_handle_receive(ENetPeer* peer, std::string text) {
	int sender = HOST_PEER;
	if (_is_host) {
		sender = _number_of(peer);
		if (sender < 0) {
			return;
		}
	} else if (peer != _server_peer) {
		return;
	}
	auto msg = NetProtocol::decode(text);
	if (!msg) {
		log_line(LOG_TAG, fill_number(UNREADABLE_PACKET, sender));
		// Nothing honest sends these; one that keeps at it is only costing the host.
		if (_is_host && ++_unreadable[sender] >= MAX_UNREADABLE) {
			log_line(LOG_TAG, fill_number(TOO_MANY_UNREADABLE, sender));
			disconnect_peer(sender);
		}
		return;
	}
	emit message(sender, *msg);
}

int ENetTransport::_number_of(const ENetPeer* peer) const {
	for (const auto& [number, known] : _peers) {
		if (known == peer) {
			return number;
		}
	}
	return -1;
}

std::vector<int> ENetTransport::peers() const {
	std::vector<int> out;
	if (_is_host) {
		for (const auto& [number, peer] : _peers) {
			out.push_back(number);
		}
	} else if (_server_peer != nullptr) {
		out.push_back(HOST_PEER);
	}
	return out;
}

int ENetTransport::bound_port() const { return _host != nullptr && _is_host ? _host->address.port : 0; }

std::vector<std::string> ENetTransport::local_addresses() {
	std::vector<std::string> all;
	for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
		all.push_back(address.toString().toStdString());
	}
	return rank_addresses(all);
}

std::vector<std::string> ENetTransport::rank_addresses(const std::vector<std::string>& addresses) {
	std::vector<std::string> out;
	for (const std::string& address : addresses) {
		if (address.starts_with(LOOPBACK_PREFIX) || address.find(IPV6_SEPARATOR) != std::string::npos ||
		    address.starts_with(LINK_LOCAL_PREFIX)) {
			continue;
		}
		out.push_back(address);
	}
	std::stable_sort(out.begin(), out.end(),
	                 [](const std::string& a, const std::string& b) { return address_rank(a) < address_rank(b); });
	return out;
}

}  // namespace kadi
