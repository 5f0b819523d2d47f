// The account sheet through scene input against the stand-in game server: who the device plays
// as, making an account, signing in with e-mail and out again, the server's refusals, input the
// server would refuse caught before anything is sent, time-outs and failures, a request running
// while the person moves on or closes the sheet, and that nothing typed reaches the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QPointer>
#include <QSignalSpy>

#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/sheets/sheet_fixture.h"
#include "net/nakama/nakama_test_util.h"

namespace kadi_test {
namespace {

using kadi::AccountSheet;
using kadi::Strings;
using kadi::test::StandInFailure;
namespace keys = kadi::sheets_keys;

constexpr std::string_view LINK_EMAIL = "/v2/account/link/email";
constexpr std::string_view EMAIL_AUTH = "/v2/account/authenticate/email";

class AccountSheetTest : public OneSheetTest<AccountSheet> {
protected:
	std::vector<std::string> shown() const { return texts_under(sheet); }
	// Opens the sheet signed in as a guest and waits for the guest page.
	void open_as_guest() {
		sign_in("ann");
		open_sheet();
		ASSERT_TRUE(wait_shows(keys::ACCOUNT_GUEST_IS));
	}
	void fill_register(const QString& name, const QString& email, const QString& password) {
		type_into(sheet, keys::FIELD_NAME, name);
		type_into(sheet, keys::FIELD_EMAIL, email);
		type_into(sheet, keys::FIELD_PASSWORD, password);
	}
	void fill_login(const QString& email, const QString& password) {
		type_into(sheet, keys::FIELD_EMAIL, email);
		type_into(sheet, keys::FIELD_PASSWORD, password);
	}
	void expect_fields_empty() {
		for (std::string_view name : {keys::FIELD_NAME, keys::FIELD_EMAIL, keys::FIELD_PASSWORD}) {
			if (kadi::TextField* field = field_named(sheet, name)) {
				EXPECT_TRUE(field->text().isEmpty()) << name;
			}
		}
	}

};

TEST_F(AccountSheetTest, OfflineShowsTheOfflineLineAtOnceWithoutAsking) {
	open_sheet();
	EXPECT_EQ(shown(), (std::vector<std::string>{text_of(keys::ACCOUNT_TITLE), text_of(keys::ACCOUNT_OFFLINE)}));
	EXPECT_NE(button_with(sheet, text_of(keys::ACCOUNT_CLOSE)), nullptr);
	EXPECT_EQ(buttons_under(sheet).size(), 1u);
	EXPECT_TRUE(server.requests().empty());
}

TEST_F(AccountSheetTest, ItFillsTheScreenItIsOpenedOverWithThePanelCentred) {
	auto* screen = new kadi::KitItem();
	screen->set_size(QSizeF(480, 760));
	screen->setPos(100, 200);
	scene->addItem(screen);
	sheet = AccountSheet::open(screen);
	flush();
	EXPECT_EQ(sheet->size(), QSizeF(480, 760));
	const QRectF area = screen->sceneBoundingRect();
	const QRectF panel = sheet->panel()->sceneBoundingRect();
	EXPECT_NEAR(panel.center().x(), area.center().x(), 0.5);
	EXPECT_NEAR(panel.center().y(), area.center().y(), 0.5);
	EXPECT_DOUBLE_EQ(panel.width(), kadi::OnlineSheet::PANEL_MIN_WIDTH);
	// The dim layer takes every press over the screen: nothing beneath gets one.
	EXPECT_EQ(scene->itemAt(area.topLeft() + QPointF(5, 5), QTransform())->toGraphicsObject()->objectName().toStdString(),
	          keys::DIM);
	delete screen;
}

TEST_F(AccountSheetTest, AGuestSeesCheckingThenTheGuestPageAndMakesAnAccount) {
	sign_in("ann");
	open_sheet();
	EXPECT_EQ(shown(), (std::vector<std::string>{text_of(keys::ACCOUNT_TITLE), text_of(keys::ACCOUNT_CHECKING)}));
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_GUEST_IS));
	EXPECT_EQ(shown(), (std::vector<std::string>{text_of(keys::ACCOUNT_TITLE), text_of(keys::ACCOUNT_GUEST_IS),
	                                             text_of(keys::ACCOUNT_GUEST_WHY)}));

	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	EXPECT_EQ(sheet->page(), AccountSheet::Page::REGISTER);
	fill_register("Nia", "nia@example.com", "secret-pass");
	tap(sheet, keys::ACCOUNT_CREATE);
	// Busy until the answer: the button says so and takes no press.
	ASSERT_NE(action(), nullptr);
	EXPECT_EQ(action()->text().toStdString(), text_of(keys::ACCOUNT_WORKING));
	EXPECT_TRUE(action()->is_disabled());

