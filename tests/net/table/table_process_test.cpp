// A host and a client in two processes of their own, over ENet on 127.0.0.1: the client's view
// and event log at the end of the round must be what the host's engine gives for its seat. The
// processes are awaited through their signals while this loop runs.
#include <string>

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include "table_test_support.h"

namespace kadi {
namespace {

constexpr int PROCESS_GUARD_MS = 90000;

// The value of the first line that begins with the word and a space; "" when none does.
std::string line_of(const QByteArray& output, const std::string& word) {
	for (const QByteArray& line : output.split('\n')) {
		const std::string text = line.toStdString();
		if (text.rfind(word + " ", 0) == 0) {
			return text.substr(word.size() + 1);
		}
	}
	return {};
}

class TwoProcesses : public ::testing::TestWithParam<int> {};

TEST_P(TwoProcesses, AHostAndAClientPlayARoundToTheSameEnd) {
	test::app();
	QProcess host;
	host.setProgram(QString(KADI_TABLE_PEER));
	host.setArguments({"host", QString::number(GetParam())});
	QSignalSpy host_output(&host, &QProcess::readyReadStandardOutput);
	QSignalSpy host_done(&host, &QProcess::finished);
	host.start();
	QByteArray host_text;
	std::string port;
	while (port.empty() && host_done.isEmpty()) {
		host_text += host.readAllStandardOutput();
		port = line_of(host_text, "port");
		if (port.empty() && !host_output.wait(PROCESS_GUARD_MS)) {
			break;
		}
	}
	ASSERT_FALSE(port.empty()) << host_text.toStdString() << host.readAllStandardError().toStdString();

	QProcess client;
	client.setProgram(QString(KADI_TABLE_PEER));
	client.setArguments({"join", QString::fromStdString(port)});
	QSignalSpy client_done(&client, &QProcess::finished);
	client.start();
	if (client_done.isEmpty()) {
		client_done.wait(PROCESS_GUARD_MS);
	}
	if (host_done.isEmpty()) {
		host_done.wait(PROCESS_GUARD_MS);
	}
	ASSERT_FALSE(client_done.isEmpty());
	ASSERT_FALSE(host_done.isEmpty());
	host_text += host.readAllStandardOutput();
	const QByteArray client_text = client.readAllStandardOutput();
	SCOPED_TRACE("host said:\n" + host_text.toStdString() + host.readAllStandardError().toStdString());
	SCOPED_TRACE("client said:\n" + client_text.toStdString() + client.readAllStandardError().toStdString());
	EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
	EXPECT_EQ(host.exitCode(), 0);
	EXPECT_EQ(client.exitCode(), 0);
	EXPECT_EQ(line_of(host_text, "result"), "ok");
	EXPECT_EQ(line_of(client_text, "result"), "ok");

	const std::string view = line_of(host_text, "view");
	const std::string events = line_of(host_text, "events");
	ASSERT_FALSE(view.empty());
	EXPECT_EQ(line_of(client_text, "view"), view);
	EXPECT_EQ(line_of(client_text, "events"), events);
	// The round really was played: the guest's view is of a finished round, its own seat.
	const std::optional<Json> seen = parse_json(view);
	ASSERT_TRUE(seen.has_value());
	EXPECT_EQ((*seen)["seat"], 1);
	const std::optional<Json> log = parse_json(events);
	ASSERT_TRUE(log.has_value());
	EXPECT_GT(log->size(), 10u);
}

// 5 and 777 once brought the client a "state" and a "resync" for one step.
INSTANTIATE_TEST_SUITE_P(Seeds, TwoProcesses, ::testing::Values(20240, 5, 777, 22, 4101),
                         [](const ::testing::TestParamInfo<int>& info) { return "seed" + std::to_string(info.param); });

}  // namespace
}  // namespace kadi
