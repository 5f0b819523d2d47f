/*
 * Checks three small table indicators: a dial that shows the direction of play, a frame whose
 * outline drains with a progress value, and a hint drawn round a card. Geometry is read back as
 * positions and path points, while time is moved by hand: step() runs the dial's animations, and
 * advance() moves the clock that the frame and the hint each keep for themselves. The colour
 * checks render the scene and read single pixels. Items added to the scene are made with new
 * because the scene then owns them; those asked only for numbers live on the stack.
 */
#include <cmath>

#include "game/ui/ui_keys.h"
#include "game/widgets/direction_dial.h"
#include "game/widgets/drain_frame.h"
#include "game/widgets/pick_hint.h"
#include "locale/strings.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

QString text(std::string_view key) { return QString::fromStdString(Strings::text(key)); }

class IndicatorsTest : public UiTest {};

TEST_F(IndicatorsTest, TheDialLaysOutByItsHeight) {
	auto* dial = new DirectionDial;
	scene->addItem(dial);
	EXPECT_EQ(dial->size(), QSizeF(78, 36));  // round(2.17 * 36)
	dial->set_height(30);
	// The width follows the height: 2.17 * 30 = 65.1, rounded to 65.
	EXPECT_EQ(dial->size(), QSizeF(65, 30));
	EXPECT_EQ(dial->well()->objectName(), ui_keys::DIRECTION_WELL.data());
	// Nested insets at height 30: the well leaves 1 on each side (30 - 2 = 28), the icon 3 more
	// (28 - 6 = 22), and the caption takes the rest up to the right edge (33 + 32 = 65).
	EXPECT_EQ(dial->well()->pos(), QPointF(1, 1));
	EXPECT_EQ(dial->well()->size(), QSizeF(28, 28));
	EXPECT_EQ(dial->icon()->pos(), QPointF(4, 4));
	EXPECT_EQ(dial->icon()->size(), QSizeF(22, 22));
	EXPECT_EQ(dial->icon()->image().width(), 22);
	EXPECT_EQ(dial->caption()->font_size(), 10);
	EXPECT_EQ(dial->caption()->pos(), QPointF(33, 0));
	EXPECT_EQ(dial->caption()->size(), QSizeF(32, 30));
	EXPECT_EQ(dial->caption()->text(), text(ui_keys::DIRECTION_CLOCKWISE));
	EXPECT_EQ(dial->pointer_mode(), KitItem::PointerMode::IGNORE);
}

TEST_F(IndicatorsTest, AChangeOfDirectionPopsAndSwapsTheIconAtTheBottomOfTheFade) {
	auto* dial = new DirectionDial;
	scene->addItem(dial);
	// A QImage gets another cache key when it is replaced or altered, so an equal key later proves
	// the picture was left alone.
	const qint64 icon = dial->icon()->image().cacheKey();
	dial->set_direction(0);  // counts as clockwise: no change
	dial->set_direction(5);
	EXPECT_EQ(dial->scale_xy(), QPointF(1, 1));
	EXPECT_EQ(dial->icon()->image().cacheKey(), icon);

	// Only the sign of the direction is kept, so -3 is stored as -1.
	dial->set_direction(-3);
	EXPECT_EQ(dial->direction(), -1);
	EXPECT_EQ(dial->caption()->text(), text(ui_keys::DIRECTION_ANTICLOCKWISE)) << "the caption changes at once";
	EXPECT_NEAR(dial->scale_xy().x(), 0.84, 1e-9);
	EXPECT_EQ(dial->shown_icon_direction(), 1);
	// The icon lags behind the caption: after 112 the old picture is nearly faded out, and by 144
	// the new one has taken its place.
	step(112);
	EXPECT_EQ(dial->shown_icon_direction(), 1) << "still fading out";
	EXPECT_LT(dial->icon()->opacity(), 0.3);
	step(32);
	EXPECT_EQ(dial->shown_icon_direction(), -1);
	step(400);
	EXPECT_NEAR(dial->icon()->opacity(), 1.0, 1e-9);
	EXPECT_NEAR(dial->scale_xy().x(), 1.0, 1e-9);
}

