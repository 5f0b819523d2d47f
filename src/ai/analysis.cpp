/*
 * Replays the records of each capture file, then tallies those that pass into one JSON report that
 * is printed or written out once the files are read. Control runs from run_analyse through
 * add_file and add_capture to add_verified_record, which counts the record per personality and
 * then audits each entry that carries a decision. The close-call check needs only the entry
 * itself, while the penalty and demand audits look ahead in the same round for the target seat's
 * next entry. Everything shares _report, whose sections the constructor creates up front. print
 * only reads that report, so it can run after any number of files, also none.
 */
#include "ai/analysis.h"

#include <algorithm>
#include <optional>
#include <set>

#include "ai/capture_keys.h"
#include "ai/capture_verify.h"
#include "ai/notation.h"
#include "ai/tool_support.h"
#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "players/bot_keys.h"
#include "players/match_runner.h"

namespace kadi {

namespace {

namespace k = analysis_keys;

// These are printf-style formats, so the arguments must match them in number, order and type.
// Counts are cast to long long because std::int64_t is a plain long on some platforms and %lld
// would not fit it.
constexpr const char* FILE_HEADING = "=== %s -- %lld records, bot %s (%s) ===";
constexpr const char* RECORD_FAILED = "  record seed %s FAILED replay verification";
constexpr const char* PERSONALITIES_HEADING = "=== personalities ===";
constexpr const char* PERSONALITY_LINE = "  %-12s records %3lld  round wins %3lld  match wins %3lld  banked %4lld";
constexpr const char* OPENINGS_HEADING = "=== penalty openings: %lld (blocked %lld, served %lld, forwarded %lld, other %lld) ===";
constexpr const char* BUCKET_LINE = "  ace_lack %-3s openings %3lld -> blocked %2lld, served %2lld, forwarded %2lld";
constexpr const char* DEMANDS_HEADING = "=== suit demands: %lld (forced draw %.0f%%) ===";
constexpr const char* CLOSE_HEADING = "=== close calls: %lld ===";
constexpr const char* CLOSE_WHERE = "  seed %-6lld round %lld seat %lld  hand [%s]  top %s";
constexpr const char* CLOSE_CHOSE = "    chose   %-22s %.1f";
constexpr const char* CLOSE_MISSED = "    missed  %-22s %.1f  (margin %.1f)";
constexpr std::string_view UNKNOWN_VALUE = "?";
constexpr std::string_view NO_GIT = "no git";
constexpr double PERCENT = 100.0;

// Serves both for the overall penalty audit and for each ace-lack bucket, so a bucket also carries
// its own, unfilled, BY_ACE_LACK object.
Json penalty_counts() {
	Json counts = Json::object();
	counts[k::BLOCKED] = 0;
	counts[k::BY_ACE_LACK] = Json::object();
	counts[k::FORWARDED] = 0;
	counts[k::OPENINGS] = 0;
	counts[k::OTHER] = 0;
	counts[k::SERVED] = 0;
	return counts;
}

// Works on a reference into the report, so the new count is stored in place.
void bump(Json& counts, std::string_view key) {
	Json& slot = counts[key];
	slot = json_int(slot, 0) + 1;
}

std::int64_t count_of(const Json& counts, std::string_view key) { return json_int(member(counts, key), 0); }

// A score that is missing or not a number ranks as 0.0, so such an option still takes part in the
// comparison and beats negative scores.
double score_of_option(const Json& option) {
	const Json& score = member(option, report_keys::SCORE);
	return score.is_number() ? score.get<double>() : 0.0;
}

std::string type_of(const Json& action) { return json_string(member(action, action_keys::TYPE)); }

// The seat the entry's actor plays towards: (seat + direction) modulo the seat count, knocked-out
// seats included; none without "hand_counts".
std::optional<int> target_of(const Json& entry) {
	const Json& view = member(entry, record_keys::PUBLIC);
	const Json& counts = member(view, state_keys::HAND_COUNTS);
	// Leaving here on an empty list also keeps the seat count from being zero in the modulo below.
	if (!counts.is_array() || counts.empty()) {
		return std::nullopt;
	}
	const auto seats = static_cast<std::int64_t>(counts.size());
	const std::int64_t seat = json_int32(member(view, state_keys::SEAT), 0);
	const std::int64_t direction = json_int32(member(view, state_keys::DIRECTION), 1);
	// The remainder of a negative number is negative in C++, hence the second step. With 4 seats,
	// seat 0 and direction -1 give -1 % 4 = -1, then -1 + 4 = 3, so seat 3. Seat 3 with direction
	// 1 gives 4 % 4 = 0, and adding 4 before the last modulo leaves it at 0.
	return static_cast<int>((((seat + direction) % seats) + seats) % seats);
}

// The first later entry of the round whose actor is the target.
const Json* next_entry_of(const Json& entries, std::size_t index, int target) {
	// Entries of other seats in between are passed over. An entry without a player reads as -1,
	// which no target equals, since target_of yields 0 or more. The result points into entries and
	// lives no longer than they do.
	for (std::size_t i = index + 1; i < entries.size(); ++i) {
		if (json_int(member(entries[i], record_keys::PLAYER), -1) == target) {
			return &entries[i];
		}
	}
	return nullptr;
}

bool has_event(const Json& events, std::string_view type) {
	for (const Json& event : list_or_empty(events)) {
		if (json_string(member(event, Events::KEY_TYPE)) == type) {
			return true;
		}
	}
	return false;
}

// Scans to the end so that a later match replaces an earlier one. The result points into the
// caller's events, or is null when none matches.
const Json* last_event(const Json& events, std::string_view type) {
	const Json* found = nullptr;
	for (const Json& event : list_or_empty(events)) {
		if (json_string(member(event, Events::KEY_TYPE)) == type) {
			found = &event;
		}
	}
	return found;
}

// What the target did about an opened penalty, from its next entry.
std::string_view penalty_outcome(const Json* next) {
	// The target had no further entry in this round, so its answer is unknown.
	if (next == nullptr) {
		return k::OTHER;
	}
	const Json& action = member(*next, record_keys::ACTION);
	const std::string type = type_of(action);
	// The stack comes from the target's own entry, as it stood in the view recorded for that turn.
	// A draw counts as served only while that stack is above zero; a draw with nothing stacked
	// ends up under OTHER.
	const int stack = json_int32(member(member(*next, record_keys::PUBLIC), state_keys::PENALTY_STACK), 0);
	if (stack > 0 && type == LegalMoves::DRAW) {
		return k::SERVED;
	}
	if (type == LegalMoves::PLAY) {
		// The first card that is an ace or a penalty card decides, in the order played. A penalty
		// card followed by an ace is therefore forwarded, while an ace followed by a penalty card
		// is blocked.
		for (const std::string& code : codes_of(member(action, action_keys::CARDS))) {
			if (Cards::is_ace(code)) {
				return k::BLOCKED;
			}
			if (Cards::is_penalty(code)) {
				return k::FORWARDED;
			}
		}
	}
	return k::OTHER;
}

}  // namespace

AnalyseOptions parse_analyse_arguments(const Arguments& args) {
	AnalyseOptions options;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_value = i + 1 < args.size();
		if (arg == capture_tool_switches::OUT) {
			// A switch at the very end has no value to take, so it is dropped and the default
			// stays.
			if (has_value) {
				options.out = args[++i];
			}
		} else if (arg == analyse_switches::CLOSE) {
			if (has_value) {
				options.close = real_value(args[++i]);
			}
		} else if (arg == analyse_switches::MOVES) {
			// The value has to be stepped over, or the next turn of the loop would take it for a
			// capture path.
			if (has_value) {
				++i;
			}
		} else if (arg.rfind(capture_tool_switches::PREFIX, 0) != 0) {
			// rfind with position 0 tests only the start of the word, so a path with the prefix
			// further inside is still a path.
			options.paths.push_back(arg);
		}
	}
	return options;
}

