// The hand fan: geometry, order, live cards and their marks, and the slide of a reflow.
#include "game/views/hand_fan.h"

#include <cmath>

#include "game/ui/motion.h"
#include "game/ui/scroll_area.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/hand_browser.h"
#include "game/widgets/opponent_view.h"
#include "meta/settings.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::many_cards;
using kadi_test::ViewsTest;
using Codes = std::vector<std::string>;

// Cards of 104 x 150: strip 46, side margin 150 sin(0.13) + 12 = 31.445121, swing 6.7392, fan
// height 150 + 92 + 6.7392 = 248.7392; a card that is neither live nor picked stands at
// y = 248.7392 - 6.7392 - 150 - 16 sin(t pi) = 92 - 16 sin(t pi).
constexpr double G = 31.445121392954228;
constexpr double FAN_H = 248.7392;
constexpr double ZONE_W = 688;

// The list keeps the order of the codes, and that order matters: the first code is the card that
// opens the play, the later ones follow it.
Json play(const Codes& cards) {
	Json list = Json::array();
	for (const std::string& c : cards) {
		list.push_back(c);
	}
	return {{"type", "play"}, {"cards", list}};
}

// A two-seat view seen from seat 0; the flag sets the call of that own seat, while seat 1 stays
// uncalled.
Json view_of(const Codes& hand, bool kadi = false) {
	Json codes = Json::array();
	for (const std::string& c : hand) {
		codes.push_back(c);
	}
	return {{"seat", 0}, {"hand", codes}, {"kadi_called", Json::array({kadi, false})}};
}

class HandFanTest : public ViewsTest {
protected:
	void SetUp() override {
		// Has to run before addItem below, since the scene pointer is null until the fixture has
		// set it up.
		ViewsTest::SetUp();
		hand = new HandFan;
		hand->setPos(16, 800);
		hand->set_zone_size(QSizeF(ZONE_W, FAN_H));
		// The scene takes ownership here, so the fixture keeps a plain pointer and must not delete
		// the fan itself.
		scene->addItem(hand);
	}
	// Paints a hand that may play nothing (no live cards) unless moves are given.
	bool paint(const Codes& codes, Json moves = Json::array(), bool turn = false, Codes selected = {}) {
		HandInput in;
		in.view = view_of(codes);
		in.moves = std::move(moves);
		in.is_turn = turn;
		in.selected = std::move(selected);
		// True means the fan was built anew, false that the input matched the last one and the
		// cards were left alone.
		return hand->refresh(in);
	}
	// Gives the order on screen from left to right. It can differ from hand_order(), the player's
	// own order, because playable cards may be moved to the front for display.
	Codes shown() const {
		Codes out;
		for (CardView* card : hand->cards()) {
			out.push_back(card->code().toStdString());
		}
		return out;
	}
	// Where a card stands in the hand row.
	QPointF in_row(const CardView* card) const { return hand->fan()->pos() + card->pos(); }
	// Changes the settings in memory, so call it before the paint it should affect. Under "auto" a
	// paint sorts the fan again, and an order set by a test would be lost.
	static void manual() { SettingsStore::data()["hand_sort"] = "manual"; }

	HandFan* hand = nullptr;
};

