/*
 * Re-runs recorded games through the rules engine and reports whether they still play out. Both
 * checks first make sure the needed keys are there and the seat count is usable, then rebuild the
 * house rules and branch on the mode. A match is flattened into one log and replayed in one go,
 * while other records are taken round by round. The first failure ends a check with false, and
 * nothing is kept between calls.
 */
#include "ai/capture_verify.h"

#include <array>
#include <span>

#include "ai/capture_keys.h"
#include "ai/tool_support.h"
#include "engine/kadi_engine.h"
#include "players/match_runner.h"

namespace kadi {

namespace {

constexpr int MIN_PLAYERS = 2;

// A key that holds null counts as absent, just like a missing one.
bool has(const Json& object, std::string_view key) { return !member(object, key).is_null(); }

bool is_match(const Json& record) { return json_string(member(record, capture_keys::MODE)) == capture_modes::MATCH; }

// A missing winner reads as -1, so it matches only a replay whose state also has -1 as its winner.
int recorded_winner(const Json& round) { return json_int32(member(round, capture_keys::WINNER), -1); }

}  // namespace

// Round boundaries are dropped: rounds of 3 and 2 actions give one list of 5 pairs. An entry
// without a usable player gets seat -1.
Json flattened_log(const Json& record) {
	Json log = Json::array();
	for (const Json& round : list_or_empty(member(record, capture_keys::ROUNDS))) {
		for (const Json& entry : list_or_empty(member(round, capture_keys::ACTIONS))) {
			Json pair = Json::object();
			pair[record_keys::PLAYER] = json_int32(member(entry, record_keys::PLAYER), -1);
			pair[record_keys::ACTION] = member(entry, record_keys::ACTION);
			log.push_back(std::move(pair));
		}
	}
	return log;
}

int record_players(const Json& record) {
	const int players = json_int32(member(record, capture_keys::PLAYERS), 0);
	// The upper bound also keeps the MAX_SEATS arrays in replays_every_move large enough for the
	// seats in play.
	return players >= MIN_PLAYERS && players <= MAX_SEATS ? players : 0;
}

bool replays_with_winners(const Json& record) {
	for (std::string_view key : {capture_keys::PLAYERS, capture_keys::SEED, capture_keys::RULES, capture_keys::MODE,
	                             capture_keys::ROUNDS}) {
		if (!has(record, key)) {
			return false;
		}
	}
	const Json& rounds = member(record, capture_keys::ROUNDS);
	const int players = record_players(record);
	if (!rounds.is_array() || players == 0) {
		return false;
	}
	const HouseRules rules = HouseRules::from_dict(member(record, capture_keys::RULES));
	if (is_match(record)) {
		// Needed before rounds.back() below, which must not be called on an empty list.
		if (rounds.empty()) {
			return false;
		}
		const MatchRunner::Outcome out =
			MatchRunner::replay_match(flattened_log(record), players, json_int(member(record, capture_keys::SEED), 0), rules);
		return out.completed && out.state.winner == recorded_winner(rounds.back());
	}
	for (const Json& round : rounds) {
		// Wrapping the round in a record of its own lets flattened_log serve here too. With no
		// rounds, the loop is skipped and the result is true.
		Json one = Json::object();
		one[capture_keys::ROUNDS] = Json::array({round});
		const MatchRunner::Outcome out =
			MatchRunner::replay(flattened_log(one), players, json_int(member(round, capture_keys::SEED), 0), rules);
		if (!out.completed || out.state.winner != recorded_winner(round)) {
			return false;
		}
	}
	return true;
}

bool replays_every_move(const Json& record) {
	for (std::string_view key : {capture_keys::PLAYERS, capture_keys::RULES, capture_keys::MODE, capture_keys::ROUNDS}) {
		if (!has(record, key)) {
			return false;
		}
	}
	const Json& rounds = member(record, capture_keys::ROUNDS);
	const int players = record_players(record);
	if (!rounds.is_array() || players == 0) {
		return false;
	}
	const HouseRules rules = HouseRules::from_dict(member(record, capture_keys::RULES));
	if (is_match(record)) {
		// Only a match needs the record's own seed; other records are dealt from their rounds'
		// seeds, checked in the loop.
		if (!has(record, capture_keys::SEED)) {
			return false;
		}
		return MatchRunner::replay_match(flattened_log(record), players, json_int(member(record, capture_keys::SEED), 0),
		                                 rules)
		    .completed;
	}
	// Carried from one round to the next; the first round starts with nobody knocked out and
	// totals of zero.
	std::array<bool, MAX_SEATS> knocked{};
	std::array<int, MAX_SEATS> totals{};
	const auto seats = static_cast<std::size_t>(players);
	for (const Json& round : rounds) {
		if (!has(round, capture_keys::SEED)) {
			return false;
		}
		KadiEngine::Result dealt = KadiEngine::new_round(players, rules, json_int(member(round, capture_keys::SEED), 0), 0,
		                                                 std::span<const bool>(knocked.data(), seats));
		GameState state = std::move(dealt.state);
		// Must come before the actions are applied, so that the scores read after the round build
		// on the earlier rounds.
		state.scores = totals;
		for (const Json& entry : list_or_empty(member(round, capture_keys::ACTIONS))) {
			KadiEngine::Result step = KadiEngine::apply_action(state, json_int32(member(entry, record_keys::PLAYER), -1),
			                                                   object_or_empty(member(entry, record_keys::ACTION)));
			if (!step.ok) {
				return false;
			}
			// Each action is applied to the state the previous one left, so the order of entries
			// matters.
			state = std::move(step.state);
		}
		knocked = state.eliminated;
		totals = state.scores;
	}
	return true;
}

}  // namespace kadi
