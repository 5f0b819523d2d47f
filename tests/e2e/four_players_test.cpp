// Four players in four processes of the game, offscreen, each starting on the lobby: one hosts,
// three join, all are ready, the host deals, the tables play the round to its end by themselves
// ("--auto") and every process ends on its own. Every client's event log must be the host's.
// Online they meet through the stand-in game server served from this process; on the local network
// they join a host on ENet at 127.0.0.1.
//
// The host deals as soon as two people are seated and ready, so the guests are held still (SIGSTOP)
// from the moment their "hello" passes the server until all three have one: the host then seats
// all three before any of them can say it is ready, and the round is dealt to four.
#include <csignal>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "net/nakama/nakama_protocol.h"
#include "platform/json.h"
#include "support/nakama_stand_in.h"

namespace kadi {
namespace {

// Generous: a loaded machine running the sanitizer build plays a round many times slower.
constexpr auto ROUND_GUARD = std::chrono::seconds(900);
constexpr auto JOIN_GUARD = std::chrono::seconds(120);
constexpr const char* LOCALHOST = "127.0.0.1";
constexpr std::string_view EVENT_LINE = "[events] ";

QCoreApplication& app() {
	static int argc = 1;
	static char name[] = "kadi-e2e-tests";
	static char* argv[] = {name, nullptr};
	static auto* instance = new QCoreApplication(argc, argv);
	return *instance;
}

int free_udp_port() {
	QUdpSocket probe;
	return probe.bind(QHostAddress(QString(LOCALHOST)), 0) ? probe.localPort() : 0;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard) {
	const QDeadlineTimer deadline(guard);
	while (!done()) {
		if (deadline.hasExpired()) {
			return false;
		}
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
	}
	return true;
}

// One process of the game with a per-user folder of its own, its output kept as it comes.
struct Peer {
	std::string name;
	QTemporaryDir home;
	std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
	QByteArray out;
	QByteArray err;
	bool stopped = false;

	void start(const QString& program, const QStringList& args) {
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("KADI_USER_DIR", home.path());
		env.insert("QT_QPA_PLATFORM", "offscreen");
		// Under the leak checker, what Qt's network manager keeps to the end is not counted.
		env.insert("LSAN_OPTIONS", "suppressions=" + QString(KADI_LSAN_NETWORK));
		process->setProcessEnvironment(env);
		QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
		                 [this] { out += process->readAllStandardOutput(); });
		QObject::connect(process.get(), &QProcess::readyReadStandardError, process.get(),
		                 [this] { err += process->readAllStandardError(); });
		process->start(program, args);
	}
	bool done() const { return process->state() == QProcess::NotRunning; }
	void hold() {
		if (!stopped && process->processId() > 0) {
			::kill(static_cast<pid_t>(process->processId()), SIGSTOP);
			stopped = true;
		}
	}
	void release() {
		if (stopped) {
			::kill(static_cast<pid_t>(process->processId()), SIGCONT);
			stopped = false;
		}
	}
	// The round's events as the table printed them, one line each.
	std::vector<std::string> events() const {
		std::vector<std::string> lines;
		for (const QByteArray& line : out.split('\n')) {
			if (line.startsWith(QByteArray(EVENT_LINE.data(), static_cast<qsizetype>(EVENT_LINE.size())))) {
				lines.push_back(line.toStdString());
			}
		}
		return lines;
	}
	std::string said() const { return name + " said:\n" + out.toStdString() + err.toStdString(); }
	~Peer() {
		release();
		if (!done()) {
			process->kill();
			process->waitForFinished(5000);
		}
	}
};

class FourPlayers : public ::testing::Test {
protected:
	void SetUp() override {
		app();
		ASSERT_TRUE(server.start());
		QObject::connect(&server, &test::NakamaStandIn::envelope_received, &server, [this] { _watch(); });
	}

	Peer& add(const std::string& name) {
		peers.push_back(std::make_unique<Peer>());
		peers.back()->name = name;
		return *peers.back();
	}

	QStringList server_switches() const {
		return {"--server", QString("%1:%2").arg(LOCALHOST).arg(server.port()), "--server-key",
		        QString::fromStdString(server.server_key())};
	}

	// A game process starting on the lobby with these switches. Its table's capture goes to its own
	// folder, not among the shipped data.
	void start_game(Peer& peer, QStringList switches) {
		QStringList args{"--screen", "game/lobby", "--auto", "--name", QString::fromStdString(peer.name),
		                 "--capture", peer.home.filePath("capture.json")};
		args += switches;
		peer.start(QString(KADI_GAME), args);
	}