TEST_F(IndicatorsTest, WithMotionOffTheDialChangesAtOnce) {
	set_speed(0);
	auto* dial = new DirectionDial;
	scene->addItem(dial);
	dial->set_direction(-1);
	EXPECT_EQ(dial->shown_icon_direction(), -1);
	EXPECT_EQ(dial->scale_xy(), QPointF(1, 1));
}

TEST_F(IndicatorsTest, TheDialBackgroundDrawsUnlessFlat) {
	auto* dial = new DirectionDial;
	dial->set_height(30);
	scene->addItem(dial);
	// Between the well and the caption: the background, and its top border above.
	EXPECT_EQ(render(QSize(70, 32)).pixelColor(31, 15), DirectionDial::BACK);
	EXPECT_EQ(render(QSize(70, 32)).pixelColor(31, 0), DirectionDial::BORDER);
	dial->set_flat(true);
	// Zero alpha also relies on render() starting from a transparent image.
	EXPECT_EQ(qAlpha(render(QSize(70, 32)).pixel(31, 15)), 0);
}

TEST_F(IndicatorsTest, TheDrainPathBendsWithinTheFrame) {
	DrainFrame frame;
	frame.set_size(QSizeF(206, 46));  // frame 200 x 40
	frame.set_corner_radius(28);
	EXPECT_EQ(frame.frame_rect(), QRectF(3, 3, 200, 40));
	// The radius is capped at half the shorter side: 28 asked for, 40 / 2 = 20 used.
	EXPECT_DOUBLE_EQ(frame.path_radius(), 20);
	const QVector<QPointF> path = frame.path_points();
	// Points on an arc are 11.25 degrees apart, nine to a quarter turn: the start, the end of the
	// top edge and 4 * 9 arc points make 38.
	ASSERT_EQ(path.size(), 38);
	EXPECT_EQ(path.front(), QPointF(23, 3));
	EXPECT_EQ(path[1], QPointF(183, 3));
	EXPECT_EQ(path.back(), path.front());
	// The top-right arc starts at -90 degrees about (183, 23).
	EXPECT_NEAR(path[2].x(), 183, 1e-9);
	EXPECT_NEAR(path[2].y(), 3, 1e-9);
	EXPECT_NEAR(path[3].x(), 183 + 20 * std::cos(-78.75 * M_PI / 180), 1e-9);
	frame.set_corner_radius(8);
	EXPECT_DOUBLE_EQ(frame.path_radius(), 8);
}

TEST_F(IndicatorsTest, ProgressIsClampedAndDrainsFromTheFarEnd) {
	DrainFrame frame;
	frame.set_size(QSizeF(206, 46));
	frame.set_corner_radius(0);  // a plain rectangle: length 2 * (200 + 40) = 480
	frame.set_progress(-0.5);
	EXPECT_EQ(frame.progress(), 0.0);
	EXPECT_TRUE(frame.stroke_points().isEmpty());
	frame.set_progress(1.7);
	EXPECT_EQ(frame.progress(), 1.0);
	EXPECT_NEAR(polyline_length(frame.stroke_points()), 480, 1e-6);
	frame.set_progress(0.25);  // 120: the top edge less 80
	// The stroke stays fixed at the start of the path and shortens at its other end: 120 along
	// from x = 3 is x = 123.
	const QVector<QPointF> head = frame.stroke_points();
	EXPECT_NEAR(polyline_length(head), 120, 1e-6);
	EXPECT_EQ(head.front(), QPointF(3, 3));
	EXPECT_NEAR(head.back().x(), 123, 1e-9);
	EXPECT_NEAR(head.back().y(), 3, 1e-9);
	frame.set_progress(0.5);  // 240: the top edge, the right edge
	EXPECT_NEAR(frame.stroke_points().back().x(), 203, 1e-9);
	EXPECT_NEAR(frame.stroke_points().back().y(), 43, 1e-9);
}

