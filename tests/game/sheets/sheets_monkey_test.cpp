// Each sheet under seeded random input against the stand-in game server: taps, holds, drags,
// wheels, the cancel key and now and then some typing into the field that has the keyboard, with
// answers arriving in between. A sheet closed by the monkey is opened again. Nothing may crash, a
// live sheet keeps its Close, and nothing is left over once the sheets are gone.
#include <gtest/gtest.h>

#include <string>

#include <QPointer>

#include "game/monkey.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/sheets/leaderboard.h"
#include "game/sheets/sheet_fixture.h"
#include "meta/records.h"

namespace kadi_test {
namespace {

using kadi::Json;
using kadi::test::RpcReply;

enum class Kind { ACCOUNT, CLUBS, FRIENDS, BOARD };

struct MonkeyRow {
	const char* name;
	Kind kind;
	std::int64_t seed;
	double speed;
	friend void PrintTo(const MonkeyRow& row, std::ostream* out) { *out << row.name; }
};

constexpr int EVENTS = 1500;
constexpr int TYPE_EVERY = 15;

class SheetsMonkeyTest : public SheetTest, public ::testing::WithParamInterface<MonkeyRow> {
protected:
	void SetUp() override {
		SheetTest::SetUp();
		kadi::Records::use_path(user.path() / "records.json");
		for (int i = 0; i < 14; ++i) {
			kadi::PlayerRecord record = kadi::Records::blank("P" + std::to_string(i));
			record.rounds = 30;
			record.wins = 20 - i;
			record.knockouts = i % 3;
			record.form = {"won", "out", "lost"};
			kadi::Records::data()[record.name] = record;
		}
		// A server with the game's functions: a club to make and join, a board.
		server.set_rpc("club_mine", [this](const std::string&, const std::string&) {
			return RpcReply::success(in_club ? R"({"ok":true,"id":"c1","name":"Lions","code":"K7Q2M"})" : R"({"ok":false})");
		});
		server.set_rpc("club_info", rpc_answer(R"({"board":[{"name":"p1","rounds_won":3}],"members":["a","b"]})"));
		server.set_rpc("club_create", [this](const std::string&, const std::string&) {
			in_club = true;
			return RpcReply::success(R"({"ok":true})");
		});
		server.set_rpc("club_join", rpc_answer(R"({"ok":false,"error":"full"})"));
		server.set_rpc("get_board", rpc_answer(R"([{"name":"Zed","rounds_won":9},{"name":"Ann","rounds_won":8}])"));
		server.add_user("pal");
		server.add_user("bea", "", "bea@example.com", "right-pass");
	}

	void open() {
		switch (GetParam().kind) {
		case Kind::ACCOUNT:
			sheet = kadi::AccountSheet::open(nullptr, scene.get());
			break;
		case Kind::CLUBS:
			sheet = kadi::ClubsSheet::open(nullptr, scene.get());
			break;
		case Kind::FRIENDS:
			sheet = kadi::FriendsSheet::open(nullptr, scene.get());
			break;
		case Kind::BOARD:
			board = kadi::Leaderboard::open(nullptr, "Ann", scene.get());
			QObject::connect(board.data(), &kadi::Leaderboard::closed, board.data(),
			                 [this] { kadi::Leaderboard::dismiss(board); });
			break;
		}
		++openings;
	}
	bool is_open() const { return GetParam().kind == Kind::BOARD ? !board.isNull() : !sheet.isNull(); }

	QPointer<kadi::OnlineSheet> sheet;
	QPointer<kadi::Leaderboard> board;
	bool in_club = false;
	int openings = 0;
};

TEST_P(SheetsMonkeyTest, RandomInputNeverBreaksASheet) {
	set_speed(GetParam().speed);
	sign_in("ann");
	open();
	Monkey monkey(*scene, GetParam().seed, [this](std::int64_t ms) { step(ms); });
	int acts = 0;
	const QString typed[] = {"bea@example.com", "right-pass", "pal", " k7q2m ", "Lions", "x"};
	while (monkey.events_sent() < EVENTS) {
		monkey.act();
		++acts;
		if (acts % TYPE_EVERY == 0 && scene->focusItem() != nullptr) {
			type_text(typed[acts / TYPE_EVERY % std::size(typed)]);
		}
		if (!is_open()) {
			step(300);
			open();
		}
		if (!sheet.isNull() && sheet->scene() != nullptr) {
			ASSERT_NE(sheet->close_button(), nullptr) << monkey.trail();
		}
		if (!board.isNull()) {
			ASSERT_NE(board->close_button(), nullptr) << monkey.trail();
		}
	}
	// Let what is still under way end, then take the sheet away.
	pass_timeout();
	step(500);
	delete sheet.data();
	delete board.data();
	flush();
	EXPECT_TRUE(scene->items().isEmpty());
	RecordProperty("openings", openings);
}

INSTANTIATE_TEST_SUITE_P(
	Sheets, SheetsMonkeyTest,
	::testing::Values(MonkeyRow{"Account", Kind::ACCOUNT, 7101, 0.0}, MonkeyRow{"AccountMoving", Kind::ACCOUNT, 7102, 1.0},
	                  MonkeyRow{"Clubs", Kind::CLUBS, 7201, 0.0}, MonkeyRow{"ClubsMoving", Kind::CLUBS, 7202, 1.0},
	                  MonkeyRow{"Friends", Kind::FRIENDS, 7301, 0.0}, MonkeyRow{"FriendsMoving", Kind::FRIENDS, 7302, 1.0},
	                  MonkeyRow{"Board", Kind::BOARD, 7401, 0.0}, MonkeyRow{"BoardMoving", Kind::BOARD, 7402, 1.0}),
	RowName());

}  // namespace
}  // namespace kadi_test
