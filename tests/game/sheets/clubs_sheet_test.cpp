// The clubs sheet through scene input against the stand-in game server: offline, a server without
// the club functions, a club with its board and members, making and joining with their refusals,
// input refused before anything is sent, the fields' limits, and every way the server can fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPointer>

#include "game/sheets/clubs_sheet.h"
#include "game/sheets/sheet_fixture.h"
#include "net/nakama/nakama_test_util.h"

namespace kadi_test {
namespace {

using kadi::ClubsSheet;
using kadi::Json;
using kadi::test::RpcReply;
using kadi::test::StandInFailure;
namespace keys = kadi::sheets_keys;

// The usual club_mine answer for a player who has a club. The id is what the sheet passes on to
// club_info, the code is what the CLUB_CODE_IS line shows, and the tag is there so that a test can
// check it stays off the sheet.
const std::string CLUB = R"({"ok":true,"id":"club-1","name":"Lions","code":"K7Q2M","tag":"LN"})";

// A club board of count rows, most wins first.
std::string board_of(int count, int members) {
	// Both lists start as explicit arrays, so a count of 0 is written as [] and not as null.
	Json board = Json::array();
	for (int i = 0; i < count; ++i) {
		// Wins fall by one from 40: board_of(12, 3) runs from p1 with 40 to p12 with 29. Tests
		// work out the expected rows from the same formula, so change both together.
		board.push_back({{"name", "p" + std::to_string(i + 1)}, {"rounds_won", 40 - i}});
	}
	Json people = Json::array();
	for (int i = 0; i < members; ++i) {
		people.push_back("m" + std::to_string(i));
	}
	return Json{{"board", board}, {"members", people}}.dump();
}

// Tests set their rpc answers on the server before open_sheet, because opening a signed-in sheet
// is what sends club_mine. Without sign_in the sheet takes its offline path and sends nothing.
class ClubsSheetTest : public OneSheetTest<ClubsSheet> {
protected:
	// The rpc bodies the stand-in received for id, without the version.
	std::vector<Json> bodies_of(const std::string& id) const {
		std::vector<Json> out;
		// Each call is copied out of the log, so erasing the version below changes the copy alone.
		// Since the rest of the body is kept, a comparison with a whole object also fails on a key
		// nobody expected.
		for (auto [call, body] : rpc_calls()) {
			if (call == id) {
				body.erase("v");
				out.push_back(body);
			}
		}
		return out;
	}
	// The shown texts of each club board row.
	std::vector<std::vector<std::string>> board_rows() const {
		std::vector<std::vector<std::string>> out;
		for (QGraphicsObject* row : all_named(sheet, keys::CLUB_ROW)) {
			out.push_back(texts_under(row));
		}
		return out;
	}
	// Signed in, in no club (club_mine answers so), on the none page.
	void open_in_no_club() {
		// The answer must be in place before the sheet opens. Tests that script club_create or
		// club_join can do so before calling this, as only club_mine is set here.
		server.set_rpc("club_mine", rpc_answer(R"({"ok":false})"));
		sign_in();
		open_sheet();
		// A fatal assertion leaves just this helper, not the test that called it, and it needs a
		// function returning void.
		ASSERT_TRUE(wait_shows(keys::CLUB_NONE));
	}

};

TEST_F(ClubsSheetTest, OfflineShowsTheOfflineLineAtOnceWithoutAsking) {
	open_sheet();
	// Checked with no wait, so the offline page has to be complete as soon as the sheet is open.
	// Comparing the full list also rules out a leftover checking line.
	EXPECT_EQ(texts_under(sheet), (std::vector<std::string>{text_of(keys::CLUB_TITLE), text_of(keys::CLUB_OFFLINE)}));
	EXPECT_EQ(buttons_under(sheet).size(), 1u);
	EXPECT_TRUE(server.requests().empty());
}

// No rpc is set here, so club_mine itself fails, and the sheet treats that like a player with no
// club. Making and joining then fail in the same way and show their fallback texts.
TEST_F(ClubsSheetTest, AServerWithoutClubFunctionsOffersToMakeOrJoinAndRefusesBoth) {
	sign_in();
	open_sheet();
	EXPECT_TRUE(shows(keys::CLUB_CHECKING));
	ASSERT_TRUE(wait_shows(keys::CLUB_NONE));
	EXPECT_TRUE(shows(keys::CLUB_WHY));

	tap(sheet, keys::CLUB_MAKE);
	type_into(sheet, keys::FIELD_NAME, "Lions");
	tap(sheet, keys::CLUB_CREATE);
	ASSERT_TRUE(wait_shows(keys::CLUB_COULD_NOT_MAKE));
	EXPECT_EQ(sheet->page(), ClubsSheet::Page::MAKE);

	tap(sheet, keys::ACCOUNT_BACK);
	// Going back clears the note, so the failed make does not follow the player to the join page.
	EXPECT_TRUE(sheet->note().isEmpty());
	tap(sheet, keys::CLUB_JOIN);
	type_into(sheet, keys::FIELD_CODE, "K7Q2M");
	tap(sheet, keys::CLUB_JOIN_IT);
	ASSERT_TRUE(wait_shows(keys::CLUB_NO_SUCH_CODE));
	EXPECT_EQ(sheet->page(), ClubsSheet::Page::JOIN);
	// The button works again after a failure, so the player can try another code without reopening
	// the sheet.
	EXPECT_FALSE(action()->is_disabled());
	// Exactly one request for each tap: a failed call is not repeated on its own.
	EXPECT_EQ(requests("POST", "/v2/rpc/club_create"), 1);
	EXPECT_EQ(requests("POST", "/v2/rpc/club_join"), 1);
}

TEST_F(ClubsSheetTest, AClubShowsItsNameCodeMembersAndTheFirstEightRows) {
	server.set_rpc("club_mine", rpc_answer(CLUB));
	// Twelve rows go past the eight that are shown, and three members match neither number, so the
	// member line cannot pass by counting rows.
	server.set_rpc("club_info", rpc_answer(board_of(12, 3)));
	sign_in();
	open_sheet();
	// The code line appears once club_info has settled as well, so the checks after it need no
	// wait of their own.
	ASSERT_TRUE(wait_shows(keys::CLUB_CODE_IS, {"K7Q2M"}));
	EXPECT_TRUE(shows_text(sheet, "Lions"));
	EXPECT_TRUE(shows(keys::CLUB_MEMBERS, {3}));
	const auto rows = board_rows();
	// Fatal, because the loop below indexes eight rows.
	ASSERT_EQ(rows.size(), 8u);
	for (int i = 0; i < 8; ++i) {
		// A row reads place, name, wins: the first is 1, p1 and the text for 40, the last is 8, p8
		// and the text for 33.
		EXPECT_EQ(rows[static_cast<std::size_t>(i)],
		          (std::vector<std::string>{std::to_string(i + 1), "p" + std::to_string(i + 1),
		                                    text_of(keys::BOARD_WINS, {40 - i})}));
	}
	// The tag is not shown; the details were asked for by the club's id.
	EXPECT_FALSE(shows_text(sheet, "LN"));
	EXPECT_EQ(bodies_of("club_info"), std::vector<Json>{Json::parse(R"({"id":"club-1"})")});
}

TEST_F(ClubsSheetTest, DetailsThatFailLeaveAnEmptyBoardAndNoMembers) {
	server.set_rpc("club_mine", rpc_answer(CLUB));
	// The failure is bound to the club_info path, so club_mine still answers and the sheet knows
	// the club but not its details.
	server.set_failure(StandInFailure::NO_ANSWER, "/v2/rpc/club_info");
	sign_in();
	open_sheet();
	ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/club_info") == 1; }));
	// Still checking while the details are awaited.
	EXPECT_TRUE(shows(keys::CLUB_CHECKING));
	EXPECT_FALSE(shows_text(sheet, "Lions"));
	// Passing the timeout ends the wait for details. The sheet then falls back to an empty board
	// and 0 members, and keeps the name and code it had from club_mine.
	pass_timeout();
	ASSERT_TRUE(wait_shows(keys::CLUB_NO_ROUNDS_YET));
	EXPECT_TRUE(shows(keys::CLUB_MEMBERS, {0}));
	EXPECT_TRUE(shows(keys::CLUB_CODE_IS, {"K7Q2M"}));
}

TEST_F(ClubsSheetTest, MakingSendsTheTrimmedNameAndShowsTheNewClub) {
	// Shared by the two handlers: club_mine denies a club until club_create has run. The create
	// reply holds no club data, so the code seen at the end proves that the sheet asked club_mine
	// again.
	bool made = false;
	server.set_rpc("club_mine", [&](const std::string&, const std::string&) {
		return RpcReply::success(made ? CLUB : R"({"ok":false})");
	});
	server.set_rpc("club_create", [&](const std::string&, const std::string&) {
		made = true;
		return RpcReply::success(R"({"ok":true})");
	});
	server.set_rpc("club_info", rpc_answer(board_of(0, 1)));
	sign_in();
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::CLUB_NONE));
	tap(sheet, keys::CLUB_MAKE);

