#pragma once
// The headless road through the engine: whole rounds and matches between players that answer at
// once, and replays of action logs. Every action goes through KadiEngine::apply_action.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_state.h"
#include "engine/house_rules.h"
#include "platform/json.h"
#include "players/player.h"

namespace kadi {

class EventList;
class MoveList;
struct ParsedAction;

// Follows a run as it is played, for a capture written as the games go instead of from the
// outcome's decision records: every call comes before the players see the step's events.
class RunRecorder {
public:
	virtual ~RunRecorder() = default;
	// A round was dealt (the first one included).
	virtual void round_dealt(const GameState& dealt) = 0;
	// An action was applied. before: the state it was chosen in; legal: the moves the actor was
	// offered; action: its dictionary form; chosen: the typed choice when the player took the typed
	// road (then events holds the batch, and action is null when the run keeps no action log),
	// else null (then batch holds it).
	virtual void action_applied(const GameState& before, int actor, const MoveList& legal, const Json& action,
	                            const ParsedAction* chosen, Player& player, const EventList& events,
	                            const Json& batch) = 0;
	// A round ended in this state (for the last round of a run, the run's end state).
	virtual void round_ended(const GameState& end) = 0;
};

class MatchRunner {
public:
	static constexpr int MAX_ACTIONS = 4000;
	static constexpr int MAX_ROUNDS = 200;

	struct Outcome {
		GameState state;
		Json events = Json::array();     // every event of the run, deals included
		Json actions = Json::array();    // {"player", "action"} per applied action, when kept
		std::int64_t action_count = 0;   // applied actions, whether kept or not
		Json decisions = Json::array();  // decision records, when capturing
		bool completed = false;
		std::string error;
		// When capturing: each round's start state and first action, and the state each round
		// ended in before the next deal (the last round's end is state), so a capture needs no
		// replay of the log.
		struct Rounds {
			std::vector<GameState> starts;
			std::vector<int> first_actions;
			std::vector<GameState> ends;
		} rounds;
	};

	struct RoundStates {
		std::vector<GameState> states;
		std::vector<int> starts;
	};

	using Players = std::vector<std::shared_ptr<Player>>;

	// Without keep_events the outcome's events stay empty: a caller that only reads the actions,
	// the end state or the capture's records is spared building every event's dictionary; without
	// keep_actions the action log stays empty too (action_count still counts), for a caller that
	// reads neither. A recorder, when given, follows every deal, action and round end.
	static Outcome play_round(const Players& players, std::int64_t game_seed, const HouseRules& rules = HouseRules{},
	                          int max_actions = MAX_ACTIONS, bool capture = false, bool keep_events = true,
	                          RunRecorder* recorder = nullptr, bool keep_actions = true);
	static Outcome play_match(const Players& players, std::int64_t game_seed, const HouseRules& rules = HouseRules{},
	                          int max_actions = MAX_ACTIONS, bool capture = false, bool keep_events = true,
	                          RunRecorder* recorder = nullptr, bool keep_actions = true);
	static Outcome replay(const Json& log, int player_count, std::int64_t game_seed, const HouseRules& rules = HouseRules{});
	static Outcome replay_match(const Json& log, int player_count, std::int64_t game_seed,
	                            const HouseRules& rules = HouseRules{});
	static RoundStates round_states(const Json& log, int player_count, std::int64_t game_seed,
	                                const HouseRules& rules = HouseRules{});

	// The actor: the first catch candidate in a catch window (-1 when none), else the seat to move.
	static int actor_of(const GameState& state);
};

namespace record_keys {
inline constexpr std::string_view PLAYER = "player";
inline constexpr std::string_view ACTION = "action";
inline constexpr std::string_view HAND = "hand";
inline constexpr std::string_view PUBLIC = "public";
inline constexpr std::string_view LEGAL = "legal";
inline constexpr std::string_view DECISION = "decision";
inline constexpr std::string_view EVENTS = "events";
}  // namespace record_keys

}  // namespace kadi
