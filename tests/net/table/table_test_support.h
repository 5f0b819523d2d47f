#pragma once
// Helpers for table-link tests: a recorder of a link's notifications, a pump that polls links from
// the Qt main loop, a scripted transport that lets a test speak for the other side, a UDP relay
// that can drop, delay or block datagrams, and a table driver that plays a seeded round through a
// host link and its clients. Nothing sleeps: every wait runs the event loop until a condition holds
// or a guard timer runs out.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/enet_transport.h"
#include "net/link/link_test_support.h"
#include "net/loopback_transport.h"
#include "net/net_link.h"
#include "net/net_protocol.h"
#include "platform/rng.h"

namespace kadi::test {

inline constexpr const char* LOCALHOST = "127.0.0.1";

// Everything one link reported, in order.
struct LinkRecord {
	std::vector<std::string> log;
	std::vector<LobbyState> lobbies;
	std::vector<Json> starts;
	std::vector<std::pair<int, std::string>> joins;
	std::vector<std::string> refusals;
	std::vector<std::string> closings;
	std::vector<std::pair<int, int>> attempts;
	int reconnections = 0;
	std::vector<std::pair<int, Json>> actions;
	int start_requests = 0;
	std::vector<Json> event_batches;
	std::vector<Json> states;
	std::vector<std::string> rejections;
	std::vector<int> gone;
	std::vector<int> back;
	std::vector<int> left;
	std::vector<std::pair<int, bool>> away;

	void watch(NetLink& link) {
		QObject::connect(&link, &NetLink::lobby_changed, &link, [this](const LobbyState& l) {
			lobbies.push_back(l);
			log.push_back("lobby_changed");
		});
		QObject::connect(&link, &NetLink::match_started, &link, [this](const Json& p) {
			starts.push_back(p);
			log.push_back("match_started");
		});
		QObject::connect(&link, &NetLink::joined, &link, [this](int s, const std::string& code) {
			joins.emplace_back(s, code);
			log.push_back("joined " + std::to_string(s));
		});
		QObject::connect(&link, &NetLink::refused, &link, [this](const std::string& r) {
			refusals.push_back(r);
			log.push_back("refused " + r);
		});
		QObject::connect(&link, &NetLink::closed, &link, [this](const std::string& r) {
			closings.push_back(r);
			log.push_back("closed " + r);
		});
		QObject::connect(&link, &NetLink::reconnecting, &link, [this](int a, int of) {
			attempts.emplace_back(a, of);
			log.push_back("reconnecting " + std::to_string(a));
		});
		QObject::connect(&link, &NetLink::reconnected, &link, [this] {
			++reconnections;
			log.push_back("reconnected");
		});
		QObject::connect(&link, &NetLink::action_received, &link, [this](int s, const Json& a) {
			actions.emplace_back(s, a);
			log.push_back("action_received " + std::to_string(s));
		});
		QObject::connect(&link, &NetLink::start_requested, &link, [this] {
			++start_requests;
			log.push_back("start_requested");
		});
		QObject::connect(&link, &NetLink::events_received, &link, [this](const Json& e) {
			event_batches.push_back(e);
			log.push_back("events_received");
		});
		QObject::connect(&link, &NetLink::state_received, &link, [this](const Json& p) {
			states.push_back(p);
			log.push_back("state_received");
		});
		QObject::connect(&link, &NetLink::rejected, &link, [this](const std::string& r) {
			rejections.push_back(r);
			log.push_back("rejected " + r);
		});
		QObject::connect(&link, &NetLink::seat_gone, &link, [this](int s) {
			gone.push_back(s);
			log.push_back("seat_gone " + std::to_string(s));
		});
		QObject::connect(&link, &NetLink::seat_back, &link, [this](int s) {
			back.push_back(s);
			log.push_back("seat_back " + std::to_string(s));
		});
		QObject::connect(&link, &NetLink::seat_left, &link, [this](int s) {
			left.push_back(s);
			log.push_back("seat_left " + std::to_string(s));
		});
		QObject::connect(&link, &NetLink::seat_away, &link, [this](int s, bool a) {
			away.emplace_back(s, a);
			log.push_back("seat_away " + std::to_string(s));
		});
	}

