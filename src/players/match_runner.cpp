#include "players/match_runner.h"

#include <algorithm>
#include <cstdio>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "players/bot.h"

namespace kadi {

namespace {

std::string format(const char* pattern, int number, const std::string& a = {}, const std::string& b = {}) {
	// The patterns are this file's own constants; the values are plain text.
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), pattern, number);
	std::string out = buffer;
	if (!a.empty() || !b.empty()) {
		out += " (" + a + "): " + b;
	}
	return out;
}

void append_all(Json& into, const Json& items) {
	for (const Json& item : items) {
		into.push_back(item);
	}
}

void observe(const MatchRunner::Players& players, const Json& events) {
	for (const auto& player : players) {
		if (player) {
			player->observe_events(events);
		}
	}
}

// A batch in both forms: bots read the typed one, other players the dictionary form.
void observe(const MatchRunner::Players& players, const EventList& events, const Json& batch) {
	for (const auto& player : players) {
		if (player) {
			player->observe(events, batch);
		}
	}
}

void deal(MatchRunner::Outcome& out, int player_count, std::int64_t seed, const HouseRules& rules) {
	KadiEngine::Result dealt = KadiEngine::new_round(player_count, rules, seed);
	out.state = std::move(dealt.state);
	append_all(out.events, dealt.events);
}

// The deal of a run the players watch: the same state and events, the typed batch kept for them.
void deal(MatchRunner::Outcome& out, int player_count, std::int64_t seed, const HouseRules& rules, EventList& events,
          bool keep_events) {
	events.clear();
	KadiEngine::new_round(out.state, events, player_count, rules, seed);
	if (keep_events) {
		append_all(out.events, events.to_json());
	}
}

// Deals the next round of a match from a finished one: totals and knock-outs carry over, the seed
// is the finished round's next 32-bit draw, event numbers keep rising.
Json redeal(MatchRunner::Outcome& out, EventList& events, bool keep_events = true) {
	GameState& done = out.state;
	const auto totals = done.scores;
	bool flags[MAX_SEATS] = {};
	for (int s = 0; s < done.player_count(); ++s) {
		flags[s] = done.eliminated[static_cast<std::size_t>(s)];
	}
	const std::int64_t seed = done.rng.next_u32();
	GameState next;
	events.clear();
	KadiEngine::new_round(next, events, done.player_count(), done.shared_rules(), seed, done.seq,
	                      std::span<const bool>(flags, static_cast<std::size_t>(done.player_count())));
	next.scores = totals;
	out.state = std::move(next);
	Json batch = events.to_json();
	if (keep_events) {
		append_all(out.events, batch);
	}
	return batch;
}

Json redeal(MatchRunner::Outcome& out) {
	EventList events;
	return redeal(out, events);
}

void note_round_start(MatchRunner::Outcome& out) {
	out.rounds.starts.push_back(out.state.clone());
	out.rounds.first_actions.push_back(static_cast<int>(out.actions.size()));
}

Json decision_record(int actor, const Json& action, Json view, Json legal) {
	Json record = Json::object();
	// The record grows by "decision" and "events" later; room for all seven keys up front keeps the
	// big values already inside from being copied as it grows.
	record.get_ref<Json::object_t&>().reserve(7);
	record[record_keys::PLAYER] = actor;
	record[record_keys::ACTION] = action;
	record[record_keys::HAND] = member(view, state_keys::HAND);
	view.erase(std::string(state_keys::HAND));
	record[record_keys::PUBLIC] = std::move(view);
	record[record_keys::LEGAL] = std::move(legal);
	return record;
}

// Reused across a run's steps so a step allocates only what leaves it as dictionaries.
struct Drive {
	MoveList legal;
	EventList events;
	GameState next;
	ParsedAction chosen;
	bool keep_events = true;
	// Every player is a bot, which reads the typed batch only: a step's events need no dictionary
	// unless the outcome or a capture keeps them.
	bool typed_watchers = false;
	RunRecorder* recorder = nullptr;
	// The outcome keeps the action log (a capture's decision records need it too).
	bool keep_actions = true;
};

Drive drive_for(const MatchRunner::Players& players, bool keep_events, RunRecorder* recorder, bool keep_actions,
                bool capture) {
	Drive d;
	d.recorder = recorder;
	d.keep_actions = keep_actions || capture;
	d.typed_watchers = std::all_of(players.begin(), players.end(),
	                               [](const auto& p) { return p && dynamic_cast<const Bot*>(p.get()) != nullptr; });
	// Other players may read the run's dictionaries as they come, the deal's included.
	d.keep_events = keep_events || !d.typed_watchers;
	return d;
}

