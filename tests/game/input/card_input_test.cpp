// The local player's touches on the hand and the pile: refusals, single plays, picks built card by
// card, drops, and the door every play goes through.
#include <QSignalSpy>

#include "engine/events.h"
#include "input_rig.h"
#include "locale/strings.h"

namespace kadi {
namespace {

using kadi_test::InputRig;
using Pick = Selection::Pick;

class CardInputTest : public InputRig {};

// Top "8D"; the hand 8C QC 5C 3H. Only 8C opens; after 8C a question of its suit or an answer in
// it may follow; 3H never fits.
const std::vector<std::vector<std::string>> QUESTION_HAND = {{"8C", "QC", "5C", "3H"}, {"4S", "9H", "KD"}};

TEST_F(CardInputTest, AnIllegalPickIsRefusedOnTheTableAndNothingIsSent) {
	struct Row {
		const char* name;
		Pick picked_first;  // taps that build a pick before the refused one
		std::string refused;
	};
	const Row rows[] = {
	    {"a card that cannot open", {}, "5C"},
	    {"a card that fits nothing", {}, "3H"},
	    {"a follow-up of the wrong suit", {"8C"}, "3H"},
	    {"a card off the suit of a question pair", {"8C", "QC"}, "3H"},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		deal(QUESTION_HAND, "8D");
		for (const std::string& code : row.picked_first) {
			tap(code);
		}
		ASSERT_EQ(input->_selected, row.picked_first);
		haptics.clear();
		guards.clear();
		CardView* refused = card(row.refused);
		ASSERT_TRUE(refused->is_disabled()) << "the hand offers only live cards";
		const qreal rest_x = refused->x();
		tap(row.refused);
		step(45);
		EXPECT_NEAR(refused->x(), rest_x + 6.0, 0.01) << "a full shake on the own turn";
		EXPECT_EQ(count_haptic(input_keys::HAPTIC_NOPE), 1);
		EXPECT_EQ(guards, (std::vector<double>{TableInput::PALM_GUARD_SECONDS}));
		EXPECT_EQ(input->_selected, row.picked_first) << "the pick stands";
		step(400);
		EXPECT_EQ(refused->x(), rest_x);
		EXPECT_TRUE(chosen.empty());
	}
}

TEST_F(CardInputTest, OffTurnARefusalShakesHalfAsFarWithoutAPulseAndNotAtAllWithoutAnimations) {
	deal(QUESTION_HAND, "8D");
	facts.my_turn = false;
	CardView* refused = card("5C");
	const qreal rest_x = refused->x();
	tap("5C");
	step(45);
	EXPECT_NEAR(refused->x(), rest_x + 3.0, 0.01);
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_NOPE), 0);
	step(400);

	set_speed(0);
	facts.my_turn = true;
	tap("5C");
	EXPECT_FALSE(refused->is_shaking());
	EXPECT_EQ(refused->x(), rest_x);
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_NOPE), 1) << "the pulse does not depend on the animations";
}

TEST_F(CardInputTest, AnAceOnAnOwedStackIsLaidWithoutADemand) {
	// Seat 0 lays a two; seat 1 owes two cards and holds an Ace, which only blocks.
	state = TableFixture::build({{"2H", "9D", "5C"}, {"AS", "7D", "KC"}}, "7H");
	KadiEngine::Result stacked = KadiEngine::apply_action(state, 0, play({"2H"}));
	ASSERT_TRUE(stacked.ok) << stacked.error;
	state = stacked.state;
	take_turn(1);
	ASSERT_GT(facts.penalty_stack, 0);
	tap("AS");
	step(16);
	EXPECT_EQ(mode(), "") << "no demand chooser on an owed stack";
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"AS"}));
	expect_engine_takes(chosen[0]);
	EXPECT_TRUE(TableFixture::has_event(last_events, Events::PENALTY_BLOCKED));
	EXPECT_FALSE(TableFixture::has_event(last_events, Events::SUIT_DEMANDED));
}

TEST_F(CardInputTest, OnlyOfferedPlaysLeaveTheDoor) {
	deal(QUESTION_HAND, "8D");
	input->_choose_play(play({"5C"}));
	input->_choose_play(play({"8C", "5C", "QC"}));
	input->_choose_play(Json{{"type", "draw"}});
	input->_choose_play(Json("8C"));
	EXPECT_TRUE(chosen.empty());
	// An offered play goes out as offered, whatever was added to it on the way in.
	input->_choose_play(play({"8C", "QC"}, Json{{"demand_suit", "H"}}));
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"8C", "QC"}));
}

