// The settings screen through scene input: edits stay in its working copies until Apply hands
// them on whole; every road out closes it; steppers repeat while held and stop at their ends;
// segments, switches and the language list; the chips glide the list; and a monkey on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QGraphicsView>

#include "engine/house_rules.h"
#include "game/monkey.h"
#include "game/settings/settings_keys.h"
#include "game/settings/settings_overlay.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "platform/json.h"
#include "online/account.h"
#include "settings_test_support.h"

namespace kadi_test {
namespace {

using kadi::Json;
using kadi::Segments;
using kadi::SettingsStore;
using kadi::Stepper;
namespace sk = kadi::settings_screen_keys;
namespace rk = kadi::rule_keys;
namespace keys = kadi::settings_keys;

// A std::string, so that it can index the Json dictionaries directly.
const std::string RULES(keys::RULES);

// ---- Apply, Cancel, Escape, back ----------------------------------------------------------------

TEST_F(SettingsScreenTest, AStepEditsTheWorkingCopyOnlyAndApplyHandsOnEverything) {
	SettingsStore::data()["player_name"] = "Wanjiru";
	// This key has no card on the screen; it stands for settings that the screen must carry along
	// without knowing them.
	SettingsStore::data()["some_other_key"] = 17;
	open();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	ASSERT_NE(hand, nullptr);
	EXPECT_EQ(hand->readout()->text(), "7");
	tap(hand->plus_button());
	EXPECT_EQ(hand->readout()->text(), "8");
	EXPECT_EQ(screen->_working_rules().hand_size, 8);
	EXPECT_EQ(SettingsStore::rules().hand_size, 7) << "the stored settings changed before Apply";
	EXPECT_TRUE(applied.empty());

	tap(screen->_apply_button());
	ASSERT_EQ(applied.size(), 1u);
	const Json& out = applied.front();
	EXPECT_EQ(out[RULES]["hand_size"], 8);
	// Apply hands on the complete rules dictionary, not just the edited entry.
	EXPECT_EQ(out[RULES].size(), 27u);
	// Every key it was given comes back, the ones without a card unchanged.
	for (auto it = SettingsStore::data().begin(); it != SettingsStore::data().end(); ++it) {
		// Presence is asserted first, so a dropped key ends the test with its name instead of
		// being read on the next lines.
		ASSERT_TRUE(out.contains(it.key())) << it.key();
		if (it.key() != RULES) {
			EXPECT_EQ(out[it.key()], it.value()) << it.key();
		}
	}
	EXPECT_EQ(SettingsStore::rules().hand_size, 7) << "the screen saved by itself";
	EXPECT_FALSE(screen->isVisible());
	EXPECT_EQ(hidden, 1);
}

TEST_F(SettingsScreenTest, TheRulesWithoutACardTravelThroughApplyUnchanged) {
	// Starting from the full default dictionary keeps the later comparison exact: the rules that
	// came in and those that go out have the same set of keys.
	Json rules = kadi::HouseRules().to_dict();
	rules[std::string(rk::KADI_DECLARE_WINDOW)] = false;
	rules[std::string(rk::KADI_GRACE_TURNS)] = 3;
	rules[std::string(rk::KADI_LATE_FINE)] = 4;
	rules[std::string(rk::KADI_FALSE_FINE)] = 2;
	rules[std::string(rk::BLUFF_WINDOW)] = false;
	rules[std::string(rk::BLUFF_CHAIN_MIN)] = 3;
	rules[std::string(rk::BLUFF_MAX_HAND)] = 6;
	rules[std::string(rk::KADI_BROKEN_FINE)] = 5;
	SettingsStore::data()[RULES] = rules;
	open();
	// One edit on a rule that does have a card makes the screen write its rules, which is when the
	// others could get lost.
	tap(control<kadi::SettingsSwitch>(sk::KNOCKOUT));
	tap(screen->_apply_button());
	ASSERT_EQ(applied.size(), 1u);
	Json expected = rules;
	// Knockout is the single expected difference. Comparing whole dictionaries also catches a rule
	// that was added or reset.
	expected[std::string(rk::KNOCKOUT)] = true;
	EXPECT_EQ(applied.front()[RULES], expected);
}

struct CloseRow {
	const char* name;
	int key;  // 0: the Cancel button
};

// GoogleTest finds PrintTo by the argument's namespace and uses it to show the row's name when a
// case fails.
void PrintTo(const CloseRow& row, std::ostream* out) { *out << row.name; }

class SettingsCloseTest : public SettingsScreenTest, public testing::WithParamInterface<CloseRow> {};

// Cancel, Escape and the back request drop the edits without a word; the next opening shows the
// stored values again.
TEST_P(SettingsCloseTest, ClosingWithoutApplyDropsTheEditsSilently) {
	// With animations on, closing has two stages that the checks below tell apart: is_open() turns
	// false at once, while isVisible() stays true until the slide-out is over.
	set_speed(1.0);
	open();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	tap(hand->plus_button());
	tap(hand->plus_button());
	EXPECT_EQ(hand->readout()->text(), "9");
	if (GetParam().key == 0) {
		tap(screen->_cancel_button());
	} else {
		key(GetParam().key);
	}
	EXPECT_FALSE(screen->is_open());
	step(600);
	EXPECT_FALSE(screen->isVisible()) << "the screen did not hide after its slide-out";
	EXPECT_EQ(hidden, 1);
	EXPECT_TRUE(applied.empty());
	EXPECT_EQ(SettingsStore::rules().hand_size, 7);

	// Keys while hidden do nothing.
	key(Qt::Key_Escape);
	// The count of hidden signals must stay at one: a second closing of a screen that is already
	// hidden would tell the opener twice.
	EXPECT_EQ(hidden, 1);

	open();
	EXPECT_TRUE(screen->isVisible());
	// The stepper is looked up again, because the pointer from before belongs to the earlier
	// opening.
	EXPECT_EQ(control<Stepper>(sk::HAND_SIZE)->readout()->text(), "7");
}

const CloseRow CLOSE_ROWS[] = {{"cancel", 0}, {"escape", Qt::Key_Escape}, {"back", Qt::Key_Back}};
// The names given here become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Roads, SettingsCloseTest, testing::ValuesIn(CLOSE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreenTest, WithAnimationsOffItShowsAndHidesAtOnce) {
	screen->open(SettingsStore::rules(), SettingsStore::data());
	flush();
	EXPECT_TRUE(screen->isVisible());
	EXPECT_DOUBLE_EQ(screen->opacity(), 1.0);
	// The signal is emitted directly, so the closing depends on no pointer events and no clock
	// step.
	emit screen->_cancel_button()->clicked();
	flush();  // no time passes
	EXPECT_FALSE(screen->isVisible());
	EXPECT_EQ(hidden, 1);
}

TEST_F(SettingsScreenTest, ASecondApplyDuringTheSlideOutIsIgnored) {
	set_speed(1.0);
	open();
	tap(screen->_apply_button());
	// The direct emit reaches the handler even though the screen is already sliding out; the
	// screen itself has to ignore it, or the opener would receive the settings twice.
	emit screen->_apply_button()->clicked();
	step(600);
	EXPECT_EQ(applied.size(), 1u);
	EXPECT_EQ(hidden, 1);
}

// ---- Steppers ---------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, AHeldStepButtonRepeatsFasterAndFasterAndStopsOnRelease) {
	open();
	Stepper* line = control<Stepper>(sk::THRESHOLD);
	ASSERT_NE(line, nullptr);
	bring_into_view(line);
	std::vector<std::int64_t> at;
	// Taken before the press, so the recorded times count from the start of the hold.
	const std::int64_t start = clock.now_ms();
	QObject::connect(line, &Stepper::changed, line, [&](double) { at.push_back(clock.now_ms() - start); });
	const QPointF plus = centre(line->plus_button());
	press(plus);
	EXPECT_EQ(line->readout()->text(), "100") << "a press steps only on its release or its first repeat";
	step(2000);
	release(plus);
	// The count is read after the release, so a step added by the release itself would show up in
	// the gap checks below; the next second then proves that the repeats have ended.
	const std::size_t when_released = at.size();
	step(1000);
	EXPECT_EQ(at.size(), when_released) << "repeats went on after the release";

