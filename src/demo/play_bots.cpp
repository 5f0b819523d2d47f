/*
 * Reads the switches into options, then plays a series of bot games one after another on
 * consecutive seeds. Each game seats its bots from its own seed, runs through MatchRunner, prints
 * either its commentary or a single result line, and adds its winner to a tally. A replay log is
 * held only for a single game, while a capture is fed during play and closed after the series. An
 * unfinished game or a failed capture ends the run with PLAY_BOTS_FAILED.
 */
#include "demo/play_bots.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "ai/tool_support.h"
#include "demo/commentary.h"
#include "engine/house_rules.h"
#include "locale/strings.h"
#include "platform/rng.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace kadi {

namespace {

namespace sw = play_bots_switches;

constexpr const char* GAME_HEADING = "=== Kadi -- %d players, %s, seed %lld ===";
constexpr std::string_view COMMENTARY_INDENT = "  ";
constexpr const char* DID_NOT_FINISH = "GAME DID NOT FINISH (seed %lld): %s";
constexpr const char* QUIET_LINE = "seed %-6lld winner: %-10s after %lld actions";
constexpr const char* SERIES_HEADING = "=== %lld games, seeds %lld-%lld ===";
constexpr const char* TALLY_LINE = "  %-10s %lld wins";
constexpr const char* COULD_NOT_WRITE_LOG = "could not write %s";
constexpr const char* LOG_WRITTEN = "replay log written to %s (%lld actions)";
constexpr const char* COULD_NOT_WRITE_CAPTURE = "could not write capture %s";
constexpr const char* CAPTURE_WRITTEN = "capture written to %s (%lld games)";
constexpr const char* UNNAMED_SEAT = "Player %d";

// The winner of a finished game: the round's winner, or for a match the seat with the lowest
// total (the lowest seat at a tie).
int winner_of(const MatchRunner::Outcome& outcome, bool match) {
	const GameState& state = outcome.state;
	if (!match) {
		return state.winner;
	}
	int best = 0;
	for (int seat = 1; seat < state.player_count(); ++seat) {
		// The strict comparison keeps the earlier seat when totals are equal: scores 12, 5, 5 give
		// seat 1.
		if (state.scores[static_cast<std::size_t>(seat)] < state.scores[static_cast<std::size_t>(best)]) {
			best = seat;
		}
	}
	return best;
}

// Three parallel lists indexed by seat; they must grow together, because the names also label the
// commentary, the winner and the capture record.
struct Seating {
	MatchRunner::Players players;
	std::vector<std::string> names;
	std::vector<std::string> personalities;
};

// Seat s takes row s of the seed's roster, named in the current language and told the deck.
Seating seat_bots(std::int64_t seed, int seats, const HouseRules& rules) {
	Seating seating;
	const std::vector<CastRow> roster = Bot::full_roster_for(seed);
	// The second bound keeps the loop from reading past the end of the roster.
	for (int s = 0; s < seats && s < static_cast<int>(roster.size()); ++s) {
		const CastRow& row = roster[static_cast<std::size_t>(s)];
		std::string name = Strings::text(row.key);
		auto bot = std::make_shared<Bot>(name, row.style);
		bot->set_deck_spec(rules.deck_count, rules.jokers_per_deck);
		seating.players.push_back(std::move(bot));
		// The name is moved only here, after the bot has been built from it.
		seating.names.push_back(std::move(name));
		seating.personalities.push_back(Bot::personality_name_of(row.style));
	}
	return seating;
}

}  // namespace

