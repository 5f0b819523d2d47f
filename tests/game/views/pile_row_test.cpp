// The pile row: the draw stack's count and feel, the heap's fan and its step back, the demand mark.
#include "game/views/pile_row.h"

#include <numbers>

#include "game/views/tint_effect.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::ViewsTest;
using Codes = std::vector<std::string>;

constexpr double DEG = std::numbers::pi / 180;
// Pile cards of 104 x 148: the heap steps 104 x 30/104 = 30.
constexpr double STEP = 30;

Json list_of(const Codes& codes) {
	Json out = Json::array();
	for (const std::string& c : codes) {
		out.push_back(c);
	}
	return out;
}

Json pile_view(const Codes& recent, int draw = 8, int penalty = 0, std::string card = "", std::string suit = "") {
	return {{"top_card", recent.empty() ? "" : recent.back()},
	        {"draw_count", draw},
	        {"penalty_stack", penalty},
	        {"demanded_card", card},
	        {"demanded_suit", suit},
	        {"recent_discards", list_of(recent)},
	        {"direction", 1}};
}

const Json DRAW_ONLY = Json::array({Json{{"type", "draw"}}, Json{{"type", "call_kadi"}}});
const Json PLAY_OR_DRAW = Json::array({Json{{"type", "play"}, {"cards", {"9H"}}}, Json{{"type", "draw"}}});

class PileRowTest : public ViewsTest {
protected:
	void SetUp() override {
		ViewsTest::SetUp();
		row = new PileRow;
		row->set_table_width(688);
		row->setPos(16, 300);
		row->set_size(QSizeF(688, 156));
		scene->addItem(row);
	}
	bool show(Json view, Json moves = Json::array(), int owner = -1, int landed = 0, int top_owner = -1) {
		PileInput in;
		in.view = std::move(view);
		in.moves = std::move(moves);
		in.demand_owner = owner;
		in.heap_landed = landed;
		in.top_owner = top_owner;
		return row->refresh(in);
	}
	static void expect_pose(const CardView* card, int depth) {
		const PileRow::HeapPose pose = PileRow::heap_pose(depth, STEP);
		EXPECT_NEAR(card->pos().x(), -depth * STEP, 1e-6) << card->code().toStdString();
		EXPECT_NEAR(card->pos().y(), depth * 3.0, 1e-6) << card->code().toStdString();
		EXPECT_NEAR(card->angle(), -4 * DEG * depth, 1e-9) << card->code().toStdString();
		EXPECT_NEAR(card->opacity(), 1 - 0.22 * depth, 1e-6) << card->code().toStdString();
		EXPECT_EQ(pose.position, card->pos());
	}
	Codes heap() const {
		Codes out;
		for (CardView* card : row->heap_cards()) {
			out.push_back(card->code().toStdString());
		}
		return out;
	}
	PileRow* row = nullptr;
};

TEST_F(PileRowTest, TheDrawCardShowsTheCardsLeftOrTheOwedPenalty) {
	set_speed(0);
	show(pile_view({"9H"}, 23), PLAY_OR_DRAW);
	ASSERT_NE(row->deck_node(), nullptr);
	EXPECT_EQ(row->deck_node()->caption(), "23");
	EXPECT_TRUE(row->deck_node()->is_back());
	EXPECT_FALSE(row->deck_node()->is_disabled());
	EXPECT_TRUE(row->deck_node()->hover_always());
	show(pile_view({"9H"}, 23, 5));
	EXPECT_EQ(row->deck_node()->caption(), "+5");
	EXPECT_TRUE(row->deck_node()->is_disabled());
	// Two lower backs without text, each five further down and right, under the draw card.
	int backs = 0;
	for (QGraphicsItem* child : row->draw_stack()->childItems()) {
		auto* card = qgraphicsitem_cast<CardView*>(child);
		if (card != nullptr && card != row->deck_node()) {
			++backs;
			const int depth = card->objectName() == "DeckBack2" ? 2 : 1;
			EXPECT_EQ(card->pos(), QPointF(5 * depth, 5 * depth));
			EXPECT_TRUE(card->caption().isEmpty());
			EXPECT_LT(row->draw_stack()->childItems().indexOf(card), row->draw_stack()->childItems().indexOf(row->deck_node()));
		}
	}
	EXPECT_EQ(backs, 2);
	EXPECT_EQ(row->draw_stack()->size(), QSizeF(114, 158));
}

