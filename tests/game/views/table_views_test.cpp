// The views in their column at the design size: where the rows stand, what a picture shows, and a
// layout that survives any window.
#include "game/views/table_views.h"

#include <cmath>

#include "engine/table_fixture.h"
#include "game/ui/scroll_area.h"
#include "game/views/score_chip.h"
#include "game/widgets/card_view.h"
#include "game/widgets/hand_browser.h"
#include "game/widgets/opponent_view.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::Hands;
using kadi_test::many_cards;
using kadi_test::ViewsTest;

// Builds a whole TableViews from a real GameState and checks it by geometry and by pixels. The
// facts helper takes seat 0's view and legal moves from a built state, overwrites some of the
// view's fields, and refresh hands the result to the rows. SetUp lays the views out at this size;
// tests that need another size call lay_out and then refresh. Positions are compared in scene
// coordinates, so rows and cards with different parents can be measured against the same area.
const QRectF DESIGN(0, 0, 720, 1100);

class TableViewsTest : public ViewsTest {
protected:
	void SetUp() override {
		ViewsTest::SetUp();
		views = new TableViews;
		scene->addItem(views);
		views->lay_out(DESIGN.size());
	}
	// Seat 0 holds hand; the others a few cards each; a penalty of 2 and a suit demand stand.
	static TableFacts facts(const std::vector<std::string>& hand, int seats = 4) {
		Hands hands{hand};
		for (int s = 1; s < seats; ++s) {
			hands.push_back(many_cards(s + 3));
		}
		GameState state = TableFixture::build(hands, "9H");
		TableFacts out;
		out.view = state.view_for(0);
		// The moves are listed from the state, so the penalty and the demand written into the view
		// below have no influence on them.
		out.legal = LegalMoves::enumerate(state, 0);
		out.view["recent_discards"] = Json::array({"7H", "7S", "AS", "2H", "9H"});
		out.view["penalty_stack"] = 2;
		out.view["demanded_suit"] = "H";
		out.view["knockout"] = true;
		// Together with the knockout flag and the threshold of 100 this makes the score chip
		// visible, which the test of the rows' order relies on.
		out.view["scores"] = Json::array({60, 10, 0, 95});
		out.match_score_threshold = 100;
		out.demand_owner = 1;
		out.top_owner = 3;
		out.seat = 0;
		out.actor = 0;
		out.names = {"You", "Baraka", "Zawadi", "Juma"};
		out.names.resize(static_cast<std::size_t>(seats));
		out.grudges[2] = SeatGrudge{1, 2};
		return out;
	}
	// Mapping a turned item gives a slanted polygon; its bounding box takes in the corners, so the
	// zone checks hold for the whole of a tilted card.
	static QRectF scene_rect(const QGraphicsItem* item, const QRectF& local) { return item->mapToScene(local).boundingRect(); }
	static QRectF scene_rect(const KitItem* item) { return scene_rect(item, item->rect()); }

	TableViews* views = nullptr;
};

TEST_F(TableViewsTest, TheRowsStandInOrderInsideTheDesignArea) {
	views->refresh(facts(many_cards(7)));
	const KitItem* rows[] = {views->opponents(), views->status(), views->piles(), views->action_row(), views->hand()};
	double last_bottom = 0;
	for (const KitItem* row : rows) {
		SCOPED_TRACE(row->objectName().toStdString());
		const QRectF rect = scene_rect(row);
		EXPECT_TRUE(DESIGN.contains(rect)) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
		// Rows must follow one another with at least 10 between them; for the first row, where
		// last_bottom is 0, this asks for 10 from the top edge.
		EXPECT_GE(rect.top(), last_bottom + 10 - 1e-6);
		EXPECT_GT(rect.width(), 0);
		EXPECT_GT(rect.height(), 0);
		EXPECT_NEAR(rect.left(), 16, 1e-9);
		EXPECT_NEAR(rect.width(), 688, 1e-9);
		last_bottom = rect.bottom();
	}
	// The hand ends above the reserve and the bottom margin.
	EXPECT_NEAR(last_bottom, 1100 - 16 - 6, 1e-6);
	// The heights follow from the card sizes of the 720 x 1100 table: seats 192.476 x 0.78 + 25 =
	// 175.131, piles 178.88 x 148/104 + 8 = 262.56, hand 219.231 + 92 + 9.850 = 321.08.
	EXPECT_NEAR(views->opponents()->size().height(), 192.47619047619048 * 0.78 + 25, 1e-6);
	EXPECT_NEAR(views->piles()->size().height(), 254.56 + 8, 1e-6);
	EXPECT_NEAR(views->hand()->size().height(), 152 * 150.0 / 104 + 92 + 152 * 0.0648, 1e-6);
	// The knockout chip sits at the toolbar row's right end.
	ASSERT_TRUE(views->score_chip()->isVisible());
	EXPECT_NEAR(scene_rect(views->score_chip()).right(), 16 + 688, 1e-6);
}

TEST_F(TableViewsTest, HandsOfAnyLengthStayInTheirZone) {
	set_speed(0);
	for (int n : {1, 7, 20, 30}) {
		SCOPED_TRACE(n);
		views->hand()->clear_order();
		views->refresh(facts(many_cards(n)));
		flush();
		const QRectF zone = scene_rect(views->hand()->scroll());
		EXPECT_TRUE(DESIGN.contains(zone));
		const QList<CardView*> cards = views->hand()->cards();
		ASSERT_EQ(cards.size(), n);
		int inside = 0;
		for (const CardView* card : cards) {
			const QRectF rect = scene_rect(card, card->rect());
			// Cards may lie beyond the view only sideways, where the scroll area clips them.
			EXPECT_GE(rect.top(), zone.top() - 1e-6);
			EXPECT_LE(rect.bottom(), zone.bottom() + 0.01);
			// The slack of 0.01 keeps a card that lies flush with the zone's edge from being lost
			// to rounding.
			inside += zone.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect) ? 1 : 0;
		}
		// Seven is the limit because the hand card's width is chosen so that seven fit across;
		// beyond that the hand scrolls and the browser appears.
		if (n <= 7) {
			EXPECT_EQ(inside, n);
			EXPECT_FALSE(views->hand()->browser()->isVisible());
		} else {
			EXPECT_LT(inside, n);
			EXPECT_TRUE(views->hand()->browser()->isVisible());
			EXPECT_TRUE(DESIGN.contains(scene_rect(views->hand()->browser())));
		}
	}
}

