// The results sheet as the player sees it: rows in standing order with points, totals against the
// line and every ending hand face up; knock-out marks and the knock-out of this round; and the
// three ways on, reachable on a phone and on a desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QSignalSpy>

#include "game/ui/colors.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_keys.h"
#include "game/widgets/round_results.h"
#include "sheet_support.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::codes_under;
using kadi_test::named_under;
using kadi_test::shows_text;
using kadi_test::text_of;
using Hands = std::vector<std::vector<std::string>>;

// Indexed by seat, like the hands, points and totals in Round, so seat 2 is Chege throughout.
const std::vector<std::string> NAMES = {"Amina", "Baraka", "Chege", "Dalia"};

// Only what a test changes from an ordinary four-seat round won by seat 2.
struct Round {
	std::vector<std::string> names = NAMES;
	// Seat 2 holds no cards because it won by going out, so the winner's row has no card views to
	// look up.
	Hands hands = {{"9C", "4D"}, {"KS"}, {}, {"2H", "3H", "JOK1"}};
	std::vector<int> points = {13, 10, 0, 25};
	// Equal to the points by default. With no threshold, that is the case in which a row shows no
	// total.
	std::vector<int> totals = {13, 10, 0, 25};
	int winner = 2;
	std::string subtitle;
	// An empty object stands for an ordinary round. Tests add the keys they need: "threshold" for
	// the line, "eliminated" with one flag per seat, "out" for the knock-outs of this round in
	// playing order, and "again" for another button label.
	Json knockout = Json::object();
};

// Opens a sheet in the fixture's scene and reads its rows back through the named items under them,
// so the tests compare what is displayed and not what was passed in.
class ResultsTest : public kadi_test::UiTest {
protected:
	// The default settle time lets the entrance and any knock-outs play to their end. Pass a short
	// time or 0 to catch the sheet while it is still moving. The scene owns the returned sheet; a
	// test deletes it itself only when it wants the sheet gone before the scene is.
	RoundResults* open(Round round, QSizeF window = QSizeF(720, 1100), qint64 settle_ms = 3000) {
		// The scene starts at (0, 0) and has the window's size, so scene coordinates can be
		// compared with the window's edges directly.
		scene->setSceneRect(QRectF(QPointF(0, 0), window));
		auto* sheet = new RoundResults(nullptr, window);
		scene->addItem(sheet);
		sheet->show_results(round.names, round.hands, round.points, round.totals, round.winner, "Chege wins the round!",
		                    round.subtitle, round.knockout);
		step(settle_ms);
		return sheet;
	}
	// The seats of the rows from the top, by the names they show.
	static std::vector<std::string> names_shown(const RoundResults* sheet) {
		std::vector<std::string> out;
		for (const Panel* row : sheet->rows()) {
			auto* name = qobject_cast<Label*>(named_under(row, RoundResults::ROW_NAME));
			// A row without a name label still adds an entry, so the list keeps one entry per row
			// and a mismatch shows which row is at fault.
			out.push_back(name != nullptr ? name->text().toStdString() : "?");
		}
		return out;
	}
	static std::string points_shown(const Panel* row) {
		auto* points = qobject_cast<Label*>(named_under(row, RoundResults::ROW_POINTS));
		return points != nullptr ? points->text().toStdString() : "";
	}
	// A missing label and a hidden one both read as "", so an empty result says that the player
	// sees no total, not that the item is absent.
	static std::string total_shown(const Panel* row) {
		auto* total = qobject_cast<Label*>(named_under(row, RoundResults::ROW_TOTAL));
		return total != nullptr && kadi_test::shown(total) ? total->text().toStdString() : "";
	}
	// True only for a stamp that exists and is visible. QGraphicsItem visibility follows the
	// parents, so a stamp under a hidden row does not count.
	static bool stamped(const Panel* row) {
		const QGraphicsObject* stamp = named_under(row, RoundResults::ROW_STAMP);
		return stamp != nullptr && stamp->isVisible();
	}
};

