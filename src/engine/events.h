#pragma once
// Engine events: what happened to a round, in order. Inside the engine an event is a small typed
// value whose lists live in the EventList's shared pool; to_json builds the dictionary form
// {"seq", "type", payload keys in the order the type defines} only where events leave the engine.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/cards.h"
#include "platform/json.h"

namespace kadi {

enum class EventType : std::uint8_t {
	CARDS_DEALT,
	CARD_PLAYED,
	CARDS_DRAWN,
	TURN_CHANGED,
	DIRECTION_REVERSED,
	PLAYER_SKIPPED,
	EXTRA_TURN,
	PENALTY_STACKED,
	PENALTY_FORWARDED,
	PENALTY_BLOCKED,
	PENALTY_SERVED,
	PENALTY_FINISH_HELD,
	JACK_KICKBACK,
	QUESTION_ASKED,
	QUESTION_ANSWERED,
	QUESTION_UNANSWERED,
	SUIT_DEMANDED,
	CARD_DEMANDED,
	DEMAND_SATISFIED,
	DEMAND_LAPSED,
	FINISH_HELD,
	KADI_CALLED,
	KADI_WINDOW_OPENED,
	KADI_FINED,
	KADI_LAPSED,
	KADI_CATCH_WINDOW_OPENED,
	KADI_CAUGHT,
	KADI_CATCH_MISSED,
	DECK_RESHUFFLED,
	ROUND_WON,
	ROUND_SCORED,
	PLAYER_ELIMINATED,
	MATCH_OVER,
	EVENT_TYPE_NB,
};

// Why a Kadi call was fined or how it was judged.
enum class KadiReason : std::uint8_t { NONE, LATE, FALSE_CALL, BROKEN };
std::string_view kadi_reason_text(KadiReason reason);

// One list inside the pool.
struct PoolSpan {
	std::uint32_t offset = 0;
	std::uint32_t length = 0;
};

// The payload fields by type (unused ones stay at their defaults):
//   player  "player" (for kadi_caught: the finisher), for cards_dealt "players"
//   a       count / added / cancelled / direction / total (finish held) / fine / score / hand_size
//   b       total (stacked, forwarded) / from (served) / remaining (eliminated)
//   c       target (stacked, forwarded) / catcher (caught)
//   card    top (dealt), answer (answered), card (demanded, finish held)
//   suit    suit (demanded, finish held)
//   reason  reason (kadi_called, kadi_fined)
//   flag    knockout (match_over)
//   lists   [0] cards / stack_cards / eliminated / candidates / round / totals (eliminated, over)
//           [1] adders / stack_values / totals (scored)
//           [2] values (served)
struct Event {
	EventType type = EventType::CARDS_DEALT;
	std::int64_t seq = 0;
	int player = -1;
	int a = 0;
	int b = 0;
	int c = 0;
	Card card = NO_CARD;
	Suit suit = SUIT_NONE;
	KadiReason reason = KadiReason::NONE;
	bool flag = false;
	PoolSpan lists[3];
};

// A batch of events with the pool their lists live in. Reused buffers make a step allocation free.
class EventList {
public:
	void clear() {
		_events.clear();
		_pool.clear();
	}
	std::size_t size() const { return _events.size(); }
	bool empty() const { return _events.empty(); }
	const Event& operator[](std::size_t i) const { return _events[i]; }
	Event& operator[](std::size_t i) { return _events[i]; }
	const Event* begin() const { return _events.data(); }
	const Event* end() const { return _events.data() + _events.size(); }

	Event& add(EventType type, std::int64_t seq) {
		Event& e = _events.emplace_back();
		e.type = type;
		e.seq = seq;
		return e;
	}
	template <typename T>
	PoolSpan store(std::span<const T> values) {
		PoolSpan span{static_cast<std::uint32_t>(_pool.size()), static_cast<std::uint32_t>(values.size())};
		for (const T& v : values) {
			_pool.push_back(static_cast<std::int32_t>(v));
		}
		return span;
	}
	PoolSpan store_flags(std::span<const bool> values) {
		PoolSpan span{static_cast<std::uint32_t>(_pool.size()), static_cast<std::uint32_t>(values.size())};
		for (bool v : values) {
			_pool.push_back(v ? 1 : 0);
		}
		return span;
	}
	std::span<const std::int32_t> list(PoolSpan span) const { return {_pool.data() + span.offset, span.length}; }

	// Appends another batch, moving its lists into this pool.
	void append(const EventList& other);
	bool has(EventType type) const;
	const Event* find(EventType type) const;

