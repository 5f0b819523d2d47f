// The public room check tool, run as a child process against the stand-in server: its lines, its
// verdicts and its exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "net/nakama/nakama_protocol.h"
#include "net/nakama/nakama_test_util.h"
#include "support/nakama_stand_in.h"

namespace kadi::test {
namespace {

using Lines = std::vector<std::string>;

// The tool waits five and a half seconds of its own; this is only the guard.
constexpr int TOOL_GUARD_MS = 60000;
constexpr std::string_view WRONG_KEY = "not-the-key-at-all";

struct ToolRun {
	bool finished = false;
	int exit_code = -1;
	Lines out;
	std::string all_output;
};

Lines split_lines(const std::string& text) {
	Lines lines;
	std::size_t from = 0;
	while (from < text.size()) {
		const std::size_t end = text.find('\n', from);
		lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
		if (end == std::string::npos) {
			break;
		}
		from = end + 1;
	}
	return lines;
}

class PublicRoomSmokeTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(user_dir.isValid());
		ASSERT_TRUE(server.start());
	}

	std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }

	ToolRun run_tool(const QStringList& args) {
		ToolRun result;
		const QByteArray bin_dir = qgetenv("KADI_BIN_DIR");
		EXPECT_FALSE(bin_dir.isEmpty());
		QProcess process;
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("KADI_USER_DIR", user_dir.path());
		process.setProcessEnvironment(env);
		// The stand-in answers from this loop, so the wait must let the loop run.
		QSignalSpy finished(&process, &QProcess::finished);
		process.start(QDir(QString::fromUtf8(bin_dir)).filePath("kadi-public-room-smoke"), args);
		result.finished = finished.wait(TOOL_GUARD_MS);
		if (!result.finished) {
			process.kill();
			finished.wait(TOOL_GUARD_MS);
			return result;
		}
		result.exit_code = process.exitCode();
		const std::string out = process.readAllStandardOutput().toStdString();
		result.out = split_lines(out);
		result.all_output = out + process.readAllStandardError().toStdString();
		return result;
	}

	LoopScope loop_scope;
	QTemporaryDir user_dir;
	NakamaStandIn server;
};

TEST_F(PublicRoomSmokeTest, TwoPlayersFindEachOtherAndPass) {
	const ToolRun run = run_tool({"--", "--server", QString::fromStdString(address()), "--server-key",
	                              QString::fromStdString(server.server_key()), "--room", "kadi-smoke"});
	ASSERT_TRUE(run.finished);
	EXPECT_EQ(run.out, (Lines{
		"server: http://" + address(),
		"room:   kadi-smoke",
		"first player  -> none role=HOST seat=0",
		// Seated only once the host's welcome has come.
		"second player -> none role=CLIENT seat=-1",
		"guest seat after handshake: 1",
		"lobby updates seen by guest: 1",
		// The guest has not said it is ready.
		"host sees: SmokeOne(human) SmokeTwo(human) -(empty) -(empty) occupied=2 can_start=false",
		"one host only: true",
		"guest seated:  true",
		"host saw them: true",
		"RESULT: PASS",
	})) << run.all_output;
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_EQ(run.all_output.find(server.server_key()), std::string::npos);
	// Both players met in the room the switch named, and left it.
	EXPECT_EQ(server.open_sockets(), 0);
}

TEST_F(PublicRoomSmokeTest, AFirstPlayerWhoCannotConnectFails) {
	struct Row {
		const char* name;
		bool refuse;
		std::string key;
	};
	const std::vector<Row> rows = {
		{"refused", true, server.server_key()},
		{"wrong key", false, std::string(WRONG_KEY)},
	};
	for (const Row& row : rows) {
		server.set_failure(row.refuse ? StandInFailure::REFUSE : StandInFailure::NONE);
		const ToolRun run = run_tool({"--server", QString::fromStdString(address()), "--server-key",
		                              QString::fromStdString(row.key)});
		ASSERT_TRUE(run.finished) << row.name;
		EXPECT_EQ(run.out, (Lines{
			"server: http://" + address(),
			"room:   kadi-public",
			"first player  -> cannot_connect role=CLIENT seat=-1",
			"RESULT: FAIL",
		})) << row.name << "\n" << run.all_output;
		EXPECT_EQ(run.exit_code, 1) << row.name;
		EXPECT_EQ(run.all_output.find(row.key), std::string::npos) << row.name;
	}
}

TEST_F(PublicRoomSmokeTest, ASecondPlayerWhoCannotConnectFails) {
	// Once the first player is in its match, the server refuses every further socket.
	QObject context;
	QObject::connect(&server, &NakamaStandIn::envelope_received, &context, [this] {
		for (const auto& envelope : server.socket_envelopes()) {
			if (envelope.is_object() && envelope.contains(nakama::MSG_MATCH_CREATE)) {
				server.set_failure(StandInFailure::UNAUTHORIZED, "/ws");
			}
		}
	});
	const ToolRun run = run_tool({"--server", QString::fromStdString(address()), "--server-key",
	                              QString::fromStdString(server.server_key())});
	ASSERT_TRUE(run.finished);
	EXPECT_EQ(run.out, (Lines{
		"server: http://" + address(),
		"room:   kadi-public",
		"first player  -> none role=HOST seat=0",
		"second player -> cannot_connect role=CLIENT seat=-1",
		"RESULT: FAIL",
	})) << run.all_output;
	EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
}  // namespace kadi::test
