/*
 * Builds seats at a fixed width of 108 and checks what each one shows against sizes worked out by
 * hand: fan, badge, avatar, pills, stamp and turn bar. The fixture puts a filled view into the
 * scene, the test then changes it through its setters and reads the child items back. Layout is
 * compared straight after the call, while animated values are read once before the clock is
 * stepped and again after it. Names remembered for seats live outside any single view, so they are
 * shared between views.
 */
#include "game/widgets/opponent_view.h"

#include <cmath>

#include "game/ui/colors.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

// At the least width 108: backs 38.88 x 56.376, sliver 17.496, avatar 50.7384, fan top 27.906,
// slot 84.282, badge side 20.2176.
constexpr double W = 108;

class OpponentViewTest : public UiTest {
protected:
	// The view is filled before it joins the scene, and the scene owns it from then on, so tests
	// may leave it there or delete it early. The offset of 100, 100 keeps scene and item
	// coordinates different, so a missing mapToScene would show.
	OpponentView* seat(int count, bool up_next = false, bool called = false, int seat_no = 1, QStringList codes = {}) {
		auto* view = new OpponentView;
		view->show_player("bella", count, up_next, called, seat_no, W, codes);
		view->setPos(100, 100);
		scene->addItem(view);
		return view;
	}
	static QString text(std::string_view key, const TextArgs& args = {}) {
		return QString::fromStdString(Strings::text(key, args));
	}
};

TEST_F(OpponentViewTest, SizesFollowTheSeatWidth) {
	const OpponentView::Metrics m = OpponentView::metrics_for(W);
	EXPECT_NEAR(m.back.width(), 38.88, 1e-9);
	EXPECT_NEAR(m.back.height(), 56.376, 1e-9);
	EXPECT_NEAR(m.sliver, 17.496, 1e-9);
	EXPECT_NEAR(m.avatar, 50.7384, 1e-9);
	EXPECT_NEAR(m.fan_top, 27.90612, 1e-9);
	// The slot is the fan top plus one back: 27.90612 + 56.376 = 84.28212.
	EXPECT_NEAR(m.slot_height, 84.28212, 1e-9);
	EXPECT_EQ(m.fits, 4);
	// A seat almost three times as wide still fans four backs.
	EXPECT_EQ(OpponentView::metrics_for(300).fits, 4);
	EXPECT_EQ(OpponentView::back_size_for(W), m.back);
}

TEST_F(OpponentViewTest, NoCardsCentresTheAvatarAndPointsAtTheSlot) {
	OpponentView* view = seat(0);
	EXPECT_TRUE(view->fan().isEmpty());
	EXPECT_FALSE(view->count_badge()->isVisible());
	const OpponentView::Metrics m = OpponentView::metrics_for(W);
	ASSERT_NE(view->avatar(), nullptr);
	// With no fan the avatar sits in the middle of the slot: (84.28212 - 50.7384) / 2 = 16.77186
	// down and (108 - 50.7384) / 2 = 28.6308 across.
	EXPECT_NEAR(view->avatar()->pos().y(), (m.slot_height - m.avatar) / 2, 1e-9);
	EXPECT_NEAR(view->avatar()->pos().x(), (W - m.avatar) / 2, 1e-9);
	EXPECT_EQ(view->avatar_initial()->size(), QSizeF(m.avatar, m.avatar));
	EXPECT_EQ(view->avatar_initial()->text(), "B");
	// Cards flying to this seat need a target even when it holds none, so the point falls back
	// from the last back to the slot's centre.
	EXPECT_EQ(view->fan_point(), view->slot()->mapToScene(view->slot()->rect().center()));
}