	// A name of blanks is refused on the spot.
	type_into(sheet, keys::FIELD_NAME, "   ");
	// The name is trimmed before it is tested, so three blanks count as empty.
	tap(sheet, keys::CLUB_CREATE);
	EXPECT_EQ(sheet->note().toStdString(), text_of(keys::CLUB_NAME_EMPTY));
	EXPECT_TRUE(bodies_of("club_create").empty());

	type_into(sheet, keys::FIELD_NAME, "  Lions ");
	tap(sheet, keys::CLUB_CREATE);
	// Read straight after the tap: the busy state is set in the tap itself, which keeps a second
	// tap from sending the request twice.
	EXPECT_EQ(action()->text().toStdString(), text_of(keys::ACCOUNT_WORKING));
	EXPECT_TRUE(action()->is_disabled());
	EXPECT_TRUE(sheet->note().isEmpty());
	// The page changes before the new club is known, which is why the checking line shows first
	// and the code needs a second wait.
	ASSERT_TRUE(wait_until([&] { return sheet->page() == ClubsSheet::Page::MINE; }));
	EXPECT_TRUE(shows(keys::CLUB_CHECKING));
	ASSERT_TRUE(wait_shows(keys::CLUB_CODE_IS, {"K7Q2M"}));
	EXPECT_TRUE(shows(keys::CLUB_NO_ROUNDS_YET));
	EXPECT_TRUE(shows(keys::CLUB_MEMBERS, {1}));
	// An empty tag is sent as an empty tag.
	EXPECT_EQ(bodies_of("club_create"), std::vector<Json>{Json::parse(R"({"name":"Lions","tag":""})")});
}

