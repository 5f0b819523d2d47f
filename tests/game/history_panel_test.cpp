// The play log as the player sees it: a row per entry, newest first, twelve at a time, the cards
// laid, the consequence's note and a shout's fine, and closing from the pill or the scrim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QSignalSpy>

#include "engine/events.h"
#include "game/ui/colors.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/history_panel.h"
#include "game/widgets/opponent_view.h"
#include "game/widgets/round_history.h"
#include "sheet_support.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::codes_under;
using kadi_test::shows_text;
using kadi_test::text_of;
using kadi_test::texts_under;

// The defaults describe a play that cost nothing, so a test names only what it varies. The demand
// is a suit letter such as S or a card code such as TD, and empty for none.
Json play_entry(int seat, std::vector<std::string> cards, int penalty = 0, bool blocked = false,
                std::string demand = "") {
	return Json{{"seq", 1},           {"kind", "play"},     {"player", seat},      {"cards", cards},
	            {"penalty", penalty}, {"blocked", blocked}, {"demand", demand}};
}

// The cost of a shout goes in fine while penalty stays 0, so a note on its row has to come from
// fine and reason.
Json shout_entry(int seat, int fine, std::string reason) {
	return Json{{"seq", 1},     {"kind", "kadi"},  {"player", seat}, {"cards", Json::array()}, {"penalty", 0},
	            {"blocked", false}, {"demand", ""}, {"fine", fine},   {"reason", reason}};
}

class HistoryPanelTest : public kadi_test::UiTest {
protected:
	// The scene takes the window's size, so scene positions can be compared with the window's
	// edges directly. The closing step of 400 gives the opening time to settle before a test
	// measures or clicks. The scene owns the panel from addItem on, so callers need not delete it.
	HistoryPanel* open(std::vector<Json> entries, int self_seat = 0, QSizeF window = QSizeF(720, 1100)) {
		scene->setSceneRect(QRectF(QPointF(0, 0), window));
		auto* panel = new HistoryPanel(nullptr, window);
		scene->addItem(panel);
		panel->show_entries(std::move(entries), self_seat);
		step(400);
		return panel;
	}
};