int run_analyse(const AnalyseOptions& options, std::string_view program, std::ostream& out, std::ostream& err) {
	CaptureAnalysis analysis(options.close);
	// The callbacks refer to the local analysis and the caller's streams, so they must not be kept
	// beyond this call.
	const CaptureToolRun run{
		[&](const std::string& path) { analysis.add_file(path, out, err); },
		[&] { analysis.print(out); },
		[&] { return analysis.report(); },
	};
	return run_capture_tool(options.paths, options.out, program, run, out, err);
}

// Every section must exist from the start: print reads them through a const operator[], which
// cannot add a missing key, and add_capture holds a reference to one section while others are
// being filled.
CaptureAnalysis::CaptureAnalysis(double close_margin) : _close_margin(close_margin) {
	_report = Json::object();
	_report[k::CLOSE_CALLS] = Json::array();
	Json demands = Json::object();
	demands[k::DEMANDS] = 0;
	demands[k::FORCED_DRAW] = 0;
	demands[k::SATISFIED] = 0;
	_report[k::DEMAND_AUDIT] = std::move(demands);
	_report[k::FILES] = Json::array();
	_report[k::PENALTY_AUDIT] = penalty_counts();
	_report[k::PERSONALITIES] = Json::object();
}

void CaptureAnalysis::add_file(const std::string& path, std::ostream& out, std::ostream& err) {
	// A file that is not there or may not be read says so, not that it is no capture.
	if (capture_file_readable(path, err)) {
		add_capture(path, Notation::load(path), out, err);
	}
}