TEST_F(PileRowTest, OnlyDrawingPossibleTurnsTheStackHotWithTheHint) {
	show(pile_view({"9H"}), DRAW_ONLY);
	flush();
	ASSERT_NE(row->pick_hint(), nullptr);
	EXPECT_EQ(row->deck_node()->look(CardView::Look::NORMAL).border_color, PileRow::KADI_GOLD);
	EXPECT_EQ(row->deck_node()->look(CardView::Look::NORMAL).border_width(), 4);
	EXPECT_NEAR(row->deck_node()->scale_xy().x(), 1.05, 1e-9);
	// The hint's frame surrounds the draw card.
	const QPointF framed = row->pick_hint()->mapToScene(row->pick_hint()->deck_offset());
	EXPECT_NEAR(framed.x(), row->deck_point().x(), 1e-6);
	EXPECT_NEAR(framed.y(), row->deck_point().y(), 1e-6);
	// It pulses: at 0.55 s the tint and the scale are at their peak.
	step(550);
	EXPECT_GT(TintEffect::tint_of(row->deck_node()).x(), 1.2f);
	EXPECT_GT(row->deck_node()->scale_xy().x(), 1.1);

	show(pile_view({"9H"}), PLAY_OR_DRAW);
	flush();
	EXPECT_EQ(row->pick_hint(), nullptr);
	EXPECT_EQ(row->deck_node()->look(CardView::Look::NORMAL).border_width(), 3);
	EXPECT_EQ(row->deck_node()->look(CardView::Look::NORMAL).fill, CardView::BACK);
	EXPECT_EQ(row->deck_node()->scale_xy(), QPointF(1, 1));
	EXPECT_EQ(TintEffect::tint_of(row->deck_node()), TintEffect::WHITE);
}

TEST_F(PileRowTest, AHintAskedForByAnOlderBuildIsNotSpawned) {
	show(pile_view({"9H"}), DRAW_ONLY);
	show(pile_view({"9H"}), PLAY_OR_DRAW);
	flush();
	EXPECT_EQ(row->pick_hint(), nullptr);
}

TEST_F(PileRowTest, TheHeapFansTheLastFiveDiscards) {
	set_speed(0);
	show(pile_view({"2S", "3S", "4S", "5S", "6S", "7S", "8S"}));
	ASSERT_EQ(heap(), Codes({"4S", "5S", "6S", "7S", "8S"}));
	const QList<CardView*> cards = row->heap_cards();
	for (int i = 0; i < cards.size(); ++i) {
		expect_pose(cards[i], 4 - i);
		EXPECT_TRUE(cards[i]->is_disabled());
	}
	EXPECT_EQ(row->discard_top(), cards.back());
	EXPECT_EQ(row->discard_node()->size(), QSizeF(104, 156));
	// Stack at the left, heap at the right: the oldest discard keeps the visible gap
	// clamp(688 x 0.035, 18, 42) = 24.08 from the draw card.
	const double draw_right = row->draw_stack()->pos().x() + row->deck_node()->pos().x() + 104;
	const double oldest_left = row->discard_node()->pos().x() + cards.front()->pos().x();
	EXPECT_NEAR(oldest_left - draw_right, 24.08, 1e-9);
	EXPECT_GT(row->discard_node()->pos().x(), row->draw_stack()->pos().x());
}

TEST(PileHeap, SunkCountsTheNewCardsBetweenTwoHeaps) {
	struct Row {
		Codes before, after;
		int sunk;
	};
	const Row rows[] = {
		{{"AS"}, {"AS", "KH"}, 1},
		{{"AS", "KH"}, {"KH", "2C", "3C", "4C", "5C"}, 4},  // a chain of four on a heap of two
		{{"AS", "KH", "2C", "3C", "4C"}, {"2C", "3C", "4C", "5C", "6C"}, 2},
		{{"AS", "KH"}, {"AS", "KH"}, 0},
		{{"AS", "KH"}, {"9D", "9C"}, 0},
		{{}, {"9D"}, 0},
		{{"9D"}, {}, 0},
		// The new card repeats the old top (two decks): the smaller shift wins.
		{{"9D"}, {"9D"}, 0},
		{{"9D", "9D"}, {"9D", "9D", "9D"}, 0},
	};
	for (const Row& row : rows) {
		EXPECT_EQ(PileRow::heap_sunk(row.before, row.after), row.sunk) << testing::PrintToString(row.after);
	}
	EXPECT_EQ(PileRow::chain_landing(0).offset, QPointF());
	EXPECT_EQ(PileRow::chain_landing(3).offset, QPointF(-30, 6));
	EXPECT_NEAR(PileRow::chain_landing(3).rotation, -4 * DEG, 1e-12);
	EXPECT_NEAR(PileRow::chain_landing(2).rotation, 4 * DEG, 1e-12);
}

