/*
 * Runs live checks against a game server as small console programs: each one signs in, makes a few
 * calls, prints what came back and gives 0 or 1 as its exit code. The four program entries hand
 * their coroutine to one shared runner, which owns the Qt application, starts the check from the
 * event loop and turns its result into the exit code. The checks load the endpoint configuration
 * first, since the sign-in and the calls after it depend on it. Three of them go through the
 * shared Account and its Backend, while the connection check builds a client of its own and opens
 * a socket. Backend is held through a QPointer because it can be destroyed while a check is
 * suspended.
 */
#include "online/server_checks.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>

#include "net/endpoints.h"
#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_socket.h"
#include "net/net_platform.h"
#include "online/account.h"
#include "online/backend.h"
#include "online/flight.h"
#include "online/online_keys.h"
#include "platform/json.h"

namespace kadi {

namespace lines = server_check_keys;
using namespace std::chrono_literals;

namespace {

// Time the server is given to take an announcement or a withdrawal before the list is read.
constexpr std::chrono::milliseconds SETTLE = 1500ms;
constexpr int FINGERPRINT_DIGITS = 12;

// Spelled out because std::to_string on a bool would print 1 or 0.
std::string words(bool value) {
	return value ? "true" : "false";
}

// The text after the last occurrence of the switch; "" when it is absent or the last argument.
std::string switch_value(const Arguments& args, std::string_view name) {
	std::string value;
	// Stopping one short of the end keeps args[i + 1] in range, and an empty list never enters the
	// loop. A later value replaces an earlier one: "--code A --code B" gives "B". The next
	// argument is taken as it stands, even when it looks like a switch itself.
	for (std::size_t i = 0; i + 1 < args.size(); ++i) {
		if (args[i] == name) {
			value = args[i + 1];
		}
	}
	return value;
}

// Gives separate profiles separate usernames, so two runs can act as two players: profile "ann"
// with prefix "clubs-" signs in as "clubs-ann", and without a profile the fallback is used whole.
std::string sign_in_name(const Arguments& args, std::string_view prefix, std::string_view fallback) {
	const std::string profile = profile_name(args, ProfilePick::FIRST);
	return profile.empty() ? std::string(fallback) : std::string(prefix) + profile;
}

bool lists_table(const Json& tables, std::string_view code) {
	if (!tables.is_array()) {
		return false;
	}
	for (const Json& row : tables) {
		if (json_string(member(row, backend_keys::CODE)) == code) {
			return true;
		}
	}
	return false;
}

// The id as the club calls name it: a text as it stands, anything else in its JSON form.
std::string id_text(const Json& value) {
	// Text is taken out directly because its JSON form would carry quotation marks. A number 42
	// becomes "42", and null becomes the empty string.
	if (value.is_string()) {
		return value.get<std::string>();
	}
	return value.is_null() ? std::string() : compact(value);
}

using Check = QCoro::Task<int> (*)(Arguments, LineSink);

// Blocks until the check has finished. The lambdas capture locals by reference, which holds
// because exec() returns before those locals go out of scope.
int run_check(int argc, char** argv, Check check) {
	QCoreApplication app(argc, argv);
	// Stays a failure if the loop ends before the check has delivered a result.
	int code = 1;
	LineSink print = [](const std::string& line) { std::cout << line << '\n'; };
	// Once the loop runs, so that everything the program sets up at start is in place.
	QTimer::singleShot(0, &app, [&] {
		// The check receives its arguments and the sink by value, so its coroutine keeps its own
		// copies after this temporary argument list is gone.
		QCoro::connect(check(user_arguments(), print), &app, [&](int result) {
			code = result;
			// The signed-in client goes while the loop still runs: its network thread then ends its
			// last connections, and the objects they leave are freed before the program ends.
			Account::reset();
			QTimer::singleShot(0, &app, [&app, result] { app.exit(result); });
		});
	});
	app.exec();
	std::cout.flush();
	return code;
}

}  // namespace

std::string fingerprint(std::string_view secret) {
	// The size is passed along, so the whole view is hashed even without a terminating zero. The
	// hex digest has 64 digits, of which the first 12 are kept. A 36-byte text ends in "(36
	// chars)", as the count is in bytes.
	const QByteArray digest = QCryptographicHash::hash(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())),
	                                                   QCryptographicHash::Sha256)
	                              .toHex();
	return std::string(lines::FINGERPRINT_PREFIX) + digest.left(FINGERPRINT_DIGITS).toStdString() + " (" + std::to_string(secret.size()) +
	       " chars)";
}

