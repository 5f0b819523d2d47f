/*
 * Reads capture files as JSON, plays their recorded moves through the engine again and compares
 * the outcome, then searches an optional log for marker texts. The command line becomes an options
 * struct, run_replay_check turns away requests it cannot use, and one ReplayCheck object does the
 * rest. A record's shape is checked before its first deal; after that one GameState passes from
 * deal to move to move, so a refused move ends that record. Problems go into counters shared by
 * the whole run, so a bad capture does not stop the next, and the exit code comes from those
 * counters.
 */
#include "dev/replay_check.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "ai/tool_support.h"
#include "dev/object_file.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "players/match_runner.h"

namespace kadi {

namespace {

namespace fs = std::filesystem;
namespace sw = replay_check_switches;

// These are printf-style patterns filled in by line_of, so the arguments must match the
// placeholders in order and type. That is why the callers cast 64-bit counts to long long for %lld
// and pass c_str() for %s.
constexpr const char* USAGE = "usage: %s <capture.json> [--dir DIR] [--log LOG] [--round N] [--quiet]";
constexpr const char* NO_CAPTURES = "no captures to check";
constexpr const char* NO_FOLDER = "could not open capture folder %s: %s";
constexpr const char* COULD_NOT_READ = "[fail] %s -- could not read: %s";
constexpr const char* CAPTURE_HEADING = "=== capture: %s ===";
constexpr const char* META_LINE = "[meta] bot_version=%s commit=%s weights=%s";
constexpr const char* NO_RECORDS = "[fail] %s -- no records";
constexpr const char* PASSED = "[pass] %s -- %lld record(s), commit %s";
constexpr const char* DIVERGED = "[fail] %s -- divergence above; the capture's commit is %s";
constexpr const char* NO_PLAYERS = "record has no players";
constexpr const char* TOO_MANY_PLAYERS = "record has %d players; a table seats at most %d";
constexpr const char* ROUNDS_NOT_A_LIST = "record's \"rounds\" is not a list";
constexpr const char* ROUND_NOT_AN_OBJECT = "record's round %lld is not an object";
constexpr const char* ACTIONS_NOT_A_LIST = "record's round %lld: \"actions\" is not a list";
constexpr const char* NO_ACTIONS = "record holds no actions";
constexpr const char* NO_SUCH_ROUND = "[fail] %s -- no round %lld to show: its records hold at most %lld round(s)";
constexpr const char* NEGATIVE_ROUND = "--round %lld: rounds count from 1 (0 shows every round)";
constexpr const char* RECORD_LINE = "[record] %s, %d players, seed %s";
constexpr const char* ROUND_HEADING = "--- round %lld (seed %lld, %lld actions) ---";
constexpr const char* MOVE_DIVERGED = "round %lld move %lld diverged: %s (%s)";
constexpr const char* MOVE_LINE = "%4lld. %-14s %-28s [%s]";
constexpr const char* ROUND_OVER = "round %lld over: winner %s, totals %s (%s)";
constexpr const char* MATCH_OVER = "match over after round %lld";
constexpr const char* UNNAMED_SEAT = "seat %d";
constexpr const char* NO_LOG = "could not read log %s: %s";
constexpr const char* LOG_LINE = "[log:%lld] %s";
constexpr const char* LOG_SUMMARY = "[log] %s: %lld suspicious line(s)";
constexpr const char* REVIEW = "[review] %lld capture(s), %lld failure(s), %lld suspicious log line(s)";
constexpr std::string_view VERDICT_OK = "ok";
constexpr std::string_view WINNER_MISMATCH = "WINNER MISMATCH";
constexpr std::string_view TOTALS_MISMATCH = " / TOTALS MISMATCH";
constexpr std::string_view UNKNOWN_VALUE = "?";
constexpr std::string_view JSON_SUFFIX = ".json";
constexpr std::string_view EVENT_SEPARATOR = ", ";
constexpr std::string_view BLANKS = " \t\r\n\f\v";
// Upper limit only: a shorter weights value is shown whole.
constexpr std::size_t WEIGHTS_SHOWN = 12;
constexpr int MIN_PLAYERS = 2;

// How the detail lines show an action.
constexpr std::string_view PLAY_TEXT = "play ";
constexpr std::string_view DRAW_TEXT = "draw";
constexpr std::string_view ACCEPT_SKIP_TEXT = "accept skip";
constexpr std::string_view CALL_KADI_TEXT = "NIKO KADI!";
constexpr std::string_view CATCH_TEXT = "catch!";
constexpr std::string_view PASS_TEXT = "pass";

// Maps the action's type to a short phrase; only a play also shows its cards. A type not listed
// here falls through to the whole action as JSON, so the detail line still shows what was
// recorded.
std::string action_text(const Json& action) {
	const std::string type = json_string(member(action, action_keys::TYPE));
	if (type == LegalMoves::PLAY) {
		return std::string(PLAY_TEXT) + compact(member(action, action_keys::CARDS));
	}
	if (type == LegalMoves::DRAW) {
		return std::string(DRAW_TEXT);
	}
	if (type == LegalMoves::ACCEPT_SKIP) {
		return std::string(ACCEPT_SKIP_TEXT);
	}
	if (type == LegalMoves::CALL_KADI) {
		return std::string(CALL_KADI_TEXT);
	}
	if (type == LegalMoves::CATCH) {
		return std::string(CATCH_TEXT);
	}
	if (type == LegalMoves::PASS) {
		return std::string(PASS_TEXT);
	}
	return compact(action);
}

// The system's reason in the lower case of the tools' lines.
std::string lower_first(std::string reason) {
	// Only a leading ASCII capital changes, so "No such file" becomes "no such file" and the rest
	// of the message keeps its case.
	if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
		reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
	}
	return reason;
}

// Text made only of blanks gives an empty string. Log lines are split at '\n' alone, so this is
// also what drops the '\r' of a file with Windows line ends.
std::string trimmed(std::string_view text) {
	const std::size_t first = text.find_first_not_of(BLANKS);
	if (first == std::string_view::npos) {
		return {};
	}
	const std::size_t last = text.find_last_not_of(BLANKS);
	return std::string(text.substr(first, last - first + 1));
}

// The list must hold one entry for each seat, so three recorded totals against four players differ
// at once. A value that is not integral also counts as a difference; otherwise the fallback 0
// could match a seat that has 0 points.
bool totals_differ(const Json& recorded, const GameState& state) {
	if (recorded.size() != static_cast<std::size_t>(state.player_count())) {
		return true;
	}
	for (std::size_t seat = 0; seat < recorded.size(); ++seat) {
		if (!is_integral(recorded[seat]) || json_int(recorded[seat], 0) != state.scores[seat]) {
			return true;
		}
	}
	return false;
}

// Walks the seats in the order totals_differ uses, so the printed list can be held against the
// recorded one position by position.
Json totals_of(const GameState& state) {
	Json totals = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		totals.push_back(state.scores[static_cast<std::size_t>(seat)]);
	}
	return totals;
}