	// Guards the loop below, which would pass without checking anything if there were no repeats.
	// Two seconds hold about seven slow repeats from 400 ms on, followed by the fast ones.
	ASSERT_GE(at.size(), 10u);
	// The first repeat 0.4 s after the press (to the frame); the release adds no step of its own.
	EXPECT_GE(at[0], 400);
	EXPECT_LE(at[0], 400 + 16);
	// Gaps that begin between 1184 and 1350 ms are left unchecked, because the change of pace
	// falls there and such a gap may have either length.
	for (std::size_t i = 1; i < at.size(); ++i) {
		const std::int64_t gap = at[i] - at[i - 1];
		if (at[i - 1] < 1200 - 16) {
			EXPECT_GE(gap, 120 - 16) << "repeat " << i;
			EXPECT_LE(gap, 120 + 16) << "repeat " << i;
		} else if (at[i - 1] > 1200 + 150) {
			EXPECT_GE(gap, 50 - 16) << "repeat " << i;
			EXPECT_LE(gap, 50 + 16) << "repeat " << i;
		}
	}
	// The threshold starts at 100 and moves by 10, so the readout must account for each recorded
	// change. The hold is too short to reach the limit of 500, where changes would stop.
	EXPECT_EQ(line->readout()->text(), QString::number(100 + 10 * static_cast<int>(at.size())));
}

TEST_F(SettingsScreenTest, AHoldEndsWhenThePointerSlidesOffTheButton) {
	open();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	bring_into_view(hand);
	const QPointF plus = centre(hand->plus_button());
	press(plus);
	// 200 ms is less than the 400 ms before the first repeat, so nothing has been stepped when the
	// pointer leaves.
	step(200);
	// The slide is sideways, so it doesn't turn into a scroll of the list. Neither the long wait
	// nor the release outside may step.
	drag_to(plus + QPointF(80, 0));
	step(1500);
	release(plus + QPointF(80, 0));
	EXPECT_EQ(hand->readout()->text(), "7");
	// A tap is one step, on its release.
	press(plus);
	EXPECT_EQ(hand->readout()->text(), "7");
	release(plus);
	EXPECT_EQ(hand->readout()->text(), "8");
	// Waits longer than the repeat delay to show that the release also cancelled the pending
	// repeat.
	step(1000);
	EXPECT_EQ(hand->readout()->text(), "8");
}

TEST_F(SettingsScreenTest, ScrollingTheListFromAStepButtonEditsNothing) {
	open();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	bring_into_view(hand);
	kadi::ScrollArea* scroll = screen->_scroll_area();
	// Read after bring_into_view, which may scroll the list itself.
	const double before = scroll->v_value();
	const QPointF at = centre(hand->plus_button());
	press(at);
	// Five moves of 20 px, one frame each, make a drag of 100 px in 80 ms. That is well under the
	// repeat delay, so only a wrongly handled release could step here.
	for (int i = 1; i <= 5; ++i) {
		drag_to(at - QPointF(0, 20 * i));
		step(16);
	}
	release(at - QPointF(0, 100));
	// Long enough for a repeat that was left running to show itself before the value is read.
	step(600);
	// The bound is looser than the 100 px dragged, as this test is about the untouched value; the
	// dead zone test checks the exact distance.
	EXPECT_GT(scroll->v_value(), before + 60) << "the list did not scroll";
	EXPECT_EQ(hand->readout()->text(), "7");
	EXPECT_EQ(screen->_working_rules().hand_size, 7);
}

