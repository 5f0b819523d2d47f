/*
 * Drives a card drop target and a hand-paging row inside a test scene, and checks what they report
 * and where they leave the hand. The drop tests run a drag through SceneDrag (start, move_to, then
 * finish or cancel) and compare the highlight calls collected in a vector with the zone's own
 * state and signals. The paging tests pair a scroll area with the row built on it: fill sizes the
 * content and refreshes the row, then steps, clicks, wheel turns or a drag move the area's
 * horizontal offset, which is the value checked.
 */
#include <string>
#include <vector>

#include <QSignalSpy>

#include "game/ui/motion.h"
#include "game/ui/scene_drag.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/drop_zone.h"
#include "game/widgets/hand_browser.h"
#include "locale/strings.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

class DropZoneTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		zone = new DropZone;
		zone->set_size(QSizeF(104, 170));
		zone->setPos(300, 300);
		scene->addItem(zone);
		// Each highlight call is kept in order, so a repeated true or false shows as an extra
		// entry instead of being lost in the final state.
		zone->on_highlight([this](bool lit) { lights.push_back(lit); });
		source = new CardView("9H");
		source->setPos(50, 800);
		scene->addItem(source);
	}
	// A drag of any payload from the source card, as the card itself starts one.
	void begin(const Json& payload, QPointF at) { SceneDrag::start(source, payload, nullptr, at); }

	DropZone* zone = nullptr;
	CardView* source = nullptr;
	std::vector<bool> lights;
};

// Only an object with the key kadi_card will do: an object with another key, an array holding that
// word and the bare string are refused. The drag then runs to its end over the zone, so neither
// the light nor the drop may happen.
TEST_F(DropZoneTest, APayloadWithoutTheCardKeyNeverLightsTheZone) {
	EXPECT_FALSE(zone->can_drop(Json{{"card", "9H"}}));
	EXPECT_FALSE(zone->can_drop(Json::array({"kadi_card"})));
	EXPECT_FALSE(zone->can_drop(Json("kadi_card")));
	QSignalSpy dropped(zone, &DropZone::card_dropped);
	begin(Json{{"other", 1}}, QPointF(10, 10));
	SceneDrag::move_to(zone->scene_centre());
	SceneDrag::finish(zone->scene_centre());
	EXPECT_TRUE(lights.empty());
	EXPECT_EQ(dropped.count(), 0);
	EXPECT_FALSE(zone->hot());
}

TEST_F(DropZoneTest, ACardDraggedAcrossLightsOnceAndGoesDarkOnce) {
	begin(Json{{"kadi_card", "9H"}}, QPointF(10, 10));
	SceneDrag::move_to(zone->scene_centre());
	// The zone spans x 300 to 404 and y 300 to 470, with its centre at (352, 385). These moves
	// land on (362, 390) and (342, 405), still inside, so they must not report again; (600, 100)
	// below is outside.
	SceneDrag::move_to(zone->scene_centre() + QPointF(10, 5));
	SceneDrag::move_to(zone->scene_centre() + QPointF(-10, 20));
	EXPECT_EQ(lights, (std::vector<bool>{true}));
	EXPECT_TRUE(zone->hot());
	SceneDrag::move_to(QPointF(600, 100));
	EXPECT_EQ(lights, (std::vector<bool>{true, false}));
	SceneDrag::finish(QPointF(600, 100));
	EXPECT_EQ(lights, (std::vector<bool>{true, false})) << "the end of the drag finds it dark already";
}

TEST_F(DropZoneTest, ReleasedOnTheZoneItGoesDarkAndHandsOnTheCode) {
	QSignalSpy dropped(zone, &DropZone::card_dropped);
	begin(Json{{"kadi_card", "JOK1"}}, QPointF(10, 10));
	SceneDrag::move_to(zone->scene_centre());
	SceneDrag::finish(zone->scene_centre());
	// No move left the zone before the release, so the false here comes from the drop itself.
	EXPECT_EQ(lights, (std::vector<bool>{true, false}));
	ASSERT_EQ(dropped.count(), 1);
	EXPECT_EQ(dropped[0][0].toString(), "JOK1");
	EXPECT_FALSE(zone->hot());
}

TEST_F(DropZoneTest, ADragEndingElsewhereDarkensTheZone) {
	// The drag begins over the zone and no move follows, so the start alone has to light it.
	begin(Json{{"kadi_card", "9H"}}, zone->scene_centre());
	EXPECT_TRUE(zone->hot());
	SceneDrag::cancel();
	EXPECT_FALSE(zone->hot());
	EXPECT_EQ(lights, (std::vector<bool>{true, false}));
}

