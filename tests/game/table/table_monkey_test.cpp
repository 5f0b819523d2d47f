// The table under a monkey: seeded random pointer input (resting, taps, holds, drags between cards
// and onto the piles, the wheel, the cancel key, leaving the window) at animation speed 1 with the
// widgets' real animations, on the manual clock. Whatever the input, the table never crashes (the
// sanitizer build reads every freed card), never hands the engine a move it did not offer, and
// never stalls while a move is on offer that someone can make: a bot moves after its think time,
// the person's forced draw or skip is made in time, a draw on offer has a live draw card, the
// person's declare window is answered (by the shout or by the countdown's pass) in time, and a
// catch on offer has its pill. The input reaches the toolbar, its pills and the shout bar (a hold
// on the bar is the shout gesture) like any other control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGraphicsView>
#include <QPointer>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "engine/table_fixture.h"
#include "game/monkey.h"
#include "game/table/kadi_shout.h"
#include "game/table/table_toolbar.h"
#include "game/ui_fixture.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/selection.h"
#include "players/bot.h"
#include "meta/settings.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using kadi_test::Monkey;
using table_test::TableRig;

// Slack on every deadline: a gesture may hold the clock for a while before the check comes, and a
// batch plays its animations before the next seat is asked. A stall never ends, so this can be
// generous.
constexpr std::int64_t SLACK_MS = 8000;

// Equal moves in any key order.
bool same_move(const Json& a, const Json& b) {
	return nlohmann::json::parse(compact(a)) == nlohmann::json::parse(compact(b));
}

// The move list names each play once; an Ace's demand is the chooser's addition to it, which the
// engine then checks.
bool is_offered(const GameState& before, int actor, const Json& action) {
	const Json moves = LegalMoves::enumerate(before, actor);
	Json listed = action;
	if (listed.is_object()) {
		listed.erase(std::string(action_keys::DEMAND_SUIT));
		listed.erase(std::string(action_keys::DEMAND_CARD));
	}
	return std::any_of(moves.begin(), moves.end(), [&](const Json& m) { return same_move(m, listed); }) &&
	       KadiEngine::apply_action(before, actor, action).ok;
}

bool offers(const Json& moves, std::string_view type) {
	return std::any_of(moves.begin(), moves.end(),
	                   [&](const Json& m) { return json_string(member(m, action_keys::TYPE)) == type; });
}

// Watches the table through its capture seam: the state after every deal and action, and every
// action before the engine sees it.
struct Watch {
	std::optional<GameState> state;
	TableCapture::Players players;
	std::int64_t changed_at = 0;
	std::vector<std::string> unoffered;
	// Actions of the person at the device that reached the engine.
	int person_moves = 0;
	// Of those, the Kadi calls (the shout gesture) and the catches and passes (the pills).
	int person_calls = 0;
	int person_pills = 0;
};

class WatchingCapture final : public TableCapture {
public:
	WatchingCapture(Watch& watch, ManualClock& clock) : _watch(watch), _clock(clock) {}
	void round_started(const GameState& dealt, const Players& players, std::int64_t) override {
		_watch.state = dealt;
		_watch.players = players;
		_watch.changed_at = _clock.now_ms();
	}
	void action_prepared(const GameState& before, int actor, Player& player, const Json& action) override {
		_watch.person_moves += player.is_interactive() ? 1 : 0;
		if (player.is_interactive()) {
			const std::string type = json_string(member(action, action_keys::TYPE));
			_watch.person_calls += type == LegalMoves::CALL_KADI ? 1 : 0;
			_watch.person_pills += type == LegalMoves::CATCH || type == LegalMoves::PASS ? 1 : 0;
		}
		if (!is_offered(before, actor, action)) {
			_watch.unoffered.push_back("seat " + std::to_string(actor) + " " + compact(action) + " of " +
			                           compact(LegalMoves::enumerate(before, actor)));
		}
	}
	void action_applied(const Json&, const GameState& after) override {
		_watch.state = after;
		_watch.changed_at = _clock.now_ms();
	}
	void flush() override {}

private:
	Watch& _watch;
	ManualClock& _clock;
};

using table_test::advance;
using table_test::flush;

