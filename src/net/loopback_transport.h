#pragma once
// The in-process transport: a host and any number of guests inside one program, no network.
// A message is handed over as a deep copy made at the moment of sending, so later changes by the
// sender never reach the receiver. Nothing is delivered inside send: arrivals wait in the
// receiver's inbox until its next poll, so a handler is never re-entered by the peer it answers.
//
// Guests hold their host weakly: once the host is gone (or has turned the guest away) the guest's
// sends go nowhere. A guest connects with connect_to; join keeps the base behaviour.
#include <map>
#include <vector>

#include <QPointer>

#include "net/net_transport.h"

namespace kadi {

class LoopbackTransport : public NetTransport {
	Q_OBJECT

public:
	explicit LoopbackTransport(QObject* parent = nullptr);
	~LoopbackTransport() override;

	// Both arguments are ignored: a loopback host takes any number of guests.
	NetResult host(int port, int max_peers) override;
	// Connects as a guest of server, which reports peer_joined during this call. The guest itself
	// reports no peer_joined: its connection is up when this returns success.
	NetResult connect_to(LoopbackTransport* server);

	void send(int peer_id, const Json& msg) override;
	void broadcast(const Json& msg) override;
	void disconnect_peer(int peer_id) override;
	void close() override;
	void poll(double delta = 0.0) override;
	bool is_host() const override { return _is_host; }
	std::vector<int> peers() const override;

	// A guest's number at its host; -1 before connecting.
	int own_number() const { return _own_number; }

private:
	struct Item {
		int sender = 0;
		bool departure = false;
		Json msg;
	};

	// Host side: forgets the guest, cuts its link back, tells it of the host's departure at its
	// next poll. Returns false for an unknown number.
	bool _drop_guest(int peer_id);
	// Guest side: leaves the host, which hears the departure at its next poll.
	void _leave_host();

	bool _is_host = false;
	int _next_peer = 1;
	// Keyed by number, so ascending order is joining order.
	std::map<int, QPointer<LoopbackTransport>> _guests;
	int _own_number = -1;
	QPointer<LoopbackTransport> _server;
	std::vector<Item> _inbox;
};

}  // namespace kadi
