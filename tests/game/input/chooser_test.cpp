// The chain chooser and the demand choosers: what they list, how they are laid out and placed, the
// one move each pick sends, and every way of closing them without sending anything.
#include <cmath>
#include <cstdlib>

#include <QDir>

#include "engine/events.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/ui_keys.h"
#include "game/ui/scroll_area.h"
#include "input_rig.h"
#include "locale/strings.h"

namespace kadi {
namespace {

using kadi_test::InputRig;
using Pick = Selection::Pick;

// Adds to the input rig the deals and openings that the chooser tests share. The readers return an
// empty title or rectangle when the widget does not exist, so a missing chooser fails an
// expectation instead of crashing the test.
class ChooserTest : public InputRig {
protected:
	QString text(std::string_view key, const TextArgs& args = {}) { return QString::fromStdString(Strings::text(key, args)); }
	QString title() const { return input->_chooser_title ? input->_chooser_title->text() : QString(); }
	// Mapped to the scene so that it can be compared with table coordinates such as HAND_TOP,
	// wherever the chooser hangs in the item tree.
	QRectF chooser_rect() const {
		return input->_chooser ? input->_chooser->mapRectToScene(input->_chooser->rect()) : QRectF();
	}
	QRectF scrim_rect() const {
		return input->_scrim ? input->_scrim->mapRectToScene(input->_scrim->rect()) : QRectF();
	}
	void save_shot(const char* name) {
		// Pictures for a person to look at, only when asked for.
		const char* folder = std::getenv("KADI_INPUT_SHOTS");
		// With the variable unset nothing is even rendered, so an ordinary run writes no files.
		if (folder != nullptr) {
			render().save(QDir(QString::fromUtf8(folder)).filePath(QString::fromUtf8(name)));
		}
	}
	// One Ace, no penalty: top 5S, the hand AS 5H 9C.
	void deal_one_ace() { deal({{"AS", "5H", "9C"}, {"4D", "KC"}}, "5S"); }
	// Two Aces: top 9S, the hand AS AH 5D.
	void deal_two_aces() { deal({{"AS", "AH", "5D"}, {"4D", "KC"}}, "9S"); }
	// Opens the one-Ace suit chooser.
	void open_suit_chooser() {
		deal_one_ace();
		tap("AS");
		// A play settled by a single tap is acted on at the end of the frame, so the demand
		// chooser is not there until one frame has passed.
		step(16);
		// A failed ASSERT in a helper returns from the helper only; the test that called it runs
		// on.
		ASSERT_EQ(mode(), input_keys::MODE_DEMAND);
		step(200);  // faded in
	}
	// Opens the rank chooser of the two-Ace play.
	void open_rank_chooser() {
		deal_two_aces();
		tap("AS");
		// The pick on its own comes first, so button 1 is the pair of Aces, the play that asks for
		// a card and not just a suit.
		ASSERT_EQ(routes(), (std::vector<Pick>{{"AS"}, {"AS", "AH"}}));
		tap_button(route_button(1));
		// No frame is stepped first: a route button acts at once, unlike the tap on a lone Ace.
		ASSERT_EQ(mode(), input_keys::MODE_DEMAND);
		step(200);  // faded in
	}
	// Closing has to undo everything together: the panel, the mode, the picked cards and the
	// scrim. A pick left behind would still be there at the next tap.
	void expect_closed_and_nothing_sent() {
		EXPECT_FALSE(chooser_shown());
		EXPECT_EQ(mode(), "");
		EXPECT_TRUE(input->_selected.empty());
		EXPECT_TRUE(chosen.empty());
		// The scrim may be gone or merely hidden; both count as closed.
		EXPECT_FALSE(input->_scrim && input->_scrim->isVisible());
	}
};

// Dealt on a 4H: QH opens, QS may follow it, and 8S or 7S may follow QS, so a tap on QH alone
// already gives several routes.
const std::vector<std::vector<std::string>> TWO_QUEENS = {{"QH", "QS", "8S", "7S"}, {"9C", "KD"}};

TEST_F(ChooserTest, OneAceAsksForASuitInTwoRowsOfTwo) {
	open_suit_chooser();
	EXPECT_EQ(title(), text(input_keys::CHOOSE_SUIT));
	EXPECT_EQ(input->_chooser_title->font_size(), TableInput::DEMAND_TITLE_SIZE);
	// Asserted, not just expected, because the checks below index the buttons up to 4.
	ASSERT_EQ(input->_option_buttons.size(), 5u) << "four suits and Cancel";
	// Buttons are numbered row by row: 0 and 1 on top, 2 and 3 beneath them, Cancel last on a row
	// of its own.
	const auto pos = [&](std::size_t i) { return option_button(i)->pos(); };
	EXPECT_EQ(pos(0).y(), pos(1).y());
	EXPECT_EQ(pos(2).y(), pos(3).y());
	EXPECT_GT(pos(2).y(), pos(0).y());
	EXPECT_EQ(pos(0).x(), pos(2).x());
	EXPECT_GT(pos(1).x(), pos(0).x());
	EXPECT_GT(pos(4).y(), pos(2).y());
	EXPECT_EQ(option_button(4), input->_cancel_button.data());
	EXPECT_EQ(option_button(4)->text(), text(input_keys::CANCEL));
	for (std::size_t i = 0; i < 4; ++i) {
		EXPECT_TRUE(option_button(i)->text().isEmpty()) << "a suit button shows the suit's symbol only";
		EXPECT_GE(option_button(i)->size().height(), TableInput::CHOICE_HEIGHT);
	}
	EXPECT_NEAR(chooser_rect().width(), 720 * TableInput::DEMAND_WIDTH_SHARE, 0.01);
	EXPECT_EQ(scrim_rect(), QRectF(0, 0, 720, 1100)) << "modal: the scrim covers the hand too";
	save_shot("kadi_input_one_ace.png");

	// Suits in the order spades, hearts, diamonds, clubs: hearts is the second.
	tap_button(option_button(1));
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"AS"}, Json{{"demand_suit", "H"}}));
	// This runs the move through the rules engine; the events read next come from that call, so it
	// has to stand first.
	expect_engine_takes(chosen[0]);
	const Json demanded = TableFixture::find_event(last_events, Events::SUIT_DEMANDED);
	EXPECT_EQ(json_string(member(demanded, "suit")), "H");
	EXPECT_FALSE(chooser_shown());
	EXPECT_EQ(mode(), "");
}