TEST_F(CardInputTest, ACardWhoseOnlyPlayIsItselfIsLaidByOneTapAtTheEndOfTheFrame) {
	// Top 7H: 7C matches its rank and nothing joins it.
	deal({{"7C", "4S", "JD"}, {"9C", "KH"}}, "7H");
	tap("7C");
	EXPECT_TRUE(chosen.empty()) << "the tap's refresh is over before the play goes";
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_FALSE(chooser_shown());
	step(16);
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"7C"}));
	expect_engine_takes(chosen[0]);
	step(100);
	EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(CardInputTest, AOneTapPlayIsDroppedWhenTheTurnMovesOnBeforeTheFrameEnds) {
	deal({{"7C", "4S", "JD"}, {"9C", "KH"}}, "7H");
	tap("7C");
	facts.legal = Json::array();
	facts.my_turn = false;
	step(50);
	EXPECT_TRUE(chosen.empty());
}

TEST_F(CardInputTest, TwoQueensNarrowTheRoutesAndTappingAPickedCardPutsItBack) {
	// Top 4H, of the first Queen's suit: QH opens, QS may chain on it, 8S and 7S follow QS.
	deal({{"QH", "QS", "8S", "7S"}, {"9C", "KD"}}, "4H");
	tap("QH");
	EXPECT_EQ(input->_selected, (Pick{"QH"}));
	EXPECT_EQ(mode(), input_keys::MODE_CHAIN);
	EXPECT_TRUE(chooser_shown());
	EXPECT_EQ(routes().front(), (Pick{"QH"})) << "the pick itself, a whole play, comes first";
	for (std::size_t i = 1; i < routes().size(); ++i) {
		EXPECT_EQ(routes()[i].front(), "QH");
		if (i > 1) {
			EXPECT_GE(routes()[i - 1].size(), routes()[i].size()) << "longest first";
		}
	}
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_PICK), 1);

	tap("QS");
	EXPECT_EQ(input->_selected, (Pick{"QH", "QS"}));
	EXPECT_EQ(input->_just_picked, (Pick{"QS"}));
	ASSERT_FALSE(routes().empty());
	for (const Pick& route : routes()) {
		ASSERT_GE(route.size(), 2u);
		EXPECT_EQ(Pick(route.begin(), route.begin() + 2), (Pick{"QH", "QS"}));
	}
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_PICK), 2);

	tap("QS");
	EXPECT_EQ(input->_selected, (Pick{"QH"}));
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_PICK), 2) << "putting a card back is silent";
	EXPECT_TRUE(chosen.empty()) << "no card was played";
	tap("QH");
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_FALSE(chooser_shown());
	EXPECT_EQ(mode(), "");
}

TEST_F(CardInputTest, AChainBuiltCardByCardIsLaidWhenItCanGrowNoFurther) {
	deal(QUESTION_HAND, "8D");
	tap("8C");
	tap("QC");
	EXPECT_EQ(mode(), input_keys::MODE_CHAIN);
	EXPECT_EQ(routes(), (std::vector<Pick>{{"8C", "QC"}, {"8C", "QC", "5C"}}));
	tap("5C");
	EXPECT_FALSE(chooser_shown()) << "the whole chain is its only play";
	step(16);
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"8C", "QC", "5C"}));
	expect_engine_takes(chosen[0]);
}

TEST_F(CardInputTest, ALoneEightStaysInTheChooserWithItsNote) {
	// Top 3H: 8H opens but nothing answers it in hearts, so its only play leaves a question.
	deal({{"8H", "5C", "KS"}, {"9C", "KD"}}, "3H");
	tap("8H");
	step(100);
	EXPECT_TRUE(chosen.empty());
	EXPECT_EQ(mode(), input_keys::MODE_CHAIN);
	ASSERT_EQ(routes(), (std::vector<Pick>{{"8H"}}));
	PushButton* route = route_button(0);
	ASSERT_NE(route, nullptr);
	bool has_note = false;
	for (QGraphicsItem* child : route->childItems()) {
		if (auto* note = qgraphicsitem_cast<Label*>(child)) {
			has_note = note->text() == QString::fromStdString(Strings::text(input_keys::ROUTE_PICK_AFTER));
		}
	}
	EXPECT_TRUE(has_note);
	tap_button(route);
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"8H"}));
	expect_engine_takes(chosen[0]);
}

TEST_F(CardInputTest, DroppingAPickedCardLaysThePickOnlyWhenItIsAWholePlay) {
	// Made-up moves: 7H opens only the run of three sevens, so its pick alone is no play.
	const Json moves = Json::array({play({"7H", "7S", "7D"}), Json{{"type", "draw"}}});
	stage_moves({"7H", "7S", "7D", "KC"}, moves);
	tap("7H");
	EXPECT_EQ(input->_selected, (Pick{"7H"}));
	EXPECT_EQ(mode(), input_keys::MODE_CHAIN) << "one route, but not the pick itself";
	hold_and_drop("7H");
	EXPECT_TRUE(chosen.empty()) << "the start of a longer play is not laid by a drop";
	EXPECT_EQ(input->_selected, (Pick{"7H"}));

	// Dealt for real: 8C QC picked is a whole play (a question pair); dropping QC lays it.
	deal(QUESTION_HAND, "8D");
	tap("8C");
	tap("QC");
	ASSERT_TRUE(chooser_shown());
	hold_and_drop("QC");
	ASSERT_EQ(chosen.size(), 1u) << "the drop passes over the chain chooser's scrim to the pile";
	EXPECT_EQ(chosen[0], play({"8C", "QC"}));
	expect_engine_takes(chosen[0]);
	EXPECT_FALSE(chooser_shown());
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_HOLD), 2);
}

