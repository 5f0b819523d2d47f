// The lobby through what a player does with it: taps on its buttons, keys in its fields, the
// stand-in game server on 127.0.0.1 for hosting and joining online, and a host of our own link on
// ENet for joining by address. Timers run on the manual clock; the network on the real loop.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QUdpSocket>

#include "game/lobby/lobby_field.h"
#include "game/lobby/lobby_screen.h"
#include "game/monkey.h"
#include "game/table/launch.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/scene_curtain.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "net/endpoints.h"
#include "net/enet_transport.h"
#include "net/net_link.h"
#include "net/net_protocol.h"
#include "net/room_code.h"
#include "net/server_match.h"
#include "online/account.h"
#include "online/backend.h"
#include "support/nakama_stand_in.h"
#include "game/ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;
using Page = LobbyScreen::Page;

constexpr auto NETWORK_GUARD = std::chrono::seconds(15);
constexpr const char* LOCALHOST = "127.0.0.1";

QString text_of(std::string_view key, const TextArgs& args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

int free_udp_port() {
	QUdpSocket probe;
	return probe.bind(QHostAddress(QString(LOCALHOST)), 0) ? probe.localPort() : 0;
}

// Takes the screen changes the lobby asks for: the old screen leaves the scene and goes on the
// next turn of the loop, as in the program.
class RecordingRouter : public ScreenRouter {
public:
	explicit RecordingRouter(QGraphicsScene* scene) : _scene(scene) {}
	bool change_screen(std::string_view path, std::string& error) override {
		paths.emplace_back(path);
		if (refuse > 0) {
			--refuse;
			error = "busy";
			return false;
		}
		if (QGraphicsItem* old = current) {
			current = nullptr;
			_scene->removeItem(old);
			if (auto* object = dynamic_cast<QObject*>(old)) {
				object->deleteLater();
			}
		}
		if (make_lobby && path == SceneCurtain::HOME) {
			current = make_lobby();
		}
		return true;
	}
	QGraphicsScene* scene() const override { return _scene; }
	bool has_display() const override { return false; }

	std::vector<std::string> paths;
	// Changes refused before the next is taken.
	int refuse = 0;
	QGraphicsItem* current = nullptr;
	std::function<QGraphicsItem*()> make_lobby;

private:
	QGraphicsScene* _scene;
};

class LobbyTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		ASSERT_TRUE(server.start());
		qputenv("KADI_USER_DIR", QByteArray::fromStdString(user.path().string()));
		Account::reset();
		Account::use_path(user.path() / "session.json");
		// Keys reach the focused field only in an active scene, as in a shown window.
		QEvent activate(QEvent::WindowActivate);
		QApplication::sendEvent(scene.get(), &activate);
		router = std::make_unique<RecordingRouter>(scene.get());
		SceneCurtain::set_router(router.get());
		Launch::reset();
	}
	void TearDown() override {
		if (Launch::link) {
			Launch::link->close();
		}
		Launch::reset();
		if (router->current != nullptr) {
			scene->removeItem(router->current);
			delete router->current;
			router->current = nullptr;
		}
		step(100);
		SceneCurtain::set_router(nullptr);
		Account::reset();
		Account::use_path({});
		qunsetenv("KADI_USER_DIR");
		set_program_arguments(Arguments{"kadi"});
		Endpoints::load_config(Arguments{"kadi"});
		UiTest::TearDown();
	}

	// A lobby entered with these switches after the server's.
	LobbyScreen* enter(const Arguments& switches = {}) {
		Arguments args{"kadi", "--server", std::string(LOCALHOST) + ":" + std::to_string(server.port()),
		               "--server-key", server.server_key()};
		args.insert(args.end(), switches.begin(), switches.end());
		set_program_arguments(args);
		auto* lobby = new LobbyScreen();
		scene->addItem(lobby);
		router->current = lobby;
		flush();
		EXPECT_TRUE(lobby->is_set_up());
		return lobby;
	}

	// Steps frames and lets the network run until done() holds; false when the guard ran out.
	bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard = NETWORK_GUARD) {
		// The manual clock keeps to real time here (never ahead of it, however quick the turns of
		// the loop), so the links' time-outs are as long as the other side's answers may take.
		const QDeadlineTimer deadline(guard);
		QElapsedTimer real;
		real.start();
		qint64 stepped = 0;
		while (!done()) {
			if (deadline.hasExpired()) {
				return false;
			}
			QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
			const qint64 behind = real.elapsed() - stepped;
			if (behind > 0) {
				step(std::min<qint64>(behind, 16));
				stepped += behind;
			}
		}
		return true;
	}

	// The shown button with that text, or none.
	PushButton* button(const QString& text) const {
		for (QGraphicsItem* item : scene->items()) {
			if (auto* b = dynamic_cast<PushButton*>(item); b != nullptr && b->isVisible() && b->text() == text) {
				return b;
			}
		}
		return nullptr;
	}
	bool shows_label(const QString& text) const {
		for (QGraphicsItem* item : scene->items()) {
			if (auto* l = dynamic_cast<Label*>(item); l != nullptr && l->isVisible() && l->text() == text) {
				return true;
			}
		}
		return false;
	}
	int count_named(std::string_view name) const {
		int count = 0;
		for (QGraphicsItem* item : scene->items()) {
			if (auto* o = dynamic_cast<QObject*>(item); o != nullptr && o->objectName() == QLatin1String(name.data())) {
				++count;
			}
		}
		return count;
	}
	KitItem* named(std::string_view name) const {
		for (QGraphicsItem* item : scene->items()) {
			if (auto* k = dynamic_cast<KitItem*>(item); k != nullptr && k->objectName() == QLatin1String(name.data())) {
				return k;
			}
		}
		return nullptr;
	}
	// Taps the button; fails the test when it is not shown or refuses presses.
	void tap(const QString& text) {
		PushButton* b = button(text);
		ASSERT_NE(b, nullptr) << text.toStdString();
		ASSERT_FALSE(b->is_disabled()) << text.toStdString();
		click(b->scene_centre());
		step(16);
	}
	void type(KitItem* field, const QString& text) {
		ASSERT_NE(field, nullptr);
		click(field->scene_centre());
		for (const QChar c : text) {
			QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
			QApplication::sendEvent(scene.get(), &press);
		}
		step(16);
	}
	void key(int code) {
		QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
		QApplication::sendEvent(scene.get(), &press);
		step(16);
	}
	int rpc_calls(std::string_view id) const {
		int count = 0;
		for (const test::RecordedRequest& r : server.requests()) {
			if (r.path.find("/v2/rpc/" + std::string(id)) == 0) {
				++count;
			}
		}
		return count;
	}

	test::NakamaStandIn server;
	std::unique_ptr<RecordingRouter> router;
};