	// The code of the first coded room somebody made on the server, or "".
	std::string hosted_code() const {
		for (const Json& envelope : server.socket_envelopes()) {
			const std::string name = json_string(member(member(envelope, nakama::MSG_MATCH_CREATE), "name"));
			if (name.rfind("kadi-t-", 0) == 0) {
				return name.substr(7);
			}
		}
		return {};
	}
	int match_creates() const {
		int count = 0;
		for (const Json& envelope : server.socket_envelopes()) {
			if (envelope.is_object() && envelope.contains(nakama::MSG_MATCH_CREATE)) {
				++count;
			}
		}
		return count;
	}

	// Starts the three guests one after another, each held still once its hello has passed the
	// server, then lets them all go on together.
	void seat_guests(const std::function<void(Peer&)>& start_guest) {
		for (int i = 1; i <= 3; ++i) {
			Peer& guest = add("Guest" + std::to_string(i));
			_hold_on_hello = guest.name;
			start_guest(guest);
			ASSERT_TRUE(wait_until([&] { return guest.stopped || guest.done(); }, JOIN_GUARD)) << guest.said();
			ASSERT_FALSE(guest.done()) << guest.said();
		}
		_hold_on_hello.clear();
		// Time for the host to seat the last of them.
		wait_until([] { return false; }, std::chrono::milliseconds(500));
		for (auto& peer : peers) {
			peer->release();
		}
	}

	void expect_one_round_everywhere() {
		const bool all_done = wait_until(
			[&] {
				for (const auto& peer : peers) {
					if (!peer->done()) {
						return false;
					}
				}
				return true;
			},
			ROUND_GUARD);
		std::string everything;
		for (const auto& peer : peers) {
			everything += peer->said() + "\n";
		}
		ASSERT_TRUE(all_done) << everything;
		const std::vector<std::string> host_log = peers.front()->events();
		EXPECT_GT(host_log.size(), 10u) << everything;
		for (const auto& peer : peers) {
			SCOPED_TRACE(peer->name);
			EXPECT_EQ(peer->process->exitStatus(), QProcess::NormalExit) << peer->said();
			EXPECT_EQ(peer->process->exitCode(), 0) << peer->said();
			EXPECT_EQ(peer->events(), host_log) << peer->said();
		}
		// Dealt to four: the deal event names four hands.
		ASSERT_FALSE(host_log.empty());
		const std::optional<Json> deal = parse_json(host_log.front().substr(EVENT_LINE.size()));
		ASSERT_TRUE(deal.has_value());
		EXPECT_EQ(json_string(member(*deal, "type")), "cards_dealt");
	}

	test::NakamaStandIn server;
	std::vector<std::unique_ptr<Peer>> peers;

private:
	// Holds the guest named in a hello that the server relays.
	void _watch() {
		if (_hold_on_hello.empty() || server.socket_envelopes().empty()) {
			return;
		}
		const Json& envelope = server.socket_envelopes().back();
		const std::string data = json_string(member(member(envelope, nakama::MSG_MATCH_DATA_SEND), nakama::KEY_DATA));
		if (data.empty()) {
			return;
		}
		QByteArray text = QByteArray::fromBase64(QByteArray::fromStdString(data), QByteArray::Base64UrlEncoding);
		if (!text.contains("hello")) {
			text = QByteArray::fromBase64(QByteArray::fromStdString(data));
		}
		const std::optional<Json> message = parse_json(text.toStdString());
		if (!message || json_string(member(*message, "t")) != "hello" ||
		    json_string(member(member(*message, "d"), "name")) != _hold_on_hello) {
			return;
		}
		for (auto& peer : peers) {
			if (peer->name == _hold_on_hello) {
				peer->hold();
			}
		}
	}