TEST_F(ClubsSheetTest, JoiningSendsTheCodeTrimmedInCapitals) {
	bool joined = false;
	server.set_rpc("club_mine", [&](const std::string&, const std::string&) {
		return RpcReply::success(joined ? CLUB : R"({"ok":false})");
	});
	server.set_rpc("club_join", [&](const std::string&, const std::string& payload) {
		// Only the exact code K7Q2M joins. A missing code reads as an empty string and is refused
		// as full, so blanks or small letters left in by the sheet would fail the test.
		joined = Json::parse(payload).value("code", "") == "K7Q2M";
		return RpcReply::success(joined ? R"({"ok":true})" : R"({"ok":false,"error":"full"})");
	});
	server.set_rpc("club_info", rpc_answer(board_of(2, 5)));
	sign_in();
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::CLUB_NONE));
	tap(sheet, keys::CLUB_JOIN);

	// Tapped with nothing typed, so the refusal comes from the sheet and no club_join is sent.
	tap(sheet, keys::CLUB_JOIN_IT);
	EXPECT_EQ(sheet->note().toStdString(), text_of(keys::CLUB_CODE_EMPTY));
	EXPECT_TRUE(bodies_of("club_join").empty());

	// A refusal with a reason word shows the text of "club." and the word.
	type_into(sheet, keys::FIELD_CODE, "zzzzz");
	tap(sheet, keys::CLUB_JOIN_IT);
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of("club.full"));

	// Seven characters for a field that takes six: the last blank is cut off, and " k7q2m" is then
	// trimmed and put in capitals. A second blank in front would cost the code its last letter.
	type_into(sheet, keys::FIELD_CODE, " k7q2m ");
	tap(sheet, keys::CLUB_JOIN_IT);
	ASSERT_TRUE(wait_shows(keys::CLUB_CODE_IS, {"K7Q2M"}));
	EXPECT_TRUE(shows(keys::CLUB_MEMBERS, {5}));
	EXPECT_EQ(board_rows().size(), 2u);
	EXPECT_EQ(bodies_of("club_join"),
	          (std::vector<Json>{Json::parse(R"({"code":"ZZZZZ"})"), Json::parse(R"({"code":"K7Q2M"})")}));
}