TEST_F(HandFanTest, CardsOverlapOnAShallowArc) {
	struct Row {
		int count;
		int index;
		double x, y, rotation;
	};
	// With t = index / (count - 1), a card turns by (t - 0.5) x 0.26 radians. Card 10 of 20 has t
	// = 10/19 = 0.5263, so it turns by 0.0068421 and rises 16 sin(t pi) = 15.945 to y = 76.0546. A
	// lone card has no such t, as count - 1 is zero, and stands upright at the top of the arc.
	const Row rows[] = {
		{1, 0, G, 76.0, 0.0},
		{7, 0, G, 92.0, -0.13},
		{7, 3, G + 3 * 46, 76.0, 0.0},
		{7, 6, G + 6 * 46, 92.0, 0.13},
		{20, 0, G, 92.0, -0.13},
		{20, 10, G + 10 * 46, 76.054648, 0.0068421},
		{20, 19, G + 19 * 46, 92.0, 0.13},
		{30, 15, G + 15 * 46, 76.023465, 0.0044828},
		{30, 29, G + 29 * 46, 92.0, 0.13},
	};
	// At speed 0 the cards reach their final places within the paint, so the positions can be
	// checked without stepping the clock.
	set_speed(0);
	for (const Row& row : rows) {
		SCOPED_TRACE(testing::Message() << row.count << " cards, card " << row.index);
		// Drops the order kept from the previous row, so that each count is laid out like a first
		// paint.
		hand->clear_order();
		paint(many_cards(row.count));
		const QList<CardView*> cards = hand->cards();
		// Stops here on a wrong count, because row.index would otherwise reach past the end of the
		// list.
		ASSERT_EQ(cards.size(), row.count);
		// For 7 cards this is 104 + 6 x 46 + 62.890243 = 442.890243: one full card, a strip for
		// each further card and a margin on both sides.
		const double fan_w = 104 + (row.count - 1) * 46 + 2 * G;
		EXPECT_NEAR(hand->fan()->size().width(), fan_w, 1e-6);
		EXPECT_NEAR(hand->fan()->size().height(), FAN_H, 1e-6);
		const CardView* card = cards[row.index];
		EXPECT_NEAR(card->pos().x(), row.x, 1e-6);
		EXPECT_NEAR(card->pos().y(), row.y, 1e-6);
		EXPECT_NEAR(card->angle(), row.rotation, 1e-7);
		EXPECT_EQ(card->pivot(), QPointF(52, 150));
		EXPECT_EQ(card->card_size(), QSizeF(104, 150));
		// Every card lies over the one to its left, one strip further on.
		for (int i = 1; i < cards.size(); ++i) {
			EXPECT_NEAR(cards[i]->pos().x() - cards[i - 1]->pos().x(), 46.0, 1e-9);
			EXPECT_GT(cards[i]->zValue(), cards[i - 1]->zValue());
		}
		// Turned about their bottom centres, the cards stay inside the fan.
		const QRectF fan_rect = hand->fan()->rect().adjusted(-0.01, -0.01, 0.01, 0.01);
		for (const CardView* c : cards) {
			// mapToParent includes the turn, so this box is wider than the card. The first card,
			// turned by -0.13, swings its top left corner about 19.0 to the left, which uses up
			// part of the 31.4 margin and leaves about 12.4.
			const QRectF on_fan = c->mapToParent(c->rect()).boundingRect();
			EXPECT_TRUE(fan_rect.contains(on_fan)) << c->code().toStdString();
		}
	}
}

TEST_F(HandFanTest, ANarrowFanIsCentredAndAWideOneScrollsFromTheLeft) {
	set_speed(0);
	paint(many_cards(7));
	flush();
	// The free width is split evenly: (688 - 442.890243) / 2 = 122.554879.
	EXPECT_NEAR(hand->fan()->pos().x(), (ZONE_W - (104 + 6 * 46 + 2 * G)) / 2, 1e-6);
	EXPECT_FALSE(hand->browser()->isVisible());
	// h_maximum is the width of the content, not the distance left to scroll. For a fan that fits
	// it equals the zone width; for the 30 cards below it is 1500.89.
	EXPECT_DOUBLE_EQ(hand->scroll()->h_maximum(), ZONE_W);

	paint(many_cards(30));
	flush();
	EXPECT_EQ(hand->fan()->pos().x(), 0);
	EXPECT_NEAR(hand->scroll()->h_maximum(), 104 + 29 * 46 + 2 * G, 1e-6);
	EXPECT_TRUE(hand->browser()->isVisible());
	EXPECT_EQ(hand->browser()->count, 30);
}

