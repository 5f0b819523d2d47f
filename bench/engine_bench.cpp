// Engine throughput: whole rounds on the typed road, legal-move listing on long hands, one apply on
// a mid-round state, and the dictionary road beside them for comparison. The engine aims at a whole
// round well under a millisecond and millions of applies a second on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "engine/table_fixture.h"
#include "platform/rng.h"
#include "players/match_runner.h"
#include "players/player.h"

namespace {

using namespace kadi;

constexpr int SEATS = 4;
constexpr int SEED_CYCLE = 1000;  // rounds differ in length; cycling seeds averages over many

int actor_of(const GameState& s) {
	if (s.phase == Phase::CATCH_WINDOW) {
		return s.catch_candidates.empty() ? -1 : s.catch_candidates[0];
	}
	return s.current;
}

bool is_open(const GameState& s) { return s.phase == Phase::PLAY || s.phase == Phase::CATCH_WINDOW; }

// One whole round on the typed road with reused buffers; pick chooses among the offered moves.
template <typename Pick>
int play_typed_round(GameState*& cur, GameState*& next, EventList& events, MoveList& moves,
                     const std::shared_ptr<const HouseRules>& rules, std::int64_t seed, Pick pick,
                     std::int64_t* listed = nullptr) {
	events.clear();
	KadiEngine::new_round(*cur, events, SEATS, rules, seed);
	int actions = 0;
	while (is_open(*cur) && actions < MatchRunner::MAX_ACTIONS) {
		const int who = actor_of(*cur);
		LegalMoves::enumerate(*cur, who, moves);
		if (moves.empty()) {
			break;
		}
		if (listed != nullptr) {
			*listed += static_cast<std::int64_t>(moves.size());
		}
		events.clear();
		// The move comes from this state's listing, as in any driver that picks among the offered moves.
		KadiEngine::apply_listed(*cur, *next, who, moves[pick(moves)], events);
		std::swap(cur, next);
		++actions;
	}
	return actions;
}

void BM_RoundFirstMove(benchmark::State& state) {
	const auto rules = std::make_shared<const HouseRules>();
	GameState a;
	GameState b;
	GameState* cur = &a;
	GameState* next = &b;
	EventList events;
	MoveList moves;
	std::int64_t seed = 0;
	std::int64_t actions = 0;
	for (auto _ : state) {
		actions += play_typed_round(cur, next, events, moves, rules, seed++ % SEED_CYCLE,
		                            [](const MoveList&) { return std::size_t{0}; });
		benchmark::DoNotOptimize(cur->winner);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["actions_per_round"] = benchmark::Counter(static_cast<double>(actions) / static_cast<double>(state.iterations()));
	state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundFirstMove);

void BM_RoundRandomMoves(benchmark::State& state) {
	const auto rules = std::make_shared<const HouseRules>();
	GameState a;
	GameState b;
	GameState* cur = &a;
	GameState* next = &b;
	EventList events;
	MoveList moves;
	Rng rng(2026);
	std::int64_t seed = 0;
	std::int64_t actions = 0;
	std::int64_t listed = 0;
	for (auto _ : state) {
		actions += play_typed_round(
			cur, next, events, moves, rules, seed++ % SEED_CYCLE,
			[&rng](const MoveList& m) { return static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(m.size()) - 1)); },
			&listed);
		benchmark::DoNotOptimize(cur->winner);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["moves_listed_per_action"] = benchmark::Counter(static_cast<double>(listed) / static_cast<double>(std::max<std::int64_t>(actions, 1)));
	state.counters["actions_per_round"] = benchmark::Counter(static_cast<double>(actions) / static_cast<double>(state.iterations()));
	state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundRandomMoves);

// Hands for listing: a typical seven, twenty with all eight sevens of two decks, forty with all
// sixteen sevens of four decks. The sevens on top let every seven open.
struct Listing {
	std::vector<std::vector<std::string>> hands;
	std::string top;
	HouseRules rules;
};

Listing listing_for(int size) {
	Listing l;
	if (size <= 7) {
		l.hands = {{"7H", "7S", "8H", "QH", "2C", "JOK1", "AS"}, {"9D"}};
		l.top = "5H";
		return l;
	}
	std::vector<std::string> hand;
	const int copies = size >= 40 ? 4 : 2;
	for (int c = 0; c < copies; ++c) {
		for (const char* seven : {"7H", "7S", "7D", "7C"}) {
			hand.push_back(seven);
		}
	}
	const char* rest[] = {"8H", "QH", "8D", "QD", "4D", "9D", "TD", "2C", "3C", "JOK1", "JOK2", "AS",
	                      "AD", "KH", "JS", "5D", "6D", "QS", "8S", "TS", "9C", "4H", "KC", "JC"};
	for (const char* card : rest) {
		if (static_cast<int>(hand.size()) >= size) {
			break;
		}
		hand.push_back(card);
	}
	l.hands = {hand, {"9D"}};
	l.top = "7D";
	l.rules.deck_count = size >= 40 ? 4 : 2;
	return l;
}

void BM_EnumerateTyped(benchmark::State& state) {
	const Listing l = listing_for(static_cast<int>(state.range(0)));
	const GameState s = TableFixture::build(l.hands, l.top, l.rules);
	MoveList moves;
	for (auto _ : state) {
		LegalMoves::enumerate(s, 0, moves);
		benchmark::DoNotOptimize(moves.size());
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["moves"] = benchmark::Counter(static_cast<double>(moves.size()));
	state.counters["hand"] = benchmark::Counter(static_cast<double>(s.hand_of(0).size()));
}
BENCHMARK(BM_EnumerateTyped)->Arg(7)->Arg(20)->Arg(40);

void BM_EnumerateJson(benchmark::State& state) {
	const Listing l = listing_for(static_cast<int>(state.range(0)));
	const GameState s = TableFixture::build(l.hands, l.top, l.rules);
	for (auto _ : state) {
		Json moves = LegalMoves::enumerate(s, 0);
		benchmark::DoNotOptimize(moves.size());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnumerateJson)->Arg(7)->Arg(20)->Arg(40);

// A mid-round state of a seeded four-seat deal, reached by first moves, where the seat to act has
// a play to make.
struct MidRound {
	GameState state;
	MoveList moves;
	int who = 0;
	std::size_t play = 0;
	std::size_t draw = 0;
};

MidRound mid_round() {
	MidRound m;
	EventList events;
	KadiEngine::new_round(m.state, events, SEATS, HouseRules{}, 2026);
	GameState next;
	for (int step = 0; step < 200 && is_open(m.state); ++step) {
		m.who = actor_of(m.state);
		LegalMoves::enumerate(m.state, m.who, m.moves);
		bool has_play = false;
		bool has_draw = false;
		for (std::size_t i = 0; i < m.moves.size(); ++i) {
			if (m.moves[i].type == MoveType::PLAY && !has_play) {
				has_play = true;
				m.play = i;
			}
			if (m.moves[i].type == MoveType::DRAW && !has_draw) {
				has_draw = true;
				m.draw = i;
			}
		}
		if (step >= 12 && has_play && has_draw) {
			return m;
		}
		events.clear();
		KadiEngine::apply(m.state, next, m.who, m.moves[0], events);
		m.state = next;
	}
	return m;
}

void apply_bench(benchmark::State& state, bool play) {
	MidRound m = mid_round();
	const Move move = m.moves[play ? m.play : m.draw];
	GameState out;
	EventList events;
	for (auto _ : state) {
		events.clear();
		const auto step = KadiEngine::apply(m.state, out, m.who, move, events);
		benchmark::DoNotOptimize(step);
		benchmark::DoNotOptimize(out.current);
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel(move_text(move));
}

void BM_ApplyPlay(benchmark::State& state) { apply_bench(state, true); }
BENCHMARK(BM_ApplyPlay);

void BM_ApplyDraw(benchmark::State& state) { apply_bench(state, false); }
BENCHMARK(BM_ApplyDraw);

// A clone is a plain copy: the piles live inline and only their live cards are copied, the rules
// are shared, so a clone owns no heap memory and its size is the state's own.
void BM_CloneState(benchmark::State& state) {
	const MidRound m = mid_round();
	GameState out;
	for (auto _ : state) {
		out = m.state.clone();
		benchmark::DoNotOptimize(out.current);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["state_bytes"] = benchmark::Counter(static_cast<double>(sizeof(GameState)));
	state.counters["clone_bytes"] = benchmark::Counter(static_cast<double>(sizeof(m.state.clone())));
	state.counters["cards_held"] = benchmark::Counter(static_cast<double>(m.state.card_total()));
}
BENCHMARK(BM_CloneState);

void BM_ApplyActionJson(benchmark::State& state) {
	MidRound m = mid_round();
	const Json action = move_to_json(m.moves[m.play]);
	for (auto _ : state) {
		KadiEngine::Result r = KadiEngine::apply_action(m.state, m.who, action);
		benchmark::DoNotOptimize(r.ok);
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel(compact(action));
}
BENCHMARK(BM_ApplyActionJson);

// A whole round on the dictionary road, as the edges of the system drive it.
void BM_RoundDictionaryRoad(benchmark::State& state) {
	std::int64_t seed = 0;
	std::int64_t actions = 0;
	for (auto _ : state) {
		KadiEngine::Result r = KadiEngine::new_round(SEATS, HouseRules{}, seed++ % SEED_CYCLE);
		GameState s = r.state;
		for (int i = 0; i < MatchRunner::MAX_ACTIONS && is_open(s); ++i) {
			const int who = actor_of(s);
			const Json moves = LegalMoves::enumerate(s, who);
			if (moves.empty()) {
				break;
			}
			KadiEngine::Result step = KadiEngine::apply_action(s, who, moves[0]);
			s = step.state;
			++actions;
		}
		benchmark::DoNotOptimize(s.winner);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(actions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundDictionaryRoad);

// The match runner's round, with views and observation, for the full headless cost.
void BM_MatchRunnerRound(benchmark::State& state) {
	MatchRunner::Players players;
	for (int i = 0; i < SEATS; ++i) {
		players.push_back(std::make_shared<Player>());
	}
	std::int64_t seed = 0;
	for (auto _ : state) {
		auto outcome = MatchRunner::play_round(players, seed++ % SEED_CYCLE);
		benchmark::DoNotOptimize(outcome.completed);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchRunnerRound);

}  // namespace

BENCHMARK_MAIN();
