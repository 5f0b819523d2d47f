/*
 * Passes messages between transports in one process by pushing items straight into the other
 * side's inbox, which that side empties in poll. A host maps guest numbers to weak pointers, and a
 * guest keeps one weak pointer back together with its number. Departures travel as items in the
 * same inbox, so they arrive after messages sent earlier. Call host before a guest calls
 * connect_to.
 */
#include "net/loopback_transport.h"

#include <utility>

namespace kadi {

LoopbackTransport::LoopbackTransport(QObject* parent) : NetTransport(parent) {}

LoopbackTransport::~LoopbackTransport() {
	// A guest that vanishes has left; its host hears so at its next poll. Guests of a vanishing
	// host find it gone through their weak reference.
	if (!_is_host) {
		_leave_host();
	}
}

NetResult LoopbackTransport::host(int, int) {
	_is_host = true;
	_set_status(Status::LISTENING);
	return NetResult::success();
}

NetResult LoopbackTransport::connect_to(LoopbackTransport* server) {
	if (server == nullptr || !server->_is_host || server == this) {
		_set_status(Status::FAILED);
		return NetResult::failure(NetError::CANNOT_CONNECT, "no in-process host to connect to");
	}
	// Must run before _own_number is overwritten: the previous host is told of the departure under
	// the old number.
	_leave_host();
	_server = server;
	// Numbers are not reused: if guest 1 leaves after guest 2 joined, the next guest is 3.
	_own_number = server->_next_peer++;
	server->_guests[_own_number] = this;
	_set_status(Status::CONNECTED);
	emit server->peer_joined(_own_number);
	return NetResult::success();
}

void LoopbackTransport::send(int peer_id, const Json& msg) {
	if (_is_host) {
		const auto it = _guests.find(peer_id);
		if (it != _guests.end() && it->second) {
			it->second->_inbox.push_back(Item{HOST_PEER, false, msg});
		}
		return;
	}
	if (_server) {
		_server->_inbox.push_back(Item{_own_number, false, msg});
	}
}

void LoopbackTransport::broadcast(const Json& msg) {
	if (!_is_host) {
		send(HOST_PEER, msg);
		return;
	}
	for (const auto& [number, guest] : _guests) {
		if (guest) {
			guest->_inbox.push_back(Item{HOST_PEER, false, msg});
		}
	}
}

bool LoopbackTransport::_drop_guest(int peer_id) {
	const auto it = _guests.find(peer_id);
	if (it == _guests.end()) {
		return false;
	}
	QPointer<LoopbackTransport> guest = it->second;
	_guests.erase(it);
	if (guest) {
		guest->_server = nullptr;
		guest->_inbox.push_back(Item{HOST_PEER, true, Json()});
		guest->_set_status(Status::CLOSED);
	}
	return true;
}

// Clearing _server makes a second call do nothing, so close followed by destruction reports one
// departure.
void LoopbackTransport::_leave_host() {
	if (_server) {
		_server->_guests.erase(_own_number);
		_server->_inbox.push_back(Item{_own_number, true, Json()});
	}
	_server = nullptr;
}

void LoopbackTransport::disconnect_peer(int peer_id) {
	if (!_is_host) {
		return;
	}
	if (_drop_guest(peer_id)) {
		emit peer_left(peer_id, Reason::CLEAN);
	}
}

void LoopbackTransport::close() {
	if (_is_host) {
		QPointer<LoopbackTransport> self(this);
		// A peer_left handler may change _guests or delete this object, so the loop holds no
		// iterator across the signal and checks self after it.
		while (!_guests.empty()) {
			const int number = _guests.begin()->first;
			_drop_guest(number);
			emit peer_left(number, Reason::CLEAN);
			if (!self) {
				return;
			}
		}
	} else {
		_leave_host();
	}
	_set_status(Status::CLOSED);
}

void LoopbackTransport::poll(double) {
	// Whatever a handler sends back lands in a fresh inbox and waits for the next poll.
	std::vector<Item> taken;
	// The batch is a local, so it outlives this object if a handler deletes it; the remaining
	// items are then dropped.
	taken.swap(_inbox);
	QPointer<LoopbackTransport> self(this);
	for (Item& item : taken) {
		if (item.departure) {
			emit peer_left(item.sender, Reason::CLEAN);
		} else {
			emit message(item.sender, item.msg);
		}
		if (!self) {
			return;
		}
	}
}

std::vector<int> LoopbackTransport::peers() const {
	std::vector<int> out;
	if (_is_host) {
		for (const auto& [number, guest] : _guests) {
			if (guest) {
				out.push_back(number);
			}
		}
	} else if (_server) {
		out.push_back(HOST_PEER);
	}
	return out;
}

}  // namespace kadi
