/*
 * Turns one engine event into one line of text in three steps: the event's type selects the
 * arguments, the type also forms the table key, and Strings fills the text. When the actor is the
 * seat in self_seat, a second key is tried first and the actor's name is dropped from the
 * arguments. Nothing is kept between calls, so a line depends only on the event, the two public
 * fields and the string tables.
 */
#include "demo/commentary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "ai/tool_support.h"
#include "engine/events.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

namespace ek = event_keys;

constexpr std::string_view PENALTY_SERVED_FROM = "penalty_served_from";
constexpr const char* UNNAMED_SEAT = "Player %lld";
constexpr std::string_view CARD_SEPARATOR = ", ";

// Types whose line is just the actor's name.
constexpr std::array<std::string_view, 10> NAME_ONLY = {
	Events::QUESTION_UNANSWERED, Events::PLAYER_SKIPPED,           Events::EXTRA_TURN,         Events::JACK_KICKBACK,
	Events::KADI_CALLED,         Events::KADI_CATCH_WINDOW_OPENED, Events::KADI_CATCH_MISSED,  Events::ROUND_WON,
	Events::MATCH_OVER,          Events::KADI_LAPSED,
};

// Joins the totals in list order, so 12, 0 and 7 become "[12, 0, 7]"; an empty list gives "[]".
std::string totals_text(const Json& totals) {
	std::string out = "[";
	bool first = true;
	for (const Json& total : list_or_empty(totals)) {
		if (!first) {
			out += ", ";
		}
		first = false;
		out += value_text(total, "");
	}
	return out + "]";
}

std::string card_text(const Json& code) { return value_text(code, ""); }

}  // namespace

// The fallback number is the seat itself, not shifted by one: with four names, seat 4 gives
// "Player 4". A fallback of -1 from json_int also ends up here instead of indexing the list.
std::string Commentary::_name_of(const Json& seat) const {
	const std::int64_t number = json_int(seat, -1);
	if (number >= 0 && number < static_cast<std::int64_t>(names.size())) {
		return names[static_cast<std::size_t>(number)];
	}
	return line_of(UNNAMED_SEAT, static_cast<long long>(number));
}

std::string Commentary::line(const Json& event) const {
	const std::string type = json_string(member(event, Events::KEY_TYPE));
	const Json& player = member(event, ek::PLAYER);
	std::string key;
	TextArgs args;
	// Set only in branches whose first argument is the name of the event's player, since the self
	// wording erases that first argument. A caught event leaves it false because the catcher comes
	// first there.
	bool has_self_form = false;

	if (type == Events::CARDS_DEALT) {
		args = {json_int(member(event, ek::HAND_SIZE), 0), card_text(member(event, ek::TOP))};
	} else if (type == Events::CARD_PLAYED) {
		args = {_name_of(player), joined_codes(member(event, ek::CARDS), CARD_SEPARATOR)};
		has_self_form = true;
	} else if (type == Events::CARDS_DRAWN) {
		args = {_name_of(player)};
		has_self_form = true;
	} else if (type == Events::PENALTY_STACKED || type == Events::PENALTY_FORWARDED) {
		args = {json_int(member(event, ek::TOTAL), 0)};
	} else if (type == Events::PENALTY_BLOCKED) {
		args = {_name_of(player), json_int(member(event, ek::CANCELLED), 0)};
		has_self_form = true;
	} else if (type == Events::PENALTY_SERVED) {
		const Json& from = member(event, ek::FROM);
		args = {_name_of(player), json_int(member(event, ek::COUNT), 0)};
		// A source seat needs its own key because it adds a third argument: name, count, then the
		// source's name. Without one the key stays empty and is built from the type below.
		if (json_int(from, -1) >= 0) {
			key = std::string(string_keys::EVENT_PREFIX) + std::string(PENALTY_SERVED_FROM);
			args.emplace_back(_name_of(from));
		}
		has_self_form = true;
	} else if (type == Events::QUESTION_ANSWERED) {
		args = {card_text(member(event, ek::ANSWER))};
	} else if (std::find(NAME_ONLY.begin(), NAME_ONLY.end(), type) != NAME_ONLY.end()) {
		args = {_name_of(player)};
		has_self_form = true;
	} else if (type == Events::KADI_FINED) {
		args = {_name_of(player), json_int(member(event, ek::COUNT), 0)};
		has_self_form = true;
	} else if (type == Events::SUIT_DEMANDED) {
		args = {Strings::text(std::string(string_keys::SUIT_PREFIX) + json_string(member(event, ek::SUIT)))};
	} else if (type == Events::CARD_DEMANDED) {
		args = {card_text(member(event, ek::CARD))};
	} else if (type == Events::DIRECTION_REVERSED) {
		args = {};
	} else if (type == Events::KADI_CAUGHT) {
		args = {_name_of(member(event, ek::CATCHER)), _name_of(player), json_int(member(event, ek::FINE), 0)};
	} else if (type == Events::DECK_RESHUFFLED) {
		args = {json_int(member(event, ek::COUNT), 0)};
	} else if (type == Events::ROUND_SCORED) {
		args = {totals_text(member(event, ek::TOTALS))};
	} else {
		// A type without a branch leaves here, before any table lookup.
		return {};
	}
	if (key.empty()) {
		key = std::string(string_keys::EVENT_PREFIX) + type;
	}
	// The self_seat >= 0 test matters because an unreadable player also reads as -1 and would
	// otherwise match an unset self_seat.
	if (has_self_form && self_seat >= 0 && json_int(player, -1) == self_seat) {
		const std::string self_key = key + std::string(string_keys::SELF_SUFFIX);
		// The arguments are touched only once the self text is known to exist; otherwise the full
		// list, name included, goes to the ordinary text.
		if (Strings::has(self_key)) {
			// The remaining arguments move up one place: a name and a card list become the card
			// list alone, so a self text numbers its placeholders from there.
			args.erase(args.begin());
			return Strings::text(self_key, args);
		}
	}
	return Strings::text(key, args);
}

}  // namespace kadi