TEST_F(HandFanTest, LiveCardsStandHigherAndPickedOnesHigherStill) {
	set_speed(0);
	const Codes codes = {"4C", "5D", "9H"};
	// Sorted 4C 5D 9H; 5D and 9H open (5D also leads into 9H), so on the own turn they lead.
	const Json moves = Json::array({play({"5D"}), play({"9H"}), play({"5D", "9H"}), Json{{"type", "draw"}}});
	paint(codes, moves, true);
	const QList<CardView*> cards = hand->cards();
	ASSERT_EQ(shown(), Codes({"5D", "9H", "4C"}));
	// t = 0, 0.5, 1: the middle card rises 16 by the arc.
	EXPECT_NEAR(cards[0]->pos().y(), 92 - 12, 1e-9);
	// Two rises add up on the middle card: 16 from the arc and 12 for being live, which gives y =
	// 64.
	EXPECT_NEAR(cards[1]->pos().y(), 92 - 16 - 12, 1e-9);
	EXPECT_NEAR(cards[2]->pos().y(), 92, 1e-9);
	EXPECT_FALSE(cards[0]->is_disabled());
	EXPECT_TRUE(cards[0]->draggable());
	EXPECT_TRUE(cards[2]->is_disabled());
	EXPECT_FALSE(cards[2]->draggable());

	paint(codes, moves, true, {"5D"});
	const QList<CardView*> picked = hand->cards();
	ASSERT_EQ(shown(), Codes({"5D", "9H", "4C"}));
	EXPECT_TRUE(picked[0]->selected());
	// The lift of 26 for a picked card replaces the 12 of a live one and is not added to it: y is
	// 66, not 54.
	EXPECT_NEAR(picked[0]->pos().y(), 92 - 26, 1e-9);
	EXPECT_EQ(picked[0]->scale_xy(), QPointF(1, 1));
	// Still under the next card.
	EXPECT_LT(picked[0]->zValue(), picked[1]->zValue());
	// 9H extends the pick; 4C is dead.
	EXPECT_FALSE(picked[1]->is_disabled());
	EXPECT_TRUE(picked[2]->is_disabled());
}

TEST(HandOrder, PenaltyCardsLeadThenAcesJumpsQuestionsAndAnswers) {
	// Within a group the rank decides before the suit: 2S stands before 2H, yet 9S comes after 7H.
	Codes hand = {"7H", "JOK1", "2H", "AD", "KC", "QH", "3D", "9S", "4C", "8S", "JS", "2S"};
	std::stable_sort(hand.begin(), hand.end(), HandFan::hand_before);
	EXPECT_EQ(hand, Codes({"JOK1", "2S", "2H", "3D", "AD", "JS", "KC", "8S", "QH", "4C", "7H", "9S"}));
	const std::pair<const char*, int> groups[] = {{"JOK2", 0}, {"2C", 1}, {"3S", 1}, {"AH", 2}, {"JD", 3}, {"KS", 3},
	                                              {"8C", 4},   {"QD", 4}, {"4H", 5}, {"TD", 5}, {"", 5}};
	for (const auto& [code, group] : groups) {
		EXPECT_EQ(HandFan::rank_group(code), group) << code;
	}
	// Two jokers tie, so neither may come before the other. A sort needs this from its comparison,
	// and the stable sort then leaves them in the order they were dealt.
	EXPECT_FALSE(HandFan::hand_before("JOK1", "JOK2"));
	EXPECT_FALSE(HandFan::hand_before("JOK2", "JOK1"));
	// The second list just names the playable cards; its order has no effect. 5D leads 9H because
	// it stands first in the hand, and the rest follow in hand order too.
	EXPECT_EQ(HandFan::playable_first({"KS", "QH", "4C", "5D", "9H"}, {"9H", "5D"}),
	          Codes({"5D", "9H", "KS", "QH", "4C"}));
}

