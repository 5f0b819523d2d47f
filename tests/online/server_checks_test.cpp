// The four server check tools, run as programs against the stand-in server (which serves from this
// test's own event loop while the tool runs), for their printed lines, verdicts and exit codes; and
// the checks without the client library, run in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include "online/online_fixture.h"
#include "online/server_checks.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using test::run;
using test::RpcReply;
using test::StandInFailure;

// A key no output may contain.
constexpr std::string_view KEY = "smoke-key-5e8a1d";
// An upper limit in milliseconds, not a delay: a tool that finishes sooner is picked up at once.
constexpr int TOOL_GUARD_MS = 60000;

// The exit code stays -1 for a tool that crashed or never finished, so it cannot be mistaken for
// the 0 or 1 the tests expect.
struct ToolRun {
	bool finished = false;
	int exit_code = -1;
	std::vector<std::string> lines;
	std::string out;
	std::string err;
};

// A line break at the end adds no empty line, so "a\nb\n" gives two lines. Blank lines in the
// middle are kept and count.
std::vector<std::string> split_lines(const std::string& text) {
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// The part of line between prefix and suffix, when it has both; nullopt otherwise.
std::optional<std::string> between(const std::string& line, std::string_view prefix, std::string_view suffix) {
	// The length is checked first. It keeps the subtraction below from wrapping around on a short
	// line, and it stops the prefix and the suffix from sharing characters.
	if (line.size() < prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0 ||
	    line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
		return std::nullopt;
	}
	// With the prefix "expires in: " and the suffix " s", the line "expires in: 3598 s" gives
	// "3598".
	return line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Lower case only; a digest printed with capital letters does not pass.
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// True when text is there, not empty, and every character is of the class.
bool all_of_class(const std::optional<std::string>& text, bool (*in_class)(char)) {
	// Empty text is refused explicitly because std::all_of is true for an empty range.
	return text && !text->empty() && std::all_of(text->begin(), text->end(), in_class);
}

// A file that is not there reads as empty text, so a caller that searches for the content has to
// check that there is some.
std::string read_file(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

class ServerChecksTest : public test::OnlineFixture {
protected:
	// Gives the server a key of this test's own in place of the default, so that the tools' output
	// can be searched for it.
	ServerChecksTest() : test::OnlineFixture(std::string(KEY)) {}

	// The same switches as the fixture's server_switches, in the Qt types that QProcess takes.
	QStringList server_args() const {
		return {"--server", QString::fromStdString(server.host() + ":" + std::to_string(server.port())),
		        "--server-key", QString::fromStdString(std::string(KEY))};
	}

	// Runs build/bin/kadi-<name> with the per-user folder of this test; waits on the loop, so the
	// stand-in answers meanwhile.
	ToolRun run_tool(const std::string& name, QStringList args) {
		ToolRun result;
		const char* bin = std::getenv("KADI_BIN_DIR");
		EXPECT_NE(bin, nullptr);
		QProcess process;
		// Without KADI_BIN_DIR the test has already failed above; the current folder only keeps
		// the path well formed.
		process.setProgram(QString::fromStdString(std::string(bin != nullptr ? bin : ".") + "/kadi-" + name));
		process.setArguments(args);
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		// The tool and the test share one per-user folder. That is how a test can look at the
		// session and device files a tool wrote, and how a second run finds what the first one
		// saved.
		env.insert("KADI_USER_DIR", QString::fromStdString(user.path().string()));
		process.setProcessEnvironment(env);
		// Connected before the start, so that a tool that ends quickly is not missed.
		QSignalSpy finished(&process, &QProcess::finished);
		process.start();
		result.finished = finished.count() > 0 || finished.wait(TOOL_GUARD_MS);
		if (!result.finished) {
			// The second wait lets the killed process end before the QProcess object is destroyed.
			process.kill();
			finished.wait(TOOL_GUARD_MS);
			ADD_FAILURE() << "kadi-" << name << " did not finish";
			return result;
		}
		// After a crash exitCode() means nothing, so -1 is reported.
		result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
		result.out = process.readAllStandardOutput().toStdString();
		result.err = process.readAllStandardError().toStdString();
		result.lines = split_lines(result.out);
		// Whatever happened, the key never shows.
		EXPECT_EQ(result.out.find(KEY), std::string::npos) << result.out;
		EXPECT_EQ(result.err.find(KEY), std::string::npos) << result.err;
		return result;
	}

	// An in-memory table list behind the three table calls.
	void serve_tables(bool withdraws = true) {
		server.set_rpc("get_config", [](const std::string&, const std::string&) {
			return RpcReply::success(R"({"ok":true,"announce_seconds":4})");
		});
		server.set_rpc("announce_table", [this](const std::string&, const std::string& payload) {
			const Json body = parse_json(payload).value_or(Json::object());
			Json row = Json::object();
			// Only these five fields reach the list, whatever else the tool announces.
			for (const char* key : {"code", "host", "max", "playing", "seats"}) {
				row[key] = member(body, key);
			}
			// Stored by code, so announcing the same table again replaces its row and does not add
			// a second one.
			tables[json_string(member(body, "code"))] = row;
			return RpcReply::success("{}");
		});
		server.set_rpc("close_table", [this, withdraws](const std::string&, const std::string& payload) {
			// With withdraws false the call still reports success but the row stays listed, which
			// lets a test check that the tool looks at the list again and does not trust the
			// reply.
			if (withdraws) {
				tables.erase(json_string(member(parse_json(payload).value_or(Json::object()), "code")));
			}
			return RpcReply::success("{}");
		});
		server.set_rpc("list_tables", [this](const std::string&, const std::string&) {
			Json rows = Json::array();
			for (const auto& [code, row] : tables) {
				rows.push_back(row);
			}
			return RpcReply::success(Json{{"tables", rows}}.dump());
		});
	}

	// One club, made by the first caller and joined by code.
	void serve_clubs() {
		server.set_rpc("club_create", [this](const std::string& user_id, const std::string& payload) {
			const Json body = parse_json(payload).value_or(Json::object());
			club_name = json_string(member(body, "name"));
			// The caller becomes the only member, and whoever was in an earlier club is forgotten.
			club_members = {user_id};
			return RpcReply::success(Json{{"ok", true}, {"id", "club-1"}, {"code", "K7Q2M"}, {"name", club_name},
			                              {"tag", member(body, "tag")}}
			                             .dump());
		});
		server.set_rpc("club_join", [this](const std::string& user_id, const std::string& payload) {
			const Json body = parse_json(payload).value_or(Json::object());
			// An empty club name means that no club has been made yet, so even the right code
			// finds nothing.
			if (club_name.empty() || json_string(member(body, "code")) != "K7Q2M") {
				return RpcReply::success(R"({"ok":false,"error":"not_found"})");
			}
			club_members.push_back(user_id);
			return RpcReply::success(R"({"ok":true,"id":"club-1"})");
		});
		server.set_rpc("club_info", [this](const std::string&, const std::string& payload) {
			const Json body = parse_json(payload).value_or(Json::object());
			if (json_string(member(body, "id")) != "club-1") {
				return RpcReply::success(R"({"ok":false})");
			}
			return RpcReply::success(Json{{"ok", true}, {"board", Json::array()}, {"members", club_members}}.dump());
		});
		// Answers by the calling user and not by the payload, so a player gets ok false until that
		// player has made or joined the club.
		server.set_rpc("club_mine", [this](const std::string& user_id, const std::string&) {
			for (const auto& member_id : club_members) {
				if (member_id == user_id) {
					return RpcReply::success(Json{{"ok", true}, {"id", "club-1"}, {"name", club_name},
					                              {"code", "K7Q2M"}, {"tag", "SMK"}}
					                             .dump());
				}
			}
			return RpcReply::success(R"({"ok":false})");
		});
	}

	// The server's state lives in the fixture and outlasts each tool's process, so a second run
	// sees what the first one did.
	std::map<std::string, Json> tables;
	std::string club_name;
	// In the order of joining, with the maker first.
	std::vector<std::string> club_members;
};

TEST_F(ServerChecksTest, NakamaSmokePassesAndPrintsNoSecret) {
	const ToolRun first = run_tool("nakama-smoke", server_args());
	ASSERT_TRUE(first.finished);
	EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
	ASSERT_EQ(first.lines.size(), 10u) << first.out;
	EXPECT_EQ(first.lines[0], "server:     http://127.0.0.1:" + std::to_string(server.port()));
	EXPECT_EQ(first.lines[1], "server key: set (16 chars)");
	// Only the start is compared; the rest of the line is left open.
	EXPECT_EQ(first.lines[2].rfind("platform:   Linux: lan=true", 0), 0u) << first.lines[2];
	{
		const std::optional<std::string> shown = between(first.lines[3], "device:     sha256:", " chars)");
		// The part between looks like twelve hex digits, then " (", then a count. The gap must
		// therefore be at 12 and the count starts at 14. A line that does not match gives npos,
		// and the assertion stops the test before shown is used.
		const std::size_t gap = shown ? shown->find(" (") : std::string::npos;
		ASSERT_EQ(gap, 12u) << first.lines[3];
		EXPECT_TRUE(all_of_class(shown->substr(0, 12), is_hex))
			<< first.lines[3];
		EXPECT_TRUE(all_of_class(shown->substr(14), is_digit)) << first.lines[3];
	}
	EXPECT_EQ(first.lines[4], "user id:    " + server.user_id("kadi-dev"));
	EXPECT_EQ(first.lines[5], "username:   kadi-dev");
	EXPECT_EQ(first.lines[6], "new account:true");
	const std::optional<std::string> expiry = between(first.lines[7], "expires in: ", " s");
	// Asserted before std::stoi, which throws on text without a number.
	ASSERT_TRUE(all_of_class(expiry, is_digit)) << first.lines[7];
	// Allows ten seconds to pass between the sign-in and the printed line.
	EXPECT_GE(std::stoi(*expiry), 3590);  // the stand-in's tokens last an hour
	EXPECT_LE(std::stoi(*expiry), 3600);
	EXPECT_EQ(first.lines[8], "socket:     connected");
	EXPECT_EQ(first.lines[9], "RESULT: PASS");

	// The device identity signs in on its own: it is never shown, nor is a token.
	const std::string device = read_file(user.path() / "kadi_device_id");
	// An empty identity would be found in every text at position 0, and the searches below would
	// fail for the wrong reason.
	ASSERT_FALSE(device.empty());
	EXPECT_EQ(first.out.find(device), std::string::npos);
	EXPECT_EQ(first.err.find(device), std::string::npos);
	// Tokens of the stand-in begin as every signed token does.
	EXPECT_EQ(run(Account::sign_in("probe"))->ok(), true);
	// Shows that a real token does begin this way; without that, not finding the text in the
	// output would prove nothing.
	ASSERT_EQ(Account::session()->token().rfind("eyJ", 0), 0u);
	EXPECT_EQ(first.out.find("eyJ"), std::string::npos);
	EXPECT_EQ(first.err.find("eyJ"), std::string::npos);
	// This check does not sign in through the account: no session file of its own.
	Account::reset();
	// The probe above signed in through the account in the same folder. Its session file has to
	// go, or the check after the next run could not tell who wrote it.
	fs::remove(user.path() / "session.json");

	// The leading "--" must be skipped by the tool. The device file is still there, so the same
	// user comes back and the account is not new.
	const ToolRun again = run_tool("nakama-smoke", QStringList{"--"} + server_args());
	EXPECT_EQ(again.exit_code, 0) << again.out;
	ASSERT_EQ(again.lines.size(), 10u) << again.out;
	EXPECT_EQ(again.lines[4], first.lines[4]);
	EXPECT_EQ(again.lines[6], "new account:false");
	EXPECT_FALSE(fs::exists(user.path() / "session.json"));

	// A second profile of this machine is a second device, whose fixed name is taken: it signs in
	// all the same, under a name the server picks and "kadi-dev" shown.
	const ToolRun second = run_tool("nakama-smoke", server_args() + QStringList{"--profile", "second"});
	EXPECT_EQ(second.exit_code, 0) << second.out << second.err;
	ASSERT_EQ(second.lines.size(), 10u) << second.out;
	EXPECT_NE(second.lines[4], first.lines[4]);
	EXPECT_NE(second.lines[5], "username:   kadi-dev");
	EXPECT_EQ(second.lines[6], "new account:true");
	EXPECT_EQ(second.lines[9], "RESULT: PASS");
	// Cuts the id out of the printed line, since the server picked the user name and the test
	// cannot look the user up by it.
	const std::string second_id = second.lines[4].substr(std::string("user id:    ").size());
	EXPECT_EQ(server.display_name_of(second_id), "kadi-dev");
}

// The setup may be left empty, for rows where the key alone makes the check fail.
struct SmokeFailureRow {
	const char* name;
	std::function<void(test::NakamaStandIn&)> setup;
	QStringList key;  // the key switch and its value
	std::string key_line;
	std::string failure_line;  // the line before the verdict
};

TEST_F(ServerChecksTest, NakamaSmokeFailures) {
	const std::vector<SmokeFailureRow> rows = {
		{"wrong key", {}, {"--server-key", "not-the-key"}, "server key: set (11 chars)",
		 "FAILED: Server key invalid"},
		{"no key", {}, {"--server-key", ""}, "server key: MISSING (0 chars)", "FAILED: "},
		{"socket refused", [](test::NakamaStandIn& s) { s.set_failure(StandInFailure::UNAUTHORIZED, "/ws"); },
		 {"--server-key", QString::fromStdString(std::string(KEY))}, "server key: set (16 chars)", "socket FAILED: "},
		{"server refuses", [](test::NakamaStandIn& s) { s.set_failure(StandInFailure::REFUSE); },
		 {"--server-key", QString::fromStdString(std::string(KEY))}, "server key: set (16 chars)", "FAILED: "},
	};
	for (const auto& row : rows) {
		// Clears the failure of the row before, so that each row fails for its own reason only.
		server.set_failure(StandInFailure::NONE);
		if (row.setup) {
			row.setup(server);
		}
		// The switches are put together here and not taken from server_args, because each row
		// brings its own key.
		const ToolRun result = run_tool(
			"nakama-smoke",
			QStringList{"--server", QString::fromStdString("127.0.0.1:" + std::to_string(server.port()))} + row.key);
		ASSERT_TRUE(result.finished) << row.name;
		EXPECT_EQ(result.exit_code, 1) << row.name;
		// The lines are reached by position below, at 1 and second from the end, so a shorter
		// output has to stop the test here.
		ASSERT_GE(result.lines.size(), 4u) << row.name << ": " << result.out;
		EXPECT_EQ(result.lines[1], row.key_line) << row.name;
		EXPECT_EQ(result.lines.back(), "RESULT: FAIL") << row.name;
		const std::string& failure = result.lines[result.lines.size() - 2];
		// Only the beginning is compared, as the text after it may differ with the cause.
		EXPECT_EQ(failure.rfind(row.failure_line, 0), 0u) << row.name << ": " << failure;
	}
}

TEST_F(ServerChecksTest, WithoutTheClientLibraryEveryCheckFails) {
	// An empty entry stands for a program in which the client library was never registered.
	Account::use_nakama(NakamaEntry());
	Arguments args = server_switches();
	std::vector<std::string> lines;
	LineSink print = [&lines](const std::string& line) { lines.push_back(line); };

	EXPECT_EQ(*run(nakama_smoke(args, print)), 1);
	ASSERT_EQ(lines.size(), 4u);
	EXPECT_EQ(lines[2].rfind("FAILED: ", 0), 0u);
	EXPECT_NE(lines[2].find("not registered"), std::string::npos);
	EXPECT_EQ(lines[3], "RESULT: FAIL");

	using Check = QCoro::Task<int> (*)(Arguments, LineSink);
	// The casts give the three functions one common pointer type, which the list needs.
	for (Check check : {Check(&announce_smoke), Check(&clubs_smoke), Check(&friends_smoke)}) {
		lines.clear();
		EXPECT_EQ(*run(check(args, print)), 1);
		// Unlike nakama_smoke, these three print nothing but the verdict when there is no session.
		EXPECT_EQ(lines, std::vector<std::string>{"RESULT: FAIL (no session)"});
	}
	// The checks give up before anything goes over the network.
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(ServerChecksTest, AnnounceSmokeSeesTheTableComeAndGo) {
	serve_tables();
	const ToolRun result = run_tool("announce-smoke", server_args());
	ASSERT_TRUE(result.finished);
	EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
	// The whole output is compared, so an extra line would fail the test as well.
	EXPECT_EQ(result.lines, (std::vector<std::string>{
		                        R"(config: {"ok":true,"announce_seconds":4})",
		                        R"(announced: {"code":"ZZTST","host":"Smoke Host","max":4,"playing":false,"seats":2})",
		                        "tables seen: 1",
		                        "RESULT: PASS",
	                        }));
	EXPECT_NE(server.user_id("kadi-announce-smoke"), "");
	// This check signs in through the account and so saves a session, which nakama-smoke does not.
	EXPECT_TRUE(fs::exists(user.path() / "session.json"));
	// The tool withdrew its table before it ended.
	EXPECT_TRUE(tables.empty());
}

TEST_F(ServerChecksTest, AnnounceSmokeFailures) {
	// The table is still listed after it was withdrawn.
	serve_tables(false);
	ToolRun result = run_tool("announce-smoke", server_args());
	EXPECT_EQ(result.exit_code, 1) << result.out;
	ASSERT_FALSE(result.lines.empty());
	EXPECT_EQ(result.lines[1].rfind("announced: ", 0), 0u);
	EXPECT_EQ(result.lines.back(), "RESULT: FAIL");

	// No session at all: a profile that has none saved, and a server that refuses.
	server.set_failure(StandInFailure::REFUSE);
	// The run above saved a session for the default profile, so a profile of its own is needed to
	// start without one.
	result = run_tool("announce-smoke", server_args() + QStringList{"--profile", "fresh"});
	EXPECT_EQ(result.exit_code, 1);
	EXPECT_EQ(result.lines, std::vector<std::string>{"RESULT: FAIL (no session)"});
}

TEST_F(ServerChecksTest, AnnounceSmokeFailsWhenTheTableNeverShows) {
	serve_tables();
	// Replaces the handler serve_tables has just set. A bare list has no "tables" field, so the
	// tool counts 0 tables and prints no announced line.
	server.set_rpc("list_tables", [](const std::string&, const std::string&) { return RpcReply::success("[]"); });
	const ToolRun result = run_tool("announce-smoke", server_args());
	EXPECT_EQ(result.exit_code, 1);
	EXPECT_EQ(result.lines, (std::vector<std::string>{R"(config: {"ok":true,"announce_seconds":4})", "tables seen: 0",
	                                                  "RESULT: FAIL"}));
}

TEST_F(ServerChecksTest, ClubsSmokeMakesAClubAndASecondProfileJoinsIt) {
	serve_clubs();
	// The profile goes into the user name and the file names: "one" signs in as clubs-one and
	// saves session_one.json.
	const ToolRun made = run_tool("clubs-smoke", server_args() + QStringList{"--profile", "one"});
	ASSERT_TRUE(made.finished);
	EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
	ASSERT_EQ(made.lines.size(), 5u) << made.out;
	EXPECT_EQ(made.lines[0], R"(mine before: {"ok":false})");
	// The club's name ends in digits that the test does not fix, so they are only checked for
	// being digits.
	EXPECT_TRUE(all_of_class(between(made.lines[1], R"(created: {"ok":true,"id":"club-1","code":"K7Q2M","name":"Smoke Club )",
	                                 R"(","tag":"SMK"})"),
	                         is_digit))
		<< made.lines[1];
	const std::string one = server.user_id("clubs-one");
	ASSERT_NE(one, "");
	EXPECT_EQ(made.lines[2], R"(info: {"ok":true,"board":[],"members":[")" + one + R"("]})");
	EXPECT_EQ(made.lines[3].rfind(R"(mine after: {"ok":true,"id":"club-1")", 0), 0u) << made.lines[3];
	EXPECT_EQ(made.lines[4], "RESULT: PASS");

	// The code as printed, joined by a second player.
	const Json created = parse_json(made.lines[1].substr(std::string("created: ").size())).value_or(Json());
	const std::string code = json_string(member(created, "code"));
	const ToolRun joined = run_tool(
		"clubs-smoke", QStringList{"--"} + server_args() +
			               QStringList{"--profile", "two", "--code", QString::fromStdString(code)});
	EXPECT_EQ(joined.exit_code, 0) << joined.out << joined.err;
	ASSERT_EQ(joined.lines.size(), 5u) << joined.out;
	EXPECT_EQ(joined.lines[0], R"(mine before: {"ok":false})");
	EXPECT_EQ(joined.lines[1], R"(joined: {"ok":true,"id":"club-1"})");
	const std::string two = server.user_id("clubs-two");
	ASSERT_NE(two, "");
	EXPECT_NE(two, one);
	// The server saw the maker first and then the player who joined.
	EXPECT_EQ(club_members, (std::vector<std::string>{one, two}));
	EXPECT_EQ(joined.lines[4], "RESULT: PASS");
	// Two profiles are two devices with two sessions.
	EXPECT_TRUE(fs::exists(user.path() / "session_one.json"));
	EXPECT_TRUE(fs::exists(user.path() / "session_two.json"));
	EXPECT_NE(read_file(user.path() / "kadi_device_id_one"), read_file(user.path() / "kadi_device_id_two"));

	// A code that names no club.
	const ToolRun wrong = run_tool("clubs-smoke", server_args() + QStringList{"--profile", "three", "--code", "ZZZZZ"});
	// After the refused join the tool stops: there are no info or mine after lines, only the
	// verdict.
	EXPECT_EQ(wrong.exit_code, 1);
	EXPECT_EQ(wrong.lines, (std::vector<std::string>{R"(mine before: {"ok":false})",
	                                                 R"(joined: {"ok":false,"error":"not_found"})", "RESULT: FAIL"}));
}

TEST_F(ServerChecksTest, ClubsSmokeWithoutASession) {
	// The folder is new, so no saved session can stand in for the refused sign-in.
	server.set_failure(StandInFailure::REFUSE);
	const ToolRun result = run_tool("clubs-smoke", server_args());
	EXPECT_EQ(result.exit_code, 1);
	EXPECT_EQ(result.lines, std::vector<std::string>{"RESULT: FAIL (no session)"});
}

TEST_F(ServerChecksTest, FriendsSmokeAsksAndListsFriends) {
	// The name must be known to the server before the tool can ask for it; "nobody" further down
	// is never added.
	const std::string pal = server.add_user("pal");
	const std::string row = R"(  friend: {"name":"pal","online":false,"state":1,"user":")" + pal + R"("})";

	ToolRun result = run_tool("friends-smoke", server_args() + QStringList{"--profile", "me", "--add", "pal"});
	EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
	EXPECT_EQ(result.lines, (std::vector<std::string>{"i am: friends-me", "adding pal: true", row, "RESULT: PASS"}));

	// A refused request shows in its line and does not fail the check.
	result = run_tool("friends-smoke", server_args() + QStringList{"--profile", "me", "--add", "nobody"});
	// The friend from the first run is still listed, since the same profile signs in as the same
	// user.
	EXPECT_EQ(result.exit_code, 0);
	EXPECT_EQ(result.lines, (std::vector<std::string>{"i am: friends-me", "adding nobody: false", row, "RESULT: PASS"}));

	// Without a profile the check signs in under its own name; "--add" as the last argument names nobody.
	result = run_tool("friends-smoke", server_args() + QStringList{"--add"});
	// This is a new user without friends, so no friend line comes between the name and the
	// verdict.
	EXPECT_EQ(result.exit_code, 0);
	EXPECT_EQ(result.lines, (std::vector<std::string>{"i am: friends-smoke", "RESULT: PASS"}));

	server.set_failure(StandInFailure::REFUSE);
	// Again a profile without a saved session, as "me" already has one from the runs above.
	result = run_tool("friends-smoke", server_args() + QStringList{"--profile", "fresh"});
	EXPECT_EQ(result.exit_code, 1);
	EXPECT_EQ(result.lines, std::vector<std::string>{"RESULT: FAIL (no session)"});
}

}  // namespace
}  // namespace kadi
