// The networked table through the game server's realtime match, with the stand-in server on
// 127.0.0.1: when the host's own socket drops, its players see it reconnecting and the table
// either carries on or, when the server cannot be reached again, ends with its sheet.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "game/table/net_table_support.h"
#include "net/nakama/nakama_client.h"
#include "net/nakama_transport.h"
#include "net/server_match.h"
#include "online/account.h"
#include "online/backend.h"
#include "support/nakama_stand_in.h"

namespace kadi {
namespace {

using namespace net_table_test;
using namespace std::chrono_literals;

constexpr const char* TABLE_CODE = "7K2MQ";
constexpr std::chrono::milliseconds SERVER_TIMEOUT = 2000ms;

class OnlineTable : public NetTable {
protected:
	void SetUp() override {
		NetTable::SetUp();
		ASSERT_TRUE(server_dir.isValid());
		qputenv("KADI_USER_DIR", server_dir.path().toUtf8());
		ASSERT_TRUE(server.start());
		Account::reset();
		Account::use_path(server_dir.filePath("session.json").toStdString());
		const std::string key = server.server_key();
		const int port = server.port();
		Account::use_nakama([key, port](const ClientSettings&) {
			return std::make_unique<nakama::NakamaClient>(key, std::string(test::STAND_IN_HOST), port, "http",
			                                              SERVER_TIMEOUT);
		});
	}
	void TearDown() override {
		NetTable::TearDown();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		Account::reset();
		Account::clear_nakama();
		Account::use_path({});
		qunsetenv("KADI_USER_DIR");
	}
	// The server's answers take real time, and the links count their windows in polled time: the
	// manual clock keeps the real one's pace here.
	void between_frames() override {
		if (!pace.isValid()) {
			pace.start();
		}
		while (pace.elapsed() < FRAME) {
			QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(FRAME - pace.elapsed()));
		}
		pace.restart();
	}

	// The host and one guest at the coded table, ready and dealt.
	void open_online_lobby() {
		Device& h = device("Host");
		h.link->set_match_opener(server_match_opener(Account::server_access()));
		const NetResult opened = QCoro::waitFor(h.link->open_public(h.name, 2, TABLE_CODE));
		ASSERT_TRUE(opened.ok()) << opened.detail;
		ASSERT_EQ(h.link->role, NetLink::Role::HOST);
		Device& g = device("Ana");
		g.link->set_match_opener(server_match_opener(Account::server_access()));
		const NetResult joined = QCoro::waitFor(g.link->open_public(g.name, 2, TABLE_CODE));
		ASSERT_TRUE(joined.ok()) << joined.detail;
		ASSERT_TRUE(lobby_until([&] { return !g.link->token.empty(); }));
		g.link->send_ready(true);
		ASSERT_TRUE(lobby_until([&] { return h.link->lobby && h.link->lobby->can_start(); }));
		h.start = h.link->start_match(SEED, HouseRules{});
		ASSERT_TRUE(lobby_until([&] { return !g.start.empty(); }));
		for (const Json& row : member(h.start, net_keys::SEATS)) {
			roster.push_back(Json{{"name", member(row, net_keys::NAME)}, {"kind", member(row, net_keys::KIND)}});
		}
	}
	std::string host_session() {
		auto* transport = dynamic_cast<NakamaTransport*>(host().link->transport());
		if (transport == nullptr) {
			return {};
		}
		const std::vector<std::string> members = server.match_members(transport->match_id());
		return members.empty() ? std::string() : members.front();
	}

