// The table as the director's stage, at animation speed 1 with the widgets' real animations on the
// manual clock: what the table shows while a batch plays (the other seats' counts, the own hand,
// the heap) follows the cards as they land and equals the state once the batch is over; leaving the
// table in the middle of a batch ends it quietly; an unattended round still plays exactly the match
// runner's round.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/legal_moves.h"
#include "fx/animation_director.h"
#include "game/ui_fixture.h"
#include "game/views/opponents_row.h"
#include "game/views/pile_row.h"
#include "game/table/table_stage.h"
#include "game/table/table_toolbar.h"
#include "game/widgets/direction_dial.h"
#include "game/widgets/opponent_view.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "players/bot.h"
#include "players/match_runner.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using kadi_test::SteppedAnimationDriver;
using table_test::TableRig;

using table_test::advance;
using table_test::flush;

// Frame by frame until done() or the limit; true when done() held.
template <typename Done>
bool advance_until(TableRig& rig, Done done, std::int64_t limit_ms = 20000) {
	for (std::int64_t spent = 0; !done(); spent += TableScreen::FRAME_MS) {
		if (spent >= limit_ms) {
			return false;
		}
		advance(rig, TableScreen::FRAME_MS);
	}
	return true;
}

std::string type_of(const Json& event) { return json_string(member(event, Events::KEY_TYPE)); }

class TableStageTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		SteppedAnimationDriver::instance();
	}
	void TearDown() override {
		rig.reset();
		flush();
	}

	void open(std::vector<std::string> args) {
		rig = std::make_unique<TableRig>(args);
		rig->table->set_up();
	}

	// What the table shows: the count on each other seat's view.
	std::map<int, int> shown_counts() const {
		std::map<int, int> out;
		const TableViews* views = rig->table->_views;
		if (views == nullptr || views->opponents() == nullptr) {
			return out;
		}
		for (const auto& [seat, node] : views->opponents()->seat_nodes()) {
			if (node != nullptr) {
				out[seat] = node->shown_count();
			}
		}
		return out;
	}
	// The other seats' counts in the state.
	std::map<int, int> state_counts() const {
		std::map<int, int> out;
		const Json view = rig->table->_state->view_for(0);
		const Json& counts = member(view, state_keys::HAND_COUNTS);
		for (std::size_t seat = 1; seat < counts.size(); ++seat) {
			out[static_cast<int>(seat)] = json_int32(counts[seat], 0);
		}
		return out;
	}
	// The own hand's card views (hidden slots included) and how many of them show.
	int fan_size() const { return static_cast<int>(rig->table->_views->hand()->cards().size()); }
	int visible_own() const { return static_cast<int>(rig->hand_cards().size()); }
	std::multiset<std::string> visible_codes() const {
		std::multiset<std::string> out;
		for (const CardView* card : rig->hand_cards()) {
			out.insert(card->code().toStdString());
		}
		return out;
	}
	std::multiset<std::string> state_hand() const {
		std::multiset<std::string> out;
		const Json view = rig->table->_state->view_for(0);
		for (const Json& code : member(view, state_keys::HAND)) {
			out.insert(json_string(code));
		}
		return out;
	}
	std::string heap_top() const {
		const CardView* top = rig->table->_views->piles()->discard_top();
		return top != nullptr ? top->code().toStdString() : std::string();
	}
	std::string state_top() const { return json_string(member(rig->table->_state->view_for(0), state_keys::TOP_CARD)); }
	// The table shows exactly the state: every other seat's count and the whole own hand.
	bool shows_the_state() const {
		return shown_counts() == state_counts() && visible_codes() == state_hand() && fan_size() == visible_own();
	}

	std::unique_ptr<TableRig> rig;
};

