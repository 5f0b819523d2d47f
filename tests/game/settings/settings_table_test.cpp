// The settings screen over a running table, opened from the table's menu: what Apply changes is
// taken into use at once and saved, edited house rules deal the next round, every road out lets
// the table go on, and the screen covers even a raised hand card.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QKeyEvent>

#include "engine/table_fixture.h"
#include "game/settings/settings_keys.h"
#include "game/settings/table_settings.h"
#include "game/table/toolbar_test_support.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/scroll_area.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "platform/json.h"
#include "platform/scratch_folder.h"

namespace kadi {
namespace {

using namespace toolbar_test;
namespace sk = settings_screen_keys;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

class SettingsTableTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		install_table_settings();
		// A settings file of this test's own, outliving every table it makes.
		SettingsStore::set_path(user.path() / "settings.json");
		SettingsStore::data() = Json();
	}
	void TearDown() override {
		rig.reset();
		TableScreen::set_settings_factory({});
		table_test::flush();
		SettingsStore::set_path("");
		SettingsStore::data() = Json();
	}
	void make(std::vector<std::string> args = {"--seed", "3", "--players", "2", "--think", "0.5", "--anim", "0"}) {
		rig = std::make_unique<TableRig>(args);
	}
	void open_settings() {
		// The menu may still be open from the last time (a key closed the screen, not a press).
		if (find_named(rig->scene, toolbar_keys::SETTINGS) == nullptr) {
			click_named(*rig, toolbar_keys::NAV_TOGGLE);
			advance(*rig, 400);
		}
		click_named(*rig, toolbar_keys::SETTINGS);
		advance(*rig, 400);
		screen = nullptr;
		for (QGraphicsItem* item : rig->scene.items()) {
			if (auto* found = qobject_cast<SettingsScreen*>(item->toGraphicsObject()); found != nullptr && found->isVisible()) {
				screen = found;
			}
		}
		ASSERT_NE(screen, nullptr) << "the settings item opened no settings screen";
	}
	template <typename T>
	T* control(std::string_view key) {
		SettingsCard* card = screen->_card_for(key);
		return card != nullptr ? qobject_cast<T*>(card->control()) : nullptr;
	}
	void press_item(KitItem* item) {
		ScrollArea* scroll = screen->_scroll_area();
		scroll->set_v_value(scroll->content()->mapFromItem(item, QPointF(0, 0)).y() - 60.0);
		rig->click(item->mapToScene(item->rect().center()));
		advance(*rig, FRAME);
	}
	void key(int code) {
		for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
			QKeyEvent e(type, code, Qt::NoModifier);
			QApplication::sendEvent(&rig->scene, &e);
		}
		advance(*rig, FRAME);
	}

	test::ScratchFolder user;
	std::unique_ptr<TableRig> rig;
	SettingsScreen* screen = nullptr;
};

// The bots move first (each can only draw), then the person.
GameState bots_then_person() {
	GameState s = TableFixture::build({{"4H", "4D", "5S", "5C", "6H"}, {"9C", "9D"}, {"9S", "KD"}}, "5H");
	s.current = 1;
	return s;
}

TEST_F(SettingsTableTest, AnAppliedSettingIsTakenIntoUseAndSaved) {
	make();
	stage(*rig, bots_then_person());
	open_settings();
	EXPECT_TRUE(rig->table->_settings_open);
	rig->table->_drive();
	Stepper* think = control<Stepper>(sk::THINK);
	ASSERT_NE(think, nullptr);
	press_item(think->minus_button());
	press_item(control<Stepper>("ui.settings_volume_sfx")->minus_button());
	press_item(screen->_apply_button());
	EXPECT_FALSE(rig->table->_settings_open);
	EXPECT_DOUBLE_EQ(SettingsStore::think_seconds(), 0.25);
	EXPECT_DOUBLE_EQ(rig->table->think_seconds, 0.25);
	const JsonRead saved = read_json_file(SettingsStore::path());
	ASSERT_EQ(saved.status, JsonFileStatus::OK);
	EXPECT_DOUBLE_EQ(member(saved.value, settings_keys::THINK).get<double>(), 0.25);
	EXPECT_NEAR(member(saved.value, settings_keys::VOLUME_SFX).get<double>(), 0.9, 1e-9);
	ASSERT_TRUE(rig->run_until([&] { return !rig->batches.empty(); }, 5000)) << "the table did not resume";
}

TEST_F(SettingsTableTest, EditedHouseRulesDealTheNextRound) {
	make();
	// The person goes out with the last card, having called.
	GameState s = TableFixture::build({{"7H"}, {"9C", "9D", "KC"}}, "5H");
	s.kadi_called[0] = true;
	stage(*rig, s);
	open_settings();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	ASSERT_NE(hand, nullptr);
	press_item(hand->minus_button());
	press_item(hand->minus_button());
	press_item(screen->_apply_button());
	EXPECT_EQ(SettingsStore::rules().hand_size, 5);
	// The round in play keeps its rules: the person still holds the one card.
	CardView* card = hand_card(*rig, "7H");
	ASSERT_NE(card, nullptr);
	rig->click(centre_of(card));
	advance(*rig, FRAME);
	ASSERT_TRUE(settle(*rig));
	advance(*rig, 500);
	auto* again = dynamic_cast<PushButton*>(find_named(rig->scene, toolbar_keys::AGAIN));
	ASSERT_NE(again, nullptr);
	rig->batches.clear();
	emit again->clicked();
	advance(*rig, 500);
	ASSERT_FALSE(rig->batches.empty());
	const Json& dealt = rig->batches.front().events[0];
	EXPECT_EQ(json_string(member(dealt, Events::KEY_TYPE)), Events::CARDS_DEALT);
	EXPECT_EQ(rig->hand_cards().size(), 5u);
}