// A host of our own link on ENet at 127.0.0.1, for joining by address.
struct LanHost {
	NetLink link;
	int port = 0;

	bool open(int seats, const std::string& name = "Hostess") {
		for (int attempt = 0; attempt < 5 && link.role != NetLink::Role::HOST; ++attempt) {
			auto* transport = new ENetTransport();
			transport->set_bind_address(LOCALHOST);
			port = free_udp_port();
			link.host(name, seats, transport, port);
		}
		return link.role == NetLink::Role::HOST;
	}
};

// ---- The choose page and the name ----------------------------------------------------------------

TEST_F(LobbyTest, TheNameFieldShowsThePlayersNameAndStoresEveryEdit) {
	LobbyScreen* lobby = enter();
	EXPECT_EQ(lobby->page(), Page::CHOOSE);
	EXPECT_TRUE(shows_label(text_of("lobby.title")));
	auto* field = dynamic_cast<LobbyField*>(named("lobby_name_field"));
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->text(), text_of("player.you"));

	// Typing goes into the field, at most sixteen characters, and is saved at once.
	type(field, QString(3, QChar('x')));
	EXPECT_EQ(field->text(), text_of("player.you") + "xxx");
	key(Qt::Key_Backspace);
	type(field, QString(20, QChar('y')));
	EXPECT_EQ(field->text().size(), LobbyState::MAX_NAME_CHARS);
	const std::string stored = json_string(member(SettingsStore::data(), "player_name"));
	EXPECT_EQ(QString::fromStdString(stored), field->text());
	std::ifstream file(SettingsStore::path());
	std::stringstream saved;
	saved << file.rdbuf();
	EXPECT_NE(saved.str().find(stored), std::string::npos);

	// The cancel key in the field goes back to the home screen.
	key(Qt::Key_Escape);
	ASSERT_EQ(router->paths.size(), 1u);
	EXPECT_EQ(router->paths[0], SceneCurtain::HOME);
}