void CaptureAnalysis::add_capture(const std::string& path, const Json& capture, std::ostream& out, std::ostream& err) {
	// A refused capture leaves before anything is added, so it appears neither in the report's
	// file list nor under a heading.
	const std::optional<CaptureParts> parts = capture_parts(path, capture, err);
	if (!parts) {
		return;
	}
	const Json& records = parts->records;
	const Json& meta = parts->meta;
	Json file = capture_file_entry(path, *parts);
	// Starts as true and is cleared by the first record that fails; nothing sets it back.
	file[k::VERIFIED] = true;
	Json& files = _report[k::FILES];
	files.push_back(std::move(file));
	const std::size_t file_index = files.size() - 1;

	out << '\n'
	    << line_of(FILE_HEADING, path.c_str(), static_cast<long long>(records.size()),
	               value_text(member(meta, capture_keys::BOT_VERSION), UNKNOWN_VALUE).c_str(),
	               value_text(member(meta, capture_keys::COMMIT), NO_GIT).c_str())
	    << '\n';

	// One failing record does not stop the file: it is named on err and left out of all tallies,
	// and the next ones are still analysed. The record count in the heading includes it.
	for (const Json& record : records) {
		if (!replays_with_winners(record)) {
			files[file_index][k::VERIFIED] = false;
			err << line_of(RECORD_FAILED, value_text(member(record, capture_keys::SEED), UNKNOWN_VALUE).c_str()) << '\n';
			continue;
		}
		add_verified_record(path, record);
	}
}

void CaptureAnalysis::add_verified_record(const std::string& path, const Json& record) {
	_count_record(record);
	const Json& rounds = list_or_empty(member(record, capture_keys::ROUNDS));
	for (std::size_t r = 0; r < rounds.size(); ++r) {
		// The whole entry list is passed on, not just the entries with decisions, because the
		// target's answer may be an entry that has none.
		const Json& entries = list_or_empty(member(rounds[r], capture_keys::ACTIONS));
		for (std::size_t a = 0; a < entries.size(); ++a) {
			const Json& decision = member(entries[a], record_keys::DECISION);
			if (decision.is_object() && !decision.empty()) {
				_audit_entry(path, record, entries, r, a);
			}
		}
	}
}