// Carries the state of one run. It keeps references to the options and both streams, so these must
// outlive it, and its counters are not reset, so an object is meant for a single run() call.
class ReplayCheck {
public:
	// Naming a folder hides the details just as --quiet does. Pass lines, problems and the log's
	// findings are still printed in that mode.
	ReplayCheck(const ReplayCheckOptions& options, std::ostream& out, std::ostream& err)
		: _options(options), _summary(options.quiet || options.dir.has_value()), _out(out), _err(err) {}

	int run() {
		// A copy, because the folder's files are added behind the named paths. A file reached both
		// ways is checked and counted twice.
		std::vector<std::string> captures = _options.paths;
		if (_options.dir) {
			_add_folder(*_options.dir, captures);
		}
		// A run that only scans a log needs no captures. Without a log an empty list is a failure:
		// a folder that cannot be opened, with no other path named, counts 2 failures, one in
		// _add_folder and one here.
		if (captures.empty() && !_options.log) {
			_err << NO_CAPTURES << '\n';
			++_failures;
		}
		for (const std::string& path : captures) {
			_check_capture(path);
		}
		if (_options.log) {
			_scan_log(*_options.log);
		}
		_out << '\n'
		     << line_of(REVIEW, static_cast<long long>(_examined), static_cast<long long>(_failures),
		                static_cast<long long>(_suspicious))
		     << '\n';
		// Suspicious log lines fail the run even when every capture replays.
		return _failures > 0 || _suspicious > 0 ? REPLAY_CHECK_FAIL : REPLAY_CHECK_PASS;
	}

private:
	void _add_folder(const std::string& dir, std::vector<std::string>& captures) {
		const fs::path folder = resolve_data_path(dir);
		// The error_code overloads report a missing or locked folder through ec instead of
		// throwing, so the run can go on to the other captures and the log.
		std::error_code ec;
		fs::directory_iterator it(folder, ec);
		if (ec) {
			const std::string why = ec == std::errc::no_such_file_or_directory ? std::string(object_file_problems::NOT_FOUND)
			                                                                    : lower_first(ec.message());
			// The folder looked in, so a relative name taken inside the data folder is not a puzzle.
			_err << line_of(NO_FOLDER, folder.string().c_str(), why.c_str()) << '\n';
			++_failures;
			return;
		}
		std::vector<std::string> found;
		for (const fs::directory_iterator end; it != end; it.increment(ec)) {
			if (ec) {
				break;
			}
			const std::string name = it->path().filename().string();
			std::error_code kind;
			// The length test must come first: for "a.js" the subtraction 4 - 5 would wrap round
			// to a huge position. The match is case-sensitive, so "A.JSON" is left out. An entry
			// whose kind cannot be read is not taken for a folder, and any trouble with it shows
			// when it is read.
			if (!it->is_directory(kind) && name.size() >= JSON_SUFFIX.size() &&
			    name.compare(name.size() - JSON_SUFFIX.size(), JSON_SUFFIX.size(), JSON_SUFFIX) == 0) {
				found.push_back((folder / name).string());
			}
		}
		// Directory order is unspecified, so sorting keeps the report the same from run to run.
		// Only the folder's files are sorted; paths named by the user keep their order.
		std::sort(found.begin(), found.end());
		captures.insert(captures.end(), found.begin(), found.end());
	}