	// Success asks who again: checking, then the signed-in page with the new name.
	ASSERT_TRUE(wait_until([&] { return sheet->page() == AccountSheet::Page::WHO; }));
	EXPECT_TRUE(shows(keys::ACCOUNT_CHECKING));
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"Nia"}));
	EXPECT_NE(button_with(sheet, text_of(keys::ACCOUNT_SIGN_OUT)), nullptr);
	EXPECT_EQ(server.email_of(server.user_id("Nia")), "nia@example.com");
	EXPECT_TRUE(sheet->note().isEmpty());
}

// An account the server does not answer for counts as a guest's: checking until the time-out,
// then the guest page with its two ways on.
TEST_F(AccountSheetTest, AnAccountThatCannotBeReadShowsTheGuestPageAfterTheTimeOut) {
	sign_in("ann");
	server.set_failure(StandInFailure::NO_ANSWER, "/v2/account");
	open_sheet();
	// The session's renewal goes unanswered too, and the account is read with the session held.
	ASSERT_TRUE(wait_until([&] { return requests("POST", "/v2/account/session/refresh") >= 1; }));
	EXPECT_TRUE(shows(keys::ACCOUNT_CHECKING));
	pass_timeout();
	ASSERT_TRUE(wait_until([&] { return requests("GET", "/v2/account") >= 1; }));
	EXPECT_TRUE(shows(keys::ACCOUNT_CHECKING));
	pass_timeout();
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_GUEST_IS));
	EXPECT_NE(button_with(sheet, text_of(keys::ACCOUNT_MAKE_ONE)), nullptr);
	EXPECT_NE(button_with(sheet, text_of(keys::ACCOUNT_HAVE_ONE)), nullptr);
}

// The server's default session lasts a minute: a sheet opened later still knows the account, and
// an account made then is made, rather than refused as offline.
TEST_F(AccountSheetTest, ASessionTheServerNoLongerTakesIsRenewedFirst) {
	server.add_user("bea", "", "bea@example.com", "right-pass");
	sign_in("ann");
	ASSERT_TRUE(kadi::test::run(kadi::Account::sign_in_with_email("bea@example.com", "right-pass")).has_value());
	server.forget_session_tokens();
	open_sheet();
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"bea"}));
}

TEST_F(AccountSheetTest, AnAccountMadeWithASessionTheServerNoLongerTakesIsMade) {
	open_as_guest();
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	fill_register("Nia", "nia@example.com", "secret-pass");
	server.forget_session_tokens();
	tap(sheet, keys::ACCOUNT_CREATE);
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"Nia"}));
	EXPECT_EQ(server.email_of(server.user_id("Nia")), "nia@example.com");
}

// The server's refusals: the note shows the account's key, the fields are empty again and the
// button takes presses again.
struct RefusalRow {
	const char* name;
	bool login;
	const char* wanted_name;
	const char* email;
	const char* password;
	std::string_view expected;
	friend void PrintTo(const RefusalRow& row, std::ostream* out) { *out << row.name; }
};

class AccountRefusalTest : public AccountSheetTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(AccountRefusalTest, TheRefusalIsShownOnThePageWithEmptyFields) {
	const RefusalRow& row = GetParam();
	server.add_user("bea", "", "bea@example.com", "right-pass");
	open_as_guest();
	tap(sheet, row.login ? keys::ACCOUNT_HAVE_ONE : keys::ACCOUNT_MAKE_ONE);
	if (row.login) {
		fill_login(row.email, row.password);
		tap(sheet, keys::ACCOUNT_SIGN_IN);
	} else {
		fill_register(row.wanted_name, row.email, row.password);
		tap(sheet, keys::ACCOUNT_CREATE);
	}
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of(row.expected));
	EXPECT_TRUE(shows(row.expected));
	EXPECT_EQ(sheet->page(), row.login ? AccountSheet::Page::LOGIN : AccountSheet::Page::REGISTER);
	expect_fields_empty();
	ASSERT_NE(action(), nullptr);
	EXPECT_FALSE(action()->is_disabled());
	EXPECT_EQ(action()->text().toStdString(), text_of(row.login ? keys::ACCOUNT_SIGN_IN : keys::ACCOUNT_CREATE));
	EXPECT_TRUE(kadi::Account::online());
}