// The run's switches ("--think 0.5", "--anim 0", "--players 2", "--knockout") hold for the run
// but an Apply never writes them into the settings file; what the person changes is saved.
TEST_F(SettingsTableTest, ApplyNeverSavesTheRunsSwitches) {
	make({"--seed", "3", "--players", "2", "--think", "0.5", "--anim", "0", "--knockout"});
	stage(*rig, bots_then_person());
	open_settings();
	press_item(screen->_apply_button());
	EXPECT_DOUBLE_EQ(SettingsStore::think_seconds(), 0.5) << "the run lost its switch";
	EXPECT_DOUBLE_EQ(SettingsStore::anim_speed(), 0.0);
	EXPECT_TRUE(SettingsStore::rules().knockout);
	JsonRead saved = read_json_file(SettingsStore::path());
	ASSERT_EQ(saved.status, JsonFileStatus::OK);
	const Json defaults = SettingsStore::_defaults();
	for (std::string_view key : {settings_keys::THINK, settings_keys::ANIM, settings_keys::PLAYERS}) {
		EXPECT_EQ(member(saved.value, key), member(defaults, key)) << key;
	}
	EXPECT_EQ(member(member(saved.value, settings_keys::RULES), rule_keys::KNOCKOUT), false);

	// A switch the person then changes on the screen is theirs, and saved.
	open_settings();
	press_item(control<Stepper>(sk::THINK)->minus_button());
	press_item(screen->_apply_button());
	saved = read_json_file(SettingsStore::path());
	EXPECT_DOUBLE_EQ(member(saved.value, settings_keys::THINK).get<double>(), 0.25);
	EXPECT_EQ(member(saved.value, settings_keys::ANIM), member(defaults, settings_keys::ANIM));
	EXPECT_EQ(member(member(saved.value, settings_keys::RULES), rule_keys::KNOCKOUT), false);
}

struct RoadRow {
	const char* name;
	int key;  // 0: a button of the screen
	bool apply;
};

void PrintTo(const RoadRow& row, std::ostream* out) { *out << row.name; }

class SettingsRoadTest : public SettingsTableTest, public testing::WithParamInterface<RoadRow> {};

TEST_P(SettingsRoadTest, TheTableStandsStillWhileOpenAndGoesOnHoweverItCloses) {
	make();
	stage(*rig, bots_then_person());
	open_settings();
	rig->table->_drive();
	advance(*rig, 5000);
	EXPECT_TRUE(rig->batches.empty()) << "a bot moved while the settings screen was open";
	// The screen is the topmost layer: a back request does not start leaving the table under it.
	rig->table->back_request();
	advance(*rig, 400);
	EXPECT_EQ(rig->table->leave_sheet(), nullptr);
	EXPECT_EQ(rig->leave_requests, 0);
	const RoadRow& road = GetParam();
	if (road.key != 0) {
		key(road.key);
	} else {
		press_item(road.apply ? screen->_apply_button() : screen->_cancel_button());
	}
	advance(*rig, 400);
	EXPECT_FALSE(screen->isVisible());
	EXPECT_FALSE(rig->table->_settings_open);
	EXPECT_EQ(rig->table->leave_sheet(), nullptr) << "the key that closed the screen reached the table too";
	EXPECT_EQ(rig->leave_requests, 0);
	ASSERT_TRUE(rig->run_until([&] { return !rig->batches.empty(); }, 2000)) << "the table did not resume";
	// It opens again, kept from the first time.
	SettingsScreen* first = screen;
	open_settings();
	EXPECT_EQ(screen, first);
	EXPECT_TRUE(rig->table->_settings_open);
}

const RoadRow ROAD_ROWS[] = {
    {"apply", 0, true}, {"cancel", 0, false}, {"escape", Qt::Key_Escape, false}, {"back", Qt::Key_Back, false}};
INSTANTIATE_TEST_SUITE_P(Roads, SettingsRoadTest, testing::ValuesIn(ROAD_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTableTest, TheScreenCoversARaisedHandCard) {
	make();
	stage(*rig, TableFixture::build({{"4H", "4D", "5S", "5C", "6H"}, {"9C", "9D"}}, "5H"));
	open_settings();
	ASSERT_FALSE(rig->hand_cards().empty());
	for (CardView* card : rig->hand_cards()) {
		// The highest a hand card ever stands: raised and hovered, at the end of a long fan.
		card->setZValue(layers::HAND_RAISED + layers::HAND_HOVERED + 20);
		const QList<QGraphicsItem*> under =
		    rig->scene.items(centre_of(card), Qt::IntersectsItemShape, Qt::DescendingOrder);
		ASSERT_FALSE(under.isEmpty());
		EXPECT_TRUE(screen->isAncestorOf(under.front())) << "a hand card draws over the settings screen";
	}
}

}  // namespace
}  // namespace kadi