	std::size_t count(const std::string& line) const {
		std::size_t n = 0;
		for (const std::string& l : log) {
			n += l == line ? 1 : 0;
		}
		return n;
	}
};

// Polls links (and anything else) on every tick with the real time since the last tick.
class LinkPump {
public:
	void add(NetLink* link) { _links.emplace_back(link); }
	void add(NetTransport* transport) { _transports.emplace_back(transport); }
	void also(std::function<void()> work) { _extra.push_back(std::move(work)); }
	void tick() {
		const double delta = _clock.isValid() ? static_cast<double>(_clock.restart()) / 1000.0 : 0.0;
		if (!_clock.isValid()) {
			_clock.start();
		}
		for (const auto& link : _links) {
			if (link) {
				link->poll(delta);
			}
		}
		for (const auto& transport : _transports) {
			if (transport) {
				transport->poll(delta);
			}
		}
		for (const auto& work : _extra) {
			work();
		}
	}

private:
	std::vector<QPointer<NetLink>> _links;
	std::vector<QPointer<NetTransport>> _transports;
	std::vector<std::function<void()>> _extra;
	QElapsedTimer _clock;
};

// Runs the event loop, ticking the pump every millisecond, until done() holds or the guard runs out.
inline bool pump_until(LinkPump& pump, const std::function<bool()>& done, int guard_ms = WAIT_GUARD_MS) {
	return wait_until(pump, done, guard_ms);
}

inline void pump_ticks(LinkPump& pump, int ticks) {
	run_ticks(pump, ticks);
}

inline int free_udp_port() {
	QUdpSocket probe;
	if (!probe.bind(QHostAddress(QString(LOCALHOST)), 0)) {
		return 0;
	}
	return probe.localPort();
}

// An ENet transport that listens on 127.0.0.1 only, for handing to NetLink::host.
inline ENetTransport* local_enet() {
	auto* transport = new ENetTransport();
	transport->set_bind_address(LOCALHOST);
	return transport;
}

// A transport the test speaks for: what the link sends is recorded, and the test delivers
// messages, arrivals and departures as the far side would.
class ScriptedTransport : public NetTransport {
public:
	static constexpr int TO_ALL = -100;

	struct Sent {
		int peer;
		Json msg;
	};

	NetResult host(int, int) override {
		_hosting = true;
		_set_status(Status::LISTENING);
		return NetResult::success();
	}
	NetResult join(const std::string&, int) override {
		_set_status(Status::CONNECTING);
		return NetResult::success();
	}
	void send(int peer_id, const Json& msg) override { sent.push_back({peer_id, msg}); }
	void broadcast(const Json& msg) override { sent.push_back({TO_ALL, msg}); }
	void disconnect_peer(int peer_id) override {
		disconnected.push_back(peer_id);
		emit peer_left(peer_id, Reason::CLEAN);
	}
	void close() override { _set_status(Status::CLOSED); }
	bool is_host() const override { return _hosting; }

	void deliver(int peer, const Json& msg) { emit message(peer, msg); }
	void arrive(int peer) { emit peer_joined(peer); }
	void depart(int peer) { emit peer_left(peer, Reason::CLEAN); }

	// The messages of one type, in order.
	std::vector<Sent> of_type(std::string_view type) const {
		std::vector<Sent> out;
		for (const Sent& s : sent) {
			if (json_string(member(s.msg, net_keys::TYPE)) == type) {
				out.push_back(s);
			}
		}
		return out;
	}

	std::vector<Sent> sent;
	std::vector<int> disconnected;

private:
	bool _hosting = false;
};

// Forwards datagrams between guests and one host like a small NAT: each guest address gets its own
// upstream socket, so the host sees every guest (and every fresh rejoin attempt) as its own peer.
// A seeded generator decides datagram by datagram what is dropped or held back, and a blocked relay
// drops everything, as an unplugged cable would.
class UdpRelay : public QObject {
public:
	static constexpr int TICK_MS = 2;

	UdpRelay(int host_port, std::int64_t seed, int drop_percent = 0, int delay_percent = 0, int max_delay_ticks = 4)
		: _host_port(static_cast<quint16>(host_port)), _rng(seed), _drop(drop_percent), _delay(delay_percent),
		  _max_delay(max_delay_ticks) {
		_front.bind(QHostAddress(QString(LOCALHOST)), 0);
		connect(&_front, &QUdpSocket::readyRead, this, [this] { _read_front(); });
		connect(&_ticker, &QTimer::timeout, this, [this] { _tick(); });
		_ticker.start(TICK_MS);
	}

	int port() const { return _front.localPort(); }
	void set_blocked(bool blocked) { _blocked = blocked; }

	int dropped = 0;
	int delayed = 0;
	int forwarded = 0;

private:
	struct Held {
		int due;
		QByteArray data;
		QUdpSocket* via;
		quint16 to;
	};

	QUdpSocket* _upstream_for(quint16 guest_port) {
		auto found = _upstream.find(guest_port);
		if (found != _upstream.end()) {
			return found->second.get();
		}
		auto socket = std::make_unique<QUdpSocket>();
		socket->bind(QHostAddress(QString(LOCALHOST)), 0);
		QUdpSocket* raw = socket.get();
		connect(raw, &QUdpSocket::readyRead, this, [this, raw, guest_port] {
			while (raw->hasPendingDatagrams()) {
				_route(raw->receiveDatagram().data(), &_front, guest_port);
			}
		});
		_upstream.emplace(guest_port, std::move(socket));
		return raw;
	}

