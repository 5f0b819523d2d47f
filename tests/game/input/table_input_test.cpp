// The card input wired into the table screen: taps, holds and drops on the table's scene become
// moves on the table's one apply road; illegal picks never reach the engine; the choosers close
// when the table moves on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/table_fixture.h"
#include "game/input/input_keys.h"
#include "game/table/table_test_support.h"
#include "game/widgets/card_view.h"
#include "game/widgets/drop_zone.h"
#include "players/bot.h"

namespace kadi {
namespace {

using table_test::TableRig;
using Hands = std::vector<std::vector<std::string>>;

// Where the test lays the person's cards and the discard slot on the table, in design units: the
// hand within the table's hand row, the slot high up, where a chain chooser never covers it.
constexpr double HAND_Y = 700.0;
constexpr double HAND_X = 40.0;
constexpr double HAND_STEP = 112.0;
const QPointF PILE_AT(560.0, 60.0);

class TableInputTest : public ::testing::Test {
protected:
	// "--anim 0": the choosers stand at once; "--think 0": a bot answers a frame later.
	TableRig rig{{"--anim", "0", "--think", "0"}};

	// Sets the table up, then stages the position with the person in seat 0 and a calm bot in
	// seat 1, and lays the person's cards and the discard slot as the table's views would.
	void stage(GameState state) {
		rig.table->set_up();
		TableScreen::Players players;
		players.push_back(std::make_shared<Human>("Person"));
		players.push_back(std::make_shared<Bot>("Bot", Personality::CALM));
		rig.table->stage_position(std::move(state), std::move(players));
		rig.batches.clear();
		ASSERT_NE(input(), nullptr);
		pile = new DropZone(rig.table);
		pile->set_size(QSizeF(104, 156));
		pile->setPos(PILE_AT);
		input()->attach_drop_zone(pile);
		lay_hand();
	}
	TableInput* input() const { return rig.table->_input; }
	void lay_hand() {
		for (CardView* card : hand) {
			delete card;
		}
		hand.clear();
		const Json& codes = member(rig.table->_view, state_keys::HAND);
		for (std::size_t i = 0; i < codes.size(); ++i) {
			auto* card = new CardView(QString::fromStdString(json_string(codes[i])), CardView::SIZE_HAND, true,
			                          Qt::transparent, rig.table);
			card->setPos(HAND_X + static_cast<double>(i) * HAND_STEP, HAND_Y);
			input()->attach_card(card);
			hand.push_back(card);
		}
		mark_hand();
	}
	void mark_hand() {
		const Selection::CardSet live = input()->live_cards();
		for (CardView* card : hand) {
			const bool is_live = live.count(card->code().toStdString()) > 0;
			card->set_disabled(!is_live);
			card->set_draggable(is_live);
		}
	}
	CardView* card(const std::string& code) const {
		for (CardView* c : hand) {
			if (c->code().toStdString() == code) {
				return c;
			}
		}
		ADD_FAILURE() << "no card " << code;
		return nullptr;
	}
	QPointF centre(const KitItem* item) const { return item->mapToScene(item->rect().center()); }

	void mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
		QGraphicsSceneMouseEvent e(type);
		e.setScenePos(pos);
		e.setScreenPos(pos.toPoint());
		e.setLastScenePos(_last);
		e.setButtonDownScenePos(Qt::LeftButton, _down);
		e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
		e.setButtons(buttons);
		if (type == QEvent::GraphicsSceneMousePress) {
			_down = pos;
		}
		QApplication::sendEvent(&rig.scene, &e);
		_last = pos;
	}
	void click(QPointF pos) {
		mouse(QEvent::GraphicsSceneMousePress, pos, Qt::LeftButton);
		mouse(QEvent::GraphicsSceneMouseRelease, pos, Qt::NoButton);
	}
	void tap(const std::string& code) {
		click(centre(card(code)));
		mark_hand();
	}
	void hold_and_drop(const std::string& code) {
		mouse(QEvent::GraphicsSceneMousePress, centre(card(code)), Qt::LeftButton);
		rig.clock.advance(static_cast<std::int64_t>(CardView::LONG_PRESS * 1000) + 20);
		mouse(QEvent::GraphicsSceneMouseMove, centre(pile) + QPointF(0, 8), Qt::LeftButton);
		mouse(QEvent::GraphicsSceneMouseMove, centre(pile), Qt::LeftButton);
		mouse(QEvent::GraphicsSceneMouseRelease, centre(pile), Qt::NoButton);
	}
	void frames(int count) {
		for (int i = 0; i < count; ++i) {
			rig.clock.advance(TableScreen::FRAME_MS);
		}
	}
	// The plays the person made, as the table's players observed them.
	Json own_plays() const {
		Json out = Json::array();
		for (const Json& event : rig.all_events()) {
			if (json_string(member(event, Events::KEY_TYPE)) == Events::CARD_PLAYED &&
			    json_int32(member(event, event_keys::PLAYER), -1) == 0) {
				out.push_back(member(event, event_keys::CARDS));
			}
		}
		return out;
	}
	bool observed(std::string_view type) const { return TableFixture::has_event(rig.all_events(), type); }