// Drives one round until it ends or something stops it; true when the round ended. Players decide
// on the typed state and moves where they can; the dictionary forms are built for what the outcome
// keeps (events and actions, and with capture the decision records) and for players without a
// typed road.
bool drive(MatchRunner::Outcome& out, const MatchRunner::Players& players, int max_actions, bool capture,
           Drive& d) {
	for (int steps = 0; steps < max_actions; ++steps) {
		GameState& state = out.state;
		if (state.phase == Phase::ROUND_OVER || state.phase == Phase::MATCH_OVER) {
			return true;
		}
		const int actor = MatchRunner::actor_of(state);
		if (actor < 0 || actor >= static_cast<int>(players.size()) || !players[static_cast<std::size_t>(actor)]) {
			out.error = "nobody is able to act";
			return false;
		}
		LegalMoves::enumerate(state, actor, d.legal);
		if (d.legal.empty()) {
			out.error = format("player %d has no legal move", actor);
			return false;
		}
		Player& player = *players[static_cast<std::size_t>(actor)];
		Json view;
		Json legal;
		if (capture) {
			view = state.view_for(actor);
			legal = d.legal.to_json();
		}
		Json action;
		const bool typed = player.choose_move(state, actor, d.legal, d.chosen);
		const auto typed_action = [&d] {
			return d.chosen.type == MoveType::UNKNOWN ? Json::object() : move_to_json(d.chosen.move());
		};
		if (typed) {
			if (d.keep_actions) {
				action = typed_action();
			}
		} else {
			if (!capture) {
				view = state.view_for(actor);
				legal = d.legal.to_json();
			}
			action = player.choose_action(view, legal);
		}
		if (capture) {
			// A bot's reasons ride along; explaining never changes what it does next.
			Json report;
			auto* bot = dynamic_cast<Bot*>(&player);
			if (bot != nullptr) {
				// The typed road already decided on this position: its report, not a second decision.
				report = typed ? bot->explain_last(legal) : bot->explain(view, legal);
			}
			// Nothing below reads the view or the listing: the record takes them.
			out.decisions.push_back(decision_record(actor, action, std::move(view), std::move(legal)));
			if (bot != nullptr) {
				out.decisions.back()[record_keys::DECISION] = std::move(report);
			}
		}
		Json batch;
		if (typed) {
			// The engine's own road for a typed move (apply_action parses the same move and calls it).
			d.events.clear();
			const KadiEngine::Step step = KadiEngine::apply(state, d.next, actor, d.chosen.move(), d.events);
			if (!step.ok()) {
				out.error = format("player %d played an illegal move", actor, refusal_text(step.refusal, d.chosen.type_text),
				                   compact(action.is_null() ? typed_action() : action));
				return false;
			}
			std::swap(out.state, d.next);
			if (d.keep_events || capture) {
				batch = d.events.to_json();
			}
		} else {
			KadiEngine::Result result = KadiEngine::apply_action(state, actor, action);
			if (!result.ok) {
				out.error = format("player %d played an illegal move", actor, result.error, compact(action));
				return false;
			}
			// The state before stays in the result for the recorder.
			std::swap(out.state, result.state);
			batch = std::move(result.events);
			// The typed batch for the players: the same events, read back.
			d.events.clear();
			if (d.recorder != nullptr) {
				d.recorder->action_applied(result.state, actor, d.legal, action, nullptr, player, d.events, batch);
			}
		}
		if (typed && d.recorder != nullptr) {
			// The state the move was chosen in is the one swapped out.
			d.recorder->action_applied(d.next, actor, d.legal, action, &d.chosen, player, d.events, batch);
		}
		++out.action_count;
		if (d.keep_actions) {
			Json entry = Json::object();
			entry[record_keys::PLAYER] = actor;
			entry[record_keys::ACTION] = std::move(action);
			out.actions.push_back(std::move(entry));
		}
		if (capture) {
			Json& kept = out.decisions.back()[record_keys::EVENTS];
			if (d.keep_events || !typed) {
				kept = batch;
			} else {
				kept = std::move(batch);  // nothing below reads the dictionaries
			}
		}
		if (typed) {
			observe(players, d.events, batch);
		} else {
			observe(players, batch);
		}
		if (d.keep_events) {
			for (Json& event : batch) {
				out.events.push_back(std::move(event));
			}
		}
	}
	if (out.state.phase == Phase::ROUND_OVER || out.state.phase == Phase::MATCH_OVER) {
		return true;
	}
	out.error = "hit the action cap without finishing";
	return false;
}

int entry_player(const Json& entry) { return json_int32(member(entry, record_keys::PLAYER), -1); }

const Json& entry_action(const Json& entry) {
	static const Json empty = Json::object();
	const Json& action = member(entry, record_keys::ACTION);
	return action.is_null() ? empty : action;
}

