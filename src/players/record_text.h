#pragma once
// The text of captured games written straight from typed values. A capture file is the records'
// dictionary forms sorted at every level and dumped one tab per level (file_text); this writer
// gives exactly those bytes without building the dictionaries: each object's keys are given by the
// caller in ascending byte order, the writer puts the separators, line breaks and indentation as
// the dump does ("{}" and "[]" when empty, ": " after a key, ",\n" and tabs between entries).
// Values that only exist as dictionaries are written with json(), which sorts as it goes.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/cards.h"
#include "platform/json.h"

namespace kadi {

class EventList;
class GameState;
class MoveList;
struct Move;

// A key's text "name": made once (at compile time for the format's own names) and put as one
// fixed-size block.
struct RecordKey {
	static constexpr std::size_t ROOM = 48;
	std::string_view name;
	char text[ROOM] = {};
	std::size_t size = 0;  // 0 when the name is too long for the block

	constexpr explicit RecordKey(std::string_view key_name) : name(key_name) {
		if (key_name.size() + 4 > ROOM) {
			return;
		}
		std::size_t at = 0;
		text[at++] = '"';
		for (char c : key_name) {
			text[at++] = c;
		}
		text[at++] = '"';
		text[at++] = ':';
		text[at++] = ' ';
		size = at;
	}
};

// Bytes of text and room after them, left uninitialised: a writer's buffer, handed on whole.
class TextBuffer {
public:
	TextBuffer() = default;
	explicit TextBuffer(std::size_t size) : _data(new char[size]), _size(size) {}
	char* data() { return _data.get(); }
	const char* data() const { return _data.get(); }
	std::size_t size() const { return _size; }
	void swap(TextBuffer& other) noexcept {
		_data.swap(other._data);
		std::swap(_size, other._size);
	}

private:
	std::unique_ptr<char[]> _data;
	std::size_t _size = 0;
};

class RecordText {
public:
	// Deepest nesting the writer keeps track of: any parsed document (MAX_JSON_DEPTH) inside a
	// capture's own levels.
	static constexpr int MAX_DEPTH = 2 * MAX_JSON_DEPTH;
	// A line break and the tabs of the shallower levels.
	static constexpr char BREAK[32] = {'\n', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
	                                   '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
	                                   '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};

	// depth: the level the first value is written at (its closing bracket's indentation).
	explicit RecordText(int depth = 0);
	RecordText(const RecordText&) = delete;
	RecordText& operator=(const RecordText&) = delete;

	std::string_view text() const { return std::string_view(_out.data(), _used); }
	std::size_t size() const { return _used; }
	// Starts again at depth; the buffer is kept.
	void reset(int depth = 0);
	// Drops what was written after size bytes (whole entries only: the nesting is not rewound).
	void truncate(std::size_t size) { _used = size < _used ? size : _used; }
	// Gives the text written so far away in the buffer it is in, taking buffer (its bytes are only
	// room) to go on in; the nesting is kept, so what follows continues the given text. The given
	// text is the first (returned count) bytes of buffer.
	std::size_t hand_over(TextBuffer& buffer) {
		const std::size_t size = _used;
		_out.swap(buffer);
		_used = 0;
		return size;
	}

	void begin_object() { open('{'); }
	void end_object() { close('}'); }
	void begin_array() { open('['); }
	void end_array() { close(']'); }
	// Opens the next entry of the object being written: the separator, the line and "name": .
	void key(std::string_view name) {
		item();
		char* at = room(name.size() + 4);
		at[0] = '"';
		std::memcpy(at + 1, name.data(), name.size());
		std::memcpy(at + 1 + name.size(), "\": ", 3);
	}
	// The writers below read every member they need before their first byte is stored (a char
	// store may alias anything, so a later read would be made again) and move the text's end once.
	[[gnu::always_inline]] void key(const RecordKey& k) {
		const auto depth = static_cast<std::size_t>(_depth);
		const std::size_t size = k.size;
		if (size == 0 || depth >= sizeof BREAK) [[unlikely]] {
			key(k.name);
			return;
		}
		// The separator, the line and the key in one room.
		const std::size_t had = _has[depth] ? 1 : 0;
		_has[depth] = true;
		char* const at = end_with_room(1 + sizeof BREAK + RecordKey::ROOM);
		const std::size_t used = _used;
		at[0] = ',';
		std::memcpy(at + had, BREAK, sizeof BREAK);
		std::memcpy(at + had + depth + 1, k.text, RecordKey::ROOM);
		_used = used + had + depth + 1 + size;
	}
	// Opens the next item of the array being written.
	[[gnu::always_inline]] void item() {
		const auto depth = static_cast<std::size_t>(_depth);
		if (depth >= sizeof BREAK) [[unlikely]] {
			if (_has[depth]) {
				put(',');
			}
			_has[depth] = true;
			line(_depth);
			return;
		}
		const std::size_t had = _has[depth] ? 1 : 0;
		_has[depth] = true;
		char* const at = end_with_room(1 + sizeof BREAK);
		const std::size_t used = _used;
		at[0] = ',';
		std::memcpy(at + had, BREAK, sizeof BREAK);
		_used = used + had + depth + 1;
	}

	[[gnu::always_inline]] void number(std::int64_t n) {
		// Most numbers of a record are seats, counts and -1.
		if (n >= -1 && n < 100) {
			char* const at = end_with_room(2);
			const std::size_t used = _used;
			if (n < 0) {
				std::memcpy(at, "-1", 2);
				_used = used + 2;
			} else if (n < 10) {
				at[0] = static_cast<char>('0' + n);
				_used = used + 1;
			} else {
				at[0] = static_cast<char>('0' + n / 10);
				at[1] = static_cast<char>('0' + n % 10);
				_used = used + 2;
			}
			return;
		}
		constexpr std::size_t MOST = 24;
		char* at = room(MOST);
		const char* end = std::to_chars(at, at + MOST, n).ptr;
		_used -= MOST - static_cast<std::size_t>(end - at);
	}
	void unsigned_number(std::uint64_t n);
	// As the dump writes a real: its shortest round-trip digits ("0.0" for zero), null when not
	// finite.
	void real(double x);
	void boolean(bool b) { text(b ? std::string_view("true") : std::string_view("false")); }
	void string(std::string_view s);
	// A card's code as a string ("" for NO_CARD).
	[[gnu::always_inline]] void card(Card c) {
		const CardText& code = _codes[c];
		const std::size_t size = code.size;
		char* const at = end_with_room(sizeof code.text);
		const std::size_t used = _used;
		std::memcpy(at, code.text, sizeof code.text);
		_used = used + size;
	}
	void cards(std::span<const Card> list);
	// Any dictionary value, every object's keys in ascending order.
	void json(const Json& value);

	// Raw text, for callers that put constant bits of the form.
	void put(char c) { *room(1) = c; }
	void text(std::string_view s);

private:
	using Item = Json::object_t::value_type;

	void open(char bracket) {
		const int depth = _depth < MAX_DEPTH ? _depth + 1 : _depth;
		_depth = depth;
		_has[depth] = false;
		put(bracket);
	}
	void close(char bracket) {
		const int depth = _depth;
		const bool had = _has[depth];
		_depth = depth > 0 ? depth - 1 : 0;
		if (had && depth > 0) {
			// The line at the outer level, then the bracket, in one room.
			const auto tabs = static_cast<std::size_t>(depth - 1);
			if (tabs < sizeof BREAK) [[likely]] {
				char* const at = end_with_room(sizeof BREAK + 1);
				const std::size_t used = _used;
				std::memcpy(at, BREAK, sizeof BREAK);
				at[tabs + 1] = bracket;
				_used = used + tabs + 2;
				return;
			}
			deep_line(tabs);
		}
		put(bracket);
	}
	void json_object(const Json::object_t& map);
	void json_array(const Json::array_t& list);
	static void sort_keys(const Item** items, std::size_t count);

	// Room for n more bytes at the text's end, which the caller then moves itself.
	[[gnu::always_inline]] char* end_with_room(std::size_t n) {
		if (_used + n > _out.size()) [[unlikely]] {
			grow(n);
		}
		return _out.data() + _used;
	}
	[[gnu::always_inline]] char* room(std::size_t n) {
		if (_used + n > _out.size()) [[unlikely]] {
			grow(n);
		}
		char* at = _out.data() + _used;
		_used += n;
		return at;
	}
	[[gnu::noinline]] void grow(std::size_t n);
	// A line break and depth tabs: a shallow one is copied as one fixed block, and the bytes past it
	// are overwritten by what follows.
	[[gnu::always_inline]] void line(int depth) {
		const auto tabs = static_cast<std::size_t>(depth);
		if (tabs < sizeof BREAK) [[likely]] {
			std::memcpy(room(sizeof BREAK), BREAK, sizeof BREAK);
			_used -= sizeof BREAK - (tabs + 1);
			return;
		}
		deep_line(tabs);
	}
	void deep_line(std::size_t tabs);

	// A card's code with its quotes, in a block copied whole.
	struct CardText {
		char text[15];
		std::uint8_t size;
	};
	static const CardText* card_texts();

	const CardText* _codes = card_texts();
	TextBuffer _out;  // its first _used bytes are the text; the rest is room
	std::size_t _used = 0;
	int _depth = 0;
	// Whether the container open at each level has an entry yet.
	bool _has[MAX_DEPTH + 1] = {};
};

// The engine's values in the forms their dictionaries take (move_to_json, MoveList::to_json,
// EventList::to_json, GameState::view_for).
void write_move(RecordText& out, const Move& move);
void write_moves(RecordText& out, const MoveList& moves);
void write_events(RecordText& out, const EventList& events);
// The seat's view without its "hand", as a capture's "public" holds it.
void write_public_view(RecordText& out, const GameState& state, int seat);

// What a seat's public view and its hand are written from, copied out of a state for writing
// later: only the used part of each list is copied, so taking one touches a few hundred bytes
// where a whole state is some kilobytes.
class SeatView {
public:
	void take(const GameState& state, int seat);
	std::span<const Card> hand() const { return {_hand.data(), _hand_size}; }
	// The same text as write_public_view(out, state, seat) of the state it was taken from.
	void write_public(RecordText& out) const;

private:
	static constexpr std::size_t SEATS = 8;
	static constexpr std::size_t CARDS = 512;
	static constexpr std::size_t RECENT = 5;

