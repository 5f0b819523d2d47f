// The opponents row: which seats it shows, where, how wide, and when it rebuilds.
#include "game/views/opponents_row.h"

#include "engine/table_fixture.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::Hands;
using kadi_test::ViewsTest;

// A row 688 wide (a 720 table) in a zone of 918.
constexpr double ROW = 688;
// High enough for the row width and the cap of 240 to decide how wide the seats are. Lowering it
// to 500 makes the seats narrower.
constexpr double ZONE = 918;

class OpponentsRowTest : public ViewsTest {
protected:
	void SetUp() override {
		ViewsTest::SetUp();
		row = new OpponentsRow;
		row->set_size(QSizeF(ROW, 200));
		row->setPos(16, 16);
		// From here the scene owns the row; the fixture's pointer is for access alone.
		scene->addItem(row);
	}
	// Seat s holds s + 2 cards.
	static OpponentsInput input(int seats, int own = 0) {
		Hands hands;
		for (int s = 0; s < seats; ++s) {
			hands.push_back(std::vector<std::string>(kadi_test::many_cards(s + 2)));
		}
		const GameState state = TableFixture::build(hands, "9H");
		OpponentsInput in;
		// The view is built for the own seat, so it has to agree with in.seat below.
		in.view = state.view_for(own);
		in.seat = own;
		in.actor = 1;
		in.names = {"You", "Baraka", "Zawadi", "Juma"};
		// Cuts the four names down to one for each seat in play.
		in.names.resize(static_cast<std::size_t>(seats));
		return in;
	}
	OpponentsRow* row = nullptr;
};

TEST_F(OpponentsRowTest, SeatsStandInSeatOrderCentredWithGapsOfTheirWidth) {
	struct Row {
		int seats;
		int own;
		std::vector<int> shown;
		double width;  // 688 x 0.94 / (n + 0.18 (n - 1)), within 108..240
	};
	// In the width formula n counts the opponents, not the seats. Two seats leave one opponent,
	// whose share of 646.72 is capped at 240.
	const Row rows[] = {
		{2, 0, {1}, 240.0},
		{3, 0, {1, 2}, 240.0},                 // share 688 x 0.94 / 2.18 = 296.7
		{4, 0, {1, 2, 3}, 192.47619047619048}, // 646.72 / 3.36
		{4, 2, {0, 1, 3}, 192.47619047619048},
	};
	for (const Row& r : rows) {
		SCOPED_TRACE(testing::Message() << r.seats << " seats, own " << r.own);
		// Forgets the previous row, so that refresh has to build and return true each time.
		row->clear_cache();
		EXPECT_TRUE(row->refresh(input(r.seats, r.own), ZONE, ROW));
		EXPECT_NEAR(row->seat_width(), r.width, 1e-9);
		EXPECT_NEAR(row->seat_zone(), r.width * 0.78 + 25, 1e-9);
		EXPECT_EQ(CardView::SIZE_OPPONENT, OpponentView::back_size_for(r.width));
		const auto& nodes = row->seat_nodes();
		ASSERT_EQ(nodes.size(), r.shown.size());
		// The gap is cut to a whole number: 240 x 0.18 = 43.2 gives 43, and 192.476 x 0.18 = 34.65
		// gives 34.
		const double gap = static_cast<int>(r.width * 0.18);
		const double total = r.width * static_cast<double>(r.shown.size()) + gap * static_cast<double>(r.shown.size() - 1);
		// Three opponents take 3 x 192.476 + 2 x 34 = 645.43, so the first one starts at x =
		// 21.29.
		double x = (ROW - total) / 2;
		for (int seat : r.shown) {
			ASSERT_EQ(nodes.count(seat), 1u) << seat;
			OpponentView* view = nodes.at(seat);
			EXPECT_NEAR(view->pos().x(), x, 1e-9) << seat;
			EXPECT_EQ(view->pos().y(), 0);
			EXPECT_EQ(view->shown_count(), seat + 2) << seat;
			EXPECT_EQ(view->name_label()->text().toStdString(), input(r.seats).names[static_cast<std::size_t>(seat)]);
			x += r.width + gap;
		}
		EXPECT_EQ(nodes.count(r.own), 0u);
	}
}

TEST_F(OpponentsRowTest, RebuildsOnlyWhenWhatItShowsChanges) {
	OpponentsInput in = input(3);
	EXPECT_TRUE(row->refresh(in, ZONE, ROW));
	OpponentView* first = row->seat_nodes().at(1);
	EXPECT_FALSE(row->refresh(in, ZONE, ROW));
	// The unchanged input must keep the very same view, not build an equal one.
	EXPECT_EQ(row->seat_nodes().at(1), first);
	in.actor = 2;
	EXPECT_TRUE(row->refresh(in, ZONE, ROW));
	in.grudges[2] = SeatGrudge{1, 3};
	EXPECT_TRUE(row->refresh(in, ZONE, ROW));
	EXPECT_NE(row->seat_nodes().at(2)->grudge_pill(), nullptr);
	// A shorter zone narrows the seats: a new width rebuilds.
	EXPECT_TRUE(row->refresh(in, 500, ROW));
}

