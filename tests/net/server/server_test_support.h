#pragma once
// Shared pieces of the server match and hall tests: a fixture with a stand-in server on 127.0.0.1,
// the account pointed at it (its own session file in a fresh per-user folder), transports whose
// notifications are written down as lines, and a bounded wait for a condition.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_test_util.h"
#include "net/nakama_transport.h"
#include "net/net_protocol.h"
#include "online/account.h"
#include "support/nakama_stand_in.h"

namespace kadi::test {

using namespace std::chrono_literals;

// Short enough that a test of silence ends soon on the manual clock, long enough for the loop.
inline constexpr std::chrono::milliseconds SERVER_TIMEOUT = 2000ms;

// Runs the loop until done() holds; false when the guard ran out first.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds guard = GUARD) {
	const QDeadlineTimer deadline(guard);
	while (!done()) {
		if (deadline.hasExpired()) {
			return false;
		}
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	return true;
}

// A task without a value as one that answers true once it has ended, so that run() can wait for it.
inline QCoro::Task<bool> completed(QCoro::Task<> task) {
	co_await std::move(task);
	co_return true;
}

// One transport and every notification it made, one line each: "joined 2", "left 0 error",
// "message 0 hello", "status connected", "failed net.no_room", "ready host".
struct Player {
	NakamaTransport* transport = nullptr;
	std::vector<std::string> events;

	// The lines that begin with prefix, in order.
	std::vector<std::string> lines(const std::string& prefix) const {
		std::vector<std::string> out;
		for (const auto& line : events) {
			if (line.rfind(prefix, 0) == 0) {
				out.push_back(line);
			}
		}
		return out;
	}
	bool has(const std::string& line) const {
		return std::find(events.begin(), events.end(), line) != events.end();
	}
};

// A test message: a table envelope of type "ping" whose payload carries text.
inline Json note(const std::string& text) {
	Json payload = Json::object();
	payload["text"] = text;
	return NetProtocol::envelope(NetProtocol::PING, std::move(payload));
}

inline std::string text_of(const Json& msg) {
	return json_string(member(member(msg, net_keys::DATA), "text"), "?");
}

class ServerTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(user_dir.isValid());
		qputenv("KADI_USER_DIR", user_dir.path().toUtf8());
		ASSERT_TRUE(server.start());
		Account::reset();
		Account::use_path(user_dir.filePath("session.json").toStdString());
		use_server();
	}

	void TearDown() override {
		Account::reset();
		Account::clear_nakama();
		Account::use_path({});
		qunsetenv("KADI_USER_DIR");
	}

	// The account's client library, making clients of the stand-in.
	void use_server() {
		const std::string key = server.server_key();
		const int port = server.port();
		Account::use_nakama([key, port](const ClientSettings&) {
			return std::make_unique<nakama::NakamaClient>(key, std::string(STAND_IN_HOST), port, "http", SERVER_TIMEOUT);
		});
	}

	Player& make_player(std::chrono::milliseconds claim_wait = NakamaTransport::CLAIM_WAIT) {
		auto player = std::make_unique<Player>();
		player->transport = new NakamaTransport(Account::server_access(), &owner);
		player->transport->set_claim_wait(claim_wait);
		Player* p = player.get();
		NakamaTransport* t = player->transport;
		QObject::connect(t, &NetTransport::peer_joined, &owner,
		                 [p](int peer) { p->events.push_back("joined " + std::to_string(peer)); });
		QObject::connect(t, &NetTransport::peer_left, &owner, [p](int peer, NetTransport::Reason reason) {
			p->events.push_back("left " + std::to_string(peer) + " " + std::string(reason_name(reason)));
		});
		QObject::connect(t, &NetTransport::message, &owner, [p](int peer, const Json& msg) {
			p->events.push_back("message " + std::to_string(peer) + " " + text_of(msg));
		});
		QObject::connect(t, &NetTransport::status_changed, &owner, [p](NetTransport::Status status) {
			p->events.push_back("status " + std::string(status_name(status)));
		});
		QObject::connect(t, &NakamaTransport::connect_failed, &owner,
		                 [p](const std::string& reason) { p->events.push_back("failed " + reason); });
		QObject::connect(t, &NakamaTransport::room_ready, &owner,
		                 [p](bool is_host) { p->events.push_back(is_host ? "ready host" : "ready client"); });
		players.push_back(std::move(player));
		return *p;
	}

	// A player that has opened the named match; fails the test when the open did not succeed.
	Player& open(const std::string& room, std::chrono::milliseconds claim_wait = NakamaTransport::CLAIM_WAIT) {
		Player& player = make_player(claim_wait);
		const auto result = run(player.transport->open_public("player", room));
		EXPECT_TRUE(result && result->ok()) << (result ? result->detail : "no result");
		return player;
	}

	// A match_data push as the server would send it, from the presence named.
	static Json match_data(const std::string& match_id, const std::string& session_id, const std::string& data,
	                       std::int64_t op_code = NakamaTransport::OP_KADI) {
		Json presence = Json::object();
		presence[nakama::KEY_USER_ID] = "someone";
		presence[nakama::KEY_SESSION_ID] = session_id;
		presence[nakama::KEY_USERNAME] = "someone";
		Json body = Json::object();
		body[nakama::KEY_MATCH_ID] = match_id;
		body[nakama::KEY_PRESENCE] = presence;
		body[nakama::KEY_OP_CODE] = std::to_string(op_code);
		body[nakama::KEY_DATA] = QByteArray::fromStdString(data).toBase64().toStdString();
		Json envelope = Json::object();
		envelope[nakama::MSG_MATCH_DATA] = body;
		return envelope;
	}

	// How many envelopes carrying key the server has received.
	int envelopes_with(std::string_view key) const {
		int count = 0;
		for (const auto& envelope : server.socket_envelopes()) {
			if (envelope.is_object() && envelope.contains(key)) {
				++count;
			}
		}
		return count;
	}

	LoopScope loop_scope;
	QTemporaryDir user_dir;
	NakamaStandIn server;
	std::vector<std::unique_ptr<Player>> players;
	// Owns the transports; goes first, while the players that record their notifications remain.
	QObject owner;
};

}  // namespace kadi::test
