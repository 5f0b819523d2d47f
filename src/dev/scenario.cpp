/*
 * Turns scenario JSON into a GameState in two passes: the hands, top card and draw pile are first
 * parsed into local lists and counted, and the state is constructed and filled only once they all
 * fit. Faults split two ways: a bad card or too many of them ends in nullopt, while a setting of
 * the wrong kind is reported on err and replaced by a default. read supplies the JSON and build
 * stages it. check_script only reports on the script fields, which build does not look at, so a
 * caller that wants both sets of messages runs both.
 */
#include "dev/scenario.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "dev/object_file.h"
#include "platform/paths.h"

namespace kadi {

namespace {

namespace keys = scenario_keys;

// A value of the wrong kind is named, then the field's default is used (or, where the state is
// built from it, the scenario is refused by the caller).
void wrong_kind(std::ostream& err, std::string_view field, std::string_view wanted, const Json& got,
                std::string_view outcome) {
	// The value is shown as JSON text cut to its first 60 bytes plus "...", so a long list put in
	// the wrong field still gives a short message.
	std::string shown = compact(got);
	constexpr std::size_t SHOWN_MAX = 60;
	if (shown.size() > SHOWN_MAX) {
		shown = shown.substr(0, SHOWN_MAX) + "...";
	}
	err << "scenario: " << field << " is not " << wanted << " (" << shown << "); " << outcome << "\n";
}

// A list entry read as a card; on refusal, err names the entry and where it stood.
std::optional<Card> card_entry(const Json& entry, std::string_view where, std::ostream& err) {
	// The kind is tested before get, which throws on a value that is not a string. A number and a
	// misspelt code then share the refusal below.
	if (entry.is_string()) {
		if (const auto card = parse_card(entry.get<std::string>())) {
			return card;
		}
	}
	err << "scenario: " << compact(entry) << " in " << where << " is not a card code\n";
	return std::nullopt;
}

// A list of codes read into cards; a value that is not a list is refused.
std::optional<std::vector<Card>> card_list(const Json& list, std::string_view where, std::ostream& err) {
	std::vector<Card> cards;
	// A missing (null) value is refused here too, so build tests "draw" for null before it calls.
	// An empty list is accepted and gives no cards.
	if (!list.is_array()) {
		wrong_kind(err, where, "a list of card codes", list, "the scenario is refused");
		return std::nullopt;
	}
	cards.reserve(list.size());
	for (const Json& entry : list) {
		const auto card = card_entry(entry, where, err);
		// The first bad entry ends the list, so err names one bad card per attempt and no partial
		// list gets out.
		if (!card) {
			return std::nullopt;
		}
		cards.push_back(*card);
	}
	return cards;
}

// Clamps in 64 bits before narrowing to int, so 5000000000 becomes 1000000000 instead of wrapping.
// The caller picks the lower bound; the upper one is shared.
int clamp_count(const Json& value, int fallback, int low) {
	const std::int64_t v = json_int(value, fallback);
	return static_cast<int>(std::clamp<std::int64_t>(v, low, Scenario::MAX_COUNT_MAGNITUDE));
}

}  // namespace

std::optional<Json> Scenario::read(const std::filesystem::path& path, std::ostream& err) {
	const std::filesystem::path resolved = resolve_data_path(path);
	const std::string shown = resolved.string();
	ObjectFile file = read_object_file(resolved);
	switch (file.status) {
	// Moved because a member of a local is not moved implicitly on return; without it the whole
	// parsed tree would be copied.
	case ObjectFileStatus::OK: return std::move(file.value);
	case ObjectFileStatus::NOT_FOUND:
	case ObjectFileStatus::UNREADABLE: err << "scenario: no scenario at " << shown << ": " << file.problem << "\n"; break;
	case ObjectFileStatus::EMPTY: err << "scenario: empty scenario at " << shown << "\n"; break;
	case ObjectFileStatus::INVALID: err << "scenario: invalid JSON at " << shown << "\n"; break;
	case ObjectFileStatus::NOT_OBJECT: err << "scenario: not a JSON object at " << shown << "\n"; break;
	}
	return std::nullopt;
}

std::optional<Json> Scenario::read(const std::filesystem::path& path) {
	return read(path, std::cerr);
}

int Scenario::hand_count(const Json& spec) {
	const Json& hands = member(spec, keys::HANDS);
	if (!hands.is_array()) {
		return 0;
	}
	// Capped before the cast, so an enormous list cannot turn into a negative count and be taken
	// for a table with too few hands.
	return static_cast<int>(std::min<std::size_t>(hands.size(), std::numeric_limits<int>::max()));
}

std::optional<GameState> Scenario::build(const Json& spec, std::ostream& err) {
	const int seats = hand_count(spec);
	// hand_count gives 0 both for missing hands and for hands of the wrong kind. Only the wrong
	// kind is worth a message, so it is told apart here, before the silent return below.
	if (const Json& hands = member(spec, keys::HANDS); !hands.is_null() && !hands.is_array()) {
		wrong_kind(err, "\"hands\"", "a list of hands", hands, "no seat has a hand");
	}
	if (seats < 2) {
		return std::nullopt;
	}
	if (seats > MAX_SEATS) {
		err << "scenario: " << member(spec, keys::HANDS).size() << " hands, but a table seats at most " << MAX_SEATS
		    << "\n";
		return std::nullopt;
	}

	// Read every card first, so nothing is built from a scenario the state cannot hold.
	std::vector<std::vector<Card>> hands;
	const Json& hand_lists = member(spec, keys::HANDS);
	for (int seat = 0; seat < seats; ++seat) {
		const std::string where = "hand " + std::to_string(seat);
		auto hand = card_list(hand_lists[static_cast<std::size_t>(seat)], where, err);
		if (!hand) {
			return std::nullopt;
		}
		hands.push_back(std::move(*hand));
	}

	std::optional<Card> top;
	const Json& top_value = member(spec, keys::TOP);
	// A missing top and an empty text both mean that no card is face up, and the discard pile then
	// ends up empty. Anything else must parse as a card.
	if (!top_value.is_null() && !(top_value.is_string() && top_value.get<std::string>().empty())) {
		top = card_entry(top_value, "top", err);
		if (!top) {
			return std::nullopt;
		}
	}

	// The filler stands only while "draw" is missing. Any list replaces it whole, so an empty list
	// stages an empty draw pile.
	std::vector<Card> draw = TableFixture::filler();
	const Json& draw_value = member(spec, keys::DRAW);
	if (!draw_value.is_null()) {
		auto listed = card_list(draw_value, "draw", err);
		if (!listed) {
			return std::nullopt;
		}
		draw = std::move(*listed);
	}

	// Counts every card about to be placed, the filler included when no draw list is given. Two
	// hands of 5, a top card and 20 to draw make 31.
	std::size_t total = draw.size() + (top ? 1 : 0);
	for (const auto& hand : hands) {
		total += hand.size();
	}
	if (total > static_cast<std::size_t>(MAX_CARDS)) {
		err << "scenario: " << total << " cards, but a table holds at most " << MAX_CARDS << "\n";
		return std::nullopt;
	}

	const Json& rules_value = member(spec, keys::RULES);
	if (!rules_value.is_null() && !rules_value.is_object()) {
		wrong_kind(err, "\"rules\"", "an object", rules_value, "using the default rules");
	}
	const HouseRules rules = rules_value.is_object() ? HouseRules::from_dict(rules_value) : HouseRules{};
	const Json& seed_value = member(spec, keys::SEED);
	if (!seed_value.is_null() && !is_integral(seed_value)) {
		wrong_kind(err, "\"seed\"", "a whole number", seed_value, "using seed " + std::to_string(DEFAULT_SEED));
	}
	// A missing seed, or one just reported as the wrong kind, falls back to DEFAULT_SEED, so the
	// same scenario starts from the same seed each time.
	GameState state(seats, rules, json_int(seed_value, DEFAULT_SEED));

	for (int seat = 0; seat < seats; ++seat) {
		CardList& hand = state.hand_of(seat);
		// Cleared first, so the seat holds the listed cards alone whatever the constructor left
		// there. The two piles below are treated the same way.
		hand.clear();
		for (Card card : hands[static_cast<std::size_t>(seat)]) {
			hand.push_back(card);
		}
	}
	state.discard_pile.clear();
	if (top) {
		state.discard_pile.push_back(*top);
	}
	state.draw_pile.clear();
	// File order is kept, so the last listed card lies at the back of the pile, where the filler
	// has its first card to be drawn.
	for (Card card : draw) {
		state.draw_pile.push_back(card);
	}

	const Json& current_value = member(spec, keys::CURRENT);
	if (!current_value.is_null() && !is_integral(current_value)) {
		wrong_kind(err, "\"current\"", "a whole number", current_value, "seat 0 moves");
	}
	const std::int64_t current = json_int(current_value, 0);
	// A seat out of range is moved to the nearest one without a message: with three hands, 7
	// becomes seat 2 and -1 becomes seat 0.
	state.current = static_cast<int>(std::clamp<std::int64_t>(current, 0, seats - 1));

	// Per-seat lists set as many seats as both they and the hands reach; an entry of the wrong
	// kind is named and leaves that seat's default.
	const auto per_seat = [seats, &err](std::string_view key, std::string_view wanted, const Json& list,
	                                    const auto& fits, auto&& set) {
		const std::string field = "\"" + std::string(key) + "\"";
		if (list.is_null()) {
			return;
		}
		if (!list.is_array()) {
			wrong_kind(err, field, "a list", list, "every seat keeps its default");
			return;
		}
		// The shorter length wins, which keeps the seat index valid for both. With three seats, a
		// list of five has its last two entries ignored, and a list of one leaves seats 1 and 2 at
		// their defaults.
		const std::size_t reach = std::min(list.size(), static_cast<std::size_t>(seats));
		for (std::size_t seat = 0; seat < reach; ++seat) {
			if (!fits(list[seat])) {
				wrong_kind(err, field + " entry " + std::to_string(seat), wanted, list[seat],
				           "seat " + std::to_string(seat) + " keeps its default");
				// Only this seat is skipped; later entries are still applied.
				continue;
			}
			set(seat, list[seat]);
		}
	};
	// A whole number reads as a flag, as the rules' flags do.
	const auto is_flag = [](const Json& value) { return value.is_boolean() || is_integral(value); };
	const auto is_whole = [](const Json& value) { return is_integral(value); };
	per_seat(keys::KADI_CALLED, "true or false", member(spec, keys::KADI_CALLED), is_flag,
	         [&state](std::size_t seat, const Json& value) {
		         state.kadi_called[seat] = json_bool(value, state.kadi_called[seat]);
	         });
	per_seat(keys::KADI_GRACE, "a whole number", member(spec, keys::KADI_GRACE), is_whole,
	         [&state](std::size_t seat, const Json& value) {
		         // The grace count has a floor of -1, so -5 is stored as -1 while 3 stays 3.
		         state.kadi_grace[seat] = clamp_count(value, state.kadi_grace[seat], -1);
	         });
	per_seat(keys::SCORES, "a whole number", member(spec, keys::SCORES), is_whole,
	         [&state](std::size_t seat, const Json& value) {
		         // Totals may be negative, so the range is the same size on both sides of zero.
		         state.scores[seat] = clamp_count(value, state.scores[seat], -MAX_COUNT_MAGNITUDE);
	         });
	return state;
}

std::optional<GameState> Scenario::build(const Json& spec) {
	return build(spec, std::cerr);
}

// Looks at kinds only: the codes inside "probe" and the fields inside an "expect" object are not
// examined. It changes nothing and returns nothing, so a script with faults can still be played.
void Scenario::check_script(const Json& spec, std::ostream& err) {
	const auto field = [](std::string_view key) { return "\"" + std::string(key) + "\""; };
	const auto expect_kind = [&](const Json& value, std::string_view name, bool fits, std::string_view wanted,
	                             std::string_view outcome) {
		// Null stands for a missing field, and every field here is optional, so it passes without
		// a message.
		if (!value.is_null() && !fits) {
			wrong_kind(err, name, wanted, value, outcome);
		}
	};
	const Json& name = member(spec, keys::NAME);
	expect_kind(name, field(keys::NAME), name.is_string(), "a text", "the path names the scenario");
	const Json& expect = member(spec, keys::EXPECT);
	expect_kind(expect, field(keys::EXPECT), expect.is_object(), "an object", "no final checks");
	const Json& probe = member(spec, keys::PROBE);
	expect_kind(probe, field(keys::PROBE), probe.is_array(), "a list of card codes", "no cards are probed");
	const Json& probe_player = member(spec, keys::PROBE_PLAYER);
	expect_kind(probe_player, field(keys::PROBE_PLAYER), is_integral(probe_player), "a whole number",
	            "the seat to move is probed");
	const Json& verbose = member(spec, keys::VERBOSE);
	// Stricter than the "kadi_called" flags: a 1 is accepted there but reported here.
	expect_kind(verbose, field(keys::VERBOSE), verbose.is_boolean(), "true or false", "events are not printed");
	const Json& steps = member(spec, keys::ACTIONS);
	expect_kind(steps, field(keys::ACTIONS), steps.is_array(), "a list of steps", "no step is played");
	// Reached for a missing list as well as for one of the wrong kind, which has been reported by
	// now.
	if (!steps.is_array()) {
		return;
	}
	for (std::size_t i = 0; i < steps.size(); ++i) {
		const Json& step = steps[i];
		// Steps are numbered from 1 in messages, unlike hands and seats, which count from 0.
		const std::string where = "step " + std::to_string(i + 1);
		if (!step.is_object()) {
			wrong_kind(err, where, "an object", step, "it is played as an empty action by nobody");
			// A step that is no object has no fields to check, so it gets this one message and the
			// loop goes on to the next.
			continue;
		}
		const Json& player = member(step, keys::PLAYER);
		expect_kind(player, where + " " + field(keys::PLAYER), is_integral(player), "a whole number",
		            "it is played by player -1");
		const Json& action = member(step, keys::ACTION);
		expect_kind(action, where + " " + field(keys::ACTION), action.is_object(), "an object",
		            "the engine is handed it as it stands");
		const Json& step_expect = member(step, keys::EXPECT);
		expect_kind(step_expect, where + " " + field(keys::EXPECT), step_expect.is_object(), "an object",
		            "the step has no checks");
	}
}

}  // namespace kadi