TEST_F(ChooserTest, EveryWayOutOfTheSuitChooserSendsNothing) {
	struct Way {
		const char* name;
		std::function<void()> leave;
	};
	// The lambdas fetch the Cancel button when they are called, not when the table is built,
	// because each pass opens its own chooser.
	const Way ways[] = {
	    {"the Cancel button", [this] { tap_button(input->_cancel_button.data()); }},
	    {"a tap on the scrim", [this] { click(QPointF(30, 40)); }},
	    {"the cancel key", [this] { EXPECT_TRUE(input->on_cancel_key()); }},
	};
	for (const Way& way : ways) {
		SCOPED_TRACE(way.name);
		open_suit_chooser();
		way.leave();
		expect_closed_and_nothing_sent();
		// The cancel key reports whether it closed something, so a second press returns false.
		EXPECT_FALSE(input->on_cancel_key()) << "nothing left to cancel";
		// Still the player's turn: the Ace can be tapped again.
		tap("AS");
		step(16);
		EXPECT_EQ(mode(), input_keys::MODE_DEMAND);
		// The tap above opened the chooser again; it is shut here so that the next pass starts
		// with none.
		input->_close_chooser();
	}
}

TEST_F(ChooserTest, TwoAcesAskForACardRankFirstThenSuit) {
	open_rank_chooser();
	EXPECT_EQ(title(), text(input_keys::CHOOSE_RANK));
	ASSERT_EQ(input->_option_buttons.size(), 14u) << "thirteen ranks and Cancel";
	const QStringList ranks = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
	for (int i = 0; i < ranks.size(); ++i) {
		EXPECT_EQ(option_button(static_cast<std::size_t>(i))->text(), ranks[i]);
	}
	// Rows of four: 4, 4, 4 and 1.
	std::vector<qreal> rows;
	// The buttons come in reading order, so a change of y marks a new row: thirteen ranks in fours
	// make rows starting at 0, 4, 8 and 12.
	for (std::size_t i = 0; i < 13; ++i) {
		const qreal y = option_button(i)->pos().y();
		if (rows.empty() || rows.back() != y) {
			rows.push_back(y);
		}
	}
	EXPECT_EQ(rows.size(), 4u);
	// Buttons 8 and 11 are the two ends of the third row; 12, the Ace, stands alone below.
	EXPECT_EQ(option_button(11)->pos().y(), option_button(8)->pos().y());
	EXPECT_GT(option_button(12)->pos().y(), option_button(11)->pos().y());
	save_shot("kadi_input_rank.png");

	tap_button(option_button(8));  // "10"
	EXPECT_EQ(mode(), input_keys::MODE_DEMAND);
	EXPECT_EQ(title(), text(input_keys::CHOOSE_CARD_SUIT));
	ASSERT_EQ(input->_option_buttons.size(), 5u);
	for (std::size_t i = 1; i < 4; ++i) {
		EXPECT_EQ(option_button(i)->pos().y(), option_button(0)->pos().y()) << "one row of suits";
	}
	// The rank by itself is not a move: nothing goes out until the suit completes the card.
	EXPECT_TRUE(chosen.empty());
	save_shot("kadi_input_card_suit.png");
	tap_button(option_button(2));  // diamonds
	ASSERT_EQ(chosen.size(), 1u);
	// The button reads "10", but card codes write the ten as T, so the demand is "TD".
	EXPECT_EQ(chosen[0], play({"AS", "AH"}, Json{{"demand_card", "TD"}}));
	expect_engine_takes(chosen[0]);
	const Json demanded = TableFixture::find_event(last_events, Events::CARD_DEMANDED);
	EXPECT_EQ(json_string(member(demanded, "card")), "TD");
	EXPECT_FALSE(chooser_shown());
}