TEST_F(TableStageTest, TheDealFillsCountsAndHandCardByCardAsTheyLand) {
	open({"--seed", "12", "--players", "3", "--think", "0.4", "--anim", "1"});
	// The batch has opened: the counts start from nothing and every own card waits hidden in its slot.
	const int dealt = static_cast<int>(state_hand().size());
	ASSERT_GT(dealt, 1);
	for (const auto& [seat, count] : shown_counts()) {
		EXPECT_EQ(count, 0) << "seat " << seat;
	}
	EXPECT_EQ(fan_size(), dealt);
	EXPECT_EQ(visible_own(), 0);

	// Counts and the hand only grow, one landing at a time, and each shown card is one of the hand.
	std::map<int, std::set<int>> seen_counts;
	std::set<int> seen_visible;
	int last_visible = 0;
	std::map<int, int> last_counts = shown_counts();
	const bool settled = advance_until(*rig, [&] {
		const std::map<int, int> counts = shown_counts();
		for (const auto& [seat, count] : counts) {
			EXPECT_GE(count, last_counts[seat]) << "seat " << seat;
			seen_counts[seat].insert(count);
		}
		const int visible = visible_own();
		EXPECT_GE(visible, last_visible);
		seen_visible.insert(visible);
		last_visible = visible;
		last_counts = counts;
		const std::multiset<std::string> codes = visible_codes();
		const std::multiset<std::string> hand = state_hand();
		EXPECT_TRUE(std::includes(hand.begin(), hand.end(), codes.begin(), codes.end()));
		return shows_the_state();
	});
	ASSERT_TRUE(settled);
	// Cards landed one by one, not all at once at the end.
	EXPECT_GE(static_cast<int>(seen_visible.size()), dealt / 2);
	for (const auto& [seat, counts] : seen_counts) {
		EXPECT_GE(static_cast<int>(counts.size()), 3) << "seat " << seat;
	}
}

TEST_F(TableStageTest, AtSpeedZeroTheDealShowsTheStateAtOnce) {
	open({"--seed", "12", "--players", "3", "--think", "5", "--anim", "0"});
	advance(*rig, 2 * TableScreen::FRAME_MS);
	EXPECT_TRUE(shows_the_state());
}

TEST_F(TableStageTest, ABotsPlayLeavesItsHandAtOnceAndReachesTheHeapOnlyWhenItLands) {
	// Bots in every seat, so the first other seat's play comes without the person.
	open({"--auto", "--seed", "5", "--players", "3", "--think", "0.3", "--anim", "1"});
	// Taken as the batch is handed to the director, before anything of it has moved.
	struct Seen {
		int seat = -1;
		int cards = 0;
		std::string top_before;
		int count_before = 0;
		std::string landing;
	};
	std::optional<Seen> seen;
	QObject::connect(rig->table, &TableScreen::events_observed, rig->table, [&](const Json& events) {
		if (seen) {
			return;
		}
		for (const Json& event : events) {
			const int player = json_int32(member(event, event_keys::PLAYER), -1);
			if (type_of(event) == Events::CARD_PLAYED && player > 0) {
				const Json& cards = member(event, event_keys::CARDS);
				seen = Seen{player, static_cast<int>(cards.size()), heap_top(), shown_counts()[player],
				            json_string(cards.back())};
				return;
			}
		}
	});
	ASSERT_TRUE(advance_until(*rig, [&] { return seen.has_value(); }, 30000)) << "no bot played";
	advance(*rig, TableScreen::FRAME_MS);
	EXPECT_EQ(shown_counts()[seen->seat], seen->count_before - seen->cards);
	EXPECT_EQ(heap_top(), seen->top_before) << "the heap showed a card still in the air";
	ASSERT_TRUE(advance_until(*rig, [&] { return heap_top() == seen->landing; }, 3000));
	EXPECT_TRUE(advance_until(*rig, [&] { return shows_the_state(); }, 3000));
	EXPECT_EQ(heap_top(), state_top());
}

TEST_F(TableStageTest, AnOwnDrawWaitsHiddenInItsSlotUntilItLands) {
	// The person's forced draw or a tap on the stack: either way cards arrive in the own hand.
	open({"--seed", "12", "--players", "2", "--think", "0.3", "--anim", "1"});
	bool drew = false;
	int hidden_seen = 0;
	QObject::connect(rig->table, &TableScreen::events_observed, rig->table, [&](const Json& events) {
		for (const Json& event : events) {
			const std::string type = type_of(event);
			if ((type == Events::CARDS_DRAWN || type == Events::PENALTY_SERVED) &&
			    json_int32(member(event, event_keys::PLAYER), -1) == 0 && json_int32(member(event, event_keys::COUNT), 0) > 0) {
				drew = true;
			}
		}
	});
	const bool arrived = advance_until(
	    *rig,
	    [&] {
		    if (!drew) {
			    const Json moves = LegalMoves::enumerate(*rig->table->_state, 0);
			    const CardView* deck = rig->table->_views->piles()->deck_node();
			    const bool draw_offered = std::any_of(moves.begin(), moves.end(), [](const Json& m) {
				    return json_string(member(m, action_keys::TYPE)) == LegalMoves::DRAW;
			    });
			    if (draw_offered && deck != nullptr && !deck->is_disabled() && shows_the_state()) {
				    rig->click(deck->mapToScene(deck->rect().center()));
			    }
			    return false;
		    }
		    hidden_seen = std::max(hidden_seen, fan_size() - visible_own());
		    return shows_the_state();
	    },
	    60000);
	ASSERT_TRUE(drew) << "the person never drew";
	ASSERT_TRUE(arrived);
	EXPECT_GE(hidden_seen, 1) << "a drawn card showed before it landed";
}

