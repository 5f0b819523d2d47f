// The action toolbar through scene input: the slim strip and the hand below it, the navigation
// items and the menu, the flanks' pills at round end, the settings screen's pause (with a stand-in
// screen), a change of language, and a whole round played by hand to its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/input/input_keys.h"
#include "game/table/kadi_shout.h"
#include "game/ui/confirm_sheet.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "toolbar_test_support.h"

namespace kadi {
namespace {

using namespace toolbar_test;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

// A settings screen of ours that is not built yet, as the table sees it.
struct StandInSettings final : TableSettingsScreen {
	int opened = 0;
	Json shown;
	void open(const HouseRules&, const Json& settings) override {
		++opened;
		shown = settings;
	}
	void apply(const Json& settings) { on_applied(settings); }
	void cancel() { on_hidden(); }
};

class ToolbarTest : public testing::Test {
protected:
	void SetUp() override { table_test::application(); }
	void TearDown() override {
		TableScreen::set_settings_factory({});
		rig.reset();
		table_test::flush();
		SettingsStore::data() = SettingsStore::_defaults();
		SettingsStore::save();
		Strings::set_locale(SettingsStore::locale());
	}
	void make(std::vector<std::string> args = {"--seed", "3", "--players", "2", "--think", "0.5", "--anim", "0"}) {
		rig = std::make_unique<TableRig>(args);
	}
	void install_settings() {
		TableScreen::set_settings_factory([this](TableScreen&) {
			auto screen = std::make_unique<StandInSettings>();
			settings = screen.get();
			return screen;
		});
	}
	// Opens the menu and waits out its items' entrance.
	void open_menu() {
		click_named(*rig, toolbar_keys::NAV_TOGGLE);
		advance(*rig, 400);
	}

	std::unique_ptr<TableRig> rig;
	StandInSettings* settings = nullptr;
};

// The bots move first (each can only draw), then the person.
GameState bots_then_person() {
	GameState s = TableFixture::build({{"4H", "4D", "5S", "5C", "6H"}, {"9C", "9D"}, {"9S", "KD"}}, "5H");
	s.current = 1;
	return s;
}

TEST_F(ToolbarTest, TheStripStaysSlimAndAPickedCardStandsClearOfIt) {
	make();
	// "5H" starts two plays ("5H" and "5H 5S"): a tap picks it.
	stage(*rig, TableFixture::build({{"7H", "5H", "5S", "9S", "KD"}, {"9C", "9D", "KC"}}, "5D"));
	const QRectF strip = strip_rect(rig->scene);
	ASSERT_FALSE(strip.isEmpty());
	EXPECT_LE(strip.height(), TableToolbar::TOOLBAR_HIT + 2 * TableToolbar::TOOLBAR_PAD_Y);
	CardView* card = hand_card(*rig, "5H");
	ASSERT_NE(card, nullptr);
	rig->click(card->mapToScene(QPointF(card->rect().width() * 0.2, card->rect().height() * 0.5)));
	advance(*rig, 500);
	ASSERT_EQ(rig->table->_input->_selected, (std::vector<std::string>{"5H"})) << "the tap did not pick";
	double top = 1e9;
	for (CardView* shown : rig->hand_cards()) {
		top = std::min(top, shown->sceneBoundingRect().top());
	}
	EXPECT_GE(top - strip_rect(rig->scene).bottom(), TableToolbar::TOOLBAR_CARD_GAP);
}

TEST_F(ToolbarTest, TheNavigationShowsSkipRightAfterSortAndTheMenuAddsItsItems) {
	make();
	GameState s = TableFixture::build({{"4H", "9D", "KC"}, {"9C", "9D", "KC"}}, "JH");
	s.jump_pending = 1;
	stage(*rig, s);
	ASSERT_TRUE(std::any_of(rig->table->_legal.begin(), rig->table->_legal.end(), [](const Json& m) {
		return json_string(member(m, action_keys::TYPE)) == LegalMoves::ACCEPT_SKIP;
	}));
	EXPECT_EQ(nav_kinds(rig->scene), (std::vector<std::string>{"nav_toggle", "sort", "skip"}));
	const double closed = strip_rect(rig->scene).width();
	open_menu();
	EXPECT_EQ(nav_kinds(rig->scene),
	          (std::vector<std::string>{"nav_toggle", "sort", "skip", "home", "settings", "sort_auto"}));
	EXPECT_GT(strip_rect(rig->scene).width(), closed);
	EXPECT_LE(strip_rect(rig->scene).height(), TableToolbar::TOOLBAR_HIT + 2 * TableToolbar::TOOLBAR_PAD_Y);
	// The skip item accepts the skip.
	click_named(*rig, toolbar_keys::SKIP);
	advance(*rig, FRAME);
	ASSERT_TRUE(settle(*rig));
	ASSERT_FALSE(rig->batches.empty()) << "the skip was not accepted";
	const std::vector<std::string> after = nav_kinds(rig->scene);
	EXPECT_EQ(std::count(after.begin(), after.end(), "skip"), 0);
}

TEST_F(ToolbarTest, APressOutsideTheStripClosesTheMenuAndOneCloseByDoesNot) {
	make();
	stage(*rig, bots_then_person());
	open_menu();
	ASSERT_EQ(nav_kinds(rig->scene).size(), 5u);
	const QRectF strip = strip_rect(rig->scene);
	rig->click(QPointF(strip.center().x(), strip.bottom() + 10));
	advance(*rig, FRAME);
	EXPECT_EQ(nav_kinds(rig->scene).size(), 5u) << "a press within 12 of the strip closed the menu";
	rig->click(QPointF(strip.center().x(), strip.top() - 40));
	advance(*rig, FRAME);
	EXPECT_EQ(nav_kinds(rig->scene), (std::vector<std::string>{"nav_toggle", "sort"}));
}

TEST_F(ToolbarTest, SortHomeAndAutoSortReachTheHandAndTheLeaveFlow) {
	make();
	// Nothing fits the top, so no card is pulled to the front.
	stage(*rig, TableFixture::build({{"9C", "7H", "5C", "4H", "KD"}, {"9D", "9H", "KC"}}, "2S"));
	const auto shown = [&] {
		std::vector<std::string> out;
		for (CardView* card : rig->hand_cards()) {
			out.push_back(card->code().toStdString());
		}
		return out;
	};
	std::vector<std::string> haptics;
	motion::set_haptic_player([&](std::string_view pattern) { haptics.emplace_back(pattern); });
	click_named(*rig, toolbar_keys::SORT);
	advance(*rig, 300);
	std::vector<std::string> sorted = shown();
	std::stable_sort(sorted.begin(), sorted.end(), HandFan::hand_before);
	EXPECT_EQ(shown(), sorted);
	EXPECT_EQ(std::count(haptics.begin(), haptics.end(), views_keys::HAPTIC_RIFFLE), 1) << "the hand was not sorted";
	motion::set_haptic_player(nullptr);

	open_menu();
	ASSERT_NE(find_named(rig->scene, toolbar_keys::SORT_AUTO), nullptr);
	EXPECT_EQ(dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::SORT_AUTO))->text(),
	          text_of(toolbar_keys::UI_SORT_AUTO_OFF));
	click_named(*rig, toolbar_keys::SORT_AUTO);
	advance(*rig, FRAME);
	EXPECT_EQ(SettingsStore::hand_sort(), settings_keys::SORT_AUTO);
	EXPECT_EQ(dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::SORT_AUTO))->text(),
	          text_of(toolbar_keys::UI_SORT_AUTO_ON));

	// Mid-round, home asks first: staying keeps the table, leaving leaves once.
	click_named(*rig, toolbar_keys::HOME);
	advance(*rig, 500);
	EXPECT_EQ(rig->leave_requests, 0);
	ASSERT_NE(rig->table->leave_sheet(), nullptr);
	rig->click(rig->table->leave_sheet()->stay_button()->scene_centre());
	advance(*rig, 500);
	EXPECT_EQ(rig->table->leave_sheet(), nullptr);
	EXPECT_EQ(rig->leave_requests, 0);
	open_menu();
	click_named(*rig, toolbar_keys::HOME);
	advance(*rig, 500);
	ASSERT_NE(rig->table->leave_sheet(), nullptr);
	rig->click(rig->table->leave_sheet()->confirm_button()->scene_centre());
	advance(*rig, 500);
	EXPECT_EQ(rig->leave_requests, 1);
}