	DropZone* pile = nullptr;
	std::vector<CardView*> hand;

private:
	QPointF _last;
	QPointF _down;
};

TEST_F(TableInputTest, AOneTapPlayGoesThroughTheApplyRoadAndTheBotAnswers) {
	// Top 7H: 7C alone is the person's only play with it; the bot holds cards to answer.
	stage(TableFixture::build({{"7C", "4S", "JD"}, {"9C", "7S", "KH"}}, "7H"));
	tap("7C");
	EXPECT_TRUE(rig.batches.empty()) << "laid at the end of the frame";
	frames(1);
	EXPECT_EQ(own_plays(), Json::array({Json::array({"7C"})}));
	EXPECT_FALSE(rig.table->_state->hand_of(0).contains(*parse_card("7C")));
	frames(4);
	EXPECT_NE(rig.table->_actor(), -1);
	EXPECT_GE(rig.batches.size(), 2u) << "the driver went on to the bot";
}

TEST_F(TableInputTest, AnIllegalPickOnTheTableNeverReachesTheEngine) {
	// Top 8D: only 8C opens; 5C, QC and 3H are refused until 8C is picked, 3H always.
	stage(TableFixture::build({{"8C", "QC", "5C", "3H"}, {"4S", "9H", "KD"}}, "8D"));
	for (const char* code : {"5C", "QC", "3H"}) {
		tap(code);
	}
	tap("8C");
	tap("3H");
	input()->_choose_play(TableFixture::play({"5C"}));
	input()->_choose_play(TableFixture::play({"8C", "5C", "QC"}));
	frames(3);
	EXPECT_TRUE(rig.batches.empty());
	EXPECT_EQ(rig.table->_state->hand_of(0).size(), 4u);
	EXPECT_EQ(input()->_selected, (Selection::Pick{"8C"}));
	EXPECT_EQ(input()->_chooser_mode, input_keys::MODE_CHAIN);
}

TEST_F(TableInputTest, AChainPickedOnTheTableAndDroppedOnThePileIsLaid) {
	stage(TableFixture::build({{"8C", "QC", "5C", "3H"}, {"4S", "9H", "KD"}}, "8D"));
	tap("8C");
	tap("QC");
	frames(1);
	EXPECT_TRUE(input()->is_chooser_shown());
	const QRectF chooser = input()->_chooser->mapRectToScene(input()->_chooser->rect());
	const double hand_top = rig.table->_input_facts().hand_top;
	EXPECT_LE(chooser.bottom(), hand_top - TableInput::CHAIN_HAND_GAP + 0.01) << "placed each frame above the hand";
	hold_and_drop("QC");
	EXPECT_EQ(own_plays(), Json::array({Json::array({"8C", "QC"})}));
	EXPECT_FALSE(input()->is_chooser_shown());
	EXPECT_TRUE(input()->_selected.empty()) << "the new state leaves no pick";
}

TEST_F(TableInputTest, AnAceDemandChosenOnTheTableReachesTheEngine) {
	stage(TableFixture::build({{"AS", "AH", "5D"}, {"4D", "KC", "9H"}}, "9S"));
	tap("AS");
	ASSERT_EQ(input()->_chooser_mode, input_keys::MODE_CHAIN);
	ASSERT_GE(input()->_route_buttons.size(), 2u);
	click(centre(input()->_route_buttons[1].data()));  // both Aces
	ASSERT_EQ(input()->_chooser_mode, input_keys::MODE_DEMAND);
	click(centre(input()->_option_buttons[11].data()));  // "K"
	ASSERT_EQ(input()->_option_buttons.size(), 5u);
	click(centre(input()->_option_buttons[3].data()));  // clubs
	EXPECT_EQ(own_plays(), Json::array({Json::array({"AS", "AH"})}));
	EXPECT_TRUE(observed(Events::CARD_DEMANDED));
	EXPECT_EQ(rig.table->_state->demanded_card, *parse_card("KC"));
	EXPECT_EQ(input()->_chooser_mode, "");
}

TEST_F(TableInputTest, ACancelledDemandLeavesTheTableAsItWas) {
	stage(TableFixture::build({{"AS", "5H", "9C"}, {"4D", "KC", "9H"}}, "5S"));
	const Json legal_before = rig.table->_legal;
	tap("AS");
	frames(1);
	ASSERT_EQ(input()->_chooser_mode, input_keys::MODE_DEMAND);
	click(centre(input()->_cancel_button.data()));
	EXPECT_EQ(input()->_chooser_mode, "");
	EXPECT_TRUE(rig.batches.empty());
	EXPECT_EQ(rig.table->_legal, legal_before);
	EXPECT_EQ(rig.table->_actor(), 0) << "still the person's turn";
	EXPECT_EQ(rig.table->_state->hand_of(0).size(), 3u);
}

TEST_F(TableInputTest, AnotherActionOfThePersonClosesTheChainChooser) {
	stage(TableFixture::build({{"8C", "QC", "5C", "3H"}, {"4S", "9H", "KD"}}, "8D"));
	tap("8C");
	ASSERT_TRUE(input()->is_chooser_shown());
	rig.table->_submit(Json{{"type", "draw"}});
	EXPECT_FALSE(input()->is_chooser_shown());
	EXPECT_EQ(input()->_chooser_mode, "");
	EXPECT_TRUE(input()->_selected.empty());
	EXPECT_TRUE(observed(Events::CARDS_DRAWN));
}

}  // namespace
}  // namespace kadi