// One server refusal. The flag picks the make or the join page, the reply is the raw rpc answer,
// and expected is the key of a text, not the text itself.
struct RefusalRow {
	const char* name;
	bool make;
	const char* reply;
	std::string_view expected;
	// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case
	// fails.
	friend void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }
};

class ClubsRefusalTest : public ClubsSheetTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(ClubsRefusalTest, ARefusalShowsItsReasonOrTheFallback) {
	const RefusalRow& row = GetParam();
	server.set_rpc(row.make ? "club_create" : "club_join", rpc_answer(row.reply));
	open_in_no_club();
	tap(sheet, row.make ? keys::CLUB_MAKE : keys::CLUB_JOIN);
	// Not blank and within the limits of both fields, so the sheet's own checks let it through and
	// the refusal comes from the server.
	type_into(sheet, row.make ? keys::FIELD_NAME : keys::FIELD_CODE, "ABC");
	tap(sheet, row.make ? keys::CLUB_CREATE : keys::CLUB_JOIN_IT);
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of(row.expected));
	EXPECT_EQ(sheet->page(), row.make ? ClubsSheet::Page::MAKE : ClubsSheet::Page::JOIN);
	// The fields are fresh after the refusal.
	EXPECT_TRUE(field_named(sheet, row.make ? keys::FIELD_NAME : keys::FIELD_CODE)->text().isEmpty());
}

// A reason word is looked up as "club." plus the word, so name_taken gives club.name_taken. An
// empty word, no word, or a reply that is not an object falls back to the page's general text.
INSTANTIATE_TEST_SUITE_P(
	Replies, ClubsRefusalTest,
	::testing::Values(RefusalRow{"MakeNoReason", true, R"({"ok":false})", "club.could_not_make"},
	                  RefusalRow{"MakeReason", true, R"({"ok":false,"error":"name_taken"})", "club.name_taken"},
	                  RefusalRow{"MakeNotAnObject", true, R"([1,2])", "club.could_not_make"},
	                  RefusalRow{"JoinNoReason", false, R"({"ok":false})", "club.no_such_code"},
	                  RefusalRow{"JoinReason", false, R"({"ok":false,"error":"full"})", "club.full"},
	                  RefusalRow{"JoinBlankReason", false, R"({"ok":false,"error":""})", "club.no_such_code"}),
	RowName());

TEST_F(ClubsSheetTest, TheFieldsTakeNoMoreThanTheirLimits) {
	open_in_no_club();
	tap(sheet, keys::CLUB_MAKE);
	// The typed length must not be less than NAME_LIMIT, or the comparison below would fail for
	// want of characters.
	type_into(sheet, keys::FIELD_NAME, QString(30, 'n'));
	type_into(sheet, keys::FIELD_TAG, "TAGGED");
	EXPECT_EQ(field_named(sheet, keys::FIELD_NAME)->text(), QString(ClubsSheet::NAME_LIMIT, 'n'));
	EXPECT_EQ(field_named(sheet, keys::FIELD_TAG)->text(), "TAGG");
	tap(sheet, keys::ACCOUNT_BACK);
	tap(sheet, keys::CLUB_JOIN);
	type_into(sheet, keys::FIELD_CODE, "ABCDEFGH");
	EXPECT_EQ(field_named(sheet, keys::FIELD_CODE)->text(), "ABCDEF");
}