// Records and rounds count once per record for every personality that sits in it; a match banks
// its final totals, any other record every round's points.
void CaptureAnalysis::_count_record(const Json& record) {
	Json& table = _report[k::PERSONALITIES];
	const Json& seats = list_or_empty(member(record, capture_keys::PERSONALITIES));
	std::vector<std::string> names;
	for (const Json& name : seats) {
		names.push_back(value_text(name, ""));
	}
	// Yields null for a seat without a name, which add then ignores, so surplus scores and a best
	// seat of -1 need no check of their own.
	const auto personality_at = [&](std::int64_t seat) -> Json* {
		if (seat < 0 || seat >= static_cast<std::int64_t>(names.size())) {
			return nullptr;
		}
		return &table[names[static_cast<std::size_t>(seat)]];
	};
	const auto add = [](Json* entry, std::string_view key, std::int64_t amount) {
		if (entry != nullptr) {
			(*entry)[key] = json_int((*entry)[key], 0) + amount;
		}
	};
	// All rows are made before any amount is added, so the lookups below find complete rows and
	// insert nothing while a row pointer is in use.
	for (const std::string& name : names) {
		if (!table.contains(name)) {
			Json counts = Json::object();
			counts[k::BANKED] = 0;
			counts[k::MATCH_WINS] = 0;
			counts[k::RECORDS] = 0;
			counts[k::ROUND_WINS] = 0;
			counts[k::ROUNDS] = 0;
			table[name] = std::move(counts);
		}
	}
	const Json& rounds = list_or_empty(member(record, capture_keys::ROUNDS));
	const int players = record_players(record);
	// The set removes repeated names. With seats A, A, B the personality A gains one record, yet
	// the points of both its seats are banked below. The number of rounds goes into the report but
	// is not printed.
	for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {
		add(&table[name], k::RECORDS, 1);
		add(&table[name], k::ROUNDS, static_cast<std::int64_t>(rounds.size()));
	}
	const bool match = json_string(member(record, capture_keys::MODE)) == capture_modes::MATCH;
	for (const Json& round : rounds) {
		// In a match the scores are running totals, so only the last round's may be banked. Totals
		// of 5 and then 12 for a seat bank 12, not 17.
		if (!match) {
			const Json& scores = list_or_empty(member(round, capture_keys::SCORES));
			for (std::size_t seat = 0; seat < scores.size(); ++seat) {
				add(personality_at(static_cast<std::int64_t>(seat)), k::BANKED, json_int32(scores[seat], 0));
			}
		}
		// A missing winner reads as -1 and, like a seat outside the player count, credits nobody.
		const std::int64_t winner = json_int(member(round, capture_keys::WINNER), -1);
		if (winner >= 0 && winner < players) {
			add(personality_at(winner), k::ROUND_WINS, 1);
		}
	}
	if (match && !rounds.empty()) {
		const Json& totals = list_or_empty(member(rounds.back(), capture_keys::SCORES));
		std::int64_t best_seat = -1;
		std::int64_t best = 0;
		for (std::size_t seat = 0; seat < totals.size(); ++seat) {
			const std::int64_t total = json_int32(totals[seat], 0);
			add(personality_at(static_cast<std::int64_t>(seat)), k::BANKED, total);
			// The lowest total wins the match, and the strict comparison leaves a tie with the
			// lower seat: totals 12, 7, 7 give the win to seat 1. The test on best_seat lets the
			// first seat start the search whatever its total.
			if (best_seat < 0 || total < best) {
				best_seat = static_cast<std::int64_t>(seat);
				best = total;
			}
		}
		add(personality_at(best_seat), k::MATCH_WINS, 1);
	}
}

