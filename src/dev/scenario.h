#pragma once
// Scenario files: one JSON object that stages a position by hand (rules, hands, top card, draw
// pile, seat to move, Kadi and score fields) plus an optional script of steps with expectations.
// The probe and the table screen both read them through here.
//
//   {"name": "...", "rules": {...}, "seed": 1, "hands": [["7H", "2S"], ["9D"]], "top": "5H",
//    "draw": [...], "current": 0, "kadi_called": [...], "kadi_grace": [...], "scores": [...],
//    "actions": [{"player": 0, "action": {...}, "expect": {...}}, ...], "expect": {...},
//    "probe": [...], "probe_player": 0, "verbose": false}
//
// A value of the wrong kind is named on the error stream ("scenario: ... is not ...") and its
// default used. Refused outright, with such a line: a hand, top or draw that is not a card code or
// a list of them, more hands than MAX_SEATS, more cards than MAX_CARDS.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include "engine/game_state.h"
#include "engine/table_fixture.h"
#include "platform/json.h"

namespace kadi {

// Keys of a scenario file and of its steps and expectations.
namespace scenario_keys {
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view RULES = "rules";
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view HANDS = "hands";
inline constexpr std::string_view TOP = "top";
inline constexpr std::string_view DRAW = "draw";
inline constexpr std::string_view CURRENT = "current";
inline constexpr std::string_view KADI_CALLED = "kadi_called";
inline constexpr std::string_view KADI_GRACE = "kadi_grace";
inline constexpr std::string_view SCORES = "scores";
inline constexpr std::string_view ACTIONS = "actions";
inline constexpr std::string_view EXPECT = "expect";
inline constexpr std::string_view PROBE = "probe";
inline constexpr std::string_view PROBE_PLAYER = "probe_player";
inline constexpr std::string_view VERBOSE = "verbose";
// A step.
inline constexpr std::string_view PLAYER = "player";
inline constexpr std::string_view ACTION = "action";
// Expectations (a step's and the final ones).
inline constexpr std::string_view OK = "ok";
inline constexpr std::string_view ERROR = "error";
inline constexpr std::string_view PHASE = "phase";
inline constexpr std::string_view EVENTS = "events";
inline constexpr std::string_view WINNER = "winner";
inline constexpr std::string_view PENALTY_STACK = "penalty_stack";
inline constexpr std::string_view JUMP_PENDING = "jump_pending";
inline constexpr std::string_view DEMANDED_SUIT = "demanded_suit";
inline constexpr std::string_view DEMANDED_CARD = "demanded_card";
inline constexpr std::string_view AWAITING_ANSWER = "awaiting_answer";
inline constexpr std::string_view HAND_COUNTS = "hand_counts";
}  // namespace scenario_keys

class Scenario {
public:
	// The draw pile when a scenario names none; the last card ("TD") is drawn first.
	static constexpr const auto& FILLER = TableFixture::FILLER;
	static constexpr std::int64_t DEFAULT_SEED = 1;
	// Kadi grace counts and match totals are kept within this magnitude so the engine's own
	// arithmetic on them (a grace spent, a round's points added) cannot overflow.
	static constexpr int MAX_COUNT_MAGNITUDE = 1000000000;

	// Reads and parses a scenario file. A relative path not already inside the per-user or the
	// shipped data folder is taken inside the shipped data folder. Nothing, with a "scenario: ..."
	// line on err that says why (not found, unreadable, empty, invalid JSON, not an object).
	static std::optional<Json> read(const std::filesystem::path& path, std::ostream& err);
	static std::optional<Json> read(const std::filesystem::path& path);

	// The number of hands the scenario gives (0 when "hands" is not a list).
	static int hand_count(const Json& spec);
	// The staged state, with no round dealt and no event made. Nothing when the scenario has fewer
	// than two hands (silently: callers word that themselves) or holds what the state cannot (with
	// a "scenario: ..." line on err).
	static std::optional<GameState> build(const Json& spec, std::ostream& err);
	static std::optional<GameState> build(const Json& spec);
	// Names, on err, every field of the script (the name, steps, expectations and probe) whose
	// value is of the wrong kind; the probe then plays it with that field's default.
	static void check_script(const Json& spec, std::ostream& err);
};

}  // namespace kadi