TEST_F(ToolbarTest, WithoutASettingsScreenTheItemOnlyLogs) {
	make();
	stage(*rig, bots_then_person());
	open_menu();
	testing::internal::CaptureStderr();
	click_named(*rig, toolbar_keys::SETTINGS);
	advance(*rig, FRAME);
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("[table]"), std::string::npos) << log;
	EXPECT_FALSE(rig->table->_settings_open);
}

struct ResumeRow {
	const char* name;
	bool apply;
};

void PrintTo(const ResumeRow& row, std::ostream* out) { *out << row.name; }

class SettingsPauseTest : public ToolbarTest, public testing::WithParamInterface<ResumeRow> {};

// While the screen is open the bots stand still; closing it either way lets them go on at once.
TEST_P(SettingsPauseTest, TheTablePausesWhileOpenAndResumesWhenClosed) {
	install_settings();
	make();
	stage(*rig, bots_then_person());
	open_menu();
	click_named(*rig, toolbar_keys::SETTINGS);
	advance(*rig, FRAME);
	ASSERT_NE(settings, nullptr);
	ASSERT_EQ(settings->opened, 1);
	EXPECT_TRUE(settings->shown.contains(std::string(settings_keys::THINK)));
	rig->table->_drive();
	advance(*rig, 10'000);
	EXPECT_TRUE(rig->batches.empty()) << "a bot moved while the settings screen was open";
	if (GetParam().apply) {
		Json changed = settings->shown;
		changed[std::string(settings_keys::THINK)] = 1.5;
		settings->apply(changed);
	} else {
		settings->cancel();
	}
	const std::int64_t resumed = rig->clock.now_ms();
	ASSERT_TRUE(rig->run_until([&] { return !rig->batches.empty(); }, 5000)) << "the table did not resume";
	const std::int64_t waited = rig->batches.front().at_ms - resumed;
	if (GetParam().apply) {
		EXPECT_EQ(SettingsStore::think_seconds(), 1.5);
		EXPECT_LE(waited, 1500 + FRAME);
	} else {
		EXPECT_EQ(SettingsStore::think_seconds(), 0.5);
		EXPECT_LE(waited, 500 + FRAME);
	}
	// The screen is kept for the next opening (the menu is still open).
	click_named(*rig, toolbar_keys::SETTINGS);
	EXPECT_EQ(settings->opened, 2);
}

const ResumeRow RESUME_ROWS[] = {{"cancel", false}, {"apply", true}};
INSTANTIATE_TEST_SUITE_P(Table, SettingsPauseTest, testing::ValuesIn(RESUME_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolbarTest, ALanguageChangeRebuildsTheNavigationAndTheFlanks) {
	install_settings();
	make();
	// The person may catch: the flank shows catch and pass.
	GameState before = TableFixture::build({{"4H", "4D", "9S"}, {"7H"}}, "5H");
	before.current = 1;
	KadiEngine::Result out = KadiEngine::apply_action(before, 1, TableFixture::play({"7H"}));
	ASSERT_TRUE(out.ok);
	stage(*rig, out.state);
	open_menu();
	auto* pass = dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::PASS));
	ASSERT_NE(pass, nullptr);
	const QString english = pass->text();
	click_named(*rig, toolbar_keys::SETTINGS);
	ASSERT_NE(settings, nullptr);
	Json changed = settings->shown;
	changed[std::string(settings_keys::LOCALE)] = "sw";
	settings->apply(changed);
	advance(*rig, FRAME);
	pass = dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::PASS));
	ASSERT_NE(pass, nullptr);
	EXPECT_NE(pass->text(), english);
	EXPECT_EQ(pass->text(), text_of(toolbar_keys::UI_PASS));
	auto* home = dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::HOME));
	ASSERT_NE(home, nullptr);
	EXPECT_EQ(home->toolTip(), text_of(toolbar_keys::UI_HOME));
}

