// Round end at the table: the results sheet with its title, subtitle and play-again label, the
// records file and the pending report queue written at each round end ("--no-record": nothing), the
// report entries, the automatic restart and its holds, and a second round end that shows nothing new.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/table_fixture.h"
#include "game/table/round_end.h"
#include "game/widgets/round_results.h"
#include "locale/strings.h"
#include "meta/records.h"
#include "online/account.h"
#include "online/backend.h"
#include "players/bot.h"
#include "table_test_support.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;
using table_test::TableRig;
using Hands = std::vector<std::vector<std::string>>;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

std::string file_text(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

Json file_json(const fs::path& path) {
	return parse_json(file_text(path)).value_or(Json());
}

int deals_in(const TableRig& rig) {
	int deals = 0;
	for (const table_test::Batch& batch : rig.batches) {
		if (TableFixture::has_event(batch.events, Events::CARDS_DEALT)) {
			++deals;
		}
	}
	return deals;
}

// The names of the cast, as the table shows them (the string tables' current language).
std::string persona(int k) { return Strings::text("player." + std::to_string(k)); }

// A table in a scratch per-user folder whose records and report queue start empty there.
class RoundEndTest : public testing::Test {
protected:
	void use(std::vector<std::string> args) {
		rig = std::make_unique<TableRig>(std::move(args));
		Records::use_path("");
		Backend::use_path("");
	}
	void TearDown() override {
		rig.reset();
		Records::use_path("");
		Backend::use_path("");
	}

	fs::path records_file() const { return rig->user_folder.path() / "records.json"; }
	fs::path queue_file() const { return rig->user_folder.path() / "backend_pending.json"; }
	Json queued() const { return member(file_json(queue_file()), "events"); }

	// Sets the table up, then stages a position in which the person in seat 0, having called Kadi,
	// goes out with "7H" on "5H"; the others hold the given hands. scores are the totals before the
	// round; out marks seats already out of the match.
	void stage_finish(Hands others, std::vector<int> scores, std::vector<bool> out, bool knockout, int threshold) {
		rig->table->set_up();
		HouseRules rules;
		rules.knockout = knockout;
		rules.match_score_threshold = threshold;
		Hands hands{{"7H"}};
		hands.insert(hands.end(), others.begin(), others.end());
		GameState state = TableFixture::build(hands, "5H", &rules);
		state.current = 0;
		state.kadi_called[0] = true;
		for (std::size_t s = 0; s < scores.size(); ++s) {
			state.scores[s] = scores[s];
		}
		for (std::size_t s = 0; s < out.size(); ++s) {
			state.eliminated[s] = out[s];
		}
		TableScreen::Players players;
		players.push_back(std::make_shared<Human>(Strings::text("player.you")));
		for (int seat = 1; seat < static_cast<int>(hands.size()); ++seat) {
			players.push_back(std::make_shared<Bot>(persona(seat), Personality::CALM));
		}
		rig->table->stage_position(std::move(state), std::move(players));
		rig->batches.clear();
		// The table lays itself out once more after the frame it was staged in.
		table_test::advance(*rig, FRAME);
	}
	// The person taps the card that ends the round; true once its batch has played and the round is
	// over (the clock then stands at the frame the results opened in).
	bool go_out() {
		for (CardView* card : rig->hand_cards()) {
			if (card->code() == QStringLiteral("7H")) {
				rig->click(card->mapToScene(card->rect().center()));
				for (int frame = 0; frame < 600 && rig->rounds_ended == 0; ++frame) {
					table_test::advance(*rig, FRAME);
				}
				return rig->rounds_ended > 0;
			}
		}
		ADD_FAILURE() << "the person's 7H is not on the table";
		return false;
	}
	RoundResults* sheet() const { return rig->table->round_end()->results(); }
	std::string title() const { return sheet()->title_label()->text().toStdString(); }
	std::string subtitle() const { return sheet()->subtitle_label()->text().toStdString(); }
	std::string again() const { return sheet()->again_button()->text().toStdString(); }

	std::unique_ptr<TableRig> rig;
};

// ---- Report entries --------------------------------------------------------------------------

TEST(ReportEntriesTest, BotsAreCreditedByTheirUsernamesExceptAtAClient) {
	const std::vector<std::string> names = {Strings::text("player.you"), persona(1), persona(2), "Wanjiru"};
	struct Row {
		int local_seat;
		bool credit_bots;
	};
	for (const Row row : {Row{0, true}, Row{2, false}, Row{3, true}}) {
		SCOPED_TRACE("local seat " + std::to_string(row.local_seat));
		const Json entries = RoundEnd::report_entries_for(names, row.local_seat, row.credit_bots);
		ASSERT_EQ(entries.size(), names.size());
		int locals = 0;
		for (std::size_t i = 0; i < names.size(); ++i) {
			const Json& entry = entries[i];
			EXPECT_EQ(json_string(member(entry, "name")), names[i]);
			EXPECT_EQ(json_string(member(entry, "user"), "x"), "");
			const bool local = json_bool(member(entry, "local"), false);
			EXPECT_EQ(local, static_cast<int>(i) == row.local_seat) << i;
			locals += local ? 1 : 0;
			const std::string bot = json_string(member(entry, "bot"), "x");
			if (row.credit_bots && (i == 1 || i == 2)) {
				EXPECT_EQ(bot, Bot::username_of(names[i]));
				EXPECT_FALSE(bot.empty()) << names[i] << " is a persona";
			} else {
				EXPECT_EQ(bot, "") << names[i];
			}
		}
		EXPECT_EQ(locals, 1);
	}
}

// ---- Titles, subtitles and labels ------------------------------------------------------------

struct LineRow {
	const char* name;
	int leader_before;       // seat 1's total before the round; it scores 9 ("9C") in it
	const char* subtitle;    // "" for the line itself
};

void PrintTo(const LineRow& row, std::ostream* out) { *out << row.name; }

class KnockoutLineTest : public RoundEndTest, public testing::WithParamInterface<LineRow> {};

TEST_P(KnockoutLineTest, TheSubtitleSaysHowCloseTheLineIs) {
	const LineRow& row = GetParam();
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}, {"4C"}}, {0, row.leader_before, 0}, {}, true, 100);
	ASSERT_TRUE(go_out());
	ASSERT_EQ(rig->rounds_ended, 1);
	ASSERT_NE(sheet(), nullptr);
	EXPECT_EQ(title(), Strings::text("ui.winner.self"));
	const std::string expected = std::string(row.subtitle).empty()
	                                 ? Strings::text("ui.knockout_line", {100})
	                                 : Strings::text("ui.knockout_close", {persona(1), 100 - (row.leader_before + 9)});
	EXPECT_EQ(subtitle(), expected);
	EXPECT_EQ(again(), Strings::text("ui.next_round"));
	EXPECT_EQ(sheet()->threshold(), 100);
}

