// The home screen with a game server (the stand-in on 127.0.0.1): it signs in, starts the presence
// probe, relabels the board button from the server's board, counts the open tables from the
// backend's list at a bounded pace, and a screen left during the sign-in starts nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "app/game_router.h"
#include "game/home/home_screen.h"
#include "game/table/program_end.h"
#include "game/ui/kit_widgets.h"
#include "game/ui_fixture.h"
#include "locale/strings.h"
#include "net/endpoints.h"
#include "net/net_platform.h"
#include "online/account.h"
#include "online/backend.h"
#include "support/nakama_stand_in.h"

namespace kadi {
namespace {

class HomeOnlineTest : public kadi_test::UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		Account::reset();
		Account::clear_nakama();
		Account::use_path("");
		Backend::use_path("");
		NetPlatform::use_id_path("");
		set_program_end([](int) {});
		HomeScreen::set_routing_done(false);
		HomeScreen::set_sheets({});
		Strings::set_locale("en");
		ASSERT_TRUE(server.start());
		server.set_token_lifetimes(3600, 7200);
		Endpoints::load_config(
			Arguments{"--server", server.host() + ":" + std::to_string(server.port()), "--server-key", server.server_key()});
		server.set_rpc("list_tables", [this](const std::string&, const std::string&) {
			++table_requests;
			return test::RpcReply::success(R"({"tables":[{"code":"ABCDE"},{"code":"FGHJK"}]})");
		});
		server.set_rpc("get_board", [](const std::string&, const std::string&) {
			return test::RpcReply::success(R"([{"name":"Wanjiru","rank":1}])");
		});
		server.set_rpc("get_config", [this](const std::string&, const std::string&) {
			return test::RpcReply::success(R"({"ok":true,"announce_seconds":)" + std::to_string(announce) + "}");
		});
	}
	void TearDown() override {
		router.reset();
		pump([] { return false; }, 200);
		UiTest::TearDown();
		Account::reset();
		Endpoints::load_config(Arguments{"--unrelated"});
		set_program_end({});
		set_program_arguments(Arguments{"kadi"});
	}

	void open_home() {
		router = std::make_unique<GameRouter>(*scene, false);
		std::string error;
		ASSERT_TRUE(router->change_screen(SceneCurtain::HOME, error)) << error;
	}
	HomeScreen* home() const { return qobject_cast<HomeScreen*>(router->current()); }

	// Frames on the stepped clock while the server's replies arrive in real time; true once done.
	template <typename Done>
	bool pump(Done done, int real_ms = 5000) {
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
		while (std::chrono::steady_clock::now() < end) {
			if (done()) {
				return true;
			}
			QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
			step(16);
		}
		return done();
	}

	test::NakamaStandIn server;
	std::unique_ptr<GameRouter> router;
	int table_requests = 0;
	int announce = 4;
};

TEST_F(HomeOnlineTest, SignedInItCountsTheBackendsTablesAndLabelsTheBoard) {
	open_home();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	ASSERT_TRUE(pump([&] { return screen->_open_tables == 2; })) << "no table count arrived";
	EXPECT_TRUE(Account::backend().online());
	EXPECT_NE(screen->_probe, nullptr);
	ASSERT_TRUE(pump([&] { return screen->_board_btn->text().contains("Wanjiru"); }))
		<< screen->_board_btn->text().toStdString();
	// The hall's own count of tables is not what the line shows: the backend's list is.
	screen->_on_counted(3, 9);
	EXPECT_EQ(screen->_presence_label->text().toStdString(), Strings::text("home.people_and_tables", {"3", "2"}));
	screen->_on_counted(1, 9);
	EXPECT_TRUE(screen->_presence_label->text().isEmpty());
}

TEST_F(HomeOnlineTest, AServerPeriodOfZeroStillAsksAtMostOnceASecond) {
	announce = 0;
	open_home();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	ASSERT_TRUE(pump([&] { return Account::backend().online(); }));
	// The server's configuration says 0 seconds.
	bool fetched = false;
	[](bool& done) -> QCoro::Task<> {
		co_await Account::backend().fetch_config();
		done = true;
	}(fetched);
	ASSERT_TRUE(pump([&] { return fetched; }));
	ASSERT_EQ(json_int(Account::backend().setting("announce_seconds"), -1), 0);
	// The period in force when a request goes out sets the next one: the first came before the
	// configuration did.
	ASSERT_TRUE(pump([&] { return table_requests >= 2; }, 20000));
	const int before = table_requests;
	const std::int64_t start = clock.now_ms();
	// Five seconds of frames on the screen's clock.
	pump([&] { return clock.now_ms() - start >= 5000; }, 20000);
	const int asked = table_requests - before;
	EXPECT_GE(asked, 4);
	EXPECT_LE(asked, 6) << "asked " << asked << " times in five seconds";
}

TEST_F(HomeOnlineTest, AScreenLeftDuringTheSignInStartsNoProbe) {
	open_home();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	// Gone before the server could answer the sign-in.
	router.reset();
	pump([] { return false; }, 1500);
	EXPECT_EQ(server.open_sockets(), 0) << "a probe opened its hall connection for a screen that had left";
	EXPECT_EQ(table_requests, 0);
}

}  // namespace
}  // namespace kadi
