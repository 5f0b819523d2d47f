// The Kadi shout through scene input: the declare window's shout face, its countdown and pass, the
// press-hold-release gesture and its guard, the bluff and its cadence, the late call, the own mark
// and the aura, and the catch pill for an uncalled finish.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/table/kadi_shout.h"
#include "game/widgets/drain_frame.h"
#include "game/widgets/history_panel.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "toolbar_test_support.h"

namespace kadi {
namespace {

using namespace toolbar_test;
using Hands = std::vector<std::vector<std::string>>;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

// The person in seat 0 plays "5H" on "5D" and is left with "7S": one play from going out, so the
// engine opens the person's declare window. The bot holds nothing that matters.
GameState one_from_out() {
	GameState s = TableFixture::build({{"5H", "7S"}, {"9C", "9D", "KC"}}, "5D");
	TableFixture::with_window(s);
	return s;
}

// Two fives leave three cards that can never go out in one play: a bluff moment.
GameState bluff_moment() {
	GameState s = TableFixture::build({{"5H", "5S", "7H", "9S", "KD"}, {"9C", "9D", "KC"}}, "5D");
	TableFixture::with_window(s);
	return s;
}

QPointF bare_strip_of(const CardView* card) {
	return card->mapToScene(QPointF(card->rect().width() * 0.2, card->rect().height() * 0.5));
}

class ShoutTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		motion::set_haptic_player([this](std::string_view pattern) { haptics.emplace_back(pattern); });
	}
	void TearDown() override {
		motion::set_haptic_player(nullptr);
		rig.reset();
		table_test::flush();
		// The next table reads no setting this one changed.
		SettingsStore::data() = SettingsStore::_defaults();
		SettingsStore::save();
	}
	void make(std::vector<std::string> extra = {}) {
		std::vector<std::string> args = {"--seed", "3", "--players", "2", "--think", "0.5"};
		args.insert(args.end(), extra.begin(), extra.end());
		if (std::find(args.begin(), args.end(), "--anim") == args.end()) {
			args.insert(args.end(), {"--anim", "0"});
		}
		rig = std::make_unique<TableRig>(args);
		pointer = std::make_unique<kadi_test::ScenePointer>(rig->scene);
	}
	// Taps the person's card and waits for its batch.
	void tap_card(const std::string& code) {
		CardView* card = hand_card(*rig, code);
		ASSERT_NE(card, nullptr) << code;
		rig->click(bare_strip_of(card));
		advance(*rig, FRAME);
		ASSERT_TRUE(settle(*rig));
	}
	KadiShout& shout() { return *rig->table->_shout; }
	KitItem* bar() { return find_kit(rig->scene, toolbar_keys::SHOUT_BAR); }
	// One press, hold and release in the middle of the strip.
	void shout_now(std::int64_t hold_ms = 120) {
		// Past the guard of the last card touch.
		advance(*rig, 600);
		const QRectF strip = strip_rect(rig->scene);
		ASSERT_FALSE(strip.isEmpty());
		press_hold_release(*rig, *pointer, strip.center(), hold_ms);
		advance(*rig, FRAME);
		ASSERT_TRUE(settle(*rig));
	}
	int declare_pending() const { return json_int32(member(rig->table->_view, state_keys::DECLARE_PENDING), -1); }
	int count(std::string_view pattern) const { return static_cast<int>(std::count(haptics.begin(), haptics.end(), pattern)); }

	std::unique_ptr<TableRig> rig;
	std::unique_ptr<kadi_test::ScenePointer> pointer;
	std::vector<std::string> haptics;
};

