// The friends sheet through scene input against the stand-in game server: offline, the list with
// its dots and state words, asking someone (sent, refused, blank), a list that fails to load in
// every way the server can fail, and a hundred friends in reach of Close.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSignalSpy>

#include "game/sheets/friends_sheet.h"
#include "game/sheets/sheet_fixture.h"
#include "game/ui/scroll_area.h"
#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_socket.h"
#include "net/nakama/nakama_test_util.h"

namespace kadi_test {
namespace {

using kadi::FriendsSheet;
using kadi::Json;
using kadi::test::StandInFailure;
namespace keys = kadi::sheets_keys;

// Listing is a GET and asking is a POST on this same path, so one failure set on it hits both.
constexpr std::string_view FRIEND_PATH = "/v2/friend";

// The player under test acts through the sheet and kadi::Account, while the other players act
// through a client of their own, so their sessions do not mix.
class FriendsSheetTest : public OneSheetTest<FriendsSheet> {
protected:
	void SetUp() override {
		// The base goes first: the client below needs the running server's key, host and port.
		SheetTest::SetUp();
		helper = std::make_unique<kadi::nakama::NakamaClient>(server.server_key(), server.host(), server.port(), "http",
		                                                      std::chrono::milliseconds(2000));
	}
	void TearDown() override {
		// Sockets are closed while the client that made them still exists, and the client goes
		// before the base tears down the rest.
		for (kadi::nakama::NakamaSocket* socket : sockets) {
			socket->close();
		}
		helper.reset();
		SheetTest::TearDown();
	}

	// Another player with a session of its own.
	kadi::nakama::Session other(const std::string& name) {
		// The device id is built from the name, so "dan" signs in as device-dan-0001 and gets dan
		// as username. A different name therefore means a different account.
		const auto made = kadi::test::run(helper->authenticate_device("device-" + name + "-0001", true, name));
		EXPECT_TRUE(made && made->ok());
		// A failed sign-in is reported above and yields a blank session. A fatal assertion is not
		// possible here, as the function returns a value.
		return made ? made->value : kadi::nakama::Session();
	}
	void asks(const kadi::nakama::Session& session, const std::string& username) {
		const auto done = kadi::test::run(helper->add_friends(session, {}, {username}));
		ASSERT_TRUE(done && done->ok()) << username;
	}
	void goes_online(const kadi::nakama::Session& session) {
		// An open socket is what makes a friend count as online in these tests; a player who only
		// signed in shows as away.
		kadi::nakama::NakamaSocket* socket = helper->create_socket(helper.get());
		ASSERT_TRUE(kadi::test::run(socket->open(session, true))->ok());
		sockets.push_back(socket);
	}
	void me_asks(const std::string& username) {
		// Asks through the signed-in account's backend, bypassing the sheet, so sign_in has to
		// come first.
		ASSERT_TRUE(*kadi::test::run(kadi::Account::backend().add_friend(username)));
	}

	struct Row {
		std::vector<std::string> texts;
		QColor dot;
	};
	std::vector<Row> rows() const {
		std::vector<Row> out;
		for (QGraphicsObject* row : all_named(sheet, keys::FRIEND_ROW)) {
			auto* dot = dynamic_cast<kadi::Panel*>(named_under(row, keys::FRIEND_DOT));
			// A row without a dot gives an invalid colour, which equals neither LIVE nor SLOT, so
			// the comparison fails instead of the test crashing.
			out.push_back({texts_under(row), dot != nullptr ? dot->style().fill : QColor()});
		}
		return out;
	}