CardView* draw_card(const QGraphicsScene& scene) {
	for (QGraphicsItem* item : scene.items()) {
		auto* card = qgraphicsitem_cast<CardView*>(item);
		if (card != nullptr && card->isVisible() && card->objectName() == QLatin1String(views_keys::DRAW_CARD.data())) {
			return card;
		}
	}
	return nullptr;
}

enum class Verdict { GOING, ROUND_OVER, STALLED };

// The visible control of that object name (a pill's name is its kind), or null.
const QGraphicsItem* pill(const QGraphicsScene& scene, std::string_view kind) {
	for (QGraphicsItem* item : scene.items()) {
		const QGraphicsObject* object = item->toGraphicsObject();
		if (object != nullptr && object->isVisible() && object->objectName() == QLatin1String(kind.data(), kind.size())) {
			return item;
		}
	}
	return nullptr;
}

// Whether the table is still going, given what the watch saw; why not in reason.
Verdict judge(const Watch& watch, const QGraphicsScene& scene, std::int64_t now, std::int64_t think_ms,
              std::string& reason) {
	if (!watch.state) {
		return Verdict::GOING;
	}
	const GameState& state = *watch.state;
	if (state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER) {
		return Verdict::ROUND_OVER;
	}
	const Json view = state.view_for(0);
	int actor = json_int32(member(view, state_keys::TURN), -1);
	if (state.phase == Phase::CATCH_WINDOW) {
		const Json& candidates = member(view, state_keys::CATCH_CANDIDATES);
		actor = candidates.is_array() && !candidates.empty() ? json_int32(candidates[0], -1) : -1;
	}
	if (actor < 0 || actor >= static_cast<int>(watch.players.size())) {
		return Verdict::GOING;
	}
	const std::int64_t idle = now - watch.changed_at;
	const Json moves = LegalMoves::enumerate(state, actor);
	const bool interactive = watch.players[static_cast<std::size_t>(actor)]->is_interactive();
	if (!interactive) {
		if (idle > think_ms + SLACK_MS) {
			reason = "the bot of seat " + std::to_string(actor) + " has not moved for " + std::to_string(idle) + " ms";
			return Verdict::STALLED;
		}
		return Verdict::GOING;
	}
	const bool declaring = json_int32(member(view, state_keys::DECLARE_PENDING), -1) == actor;
	const std::string forced = Selection::forced(moves);
	if (!declaring && !forced.empty()) {
		const double seconds =
			forced == LegalMoves::DRAW ? TableScreen::DRAW_AUTO_SECONDS : TableScreen::SKIP_AUTO_SECONDS;
		if (idle > static_cast<std::int64_t>(seconds * 1000) + SLACK_MS) {
			reason = "the person's forced " + forced + " was not made after " + std::to_string(idle) + " ms";
			return Verdict::STALLED;
		}
		return Verdict::GOING;
	}
	if (!declaring && (offers(moves, LegalMoves::PLAY) || offers(moves, LegalMoves::DRAW))) {
		// The person is to choose; a draw on offer must have its live card once the batch that
		// offered it has played (the piles are repainted after its animations).
		const CardView* deck = draw_card(scene);
		if (offers(moves, LegalMoves::DRAW) && (deck == nullptr || deck->is_disabled()) && idle > SLACK_MS) {
			reason = "a draw is on offer but the draw card is not live";
			return Verdict::STALLED;
		}
		return Verdict::GOING;
	}
	if (declaring) {
		// The shout face is up; without a shout the countdown passes for the person.
		const auto limit = static_cast<std::int64_t>(SettingsStore::kadi_call_seconds() * 1000) + SLACK_MS;
		if (idle > limit) {
			reason = "the person's declare window was not answered after " + std::to_string(idle) + " ms";
			return Verdict::STALLED;
		}
		return Verdict::GOING;
	}
	if (offers(moves, LegalMoves::CATCH) && pill(scene, toolbar_keys::CATCH) == nullptr && idle > SLACK_MS) {
		reason = "a catch is on offer but there is no catch pill";
		return Verdict::STALLED;
	}
	// The person is to choose (a catch or a pass; the pills wait for them).
	return Verdict::GOING;
}