// The list takes a drag only once the pointer has moved 12 px: a shaky tap still steps.
TEST_F(SettingsScreenTest, TheListScrollsOnlyPastItsDeadZone) {
	open();
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	bring_into_view(hand);
	kadi::ScrollArea* scroll = screen->_scroll_area();
	const double before = scroll->v_value();
	const QPointF at = centre(hand->plus_button());
	press(at);
	// 11 px stays inside the dead zone, so the list holds still and the release counts as a tap: 7
	// becomes 8.
	drag_to(at - QPointF(0, 11));
	release(at - QPointF(0, 11));
	step(16);
	EXPECT_DOUBLE_EQ(scroll->v_value(), before);
	EXPECT_EQ(hand->readout()->text(), "8");
	// The same point still hits the button, because the list has not moved.
	press(at);
	drag_to(at - QPointF(0, 13));
	release(at - QPointF(0, 13));
	step(16);
	// Once past the dead zone the list follows by the whole 13 px, not just by the part beyond 12.
	// The stepper gives up the press, so the value stays at 8.
	EXPECT_DOUBLE_EQ(scroll->v_value(), before + 13);
	EXPECT_EQ(hand->readout()->text(), "8");
}

// The opener may do anything with the screen when told of Apply: free it, or open it again.
TEST_F(SettingsScreenTest, AnOpenerMayFreeOrReopenTheScreenFromItsAppliedHandler) {
	open();
	// This handler runs inside Apply, next to the one that fills applied. The screen is therefore
	// open again before its own closing code has finished, and that code must not undo the
	// reopening.
	QObject::connect(screen, &kadi::SettingsScreen::applied, screen, [this](const Json&) {
		screen->open(SettingsStore::rules(), SettingsStore::data());
	});
	tap(control<Stepper>(sk::HAND_SIZE)->plus_button());
	tap(screen->_apply_button());
	step(100);
	ASSERT_EQ(applied.size(), 1u);
	EXPECT_TRUE(screen->is_open()) << "the reopening was closed behind the opener's back";
	EXPECT_TRUE(screen->isVisible());
	// The opener did not save what it was handed, so the reopened screen shows the stored 7 and
	// not the edited 8.
	EXPECT_EQ(control<Stepper>(sk::HAND_SIZE)->readout()->text(), "7");

	// With null for receiver and method, this removes all connections of the signal, also the one
	// that had filled applied so far. The handler below therefore records the settings itself.
	QObject::disconnect(screen, &kadi::SettingsScreen::applied, nullptr, nullptr);
	// The context object is the scene, because the handler destroys the screen. The settings are
	// copied before the delete, as the reference may point into the screen being freed.
	QObject::connect(screen, &kadi::SettingsScreen::applied, scene.get(), [this](const Json& settings) {
		applied.push_back(settings);
		delete screen;
		screen = nullptr;
	});
	tap(screen->_apply_button());
	// Lets time pass after the delete, so that an animation or timer still reaching for the freed
	// screen would show itself here.
	step(600);
	EXPECT_EQ(screen, nullptr);
	EXPECT_EQ(applied.size(), 2u);
}

TEST_F(SettingsScreenTest, AStepperPushedPastItsEndsStopsThereAndSaysSo) {
	Json rules = kadi::HouseRules().to_dict();
	// 490 is one step below the maximum of 500, and a two's penalty of 0 is already the minimum,
	// so the two steppers cover reaching an end and starting at one.
	rules["match_score_threshold"] = 490;
	rules["penalty_two"] = 0;
	SettingsStore::data()[RULES] = rules;
	open();
	Stepper* line = control<Stepper>(sk::THRESHOLD);
	int changes = 0;
	QObject::connect(line, &Stepper::changed, line, [&](double) { ++changes; });
	bring_into_view(line);
	const QPointF plus = centre(line->plus_button());
	press(plus);
	// The first repeat, at about 400 ms, reaches 500. The rest of the three seconds is spent at
	// the limit, where no change may be signalled.
	step(3000);
	release(plus);
	EXPECT_EQ(line->readout()->text(), "500");
	EXPECT_EQ(changes, 1) << "held repeats at the limit changed something";
	EXPECT_TRUE(line->plus_button()->is_disabled());
	EXPECT_FALSE(line->minus_button()->is_disabled());
	// A tap on the disabled button must not signal either.
	tap(line->plus_button());
	EXPECT_EQ(changes, 1);

	Stepper* two = control<Stepper>(sk::PENALTY_TWO);
	// The end buttons are set when the screen opens, not just after a step.
	EXPECT_TRUE(two->minus_button()->is_disabled());
	tap(two->minus_button());
	EXPECT_EQ(two->readout()->text(), "0");
	EXPECT_EQ(screen->_working_rules().penalty_two, 0);
	tap(screen->_apply_button());
	EXPECT_EQ(applied.front()[RULES]["match_score_threshold"], 500);
}

struct SnapRow {
	const char* name;
	int stored;
	int direction;
	const char* shown;
};

void PrintTo(const SnapRow& row, std::ostream* out) { *out << row.name; }

// Joins the screen fixture with the rows below, so each row runs on a newly set up screen.
class StepperSnapTest : public SettingsScreenTest, public testing::WithParamInterface<SnapRow> {};