	void _read_front() {
		while (_front.hasPendingDatagrams()) {
			const QNetworkDatagram datagram = _front.receiveDatagram();
			QUdpSocket* up = _upstream_for(static_cast<quint16>(datagram.senderPort()));
			_route(datagram.data(), up, _host_port);
		}
	}

	void _route(const QByteArray& data, QUdpSocket* via, quint16 to) {
		if (_blocked) {
			++dropped;
			return;
		}
		const std::int64_t roll = _rng.range(0, 99);
		if (roll < _drop) {
			++dropped;
		} else if (roll < _drop + _delay) {
			++delayed;
			_held.push_back({_now + static_cast<int>(_rng.range(1, _max_delay)), data, via, to});
		} else {
			_send(data, via, to);
		}
	}

	void _tick() {
		++_now;
		for (auto it = _held.begin(); it != _held.end();) {
			if (it->due <= _now) {
				_send(it->data, it->via, it->to);
				it = _held.erase(it);
			} else {
				++it;
			}
		}
	}

	void _send(const QByteArray& data, QUdpSocket* via, quint16 to) {
		++forwarded;
		via->writeDatagram(data, QHostAddress(QString(LOCALHOST)), to);
	}

	QUdpSocket _front;
	QTimer _ticker;
	quint16 _host_port;
	Rng _rng;
	int _drop;
	int _delay;
	int _max_delay;
	bool _blocked = false;
	int _now = 0;
	std::map<quint16, std::unique_ptr<QUdpSocket>> _upstream;
	std::deque<Held> _held;
};

// Appends a batch of events to a log.
inline void append_events(Json& log, const Json& batch) {
	for (const Json& event : batch) {
		log.push_back(event);
	}
}

// One client table: its link, what it reported, and the events it has seen in order (from "events"
// and from the missed events a "resync" brings). When it plays, it answers every state that offers
// it moves with the first legal move.
struct ClientTable {
	NetLink link;
	LinkRecord record;
	Json log = Json::array();
	Json last_state;
	bool plays = true;

	ClientTable() {
		record.watch(link);
		QObject::connect(&link, &NetLink::events_received, &link, [this](const Json& e) { append_events(log, e); });
		QObject::connect(&link, &NetLink::state_received, &link, [this](const Json& payload) {
			last_state = payload;
			append_events(log, member(payload, net_keys::EVENTS_SINCE));
			const Json& legal = member(payload, net_keys::LEGAL);
			if (plays && legal.is_array() && !legal.empty()) {
				link.send_action(legal.front());
			}
		});
	}
	int dealt_seat() const { return link.seat; }
};

// A host table playing one seeded round through its link: it applies the clients' admitted actions
// and plays the first legal move for every seat in host_plays (its own, and any seat whose player is
// gone), publishing after the deal and after every applied action.
class HostTable {
public:
	static constexpr int MAX_STEPS = 5000;

	HostTable() {
		record.watch(link);
		QObject::connect(&link, &NetLink::action_received, &link, [this](int seat, const Json& action) {
			_apply(seat, action);
		});
	}

	// Deals the round the lobby's seats give and publishes it.
	Json deal(std::int64_t seed, const HouseRules& rules = HouseRules{}) {
		Json payload = link.start_match(seed, rules);
		const int seats = static_cast<int>(member(payload, net_keys::SEATS).size());
		KadiEngine::Result dealt = KadiEngine::new_round(seats, rules, seed);
		state = dealt.state;
		_publish(dealt.events);
		return payload;
	}

	// Plays the host's seats while they hold the turn; false once the round is over or play stops.
	void step() {
		if (paused || !dealt() || is_over()) {
			return;
		}
		const int actor = NetAuthority::actor_of(&state);
		if (host_plays.count(actor) == 0) {
			return;
		}
		const Json legal = LegalMoves::enumerate(state, actor);
		if (legal.empty()) {
			return;
		}
		if (before_host_move && !before_host_move(actor, legal.front())) {
			return;
		}
		_apply(actor, legal.front());
	}

	bool dealt() const { return link.state() != nullptr; }
	bool is_over() const { return state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER; }

	NetLink link;
	LinkRecord record;
	GameState state;
	Json events = Json::array();
	std::set<int> host_plays{0};
	bool paused = false;
	int steps = 0;
	std::vector<std::string> failures;
	// Asked before the host plays a move for a seat; false holds the move back.
	std::function<bool(int seat, const Json& action)> before_host_move;

private:
	void _apply(int seat, const Json& action) {
		if (++steps > MAX_STEPS) {
			return;
		}
		KadiEngine::Result result = KadiEngine::apply_action(state, seat, action);
		if (!result.ok) {
			failures.push_back("seat " + std::to_string(seat) + " " + compact(action) + ": " + result.error);
			return;
		}
		state = result.state;
		_publish(result.events);
	}
	void _publish(const Json& batch) {
		append_events(events, batch);
		link.publish(batch, state);
	}
};

}  // namespace kadi::test