TEST_F(HandFanTest, TheFirstPaintSortsAndNewCardsJoinAtTheRightSorted) {
	set_speed(0);
	manual();
	paint({"9H", "4C", "KS", "2D"});
	// Manual mode still sorts the first paint, as there is no earlier order to keep.
	EXPECT_EQ(hand->hand_order(), Codes({"2D", "KS", "4C", "9H"}));
	hand->set_hand_order({"9H", "2D", "KS", "4C"});
	paint({"9H", "4C", "KS", "2D", "AS", "3C"});
	// The two new cards are sorted among themselves before they are appended, so 3C precedes AS
	// although AS was listed first.
	EXPECT_EQ(hand->hand_order(), Codes({"9H", "2D", "KS", "4C", "3C", "AS"}));
	// Played cards leave the order; the rest keep theirs.
	paint({"9H", "4C", "AS"});
	EXPECT_EQ(hand->hand_order(), Codes({"9H", "4C", "AS"}));
	// Automatic sorting keeps the whole fan sorted.
	SettingsStore::data()["hand_sort"] = "auto";
	paint({"9H", "4C", "AS", "2C"});
	EXPECT_EQ(hand->hand_order(), Codes({"2C", "AS", "4C", "9H"}));
	EXPECT_EQ(shown(), Codes({"2C", "AS", "4C", "9H"}));
}

TEST_F(HandFanTest, PlayableCardsLeadOnlyOnTheOwnTurnWithTheSettingOn) {
	set_speed(0);
	manual();
	const Codes codes = {"4C", "9H", "KS", "5D", "QH"};
	// The playable cards are named here in the opposite order to the hand, and the draw move
	// carries no cards at all.
	const Json moves = Json::array({play({"9H"}), play({"5D"}), Json{{"type", "draw"}}});
	// The player's order: KS QH 4C 5D 9H (sorted at the first paint).
	paint(codes, moves, true);
	EXPECT_EQ(shown(), Codes({"5D", "9H", "KS", "QH", "4C"}));
	// A pick does not reshuffle the fan.
	paint(codes, moves, true, {"9H"});
	EXPECT_EQ(shown(), Codes({"5D", "9H", "KS", "QH", "4C"}));
	paint(codes, moves, false);
	// Leading with the playable cards affects the display alone. The stored order was not touched,
	// so it comes back as soon as the turn ends.
	EXPECT_EQ(shown(), Codes({"KS", "QH", "4C", "5D", "9H"}));
	SettingsStore::data()["playable_first"] = false;
	paint(codes, moves, true);
	EXPECT_EQ(shown(), Codes({"KS", "QH", "4C", "5D", "9H"}));
}

TEST_F(HandFanTest, APlaySlidesEveryRemainingCardFromWhereItStood) {
	manual();
	const Codes before = {"4C", "5C", "6C", "7C", "9C", "TC", "4D"};
	paint(before);
	// Lets the first cards finish arriving, so that the positions noted next are resting places.
	step(1000);
	std::map<std::string, QPointF> old;
	std::map<std::string, double> old_angle;
	for (CardView* card : hand->cards()) {
		// Positions are compared in the row, not in the fan, because the fan itself moves. Going
		// from 7 to 6 cards shifts its centred left edge from 122.55 to 145.55, so a card that
		// seems to stand still has to start 23 further left inside the fan.
		old[card->code().toStdString()] = in_row(card);
		old_angle[card->code().toStdString()] = card->angle();
	}
	Codes after = before;
	after.erase(after.begin() + 2);  // 6C is played
	EXPECT_TRUE(paint(after));
	// Starts the queued animations without moving the clock, which shows the slide at its very
	// first moment: each card is still where it stood before the play.
	flush();
	const QList<CardView*> cards = hand->cards();
	ASSERT_EQ(cards.size(), 6);
	for (CardView* card : cards) {
		const std::string code = card->code().toStdString();
		EXPECT_NEAR(in_row(card).x(), old[code].x(), 1e-6) << code;
		EXPECT_NEAR(in_row(card).y(), old[code].y(), 1e-6) << code;
		EXPECT_NEAR(card->angle(), old_angle[code], 1e-9) << code;
	}
	step(400);
	for (int i = 0; i < cards.size(); ++i) {
		// Six cards give five steps. Card 2 has t = 0.4, so y = 92 - 16 sin(0.4 pi) = 76.783 and
		// the angle is -0.026.
		const double t = i / 5.0;
		EXPECT_NEAR(cards[i]->pos().x(), G + 46 * i, 1e-6) << i;
		EXPECT_NEAR(cards[i]->pos().y(), 92 - 16 * std::sin(t * M_PI), 1e-6) << i;
		EXPECT_NEAR(cards[i]->angle(), (t - 0.5) * 0.26, 1e-9) << i;
	}
}