QCoro::Task<int> nakama_smoke(Arguments args, LineSink print) {
	Endpoints::load_config(args);
	print(std::string(lines::SERVER_LINE) + Endpoints::describe());
	const std::size_t key_length = Endpoints::server_key().size();
	print(std::string(lines::KEY_LINE) + std::string(key_length > 0 ? lines::KEY_SET : lines::KEY_MISSING) + " (" +
	      std::to_string(key_length) + " chars)");

	const NakamaEntry entry = Account::nakama_entry();
	// An unset entry is not called; it leaves the client null, so both an absent entry and one
	// that gives no client end in the same failure below.
	std::unique_ptr<nakama::NakamaClient> client = entry ? entry(Account::endpoint_settings()) : nullptr;
	if (!client) {
		print(std::string(lines::NO_LIBRARY));
		print(std::string(lines::FAIL));
		co_return 1;
	}
	const std::string device = NetPlatform::device_id();
	print(std::string(lines::PLATFORM_LINE) + NetPlatform::describe());
	print(std::string(lines::DEVICE_LINE) + fingerprint(device));

	const nakama::Result<nakama::Session> signed_in =
		co_await Account::authenticate_device(client.get(), device, std::string(lines::DEV_USERNAME));
	if (!signed_in.ok()) {
		print(std::string(lines::FAILED) + signed_in.error.message);
		print(std::string(lines::FAIL));
		co_return 1;
	}
	// A reference into signed_in, which stays in the coroutine's frame and so remains valid across
	// the wait for the socket.
	const nakama::Session& session = signed_in.value;
	print(std::string(lines::USER_ID_LINE) + session.user_id());
	print(std::string(lines::USERNAME_LINE) + session.username());
	print(std::string(lines::NEW_ACCOUNT_LINE) + words(session.created()));
	// Shows the time left, not the expiry itself: an expiry at 5000 read at 1400 prints "3600 s".
	print(std::string(lines::EXPIRES_LINE) + std::to_string(session.expire_time() - nakama::now_seconds()) + " s");

	nakama::NakamaSocket* socket = client->create_socket(client.get());
	const nakama::Status opened = co_await socket->open(session);
	if (!opened.ok()) {
		print(std::string(lines::SOCKET_FAILED) + opened.error.message);
		print(std::string(lines::FAIL));
		co_return 1;
	}
	print(std::string(lines::SOCKET_CONNECTED));
	socket->close();
	print(std::string(lines::PASS));
	co_return 0;
}

