// Zone sizing: the card sizes that follow from the table's design size.
#include "game/views/table_metrics.h"

#include <cmath>

#include "engine/table_fixture.h"
#include "game/views/table_views.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::Hands;
using kadi_test::many_cards;
using kadi_test::ViewsTest;

// Sizes for a table of the given design size with the status line at its least (24) and the
// toolbar row at 66, worked by hand from the zone sizing:
//   720 x 1100, four seats: table width 688, zone 1100 - 182 = 918; seat by share
//   688 x 0.94 / 3.36 = 192.476; pile 688 x 0.26 = 178.88 (by height 194.35); hand by width
//   (688 x 0.97 - 24) / 4.02779 = 159.730, by height (918 - 175.131 - 262.56 - 6 - 92) / 1.50711
//   = 253.67, so 152 on a handheld and 159.730 on a desktop.
//   720 x 900, four seats: zone 718; pile by height (718 x 0.31 - 8) / 1.42308 = 150.786;
//   hand by height (718 - 175.131 - 222.58 - 6 - 92) / 1.50711 = 147.493.
struct SizeRow {
	double width, height;
	// Counts the own seat too: four seats mean three opponents in the row, hence 3 widths plus 2
	// gaps of 0.18, or 3.36.
	int seats;
	bool desktop;
	// Expected card widths. The heights are derived in the test, from 148/104 for the pile and
	// 150/104 for the hand.
	double opponent, pile, hand;
};
// The 720 x 700 row is bound by height throughout. Its zone is 518, and the seats take 153.897 x
// 0.78 + 25 = 145.04 of it, the pile 160.58. The hand would get (518 - 145.04 - 160.58 - 6 - 92) /
// 1.50711 = 75.9 and is raised to 80.
const SizeRow SIZE_ROWS[] = {
	{720, 1100, 4, false, 192.476190, 178.88, 152.0},
	{720, 1100, 2, false, 240.0, 178.88, 152.0},
	{720, 1100, 4, true, 192.476190, 178.88, 159.730242},
	{720, 900, 4, false, 192.476190, 150.785946, 147.493489},
	{720, 700, 3, false, 153.897436, 107.218378, 80.0},
	{1600, 1100, 4, true, 240.0, 190.0, 210.0},
	// Smaller than the least table: every size at its bound.
	{153, 153, 4, false, 108.0, 96.0, 80.0},
};

TEST(TableMetrics, CardSizesFollowTheDesignSize) {
	for (const SizeRow& row : SIZE_ROWS) {
		SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " seats " << row.seats);
		const double table = TableMetrics::table_width(row.width);
		const double zone = TableMetrics::zone_height(row.height, TableMetrics::column_chrome(-1, -1));
		const double seat = TableMetrics::opponent_width(row.seats, table, zone);
		EXPECT_NEAR(seat, row.opponent, 1e-5);
		const QSizeF pile = TableMetrics::pile_card_size(zone, table);
		EXPECT_NEAR(pile.width(), row.pile, 1e-5);
		EXPECT_NEAR(pile.height(), row.pile * 148 / 104, 1e-5);
		const double max = row.desktop ? TableMetrics::HAND_MAX_WIDTH_DESKTOP : TableMetrics::HAND_MAX_WIDTH;
		// The hand gets the height that the seats and the pile leave over, so both of those must
		// be sized first.
		const QSizeF hand = TableMetrics::hand_card_size(zone, TableMetrics::seat_zone(seat),
		                                                 TableMetrics::pile_zone(pile), table, max);
		EXPECT_NEAR(hand.width(), row.hand, 1e-5);
		EXPECT_NEAR(hand.height(), row.hand * 150 / 104, 1e-5);
	}
}

TEST(TableMetrics, ChromeCountsTheMeasuredRowsAtTheirLeast) {
	// A row counts at its measured height or its least, whichever is larger: 10 and 40 give the
	// same 182 as -1, while 30 and 80 count as they are and give 202.
	EXPECT_DOUBLE_EQ(TableMetrics::column_chrome(-1, -1), 32 + 60 + 24 + 66);
	EXPECT_DOUBLE_EQ(TableMetrics::column_chrome(10, 40), 32 + 60 + 24 + 66);
	EXPECT_DOUBLE_EQ(TableMetrics::column_chrome(30, 80), 32 + 60 + 30 + 80);
	// 300 - 182 leaves 118, which is raised to the least zone of 240; likewise a width of 100 less
	// 32 is raised to 240 below.
	EXPECT_DOUBLE_EQ(TableMetrics::zone_height(300, 182), 240);
	EXPECT_DOUBLE_EQ(TableMetrics::table_width(100), 240);
}

// The span is in card widths: seven cards 152 wide need 152 x 4.0278 = 612 of a table 688 wide.
TEST(TableMetrics, SevenCardsFitAcrossWhereTheHeightAllows) {
	// 1 + 6 x 46/104 + 2 sin(0.13) x 150/104.
	EXPECT_NEAR(TableMetrics::hand_span(), 4.027791, 1e-6);
}

