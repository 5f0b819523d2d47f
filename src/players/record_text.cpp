/*
 * Turns moves, event lists, seat views and JSON values into indented JSON text, appended to one
 * growing buffer. The write_ functions open a container, call key() or item() before each value
 * and then close it. Keys are sorted only under json(); elsewhere the order of the calls is the
 * order in the text. Numbers are stored by claiming more room than they need and moving the end
 * back to the last byte used. SeatView splits its work in two: take() copies what is needed out of
 * a state, and write_public() makes text of that copy later, without the state.
 */
#include "players/record_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/moves.h"

namespace kadi {

namespace {

// The strings' own order; most keys differ in their first byte, which settles it without a call.
bool key_less(const std::string& a, const std::string& b) {
	// Bytes are compared as unsigned because std::string orders them so: a key starting with byte
	// 0xC3 must come after one starting with "z" (0x7A), though as a signed char it would be
	// negative and come first. An empty key or an equal first byte goes to the full comparison.
	if (!a.empty() && !b.empty() && a[0] != b[0]) {
		return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
	}
	return a < b;
}

}  // namespace

RecordText::RecordText(int depth) { reset(depth); }

// Clears the flag of the starting level only, as open() clears each deeper one on reaching it. The
// depth indexes _has, so it is clamped: -3 becomes 0. Old bytes stay in the buffer and are written
// over.
void RecordText::reset(int depth) {
	_used = 0;
	_depth = std::clamp(depth, 0, MAX_DEPTH);
	_has[_depth] = false;
}

// At least doubling the size keeps the copying cheap over a long text. An empty writer asked for
// 50 bytes gets 4096; with those full, 50 more bring 12288 (2 * 4096 + 4096). Pointers into the
// old buffer are dead after this call, so writers take theirs only after asking for room.
void RecordText::grow(std::size_t n) {
	TextBuffer bigger(std::max(_used + n, _out.size() * 2 + 4096));
	// A writer that has stored nothing may have no buffer at all, and memcpy must not be given a
	// null pointer even for zero bytes.
	if (_used > 0) {
		std::memcpy(bigger.data(), _out.data(), _used);
	}
	_out.swap(bigger);
}

void RecordText::text(std::string_view s) {
	// An empty view may hold a null pointer, which memcpy does not allow either.
	if (!s.empty()) {
		std::memcpy(room(s.size()), s.data(), s.size());
	}
}

// Serves lines of 32 tabs or more; the fixed BREAK block holds a line break and 31 tabs, so it
// reaches no further.
void RecordText::deep_line(std::size_t tabs) {
	put('\n');
	for (; tabs > 0; --tabs) {
		put('\t');
	}
}

// room() moves the end by all 24 bytes, and the last line takes back the unused ones: 150 fills 3,
// so 21 are returned. The largest value has 20 digits, so to_chars cannot run out of room.
void RecordText::unsigned_number(std::uint64_t n) {
	constexpr std::size_t MOST = 24;
	char* at = room(MOST);
	const char* end = std::to_chars(at, at + MOST, n).ptr;
	_used -= MOST - static_cast<std::size_t>(end - at);
}

void RecordText::real(double x) {
	if (!std::isfinite(x)) {
		text("null");
		return;
	}
	// Whole and half numbers well inside 15 digits, most of a bot's scores, have the shortest form
	// "n.0" or "n.5"; the rest go through the library's own shortest digits.
	constexpr double PLAIN_LIMIT = 1e14;
	// Doubling is exact below the limit, so the floor test finds precisely the whole and half
	// numbers. 2.5 gives 5, an odd count of halves, and is written "2.5"; 0.25 gives 0.5 and goes
	// to the library.
	const double twice = x * 2.0;
	// Zero is left to the library because of -0.0: it is not below 0.0, so this branch would lose
	// its sign.
	if (x != 0.0 && std::fabs(x) < PLAIN_LIMIT && std::floor(twice) == twice) {
		constexpr std::size_t MOST = 24;
		char* at = room(MOST);
		char* end = at;
		if (x < 0.0) {
			*end++ = '-';
		}
		// Counts halves of the magnitude, the sign being stored already. For -0.5 the count is 1
		// and 1 / 2 is 0, which could not carry a sign itself. The count stays below 2e14, well
		// within 64 bits.
		const auto halves = static_cast<std::int64_t>(std::fabs(twice));
		end = std::to_chars(end, at + MOST, halves / 2).ptr;
		*end++ = '.';
		*end++ = halves % 2 == 0 ? '0' : '5';
		_used -= MOST - static_cast<std::size_t>(end - at);
		return;
	}
	constexpr std::size_t MOST = 64;
	char* at = room(MOST);
	// The same routine the library's dump uses, so the digits agree with it. It needs a finite
	// value, which the check at the top ensures, and it adds no terminating zero.
	const char* end = nlohmann::detail::to_chars(at, at + MOST, x);
	_used -= MOST - static_cast<std::size_t>(end - at);
}

// Plain printable ASCII stands as it is; anything that needs escaping or is not ASCII is left to the
// library's own escaping.
void RecordText::string(std::string_view s) {
	for (const char c : s) {
		const auto u = static_cast<unsigned char>(c);
		if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
			// One such character sends the whole string this way, before any byte of it has been
			// stored. The dump brings its own quotes, keeps valid UTF-8 unescaped, and puts a
			// replacement character for invalid bytes instead of throwing.
			text(Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace));
			return;
		}
	}
	const std::size_t n = s.size();
	// The two extra bytes are the quotes. end_with_room() does not move the end, so _used is set
	// by hand below; an empty string gives just the two quotes.
	char* const at = end_with_room(n + 2);
	const std::size_t used = _used;
	at[0] = '"';
	if (n > 0) {
		std::memcpy(at + 1, s.data(), n);
	}
	at[n + 1] = '"';
	_used = used + n + 2;
}