TEST_F(ShoutTest, AShoutInsideTheWindowCallsKadiAndTheMarkAndAuraFollow) {
	make();
	stage(*rig, one_from_out());
	const QRectF slim = strip_rect(rig->scene);
	const double hand_top = rig->table->_views->hand()->sceneBoundingRect().top();
	tap_card("5H");
	ASSERT_EQ(declare_pending(), 0);

	// The shout face fills the row, shows the word and the full countdown, and the flanks are empty.
	ASSERT_NE(bar(), nullptr) << "no shout face in the window";
	EXPECT_EQ(find_named(rig->scene, toolbar_keys::NAV_TOGGLE), nullptr) << "the normal face is still up";
	auto* word = dynamic_cast<Label*>(shout().shout_word());
	ASSERT_NE(word, nullptr);
	EXPECT_EQ(word->text(), text_of(toolbar_keys::UI_CALL_KADI));
	ASSERT_NE(shout().countdown_label(), nullptr);
	EXPECT_EQ(shout().countdown_label()->text(), QStringLiteral("8"));
	ASSERT_NE(shout().shade(), nullptr);
	EXPECT_TRUE(flank_kinds(rig->scene, toolbar_keys::FLANK_LEFT).empty());
	EXPECT_TRUE(flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT).empty());
	const QRectF wide = strip_rect(rig->scene);
	EXPECT_DOUBLE_EQ(wide.height(), TableToolbar::ACTION_ROW_HEIGHT);
	EXPECT_GT(wide.width(), slim.width());
	EXPECT_LE(wide.width(), KadiShout::SHOUT_MAX_WIDTH + 0.5);
	EXPECT_DOUBLE_EQ(rig->table->_views->hand()->sceneBoundingRect().top(), hand_top) << "the hand moved";
	// The shade stands round the strip.
	EXPECT_TRUE(shout().shade()->sceneBoundingRect().contains(wide));

	shout_now();
	const std::vector<Json> called = events_of(*rig, Events::KADI_CALLED);
	ASSERT_EQ(called.size(), 1u);
	EXPECT_EQ(json_int32(member(called[0], event_keys::PLAYER), -1), 0);
	EXPECT_EQ(json_string(member(called[0], event_keys::REASON)), "");
	EXPECT_EQ(count(toolbar_keys::HAPTIC_ARM), 1);
	EXPECT_EQ(count(toolbar_keys::HAPTIC_SHOUT), 1);
	// The window closed; the face is normal again with the own mark; the aura is up.
	EXPECT_NE(declare_pending(), 0);
	EXPECT_EQ(bar(), nullptr);
	EXPECT_EQ(shout().countdown_label(), nullptr);
	EXPECT_EQ(shout().shade(), nullptr);
	EXPECT_NE(find_named(rig->scene, toolbar_keys::NAV_TOGGLE), nullptr);
	Panel* mark = shout().kadi_mark();
	ASSERT_NE(mark, nullptr);
	EXPECT_TRUE(mark->isVisible());
	auto* mark_label = dynamic_cast<Label*>(mark->childItems().value(0)->toGraphicsObject());
	ASSERT_NE(mark_label, nullptr);
	EXPECT_EQ(mark_label->text(), text_of(toolbar_keys::UI_KADI_CALLED));
	EXPECT_EQ(mark_label->color(), KadiShout::KADI_GOLD);
	EXPECT_TRUE(find_named(rig->scene, toolbar_keys::KADI_AURA) != nullptr);
	EXPECT_LE(strip_rect(rig->scene).height(), TableToolbar::TOOLBAR_HIT + 2 * TableToolbar::TOOLBAR_PAD_Y);
}