void CaptureAnalysis::_audit_entry(const std::string& path, const Json& record, const Json& entries, std::size_t round,
                                   std::size_t index) {
	const Json& entry = entries[index];
	const Json& decision = member(entry, record_keys::DECISION);
	const Json& view = member(entry, record_keys::PUBLIC);

	// Close call: the top-scored option against the best different one.
	const Json& options = list_or_empty(member(decision, report_keys::SCORES));
	if (options.size() >= 2) {
		// The strict comparison keeps the first of several equally high options.
		std::size_t chosen = 0;
		for (std::size_t i = 1; i < options.size(); ++i) {
			if (score_of_option(options[i]) > score_of_option(options[chosen])) {
				chosen = i;
			}
		}
		const Json& chosen_action = member(options[chosen], report_keys::ACTION);
		const double chosen_score = score_of_option(options[chosen]);
		std::optional<std::size_t> runner_up;
		for (std::size_t i = 0; i < options.size(); ++i) {
			const double score = score_of_option(options[i]);
			// Skips the chosen option and exact repeats of it, which would otherwise give a
			// meaningless margin of 0. A different action with the same score stays in and does
			// give a margin of 0.
			if (i == chosen || (member(options[i], report_keys::ACTION) == chosen_action && score == chosen_score)) {
				continue;
			}
			if (!runner_up || score > score_of_option(options[*runner_up])) {
				runner_up = i;
			}
		}
		if (runner_up) {
			const Json& runner_action = member(options[*runner_up], report_keys::ACTION);
			const double runner_score = score_of_option(options[*runner_up]);
			const double margin = chosen_score - runner_score;
			// The limit is inclusive, and the margin is not negative because the chosen score is
			// the highest. With the default of 5.0, scores 12.0, 9.5 and 3.0 give a margin of 2.5
			// and are recorded; 12.0 against 6.0 gives 6.0 and is not. Moves that share a label
			// are left out, as the printed lines would look the same.
			if (margin <= _close_margin && action_label(chosen_action) != action_label(runner_action)) {
				Json item = Json::object();
				item[k::ACTION_INDEX] = static_cast<std::int64_t>(index);
				Json chosen_item = Json::object();
				chosen_item[k::ACTION] = chosen_action;
				chosen_item[k::SCORE] = chosen_score;
				item[k::CHOSEN] = std::move(chosen_item);
				item[k::FILE] = path;
				item[k::HAND] = list_or_empty(member(entry, record_keys::HAND));
				item[k::MARGIN] = margin;
				item[k::PENALTY_STACK] = json_int32(member(view, state_keys::PENALTY_STACK), 0);
				item[k::PLAYER] = json_int32(member(entry, record_keys::PLAYER), -1);
				item[k::ROUND] = static_cast<std::int64_t>(round);
				Json runner_item = Json::object();
				runner_item[k::ACTION] = runner_action;
				runner_item[k::SCORE] = runner_score;
				item[k::RUNNER_UP] = std::move(runner_item);
				item[k::SEED] = json_int(member(record, capture_keys::SEED), 0);
				item[k::TOP_CARD] = json_string(member(view, state_keys::TOP_CARD));
				_report[k::CLOSE_CALLS].push_back(std::move(item));
			}
		}
	}

	const Json& events = member(entry, record_keys::EVENTS);
	const std::optional<int> target = target_of(entry);
	// Null when there is no target and also when the target does not act again in this round.
	const Json* next = target ? next_entry_of(entries, index, *target) : nullptr;

	// Penalty audit: what the target did about a penalty this entry opened.
	if (has_event(events, Events::PENALTY_STACKED)) {
		Json& audit = _report[k::PENALTY_AUDIT];
		// Counts once per entry, however many penalty events it holds. Without a target no outcome
		// is added, so the openings can exceed the sum of the outcomes.
		bump(audit, k::OPENINGS);
		if (target) {
			const std::string_view outcome = penalty_outcome(next);
			bump(audit, outcome);
			// This is what the deciding bot recorded about the target, looked up by seat. A list
			// that is missing or too short, or a zero, puts the opening in the NO_ACE_LACK bucket.
			// The target is not negative, so the cast to an unsigned index keeps its value.
			const Json& lack = member(member(decision, report_keys::BELIEFS), snapshot_keys::ACE_LACK);
			const bool lacking = lack.is_array() && static_cast<std::size_t>(*target) < lack.size() &&
			                     json_int(lack[static_cast<std::size_t>(*target)], 0) != 0;
			const std::string_view key = lacking ? k::SOME_ACE_LACK : k::NO_ACE_LACK;
			Json& buckets = audit[k::BY_ACE_LACK];
			// Buckets appear on first use, so the report and the printout hold only those that
			// occurred.
			if (!buckets.contains(key)) {
				buckets[key] = penalty_counts();
			}
			bump(buckets[key], k::OPENINGS);
			bump(buckets[key], outcome);
		}
	}

	// Demand audit: whether the target answered the entry's last suit demand or drew.
	if (last_event(events, Events::SUIT_DEMANDED) != nullptr) {
		Json& audit = _report[k::DEMAND_AUDIT];
		bump(audit, k::DEMANDS);
		// Any action other than a draw counts as satisfied. A demand with no later entry of the
		// target is counted in DEMANDS alone.
		if (next != nullptr) {
			bump(audit, type_of(member(*next, record_keys::ACTION)) == LegalMoves::DRAW ? k::FORCED_DRAW : k::SATISFIED);
		}
	}
}