TEST_F(OpponentViewTest, TheFanSpreadsUpToFourBacksAndTheBadgeCountsTheRest) {
	struct Row {
		int count;
		int backs;
		QString badge;
		int font;
	};
	// Badge font: int(20.2176 * 0.62) = 12 up to two characters, int(20.2176 * 0.44) = 8 beyond.
	const Row rows[] = {{1, 1, "1", 12}, {3, 3, "3", 12}, {4, 4, "4", 12}, {9, 4, "+5", 12}, {16, 4, "+12", 8}};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.count);
		OpponentView* view = seat(row.count);
		ASSERT_EQ(view->fan().size(), row.backs);
		EXPECT_TRUE(view->count_badge()->isVisible());
		EXPECT_EQ(view->count_label()->text(), row.badge);
		EXPECT_EQ(view->count_label()->font_size(), row.font);
		for (int i = 0; i < row.backs; ++i) {
			CardView* card = view->fan()[i];
			EXPECT_TRUE(card->is_back());
			EXPECT_TRUE(card->is_disabled());
			EXPECT_TRUE(card->hover_always());
			EXPECT_EQ(card->caption(), "");
			// A single back takes the middle, which also avoids dividing by zero. Four backs give
			// t = 0, 1/3, 2/3, 1 and so rest at -0.06, -0.02, 0.02 and 0.06 radians.
			const double t = row.backs == 1 ? 0.5 : static_cast<double>(i) / (row.backs - 1);
			EXPECT_NEAR(card->rest_rotation(), (t - 0.5) * 0.12, 1e-12);
		}
		const CardView* last = view->fan().back();
		// The badge hangs on the last back's top right corner: 38.88 - 12.13056 = 26.74944 right
		// of the back's origin and 7.07616 above it.
		EXPECT_NEAR(view->count_badge()->pos().x(), last->pos().x() + 38.88 - 0.6 * 20.2176, 1e-9);
		EXPECT_NEAR(view->count_badge()->pos().y(), last->pos().y() - 0.35 * 20.2176, 1e-9);
		EXPECT_GT(view->count_badge()->zValue(), last->zValue());
		EXPECT_EQ(view->fan_point(), last->mapToScene(last->rect().center()));
		// Every row is seated at the same place, so the old view goes before the next one is
		// built.
		delete view;
	}
}

TEST_F(OpponentViewTest, ThreeBacksSpreadAcrossTheArc) {
	OpponentView* view = seat(3);
	ASSERT_EQ(view->fan().size(), 3);
	EXPECT_NEAR(view->fan()[0]->angle(), -0.06, 1e-12);
	EXPECT_NEAR(view->fan()[1]->angle(), 0.0, 1e-12);
	EXPECT_NEAR(view->fan()[2]->angle(), 0.06, 1e-12);
}

TEST_F(OpponentViewTest, FaceUpCodesShowInFanOrder) {
	// Two codes for three cards: the places beyond the list stay face down.
	OpponentView* view = seat(3, false, false, 1, {"5H", "9C"});
	ASSERT_EQ(view->fan().size(), 3);
	EXPECT_EQ(view->fan()[0]->code(), "5H");
	EXPECT_EQ(view->fan()[1]->code(), "9C");
	EXPECT_TRUE(view->fan()[2]->is_back());
}

TEST_F(OpponentViewTest, SeatColoursWrapAndMarkTheTurnAndTheCall) {
	EXPECT_EQ(OpponentView::color_for_seat(5), OpponentView::AVATAR_COLORS[1]);
	// Both cases fit a palette of four: 5 wraps to 1 and -1 to 3. A plain C++ remainder would give
	// -1 for the second and index before the array.
	EXPECT_EQ(OpponentView::color_for_seat(-1), OpponentView::AVATAR_COLORS[3]);
	OpponentView* next = seat(2, true, false, 5);
	EXPECT_EQ(next->avatar()->style().fill, OpponentView::AVATAR_COLORS[1]);
	EXPECT_EQ(next->avatar()->style().border_color, OpponentView::GOLD);
	EXPECT_EQ(next->avatar()->style().shadow_size, 8);
	EXPECT_EQ(next->name_label()->color(), OpponentView::GOLD);
	EXPECT_EQ(next->turn_bar()->color(), OpponentView::GOLD);
	EXPECT_EQ(next->count_badge()->style().fill, OpponentView::GOLD);
	EXPECT_FALSE(next->kadi_pill()->isVisible());
	EXPECT_EQ(next->fan()[0]->look(CardView::Look::DISABLED).fill, CardView::BACK);

	OpponentView* called = seat(2, false, true, 2);
	// The avatar is darkened twice, by 0.55 and then by 0.45; the card backs below take only the
	// 0.45 step.
	const QColor c = colors::darkened(colors::darkened(OpponentView::AVATAR_COLORS[2], 0.55), 0.45);
	EXPECT_EQ(called->avatar()->style().fill, c);
	EXPECT_EQ(called->avatar()->style().border_width(), 4);
	EXPECT_EQ(called->avatar()->style().shadow_size, 14);
	EXPECT_EQ(called->avatar_initial()->color(), OpponentView::GOLD);
	EXPECT_TRUE(called->kadi_pill()->isVisible());
	EXPECT_EQ(called->fan()[0]->look(CardView::Look::DISABLED).fill, colors::darkened(CardView::BACK, 0.45));
	EXPECT_EQ(called->fan()[0]->look(CardView::Look::DISABLED).border_color, OpponentView::GOLD);

	OpponentView* resting = seat(2, false, false, 3);
	EXPECT_EQ(resting->avatar()->style().border_color, OpponentView::QUIET);
	EXPECT_EQ(resting->name_label()->color(), OpponentView::PALE);
	// A resting seat's bar is made transparent through its colour, so the check is on alpha and
	// not on visibility.
	EXPECT_EQ(resting->turn_bar()->color().alpha(), 0);
	EXPECT_EQ(resting->fan()[0]->look(CardView::Look::DISABLED).border_color, OpponentView::QUIET);
}

