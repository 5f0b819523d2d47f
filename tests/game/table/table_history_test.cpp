// The table's play log: every batch the table plays lands in the round's history, the top discard
// carries the badge of the seat that laid it, a tap on the discard pile opens the log (once), its
// close pill frees it, the results' log button opens it over the results, and a new deal starts
// an empty log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/table_fixture.h"
#include "game/table/round_end.h"
#include "game/ui/confirm_sheet.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/drop_zone.h"
#include "game/widgets/history_panel.h"
#include "game/widgets/opponent_view.h"
#include "game/widgets/round_results.h"
#include "players/bot.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using table_test::TableRig;
using Hands = std::vector<std::vector<std::string>>;

constexpr std::int64_t FRAME = TableScreen::FRAME_MS;

template <typename T>
std::vector<T*> shown_items(const QGraphicsScene& scene) {
	std::vector<T*> out;
	for (QGraphicsItem* item : scene.items()) {
		if (auto* found = qgraphicsitem_cast<T*>(item); found != nullptr && found->isVisible()) {
			out.push_back(found);
		}
	}
	return out;
}

bool inside(const QGraphicsItem* item, const QGraphicsItem* root) {
	for (; item != nullptr; item = item->parentItem()) {
		if (item == root) {
			return true;
		}
	}
	return false;
}

// The item a tap at the centre of target would reach first.
QGraphicsItem* topmost_at(const QGraphicsScene& scene, const KitItem* target) {
	const QList<QGraphicsItem*> items = scene.items(target->scene_centre());
	return items.isEmpty() ? nullptr : items.first();
}

class TableHistoryTest : public testing::Test {
protected:
	// The person in seat 0, calm bots elsewhere; the seat to move as given.
	void stage(Hands hands, int current, std::vector<int> called = {}, std::vector<std::string> extra = {}) {
		std::vector<std::string> args{"--anim", "0", "--think", "0", "--seed", "7"};
		args.insert(args.end(), extra.begin(), extra.end());
		rig = std::make_unique<TableRig>(args);
		HouseRules rules;
		rig->table->set_up();
		GameState state = TableFixture::build(hands, "5H", &rules);
		state.current = current;
		for (const int seat : called) {
			state.kadi_called[static_cast<std::size_t>(seat)] = true;
		}
		TableScreen::Players players;
		players.push_back(std::make_shared<Human>("Person"));
		for (int seat = 1; seat < static_cast<int>(hands.size()); ++seat) {
			players.push_back(std::make_shared<Bot>(seat == 1 ? "Wanjiru" : "Otieno", Personality::CALM));
		}
		rig->table->stage_position(std::move(state), std::move(players));
		rig->batches.clear();
		table_test::advance(*rig, FRAME);
	}
	// Lets the bots play until the person is to move (or the round is over).
	void let_bots_play() {
		rig->table->_drive();
		table_test::advance(*rig, 2000);
	}
	DropZone* discard() const {
		const std::vector<DropZone*> zones = shown_items<DropZone>(rig->scene);
		return zones.empty() ? nullptr : zones.front();
	}
	std::vector<HistoryPanel*> panels() const { return shown_items<HistoryPanel>(rig->scene); }
	// The plays of every batch the table played, oldest first.
	std::vector<Json> plays_observed() const {
		std::vector<Json> out;
		for (const Json& event : rig->all_events()) {
			if (json_string(member(event, Events::KEY_TYPE)) == Events::CARD_PLAYED) {
				out.push_back(event);
			}
		}
		return out;
	}

	std::unique_ptr<TableRig> rig;
};

// Seat 1 and seat 2 each hold one card that fits, so each plays before the person's turn.
const Hands TWO_BOT_PLAYS = {{"4D", "4C", "KS"}, {"9H", "KC"}, {"9C", "KD"}};

// The codes of the cards under root, in the order they were laid.
void codes_under(const QGraphicsItem* root, std::vector<std::string>& out) {
	for (QGraphicsItem* child : root->childItems()) {
		if (auto* card = qgraphicsitem_cast<CardView*>(child); card != nullptr && card->isVisible()) {
			out.push_back(card->code().toStdString());
		} else {
			codes_under(child, out);
		}
	}
}