INSTANTIATE_TEST_SUITE_P(
	Replies, AccountRefusalTest,
	::testing::Values(RefusalRow{"EmailTaken", false, "Nia", "bea@example.com", "secret-pass", "account.email_taken"},
	                  RefusalRow{"NameTaken", false, "bea", "nia@example.com", "secret-pass", "account.name_taken"},
	                  RefusalRow{"WrongPassword", true, "", "bea@example.com", "wrong-pass", "account.bad_login"},
	                  RefusalRow{"UnknownAddress", true, "", "nobody@example.com", "secret-pass", "account.bad_login"}),
	RowName());

// Input the server would refuse for its form is refused on the spot: nothing reaches the server.
class AccountBadInputTest : public AccountSheetTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(AccountBadInputTest, IsRefusedBeforeAnythingIsSent) {
	const RefusalRow& row = GetParam();
	open_as_guest();
	tap(sheet, row.login ? keys::ACCOUNT_HAVE_ONE : keys::ACCOUNT_MAKE_ONE);
	server.clear_requests();
	if (row.login) {
		fill_login(row.email, row.password);
		tap(sheet, keys::ACCOUNT_SIGN_IN);
	} else {
		fill_register(row.wanted_name, row.email, row.password);
		tap(sheet, keys::ACCOUNT_CREATE);
	}
	flush();
	EXPECT_FALSE(sheet->is_busy());
	EXPECT_EQ(sheet->note().toStdString(), text_of(row.expected));
	EXPECT_TRUE(server.requests().empty());
	expect_fields_empty();
	EXPECT_TRUE(server.email_of(kadi::Account::user_id()).empty());
}

// Past the server's 255 bytes for an address.
const std::string LONG_ADDRESS = std::string(250, 'a') + "@example.com";

INSTANTIATE_TEST_SUITE_P(
	Inputs, AccountBadInputTest,
	::testing::Values(RefusalRow{"BlankName", false, "   ", "nia@example.com", "secret-pass", "account.name_empty"},
	                  RefusalRow{"NoName", false, "", "nia@example.com", "secret-pass", "account.name_empty"},
	                  RefusalRow{"NoDot", false, "Nia", "nia@example", "secret-pass", "account.email_invalid"},
	                  RefusalRow{"NoAt", false, "Nia", "nia.example.com", "secret-pass", "account.email_invalid"},
	                  RefusalRow{"Blank", false, "Nia", " nia@example.com", "secret-pass", "account.email_invalid"},
	                  RefusalRow{"TooShort", false, "Nia", "a@b.co", "secret-pass", "account.email_invalid"},
	                  RefusalRow{"TooLong", false, "Nia", LONG_ADDRESS.c_str(), "secret-pass", "account.email_invalid"},
	                  RefusalRow{"ShortPassword", false, "Nia", "nia@example.com", "1234567", "account.password_short"},
	                  RefusalRow{"LoginNoAddress", true, "", "", "secret-pass", "account.email_invalid"},
	                  RefusalRow{"LoginShortPassword", true, "", "bea@example.com", "short",
	                             "account.password_short"}),
	RowName());

TEST_F(AccountSheetTest, TheNameFieldHoldsNoMoreThanTheServerTakes) {
	open_as_guest();
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	type_into(sheet, keys::FIELD_NAME, QString(AccountSheet::NAME_LIMIT + 8, QChar(u'\u00e9')));
	EXPECT_EQ(field_named(sheet, keys::FIELD_NAME)->text().size(), AccountSheet::NAME_LIMIT);
	// Even in the widest characters the name fits the server's 128 bytes.
	EXPECT_LE(field_named(sheet, keys::FIELD_NAME)->text().toUtf8().size(), 128);
}

// Every way the server can fail a sign-in or the e-mail's linking: a refused sign-in reads as a
// bad login, anything else as offline; the page stays, with its button usable again.
struct FailureRow {
	const char* name;
	bool login;
	StandInFailure mode;
	std::string_view expected;
	friend void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }
};

class AccountFailureTest : public AccountSheetTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(AccountFailureTest, ARequestThatFailsShowsItsText) {
	const FailureRow& row = GetParam();
	server.add_user("bea", "", "bea@example.com", "right-pass");
	open_as_guest();
	const std::string_view path = row.login ? EMAIL_AUTH : LINK_EMAIL;
	if (row.login) {
		tap(sheet, keys::ACCOUNT_HAVE_ONE);
		fill_login("bea@example.com", "right-pass");
	} else {
		tap(sheet, keys::ACCOUNT_MAKE_ONE);
		fill_register("Nia", "nia@example.com", "secret-pass");
	}
	server.set_failure(row.mode, std::string(path));
	tap(sheet, row.login ? keys::ACCOUNT_SIGN_IN : keys::ACCOUNT_CREATE);
	if (row.mode == StandInFailure::NO_ANSWER) {
		ASSERT_TRUE(wait_until([&] { return requests("POST", path) >= 1; }));
		EXPECT_TRUE(sheet->is_busy());
		pass_timeout();
	}
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->note().toStdString(), text_of(row.expected));
	EXPECT_EQ(sheet->page(), row.login ? AccountSheet::Page::LOGIN : AccountSheet::Page::REGISTER);
	EXPECT_FALSE(action()->is_disabled());
	expect_fields_empty();
}

