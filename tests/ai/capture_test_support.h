#pragma once
// Fixtures for the capture tests: bot games played through the match runner, short rounds of
// real legal moves whose other fields a test may rewrite (only "player" and "action" must stay
// real for a record to replay), and capture files written to temporary folders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "dev/dev_test_support.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "locale/strings.h"
#include "platform/json.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace kadi_test {

using kadi::Json;

struct BotTable {
	kadi::MatchRunner::Players players;
	std::vector<std::string> names;
	std::vector<std::string> personalities;
};

// Seat s takes row s of the seed's roster, as the self-play tool seats its bots.
inline BotTable bot_table(std::int64_t seed, int seats) {
	BotTable table;
	const auto roster = kadi::Bot::full_roster_for(seed);
	for (int s = 0; s < seats; ++s) {
		const auto& row = roster[static_cast<std::size_t>(s)];
		const std::string name = kadi::Strings::text(row.key);
		table.players.push_back(std::make_shared<kadi::Bot>(name, row.style));
		table.names.push_back(name);
		table.personalities.push_back(kadi::Bot::personality_name_of(row.style));
	}
	return table;
}

inline Json bot_record(std::int64_t seed, int seats, bool match, kadi::MatchRunner::Outcome* kept = nullptr) {
	const BotTable table = bot_table(seed, seats);
	const kadi::HouseRules rules;
	kadi::MatchRunner::Outcome outcome =
		match ? kadi::MatchRunner::play_match(table.players, seed, rules, kadi::MatchRunner::MAX_ACTIONS, true)
		      : kadi::MatchRunner::play_round(table.players, seed, rules, kadi::MatchRunner::MAX_ACTIONS, true);
	EXPECT_TRUE(outcome.completed) << "seed " << seed << ": " << outcome.error;
	Json record = kadi::Notation::from_outcome(outcome, seed, table.names, table.personalities, rules,
	                                           match ? kadi::capture_modes::MATCH : kadi::capture_modes::ROUND);
	if (kept != nullptr) {
		*kept = std::move(outcome);
	}
	return record;
}

// A round dealt from seed whose first `steps` entries are each the first legal move of the seat
// to act, with the fields a capture keeps (no "decision"). The round is not over, so its
// "winner" is -1.
inline Json first_moves_round(std::int64_t seed, int players, int steps, const kadi::HouseRules& rules = {}) {
	kadi::KadiEngine::Result dealt = kadi::KadiEngine::new_round(players, rules, seed);
	kadi::GameState state = dealt.state;
	Json hands = Json::array();
	for (int s = 0; s < players; ++s) {
		hands.push_back(kadi::cards_to_json(state.hand_of(s)));
	}
	Json entries = Json::array();
	for (int i = 0; i < steps; ++i) {
		const int actor = kadi::MatchRunner::actor_of(state);
		const Json legal = kadi::LegalMoves::enumerate(state, actor);
		const Json view = state.view_for(actor);
		kadi::KadiEngine::Result step = kadi::KadiEngine::apply_action(state, actor, legal.at(0));
		EXPECT_TRUE(step.ok) << step.error;
		Json entry = Json::object();
		entry["player"] = actor;
		entry["action"] = legal.at(0);
		entry["hand"] = view.at("hand");
		entry["public"] = kadi::Notation::public_view(view);
		entry["legal"] = legal;
		entry["events"] = step.events;
		entries.push_back(entry);
		state = step.state;
	}
	Json round = Json::object();
	round["seed"] = seed;
	round["hands"] = hands;
	round["actions"] = entries;
	round["winner"] = state.winner;
	round["scores"] = Json::array();
	return round;
}

// rounds is a vector: a braced list of one Json would copy that value instead of making a list.
inline Json record_of_rounds(std::int64_t seed, int players, const std::vector<Json>& rounds,
                             std::string_view mode = "round") {
	Json record = Json::object();
	record["format"] = "kadi-notation";
	record["version"] = 1;
	record["seed"] = seed;
	record["players"] = players;
	record["mode"] = mode;
	Json names = Json::array();
	Json personalities = Json::array();
	for (int s = 0; s < players; ++s) {
		names.push_back("Seat" + std::to_string(s));
		personalities.push_back(s % 2 == 0 ? "calm" : "chaotic");
	}
	record["names"] = names;
	record["personalities"] = personalities;
	record["rules"] = kadi::HouseRules{}.to_dict();
	record["rounds"] = rounds;
	return record;
}

inline Json capture_of(const Json& records, const Json& meta = Json::object()) {
	Json capture = Json::object();
	capture["format"] = "kadi-notation";
	capture["version"] = 1;
	capture["meta"] = meta;
	capture["records"] = records;
	return capture;
}

}  // namespace kadi_test
