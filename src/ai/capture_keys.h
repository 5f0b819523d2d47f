#pragma once
// Names of the capture ("notation") format: the file object, its meta block, records and rounds.
// Action entries use the decision record's keys (record_keys in players/match_runner.h); decision
// reports and tracker snapshots use the bots' keys (players/bot_keys.h).
//
//   {"format": "kadi-notation", "version": 1,
//    "meta": {"bot_version", "commit", "weights"},
//    "records": [{"format", "version", "seed", "players", "mode", "names", "personalities",
//                 "rules", "rounds": [{"seed", "hands", "actions": [entry...], "winner",
//                 "scores"}], "log"?}]}
#include <cstdint>
#include <string_view>

namespace kadi {

namespace capture_keys {
inline constexpr std::string_view FORMAT = "format";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view META = "meta";
inline constexpr std::string_view RECORDS = "records";
// Meta block.
inline constexpr std::string_view BOT_VERSION = "bot_version";
inline constexpr std::string_view COMMIT = "commit";
inline constexpr std::string_view WEIGHTS = "weights";
// Record.
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view MODE = "mode";
inline constexpr std::string_view NAMES = "names";
inline constexpr std::string_view PERSONALITIES = "personalities";
inline constexpr std::string_view RULES = "rules";
inline constexpr std::string_view ROUNDS = "rounds";
inline constexpr std::string_view LOG = "log";
// Round.
inline constexpr std::string_view HANDS = "hands";
inline constexpr std::string_view ACTIONS = "actions";
inline constexpr std::string_view WINNER = "winner";
inline constexpr std::string_view SCORES = "scores";
}  // namespace capture_keys

// A record's "mode".
namespace capture_modes {
inline constexpr std::string_view ROUND = "round";
inline constexpr std::string_view MATCH = "match";
}  // namespace capture_modes

// The personality a capture records for a seat that a person plays.
inline constexpr std::string_view HUMAN_PERSONALITY = "human";

// The seed a later round of a match record carries: it was dealt from the round before it.
inline constexpr std::int64_t FOLLOWING_ROUND_SEED = -1;

}  // namespace kadi

namespace kadi {

// Keys of the analysis report (and of its JSON file).
namespace analysis_keys {
inline constexpr std::string_view FILES = "files";
inline constexpr std::string_view PATH = "path";
inline constexpr std::string_view RECORDS = "records";
inline constexpr std::string_view META = "meta";
inline constexpr std::string_view VERIFIED = "verified";
inline constexpr std::string_view PERSONALITIES = "personalities";
inline constexpr std::string_view ROUNDS = "rounds";
inline constexpr std::string_view ROUND_WINS = "round_wins";
inline constexpr std::string_view MATCH_WINS = "match_wins";
inline constexpr std::string_view BANKED = "banked";
inline constexpr std::string_view CLOSE_CALLS = "close_calls";
inline constexpr std::string_view FILE = "file";
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view ROUND = "round";
inline constexpr std::string_view ACTION_INDEX = "action_index";
inline constexpr std::string_view PLAYER = "player";
inline constexpr std::string_view HAND = "hand";
inline constexpr std::string_view TOP_CARD = "top_card";
inline constexpr std::string_view PENALTY_STACK = "penalty_stack";
inline constexpr std::string_view CHOSEN = "chosen";
inline constexpr std::string_view RUNNER_UP = "runner_up";
inline constexpr std::string_view MARGIN = "margin";
inline constexpr std::string_view ACTION = "action";
inline constexpr std::string_view SCORE = "score";
inline constexpr std::string_view PENALTY_AUDIT = "penalty_audit";
inline constexpr std::string_view OPENINGS = "openings";
inline constexpr std::string_view BLOCKED = "blocked";
inline constexpr std::string_view SERVED = "served";
inline constexpr std::string_view FORWARDED = "forwarded";
inline constexpr std::string_view OTHER = "other";
inline constexpr std::string_view BY_ACE_LACK = "by_ace_lack";
inline constexpr std::string_view DEMAND_AUDIT = "demand_audit";
inline constexpr std::string_view DEMANDS = "demands";
inline constexpr std::string_view SATISFIED = "satisfied";
inline constexpr std::string_view FORCED_DRAW = "forced_draw";
// Buckets of the penalty audit by the target's believed lack of Aces.
inline constexpr std::string_view NO_ACE_LACK = "0";
inline constexpr std::string_view SOME_ACE_LACK = "1+";
}  // namespace analysis_keys

// Keys of the alignment report (and of its JSON file).
namespace alignment_keys {
inline constexpr std::string_view FILES = "files";
inline constexpr std::string_view PATH = "path";
inline constexpr std::string_view RECORDS = "records";
inline constexpr std::string_view META = "meta";
inline constexpr std::string_view PERSONALITIES = "personalities";
inline constexpr std::string_view DECISIONS = "decisions";
inline constexpr std::string_view ALIGNED = "aligned";
inline constexpr std::string_view BLUFFS = "bluffs";
inline constexpr std::string_view GAPS = "gaps";
inline constexpr std::string_view CATEGORY = "category";
inline constexpr std::string_view NOTE = "note";
inline constexpr std::string_view KNOB = "knob";
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view ROUND_SEED = "round_seed";
inline constexpr std::string_view SEAT = "seat";
inline constexpr std::string_view PERSONALITY = "personality";
inline constexpr std::string_view CHOSEN = "chosen";
inline constexpr std::string_view CRITIC = "critic";
}  // namespace alignment_keys

// Exit codes of the analysis and alignment tools.
inline constexpr int CAPTURE_TOOL_OK = 0;
// No capture named, a report path that names one of the captures, or the JSON report not written.
inline constexpr int CAPTURE_TOOL_FAILED = 1;

// Switches both tools share; a bare word is a capture path.
namespace capture_tool_switches {
inline constexpr std::string_view PREFIX = "--";
inline constexpr std::string_view OUT = "--out";
}  // namespace capture_tool_switches

}  // namespace kadi
