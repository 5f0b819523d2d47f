// The home screen as a player meets it: which command lines go straight to the table, its own
// screenshot switches, the presence line, the table set-up sheet with its seat preview starting a
// local table, the online button, the back request, and a run with no server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPointer>

#include "app/game_program.h"
#include "app/game_router.h"
#include "game/home/home_screen.h"
#include "game/table/program_end.h"
#include "game/settings/settings_screen.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/leaderboard.h"
#include "game/table/table_layout.h"
#include "game/table/table_screen.h"
#include "game/monkey.h"
#include "game/ui/colors.h"
#include "game/ui_fixture.h"
#include "game/widgets/seat_preview.h"
#include "game/ui/kit_widgets.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "online/account.h"
#include "platform/json.h"

namespace kadi {
namespace {

using Args = std::vector<std::string>;

// ---- Which runs are table runs -------------------------------------------------------------------

TEST(HomeRouting, EveryTableSwitchAloneOrBesideOthersGoesToTheTable) {
	for (std::string_view sw : HomeScreen::TABLE_SWITCHES) {
		EXPECT_TRUE(HomeScreen::wants_table({std::string(sw)})) << sw;
		// Anywhere on the line, also as another switch's value.
		EXPECT_TRUE(HomeScreen::wants_table({"--locale", "sw", "--name", std::string(sw)})) << sw;
	}
	struct Row {
		Args args;
		bool table;
	};
	const Row rows[] = {
		{{}, false},
		{{"--seed", "7"}, true},
		{{"--capture"}, true},
		{{"--no-record"}, true},
		{{"--bots", "2"}, true},
		{{"--auto", "--seed", "3", "--players", "2"}, true},
		{{"--shot", "x.png", "--auto"}, true},
		{{"--open-board"}, false},
		{{"--open-sheet"}, false},
		{{"--shot", "home.png"}, false},
		{{"--shot-frames", "5"}, false},
		{{"--locale", "sw"}, false},
		{{"--leave-after", "3", "--turn-seconds", "9"}, false},
		{{"--host", "--ready", "--deal-when-ready"}, false},
		// Exact and case-sensitive.
		{{"--AUTO"}, false},
		{{"--auto=1"}, false},
		{{"auto"}, false},
		{{"--seeds"}, false},
		{{" --auto"}, false},
	};
	for (const Row& row : rows) {
		std::string line;
		for (const std::string& arg : row.args) {
			line += arg + " ";
		}
		EXPECT_EQ(HomeScreen::wants_table(row.args), row.table) << line;
	}
}

TEST(HomeRouting, OwnSwitchesReadAsOnePassWithTheLaterWinning) {
	const Json none = HomeScreen::options_of({});
	EXPECT_EQ(json_string(member(none, "shot")), "");
	EXPECT_EQ(json_int(member(none, "shot_frames"), -1), 90);
	for (const char* key : {"open_settings", "open_account", "open_clubs", "open_friends", "open_board", "open_sheet"}) {
		EXPECT_FALSE(json_bool(member(none, key), true)) << key;
	}

	const Json all = HomeScreen::options_of({"--open-settings", "--open-account", "--open-clubs", "--open-friends",
	                                         "--open-board", "--open-sheet", "--shot", "a.png", "--shot-frames", "0"});
	for (const char* key : {"open_settings", "open_account", "open_clubs", "open_friends", "open_board", "open_sheet"}) {
		EXPECT_TRUE(json_bool(member(all, key), false)) << key;
	}
	EXPECT_EQ(json_string(member(all, "shot")), "a.png");
	EXPECT_EQ(json_int(member(all, "shot_frames"), -1), 0);

	// A valued switch given last is ignored; a value is still read as an argument of its own.
	EXPECT_EQ(json_string(member(HomeScreen::options_of({"--shot"}), "shot")), "");
	EXPECT_EQ(json_int(member(HomeScreen::options_of({"--shot-frames"}), "shot_frames"), -1), 90);
	const Json value_as_switch = HomeScreen::options_of({"--shot", "--open-board"});
	EXPECT_EQ(json_string(member(value_as_switch, "shot")), "--open-board");
	EXPECT_TRUE(json_bool(member(value_as_switch, "open_board"), false));
	// Text that is no number counts as 0; a later occurrence overrides.
	EXPECT_EQ(json_int(member(HomeScreen::options_of({"--shot-frames", "soon"}), "shot_frames"), -1), 0);
	EXPECT_EQ(json_int(member(HomeScreen::options_of({"--shot-frames", "12x"}), "shot_frames"), -1), 0);
	const Json twice = HomeScreen::options_of({"--shot", "a.png", "--shot-frames", "4", "--shot", "b.png",
	                                           "--shot-frames", "9"});
	EXPECT_EQ(json_string(member(twice, "shot")), "b.png");
	EXPECT_EQ(json_int(member(twice, "shot_frames"), -1), 9);
}

TEST(HomePresence, TheLineNamesPeopleOnlyWhenSomeoneElseIsThere) {
	Strings::set_locale("en");
	struct Row {
		int people;
		int tables;
		std::string text;
	};
	const Row rows[] = {
		{0, 0, ""},
		{1, 0, ""},
		{1, 3, ""},
		{7, 0, Strings::text("home.people_online", {"7"})},
		{12, 3, Strings::text("home.people_and_tables", {"12", "3"})},
		{2, 1, Strings::text("home.people_and_one_table", {"2"})},
	};
	for (const Row& row : rows) {
		EXPECT_EQ(HomeScreen::presence_text(row.people, row.tables), row.text) << row.people << " " << row.tables;
	}
	// The words exist in the shipped tables (a missing key would show the key itself).
	EXPECT_NE(Strings::text("home.people_and_tables", {"12", "3"}), "home.people_and_tables");
	EXPECT_NE(HomeScreen::presence_text(12, 3).find("12"), std::string::npos);
	EXPECT_NE(HomeScreen::presence_text(12, 3).find("3"), std::string::npos);
}

// ---- The screen in its scene ------------------------------------------------------------------------

class HomeScreenTest : public kadi_test::UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		// No client library: every sign-in fails at once, as on a machine with no server.
		Account::reset();
		Account::use_nakama({});
		set_program_end([this](int code) { end_codes.push_back(code); });
		HomeScreen::set_routing_done(false);
		HomeScreen::set_sheets({});
		Strings::set_locale("en");
	}
	void TearDown() override {
		router.reset();
		HomeScreen::set_sheets({});
		UiTest::TearDown();
		set_program_end({});
		Account::clear_nakama();
		Account::reset();
		set_program_arguments(Arguments{"kadi"});
	}