QCoro::Task<int> announce_smoke(Arguments args, LineSink print) {
	Endpoints::load_config(args);
	const NetResult signed_in = co_await Account::sign_in(std::string(lines::ANNOUNCE_USERNAME));
	if (!signed_in.ok()) {
		print(std::string(lines::FAIL_NO_SESSION));
		co_return 1;
	}
	QPointer<Backend> backend(&Account::backend());
	const Json config = co_await backend->fetch_config();
	print(std::string(lines::CONFIG_LINE) + compact(config));

	backend->announce_table(std::string(lines::TEST_TABLE), std::string(lines::TEST_HOST), lines::TEST_SEATS,
	                        lines::TEST_MAX_SEATS, false);
	// announce_table is not awaited here, so the pause gives the announcement time to arrive
	// before the list is read.
	co_await pause_for(SETTLE);
	if (!backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	const Json first = co_await backend->list_tables();
	for (const Json& row : first) {
		if (json_string(member(row, backend_keys::CODE)) == lines::TEST_TABLE) {
			print(std::string(lines::ANNOUNCED_LINE) + compact(row));
		}
	}
	// Counts all rows returned, so tables of other hosts are included.
	print(std::string(lines::TABLES_SEEN_LINE) + std::to_string(first.size()));

	if (!backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	backend->close_table(std::string(lines::TEST_TABLE));
	co_await pause_for(SETTLE);
	if (!backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	const Json second = co_await backend->list_tables();
	// Both halves are needed: absence from the second list proves a withdrawal only if the table
	// was in the first.
	const bool passed = lists_table(first, lines::TEST_TABLE) && !lists_table(second, lines::TEST_TABLE);
	print(std::string(passed ? lines::PASS : lines::FAIL));
	co_return passed ? 0 : 1;
}

QCoro::Task<int> clubs_smoke(Arguments args, LineSink print) {
	Endpoints::load_config(args);
	const std::string name = sign_in_name(args, lines::CLUBS_PREFIX, lines::CLUBS_DEFAULT);
	const std::string code = switch_value(args, lines::CODE_SWITCH);
	const NetResult signed_in = co_await Account::sign_in(name);
	if (!signed_in.ok()) {
		print(std::string(lines::FAIL_NO_SESSION));
		co_return 1;
	}
	QPointer<Backend> backend(&Account::backend());
	print(std::string(lines::MINE_BEFORE_LINE) + compact(co_await backend->club_mine()));

	Json reply;
	if (!backend) {
		// An empty reply has no "ok" member, so a lost backend falls into the failure branch
		// below.
		reply = Json::object();
	} else if (code.empty()) {
		// The clock reading in seconds gives runs at different times different club names, such as
		// "Smoke Club 1700000000".
		const std::string club = std::string(lines::CLUB_NAME_PREFIX) + std::to_string(nakama::now_seconds());
		reply = co_await backend->club_create(club, std::string(lines::CLUB_TAG));
		print(std::string(lines::CREATED_LINE) + compact(reply));
	} else {
		reply = co_await backend->club_join(code);
		print(std::string(lines::JOINED_LINE) + compact(reply));
	}
	if (member(reply, reply_keys::OK) != Json(true) || !backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	// The id comes from the create or join reply, so either path looks up the club it has just
	// dealt with. The answer is printed for reading and does not affect the verdict.
	print(std::string(lines::INFO_LINE) + compact(co_await backend->club_info(id_text(member(reply, backend_keys::ID)))));
	if (!backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	print(std::string(lines::MINE_AFTER_LINE) + compact(co_await backend->club_mine()));
	print(std::string(lines::PASS));
	co_return 0;
}

QCoro::Task<int> friends_smoke(Arguments args, LineSink print) {
	Endpoints::load_config(args);
	const std::string name = sign_in_name(args, lines::FRIENDS_PREFIX, lines::FRIENDS_DEFAULT);
	const std::string wanted = switch_value(args, lines::ADD_SWITCH);
	const NetResult signed_in = co_await Account::sign_in(name);
	if (!signed_in.ok()) {
		print(std::string(lines::FAIL_NO_SESSION));
		co_return 1;
	}
	print(std::string(lines::I_AM_LINE) + Account::username());
	QPointer<Backend> backend(&Account::backend());
	// Without "--add" no request is sent and the check only lists friends.
	if (!wanted.empty()) {
		const bool accepted = co_await backend->add_friend(wanted);
		print(std::string(lines::ADDING_LINE) + wanted + std::string(lines::ADDING_SEPARATOR) + words(accepted));
	}
	if (!backend) {
		print(std::string(lines::FAIL));
		co_return 1;
	}
	const Json rows = co_await backend->friends();
	// An empty list prints no friend lines and still passes.
	for (const Json& row : rows) {
		print(std::string(lines::FRIEND_LINE) + compact(row));
	}
	// A refused friend request shows in its line; it does not fail the check.
	print(std::string(lines::PASS));
	co_return 0;
}

int run_nakama_smoke(int argc, char** argv) {
	return run_check(argc, argv, &nakama_smoke);
}

int run_announce_smoke(int argc, char** argv) {
	return run_check(argc, argv, &announce_smoke);
}

int run_clubs_smoke(int argc, char** argv) {
	return run_check(argc, argv, &clubs_smoke);
}

int run_friends_smoke(int argc, char** argv) {
	return run_check(argc, argv, &friends_smoke);
}

}  // namespace kadi
