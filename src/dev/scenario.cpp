#include "dev/scenario.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace kadi {

namespace {

namespace keys = scenario_keys;

// A list entry read as a card; on refusal, err names the entry and where it stood.
std::optional<Card> card_entry(const Json& entry, std::string_view where, std::ostream& err) {
	if (entry.is_string()) {
		if (const auto card = parse_card(entry.get<std::string>())) {
			return card;
		}
	}
	err << "scenario: " << compact(entry) << " in " << where << " is not a card code\n";
	return std::nullopt;
}

// A list of codes read into cards; a value that is not a list is taken as no cards.
std::optional<std::vector<Card>> card_list(const Json& list, std::string_view where, std::ostream& err) {
	std::vector<Card> cards;
	if (!list.is_array()) {
		return cards;
	}
	cards.reserve(list.size());
	for (const Json& entry : list) {
		const auto card = card_entry(entry, where, err);
		if (!card) {
			return std::nullopt;
		}
		cards.push_back(*card);
	}
	return cards;
}

int clamp_count(const Json& value, int fallback, int low) {
	const std::int64_t v = json_int(value, fallback);
	return static_cast<int>(std::clamp<std::int64_t>(v, low, Scenario::MAX_COUNT_MAGNITUDE));
}

}  // namespace

std::optional<Json> Scenario::read(const std::filesystem::path& path, std::ostream& err) {
	const std::filesystem::path resolved = resolve_data_path(path);
	JsonRead file = read_json_file(resolved);
	switch (file.status) {
	case JsonFileStatus::MISSING:
		err << "scenario: no scenario at " << resolved.string() << "\n";
		return std::nullopt;
	case JsonFileStatus::EMPTY:
		err << "scenario: empty scenario at " << resolved.string() << "\n";
		return std::nullopt;
	case JsonFileStatus::INVALID:
		err << "scenario: invalid JSON at " << resolved.string() << "\n";
		return std::nullopt;
	case JsonFileStatus::OK:
		break;
	}
	if (!file.value.is_object()) {
		err << "scenario: invalid JSON at " << resolved.string() << "\n";
		return std::nullopt;
	}
	return std::move(file.value);
}

std::optional<Json> Scenario::read(const std::filesystem::path& path) {
	return read(path, std::cerr);
}

int Scenario::hand_count(const Json& spec) {
	const Json& hands = member(spec, keys::HANDS);
	if (!hands.is_array()) {
		return 0;
	}
	return static_cast<int>(std::min<std::size_t>(hands.size(), std::numeric_limits<int>::max()));
}

std::optional<GameState> Scenario::build(const Json& spec, std::ostream& err) {
	const int seats = hand_count(spec);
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
	if (top_value.is_string() && !top_value.get<std::string>().empty()) {
		top = card_entry(top_value, "top", err);
		if (!top) {
			return std::nullopt;
		}
	}

	std::vector<Card> draw = TableFixture::filler();
	const Json& draw_value = member(spec, keys::DRAW);
	if (draw_value.is_array()) {
		auto listed = card_list(draw_value, "draw", err);
		if (!listed) {
			return std::nullopt;
		}
		draw = std::move(*listed);
	}

	std::size_t total = draw.size() + (top ? 1 : 0);
	for (const auto& hand : hands) {
		total += hand.size();
	}
	if (total > static_cast<std::size_t>(MAX_CARDS)) {
		err << "scenario: " << total << " cards, but a table holds at most " << MAX_CARDS << "\n";
		return std::nullopt;
	}

	const Json& rules_value = member(spec, keys::RULES);
	const HouseRules rules = rules_value.is_object() ? HouseRules::from_dict(rules_value) : HouseRules{};
	GameState state(seats, rules, json_int(member(spec, keys::SEED), DEFAULT_SEED));

	for (int seat = 0; seat < seats; ++seat) {
		CardList& hand = state.hand_of(seat);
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
	for (Card card : draw) {
		state.draw_pile.push_back(card);
	}

	const std::int64_t current = json_int(member(spec, keys::CURRENT), 0);
	state.current = static_cast<int>(std::clamp<std::int64_t>(current, 0, seats - 1));

	// Per-seat lists set as many seats as both they and the hands reach; an entry of the wrong
	// kind leaves that seat's default.
	const auto per_seat = [seats](const Json& list, auto&& set) {
		if (!list.is_array()) {
			return;
		}
		const std::size_t reach = std::min(list.size(), static_cast<std::size_t>(seats));
		for (std::size_t seat = 0; seat < reach; ++seat) {
			set(seat, list[seat]);
		}
	};
	per_seat(member(spec, keys::KADI_CALLED), [&state](std::size_t seat, const Json& value) {
		state.kadi_called[seat] = json_bool(value, state.kadi_called[seat]);
	});
	per_seat(member(spec, keys::KADI_GRACE), [&state](std::size_t seat, const Json& value) {
		state.kadi_grace[seat] = clamp_count(value, state.kadi_grace[seat], -1);
	});
	per_seat(member(spec, keys::SCORES), [&state](std::size_t seat, const Json& value) {
		state.scores[seat] = clamp_count(value, state.scores[seat], -MAX_COUNT_MAGNITUDE);
	});
	return state;
}

std::optional<GameState> Scenario::build(const Json& spec) {
	return build(spec, std::cerr);
}

}  // namespace kadi