	void open(const Args& args = {}) {
		Arguments argv{"kadi"};
		argv.insert(argv.end(), args.begin(), args.end());
		set_program_arguments(argv);
		router = std::make_unique<GameRouter>(*scene, false);
		std::string error;
		ASSERT_TRUE(router->change_screen(SceneCurtain::HOME, error)) << error;
		step(400);
	}
	HomeScreen* home() const { return qobject_cast<HomeScreen*>(router->current()); }
	template <typename T = KitItem>
	T* named(const QString& name) const {
		for (QGraphicsItem* item : scene->items()) {
			auto* object = dynamic_cast<T*>(item);
			if (object != nullptr && object->objectName() == name && object->isVisible()) {
				return object;
			}
		}
		return nullptr;
	}
	void tap(const QString& name) {
		KitItem* item = named(name);
		ASSERT_NE(item, nullptr) << name.toStdString();
		click(item->sceneBoundingRect().center());
		step(300);
	}
	static Json saved() {
		return parse_json(file_text_of(SettingsStore::path())).value_or(Json());
	}
	static std::string file_text_of(const std::filesystem::path& path) {
		const TextRead read = read_text_file(path);
		return read.text;
	}

	std::unique_ptr<GameRouter> router;
	std::vector<int> end_codes;
};

TEST_F(HomeScreenTest, ATableSwitchGoesStraightToTheTableAndLeavingItComesHomeToStay) {
	open({"--seed", "5", "--players", "2"});
	ASSERT_EQ(router->current_path(), SceneCurtain::TABLE);
	auto* table = qobject_cast<TableScreen*>(router->current());
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->_players.size(), 2u);

	table->_leave_now();
	step(400);
	ASSERT_EQ(router->current_path(), SceneCurtain::HOME);
	// The same command line does not send the player back to the table.
	step(1000);
	EXPECT_EQ(router->current_path(), SceneCurtain::HOME);
	ASSERT_NE(home(), nullptr);
	EXPECT_NE(named("LocalInvite"), nullptr);
}

