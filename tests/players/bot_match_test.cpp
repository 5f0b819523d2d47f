// Bots playing whole matches through the match runner: every seat count and personality, default
// and strict tables, knockout and a small deck all end with a winner; runs repeat exactly; asking
// the bots for their reasons changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "bot_test_support.h"
#include "engine/house_rules.h"
#include "players/match_runner.h"

namespace kadi_test {
namespace {

using kadi::GameState;
using kadi::HouseRules;
using kadi::MatchRunner;
using kadi::Phase;

enum class Table { DEFAULTS, STRICT, KNOCKOUT, SMALL_DECK };

// Starts from default-constructed HouseRules and sets just the fields a table is about, so a
// changed default reaches all the tables, DEFAULTS most directly.
HouseRules rules_for(Table table) {
	HouseRules rules;
	switch (table) {
		case Table::STRICT:
			rules.auto_enforce_kadi = true;
			break;
		case Table::KNOCKOUT:
			rules.knockout = true;
			rules.match_score_threshold = 20;
			break;
		case Table::SMALL_DECK:
			rules.deck_count = 1;
			rules.hand_size = 5;
			break;
		case Table::DEFAULTS:
			break;
	}
	return rules;
}

// The words become part of the generated test names, where gtest takes only letters, digits and
// underscores; a space or hyphen here would break the suite's registration.
const char* table_name(Table table) {
	switch (table) {
		case Table::STRICT: return "strict";
		case Table::KNOCKOUT: return "knockout";
		case Table::SMALL_DECK: return "small_deck";
		default: return "defaults";
	}
}

// A seat order of the cast (every personality at once) or one personality in every seat.
struct MatchRow {
	int seats;
	// Empty means a mixed table: each seat then takes its style from the roster drawn for the
	// match seed.
	std::optional<Personality> everyone;
	Table table;
};

// gtest finds this overload by argument-dependent lookup and uses it to show the row when a test
// fails, so it must stay in the namespace of MatchRow.
void PrintTo(const MatchRow& row, std::ostream* out) {
	*out << row.seats << " seats, " << (row.everyone ? name_of(*row.everyone) : "cast") << ", " << table_name(row.table);
}

// Builds new Bot objects on every call. Bots remember what they observed, so a test that compares
// two runs must call this once per run; sharing the players would let the first match colour the
// second.
MatchRunner::Players seat_bots(const MatchRow& row, std::int64_t seed, const HouseRules& rules) {
	MatchRunner::Players players;
	const auto roster = Bot::full_roster_for(seed);
	for (int s = 0; s < row.seats; ++s) {
		// The roster is read only for a mixed table, and it must then hold at least row.seats
		// entries.
		const Personality style = row.everyone ? *row.everyone : roster[static_cast<std::size_t>(s)].style;
		auto bot = std::make_shared<Bot>("Bot " + std::to_string(s), style);
		// The bots are told the deck make-up of the same rules the match is played with; the two
		// must agree, which matters for tables that change deck_count.
		bot->set_deck_spec(rules.deck_count, rules.jokers_per_deck);
		players.push_back(std::move(bot));
	}
	return players;
}

int alive(const GameState& state) {
	int n = 0;
	for (int s = 0; s < state.player_count(); ++s) {
		n += state.is_alive(s) ? 1 : 0;
	}
	return n;
}

class BotMatch : public testing::TestWithParam<MatchRow> {};

// Runs one row under two seeds. The checks on phase, winner, empty hand and card total hold for
// every table; knockout and strict add one of their own.
TEST_P(BotMatch, EndsWithAWinner) {
	const MatchRow& row = GetParam();
	const HouseRules rules = rules_for(row.table);
	for (std::int64_t seed : {2026, 7}) {
		const MatchRunner::Outcome out = MatchRunner::play_match(seat_bots(row, seed, rules), seed, rules);
		// Stops here on an unfinished run, so the runner's error is shown and not a string of
		// failures about a half-played state.
		ASSERT_TRUE(out.completed) << "seed " << seed << ": " << out.error;
		const GameState& last = out.state;
		EXPECT_EQ(last.phase, Phase::MATCH_OVER) << seed;
		// Must be an ASSERT: the winner is used below as a seat number and as an index into
		// kadi_called, which a negative value would break.
		ASSERT_GE(last.winner, 0) << seed;
		EXPECT_TRUE(last.hand_of(last.winner).empty()) << seed;
		// A card lost or doubled anywhere in the match makes this total differ from the deck the
		// rules describe.
		EXPECT_EQ(last.card_total(), rules.total_deck_size()) << seed;
		if (row.table == Table::KNOCKOUT) {
			EXPECT_EQ(alive(last), 1) << seed;
		}
		if (row.table == Table::STRICT) {
			// With auto_enforce_kadi on, the winner's call must still be on record in the final
			// state.
			EXPECT_TRUE(last.kadi_called[static_cast<std::size_t>(last.winner)]) << seed;
		}
	}
}

// Crosses seat counts with the default and strict tables, one mixed row plus one per personality
// each time. With four personalities that is 3 * 2 * (1 + 4) = 30 rows, and the two special tables
// make 32.
std::vector<MatchRow> match_rows() {
	std::vector<MatchRow> rows;
	for (int seats : {2, 3, 4}) {
		for (Table table : {Table::DEFAULTS, Table::STRICT}) {
			rows.push_back({seats, std::nullopt, table});
			for (Personality style : ALL_PERSONALITIES) {
				rows.push_back({seats, style, table});
			}
		}
	}
	rows.push_back({4, std::nullopt, Table::KNOCKOUT});
	rows.push_back({3, std::nullopt, Table::SMALL_DECK});
	return rows;
}

INSTANTIATE_TEST_SUITE_P(Tables, BotMatch, testing::ValuesIn(match_rows()),
                         [](const testing::TestParamInfo<MatchRow>& info) {
	                         const MatchRow& row = info.param;
	                         // Names must be unique within the suite, so two rows may not agree in
	                         // all three parts. The last two rows give 4_seats_cast_knockout and
	                         // 3_seats_cast_small_deck.
	                         return std::to_string(row.seats) + "_seats_" +
	                                (row.everyone ? name_of(*row.everyone) : "cast") + "_" + table_name(row.table);
                         });

TEST(BotMatchRuns, RepeatExactlyAndReplay) {
	const MatchRow row{4, std::nullopt, Table::DEFAULTS};
	const HouseRules rules;
	const auto first = MatchRunner::play_match(seat_bots(row, 99, rules), 99, rules);
	const auto second = MatchRunner::play_match(seat_bots(row, 99, rules), 99, rules);
	ASSERT_TRUE(first.completed) << first.error;
	EXPECT_EQ(first.actions, second.actions);
	EXPECT_EQ(first.state.to_dict(), second.state.to_dict());
	// The replay gets the recorded actions, seat count, seed and rules but no bots, so an equal
	// final state shows that nothing a bot holds privately is needed to rebuild the game.
	const auto replayed = MatchRunner::replay_match(first.actions, 4, 99, rules);
	ASSERT_TRUE(replayed.completed) << replayed.error;
	EXPECT_EQ(replayed.state.to_dict(), first.state.to_dict());
	// Guards against a run that ignores its seed, which would pass all the equality checks above.
	const auto other = MatchRunner::play_match(seat_bots(row, 100, rules), 100, rules);
	EXPECT_NE(other.actions, first.actions);
}

// A run that keeps no event dictionaries (a quiet series) plays the same game and captures the same
// records; a seat that is no bot still hears every batch, so its run keeps them anyway.
TEST(BotMatchRuns, LeavingOutTheEventsChangesNothingElse) {
	const MatchRow row{4, std::nullopt, Table::DEFAULTS};
	const HouseRules rules;
	for (const bool capture : {false, true}) {
		const auto kept = MatchRunner::play_match(seat_bots(row, 31, rules), 31, rules, MatchRunner::MAX_ACTIONS, capture);
		// The last argument turns event keeping off; everything before it matches the first run,
		// so any difference below comes from that flag.
		const auto lean =
			MatchRunner::play_match(seat_bots(row, 31, rules), 31, rules, MatchRunner::MAX_ACTIONS, capture, false);
		ASSERT_TRUE(kept.completed) << kept.error;
		ASSERT_TRUE(lean.completed) << lean.error;
		EXPECT_FALSE(kept.events.empty());
		EXPECT_TRUE(lean.events.empty()) << capture;
		EXPECT_EQ(lean.actions, kept.actions) << capture;
		EXPECT_EQ(lean.state.to_dict(), kept.state.to_dict()) << capture;
		EXPECT_EQ(lean.decisions, kept.decisions) << capture;
		// Decisions are there exactly when capture is on, which also keeps the comparison above
		// from passing on two empty lists in the capture run.
		EXPECT_EQ(lean.decisions.empty(), !capture);
	}
	// Three bots and one plain Player in the fourth seat. It is a lambda so that each run gets
	// players with no memory of the other.
	const auto mixed = [&rules] {
		MatchRunner::Players players = seat_bots({3, std::nullopt, Table::DEFAULTS}, 31, rules);
		players.push_back(std::make_shared<kadi::Player>("Plain"));
		return players;
	};
	const auto kept = MatchRunner::play_round(mixed(), 31, rules);
	const auto asked = MatchRunner::play_round(mixed(), 31, rules, MatchRunner::MAX_ACTIONS, false, false);
	ASSERT_TRUE(kept.completed) << kept.error;
	// The second run asked for no events, yet must return the full list because of the plain seat.
	EXPECT_EQ(asked.events, kept.events);
	EXPECT_EQ(asked.actions, kept.actions);
}

// A bot asked for its reasons before every move, as a capture asks.
class ExplainingBot : public Bot {
public:
	using Bot::Bot;
	Json choose_action(const Json& view, const Json& legal_moves) override {
		const Json report = explain(view, legal_moves);
		// The second, discarded call is deliberate: if explain moved any state on, the choice made
		// next could differ from the report taken first.
		explain(view, legal_moves);
		const Json chosen = Bot::choose_action(view, legal_moves);
		EXPECT_EQ(report["chosen"], chosen);
		return chosen;
	}
};

TEST(BotMatchRuns, AskingForReasonsChangesNoChoice) {
	for (std::int64_t seed : {5, 6, 2026}) {
		MatchRunner::Players plain;
		MatchRunner::Players explaining;
		for (int s = 0; s < 4; ++s) {
			// Seat s takes style s in both line-ups, so the two matches differ only in whether
			// explain is called.
			const Personality style = ALL_PERSONALITIES[s];
			plain.push_back(std::make_shared<Bot>("Bot " + std::to_string(s), style));
			explaining.push_back(std::make_shared<ExplainingBot>("Bot " + std::to_string(s), style));
		}
		const auto a = MatchRunner::play_match(plain, seed, HouseRules{});
		const auto b = MatchRunner::play_match(explaining, seed, HouseRules{});
		ASSERT_TRUE(a.completed) << a.error;
		EXPECT_EQ(a.actions, b.actions) << seed;
		// The runner's own capture asks again; the game stays the same.
		MatchRunner::Players captured;
		for (int s = 0; s < 4; ++s) {
			captured.push_back(std::make_shared<Bot>("Bot " + std::to_string(s), ALL_PERSONALITIES[s]));
		}
		const auto c = MatchRunner::play_match(captured, seed, HouseRules{}, MatchRunner::MAX_ACTIONS, true);
		EXPECT_EQ(a.actions, c.actions) << seed;
		// One decision is captured for each action played.
		EXPECT_EQ(c.decisions.size(), c.actions.size());
	}
}

TEST(BotMatchRuns, ChaoticAndAdversarialBotsBluffInBluffWindows) {
	// Over a few matches the bluffing personalities make false calls; the others never do.
	int false_calls[4] = {};
	// Counts are kept by seat, and seat s always has style ALL_PERSONALITIES[s], so an index into
	// false_calls also names a personality. Reordering that list would upset the checks at the
	// end.
	for (std::int64_t seed = 1; seed <= 6; ++seed) {
		MatchRunner::Players players;
		for (int s = 0; s < 4; ++s) {
			players.push_back(std::make_shared<Bot>("Bot " + std::to_string(s), ALL_PERSONALITIES[s]));
		}
		const auto out = MatchRunner::play_match(players, seed, HouseRules{});
		ASSERT_TRUE(out.completed) << out.error;
		for (const Json& e : out.events) {
			// A call event also appears for genuine calls; only the reason "false" marks a bluff.
			if (e["type"] == kadi::Events::KADI_CALLED && e["reason"] == "false") {
				++false_calls[e["player"].get<int>()];
			}
		}
	}
	EXPECT_EQ(false_calls[0], 0);  // calm
	EXPECT_EQ(false_calls[2], 0);  // friendly
	// The two bluffers are summed, so one of them may make no false call in these six matches and
	// the test still holds.
	EXPECT_GT(false_calls[1] + false_calls[3], 0);
}

}  // namespace
}  // namespace kadi_test