TEST_F(HandFanTest, ANewCardRisesIntoPlaceAndANewCardSizeDoesNotSlide) {
	manual();
	paint({"4C", "5C"});
	step(1000);
	paint({"4C", "5C", "6C"});
	flush();
	CardView* fresh = hand->cards()[2];
	EXPECT_EQ(fresh->opacity(), 0.0);
	// At the right end t is 1 and the arc adds nothing, so the card starts 18 below its resting y
	// of 92, at 110, and fades in as it rises.
	EXPECT_NEAR(fresh->pos().y(), 92 + 18, 1e-6);
	step(400);
	EXPECT_EQ(fresh->opacity(), 1.0);
	EXPECT_NEAR(fresh->pos().y(), 92, 1e-6);

	CardView::SIZE_HAND = QSizeF(120, 120 * 150.0 / 104);
	// Makes the next paint build the cards again at the new size.
	hand->clear_cache();
	paint({"4C", "5C"});
	flush();
	for (CardView* card : hand->cards()) {
		EXPECT_EQ(card->opacity(), 1.0);
		// The part that comes from the card height grows with the size, while the 12 stays fixed:
		// 173.077 sin(0.13) + 12 = 34.437. The strip is now 53.077, so 5C stands at 87.514, and it
		// must be there with no step of the clock.
		const double g = 120 * 150.0 / 104 * std::sin(0.13) + 12;
		EXPECT_NEAR(card->pos().x(), g + (card->code() == "4C" ? 0 : 120 * 46.0 / 104), 1e-6);
	}
}

TEST_F(HandFanTest, OnlyOpenersOfMultiCardPlaysCarryTheChainBadge) {
	set_speed(0);
	manual();
	// Searches the direct children of the card for the panel with the chain's object name and
	// returns null when the card carries none.
	const auto badge_of = [](const CardView* card) -> KitItem* {
		for (QGraphicsItem* child : card->childItems()) {
			auto* item = qgraphicsitem_cast<Panel*>(child);
			if (item != nullptr && item->objectName() == QString::fromUtf8(views_keys::CHAIN_LINK.data())) {
				return item;
			}
		}
		return nullptr;
	};
	const Codes codes = {"8S", "QS", "4C"};
	const Json chains = Json::array({play({"8S"}), play({"8S", "QS"}), play({"QS"}), play({"4C"})});
	paint(codes, chains, true);
	std::map<std::string, KitItem*> badges;
	for (CardView* card : hand->cards()) {
		badges[card->code().toStdString()] = badge_of(card);
	}
	EXPECT_NE(badges["8S"], nullptr);
	EXPECT_EQ(badges["QS"], nullptr);
	EXPECT_EQ(badges["4C"], nullptr);
	// With 8S picked, QS gets the badge as well, because the play 8S, QS continues with it. 4C
	// takes part in no longer play and stays without.
	paint(codes, chains, true, {"8S"});
	for (CardView* card : hand->cards()) {
		EXPECT_EQ(badge_of(card) != nullptr, card->code() != "4C") << card->code().toStdString();
	}
	paint(codes, Json::array({play({"8S"}), play({"QS"})}), true);
	for (CardView* card : hand->cards()) {
		EXPECT_EQ(badge_of(card), nullptr);
	}
	// The badge sits on the face inside the exposed strip, below a quarter of the card.
	for (double width : {80.0, 104.0, 152.0, 210.0}) {
		SCOPED_TRACE(width);
		CardView::SIZE_HAND = QSizeF(width, width * 150 / 104);
		paint(codes, chains, true);
		for (CardView* card : hand->cards()) {
			if (KitItem* badge = badge_of(card)) {
				const QRectF box = badge->mapToParent(badge->rect()).boundingRect();
				// The next card covers all but the left strip of this one, so a badge reaching
				// further right would be partly hidden. At width 80 the strip is 35.4 wide and the
				// badge must start at least 28.8 down.
				EXPECT_LE(box.right(), width * 46 / 104);
				EXPECT_GE(box.top(), width * 150 / 104 / 4);
			}
		}
	}
}