	QTemporaryDir server_dir;
	test::NakamaStandIn server;
	QElapsedTimer pace;
};

TEST_F(OnlineTable, AHostWhoseSocketDropsShowsItReconnectingAndPlaysOn) {
	open_online_lobby();
	ASSERT_FALSE(HasFailure());
	// The guest plays by itself; the host's person waits, so the round cannot end before the cut.
	open_tables({"--anim", "0", "--think", "0", "--turn-seconds", "0"}, AUTO);
	ASSERT_TRUE(run_until([&] { return !devices[1]->log.empty() && !host().log.empty(); }, 60'000));
	const std::string session = host_session();
	ASSERT_FALSE(session.empty());
	server.drop_session(session);

	const QString reconnecting = text_of("net.reconnecting", {1, NetLink::REJOIN_ATTEMPTS});
	ASSERT_TRUE(run_until([&] { return host().pill_showed(reconnecting); }, 30'000));
	ASSERT_TRUE(run_until([&] { return host().pill_showed(text_of("net.reconnected")); }, 60'000));
	EXPECT_EQ(host().table->net()->table_ended_sheet(), nullptr);
	EXPECT_EQ(host().link->role, NetLink::Role::HOST);
	// The guest comes back to its seat, the notes go after a moment, and the guest follows the
	// host's table again.
	const QString back = text_of("net.seat_back", {std::string("Ana")});
	ASSERT_TRUE(run_until([&] { return host().pill_showed(back); }, 60'000));
	EXPECT_TRUE(run_until([&] { return host().pill().isEmpty(); }, 30'000)) << host().pill().toStdString();
	EXPECT_TRUE(run_until([&] { return devices[1]->log == host().log; }, 60'000))
		<< "guest events " << devices[1]->log.size() << ", host events " << host().log.size();
	EXPECT_EQ(host().table->net()->table_ended_sheet(), nullptr);
}

TEST_F(OnlineTable, AHostThatCannotGetBackEndsItsTableWithTheSheet) {
	open_online_lobby();
	ASSERT_FALSE(HasFailure());
	open_tables({"--anim", "0", "--think", "0", "--turn-seconds", "0"}, AUTO);
	ASSERT_TRUE(run_until([&] { return !devices[1]->log.empty() && !host().log.empty(); }, 60'000));
	server.set_failure(test::StandInFailure::REFUSE);
	server.drop_sockets();

	ASSERT_TRUE(run_until([&] { return host().pill_showed(text_of("net.reconnecting", {1, NetLink::REJOIN_ATTEMPTS})); },
	                      30'000));
	ASSERT_TRUE(run_until([&] { return host().table->net()->table_ended_sheet() != nullptr; }, 120'000));
	ConfirmSheet* sheet = host().table->net()->table_ended_sheet();
	EXPECT_EQ(sheet->body_label()->text(), text_of("net.table_ended_body", {std::string("Host")}));
	EXPECT_TRUE(host().pill().isEmpty());
	// The guest's host is gone too.
	EXPECT_TRUE(run_until([&] { return devices[1]->pill() == text_of("net.lost"); }, 120'000));
	emit sheet->stay_button()->clicked();
	EXPECT_EQ(host().leave_requests, 1);
}

// The server's turn clock of 0 would leave a person who walked away holding the table for ever: the
// table keeps the server's value within bounds.
TEST_F(OnlineTable, AServerTurnClockOfNothingStillTimesAPersonOut) {
	server.set_rpc("get_config", [](const std::string&, const std::string&) {
		return test::RpcReply::success(R"({"ok": true, "turn_seconds": 0, "away_grace_seconds": -3})");
	});
	const NetResult signed_in = QCoro::waitFor(Account::sign_in("Host"));
	ASSERT_TRUE(signed_in.ok()) << signed_in.detail;
	const Json config = QCoro::waitFor(Account::backend().fetch_config());
	ASSERT_EQ(json_int(member(config, "turn_seconds"), -1), 0) << config.dump();
	open_online_lobby();
	ASSERT_FALSE(HasFailure());
	// No "--turn-seconds": the server's setting is the one in force.
	open_tables({"--anim", "0", "--think", "0"}, AUTO);
	ASSERT_TRUE(run_until([&] { return !host().log.empty(); }, 60'000));
	const std::int64_t dealt_at = clock.now_ms();
	ASSERT_TRUE(run_until([&] { return host().pill_showed(text_of("net.stand_in_you")); }, 120'000));
	EXPECT_GE(clock.now_ms() - dealt_at, static_cast<std::int64_t>(TableNet::MIN_TURN_SECONDS * 1000) - FRAME);
	EXPECT_TRUE(host().table->net()->is_away(0));
}

}  // namespace
}  // namespace kadi