TEST_F(OpponentViewTest, TheCountFollowsTheAnimationsAndPopsWhenItGrows) {
	auto* early = new OpponentView;
	early->set_count(5);  // nothing shown yet: nothing happens
	EXPECT_FALSE(early->has_shown());
	EXPECT_EQ(early->shown_count(), 0);
	// This view never joined a scene, so the test has to free it.
	delete early;

	OpponentView* view = seat(2);
	CardView* first = view->fan()[0];
	view->set_count(2);
	// Comparing the pointer, not the look, proves that the card item itself was kept.
	EXPECT_EQ(view->fan()[0], first) << "the same count rebuilds nothing";
	view->set_count(6);
	ASSERT_EQ(view->fan().size(), 4);
	EXPECT_EQ(view->count_label()->text(), "+2");
	// Growing from 2 to 6 starts the last back enlarged. This must be read before any step, since
	// 200 ms later it has settled to 1.
	EXPECT_NEAR(view->fan().back()->scale_xy().x(), 1.14, 1e-9);
	step(200);
	EXPECT_NEAR(view->fan().back()->scale_xy().x(), 1.0, 1e-9);
	view->set_count(1);
	ASSERT_EQ(view->fan().size(), 1);
	// Shrinking from 6 to 1 has no pop: the scale is already 1 without a step.
	EXPECT_EQ(view->fan().back()->scale_xy(), QPointF(1, 1));
	EXPECT_EQ(view->count_label()->text(), "1");
}

TEST_F(OpponentViewTest, TheAteFromPillNamesTheSender) {
	OpponentView::remember_initial(2, "zed");
	OpponentView* view = seat(3);
	// Either a negative sender or a count of zero is enough to show no pill.
	view->set_grudge(-1, 3, W);
	EXPECT_EQ(view->grudge_pill(), nullptr);
	view->set_grudge(2, 0, W);
	EXPECT_EQ(view->grudge_pill(), nullptr);
	view->set_grudge(2, 3, W);
	ASSERT_NE(view->grudge_pill(), nullptr);
	EXPECT_EQ(view->grudge_pill()->style().fill, OpponentView::AVATAR_COLORS[2]);
	// 108 / 2 - 26 = 28 across, and 84.28212 - 10 = 74.28212 down, so the pill overlaps the slot's
	// lower edge by 10.
	EXPECT_NEAR(view->grudge_pill()->pos().x(), W / 2 - 26, 1e-9);
	EXPECT_NEAR(view->grudge_pill()->pos().y(), OpponentView::metrics_for(W).slot_height - 10, 1e-9);
	const QList<QGraphicsItem*> parts = view->grudge_pill()->childItems();
	ASSERT_EQ(parts.size(), 1);
	auto* label = qgraphicsitem_cast<Label*>(parts[0]);
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->text(), text(ui_keys::ATE_FROM, {3, "Z"}));
	// Rebuilding the slot keeps the pill; a seat never named shows "?".
	view->set_count(5);
	EXPECT_NE(view->grudge_pill(), nullptr);
	EXPECT_GT(view->grudge_pill()->zValue(), view->count_badge()->zValue());
	view->set_grudge(7, 1, W);
	const auto* unknown = qgraphicsitem_cast<Label*>(view->grudge_pill()->childItems()[0]);
	EXPECT_EQ(unknown->text(), text(ui_keys::ATE_FROM, {1, "?"}));
}