TEST_F(CardInputTest, DroppingAnUnpickedCardLaysItsOnlyPlayOrPicksIt) {
	const Json moves = Json::array({play({"7H", "7S", "7D"}), Json{{"type", "draw"}}});
	stage_moves({"7H", "7S", "7D", "KC"}, moves);
	hold_and_drop("7H");
	ASSERT_EQ(chosen.size(), 1u) << "its only play goes whole, at once";
	EXPECT_EQ(chosen[0], play({"7H", "7S", "7D"}));

	// 8C starts several plays: dropped, it is picked and the chooser lists them.
	chosen.clear();
	deal(QUESTION_HAND, "8D");
	hold_and_drop("8C");
	EXPECT_TRUE(chosen.empty());
	EXPECT_EQ(input->_selected, (Pick{"8C"}));
	EXPECT_EQ(mode(), input_keys::MODE_CHAIN);
	// A tap picks the same way.
	const Json run_moves = Json::array({play({"7H", "7S", "7D"})});
	stage_moves({"7H", "7S", "7D"}, run_moves);
	tap("7H");
	EXPECT_EQ(input->_selected, (Pick{"7H"}));
	EXPECT_EQ(routes(), (std::vector<Pick>{{"7H", "7S", "7D"}}));
}

TEST_F(CardInputTest, ATapOutsideThePickStartsOverFromTheTappedCard) {
	// Made-up moves: A opens a pair with B and a play of its own; C opens only itself.
	const Json moves = Json::array({play({"5H"}), play({"5H", "5S"}), play({"9H"})});
	stage_moves({"5H", "5S", "9H"}, moves);
	tap("5H");
	ASSERT_EQ(input->_selected, (Pick{"5H"}));
	// 9H does not continue 5H; its one play is laid and the chooser goes.
	input->_on_card_pressed("9H");
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_FALSE(chooser_shown());
	ASSERT_EQ(chosen.size(), 1u);
	EXPECT_EQ(chosen[0], play({"9H"}));
	// A card that starts nothing does nothing, silently.
	haptics.clear();
	input->_on_card_pressed("KC");
	EXPECT_EQ(chosen.size(), 1u);
	EXPECT_TRUE(haptics.empty());
}

TEST_F(CardInputTest, EveryTouchGuardsTheToolbarAndAHoldPulses) {
	deal(QUESTION_HAND, "8D");
	QSignalSpy presence(input, &TableInput::presence_noted);
	tap("8C");
	EXPECT_EQ(guards, (std::vector<double>{TableInput::PALM_GUARD_SECONDS}));
	EXPECT_EQ(presence.count(), 1);
	guards.clear();
	press(spot("QC"));
	step(340);
	EXPECT_EQ(count_haptic(input_keys::HAPTIC_HOLD), 1);
	EXPECT_EQ(guards, (std::vector<double>{TableInput::PALM_GUARD_SECONDS}));
	release(spot("QC"));
}

TEST_F(CardInputTest, TheHandOffersOpenersThenFollowersAndThePick) {
	deal(QUESTION_HAND, "8D");
	EXPECT_EQ(input->live_cards(), (Selection::CardSet{"8C"}));
	tap("8C");
	EXPECT_EQ(input->live_cards(), (Selection::CardSet{"8C", "QC", "5C"}));
	tap("QC");
	EXPECT_EQ(input->live_cards(), (Selection::CardSet{"8C", "QC", "5C"}));
	EXPECT_FALSE(input->is_live("3H"));
	input->clear_selection();
	EXPECT_TRUE(input->_selected.empty());
	EXPECT_EQ(input->live_cards(), (Selection::CardSet{"8C"}));
}

TEST_F(CardInputTest, TheChainChooserStaysShutOffTurnAndWhileTheDeclareWindowIsOpen) {
	deal(QUESTION_HAND, "8D");
	tap("8C");
	ASSERT_TRUE(chooser_shown());
	facts.declare_open = true;
	input->_refresh_chain_choices();
	EXPECT_FALSE(chooser_shown());
	EXPECT_EQ(mode(), "");
	facts.declare_open = false;
	facts.my_turn = false;
	input->_refresh_chain_choices();
	EXPECT_FALSE(chooser_shown());
	facts.my_turn = true;
	input->_refresh_chain_choices();
	EXPECT_TRUE(chooser_shown());
}

}  // namespace
}  // namespace kadi