	void _check_capture(const std::string& path) {
		// Counted before reading, so an unreadable file still shows up in the number of captures
		// examined.
		++_examined;
		const fs::path resolved = resolve_data_path(path);
		const ObjectFile file = read_object_file(resolved);
		if (!file.value) {
			_err << line_of(COULD_NOT_READ, resolved.string().c_str(), file.problem.c_str()) << '\n';
			++_failures;
			return;
		}
		// This reference and those taken from it point into file, which has to stay alive until
		// the end of the method.
		const Json& capture = *file.value;
		const Json& meta = member(capture, capture_keys::META);
		const std::string commit = value_text(member(meta, capture_keys::COMMIT), "");
		if (!_summary) {
			const std::string weights = value_text(member(meta, capture_keys::WEIGHTS), "").substr(0, WEIGHTS_SHOWN);
			_out << line_of(CAPTURE_HEADING, path.c_str()) << '\n'
			     << line_of(META_LINE, value_text(member(meta, capture_keys::BOT_VERSION), UNKNOWN_VALUE).c_str(),
			                commit.c_str(), weights.c_str())
			     << '\n';
		}
		const Json& records = member(capture, capture_keys::RECORDS);
		if (!records.is_array() || records.empty()) {
			_err << line_of(NO_RECORDS, path.c_str()) << '\n';
			++_failures;
			return;
		}
		// _replay_record reports trouble only by raising _failures, so this snapshot tells whether
		// this capture added any. With 2 failures before and 3 after, the capture diverged,
		// whatever earlier ones did.
		const std::int64_t before = _failures;
		std::int64_t most_rounds = 0;
		for (const Json& record : records) {
			most_rounds = std::max(most_rounds, _replay_record(record));
		}
		// A round asked for by number that no record holds is a mistake worth failing on, not an
		// empty detail.
		const bool replayed = _failures == before;
		// With --round 5 and records of 2 and 3 rounds, most_rounds is 3 and the request fails.
		// The default 0 cannot exceed it.
		if (_options.round > most_rounds) {
			_err << line_of(NO_SUCH_ROUND, path.c_str(), static_cast<long long>(_options.round),
			                static_cast<long long>(most_rounds))
			     << '\n';
			++_failures;
			// When the replay itself went well, the missing round is the only thing to report, and
			// neither the pass line nor the divergence line would be true. Otherwise the
			// divergence line still follows.
			if (replayed) {
				return;
			}
		}
		if (replayed) {
			_out << line_of(PASSED, path.c_str(), static_cast<long long>(records.size()), commit.c_str()) << '\n';
		} else {
			_err << line_of(DIVERGED, path.c_str(), commit.c_str()) << '\n';
		}
	}

