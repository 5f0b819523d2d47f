/*
 * Checks the game's UI kit from the bottom up: baked icon pictures pixel by pixel, then fonts,
 * scrolling, animations and the confirm sheet as live items. The suites derive from UiTest, whose
 * scene, pointer helpers (hover, press, drag_to, release, click) and step() drive the items. Where
 * something animates, a check made before step() sees the starting state and one made after it
 * sees the resting state, so the order of these calls is part of each test. Items are made with
 * new and handed to the scene or to a parent item, which then owns them.
 */
#include <QFontInfo>
#include <QSignalSpy>

#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/ui_keys.h"
#include "game/ui/confirm_sheet.h"
#include "game/ui/motion.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/scroll_area.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/card_view.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

// A new QImage holds uninitialised pixels, so the fill is what makes the picture transparent.
QImage blank(int w, int h) {
	QImage image(w, h, QImage::Format_ARGB32);
	image.fill(Qt::transparent);
	return image;
}

// QRect's right() and bottom() are the last column and row inside the rectangle, hence <=. A width
// of 20 from x 30 fills columns 30 to 49. The rectangle must lie within the image, as setPixel()
// takes no coordinates outside it.
void fill_rect(QImage& image, QRect r, QRgb colour) {
	for (int y = r.top(); y <= r.bottom(); ++y) {
		for (int x = r.left(); x <= r.right(); ++x) {
			image.setPixel(x, y, colour);
		}
	}
}

// Columns of a row whose pixel is more than half opaque.
int opaque_in_row(const QImage& image, int y) {
	int n = 0;
	for (int x = 0; x < image.width(); ++x) {
		n += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
	}
	return n;
}

class IconsTest : public UiTest {};

TEST_F(IconsTest, EveryShippedIconHasAShape) {
	for (int i = 0; i < UIIcons::ICON_NB; ++i) {
		const QImage baked = UIIcons::button_icon(static_cast<UIIcons::Icon>(i), colors::GOLD, 32);
		SCOPED_TRACE(i);
		EXPECT_EQ(baked.width(), 32);
		int opaque = 0;
		for (int y = 0; y < baked.height(); ++y) {
			opaque += opaque_in_row(baked, y);
		}
		// The count covers the whole picture, so a glyph that failed to load and came out blank is
		// caught here even though its width is right.
		EXPECT_GT(opaque, 50);
	}
}

TEST_F(IconsTest, ABlackIconBakedGoldHasNoBlackLeft) {
	const QImage baked = UIIcons::button_icon(UIIcons::HOME, colors::GOLD, 48);
	bool any_gold = false;
	for (int y = 0; y < baked.height(); ++y) {
		for (int x = 0; x < baked.width(); ++x) {
			const QRgb p = baked.pixel(x, y);
			// A fully transparent pixel shows no colour, so whatever its RGB part holds is left
			// out of the comparison.
			if (qAlpha(p) == 0) {
				continue;
			}
			// Edge pixels are partly transparent, so the alpha byte is masked off and just the RGB
			// part has to match the tint.
			ASSERT_EQ(QColor(p).rgb() & 0xffffff, colors::GOLD.rgb() & 0xffffff) << x << "," << y;
			any_gold = any_gold || qAlpha(p) == 255;
		}
	}
	// Without this, a blank picture would pass, since the loop skips each of its pixels.
	EXPECT_TRUE(any_gold);
}

TEST_F(IconsTest, TransparentMarginsAreTrimmedBeforeResizing) {
	QImage source = blank(100, 100);
	fill_rect(source, QRect(30, 40, 20, 10), qRgba(0, 0, 0, 255));  // a 20 x 10 shape with margins
	// The margins go first, leaving 20 x 10; scaling that to the asked width of 40 doubles it to
	// 40 x 20. Opaque corners at (0, 0) and (39, 19) show that no margin is left.
	const QImage baked = UIIcons::button_icon(source, Qt::white, 40);
	EXPECT_EQ(baked.size(), QSize(40, 20));
	EXPECT_EQ(qAlpha(baked.pixel(0, 0)), 255);
	EXPECT_EQ(qAlpha(baked.pixel(39, 19)), 255);
}