TEST_F(PileRowTest, AChainOfFourStepsTheOldCardsBackByFour) {
	show(pile_view({"AS", "KH"}));
	show(pile_view({"AS", "KH", "2C", "3C", "4C", "5C"}), Json::array(), -1, 4);
	const QList<CardView*> cards = row->heap_cards();
	ASSERT_EQ(heap(), Codes({"KH", "2C", "3C", "4C", "5C"}));
	// KH was the top: it starts there. The landed chain cards start where they landed.
	EXPECT_EQ(cards[0]->pos(), QPointF(0, 0));
	EXPECT_EQ(cards[0]->opacity(), 1.0);
	EXPECT_EQ(cards[1]->pos(), QPointF(-30, 6));
	EXPECT_NEAR(cards[1]->angle(), -4 * DEG, 1e-9);
	EXPECT_EQ(cards[2]->pos(), QPointF(-20, 4));
	EXPECT_NEAR(cards[2]->angle(), 4 * DEG, 1e-9);
	EXPECT_EQ(cards[3]->pos(), QPointF(-10, 2));
	// The top card never moves here.
	expect_pose(cards[4], 0);
	step(400);
	for (int i = 0; i < cards.size(); ++i) {
		expect_pose(cards[i], 4 - i);
	}
}

TEST_F(PileRowTest, AFullHeapReceivingTwoDropsTheOldestTwo) {
	show(pile_view({"AS", "KH", "2C", "3C", "4C"}));
	show(pile_view({"AS", "KH", "2C", "3C", "4C", "9C", "9S"}));
	const QList<CardView*> cards = row->heap_cards();
	ASSERT_EQ(heap(), Codes({"2C", "3C", "4C", "9C", "9S"}));
	// Old cards start two places nearer the top; the new card under the top, which did not fly
	// here, stands at rest.
	EXPECT_EQ(cards[0]->pos(), PileRow::heap_pose(2, STEP).position);
	EXPECT_EQ(cards[1]->pos(), PileRow::heap_pose(1, STEP).position);
	EXPECT_EQ(cards[2]->pos(), PileRow::heap_pose(0, STEP).position);
	expect_pose(cards[3], 1);
	step(400);
	for (int i = 0; i < cards.size(); ++i) {
		expect_pose(cards[i], 4 - i);
	}
}

TEST_F(PileRowTest, TheSameHeapRebuiltDoesNotMove) {
	show(pile_view({"AS", "KH", "2C"}));
	EXPECT_FALSE(show(pile_view({"AS", "KH", "2C"})));
	row->clear_cache();
	EXPECT_TRUE(show(pile_view({"AS", "KH", "2C"})));
	const QList<CardView*> cards = row->heap_cards();
	for (int i = 0; i < cards.size(); ++i) {
		expect_pose(cards[i], 2 - i);
	}
	// A new card size shows the heap at rest too, although a card went on it.
	CardView::SIZE_PILE = QSizeF(120, 120 * 148.0 / 104);
	show(pile_view({"AS", "KH", "2C", "3C"}));
	const QList<CardView*> bigger = row->heap_cards();
	ASSERT_EQ(bigger.size(), 4);
	for (int i = 0; i < bigger.size(); ++i) {
		EXPECT_EQ(bigger[i]->pos(), PileRow::heap_pose(3 - i, 120 * 30.0 / 104).position);
	}
}