TEST_F(DropZoneTest, HeapCardsThatIgnoreInputDoNotHideTheZone) {
	auto* heap = new CardView("8D", CardView::SIZE_PILE, true, Qt::transparent, zone);
	// IGNORE lets target_at look past the heap card and find the zone.
	heap->set_pointer_mode(KitItem::PointerMode::IGNORE);
	EXPECT_EQ(SceneDrag::target_at(scene.get(), zone->scene_centre()), zone);
}

TEST_F(DropZoneTest, ALeftPressTapsAtOnceAndOtherButtonsDoNothing) {
	QSignalSpy tapped(zone, &DropZone::tapped);
	press(zone->scene_centre(), Qt::RightButton);
	release(zone->scene_centre(), Qt::RightButton);
	EXPECT_EQ(tapped.count(), 0);
	press(zone->scene_centre());
	EXPECT_EQ(tapped.count(), 1) << "on the press, before the release";
	release(zone->scene_centre());
	EXPECT_EQ(tapped.count(), 1);
}

class HandBrowserTest : public UiTest {
protected:
	void SetUp() override {
		UiTest::SetUp();
		area = new ScrollArea;
		area->set_size(QSizeF(500, 160));
		area->setPos(110, 900);
		scene->addItem(area);
		browser = new HandBrowser(area);
		browser->set_size(QSizeF(500, 40));
		browser->setPos(110, 850);
		scene->addItem(browser);
	}
	// The refresh comes last, so the row is worked out from the new width and the new count
	// together. The content is as high as the area, 160, which leaves only sideways scrolling.
	void fill(qreal content_width, int cards) {
		area->set_content_size(QSizeF(content_width, 160));
		browser->count = cards;
		browser->refresh();
	}

	ScrollArea* area = nullptr;
	HandBrowser* browser = nullptr;
};

TEST_F(HandBrowserTest, TheRowHoldsTwoArrowsAndTheCount) {
	EXPECT_EQ(browser->objectName(), ui_keys::HAND_BROWSER.data());
	EXPECT_EQ(browser->pointer_mode(), KitItem::PointerMode::IGNORE);
	EXPECT_EQ(browser->left_arrow()->text(), QStringLiteral("\u2039"));
	EXPECT_EQ(browser->right_arrow()->text(), QStringLiteral("\u203a"));
	EXPECT_EQ(browser->left_arrow()->size(), QSizeF(44, 40));
	EXPECT_EQ(browser->left_arrow()->font_size(), 29);
	EXPECT_EQ(browser->left_arrow()->toolTip(), QString::fromStdString(Strings::text(ui_keys::BROWSE_LEFT)));
	EXPECT_EQ(browser->right_arrow()->toolTip(), QString::fromStdString(Strings::text(ui_keys::BROWSE_RIGHT)));
	EXPECT_EQ(browser->left_arrow()->look(PushButton::Look::NORMAL).fill, HandBrowser::ARROW_FILL);
	EXPECT_EQ(browser->count_label()->size(), QSizeF(230, 40));
	EXPECT_EQ(browser->count_label()->font_size(), 15);
	// Centred in the row: 44 + 10 + 230 + 10 + 44 = 338 of 500.
	EXPECT_EQ(browser->left_arrow()->pos().x(), 81);
	EXPECT_EQ(browser->right_arrow()->pos().x(), 81 + 44 + 10 + 230 + 10);
	fill(2000, 14);
	EXPECT_EQ(browser->count_label()->text(), QString::fromStdString(Strings::text(ui_keys::BROWSE_HAND, {14})));
}

TEST_F(HandBrowserTest, VisibleOnlyWhenTheHandIsWiderThanTheView) {
	struct Row {
		qreal content;
		int cards;
		bool visible;
	};
	// The view is 500 wide and the overflow must be more than one pixel: 501 stays hidden, 502
	// shows. Width alone is not enough either, since 2000 with no cards is hidden.
	const Row rows[] = {{2000, 12, true}, {2000, 0, false}, {501, 5, false}, {502, 5, true}, {400, 5, false}};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.content);
		fill(row.content, row.cards);
		EXPECT_EQ(browser->isVisible(), row.visible);
	}
}