TEST_F(LobbyTest, TheJoiningPageComesAndGoesWithBack) {
	LobbyScreen* lobby = enter({"--name", "Wanjiru"});
	EXPECT_EQ(dynamic_cast<LobbyField*>(named("lobby_name_field"))->text(), "Wanjiru");
	tap(text_of("lobby.join"));
	EXPECT_EQ(lobby->page(), Page::JOINING);
	EXPECT_NE(named("lobby_code_field"), nullptr);
	EXPECT_TRUE(shows_label(text_of("lobby.share_hint")));
	tap(text_of("lobby.back"));
	EXPECT_EQ(lobby->page(), Page::CHOOSE);
	EXPECT_TRUE(router->paths.empty());
	lobby->back_request();
	ASSERT_EQ(router->paths.size(), 1u);
	EXPECT_EQ(router->paths[0], SceneCurtain::HOME);
}

// ---- Typed codes and addresses -------------------------------------------------------------------

TEST_F(LobbyTest, TypedTextThatHoldsNoCodeCannotJoinAndThePageStays) {
	for (const char* typed : {"7K2M", "7K2MU", "!!!"}) {
		SCOPED_TRACE(typed);
		LobbyScreen* lobby = enter();
		tap(text_of("lobby.join"));
		type(named("lobby_code_field"), typed);
		tap(text_of("lobby.connect"));
		EXPECT_EQ(lobby->page(), Page::JOINING);
		EXPECT_EQ(lobby->status_key(), "lobby.cannot_join");
		EXPECT_TRUE(shows_label(text_of("lobby.cannot_join")));
		EXPECT_EQ(lobby->link(), nullptr);
		scene->removeItem(lobby);
		delete lobby;
		router->current = nullptr;
	}
}

TEST_F(LobbyTest, ACodeTypedInLowerCaseWithDashesJoinsThatRoom) {
	LobbyScreen* lobby = enter();
	tap(text_of("lobby.join"));
	type(named("lobby_code_field"), "7k2-mq");
	tap(text_of("lobby.connect"));
	EXPECT_EQ(lobby->page(), Page::ROOM);
	ASSERT_TRUE(wait_until([&] { return lobby->link() != nullptr && lobby->link()->role != NetLink::Role::IDLE; }));
	// Nobody was there, so this player holds the room.
	EXPECT_EQ(lobby->link()->room_code, "7K2MQ");
}