// Words that match no switch are skipped, and a repeated switch overwrites the earlier value. A
// switch that needs a value keeps the default when it is the last word; otherwise it takes the
// next word whatever that is, even another switch.
PlayBotsOptions parse_play_bots_arguments(const Arguments& args) {
	PlayBotsOptions options;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_value = i + 1 < args.size();
		if (arg == sw::PLAYERS) {
			if (has_value) {
				options.players = number_value(args[++i]);
			}
		} else if (arg == sw::SEED) {
			if (has_value) {
				options.seed = number_value(args[++i]);
			}
		} else if (arg == sw::GAMES) {
			if (has_value) {
				options.games = number_value(args[++i]);
			}
		} else if (arg == sw::MATCH) {
			options.match = true;
		} else if (arg == sw::RANDOM_PLAYERS) {
			options.random_players = true;
		} else if (arg == sw::QUIET) {
			options.quiet = true;
		} else if (arg == sw::LOCALE) {
			if (has_value) {
				options.locale = args[++i];
			}
		} else if (arg == sw::LOG) {
			if (has_value) {
				options.log = args[++i];
			}
		} else if (arg == sw::CAPTURE) {
			options.capture = true;
			// The path is optional, so the next word is only looked at: it is consumed if it does
			// not start with the switch prefix, and otherwise left for the loop to read as a
			// switch.
			if (has_value && args[i + 1].rfind(sw::PREFIX, 0) != 0) {
				options.capture_path = args[++i];
			}
		}
	}
	return options;
}