// The rows of the open log, each as the codes it shows.
std::vector<Json> rows_shown(const HistoryPanel* panel) {
	std::vector<Json> out;
	for (const Panel* row : panel->rows()) {
		std::vector<std::string> codes;
		codes_under(row, codes);
		out.push_back(Json(codes));
	}
	return out;
}

TEST_F(TableHistoryTest, EveryPlayedBatchIsLoggedAndTheTopDiscardNamesItsSeat) {
	stage(TWO_BOT_PLAYS, 1);
	let_bots_play();
	const std::vector<Json> plays = plays_observed();
	ASSERT_EQ(plays.size(), 2u) << compact(rig->all_events());

	// The top discard wears the badge of the seat that laid it.
	const int last_seat = json_int32(plays.back()["player"], -1);
	CardView* top = nullptr;
	for (CardView* card : shown_items<CardView>(rig->scene)) {
		if (inside(card, discard()) && card->code().toStdString() == json_string(plays.back()["cards"].back())) {
			top = card;
		}
	}
	ASSERT_NE(top, nullptr);
	bool badge = false;
	// The badge is drawn with the card's face, inside its picture part.
	for (QGraphicsItem* child : top->picture()->childItems()) {
		if (auto* disc = qgraphicsitem_cast<Panel*>(child);
		    disc != nullptr && disc->style().fill == OpponentView::color_for_seat(last_seat)) {
			for (QGraphicsItem* text : disc->childItems()) {
				if (auto* label = qgraphicsitem_cast<Label*>(text)) {
					badge = label->text() == OpponentView::initial_for(last_seat);
				}
			}
		}
	}
	EXPECT_TRUE(badge) << "no badge of seat " << last_seat << " on the top discard";

	// A tap on the pile opens the log: every play, newest first, from the person's seat.
	rig->click(discard()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);
	HistoryPanel* panel = panels().front();
	EXPECT_EQ(panel->parentItem(), rig->table);
	EXPECT_EQ(rows_shown(panel), (std::vector<Json>{plays[1]["cards"], plays[0]["cards"]}));
	for (Panel* row : panel->rows()) {
		EXPECT_EQ(row->style().border_color, QColor(Qt::transparent)) << "only bots played";
	}

	rig->click(panel->close_pill()->scene_centre());
	table_test::advance(*rig, 100);
	EXPECT_TRUE(panels().empty());
	// The pile answers again once the log is gone.
	rig->click(discard()->scene_centre());
	table_test::advance(*rig, 500);
	EXPECT_EQ(panels().size(), 1u);
}

TEST_F(TableHistoryTest, TheLogAndTheResultsDrawAboveARaisedHoveredHandCard) {
	stage(TWO_BOT_PLAYS, 0);
	std::vector<CardView*> hand = rig->hand_cards();
	ASSERT_FALSE(hand.empty());
	// Raised as a pick raises it, and hovered.
	CardView* card = hand.front();
	card->set_selected(true);
	card->set_stack_index(0, true);
	QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
	move.setScenePos(card->scene_centre());
	move.setButtons(Qt::NoButton);
	QApplication::sendEvent(&rig->scene, &move);
	table_test::advance(*rig, 300);
	ASSERT_GE(card->zValue(), layers::HAND_RAISED);

	rig->click(discard()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);
	EXPECT_TRUE(inside(topmost_at(rig->scene, card), panels().front()));
	rig->click(panels().front()->close_pill()->scene_centre());
	table_test::advance(*rig, 100);

	auto* sheet = new RoundResults(rig->table, rig->table->boundingRect().size());
	sheet->show_results({"Person", "Wanjiru", "Otieno"}, {{"4D"}, {"9H"}, {}}, {4, 9, 0}, {4, 9, 0}, 2, "Otieno", "");
	table_test::advance(*rig, 1000);
	EXPECT_TRUE(inside(topmost_at(rig->scene, card), sheet)) << "the results sheet is under a hand card";
	delete sheet;
}