const RecordText::CardText* RecordText::card_texts() {
	// Built on first use, once even if several threads arrive together, and then shared: each
	// writer keeps only a pointer to it.
	static const std::array<CardText, CARD_VALUES> texts = [] {
		std::array<CardText, CARD_VALUES> all{};
		for (int c = 0; c < CARD_VALUES; ++c) {
			const std::string quoted = '"' + card_code(static_cast<Card>(c)) + '"';
			CardText& t = all[static_cast<std::size_t>(c)];
			// card() copies the whole text block whatever the size, then moves the end by size
			// alone. A two-character code takes 4 bytes with its quotes; the other 11 copied bytes
			// are zeros that the next write covers. The cut keeps this copy inside the block.
			const std::size_t n = std::min(quoted.size(), sizeof t.text);
			std::memcpy(t.text, quoted.data(), n);
			t.size = static_cast<std::uint8_t>(n);
		}
		return all;
	}();
	return texts.data();
}

void RecordText::cards(std::span<const Card> list) {
	begin_array();
	for (Card c : list) {
		// item() puts the comma, line break and tabs, while card() writes the bare value; without
		// this call the codes would run together.
		item();
		card(c);
	}
	end_array();
}

// Calls itself through json_object() and json_array() for nested values; the writer tracks the
// level, so none is passed down. get_ref reads each value in place, and its type must match the
// case. The default is reached by the library's remaining kinds, binary and discarded.
void RecordText::json(const Json& v) {
	switch (v.type()) {
	case Json::value_t::object: json_object(v.get_ref<const Json::object_t&>()); break;
	case Json::value_t::array: json_array(v.get_ref<const Json::array_t&>()); break;
	case Json::value_t::string: string(v.get_ref<const std::string&>()); break;
	case Json::value_t::number_integer: number(v.get_ref<const Json::number_integer_t&>()); break;
	case Json::value_t::number_unsigned: unsigned_number(v.get_ref<const Json::number_unsigned_t&>()); break;
	case Json::value_t::boolean: boolean(v.get_ref<const Json::boolean_t&>()); break;
	case Json::value_t::null: text("null"); break;
	case Json::value_t::number_float: real(v.get_ref<const Json::number_float_t&>()); break;
	default: text(v.dump(-1, ' ', false, Json::error_handler_t::replace)); break;
	}
}

