/*
 * Plays a scripted card-game scenario through the engine and reports each stage as tagged text
 * lines, with an exit code that sums up the checks. The path comes from the command line; the
 * scenario read from it is built into a game state, which is printed and tested for legal moves
 * before any step. Each scripted action then goes through the engine, and an accepted one replaces
 * the state that the next step starts from. Expectations are compared per step and again at the
 * end, and each mismatch adds to one failure count. Event types are gathered over the whole run
 * for the final checks.
 */
#include "dev/probe.h"

#include <filesystem>
#include <optional>

#include "dev/scenario.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "platform/json.h"

namespace kadi {

namespace {

namespace keys = scenario_keys;

// The scenario path: "--spec=PATH", "--spec PATH" or the first bare word, whichever comes first.
// Other switches (the "--" separator among them) are passed over, as is a "--spec" with nothing
// after it.
std::optional<std::string> spec_path(const std::vector<std::string>& argv) {
	// Starts at 1 because argv[0] is the program's own name.
	for (std::size_t i = 1; i < argv.size(); ++i) {
		const std::string_view arg = argv[i];
		if (arg.starts_with(probe_switches::SPEC_WITH_VALUE)) {
			const std::string_view value = arg.substr(probe_switches::SPEC_WITH_VALUE.size());
			if (!value.empty()) {
				return std::string(value);
			}
		} else if (arg == probe_switches::SPEC) {
			// The word after the switch is taken as the path whatever it looks like, even if it
			// begins like a switch itself.
			if (i + 1 < argv.size() && !argv[i + 1].empty()) {
				return argv[i + 1];
			}
			++i;
		} else if (!arg.empty() && !arg.starts_with(probe_switches::SWITCH_PREFIX)) {
			return std::string(arg);
		}
	}
	return std::nullopt;
}

// The last part of argv[0]; the fixed name stands in when argv is empty or that path ends in a
// separator and so has no file name.
std::string program_name(const std::vector<std::string>& argv) {
	if (!argv.empty()) {
		const std::string name = std::filesystem::path(argv[0]).filename().string();
		if (!name.empty()) {
			return name;
		}
	}
	return std::string(PROBE_PROGRAM);
}

// An expected value as text: strings as they stand, whole numbers without a fraction, everything
// else as compact JSON.
std::string text_of(const Json& value) {
	if (value.is_string()) {
		return value.get<std::string>();
	}
	// Lets a count read as 2.0 print as "2", and so match both the text "2" and the whole number
	// 2.
	if (value.is_number_float() && is_integral(value)) {
		return std::to_string(json_int(value, 0));
	}
	return compact(value);
}

// Booleans count as numbers here, so an expected 1 matches an actual true.
bool is_numeric(const Json& value) {
	return value.is_number() || value.is_boolean();
}

double numeric(const Json& value) {
	return value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
}

// Two values are equal as text when either is a text, else as numbers (a JSON reader may give a
// count as 2.0).
bool values_equal(const Json& a, const Json& b) {
	if (a.is_string() || b.is_string()) {
		return text_of(a) == text_of(b);
	}
	if (is_numeric(a) && is_numeric(b)) {
		// Whole numbers are compared as they are, since a double cannot tell 9007199254740993 from
		// 9007199254740992.
		if (a.is_number_integer() && b.is_number_integer()) {
			return a == b;
		}
		return numeric(a) == numeric(b);
	}
	return a == b;
}

bool lists_equal(const Json& expected, const Json& actual) {
	// Length and order both count: ["4D","4H"] does not equal ["4H","4D"].
	if (!expected.is_array() || !actual.is_array() || expected.size() != actual.size()) {
		return false;
	}
	for (std::size_t i = 0; i < expected.size(); ++i) {
		if (!values_equal(expected[i], actual[i])) {
			return false;
		}
	}
	return true;
}

// No card gives an empty text, so a scenario expects "" for a demanded card that is not there.
std::string code_of(Card card) {
	return card == NO_CARD ? std::string() : card_code(card);
}

// The position in the list is the seat number, which is what the hand count check compares
// against.
Json hand_counts(const GameState& state) {
	Json counts = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		counts.push_back(state.hand_of(seat).size());
	}
	return counts;
}

Json called_flags(const GameState& state) {
	Json flags = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		flags.push_back(state.kadi_called[static_cast<std::size_t>(seat)]);
	}
	return flags;
}