	// Rounds are dealt from their own seeds with knocked-out seats and totals carried, as a table
	// plays them. A match record's later rounds carry -1 as their seed: they were dealt from the
	// generator of the round before, so they are dealt that way here too.
	// Returns the number of rounds the record holds (0 when it is refused before its rounds).
	std::int64_t _replay_record(const Json& record) {
		const int players = json_int32(member(record, capture_keys::PLAYERS), 0);
		if (players < MIN_PLAYERS) {
			return _refuse(NO_PLAYERS);
		}
		// More seats than the engine holds would be dealt to fewer and every later seat's action
		// refused as out of turn: name the real fault instead.
		if (players > MAX_SEATS) {
			return _refuse(line_of(TOO_MANY_PLAYERS, players, MAX_SEATS));
		}
		const Json& rounds = member(record, capture_keys::ROUNDS);
		// A missing list is let through here and read as empty; the count of actions below then
		// refuses the record.
		if (!rounds.is_null() && !rounds.is_array()) {
			return _refuse(ROUNDS_NOT_A_LIST);
		}
		// This first pass looks at the whole record before anything is dealt, so a malformed round
		// 4 refuses it before round 1 is replayed or printed. index ends as the number of rounds
		// held, which the later returns hand back even when the replay stops early.
		std::int64_t actions = 0;
		std::int64_t index = 0;
		for (const Json& round : list_or_empty(rounds)) {
			++index;
			if (!round.is_object()) {
				return _refuse(line_of(ROUND_NOT_AN_OBJECT, static_cast<long long>(index)));
			}
			const Json& entries = member(round, capture_keys::ACTIONS);
			if (!entries.is_null() && !entries.is_array()) {
				return _refuse(line_of(ACTIONS_NOT_A_LIST, static_cast<long long>(index)));
			}
			actions += static_cast<std::int64_t>(list_or_empty(entries).size());
		}
		// Nothing replayed proves nothing: such a record must not pass.
		if (actions == 0) {
			return _refuse(NO_ACTIONS);
		}
		const HouseRules rules = HouseRules::from_dict(object_or_empty(member(record, capture_keys::RULES)));
		const Json& names = list_or_empty(member(record, capture_keys::NAMES));
		const bool match = json_string(member(record, capture_keys::MODE)) == capture_modes::MATCH;
		if (!_summary) {
			_out << line_of(RECORD_LINE, value_text(member(record, capture_keys::MODE), capture_modes::ROUND).c_str(),
			                players, value_text(member(record, capture_keys::SEED), "0").c_str())
			     << '\n';
		}
		// A seat without a recorded name falls back to its number. That includes the winner -1 of
		// a round nobody won, shown as "seat -1".
		const auto name_of = [&names](int seat) {
			if (seat >= 0 && static_cast<std::size_t>(seat) < names.size()) {
				return value_text(names[static_cast<std::size_t>(seat)], "");
			}
			return line_of(UNNAMED_SEAT, seat);
		};

		GameState state;
		bool dealt_before = false;
		std::int64_t number = 0;
		for (const Json& round : list_or_empty(member(record, capture_keys::ROUNDS))) {
			++number;
			const bool detail = !_summary && (_options.round == 0 || _options.round == number);
			const std::int64_t seed = json_int(member(round, capture_keys::SEED), 0);
			// The first round has nothing to carry and is dealt from its seed. A later round goes
			// to _redeal in a match, where the recorded seed serves only for the heading, and
			// otherwise to _deal with carry on. Both read the old state before the assignment
			// replaces it.
			state = match && dealt_before ? _redeal(state) : _deal(state, players, rules, seed, dealt_before);
			dealt_before = true;
			const Json& entries = list_or_empty(member(round, capture_keys::ACTIONS));
			if (detail) {
				_out << '\n'
				     << line_of(ROUND_HEADING, static_cast<long long>(number), static_cast<long long>(seed),
				                static_cast<long long>(entries.size()))
				     << '\n';
			}
			std::int64_t move = 0;
			for (const Json& entry : entries) {
				++move;
				// A missing player becomes -1, so the move cannot be taken for one by seat 0.
				const int player = json_int32(member(entry, record_keys::PLAYER), -1);
				const Json& given = member(entry, record_keys::ACTION);
				const Json action = given.is_null() ? Json::object() : given;
				KadiEngine::Result result = KadiEngine::apply_action(state, player, action);
				// The first refused move ends the record, since the recorded moves after it assume
				// a position that was not reached and would only add follow-on errors. Returning
				// index keeps the record's full round count for the --round test.
				if (!result.ok) {
					_err << line_of(MOVE_DIVERGED, static_cast<long long>(number), static_cast<long long>(move),
					                result.error.c_str(), compact(action).c_str())
					     << '\n';
					++_failures;
					return index;
				}
				state = std::move(result.state);
				if (detail) {
					std::string types;
					for (const Json& event : result.events) {
						if (!types.empty()) {
							types += EVENT_SEPARATOR;
						}
						types += json_string(member(event, Events::KEY_TYPE));
					}
					_out << line_of(MOVE_LINE, static_cast<long long>(move), name_of(player).c_str(),
					                action_text(action).c_str(), types.c_str())
					     << '\n';
				}
			}
			std::string verdict(VERDICT_OK);
			// A round recorded without a winner is read as -1, the engine's value for no winner. A
			// mismatch here does not stop the replay, and wrong totals are counted separately, so
			// one round can add 2 failures.
			if (state.winner != json_int32(member(round, capture_keys::WINNER), -1)) {
				verdict = WINNER_MISMATCH;
				++_failures;
			}
			const Json& scores = member(round, capture_keys::SCORES);
			// Totals are compared only when the record has some; a missing or empty list is no
			// mismatch.
			if (scores.is_array() && !scores.empty() && totals_differ(scores, state)) {
				verdict += TOTALS_MISMATCH;
				++_failures;
			}
			if (detail) {
				_out << line_of(ROUND_OVER, static_cast<long long>(number), name_of(state.winner).c_str(),
				                compact(totals_of(state)).c_str(), verdict.c_str())
				     << '\n';
			}
			// No further round is dealt once the engine has ended the match; the returned count
			// still covers the whole record.
			if (state.phase == Phase::MATCH_OVER) {
				if (detail) {
					_out << line_of(MATCH_OVER, static_cast<long long>(number)) << '\n';
				}
				return index;
			}
		}
		return index;
	}