TEST_F(ChooserTest, CancellingTheCardDemandAtEitherStepSendsNothing) {
	open_rank_chooser();
	tap_button(input->_cancel_button.data());
	expect_closed_and_nothing_sent();

	// A second deal and opening, this time to leave from the suit step, where the rank has already
	// been taken.
	open_rank_chooser();
	tap_button(option_button(12));  // "A"
	ASSERT_EQ(title(), text(input_keys::CHOOSE_CARD_SUIT));
	tap_button(input->_cancel_button.data());
	expect_closed_and_nothing_sent();
}

TEST_F(ChooserTest, ALatePickOfAChooserThatMovedOnSendsNothing) {
	open_suit_chooser();
	// Kept from before the turn passes, to stand for a finger already on its way to the button.
	PushButton* hearts = option_button(1);
	// The turn passed meanwhile (the table adopted a new state): the Ace is no longer offered.
	facts.legal = Json::array();
	// The button is still on show, so the pick must be checked against the moves offered now and
	// not those offered when the chooser opened. None match, and the chooser closes.
	tap_button(hearts);
	EXPECT_TRUE(chosen.empty());
	EXPECT_FALSE(chooser_shown());
}

TEST_F(ChooserTest, TheChainChooserStandsAboveTheHandAndItsScrimSparesIt) {
	deal(TWO_QUEENS, "4H");
	tap("QH");
	step(200);
	ASSERT_TRUE(chooser_shown());
	EXPECT_EQ(title(), text(input_keys::CHAIN_CHOOSE));
	EXPECT_EQ(input->_chooser_title->font_size(), TableInput::CHAIN_TITLE_SIZE);
	EXPECT_NEAR(chooser_rect().width(), 720 * TableInput::CHAIN_WIDTH_SHARE, 0.01);
	// The panel's bottom edge stays at least the gap above the hand; the 0.01 only allows for
	// rounding.
	EXPECT_LE(chooser_rect().bottom(), HAND_TOP - TableInput::CHAIN_HAND_GAP + 0.01);
	EXPECT_NEAR(chooser_rect().center().x(), 360, 0.01);
	// Unlike the demand chooser's scrim, this one ends where the hand begins. If it covered the
	// hand, the tap on QS below would hit the scrim and empty the pick.
	EXPECT_EQ(scrim_rect(), QRectF(0, 0, 720, HAND_TOP));
	EXPECT_EQ(input->_scrim->zValue(), layers::CHOOSER_SCRIM);
	EXPECT_EQ(input->_chooser->zValue(), layers::CHOOSER);
	ASSERT_NE(input->_route_scroll, nullptr);
	EXPECT_EQ(input->_route_scroll->objectName(), QString::fromUtf8(input_keys::ROUTE_SCROLL.data()));
	EXPECT_EQ(route_button(0)->objectName(), QString::fromUtf8(input_keys::CARD_ROUTE.data()));
	save_shot("kadi_input_chain.png");

	// The hand stays in reach beside the open chooser.
	tap("QS");
	EXPECT_EQ(input->_selected, (Pick{"QH", "QS"}));
	// A tap on the scrim empties the pick and closes the chooser.
	click(QPointF(30, 40));
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_FALSE(chooser_shown());
	EXPECT_TRUE(chosen.empty());
}