struct MonkeyRow {
	const char* name;
	std::int64_t seed;
	int players;
	double think;
	bool auto_mode;
	int events;
	// Each table starts from a position where the person is one play from going out (their declare
	// window opens at the first play), in place of the deal.
	bool near_out = false;
};

// The person holds a play that leaves one card that goes out; the bots hold plenty.
GameState near_out_position(int players) {
	std::vector<std::vector<std::string>> hands = {{"5H", "7S", "7C"}};
	const std::vector<std::vector<std::string>> bots = {
		{"9C", "9D", "KC", "4S", "QH"}, {"8C", "3D", "JC", "4D", "2H"}, {"TC", "6D", "AC", "4C", "QS"}};
	for (int seat = 1; seat < players; ++seat) {
		hands.push_back(bots[static_cast<std::size_t>(seat - 1)]);
	}
	GameState s = TableFixture::build(hands, "5D");
	TableFixture::with_window(s);
	return s;
}

void PrintTo(const MonkeyRow& row, std::ostream* out) { *out << row.name; }

class TableMonkeyTest : public testing::TestWithParam<MonkeyRow> {
protected:
	void SetUp() override {
		table_test::application();
		// Tweens follow the stepped clock from the first table's set-up on, not from the first
		// step: otherwise the set-up's tweens run on wall time, and a loaded machine plays a
		// different table.
		kadi_test::SteppedAnimationDriver::instance();
	}
	void TearDown() override {
		TableScreen::set_capture_factory({});
		flush();
	}
};

TEST_P(TableMonkeyTest, NeverCrashesStallsOrPlaysAMoveNotOffered) {
	const MonkeyRow& row = GetParam();
	const std::int64_t think_ms = static_cast<std::int64_t>(row.think * 1000);
	int sent = 0;
	int tables = 0;
	int rounds_over = 0;
	int person_moves = 0;
	int person_calls = 0;
	int person_pills = 0;
	int aimed = 0;
	while (sent < row.events) {
		const std::int64_t seed = row.seed + tables;
		std::vector<std::string> args = {"--seed", std::to_string(seed), "--players", std::to_string(row.players),
		                                 "--think", std::to_string(row.think), "--anim", "1", "--capture", "monkey.json"};
		if (row.auto_mode) {
			args.push_back("--auto");
		}
		Watch watch;
		auto rig = std::make_unique<TableRig>(args);
		// The menu lets the monkey change settings (auto-sort): every table starts from the defaults,
		// so a row plays the same whatever ran before it.
		SettingsStore::data() = SettingsStore::_defaults();
		SettingsStore::save();
		TableScreen::set_capture_factory([&watch, &rig](TableScreen&, const std::string&) {
			return std::make_unique<WatchingCapture>(watch, rig->clock);
		});
		QGraphicsView view(&rig->scene);
		rig->table->set_up();
		if (row.near_out) {
			GameState staged = near_out_position(row.players);
			TableScreen::Players players;
			players.push_back(std::make_shared<Human>("Person"));
			for (int seat = 1; seat < row.players; ++seat) {
				players.push_back(std::make_shared<Bot>("Bot", Personality::CALM));
			}
			watch.state = staged;
			watch.players = players;
			watch.changed_at = rig->clock.now_ms();
			rig->table->stage_position(std::move(staged), std::move(players));
		}
		Monkey monkey(rig->scene, seed * 7919 + row.players, [&rig](std::int64_t ms) { advance(*rig, ms); },
		              view.viewport());
		Verdict verdict = Verdict::GOING;
		std::string reason;
		while (sent + monkey.events_sent() < row.events) {
			// Half the gestures go to the shout bar while it is up, as a person's would.
			KadiShout* shout = rig->table->_shout;
			const QGraphicsItem* strip = pill(rig->scene, toolbar_keys::STRIP_NAME);
			if (shout != nullptr && shout->shout_mode() && strip != nullptr && (++aimed % 2) == 0) {
				monkey.act_at(strip->sceneBoundingRect().center());
			} else {
				monkey.act();
			}
			ASSERT_TRUE(watch.unoffered.empty())
				<< "seed " << seed << ": the engine was handed " << watch.unoffered.front() << "\nafter\n"
				<< monkey.trail();
			verdict = judge(watch, rig->scene, rig->clock.now_ms(), think_ms, reason);
			ASSERT_NE(verdict, Verdict::STALLED)
				<< "seed " << seed << ": " << reason << "\nview " << compact(watch.state->view_for(0)) << "\nafter\n"
				<< monkey.trail();
			if (verdict != Verdict::GOING) {
				break;
			}
		}
		rounds_over += verdict == Verdict::ROUND_OVER ? 1 : 0;
		sent += monkey.events_sent();
		person_moves += watch.person_moves;
		person_calls += watch.person_calls;
		person_pills += watch.person_pills;
		++tables;
		// The screen goes while its cards may still be settling, as when the table is left.
		rig.reset();
		TableScreen::set_capture_factory({});
		flush();
	}
	RecordProperty("tables", tables);
	RecordProperty("rounds_over", rounds_over);
	RecordProperty("person_moves", person_moves);
	RecordProperty("person_calls", person_calls);
	RecordProperty("person_pills", person_pills);
	if (row.near_out) {
		// The shout bar took the random input: some shouts reached the engine.
		EXPECT_GT(person_calls, 0);
	}
	if (!row.auto_mode) {
		// The input reached the table's controls: taps and drops played and the pile drew.
		EXPECT_GT(person_moves, 0);
	}
}

