// A table in a process of its own, for the two-process test: "host <seed>" hosts a two-seat table
// on 127.0.0.1, prints "port <n>", deals once its guest is ready and plays its own seat; "join
// <port>" joins it and moves once on each step whose state offers it moves. Both play the first
// legal move.
// When the round is over the host prints the guest seat's view and the whole event log, then ends
// the match; the client prints its own when the host's goodbye arrives. Output lines:
// "view <json>", "events <json>", "result ok" (exit 0); a failure prints "result <why>" and exits 1.
#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/enet_transport.h"
#include "net/net_link.h"

namespace {

using namespace kadi;

constexpr const char* LOCALHOST = "127.0.0.1";
// The process gives up on its own after this long, so a broken peer never hangs the test.
constexpr int GUARD_MS = 60000;
constexpr int PUMP_MS = 1;
constexpr int GUEST_SEAT = 1;
constexpr int PORT_TRIES = 5;

void say(const std::string& line) {
	std::printf("%s\n", line.c_str());
	std::fflush(stdout);
}

void finish(const std::string& why) {
	say("result " + why);
	QCoreApplication::exit(why == "ok" ? 0 : 1);
}

int free_port() {
	QUdpSocket probe;
	return probe.bind(QHostAddress(QString(LOCALHOST)), 0) ? probe.localPort() : 0;
}

struct Host {
	NetLink link;
	GameState state;
	Json events = Json::array();
	bool dealt = false;
	bool done = false;

	bool open(std::int64_t seed) {
		for (int i = 0; i < PORT_TRIES; ++i) {
			auto* transport = new ENetTransport();
			transport->set_bind_address(LOCALHOST);
			if (link.host("Host", 2, transport, free_port()).ok()) {
				break;
			}
		}
		if (link.role != NetLink::Role::HOST) {
			return false;
		}
		QObject::connect(&link, &NetLink::lobby_changed, &link, [this, seed](const LobbyState& lobby) {
			if (!dealt && lobby.can_start()) {
				dealt = true;
				const Json payload = link.start_match(seed, HouseRules{});
				KadiEngine::Result result =
					KadiEngine::new_round(static_cast<int>(payload["seats"].size()), HouseRules{}, seed);
				publish(result);
			}
		});
		QObject::connect(&link, &NetLink::action_received, &link,
		                 [this](int seat, const Json& action) { apply(seat, action); });
		say("port " + std::to_string(static_cast<ENetTransport*>(link.transport())->bound_port()));
		return true;
	}

	void publish(KadiEngine::Result& result) {
		state = result.state;
		for (const Json& e : result.events) {
			events.push_back(e);
		}
		link.publish(result.events, state);
	}

	void apply(int seat, const Json& action) {
		KadiEngine::Result result = KadiEngine::apply_action(state, seat, action);
		if (!result.ok) {
			finish("refused by the engine: " + result.error);
			return;
		}
		publish(result);
	}

	void tick() {
		if (!dealt || done) {
			return;
		}
		if (state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER) {
			done = true;
			say("view " + compact(state.view_for(GUEST_SEAT)));
			say("events " + compact(events));
			link.close();
			finish("ok");
			return;
		}
		const int actor = NetAuthority::actor_of(&state);
		if (actor == LobbyState::HOST_SEAT) {
			apply(actor, LegalMoves::enumerate(state, actor)[0]);
		}
	}
};

struct Client {
	NetLink link;
	Json events = Json::array();
	Json last_state;
	// The host's cursor of the last state this client moved on.
	std::int64_t acted_at = -1;

	bool open(int port) {
		if (!link.join("Guest", LOCALHOST, nullptr, port).ok()) {
			return false;
		}
		QObject::connect(&link, &NetLink::joined, &link, [this](int, const std::string&) { link.send_ready(true); });
		QObject::connect(&link, &NetLink::events_received, &link, [this](const Json& batch) {
			for (const Json& e : batch) {
				events.push_back(e);
			}
		});
		QObject::connect(&link, &NetLink::state_received, &link, [this](const Json& payload) {
			last_state = payload;
			// A "state" and a "resync" can both bring one step (the same host cursor): the move for
			// it goes once, or the host would refuse the second as stale.
			const std::int64_t seq = json_int(member(payload, net_keys::SEQ), -1);
			const Json& legal = member(payload, net_keys::LEGAL);
			if (seq > acted_at && legal.is_array() && !legal.empty()) {
				acted_at = seq;
				link.send_action(legal.front());
			}
		});
		QObject::connect(&link, &NetLink::closed, &link, [this](const std::string& reason) {
			if (reason != NetLink::HOST_ENDED) {
				finish("closed " + reason);
				return;
			}
			say("view " + compact(member(last_state, net_keys::VIEW)));
			say("events " + compact(events));
			finish("ok");
		});
		QObject::connect(&link, &NetLink::refused, &link, [](const std::string& reason) { finish("refused " + reason); });
		QObject::connect(&link, &NetLink::rejected, &link, [](const std::string& reason) { finish("rejected " + reason); });
		return true;
	}
};

}  // namespace

int main(int argc, char** argv) {
	QCoreApplication app(argc, argv);
	const QStringList args = QCoreApplication::arguments().mid(1);
	if (args.size() != 2 || (args[0] != "host" && args[0] != "join")) {
		std::fprintf(stderr, "usage: table_peer host <seed> | join <port>\n");
		return 2;
	}
	Host host;
	Client client;
	QElapsedTimer clock;
	clock.start();
	QTimer pump;
	if (args[0] == "host") {
		if (!host.open(args[1].toLongLong())) {
			say("result no port");
			return 1;
		}
		QObject::connect(&pump, &QTimer::timeout, &app, [&] {
			host.link.poll(static_cast<double>(clock.restart()) / 1000.0);
			host.tick();
		});
	} else {
		if (!client.open(args[1].toInt())) {
			say("result cannot join");
			return 1;
		}
		QObject::connect(&pump, &QTimer::timeout, &app,
		                 [&] { client.link.poll(static_cast<double>(clock.restart()) / 1000.0); });
	}
	pump.start(PUMP_MS);
	QTimer::singleShot(GUARD_MS, &app, [] { finish("timeout"); });
	return app.exec();
}
