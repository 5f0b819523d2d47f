// The leaderboard from the local records and from the stand-in game server: the podium's order and
// steps, the row cards from fourth place on, the player's own entry in gold, knockouts and form,
// the avatar's colour, presses on the rows reaching the list, and the server's board replacing the
// local one, or not, for every reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPointer>
#include <QSignalSpy>

#include "game/sheets/leaderboard.h"
#include "game/sheets/sheet_fixture.h"
#include "game/ui/colors.h"
#include "game/ui/scroll_area.h"
#include "game/widgets/opponent_view.h"
#include "meta/records.h"

namespace kadi_test {
namespace {

using kadi::Json;
using kadi::Leaderboard;
using kadi::Records;
using kadi::test::StandInFailure;
namespace keys = kadi::sheets_keys;

// A local record: rounds won decide the order here (no matches are booked).
void put(const std::string& name, int wins, int knockouts = 0, std::vector<std::string> form = {}) {
	// One round more than the wins keeps the record consistent and gives even a player with 0 wins
	// a round played. Names are exact keys: "Ann" and "ann" are two records, while the same name
	// again replaces the first.
	kadi::PlayerRecord record = Records::blank(name);
	record.rounds = wins + 1;
	record.wins = wins;
	record.knockouts = knockouts;
	record.form = std::move(form);
	Records::data()[name] = record;
}

// count records named "P01".., the first with the most wins.
void put_many(int count) {
	for (int i = 0; i < count; ++i) {
		const std::string index = std::to_string(i + 1);
		// Names are padded to two digits and wins fall from 200, so P01 has 200 and P24 has 177.
		// Tests that add players with 50 wins or fewer count on these filling the podium.
		put("P" + std::string(index.size() < 2 ? "0" : "") + index, 200 - i);
	}
}

class LeaderboardTest : public SheetTest {
protected:
	void SetUp() override {
		SheetTest::SetUp();
		// The records are shared static data, so each test points them at a file in its own user
		// folder. The base must have run first to provide that folder.
		Records::use_path(user.path() / "records.json");
	}
	Leaderboard* open_board(const QString& you = "Ann") {
		// Opened with no screen to cover, so the scene is passed in directly. The default name
		// matches none of the P records, which leaves no entry highlighted.
		board = Leaderboard::open(nullptr, you, scene.get());
		flush();
		return board;
	}
	// The names on the podium's steps from left to right.
	std::vector<std::string> step_names() const {
		std::vector<QGraphicsObject*> steps = all_named(board->podium(), keys::BOARD_STEP);
		// Items come back in no promised left-to-right order, so they are sorted by scene position
		// before the names are read.
		std::sort(steps.begin(), steps.end(), [](auto* a, auto* b) { return a->scenePos().x() < b->scenePos().x(); });
		std::vector<std::string> out;
		for (QGraphicsObject* step : steps) {
			out.push_back(dynamic_cast<kadi::Label*>(named_under(step, keys::BOARD_NAME))->text().toStdString());
		}
		return out;
	}
	// Searches the rows alone, so index 0 is fourth place and podium steps are not counted.
	std::vector<QGraphicsObject*> cards() const { return all_named(board->rows(), keys::BOARD_CARD); }
	static kadi::Label* name_in(const QGraphicsItem* root) {
		return dynamic_cast<kadi::Label*>(named_under(root, keys::BOARD_NAME));
	}
	static kadi::Panel* avatar_in(const QGraphicsItem* root) {
		return dynamic_cast<kadi::Panel*>(named_under(root, keys::BOARD_AVATAR));
	}
	std::string source() const { return board->source_label()->text().toStdString(); }