// The call stands until the person fails to go out; then the mark and the aura go.
TEST_F(ShoutTest, TheOwnMarkGoesWhenTheCallLapses) {
	make();
	stage(*rig, one_from_out());
	tap_card("5H");
	shout_now();
	ASSERT_TRUE(shout().kadi_mark()->isVisible());
	// The bot draws; "7S" does not fit, so the person's forced draw ends the turn without going out.
	ASSERT_TRUE(rig->run_until([&] { return !events_of(*rig, Events::KADI_LAPSED).empty(); }, 30'000))
		<< compact(rig->all_events());
	advance(*rig, 500);
	EXPECT_FALSE(shout().kadi_mark()->isVisible());
	EXPECT_EQ(find_named(rig->scene, toolbar_keys::KADI_AURA), nullptr);
}

TEST_F(ShoutTest, TheCountdownUrgesItsLastThreeSecondsAndPassesAtZero) {
	make();
	stage(*rig, one_from_out());
	tap_card("5H");
	ASSERT_EQ(declare_pending(), 0);
	ASSERT_NE(shout().countdown_label(), nullptr);
	haptics.clear();
	std::vector<QString> shown;
	for (std::int64_t t = 0; t < 7800; t += FRAME) {
		advance(*rig, FRAME);
		ASSERT_NE(shout().countdown_label(), nullptr) << "at " << t << " ms";
		const QString text = shout().countdown_label()->text();
		if (shown.empty() || shown.back() != text) {
			shown.push_back(text);
		}
	}
	EXPECT_EQ(shown, (std::vector<QString>{"8", "7", "6", "5", "4", "3", "2", "1"}));
	EXPECT_EQ(count(toolbar_keys::HAPTIC_COUNTDOWN), 3);
	EXPECT_EQ(shout().countdown_label()->color(), KadiShout::URGENT_INK);
	EXPECT_EQ(declare_pending(), 0) << "passed before the time was up";
	advance(*rig, 400);
	ASSERT_TRUE(settle(*rig));
	EXPECT_NE(declare_pending(), 0) << "the table did not pass";
	EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty());
	EXPECT_EQ(bar(), nullptr);
	EXPECT_FALSE(shout().kadi_mark()->isVisible());
	// Passing hands the turn on: the bot moves.
	const std::size_t seen = rig->batches.size();
	advance(*rig, 2000);
	EXPECT_GT(rig->batches.size(), seen);
}

TEST_F(ShoutTest, WithoutATimeLimitTheWindowWaitsForTheShout) {
	make();
	rig->table->set_up();
	SettingsStore::apply(Json{{std::string(settings_keys::KADI_CALL_SECONDS), 0.0}});
	rig->table->stage_position(one_from_out(), person_and_bots(2));
	tap_card("5H");
	ASSERT_NE(bar(), nullptr);
	EXPECT_EQ(shout().countdown_label(), nullptr);
	EXPECT_EQ(shout().shade(), nullptr);
	advance(*rig, 30'000);
	EXPECT_EQ(declare_pending(), 0) << "the window closed by itself";
	shout_now();
	EXPECT_EQ(events_of(*rig, Events::KADI_CALLED).size(), 1u);
}

// Without a countdown nothing passes for the person, and a bluff's shout costs a fine: the pass
// pill stands beside the shout face, clear of it, and declines the call.
TEST_F(ShoutTest, AnUntimedWindowOffersThePassPillAndItDeclines) {
	struct Row {
		const char* name;
		GameState position;
		std::vector<std::string> play;
		bool bluff;
	};
	const Row rows[] = {
		{"honest", one_from_out(), {"5H"}, false},
		{"bluff", bluff_moment(), {"5H", "5S"}, true},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		rig.reset();
		table_test::flush();
		make();
		rig->table->set_up();
		SettingsStore::apply(Json{{std::string(settings_keys::KADI_CALL_SECONDS), 0.0}});
		rig->table->stage_position(row.position, person_and_bots(2));
		rig->batches.clear();
		advance(*rig, 400);
		if (row.play.size() == 1) {
			tap_card(row.play.front());
		} else {
			rig->table->_submit(TableFixture::play(row.play));
			ASSERT_TRUE(settle(*rig));
		}
		advance(*rig, 400);
		ASSERT_EQ(declare_pending(), 0);
		ASSERT_NE(bar(), nullptr) << "no shout face";
		EXPECT_EQ(shout().shout_bluff(), row.bluff);
		EXPECT_EQ(shout().countdown_label(), nullptr);
		EXPECT_EQ(flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT), (std::vector<std::string>{"pass"}));
		EXPECT_TRUE(flank_kinds(rig->scene, toolbar_keys::FLANK_LEFT).empty());
		QGraphicsObject* pass = find_named(rig->scene, toolbar_keys::PASS);
		ASSERT_NE(pass, nullptr);
		EXPECT_FALSE(pass->sceneBoundingRect().intersects(strip_rect(rig->scene))) << "the pill lies under the shout face";

		click_named(*rig, toolbar_keys::PASS);
		ASSERT_TRUE(settle(*rig));
		EXPECT_NE(declare_pending(), 0) << "the pass pill did not decline";
		EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty());
		EXPECT_TRUE(events_of(*rig, Events::KADI_FINED).empty());
		EXPECT_EQ(bar(), nullptr);
		EXPECT_TRUE(flank_kinds(rig->scene, toolbar_keys::FLANK_RIGHT).empty());
		// The turn goes on to the bot.
		const std::size_t seen = rig->batches.size();
		advance(*rig, 2000);
		EXPECT_GT(rig->batches.size(), seen) << compact(rig->all_events());
	}
}