TEST_F(LobbyTest, AnAddressJoinsTheHostOnTheLocalNetworkAndTheGuestReadiesUp) {
	LanHost host;
	ASSERT_TRUE(host.open(3));
	LobbyScreen* lobby = enter({"--name", "Guest"});
	tap(text_of("lobby.join"));
	type(named("lobby_code_field"), QString("127.0.0.1:%1").arg(host.port));
	tap(text_of("lobby.connect"));
	EXPECT_EQ(lobby->page(), Page::ROOM);
	EXPECT_TRUE(shows_label(text_of("lobby.connecting")));
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return count_named("lobby_seat_row") == 3;
	}));
	EXPECT_EQ(lobby->link()->seat, 1);
	EXPECT_TRUE(shows_label("Hostess"));
	EXPECT_TRUE(shows_label(text_of("lobby.seat_host")));
	EXPECT_TRUE(shows_label(text_of("lobby.not_ready")));
	// A guest has no seat buttons and no bot filling.
	EXPECT_EQ(button(text_of("lobby.add_bot")), nullptr);
	EXPECT_EQ(button(text_of("lobby.fill_with_bots")), nullptr);
	ASSERT_NE(button(text_of("lobby.start_now", {"2"})), nullptr);
	EXPECT_TRUE(button(text_of("lobby.start_now", {"2"}))->is_disabled());
	EXPECT_TRUE(shows_label(text_of("lobby.waiting_ready")));

	tap(text_of("lobby.im_ready"));
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return host.link.lobby->seat(1).ready && button(text_of("lobby.waiting")) != nullptr;
	}));
	EXPECT_TRUE(shows_label(text_of("lobby.ready")));
	EXPECT_FALSE(button(text_of("lobby.start_now", {"2"}))->is_disabled());

	// The host deals: the guest hands its link, seat and the seats over to the table.
	const Json payload = host.link.start_match(4242, HouseRules{});
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return !router->paths.empty();
	}));
	EXPECT_EQ(router->paths.back(), SceneCurtain::TABLE);
	ASSERT_TRUE(Launch::pending());
	EXPECT_EQ(Launch::mode, Launch::Mode::CLIENT);
	// The host keeps the seed to itself: with it a guest could work out every hand.
	EXPECT_EQ(Launch::game_seed, 0);
	EXPECT_EQ(Launch::seat, 1);
	ASSERT_EQ(Launch::roster.size(), 2u);
	EXPECT_EQ(Launch::roster[0]["name"], "Hostess");
	EXPECT_EQ(Launch::roster[1]["name"], "Guest");
	EXPECT_EQ(Launch::roster[1]["kind"], "human");
	ASSERT_NE(Launch::link, nullptr);
	// The link the table takes is still open after the lobby has gone.
	flush();
	EXPECT_EQ(Launch::link->role, NetLink::Role::CLIENT);
	EXPECT_EQ(payload["seats"].size(), 2u);
}

TEST_F(LobbyTest, TheCodeFieldTakesAWholeAddressAndABareHostJoinsOnTheLocalNetworkPort) {
	LanHost host;
	ASSERT_TRUE(host.open(2));
	LobbyScreen* lobby = enter({"--lan-port", std::to_string(host.port)});
	tap(text_of("lobby.join"));
	auto* field = dynamic_cast<LobbyField*>(named("lobby_code_field"));
	ASSERT_NE(field, nullptr);
	// A private address with a port is longer than a room code with its separators.
	type(field, "192.168.100.200:27500");
	EXPECT_EQ(field->text(), "192.168.100.200:27500");
	for (int i = 0; i < 21; ++i) {
		key(Qt::Key_Backspace);
	}
	ASSERT_TRUE(field->text().isEmpty());
	// No port after the host: the local-network port in force.
	type(field, "127.0.0.1");
	tap(text_of("lobby.connect"));
	EXPECT_EQ(lobby->page(), Page::ROOM);
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return count_named("lobby_seat_row") == 2;
	}));
	EXPECT_EQ(lobby->link()->seat, 1);
}

TEST_F(LobbyTest, TheReadySwitchReadiesAGuestAndAStartRequestGoesToTheHost) {
	LanHost host;
	ASSERT_TRUE(host.open(2));
	QSignalSpy asked(&host.link, &NetLink::start_requested);
	LobbyScreen* lobby = enter({"--join", "127.0.0.1:" + std::to_string(host.port), "--ready"});
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return host.link.lobby->seat(1).ready;
	}));
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return button(text_of("lobby.start")) != nullptr && !button(text_of("lobby.start"))->is_disabled();
	}));
	EXPECT_EQ(lobby->page(), Page::ROOM);
	tap(text_of("lobby.start"));
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		return !asked.isEmpty();
	}));
}

// ---- Refusals and a host that goes ---------------------------------------------------------------

