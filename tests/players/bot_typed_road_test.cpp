// The match runner asks bots on the typed road (the state, the typed listing and typed events);
// everything else speaks dictionaries. Both roads must agree exactly: the same decision seed, the
// same move with the same demand, and the same beliefs from the same batches. Each seat here has
// two bots of one name and personality, one fed each road, over whole rounds of every style and a
// strict and a knockout table. The report of a typed decision is the report of explaining it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace kadi_test {
namespace {

using kadi::Bot;
using kadi::EventList;
using kadi::GameState;
using kadi::HouseRules;
using kadi::Json;
using kadi::KadiEngine;
using kadi::LegalMoves;
using kadi::MoveList;
using kadi::ParsedAction;
using kadi::Personality;
using kadi::Phase;

void play_both_roads(const HouseRules& rules, int seats, std::int64_t seed) {
	constexpr Personality STYLES[] = {Personality::CALM, Personality::ADVERSARIAL, Personality::FRIENDLY,
	                                  Personality::CHAOTIC};
	std::vector<std::unique_ptr<Bot>> typed;
	std::vector<std::unique_ptr<Bot>> dict;
	for (int s = 0; s < seats; ++s) {
		const Personality style = STYLES[static_cast<std::size_t>((s + seed) % 4)];
		typed.push_back(std::make_unique<Bot>("Seat" + std::to_string(s), style));
		dict.push_back(std::make_unique<Bot>("Seat" + std::to_string(s), style));
	}
	GameState state;
	GameState next;
	EventList events;
	KadiEngine::new_round(state, events, seats, rules, seed);
	const auto show = [&](const EventList& batch) {
		const Json json = batch.to_json();
		for (int s = 0; s < seats; ++s) {
			typed[static_cast<std::size_t>(s)]->observe(batch, json);
			dict[static_cast<std::size_t>(s)]->observe_events(json);
		}
	};
	show(events);
	MoveList legal;
	ParsedAction chosen;
	for (int step = 0; step < 1500 && (state.phase == Phase::PLAY || state.phase == Phase::CATCH_WINDOW); ++step) {
		const int actor = kadi::MatchRunner::actor_of(state);
		LegalMoves::enumerate(state, actor, legal);
		const Json view = state.view_for(actor);
		const Json moves = legal.to_json();
		const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
		Bot& t = *typed[static_cast<std::size_t>(actor)];
		Bot& d = *dict[static_cast<std::size_t>(actor)];
		ASSERT_EQ(Bot::decision_seed(t.name, state, actor, legal), Bot::decision_seed(d.name, view, moves)) << where;
		ASSERT_TRUE(t.choose_move(state, actor, legal, chosen));
		const Json by_dict = d.choose_action(view, moves);
		ASSERT_EQ(kadi::compact(kadi::move_to_json(chosen.move())), kadi::compact(by_dict)) << where;
		// A capture takes the typed decision's report as it stands; it must be the one explaining
		// the position again gives.
		ASSERT_EQ(kadi::compact(t.explain_last(moves)), kadi::compact(d.explain(view, moves))) << where;
		ASSERT_EQ(kadi::compact(t.tracker()->snapshot()), kadi::compact(d.tracker()->snapshot())) << where;
		events.clear();
		ASSERT_TRUE(KadiEngine::apply(state, next, actor, chosen.move(), events).ok()) << where;
		std::swap(state, next);
		show(events);
	}
}

TEST(BotTypedRoad, AgreesWithTheDictionaryRoadOverWholeRounds) {
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	strict.kadi_declare_window = false;
	HouseRules knockout;
	knockout.knockout = true;
	knockout.deck_count = 1;
	knockout.jokers_per_deck = 4;
	for (const HouseRules& rules : {HouseRules{}, strict, knockout}) {
		for (std::int64_t seed = 1; seed <= 12; ++seed) {
			play_both_roads(rules, 2 + static_cast<int>(seed % 3), seed);
			if (HasFatalFailure()) {
				return;
			}
		}
	}
}

}  // namespace
}  // namespace kadi_test
