// A table hosted on the local network, for the end-to-end rounds: the game hosts only through the
// game server, so this stands in for a host on ENet. "lan_host <port> <seats> <seed> [switches]"
// (the switches go to the table, after "--auto") listens on
// 127.0.0.1 at the port, prints "port <n>", deals with the seed once every seat holds a person who
// is ready, and then plays its own seat on the game's table screen as an automatic run, through the
// game's own router, so it ends the way a "kadi" process ends. Without a full, ready room within
// the guard it prints "result timeout" and ends with 1.
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QGraphicsScene>
#include <QTimer>

#include "app/game_router.h"
#include "game/table/launch.h"
#include "game/table/program_end.h"
#include "game/ui/scene_curtain.h"
#include "meta/settings.h"
#include "net/enet_transport.h"
#include "net/net_link.h"
#include "platform/clock.h"
#include "platform/user_args.h"

namespace {

using namespace kadi;

constexpr int GUARD_MS = 120000;
constexpr int PUMP_MS = 5;
constexpr const char* LOCALHOST = "127.0.0.1";

void say(const std::string& line) {
	std::printf("%s\n", line.c_str());
	std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
	if (argc < 4) {
		std::fprintf(stderr, "usage: lan_host <port> <seats> <seed> [table switches]\n");
		return 2;
	}
	const int port = std::atoi(argv[1]);
	const int seats = std::atoi(argv[2]);
	const std::int64_t seed = std::atoll(argv[3]);
	// The table reads its switches from the program's arguments: an automatic run.
	Arguments table_args{"lan_host", "--auto"};
	for (int i = 4; i < argc; ++i) {
		table_args.emplace_back(argv[i]);
	}
	set_program_arguments(table_args);
	qputenv("QT_QPA_PLATFORM", "offscreen");
	QApplication app(argc, argv);
	SettingsStore::load_from_disk();

	QGraphicsScene scene(0.0, 0.0, 720.0, 1100.0);
	GameRouter router(scene, false);
	SceneCurtain::set_router(&router);

	auto link = std::make_shared<NetLink>();
	auto* transport = new ENetTransport();
	transport->set_bind_address(LOCALHOST);
	if (!link->host("Host", seats, transport, port).ok()) {
		say("result no port");
		return 1;
	}
	say("port " + std::to_string(port));

	bool dealt = false;
	QTimer pump;
	std::int64_t last = monotonic_ms();
	QObject::connect(link.get(), &NetLink::lobby_changed, &app, [&](const LobbyState& lobby) {
		if (dealt || static_cast<int>(lobby.humans().size()) != seats || !lobby.can_start()) {
			return;
		}
		dealt = true;
		pump.stop();
		const Json payload = link->start_match(seed, SettingsStore::rules(seats));
		Launch::mode = Launch::Mode::HOST;
		Launch::game_seed = seed;
		Launch::seat = 0;
		Json roster = Json::array();
		for (const Json& row : payload["seats"]) {
			Json entry = Json::object();
			entry["name"] = row["name"];
			entry["kind"] = row["kind"];
			roster.push_back(entry);
		}
		Launch::roster = roster;
		Launch::link = link;
		// Dealt on the next turn of the loop, outside the link's notification.
		QTimer::singleShot(0, &app, [&router] {
			std::string error;
			router.change_screen(SceneCurtain::TABLE, error);
		});
	});
	QObject::connect(&pump, &QTimer::timeout, &app, [&] {
		const std::int64_t now = monotonic_ms();
		link->poll(static_cast<double>(now - last) / 1000.0);
		last = now;
	});
	pump.start(PUMP_MS);
	QTimer::singleShot(GUARD_MS, &app, [&dealt] {
		if (!dealt) {
			say("result timeout");
			end_program(1);
		}
	});
	return app.exec();
}
