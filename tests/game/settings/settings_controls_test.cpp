// The controls of the settings cards on their own: the stepper's snapping and limits, the
// segments' row choice, the drop-down list's preselection and pick, the switch's stored flips.
#include <gtest/gtest.h>

#include <vector>

#include "game/settings/settings_controls.h"
#include "game/ui_fixture.h"

namespace kadi_test {
namespace {

using kadi::Json;
using kadi::Segments;
using kadi::Stepper;

// These tests run with the animation speed at 0, so their checks right after a click don't have to
// step the clock first.
class SettingsControlsTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		set_speed(0.0);
	}
	// Returns the concrete type, so a test can build, place and keep a control in one expression.
	// The scene owns the item from then on, so tests delete one only to get it out of the way
	// early.
	template <typename T>
	T* add(T* item) {
		scene->addItem(item);
		item->setPos(100, 100);
		return item;
	}
	// Clicks are given in scene coordinates, hence the mapping from the item's own rectangle.
	static QPointF centre(const kadi::KitItem* item) { return item->mapToScene(item->rect().center()); }
};

TEST_F(SettingsControlsTest, AStepperStoresEachStepAndDisablesItsEnds) {
	std::vector<double> stored;
	auto* stepper = add(new Stepper(0.8, 0.0, 1.0, 0.1, [&](double v) { stored.push_back(v); },
	                                [](double v) { return QString::number(v, 'f', 1); }));
	EXPECT_FALSE(stepper->plus_button()->is_disabled());
	// From 0.8 the two clicks give 0.9 and 1.0; the second reaches the maximum and disables the
	// button.
	click(centre(stepper->plus_button()));
	click(centre(stepper->plus_button()));
	EXPECT_EQ(stepper->readout()->text(), "1.0");
	EXPECT_TRUE(stepper->plus_button()->is_disabled());
	// A click on the disabled button must store nothing, so the count stays at two.
	click(centre(stepper->plus_button()));
	ASSERT_EQ(stored.size(), 2u);
	EXPECT_NEAR(stored[0], 0.9, 1e-9);
	EXPECT_NEAR(stored[1], 1.0, 1e-9);
	// Ten nudges bring 1.0 down to 0.0 and the last two find the minimum: 2 + 10 = 12 stored
	// values, not 14.
	for (int i = 0; i < 12; ++i) {
		stepper->nudge(-1);
	}
	EXPECT_NEAR(stepper->value(), 0.0, 1e-9);
	EXPECT_TRUE(stepper->minus_button()->is_disabled());
	EXPECT_EQ(stored.size(), 12u) << "steps at the minimum stored something";
	// The label is the minus sign U+2212, not the ASCII hyphen.
	EXPECT_EQ(stepper->minus_button()->text(), QString(QChar(0x2212)));
}

TEST_F(SettingsControlsTest, SegmentsTakeARowOfTheirOwnWhenManyOrLong) {
	const Json current = 1;
	struct Row {
		std::vector<QString> names;
		bool own_row;
	};
	// Either limit alone forces a row of its own: five names, however short, or names that are too
	// long together.
	const Row rows[] = {
	    {{"1", "2", "3", "4"}, false},
	    {{"0", "1", "2", "3", "4"}, true},
	    {{"Relaxed", "Normal"}, false},        // 13 characters
	    {{"Relaxed", "Normals!"}, true},       // 15 characters
	};
	for (const Row& row : rows) {
		std::vector<Json> values;
		// Each value equals its index, so the current value 1 must press index 1 in each row.
		for (std::size_t i = 0; i < row.names.size(); ++i) {
			values.emplace_back(static_cast<int>(i));
		}
		auto* segments = add(new Segments(values, row.names, current, nullptr));
		EXPECT_EQ(segments->own_row(), row.own_row) << row.names.size();
		// Numbers match across kinds: 1 and 1.0 are the same value.
		EXPECT_EQ(segments->pressed_index(), 1);
		delete segments;
	}
	// A value that matches no segment presses none, unlike the drop-down list, which falls back to
	// its first entry.
	auto* none = add(new Segments({Json("a"), Json("b")}, {"a", "b"}, Json("c"), nullptr));
	EXPECT_EQ(none->pressed_index(), -1);
	EXPECT_TRUE(Segments::same_value(Json(4), Json(4.0)));
	EXPECT_FALSE(Segments::same_value(Json("4"), Json(4)));
}

TEST_F(SettingsControlsTest, ADropDownWithAMissingValueShowsTheFirstAndStoresOnlyOnAPick) {
	std::vector<Json> stored;
	std::vector<Json> values{Json("en"), Json("sw"), Json("fr"), Json("de"), Json("it")};
	auto* list = add(new kadi::DropDown(values, {"English", "Kiswahili", "Français", "Deutsch", "Italiano"}, Json("xx"),
	                                    [&](const Json& v) { stored.push_back(v); }));
	EXPECT_EQ(list->shown_index(), 0);
	EXPECT_TRUE(stored.empty());
	click(centre(list->face()));
	ASSERT_TRUE(list->is_open());
	const std::vector<kadi::PushButton*> entries = list->entries();
	ASSERT_EQ(entries.size(), 5u);
	click(centre(entries[3]));
	// The pick is flushed through before the list is expected to be closed.
	flush();
	EXPECT_FALSE(list->is_open());
	EXPECT_EQ(list->shown_index(), 3);
	ASSERT_EQ(stored.size(), 1u);
	EXPECT_EQ(stored[0], "de");
	auto* known = add(new kadi::DropDown(values, {"a", "b", "c", "d", "e"}, Json("fr"), nullptr));
	EXPECT_EQ(known->shown_index(), 2);
}

TEST_F(SettingsControlsTest, ASwitchTellsEveryFlip) {
	auto* control = add(new kadi::SettingsSwitch(false));
	std::vector<bool> told;
	QObject::connect(control, &kadi::SettingsSwitch::toggled, control, [&](bool on) { told.push_back(on); });
	EXPECT_EQ(control->size(), QSizeF(58, 44));
	click(centre(control));
	click(centre(control));
	EXPECT_EQ(told, (std::vector<bool>{true, false}));
	EXPECT_FALSE(control->is_on());
	// A press that slides off before its release is no flip.
	press(centre(control));
	// The switch is 44 high, so a release 200 below its centre lands well outside it.
	release(centre(control) + QPointF(0, 200));
	EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace kadi_test