// The play log's scrim takes every press: the person's own window closes the log, so the shout
// face can be reached while the time runs.
TEST_F(ShoutTest, TheOwnWindowClosesThePlayLog) {
	make({"--anim", "1"});
	stage(*rig, one_from_out());
	advance(*rig, 1000);
	const auto shown_logs = [&] {
		int n = 0;
		for (QGraphicsItem* item : rig->scene.items()) {
			auto* panel = dynamic_cast<HistoryPanel*>(item->toGraphicsObject());
			n += panel != nullptr && panel->isVisible() ? 1 : 0;
		}
		return n;
	};
	CardView* card = hand_card(*rig, "5H");
	ASSERT_NE(card, nullptr);
	rig->click(bare_strip_of(card));
	advance(*rig, 3 * FRAME);
	ASSERT_TRUE(rig->table->_applying) << "the play's batch is not playing";
	// While the play still moves, the person taps the pile for the log.
	KitItem* discard = find_kit(rig->scene, views_keys::DISCARD_SLOT);
	ASSERT_NE(discard, nullptr);
	rig->click(centre_of(discard));
	advance(*rig, FRAME);
	ASSERT_EQ(shown_logs(), 1) << "the log did not open";
	ASSERT_TRUE(settle(*rig));
	advance(*rig, 400);
	ASSERT_EQ(declare_pending(), 0);
	EXPECT_EQ(shown_logs(), 0) << "the log still covers the table in the person's window";
	ASSERT_NE(bar(), nullptr);
	shout_now();
	EXPECT_EQ(events_of(*rig, Events::KADI_CALLED).size(), 1u);
}

TEST_F(ShoutTest, WhileTheSettingsScreenIsOpenTheCountdownStandsStill) {
	make();
	stage(*rig, one_from_out());
	tap_card("5H");
	ASSERT_NE(shout().countdown_label(), nullptr);
	rig->table->_settings_open = true;
	advance(*rig, 20'000);
	EXPECT_EQ(declare_pending(), 0);
	EXPECT_EQ(shout().countdown_label()->text(), QStringLiteral("8"));
	rig->table->_settings_open = false;
	advance(*rig, 9000);
	ASSERT_TRUE(settle(*rig));
	EXPECT_NE(declare_pending(), 0);
}

// At animation speed 1: the sweep arms the bar, and only a whole press-hold-release on it shouts.
TEST_F(ShoutTest, OnePressHoldReleaseIsOneShoutAndNothingElseIs) {
	make({"--anim", "1"});
	stage(*rig, one_from_out());
	advance(*rig, 1000);
	CardView* card = hand_card(*rig, "5H");
	ASSERT_NE(card, nullptr);
	rig->click(bare_strip_of(card));
	// The face comes after the play's batch; the first frames of its sweep follow.
	bool up = false;
	for (int frame = 0; frame < 600 && !up; ++frame) {
		advance(*rig, FRAME);
		up = bar() != nullptr && rig->table->_shout->shout_mode() && !rig->table->_applying;
	}
	ASSERT_TRUE(up) << "no shout face";
	ASSERT_FALSE(shout().armed()) << "armed before the sweep";
	const QPointF middle = strip_rect(rig->scene).center();

	// Before the sweep has crossed: a quick tap is nothing.
	press_hold_release(*rig, *pointer, middle, 60);
	advance(*rig, 400);
	EXPECT_TRUE(shout().armed());
	EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty()) << "a tap before arming shouted";

	// Pressing alone is nothing; sliding off before the release takes it back.
	pointer->move(middle);
	pointer->press(middle);
	advance(*rig, 500);
	EXPECT_TRUE(shout().held());
	EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty()) << "a press alone shouted";
	const QPointF off(middle.x(), strip_rect(rig->scene).bottom() + 80);
	pointer->move(off);
	pointer->release(off);
	advance(*rig, 300);
	EXPECT_FALSE(shout().held());
	EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty()) << "sliding off shouted";

	// A touch and the mouse press and release the system derives from it shout once.
	KitItem* strip = find_kit(rig->scene, toolbar_keys::STRIP_NAME);
	ASSERT_NE(strip, nullptr);
	QPointingDevice* touchscreen = new QPointingDevice("test touch", 1, QInputDevice::DeviceType::TouchScreen,
	                                                  QPointingDevice::PointerType::Finger,
	                                                  QInputDevice::Capability::Position, 1, 0);
	const auto touch = [&](QEvent::Type type, QEventPoint::State state) {
		QEventPoint point(1, state, middle, middle);
		QTouchEvent event(type, touchscreen, Qt::NoModifier, {point});
		rig->scene.sendEvent(strip, &event);
	};
	touch(QEvent::TouchBegin, QEventPoint::State::Pressed);
	pointer->move(middle);
	pointer->press(middle);
	advance(*rig, 150);
	touch(QEvent::TouchEnd, QEventPoint::State::Released);
	pointer->release(middle);
	advance(*rig, FRAME);
	// The guard rises with the shout and holds at half its time.
	KitItem* guard = find_kit(rig->scene, toolbar_keys::GUARD_NAME);
	ASSERT_NE(guard, nullptr) << "no guard after the shout";
	advance(*rig, 200);
	EXPECT_NE(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr) << "the guard fell before its time";
	// A second tap right after lands on the guard.
	rig->click(middle);
	advance(*rig, 600);
	EXPECT_EQ(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr) << "the guard stayed";
	ASSERT_TRUE(settle(*rig));
	EXPECT_EQ(events_of(*rig, Events::KADI_CALLED).size(), 1u);
	EXPECT_EQ(count(toolbar_keys::HAPTIC_SHOUT), 1);
	delete touchscreen;
}