void RecordText::json_object(const Json::object_t& map) {
	if (map.empty()) {
		text("{}");
		return;
	}
	// Most objects here have a handful of keys: their order is taken on the stack.
	constexpr std::size_t SMALL = 16;
	// Holds pointers to the map's own entries, so sorting moves no keys or values. The map must
	// stay unchanged until the last entry is written.
	const Item* small[SMALL];
	std::vector<const Item*> big;
	const Item** items = small;
	if (map.size() > SMALL) {
		big.resize(map.size());
		items = big.data();
	}
	std::size_t count = 0;
	bool in_order = true;
	for (const auto& entry : map) {
		// Order is checked while collecting, so a map already sorted skips sort_keys(). For keys
		// met as "a", "c", "b", the step from "c" to "b" clears the flag.
		if (count > 0 && !key_less(items[count - 1]->first, entry.first)) {
			in_order = false;
		}
		items[count++] = &entry;
	}
	if (!in_order) {
		sort_keys(items, count);
	}
	begin_object();
	for (std::size_t i = 0; i < count; ++i) {
		key(items[i]->first);
		json(items[i]->second);
	}
	end_object();
}

void RecordText::json_array(const Json::array_t& list) {
	begin_array();
	for (const Json& v : list) {
		item();
		json(v);
	}
	end_array();
}

namespace {

// Objects out of order are mostly of a few shapes (views, snapshots) met again and again: the order
// found for a shape's key list is kept and reused while the keys are the same.
struct KnownOrder {
	std::vector<std::string> keys;  // as met
	// order[i] is the place in keys of the key that sorts i-th: "turn", "phase", "seat" give 1, 2,
	// 0.
	std::vector<std::uint16_t> order;
};
constexpr std::size_t KNOWN_ORDERS = 8;
// Objects wider than this are sorted each time.
constexpr std::size_t KNOWN_LIMIT = 64;

}  // namespace

void RecordText::sort_keys(const Item** items, std::size_t count) {
	// Each thread has its own table, so no lock is needed, at the cost of each thread learning the
	// shapes for itself.
	static thread_local std::array<KnownOrder, KNOWN_ORDERS> known;
	static thread_local std::size_t next_slot = 0;
	for (KnownOrder& k : known) {
		// Unused slots have no keys and never match, since a list out of order has at least two.
		if (k.keys.size() != count) {
			continue;
		}
		bool same = true;
		for (std::size_t i = 0; i < count && same; ++i) {
			// Compared in the order met, so the same names met in another order count as another
			// shape and take another slot.
			same = k.keys[i] == items[i]->first;
		}
		if (!same) {
			continue;
		}
		// A match fits here because lists longer than KNOWN_LIMIT are never stored. The copy is
		// needed because items is overwritten while its old order is still being read.
		const Item* met[KNOWN_LIMIT];
		std::copy(items, items + count, met);
		for (std::size_t i = 0; i < count; ++i) {
			items[i] = met[k.order[i]];
		}
		return;
	}
	if (count > KNOWN_LIMIT) {
		std::sort(items, items + count, [](const Item* a, const Item* b) { return key_less(a->first, b->first); });
		return;
	}
	// Slots are filled in a ring: the ninth shape takes the place of the first, however often that
	// one was used.
	KnownOrder& slot = known[next_slot];
	next_slot = (next_slot + 1) % KNOWN_ORDERS;
	slot.keys.clear();
	for (std::size_t i = 0; i < count; ++i) {
		// The names are copied, not pointed to, because the table outlives the object being
		// written.
		slot.keys.push_back(items[i]->first);
	}
	slot.order.resize(count);
	for (std::size_t i = 0; i < count; ++i) {
		slot.order[i] = static_cast<std::uint16_t>(i);
	}
	// Keys of one object are distinct, so any sort gives the one order.
	std::sort(slot.order.begin(), slot.order.end(),
	          [items](std::uint16_t a, std::uint16_t b) { return key_less(items[a]->first, items[b]->first); });
	const Item* met[KNOWN_LIMIT];
	std::copy(items, items + count, met);
	for (std::size_t i = 0; i < count; ++i) {
		items[i] = met[slot.order[i]];
	}
}