// Values snap to multiples of the step (halves upward); a stored value outside the range shows
// as it is until the first step brings it in.
TEST_P(StepperSnapTest, AStepSnapsAndClamps) {
	const SnapRow& row = GetParam();
	Json rules = kadi::HouseRules().to_dict();
	rules["match_score_threshold"] = row.stored;
	SettingsStore::data()[RULES] = rules;
	open();
	Stepper* line = control<Stepper>(sk::THRESHOLD);
	// Opening the screen must not correct the value: 105, 800 and 3 are shown as stored.
	EXPECT_EQ(line->readout()->text(), QString::number(row.stored));
	tap(row.direction > 0 ? line->plus_button() : line->minus_button());
	EXPECT_EQ(line->readout()->text(), row.shown);
}

// 105 + 10 = 115 rounds up to 120, and 105 - 10 = 95 rounds up to 100, so the same start moves by
// 15 upward but by 5 downward. One step down from 800 lands on 500, not 790, and one step up from
// 3 gives 13, which rounds to 10.
const SnapRow SNAP_ROWS[] = {
    {"up_from_105", 105, 1, "120"},
    {"down_from_105", 105, -1, "100"},
    {"down_from_above_the_range", 800, -1, "500"},
    {"up_from_below_the_range", 3, 1, "10"},
};
INSTANTIATE_TEST_SUITE_P(Steps, StepperSnapTest, testing::ValuesIn(SNAP_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreenTest, SettingsSteppersStoreTheFloatAndSayItTheirWay) {
	open();
	Stepper* sfx = control<Stepper>("ui.settings_volume_music");
	ASSERT_NE(sfx, nullptr);
	// The readout is a percentage while the working copy keeps the fraction, so a step of 0.1
	// reads as ten percent.
	EXPECT_EQ(sfx->readout()->text(), "70%");
	tap(sfx->plus_button());
	EXPECT_EQ(sfx->readout()->text(), "80%");
	// Compared with a tolerance, because 0.7 + 0.1 is not exactly 0.8 in floating point.
	EXPECT_NEAR(screen->_working_prefs()["volume_music"].get<double>(), 0.8, 1e-9);

	Stepper* think = control<Stepper>(sk::THINK);
	EXPECT_EQ(think->readout()->text().toStdString(), kadi::Strings::text(sk::VALUE_SECONDS, {"2"}));
	tap(think->minus_button());
	// The thinking time moves by a quarter of a second, and the readout shows both decimals.
	EXPECT_EQ(think->readout()->text().toStdString(), kadi::Strings::text(sk::VALUE_SECONDS, {"1.75"}));

	Stepper* kadi_time = control<Stepper>(sk::KADI_TIME);
	bring_into_view(kadi_time);
	const QPointF minus = centre(kadi_time->minus_button());
	press(minus);
	// Holding for three seconds runs the value down to its minimum of 0, which has a text of its
	// own instead of a number of seconds.
	step(3000);
	release(minus);
	EXPECT_EQ(kadi_time->readout()->text().toStdString(), kadi::Strings::text(sk::KADI_TIME_NONE));
	tap(screen->_apply_button());
	EXPECT_DOUBLE_EQ(applied.front()["think"].get<double>(), 1.75);
	// What is stored stays a plain number, although the readout shows words.
	EXPECT_DOUBLE_EQ(applied.front()["kadi_call_seconds"].get<double>(), 0.0);
}

TEST_F(SettingsScreenTest, ALiveNoteEchoesItsControl) {
	open();
	kadi::SettingsCard* two = card(sk::PENALTY_TWO);
	auto* stepper = qobject_cast<Stepper*>(two->control());
	kadi::Label* note = nullptr;
	// The examples mix cards and labels; the cast gives null for anything that is not a label, so
	// the loop ends with the last label.
	for (kadi::KitItem* piece : two->examples()) {
		if (auto* label = qobject_cast<kadi::Label*>(piece)) {
			note = label;
		}
	}
	ASSERT_NE(note, nullptr);
	EXPECT_EQ(note->text(), "+2");
	tap(stepper->plus_button());
	// The note changes with the tap itself, without a reopening or an Apply.
	EXPECT_EQ(note->text(), "+3");

	kadi::SettingsCard* fine = card(sk::CATCH_FINE);
	kadi::Label* fine_note = qobject_cast<kadi::Label*>(fine->examples().back());
	ASSERT_NE(fine_note, nullptr);
	EXPECT_EQ(fine_note->text(), "+1");
	// The fourth segment stands for a fine of 4, so the note must follow the value and not the
	// index 3.
	tap(qobject_cast<Segments*>(fine->control())->buttons()[3]);
	EXPECT_EQ(fine_note->text(), "+4");
}

// ---- Segments, switches and choices -------------------------------------------------------------

TEST_F(SettingsScreenTest, SegmentsStoreTheirValueAndTheLongRowsSitUnderTheTitle) {
	open();
	auto* decks = control<Segments>(sk::DECK_COUNT);
	auto* jokers = control<Segments>(sk::JOKERS);
	auto* fine = control<Segments>(sk::CATCH_FINE);
	auto* anim = control<Segments>(sk::ANIM);
	// All four lookups are checked at once, since a card with another kind of control would give
	// null here.
	ASSERT_TRUE(decks && jokers && fine && anim);
	EXPECT_FALSE(decks->own_row());
	EXPECT_TRUE(jokers->own_row());
	EXPECT_TRUE(fine->own_row());
	EXPECT_TRUE(card(sk::JOKERS)->control_on_own_row());
	// Beside the title: level with it; under it: below it.
	EXPECT_LT(decks->pos().y(), card(sk::DECK_COUNT)->title_label()->pos().y() + 30);
	EXPECT_GT(jokers->pos().y(), card(sk::JOKERS)->title_label()->pos().y() + 10);

	// The segments begin at one deck, so the pressed index is one less than the count: index 1 is
	// two decks, and index 2, tapped below, is three.
	EXPECT_EQ(decks->pressed_index(), 1);
	int changes = 0;
	QObject::connect(decks, &Segments::changed, decks, [&](const Json&) { ++changes; });
	tap(decks->buttons()[2]);
	EXPECT_EQ(decks->pressed_index(), 2);
	EXPECT_EQ(screen->_working_rules().deck_count, 3);
	// The segment is already pressed, so this tap must send no signal and the count of changes
	// stays at one.
	tap(decks->buttons()[2]);
	EXPECT_EQ(changes, 1) << "pressing the pressed segment changed something";

	auto* players = control<Segments>(sk::PLAYERS);
	// The players' segments begin at 2, so the first one stores 2.
	tap(players->buttons()[0]);
	tap(screen->_apply_button());
	EXPECT_EQ(applied.front()[RULES]["deck_count"], 3);
	EXPECT_EQ(applied.front()["players"], 2);
}

TEST_F(SettingsScreenTest, TheAnimationCardShowsTheNearestPresetAndKeepsTheStoredSpeed) {
	// 0.9 is not one of the presets. The card may press the nearest one for show, but only a tap
	// may overwrite the stored number.
	SettingsStore::data()["anim"] = 0.9;
	open();
	auto* anim = control<Segments>(sk::ANIM);
	ASSERT_NE(anim, nullptr);
	ASSERT_EQ(anim->buttons().size(), 4u);
	EXPECT_EQ(anim->buttons()[static_cast<std::size_t>(anim->pressed_index())]->text().toStdString(),
	          kadi::Strings::text("ui.anim_normal"));
	tap(screen->_apply_button());
	// No segment was tapped, so Apply returns 0.9 and not the speed of the preset shown.
	EXPECT_DOUBLE_EQ(applied.front()["anim"].get<double>(), 0.9);

	SettingsStore::data()["anim"] = 0.3;  // halfway between off and fast: the earlier wins
	open();
	anim = control<Segments>(sk::ANIM);
	EXPECT_EQ(anim->pressed_index(), 0);
	// A tap does store the preset's own speed, here 1.4 for the last segment.
	tap(anim->buttons()[3]);
	tap(screen->_apply_button());
	EXPECT_DOUBLE_EQ(applied.back()["anim"].get<double>(), 1.4);
}

TEST_F(SettingsScreenTest, ASwitchFlipsItsRuleAndItsKnobGlidesOnlyWhenAnimated) {
	open();
	auto* multi = control<kadi::SettingsSwitch>(sk::MULTI_PLAY);
	ASSERT_NE(multi, nullptr);
	EXPECT_TRUE(multi->is_on());
	tap(multi);
	EXPECT_FALSE(multi->is_on());
	EXPECT_DOUBLE_EQ(multi->knob(), 0.0) << "with animations off the knob moves at once";
	EXPECT_FALSE(screen->_working_rules().allow_multi_play);

	set_speed(1.0);
	// Opening again without Apply starts from the stored settings, so the switch flipped above
	// must not appear in what is applied at the end.
	open();
	auto* haptics = control<kadi::SettingsSwitch>(sk::HAPTICS);
	bring_into_view(haptics);
	click(centre(haptics));
	// Three frames are enough to find the knob on its way from 1 to 0, strictly between the ends;
	// 300 ms more bring it to rest.
	step(48);
	EXPECT_GT(haptics->knob(), 0.0);
	EXPECT_LT(haptics->knob(), 1.0);
	step(300);
	EXPECT_DOUBLE_EQ(haptics->knob(), 0.0);
	tap(screen->_apply_button());
	step(600);
	EXPECT_EQ(applied.back()["haptics"], false);
	EXPECT_EQ(applied.back()[RULES]["allow_multi_play"], true) << "an edit of the earlier opening came back";
}

TEST_F(SettingsScreenTest, ThePairOfKadiButtonSidesAndTheLanguagesAreSegments) {
	open();
	auto* side = control<Segments>(sk::KADI_BUTTON);
	ASSERT_NE(side, nullptr);
	EXPECT_EQ(side->buttons()[static_cast<std::size_t>(side->pressed_index())]->text().toStdString(),
	          kadi::Strings::text(sk::KADI_POS_RIGHT));
	tap(side->buttons()[0]);
	// The shipped languages are fewer than five: segments, named by their tables.
	auto* language = control<Segments>(sk::LANGUAGE);
	ASSERT_NE(language, nullptr);
	// One segment for each shipped table, so adding a table changes this count without a change to
	// the test.
	ASSERT_EQ(language->buttons().size(), kadi::Strings::available().size());
	// The segment is searched by its displayed name, so the test does not depend on the order of
	// the languages.
	int sw = -1;
	for (std::size_t i = 0; i < language->buttons().size(); ++i) {
		if (language->buttons()[i]->text().toStdString() == kadi::Strings::name_of("sw")) {
			sw = static_cast<int>(i);
		}
	}
	ASSERT_GE(sw, 0);
	tap(language->buttons()[static_cast<std::size_t>(sw)]);
	auto* terms = control<Segments>(sk::TERMS);
	ASSERT_NE(terms, nullptr);
	EXPECT_EQ(terms->buttons()[0]->text().toStdString(), kadi::Strings::text(sk::TERMS_DEFAULT));
	EXPECT_EQ(terms->pressed_index(), 0);
	tap(screen->_apply_button());
	EXPECT_EQ(applied.front()["kadi_button"], "left");
	EXPECT_EQ(applied.front()["locale"], "sw");
	EXPECT_EQ(applied.front()["terms"], "");
}

// The language card lists the shipped tables: up to four as segments, more in a drop-down list
// (preselecting the stored one, storing only a pick); with none, an empty row.
class LanguageChoiceTest : public SettingsScreenTest, public testing::WithParamInterface<int> {
protected:
	// Builds a data folder with as many language tables as the parameter says and points the
	// program at it. The base set-up goes first, and the strings are reloaded last, once the files
	// and the variable are in place.
	void SetUp() override {
		SettingsScreenTest::SetUp();
		const char* old = std::getenv("KADI_DATA_DIR");
		// getenv returns null for an unset variable, and a std::string must not be built from
		// null.
		shipped = old != nullptr ? old : "";
		// The terms folder is created but left empty, which is why the terms card has just one
		// entry in these tests.
		std::filesystem::create_directories(data.path() / "locale" / "terms");
		const char* codes[] = {"en", "sw", "fr", "de", "it"};
		// Read from the shipped folder before the variable is pointed elsewhere.
		const Json english = kadi::read_json_file(std::filesystem::path(shipped) / "locale" / "en.json").value;
		for (int i = 0; i < GetParam(); ++i) {
			// The first table is the full English one, so the screen's texts still resolve; the
			// others need no more than a name to be listed. With a parameter of 0 the loop writes
			// nothing and no language exists.
			Json table = i == 0 ? english : Json{{"_meta.name", std::string("Lang ") + codes[i]}};
			kadi::write_json_file(data.path() / "locale" / (std::string(codes[i]) + ".json"), table);
		}
		::setenv("KADI_DATA_DIR", data.path().c_str(), 1);
		kadi::Strings::reload();
	}
	// The variable is shared by the whole process, so the shipped folder is restored and reloaded
	// here for the tests that follow.
	void TearDown() override {
		::setenv("KADI_DATA_DIR", shipped.c_str(), 1);
		kadi::Strings::reload();
		SettingsScreenTest::TearDown();
	}
	kadi::test::ScratchFolder data;
	std::string shipped;
};

TEST_P(LanguageChoiceTest, FewLanguagesAreSegmentsAndManyADropDownList) {
	// German is the fourth table written, so it can be the stored choice only with four or five
	// languages.
	SettingsStore::data()["locale"] = GetParam() >= 4 ? "de" : "en";
	open();
	kadi::KitItem* language = card(sk::LANGUAGE)->control();
	// One control has one of the two kinds, so one of these casts gives null; the branch below
	// checks which.
	auto* segments = qobject_cast<Segments*>(language);
	auto* list = qobject_cast<kadi::DropDown*>(language);
	if (GetParam() > 4) {
		ASSERT_NE(list, nullptr);
		const std::vector<std::string> codes = kadi::Strings::available();
		// Looks the position up in the program's own list, as the order of the codes there need
		// not be the order they were written in.
		auto index_of = [&codes](const char* code) {
			return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
		};
		EXPECT_EQ(list->shown_index(), index_of("de"));
		list->pick(index_of("sw"));
		tap(screen->_apply_button());
		EXPECT_EQ(applied.front()["locale"], "sw");
	} else {
		ASSERT_NE(segments, nullptr);
		EXPECT_EQ(segments->buttons().size(), static_cast<std::size_t>(GetParam()));
		tap(screen->_apply_button());
		// Nothing was picked, so the stored language comes back unchanged, even with no table at
		// all and a row without buttons.
		EXPECT_EQ(applied.front()["locale"], GetParam() >= 4 ? "de" : "en");
	}
	// No terms files: only the default entry.
	auto* terms = qobject_cast<Segments*>(card(sk::TERMS)->control());
	ASSERT_NE(terms, nullptr);
	EXPECT_EQ(terms->buttons().size(), 1u);
}

// 4 and 5 lie on either side of the change from segments to a list, and 0 is the empty case.
INSTANTIATE_TEST_SUITE_P(Tables, LanguageChoiceTest, testing::Values(0, 4, 5),
                         [](const auto& info) { return std::to_string(info.param) + "_languages"; });

// ---- The list ---------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, TheChipsGlideTheListToTheirSections) {
	set_speed(1.0);
	open();
	kadi::ScrollArea* scroll = screen->_scroll_area();
	ASSERT_EQ(screen->_chips().size(), 3u);
	ASSERT_EQ(screen->_section_headings().size(), 3u);
	// The furthest the list can scroll: its full height less one page, and not below 0 when
	// everything fits.
	const double page_end = std::max(0.0, scroll->v_maximum() - scroll->v_page());
	ASSERT_GT(page_end, 0.0) << "the list fits one page";
	click(centre(screen->_chips()[2]));
	step(150);
	// A heading near the end can't be brought to the top, so the glide aims at the smaller of its
	// position and the end of the list.
	const double feel = std::min(screen->_section_headings()[2]->pos().y(), page_end);
	// Halfway through the 300 ms the list must be under way: past the start but not yet at its
	// goal.
	EXPECT_GT(scroll->v_value(), 0.0);
	EXPECT_LT(scroll->v_value(), feel);
	step(150);
	EXPECT_NEAR(scroll->v_value(), feel, 0.5);
	click(centre(screen->_chips()[0]));
	step(300);
	EXPECT_NEAR(scroll->v_value(), 0.0, 0.5);

	set_speed(0.0);
	// With animations off the list jumps, so its position is checked without stepping the clock.
	click(centre(screen->_chips()[1]));
	EXPECT_NEAR(scroll->v_value(), std::min(screen->_section_headings()[1]->pos().y(), page_end), 0.5);
}