struct OrderRow {
	const char* name;
	std::vector<int> totals;
	int winner;
	// One flag per seat, or empty. When empty, the stamp loop in the test runs zero times and only
	// the order is checked.
	std::vector<bool> eliminated;
	std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OrderRow. Without it a failing case would be printed as raw bytes.
void PrintTo(const OrderRow& row, std::ostream* out) { *out << row.name; }

class StandingOrderTest : public ResultsTest, public testing::WithParamInterface<OrderRow> {};

TEST_P(StandingOrderTest, RowsFollowTheStandingsNotTheSeats) {
	const OrderRow& row = GetParam();
	Round round;
	round.totals = row.totals;
	round.winner = row.winner;
	Json eliminated = Json::array();
	// vector<bool> yields proxy objects. Naming the loop variable bool turns each into a plain
	// value before it enters the JSON array.
	for (const bool out : row.eliminated) {
		eliminated.push_back(out);
	}
	round.knockout = Json{{"eliminated", eliminated}};
	RoundResults* sheet = open(round);
	EXPECT_EQ(names_shown(sheet), row.expected);
	// Stamps are looked up by seat and not by position, since the rows have been reordered by now.
	for (std::size_t seat = 0; seat < row.eliminated.size(); ++seat) {
		EXPECT_EQ(stamped(sheet->row_of(static_cast<int>(seat))), row.eliminated[seat]) << "seat " << seat;
	}
}

// The order is: players still in before those out, then the winner, then the lower total, then the
// lower seat. In the first case Chege leads with 30 as the winner, Baraka and Dalia tie on 12 and
// keep their seat order, and Amina's 40 comes last. In the second, seats 1 to 3 have no total and
// count as 0, so Amina's 5 is the highest. The last two put Dalia at the bottom with 110, even
// when she is the winner.
INSTANTIATE_TEST_SUITE_P(
	RoundResults, StandingOrderTest,
	testing::Values(
		OrderRow{"WinnerThenLowestTotal", {40, 12, 30, 12}, 2, {}, {"Chege", "Baraka", "Dalia", "Amina"}},
		OrderRow{"MissingTotalsCountZero", {5}, 3, {}, {"Dalia", "Baraka", "Chege", "Amina"}},
		OrderRow{"AlreadyOutSinks", {40, 12, 30, 110}, 2, {false, false, false, true},
		         {"Chege", "Baraka", "Amina", "Dalia"}},
		// Being out outranks being the round's winner.
		OrderRow{"OutOutranksWinning", {40, 12, 30, 110}, 3, {false, false, false, true},
		         {"Baraka", "Chege", "Amina", "Dalia"}}),
	[](const testing::TestParamInfo<OrderRow>& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, FourRowsShowPointsAndEveryEndingHandInFull) {
	RoundResults* sheet = open(Round{});
	ASSERT_EQ(sheet->rows().size(), 4u);
	// A second default Round, equal to the one just opened, serves as the source of the expected
	// values.
	const Round round;
	for (int seat = 0; seat < 4; ++seat) {
		const Panel* row = sheet->row_of(seat);
		ASSERT_NE(row, nullptr);
		// The plus sign is there for zero as well: the winner's row reads "+0".
		EXPECT_EQ(points_shown(row), "+" + std::to_string(round.points[static_cast<std::size_t>(seat)]));
		// Compares the order too, so the cards must appear in the order in which the hand was
		// passed.
		EXPECT_EQ(codes_under(row), round.hands[static_cast<std::size_t>(seat)]) << "seat " << seat;
		for (const CardView* card : kadi_test::cards_under(row)) {
			EXPECT_FALSE(card->is_back());
			EXPECT_TRUE(card->is_disabled());
		}
	}
	// The winner went out: no cards, the went-out mark.
	const QGraphicsObject* mark = named_under(sheet->row_of(2), RoundResults::ROW_WENT_OUT);
	ASSERT_NE(mark, nullptr);
	EXPECT_TRUE(shows_text(mark, text_of(ui_keys::RESULTS_OUT)));
	// The mark is absent from a row with cards, not merely hidden, so a null result is the
	// expected one here.
	EXPECT_EQ(named_under(sheet->row_of(0), RoundResults::ROW_WENT_OUT), nullptr);
	EXPECT_EQ(sheet->row_of(2)->style().border_color, colors::GOLD);
	EXPECT_EQ(sheet->row_of(0)->style().border_color, QColor(Qt::transparent));
	EXPECT_EQ(sheet->title_label()->text(), QStringLiteral("Chege wins the round!"));
	EXPECT_FALSE(sheet->subtitle_label()->isVisible());
	EXPECT_FALSE(sheet->banner()->isVisible()) << "no banner in an ordinary round";
	EXPECT_FALSE(sheet->scoring_note()->isVisible());
}

TEST_F(ResultsTest, TotalsSpeakOfTheLineOnlyWhenOneIsGiven) {
	Round round;
	// Seat 1 now has 80 against 10 points, and seat 3 has 100 against 25, so their totals differ
	// from the points. Seats 0 and 2 keep equal values.
	round.totals = {13, 80, 0, 100};
	RoundResults* plain = open(round);
	EXPECT_EQ(total_shown(plain->row_of(0)), "") << "a total equal to the points says nothing more";
	EXPECT_EQ(total_shown(plain->row_of(1)), text_of(ui_keys::RESULTS_TOTAL, {80}));
	for (const Panel* row : plain->rows()) {
		EXPECT_EQ(named_under(row, RoundResults::ROW_BAR), nullptr);
	}
	// Takes the first sheet out of the scene, as QGraphicsItem does on destruction, so that the
	// second one is alone there.
	delete plain;

	round.knockout = Json{{"threshold", 100}};
	RoundResults* lined = open(round);
	EXPECT_EQ(lined->threshold(), 100);
	ASSERT_TRUE(lined->scoring_note()->isVisible());
	EXPECT_EQ(lined->scoring_note()->text().toStdString(), text_of(ui_keys::SCORING_EXPLAINED, {100}));
	struct Line {
		int seat;
		QColor total_color;
		double fill_share;
		QColor fill;
	};
	// The share is the total over the line: 13 of 100 fills 0.13 and 80 of 100 fills 0.80.
	// Reaching the line exactly already counts as over it, so 100 gets the red label and a full
	// red bar. The colour for seat 2 is a filler that is not compared, because a share of 0 takes
	// the hidden branch.
	const Line lines[] = {{0, colors::QUIET, 0.13, QColor(0x2e, 0x8b, 0x57)},
	                      {1, colors::QUIET, 0.80, colors::GOLD},
	                      {2, colors::QUIET, 0.0, QColor()},
	                      {3, RoundResults::KO_RED, 1.0, RoundResults::KO_RED}};
	for (const Line& line : lines) {
		const Panel* row = lined->row_of(line.seat);
		const int total = round.totals[static_cast<std::size_t>(line.seat)];
		// With a line given, the total is shown even where it equals the points, as for seat 0
		// with 13 and 13. Without a line the same row showed nothing.
		EXPECT_EQ(total_shown(row), text_of(ui_keys::RESULTS_OF_LINE, {total, 100})) << "seat " << line.seat;
		auto* label = qobject_cast<Label*>(named_under(row, RoundResults::ROW_TOTAL));
		ASSERT_NE(label, nullptr);
		EXPECT_EQ(label->color(), line.total_color) << "seat " << line.seat;
		auto* bar = qobject_cast<Panel*>(named_under(row, RoundResults::ROW_BAR));
		auto* fill = qobject_cast<Panel*>(named_under(row, RoundResults::ROW_BAR_FILL));
		ASSERT_NE(bar, nullptr);
		ASSERT_NE(fill, nullptr);
		if (line.fill_share > 0) {
			EXPECT_TRUE(fill->isVisible());
			// Measured against the bar's own width, so the check holds whatever width the layout
			// gives the bar. Half a pixel is allowed for rounding.
			EXPECT_NEAR(fill->size().width(), bar->size().width() * line.fill_share, 0.5) << "seat " << line.seat;
			EXPECT_EQ(fill->style().fill, line.fill) << "seat " << line.seat;
		} else {
			EXPECT_FALSE(fill->isVisible());
		}
	}
}

TEST_F(ResultsTest, HandsFanLooseUpToTenCardsAndPackedBeyond) {
	// Ten cards are the last loose hand. The second hand adds a single card to the same ten, so
	// the two cases sit on either side of the limit.
	const std::vector<std::string> ten = {"2C", "3C", "4C", "5C", "6C", "7C", "8C", "9C", "TC", "JC"};
	std::vector<std::string> eleven = ten;
	eleven.push_back("QC");
	Round round;
	round.hands = {ten, eleven, {}, {"KS"}};
	RoundResults* sheet = open(round);
	struct Fan {
		int seat;
		double ratio;
	};
	for (const Fan fan : {Fan{0, RoundResults::FAN_STEP_RATIO}, Fan{1, RoundResults::FAN_PACKED_RATIO}}) {
		const std::vector<CardView*> cards = kadi_test::cards_under(sheet->row_of(fan.seat));
		ASSERT_GE(cards.size(), 2u);
		const double width = cards[0]->card_size().width();
		// The distance between the left edges of two neighbours, in scene coordinates so that the
		// offsets of their parents cancel out. The ratios are fractions of one card's width.
		const double step = cards[1]->scenePos().x() - cards[0]->scenePos().x();
		EXPECT_NEAR(step, width * fan.ratio, 0.01) << "seat " << fan.seat;
		EXPECT_GT(cards[1]->zValue(), cards[0]->zValue()) << "each later card lies over the one before";
	}
}

TEST_F(ResultsTest, AVeryLongHandStaysWithinItsRowOnAPhone) {
	std::vector<std::string> long_hand;
	// Four suits of ten ranks give 40 different cards, far beyond the point where the packed step
	// applies.
	for (const char* suit : {"C", "D", "H", "S"}) {
		for (const char* rank : {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J"}) {
			long_hand.push_back(std::string(rank) + suit);
		}
	}
	Round round;
	round.hands = {long_hand, {"KS"}, {}, {"9D"}};
	RoundResults* sheet = open(round, QSizeF(360, 560));
	const Panel* row = sheet->row_of(0);
	const std::vector<CardView*> cards = kadi_test::cards_under(row);
	ASSERT_EQ(cards.size(), 40u);
	// The row and the card have different parents, so both rectangles are mapped to the scene
	// before their edges are compared.
	const QRectF row_rect = row->mapRectToScene(row->rect());
	const QRectF last = cards.back()->mapRectToScene(cards.back()->rect());
	EXPECT_LE(last.right(), row_rect.right() + 0.5);
	EXPECT_LE(row_rect.right(), 360.0);
	// Indices 39 and 38 are the last two cards. Squeezing the fan to fit must leave a positive
	// step, or the final cards would cover each other completely.
	EXPECT_GT(cards.back()->scenePos().x(), cards[38]->scenePos().x()) << "the cards still step apart";
}

TEST_F(ResultsTest, AKnockoutNamesThePlayerAndSinksTheRow) {
	Round round;
	round.totals = {13, 60, 0, 125};
	// Seat 3 is in both lists: "eliminated" describes the standing after this round, and "out"
	// names those who fell in it. A seat only in "eliminated" was out before and is stamped
	// without a banner.
	round.knockout = Json{{"eliminated", {false, false, false, true}},
	                      {"out", Json::array({Json{{"player", 3}, {"score", 125}, {"remaining", 3}, {"label", "Dalia is out!"}}})},
	                      {"threshold", 100}};
	RoundResults* sheet = open(round, QSizeF(720, 1100), 0);
	// Looks at the order early, before the long step below lets the knock-out finish.
	step(400);
	// Placed by the standings first: going out now is not yet out.
	EXPECT_EQ(names_shown(sheet), (std::vector<std::string>{"Chege", "Amina", "Baraka", "Dalia"}));
	step(3000);
	ASSERT_TRUE(sheet->banner()->isVisible());
	EXPECT_EQ(sheet->banner_line()->text(), QStringLiteral("Dalia is out!"));
	EXPECT_EQ(sheet->banner_remain()->text().toStdString(), text_of(ui_keys::REMAIN, {3}));
	EXPECT_TRUE(stamped(sheet->row_of(3)));
	EXPECT_EQ(names_shown(sheet).back(), "Dalia");
}

TEST_F(ResultsTest, KnockoutsPlayInOrderAndAnUnlabelledOneNamesThePlayer) {
	Round round;
	round.totals = {105, 60, 0, 125};
	// The entries play in list order and each sinks its row to the bottom. The totals first give
	// Chege 0, Baraka 60, Amina 105, Dalia 125. Dalia goes out and stays last, then Amina goes out
	// and drops below her, although her total is lower. Player 7 matches no seat, so that entry
	// moves no row.
	round.knockout = Json{{"eliminated", {true, false, false, true}},
	                      {"out", Json::array({Json{{"player", 3}, {"remaining", 3}}, Json{{"player", 0}, {"remaining", 2}},
	                                           Json{{"player", 7}, {"remaining", 2}, {"label", "Ghost"}}})}};
	RoundResults* sheet = open(round);
	// The last knock-out has no row and still shows its banner.
	EXPECT_EQ(sheet->banner_line()->text(), QStringLiteral("Ghost"));
	EXPECT_EQ(names_shown(sheet), (std::vector<std::string>{"Chege", "Baraka", "Dalia", "Amina"}));
	EXPECT_TRUE(stamped(sheet->row_of(0)));
	EXPECT_TRUE(stamped(sheet->row_of(3)));
	EXPECT_FALSE(stamped(sheet->row_of(1)));
	delete sheet;

	// This entry has no "label", so the banner text is built from the translated knock-out line
	// and the player's name.
	round.knockout["out"] = Json::array({Json{{"player", 0}, {"remaining", 3}}});
	round.knockout["eliminated"] = Json::array({true, false, false, false});
	RoundResults* unlabelled = open(round);
	EXPECT_EQ(unlabelled->banner_line()->text().toStdString(), text_of(ui_keys::KNOCKED_OUT, {"Amina"}));
}

TEST_F(ResultsTest, AnAlreadyOutPlayerShowsTheWentOutMarkUnderItsStamp) {
	Round round;
	// Seats 2 and 3 are both empty. Seat 2 won the round, while seat 3 is already out, and the
	// mark depends on the empty hand, not on winning.
	round.hands = {{"9C"}, {"KS"}, {}, {}};
	round.knockout = Json{{"eliminated", {false, false, false, true}}};
	RoundResults* sheet = open(round);
	const Panel* out = sheet->row_of(3);
	EXPECT_TRUE(stamped(out));
	EXPECT_NE(named_under(out, RoundResults::ROW_WENT_OUT), nullptr);
	EXPECT_TRUE(shows_text(out, text_of(ui_keys::RESULTS_ELIMINATED)));
	EXPECT_LT(named_under(out, RoundResults::ROW_BODY)->opacity(), 1.0) << "the row is greyed";
}

TEST_F(ResultsTest, EachButtonNotifiesOnceAndWorksDuringTheEntrance) {
	RoundResults* sheet = open(Round{}, QSizeF(720, 1100), 0);
	// The spies are connected before any time passes, so a signal sent during the entrance would
	// be counted too.
	QSignalSpy again(sheet, &RoundResults::play_again);
	QSignalSpy home(sheet, &RoundResults::home);
	QSignalSpy log(sheet, &RoundResults::log_requested);
	// One short frame starts the entrance without finishing it, so the clicks below land on a
	// sheet that is still appearing.
	step(16);
	click(sheet->log_button()->scene_centre());
	EXPECT_EQ(log.count(), 1);
	EXPECT_EQ(again.count() + home.count(), 0);
	click(sheet->again_button()->scene_centre());
	EXPECT_EQ(again.count(), 1);
	// The home pill acts on the press.
	press(sheet->home_button()->scene_centre());
	EXPECT_EQ(home.count(), 1);
	// The release completes the same tap. A second count here would mean that one tap notifies
	// twice.
	release(sheet->home_button()->scene_centre());
	EXPECT_EQ(home.count(), 1);
	EXPECT_EQ(log.count(), 1);
	EXPECT_EQ(again.count(), 1);
	// A press on the scrim reaches nothing under it and closes nothing.
	click(QPointF(3, 3));
	// Gives a delayed close time to happen before the check that the sheet is still there. That
	// check also covers the earlier taps: the sheet reports them by signal and stays in the scene.
	step(3000);
	EXPECT_EQ(sheet->scene(), scene.get());
}

TEST_F(ResultsTest, PlayAgainAndHomeShareTheirRowAtFullHeightAlsoWhenRelabelled) {
	Round round;
	round.knockout = Json{{"again", "Next round"}};
	RoundResults* sheet = open(round);
	EXPECT_EQ(sheet->again_button()->text(), QStringLiteral("Next round"));
	// The two buttons have different types, and a braced list in a range-for needs a single
	// element type, hence the casts to their common base.
	for (KitItem* button : {static_cast<KitItem*>(sheet->again_button()), static_cast<KitItem*>(sheet->home_button())}) {
		EXPECT_DOUBLE_EQ(button->size().height(), RoundResults::MAIN_BUTTON_HEIGHT);
	}
	const qreal again_w = sheet->again_button()->size().width();
	const qreal home_w = sheet->home_button()->size().width();
	EXPECT_DOUBLE_EQ(again_w, home_w);
	// The pair spans the width of the log button with a gap of 12 between them. With a log button
	// 312 wide, each of the two would be 150.
	EXPECT_NEAR(again_w + home_w, sheet->log_button()->size().width() - 12.0, 0.5);
	QSignalSpy again(sheet, &RoundResults::play_again);
	click(sheet->again_button()->scene_centre());
	EXPECT_EQ(again.count(), 1) << "the relabelled button is live";
	// A lower bound, unlike the exact height asked of the two main buttons above.
	EXPECT_GE(sheet->log_button()->size().height(), RoundResults::LOG_BUTTON_HEIGHT);
}

class ResultsSizeTest : public ResultsTest, public testing::WithParamInterface<QSizeF> {};

TEST_P(ResultsSizeTest, EveryButtonIsInsideTheWindowAndTheRowsKeepTheirRoom) {
	const QSizeF window = GetParam();
	// Turns on every optional part at once: subtitle, scoring note, banner and a changed button
	// label. This is the fullest layout, so it leaves the least room for the rows.
	Round round;
	round.subtitle = "Baraka is 10 points from the knockout line";
	round.totals = {13, 90, 0, 125};
	round.knockout = Json{{"eliminated", {false, false, false, true}},
	                      {"out", Json::array({Json{{"player", 3}, {"remaining", 3}}})},
	                      {"threshold", 100},
	                      {"again", "Next round"}};
	RoundResults* sheet = open(round, window);
	ASSERT_TRUE(sheet->banner()->isVisible());
	const QRectF inside(QPointF(0, 0), window);
	std::vector<QRectF> parts;
	for (const KitItem* part : std::vector<const KitItem*>{sheet->title_label(), sheet->subtitle_label(), sheet->rows_area(),
	                                                       sheet->scoring_note(), sheet->banner(), sheet->log_button(),
	                                                       sheet->again_button(), sheet->home_button()}) {
		const QRectF r = part->mapRectToScene(part->rect());
		EXPECT_TRUE(inside.contains(r)) << "part at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
		// Each part is compared with those already accepted, which covers every pair once.
		// QRectF::intersects is false for rectangles that merely share an edge, so parts may
		// touch.
		for (const QRectF& other : parts) {
			EXPECT_FALSE(r.intersects(other)) << "parts overlap at " << r.y();
		}
		parts.push_back(r);
	}
	// The rows take the space the other parts leave. This floor keeps them usable even in the 360
	// by 560 window.
	EXPECT_GT(sheet->rows_area()->size().height(), 100.0);
	// Each button answers a tap where it is drawn.
	QSignalSpy log(sheet, &RoundResults::log_requested);
	QSignalSpy home(sheet, &RoundResults::home);
	click(sheet->log_button()->scene_centre());
	click(sheet->home_button()->scene_centre());
	EXPECT_EQ(log.count(), 1);
	EXPECT_EQ(home.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(RoundResults, ResultsSizeTest, testing::Values(QSizeF(360, 560), QSizeF(1920, 1080)),
                         [](const testing::TestParamInfo<QSizeF>& info) {
	                         // GoogleTest accepts only letters, digits and underscores in these
	                         // names, so the sizes are cut to whole numbers and joined with an
	                         // "x", as in 360x560.
	                         return std::to_string(static_cast<int>(info.param.width())) + "x" +
	                                std::to_string(static_cast<int>(info.param.height()));
                         });

TEST_F(ResultsTest, ASheetFreedDuringItsKnockoutStopsCleanly) {
	Round round;
	round.knockout = Json{{"eliminated", {false, false, false, true}},
	                      {"out", Json::array({Json{{"player", 3}, {"remaining", 3}}, Json{{"player", 1}, {"remaining", 2}}})}};
	// Each time stops the sheet at a different moment, from before the first frame to well into
	// the sequence. Stepping on for three seconds after the delete gives leftover animations or
	// timers the chance to touch the freed sheet, which would end in a crash or a sanitizer
	// report. There is therefore no value to compare.
	for (const qint64 at : {0, 16, 300, 700, 1000, 1500}) {
		RoundResults* sheet = open(round, QSizeF(720, 1100), at);
		delete sheet;
		step(3000);
	}
	SUCCEED();
}

}  // namespace
}  // namespace kadi