	Json to_json(std::size_t index) const;
	Json to_json() const;  // the whole batch as an array

private:
	std::vector<Event> _events;
	std::vector<std::int32_t> _pool;
};

// The vocabulary in text form: one constant per type, named as the upper-case form of its text.
class Events {
public:
	static constexpr std::string_view CARDS_DEALT = "cards_dealt";
	static constexpr std::string_view CARD_PLAYED = "card_played";
	static constexpr std::string_view CARDS_DRAWN = "cards_drawn";
	static constexpr std::string_view TURN_CHANGED = "turn_changed";
	static constexpr std::string_view DIRECTION_REVERSED = "direction_reversed";
	static constexpr std::string_view PLAYER_SKIPPED = "player_skipped";
	static constexpr std::string_view EXTRA_TURN = "extra_turn";
	static constexpr std::string_view PENALTY_STACKED = "penalty_stacked";
	static constexpr std::string_view PENALTY_FORWARDED = "penalty_forwarded";
	static constexpr std::string_view PENALTY_BLOCKED = "penalty_blocked";
	static constexpr std::string_view PENALTY_SERVED = "penalty_served";
	static constexpr std::string_view PENALTY_FINISH_HELD = "penalty_finish_held";
	static constexpr std::string_view JACK_KICKBACK = "jack_kickback";
	static constexpr std::string_view QUESTION_ASKED = "question_asked";
	static constexpr std::string_view QUESTION_ANSWERED = "question_answered";
	static constexpr std::string_view QUESTION_UNANSWERED = "question_unanswered";
	static constexpr std::string_view SUIT_DEMANDED = "suit_demanded";
	static constexpr std::string_view CARD_DEMANDED = "card_demanded";
	static constexpr std::string_view DEMAND_SATISFIED = "demand_satisfied";
	static constexpr std::string_view DEMAND_LAPSED = "demand_lapsed";
	static constexpr std::string_view FINISH_HELD = "finish_held";
	static constexpr std::string_view KADI_CALLED = "kadi_called";
	static constexpr std::string_view KADI_WINDOW_OPENED = "kadi_window_opened";
	static constexpr std::string_view KADI_FINED = "kadi_fined";
	static constexpr std::string_view KADI_LAPSED = "kadi_lapsed";
	static constexpr std::string_view KADI_CATCH_WINDOW_OPENED = "kadi_catch_window_opened";
	static constexpr std::string_view KADI_CAUGHT = "kadi_caught";
	static constexpr std::string_view KADI_CATCH_MISSED = "kadi_catch_missed";
	static constexpr std::string_view DECK_RESHUFFLED = "deck_reshuffled";
	static constexpr std::string_view ROUND_WON = "round_won";
	static constexpr std::string_view ROUND_SCORED = "round_scored";
	static constexpr std::string_view PLAYER_ELIMINATED = "player_eliminated";
	static constexpr std::string_view MATCH_OVER = "match_over";

	static std::string_view name(EventType type);
	static std::optional<EventType> type_of(std::string_view name);

	// {"seq", "type", then the payload's keys in the payload's order}. Payload keys "seq" and
	// "type" are never used; if given they are dropped.
	static Json make(std::int64_t seq, std::string_view type, const Json& payload = Json::object());

	// The event's keys, as names, for code that reads event dictionaries.
	static constexpr std::string_view KEY_SEQ = "seq";
	static constexpr std::string_view KEY_TYPE = "type";
};

// Payload keys of event dictionaries.
namespace event_keys {
inline constexpr std::string_view PLAYER = "player";
inline constexpr std::string_view PLAYERS = "players";
inline constexpr std::string_view ELIMINATED = "eliminated";
inline constexpr std::string_view HAND_SIZE = "hand_size";
inline constexpr std::string_view TOP = "top";
inline constexpr std::string_view CARDS = "cards";
inline constexpr std::string_view COUNT = "count";
inline constexpr std::string_view DIRECTION = "direction";
inline constexpr std::string_view ADDED = "added";
inline constexpr std::string_view TOTAL = "total";
inline constexpr std::string_view TARGET = "target";
inline constexpr std::string_view STACK_CARDS = "stack_cards";
inline constexpr std::string_view STACK_VALUES = "stack_values";
inline constexpr std::string_view CANCELLED = "cancelled";
inline constexpr std::string_view FROM = "from";
inline constexpr std::string_view ADDERS = "adders";
inline constexpr std::string_view VALUES = "values";
inline constexpr std::string_view ANSWER = "answer";
inline constexpr std::string_view SUIT = "suit";
inline constexpr std::string_view CARD = "card";
inline constexpr std::string_view FINE = "fine";
inline constexpr std::string_view REASON = "reason";
inline constexpr std::string_view CANDIDATES = "candidates";
inline constexpr std::string_view CATCHER = "catcher";
inline constexpr std::string_view ROUND = "round";
inline constexpr std::string_view TOTALS = "totals";
inline constexpr std::string_view SCORE = "score";
inline constexpr std::string_view REMAINING = "remaining";
inline constexpr std::string_view KNOCKOUT = "knockout";
}  // namespace event_keys

}  // namespace kadi
