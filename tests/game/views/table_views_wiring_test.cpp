// The views on the table screen: they show the table's state after set-up and after every move,
// and their cards and draw stack reach the table's one apply road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include "engine/events.h"
#include "engine/table_fixture.h"
#include "game/table/table_test_support.h"
#include "game/views/table_views.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"
#include "players/bot.h"

namespace kadi {
namespace {

using table_test::TableRig;
using Codes = std::vector<std::string>;

// googletest builds a fresh fixture for each test, so each one has its own table, scene, clock and
// batch list.
class TableViewsWiringTest : public ::testing::Test {
protected:
	// "--anim 0": everything stands at once; "--think 0": a bot answers a frame later.
	TableRig rig{{"--anim", "0", "--think", "0"}};

	// Sets the table up, then stages the position with the person in seat 0 and calm bots.
	void stage(GameState state) {
		// The position is staged on a table that is already set up, because set_up() also deals a
		// hand of its own (the last test relies on that). Staging then replaces it with the given
		// cards.
		rig.table->set_up();
		TableScreen::Players players;
		players.push_back(std::make_shared<Human>("Person"));
		// Bots fill the seats from 1 up, so three staged hands give the names "Bot 1" and "Bot 2".
		// The count is read here, before the state is moved into stage_position().
		for (int seat = 1; seat < state.player_count(); ++seat) {
			players.push_back(std::make_shared<Bot>("Bot " + std::to_string(seat), Personality::CALM));
		}
		rig.table->stage_position(std::move(state), std::move(players));
		// Drops whatever set-up and staging recorded, so batches[0] in a test is the first batch
		// its own click caused.
		rig.batches.clear();
	}
	TableViews* views() const { return rig.table->_views; }
	// Codes in the order the fan holds its cards. That order belongs to the view, so tests with
	// several cards sort before comparing with own_hand().
	Codes fan() const {
		Codes out;
		for (CardView* card : views()->hand()->cards()) {
			out.push_back(card->code().toStdString());
		}
		return out;
	}
	// The same hand as the table's state tells it. Comparing it with fan() shows whether the view
	// has followed the state.
	Codes own_hand() const {
		Codes out;
		for (const Json& code : member(rig.table->_view, state_keys::HAND)) {
			out.push_back(json_string(code));
		}
		return out;
	}
	// Sends a press and a release at one scene position straight to the scene. sendEvent() returns
	// after the handlers have run, but work they put off still needs frames().
	void click(QPointF pos) {
		for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
			QGraphicsSceneMouseEvent e(type);
			e.setScenePos(pos);
			e.setScreenPos(pos.toPoint());
			e.setButtonDownScenePos(Qt::LeftButton, pos);
			e.setButton(Qt::LeftButton);
			// Qt tells the button that caused the event from the buttons still held: on release
			// the left button is the cause, yet none is down any more.
			e.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
			QApplication::sendEvent(&rig.scene, &e);
		}
	}
	// Saves a picture of the table when KADI_VIEWS_SHOTS names a folder (for looking by eye).
	void maybe_save(const std::string& name) {
		const char* folder = std::getenv("KADI_VIEWS_SHOTS");
		if (folder == nullptr || *folder == '\0') {
			return;
		}
		QImage image(720, 1100, QImage::Format_ARGB32_Premultiplied);
		image.fill(Qt::black);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		rig.scene.render(&painter, QRectF(0, 0, 720, 1100), QRectF(0, 0, 720, 1100));
		// The painter must let go of the image before it is saved.
		painter.end();
		image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
	}
	// A few frames, for work deferred to the end of a frame.
	void frames(int count = 4) {
		for (int i = 0; i < count; ++i) {
			// Moves the rig's clock first and then lets Qt deliver its queued events, so work
			// waiting on either gets a turn in each pass.
			rig.clock.advance(TableScreen::FRAME_MS);
			QCoreApplication::processEvents();
		}
	}
};

TEST_F(TableViewsWiringTest, TheViewsShowTheStagedTable) {
	stage(TableFixture::build({{"4H", "4D", "5S", "5C", "6H"}, {"9C", "9D"}, {"9S", "KD", "QC"}}, "5H"));
	ASSERT_NE(views(), nullptr);
	EXPECT_TRUE(views()->isVisible());
	Codes shown = fan();
	Codes held = own_hand();
	std::sort(shown.begin(), shown.end());
	std::sort(held.begin(), held.end());
	EXPECT_EQ(shown, held);
	// The cards the input offers are the live ones.
	const Selection::CardSet live = rig.table->_input->live_cards();
	for (CardView* card : views()->hand()->cards()) {
		// Checked both ways: a live card that is disabled fails, and so does a dead card that is
		// enabled.
		EXPECT_EQ(!card->is_disabled(), live.count(card->code().toStdString()) != 0) << card->code().toStdString();
	}
	const auto& seats = views()->opponents()->seat_nodes();
	// Seats are looked up by seat number, and seat 0 is the person, so three players leave two
	// entries, at 1 and 2.
	ASSERT_EQ(seats.size(), 2u);
	EXPECT_EQ(seats.at(1)->shown_count(), 2);
	EXPECT_EQ(seats.at(2)->shown_count(), 3);
	EXPECT_EQ(seats.at(2)->name_label()->text(), "Bot 2");
	EXPECT_EQ(views()->status()->text(), "Your turn");
	ASSERT_NE(views()->piles()->discard_top(), nullptr);
	EXPECT_EQ(views()->piles()->discard_top()->code(), "5H");
	EXPECT_EQ(views()->piles()->deck_node()->caption(), "8");
	maybe_save("table_screen_staged");
	// The input places its chooser above the views' hand.
	EXPECT_NEAR(rig.table->_input_facts().hand_top, views()->hand()->scenePos().y(), 1e-9);
}

TEST_F(TableViewsWiringTest, APressOnALiveCardPlaysItAndTheFanFollows) {
	// 6H shares its suit with the 5H on the pile; 9C shares neither rank nor suit.
	stage(TableFixture::build({{"6H", "9C"}, {"9D", "KD"}}, "5H"));
	ASSERT_EQ(fan().size(), 2u);
	CardView* six = nullptr;
	for (CardView* card : views()->hand()->cards()) {
		if (card->code() == "6H") {
			six = card;
		}
	}
	ASSERT_NE(six, nullptr);
	ASSERT_FALSE(six->is_disabled());
	// The point is in the card's own coordinates, while click() wants scene coordinates.
	click(six->mapToScene(QPointF(20, 60)));
	frames();
	// Stops the test here when nothing was applied, since the next line indexes the first batch.
	ASSERT_FALSE(rig.batches.empty());
	EXPECT_EQ(json_string(member(rig.batches[0].events[0], Events::KEY_TYPE)), "card_played");
	EXPECT_EQ(own_hand(), Codes({"9C"}));
	EXPECT_EQ(fan(), Codes({"9C"}));
	EXPECT_EQ(views()->piles()->heap_shown().back(), "6H");
}

TEST_F(TableViewsWiringTest, ThePressedDrawStackDrawsWhenOnlyDrawingIsLeft) {
	// Neither 9C nor KD matches the 5H in rank or suit, so the hand offers no play.
	stage(TableFixture::build({{"9C", "KD"}, {"9D", "KS"}}, "5H"));
	// One frame passes before the hint on the draw stack is looked for.
	frames(1);
	ASSERT_NE(views()->piles()->pick_hint(), nullptr);
	const std::size_t before = own_hand().size();
	click(views()->piles()->deck_point());
	frames();
	ASSERT_FALSE(rig.batches.empty());
	EXPECT_EQ(json_string(member(rig.batches[0].events[0], Events::KEY_TYPE)), "cards_drawn");
	EXPECT_EQ(own_hand().size(), before + 1);
	EXPECT_EQ(fan().size(), before + 1);
}

TEST_F(TableViewsWiringTest, ANewRoundSortsTheDealtHandAgain) {
	rig.table->set_up();
	ASSERT_NE(views(), nullptr);
	Codes sorted = own_hand();
	std::stable_sort(sorted.begin(), sorted.end(), HandFan::hand_before);
	// The remembered order holds each code once, so a hand with two equal cards has fewer entries
	// than cards; the set removes the repeats before counting.
	EXPECT_EQ(views()->hand()->hand_order().size(), std::set<std::string>(sorted.begin(), sorted.end()).size());
	Codes order = views()->hand()->hand_order();
	EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), HandFan::hand_before));
}

}  // namespace
}  // namespace kadi