const MonkeyRow MONKEY_ROWS[] = {
	{"seed_12_one_bot", 12, 2, 0.4, false, 3000},
	{"seed_5_two_bots", 5, 3, 0.4, false, 3000},
	{"seed_31_three_bots", 31, 4, 0.3, false, 3000},
	{"seed_7_auto", 7, 3, 0.3, true, 2000},
	{"seed_9_one_from_out", 9, 2, 0.3, false, 3000, true},
};
INSTANTIATE_TEST_SUITE_P(Table, TableMonkeyTest, testing::ValuesIn(MONKEY_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// The two reported ways the hand is rebuilt while a card that was just left still settles from its
// hover lift: a click on its neighbour within a tenth of a second, and one card dropped on another
// to reorder them. The card goes with its pose running, and the table plays on.
class HandRebuiltUnderThePointerTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		rig = std::make_unique<TableRig>(
			std::vector<std::string>{"--seed", "12", "--players", "2", "--think", "0.4", "--anim", "1"});
		rig->table->set_up();
	}
	void TearDown() override {
		rig.reset();
		flush();
	}
	std::vector<CardView*> live_cards() const {
		std::vector<CardView*> out;
		for (CardView* card : rig->hand_cards()) {
			if (!card->is_disabled()) {
				out.push_back(card);
			}
		}
		return out;
	}
	// Until the person may play two cards or more and the hand has settled: no batch playing, no
	// card still to arrive, and the same cards shown a moment later.
	bool wait_for_live_pair() {
		for (int frame = 0; frame < 2000; ++frame) {
			const std::vector<CardView*> live = live_cards();
			if (live.size() >= 2 && !rig->table->_busy && rig->table->_arrivals.empty() &&
			    rig->table->_hidden_arrivals.empty()) {
				advance(*rig, 300);
				if (live_cards() == live) {
					return true;
				}
			}
			advance(*rig, TableScreen::FRAME_MS);
		}
		return false;
	}
	// The strip of a fanned card that the next card leaves bare.
	static QPointF centre(const CardView* card) {
		return card->mapToScene(QPointF(card->rect().width() * 0.2, card->rect().height() * 0.5));
	}
	std::vector<std::string> shown_order() const {
		std::vector<std::string> out;
		for (CardView* card : rig->hand_cards()) {
			out.push_back(card->code().toStdString());
		}
		return out;
	}

	std::unique_ptr<TableRig> rig;
};