// With no opaque pixel there is no shape to trim to, so the full 64 x 32 is scaled: width 16 is a
// quarter, which gives height 8.
TEST_F(IconsTest, AFullyTransparentPictureStaysWholeAndTransparent) {
	const QImage baked = UIIcons::button_icon(blank(64, 32), colors::GOLD, 16);
	EXPECT_EQ(baked.size(), QSize(16, 8));
	for (int y = 0; y < baked.height(); ++y) {
		EXPECT_EQ(opaque_in_row(baked, y), 0);
	}
}

TEST_F(IconsTest, OneGrowthPassThickensAOnePixelLineToThree) {
	QImage source = blank(9, 9);
	fill_rect(source, QRect(0, 0, 9, 1), qRgba(0, 0, 0, 255));  // keeps the trim 9 wide
	fill_rect(source, QRect(4, 1, 1, 8), qRgba(0, 0, 0, 255));  // the line
	// The last argument is the number of growth passes. Asking for width 9 on a 9 wide shape rules
	// out scaling, so each pass adds one pixel on both sides of the line: 1, 3, then 5. Row 6 is
	// far enough below the bar in row 0 that two passes of the bar cannot reach it.
	EXPECT_EQ(opaque_in_row(UIIcons::button_icon(source, Qt::white, 9, 0), 6), 1);
	EXPECT_EQ(opaque_in_row(UIIcons::button_icon(source, Qt::white, 9, 1), 6), 3);
	EXPECT_EQ(opaque_in_row(UIIcons::button_icon(source, Qt::white, 9, 2), 6), 5);
}

TEST_F(IconsTest, AHalfOpaqueTintHalvesEveryPixelsOpacity) {
	QImage source = blank(4, 4);
	fill_rect(source, QRect(0, 0, 4, 4), qRgba(0, 0, 0, 200));
	const QImage baked = UIIcons::button_icon(source, QColor(255, 0, 0, 128), 4);
	// The two opacities multiply: 200 * 128 / 255 is about 100.4, with 1 allowed for rounding. The
	// tint's red stays at 255, as its alpha fades the pixel without darkening it.
	EXPECT_NEAR(qAlpha(baked.pixel(1, 1)), 100, 1);
	EXPECT_EQ(qRed(baked.pixel(1, 1)), 255);
}

TEST_F(IconsTest, TheSkipGlyphIsTwoChevronsDrawnOnce) {
	const QImage& glyph = UIIcons::skip_glyph();
	// Equal addresses prove that both calls hand out the same stored image and not a fresh
	// drawing.
	EXPECT_EQ(&glyph, &UIIcons::skip_glyph());
	EXPECT_EQ(glyph.size(), QSize(64, 64));
	EXPECT_EQ(glyph.pixel(30, 32), qRgba(255, 255, 255, 255));  // first tip
	EXPECT_EQ(glyph.pixel(52, 34), qRgba(255, 255, 255, 255));  // second tip, two rows down
	EXPECT_EQ(glyph.pixel(14, 12), qRgba(255, 255, 255, 255));  // upper arm's far end: row 32 - 20
	EXPECT_EQ(glyph.pixel(14, 52), qRgba(255, 255, 255, 255));  // lower arm's far end: row 32 + 20
	// Five rows below the first tip is already clear, so the chevron is open lines and not a
	// filled triangle.
	EXPECT_EQ(qAlpha(glyph.pixel(30, 37)), 0);
	EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);
	EXPECT_EQ(qAlpha(glyph.pixel(13, 12)), 0) << "each arm is 17 columns long";
}

TEST_F(IconsTest, APillActsOnThePress) {
	int presses = 0;
	StyleBox box;
	box.fill = colors::SHEET_PANEL;
	box.content_margin = QMarginsF(10, 4, 10, 4);
	Pill* pill = UIIcons::labeled_pill(UIIcons::texture(UIIcons::PLAYING_CARDS), colors::GOLD, 24, "Kadi", 16, colors::GOLD,
	                                   box, [&] { ++presses; });
	scene->addItem(pill);
	EXPECT_EQ(pill->icon()->size().width(), 24);
	EXPECT_EQ(pill->icon()->pointer_mode(), KitItem::PointerMode::IGNORE);
	// The gap runs from the icon's right edge, its x plus the width of 24, to the label's left
	// edge.
	EXPECT_NEAR(pill->label()->pos().x() - (pill->icon()->pos().x() + 24), UIIcons::PILL_GAP, 1e-9);
	press(pill->scene_centre());
	EXPECT_EQ(presses, 1);
	release(pill->scene_centre());
	// The count stays at 1 through the release, so one tap cannot run the action twice.
	EXPECT_EQ(presses, 1);
}

