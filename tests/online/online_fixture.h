#pragma once
// The shared fixture of the online services' tests: a stand-in game server on 127.0.0.1, a fresh
// per-user folder, the endpoints pointed at the stand-in, and the account, backend queue, records
// and device identity set back to their normal files before and after every test.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meta/records.h"
#include "net/endpoints.h"
#include "net/nakama/nakama_test_util.h"
#include "net/net_platform.h"
#include "online/account.h"
#include "online/backend.h"
#include "platform/json.h"
#include "platform/scratch_folder.h"
#include "platform/user_args.h"
#include "support/nakama_stand_in.h"

namespace kadi::test {

// Every test program's name, as its first argument.
inline constexpr const char* PROGRAM = "online_tests";
inline constexpr std::int64_t LONG_TOKEN_SECONDS = 3600;
inline constexpr std::int64_t LONG_REFRESH_SECONDS = 7200;

inline void reset_online_services() {
	Account::reset();
	Account::clear_nakama();
	Account::use_path("");
	Backend::use_path("");
	Records::use_path("");
	NetPlatform::use_id_path("");
}

class OnlineFixture : public ::testing::Test {
protected:
	explicit OnlineFixture(std::string key = std::string(STAND_IN_DEFAULT_KEY)) : server(std::move(key)) {}

	void SetUp() override {
		set_program_arguments(Arguments{PROGRAM});
		reset_online_services();
		ASSERT_TRUE(server.start());
		// An hour's session, so that cases about other things never renew; the renewal cases set
		// the real server's short lives themselves.
		server.set_token_lifetimes(LONG_TOKEN_SECONDS, LONG_REFRESH_SECONDS);
		Endpoints::load_config(server_switches());
	}
	void TearDown() override {
		reset_online_services();
		Endpoints::load_config(Arguments{"--unrelated"});
	}

	// The endpoint switches that point at the stand-in.
	Arguments server_switches() const {
		return {"--server", server.host() + ":" + std::to_string(server.port()), "--server-key",
		        server.server_key()};
	}

	std::filesystem::path user_file(const std::string& name) const { return user.path() / name; }

	int requests(std::string_view method, std::string_view path) const {
		return server.request_count(method, path);
	}

	// The rpc calls that reached the stand-in, in order: (id, body as JSON).
	std::vector<std::pair<std::string, Json>> rpc_calls() const {
		std::vector<std::pair<std::string, Json>> out;
		const std::string prefix = "/v2/rpc/";
		for (const auto& request : server.requests()) {
			if (request.path.rfind(prefix, 0) != 0) {
				continue;
			}
			// The body is a JSON string holding the payload's text.
			const Json body = parse_json(request.body).value_or(Json());
			const Json payload = body.is_string() ? parse_json(body.get<std::string>()).value_or(Json()) : Json();
			out.emplace_back(request.path.substr(prefix.size()), payload);
		}
		return out;
	}

	LoopScope loop_scope;
	ScratchFolder user;
	NakamaStandIn server;
};

}  // namespace kadi::test