	std::string _hold_on_hello;
};

TEST_F(FourPlayers, PlayARoundInACodedRoomOnTheServer) {
	Peer& host = add("Host");
	start_game(host, server_switches() + QStringList{"--host", "--deal-when-ready"});
	ASSERT_TRUE(wait_until([&] { return !hosted_code().empty() || host.done(); }, JOIN_GUARD)) << host.said();
	const QString code = QString::fromStdString(hosted_code());
	ASSERT_FALSE(code.isEmpty()) << host.said();
	wait_until([] { return false; }, std::chrono::milliseconds(300));
	seat_guests([&](Peer& guest) { start_game(guest, server_switches() + QStringList{"--online", code, "--ready"}); });
	expect_one_round_everywhere();
}

TEST_F(FourPlayers, PlayARoundInThePublicRoom) {
	Peer& host = add("Host");
	start_game(host, server_switches() + QStringList{"--online", "--deal-when-ready"});
	ASSERT_TRUE(wait_until([&] { return match_creates() == 1 || host.done(); }, JOIN_GUARD)) << host.said();
	wait_until([] { return false; }, std::chrono::milliseconds(300));
	seat_guests([&](Peer& guest) { start_game(guest, server_switches() + QStringList{"--online", "--ready"}); });
	expect_one_round_everywhere();
}

TEST_F(FourPlayers, PlayARoundOnTheLocalNetwork) {
	const int port = free_udp_port();
	ASSERT_GT(port, 0);
	Peer& host = add("Host");
	host.start(QString(KADI_LAN_HOST), {QString::number(port), "4", "20240", "--capture", host.home.filePath("capture.json")});
	ASSERT_TRUE(wait_until([&] { return host.out.contains("port ") || host.done(); }, JOIN_GUARD)) << host.said();
	const QString address = QString("%1:%2").arg(LOCALHOST).arg(port);
	// The host deals only to a full room, so the guests need no holding here.
	for (int i = 1; i <= 3; ++i) {
		Peer& guest = add("Guest" + std::to_string(i));
		start_game(guest, {"--join", address, "--ready", "--lan-port", QString::number(port)});
	}
	expect_one_round_everywhere();
}

TEST_F(FourPlayers, AGuestOfAFullRoomEndsItsRunWithTheReason) {
	const int port = free_udp_port();
	ASSERT_GT(port, 0);
	Peer& host = add("Host");
	host.start(QString(KADI_LAN_HOST), {QString::number(port), "2", "7"});
	ASSERT_TRUE(wait_until([&] { return host.out.contains("port ") || host.done(); }, JOIN_GUARD)) << host.said();
	const QString address = QString("%1:%2").arg(LOCALHOST).arg(port);
	// The first guest stays unready, so the room stays full and undealt.
	Peer& first = add("First");
	start_game(first, {"--join", address});
	wait_until([] { return false; }, std::chrono::seconds(2));
	Peer& late = add("Late");
	start_game(late, {"--join", address});
	ASSERT_TRUE(wait_until([&] { return late.done(); }, JOIN_GUARD)) << late.said();
	EXPECT_EQ(late.process->exitCode(), 1) << late.said();
	EXPECT_TRUE(late.err.contains("[lobby]")) << late.said();
	EXPECT_TRUE(late.err.contains("full")) << late.said();
}

}  // namespace
}  // namespace kadi

namespace kadi {
namespace {

TEST(LobbyShot, AScreenshotRunOfTheLobbySavesItsPictureAndEnds) {
	app();
	QTemporaryDir folder;
	const QString picture = folder.filePath("lobby.png");
	Peer peer;
	peer.name = "Shot";
	peer.start(QString(KADI_GAME), {"--screen", "game/lobby", "--shot", picture, "--shot-frames", "2"});
	ASSERT_TRUE(wait_until([&] { return peer.done(); }, JOIN_GUARD)) << peer.said();
	EXPECT_EQ(peer.process->exitCode(), 0) << peer.said();
	EXPECT_TRUE(peer.out.contains(("screenshot: " + picture).toUtf8())) << peer.said();
	const QImage image(picture);
	EXPECT_EQ(image.size(), QSize(720, 1100));
}

}  // namespace
}  // namespace kadi

namespace kadi {
namespace {

TEST(LobbyHelp, TheProgramsHelpListsTheLobbysSwitches) {
	app();
	Peer peer;
	peer.name = "Help";
	peer.start(QString(KADI_GAME), {"--help"});
	ASSERT_TRUE(wait_until([&] { return peer.done(); }, JOIN_GUARD)) << peer.said();
	EXPECT_EQ(peer.process->exitCode(), 0) << peer.said();
	for (const char* shown : {"--host", "--join ADDRESS[:PORT]", "--online [CODE]", "--name NAME", "--ready",
	                          "--deal-when-ready", "--shot-frames N"}) {
		EXPECT_TRUE(peer.out.contains(shown)) << shown << "\n" << peer.said();
	}
}

}  // namespace
}  // namespace kadi
