/*
 * Turns moves between their typed form, the pooled list and the action dictionary used outside the
 * engine. Incoming JSON goes through parse_action, which records bad values in flags and throws
 * nothing away silently; outgoing moves go through move_to_json, which to_json and move_text both
 * build on. Type names are shared by both directions through one table. The list functions manage
 * two growing stores, so a span taken from a list is good just until that list next grows or is
 * refilled.
 */
#include "engine/moves.h"

#include <algorithm>

namespace kadi {

namespace {

// Indexed by the enum's value, so the order must match MoveType. UNKNOWN has value 6, one past the
// last name, and so falls through to the empty name.
constexpr std::string_view TYPE_NAMES[] = {"play", "draw", "accept_skip", "call_kadi", "catch", "pass"};

}  // namespace

std::string_view move_type_name(MoveType type) {
	const auto i = static_cast<std::size_t>(type);
	return i < std::size(TYPE_NAMES) ? TYPE_NAMES[i] : std::string_view();
}

std::optional<MoveType> move_type_of(std::string_view name) {
	for (std::size_t i = 0; i < std::size(TYPE_NAMES); ++i) {
		if (TYPE_NAMES[i] == name) {
			return static_cast<MoveType>(i);
		}
	}
	return std::nullopt;
}

bool same_move(const Move& a, const Move& b) {
	return a.type == b.type && std::equal(a.cards.begin(), a.cards.end(), b.cards.begin(), b.cards.end());
}

// Moves read back from the list carry no demand, so demands have to stay out of the comparison: a
// play sent with a demanded suit still matches the offered play of the same cards.
bool MoveList::contains(const Move& move) const {
	for (std::size_t i = 0; i < _count; ++i) {
		if (same_move((*this)[i], move)) {
			return true;
		}
	}
	return false;
}

// Growth is at least double, to keep repeated adds cheap. On a fresh list with n = 3, the entries
// go from 0 to 16 and the pool to max(0 + 3 + 16, 64) = 64 cards. Resizing can move the pool,
// which is why add_room takes its pointer after this call.
void MoveList::grow(std::size_t n) {
	if (_count == _entries.size()) {
		_entries.resize(_entries.size() * 2 + 16);
	}
	if (_filled + n + ROOM_SLACK > _cards.size()) {
		_cards.resize(std::max(_filled + n + ROOM_SLACK, _cards.size() * 2 + 64));
	}
}

void MoveList::assign_moves(const MoveList& other) {
	// The plays at the head are about to be replaced, so the key that described them must stop
	// counting.
	_plays_keyed = false;
	if (_entries.size() < other._count) {
		_entries.resize(std::max(other._count, _entries.size() * 2 + 16));
	}
	if (_cards.size() < other._filled + ROOM_SLACK) {
		_cards.resize(std::max(other._filled + ROOM_SLACK, _cards.size() * 2 + 64));
	}
	std::copy_n(other._entries.begin(), other._count, _entries.begin());
	std::copy_n(other._cards.begin(), other._filled, _cards.begin());
	_count = other._count;
	_filled = other._filled;
}

Json MoveList::to_json() const {
	Json out = Json::array();
	out.get_ref<Json::array_t&>().reserve(_count);
	for (std::size_t i = 0; i < _count; ++i) {
		out.push_back(move_to_json((*this)[i]));
	}
	return out;
}

ParsedAction parse_action(const Json& action) {
	ParsedAction out;
	if (!action.is_object()) {
		return out;
	}
	const Json& type = member(action, action_keys::TYPE);
	if (type.is_string()) {
		out.type_text = type.get<std::string>();
		out.type = move_type_of(out.type_text).value_or(MoveType::UNKNOWN);
	}
	const Json& cards = member(action, action_keys::CARDS);
	if (cards.is_array()) {
		// The reservation is capped because the array's length comes from the caller; a longer
		// list still parses and grows as it goes.
		out.cards.reserve(std::min<std::size_t>(cards.size(), 64));
		for (const Json& item : cards) {
			const auto card = item.is_string() ? parse_card(item.get_ref<const std::string&>()) : std::nullopt;
			if (!card) {
				// One unreadable card voids the whole list, so no shortened play can be mistaken
				// for what was sent.
				out.cards_valid = false;
				out.cards.clear();
				break;
			}
			out.cards.push_back(*card);
		}
	} else if (!cards.is_null()) {
		// Null cards leave an empty, valid list, which suits moves such as a draw; a string or
		// number here is marked invalid.
		out.cards_valid = false;
	}
	// A null demand is no demand; any other value must be a suit letter or a card code.
	const Json& suit = member(action, action_keys::DEMAND_SUIT);
	if (!suit.is_null()) {
		const auto parsed = suit.is_string() ? parse_suit(suit.get_ref<const std::string&>()) : std::nullopt;
		out.demand_suit = parsed.value_or(SUIT_NONE);
		out.demand_suit_valid = parsed.has_value();
	}
	const Json& card = member(action, action_keys::DEMAND_CARD);
	if (!card.is_null()) {
		const auto parsed = card.is_string() ? parse_card(card.get_ref<const std::string&>()) : std::nullopt;
		out.demand_card = parsed.value_or(NO_CARD);
		out.demand_card_valid = parsed.has_value();
	}
	return out;
}

Json move_to_json(const Move& move) {
	Json out = Json::object();
	// Room for every key first: the key list copies its entries whenever it grows.
	const bool play = move.type == MoveType::PLAY;
	// A play with a demanded suit and no demanded card reserves 2 + 1 + 0 = 3 keys; a draw
	// reserves 1, as cards and demands are written for plays alone.
	out.get_ref<Json::object_t&>().reserve(play ? 2 + (move.demand_suit != SUIT_NONE ? 1 : 0) + (move.demand_card != NO_CARD ? 1 : 0) : 1);
	out[action_keys::TYPE] = std::string(move_type_name(move.type));
	if (play) {
		Json cards = Json::array();
		cards.get_ref<Json::array_t&>().reserve(move.cards.size());
		for (Card c : move.cards) {
			cards.push_back(card_code(c));
		}
		out[action_keys::CARDS] = std::move(cards);
		if (move.demand_suit != SUIT_NONE) {
			out[action_keys::DEMAND_SUIT] = std::string(suit_letter(move.demand_suit));
		}
		if (move.demand_card != NO_CARD) {
			out[action_keys::DEMAND_CARD] = card_code(move.demand_card);
		}
	}
	return out;
}

std::string move_text(const Move& move) { return compact(move_to_json(move)); }

}  // namespace kadi