TEST_F(IndicatorsTest, TheStrokeBreathesOverItsPeriod) {
	DrainFrame frame;
	// The breath swings 0.28 either side of 0.72, from the middle at phase 0 to the peak at 0.4
	// and the trough at 1.2.
	EXPECT_NEAR(frame.breath(), 0.72, 1e-12);
	frame.advance(0.4);
	EXPECT_NEAR(frame.breath(), 1.0, 1e-12);
	frame.advance(0.8);
	EXPECT_NEAR(frame.breath(), 0.44, 1e-12);
	EXPECT_NEAR(frame.phase(), 1.2, 1e-12);
}

TEST_F(IndicatorsTest, TheFrameDrawsGoldWhereTheStrokeIsLeftAndOnlyTrackElsewhere) {
	auto* frame = new DrainFrame;
	frame->set_size(QSizeF(206, 46));
	frame->set_corner_radius(10);
	frame->advance(0.4);  // full breath
	frame->set_progress(0.25);
	scene->addItem(frame);
	const QImage image = render(QSize(210, 50));
	// Rounded corners shorten the outline to about 463, so the quarter left runs from x = 13 to
	// about 129 and covers x = 40.
	const QColor start = image.pixelColor(40, 3);  // on the top edge, near the start
	EXPECT_GT(start.alpha(), 200);
	EXPECT_GT(start.red(), 200);
	const QColor drained = image.pixelColor(3, 30);  // the left edge: only the faint track
	EXPECT_LT(drained.alpha(), 100);
}

TEST_F(IndicatorsTest, ThePickHintFramesItsCard) {
	PickHint hint(QSizeF(104, 148));
	// The card sits 7 in from the left, right and top, its centre at (7 + 52, 7 + 74); the frame
	// runs halfway through that margin, at 3.5. The extra height below leaves room for the
	// chevron.
	EXPECT_EQ(hint.size(), QSizeF(118, 188));
	EXPECT_EQ(hint.deck_offset(), QPointF(59, 81));
	EXPECT_EQ(hint.frame_rect(), QRectF(QPointF(3.5, 3.5), QPointF(114.5, 158.5)));
	EXPECT_EQ(hint.stroke_lines().size(), 4);
	hint.set_progress(-1);
	EXPECT_TRUE(hint.stroke_lines().isEmpty());
	// Perimeter 2 * (111 + 155) = 532; a quarter is 133: the top edge and 22 down the right.
	hint.set_progress(0.25);
	const QVector<QLineF> lines = hint.stroke_lines();
	ASSERT_EQ(lines.size(), 2);
	EXPECT_NEAR(lines[0].length(), 111, 1e-9);
	EXPECT_NEAR(lines[1].p2().y(), 3.5 + 22, 1e-9);
}

TEST_F(IndicatorsTest, TheChevronFallsAndFades) {
	PickHint hint(QSizeF(104, 148));
	QVector<QPointF> chevron = hint.chevron();
	EXPECT_EQ(chevron[0], QPointF(48, 158.5));
	EXPECT_EQ(chevron[1], QPointF(70, 158.5));
	EXPECT_EQ(chevron[2], QPointF(59, 169.5));
	EXPECT_NEAR(hint.chevron_alpha(), 0.9, 1e-12);
	// Halfway through a fall of 1.1 the chevron is 7.5 lower and its alpha has halved.
	hint.advance(0.55);
	EXPECT_NEAR(hint.chevron()[0].y(), 166, 1e-9);
	EXPECT_NEAR(hint.chevron_alpha(), 0.45, 1e-9);
	hint.advance(0.55);  // a new fall begins at the top
	EXPECT_NEAR(hint.chevron()[0].y(), 158.5, 1e-6);
}

}  // namespace
}  // namespace kadi