TEST_F(SettingsScreenTest, ADragThatStartsOnAControlScrollsTheListAndLeavesTheControl) {
	open();
	auto* knockout = control<kadi::SettingsSwitch>(sk::RESHUFFLE);
	kadi::ScrollArea* scroll = screen->_scroll_area();
	const double before = scroll->v_value();
	const QPointF at = centre(knockout);
	press(at);
	// Six moves of 20 px drag 120 px upward, starting on a switch that must hand the pointer over
	// to the list.
	for (int i = 1; i <= 6; ++i) {
		drag_to(at - QPointF(0, 20 * i));
		step(16);
	}
	release(at - QPointF(0, 120));
	step(16);
	EXPECT_GT(scroll->v_value(), before + 60);
	EXPECT_TRUE(knockout->is_on()) << "the drag flipped the switch";
	// A description passes a drag on too.
	kadi::Label* desc = card(sk::HAND_SIZE)->description_label();
	bring_into_view(desc);
	// Read again after bring_into_view, which may have scrolled, so that only the drag is
	// measured.
	const double again = scroll->v_value();
	const QPointF d = centre(desc);
	press(d);
	drag_to(d - QPointF(0, 30));
	drag_to(d - QPointF(0, 60));
	release(d - QPointF(0, 60));
	EXPECT_GT(scroll->v_value(), again + 30);
}