TEST_F(HandFanTest, ArrivalsCarryTheirSendersMarksAndInFlightCopiesWait) {
	set_speed(0);
	manual();
	OpponentView::remember_initial(1, "Baraka");
	HandInput in;
	in.view = view_of({"4C", "4C", "5D", "9H"});
	// Each mark pairs a code with the seat that sent the card. The -1 names no seat, and its card
	// gets the general accent colour instead of a seat colour.
	in.fresh = {{"4C", 1}, {"9H", -1}};
	// The number is how many copies of the code are still on their way, so just one of the two 4C
	// is hidden.
	in.hidden_arrivals = {{"4C", 1}};
	hand->refresh(in);
	const QList<CardView*> cards = hand->cards();
	ASSERT_EQ(shown(), Codes({"4C", "4C", "5D", "9H"}));
	// The first 4C takes the first mark; the later copy is the one still in flight.
	EXPECT_EQ(cards[0]->rim(), OpponentView::color_for_seat(1));
	EXPECT_TRUE(cards[0]->isVisible());
	EXPECT_FALSE(cards[1]->isVisible());
	EXPECT_EQ(cards[1]->rim(), QColor(Qt::transparent));
	EXPECT_EQ(cards[2]->rim(), QColor(Qt::transparent));
	EXPECT_EQ(cards[3]->rim(), HandFan::FRESH_ACCENT);
	// Hidden slots keep their places.
	EXPECT_NEAR(cards[2]->pos().x(), G + 2 * 46, 1e-6);

	// Own cards already thrown leave the fan before the host confirms them.
	in.hidden_arrivals.clear();
	// These are counts as well: one of the two 4C and the single 9H go, although the view still
	// lists all four cards.
	in.released = {{"4C", 1}, {"9H", 1}};
	hand->refresh(in);
	EXPECT_EQ(shown(), Codes({"4C", "5D"}));
}

TEST_F(HandFanTest, AKadiCallGildsEveryRim) {
	set_speed(0);
	HandInput in;
	in.view = view_of({"4C", "5D"}, true);
	hand->refresh(in);
	for (CardView* card : hand->cards()) {
		EXPECT_EQ(card->rim(), HandFan::KADI_GOLD);
	}
}

TEST_F(HandFanTest, DroppingACardOnAnotherMovesItJustBefore) {
	set_speed(0);
	manual();
	int changes = 0;
	QObject::connect(hand, &HandFan::order_changed, hand, [&changes] { ++changes; });
	const Codes codes = {"4C", "9H", "KS", "5D", "QH"};
	paint(codes);
	ASSERT_EQ(hand->hand_order(), Codes({"KS", "QH", "4C", "5D", "9H"}));
	// The first code is the dragged card, the second the card it is dropped on. 9H leaves the
	// right end and lands just before QH.
	hand->on_reorder("9H", "QH");
	flush();
	EXPECT_EQ(hand->hand_order(), Codes({"KS", "9H", "QH", "4C", "5D"}));
	EXPECT_EQ(shown(), Codes({"KS", "9H", "QH", "4C", "5D"}));
	EXPECT_EQ(changes, 1);
	// Three drops that must change nothing and send no signal: a card on itself, a card that is
	// not in the hand, and a target that is not in the hand.
	hand->on_reorder("9H", "9H");
	hand->on_reorder("AS", "QH");
	hand->on_reorder("QH", "AS");
	flush();
	EXPECT_EQ(hand->hand_order(), Codes({"KS", "9H", "QH", "4C", "5D"}));
	EXPECT_EQ(changes, 1);
	// In automatic mode a drop switches the saved setting to manual.
	SettingsStore::data()["hand_sort"] = "auto";
	// Staying in automatic mode would undo the drop, since the next paint would sort 5D back
	// behind KS.
	hand->on_reorder("5D", "KS");
	flush();
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");
	// Reads the file back to prove that the switch to manual was saved and not just changed in
	// memory.
	const JsonRead saved = read_json_file(SettingsStore::path());
	EXPECT_EQ(json_string(member(saved.value, "hand_sort")), "manual");
	EXPECT_EQ(hand->hand_order().front(), "5D");
}