TEST_F(ChooserTest, ARouteTapSendsThatRouteAndThePutBackButtonSendsNothing) {
	deal(TWO_QUEENS, "4H");
	tap("QH");
	ASSERT_NE(input->_put_back, nullptr);
	EXPECT_EQ(input->_put_back->text(), text(input_keys::CLEAR_SELECTION));
	EXPECT_EQ(input->_put_back->objectName(), QString::fromUtf8(input_keys::PUT_BACK.data()));
	tap_button(input->_put_back.data());
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_FALSE(chooser_shown());
	EXPECT_TRUE(chosen.empty());

	tap("QH");
	// Copied before the tap, because sending a route clears the pick and closes the chooser.
	const std::vector<Pick> listed = routes();
	ASSERT_GE(listed.size(), 3u);
	// Drops the pulse made by picking QH, so the count at the end is the route button's alone.
	haptics.clear();
	tap_button(route_button(1));
	ASSERT_EQ(chosen.size(), 1u);
	// Button 1 must send the route listed at 1: the buttons and the routes share one order.
	EXPECT_EQ(Selection::cards_of(chosen[0]), listed[1]);
	expect_engine_takes(chosen[0]);
	EXPECT_FALSE(chooser_shown());
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_EQ(count_haptic(ui_keys::HAPTIC_TAP), 1);
}

TEST_F(ChooserTest, ARouteShowsEveryCardWithTheLastRimmedAndItsAccent) {
	// Made-up moves: eight clubs in one play, a heart alone and a joker pair.
	const Pick eight = {"2C", "3C", "4C", "5C", "6C", "7C", "9C", "TC"};
	stage_moves({"2C", "3C", "4C", "5C", "6C", "7C", "9C", "TC"}, Json::array({play(eight), play({"2C"})}));
	tap("2C");
	// The pick itself leads the list although the moves name the long play first, so the eight
	// cards are on button 1.
	ASSERT_EQ(routes().front(), (Pick{"2C"}));
	PushButton* route = route_button(1);
	ASSERT_NE(route, nullptr);
	std::vector<CardView*> faces;
	for (QGraphicsItem* child : route->childItems()) {
		// The cast picks out children by item type, so anything on the button that is not a card
		// face is passed over.
		if (auto* face = qgraphicsitem_cast<CardView*>(child)) {
			faces.push_back(face);
		}
	}
	ASSERT_EQ(faces.size(), 8u);
	for (std::size_t i = 0; i < faces.size(); ++i) {
		EXPECT_EQ(faces[i]->code().toStdString(), eight[i]);
		EXPECT_EQ(faces[i]->pos().y(), faces[0]->pos().y()) << "eight faces make one row";
		// The faces are pictures only: disabled and ignoring the pointer, they leave the tap to
		// the route button beneath them.
		EXPECT_TRUE(faces[i]->is_disabled());
		EXPECT_EQ(faces[i]->pointer_mode(), KitItem::PointerMode::IGNORE);
	}
	// Just the card that ends the route has a rim; on the first one the rim colour is fully
	// transparent.
	EXPECT_EQ(faces.back()->rim(), QColor(0xed, 0xc5, 0x63));
	EXPECT_EQ(faces.front()->rim().alpha(), 0);
	EXPECT_LE(route->size().height(), faces[0]->size().height() + 16);
	// A short route may not shrink its button below the column's width, while a long one may need
	// more.
	EXPECT_GE(route->size().width(), input->_route_width());

	// The accent follows the suit letter of the card, with a colour of its own for a joker and a
	// fallback for an empty code.
	EXPECT_EQ(TableInput::_route_accent("JOK1"), QColor(0x7b, 0x6c, 0xf6));
	EXPECT_EQ(TableInput::_route_accent("9H"), QColor(0xd9, 0x45, 0x5e));
	EXPECT_EQ(TableInput::_route_accent("9D"), QColor(0xd9, 0x80, 0x3d));
	EXPECT_EQ(TableInput::_route_accent("9S"), QColor(0x5c, 0x7f, 0xd9));
	EXPECT_EQ(TableInput::_route_accent("9C"), QColor(0x3f, 0x9e, 0x78));
	EXPECT_EQ(TableInput::_route_accent(""), QColor(0xf5, 0xc5, 0x18));
}