TEST_F(ShoutTest, TouchingACardGuardsTheToolbarAndOnlyALongerGuardExtendsIt) {
	make();
	stage(*rig, one_from_out());
	CardView* card = hand_card(*rig, "7S");
	ASSERT_NE(card, nullptr);
	// "7S" cannot be played on "5D": the touch is refused, and still guards.
	rig->click(bare_strip_of(card));
	advance(*rig, FRAME);
	ASSERT_NE(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr);
	advance(*rig, 300);
	// A shorter guard changes nothing; a longer one carries it on.
	shout()._guard_toolbar(0.1);
	advance(*rig, 150);
	EXPECT_NE(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr) << "a shorter guard cut the longer one";
	advance(*rig, 100);
	EXPECT_EQ(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr) << "the guard outlived its half second";
	shout()._guard_toolbar(0.5);
	advance(*rig, 300);
	shout()._guard_toolbar(0.5);
	advance(*rig, 300);
	EXPECT_NE(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr) << "a longer guard did not extend it";
	advance(*rig, 300);
	EXPECT_EQ(find_kit(rig->scene, toolbar_keys::GUARD_NAME), nullptr);
}

TEST_F(ShoutTest, ABluffReadsAsOneAndItsCadenceHoldsTheNextBack) {
	make();
	stage(*rig, bluff_moment());
	rig->table->_submit(TableFixture::play({"5H", "5S"}));
	ASSERT_TRUE(settle(*rig));
	ASSERT_EQ(declare_pending(), 0);
	ASSERT_NE(bar(), nullptr) << "no bluff face";
	EXPECT_TRUE(shout().shout_bluff());
	EXPECT_EQ(shout().shout_word()->text(), text_of(toolbar_keys::UI_BLUFF_KADI));
	EXPECT_EQ(shout().shout_word()->color(), KadiShout::BLUFF_LILAC);
	shout_now();
	const std::vector<Json> called = events_of(*rig, Events::KADI_CALLED);
	ASSERT_EQ(called.size(), 1u);
	EXPECT_EQ(json_string(member(called[0], event_keys::REASON)), "false");
	EXPECT_EQ(count(toolbar_keys::HAPTIC_BLUFF), 1);
	// The mark reads as a bluff, not in gold.
	Panel* mark = shout().kadi_mark();
	ASSERT_TRUE(mark->isVisible());
	auto* label = dynamic_cast<Label*>(mark->childItems().value(0)->toGraphicsObject());
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->text(), text_of(toolbar_keys::UI_KADI_BLUFF_CALLED));
	EXPECT_NE(label->color(), KadiShout::KADI_GOLD);

	// One deal later the cadence forbids another bluff: no face, and the table passes at once.
	rig->table->stage_position(bluff_moment(), person_and_bots(2));
	rig->batches.clear();
	rig->table->_submit(TableFixture::play({"5H", "5S"}));
	ASSERT_TRUE(settle(*rig));
	advance(*rig, 200);
	EXPECT_NE(declare_pending(), 0) << "the table did not pass for the person";
	EXPECT_EQ(bar(), nullptr);
	EXPECT_TRUE(events_of(*rig, Events::KADI_CALLED).empty());
}