// Serves one run: the failure count and the seen events only grow and are never reset. It keeps
// references to both streams, so they must outlive it.
class Probe {
public:
	Probe(std::ostream& out, std::ostream& err) : _out(out), _err(err) {}

	// The no-input code covers a missing path and an unreadable scenario; the fail code covers a
	// scenario that cannot be built as well as failed checks.
	int run(const std::vector<std::string>& argv) {
		const std::optional<std::string> path = spec_path(argv);
		if (!path) {
			_err << "usage: " << program_name(argv) << " " << probe_switches::SPEC << " <scenario.json>\n";
			return PROBE_EXIT_NO_INPUT;
		}
		const std::optional<Json> spec = Scenario::read(*path, _err);
		if (!spec) {
			// The reader's line above says why; this one names the path as the user gave it.
			_err << "probe: " << *path << " gives no scenario object\n";
			return PROBE_EXIT_NO_INPUT;
		}
		// Its findings go to the error stream only; nothing comes back here, so the run goes on
		// whatever it reports.
		Scenario::check_script(*spec, _err);
		const Json& name = member(*spec, keys::NAME);
		_out << "=== probe: " << (name.is_string() ? name.get<std::string>() : *path) << " ===\n";
		if (spec->contains(keys::RULES)) {
			_out << "[setup] rules " << compact(member(*spec, keys::RULES)) << "\n";
		}

		std::optional<GameState> built = Scenario::build(*spec, _err);
		if (!built) {
			// The extra line is given only when too few hands are the likely cause; other reasons
			// are left to what the builder wrote.
			if (Scenario::hand_count(*spec) < 2) {
				_err << "probe: a scenario needs at least two hands\n";
			}
			++_failures;
			return PROBE_EXIT_FAIL;
		}
		GameState state = std::move(*built);
		_print_setup(state);
		_print_state(state);
		_print_legal(state);
		_probe_cards(*spec, state);

		const Json& steps = member(*spec, keys::ACTIONS);
		const bool verbose = json_bool(member(*spec, keys::VERBOSE), false);
		// A scenario without an action list runs no steps and goes straight on to the final
		// checks.
		if (steps.is_array()) {
			const std::size_t count = steps.size();
			for (std::size_t i = 0; i < count; ++i) {
				// Steps are numbered from 1 in the output, so the first of three prints as 1/3.
				_run_step(state, steps[i], i + 1, count, verbose);
			}
		}

		const Json& expect = member(*spec, keys::EXPECT);
		if (expect.is_object() && !expect.empty()) {
			_final_checks(expect, state);
		}
		_out << "[probe] " << (_failures == 0 ? "PASS" : "FAIL") << " (" << _failures << " check failure(s))\n";
		return _failures == 0 ? PROBE_EXIT_PASS : PROBE_EXIT_FAIL;
	}

private:
	void _check(bool passed, const std::string& description) {
		_out << "[check] " << (passed ? "PASS " : "FAIL ") << description << "\n";
		if (!passed) {
			++_failures;
		}
	}

	void _print_setup(const GameState& state) {
		_out << "[setup] draw: " << compact(cards_to_json(state.draw_pile)) << " (the engine draws the last card first)\n";
		_out << "[setup] players=" << state.player_count() << " top=" << code_of(state.top_card())
		     << " current=" << state.current << "\n";
		for (int seat = 0; seat < state.player_count(); ++seat) {
			_out << "[setup] hand " << seat << ": " << compact(cards_to_json(state.hand_of(seat))) << "\n";
		}
	}

	void _print_state(const GameState& state) {
		_out << "[state] phase=" << phase_name(state.phase) << " current=" << state.current
		     << " winner=" << state.winner << " top=" << code_of(state.top_card())
		     << " hands=" << compact(hand_counts(state)) << " penalty=" << state.penalty_stack
		     << " jump=" << state.jump_pending << " demand_suit=" << suit_letter(state.demanded_suit)
		     << " demand_card=" << code_of(state.demanded_card) << " awaiting=" << state.awaiting_answer
		     << " called=" << compact(called_flags(state)) << "\n";
	}