INSTANTIATE_TEST_SUITE_P(Table, KnockoutLineTest,
                         testing::Values(LineRow{"total_49_still_far", 40, ""}, LineRow{"total_50_is_close", 41, "close"},
                                         LineRow{"total_99_is_close", 90, "close"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoundEndTest, AnOrdinaryMatchOverNamesTheRoundWinnerAndTheLoser) {
	use({"--anim", "0", "--think", "0"});
	// Seat 1 passes 100 with its 9: the highest total loses; the lowest (the person) wins the match.
	stage_finish({{"9C"}, {"4C"}}, {3, 95, 10}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	EXPECT_EQ(title(), Strings::text("ui.winner.self"));
	EXPECT_EQ(subtitle(), Strings::text("event.match_over", {persona(1)}));
	EXPECT_EQ(again(), Strings::text("ui.new_match"));

	const Json records = file_json(records_file());
	EXPECT_EQ(json_int(member(member(records, Strings::text("player.you")), "match_wins"), -1), 1);
	EXPECT_EQ(json_int(member(member(records, Strings::text("player.you")), "knockouts"), -1), 0);
	EXPECT_EQ(json_int(member(member(records, persona(1)), "matches"), -1), 1);
	EXPECT_EQ(json_int(member(member(records, persona(1)), "match_wins"), -1), 0);
	const Json events = queued();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(json_string(member(events[1], "type")), "report_match");
	EXPECT_EQ(json_int(member(events[1], "champion"), -1), 0);
	EXPECT_EQ(member(events[1], "knockout"), Json(false));
}

TEST_F(RoundEndTest, AKnockoutMatchOverNamesTheSurvivorAndHasNoSubtitle) {
	use({"--anim", "0", "--think", "0"});
	// Seat 2 went out earlier; seat 1 reaches the line now and the person is the last one standing.
	stage_finish({{"9C"}, {}}, {3, 95, 104}, {false, false, true}, true, 100);
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	EXPECT_EQ(title(), Strings::text("ui.champion.self"));
	EXPECT_EQ(subtitle(), "");
	EXPECT_EQ(again(), Strings::text("ui.new_match"));
	// The sheet plays this round's knock-out: the banner names seat 1 and that one remains.
	table_test::advance(*rig, 1500);
	ASSERT_TRUE(sheet()->banner()->isVisible());
	EXPECT_EQ(sheet()->banner_line()->text().toStdString(), Strings::text("ui.knocked_out", {persona(1)}));
	EXPECT_EQ(sheet()->banner_remain()->text().toStdString(), Strings::text("ui.remain", {1}));

	const Json you = member(file_json(records_file()), Strings::text("player.you"));
	EXPECT_EQ(json_int(member(you, "match_wins"), -1), 1);
	EXPECT_EQ(json_int(member(you, "knockouts"), -1), 1);
	const Json seat1 = member(file_json(records_file()), persona(1));
	EXPECT_EQ(json_int(member(seat1, "knocked_out"), -1), 1);
	const Json events = queued();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(member(events[0], "knocked_out"), Json::array({1}));
	EXPECT_EQ(json_int(member(events[1], "champion"), -1), 0);
	EXPECT_EQ(member(events[1], "knockout"), Json(true));
}

TEST_F(RoundEndTest, TheFirstRoundOfAnOrdinaryMatchOffersPlayAgainWithoutALine) {
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}}, {0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	EXPECT_EQ(subtitle(), "");
	EXPECT_EQ(again(), Strings::text("ui.play_again"));
	EXPECT_EQ(sheet()->threshold(), 0);
}

// ---- Records and reports ---------------------------------------------------------------------

TEST_F(RoundEndTest, EachRoundEndIsBookedAndQueuedWithTheBotsByUsername) {
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}, {"4C"}}, {0, 0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_EQ(rig->rounds_ended, 1);

	const Json records = file_json(records_file());
	ASSERT_TRUE(records.is_object()) << file_text(records_file());
	const Json you = member(records, Strings::text("player.you"));
	EXPECT_EQ(json_int(member(you, "rounds"), -1), 1);
	EXPECT_EQ(json_int(member(you, "wins"), -1), 1);
	EXPECT_EQ(member(you, "form"), Json::array({"won"}));
	for (int seat = 1; seat <= 2; ++seat) {
		const Json bot = member(records, persona(seat));
		EXPECT_EQ(json_int(member(bot, "rounds"), -1), 1);
		EXPECT_EQ(json_int(member(bot, "wins"), -1), 0);
	}

	const Json events = queued();
	ASSERT_EQ(events.size(), 1u) << file_text(queue_file());
	EXPECT_EQ(json_string(member(events[0], "type")), "report_round");
	EXPECT_EQ(json_int(member(events[0], "winner"), -1), 0);
	EXPECT_EQ(sorted(member(events[0], "players")),
	          sorted(RoundEnd::report_entries_for({Strings::text("player.you"), persona(1), persona(2)}, 0, true)));
}

TEST_F(RoundEndTest, NoRecordWritesNeitherRecordsNorReports) {
	use({"--anim", "0", "--think", "0", "--no-record"});
	stage_finish({{"9C"}, {"4C"}}, {3, 95, 10}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_EQ(rig->rounds_ended, 1);
	EXPECT_NE(sheet(), nullptr);
	EXPECT_FALSE(fs::exists(records_file()));
	EXPECT_FALSE(fs::exists(queue_file()));
	EXPECT_TRUE(fs::is_empty(rig->user_folder.path()));
}

TEST_F(RoundEndTest, ACorruptRecordsFileIsKeptAsideAndTheRoundStillBooked) {
	use({"--anim", "0", "--think", "0"});
	const std::string broken = "{\"You\": {\"rounds\": 7, ";
	{
		std::ofstream(records_file(), std::ios::binary) << broken;
	}
	Records::use_path("");
	stage_finish({{"9C"}}, {0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	const fs::path aside = rig->user_folder.path() / "records.json.corrupt-1";
	ASSERT_TRUE(fs::exists(aside));
	EXPECT_EQ(file_text(aside), broken);
	const Json records = file_json(records_file());
	EXPECT_EQ(json_int(member(member(records, Strings::text("player.you")), "rounds"), -1), 1);
	// No temporary is left beside the file.
	for (const auto& entry : fs::directory_iterator(rig->user_folder.path())) {
		EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
	}
}

TEST_F(RoundEndTest, ASecondRoundEndWhileTheSheetIsOpenShowsNothingNew) {
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}}, {0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	RoundResults* first = sheet();
	ASSERT_NE(first, nullptr);
	const std::string records = file_text(records_file());
	const std::string queue = file_text(queue_file());
	// Every driver run and every applied action ends by asking for the results again.
	rig->table->round_end()->_maybe_show_results();
	rig->table->round_end()->_maybe_show_results();
	table_test::flush();
	EXPECT_EQ(sheet(), first);
	EXPECT_EQ(rig->rounds_ended, 1);
	EXPECT_EQ(file_text(records_file()), records);
	EXPECT_EQ(file_text(queue_file()), queue);
	int sheets = 0;
	for (QGraphicsItem* item : rig->scene.items()) {
		sheets += item->type() == RoundResults::Type ? 1 : 0;
	}
	EXPECT_EQ(sheets, 1);
}

// ---- Play again and the automatic restart ----------------------------------------------------

TEST_F(RoundEndTest, PlayAgainDealsTheNextRoundAndClosesTheSheet) {
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}, {"4C"}}, {0, 0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	RoundResults* open = sheet();
	ASSERT_NE(open, nullptr);
	QPointer<RoundResults> watched(open);
	PushButton* button = open->again_button();
	rig->click(button->mapToScene(button->rect().center()));
	table_test::flush();
	EXPECT_EQ(deals_in(*rig), 1);
	EXPECT_EQ(sheet(), nullptr);
	EXPECT_TRUE(watched.isNull()) << "the closed sheet was not freed";
	// The totals carry on: the person's round scored 0, the others their cards.
	EXPECT_EQ(member(rig->table->_view, state_keys::SCORES), Json::array({0, 9, 4}));
	// Nothing restarts by itself at a table without "--auto" or "--play-again".
	rig->clock.advance(60'000);
	EXPECT_EQ(deals_in(*rig), 1);
}

struct HoldRow {
	const char* name;
	std::vector<std::string> args;
	std::int64_t hold_ms;
};

void PrintTo(const HoldRow& row, std::ostream* out) { *out << row.name; }

class AutoRestartTest : public RoundEndTest, public testing::WithParamInterface<HoldRow> {};

TEST_P(AutoRestartTest, TheNextRoundIsDealtAfterTheHold) {
	const HoldRow& row = GetParam();
	use(row.args);
	stage_finish({{"9C"}, {"4C"}}, {0, 0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	rig->clock.advance(row.hold_ms - 1);
	table_test::flush();
	EXPECT_EQ(deals_in(*rig), 0) << "dealt before the hold was up";
	EXPECT_NE(sheet(), nullptr);
	rig->clock.advance(1);
	table_test::flush();
	EXPECT_EQ(deals_in(*rig), 1);
	EXPECT_EQ(sheet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
	Table, AutoRestartTest,
	testing::Values(HoldRow{"auto_holds_five_seconds", {"--auto", "--anim", "0", "--think", "0"}, 5000},
                    HoldRow{"play_again_two", {"--play-again", "2", "--anim", "0", "--think", "0"}, 2000},
                    HoldRow{"play_again_without_a_number", {"--play-again", "--anim", "0", "--think", "0"}, 5000},
                    HoldRow{"play_again_tenth_is_raised", {"--play-again", "0.1", "--anim", "0", "--think", "0"}, 300}),
	[](const auto& info) { return std::string(info.param.name); });

TEST_F(RoundEndTest, PlayAgainByHandBeforeTheHoldLeavesOneRestart) {
	use({"--play-again", "2", "--anim", "0", "--think", "0"});
	stage_finish({{"9C"}, {"4C"}}, {0, 0, 0}, {}, false, 100);
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	rig->clock.advance(1000);
	PushButton* button = sheet()->again_button();
	rig->click(button->mapToScene(button->rect().center()));
	table_test::flush();
	ASSERT_EQ(deals_in(*rig), 1);
	// The first sheet's hold runs out during the new round: it deals nothing.
	rig->clock.advance(1500);
	table_test::flush();
	EXPECT_EQ(deals_in(*rig), 1);
}

// A host deals again by itself (its clients cannot), but only after a hold long enough to read
// its sheet; the deal itself is shown at a networked table (table_net_test).
TEST_F(RoundEndTest, AHostedTableKeepsItsSheetForItsHold) {
	use({"--anim", "0", "--think", "0"});
	stage_finish({{"9C"}, {"4C"}}, {0, 0, 0}, {}, false, 100);
	// The host's own seat plays on the same road; only the mode differs.
	rig->table->_mode = Launch::Mode::HOST;
	ASSERT_TRUE(go_out());
	ASSERT_NE(sheet(), nullptr);
	rig->clock.advance(static_cast<std::int64_t>(RoundEnd::HOST_DEAL_HOLD * 1000) - 1000);
	table_test::flush();
	EXPECT_EQ(deals_in(*rig), 0);
	EXPECT_NE(sheet(), nullptr);
}

// A table of bots under "--auto" plays round after round by itself, five seconds apart, and its
// records count every round.
TEST_F(RoundEndTest, AnAutoTablePlaysOnRoundAfterRound) {
	use({"--auto", "--seed", "7", "--players", "3", "--anim", "0"});
	rig->table->set_up();
	ASSERT_TRUE(rig->run_until([&] { return rig->rounds_ended >= 1; }));
	const std::int64_t first_end = rig->clock.now_ms();
	ASSERT_TRUE(rig->run_until([&] { return deals_in(*rig) >= 2; }, 10'000));
	EXPECT_GE(rig->clock.now_ms() - first_end, 5000 - FRAME);
	EXPECT_LE(rig->clock.now_ms() - first_end, 5000 + FRAME);
	ASSERT_TRUE(rig->run_until([&] { return rig->rounds_ended >= 2; }));
	const Json records = file_json(records_file());
	ASSERT_EQ(records.size(), 3u) << records.dump();
	for (const auto& [name, record] : records.items()) {
		EXPECT_EQ(json_int(member(record, "rounds"), -1), 2) << name;
	}
	int round_reports = 0;
	for (const Json& event : queued()) {
		round_reports += json_string(member(event, "type")) == "report_round" ? 1 : 0;
	}
	EXPECT_EQ(round_reports, 2);
}

}  // namespace
}  // namespace kadi
