// The status line's texts, from the shipped English table.
#include "game/views/status_line.h"

#include "engine/game_state.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::ViewsTest;

// Checks the status text by two routes: the string that status_text computes from a view, and the
// text a line in the scene holds after refresh with the same arguments. The view_of helper
// supplies a quiet base view, and the cases override what they need. The names come in through
// about_names, together with the own seat.
class StatusLineTest : public ViewsTest {};

Json view_of(int phase, Json extra = Json::object()) {
	Json view = {{"seat", 0}, {"phase", phase}, {"turn", 0}, {"penalty_stack", 0}, {"jump_pending", 0},
	             {"winner", -1}, {"pending_finisher", -1}, {"scores", Json::array({0, 0, 0})}};
	// Extra keys overwrite the base or are added to it, so a case names just what differs. A null
	// is stored like any other value; that is how the case without scores loses its array.
	for (auto it = extra.begin(); it != extra.end(); ++it) {
		view[it.key()] = it.value();
	}
	return view;
}

constexpr int PLAY = static_cast<int>(Phase::PLAY);
constexpr int CATCH = static_cast<int>(Phase::CATCH_WINDOW);
constexpr int ROUND_OVER = static_cast<int>(Phase::ROUND_OVER);
constexpr int MATCH_OVER = static_cast<int>(Phase::MATCH_OVER);

TEST_F(StatusLineTest, PartsFollowThePhaseAndTheOwedCards) {
	struct Row {
		const char* name;
		Json view;
		int actor;
		std::string text;
	};
	const Row rows[] = {
		{"own turn", view_of(PLAY), 0, "Your turn"},
		{"another's turn", view_of(PLAY), 2, ""},
		{"nobody acts", view_of(PLAY), -1, ""},
		{"own turn under a penalty and a jump", view_of(PLAY, {{"penalty_stack", 5}, {"jump_pending", 1}}), 0,
		 "Your turn   Penalty: 5 cards   Jack: the next player is skipped"},
		{"a penalty on another seat", view_of(PLAY, {{"penalty_stack", 2}}), 1, "Penalty: 2 cards"},
		{"catch window", view_of(CATCH, {{"pending_finisher", 2}}), 1, "Zawadi went out without calling Kadi!"},
		{"own uncalled finish", view_of(CATCH, {{"pending_finisher", 0}}), 1, "You went out without calling Kadi!"},
		{"round won by another", view_of(ROUND_OVER, {{"winner", 1}, {"scores", Json::array({12, 0, 30})}}), 0,
		 "Baraka wins the round!   Scores: [12, 0, 30]"},
		{"match won by the own seat", view_of(MATCH_OVER, {{"winner", 0}, {"scores", Json::array({0, 104})}}), -1,
		 "You win the round!   Scores: [0, 104]"},
		{"round over without scores", view_of(ROUND_OVER, {{"winner", 1}, {"scores", nullptr}}), 0,
		 "Baraka wins the round!   Scores: []"},
	};
	// Seat 0 is the own seat, which changes the wording and the verb: winner 0 reads "You win",
	// winner 1 reads "Baraka wins".
	const TextAbout about = StatusLine::about_names({"You", "Baraka", "Zawadi"}, 0);
	auto* line = new StatusLine;
	scene->addItem(line);
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		// The view's turn is 0 in all these rows, so the actor argument alone decides on "Your
		// turn": actors 2 and -1 give no such part.
		EXPECT_EQ(StatusLine::status_text(row.view, 0, row.actor, about), row.text);
		// One line serves all the rows, so a row with an empty text also proves that refresh
		// clears what the row before left.
		line->refresh(row.view, 0, row.actor, about);
		EXPECT_EQ(line->text().toStdString(), row.text);
	}
}

TEST_F(StatusLineTest, OtherLinesStandUntilTheNextRefresh) {
	auto* line = new StatusLine;
	scene->addItem(line);
	line->set_size(QSizeF(688, 24));
	line->set_text("Connecting");
	EXPECT_EQ(line->text(), "Connecting");
	EXPECT_EQ(line->label()->size(), QSizeF(688, 24));
	line->refresh(view_of(PLAY), 0, 0, StatusLine::about_names({"You"}, 0));
	EXPECT_EQ(line->text(), "Your turn");
	EXPECT_GE(line->needed_height(), 24.0);
}

TEST_F(StatusLineTest, AnEmptyViewGivesAnEmptyLine) {
	EXPECT_EQ(StatusLine::status_text(Json::object(), 0, -1, {}), "");
	EXPECT_EQ(StatusLine::status_text(Json(nullptr), 0, -1, {}), "");
	// An array has no phase or penalty to read, yet the actor equals the own seat, and that is
	// enough for "Your turn". The two calls above pass -1 and get nothing.
	EXPECT_EQ(StatusLine::status_text(Json::array({1, 2}), 0, 0, {}), "Your turn");
}

}  // namespace
}  // namespace kadi
