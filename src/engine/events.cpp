/*
 * Turns engine events into dictionaries and maps event types to and from their text names. The
 * name table is indexed by the numeric value of EventType, so one direction is a lookup and the
 * other a search of the same table. EventList::to_json takes a typed event, fetches its lists from
 * the shared pool and writes the keys that belong to its type, while Events::make builds the same
 * shape from a ready payload.
 */
#include "engine/events.h"

namespace kadi {

namespace {

// Entry i is the text of the EventType whose value is i, so the rows must follow the enum's order:
// CARDS_DRAWN has value 2 and stands third.
constexpr std::string_view NAMES[] = {
	Events::CARDS_DEALT,        Events::CARD_PLAYED,         Events::CARDS_DRAWN,
	Events::TURN_CHANGED,       Events::DIRECTION_REVERSED,  Events::PLAYER_SKIPPED,
	Events::EXTRA_TURN,         Events::PENALTY_STACKED,     Events::PENALTY_FORWARDED,
	Events::PENALTY_BLOCKED,    Events::PENALTY_SERVED,      Events::PENALTY_FINISH_HELD,
	Events::JACK_KICKBACK,      Events::QUESTION_ASKED,      Events::QUESTION_ANSWERED,
	Events::QUESTION_UNANSWERED, Events::SUIT_DEMANDED,      Events::CARD_DEMANDED,
	Events::DEMAND_SATISFIED,   Events::DEMAND_LAPSED,       Events::FINISH_HELD,
	Events::KADI_CALLED,        Events::KADI_WINDOW_OPENED,  Events::KADI_FINED,
	Events::KADI_LAPSED,        Events::KADI_CATCH_WINDOW_OPENED, Events::KADI_CAUGHT,
	Events::KADI_CATCH_MISSED,  Events::DECK_RESHUFFLED,     Events::ROUND_WON,
	Events::ROUND_SCORED,       Events::PLAYER_ELIMINATED,   Events::MATCH_OVER,
};
// Compares counts only: a type added to the enum without a name stops the build, but the order of
// the entries must be kept by hand.
static_assert(sizeof(NAMES) / sizeof(NAMES[0]) == static_cast<std::size_t>(EventType::EVENT_TYPE_NB));

using namespace event_keys;

// An empty list with room for count entries: growing one entry at a time copies it every time.
Json array_with_room(std::size_t count) {
	Json out = Json::array();
	out.get_ref<Json::array_t&>().reserve(count);
	return out;
}

// Keys of the widest event; an event's keys are put in a list with room for them all, which would
// otherwise copy its entries as it grows.
constexpr std::size_t MOST_EVENT_KEYS = 6;

Json ints(std::span<const std::int32_t> values) {
	Json out = array_with_room(values.size());
	for (auto v : values) {
		out.push_back(v);
	}
	return out;
}

// The pool holds only 32-bit integers, so flags are stored as 1 or 0 and become JSON booleans
// again here.
Json flags(std::span<const std::int32_t> values) {
	Json out = array_with_room(values.size());
	for (auto v : values) {
		out.push_back(v != 0);
	}
	return out;
}

Json codes(std::span<const std::int32_t> values) {
	Json out = array_with_room(values.size());
	for (auto v : values) {
		out.push_back(card_code(static_cast<Card>(v)));
	}
	return out;
}

}  // namespace

std::string_view kadi_reason_text(KadiReason reason) {
	switch (reason) {
	case KadiReason::LATE: return "late";
	case KadiReason::FALSE_CALL: return "false";
	case KadiReason::BROKEN: return "broken";
	case KadiReason::NONE: break;
	}
	return "";
}

// EVENT_TYPE_NB and anything above it fall outside the table and give an empty name instead of
// reading past its end.
std::string_view Events::name(EventType type) {
	const auto i = static_cast<std::size_t>(type);
	return i < std::size(NAMES) ? NAMES[i] : std::string_view();
}

std::optional<EventType> Events::type_of(std::string_view name) {
	for (std::size_t i = 0; i < std::size(NAMES); ++i) {
		if (NAMES[i] == name) {
			return static_cast<EventType>(i);
		}
	}
	return std::nullopt;
}

Json Events::make(std::int64_t seq, std::string_view type, const Json& payload) {
	Json out = Json::object();
	out[std::string(KEY_SEQ)] = seq;
	out[std::string(KEY_TYPE)] = std::string(type);
	// A payload that is not an object adds nothing, leaving just the two leading keys.
	if (payload.is_object()) {
		for (auto it = payload.begin(); it != payload.end(); ++it) {
			if (it.key() != KEY_SEQ && it.key() != KEY_TYPE) {
				out[it.key()] = it.value();
			}
		}
	}
	return out;
}

void EventList::append(const EventList& other) {
	// Offsets count from the start of a pool, so the size must be taken before the insert: with 5
	// values here, a list at offset 2 of the other pool ends up at 7.
	const auto shift = static_cast<std::uint32_t>(_pool.size());
	_pool.insert(_pool.end(), other._pool.begin(), other._pool.end());
	// Each event is copied, so the other batch keeps its own offsets. Unused spans are shifted
	// too, which changes nothing as their length is 0.
	for (Event e : other._events) {
		for (PoolSpan& span : e.lists) {
			span.offset += shift;
		}
		_events.push_back(e);
	}
}

bool EventList::has(EventType type) const { return find(type) != nullptr; }

// Gives the first event of the type in batch order, or null. The pointer goes into the vector, so
// adding events or clearing the batch can invalidate it.
const Event* EventList::find(EventType type) const {
	for (const Event& e : _events) {
		if (e.type == type) {
			return &e;
		}
	}
	return nullptr;
}

// The index must be below size(); it is not checked. Keys come out in the order of the
// assignments, so moving a line changes the dictionary.
Json EventList::to_json(std::size_t index) const {
	const Event& e = _events[index];
	Json out = Json::object();
	out.get_ref<Json::object_t&>().reserve(MOST_EVENT_KEYS);
	out["seq"] = e.seq;
	out["type"] = std::string(Events::name(e.type));
	const auto list = [&](int i) { return this->list(e.lists[i]); };
	switch (e.type) {
	case EventType::CARDS_DEALT:
		out[PLAYERS] = e.player;
		out[ELIMINATED] = flags(list(0));
		out[HAND_SIZE] = e.a;
		out[TOP] = card_code(e.card);
		break;
	case EventType::CARD_PLAYED:
		out[PLAYER] = e.player;
		out[CARDS] = codes(list(0));
		break;
	case EventType::CARDS_DRAWN:
		out[PLAYER] = e.player;
		out[COUNT] = e.a;
		break;
	case EventType::DIRECTION_REVERSED:
		out[PLAYER] = e.player;
		out[DIRECTION] = e.a;
		break;
	case EventType::PENALTY_STACKED:
	case EventType::PENALTY_FORWARDED:
		out[PLAYER] = e.player;
		out[ADDED] = e.a;
		out[TOTAL] = e.b;
		out[TARGET] = e.c;
		out[STACK_CARDS] = codes(list(0));
		out[STACK_VALUES] = ints(list(1));
		break;
	case EventType::PENALTY_BLOCKED:
		out[PLAYER] = e.player;
		out[CANCELLED] = e.a;
		break;
	case EventType::PENALTY_SERVED:
		out[PLAYER] = e.player;
		out[COUNT] = e.a;
		out[FROM] = e.b;
		out[CARDS] = codes(list(0));
		out[ADDERS] = ints(list(1));
		out[VALUES] = ints(list(2));
		break;
	case EventType::PENALTY_FINISH_HELD:
		out[PLAYER] = e.player;
		out[TOTAL] = e.a;
		break;
	case EventType::QUESTION_ANSWERED:
		out[PLAYER] = e.player;
		out[ANSWER] = card_code(e.card);
		break;
	case EventType::SUIT_DEMANDED:
		out[PLAYER] = e.player;
		out[SUIT] = std::string(suit_letter(e.suit));
		break;
	case EventType::CARD_DEMANDED:
		out[PLAYER] = e.player;
		out[CARD] = card_code(e.card);
		break;
	case EventType::DEMAND_SATISFIED:
	case EventType::DEMAND_LAPSED:
	case EventType::QUESTION_ASKED:
		break;
	case EventType::FINISH_HELD:
		out[PLAYER] = e.player;
		out[SUIT] = std::string(suit_letter(e.suit));
		out[CARD] = card_code(e.card);
		break;
	case EventType::KADI_CALLED:
		out[PLAYER] = e.player;
		out[FINE] = e.a;
		out[REASON] = std::string(kadi_reason_text(e.reason));
		break;
	case EventType::KADI_FINED:
		out[PLAYER] = e.player;
		out[COUNT] = e.a;
		out[REASON] = std::string(kadi_reason_text(e.reason));
		break;
	case EventType::KADI_CATCH_WINDOW_OPENED:
		out[PLAYER] = e.player;
		out[CANDIDATES] = ints(list(0));
		break;
	case EventType::KADI_CAUGHT:
		// The catcher travels in c because player already holds the finisher.
		out[CATCHER] = e.c;
		out[PLAYER] = e.player;
		out[FINE] = e.a;
		break;
	case EventType::DECK_RESHUFFLED:
		out[COUNT] = e.a;
		break;
	case EventType::ROUND_SCORED:
		out[ROUND] = ints(list(0));
		out[TOTALS] = ints(list(1));
		break;
	case EventType::PLAYER_ELIMINATED:
		out[PLAYER] = e.player;
		out[SCORE] = e.a;
		out[REMAINING] = e.b;
		out[TOTALS] = ints(list(0));
		break;
	case EventType::MATCH_OVER:
		out[PLAYER] = e.player;
		// The key is present only when true, so a reader has to take its absence as false.
		if (e.flag) {
			out[KNOCKOUT] = true;
		}
		out[TOTALS] = ints(list(0));
		break;
	case EventType::TURN_CHANGED:
	case EventType::PLAYER_SKIPPED:
	case EventType::EXTRA_TURN:
	case EventType::JACK_KICKBACK:
	case EventType::QUESTION_UNANSWERED:
	case EventType::KADI_WINDOW_OPENED:
	case EventType::KADI_LAPSED:
	case EventType::KADI_CATCH_MISSED:
	case EventType::ROUND_WON:
		out[PLAYER] = e.player;
		break;
	// The count of types, not an event. It is listed so that the switch names every enumerator
	// without a default, which lets a compiler warn when a new type has no case.
	case EventType::EVENT_TYPE_NB:
		break;
	}
	return out;
}

Json EventList::to_json() const {
	Json out = array_with_room(_events.size());
	for (std::size_t i = 0; i < _events.size(); ++i) {
		out.push_back(to_json(i));
	}
	return out;
}

}  // namespace kadi