class KitFontTest : public UiTest {};

// The kit's text is set in the very font files it names, in both weights, not in a substitute.
TEST_F(KitFontTest, TextIsSetInTheKitsOwnFontInBothWeights) {
	for (const bool bold : {false, true}) {
		// QFontInfo reports the font Qt really resolved, whereas QFont would just repeat the
		// family that was asked for and hide a substitution.
		const QFontInfo info(kit_font(20, bold));
		EXPECT_EQ(info.family().toStdString(), std::string(ui_keys::FONT_FAMILY)) << bold;
		EXPECT_EQ(info.bold(), bold);
	}
}

class ScrollListTest : public UiTest {};

TEST_F(ScrollListTest, DragsStartingOnButtonsScrollTheListAndTapsStillPress) {
	auto* list = new ScrollArea;
	list->set_size(QSizeF(300, 200));
	list->set_content_size(QSizeF(300, 1000));
	list->setPos(100, 100);
	scene->addItem(list);
	auto* row = new PushButton("row", list->content());
	row->set_size(QSizeF(300, 60));
	auto* window = new KitItem(list->content());
	// A panel item acts as a window within the scene. let_drags_through() leaves the buttons below
	// it alone, so inner keeps STOP while row, directly in the content, is switched to PASS.
	window->setFlag(QGraphicsItem::ItemIsPanel, true);
	window->setPos(0, 100);
	auto* inner = new PushButton("inner", window);
	UIScroll::let_drags_through(list);
	EXPECT_EQ(list->pointer_mode(), KitItem::PointerMode::STOP) << "the node keeps its own";
	EXPECT_EQ(row->pointer_mode(), KitItem::PointerMode::PASS);
	EXPECT_EQ(inner->pointer_mode(), KitItem::PointerMode::STOP) << "under a window of its own";

	QSignalSpy clicked(row, &PushButton::clicked);
	click(row->scene_centre());
	EXPECT_EQ(clicked.count(), 1);
	press(row->scene_centre());
	drag_to(row->scene_centre() + QPointF(0, -5));
	drag_to(row->scene_centre() + QPointF(0, -45));
	EXPECT_TRUE(list->is_dragging());
	// The list ends at 45, the whole offset of the second move, and not at 40, the distance
	// between the two moves. Content of 1000 in a 200 high view leaves 800 to scroll, so no end
	// stop cuts this short.
	EXPECT_DOUBLE_EQ(list->v_value(), 45);
	// Once the drag belongs to the list, the row lets go of its press, which is why the release
	// below adds no click.
	EXPECT_FALSE(row->is_down());
	release(row->scene_centre() + QPointF(0, -45));
	EXPECT_EQ(clicked.count(), 1) << "a drag is no tap";
	EXPECT_FALSE(list->is_dragging());
}

class MotionTest : public UiTest {
protected:
	PushButton* button(QPointF at = QPointF(300, 300)) {
		auto* b = new PushButton("ok");
		b->set_size(QSizeF(120, 50));
		b->setPos(at);
		scene->addItem(b);
		return b;
	}
	// A sheet: a full-window layer holding a panel.
	KitItem* sheet(bool grounded) {
		auto* root = new KitItem;
		root->set_size(QSizeF(720, 1100));
		root->set_pointer_mode(KitItem::PointerMode::STOP);
		auto* panel = new Panel(StyleBox{}, root);
		panel->set_size(QSizeF(720, 300));
		// The window is 1100 high and the panel 300. At y 800 its bottom edge meets the window's
		// (800 + 300 = 1100); at y 400 it floats with 400 free above and below.
		panel->setPos(0, grounded ? 800 : 400);
		scene->addItem(root);
		return root;
	}
};