TEST_F(HomeScreenTest, TheSetUpSheetDealsALocalTableWithTheChosenSeatsAndKnockout) {
	open();
	ASSERT_EQ(router->current_path(), SceneCurtain::HOME);
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(screen->_players, 4);
	// Keyboard focus shows on the invitation card as a gold border on a clear card.
	{
		QEvent activate(QEvent::WindowActivate);
		QCoreApplication::sendEvent(scene.get(), &activate);
		auto* card = named<PushButton>("LocalInvite");
		const QColor paper = card->look(PushButton::Look::NORMAL).fill;
		card->setFocus(Qt::TabFocusReason);
		EXPECT_EQ(card->look(PushButton::Look::NORMAL).border_color, colors::GOLD);
		EXPECT_EQ(card->look(PushButton::Look::NORMAL).fill.alpha(), 0);
		card->clearFocus();
		EXPECT_EQ(card->look(PushButton::Look::NORMAL).fill, paper);
	}
	tap("LocalInvite");
	ASSERT_NE(named("TableSetup"), nullptr);
	EXPECT_EQ(named("HomeActions"), nullptr) << "the actions column stays while the sheet is open";
	ASSERT_NE(screen->_table_preview, nullptr);
	EXPECT_EQ(screen->_table_preview->players(), 4);

	tap("Seats2");
	EXPECT_EQ(screen->_table_preview->players(), 2);
	EXPECT_EQ(screen->_knockout_title->text().toStdString(), Strings::text("home.classic"));
	tap("KnockoutToggle");
	EXPECT_EQ(screen->_knockout_title->text().toStdString(), Strings::text("ui.knockout_mode"));
	EXPECT_EQ(screen->_knockout_note->text().toStdString(), Strings::text("ui.knockout_note", {"1"}));
	EXPECT_EQ(screen->_setup_note->text().toStdString(), Strings::text("ui.play_hint_knockout", {"2"}));
	// Nothing is saved until the deal.
	EXPECT_FALSE(std::filesystem::exists(SettingsStore::path()));

	tap("DealButton");
	ASSERT_EQ(router->current_path(), SceneCurtain::TABLE);
	const Json file = saved();
	EXPECT_EQ(json_int(member(file, "players"), -1), 2) << file.dump();
	EXPECT_TRUE(json_bool(member(member(file, "rules"), "knockout"), false)) << file.dump();
	auto* table = qobject_cast<TableScreen*>(router->current());
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->_players.size(), 2u);
	EXPECT_TRUE(table->_rules.knockout);
	EXPECT_EQ(table->_mode, Launch::Mode::LOCAL);
}

TEST_F(HomeScreenTest, CancelKeepsTheChoiceOnScreenUnsavedAndOnlineSavesOnlyTheSeats) {
	SettingsStore::data()["players"] = 4;
	SettingsStore::save();
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	tap("LocalInvite");
	tap("Seats3");
	tap("KnockoutToggle");
	tap("CancelButton");
	EXPECT_EQ(named("TableSetup"), nullptr);
	ASSERT_NE(named("HomeActions"), nullptr);
	EXPECT_EQ(screen->_play_hint->text().toStdString(), Strings::text("ui.play_hint_knockout", {"3"}));
	EXPECT_EQ(json_int(member(saved(), "players"), -1), 4);
	// Opening the sheet again shows the choice.
	tap("LocalInvite");
	EXPECT_EQ(screen->_table_preview->players(), 3);
	EXPECT_EQ(named<PushButton>("Seats3")->text_color(PushButton::Look::NORMAL), colors::INK);
	tap("Seats2");
	tap("CancelButton");

	tap("OnlineInvite");
	EXPECT_EQ(router->current_path(), SceneCurtain::LOBBY);
	const Json file = saved();
	EXPECT_EQ(json_int(member(file, "players"), -1), 2);
	EXPECT_FALSE(json_bool(member(member(file, "rules"), "knockout"), false)) << "knockout saved on the online road";
}