struct WidthRow {
	int pixels;
	bool narrow;
};

class SettingsWidthTest : public SettingsScreenTest, public testing::WithParamInterface<WidthRow> {};

TEST_P(SettingsWidthTest, TheWindowWidthChoosesTheMargins) {
	// The screen takes its width from a real view. As a local it is destroyed when the test body
	// ends, before the fixture's scene.
	QGraphicsView view(scene.get());
	// Without a frame and scroll bars the viewport is exactly as wide as the widget, which the
	// assertion below confirms; a few pixels lost would push 620 over to the narrow side.
	view.setFrameShape(QFrame::NoFrame);
	view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	view.resize(GetParam().pixels, 900);
	view.show();
	flush();
	ASSERT_EQ(view.viewport()->width(), GetParam().pixels);
	open();
	EXPECT_EQ(screen->_narrow(), GetParam().narrow);
	// A narrow window gets half the margins: 12 and 20 instead of 24 and 40.
	EXPECT_DOUBLE_EQ(screen->_panel_item()->pos().x(), GetParam().narrow ? 12.0 : 24.0);
	EXPECT_DOUBLE_EQ(screen->_panel_item()->pos().y(), GetParam().narrow ? 20.0 : 40.0);
}

// 619 is the last narrow width and 620 the first wide one.
INSTANTIATE_TEST_SUITE_P(Windows, SettingsWidthTest, testing::Values(WidthRow{619, true}, WidthRow{620, false}),
                         [](const auto& info) { return std::to_string(info.param.pixels); });

