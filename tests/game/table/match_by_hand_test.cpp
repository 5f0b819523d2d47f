// A seeded knockout match played to its end by the person through the scene only (card taps, the
// draw pile, the shout gesture, the toolbar pills, the chooser, the results sheet's play again), at
// animation speed 1: every round ends with the results sheet, the records file holds every round and
// the match, and the reports wait in the pending queue offline or reach the stand-in game server
// when signed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "game/input/input_keys.h"
#include "game/table/kadi_shout.h"
#include "game/table/round_end.h"
#include "game/widgets/round_results.h"
#include "meta/records.h"
#include "online/online_fixture.h"
#include "toolbar_test_support.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using namespace toolbar_test;

struct RoundSeen {
	bool sheet_open = false;
	int phase = -1;
};

class MatchByHandTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		set_program_arguments(Arguments{"match_tests"});
		test::reset_online_services();
		// The rounds after the first are seeded too, so the whole match is the same on every run.
		std::int64_t next = 100;
		RoundEnd::set_seed_source([next]() mutable { return next++; });
	}
	void TearDown() override {
		RoundEnd::set_seed_source({});
		rig.reset();
		table_test::flush();
		test::reset_online_services();
		SettingsStore::data() = SettingsStore::_defaults();
	}

	// The person against two bots for a knockout match to 30, in a fresh per-user folder.
	void make_table() {
		rig = std::make_unique<TableRig>(std::vector<std::string>{"--seed", "21", "--players", "3", "--knockout",
		                                                          "--threshold", "30", "--think", "0.2", "--anim",
		                                                          "1"});
		Records::use_path("");
		Backend::use_path("");
	}
	// Plays the match to its end.
	void play_match() {
		QObject::connect(rig->table, &TableScreen::round_ended, rig->table, [this] {
			// The sheet stands in the scene, the only one.
			int sheets = 0;
			for (QGraphicsItem* item : rig->scene.items()) {
				sheets += item->type() == RoundResults::Type && item->isVisible() ? 1 : 0;
			}
			rounds.push_back(RoundSeen{sheets == 1 && rig->table->round_end()->results() != nullptr,
			                           json_int32(member(rig->table->_view, state_keys::PHASE), -1)});
		});
		rig->table->set_up();
		person = std::make_unique<ScriptedHand>(
			*rig, HandOptions{.play_again = true, .offered_openers = true, .topmost_choice = true});
		const auto match_over = [&] {
			return !rounds.empty() && rounds.back().phase == static_cast<int>(Phase::MATCH_OVER);
		};
		for (int step = 0; step < 40'000 && !match_over(); ++step) {
			advance(*rig, person->act() ? 300 : 100);
		}
		ASSERT_TRUE(match_over()) << "the match did not end; view " << compact(rig->table->_view);
		// The sheet's entrance and the last knock-out play out.
		advance(*rig, 3000);
	}

	fs::path user_file(const std::string& name) const { return rig->user_folder.path() / name; }
	Json file_json(const std::string& name) const {
		std::ifstream in(user_file(name), std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return parse_json(text.str()).value_or(Json());
	}

	// Every round and the match in the records file, for every seat.
	void expect_booked() {
		const Json records = file_json("records.json");
		ASSERT_EQ(records.size(), 3u) << records.dump();
		int champions = 0;
		int knocked_out = 0;
		for (const auto& [name, record] : records.items()) {
			EXPECT_EQ(json_int(member(record, "rounds"), -1), static_cast<std::int64_t>(rounds.size())) << name;
			EXPECT_EQ(json_int(member(record, "matches"), -1), 1) << name;
			champions += static_cast<int>(json_int(member(record, "knockouts"), 0));
			knocked_out += static_cast<int>(json_int(member(record, "knocked_out"), 0));
		}
		EXPECT_EQ(champions, 1);
		EXPECT_EQ(knocked_out, 2);
	}

	std::unique_ptr<TableRig> rig;
	std::unique_ptr<ScriptedHand> person;
	std::vector<RoundSeen> rounds;
};

TEST_F(MatchByHandTest, OfflineEveryRoundIsBookedAndItsReportWaits) {
	make_table();
	play_match();
	ASSERT_GE(rounds.size(), 2u);
	for (std::size_t i = 0; i < rounds.size(); ++i) {
		EXPECT_TRUE(rounds[i].sheet_open) << "round " << i + 1 << " ended without the results";
	}
	EXPECT_EQ(person->agains, static_cast<int>(rounds.size()) - 1);
	EXPECT_GT(person->taps, 0);
	EXPECT_GT(person->shouts, 0) << "the person never shouted in the whole match";
	expect_booked();

	const Json events = member(file_json("backend_pending.json"), "events");
	ASSERT_EQ(events.size(), rounds.size() + 1) << events.dump();
	for (std::size_t i = 0; i < rounds.size(); ++i) {
		EXPECT_EQ(json_string(member(events[i], "type")), "report_round");
	}
	EXPECT_EQ(json_string(member(events[rounds.size()], "type")), "report_match");
	EXPECT_EQ(member(events[rounds.size()], "knockout"), Json(true));
}

TEST_F(MatchByHandTest, SignedInTheReportsReachTheServer) {
	test::NakamaStandIn server;
	ASSERT_TRUE(server.start());
	int taken = 0;
	for (const char* id : {"report_round", "report_match"}) {
		server.set_rpc(id, [&taken](const std::string&, const std::string&) {
			++taken;
			return test::RpcReply::success(R"({"ok":true})");
		});
	}
	Endpoints::load_config(Arguments{"--server", server.host() + ":" + std::to_string(server.port()),
	                                 "--server-key", server.server_key()});
	server.set_token_lifetimes(test::LONG_TOKEN_SECONDS, test::LONG_REFRESH_SECONDS);
	make_table();
	// Signed in from the table's per-user folder.
	const auto signed_in = test::run(Account::sign_in("ann"));
	ASSERT_TRUE(signed_in && signed_in->ok());
	play_match();
	// The last reports may still be on their way.
	QEventLoop loop;
	QTimer poll;
	QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
		if (taken >= static_cast<int>(rounds.size()) + 1) {
			loop.quit();
		}
	});
	poll.start(10);
	QTimer::singleShot(test::GUARD, &loop, &QEventLoop::quit);
	loop.exec();
	EXPECT_EQ(taken, static_cast<int>(rounds.size()) + 1);
	expect_booked();
	EXPECT_EQ(member(file_json("backend_pending.json"), "events"), Json::array());
	Endpoints::load_config(Arguments{"--unrelated"});
}

}  // namespace
}  // namespace kadi