TEST_F(OpponentViewTest, RememberedInitialsAreUpperCasedAndEmptyNamesGiveNone) {
	OpponentView::remember_initial(1, "amara");
	OpponentView::remember_initial(3, "");
	EXPECT_EQ(OpponentView::initial_for(1), "A");
	// A seat remembered with an empty name stays empty; the question mark is kept for seats with
	// no record.
	EXPECT_EQ(OpponentView::initial_for(3), "");
	EXPECT_EQ(OpponentView::initial_for(99), "?");
}

TEST_F(OpponentViewTest, AKnockedOutSeatShowsTheStampAndItsLine) {
	struct Row {
		int score, line;
		bool has_line;
		QString text;
	};
	const Row rows[] = {
	    {104, 100, true, text(ui_keys::RESULTS_OF_LINE, {104, 100})},
	    {104, 0, true, "104"},
	    {-1, 0, false, ""},
	};
	const OpponentView::Metrics m = OpponentView::metrics_for(W);
	// A knocked-out avatar is drawn larger: 1.08 x 50.7384 = 54.797472.
	const double big = 1.08 * m.avatar;
	for (const Row& row : rows) {
		SCOPED_TRACE(row.score * 1000 + row.line);
		// The seat starts both up next and called, so the checks below prove that being knocked
		// out overrides the gold name and the pill.
		OpponentView* view = seat(4, true, true, 1);
		view->set_eliminated(true, row.score, row.line);
		EXPECT_TRUE(view->fan().isEmpty());
		EXPECT_FALSE(view->count_badge()->isVisible());
		EXPECT_FALSE(view->kadi_pill()->isVisible());
		EXPECT_EQ(view->name_label()->color(), OpponentView::QUIET);
		ASSERT_NE(view->out_stamp(), nullptr);
		EXPECT_NEAR(view->out_stamp()->angle(), -14.0 * M_PI / 180.0, 1e-9);
		EXPECT_EQ(view->avatar()->style().fill, colors::mixed(OpponentView::AVATAR_COLORS[1], QColor(0x3a, 0x3c, 0x4a), 0.72));
		EXPECT_NEAR(view->avatar()->size().width(), big, 1e-9);
		// A known score reserves 16 at the bottom for its line: (84.28212 - 16 - 54.797472) / 2 =
		// 6.742324. Without a score the avatar is centred in the whole slot, at 14.742324.
		const double top = ((m.slot_height - (row.score >= 0 ? 16 : 0)) - big) / 2;
		EXPECT_NEAR(view->avatar()->pos().y(), top, 1e-9);
		// The stamp is rotated, so its centre is mapped into the parent; its position alone would
		// not tell where the middle lands.
		const QPointF stamp_centre = view->out_stamp()->mapToParent(view->out_stamp()->rect().center());
		EXPECT_NEAR(stamp_centre.y(), top + 0.74 * big, 1e-9);
		EXPECT_NEAR(stamp_centre.x(), W / 2, 1e-9);
		EXPECT_EQ(view->out_line() != nullptr, row.has_line);
		if (row.has_line) {
			EXPECT_EQ(view->out_line()->text(), row.text);
			EXPECT_NEAR(view->out_line()->pos().y(), top + big + 2, 1e-9);
		}
		delete view;
	}
}

TEST_F(OpponentViewTest, TheTurnBarGrowsInWhenUpNext) {
	OpponentView* view = seat(2, true);
	// These two reads come before any step, so they catch the first frame of the entrance; 300 ms
	// is enough for it to finish.
	EXPECT_DOUBLE_EQ(view->turn_bar()->opacity(), 0.0);
	EXPECT_NEAR(view->turn_bar()->scale_xy().x(), 0.2, 1e-9);
	step(300);
	EXPECT_NEAR(view->turn_bar()->opacity(), 1.0, 1e-9);
	EXPECT_NEAR(view->turn_bar()->scale_xy().x(), 1.0, 1e-9);
}

TEST_F(OpponentViewTest, TheSeatSwellsUnderThePointer) {
	OpponentView* view = seat(2);
	hover(view->scene_centre());
	step(200);
	EXPECT_NEAR(view->scale_xy().x(), OpponentView::HOVER_SCALE, 1e-9);
	// Leaving must bring the scale back to 1, not just stop the swelling.
	hover(nowhere());
	step(200);
	EXPECT_NEAR(view->scale_xy().x(), 1.0, 1e-9);
}

}  // namespace
}  // namespace kadi