TEST_F(ChooserTest, ColumnsFollowTheTableShape) {
	struct Row {
		QSizeF table;
		int columns;
	};
	// Being wider than high is not enough for a second column: 1100 x 1000 still gets one, while
	// 1400 x 800 gets two and 2000 x 1000 three.
	const Row rows[] = {{{800, 1200}, 1}, {{720, 1100}, 1}, {{1400, 800}, 2}, {{2000, 1000}, 3}, {{1100, 1000}, 1}};
	for (const Row& row : rows) {
		// The column count is worked out from the facts at each call, so no chooser has to be
		// open.
		facts.table_size = row.table;
		EXPECT_EQ(input->_chain_columns(), row.columns) << row.table.width() << " x " << row.table.height();
	}
	// Faces in a row are held between 1 and 8: 0 gives 1, 5 stays 5 and 11 gives 8.
	EXPECT_EQ(TableInput::_route_columns(0), 1);
	EXPECT_EQ(TableInput::_route_columns(5), 5);
	EXPECT_EQ(TableInput::_route_columns(11), 8);
}

TEST_F(ChooserTest, APageOfRoutesFitsTheRoomWithoutScrollingInOneTwoAndThreeColumns) {
	struct Shape {
		QSizeF table;
		double hand_top;
		int columns;
	};
	const Shape shapes[] = {{{720, 1100}, 700, 1}, {{1400, 800}, 560, 2}, {{2000, 1000}, 700, 3}};
	for (const Shape& shape : shapes) {
		// Longer routes need smaller faces to fit the same width, so each table shape is tried
		// with every length from 3 to 8.
		for (int length = 3; length <= 8; ++length) {
			SCOPED_TRACE(::testing::Message() << shape.table.width() << " wide, routes of " << length);
			facts.table_size = shape.table;
			facts.hand_top = shape.hand_top;
			// Twelve made-up routes of the length, all starting with the same card and none ending on
			// a question.
			const char* followers[] = {"2", "3", "4", "5", "6", "7", "9", "T", "J", "K"};
			Json moves = Json::array();
			for (int r = 0; r < 12; ++r) {
				Pick cards = {"KS"};
				// The offset by r varies the cards: with length 3, r = 0 gives KS 3H 4H and r = 1
				// gives KS 4H 5H.
				for (int c = 1; c < length; ++c) {
					cards.push_back(std::string(followers[(r + c) % 10]) + "H");
				}
				moves.push_back(play(cards));
			}
			stage_moves({"KS"}, moves);
			tap("KS");
			ASSERT_EQ(mode(), input_keys::MODE_CHAIN);
			EXPECT_EQ(input->_chain_columns(), shape.columns);
			ScrollArea* scroll = input->_route_scroll.data();
			ASSERT_NE(scroll, nullptr);
			// A scroll range no larger than the visible page means the content fits whole.
			EXPECT_LE(scroll->v_maximum(), scroll->v_page()) << "no scrolling";
			// The chrome is the part of the room that the routes cannot use, so it is taken off
			// before comparing.
			EXPECT_LE(scroll->v_maximum(), input->_chain_room() - TableInput::CHAIN_CHROME + 0.01);
			// The rows of a page are as many routes as the columns hold.
			EXPECT_EQ(input->_chain_page_size() % shape.columns, 0);
			for (std::size_t i = 0; i < input->_route_buttons.size(); ++i) {
				PushButton* button = input->_route_buttons[i].data();
				const QSizeF face = input->_route_card_size(length);
				// One face plus the padding above and below: the cards of a route may not wrap to
				// a second row.
				EXPECT_LE(button->size().height(), face.height() + 2 * TableInput::ROUTE_PAD_Y + 0.01);
				EXPECT_LE(button->pos().x() + button->size().width(), scroll->size().width() + 0.01);
			}
			// Closing the chooser does not stand in for emptying the pick; both are done so that
			// no round leaves anything to the next.
			input->_close_chooser();
			input->clear_selection();
		}
	}
}

