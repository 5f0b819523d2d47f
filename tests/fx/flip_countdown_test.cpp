// The flip card turning over in flight and the pickup countdown on the deck.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QPointer>

#include "fx/flip_card.h"
#include "fx/pickup_countdown.h"
#include "game/ui/kit_widgets.h"
#include "game/ui_fixture.h"
#include "game/widgets/card_view.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {
namespace {

class FlipCardTest : public kadi_test::UiTest {};

// Both cards live on the stack and never join a scene, so the starting side must be settled by the
// constructor, without a frame or animation having run.
TEST_F(FlipCardTest, StartsOnTheAskedSideAndIgnoresThePointer) {
	FlipCard down("7H", CardView::SIZE_HAND);
	EXPECT_FALSE(down.face_up());
	EXPECT_TRUE(down.back()->isVisible());
	EXPECT_FALSE(down.face()->isVisible());
	EXPECT_EQ(down.minimum_size(), CardView::SIZE_HAND);
	EXPECT_EQ(down.pointer_mode(), KitItem::PointerMode::IGNORE);
	EXPECT_TRUE(down.back()->caption().isEmpty());
	EXPECT_TRUE(down.face()->is_disabled());

	FlipCard up("7H", CardView::SIZE_PILE, true);
	EXPECT_TRUE(up.face_up());
	EXPECT_FALSE(up.back()->isVisible());
	EXPECT_TRUE(up.face()->isVisible());
}

TEST_F(FlipCardTest, TurnsOverAtItsMidpointAndSettlesFlat) {
	auto* card = new FlipCard("QS", CardView::SIZE_HAND);
	scene->addItem(card);
	// Held in a QPointer because the turn deletes itself on finishing; a raw pointer would dangle
	// by the last check. A 0.2 s turn has its midpoint at 100 ms, so the steps below look at 48
	// ms, 128 ms and 288 ms.
	QPointer<QAbstractAnimation> turn = card->flip(0.2);
	ASSERT_TRUE(turn);
	step(48);  // first half: edge-on approaching, lifted, still the back
	EXPECT_FALSE(card->face_up());
	EXPECT_LT(card->turning_layer()->scale_xy().x(), 1.0);
	EXPECT_LT(card->turning_layer()->y(), 0.0);
	step(80);  // past the midpoint: the face shows
	EXPECT_TRUE(card->face_up());
	EXPECT_TRUE(card->face()->isVisible());
	EXPECT_FALSE(card->back()->isVisible());
	step(160);
	EXPECT_FALSE(turn);
	EXPECT_DOUBLE_EQ(card->turning_layer()->scale_xy().x(), 1.0);
	EXPECT_DOUBLE_EQ(card->turning_layer()->y(), 0.0);
	EXPECT_TRUE(card->face_up());
	delete card;
}

TEST_F(FlipCardTest, ACardWithoutAFaceNeverTurns) {
	// Face up is requested, but an empty code leaves no face to show: the request is overridden
	// and flip() returns null, which callers must allow for.
	FlipCard blank(QString(), CardView::SIZE_OPPONENT, true);
	EXPECT_FALSE(blank.has_face());
	EXPECT_FALSE(blank.face_up());
	EXPECT_EQ(blank.flip(0.3), nullptr);
	EXPECT_TRUE(blank.back()->isVisible());
}

TEST_F(FlipCardTest, AFlipOfNoTimeStillTakesItsTwoShortHalves) {
	auto* card = new FlipCard("2C", CardView::SIZE_HAND);
	scene->addItem(card);
	QAbstractAnimation* turn = card->flip(0.0);
	ASSERT_NE(turn, nullptr);
	// Zero seconds is raised to a 20 ms minimum, so the caller still gets a real animation to wait
	// on.
	EXPECT_EQ(turn->totalDuration(), 20);
	delete card;
}

TEST_F(FlipCardTest, ACardFreedMidTurnEndsItsTurn) {
	auto* card = new FlipCard("KD", CardView::SIZE_HAND);
	scene->addItem(card);
	QPointer<QAbstractAnimation> turn = card->flip(0.3);
	step(32);
	delete card;
	// Deleting the card must take its running animation along. The 400 ms step then goes past the
	// 300 ms turn, so a leftover callback touching the freed card would show up here.
	EXPECT_FALSE(turn);
	step(400);
}

class DrawCounterTest : public kadi_test::UiTest {};

// Expected captions come from the same string table as the widget's, so rewording a text does not
// break these tests.
QString text_of(std::string_view key, int n) { return QString::fromStdString(Strings::text(key, {n})); }

TEST_F(DrawCounterTest, IsLaidOutFromItsWidth) {
	DrawCounter counter(5, 120);
	EXPECT_EQ(counter.size(), QSizeF(120, 120));
	EXPECT_EQ(counter.minimum_size(), QSizeF(120, 120));
	EXPECT_EQ(counter.pivot(), QPointF(60, 60));
	EXPECT_EQ(counter.number()->font_size(), 51);
	EXPECT_EQ(counter.caption()->font_size(), 10);
	EXPECT_EQ(counter.number()->text(), "5");
	EXPECT_EQ(counter.caption()->text(), text_of(string_keys::FX_CARDS_LEFT, 5));
	EXPECT_EQ(counter.tint(), DrawCounter::DEFAULT_TINT);
	// Narrow dials keep a readable caption.
	EXPECT_EQ(DrawCounter(1, 88).caption()->font_size(), 9);
}

TEST_F(DrawCounterTest, CountsDownToATick) {
	DrawCounter counter(3);
	counter.take(2);
	EXPECT_EQ(counter.remaining(), 1);
	EXPECT_EQ(counter.number()->text(), "1");
	// The arc is what remains over the total: 3 - 2 = 1 card, hence 1/3.
	EXPECT_DOUBLE_EQ(counter.arc_share(), 1.0 / 3.0);
	counter.take(-4);  // a negative take changes nothing
	EXPECT_EQ(counter.remaining(), 1);
	counter.take(9);  // more than remain stops at 0
	EXPECT_EQ(counter.remaining(), 0);
	EXPECT_EQ(counter.number()->text(), DrawCounter::DONE_MARK);
	// The finished caption counts the original total of 3, not the 11 cards asked for by the takes
	// of 2 and 9.
	EXPECT_EQ(counter.caption()->text(), text_of(string_keys::FX_CARDS_PICKED, 3));
	EXPECT_DOUBLE_EQ(counter.arc_share(), 0.0);
}

TEST_F(DrawCounterTest, ACounterOfNothingShowsZeroAndNoArc) {
	auto* counter = new DrawCounter(0, 110, QColor("#ba9bea"));
	EXPECT_EQ(counter->total(), 0);
	EXPECT_EQ(counter->number()->text(), "0");
	EXPECT_EQ(counter->caption()->text(), text_of(string_keys::FX_CARDS_LEFT, 0));
	// With a total of zero the share would be 0/0, so it needs its own case to give 0 instead of
	// NaN.
	EXPECT_DOUBLE_EQ(counter->arc_share(), 0.0);
	// The dial is drawn, in its disc colour, but no arc runs round it.
	scene->addItem(counter);
	counter->setPos(100, 100);
	const QImage image = render();
	// The 110-wide dial at (100, 100) is centred on (155, 155). This samples 35 left of centre,
	// inside the disc; the next sample is 49 above centre, near the rim. The mask drops alpha,
	// leaving only the colour to compare.
	EXPECT_EQ(QColor(image.pixel(120, 155)).rgb() & 0xffffff, DrawCounter::DISC_COLOR.rgb() & 0xffffff);
	const QColor top(image.pixel(155, 100 + 55 - 52 + 3));
	EXPECT_NE(top.rgb() & 0xffffff, QColor("#ba9bea").rgb() & 0xffffff);
	EXPECT_EQ(DrawCounter(-3).total(), 0);
	delete counter;
}

TEST_F(DrawCounterTest, PulsesOnATakeOnlyOnScreenWithMotionOn) {
	auto* counter = new DrawCounter(4);
	counter->take(1);  // not on screen: no pulse
	EXPECT_EQ(counter->scale_xy(), QPointF(1, 1));
	scene->addItem(counter);
	counter->take(1);
	// The enlarged scale is set within take() itself, before any frame is stepped.
	EXPECT_EQ(counter->scale_xy(), QPointF(DrawCounter::PULSE_SCALE, DrawCounter::PULSE_SCALE));
	// The pulse is real time: the speed setting does not stretch it.
	set_speed(1.4);
	step(112);
	EXPECT_EQ(counter->scale_xy(), QPointF(1, 1));
	set_speed(0.0);
	// Turning motion off suppresses only the pulse; the count still drops, from 4 to 1 over the
	// three takes.
	counter->take(1);
	EXPECT_EQ(counter->scale_xy(), QPointF(1, 1));
	EXPECT_EQ(counter->remaining(), 1);
	delete counter;
}

}  // namespace
}  // namespace kadi