INSTANTIATE_TEST_SUITE_P(
	Modes, AccountFailureTest,
	::testing::Values(FailureRow{"Refused", true, StandInFailure::REFUSE, "account.offline"},
	                  FailureRow{"TimedOut", true, StandInFailure::NO_ANSWER, "account.offline"},
	                  FailureRow{"Unauthorized", true, StandInFailure::UNAUTHORIZED, "account.bad_login"},
	                  FailureRow{"Malformed", true, StandInFailure::MALFORMED_JSON, "account.offline"},
	                  FailureRow{"Empty", true, StandInFailure::EMPTY_BODY, "account.offline"},
	                  FailureRow{"WrongShape", true, StandInFailure::WRONG_SHAPE, "account.offline"},
	                  FailureRow{"Dropped", true, StandInFailure::DROP_CONNECTION, "account.offline"},
	                  FailureRow{"RegisterRefused", false, StandInFailure::REFUSE, "account.offline"},
	                  FailureRow{"RegisterTimedOut", false, StandInFailure::NO_ANSWER, "account.offline"},
	                  FailureRow{"RegisterDropped", false, StandInFailure::DROP_CONNECTION, "account.offline"}),
	RowName());

TEST_F(AccountSheetTest, SignInWithEmailThenOutLeavesTheGuestPageToSignInAgain) {
	server.add_user("bea", "", "bea@example.com", "right-pass");
	open_as_guest();
	tap(sheet, keys::ACCOUNT_HAVE_ONE);
	fill_login("bea@example.com", "right-pass");
	tap(sheet, keys::ACCOUNT_SIGN_IN);
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"bea"}));
	EXPECT_EQ(kadi::Account::user_id(), server.user_id("bea"));

	tap(sheet, keys::ACCOUNT_SIGN_OUT);
	EXPECT_FALSE(kadi::Account::online());
	EXPECT_FALSE(std::filesystem::exists(user_file("session.json")));
	// The guest page, not "offline" for good; and the backend no longer acts as the old account.
	EXPECT_TRUE(shows(keys::ACCOUNT_GUEST_IS));
	EXPECT_FALSE(shows(keys::ACCOUNT_OFFLINE));
	ASSERT_NE(button_with(sheet, text_of(keys::ACCOUNT_HAVE_ONE)), nullptr);
	EXPECT_FALSE(kadi::Account::backend().online());
	// Reports made now are credited to nobody until the next sign-in.
	EXPECT_TRUE(kadi::Account::backend().session_user_id().empty());
	auto* friends = kadi::FriendsSheet::open(nullptr, scene.get());
	auto* clubs = kadi::ClubsSheet::open(nullptr, scene.get());
	flush();
	EXPECT_TRUE(shows_text(friends, text_of(keys::FRIENDS_OFFLINE)));
	EXPECT_TRUE(shows_text(clubs, text_of(keys::CLUB_OFFLINE)));
	delete friends;
	delete clubs;
	flush();
	EXPECT_EQ(requests("GET", "/v2/friend"), 0);
	EXPECT_EQ(requests("POST", "/v2/rpc/club_mine"), 0);

	// Signing in needs no session: the way back is open.
	tap(sheet, keys::ACCOUNT_HAVE_ONE);
	fill_login("bea@example.com", "right-pass");
	tap(sheet, keys::ACCOUNT_SIGN_IN);
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"bea"}));
	EXPECT_TRUE(kadi::Account::online());
}

// A second press before the page is rebuilt, on the button that started the request, sends
// nothing more; the button it pressed is freed later, never inside its own handler.
TEST_F(AccountSheetTest, APressRightAfterTheFirstSendsNothingMore) {
	open_as_guest();
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	fill_register("Nia", "nia@example.com", "secret-pass");
	QPointer<kadi::PushButton> create = action();
	ASSERT_FALSE(create.isNull());
	const QPointF at = centre_of(create);
	press(at);
	release(at);
	press(at);
	release(at);
	EXPECT_FALSE(create.isNull());
	flush();
	EXPECT_TRUE(create.isNull());
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {"Nia"}));
	EXPECT_EQ(requests("POST", LINK_EMAIL), 1);
}