TEST_F(PileRowTest, TheDemandMarkLiesAcrossTheTopCard) {
	set_speed(0);
	OpponentView::remember_initial(2, "Zawadi");
	show(pile_view({"5H", "AH"}, 8, 0, "", "H"), Json::array(), 2);
	Panel* mark = row->demand_mark();
	ASSERT_NE(mark, nullptr);
	EXPECT_EQ(mark->style().border_color, OpponentView::color_for_seat(2));
	EXPECT_EQ(mark->style().fill, PileRow::BAND_FILL);
	EXPECT_NEAR(mark->size().width(), 104 * 0.88, 1e-9);
	EXPECT_NEAR(mark->size().height(), 148 * 0.34, 1e-9);
	EXPECT_EQ(mark->pos(), row->discard_top()->pos() + QPointF(104 * 0.06, 148 * 0.33));
	EXPECT_GT(mark->zValue(), row->discard_top()->zValue());
	// The owner's disc with the initial, then the suit.
	QStringList texts;
	int pictures = 0;
	for (QGraphicsItem* item : mark->childItems()) {
		for (QGraphicsItem* inner : item->childItems()) {
			if (auto* label = qgraphicsitem_cast<Label*>(inner)) {
				texts << label->text();
			}
		}
		pictures += qgraphicsitem_cast<ImageItem*>(item) != nullptr ? 1 : 0;
	}
	EXPECT_EQ(texts, QStringList({"Z"}));
	EXPECT_EQ(pictures, 1);
	EXPECT_EQ(row->demand_shown(), "H");

	// A card demand without a known owner: gold rim, the rank ("10" for a ten) and its suit.
	show(pile_view({"AS", "AD"}, 8, 0, "TD", ""));
	mark = row->demand_mark();
	ASSERT_NE(mark, nullptr);
	EXPECT_EQ(mark->style().border_color, PileRow::KADI_GOLD);
	QStringList ranks;
	for (QGraphicsItem* item : mark->childItems()) {
		if (auto* label = qgraphicsitem_cast<Label*>(item)) {
			ranks << label->text();
		}
	}
	EXPECT_EQ(ranks, QStringList({"10"}));

	show(pile_view({"AS", "AD", "9D"}));
	EXPECT_EQ(row->demand_mark(), nullptr);
	EXPECT_EQ(row->demand_shown(), "");
	// With no discard there is no top card and no mark.
	show(pile_view({}, 8, 0, "", "S"));
	EXPECT_EQ(row->discard_top(), nullptr);
	EXPECT_EQ(row->demand_mark(), nullptr);
}

TEST_F(PileRowTest, ANewDemandIsStampedOnceAndBreathes) {
	show(pile_view({"5H", "AH"}, 8, 0, "", "H"));
	Panel* mark = row->demand_mark();
	ASSERT_NE(mark, nullptr);
	EXPECT_EQ(mark->scale_xy(), QPointF(1.5, 1.5));
	EXPECT_EQ(mark->opacity(), 0.0);
	step(300);
	EXPECT_NEAR(mark->scale_xy().x(), 1.0, 1e-9);
	EXPECT_EQ(mark->opacity(), 1.0);
	step(600);
	EXPECT_GT(TintEffect::tint_of(mark).x(), 1.25f);
	// Rebuilt for the same demand: shown at once.
	show(pile_view({"5H", "AH"}, 7, 0, "", "H"));
	EXPECT_EQ(row->demand_mark()->opacity(), 1.0);
	EXPECT_EQ(row->demand_mark()->scale_xy(), QPointF(1, 1));
	// The demand ends and the same suit is asked again later: stamped again.
	show(pile_view({"5H", "AH", "7H"}, 7));
	show(pile_view({"5H", "AH", "7H", "AC"}, 7, 0, "", "H"));
	EXPECT_EQ(row->demand_mark()->opacity(), 0.0);
}

TEST_F(PileRowTest, APressOnTheStackFeelsAlikeButDrawsOnlyWhenAllowed) {
	int draws = 0;
	QObject::connect(row, &PileRow::draw_requested, row, [&draws] { ++draws; });
	show(pile_view({"9H"}), Json::array());
	const QPointF centre = row->deck_point();
	press(centre);
	EXPECT_NEAR(row->draw_stack()->scale_xy().x(), 0.955, 1e-9);
	EXPECT_NEAR(row->draw_stack()->angle(), -1.2 * DEG, 1e-9);
	release(centre);
	step(300);
	EXPECT_NEAR(row->draw_stack()->scale_xy().x(), 1.0, 1e-9);
	EXPECT_NEAR(row->draw_stack()->angle(), 0.0, 1e-9);
	EXPECT_EQ(draws, 0);

	show(pile_view({"9H"}), PLAY_OR_DRAW);
	click(row->deck_point());
	EXPECT_EQ(draws, 1);
}