TEST_F(ChooserTest, MoreRoutesThanAPageShowAPager) {
	// Twelve made-up pairs starting with KS: more than a page on the design table.
	Json moves = Json::array();
	for (int r = 0; r < 12; ++r) {
		moves.push_back(play({"KS", std::string(Cards::RANKS[static_cast<std::size_t>(r)]) + "C"}));
	}
	stage_moves({"KS"}, moves);
	tap("KS");
	ASSERT_EQ(mode(), input_keys::MODE_CHAIN);
	const int per_page = input->_chain_page_size();
	ASSERT_LT(per_page, 12);
	// Division rounded up: with 5 to a page, (12 + 4) / 5 gives 3 pages, the last holding 12 - 2 *
	// 5 = 2 routes.
	const int pages = (12 + per_page - 1) / per_page;
	ASSERT_NE(input->_page_label, nullptr);
	EXPECT_EQ(input->_page_label->text(), text(input_keys::ROUTE_PAGE, {1, pages}));
	EXPECT_EQ(input->_route_buttons.size(), static_cast<std::size_t>(per_page));
	EXPECT_TRUE(input->_page_previous->is_disabled());
	EXPECT_FALSE(input->_page_next->is_disabled());
	EXPECT_EQ(input->_page_previous->text(), QStringLiteral("\u2039"));
	EXPECT_EQ(input->_page_next->size(), QSizeF(56, 44));
	for (int page = 2; page <= pages; ++page) {
		// The button is looked up afresh for each page turn instead of being kept across them.
		tap_button(input->_page_next.data());
		// The page is stored from 0 but shown from 1, so the label's page 2 is stored as 1.
		EXPECT_EQ(input->_chain_page, page - 1);
		EXPECT_EQ(input->_page_label->text(), text(input_keys::ROUTE_PAGE, {page, pages}));
		EXPECT_FALSE(input->_page_previous->is_disabled());
	}
	EXPECT_TRUE(input->_page_next->is_disabled()) << "the last route is shown";
	EXPECT_EQ(input->_route_buttons.size(), static_cast<std::size_t>(12 - (pages - 1) * per_page));
	tap_button(input->_page_previous.data());
	EXPECT_EQ(input->_chain_page, pages - 2);
	// A route of a later page is sent like any other.
	tap_button(route_button(0));
	ASSERT_EQ(chosen.size(), 1u);
	// A button's index counts within its page, so the page's start has to be added. With 5 to a
	// page and 3 pages, button 0 of the middle page is moves[5].
	EXPECT_EQ(chosen[0], moves[static_cast<std::size_t>((pages - 2) * per_page)]);
}