// One case of the note table. The color is compared only when note is not empty, so cases without
// a note leave it as an invalid QColor.
struct NoteRow {
	const char* name;
	Json entry;
	std::string note;  // "" for none
	QColor color;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of NoteRow. A
// failing case then prints its name instead of a dump of its JSON.
void PrintTo(const NoteRow& row, std::ostream* out) { *out << row.name; }

class HistoryNoteTest : public HistoryPanelTest, public testing::WithParamInterface<NoteRow> {};

TEST_P(HistoryNoteTest, ARowShowsItsSeatAndTheNoteOfWhatItCost) {
	const NoteRow& row = GetParam();
	HistoryPanel* panel = open({row.entry});
	ASSERT_EQ(panel->rows().size(), 1u);
	Panel* shown = panel->rows()[0];
	std::vector<std::string> texts = texts_under(shown);
	const bool shout = RoundHistory::is_shout(row.entry);
	if (shout) {
		EXPECT_TRUE(shows_text(shown, text_of(ui_keys::HISTORY_KADI)));
	}
	// The disc's initial, then the pill (a shout), then the note.
	const std::size_t fixed = shout ? 2 : 1;
	// With no note the row may hold nothing beyond the fixed texts, and there is no label whose
	// colour or place could be checked.
	if (row.note.empty()) {
		EXPECT_EQ(texts.size(), fixed) << testing::PrintToString(texts);
		return;
	}
	// Fatal on a wrong count, since the next line takes the last text to be the note.
	ASSERT_EQ(texts.size(), fixed + 1) << testing::PrintToString(texts);
	EXPECT_EQ(texts.back(), row.note);
	// texts_under gives only strings, so the label itself is looked up among the row's direct
	// children to read its colour and position. The cast yields null for children that are not
	// labels.
	for (QGraphicsItem* item : shown->childItems()) {
		if (auto* label = qgraphicsitem_cast<Label*>(item); label != nullptr && label->text().toStdString() == row.note) {
			EXPECT_EQ(label->color(), row.color);
			// Against the row's end.
			EXPECT_NEAR(label->pos().x() + label->size().width(), shown->size().width(), 12.0);
		}
	}
}

// For a shout, the reason picks the wording only when the fine is above 0: false and late have
// their own, any other reason gets the plain penalty text, and a false shout with fine 0 shows no
// note. For a play, a block wins over a demand, and TD is written as 10 and a diamond. The closing
// lambda turns the name field into the test's name, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
	HistoryPanel, HistoryNoteTest,
	testing::Values(
		NoteRow{"FalseShout", shout_entry(1, 3, "false"), text_of(ui_keys::HISTORY_KADI_FALSE, {3}), colors::RED},
		NoteRow{"LateShout", shout_entry(1, 1, "late"), text_of(ui_keys::HISTORY_KADI_LATE, {1}), colors::RED},
		NoteRow{"FinedForAnotherReason", shout_entry(1, 2, "broken"), text_of(ui_keys::HISTORY_PENALTY, {2}),
		        colors::RED},
		NoteRow{"FreeShout", shout_entry(1, 0, ""), "", {}},
		NoteRow{"FalseButFree", shout_entry(1, 0, "false"), "", {}},
		NoteRow{"PlainPlay", play_entry(2, {"9C"}), "", {}},
		NoteRow{"PenaltyIsRed", play_entry(2, {"2H"}, 2), text_of(ui_keys::HISTORY_PENALTY, {2}), colors::RED},
		// A block says so even when the play also demanded.
		NoteRow{"BlockedOverDemand", play_entry(2, {"AH"}, 0, true, "S"), text_of(ui_keys::HISTORY_BLOCKED),
		        colors::GOLD},
		NoteRow{"SuitDemand", play_entry(2, {"AH"}, 0, false, "S"), text_of(ui_keys::HISTORY_DEMAND, {"\u2660"}),
		        colors::GOLD},
		NoteRow{"CardDemandOnOneLine", play_entry(2, {"AH", "AS"}, 0, false, "TD"),
		        text_of(ui_keys::HISTORY_DEMAND, {"10\u2666"}), colors::GOLD},
		NoteRow{"UnknownLetterShowsItself", play_entry(2, {"AH"}, 0, false, "X"),
		        text_of(ui_keys::HISTORY_DEMAND, {"X"}), colors::GOLD}),
	[](const testing::TestParamInfo<NoteRow>& info) { return std::string(info.param.name); });