namespace {

// The names the engine's forms use, as key blocks.
constexpr RecordKey K_ADDED{event_keys::ADDED};
// The order of these constants has no effect on the text; only the order of the key() calls does.
constexpr RecordKey K_ADDERS{event_keys::ADDERS};
constexpr RecordKey K_ANSWER{event_keys::ANSWER};
constexpr RecordKey K_AWAITING_ANSWER{state_keys::AWAITING_ANSWER};
constexpr RecordKey K_CANCELLED{event_keys::CANCELLED};
constexpr RecordKey K_CANDIDATES{event_keys::CANDIDATES};
constexpr RecordKey K_CARDLESS_PLAY{state_keys::CARDLESS_PLAY};
constexpr RecordKey K_CARDS{action_keys::CARDS};
constexpr RecordKey K_CARD{event_keys::CARD};
constexpr RecordKey K_CATCHER{event_keys::CATCHER};
constexpr RecordKey K_CATCH_CANDIDATES{state_keys::CATCH_CANDIDATES};
constexpr RecordKey K_COUNT{event_keys::COUNT};
constexpr RecordKey K_DECLARE_PENDING{state_keys::DECLARE_PENDING};
constexpr RecordKey K_DECLARE_WINDOW{state_keys::DECLARE_WINDOW};
constexpr RecordKey K_DEMANDED_BY{state_keys::DEMANDED_BY};
constexpr RecordKey K_DEMANDED_CARD{state_keys::DEMANDED_CARD};
constexpr RecordKey K_DEMANDED_SUIT{state_keys::DEMANDED_SUIT};
constexpr RecordKey K_DEMAND_CARD{action_keys::DEMAND_CARD};
constexpr RecordKey K_DEMAND_SUIT{action_keys::DEMAND_SUIT};
constexpr RecordKey K_DIRECTION{state_keys::DIRECTION};
constexpr RecordKey K_DISCARD_COUNT{state_keys::DISCARD_COUNT};
constexpr RecordKey K_DRAW_COUNT{state_keys::DRAW_COUNT};
constexpr RecordKey K_ELIMINATED{state_keys::ELIMINATED};
// Where an event key would share its constant's name with an action or state key, the event's one
// carries EVENT.
constexpr RecordKey K_EVENT_CARDS{event_keys::CARDS};
constexpr RecordKey K_EVENT_DIRECTION{event_keys::DIRECTION};
constexpr RecordKey K_EVENT_ELIMINATED{event_keys::ELIMINATED};
constexpr RecordKey K_EVENT_KNOCKOUT{event_keys::KNOCKOUT};
constexpr RecordKey K_FINE{event_keys::FINE};
constexpr RecordKey K_FROM{event_keys::FROM};
constexpr RecordKey K_HAND_COUNTS{state_keys::HAND_COUNTS};
constexpr RecordKey K_HAND_SIZE{event_keys::HAND_SIZE};
constexpr RecordKey K_JUMP_PENDING{state_keys::JUMP_PENDING};
constexpr RecordKey K_KADI_CALLED{state_keys::KADI_CALLED};
constexpr RecordKey K_KEY_SEQ{Events::KEY_SEQ};
constexpr RecordKey K_KEY_TYPE{Events::KEY_TYPE};
constexpr RecordKey K_KNOCKOUT{state_keys::KNOCKOUT};
constexpr RecordKey K_ON_KADI{state_keys::ON_KADI};
constexpr RecordKey K_PENALTY_ADDERS{state_keys::PENALTY_ADDERS};
constexpr RecordKey K_PENALTY_CARDS{state_keys::PENALTY_CARDS};
constexpr RecordKey K_PENALTY_FINISHERS{state_keys::PENALTY_FINISHERS};
constexpr RecordKey K_PENALTY_FROM{state_keys::PENALTY_FROM};
constexpr RecordKey K_PENALTY_STACK{state_keys::PENALTY_STACK};
constexpr RecordKey K_PENDING_FINISHER{state_keys::PENDING_FINISHER};
constexpr RecordKey K_PHASE{state_keys::PHASE};
constexpr RecordKey K_PICK_AND_PLAY{state_keys::PICK_AND_PLAY};
constexpr RecordKey K_PLAYERS{event_keys::PLAYERS};
constexpr RecordKey K_PLAYER_COUNT{state_keys::PLAYER_COUNT};
constexpr RecordKey K_PLAYER{event_keys::PLAYER};
constexpr RecordKey K_REASON{event_keys::REASON};
constexpr RecordKey K_RECENT_DISCARDS{state_keys::RECENT_DISCARDS};
constexpr RecordKey K_REMAINING{event_keys::REMAINING};
constexpr RecordKey K_ROUND{event_keys::ROUND};
constexpr RecordKey K_SCORES{state_keys::SCORES};
constexpr RecordKey K_SCORE{event_keys::SCORE};
constexpr RecordKey K_SEAT{state_keys::SEAT};
constexpr RecordKey K_SPECIALS_CAN_FINISH{state_keys::SPECIALS_CAN_FINISH};
constexpr RecordKey K_STACK_CARDS{event_keys::STACK_CARDS};
constexpr RecordKey K_STACK_VALUES{event_keys::STACK_VALUES};
constexpr RecordKey K_SUIT{event_keys::SUIT};
constexpr RecordKey K_TARGET{event_keys::TARGET};
constexpr RecordKey K_TOP_CARD{state_keys::TOP_CARD};
constexpr RecordKey K_TOP{event_keys::TOP};
constexpr RecordKey K_TOTALS{event_keys::TOTALS};
constexpr RecordKey K_TOTAL{event_keys::TOTAL};
constexpr RecordKey K_TURN{state_keys::TURN};
constexpr RecordKey K_TYPE{action_keys::TYPE};
constexpr RecordKey K_VALUES{event_keys::VALUES};
constexpr RecordKey K_WINNER{state_keys::WINNER};

}  // namespace