	std::unique_ptr<kadi::nakama::NakamaClient> helper;
	// Plain pointers kept so that TearDown can close them; nothing here deletes them.
	std::vector<kadi::nakama::NakamaSocket*> sockets;
};

TEST_F(FriendsSheetTest, OfflineShowsTheOfflineLineAndCloseOnly) {
	open_sheet();
	EXPECT_EQ(texts_under(sheet),
	          (std::vector<std::string>{text_of(keys::FRIENDS_TITLE), text_of(keys::FRIENDS_OFFLINE)}));
	EXPECT_EQ(buttons_under(sheet).size(), 1u);
	// Offline there is no field to type a name into, not merely a disabled one.
	EXPECT_EQ(field_named(sheet, keys::FIELD_ADD), nullptr);
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(FriendsSheetTest, EachFriendShowsADotAndAWordForTheFriendship) {
	sign_in("me");
	// Mutual friends dan (online) and cat (away); an invitation sent to amy; one received from bob,
	// who is online.
	const auto dan = other("dan");
	const auto cat = other("cat");
	const auto bob = other("bob");
	// Her session is not needed, but the account must exist before she can be asked by name.
	other("amy");
	asks(dan, "me");
	asks(cat, "me");
	asks(bob, "me");
	// Asking back is what makes a friendship mutual: dan and cat asked first and are answered
	// here. Amy is asked without having asked, and bob gets no answer, which leaves one invitation
	// in each direction.
	me_asks("dan");
	me_asks("cat");
	me_asks("amy");
	goes_online(dan);
	goes_online(bob);

	open_sheet();
	EXPECT_TRUE(shows(keys::FRIENDS_CHECKING));
	// The list is an empty optional until the answer is in, so this tells "not read yet" apart
	// from "no friends".
	ASSERT_TRUE(wait_until([&] { return sheet->friends().has_value(); }));
	const auto shown = rows();
	ASSERT_EQ(shown.size(), 4u);
	const auto expect_row = [&](std::size_t at, const std::string& name, std::string_view word, const QColor& dot) {
		EXPECT_EQ(shown[at].texts, (std::vector<std::string>{name, text_of(word)})) << name;
		EXPECT_EQ(shown[at].dot, dot) << name;
	};
	// The order goes by state, not by name: mutual and online, mutual and away, asked, then
	// wanting you, so amy comes third.
	expect_row(0, "dan", keys::FRIENDS_ONLINE, FriendsSheet::LIVE);
	expect_row(1, "cat", keys::FRIENDS_AWAY, FriendsSheet::SLOT);
	expect_row(2, "amy", keys::FRIENDS_ASKED, FriendsSheet::SLOT);
	// Received shows as such whatever the dot says.
	expect_row(3, "bob", keys::FRIENDS_WANTS_YOU, FriendsSheet::LIVE);
	EXPECT_TRUE(shows(keys::FRIENDS_ADD_WHY));
	EXPECT_NE(field_named(sheet, keys::FIELD_ADD), nullptr);
}

TEST_F(FriendsSheetTest, AskingSomeoneEmptiesTheFieldNamesThemAndReadsTheListAgain) {
	sign_in("me");
	other("pal");
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));

	// Blanks only: nothing is sent and nothing is said.
	server.clear_requests();
	type_into(sheet, keys::FIELD_ADD, "   ");
	tap(sheet, keys::FRIENDS_ADD);
	// The log was cleared just before, so the requests that loaded the list do not count here.
	EXPECT_TRUE(server.requests().empty());
	EXPECT_TRUE(sheet->note().isEmpty());
	EXPECT_FALSE(sheet->is_busy());

	type_into(sheet, keys::FIELD_ADD, "  pal ");
	tap(sheet, keys::FRIENDS_ADD);
	EXPECT_EQ(action()->text().toStdString(), text_of(keys::ACCOUNT_WORKING));
	EXPECT_TRUE(action()->is_disabled());
	// Busy covers the ask alone. The list is read again afterwards, so the checking line is
	// expected once the button is free.
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of(keys::FRIENDS_ASKED_IF_REAL, {"pal"}));
	EXPECT_TRUE(field_named(sheet, keys::FIELD_ADD)->text().isEmpty());
	EXPECT_TRUE(shows(keys::FRIENDS_CHECKING));
	ASSERT_TRUE(wait_until([&] { return rows().size() == 1; }));
	EXPECT_EQ(rows()[0].texts, (std::vector<std::string>{"pal", text_of(keys::FRIENDS_ASKED)}));
	// The note stays through the new list, in the quiet colour under the button.
	auto* note = dynamic_cast<kadi::Label*>(named_under(sheet, keys::NOTE));
	ASSERT_NE(note, nullptr);
	EXPECT_EQ(note->color(), FriendsSheet::QUIET);
	// Scene y grows downwards, so a larger y means the note is below the button.
	EXPECT_GT(note->scenePos().y(), action()->scenePos().y());
	// Looks at the server's own record, seen from the asker, so the test does not rest on what the
	// sheet claims. The value is 1 while pal has not asked back.
	EXPECT_EQ(server.friend_state(server.user_id("me"), server.user_id("pal")), 1);
}