TEST_F(ShoutTest, AnHonestLateCallIsOfferedAndAHopelessHandIsNot) {
	make();
	// The person's own turn, the window long gone, one play from going out.
	GameState late = TableFixture::build({{"7H", "7S"}, {"9C", "9D", "KC"}}, "5D");
	TableFixture::with_window(late);
	stage(*rig, late);
	ASSERT_NE(bar(), nullptr) << "no late call face";
	EXPECT_FALSE(shout().shout_window());
	EXPECT_EQ(shout().countdown_label(), nullptr) << "a late call has no countdown";
	EXPECT_EQ(shout().shout_word()->text(), text_of(toolbar_keys::UI_CALL_KADI));
	shout_now();
	const std::vector<Json> called = events_of(*rig, Events::KADI_CALLED);
	ASSERT_EQ(called.size(), 1u);
	EXPECT_EQ(json_string(member(called[0], event_keys::REASON)), "late");
	EXPECT_FALSE(events_of(*rig, Events::KADI_FINED).empty()) << "a late call pays its fine";

	// Calling is legal with a hand that cannot go out, but the face is not offered.
	GameState hopeless = TableFixture::build({{"7H", "9S", "KD"}, {"9C", "9D", "KC"}}, "5D");
	TableFixture::with_window(hopeless);
	rig->table->stage_position(hopeless, person_and_bots(2));
	advance(*rig, FRAME);
	EXPECT_EQ(bar(), nullptr);
	EXPECT_NE(find_named(rig->scene, toolbar_keys::NAV_TOGGLE), nullptr);
}

struct CatchRow {
	const char* name;
	const char* kadi_button;
	std::string_view flank;
	std::string_view empty_flank;
};

void PrintTo(const CatchRow& row, std::ostream* out) { *out << row.name; }

class CatchPillTest : public ShoutTest, public testing::WithParamInterface<CatchRow> {};

// The bot in seat 1 goes out without calling: the person may catch it from the flank.
TEST_P(CatchPillTest, TheCatchPillCatchesAnUncalledFinish) {
	const CatchRow& row = GetParam();
	make();
	rig->table->set_up();
	SettingsStore::apply(Json{{std::string(settings_keys::KADI_BUTTON), std::string(row.kadi_button)}});
	GameState before = TableFixture::build({{"4H", "4D", "9S"}, {"7H"}}, "5H");
	before.current = 1;
	KadiEngine::Result out = KadiEngine::apply_action(before, 1, TableFixture::play({"7H"}));
	ASSERT_TRUE(out.ok) << out.error;
	ASSERT_EQ(out.state.phase, Phase::CATCH_WINDOW);
	rig->table->stage_position(out.state, person_and_bots(2));
	rig->batches.clear();
	advance(*rig, 500);
	EXPECT_EQ(flank_kinds(rig->scene, row.flank), (std::vector<std::string>{"catch", "pass"}));
	EXPECT_TRUE(flank_kinds(rig->scene, row.empty_flank).empty());
	click_named(*rig, toolbar_keys::CATCH);
	ASSERT_TRUE(settle(*rig));
	const std::vector<Json> caught = events_of(*rig, Events::KADI_CAUGHT);
	ASSERT_EQ(caught.size(), 1u) << compact(rig->all_events());
}

const CatchRow CATCH_ROWS[] = {
	{"right_by_default", "right", toolbar_keys::FLANK_RIGHT, toolbar_keys::FLANK_LEFT},
	{"left_when_asked", "left", toolbar_keys::FLANK_LEFT, toolbar_keys::FLANK_RIGHT},
};
INSTANTIATE_TEST_SUITE_P(Table, CatchPillTest, testing::ValuesIn(CATCH_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShoutTest, TheDrainFrameAndTheAuraStayRoundWhatTheyFrame) {
	make();
	stage(*rig, one_from_out());
	tap_card("5H");
	ASSERT_NE(shout().shade(), nullptr);
	// The shout bar's beat scales the strip about its centre: the frame still goes round all of it.
	KitItem* strip = find_kit(rig->scene, toolbar_keys::STRIP_NAME);
	ASSERT_NE(strip, nullptr);
	strip->set_scale_xy(QPointF(1.02, 1.02));
	advance(*rig, FRAME);
	ASSERT_NE(shout().shade(), nullptr);
	EXPECT_TRUE(shout().shade()->sceneBoundingRect().contains(strip_rect(rig->scene)));
	// A taller table: the aura rims all of it, not the size it was first built at.
	shout_now();
	const QSizeF tall(TableScreen::DESIGN_WIDTH, 1280);
	rig->table->set_design_size(tall);
	ASSERT_NE(shout().aura(), nullptr);
	EXPECT_EQ(shout().aura()->size(), tall);
}

}  // namespace
}  // namespace kadi