void write_move(RecordText& out, const Move& move) {
	out.begin_object();
	if (move.type == MoveType::PLAY) {
		out.key(K_CARDS);
		out.cards(move.cards);
		// A demand that was not made leaves its key out altogether. Moves other than PLAY get the
		// type alone.
		if (move.demand_card != NO_CARD) {
			out.key(K_DEMAND_CARD);
			out.card(move.demand_card);
		}
		if (move.demand_suit != SUIT_NONE) {
			out.key(K_DEMAND_SUIT);
			out.string(suit_letter(move.demand_suit));
		}
	}
	out.key(K_TYPE);
	out.string(move_type_name(move.type));
	out.end_object();
}

void write_moves(RecordText& out, const MoveList& moves) {
	out.begin_array();
	for (std::size_t i = 0; i < moves.size(); ++i) {
		out.item();
		write_move(out, moves[i]);
	}
	out.end_array();
}

namespace {

// An event's lists are all 32-bit integers, whatever they stand for, so the caller picks the form:
// the values 1, 0 come out as numbers here and as true, false from write_flags().
void write_ints(RecordText& out, std::span<const std::int32_t> values) {
	out.begin_array();
	for (auto v : values) {
		out.item();
		out.number(v);
	}
	out.end_array();
}

void write_flags(RecordText& out, std::span<const std::int32_t> values) {
	out.begin_array();
	for (auto v : values) {
		out.item();
		out.boolean(v != 0);
	}
	out.end_array();
}

void write_codes(RecordText& out, std::span<const std::int32_t> values) {
	out.begin_array();
	for (auto v : values) {
		out.item();
		// card() uses the value as a table index without checking it, so such a list must hold
		// valid card values.
		out.card(static_cast<Card>(v));
	}
	out.end_array();
}

// One event, its keys in ascending order ("seq" and "type" among the payload's).
void write_event(RecordText& out, const EventList& events, const Event& e) {
	// These helpers write the parts that many types share. The comma operator runs them left to
	// right, so moving a call within a case moves its key in the text.
	const auto list = [&](int i) { return events.list(e.lists[i]); };
	const auto player = [&] {
		out.key(K_PLAYER);
		out.number(e.player);
	};
	const auto seq = [&] {
		out.key(K_KEY_SEQ);
		out.number(e.seq);
	};
	const auto type = [&] {
		out.key(K_KEY_TYPE);
		out.string(Events::name(e.type));
	};
	const auto integer = [&](const RecordKey& name, int value) {
		out.key(name);
		out.number(value);
	};
	const auto reason = [&] {
		out.key(K_REASON);
		out.string(kadi_reason_text(e.reason));
	};
	out.begin_object();
	// The same field goes under different keys by type: e.a is written under K_HAND_SIZE for dealt
	// cards, K_COUNT for drawn ones and K_TOTAL for a held penalty finish. With no default, the
	// compiler can warn about a type that has no case.
	switch (e.type) {
	case EventType::CARDS_DEALT:
		out.key(K_EVENT_ELIMINATED);
		write_flags(out, list(0));
		integer(K_HAND_SIZE, e.a);
		// The player field goes under K_PLAYERS for this type, so the player() helper does not
		// fit.
		integer(K_PLAYERS, e.player);
		seq();
		out.key(K_TOP);
		out.card(e.card);
		type();
		break;
	case EventType::CARD_PLAYED:
		out.key(K_EVENT_CARDS);
		write_codes(out, list(0));
		player(), seq(), type();
		break;
	case EventType::CARDS_DRAWN:
		integer(K_COUNT, e.a);
		player(), seq(), type();
		break;
	case EventType::DIRECTION_REVERSED:
		integer(K_EVENT_DIRECTION, e.a);
		player(), seq(), type();
		break;
	case EventType::PENALTY_STACKED:
	case EventType::PENALTY_FORWARDED:
		integer(K_ADDED, e.a);
		player(), seq();
		out.key(K_STACK_CARDS);
		write_codes(out, list(0));
		out.key(K_STACK_VALUES);
		write_ints(out, list(1));
		// Calls follow the keys' order, not the fields', which is why e.c comes before e.b.
		integer(K_TARGET, e.c);
		integer(K_TOTAL, e.b);
		type();
		break;
	case EventType::PENALTY_BLOCKED:
		integer(K_CANCELLED, e.a);
		player(), seq(), type();
		break;
	case EventType::PENALTY_SERVED:
		// List 1 goes before list 0 for the same reason: the index says where a list is kept, not
		// when it is written.
		out.key(K_ADDERS);
		write_ints(out, list(1));
		out.key(K_EVENT_CARDS);
		write_codes(out, list(0));
		integer(K_COUNT, e.a);
		integer(K_FROM, e.b);
		player(), seq(), type();
		out.key(K_VALUES);
		write_ints(out, list(2));
		break;
	case EventType::PENALTY_FINISH_HELD:
		player(), seq();
		integer(K_TOTAL, e.a);
		type();
		break;
	case EventType::QUESTION_ANSWERED:
		out.key(K_ANSWER);
		out.card(e.card);
		player(), seq(), type();
		break;
	case EventType::SUIT_DEMANDED:
		player(), seq();
		out.key(K_SUIT);
		out.string(suit_letter(e.suit));
		type();
		break;
	case EventType::CARD_DEMANDED:
		out.key(K_CARD);
		out.card(e.card);
		player(), seq(), type();
		break;
	case EventType::DEMAND_SATISFIED:
	case EventType::DEMAND_LAPSED:
	case EventType::QUESTION_ASKED:
		seq(), type();
		break;
	case EventType::FINISH_HELD:
		out.key(K_CARD);
		out.card(e.card);
		player(), seq();
		out.key(K_SUIT);
		out.string(suit_letter(e.suit));
		type();
		break;
	case EventType::KADI_CALLED:
		integer(K_FINE, e.a);
		player(), reason(), seq(), type();
		break;
	case EventType::KADI_FINED:
		integer(K_COUNT, e.a);
		player(), reason(), seq(), type();
		break;
	case EventType::KADI_CATCH_WINDOW_OPENED:
		out.key(K_CANDIDATES);
		write_ints(out, list(0));
		player(), seq(), type();
		break;
	case EventType::KADI_CAUGHT:
		integer(K_CATCHER, e.c);
		integer(K_FINE, e.a);
		player(), seq(), type();
		break;
	case EventType::DECK_RESHUFFLED:
		integer(K_COUNT, e.a);
		seq(), type();
		break;
	case EventType::ROUND_SCORED:
		out.key(K_ROUND);
		write_ints(out, list(0));
		seq();
		out.key(K_TOTALS);
		write_ints(out, list(1));
		type();
		break;
	case EventType::PLAYER_ELIMINATED:
		player();
		integer(K_REMAINING, e.b);
		integer(K_SCORE, e.a);
		seq();
		out.key(K_TOTALS);
		write_ints(out, list(0));
		type();
		break;
	case EventType::MATCH_OVER:
		// The key appears only when the flag is set, so readers must take its absence as false.
		if (e.flag) {
			out.key(K_EVENT_KNOCKOUT);
			out.boolean(true);
		}
		player(), seq();
		out.key(K_TOTALS);
		write_ints(out, list(0));
		type();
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
		player(), seq(), type();
		break;
	case EventType::EVENT_TYPE_NB:
		seq(), type();
		break;
	}
	out.end_object();
}

// number() widens each element to 64 bits, so a std::int8_t of -1 comes out as digits, not as a
// character.
template <typename List>
void write_small_ints(RecordText& out, const List& values) {
	out.begin_array();
	for (auto v : values) {
		out.item();
		out.number(v);
	}
	out.end_array();
}

// The callback gets the seat's index and must write exactly one value, as the separator is already
// placed. With no seats the result is "[]".
template <typename Value>
void write_seat_values(RecordText& out, int seats, const Value& value) {
	out.begin_array();
	for (int s = 0; s < seats; ++s) {
		out.item();
		value(static_cast<std::size_t>(s));
	}
	out.end_array();
}

}  // namespace