TEST_F(HandBrowserTest, StepsPageBySeventyTwoPercentAndStopAtTheEnds) {
	// At speed 0 a step lands at once, so the offset can be read without advancing the clock.
	set_speed(0);
	fill(2000, 20);
	EXPECT_TRUE(browser->left_arrow()->is_disabled());
	EXPECT_FALSE(browser->right_arrow()->is_disabled());
	// A page is 0.72 times 500, or 360, and the furthest offset is 2000 - 500 = 1500. The fifth
	// step would reach 1800 from 1440 and is held at 1500.
	for (const qreal expected : {360.0, 720.0, 1080.0, 1440.0, 1500.0}) {
		browser->step(1);
		EXPECT_DOUBLE_EQ(area->h_value(), expected);
	}
	EXPECT_TRUE(browser->right_arrow()->is_disabled());
	EXPECT_FALSE(browser->left_arrow()->is_disabled());
	browser->step(1);
	EXPECT_DOUBLE_EQ(area->h_value(), 1500);
	// Paging back counts from where the hand stopped: 1500 - 360 = 1140, not the 1080 passed on
	// the way out.
	browser->step(-1);
	EXPECT_DOUBLE_EQ(area->h_value(), 1140);
	EXPECT_FALSE(browser->right_arrow()->is_disabled());
}

TEST_F(HandBrowserTest, AStepGlidesInAFixedTimeWhateverTheSpeed) {
	set_speed(3.0);
	fill(2000, 20);
	browser->step(1);
	EXPECT_EQ(area->h_value(), 0);
	// The fixture's step advances the clock, while browser->step pages. The glide is under way
	// after 96 and has arrived by 96 + 130 = 226.
	step(96);
	EXPECT_GT(area->h_value(), 0);
	EXPECT_LT(area->h_value(), 360);
	step(130);
	EXPECT_DOUBLE_EQ(area->h_value(), 360);
}

TEST_F(HandBrowserTest, AnArrowTapsAndPages) {
	set_speed(0);
	fill(2000, 20);
	std::vector<std::string> patterns;
	motion::set_haptic_player([&](std::string_view p) { patterns.emplace_back(p); });
	click(browser->right_arrow()->scene_centre());
	EXPECT_DOUBLE_EQ(area->h_value(), 360);
	click(browser->left_arrow()->scene_centre());
	EXPECT_DOUBLE_EQ(area->h_value(), 0);
	click(browser->left_arrow()->scene_centre());  // disabled at the start: nothing
	// The player holds patterns by reference, so it is taken out before that vector goes out of
	// scope.
	motion::set_haptic_player(nullptr);
	EXPECT_EQ(patterns, (std::vector<std::string>{"tap", "tap"}));
}

TEST_F(HandBrowserTest, TheWheelOverTheHandPagesWhileTheBrowserShows) {
	set_speed(0);
	fill(2000, 20);
	const QPointF over_hand = area->scene_centre();
	wheel(over_hand, -120);  // down
	EXPECT_DOUBLE_EQ(area->h_value(), 360);
	wheel(over_hand, -120, Qt::Horizontal);  // right
	EXPECT_DOUBLE_EQ(area->h_value(), 720);
	wheel(over_hand, 120);  // up
	EXPECT_DOUBLE_EQ(area->h_value(), 360);
	// Hidden (no cards), the wheel is the scroll area's own again.
	browser->count = 0;
	// The offset of 360 survives the hiding, and the next wheel turn adds WHEEL_STEP to it instead
	// of a page.
	browser->refresh();
	wheel(over_hand, -120, Qt::Horizontal);
	EXPECT_DOUBLE_EQ(area->h_value(), 360 + ScrollArea::WHEEL_STEP);
}

TEST_F(HandBrowserTest, DraggingTheLabelSlidesTheHandWithTheFinger) {
	set_speed(0);
	fill(2000, 20);
	browser->step(1);
	const QPointF at = browser->count_label()->scene_centre();
	press(at);
	EXPECT_TRUE(browser->is_dragging());
	// Pulling left moves the hand forward and the fraction is dropped, not rounded: 360 + 50.7
	// gives 410. Back at 10.7 from the press it is 370, and the 3 of vertical travel counts for
	// nothing.
	drag_to(at + QPointF(-50.7, 0));
	EXPECT_DOUBLE_EQ(area->h_value(), 410);
	drag_to(at + QPointF(-10.7, 3));
	EXPECT_DOUBLE_EQ(area->h_value(), 370);
	release(at + QPointF(-10.7, 3));
	EXPECT_FALSE(browser->is_dragging());
}

}  // namespace
}  // namespace kadi
