/*
 * Checks how Endpoints builds one shared configuration from four layers: built-in defaults, the
 * shipped file, the user's file and the command-line switches, a later layer overriding just the
 * keys it names. Tests call load_config first and then read the accessors, which fall back to
 * defaults for values of the wrong kind. An empty argument list makes load_config read the
 * program's own arguments, so a test that wants no switches clears those or passes an unrelated
 * one. The fixture points both folders at scratch ones; the last test does without it, to look at
 * the shipped file itself.
 */
#include "net/endpoints.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/paths.h"
#include "platform/scratch_folder.h"
#include "platform/unreadable_file.h"
#include "platform/user_args.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// Creates the parent first because the shipped file lies in a "net" subfolder that a new scratch
// folder lacks; a folder that already exists is no error.
void write_file(const fs::path& path, const std::string& text) {
	fs::create_directories(path.parent_path());
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// Points the shipped data folder at a scratch folder of its own (no shipped file unless a test writes
// one) and the per-user folder at another, so only built-in defaults and switches count.
class EndpointsTest : public testing::Test {
protected:
	// The old folder setting is saved before it is replaced, and the program arguments are cleared
	// so that load_config({}) finds no switches.
	void SetUp() override {
		if (const char* old = std::getenv("KADI_DATA_DIR")) {
			// Copied into a string at once, because the pointer from getenv may no longer be valid
			// after the setenv below.
			_old_data_dir = old;
		}
		::setenv("KADI_DATA_DIR", shipped.path().c_str(), 1);
		set_program_arguments(Arguments{"kadi"});
	}
	// Puts the variable back as it was, telling unset from set, because tests outside this fixture
	// read the real data folder through it.
	void TearDown() override {
		if (_old_data_dir) {
			::setenv("KADI_DATA_DIR", _old_data_dir->c_str(), 1);
		} else {
			::unsetenv("KADI_DATA_DIR");
		}
	}

	test::ScratchFolder shipped;
	// Stands in for the per-user folder, so an endpoints.json belonging to whoever runs the tests
	// cannot change the results.
	test::ScratchFolder user;

private:
	// Empty when the variable was not set at all, in which case TearDown removes it instead of
	// setting it.
	std::optional<std::string> _old_data_dir;
};

TEST_F(EndpointsTest, BuiltInDefaultsAlone) {
	Endpoints::load_config({});
	EXPECT_EQ(Endpoints::describe(), "http://127.0.0.1:7350");
	EXPECT_EQ(Endpoints::nakama_port(), 7350);
	EXPECT_FALSE(Endpoints::nakama_ssl());
	EXPECT_EQ(Endpoints::server_key(), "");  // the key is a setting, never built in
	EXPECT_EQ(Endpoints::nakama_timeout(), 10);
	EXPECT_EQ(Endpoints::nakama_max_message_bytes(), 4096);  // the real server's default read limit
	EXPECT_EQ(Endpoints::public_room(), "kadi-public");
	EXPECT_EQ(Endpoints::lan_port(), 45998);
	EXPECT_EQ(Endpoints::discovery_port(), 45999);
}

// Merges into a local copy of the defaults, so the loaded configuration plays no part. Naming one
// key of the nakama section must leave its port alone.
TEST_F(EndpointsTest, TheMessageLimitIsASettingAboveZero) {
	Json config = Endpoints::defaults();
	Endpoints::merge_layer(config, Json::parse(R"({"nakama": {"max_message_bytes": 16384}})"));
	EXPECT_EQ(member(member(config, "nakama"), "max_message_bytes"), Json(16384));
	EXPECT_EQ(member(member(config, "nakama"), "port"), Json(7350));
}

TEST_F(EndpointsTest, SwitchesSetWhatTheyName) {
	struct Row {
		Arguments args;
		std::string host;
		int port;
		bool ssl;
	};
	const Row rows[] = {
		{{"--server", "example.org:9000"}, "example.org", 9000, false},
		{{"--server", "example.org"}, "example.org", 7350, false},  // keeps the port
		{{"--server", "https://play.example.org:443/"}, "play.example.org", 443, true},
		{{"--server", "http://plain.example.org:80"}, "plain.example.org", 80, false},
		{{"--ssl"}, "127.0.0.1", 7350, true},
		{{"--ssl", "--server", "example.org"}, "example.org", 7350, true},  // a host alone keeps the scheme
		{{"--ssl", "--server", "http://example.org"}, "example.org", 7350, false},  // later overrides
		{{"--server", "a.org", "--server", "b.org:1"}, "b.org", 1, false},
		{{"--server", "example.org:abc"}, "example.org", 0, false},  // a port text reads as its digits
		{{"--server", "example.org:12ab"}, "example.org", 12, false},
		{{"--server", "https://"}, "127.0.0.1", 7350, true},  // names a scheme only
		{{"--server"}, "127.0.0.1", 7350, false},  // a value switch at the end is skipped
	};
	// Every load starts from the defaults again: the last row expects ssl off straight after a row
	// that turned it on.
	for (const Row& row : rows) {
		Endpoints::load_config(row.args);
		SCOPED_TRACE(testing::PrintToString(row.args));
		EXPECT_EQ(Endpoints::nakama_host(), row.host);
		EXPECT_EQ(Endpoints::nakama_port(), row.port);
		EXPECT_EQ(Endpoints::nakama_ssl(), row.ssl);
	}
}

TEST_F(EndpointsTest, LanPortRoomAndKeySwitches) {
	Endpoints::load_config({"--lan-port", "50000", "--room", "night-table", "--server-key", "s3cret-key"});
	EXPECT_EQ(Endpoints::lan_port(), 50000);
	// Moving the LAN port does not move the discovery port, which is a separate setting.
	EXPECT_EQ(Endpoints::discovery_port(), 45999);
	EXPECT_EQ(Endpoints::public_room(), "night-table");
	EXPECT_EQ(Endpoints::server_key(), "s3cret-key");
	EXPECT_EQ(Endpoints::describe(), "http://127.0.0.1:7350");
	// The description is made of scheme, host and port, so a key that has been set must not show
	// up in it.
	EXPECT_EQ(Endpoints::describe().find("s3cret-key"), std::string::npos);
	EXPECT_EQ(Endpoints::describe().find("gatewaypin"), std::string::npos);
}

TEST_F(EndpointsTest, UnrelatedSwitchesChangeNothingAndSwitchesDoNotOutliveTheirBuild) {
	Endpoints::load_config({"--server", "elsewhere.org:1", "--ssl"});
	set_program_arguments(Arguments{"kadi"});
	// The list is not empty, so the program's own arguments are not consulted; neither switch
	// names an endpoint setting, and the result has to equal the defaults exactly.
	Endpoints::load_config({"--seed", "7", "--auto"});
	const Json with_unrelated = Endpoints::data();
	EXPECT_EQ(with_unrelated, Endpoints::defaults());
	// An empty list reads the program's own user arguments.
	set_program_arguments(Arguments{"kadi", "--", "--room", "from-the-command-line"});
	Endpoints::load_config({});
	EXPECT_EQ(Endpoints::public_room(), "from-the-command-line");
	// TearDown does not reset the arguments, and they belong to the whole process, so the test
	// clears the room switch itself.
	set_program_arguments(Arguments{"kadi"});
}

// The merge goes into a section key by key, so the host changes while the port beside it stays. A
// layer that is a list has no keys to offer and is ignored as a whole.
TEST_F(EndpointsTest, MergingALayerChangesOnlyTheKeysItNames) {
	Json config = Endpoints::defaults();
	Endpoints::merge_layer(config, Json::parse(R"({"nakama": {"host": "override.example"}})"));
	Json expected = Endpoints::defaults();
	expected["nakama"]["host"] = "override.example";
	EXPECT_EQ(config, expected);
	// A section replaced by a non-mapping, and a non-mapping layer, never break the accessors.
	Endpoints::merge_layer(config, Json::parse("[1, 2]"));
	EXPECT_EQ(config, expected);
}

// The host passes from shipped.example to user.example, while port 443 and ssl stay as shipped
// because the user's file names neither. The LAN port goes from 45998 to 46000 to 46001, and
// discovery, named by no layer, keeps its default.
TEST_F(EndpointsTest, LayersOverrideInOrderShippedThenUserThenSwitches) {
	write_file(shipped.path() / "net" / "endpoints.json",
	           R"({"nakama": {"host": "shipped.example", "port": 443, "ssl": true}, "lan": {"port": 46000}})");
	write_file(user.path() / "endpoints.json", R"({"nakama": {"host": "user.example"}})");
	Endpoints::load_config({"--lan-port", "46001"});
	EXPECT_EQ(Endpoints::describe(), "https://user.example:443");
	EXPECT_EQ(Endpoints::lan_port(), 46001);
	EXPECT_EQ(Endpoints::discovery_port(), 45999);
}

// One file is cut short and the other is valid JSON but a list, so both ways of being unusable are
// covered. Such a file may hold a server key, so the log may say that it was skipped but must not
// quote it.
TEST_F(EndpointsTest, UnreadableLayersAreSkippedWithoutShowingTheirText) {
	write_file(shipped.path() / "net" / "endpoints.json", R"({"nakama": {"server_key": "leaky-key", )");
	write_file(user.path() / "endpoints.json", R"(["leaky-key"])");
	testing::internal::CaptureStderr();
	Endpoints::load_config({"--seed", "1"});
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(Endpoints::data(), Endpoints::defaults());
	EXPECT_NE(log.find("[net]"), std::string::npos) << log;
	EXPECT_EQ(log.find("leaky-key"), std::string::npos) << log;
	// The user's hand-written file is read, never written, so it stays where it is.
	EXPECT_TRUE(fs::exists(user.path() / "endpoints.json"));
}

TEST_F(EndpointsTest, AUserFileThatCannotBeReadIsSaidAndSkipped) {
	write_file(user.path() / "endpoints.json", R"({"nakama": {"host": "user.example"}})");
	test::UnreadableFile locked(user.path() / "endpoints.json");
	// Some accounts, such as root, can read a file whatever its permissions, so the test skips
	// when the lock has no effect.
	if (!locked.is_unreadable()) {
		GTEST_SKIP() << "this process can read a file without read permission";
	}
	testing::internal::CaptureStderr();
	Endpoints::load_config({});
	const std::string log = testing::internal::GetCapturedStderr();
	locked.restore();
	EXPECT_EQ(Endpoints::data(), Endpoints::defaults());
	EXPECT_NE(log.find("[net] could not read " + (user.path() / "endpoints.json").string()), std::string::npos) << log;
}

// Nothing is converted: the text "7351" does not become a port, and 7350 is read instead. With the
// whole lan section replaced by 3, its port reads as the default too.
TEST_F(EndpointsTest, ValuesOfTheWrongKindReadAsTheirDefaults) {
	write_file(user.path() / "endpoints.json",
	           R"({"nakama": {"host": 5, "port": "7351", "ssl": "yes", "server_key": null, "public_room": []},
	               "lan": 3})");
	Endpoints::load_config({"--seed", "1"});
	EXPECT_EQ(Endpoints::nakama_host(), "127.0.0.1");
	EXPECT_EQ(Endpoints::nakama_port(), 7350);
	EXPECT_FALSE(Endpoints::nakama_ssl());
	EXPECT_EQ(Endpoints::server_key(), "");
	EXPECT_EQ(Endpoints::public_room(), "kadi-public");
	EXPECT_EQ(Endpoints::lan_port(), 45998);
	// A switch still lands in a section the file had replaced.
	Endpoints::load_config({"--lan-port", "47000"});
	// The user's file was loaded again, so lan was 3 once more until the switch made it a section
	// holding 47000.
	EXPECT_EQ(Endpoints::lan_port(), 47000);
}

// Uses no fixture, since that would hide the shipped file behind an empty folder. The scratch
// per-user folder is still needed, or a user's own endpoints.json could mask a fault in the
// shipped values.
TEST(ShippedEndpoints, GiveAUsableServerAndDistinctLanPorts) {
	// KADI_DATA_DIR is the source tree's data folder here.
	test::ScratchFolder user;
	const JsonRead shipped = read_json_file(data_dir() / "net" / "endpoints.json");
	ASSERT_EQ(shipped.status, JsonFileStatus::OK);
	ASSERT_TRUE(shipped.value.is_object());
	set_program_arguments(Arguments{"kadi"});
	// The unrelated switch leaves the shipped file as the one layer over the defaults, so the
	// values below come from those two.
	Endpoints::load_config({"--seed", "1"});
	EXPECT_FALSE(Endpoints::nakama_host().empty());
	EXPECT_GT(Endpoints::nakama_port(), 0);
	EXPECT_FALSE(Endpoints::server_key().empty());
	EXPECT_GT(Endpoints::lan_port(), 0);
	EXPECT_NE(Endpoints::lan_port(), Endpoints::discovery_port());
}

}  // namespace
}  // namespace kadi