TEST_F(TableHistoryTest, TheResultsLogButtonOpensTheLogOverTheResultsAndANewRoundFreesIt) {
	// Seat 1 stands on Kadi with one card that fits: it goes out and the results open.
	stage({{"4D", "4C", "KS"}, {"9H"}, {"9C", "KD"}}, 1, {1});
	let_bots_play();
	RoundResults* sheet = rig->table->round_end()->results();
	ASSERT_NE(sheet, nullptr) << compact(rig->all_events());
	table_test::advance(*rig, 3000);
	rig->click(sheet->log_button()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);
	HistoryPanel* panel = panels().front();
	EXPECT_DOUBLE_EQ(panel->zValue(), HistoryPanel::OVERLAY_Z);
	EXPECT_FALSE(inside(panel, sheet)) << "the log's order must not ride on the results'";
	EXPECT_TRUE(inside(topmost_at(rig->scene, sheet->again_button()), panel));
	EXPECT_EQ(rows_shown(panel), (std::vector<Json>{Json::array({"9H"})})) << "the finishing play is logged";

	// Closing the log leaves the results as they were.
	rig->click(panel->close_pill()->scene_centre());
	table_test::advance(*rig, 100);
	EXPECT_TRUE(panels().empty());
	ASSERT_EQ(rig->table->round_end()->results(), sheet);

	// With the log open again, play again: the new round frees both and starts an empty log.
	rig->click(sheet->log_button()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);
	rig->click(panels().front()->close_pill()->scene_centre());
	table_test::advance(*rig, 100);
	const std::size_t before = rig->batches.size();
	rig->click(sheet->again_button()->scene_centre());
	table_test::advance(*rig, 5000);
	EXPECT_EQ(rig->table->round_end()->results(), nullptr);
	std::vector<Json> plays_since;
	bool dealt = false;
	for (std::size_t i = before; i < rig->batches.size(); ++i) {
		dealt = dealt || TableFixture::has_event(rig->batches[i].events, Events::CARDS_DEALT);
		for (const Json& event : rig->batches[i].events) {
			if (json_string(member(event, Events::KEY_TYPE)) == Events::CARD_PLAYED) {
				plays_since.insert(plays_since.begin(), event["cards"]);
			}
		}
	}
	ASSERT_TRUE(dealt);
	rig->click(discard()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);
	EXPECT_EQ(rows_shown(panels().front()), plays_since) << "only the new round's plays";
}

TEST_F(TableHistoryTest, ARestartByItselfClosesAnOpenLog) {
	stage({{"4D", "4C", "KS"}, {"9H"}, {"9C", "KD"}}, 1, {1}, {"--play-again", "4"});
	let_bots_play();
	RoundResults* sheet = rig->table->round_end()->results();
	ASSERT_NE(sheet, nullptr);
	rig->click(sheet->log_button()->scene_centre());
	table_test::advance(*rig, 100);
	ASSERT_EQ(panels().size(), 1u);
	table_test::advance(*rig, 5000);
	EXPECT_EQ(rig->table->round_end()->results(), nullptr) << "the hold did not restart";
	EXPECT_TRUE(panels().empty());
}

}  // namespace
TEST_F(TableHistoryTest, TheBackRequestClosesTheTopmostLayerFirstAndAsksBeforeLeaving) {
	stage(TWO_BOT_PLAYS, 1);
	let_bots_play();
	rig->click(discard()->scene_centre());
	table_test::advance(*rig, 500);
	ASSERT_EQ(panels().size(), 1u);

	// The log goes first, then the leave sheet comes; a second back dismisses it.
	rig->table->back_request();
	table_test::advance(*rig, 500);
	EXPECT_TRUE(panels().empty());
	EXPECT_EQ(rig->table->leave_sheet(), nullptr);
	rig->table->back_request();
	table_test::advance(*rig, 500);
	ASSERT_NE(rig->table->leave_sheet(), nullptr);
	rig->table->back_request();
	table_test::advance(*rig, 500);
	EXPECT_EQ(rig->table->leave_sheet(), nullptr);
	EXPECT_EQ(rig->leave_requests, 0);

	rig->table->back_request();
	table_test::advance(*rig, 500);
	ASSERT_NE(rig->table->leave_sheet(), nullptr);
	rig->click(rig->table->leave_sheet()->confirm_button()->scene_centre());
	table_test::advance(*rig, 500);
	EXPECT_EQ(rig->leave_requests, 1);
}

}  // namespace kadi
