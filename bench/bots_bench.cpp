// Bot speed: one decision (choose_action, and explain with its report) on positions taken from the
// middle of real bot games, per personality; and whole four-bot matches through the match runner.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace {

using kadi::Bot;
using kadi::Json;
using kadi::Personality;

// Feeds bots with positions from seeded games and times their decisions, then times whole matches.
// Sampling plays rounds with one driver bot and keeps pairs of a seat's view and its legal moves,
// both taken before the action is applied. The decision benchmarks share that one list and cycle
// through it, so personalities are compared on the same positions. The match benchmark uses none
// of it and builds its own players for each seed.
struct Position {
	Json view;
	Json legal;
};

// Positions seen by the acting seat between the 20th and 80th action of calm four-bot rounds.
const std::vector<Position>& mid_game_positions() {
	// Built on the first call and kept for the process, so the sampling runs once, ahead of any
	// timed loop.
	static const std::vector<Position> positions = [] {
		constexpr int FIRST_STEP = 20;
		constexpr int LAST_STEP = 80;
		constexpr int ROUNDS = 16;
		std::vector<Position> out;
		for (std::int64_t seed = 1; seed <= ROUNDS; ++seed) {
			kadi::GameState state = kadi::KadiEngine::new_round(4, kadi::HouseRules{}, seed).state;
			Bot driver("driver");
			// A round that leaves PLAY early gives fewer positions, or none if it ends before step
			// 20.
			for (int step = 0; step < LAST_STEP && state.phase == kadi::Phase::PLAY; ++step) {
				const int actor = kadi::MatchRunner::actor_of(state);
				Position p{state.view_for(actor), kadi::LegalMoves::enumerate(state, actor)};
				const Json action = driver.choose_action(p.view, p.legal);
				// Steps count from 0, so 20 to 79 are kept: at most 60 a round, 960 over 16
				// rounds. The move into the list must follow choose_action, which still reads p.
				if (step >= FIRST_STEP) {
					out.push_back(std::move(p));
				}
				auto next = kadi::KadiEngine::apply_action(state, actor, action);
				if (!next.ok) {
					break;
				}
				state = std::move(next.state);
			}
		}
		return out;
	}();
	return positions;
}

void decide(benchmark::State& run, Personality style, bool with_report) {
	const auto& positions = mid_game_positions();
	Bot bot("Bench", style);
	std::size_t i = 0;
	for (auto _ : run) {
		const Position& p = positions[i];
		if (with_report) {
			benchmark::DoNotOptimize(bot.explain(p.view, p.legal));
		} else {
			benchmark::DoNotOptimize(bot.choose_action(p.view, p.legal));
		}
		// Wraps to the first position after the last; the list must not be empty.
		i = (i + 1) % positions.size();
	}
	run.counters["decisions_per_second"] = benchmark::Counter(static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
	run.SetLabel(std::to_string(positions.size()) + " positions");
}

void whole_matches(benchmark::State& run) {
	std::int64_t seed = 1;
	std::int64_t actions = 0;
	for (auto _ : run) {
		kadi::MatchRunner::Players players;
		const auto roster = Bot::full_roster_for(seed);
		for (const auto& row : roster) {
			players.push_back(std::make_shared<Bot>(std::string(row.key), row.style));
		}
		// The roster and the match share one seed; the increment gives the next iteration another.
		const auto out = kadi::MatchRunner::play_match(players, seed++, kadi::HouseRules{});
		if (!out.completed) {
			run.SkipWithError(out.error.c_str());
			break;
		}
		actions += static_cast<std::int64_t>(out.actions.size());
	}
	run.counters["matches_per_second"] = benchmark::Counter(static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
	// The floor of 1 avoids dividing by zero iterations.
	run.counters["actions_per_match"] =
		benchmark::Counter(static_cast<double>(actions) / static_cast<double>(std::max<std::int64_t>(run.iterations(), 1)));
}

BENCHMARK_CAPTURE(decide, calm, Personality::CALM, false);
BENCHMARK_CAPTURE(decide, adversarial, Personality::ADVERSARIAL, false);
BENCHMARK_CAPTURE(decide, friendly, Personality::FRIENDLY, false);
BENCHMARK_CAPTURE(decide, chaotic, Personality::CHAOTIC, false);
BENCHMARK_CAPTURE(decide, calm_explained, Personality::CALM, true);
BENCHMARK_CAPTURE(decide, chaotic_explained, Personality::CHAOTIC, true);
BENCHMARK(whole_matches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