void write_events(RecordText& out, const EventList& events) {
	out.begin_array();
	for (const Event& e : events) {
		// An event holds only references to its lists, which are looked up in the EventList, so
		// both are passed on.
		out.item();
		write_event(out, events, e);
	}
	out.end_array();
}

void write_public_view(RecordText& out, const GameState& state, int seat) {
	// Going through a SeatView even for immediate writing keeps the key order and value forms in
	// one place, so both routes give the same text.
	SeatView view;
	view.take(state, seat);
	view.write_public(out);
}

namespace {

// The used part of a list, copied into room of its own; the list is cut to the room (a state
// never holds more).
template <typename Room, typename List>
std::size_t copy_used(Room& room, const List& list) {
	// The caller must keep the returned count: elements past it are left over from an earlier copy
	// or were never set.
	const std::size_t n = std::min<std::size_t>(list.size(), room.size());
	std::copy_n(list.begin(), n, room.begin());
	return n;
}

}  // namespace

// Can be called again on the same view, as each scalar and count is set anew. Seat entries and
// list elements beyond the new counts keep old values, and only the counts stop them from being
// read.
void SeatView::take(const GameState& s, int seat) {
	// The header only declares GameState, so it states the sizes as its own constants; this ties
	// them to the engine's, and a change there stops the build.
	static_assert(SEATS == static_cast<std::size_t>(MAX_SEATS) && CARDS == static_cast<std::size_t>(MAX_CARDS) &&
	              RECENT == static_cast<std::size_t>(GameState::VISIBLE_DISCARDS));
	const HouseRules& r = s.rules();
	const int seats = s.player_count();
	_seats = seats;
	_seat = seat;
	_awaiting_answer = s.awaiting_answer;
	_declare_pending = s.declare_pending;
	_demanded_by = s.demanded_by;
	_direction = s.direction;
	_discard_count = static_cast<std::int64_t>(s.discard_pile.size());
	_draw_count = static_cast<std::int64_t>(s.draw_pile.size());
	_jump_pending = s.jump_pending;
	_penalty_from = s.penalty_from;
	_penalty_stack = s.penalty_stack;
	_pending_finisher = s.pending_finisher;
	_phase = static_cast<int>(s.phase);
	_turn = s.current;
	_winner = s.winner;
	_demanded_card = s.demanded_card;
	_demanded_suit = s.demanded_suit;
	_top_card = s.top_card();
	_cardless_play = r.cardless_play;
	_declare_window = r.kadi_declare_window;
	_knockout = r.knockout;
	_pick_and_play = r.pick_and_play;
	_specials_can_finish = r.specials_can_finish;
	// The range check comes first so that on_kadi() is asked only about a real seat. A seat of -1
	// gives false here and an empty hand below.
	_on_kadi = seat >= 0 && seat < seats && KadiEngine::on_kadi(s, seat);
	for (std::size_t i = 0; i < static_cast<std::size_t>(seats) && i < SEATS; ++i) {
		_eliminated[i] = s.eliminated[i];
		_kadi_called[i] = s.kadi_called[i];
		_hand_counts[i] = static_cast<std::int64_t>(s.hands[i].size());
		_scores[i] = s.scores[i];
	}
	_catch_size = copy_used(_catch_candidates, s.catch_candidates);
	_finishers_size = copy_used(_penalty_finishers, s.penalty_finishers);
	_adders_size = copy_used(_penalty_adders, s.penalty_adders);
	_penalty_size = copy_used(_penalty_cards, s.penalty_cards);
	_recent_size = copy_used(_recent, s.recent_discards());
	_hand_size = seat >= 0 && seat < seats ? copy_used(_hand, s.hand_of(seat)) : 0;
}