TEST_F(HistoryPanelTest, PlayRowsShowEveryCardLaidSixToALine) {
	// The rows follow the order of the entries given, so index 0 here is row 0. The second play
	// repeats 4H, 4S and 4D on purpose: repeated codes are still laid out as separate cards.
	HistoryPanel* panel = open({play_entry(1, {"7H", "7S"}), play_entry(0, {"4H", "4S", "4D", "4C", "4H", "4S", "4D"}),
	                            Json{{"cards", {"9C"}}}});
	ASSERT_EQ(panel->rows().size(), 3u);
	EXPECT_EQ(codes_under(panel->rows()[0]), (std::vector<std::string>{"7H", "7S"}));

	const std::vector<CardView*> seven = kadi_test::cards_under(panel->rows()[1]);
	ASSERT_EQ(seven.size(), 7u);
	// Cards 0 to 5 share one line and run left to right; card 6 is checked apart, below them and
	// back at the first card's x.
	for (int i = 1; i < 6; ++i) {
		EXPECT_DOUBLE_EQ(seven[static_cast<std::size_t>(i)]->scenePos().y(), seven[0]->scenePos().y());
		EXPECT_GT(seven[static_cast<std::size_t>(i)]->scenePos().x(), seven[static_cast<std::size_t>(i - 1)]->scenePos().x());
	}
	EXPECT_GT(seven[6]->scenePos().y(), seven[0]->scenePos().y() + seven[0]->card_size().height()) << "a seventh card starts a second line";
	EXPECT_DOUBLE_EQ(seven[6]->scenePos().x(), seven[0]->scenePos().x());
	// Shown only: disabled, out of the pointer's way; the first card's rim in the seat colour.
	for (const CardView* card : seven) {
		EXPECT_TRUE(card->is_disabled());
		EXPECT_EQ(card->pointer_mode(), KitItem::PointerMode::IGNORE);
	}
	// The rim marks the player once per row, on the first card only.
	EXPECT_EQ(seven[0]->rim(), OpponentView::color_for_seat(0));
	EXPECT_EQ(seven[1]->rim(), QColor(Qt::transparent));
	// An entry missing every key reads as a play by nobody: a card and a "?" disc, no rim.
	EXPECT_EQ(codes_under(panel->rows()[2]), (std::vector<std::string>{"9C"}));
	EXPECT_TRUE(shows_text(panel->rows()[2], "?"));
	EXPECT_EQ(kadi_test::cards_under(panel->rows()[2])[0]->rim(), QColor(Qt::transparent));
}

TEST_F(HistoryPanelTest, OnlyTheViewingPlayersRowsAreOutlinedInGold) {
	// The viewer sits at seat 1, so the play by seat 2 stays plain while both the shout and the
	// play by seat 1 are outlined.
	HistoryPanel* panel = open({play_entry(2, {"9C"}), shout_entry(1, 0, ""), play_entry(1, {"9D"})}, 1);
	ASSERT_EQ(panel->rows().size(), 3u);
	EXPECT_EQ(panel->rows()[0]->style().border_color, QColor(Qt::transparent));
	EXPECT_EQ(panel->rows()[1]->style().border_color, colors::GOLD);
	EXPECT_EQ(panel->rows()[2]->style().border_color, colors::GOLD);
}

TEST_F(HistoryPanelTest, AnEmptyLogSaysSoAndOffersNoMore) {
	HistoryPanel* panel = open({});
	EXPECT_TRUE(panel->rows().empty());
	ASSERT_NE(panel->empty_line(), nullptr);
	EXPECT_EQ(panel->empty_line()->text().toStdString(), text_of(ui_keys::HISTORY_EMPTY));
	EXPECT_TRUE(kadi_test::shown(panel->empty_line()));
	EXPECT_FALSE(panel->more_button()->isVisible());
}

TEST_F(HistoryPanelTest, ThirteenEntriesShowTwelveRowsUntilMoreIsPressed) {
	std::vector<Json> entries;
	for (int i = 0; i < 13; ++i) {
		// The thirteenth entry alone carries KS, so finding it in the last row proves that the
		// hidden entry was added at the end and the order kept.
		entries.push_back(play_entry(i % 4, {i == 12 ? "KS" : "9C"}));
	}
	HistoryPanel* panel = open(entries);
	EXPECT_EQ(panel->rows().size(), 12u);
	PushButton* more = panel->more_button();
	ASSERT_TRUE(kadi_test::shown(more));
	// The number on the button is what is still hidden: 13 - 12 = 1.
	EXPECT_EQ(more->text().toStdString(), text_of(ui_keys::HISTORY_MORE, {1}));
	// The button lies inside the window and answers a tap.
	EXPECT_TRUE(scene->sceneRect().contains(more->scene_centre()));
	click(more->scene_centre());
	step(50);
	ASSERT_EQ(panel->rows().size(), 13u);
	EXPECT_EQ(codes_under(panel->rows()[12]), (std::vector<std::string>{"KS"}));
	EXPECT_FALSE(more->isVisible());
}