TEST_F(LobbyTest, AFullRoomSendsTheGuestBackWithItsReasonAndEndsAnUnattendedRun) {
	LanHost host;
	ASSERT_TRUE(host.open(2));
	// A bot's seat is a person's to take: only a room full of people refuses.
	host.link.set_bot(1, "Juma");
	NetLink first;
	ASSERT_TRUE(first.join("First", LOCALHOST, nullptr, host.port).ok());
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		first.poll(0.016);
		return host.link.lobby->seat(1).kind == LobbyState::Kind::HUMAN;
	}));
	LobbyScreen* lobby = enter({"--join", "127.0.0.1:" + std::to_string(host.port)});
	QSignalSpy failed(lobby, &LobbyScreen::auto_run_failed);
	ASSERT_TRUE(wait_until([&] {
		host.link.poll(0.016);
		first.poll(0.016);
		return lobby->page() == Page::CHOOSE;
	}));
	EXPECT_EQ(lobby->status_key(), "lobby.room_full");
	EXPECT_TRUE(shows_label(text_of("lobby.room_full")));
	EXPECT_EQ(lobby->link(), nullptr);
	ASSERT_EQ(failed.size(), 1);
	EXPECT_EQ(failed[0][0].toString(), text_of("lobby.room_full"));
}

// A host that answers every message with a refusal, as one of another protocol version does.
TEST_F(LobbyTest, AnotherProtocolVersionComesBackAsItsNote) {
	struct Case {
		const char* what;
		std::function<void(ENetTransport&, int)> answer;
		std::string status;
	};
	const std::vector<Case> cases = {
		{"another protocol version",
		 [](ENetTransport& t, int peer) {
			 Json d = Json::object();
			 d["reason"] = "version";
			 t.send(peer, NetProtocol::envelope(NetProtocol::KICK, d));
		 },
		 "net.version"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ENetTransport raw;
		raw.set_bind_address(LOCALHOST);
		const int port = free_udp_port();
		ASSERT_TRUE(raw.host(port, 4).ok());
		QObject::connect(&raw, &NetTransport::message, &raw, [&](int peer, const Json&) { c.answer(raw, peer); });
		LobbyScreen* lobby = enter({"--join", "127.0.0.1:" + std::to_string(port)});
		QSignalSpy failed(lobby, &LobbyScreen::auto_run_failed);
		ASSERT_TRUE(wait_until([&] {
			raw.poll();
			return lobby->page() == Page::CHOOSE;
		}));
		EXPECT_EQ(lobby->status_key(), c.status);
		EXPECT_TRUE(shows_label(text_of(c.status)));
		EXPECT_EQ(lobby->link(), nullptr);
		ASSERT_EQ(failed.size(), 1);
		EXPECT_EQ(failed[0][0].toString(), text_of(c.status));
		scene->removeItem(lobby);
		delete lobby;
		router->current = nullptr;
		raw.close();
	}
}

TEST_F(LobbyTest, AHostThatGoesShowsReconnectingThenHostLeft) {
	auto host = std::make_unique<LanHost>();
	ASSERT_TRUE(host->open(2));
	LobbyScreen* lobby = enter({"--join", "127.0.0.1:" + std::to_string(host->port)});
	ASSERT_TRUE(wait_until([&] {
		host->link.poll(0.016);
		return count_named("lobby_seat_row") == 2;
	}));
	host.reset();
	ASSERT_TRUE(wait_until([&] { return lobby->status_key() == "lobby.reconnecting"; }));
	EXPECT_TRUE(shows_label(text_of("lobby.reconnecting", {1, NetLink::REJOIN_ATTEMPTS})) ||
	            lobby->status_text().startsWith(text_of("lobby.reconnecting", {1, NetLink::REJOIN_ATTEMPTS}).left(4)));
	ASSERT_TRUE(wait_until([&] { return lobby->page() == Page::CHOOSE; }, std::chrono::seconds(40)));
	EXPECT_EQ(lobby->status_key(), "lobby.host_left");
	EXPECT_TRUE(shows_label(text_of("lobby.host_left")));
}

// ---- Hosting online -------------------------------------------------------------------------------

TEST_F(LobbyTest, AHostedRoomShowsItsCodeIsAnnouncedAndSeatsBotsUntilItStarts) {
	server.set_rpc("announce_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	server.set_rpc("close_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	LobbyScreen* lobby = enter({"--name", "Akinyi"});
	tap(text_of("lobby.host"));
	EXPECT_EQ(lobby->page(), Page::ROOM);
	ASSERT_TRUE(wait_until([&] { return count_named("lobby_seat_row") == 4; }));
	ASSERT_TRUE(lobby->link()->is_host());
	const std::string code = lobby->link()->room_code;
	EXPECT_EQ(RoomCode::normalize(code), code);
	EXPECT_EQ(code.size(), 5u);
	EXPECT_NE(named("lobby_code_plate"), nullptr);
	EXPECT_TRUE(shows_label(QString::fromStdString(code)));
	EXPECT_TRUE(shows_label(text_of("lobby.seat_host")));

	// One announcement at once, one more every four seconds.
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") == 1; }));
	const std::string body = server.requests().back().body;
	EXPECT_NE(body.find(code), std::string::npos) << body;
	step(3000);
	EXPECT_EQ(rpc_calls("announce_table"), 1);
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") == 2; }, std::chrono::seconds(5)));

	// Alone, the start waits for one more; a bot makes two.
	ASSERT_NE(button(text_of("lobby.start_now", {"1"})), nullptr);
	EXPECT_TRUE(button(text_of("lobby.start_now", {"1"}))->is_disabled());
	EXPECT_TRUE(shows_label(text_of("lobby.need_one_more")));
	tap(text_of("lobby.add_bot"));
	ASSERT_NE(button(text_of("lobby.start_now", {"2"})), nullptr);
	EXPECT_FALSE(button(text_of("lobby.start_now", {"2"}))->is_disabled());
	EXPECT_TRUE(shows_label(text_of("lobby.seat_bot")));
	tap(text_of("lobby.remove_bot"));
	EXPECT_EQ(lobby->link()->lobby->occupied(), 1);
	tap(text_of("lobby.fill_with_bots"));
	EXPECT_EQ(lobby->link()->lobby->occupied(), 4);
	EXPECT_EQ(button(text_of("lobby.fill_with_bots")), nullptr);

	NetLink* link = lobby->link();
	tap(text_of("lobby.start"));
	ASSERT_EQ(router->paths.size(), 1u);
	EXPECT_EQ(router->paths[0], SceneCurtain::TABLE);
	EXPECT_EQ(Launch::mode, Launch::Mode::HOST);
	EXPECT_EQ(Launch::seat, 0);
	EXPECT_GE(Launch::game_seed, 0);
	EXPECT_LE(Launch::game_seed, 0xffffffffLL);
	ASSERT_EQ(Launch::roster.size(), 4u);
	EXPECT_EQ(Launch::roster[0]["name"], "Akinyi");
	EXPECT_EQ(Launch::roster[0]["kind"], "human");
	for (int seat = 1; seat < 4; ++seat) {
		EXPECT_EQ(Launch::roster[seat]["kind"], "bot");
	}
	EXPECT_EQ(Launch::link.get(), link);
	// The lobby is gone; its link stays open for the table, and no withdrawal went out.
	step(100);
	EXPECT_EQ(Launch::link->role, NetLink::Role::HOST);
	EXPECT_EQ(rpc_calls("close_table"), 0);
}

TEST_F(LobbyTest, TheDealSwitchWaitsForASecondPersonAndDealsOnce) {
	LobbyScreen* lobby = enter({"--name", "Host", "--host", "--deal-when-ready"});
	ASSERT_TRUE(wait_until([&] { return count_named("lobby_seat_row") == 4; }));
	const std::string code = lobby->link()->room_code;
	// A bot beside the host could start, but the switch waits for two people.
	tap(text_of("lobby.add_bot"));
	ASSERT_EQ(lobby->link()->lobby->occupied(), 2);
	ASSERT_TRUE(lobby->link()->lobby->can_start());
	step(200);
	EXPECT_TRUE(router->paths.empty());

	NetLink guest;
	guest.set_match_opener(server_match_opener(Account::server_access()));
	QSignalSpy started(&guest, &NetLink::match_started);
	QCoro::Task<NetResult> opening = guest.open_public("Guest", 4, code);
	ASSERT_TRUE(wait_until([&] {
		guest.poll(0.016);
		return opening.isReady() && guest.role == NetLink::Role::CLIENT && guest.lobby &&
		       guest.lobby->humans().size() == 2;
	}));
	// Seated but not ready: nobody deals yet.
	step(200);
	EXPECT_TRUE(router->paths.empty());
	guest.send_ready(true);
	ASSERT_TRUE(wait_until([&] {
		guest.poll(0.016);
		return !router->paths.empty() && !started.isEmpty();
	}));
	step(500);
	EXPECT_EQ(router->paths, (std::vector<std::string>{std::string(SceneCurtain::TABLE)}));
	ASSERT_EQ(started.size(), 1);
	EXPECT_EQ(Launch::mode, Launch::Mode::HOST);
	std::vector<std::string> people;
	for (const Json& entry : Launch::roster) {
		if (entry["kind"] == "human") {
			people.push_back(json_string(entry["name"]));
		}
	}
	EXPECT_EQ(people, (std::vector<std::string>{"Host", "Guest"}));
	guest.close();
}

TEST_F(LobbyTest, AServersTinyAnnouncementPeriodIsTakenAsOneSecond) {
	server.set_rpc("announce_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	server.set_rpc("get_config", [](const std::string&, const std::string&) {
		return test::RpcReply::success(R"({"ok":true,"announce_seconds":0.01})");
	});
	enter({"--host"});
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") == 1; }));
	const Json config = QCoro::waitFor(Account::backend().fetch_config());
	ASSERT_TRUE(Account::backend().setting("announce_seconds").is_number_float()) << config.dump();
	// The first period was the default's; from then on one second each, not one every frame.
	step(4100);
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") == 2; }));
	step(2500);
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") >= 4; }));
	EXPECT_LE(rpc_calls("announce_table"), 5);
}

TEST_F(LobbyTest, AStartTheScreenChangeDidNotTakeHandsNothingOverUntilItDoes) {
	LobbyScreen* lobby = enter({"--host"});
	ASSERT_TRUE(wait_until([&] { return count_named("lobby_seat_row") == 4; }));
	tap(text_of("lobby.fill_with_bots"));
	NetLink* link = lobby->link();
	router->refuse = 1000;
	tap(text_of("lobby.start"));
	step(200);
	// Nothing is pending for a table that is not there, and the lobby still holds its open room.
	EXPECT_FALSE(Launch::pending());
	EXPECT_EQ(Launch::link, nullptr);
	EXPECT_EQ(lobby->page(), Page::ROOM);
	EXPECT_EQ(lobby->link(), link);
	EXPECT_EQ(link->role, NetLink::Role::HOST);
	const std::size_t tries = router->paths.size();
	EXPECT_GT(tries, 2u);
	// Once the change is taken, the same start is handed over, once.
	router->refuse = 0;
	step(50);
	EXPECT_EQ(router->paths.size(), tries + 1);
	ASSERT_TRUE(Launch::pending());
	EXPECT_EQ(Launch::mode, Launch::Mode::HOST);
	EXPECT_EQ(Launch::link.get(), link);
	ASSERT_EQ(Launch::roster.size(), 4u);
	// The lobby, gone now, leaves the link it handed over open even after the table has taken it.
	const Launch::Handover taken = Launch::consume();
	flush();
	EXPECT_EQ(taken.link->role, NetLink::Role::HOST);
	Launch::link = taken.link;
}

TEST_F(LobbyTest, BackWhileHostingWithdrawsTheTableAndClosesTheLink) {
	server.set_rpc("announce_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	server.set_rpc("close_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	LobbyScreen* lobby = enter({"--host"});
	ASSERT_TRUE(wait_until([&] { return rpc_calls("announce_table") == 1; }));
	const std::string code = lobby->link()->room_code;
	tap(text_of("lobby.back"));
	ASSERT_EQ(router->paths.size(), 1u);
	EXPECT_EQ(router->paths[0], SceneCurtain::HOME);
	ASSERT_TRUE(wait_until([&] { return rpc_calls("close_table") == 1; }));
	for (const test::RecordedRequest& r : server.requests()) {
		if (r.path.find("/v2/rpc/close_table") == 0) {
			EXPECT_NE(r.body.find(code), std::string::npos) << r.body;
		}
	}
}

TEST_F(LobbyTest, ThePublicRoomIsNeverAnnouncedAndSaysWhenNobodyIsThere) {
	server.set_rpc("announce_table", [](const std::string&, const std::string&) { return test::RpcReply::success("{}"); });
	// "--online" followed by another switch joins the public room, not a room named after it.
	LobbyScreen* lobby = enter({"--online", "--name", "Otieno"});
	ASSERT_TRUE(wait_until([&] { return count_named("lobby_seat_row") == 4; }));
	EXPECT_EQ(lobby->link()->room_code, Endpoints::public_room());
	EXPECT_EQ(lobby->link()->lobby->seat(0).name, "Otieno");
	EXPECT_EQ(named("lobby_code_plate"), nullptr);
	EXPECT_TRUE(shows_label(text_of("lobby.in_public_room")));
	EXPECT_EQ(lobby->status_key(), "lobby.nobody_here");
	// A new seat list clears the note.
	tap(text_of("lobby.add_bot"));
	EXPECT_EQ(lobby->status_key(), "");
	step(5000);
	QCoreApplication::processEvents();
	EXPECT_EQ(rpc_calls("announce_table"), 0);
}

TEST_F(LobbyTest, AServerOutOfReachSendsThePlayerBack) {
	server.set_failure(test::StandInFailure::REFUSE);
	LobbyScreen* lobby = enter({"--host"});
	QSignalSpy failed(lobby, &LobbyScreen::auto_run_failed);
	ASSERT_TRUE(wait_until([&] { return lobby->page() == Page::CHOOSE; }));
	EXPECT_EQ(lobby->status_key(), "lobby.cannot_reach_server");
	EXPECT_EQ(lobby->link(), nullptr);
	ASSERT_EQ(failed.size(), 1);
}

// ---- Seeded random input --------------------------------------------------------------------------

TEST_F(LobbyTest, RandomInputNeitherCrashesNorStallsTheLobby) {
	// Nothing answers: every way online fails fast, so the monkey keeps finding pages to poke.
	server.set_failure(test::StandInFailure::REFUSE);
	enter();
	router->make_lobby = [this]() -> QGraphicsItem* {
		auto* fresh = new LobbyScreen();
		scene->addItem(fresh);
		return fresh;
	};
	for (const std::uint64_t seed : {7u, 2024u}) {
		kadi_test::Monkey monkey(*scene, seed, [&](std::int64_t ms) {
			QCoreApplication::processEvents();
			step(ms);
		});
		while (monkey.events_sent() < 600) {
			monkey.act();
		}
	}
	auto* lobby = dynamic_cast<LobbyScreen*>(router->current);
	ASSERT_NE(lobby, nullptr);
	flush();
	// Still answering: a tap on Join opens the joining page (from any page, Back first).
	if (lobby->page() != Page::CHOOSE) {
		lobby->back_request();
		flush();
		lobby = dynamic_cast<LobbyScreen*>(router->current);
		ASSERT_NE(lobby, nullptr);
		flush();
	}
	if (lobby->page() == Page::CHOOSE) {
		tap(text_of("lobby.join"));
		EXPECT_EQ(lobby->page(), Page::JOINING);
	}
}

}  // namespace
}  // namespace kadi