// Applies one logged entry; false (with the divergence error) when the engine refuses it.
bool replay_entry(MatchRunner::Outcome& out, const Json& entry, std::size_t index) {
	KadiEngine::Result result = KadiEngine::apply_action(out.state, entry_player(entry), entry_action(entry));
	if (!result.ok) {
		out.error = "replay diverged at action " + std::to_string(index) + ": " + result.error;
		return false;
	}
	out.state = std::move(result.state);
	append_all(out.events, result.events);
	out.actions.push_back(entry);
	++out.action_count;
	return true;
}

MatchRunner::Outcome replay_log(const Json& log, int player_count, std::int64_t game_seed, const HouseRules& rules,
                                bool across_rounds) {
	MatchRunner::Outcome out;
	deal(out, player_count, game_seed, rules);
	if (log.is_array()) {
		for (std::size_t i = 0; i < log.size(); ++i) {
			if (across_rounds && out.state.phase == Phase::ROUND_OVER) {
				redeal(out);
			}
			if (!replay_entry(out, log[i], i)) {
				return out;
			}
		}
	}
	out.completed = true;
	return out;
}

}  // namespace

int MatchRunner::actor_of(const GameState& state) {
	if (state.phase == Phase::CATCH_WINDOW) {
		return state.catch_candidates.empty() ? -1 : state.catch_candidates[0];
	}
	return state.current;
}

MatchRunner::Outcome MatchRunner::play_round(const Players& players, std::int64_t game_seed, const HouseRules& rules,
                                             int max_actions, bool capture, bool keep_events, RunRecorder* recorder,
                                             bool keep_actions) {
	Outcome out;
	Drive d = drive_for(players, keep_events, recorder, keep_actions, capture);
	deal(out, static_cast<int>(players.size()), game_seed, rules, d.events, d.keep_events);
	if (recorder != nullptr) {
		recorder->round_dealt(out.state);
	}
	observe(players, d.events, out.events);
	if (capture) {
		note_round_start(out);
	}
	out.completed = drive(out, players, max_actions, capture, d);
	if (out.completed && recorder != nullptr) {
		recorder->round_ended(out.state);
	}
	return out;
}

MatchRunner::Outcome MatchRunner::play_match(const Players& players, std::int64_t game_seed, const HouseRules& rules,
                                             int max_actions, bool capture, bool keep_events, RunRecorder* recorder,
                                             bool keep_actions) {
	Outcome out;
	Drive d = drive_for(players, keep_events, recorder, keep_actions, capture);
	deal(out, static_cast<int>(players.size()), game_seed, rules, d.events, d.keep_events);
	if (recorder != nullptr) {
		recorder->round_dealt(out.state);
	}
	observe(players, d.events, out.events);
	if (capture) {
		note_round_start(out);
	}
	for (int round = 0; round < MAX_ROUNDS; ++round) {
		if (!drive(out, players, max_actions, capture, d)) {
			return out;
		}
		if (recorder != nullptr) {
			recorder->round_ended(out.state);
		}
		if (out.state.phase == Phase::MATCH_OVER) {
			out.completed = true;
			return out;
		}
		if (capture) {
			out.rounds.ends.push_back(out.state.clone());
		}
		const Json batch = redeal(out, d.events, d.keep_events);
		if (capture) {
			note_round_start(out);
		}
		if (recorder != nullptr) {
			recorder->round_dealt(out.state);
		}
		observe(players, d.events, batch);
	}
	out.error = "hit the round cap without finishing";
	return out;
}

MatchRunner::Outcome MatchRunner::replay(const Json& log, int player_count, std::int64_t game_seed,
                                         const HouseRules& rules) {
	return replay_log(log, player_count, game_seed, rules, false);
}

MatchRunner::Outcome MatchRunner::replay_match(const Json& log, int player_count, std::int64_t game_seed,
                                               const HouseRules& rules) {
	return replay_log(log, player_count, game_seed, rules, true);
}

MatchRunner::RoundStates MatchRunner::round_states(const Json& log, int player_count, std::int64_t game_seed,
                                                   const HouseRules& rules) {
	RoundStates rounds;
	Outcome out;
	deal(out, player_count, game_seed, rules);
	rounds.states.push_back(out.state.clone());
	rounds.starts.push_back(0);
	if (!log.is_array()) {
		return rounds;
	}
	for (std::size_t i = 0; i < log.size(); ++i) {
		if (out.state.phase == Phase::ROUND_OVER) {
			redeal(out);
			rounds.states.push_back(out.state.clone());
			rounds.starts.push_back(static_cast<int>(i));
		}
		if (!replay_entry(out, log[i], i)) {
			return rounds;
		}
	}
	return rounds;
}

}  // namespace kadi