int run_play_bots(const PlayBotsOptions& options, std::ostream& out, std::ostream& err) {
	// The locale has to be set before any seating, because bot names are read from the string
	// tables there and then reused in the commentary and the tally.
	if (options.locale) {
		Strings::set_locale(*options.locale);
	}
	// Out-of-range values are pulled to the nearest limit, not rejected. Clamping happens in 64
	// bits before the cast, so a huge number cannot wrap into a small seat count.
	const int fixed_players = static_cast<int>(
		std::clamp<std::int64_t>(options.players, PlayBotsOptions::MIN_PLAYERS, PlayBotsOptions::MAX_PLAYERS));
	// At least one game is played, whatever was asked for.
	const std::int64_t games = std::clamp<std::int64_t>(options.games, 1, PlayBotsOptions::MAX_GAMES);
	const std::int64_t first_seed = std::clamp<std::int64_t>(options.seed, -PlayBotsOptions::MAX_SEED_MAGNITUDE,
	                                                         PlayBotsOptions::MAX_SEED_MAGNITUDE);
	const HouseRules rules;
	const std::string_view mode = options.match ? capture_modes::MATCH : capture_modes::ROUND;

	// The default name carries the clamped seed, the one the first game really uses.
	const std::string capture_path = options.capture_path.value_or(
		line_of(PlayBotsOptions::DEFAULT_CAPTURE, static_cast<long long>(first_seed)));
	// Declared before the recorder, which is given a raw pointer to it: locals are destroyed in
	// reverse order, so the writer outlives the recorder on every return.
	std::unique_ptr<CaptureWriter> capture;
	// Each game's record is written as it is played, straight from the typed steps.
	std::unique_ptr<CaptureRecorder> recorder;
	if (options.capture) {
		capture = std::make_unique<CaptureWriter>(capture_path);
		recorder = std::make_unique<CaptureRecorder>();
		// The records go to the file while the series plays.
		recorder->stream_to(capture.get());
	}

	std::vector<std::pair<std::string, std::int64_t>> tally;
	Json held_log;
	int held_players = 0;
	// Only a single game's log is ever written out.
	const bool keep_log = games == 1;
	for (std::int64_t k = 0; k < games; ++k) {
		// Seeds are consecutive: a first seed of 5 with 3 games plays 5, 6 and 7.
		const std::int64_t seed = first_seed + k;
		// The seat count is drawn from the game's own seed, so one game of a random series can be
		// repeated alone with its seed and the same switch.
		const int seats = options.random_players
		                      ? static_cast<int>(Rng(seed).range(PlayBotsOptions::MIN_PLAYERS, PlayBotsOptions::MAX_PLAYERS))
		                      : fixed_players;
		Seating seating = seat_bots(seed, seats, rules);
		// Only the commentary reads every event; a quiet series keeps none of their dictionaries.
		const bool keep_events = !options.quiet;
		if (recorder) {
			// The record is opened before play, since the runner is handed the recorder and its
			// steps belong to this game.
			recorder->begin(seed, seating.names, seating.personalities, rules, mode);
		}
		MatchRunner::Outcome outcome =
			options.match ? MatchRunner::play_match(seating.players, seed, rules, MatchRunner::MAX_ACTIONS, false,
			                                        keep_events, recorder.get(), keep_log)
			              : MatchRunner::play_round(seating.players, seed, rules, MatchRunner::MAX_ACTIONS, false,
			                                        keep_events, recorder.get(), keep_log);

		// Comes before the completion check, so an unfinished game still shows its events up to
		// where it stopped.
		if (!options.quiet) {
			out << '\n' << line_of(GAME_HEADING, seats, std::string(mode).c_str(), static_cast<long long>(seed)) << '\n';
			// self_seat stays at -1, so every line names its player in the third person.
			const Commentary commentary(seating.names);
			for (const Json& event : outcome.events) {
				const std::string line = commentary.line(event);
				if (!line.empty()) {
					out << COMMENTARY_INDENT << line << '\n';
				}
			}
		}
		if (!outcome.completed) {
			// Flushed first so the error appears after the game's text when both streams share a
			// terminal.
			out.flush();
			err << line_of(DID_NOT_FINISH, static_cast<long long>(seed), outcome.error.c_str()) << '\n';
			return PLAY_BOTS_FAILED;
		}

		const int winner = winner_of(outcome, options.match);
		// A winner outside the name list, such as a negative seat, gets a numbered label instead
		// of an index.
		const std::string winner_name = winner >= 0 && winner < static_cast<int>(seating.names.size())
		                                    ? seating.names[static_cast<std::size_t>(winner)]
		                                    : line_of(UNNAMED_SEAT, winner);
		if (options.quiet) {
			out << line_of(QUIET_LINE, static_cast<long long>(seed), winner_name.c_str(),
			               static_cast<long long>(outcome.action_count))
			    << '\n';
		}
		// Wins are counted by name, not by seat, because each seed seats its own roster. Rows
		// stand in order of first win, and a bot that never wins has no row.
		auto wins = std::find_if(tally.begin(), tally.end(), [&](const auto& row) { return row.first == winner_name; });
		if (wins == tally.end()) {
			tally.emplace_back(winner_name, 1);
		} else {
			++wins->second;
		}
		if (games == 1) {
			// Copied out because the outcome ends with this pass of the loop and the log is
			// written after it.
			held_log = outcome.actions;
			held_players = seats;
		}
		if (capture) {
			// Closes the record begun before play; an unfinished game has already returned by now.
			recorder->finish();
		}
	}

	if (games > 1) {
		out << '\n'
		    << line_of(SERIES_HEADING, static_cast<long long>(games), static_cast<long long>(first_seed),
		               static_cast<long long>(first_seed + games - 1))
		    << '\n';
		for (const auto& [name, count] : tally) {
			out << line_of(TALLY_LINE, name.c_str(), static_cast<long long>(count)) << '\n';
		}
	}

	// With more than one game the log switch has no effect. A failed write prints an error but
	// leaves the return value alone.
	if (options.log && games == 1) {
		Json log = Json::object();
		log[replay_log_keys::ACTIONS] = held_log;
		log[replay_log_keys::PLAYERS] = held_players;
		log[replay_log_keys::SEED] = first_seed;
		if (write_report_file(*options.log, file_text(log))) {
			out << '\n' << line_of(LOG_WRITTEN, options.log->c_str(), static_cast<long long>(held_log.size())) << '\n';
		} else {
			out.flush();
			err << line_of(COULD_NOT_WRITE_LOG, options.log->c_str()) << '\n';
		}
	}

	if (capture) {
		const auto written = static_cast<long long>(capture->count());
		// The file's outcome is settled here, after all games are played and printed, and a
		// failure still fails the whole run. The writer's own reason follows on a second line when
		// it has one.
		if (!capture->finish()) {
			out.flush();
			err << line_of(COULD_NOT_WRITE_CAPTURE, Notation::resolve(capture_path).string().c_str()) << '\n';
			if (!capture->error().empty()) {
				err << capture->error() << '\n';
			}
			return PLAY_BOTS_FAILED;
		}
		// A relative path lands in the shipped data folder: say where the file really is.
		out << '\n' << line_of(CAPTURE_WRITTEN, Notation::resolve(capture_path).string().c_str(), written) << '\n';
	}
	return PLAY_BOTS_OK;
}

}  // namespace kadi