TEST_F(FriendsSheetTest, ANameTheServerDoesNotKnowCouldNotBeAsked) {
	sign_in("me");
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
	type_into(sheet, keys::FIELD_ADD, "ghost");
	tap(sheet, keys::FRIENDS_ADD);
	ASSERT_TRUE(wait_shows(keys::FRIENDS_COULD_NOT_ASK));
	// The list is read again after a refused ask too, and settles without a row for the unknown
	// name.
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
}

TEST_F(FriendsSheetTest, ANameLongerThanAnyUsernameIsNotAskedFor) {
	sign_in("me");
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
	server.clear_requests();
	// 65 two-byte characters: 130 bytes, past the server's 128.
	type_into(sheet, keys::FIELD_ADD, QString(65, QChar(u'\u00e9')));
	tap(sheet, keys::FRIENDS_ADD);
	// Refused within the tap, with no wait. The limit counts UTF-8 bytes: 65 characters would pass
	// a limit of 128 characters, but at two bytes each they come to 130. Unlike blanks, this gets
	// a note.
	EXPECT_FALSE(sheet->is_busy());
	EXPECT_EQ(sheet->note().toStdString(), text_of(keys::FRIENDS_COULD_NOT_ASK));
	EXPECT_TRUE(server.requests().empty());
	EXPECT_TRUE(shows(keys::FRIENDS_NONE));
}

// What the person types, a name the server refuses included, never reaches the log.
TEST_F(FriendsSheetTest, ANameTypedIsNotLogged) {
	const QString typed = "QuxUniqueGhost";
	sign_in("me");
	kadi::test::LogCapture log;
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
	type_into(sheet, keys::FIELD_ADD, typed);
	tap(sheet, keys::FRIENDS_ADD);
	ASSERT_TRUE(wait_shows(keys::FRIENDS_COULD_NOT_ASK));
	// Waits for the second list as well, so whatever is logged while reading it is in the captured
	// text.
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
	const std::string logged = log.text();
	EXPECT_EQ(logged.find(typed.toStdString()), std::string::npos) << logged;
}

class FriendsFailureTest : public FriendsSheetTest, public ::testing::WithParamInterface<ServerFailureRow> {};

// A list that fails shows no friends; an ask that fails says it could not ask.
TEST_P(FriendsFailureTest, AFailingServerShowsNoneAndCouldNotAsk) {
	sign_in("me");
	other("pal");
	// With a friend already on the server, an empty list can only come from the failure. This has
	// to run before the failure is set, because it posts to the same path.
	me_asks("pal");
	server.set_failure(GetParam().mode, std::string(FRIEND_PATH));
	const bool no_answer = GetParam().mode == StandInFailure::NO_ANSWER;
	open_sheet();
	if (no_answer) {
		ASSERT_TRUE(wait_until([&] { return requests("GET", FRIEND_PATH) >= 1; }));
		EXPECT_TRUE(shows(keys::FRIENDS_CHECKING));
		pass_timeout();
	}
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));

	// Setting up the friendship already posted here, so a plain "at least 1" would hold before the
	// sheet sent anything. The count has to rise above this one.
	const int asked_before = requests("POST", FRIEND_PATH);
	type_into(sheet, keys::FIELD_ADD, "pal");
	tap(sheet, keys::FRIENDS_ADD);
	if (no_answer) {
		ASSERT_TRUE(wait_until([&] { return requests("POST", FRIEND_PATH) > asked_before; }));
		pass_timeout();
	}
	ASSERT_TRUE(wait_shows(keys::FRIENDS_COULD_NOT_ASK));
	if (no_answer) {
		// The failed ask makes the sheet read the list a second time, and in this mode that GET
		// needs a timeout of its own.
		ASSERT_TRUE(wait_until([&] { return requests("GET", FRIEND_PATH) >= 2; }));
		pass_timeout();
	}
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
}

