/*
 * Supplies the default behaviour of a transport and the words for its enumerations. Opening
 * operations answer UNAVAILABLE, sending, closing and polling do nothing, and the peer list is
 * empty, so a subclass overrides just what it offers. The status starts as IDLE and changes
 * through _set_status.
 */
#include "net/net_transport.h"

namespace kadi {

std::string_view net_error_name(NetError error) {
	switch (error) {
	case NetError::NONE: return "none";
	case NetError::UNAVAILABLE: return "unavailable";
	case NetError::CANNOT_CONNECT: return "cannot_connect";
	case NetError::INVALID_DATA: return "invalid_data";
	case NetError::NETWORK: return "network";
	}
	// Reached only by a value outside the enumeration. The switch has no default, which lets a
	// compiler warn when a new enumerator has no word.
	return "";
}

std::string_view status_name(NetTransport::Status status) {
	switch (status) {
	case NetTransport::Status::IDLE: return "idle";
	case NetTransport::Status::LISTENING: return "listening";
	case NetTransport::Status::CONNECTING: return "connecting";
	case NetTransport::Status::CONNECTED: return "connected";
	case NetTransport::Status::CLOSED: return "closed";
	case NetTransport::Status::FAILED: return "failed";
	}
	return "";
}

std::string_view reason_name(NetTransport::Reason reason) {
	switch (reason) {
	case NetTransport::Reason::CLEAN: return "clean";
	case NetTransport::Reason::TIMEOUT: return "timeout";
	case NetTransport::Reason::REFUSED: return "refused";
	case NetTransport::Reason::ERROR: return "error";
	}
	return "";
}

NetTransport::NetTransport(QObject* parent) : QObject(parent) {}

NetTransport::~NetTransport() = default;

NetResult NetTransport::host(int, int) { return NetResult::failure(NetError::UNAVAILABLE, "hosting is not offered"); }

NetResult NetTransport::join(const std::string&, int) {
	return NetResult::failure(NetError::UNAVAILABLE, "joining by address is not offered");
}

void NetTransport::send(int, const Json&) {}

void NetTransport::broadcast(const Json&) {}

void NetTransport::disconnect_peer(int) {}

void NetTransport::close() {}

void NetTransport::poll(double) {}

NetTransport::Status NetTransport::status() const { return _status; }

bool NetTransport::is_host() const { return false; }

std::vector<int> NetTransport::peers() const { return {}; }

void NetTransport::_set_status(Status status) {
	if (status == _status) {
		return;
	}
	// Stored before the signal, so a handler that calls status() sees the new value. Nothing is
	// touched after the emit, since a handler may close the transport and change the status again.
	_status = status;
	emit status_changed(status);
}

}  // namespace kadi