TEST_F(SettingsScreenTest, EveryCardHasItsTextsAndTheNotesAreShownAsWritten) {
	open();
	// A sample from different parts of the list. A description is found under the title's key with
	// _desc appended, so the two keys have to be kept in step.
	for (std::string_view key : {sk::DECK_COUNT, sk::STACKABLE, sk::THRESHOLD, sk::PLAYERS, sk::THINK, sk::HAPTICS}) {
		kadi::SettingsCard* found = card(key);
		ASSERT_NE(found, nullptr) << key;
		EXPECT_TRUE(kadi::Strings::has(key)) << key;
		EXPECT_TRUE(kadi::Strings::has(std::string(key) + "_desc")) << key;
	}
	std::vector<QString> notes;
	for (kadi::KitItem* piece : card(sk::STACKABLE)->examples()) {
		if (auto* label = qobject_cast<kadi::Label*>(piece)) {
			notes.push_back(label->text());
		}
	}
	EXPECT_EQ(notes.back(), "one bill");
	// Example cards ignore the pointer: a tap on one lands on the card frame.
	kadi::KitItem* example = card(sk::MULTI_PLAY)->examples().front();
	// Qt passes a press on to the item below when an item accepts no buttons.
	EXPECT_EQ(example->acceptedMouseButtons(), Qt::NoButton);
}

// ---- Over another opener ---------------------------------------------------------------------

TEST_F(SettingsScreenTest, OverAnotherOpenerItCoversItAndHandsAppliedSettingsBack) {
	// A bare item takes the place of the usual opener, to show that the overlay needs nothing more
	// from it than being an item with a size.
	auto* opener = new kadi::KitItem();
	scene->addItem(opener);
	opener->set_size(QSizeF(720, 1100));
	std::vector<Json> told;
	kadi::SettingsOverlay overlay = kadi::make_settings_overlay(*opener, [&](const Json& settings) { told.push_back(settings); });
	ASSERT_NE(overlay.screen, nullptr);
	EXPECT_EQ(overlay.screen->parentItem(), opener);
	EXPECT_FALSE(overlay.screen->isVisible());
	overlay.open(SettingsStore::rules(), SettingsStore::data());
	step(400);
	EXPECT_TRUE(overlay.screen->isVisible());
	EXPECT_EQ(overlay.screen->size(), opener->size());
	kadi::SettingsScreen* kept = overlay.screen;
	// The fixture's helpers work on its member screen, so the overlay's screen is swapped in for
	// the taps. The second swap puts the fixture's own screen back before the opener is deleted.
	std::swap(screen, kept);
	tap(control<Segments>(sk::PLAYERS)->buttons()[1]);
	tap(screen->_apply_button());
	std::swap(screen, kept);
	// Asserted after the swap back, so that a failure here does not leave the fixture holding the
	// overlay's screen.
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told.front()["players"], 3);
	EXPECT_EQ(SettingsStore::players(), 4) << "the screen saved by itself";
	// Deleting the opener also deletes its child, the overlay's screen.
	delete opener;
}