TEST_F(HandFanTest, SortingNowAndTheAutomaticToggle) {
	set_speed(0);
	manual();
	std::vector<std::string> haptics;
	motion::set_haptic_player([&haptics](std::string_view pattern) { haptics.emplace_back(pattern); });
	paint({"4C", "9H", "KS"});
	hand->set_hand_order({"9H", "4C", "KS"});
	// Sorts once and leaves the mode at manual, so the player can rearrange the cards again
	// afterwards.
	hand->sort_hand();
	EXPECT_EQ(hand->hand_order(), Codes({"KS", "4C", "9H"}));
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");
	EXPECT_EQ(haptics, std::vector<std::string>({"riffle"}));
	hand->set_hand_order({"9H", "4C", "KS"});
	// Switching to automatic sorts the hand at once, without waiting for another paint.
	hand->toggle_auto_sort();
	EXPECT_EQ(SettingsStore::hand_sort(), "auto");
	EXPECT_EQ(hand->hand_order(), Codes({"KS", "4C", "9H"}));
	hand->toggle_auto_sort();
	EXPECT_EQ(SettingsStore::hand_sort(), "manual");
	// One riffle came from sort_hand and a single one from the two toggles together.
	EXPECT_EQ(haptics.size(), 2u);
	// The player refers to the local list above, so it has to be removed before that list goes out
	// of scope.
	motion::set_haptic_player({});
}

TEST_F(HandFanTest, TheTurnStartGlidesAScrolledFanBackToItsStart) {
	manual();
	const Codes codes = many_cards(30);
	paint(codes);
	flush();
	hand->scroll()->set_h_value(500);
	// Makes sure the fan really is scrolled; otherwise the final check for 0 would prove nothing.
	// The 30 cards leave 1500.89 - 688 = 812.89 to scroll, so 500 is within reach.
	ASSERT_EQ(hand->scroll()->h_value(), 500);
	paint(codes, Json::array({play({codes.back()})}), true);
	step(16 + 400);
	EXPECT_EQ(hand->scroll()->h_value(), 0);
}

TEST_F(HandFanTest, RepaintingTheSameHandBuildsNothing) {
	set_speed(0);
	EXPECT_TRUE(paint({"4C", "5D"}));
	CardView* first = hand->cards()[0];
	EXPECT_FALSE(paint({"4C", "5D"}));
	// The same pointer shows that the card was kept, not replaced by an equal one.
	EXPECT_EQ(hand->cards()[0], first);
	hand->clear_cache();
	EXPECT_TRUE(paint({"4C", "5D"}));
}

TEST_F(HandFanTest, PressesOnCardsAreHandedOn) {
	set_speed(0);
	manual();
	QStringList pressed;
	int refused = 0;
	QObject::connect(hand, &HandFan::card_pressed, hand, [&pressed](const QString& code) { pressed << code; });
	QObject::connect(hand, &HandFan::card_refused, hand, [&refused](CardView*) { ++refused; });
	paint({"4C", "5D"}, Json::array({play({"4C"})}), true);
	const QList<CardView*> cards = hand->cards();
	ASSERT_EQ(shown(), Codes({"4C", "5D"}));
	// Each point is mapped from the card, so its turn and lift are accounted for. x = 20 lies in
	// the strip of 46 that the second card leaves open.
	click(cards[0]->mapToScene(QPointF(20, 60)));
	click(cards[1]->mapToScene(QPointF(80, 60)));
	EXPECT_EQ(pressed, QStringList({"4C"}));
	// A press on a dead card is reported as refused and does not also count as pressed.
	EXPECT_EQ(refused, 1);
}

}  // namespace
}  // namespace kadi