// The resting tilt is a look and not a motion, so it is applied even at speed 0; what falls away
// is the reaction to hover and press.
TEST_F(MotionTest, WithMotionOffPressablesStayPut) {
	set_speed(0);
	PushButton* b = button();
	TabletopMotion::pressable(b, 0.045);
	hover(b->scene_centre());
	press(b->scene_centre());
	EXPECT_EQ(b->scale_xy(), QPointF(1, 1));
	EXPECT_DOUBLE_EQ(b->angle(), 0.045);
	release(b->scene_centre());
	hover(nowhere());
	EXPECT_DOUBLE_EQ(b->angle(), 0.045);
}

TEST_F(MotionTest, APressableRestsTiltedAndStraightensUnderThePointer) {
	PushButton* b = button();
	TabletopMotion::pressable(b, 0.045);
	EXPECT_DOUBLE_EQ(b->angle(), 0.045);
	EXPECT_EQ(b->pivot(), QPointF(60, 25));
	hover(b->scene_centre());
	step(200);
	// Hovering halves the tilt (0.045 / 2 = 0.0225) and grows the button to 1.025. Pressing
	// shrinks it to 0.965 and brings the full tilt back.
	EXPECT_NEAR(b->angle(), 0.0225, 1e-9);
	EXPECT_NEAR(b->scale_xy().x(), 1.025, 1e-9);
	press(b->scene_centre());
	step(200);
	EXPECT_NEAR(b->scale_xy().x(), 0.965, 1e-9);
	EXPECT_NEAR(b->angle(), 0.045, 1e-9);
	release(b->scene_centre());
	step(200);
	EXPECT_NEAR(b->scale_xy().x(), 1.0, 1e-9);
	b->set_size(QSizeF(200, 50));
	// The pivot follows a later resize: half of 200 x 50 is (100, 25), so a button laid out after
	// pressable() still turns about its centre.
	EXPECT_EQ(b->pivot(), QPointF(100, 25));
}

TEST_F(MotionTest, ArrivalFadesAndGrowsAfterTheDelay) {
	set_speed(0);
	PushButton* shown = button();
	TabletopMotion::arrive(shown, 0.5);
	// At speed 0 the delay is skipped along with the animation, so the end state holds at once.
	EXPECT_DOUBLE_EQ(shown->opacity(), 1.0);
	EXPECT_EQ(shown->scale_xy(), QPointF(1, 1));
	set_speed(1);
	PushButton* b = button(QPointF(100, 100));
	TabletopMotion::arrive(b, 0.1);
	EXPECT_DOUBLE_EQ(b->opacity(), 0.0);
	EXPECT_NEAR(b->scale_xy().x(), 0.96, 1e-9);
	// The delay is given in seconds and step() takes milliseconds, so 90 stops just short of 0.1.
	step(90);
	EXPECT_DOUBLE_EQ(b->opacity(), 0.0) << "still waiting";
	step(400);
	EXPECT_DOUBLE_EQ(b->opacity(), 1.0);
	EXPECT_NEAR(b->scale_xy().x(), 1.0, 1e-9);
}

TEST_F(MotionTest, AGroundedSheetRisesFromItsBottomEdgeAndAFloatingOneGrowsFromItsCentre) {
	for (const bool grounded : {true, false}) {
		SCOPED_TRACE(grounded);
		KitItem* root = sheet(grounded);
		Panel* panel = TabletopMotion::find_panel(root);
		ASSERT_NE(panel, nullptr);
		EXPECT_EQ(TabletopMotion::is_grounded(root, panel), grounded);
		TabletopMotion::sheet_in(root);
		EXPECT_DOUBLE_EQ(root->opacity(), 0.0);
		step(16);
		// The pivot is in the panel's own coordinates: the middle of the bottom edge (720 / 2,
		// 300) when grounded, the centre (360, 150) when floating. The root carries the fade and
		// the panel the scaling, and a grounded panel scales in height alone.
		EXPECT_EQ(panel->pivot(), grounded ? QPointF(360, 300) : QPointF(360, 150));
		EXPECT_LT(panel->scale_xy().y(), 1.0);
		if (grounded) {
			EXPECT_EQ(panel->scale_xy().x(), 1.0);
		}
		step(300);
		EXPECT_DOUBLE_EQ(root->opacity(), 1.0);
		EXPECT_EQ(panel->scale_xy(), QPointF(1, 1));
		// Deleting an item also takes it out of the scene, so the next round starts without this
		// sheet.
		delete root;
	}
}

