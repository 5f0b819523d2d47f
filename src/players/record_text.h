#pragma once
// The text of captured games written straight from typed values. A capture file is the records'
// dictionary forms sorted at every level and dumped one tab per level (file_text); this writer
// gives exactly those bytes without building the dictionaries: each object's keys are given by the
// caller in ascending byte order, the writer puts the separators, line breaks and indentation as
// the dump does ("{}" and "[]" when empty, ": " after a key, ",\n" and tabs between entries).
// Values that only exist as dictionaries are written with json(), which sorts as it goes.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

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
	[[gnu::always_inline]] void key(const RecordKey& k) {
		const auto depth = static_cast<std::size_t>(_depth);
		if (k.size == 0 || depth >= sizeof BREAK) [[unlikely]] {
			key(k.name);
			return;
		}
		// The separator, the line and the key in one room, so the text's end is moved once.
		char* const at = room(1 + sizeof BREAK + RecordKey::ROOM);
		char* p = at;
		*p = ',';
		p += _has[depth] ? 1 : 0;
		_has[depth] = true;
		std::memcpy(p, BREAK, sizeof BREAK);
		p += depth + 1;
		std::memcpy(p, k.text, RecordKey::ROOM);
		p += k.size;
		_used -= static_cast<std::size_t>(at + 1 + sizeof BREAK + RecordKey::ROOM - p);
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
		char* const at = room(1 + sizeof BREAK);
		char* p = at;
		*p = ',';
		p += _has[depth] ? 1 : 0;
		_has[depth] = true;
		std::memcpy(p, BREAK, sizeof BREAK);
		p += depth + 1;
		_used -= static_cast<std::size_t>(at + 1 + sizeof BREAK - p);
	}

	[[gnu::always_inline]] void number(std::int64_t n) {
		// Most numbers of a record are seats, counts and -1.
		if (n >= -1 && n < 100) {
			char* at = room(2);
			if (n < 0) {
				std::memcpy(at, "-1", 2);
			} else if (n < 10) {
				at[0] = static_cast<char>('0' + n);
				--_used;
			} else {
				at[0] = static_cast<char>('0' + n / 10);
				at[1] = static_cast<char>('0' + n % 10);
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
		std::memcpy(room(sizeof code.text), code.text, sizeof code.text);
		_used -= sizeof code.text - code.size;
	}
	void cards(std::span<const Card> list);
	// Any dictionary value, every object's keys in ascending order.
	void json(const Json& value);

	// Raw text, for callers that put a constant piece of the form.
	void put(char c) { *room(1) = c; }
	void text(std::string_view s);

private:
	using Item = Json::object_t::value_type;

	void open(char bracket) {
		put(bracket);
		if (_depth < MAX_DEPTH) {
			++_depth;
		}
		_has[_depth] = false;
	}
	void close(char bracket) {
		if (_has[_depth] && _depth > 0) {
			line(_depth - 1);
		}
		if (_depth > 0) {
			--_depth;
		}
		put(bracket);
	}
	void json_object(const Json::object_t& map);
	void json_array(const Json::array_t& list);
	static void sort_keys(const Item** items, std::size_t count);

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
	std::string _out;  // its first _used bytes are the text; the rest is room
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

}  // namespace kadi