TEST_F(HandRebuiltUnderThePointerTest, ClickingTheNeighbourOfARestedCard) {
	ASSERT_TRUE(wait_for_live_pair());
	kadi_test::ScenePointer pointer(rig->scene);
	const std::vector<CardView*> live = live_cards();
	QPointer<CardView> rested(live[0]);
	const QPointF neighbour = centre(live[1]);
	pointer.move(centre(live[0]));
	advance(*rig, 500);
	ASSERT_TRUE(!rested.isNull() && rested->is_hovering());
	pointer.move(neighbour);
	advance(*rig, 50);
	pointer.press(neighbour);
	pointer.release(neighbour);
	advance(*rig, 1000);
	EXPECT_TRUE(rested.isNull()) << "the hand was not rebuilt by the click";
}

TEST_F(HandRebuiltUnderThePointerTest, DroppingOneCardOnAnotherToReorder) {
	ASSERT_TRUE(wait_for_live_pair());
	kadi_test::ScenePointer pointer(rig->scene);
	const std::vector<CardView*> live = live_cards();
	const std::string carried = live[1]->code().toStdString();
	const std::string onto = live[0]->code().toStdString();
	QPointer<CardView> lifted(live[1]);
	const QPointF from = centre(live[1]);
	const QPointF to = centre(live[0]);
	pointer.move(from);
	advance(*rig, 300);
	pointer.press(from);
	advance(*rig, Monkey::LONG_HOLD_MS);
	for (int i = 1; i <= 6; ++i) {
		pointer.move(from + (to - from) * (i / 6.0));
		advance(*rig, TableScreen::FRAME_MS);
	}
	pointer.release(to);
	advance(*rig, 1000);
	EXPECT_TRUE(lifted.isNull()) << "the hand was not rebuilt by the drop";
	const std::vector<std::string> order = shown_order();
	const auto at = [&](const std::string& code) { return std::find(order.begin(), order.end(), code) - order.begin(); };
	EXPECT_LT(at(carried), at(onto)) << "the carried card does not stand before the one it was dropped on";
}

// The pile row is repainted when a batch has played, so while the person's card still flies to the
// heap the stack shows the draw offered before the play: a click on it then must not hand the
// engine a draw out of turn.
TEST(DrawStackDuringABatchTest, AClickWhileTheOwnPlayFliesSubmitsNothing) {
	table_test::application();
	Watch watch;
	std::unique_ptr<TableRig> rig;
	TableScreen::set_capture_factory([&watch, &rig](TableScreen&, const std::string&) {
		return std::make_unique<WatchingCapture>(watch, rig->clock);
	});
	// Seed 12 at two seats: the person (seat 0) leads.
	rig = std::make_unique<TableRig>(std::vector<std::string>{"--seed", "12", "--players", "2", "--think", "0.4",
	                                                          "--anim", "1", "--capture", "monkey.json"});
	rig->table->set_up();
	const auto settled = [&] {
		const CardView* deck = draw_card(rig->scene);
		return deck != nullptr && !deck->is_disabled() && !rig->table->_busy && rig->table->_hidden_arrivals.empty();
	};
	for (int frame = 0; frame < 2000 && !settled(); ++frame) {
		advance(*rig, TableScreen::FRAME_MS);
	}
	ASSERT_TRUE(settled()) << "the person was never offered a draw";
	const CardView* deck = draw_card(rig->scene);
	const QPointF stack = deck->mapToScene(deck->rect().center());
	// The person plays a card the engine takes as it stands (the road every card control takes).
	Json play;
	for (const Json& move : rig->table->_legal) {
		if (json_string(member(move, action_keys::TYPE)) == LegalMoves::PLAY &&
		    KadiEngine::apply_action(*watch.state, 0, move).ok) {
			play = move;
			break;
		}
	}
	ASSERT_FALSE(play.is_null()) << compact(rig->table->_legal);
	rig->table->_submit(play);
	advance(*rig, TableScreen::FRAME_MS);
	ASSERT_EQ(watch.person_moves, 1);
	ASSERT_TRUE(rig->table->_busy || rig->table->_submitting) << "the play has no batch still playing";
	rig->click(stack);
	advance(*rig, 3000);
	EXPECT_EQ(watch.person_moves, 1);
	EXPECT_TRUE(watch.unoffered.empty()) << watch.unoffered.front();
	rig.reset();
	TableScreen::set_capture_factory({});
	flush();
}

}  // namespace
}  // namespace kadi