TEST_F(MotionTest, WithMotionOffSheetsJustAppearAndGo) {
	set_speed(0);
	KitItem* root = sheet(true);
	TabletopMotion::sheet_in(root);
	EXPECT_DOUBLE_EQ(root->opacity(), 1.0);
	int done = 0;
	TabletopMotion::sheet_out(root, [&] { ++done; });
	// No step() comes before this check: with motion off, done runs before sheet_out() returns.
	EXPECT_EQ(done, 1);
}

TEST_F(MotionTest, SheetOutRunsDoneOnceAndAHiddenSheetComesBackWhole) {
	KitItem* root = sheet(true);
	int done = 0;
	TabletopMotion::sheet_out(root, [&] {
		++done;
		root->hide();
	});
	EXPECT_TRUE(TabletopMotion::is_closing(root));
	EXPECT_EQ(root->pointer_mode(), KitItem::PointerMode::IGNORE);
	// A second call during the exit is ignored and its callback dropped; otherwise done would
	// reach 2 below.
	TabletopMotion::sheet_out(root, [&] { ++done; });
	step(100);
	EXPECT_EQ(done, 0);
	step(100);
	EXPECT_EQ(done, 1);
	EXPECT_FALSE(TabletopMotion::is_closing(root));
	// The exit changed opacity, scale and pointer mode. All three are put back after it, so an
	// owner that hides the sheet can show the same one again.
	EXPECT_DOUBLE_EQ(root->opacity(), 1.0);
	EXPECT_EQ(root->pointer_mode(), KitItem::PointerMode::STOP);
	EXPECT_EQ(TabletopMotion::find_panel(root)->scale_xy(), QPointF(1, 1));
	root->show();
	EXPECT_TRUE(root->isVisible());
}

TEST_F(MotionTest, TickPlaysTheTapPattern) {
	std::string played;
	motion::set_haptic_player([&](std::string_view p) { played = p; });
	TabletopMotion::tick();
	// The player captures the local string by reference and outlasts the test if left set, so it
	// must be cleared before the string goes away.
	motion::set_haptic_player(nullptr);
	EXPECT_EQ(played, "tap");
	TabletopMotion::tick();  // no player: nothing, no failure
}

class ConfirmSheetTest : public UiTest {
protected:
	ConfirmSheet* ask(const QString& confirm = "Leave") {
		auto* sheet = new ConfirmSheet("Leave?", "The round is lost.", confirm, "Stay");
		scene->addItem(sheet);
		// Lets the entrance finish, so that clicks aimed at the buttons' centres find them at
		// rest.
		step(400);
		return sheet;
	}
};

TEST_F(ConfirmSheetTest, EachAnswerEmitsItsOwnSignal) {
	ConfirmSheet* sheet = ask();
	QSignalSpy confirmed(sheet, &ConfirmSheet::confirmed);
	QSignalSpy cancelled(sheet, &ConfirmSheet::cancelled);
	EXPECT_EQ(sheet->confirm_button()->text(), "Leave");
	EXPECT_EQ(sheet->stay_button()->text(), "Stay");
	click(sheet->stay_button()->scene_centre());
	EXPECT_EQ(cancelled.count(), 1);
	EXPECT_EQ(confirmed.count(), 0);
	step(300);
	click(sheet->confirm_button()->scene_centre());
	EXPECT_EQ(confirmed.count(), 1);
	EXPECT_EQ(cancelled.count(), 1);
	step(300);
	// The panel sits at the bottom of the window, so y 100 is well above it. A tap there counts as
	// staying.
	click(QPointF(360, 100));  // the scrim
	EXPECT_EQ(cancelled.count(), 2);
	EXPECT_EQ(confirmed.count(), 1);
	EXPECT_TRUE(sheet->isVisible()) << "the owner closes it";
}