TEST_F(OpponentsRowTest, LiveCountsReplaceTheViewsCountsWhileCardsFly) {
	OpponentsInput in = input(3);
	// A count of 0 is a real value and replaces the view's 3; it does not mean that no count is
	// known. Seat 7 does not exist at this table, and its entry has no effect.
	in.live_counts = {{1, 0}, {2, 1}, {7, 9}};
	row->refresh(in, ZONE, ROW);
	EXPECT_EQ(row->seat_nodes().at(1)->shown_count(), 0);
	EXPECT_EQ(row->seat_nodes().at(2)->shown_count(), 1);
	in.live_counts[1] = 1;
	row->refresh(in, ZONE, ROW);
	EXPECT_EQ(row->seat_nodes().at(1)->shown_count(), 1);
	in.live_counts.clear();
	row->refresh(in, ZONE, ROW);
	// With no live counts the seat shows the view's count again: seat 1 holds 1 + 2 = 3 cards.
	EXPECT_EQ(row->seat_nodes().at(1)->shown_count(), 3);
}

TEST_F(OpponentsRowTest, UpNextKadiAndKnockedOutShowOnTheirSeats) {
	OpponentsInput in = input(4);
	in.actor = 3;
	// These lists are indexed by seat and include the own seat 0, so the third entry belongs to
	// seat 2.
	in.view[std::string(state_keys::KADI_CALLED)] = Json::array({false, false, true, false});
	in.view[std::string(state_keys::ELIMINATED)] = Json::array({false, true, false, false});
	// Seat 1 is marked as eliminated, and its 120 points against the threshold of 100 make up the
	// text checked at the end.
	in.view[std::string(state_keys::SCORES)] = Json::array({10, 120, 30, 0});
	in.match_score_threshold = 100;
	row->refresh(in, ZONE, ROW);
	const auto& nodes = row->seat_nodes();
	EXPECT_TRUE(nodes.at(2)->kadi_pill()->isVisible());
	EXPECT_FALSE(nodes.at(3)->kadi_pill()->isVisible());
	EXPECT_EQ(nodes.at(3)->turn_bar()->color(), OpponentView::GOLD);
	EXPECT_TRUE(nodes.at(1)->is_out());
	EXPECT_FALSE(nodes.at(2)->is_out());
	ASSERT_NE(nodes.at(1)->out_line(), nullptr);
	EXPECT_EQ(nodes.at(1)->out_line()->text(), "120 / 100");
}

TEST_F(OpponentsRowTest, AMissingOrOddViewShowsNoSeats) {
	OpponentsInput in;
	// Both values have the wrong type. A text in place of the list of counts must be read as no
	// seats, without a crash.
	in.view = Json::object({{"hand_counts", "many"}, {"kadi_called", 3}});
	EXPECT_NO_FATAL_FAILURE(row->refresh(in, ZONE, ROW));
	EXPECT_TRUE(row->seat_nodes().empty());
	// The length of the list sets the number of seats even when entries are unusable: three
	// entries less the own seat leave two views, although neither has a name.
	in.view = Json::object({{"hand_counts", Json::array({2, "x", -4})}});
	in.names = {"You"};
	row->refresh(in, ZONE, ROW);
	EXPECT_EQ(row->seat_nodes().size(), 2u);
}

TEST(OpponentsOpenHands, OnlyAnUnattendedTableWithTheWholeStateShowsHands) {
	const GameState state = TableFixture::build({{"4C", "5C"}, {"KS", "QH", "JOK1"}}, "9H");
	const auto open = OpponentsRow::open_hands(true, false, true, &state);
	ASSERT_EQ(open.size(), 2u);
	// The result is indexed by seat and keeps the cards as dealt; a sorted hand would have JOK1 in
	// front.
	EXPECT_EQ(open[1], QStringList({"KS", "QH", "JOK1"}));
	// From the accepted call above, each line changes one argument, which alone must be enough to
	// keep the hands closed.
	EXPECT_TRUE(OpponentsRow::open_hands(false, false, true, &state).empty());
	EXPECT_TRUE(OpponentsRow::open_hands(true, true, true, &state).empty());
	EXPECT_TRUE(OpponentsRow::open_hands(true, false, false, &state).empty());
	EXPECT_TRUE(OpponentsRow::open_hands(true, false, true, nullptr).empty());
}

}  // namespace
}  // namespace kadi