// Every sticker and banner the director shows has its text in each shipped language.
TEST_F(TableStageTest, EveryStickerAndCalloutHasItsText) {
	std::vector<std::string_view> keys;
	for (const auto& [type, key] : AnimationDirector::STICKER_EVENTS) {
		keys.push_back(key);
	}
	for (const auto& [type, key] : AnimationDirector::CALLOUT_EVENTS) {
		keys.push_back(key);
	}
	for (const char* locale : {"en", "sw"}) {
		Strings::set_locale(locale);
		for (std::string_view key : keys) {
			EXPECT_TRUE(Strings::has(key)) << locale << ": " << key;
		}
	}
	Strings::set_locale("en");
}

// Leaving the table in the middle of a batch: every flight, cue and timer goes with it.
class LeavingMidBatchTest : public TableStageTest, public testing::WithParamInterface<int> {};

TEST_P(LeavingMidBatchTest, EndsTheBatchQuietlyAndLeavesNothingBehind) {
	open({"--seed", "31", "--players", "4", "--think", "0.2", "--anim", "1"});
	advance(*rig, GetParam());
	delete rig->table;
	rig->table = nullptr;
	advance(*rig, 5000);
	EXPECT_TRUE(rig->scene.items().isEmpty());
	// Nothing of the table waits on in the clock (a late callback would find nothing to touch).
	EXPECT_EQ(rig->clock.pending_timers(), 0U);
}

// Into the deal, and into the first bot moves.
INSTANTIATE_TEST_SUITE_P(Table, LeavingMidBatchTest, testing::Values(40, 250, 900, 2500, 4000));

// An unattended round with every flight and cue still plays the match runner's round.
TEST_F(TableStageTest, AnAutoRoundAtSpeedOneEqualsTheMatchRunnersRound) {
	const std::int64_t seed = 7;
	const int seats = 4;
	open({"--auto", "--seed", std::to_string(seed), "--players", std::to_string(seats), "--anim", "1"});
	ASSERT_TRUE(advance_until(*rig, [&] { return rig->rounds_ended > 0; }, 600000)) << "the round did not end";
	MatchRunner::Players players;
	const std::vector<CastRow> roster = Bot::full_roster_for(seed);
	for (int seat = 0; seat < seats; ++seat) {
		const CastRow& row = roster[static_cast<std::size_t>(seat)];
		players.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
	}
	const MatchRunner::Outcome expected = MatchRunner::play_round(players, seed, SettingsStore::rules());
	ASSERT_TRUE(expected.completed) << expected.error;
	EXPECT_EQ(rig->all_events(), expected.events);
	// The round took its animations' time: batches were not played one frame apart.
	ASSERT_GE(rig->batches.size(), 3U);
	EXPECT_GT(rig->batches.back().at_ms - rig->batches.front().at_ms,
	          static_cast<std::int64_t>(rig->batches.size()) * TableScreen::FRAME_MS);
	EXPECT_TRUE(shows_the_state());
}

TEST_F(TableStageTest, TheDirectionSwirlStartsAtTheToolbarsDial) {
	open({"--seed", "7", "--players", "3", "--anim", "0"});
	ASSERT_NE(rig->table->_stage, nullptr);
	ASSERT_NE(rig->table->_toolbar, nullptr);
	const DirectionDial* dial = rig->table->_toolbar->dial();
	ASSERT_NE(dial, nullptr);
	const TableStage& stage = *rig->table->_stage;
	const QPointF point = stage.direction_point();
	const QGraphicsObject* overlay = rig->table->_stage->overlay();
	const QRectF dial_rect = overlay->mapRectFromScene(dial->mapRectToScene(dial->rect()));
	EXPECT_TRUE(dial_rect.adjusted(-1, -1, 1, 1).contains(point)) << point.x() << "," << point.y();
	EXPECT_NE(point, stage.pile_center());
}

}  // namespace
}  // namespace kadi