TEST_F(ConfirmSheetTest, TheSheetLooksAsItsAnswersMean) {
	ConfirmSheet* sheet = ask();
	EXPECT_EQ(sheet->zValue(), ConfirmSheet::OVERLAY_Z);
	EXPECT_EQ(sheet->title_label()->color(), colors::GOLD);
	EXPECT_EQ(sheet->title_label()->font_size(), 23);
	EXPECT_EQ(sheet->body_label()->color(), colors::PALE);
	EXPECT_EQ(sheet->stay_button()->look(PushButton::Look::HOVER).fill, colors::GOLD);
	EXPECT_EQ(sheet->stay_button()->text_color(PushButton::Look::PRESSED), colors::INK);
	EXPECT_EQ(sheet->confirm_button()->look(PushButton::Look::NORMAL).border_color, colors::RED);
	EXPECT_EQ(sheet->confirm_button()->look(PushButton::Look::NORMAL).fill.alpha(), 0);
	EXPECT_GE(sheet->stay_button()->size().height(), ConfirmSheet::BUTTON_HEIGHT);
	EXPECT_EQ(sheet->stay_button()->size().width(), sheet->confirm_button()->size().width());
	EXPECT_NEAR(sheet->panel()->pos().y() + sheet->panel()->size().height(), 1100, 1e-9) << "grounded";
	// The top corners are rounded and the bottom ones square, because the panel's lower edge lies
	// on the window's edge.
	EXPECT_EQ(sheet->panel()->style().radius_tl, 24);
	EXPECT_EQ(sheet->panel()->style().radius_bl, 0);
}

TEST_F(ConfirmSheetTest, AnEmptyConfirmLabelLeavesTheStayAnswerAlone) {
	ConfirmSheet* sheet = ask("");
	EXPECT_EQ(sheet->confirm_button(), nullptr);
	ASSERT_NE(sheet->stay_button(), nullptr);
	// The single button takes the full panel width less a margin of 28 on each side: 720 - 56 =
	// 664.
	EXPECT_NEAR(sheet->stay_button()->size().width(), 720 - 2 * 28, 1e-9);
}

TEST_F(ConfirmSheetTest, CloseFreesTheSheetAfterItsExit) {
	QPointer<ConfirmSheet> sheet = ask();
	sheet->close();
	// QPointer turns null when the object is destroyed, so this shows that close() keeps the sheet
	// alive while its exit plays.
	EXPECT_FALSE(sheet.isNull());
	step(300);
	EXPECT_TRUE(sheet.isNull());
}

TEST_F(ConfirmSheetTest, OverlaysStandOnTheLadder) {
	// A screen with a raised, hovered hand card at index 20, a results sheet and a question.
	auto* screen = new KitItem;
	screen->set_size(QSizeF(720, 1100));
	scene->addItem(screen);
	auto* hand = new KitItem(screen);
	auto* card = new CardView("AS", CardView::SIZE_HAND, true, Qt::transparent, hand);
	card->setPos(300, 400);
	card->set_stack_index(20, true);
	hover(card->scene_centre());
	EXPECT_EQ(card->zValue(), 1520);
	auto* results = new ColorRect(Qt::black, screen);
	results->set_size(QSizeF(720, 1100));
	results->setZValue(layers::RESULTS_SHEET);
	EXPECT_GT(layers::RESULTS_SHEET, card->zValue());
	EXPECT_GT(layers::HISTORY_PANEL, card->zValue());
	EXPECT_GT(layers::SETTINGS_SCREEN, card->zValue());
	auto* sheet = new ConfirmSheet("?", "", "", "ok", screen);
	// Descending order puts the topmost item first, so the front of the list is what a player
	// would touch at the card's centre. It has to be a part of the confirm sheet.
	const QList<QGraphicsItem*> stack = scene->items(card->scene_centre(), Qt::IntersectsItemShape, Qt::DescendingOrder);
	ASSERT_FALSE(stack.isEmpty());
	EXPECT_TRUE(sheet->isAncestorOf(stack.front()));
	EXPECT_LT(stack.indexOf(results), stack.indexOf(card) == -1 ? stack.size() : stack.indexOf(card));
	EXPECT_GT(layers::CONFIRM_SHEET, layers::HISTORY_PANEL);
	EXPECT_GT(layers::SCENE_CURTAIN, layers::CONFIRM_SHEET);
}

}  // namespace
}  // namespace kadi