	std::int64_t _awaiting_answer = 0;
	std::int64_t _declare_pending = 0;
	std::int64_t _demanded_by = 0;
	std::int64_t _direction = 0;
	std::int64_t _discard_count = 0;
	std::int64_t _draw_count = 0;
	std::int64_t _jump_pending = 0;
	std::int64_t _penalty_from = 0;
	std::int64_t _penalty_stack = 0;
	std::int64_t _pending_finisher = 0;
	std::int64_t _phase = 0;
	std::int64_t _turn = 0;
	std::int64_t _winner = 0;
	int _seats = 0;
	int _seat = 0;
	Card _demanded_card = 0;
	Card _top_card = 0;
	std::uint8_t _demanded_suit = 0;
	bool _cardless_play = false;
	bool _declare_window = false;
	bool _knockout = false;
	bool _pick_and_play = false;
	bool _specials_can_finish = false;
	bool _on_kadi = false;
	std::array<bool, SEATS> _eliminated{};
	std::array<bool, SEATS> _kadi_called{};
	std::array<std::int64_t, SEATS> _hand_counts{};
	std::array<std::int64_t, SEATS> _scores{};
	std::size_t _catch_size = 0;
	std::size_t _finishers_size = 0;
	std::size_t _adders_size = 0;
	std::size_t _penalty_size = 0;
	std::size_t _recent_size = 0;
	std::size_t _hand_size = 0;
	std::array<std::int8_t, SEATS> _catch_candidates{};
	std::array<std::int8_t, SEATS> _penalty_finishers{};
	std::array<Card, RECENT> _recent{};
	// The long lists last, their unused room never touched.
	std::array<std::int8_t, CARDS> _penalty_adders;
	std::array<Card, CARDS> _penalty_cards;
	std::array<Card, CARDS> _hand;
};

}  // namespace kadi