TEST_F(SettingsScreenTest, TheMoreRowOpensEachOnlineSheetInsideTheScreen) {
	// No server library: every request fails at once, as on a machine with no server.
	kadi::Account::reset();
	kadi::Account::use_nakama({});
	open();
	ASSERT_EQ(screen->_more_buttons().size(), 3u);
	// Counts the sheets among the screen's direct children. Plain graphics items give a null
	// object, which qobject_cast accepts, and each successful cast adds one.
	auto count = [&] {
		int account = 0, clubs = 0, friends = 0;
		for (QGraphicsItem* child : screen->childItems()) {
			QGraphicsObject* object = child->toGraphicsObject();
			account += qobject_cast<kadi::AccountSheet*>(object) != nullptr;
			clubs += qobject_cast<kadi::ClubsSheet*>(object) != nullptr;
			friends += qobject_cast<kadi::FriendsSheet*>(object) != nullptr;
		}
		return std::vector<int>{account, clubs, friends};
	};
	// Each sheet is opened while the earlier ones stay open, so after button i there must be one
	// each of the first i + 1 kinds. A wrong order or a doubled sheet would fail.
	for (std::size_t i = 0; i < 3; ++i) {
		emit screen->_more_buttons()[i]->clicked();
		step(400);
		std::vector<int> expected(3, 0);
		for (std::size_t j = 0; j <= i; ++j) {
			expected[j] = 1;
		}
		EXPECT_EQ(count(), expected) << i;
	}
	// Escape and the back request close the topmost sheet first; the screen and its edits stay.
	Stepper* hand = control<Stepper>(sk::HAND_SIZE);
	// Emitted directly, since the open sheets lie over the stepper. The edit is made so that the
	// check below can tell whether closing a sheet loses it.
	emit hand->plus_button()->clicked();
	key(Qt::Key_Escape);
	step(600);
	EXPECT_EQ(count(), (std::vector<int>{1, 1, 0}));
	EXPECT_EQ(screen->open_sheets().size(), 2u);
	key(Qt::Key_Back);
	step(600);
	EXPECT_EQ(count(), (std::vector<int>{1, 0, 0}));
	EXPECT_TRUE(screen->is_open());
	EXPECT_EQ(screen->_working_rules().hand_size, 8) << "closing a sheet dropped the screen's edits";
	// A sheet left open when the screen closes goes with the next opening.
	screen->_on_cancel();
	// The cancel handler was called directly, because Escape would have closed the account sheet
	// that is still open and not the screen.
	step(600);
	EXPECT_FALSE(screen->isVisible());
	open();
	EXPECT_EQ(count(), (std::vector<int>{0, 0, 0}));
	key(Qt::Key_Escape);
	EXPECT_FALSE(screen->is_open()) << "with no sheet open, Escape closes the screen";
	EXPECT_TRUE(applied.empty());
	// The account state is static and outlives this test, so it is cleared for the next ones.
	kadi::Account::clear_nakama();
	kadi::Account::reset();
}

// ---- Monkey -----------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, AMonkeyNeitherBreaksNorStallsIt) {
	set_speed(1.0);
	open();
	int openings = 1;
	// The fixed seed makes a run repeatable, and the trail printed with a failure shows what led
	// there. The callback lets the monkey move the test's clock.
	Monkey monkey(*scene, 20261231, [this](std::int64_t ms) { step(ms); });
	while (monkey.events_sent() < 2500) {
		monkey.act();
		// Both conditions are needed: during the slide-out the screen is no longer open but still
		// visible, and the monkey should be able to act on it then too.
		if (!screen->isVisible() && !screen->is_open()) {
			// Whatever closed it, it reopens as an opener would.
			open();
			++openings;
		}
		// Fetched anew on each pass, since an opening replaces the working copies.
		const Json& prefs = screen->_working_prefs();
		ASSERT_TRUE(prefs.is_object()) << monkey.trail();
		const kadi::HouseRules& rules = screen->_working_rules();
		// The ranges of the two steppers, 3 to 12 and 10 to 500. The stored values start inside
		// them, so no series of taps, holds or drags may lead out.
		ASSERT_GE(rules.hand_size, 3) << monkey.trail();
		ASSERT_LE(rules.hand_size, 12) << monkey.trail();
		ASSERT_GE(rules.match_score_threshold, 10) << monkey.trail();
		ASSERT_LE(rules.match_score_threshold, 500) << monkey.trail();
	}
	// Still answering: a close ends hidden, and every apply handed on a whole settings dictionary.
	// Each Escape closes one layer: the sheets the monkey opened, then the screen.
	for (int i = 0; i < 64 && screen->is_open(); ++i) {
		key(Qt::Key_Escape);
		step(400);
	}
	step(600);
	EXPECT_FALSE(screen->isVisible()) << monkey.trail();
	for (const Json& settings : applied) {
		EXPECT_EQ(settings[RULES].size(), 27u);
	}
	// openings starts at 1, so one reopening or one Apply is enough. Without either, the run would
	// have said nothing about closing.
	EXPECT_GT(openings + static_cast<int>(applied.size()), 1) << "the monkey never closed the screen";
}

}  // namespace
}  // namespace kadi_test