// A mouse rests on the stack before it clicks: the hover lifts the draw card above the touch
// surface, and the press must still draw, with a plain and with a hot stack alike.
TEST_F(PileRowTest, AHoveredStackDrawsOnAClickAndSettlesWhenLeft) {
	for (const Json& moves : {PLAY_OR_DRAW, DRAW_ONLY}) {
		SCOPED_TRACE(compact(moves));
		int draws = 0;
		const QMetaObject::Connection counted =
			QObject::connect(row, &PileRow::draw_requested, row, [&draws] { ++draws; });
		show(pile_view({"9H"}, static_cast<int>(moves.size()) + 8), moves);
		const QPointF centre = row->deck_point();
		hover(centre);
		step(500);
		ASSERT_TRUE(row->deck_node()->is_hovering());
		click(centre);
		EXPECT_EQ(draws, 1);
		click(centre);
		EXPECT_EQ(draws, 2);
		hover(nowhere());
		step(500);
		EXPECT_FALSE(row->deck_node()->is_hovering());
		EXPECT_EQ(row->deck_node()->zValue(), row->deck_node()->stack_z());
		QObject::disconnect(counted);
	}
}

TEST_F(PileRowTest, TheSlotTakesDropsAndTapsAndGlowsUnderADrag) {
	set_speed(0);
	QStringList dropped;
	int taps = 0;
	QObject::connect(row, &PileRow::card_dropped, row, [&dropped](const QString& code) { dropped << code; });
	QObject::connect(row, &PileRow::history_requested, row, [&taps] { ++taps; });
	OpponentView::remember_initial(1, "Baraka");
	show(pile_view({"9H", "9S"}), Json::array(), -1, 0, 1);
	EXPECT_EQ(row->discard_top()->rim(), OpponentView::color_for_seat(1));
	click(row->pile_point());
	EXPECT_EQ(taps, 1);
	const Json payload = {{"kadi_card", "9C"}};
	ASSERT_TRUE(row->discard_node()->can_drop(payload));
	EXPECT_EQ(TintEffect::tint_of(row->discard_node()), QVector3D(1.2f, 1.2f, 1.0f));
	row->discard_node()->drop(payload);
	EXPECT_EQ(dropped, QStringList({"9C"}));
	EXPECT_EQ(TintEffect::tint_of(row->discard_node()), TintEffect::WHITE);
}

TEST_F(PileRowTest, ACardDrawnFromItsPictureKeepsItsOpacityAndTint) {
	// White at half opacity over black is mid grey, once: a picture must not fade it twice.
	auto* ground = new ColorRect(Qt::black);
	ground->set_size(QSizeF(100, 100));
	scene->addItem(ground);
	auto* patch = new ColorRect(Qt::white, ground);
	patch->set_size(QSizeF(50, 50));
	patch->setOpacity(0.5);
	TintEffect* effect = TintEffect::of(patch);
	ASSERT_NE(effect, nullptr);
	EXPECT_EQ(TintEffect::of(patch), effect);
	EXPECT_NEAR(picture().pixelColor(25, 25).red(), 128, 3);
	// A tint multiplies each channel; above 1 it stays at full.
	effect->set_tint(QVector3D(0.5f, 2.0f, 1.0f));
	const QColor tinted = picture().pixelColor(25, 25);
	EXPECT_NEAR(tinted.red(), 64, 3);
	EXPECT_NEAR(tinted.green(), 128, 3);
	EXPECT_NEAR(tinted.blue(), 128, 3);
	patch->setOpacity(1.0);
	EXPECT_NEAR(picture().pixelColor(25, 25).green(), 255, 1);
}

TEST_F(PileRowTest, AnOddViewBuildsAnEmptyHeap) {
	set_speed(0);
	PileInput in;
	in.view = Json::object({{"recent_discards", "lots"}, {"draw_count", "x"}, {"penalty_stack", Json::array()}});
	in.moves = Json::object();
	EXPECT_TRUE(row->refresh(in));
	EXPECT_TRUE(heap().empty());
	EXPECT_EQ(row->deck_node()->caption(), "0");
	in.view = Json(nullptr);
	row->refresh(in);
	EXPECT_EQ(row->discard_top(), nullptr);
}

}  // namespace
}  // namespace kadi