	// The 0 lets callers return this call directly, and it keeps a refused record from raising the
	// round count that --round is tested against.
	std::int64_t _refuse(const std::string& reason) {
		_err << reason << '\n';
		++_failures;
		return 0;
	}

	// A round dealt from its own seed, with the knocked-out seats and totals of the one before.
	static GameState _deal(const GameState& previous, int players, const HouseRules& rules, std::int64_t seed,
	                       bool carry) {
		std::array<bool, MAX_SEATS> knocked{};
		if (carry) {
			knocked = previous.eliminated;
		}
		// Keeps the span inside the fixed array even if more seats are asked for than it holds.
		const auto seats = static_cast<std::size_t>(std::min(players, MAX_SEATS));
		// The 0 starts the event numbering afresh, in the place where _redeal passes on the
		// finished round's number.
		KadiEngine::Result dealt = KadiEngine::new_round(players, rules, seed, 0, std::span<const bool>(knocked.data(), seats));
		GameState state = std::move(dealt.state);
		if (carry) {
			// new_round is not given the old totals, so they have to be put back after the deal.
			state.scores = previous.scores;
		}
		return state;
	}

	// The next round of a match, dealt as the match runner deals it: from the finished round's
	// generator, with its rules, event numbering, knocked-out seats and totals.
	static GameState _redeal(const GameState& finished) {
		// Drawing from the generator changes it, so the draw is made on a copy and the finished
		// round stays as it was.
		GameState done = finished.clone();
		// Exactly one draw: the match's later deals depend on the generator's position, so one
		// more or one fewer would give different hands.
		const std::int64_t seed = done.rng.next_u32();
		const auto seats = static_cast<std::size_t>(done.player_count());
		KadiEngine::Result dealt = KadiEngine::new_round(done.player_count(), done.rules(), seed, done.seq,
		                                                 std::span<const bool>(done.eliminated.data(), seats));
		GameState state = std::move(dealt.state);
		state.scores = done.scores;
		return state;
	}