TEST_F(AccountSheetTest, WhileARequestRunsBackAndCloseWorkAndNoSecondRequestStarts) {
	open_as_guest();
	tap(sheet, keys::ACCOUNT_HAVE_ONE);
	fill_login("bea@example.com", "right-pass");
	server.set_failure(StandInFailure::NO_ANSWER, std::string(EMAIL_AUTH));
	tap(sheet, keys::ACCOUNT_SIGN_IN);
	ASSERT_TRUE(wait_until([&] { return requests("POST", EMAIL_AUTH) == 1; }));
	EXPECT_EQ(action()->text().toStdString(), text_of(keys::ACCOUNT_WORKING));

	// Back works; the other page's button waits for the answer too.
	tap(sheet, keys::ACCOUNT_BACK);
	EXPECT_EQ(sheet->page(), AccountSheet::Page::WHO);
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	ASSERT_NE(action(), nullptr);
	EXPECT_TRUE(action()->is_disabled());
	EXPECT_EQ(action()->text().toStdString(), text_of(keys::ACCOUNT_WORKING));
	click(action());
	tap(sheet, keys::ACCOUNT_BACK);

	// The late answer is settled on the page shown then.
	pass_timeout();
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	EXPECT_EQ(sheet->page(), AccountSheet::Page::WHO);
	EXPECT_TRUE(shows(keys::ACCOUNT_OFFLINE));
	EXPECT_EQ(requests("POST", EMAIL_AUTH), 1);
	EXPECT_EQ(requests("POST", LINK_EMAIL), 0);
}

TEST_F(AccountSheetTest, ClosingWhileARequestRunsLeavesNothingBehind) {
	set_speed(1.0);
	open_as_guest();
	step(500);
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	fill_register("Nia", "nia@example.com", "secret-pass");
	server.set_failure(StandInFailure::NO_ANSWER, std::string(LINK_EMAIL));
	tap(sheet, keys::ACCOUNT_CREATE);
	ASSERT_TRUE(wait_until([&] { return requests("POST", LINK_EMAIL) == 1; }));

	QSignalSpy closed(sheet.data(), &kadi::OnlineSheet::closed);
	const QPointF close_at = centre_of(sheet->close_button());
	click(close_at);
	EXPECT_EQ(closed.count(), 1);
	// A second press while it slides away does nothing more.
	click(close_at);
	step(400);
	EXPECT_TRUE(sheet.isNull());
	EXPECT_EQ(closed.count(), 1);

	pass_timeout();
	step(100);
	EXPECT_TRUE(scene->items().isEmpty());
	EXPECT_TRUE(kadi::Account::online());
}

// Nothing typed reaches the log: not the password above all, nor the address or the name, on a
// refused sign-in, a successful one or a new account.
TEST_F(AccountSheetTest, NothingTypedIsLogged) {
	const QString password = "Zq8-secret-Pw";
	const QString address = "zoe.unique@example.com";
	const QString name = "ZoeUniqueName";
	server.add_user("zoe", "", address.toStdString(), "other-pass-9");
	kadi::test::LogCapture log;
	open_as_guest();
	tap(sheet, keys::ACCOUNT_HAVE_ONE);
	fill_login(address, password);
	tap(sheet, keys::ACCOUNT_SIGN_IN);
	ASSERT_TRUE(wait_until([&] { return !sheet->is_busy(); }));
	ASSERT_EQ(sheet->note().toStdString(), text_of("account.bad_login"));

	tap(sheet, keys::ACCOUNT_BACK);
	tap(sheet, keys::ACCOUNT_MAKE_ONE);
	fill_register(name, "zed.unique@example.com", password);
	tap(sheet, keys::ACCOUNT_CREATE);
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {name.toStdString()}));

	tap(sheet, keys::ACCOUNT_SIGN_OUT);
	tap(sheet, keys::ACCOUNT_HAVE_ONE);
	fill_login("zed.unique@example.com", password);
	tap(sheet, keys::ACCOUNT_SIGN_IN);
	ASSERT_TRUE(wait_shows(keys::ACCOUNT_SIGNED_IN_AS, {name.toStdString()}));

	const std::string logged = log.text();
	for (const QString& typed : {password, address, name, QString("zed.unique")}) {
		EXPECT_EQ(logged.find(typed.toStdString()), std::string::npos) << typed.toStdString() << " in:\n" << logged;
	}
}

}  // namespace
}  // namespace kadi_test