	// While a catch window is open only its first candidate may act; otherwise the seat to move.
	static std::optional<int> _actor(const GameState& state) {
		if (state.phase == Phase::CATCH_WINDOW) {
			if (state.catch_candidates.empty()) {
				return std::nullopt;
			}
			return state.catch_candidates[0];
		}
		return state.current;
	}

	// Listed for the seat that may act now, which in a catch window need not be the current one.
	void _print_legal(const GameState& state) {
		const std::optional<int> actor = _actor(state);
		if (!actor) {
			_out << "[legal] nobody is able to act\n";
			return;
		}
		const Json moves = LegalMoves::enumerate(state, *actor);
		_out << "[legal] player " << *actor << " has " << moves.size() << " move(s)\n";
		for (const Json& move : moves) {
			_out << "  " << compact(move) << "\n";
		}
	}

	// The legal-move tests on the "probe" cards, before any step.
	void _probe_cards(const Json& spec, const GameState& state) {
		const Json& cards = member(spec, keys::PROBE);
		if (!cards.is_array() || cards.empty()) {
			return;
		}
		// Without a seat of its own the probe asks on behalf of the seat to move.
		const int player = json_int32(member(spec, keys::PROBE_PLAYER), state.current);
		const std::optional<Card> first = cards[0].is_string() ? parse_card(cards[0].get<std::string>()) : std::nullopt;
		const bool opens = first && LegalMoves::can_open(state, *first);
		_out << "[probe] can_open(" << text_of(cards[0]) << ") by " << player << " = " << (opens ? "true" : "false")
		     << "\n";

		// Codes that are not cards cannot be played, and neither can a seat the table lacks.
		bool playable = player >= 0 && player < state.player_count();
		std::vector<Card> sequence;
		for (const Json& entry : cards) {
			const std::optional<Card> card = entry.is_string() ? parse_card(entry.get<std::string>()) : std::nullopt;
			if (!card) {
				playable = false;
				break;
			}
			sequence.push_back(*card);
		}
		// The && stops at false, so neither a seat out of range nor a sequence cut off at a bad
		// code reaches the engine.
		playable = playable && LegalMoves::can_play_sequence(state, player, std::span<const Card>(sequence));
		_out << "[probe] can_play_sequence(" << player << ", " << compact(cards) << ") = "
		     << (playable ? "true" : "false") << "\n";
	}

	void _run_step(GameState& state, const Json& step, std::size_t index, std::size_t count, bool verbose) {
		// A step without a player is sent as seat -1 and the engine's answer is reported like any
		// other.
		const int player = json_int32(member(step, keys::PLAYER), -1);
		const Json& given = member(step, keys::ACTION);
		// A missing action becomes an empty object, so the engine and the printed line get {}
		// instead of null.
		const Json action = given.is_null() ? Json::object() : given;

		KadiEngine::Result result = KadiEngine::apply_action(state, player, action);
		_out << "[action " << index << "/" << count << "] player " << player << " " << compact(action) << " -> "
		     << (result.ok ? "ok" : "REJECTED") << (result.error.empty() ? "" : ": ") << result.error << "\n";

		// types holds this step's events for the step checks, while _seen collects those of all
		// steps for the final ones.
		Json types = Json::array();
		for (const Json& event : result.events) {
			const Json& type = member(event, Events::KEY_TYPE);
			types.push_back(type);
			_seen.push_back(text_of(type));
			if (verbose) {
				_out << "[event] " << compact(event) << "\n";
			}
		}
		// A rejected action leaves the state untouched, and the next step starts from it. After
		// the move result.state must not be read; the step checks take the state separately and
		// use only the result's ok and error.
		if (result.ok) {
			state = std::move(result.state);
		}
		_out << "[events] " << compact(types) << "\n";
		_print_state(state);
		_step_checks(member(step, keys::EXPECT), result, types, state);
		if (result.ok) {
			_print_legal(state);
		}
	}