TEST_F(HistoryPanelTest, TheSheetGrowsWithItsRowsUpToItsShareOfTheWindowThenScrolls) {
	HistoryPanel* few = open({play_entry(0, {"9C"})});
	const qreal short_height = few->sheet()->size().height();
	EXPECT_LT(short_height, 1100 * HistoryPanel::MAX_HEIGHT_RATIO);
	EXPECT_DOUBLE_EQ(few->sheet()->scenePos().y() + short_height, 1100.0) << "it stands on the window's bottom";
	// Deleting the item also takes it out of the scene, so the second panel is measured and
	// dragged without the first one in the way.
	delete few;

	// Seven cards take two lines per row, and twelve entries are as many as show without pressing
	// for more, so this is a tall first page.
	std::vector<Json> entries(12, play_entry(1, {"9C", "9D", "9H", "9S", "8C", "8D", "8H"}));
	HistoryPanel* full = open(entries);
	// The extra 1 leaves room for rounding of the height.
	EXPECT_LE(full->sheet()->size().height(), 1100 * HistoryPanel::MAX_HEIGHT_RATIO + 1);
	ScrollArea* list = full->list_area();
	EXPECT_GT(list->v_maximum(), list->v_page()) << "the rows beyond the room scroll";
	// A drag that starts on a row scrolls the list.
	const QPointF start = full->rows()[1]->scene_centre();
	press(start);
	// Both moves are measured from the start point, 40 and then 120 upward, which carries the list
	// down from offset 0.
	drag_to(start - QPointF(0, 40));
	drag_to(start - QPointF(0, 120));
	release(start - QPointF(0, 120));
	EXPECT_GT(list->v_value(), 0.0);
}

TEST_F(HistoryPanelTest, ThePillAndTheScrimAskToCloseAndThePanelStays) {
	HistoryPanel* panel = open({play_entry(0, {"9C"})});
	QSignalSpy closed(panel, &HistoryPanel::closed);
	click(panel->rows()[0]->scene_centre());
	EXPECT_EQ(closed.count(), 0) << "a tap on a row is no close";
	click(panel->close_pill()->scene_centre());
	EXPECT_EQ(closed.count(), 1);
	// Halfway across and 40 from the top lies above the short sheet standing on the window's
	// bottom, so the press meets the scrim.
	click(QPointF(360, 40));
	EXPECT_EQ(closed.count(), 2);
	press(QPointF(360, 40), Qt::RightButton);
	release(QPointF(360, 40), Qt::RightButton);
	EXPECT_EQ(closed.count(), 2) << "only a left press on the scrim closes";
	// Time is given to pass first, so a panel that removed itself a little after closing would be
	// noticed too.
	step(100);
	EXPECT_EQ(panel->scene(), scene.get()) << "the owner frees it, not the panel";
}

TEST_F(HistoryPanelTest, APhoneWidthShrinksTheCardsToFitTheRow) {
	// Six cards fill one whole line, the widest a row gets, in a window half as wide as the
	// default 720.
	HistoryPanel* panel = open({play_entry(0, {"9C", "9D", "9H", "9S", "8C", "8D"})}, 0, QSizeF(360, 560));
	const std::vector<CardView*> cards = kadi_test::cards_under(panel->rows()[0]);
	ASSERT_EQ(cards.size(), 6u);
	const QRectF row = panel->rows()[0]->mapRectToScene(panel->rows()[0]->rect());
	const QRectF last = cards.back()->mapRectToScene(cards.back()->rect());
	// Both rectangles are mapped to the scene, so the last card, its row and the window's right
	// edge at 360 are compared in the same coordinates.
	EXPECT_LE(last.right(), row.right());
	EXPECT_LE(row.right(), 360.0);
	EXPECT_LT(cards[0]->card_size().width(), HistoryPanel::card_size_for(1, 720).width());
}

}  // namespace
}  // namespace kadi