	// Turns null when the board is deleted, which is how the tests see that it is gone.
	QPointer<Leaderboard> board;
};

TEST_F(LeaderboardTest, AnEmptyBoardSaysSoWithoutPodiumOrRows) {
	open_board();
	EXPECT_TRUE(shown(board->empty_label()));
	EXPECT_EQ(board->empty_label()->text().toStdString(), text_of(keys::BOARD_EMPTY));
	EXPECT_TRUE(shown(board->source_label()));
	// The line naming the source is there even with no entries.
	EXPECT_EQ(source(), text_of(keys::BOARD_LOCAL));
	EXPECT_TRUE(all_named(board->podium(), keys::BOARD_STEP).empty());
	EXPECT_TRUE(cards().empty());
	EXPECT_TRUE(shown(board->close_button()));
	EXPECT_TRUE(within_window(board->close_button()));
}

// Names and heights run in parallel from left to right. The winner's block is 138 high, second
// place has 0.76 of that (104.88) and third 0.62 (85.56).
struct PodiumRow {
	int entries;
	std::vector<std::string> names;  // left to right
	std::vector<double> heights;     // the blocks' heights, same order
	friend void PrintTo(const PodiumRow& row, std::ostream* out) { *out << row.entries << " entries"; }
};

class PodiumTest : public LeaderboardTest, public ::testing::WithParamInterface<PodiumRow> {};

TEST_P(PodiumTest, StepsStandSecondFirstThird) {
	put_many(GetParam().entries);
	open_board();
	EXPECT_FALSE(shown(board->empty_label()));
	EXPECT_EQ(step_names(), GetParam().names);
	std::vector<QGraphicsObject*> blocks = all_named(board->podium(), keys::BOARD_BLOCK);
	std::sort(blocks.begin(), blocks.end(), [](auto* a, auto* b) { return a->scenePos().x() < b->scenePos().x(); });
	// Fatal, because the loop indexes the expected heights by block.
	ASSERT_EQ(blocks.size(), GetParam().heights.size());
	// A negative value means that no block has been seen yet; after that each bottom edge is
	// compared with the one before it.
	double base = -1;
	for (std::size_t i = 0; i < blocks.size(); ++i) {
		auto* block = dynamic_cast<kadi::Panel*>(blocks[i]);
		EXPECT_NEAR(block->size().height(), GetParam().heights[i], 0.01);
		// One base line under every step.
		const double bottom = block->sceneBoundingRect().bottom();
		if (base >= 0) {
			EXPECT_NEAR(bottom, base, 0.5);
		}
		base = bottom;
	}
	const auto row_cards = cards();
	// Three entries go to the podium: 4 entries leave one card, while 1, 2 or 3 leave none, and
	// the max keeps the number from going negative.
	ASSERT_EQ(row_cards.size(), static_cast<std::size_t>(std::max(0, GetParam().entries - 3)));
	if (!row_cards.empty()) {
		EXPECT_EQ(texts_under(row_cards[0]).front(), "4");
		EXPECT_EQ(name_in(row_cards[0])->text().toStdString(), "P04");
	}
}

// With fewer than three entries the missing steps are left out, and second place still stands to
// the left of first.
INSTANTIATE_TEST_SUITE_P(Boards, PodiumTest,
                         ::testing::Values(PodiumRow{1, {"P01"}, {138.0}}, PodiumRow{2, {"P02", "P01"}, {104.88, 138.0}},
                                           PodiumRow{3, {"P02", "P01", "P03"}, {104.88, 138.0, 85.56}},
                                           PodiumRow{4, {"P02", "P01", "P03"}, {104.88, 138.0, 85.56}}));

TEST_F(LeaderboardTest, TheMedalsAreGoldSilverAndBronze) {
	put_many(3);
	open_board();
	for (QGraphicsObject* step : all_named(board->podium(), keys::BOARD_STEP)) {
		const std::string name = name_in(step)->text().toStdString();
		// All steps share one object name, so the place is worked out from the player: P01 is 0,
		// P02 is 1, P03 is 2. It indexes the medals, and one more than it is the number in the
		// block.
		const int at = name == "P01" ? 0 : name == "P02" ? 1 : 2;
		const QColor medal = Leaderboard::MEDALS[static_cast<std::size_t>(at)];
		auto* block = dynamic_cast<kadi::Panel*>(named_under(step, keys::BOARD_BLOCK));
		EXPECT_EQ(block->style().border_color, medal) << name;
		// The medal darker by 0.35: each channel times 0.65.
		EXPECT_EQ(block->style().fill, kadi::colors::darkened(medal, 0.35)) << name;
		EXPECT_EQ(avatar_in(step)->style().border_color, medal) << name;
		// The place stands in the block.
		EXPECT_EQ(texts_under(block).front(), std::to_string(at + 1));
	}
}

TEST_F(LeaderboardTest, APressOnARowCardReachesTheListWhenItRunsPastTheScreen) {
	put_many(24);
	open_board();
	ASSERT_EQ(all_named(board->podium(), keys::BOARD_STEP).size(), 3u);
	const auto row_cards = cards();
	ASSERT_EQ(row_cards.size(), 21u);
	kadi::ScrollArea* list = board->scroll_area();
	// The rows must be taller than the visible part, or the drag would have nowhere to go.
	ASSERT_GT(list->v_maximum(), list->v_page());
	// The drag starts on a card and not on bare list, so it works only if the card lets the press
	// through.
	const QPointF from = centre_of(row_cards[0]);
	press(from);
	for (int i = 1; i <= 8; ++i) {
		drag_to(from - QPointF(0, 30.0 * i));
	}
	release(from - QPointF(0, 240));
	flush();
	// The drag covers 8 times 30, which is 240. The test asks for more than 100 and leaves the
	// exact distance open.
	EXPECT_GT(list->v_value(), 100);
	// Nothing in the rows keeps a press to itself.
	for (QGraphicsItem* item : scene->items()) {
		// Plain graphics items give null here and are skipped, as are kit items outside the rows.
		QGraphicsObject* object = item->toGraphicsObject();
		auto* kit = object != nullptr ? qobject_cast<kadi::KitItem*>(object) : nullptr;
		if (kit != nullptr && board->rows()->isAncestorOf(kit)) {
			EXPECT_NE(kit->pointer_mode(), kadi::KitItem::PointerMode::STOP);
		}
	}
}

TEST_F(LeaderboardTest, ThePlayersOwnEntryIsGoldAndOnlyInExactLetters) {
	put_many(3);
	// With 20 and 10 wins both land below the podium, "Ann" as the first card and "ann" as the
	// second, so the highlight and its absence can be compared side by side.
	put("Ann", 20);
	put("ann", 10);
	open_board("Ann");
	const auto row_cards = cards();
	ASSERT_EQ(row_cards.size(), 2u);
	auto* own = dynamic_cast<kadi::Panel*>(row_cards[0]);
	auto* other = dynamic_cast<kadi::Panel*>(row_cards[1]);
	ASSERT_EQ(name_in(own)->text(), "Ann");
	EXPECT_EQ(name_in(own)->color(), Leaderboard::GOLD);
	EXPECT_EQ(own->style().border_color, Leaderboard::GOLD);
	EXPECT_EQ(avatar_in(own)->style().border_color, Leaderboard::GOLD);
	ASSERT_EQ(name_in(other)->text(), "ann");
	EXPECT_EQ(name_in(other)->color(), Leaderboard::PALE);
	// A border with alpha 0 is invisible: other players' cards have no outline, while their
	// avatars keep a quiet one.
	EXPECT_EQ(other->style().border_color.alpha(), 0);
	EXPECT_EQ(avatar_in(other)->style().border_color, Leaderboard::QUIET);
	// On the podium too.
	for (QGraphicsObject* step : all_named(board->podium(), keys::BOARD_STEP)) {
		// None of the three on the podium is Ann, so their names stay pale.
		EXPECT_EQ(name_in(step)->color(), Leaderboard::PALE);
	}
}

TEST_F(LeaderboardTest, KnockoutsShowOnlyAboveNoneAndFormPipsInOrder) {
	put_many(3);
	// Fourth with 50 wins, ahead of Lia with 40, so this is the first card and hers the second.
	put("Kev", 50, 2, {"won", "lost", "out"});
	put("Lia", 40, 0, {});
	open_board();
	const auto row_cards = cards();
	ASSERT_EQ(row_cards.size(), 2u);
	auto* knockouts = dynamic_cast<kadi::Label*>(named_under(row_cards[0], keys::BOARD_KNOCKOUT_LINE));
	ASSERT_NE(knockouts, nullptr);
	EXPECT_EQ(knockouts->text().toStdString(), text_of(keys::BOARD_KNOCKOUTS, {2}));
	EXPECT_EQ(knockouts->color(), Leaderboard::OUT_RED);
	// With 0 knockouts the line is not made at all, so there is no item to find, not even an empty
	// one.
	EXPECT_EQ(named_under(row_cards[1], keys::BOARD_KNOCKOUT_LINE), nullptr);
	EXPECT_TRUE(shows_text(row_cards[1], text_of(keys::BOARD_WINS, {40})));

	std::vector<QGraphicsObject*> pips = all_named(row_cards[0], keys::BOARD_PIP);
	std::sort(pips.begin(), pips.end(), [](auto* a, auto* b) { return a->scenePos().x() < b->scenePos().x(); });
	ASSERT_EQ(pips.size(), 3u);
	// Results keep their order from left to right: won is green, lost is the quiet colour darkened
	// by 0.2, and out is red.
	EXPECT_EQ(dynamic_cast<kadi::Panel*>(pips[0])->style().fill, Leaderboard::WIN_GREEN);
	EXPECT_EQ(dynamic_cast<kadi::Panel*>(pips[1])->style().fill, kadi::colors::darkened(Leaderboard::QUIET, 0.2));
	EXPECT_EQ(dynamic_cast<kadi::Panel*>(pips[2])->style().fill, Leaderboard::OUT_RED);
	EXPECT_TRUE(all_named(row_cards[1], keys::BOARD_PIP).empty());
}

TEST_F(LeaderboardTest, TheSameNameAlwaysGetsTheSameAvatarColour) {
	put_many(5);
	open_board();
	const QColor first = avatar_in(cards()[0])->style().fill;
	// Dismissing and flushing removes the first board, so the second has to work the colour out
	// afresh.
	Leaderboard::dismiss(board);
	flush();
	open_board();
	EXPECT_EQ(avatar_in(cards()[0])->style().fill, first);
	// The first card is fourth place, P04, so the static function must give the same colour from
	// the name alone.
	EXPECT_EQ(Leaderboard::colour_for("P04"), first);
	EXPECT_NE(std::find(kadi::OpponentView::AVATAR_COLORS.begin(), kadi::OpponentView::AVATAR_COLORS.end(), first),
	          kadi::OpponentView::AVATAR_COLORS.end());
	// The initial in capitals.
	EXPECT_EQ(texts_under(avatar_in(cards()[0])), std::vector<std::string>{"P"});
}

TEST_F(LeaderboardTest, ItFillsTheScreenItIsOpenedOver) {
	put_many(6);
	auto* screen = new kadi::KitItem();
	screen->set_size(QSizeF(480, 760));
	scene->addItem(screen);
	// No scene is passed this time: the board is opened over the screen and takes its size.
	board = Leaderboard::open(screen, "P05");
	flush();
	EXPECT_EQ(board->size(), QSizeF(480, 760));
	const QRectF area = screen->sceneBoundingRect();
	EXPECT_TRUE(area.contains(board->close_button()->sceneBoundingRect()));
	// Six records less three on the podium. P05 is therefore the second card, the one checked for
	// gold below.
	ASSERT_EQ(cards().size(), 3u);
	for (QGraphicsObject* card : cards()) {
		EXPECT_LE(card->sceneBoundingRect().right(), area.right());
	}
	// The own entry was drawn again at the new width with its highlight.
	EXPECT_EQ(name_in(cards()[1])->color(), Leaderboard::GOLD);
	delete screen;
}

TEST_F(LeaderboardTest, CloseOnlyTellsTheOpener) {
	open_board();
	QSignalSpy closed(board.data(), &Leaderboard::closed);
	click(board->close_button());
	EXPECT_EQ(closed.count(), 1);
	// Close emits its signal and leaves the board alive; whoever opened it has to call dismiss.
	EXPECT_FALSE(board.isNull());
	Leaderboard::dismiss(board);
	flush();
	EXPECT_TRUE(board.isNull());
}

// ---- The server's board ----

const std::string SERVER_BOARD =
	R"([{"name":"Zed","rounds_won":90},{"name":"Yan","rounds_won":80},{"name":"Xia","rounds_won":70},)"
	R"({"name":"Wim","rounds_won":60,"knockouts":1}])";

TEST_F(LeaderboardTest, OnlineTheServersBoardReplacesTheLocalOne) {
	put_many(2);
	server.set_rpc("get_board", rpc_answer(SERVER_BOARD));
	sign_in();
	open_board();
	// Read before any wait: the local board is there at once, and the server's replaces it when it
	// comes.
	EXPECT_EQ(source(), text_of(keys::BOARD_LOCAL));
	EXPECT_EQ(step_names(), (std::vector<std::string>{"P02", "P01"}));
	ASSERT_TRUE(wait_until([&] { return board->is_remote(); }));
	EXPECT_EQ(source(), text_of(keys::BOARD_GLOBAL));
	// Zed, Yan and Xia have 90, 80 and 70 rounds won, so left to right they read second, first,
	// third. Wim with 60 is left for the card.
	EXPECT_EQ(step_names(), (std::vector<std::string>{"Yan", "Zed", "Xia"}));
	ASSERT_EQ(cards().size(), 1u);
	EXPECT_EQ(name_in(cards()[0])->text(), "Wim");
	EXPECT_TRUE(shows_text(cards()[0], text_of(keys::BOARD_KNOCKOUTS, {1})));
}

// A row pairs a way of failing with the text the function would answer. With mode NONE the reply
// itself is what must be turned down.
struct BoardReplyRow {
	const char* name;
	StandInFailure mode;
	const char* reply;  // what get_board answers; none: the server lacks the function
	friend void PrintTo(const BoardReplyRow& row, std::ostream* out) { *out << row.name; }
};

class BoardReplyTest : public LeaderboardTest, public ::testing::WithParamInterface<BoardReplyRow> {};

// Every reply that is not a board of the server's keeps the local board under the local line.
TEST_P(BoardReplyTest, KeepsTheLocalBoard) {
	put_many(4);
	if (GetParam().reply != nullptr) {
		server.set_rpc("get_board", rpc_answer(GetParam().reply));
	}
	sign_in();
	// Set after signing in, so the session is there and only rpc calls are hit.
	server.set_failure(GetParam().mode, "/v2/rpc/");
	open_board();
	// A refused connection never becomes a request the server can count, so waiting for one would
	// run out of time.
	if (GetParam().mode != StandInFailure::REFUSE) {
		ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/get_board") >= 1; }));
	}
	if (GetParam().mode == StandInFailure::NO_ANSWER) {
		pass_timeout();
	}
	// The answer, whatever it is, has arrived and been settled.
	ASSERT_TRUE(wait_until([&] { return !board->is_refreshing(); }));
	// Means something only once refreshing is over, since it is also false while the answer is on
	// its way.
	EXPECT_FALSE(board->is_remote());
	EXPECT_EQ(source(), text_of(keys::BOARD_LOCAL));
	EXPECT_EQ(step_names(), (std::vector<std::string>{"P02", "P01", "P03"}));
	ASSERT_EQ(cards().size(), 1u);
}

// An empty list is turned down as well: the local board is kept and not swapped for a blank one.
INSTANTIATE_TEST_SUITE_P(
	Replies, BoardReplyTest,
	::testing::Values(BoardReplyRow{"NoSuchFunction", StandInFailure::NONE, nullptr},
	                  BoardReplyRow{"EmptyList", StandInFailure::NONE, "[]"},
	                  BoardReplyRow{"NotAList", StandInFailure::NONE, R"({"rows":[]})"},
	                  BoardReplyRow{"Refused", StandInFailure::REFUSE, "[]"},
	                  BoardReplyRow{"TimedOut", StandInFailure::NO_ANSWER, "[]"},
	                  BoardReplyRow{"Unauthorized", StandInFailure::UNAUTHORIZED, "[]"},
	                  BoardReplyRow{"Malformed", StandInFailure::MALFORMED_JSON, "[]"},
	                  BoardReplyRow{"Dropped", StandInFailure::DROP_CONNECTION, "[]"}),
	RowName());

TEST_F(LeaderboardTest, AServerBoardThatComesAfterTheBoardLeftIsDropped) {
	put_many(2);
	server.set_rpc("get_board", rpc_answer(SERVER_BOARD));
	sign_in();
	open_board();
	// Taken out of the window before the answer can arrive.
	scene->removeItem(board);
	// Leaving the scene does not stop the call; the request still reaches the server and is
	// answered.
	ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/get_board") >= 1; }));
	ASSERT_TRUE(wait_until([&] { return !board->is_refreshing(); }));
	// The reply is the same valid board that replaces the local one in the online test, so being
	// out of the scene is what makes the difference.
	EXPECT_FALSE(board->is_remote());
	EXPECT_EQ(source(), text_of(keys::BOARD_LOCAL));
	// Removing an item from a scene hands its ownership back to the caller, so the test has to
	// delete it.
	delete board.data();
}

}  // namespace
}  // namespace kadi_test