TEST_F(TableViewsTest, APictureOfTheTableShowsEveryRow) {
	set_speed(0);
	views->refresh(facts(many_cards(7)));
	flush();
	const QImage image = picture();
	maybe_save(image, "table_views_7");
	// Must equal the ground that picture() paints. With any other colour, bare pixels would count
	// as drawn and the check would pass on an empty row.
	const QColor ground(0x17, 0x1a, 0x29);
	// Something is drawn in the middle of each row.
	const KitItem* rows[] = {views->opponents(), views->piles(), views->hand()};
	for (const KitItem* row : rows) {
		const QRectF rect = scene_rect(row);
		int drawn = 0;
		// Samples every fourth pixel both ways. The seats' row alone gives about 172 x 44 = 7568
		// samples, so a count above 100 asks for real content but not for a full row.
		for (int y = static_cast<int>(rect.top()); y < static_cast<int>(rect.bottom()); y += 4) {
			for (int x = static_cast<int>(rect.left()); x < static_cast<int>(rect.right()); x += 4) {
				drawn += image.pixelColor(x, y) != ground ? 1 : 0;
			}
		}
		EXPECT_GT(drawn, 100) << row->objectName().toStdString();
	}
	// The hand's cards are white faces.
	const CardView* middle = views->hand()->cards()[3];
	// The point is in the card's own coordinates. Neighbours stand 46/104 x 152 = 67.2 apart, so x
	// = 60 falls in the strip that the next card leaves free.
	const QPoint face = middle->mapToScene(QPointF(60, 40)).toPoint();
	EXPECT_GT(image.pixelColor(face).lightness(), 200);

	views->hand()->clear_order();
	views->refresh(facts(many_cards(30), 2));
	flush();
	maybe_save(picture(), "table_views_30_two_seats");
}

TEST_F(TableViewsTest, AnyWindowSizeKeepsAUsableLayout) {
	// Besides ordinary windows this holds empty, negative and extremely narrow ones, where the
	// sizes must stop at their least values.
	const QSizeF sizes[] = {{1, 1}, {0, 0}, {-50, 20}, {50, 30}, {153, 153}, {320, 200}, {2000, 120}, {120, 2000},
	                        {720, 1100}, {1107, 720}, {4000, 3000}};
	for (const QSizeF& size : sizes) {
		SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
		views->lay_out(size);
		views->refresh(facts(many_cards(9)));
		flush();
		const KitItem* rows[] = {views->opponents(), views->status(), views->piles(), views->action_row(), views->hand(),
		                         views->hand()->scroll()};
		for (const KitItem* row : rows) {
			EXPECT_GT(row->size().width(), 0);
			EXPECT_GT(row->size().height(), 0);
			// A division by a zero width or height would show up here as an infinite or undefined
			// position.
			EXPECT_TRUE(std::isfinite(row->scenePos().x()) && std::isfinite(row->scenePos().y()));
		}
		for (QGraphicsItem* item : scene->items()) {
			if (auto* card = qgraphicsitem_cast<CardView*>(item)) {
				EXPECT_GE(card->card_size().width(), 34.0);
				EXPECT_GT(card->card_size().height(), card->card_size().width());
			}
		}
		EXPECT_GE(CardView::SIZE_HAND.width(), 80.0);
		EXPECT_GE(CardView::SIZE_PILE.width(), 96.0);
		// Each side is held between 1 and 800: an image with a side of 0 is null and would fail
		// the check below, and a 4000 x 3000 window need not be painted whole. The size -50 x 20
		// becomes 1 x 20.
		const QSize shot(std::max(1, static_cast<int>(std::min(size.width(), 800.0))),
		                 std::max(1, static_cast<int>(std::min(size.height(), 800.0))));
		EXPECT_FALSE(picture(shot).isNull());
	}
}

TEST_F(TableViewsTest, AResizeRebuildsTheHandAndPilesAtTheNewSizes) {
	set_speed(0);
	views->refresh(facts(many_cards(7)));
	const CardView* before = views->hand()->cards()[0];
	// Read before the resize, because the rebuild replaces the cards and the old pointer must not
	// be used after it.
	EXPECT_NEAR(before->card_size().width(), 152, 1e-9);
	views->lay_out(QSizeF(720, 900));
	views->refresh(facts(many_cards(7)));
	EXPECT_NEAR(views->hand()->cards()[0]->card_size().width(), 147.493489, 1e-5);
	EXPECT_NEAR(views->piles()->deck_node()->card_size().width(), 150.785946, 1e-5);
	// The same size again rebuilds nothing.
	const CardView* now = views->hand()->cards()[0];
	// The facts are built anew but hold the same content, so the comparison must go by value; the
	// unchanged pointer shows that the card was kept and not made again.
	views->lay_out(QSizeF(720, 900));
	views->refresh(facts(many_cards(7)));
	EXPECT_EQ(views->hand()->cards()[0], now);
}

}  // namespace
}  // namespace kadi
