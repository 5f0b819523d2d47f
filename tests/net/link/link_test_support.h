#pragma once
// Main-loop helpers for transport tests: one QCoreApplication for the whole program, a recorder of
// a transport's notifications, and waits that run the event loop (pumping transports from a timer)
// until a condition holds or a guard timer runs out. Nothing sleeps.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "net/net_transport.h"
#include "platform/json.h"

namespace kadi::test {

// Guard for every wait: long enough for ENet's retransmissions through a lossy relay.
inline constexpr int WAIT_GUARD_MS = 30000;
// How often the pump polls its transports.
inline constexpr int PUMP_INTERVAL_MS = 1;

inline QCoreApplication& app() {
	static int argc = 1;
	static char name[] = "net_link_tests";
	static char* argv[] = {name, nullptr};
	// Kept for the whole run (never destroyed): Qt's own statics outlive the tests.
	static QCoreApplication* instance =
		QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
	return *instance;
}

// Everything one transport reported, in order.
struct Recorder {
	struct Left {
		int peer;
		NetTransport::Reason reason;
	};
	struct Heard {
		int peer;
		Json msg;
	};

	std::vector<int> joined;
	std::vector<Left> left;
	std::vector<Heard> heard;
	std::vector<NetTransport::Status> statuses;
	// Every notification as one line, for order checks: "joined 1", "left 1", "message 1".
	std::vector<std::string> log;

	void watch(NetTransport& transport) {
		QObject::connect(&transport, &NetTransport::peer_joined, &transport, [this](int peer) {
			joined.push_back(peer);
			log.push_back("joined " + std::to_string(peer));
		});
		QObject::connect(&transport, &NetTransport::peer_left, &transport, [this](int peer, NetTransport::Reason reason) {
			left.push_back({peer, reason});
			log.push_back("left " + std::to_string(peer));
		});
		QObject::connect(&transport, &NetTransport::message, &transport, [this](int peer, const Json& msg) {
			heard.push_back({peer, msg});
			log.push_back("message " + std::to_string(peer));
		});
		QObject::connect(&transport, &NetTransport::status_changed, &transport,
		                 [this](NetTransport::Status status) { statuses.push_back(status); });
	}
};

// Polls its transports with the real time since the last poll.
class Pump {
public:
	explicit Pump(std::initializer_list<NetTransport*> transports) {
		for (NetTransport* t : transports) {
			_transports.emplace_back(t);
		}
		_clock.start();
	}
	void add(NetTransport* transport) { _transports.emplace_back(transport); }
	// Something else to service on every tick (a raw endpoint, say).
	void also(std::function<void()> work) { _extra.push_back(std::move(work)); }
	void tick() {
		const double delta = static_cast<double>(_clock.restart()) / 1000.0;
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
	std::vector<QPointer<NetTransport>> _transports;
	std::vector<std::function<void()>> _extra;
	QElapsedTimer _clock;
};

// Runs the event loop, ticking the pump (anything with tick()), until done() holds or the guard
// runs out; done()'s answer.
template <typename AnyPump>
bool wait_until(AnyPump& pump, const std::function<bool()>& done, int guard_ms = WAIT_GUARD_MS) {
	app();
	if (done()) {
		return true;
	}
	QEventLoop loop;
	QTimer ticker;
	ticker.setInterval(PUMP_INTERVAL_MS);
	QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
		pump.tick();
		if (done()) {
			loop.quit();
		}
	});
	QTimer guard;
	guard.setSingleShot(true);
	QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
	ticker.start();
	guard.start(guard_ms);
	loop.exec();
	return done();
}

// Runs the event loop for a number of pump ticks, for checking that nothing more arrives.
template <typename AnyPump>
void run_ticks(AnyPump& pump, int ticks) {
	int left = ticks;
	wait_until(pump, [&] { return left-- <= 0; });
}

}  // namespace kadi::test