TEST_F(HomeScreenTest, BackClosesTheTopmostLayerFirstAndQuitsOnlyFromABareScreen) {
	// Stand-ins for the settings screen and the leaderboard the program installs.
	int settings_closed = 0;
	HomeSheets stand_ins;
	stand_ins.settings = [&settings_closed](HomeScreen& home, std::function<void(const Json&)>) {
		auto* screen = new Panel(StyleBox{}, &home);
		screen->setObjectName("StandInSettings");
		screen->setVisible(false);
		QPointer<Panel> guard(screen);
		return HomeSheets::Settings{screen, [guard](const HouseRules&, const Json&) { guard->setVisible(true); },
		                            [guard, &settings_closed] {
			                            ++settings_closed;
			                            guard->setVisible(false);
		                            }};
	};
	stand_ins.board = [](HomeScreen& home, const std::string&, std::function<void()>) {
		auto* board = new Panel(StyleBox{}, &home);
		board->setObjectName("StandInBoard");
		return static_cast<QGraphicsObject*>(board);
	};
	HomeScreen::set_sheets(stand_ins);
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	tap("LocalInvite");
	screen->_open_settings();  // closes the set-up sheet first
	EXPECT_EQ(named("TableSetup"), nullptr);
	screen->_open_board();
	step(100);
	ASSERT_NE(named("StandInBoard"), nullptr);
	ASSERT_NE(named("StandInSettings"), nullptr);

	router->back_request();  // the board lies on top
	step(400);
	EXPECT_EQ(named("StandInBoard"), nullptr);
	EXPECT_NE(named("StandInSettings"), nullptr);
	router->back_request();
	step(100);
	EXPECT_EQ(settings_closed, 1);
	EXPECT_EQ(named("StandInSettings"), nullptr);
	tap("LocalInvite");
	router->back_request();
	step(100);
	EXPECT_EQ(named("TableSetup"), nullptr);
	EXPECT_TRUE(end_codes.empty()) << "quit with a layer open";
	router->back_request();
	EXPECT_EQ(end_codes, std::vector<int>{0});
	HomeScreen::set_sheets({});
}

// The settings screen hands its settings over from inside its own Apply handler; the rebuild that
// follows frees every control, that screen and an open leaderboard included, without pulling the
// handler's object out from under it, and shows the new language at once.
TEST_F(HomeScreenTest, ApplyingTheSettingsRebuildsEveryControlInTheNewLanguage) {
	HomeSheets stand_ins;
	stand_ins.settings = [](HomeScreen& home, std::function<void(const Json&)> applied) {
		auto* apply = new PushButton("Apply", &home);
		apply->setObjectName("StandInApply");
		apply->set_pointer_mode(KitItem::PointerMode::STOP);
		apply->set_size(QSizeF(200, 80));
		apply->setPos(260, 500);
		apply->setZValue(5000);
		apply->setVisible(false);
		QObject::connect(apply, &PushButton::clicked, apply, [apply, applied] {
			Json settings = SettingsStore::data();
			settings["locale"] = "sw";
			settings["players"] = 3;
			applied(settings);
			// Still here after handing over: the rebuild waits for the handler to return.
			apply->setOpacity(0.5);
		});
		QPointer<PushButton> guard(apply);
		return HomeSheets::Settings{apply, [guard](const HouseRules&, const Json&) { guard->setVisible(true); }, {}};
	};
	stand_ins.board = [](HomeScreen& home, const std::string&, std::function<void()>) {
		auto* board = new Panel(StyleBox{}, &home);
		board->setObjectName("StandInBoard");
		return static_cast<QGraphicsObject*>(board);
	};
	HomeScreen::set_sheets(stand_ins);
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	screen->_open_board();
	screen->_open_settings();
	step(100);
	tap("StandInApply");
	step(200);
	EXPECT_EQ(named("StandInBoard"), nullptr) << "the leaderboard outlived the rebuild";
	EXPECT_EQ(named("StandInApply"), nullptr);
	EXPECT_EQ(screen->_board, nullptr);
	EXPECT_EQ(screen->_players, 3);
	EXPECT_EQ(json_int(member(saved(), "players"), -1), 3);
	ASSERT_NE(screen->_play_hint, nullptr);
	EXPECT_EQ(screen->_play_hint->text().toStdString(), Strings::text("ui.play_hint", {"3"}));
	EXPECT_EQ(Strings::locale(), "sw");
	EXPECT_NE(screen->_play_hint->text().toStdString(), "ui.play_hint");
	// The rebuilt screen still works: the set-up sheet opens with the new count.
	tap("LocalInvite");
	ASSERT_NE(screen->_table_preview, nullptr);
	EXPECT_EQ(screen->_table_preview->players(), 3);
	HomeScreen::set_sheets({});
	Strings::set_locale("en");
}