// Each key must stand at its place in byte order, as nothing here sorts them. For a new key, note
// that "_" (0x5F) comes before the lowercase letters but after digits and capitals. The hand is
// not written; callers get it from hand().
void SeatView::write_public(RecordText& out) const {
	// The per-seat arrays have SEATS entries, so their loops stop there, matching the limit take()
	// copies to.
	const int seats = std::min<int>(_seats, static_cast<int>(SEATS));
	const auto integer = [&out](const RecordKey& name, std::int64_t value) {
		out.key(name);
		out.number(value);
	};
	const auto flag = [&out](const RecordKey& name, bool value) {
		out.key(name);
		out.boolean(value);
	};
	out.begin_object();
	integer(K_AWAITING_ANSWER, _awaiting_answer);
	flag(K_CARDLESS_PLAY, _cardless_play);
	out.key(K_CATCH_CANDIDATES);
	// The span ends at the copied count, so unset room is never read; the other lists are bounded
	// likewise.
	write_small_ints(out, std::span<const std::int8_t>(_catch_candidates.data(), _catch_size));
	integer(K_DECLARE_PENDING, _declare_pending);
	flag(K_DECLARE_WINDOW, _declare_window);
	integer(K_DEMANDED_BY, _demanded_by);
	out.key(K_DEMANDED_CARD);
	out.card(_demanded_card);
	out.key(K_DEMANDED_SUIT);
	out.string(suit_letter(static_cast<Suit>(_demanded_suit)));
	integer(K_DIRECTION, _direction);
	integer(K_DISCARD_COUNT, _discard_count);
	integer(K_DRAW_COUNT, _draw_count);
	out.key(K_ELIMINATED);
	write_seat_values(out, seats, [&](std::size_t i) { out.boolean(_eliminated[i]); });
	out.key(K_HAND_COUNTS);
	write_seat_values(out, seats, [&](std::size_t i) { out.number(_hand_counts[i]); });
	integer(K_JUMP_PENDING, _jump_pending);
	out.key(K_KADI_CALLED);
	write_seat_values(out, seats, [&](std::size_t i) { out.boolean(_kadi_called[i]); });
	flag(K_KNOCKOUT, _knockout);
	flag(K_ON_KADI, _on_kadi);
	out.key(K_PENALTY_ADDERS);
	write_small_ints(out, std::span<const std::int8_t>(_penalty_adders.data(), _adders_size));
	out.key(K_PENALTY_CARDS);
	out.cards(std::span<const Card>(_penalty_cards.data(), _penalty_size));
	out.key(K_PENALTY_FINISHERS);
	write_small_ints(out, std::span<const std::int8_t>(_penalty_finishers.data(), _finishers_size));
	integer(K_PENALTY_FROM, _penalty_from);
	integer(K_PENALTY_STACK, _penalty_stack);
	integer(K_PENDING_FINISHER, _pending_finisher);
	integer(K_PHASE, _phase);
	flag(K_PICK_AND_PLAY, _pick_and_play);
	integer(K_PLAYER_COUNT, _seats);
	out.key(K_RECENT_DISCARDS);
	out.cards(std::span<const Card>(_recent.data(), _recent_size));
	out.key(K_SCORES);
	write_seat_values(out, seats, [&](std::size_t i) { out.number(_scores[i]); });
	integer(K_SEAT, _seat);
	flag(K_SPECIALS_CAN_FINISH, _specials_can_finish);
	out.key(K_TOP_CARD);
	out.card(_top_card);
	integer(K_TURN, _turn);
	integer(K_WINNER, _winner);
	out.end_object();
}

}  // namespace kadi