TEST_F(ToolbarTest, AtRoundEndTheFlankOffersOnlyPlayAgainAndItDealsAgain) {
	make();
	// The person goes out with the last card, having called.
	GameState s = TableFixture::build({{"7H"}, {"9C", "9D", "KC"}}, "5H");
	s.kadi_called[0] = true;
	stage(*rig, s);
	CardView* card = hand_card(*rig, "7H");
	ASSERT_NE(card, nullptr);
	rig->click(centre_of(card));
	advance(*rig, FRAME);
	ASSERT_TRUE(settle(*rig));
	advance(*rig, 500);
	const int phase = json_int32(member(rig->table->_view, state_keys::PHASE), -1);
	ASSERT_TRUE(phase == static_cast<int>(Phase::ROUND_OVER) || phase == static_cast<int>(Phase::MATCH_OVER));
	EXPECT_EQ(flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT), (std::vector<std::string>{"again"}));
	EXPECT_TRUE(flank_kinds(rig->scene, toolbar_keys::FLANK_LEFT).empty());
	rig->batches.clear();
	// The results sheet may stand over the row: the pill is pressed as its own button.
	auto* again = dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::AGAIN));
	ASSERT_NE(again, nullptr);
	emit again->clicked();
	advance(*rig, 500);
	ASSERT_FALSE(rig->batches.empty());
	EXPECT_EQ(json_string(member(rig->batches.front().events[0], Events::KEY_TYPE)), Events::CARDS_DEALT);
	const std::vector<std::string> flank = flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT);
	EXPECT_EQ(std::count(flank.begin(), flank.end(), "again"), 0) << "play again stayed after the deal";
}

// ---- A whole round by hand ----------------------------------------------------------------------

TEST_F(ToolbarTest, APersonPlaysAWholeRoundToItsEndThroughTheScene) {
	// Default rules: the declare window is on.
	make({"--seed", "21", "--players", "3", "--think", "0.2", "--anim", "0"});
	rig->table->set_up();
	ASSERT_TRUE(SettingsStore::rules().kadi_declare_window);
	ScriptedHand hand(*rig);
	const auto over = [&] {
		const int phase = json_int32(member(rig->table->_view, state_keys::PHASE), -1);
		return phase == static_cast<int>(Phase::ROUND_OVER) || phase == static_cast<int>(Phase::MATCH_OVER);
	};
	for (int step = 0; step < 20'000 && !over(); ++step) {
		advance(*rig, hand.act() ? 300 : 100);
	}
	ASSERT_TRUE(over()) << "the round did not end; view " << compact(rig->table->_view);
	EXPECT_GT(hand.taps, 0);
	// The round ends with the play-again pill (a results sheet may stand over the table).
	advance(*rig, 1000);
	EXPECT_EQ(flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT), (std::vector<std::string>{"again"}));
	// The person shouted in the round: the window's gesture was part of it.
	EXPECT_GT(hand.shouts, 0);
	RecordProperty("shouts", hand.shouts);
	RecordProperty("pills", hand.pills);
}

}  // namespace
}  // namespace kadi