TEST(HomePresence, TheOpenTablesAreAskedForAtMostOnceASecond) {
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json(4)), 4.0);
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json(2.5)), 2.5);
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json(0)), 1.0);
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json(-3)), 1.0);
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json("soon")), 4.0);
	EXPECT_DOUBLE_EQ(HomeScreen::announce_period(Json()), 4.0);
}

TEST_F(HomeScreenTest, WithNoServerItSaysSoShowsNobodyAndStillDealsALocalTable) {
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	step(10'000);
	// The local card says the table is against bots, offline; the presence line is empty; the probe
	// was started all the same and no table request went out.
	bool offline_note = false;
	for (QGraphicsItem* item : named("LocalInvite")->childItems()) {
		if (auto* label = dynamic_cast<Label*>(item)) {
			offline_note = offline_note || label->text().toStdString() == Strings::text("home.offline");
		}
	}
	EXPECT_TRUE(offline_note);
	ASSERT_NE(screen->_presence_label, nullptr);
	EXPECT_TRUE(screen->_presence_label->text().isEmpty());
	EXPECT_NE(screen->_probe, nullptr);
	EXPECT_EQ(screen->_open_tables, 0);
	EXPECT_EQ(screen->_since_tables, 0.0) << "the table countdown ran while offline";
	EXPECT_EQ(named<PushButton>("BoardButton")->text().toStdString(), Strings::text("ui.leaderboard"));

	tap("LocalInvite");
	tap("DealButton");
	EXPECT_EQ(router->current_path(), SceneCurtain::TABLE);
}

TEST_F(HomeScreenTest, WithAnimationsOffTheFanRestsAtOnce) {
	set_speed(0.0);
	SettingsStore::data()["anim"] = 0.0;
	SettingsStore::save();
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	ASSERT_EQ(screen->_fan.size(), 3u);
	const std::vector<double> angles = {-0.22, 0.0, 0.22};
	std::vector<QPointF> first;
	for (std::size_t i = 0; i < 3; ++i) {
		EXPECT_DOUBLE_EQ(screen->_fan[i]->angle(), angles[i]);
		EXPECT_DOUBLE_EQ(screen->_fan[i]->opacity(), 1.0);
		first.push_back(screen->_fan[i]->pos());
	}
	step(3000);
	for (std::size_t i = 0; i < 3; ++i) {
		EXPECT_EQ(screen->_fan[i]->pos(), first[i]) << "card " << i << " floats with animations off";
	}
	// The middle card sits highest.
	EXPECT_LT(first[1].y(), first[0].y());
	EXPECT_LT(first[1].y(), first[2].y());
}

TEST_F(HomeScreenTest, ChangingScreensByPathAndAnUnknownPath) {
	open();
	std::string error;
	EXPECT_FALSE(router->change_screen("game/nowhere", error));
	EXPECT_EQ(error, GameRouter::UNKNOWN_SCREEN);
	EXPECT_EQ(router->current_path(), SceneCurtain::HOME);
	EXPECT_TRUE(router->change_screen(SceneCurtain::LOBBY, error)) << error;
	step(100);
	EXPECT_EQ(router->current_path(), SceneCurtain::LOBBY);
	// The old screen has left the scene.
	for (QGraphicsItem* item : scene->items()) {
		EXPECT_EQ(dynamic_cast<HomeScreen*>(item), nullptr);
	}
}

TEST_F(HomeScreenTest, SeededRandomInputNeverCrashesOrStalls) {
	for (const std::int64_t seed : {11, 12, 13}) {
		SCOPED_TRACE("seed " + std::to_string(seed));
		open();
		kadi_test::Monkey monkey(*scene, seed, [this](std::int64_t ms) { step(ms); });
		while (monkey.events_sent() < 1200) {
			monkey.act();
			// A deal or the online card leaves the screen; the monkey is sent home again.
			if (router->current_path() != SceneCurtain::HOME) {
				std::string error;
				ASSERT_TRUE(router->change_screen(SceneCurtain::HOME, error)) << error;
				step(100);
			}
			ASSERT_NE(home(), nullptr) << monkey.trail();
		}
		// Still answering: the sheet opens and closes on request.
		HomeScreen* screen = home();
		screen->_close_sheet();
		step(100);
		tap("LocalInvite");
		EXPECT_NE(named("TableSetup"), nullptr) << monkey.trail();
		router->back_request();
		step(100);
		EXPECT_EQ(named("TableSetup"), nullptr) << monkey.trail();
		router.reset();
		step(500);
	}
}

// Only Android's own display holds the screen upright; desktops and Qt's screenless platforms
// keep the window's shape, as they count as desktops at the table.
TEST(HomePlatform, OnlyAndroidLocksTheScreenUpright) {
	struct Row {
		std::string display;
		bool locks;
	};
	for (const Row& row : {Row{"Android", true}, Row{"offscreen", false}, Row{"minimal", false}, Row{"xcb", false},
	                       Row{"wayland", false}, Row{"headless", false}, Row{"android", false}}) {
		TableLayout::set_display_name(row.display);
		EXPECT_EQ(HomeScreen::locks_portrait(), row.locks) << row.display;
	}
	TableLayout::set_display_name({});
}

// The game's own settings screen and leaderboard over the home screen: the board slides in and the
// back request takes it out first; Apply on the settings screen hands the settings over from inside
// its own handler and then closes itself, while the home screen rebuilds every control around it.
TEST_F(HomeScreenTest, TheGamesOwnLayersCloseOnBackAndApplyRebuildsUnderTheSettingsScreen) {
	set_speed(1.0);
	install_home_sheets();
	open();
	HomeScreen* screen = home();
	ASSERT_NE(screen, nullptr);
	auto find = [this]<typename T>(T*) -> T* {
		for (QGraphicsItem* item : scene->items()) {
			if (auto* found = dynamic_cast<T*>(item); found != nullptr && found->isVisible()) {
				return found;
			}
		}
		return nullptr;
	};

	click(named("BoardButton")->sceneBoundingRect().center());
	Leaderboard* board = find(static_cast<Leaderboard*>(nullptr));
	ASSERT_NE(board, nullptr) << "the board did not open";
	EXPECT_LT(board->opacity(), 1.0) << "the board appeared without its sheet motion";
	step(600);
	EXPECT_DOUBLE_EQ(board->opacity(), 1.0);
	QPointer<Leaderboard> board_alive(board);
	router->back_request();
	step(1000);
	EXPECT_TRUE(board_alive.isNull()) << "the board outlived its close";
	EXPECT_TRUE(end_codes.empty());

	// The settings button fires on the press.
	KitItem* gear = named("SettingsButton");
	ASSERT_NE(gear, nullptr);
	press(gear->sceneBoundingRect().center());
	step(600);
	release(gear->sceneBoundingRect().center());
	SettingsScreen* settings = find(static_cast<SettingsScreen*>(nullptr));
	ASSERT_NE(settings, nullptr) << "the settings screen did not open";
	ASSERT_TRUE(settings->is_open());
	QPointer<SettingsScreen> settings_alive(settings);
	PushButton* apply = settings->_apply_button();
	ASSERT_NE(apply, nullptr);
	click(apply->sceneBoundingRect().center());
	step(1500);
	EXPECT_TRUE(settings_alive.isNull()) << "the settings screen outlived the rebuild";
	EXPECT_EQ(find(static_cast<SettingsScreen*>(nullptr)), nullptr);
	// The rebuilt screen answers: the settings open afresh and back closes them; the set-up sheet
	// opens and a back closes it, and only then does back quit.
	gear = named("SettingsButton");
	ASSERT_NE(gear, nullptr);
	press(gear->sceneBoundingRect().center());
	step(600);
	release(gear->sceneBoundingRect().center());
	ASSERT_NE(find(static_cast<SettingsScreen*>(nullptr)), nullptr);
	router->back_request();
	step(1000);
	EXPECT_EQ(find(static_cast<SettingsScreen*>(nullptr)), nullptr);
	tap("LocalInvite");
	ASSERT_NE(named("TableSetup"), nullptr);
	router->back_request();
	step(600);
	EXPECT_EQ(named("TableSetup"), nullptr);
	EXPECT_TRUE(end_codes.empty()) << "quit with a layer open";
	router->back_request();
	EXPECT_EQ(end_codes, std::vector<int>{0});
}

// ---- The seat preview -------------------------------------------------------------------------------

class SeatPreviewTest : public kadi_test::UiTest {};

TEST_F(SeatPreviewTest, SeatsAreClampedAndSitRoundTheOvalFromTheBottom) {
	auto* seats = new TableSeats();
	scene->addItem(seats);
	EXPECT_GE(seats->size().width(), 320.0);
	EXPECT_GE(seats->size().height(), 130.0);
	struct Row {
		int asked;
		int drawn;
	};
	for (const Row row : {Row{1, 2}, Row{7, 4}, Row{3, 3}, Row{2, 2}, Row{4, 4}, Row{-5, 2}}) {
		seats->set_players(row.asked);
		EXPECT_EQ(seats->players(), row.drawn) << row.asked;
	}
	const QPointF c = seats->rect().center();
	seats->set_players(3);
	EXPECT_NEAR(seats->seat_point(0).x(), c.x(), 1e-6);
	EXPECT_GT(seats->seat_point(0).y(), c.y());
	EXPECT_LT(seats->seat_point(1).x(), c.x());  // upper left
	EXPECT_LT(seats->seat_point(1).y(), c.y());
	EXPECT_GT(seats->seat_point(2).x(), c.x());  // upper right
	EXPECT_LT(seats->seat_point(2).y(), c.y());
	seats->set_players(4);
	EXPECT_LT(seats->seat_point(1).x(), c.x());  // left, then top, then right
	EXPECT_LT(seats->seat_point(2).y(), c.y());
	EXPECT_GT(seats->seat_point(3).x(), c.x());

	// Resized, the drawing stays the same size about the new middle.
	const QPointF offset = seats->seat_point(0) - seats->rect().center();
	seats->set_size(QSizeF(600, 300));
	EXPECT_EQ(seats->seat_point(0) - seats->rect().center(), offset);
}

TEST_F(SeatPreviewTest, TheOwnSeatIsGoldAndTheOthersPale) {
	auto* seats = new TableSeats();
	scene->addItem(seats);
	seats->set_players(2);
	const QImage image = render();
	const QPoint own = seats->mapToScene(seats->seat_point(0)).toPoint();
	const QPoint other = seats->mapToScene(seats->seat_point(1)).toPoint();
	// The disc's ring lies at radius 11; sample between it and the centre.
	const QColor own_colour = image.pixelColor(own + QPoint(7, 0));
	const QColor other_colour = image.pixelColor(other + QPoint(7, 0));
	EXPECT_EQ(own_colour.name(), QColor(0xf5, 0xc5, 0x18).name());
	EXPECT_EQ(other_colour.name(), QColor(0xd6, 0xcb, 0xb8).name());
	// A third seat is not drawn: the spot where it would sit at three seats shows felt or nothing.
	seats->set_players(3);
	const QPoint third = seats->mapToScene(seats->seat_point(2)).toPoint();
	seats->set_players(2);
	EXPECT_NE(render().pixelColor(third + QPoint(7, 0)).name(), QColor(0xd6, 0xcb, 0xb8).name());
}

}  // namespace
}  // namespace kadi