void CaptureAnalysis::print(std::ostream& out) const {
	out << '\n' << PERSONALITIES_HEADING << '\n';
	const Json& table = _report[k::PERSONALITIES];
	for (auto it = table.begin(); it != table.end(); ++it) {
		const Json& counts = it.value();
		out << line_of(PERSONALITY_LINE, it.key().c_str(), static_cast<long long>(count_of(counts, k::RECORDS)),
		               static_cast<long long>(count_of(counts, k::ROUND_WINS)),
		               static_cast<long long>(count_of(counts, k::MATCH_WINS)),
		               static_cast<long long>(count_of(counts, k::BANKED)))
		    << '\n';
	}

	const Json& penalties = _report[k::PENALTY_AUDIT];
	out << '\n'
	    << line_of(OPENINGS_HEADING, static_cast<long long>(count_of(penalties, k::OPENINGS)),
	               static_cast<long long>(count_of(penalties, k::BLOCKED)),
	               static_cast<long long>(count_of(penalties, k::SERVED)),
	               static_cast<long long>(count_of(penalties, k::FORWARDED)),
	               static_cast<long long>(count_of(penalties, k::OTHER)))
	    << '\n';
	// The bucket lines leave out the OTHER outcome, so their three figures may add up to less than
	// the openings shown.
	const Json& buckets = penalties[k::BY_ACE_LACK];
	for (auto it = buckets.begin(); it != buckets.end(); ++it) {
		const Json& counts = it.value();
		out << line_of(BUCKET_LINE, it.key().c_str(), static_cast<long long>(count_of(counts, k::OPENINGS)),
		               static_cast<long long>(count_of(counts, k::BLOCKED)),
		               static_cast<long long>(count_of(counts, k::SERVED)),
		               static_cast<long long>(count_of(counts, k::FORWARDED)))
		    << '\n';
	}

	const Json& demands = _report[k::DEMAND_AUDIT];
	const std::int64_t forced = count_of(demands, k::FORCED_DRAW);
	// The share is taken over the demands that got an answer, not over all of them, and the zero
	// test avoids dividing by nothing. With 10 demands, 2 forced draws and 6 satisfied, it is 100
	// * 2 / 8 = 25%.
	const std::int64_t answered = forced + count_of(demands, k::SATISFIED);
	const double share = answered == 0 ? 0.0 : PERCENT * static_cast<double>(forced) / static_cast<double>(answered);
	out << '\n' << line_of(DEMANDS_HEADING, static_cast<long long>(count_of(demands, k::DEMANDS)), share) << '\n';

	const Json& calls = _report[k::CLOSE_CALLS];
	out << '\n' << line_of(CLOSE_HEADING, static_cast<long long>(calls.size())) << '\n';
	for (const Json& call : calls) {
		// These keys are read without a check because _audit_entry, which alone adds close calls,
		// fills them all. A key dropped or renamed there must change here too. The round shown is
		// the zero-based index.
		const Json& chosen = call[k::CHOSEN];
		const Json& runner = call[k::RUNNER_UP];
		out << line_of(CLOSE_WHERE, static_cast<long long>(json_int(call[k::SEED], 0)),
		               static_cast<long long>(json_int(call[k::ROUND], 0)),
		               static_cast<long long>(json_int(call[k::PLAYER], 0)), joined_codes(call[k::HAND], " ").c_str(),
		               json_string(call[k::TOP_CARD]).c_str())
		    << '\n';
		out << line_of(CLOSE_CHOSE, action_label(chosen[k::ACTION]).c_str(), score_of_option(chosen)) << '\n';
		out << line_of(CLOSE_MISSED, action_label(runner[k::ACTION]).c_str(), score_of_option(runner),
		               call[k::MARGIN].get<double>())
		    << '\n';
	}
}

}  // namespace kadi