	void _scan_log(const std::string& log) {
		const fs::path resolved = resolve_data_path(log);
		const TextRead read = read_text_file(resolved);
		// Covers both a file that is not there and one that cannot be read. Either way the run
		// fails, and no summary line is printed for the log.
		if (!read.exists) {
			const std::string why = read.unreadable ? lower_first(read.error) : std::string(object_file_problems::NOT_FOUND);
			_err << line_of(NO_LOG, resolved.string().c_str(), why.c_str()) << '\n';
			++_failures;
			return;
		}
		std::int64_t count = 0;
		std::int64_t number = 0;
		std::size_t start = 0;
		const std::string_view text = read.text;
		// The <= lets the last line through when it has no line end. For "a\nERROR" (7 characters)
		// start goes 0, 2, 8 and both lines are seen. After a final '\n' one empty line is read,
		// which matches no marker.
		while (start <= text.size()) {
			std::size_t end = text.find('\n', start);
			if (end == std::string_view::npos) {
				end = text.size();
			}
			const std::string_view line = text.substr(start, end - start);
			++number;
			// A line counts once however many markers it holds: "SCRIPT ERROR" also contains
			// "ERROR" but adds 1.
			const bool marked = std::any_of(ERROR_MARKERS.begin(), ERROR_MARKERS.end(), [line](std::string_view marker) {
				return line.find(marker) != std::string_view::npos;
			});
			if (marked) {
				++count;
				_out << line_of(LOG_LINE, static_cast<long long>(number), trimmed(line).c_str()) << '\n';
			}
			start = end + 1;
		}
		_suspicious += count;
		_out << line_of(LOG_SUMMARY, log.c_str(), static_cast<long long>(count)) << '\n';
	}

	const ReplayCheckOptions& _options;
	const bool _summary;
	std::ostream& _out;
	std::ostream& _err;
	std::int64_t _examined = 0;
	// Counts problems, not captures, so a single capture can add several and this may exceed
	// _examined.
	std::int64_t _failures = 0;
	std::int64_t _suspicious = 0;
};

}  // namespace

// Unknown switches, and a switch whose value is missing at the end, are passed over silently. A
// repeated --dir, --log or --round keeps the last value, while bare words add up. Stepping i over
// a value keeps it from being read again as a capture path.
ReplayCheckOptions parse_replay_check_arguments(const Arguments& args) {
	ReplayCheckOptions options;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_value = i + 1 < args.size();
		if (arg == sw::DIR) {
			if (has_value) {
				options.dir = args[++i];
			}
		} else if (arg == sw::LOG) {
			if (has_value) {
				options.log = args[++i];
			}
		} else if (arg == sw::ROUND) {
			if (has_value) {
				options.round = number_value(args[++i]);
			}
		} else if (arg == sw::QUIET) {
			options.quiet = true;
		} else if (arg.rfind(sw::PREFIX, 0) != 0) {
			options.paths.push_back(arg);
		}
	}
	return options;
}

int run_replay_check(const ReplayCheckOptions& options, std::string_view program, std::ostream& out, std::ostream& err) {
	// --quiet or --round alone names nothing to check, so it gets the usage line too.
	if (options.paths.empty() && !options.dir && !options.log) {
		err << line_of(USAGE, std::string(program).c_str()) << '\n';
		return REPLAY_CHECK_NOTHING_TO_DO;
	}
	// A negative number would match no round and never exceed the rounds held, so without this
	// test the check could pass while showing none of the detail asked for.
	if (options.round < 0) {
		err << line_of(NEGATIVE_ROUND, static_cast<long long>(options.round)) << '\n';
		return REPLAY_CHECK_FAIL;
	}
	ReplayCheck check(options, out, err);
	return check.run();
}

}  // namespace kadi