TEST_F(ChooserTest, TheChooserFadesInOnceWhenItArrives) {
	deal(TWO_QUEENS, "4H");
	tap("QH");
	// Right after the tap the chooser exists but is still fully transparent; the fade needs time
	// to pass.
	EXPECT_EQ(input->_chooser->opacity(), 0.0);
	step(200);
	EXPECT_EQ(input->_chooser->opacity(), 1.0);
	EXPECT_EQ(input->_scrim->opacity(), 1.0);
	tap("QS");
	EXPECT_EQ(input->_chooser->opacity(), 1.0) << "a rebuild while shown does not fade again";

	// Closed first, so that the next tap is a new arrival, which with motion off must be opaque at
	// once.
	input->_close_chooser();
	input->clear_selection();
	set_speed(0);
	tap("QH");
	EXPECT_EQ(input->_chooser->opacity(), 1.0);
}

TEST_F(ChooserTest, PlacementKeepsTheChooserInsideTheTableAndDoesNothingWhenTheTableIsGone) {
	open_suit_chooser();
	const QRectF placed = chooser_rect();
	// Half of the table's 1100; the tolerance of just over a half allows for a position rounded to
	// a whole unit.
	EXPECT_NEAR(placed.center().y(), 550, 0.51) << "a demand chooser stands in the middle";
	// Too small to hold the chooser: centring would push its top and left edges off the table, so
	// both stop at the margin.
	facts.table_size = QSizeF(500, 200);
	input->_position_chooser();
	const QRectF squeezed = chooser_rect();
	EXPECT_EQ(squeezed.top(), TableInput::EDGE_MARGIN);
	EXPECT_EQ(squeezed.left(), TableInput::EDGE_MARGIN);
	// The full size is restored so that placing the chooser would visibly move it; staying put
	// then proves that the alive check stopped it.
	facts.table_size = QSizeF(720, 1100);
	facts.alive = false;
	input->_position_chooser();
	EXPECT_EQ(chooser_rect(), squeezed) << "a table that is going away moves nothing";
}

TEST_F(ChooserTest, TheDescriptionOfAnOptionNamesItsSuitOrItsCards) {
	// A demand takes the place of the cards: the text is the heart alone, with no mention of the
	// Ace.
	EXPECT_EQ(TableInput::_describe(play({"AS"}, Json{{"demand_suit", "H"}})), QStringLiteral("\u2665"));
	// A suit letter without a symbol is shown as it is, not dropped.
	EXPECT_EQ(TableInput::_describe(play({"AS"}, Json{{"demand_suit", "X"}})), QStringLiteral("X"));
	EXPECT_EQ(TableInput::_describe(play({"TD", "QH"})), QStringLiteral("10\u2666 + Q\u2665"));
}

TEST_F(ChooserTest, ARenderedChooserShowsItsPanelOverTheDimmedTable) {
	deal(TWO_QUEENS, "4H");
	tap("QH");
	// The fade must be over before colours are read, or the panel would be mixed with what lies
	// behind it.
	step(200);
	const QImage image = render();
	const QRectF panel = chooser_rect();
	// Inside the panel, right of the title and above the routes: the dark chain face.
	const QColor face = image.pixelColor(static_cast<int>(panel.left() + 20), static_cast<int>(panel.top() + 6));
	// A few steps of tolerance per channel, since a rendered colour may differ slightly from the
	// one set.
	EXPECT_NEAR(face.red(), 0x17, 3);
	EXPECT_NEAR(face.green(), 0x2c, 3);
	EXPECT_NEAR(face.blue(), 0x28, 3);
	// Above it, the sparing scrim's wash over an empty table.
	const QColor wash = image.pixelColor(20, 20);
	// Strictly between the limits: the scrim has been drawn here, yet the table would still show
	// through.
	EXPECT_GT(wash.alpha(), 0);
	EXPECT_LT(wash.alpha(), 255);
	// Below the scrim, the hand shows as it is: the white face beside the big pip.
	const QPointF beside = card("8S")->mapToScene(QPointF(12, card("8S")->rect().center().y()));
	// From here on card is this colour and hides the rig's card() function, so the view had to be
	// looked up before it.
	const QColor card = image.pixelColor(beside.toPoint());
	EXPECT_GT(card.red(), 200);
}

}  // namespace
}  // namespace kadi