INSTANTIATE_TEST_SUITE_P(Modes, FriendsFailureTest, every_server_failure(), RowName());

TEST_F(FriendsSheetTest, AHundredFriendsScrollWithCloseFixedBelow) {
	sign_in("me");
	for (int i = 0; i < 100; ++i) {
		// Numbers start at 100, so the names run from friend100 to friend199, all of one length.
		server.add_user("friend" + std::to_string(100 + i));
	}
	for (int i = 0; i < 100; ++i) {
		me_asks("friend" + std::to_string(100 + i));
	}
	open_sheet();
	ASSERT_TRUE(wait_until([&] { return sheet->friends().has_value(); }));
	EXPECT_EQ(rows().size(), 100u);
	// The panel fits the window: the list scrolls inside it, with the field, the button and Close
	// in reach below it.
	EXPECT_EQ(sheet->scroll_area(), nullptr);
	kadi::SheetList* list = sheet->list();
	ASSERT_NE(list, nullptr);
	EXPECT_TRUE(within_window(sheet->panel()));
	// The content is taller than the visible part; without that, the wheel and drag below would
	// have nothing to scroll.
	EXPECT_GT(list->v_maximum(), list->v_page());
	// The casts give the braced list one common pointer type, which the loop needs.
	for (const QGraphicsItem* fixed : {static_cast<const QGraphicsItem*>(sheet->close_button()),
	                                   static_cast<const QGraphicsItem*>(action()),
	                                   static_cast<const QGraphicsItem*>(field_named(sheet, keys::FIELD_ADD))}) {
		EXPECT_TRUE(within_window(fixed));
		EXPECT_GT(fixed->sceneBoundingRect().top(), list->sceneBoundingRect().bottom());
	}
	// The wheel and a drag that starts on a row scroll the list; Close does not move.
	const QRectF close_at = sheet->close_button()->sceneBoundingRect();
	// In Qt 120 units are one notch of a common wheel, and a negative value scrolls down.
	wheel(list->sceneBoundingRect().center(), -120);
	EXPECT_GT(list->v_value(), 0);
	const double after_wheel = list->v_value();
	const QPointF from = list->sceneBoundingRect().center();
	press(from);
	for (int i = 1; i <= 6; ++i) {
		// Six moves of 25 make 150 upwards, ending where the button is released. Moving up pulls
		// later rows into view, so the value must grow.
		drag_to(from - QPointF(0, 25.0 * i));
	}
	release(from - QPointF(0, 150));
	flush();
	EXPECT_GT(list->v_value(), after_wheel);
	EXPECT_EQ(sheet->close_button()->sceneBoundingRect(), close_at);

	QSignalSpy closed(sheet.data(), &kadi::OnlineSheet::closed);
	click(sheet->close_button());
	// Counted before the flush, which then deletes the sheet.
	EXPECT_EQ(closed.count(), 1);
	flush();
	EXPECT_TRUE(sheet.isNull());
}

TEST_F(FriendsSheetTest, ClosingDuringAnAskLeavesNothingBehind) {
	sign_in("me");
	other("pal");
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::FRIENDS_NONE));
	// Set after the first list has loaded, so it is the ask that is left hanging.
	server.set_failure(StandInFailure::NO_ANSWER, std::string(FRIEND_PATH));
	type_into(sheet, keys::FIELD_ADD, "pal");
	tap(sheet, keys::FRIENDS_ADD);
	ASSERT_TRUE(wait_until([&] { return requests("POST", FRIEND_PATH) >= 1; }));
	tap(sheet, keys::ACCOUNT_CLOSE);
	flush();
	EXPECT_TRUE(sheet.isNull());
	// Taken after closing and before the timeout: a sheet that still handled its failed ask would
	// read the list again and raise this count.
	const int lists = requests("GET", FRIEND_PATH);
	pass_timeout();
	flush();
	// No note, no new list for a sheet that is gone.
	EXPECT_EQ(requests("GET", FRIEND_PATH), lists);
	EXPECT_TRUE(scene->items().isEmpty());
}

}  // namespace
}  // namespace kadi_test