	void _step_checks(const Json& expect, const KadiEngine::Result& result, const Json& types, const GameState& state) {
		if (!expect.is_object()) {
			return;
		}
		// Checked only when stated: a rejected action is not a failure by itself, only against an
		// "ok" or "error" expectation that does not hold.
		if (const Json& ok = member(expect, keys::OK); !ok.is_null()) {
			const bool wanted = json_bool(ok, true);
			_check(result.ok == wanted, std::string("the action is ") + (wanted ? "accepted" : "rejected"));
		}
		if (const Json& error = member(expect, keys::ERROR); !error.is_null()) {
			const std::string text = text_of(error);
			// A part of the message is enough, with upper and lower case kept apart; an empty text
			// matches any message.
			_check(result.error.find(text) != std::string::npos, "error mentions \"" + text + "\"");
		}
		// What the state looks like only means something when the action went through.
		if (!result.ok) {
			return;
		}
		if (const Json& phase = member(expect, keys::PHASE); !phase.is_null()) {
			_check(values_equal(phase, Json(phase_name(state.phase))), "phase is " + text_of(phase));
		}
		if (const Json& current = member(expect, keys::CURRENT); !current.is_null()) {
			_check(values_equal(current, Json(state.current)), "current is " + text_of(current));
		}
		if (const Json& events = member(expect, keys::EVENTS); events.is_array()) {
			for (const Json& type : events) {
				// Order and number do not matter: an event type listed twice is satisfied by a
				// single one in this step.
				bool fired = false;
				for (const Json& caused : types) {
					fired = fired || values_equal(type, caused);
				}
				_check(fired, "event " + text_of(type) + " fired");
			}
		}
	}

	void _final_checks(const Json& expect, const GameState& state) {
		const auto check_value = [&](std::string_view key, const Json& actual, std::string_view description) {
			// A key that is absent or null adds no check, so a scenario states only the values it
			// cares about.
			if (const Json& wanted = member(expect, key); !wanted.is_null()) {
				_check(values_equal(wanted, actual), std::string(description) + text_of(wanted));
			}
		};
		check_value(keys::PHASE, Json(phase_name(state.phase)), "final phase is ");
		check_value(keys::WINNER, Json(state.winner), "winner is ");
		check_value(keys::CURRENT, Json(state.current), "final current is ");
		check_value(keys::TOP, Json(code_of(state.top_card())), "top card is ");
		check_value(keys::PENALTY_STACK, Json(state.penalty_stack), "penalty stack is ");
		check_value(keys::JUMP_PENDING, Json(state.jump_pending), "jump pending is ");
		check_value(keys::DEMANDED_SUIT, Json(suit_letter(state.demanded_suit)), "demanded suit is ");
		check_value(keys::DEMANDED_CARD, Json(code_of(state.demanded_card)), "demanded card is ");
		check_value(keys::AWAITING_ANSWER, Json(state.awaiting_answer), "awaiting answer is ");

		// Anything given here other than a list fails the check, whereas "hands" below is passed
		// over unless it is a list.
		if (const Json& counts = member(expect, keys::HAND_COUNTS); !counts.is_null()) {
			_check(lists_equal(counts, hand_counts(state)), "hand counts are " + compact(counts));
		}
		if (const Json& hands = member(expect, keys::HANDS); hands.is_array()) {
			// Keeps the seat in range: four listed hands at a table of three give three checks,
			// and two listed hands give two.
			const std::size_t reach = std::min(hands.size(), static_cast<std::size_t>(state.player_count()));
			for (std::size_t seat = 0; seat < reach; ++seat) {
				const Json actual = cards_to_json(state.hand_of(static_cast<int>(seat)));
				// Cards are compared in the order the hand holds them, so the scenario must list
				// them in that order.
				_check(lists_equal(hands[seat], actual),
				       "hand " + std::to_string(seat) + " is " + compact(hands[seat]));
			}
		}
		if (const Json& events = member(expect, keys::EVENTS); events.is_array()) {
			for (const Json& type : events) {
				bool fired = false;
				// Searches the whole run, so an event from the first step still counts after later
				// ones.
				for (const std::string& seen : _seen) {
					fired = fired || values_equal(type, Json(seen));
				}
				_check(fired, "event " + text_of(type) + " fired somewhere");
			}
		}
	}

	std::ostream& _out;
	std::ostream& _err;
	// Raised by each failed check; the closing line and the exit code both rest on it being zero.
	int _failures = 0;
	std::vector<std::string> _seen;  // every event type of the run, in order
};

}  // namespace

// Each call makes a new Probe, so no failures or events carry over from an earlier run.
int run_probe(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
	return Probe(out, err).run(argv);
}

}  // namespace kadi