// Every way the server can fail: asking for the club offers to make or join one, and a join that
// fails shows the fallback text.
class ClubsFailureTest : public ClubsSheetTest, public ::testing::WithParamInterface<ServerFailureRow> {};

TEST_P(ClubsFailureTest, NothingBreaksAndTheFailureTextsShow) {
	server.set_rpc("club_mine", rpc_answer(CLUB));
	server.set_rpc("club_join", rpc_answer(R"({"ok":true})"));
	sign_in();
	// Set after signing in, so the session exists, and on the shared prefix, so club_mine and
	// club_join both fail. The good replies above make the failure mode the one reason for what is
	// shown.
	server.set_failure(GetParam().mode, "/v2/rpc/");
	// Only this mode leaves a call open until the test passes the timeout; the others settle while
	// the test waits.
	const bool no_answer = GetParam().mode == StandInFailure::NO_ANSWER;
	open_sheet();
	if (no_answer) {
		ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/club_mine") >= 1; }));
		EXPECT_TRUE(shows(keys::CLUB_CHECKING));
		pass_timeout();
	}
	ASSERT_TRUE(wait_shows(keys::CLUB_NONE));

	tap(sheet, keys::CLUB_JOIN);
	type_into(sheet, keys::FIELD_CODE, "K7Q2M");
	tap(sheet, keys::CLUB_JOIN_IT);
	if (no_answer) {
		ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/club_join") >= 1; }));
		EXPECT_TRUE(sheet->is_busy());
		pass_timeout();
	}
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of(keys::CLUB_NO_SUCH_CODE));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClubsFailureTest, every_server_failure(), RowName());

// A club's name and a code typed, on a server that lacks the functions, never reach the log.
TEST_F(ClubsSheetTest, WhatIsTypedIsNotLogged) {
	sign_in();
	// Capture starts after sign-in, so the text searched comes from using the sheet.
	kadi::test::LogCapture log;
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::CLUB_NONE));
	tap(sheet, keys::CLUB_MAKE);
	type_into(sheet, keys::FIELD_NAME, "Quxlions");
	type_into(sheet, keys::FIELD_TAG, "QXZT");
	tap(sheet, keys::CLUB_CREATE);
	ASSERT_TRUE(wait_shows(keys::CLUB_COULD_NOT_MAKE));
	tap(sheet, keys::ACCOUNT_BACK);
	tap(sheet, keys::CLUB_JOIN);
	type_into(sheet, keys::FIELD_CODE, "qzx9w");
	tap(sheet, keys::CLUB_JOIN_IT);
	ASSERT_TRUE(wait_shows(keys::CLUB_NO_SUCH_CODE));
	const std::string logged = log.text();
	// The code is looked for in capitals too, since that is the form the sheet sends.
	for (const char* typed : {"Quxlions", "QXZT", "qzx9w", "QZX9W"}) {
		EXPECT_EQ(logged.find(typed), std::string::npos) << typed << " in:\n" << logged;
	}
}

TEST_F(ClubsSheetTest, ClosingWhileAskingDropsTheLateAnswer) {
	server.set_rpc("club_mine", rpc_answer(CLUB));
	server.set_failure(StandInFailure::NO_ANSWER, "/v2/rpc/club_mine");
	sign_in();
	open_sheet();
	ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/rpc/club_mine") == 1; }));
	tap(sheet, keys::ACCOUNT_CLOSE);
	// Closing deletes the sheet through the event loop, so the pointer is null only after a flush.
	flush();
	EXPECT_TRUE(sheet.isNull());
	pass_timeout();
	EXPECT_TRUE(scene->items().isEmpty());
	// An answer handled after the close would have led on to club_info, so a count of 0 shows the
	// chain stopped.
	EXPECT_EQ(requests("POST", "/v2/rpc/club_info"), 0);
}

}  // namespace
}  // namespace kadi_test