// Reads the sizes that a real TableViews sets. The CardView sizes are static, so they describe the
// table last sized, and a test must lay out and refresh its own table before it reads them.
class TableSizingTest : public ViewsTest {
protected:
	TableViews* table(QSizeF size, bool desktop = false) {
		auto* views = new TableViews;
		scene->addItem(views);
		views->set_desktop(desktop);
		views->lay_out(size);
		return views;
	}
	static TableFacts facts(const std::vector<std::string>& hand, int seats = 4) {
		Hands hands{hand};
		for (int s = 1; s < seats; ++s) {
			hands.push_back({"4C", "5C"});
		}
		const GameState state = TableFixture::build(hands, "9H");
		TableFacts out;
		out.view = state.view_for(0);
		out.legal = LegalMoves::enumerate(state, 0);
		out.actor = 0;
		out.names = {"You", "Baraka", "Zawadi", "Juma"};
		// Cuts the names to the seats in play: for two seats, You and Baraka remain.
		out.names.resize(static_cast<std::size_t>(seats));
		return out;
	}
};

TEST_F(TableSizingTest, TheHandCardSizeIsTheSameForEveryHandLength) {
	TableViews* views = table(QSizeF(720, 1100));
	// Goes far past the seven cards that fit across, to show that the size follows the zone and
	// not the count.
	for (int n = 1; n <= 54; ++n) {
		SCOPED_TRACE(n);
		views->refresh(facts(many_cards(n)));
		EXPECT_NEAR(CardView::SIZE_HAND.width(), 152.0, 1e-9);
		EXPECT_NEAR(CardView::SIZE_HAND.height(), 152.0 * 150 / 104, 1e-9);
		EXPECT_NEAR(CardView::SIZE_PILE.width(), 178.88, 1e-9);
		EXPECT_EQ(CardView::SIZE_OPPONENT, OpponentView::back_size_for(192.47619047619048));
	}
}

TEST_F(TableSizingTest, ATallPhoneGetsWideCardsAndWideStrips) {
	TableViews* views = table(QSizeF(720, 1480));
	views->refresh(facts(many_cards(7)));
	EXPECT_GE(CardView::SIZE_HAND.width(), 100.0);
	// The strip is judged as a share of the card's width: for a card 152 wide it must be at least
	// 60.8.
	EXPECT_GE(views->_scale_hand_cards(7) / CardView::SIZE_HAND.width(), 0.4);
}

TEST_F(TableSizingTest, AShorterTableNarrowsTheHandButNeverBelowTheLeast) {
	TableViews* views = table(QSizeF(720, 1400));
	// Starts above any real width, so the first comparison passes; from then on it holds the width
	// of the taller table before.
	double last = 1e9;
	for (double height = 1400; height >= 300; height -= 50) {
		SCOPED_TRACE(height);
		views->lay_out(QSizeF(720, height));
		views->refresh(facts(many_cards(7)));
		const double width = CardView::SIZE_HAND.width();
		EXPECT_LE(width, last);
		EXPECT_GE(width, 80.0);
		last = width;
	}
	EXPECT_DOUBLE_EQ(last, 80.0);
}

TEST_F(TableSizingTest, SeatsShareTheRowWithinTheirBounds) {
	// At the narrow end the least seat width wins over the share: a table 300 wide has a row of
	// 268, whose 0.94 is 251.92, while three least seats with their gaps need 3.36 x 108 = 362.88.
	// The last bound in the loop therefore takes the larger of the two.
	for (double width = 300; width <= 2000; width += 100) {
		SCOPED_TRACE(width);
		TableViews* views = table(QSizeF(width, 1100));
		views->refresh(facts(many_cards(3), 2));
		EXPECT_LE(views->opponents()->seat_width(), 240.0);
		EXPECT_GE(views->opponents()->seat_width(), 108.0);
		views->refresh(facts(many_cards(3), 4));
		const double seat = views->opponents()->seat_width();
		EXPECT_GE(seat, 108.0);
		EXPECT_LE(seat, 240.0);
		// Three seats and two gaps of 0.18 seats never take more than 0.94 of the row.
		EXPECT_LE(3 * seat + 2 * 0.18 * seat, std::max(0.94 * (width - 32), 3.36 * 108.0) + 1e-9);
		// Deleting the item also takes it out of the scene, so tables of earlier widths do not
		// pile up there.
		delete views;
	}
}

TEST_F(TableSizingTest, ADesktopWindowAllowsWiderHandCards) {
	TableViews* views = table(QSizeF(1600, 1100), true);
	views->refresh(facts(many_cards(7)));
	// Both limits lie above the desktop maximum here: about 371 by width and 218 by height, so 210
	// holds.
	EXPECT_NEAR(CardView::SIZE_HAND.width(), 210.0, 1e-9);
	views->set_desktop(false);
	// One unit wider, so this is a new size for lay_out; the result does not depend on that unit,
	// since the handheld maximum of 152 binds at either width.
	views->lay_out(QSizeF(1601, 1100));
	views->refresh(facts(many_cards(7)));
	EXPECT_NEAR(CardView::SIZE_HAND.width(), 152.0, 1e-9);
}

}  // namespace
}  // namespace kadi
