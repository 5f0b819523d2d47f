#pragma once
// Moves. The one form outside the engine is the action dictionary {"type", "cards"?,
// "demand_suit"?, "demand_card"?}; inside, a Move is a type, a span of cards and the demand.
// Lists of moves keep their cards in one pool so enumerating allocates nothing once warm.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cards.h"
#include "platform/json.h"

namespace kadi {

enum class MoveType : std::uint8_t { PLAY, DRAW, ACCEPT_SKIP, CALL_KADI, CATCH, PASS, UNKNOWN };

struct Move {
	MoveType type = MoveType::UNKNOWN;
	std::span<const Card> cards;
	Suit demand_suit = SUIT_NONE;
	Card demand_card = NO_CARD;
};

std::string_view move_type_name(MoveType type);  // "" for UNKNOWN
std::optional<MoveType> move_type_of(std::string_view name);

// The same move: equal type and equal cards in order (demands are not compared).
bool same_move(const Move& a, const Move& b);

class MoveList {
public:
	MoveList() = default;
	MoveList(const MoveList&) = default;
	MoveList& operator=(const MoveList&) = default;
	// A list moved from is left empty, kept plays included, so it can be listed into again.
	MoveList(MoveList&& other) noexcept
		: _entries(std::move(other._entries)), _count(other._count), _cards(std::move(other._cards)),
		  _filled(other._filled), _plays_key(std::move(other._plays_key)), _plays_keyed(other._plays_keyed),
		  _plays_count(other._plays_count), _plays_filled(other._plays_filled) {
		other.clear();
	}
	MoveList& operator=(MoveList&& other) noexcept {
		if (this != &other) {
			_entries = std::move(other._entries);
			_count = other._count;
			_cards = std::move(other._cards);
			_filled = other._filled;
			_plays_key = std::move(other._plays_key);
			_plays_keyed = other._plays_keyed;
			_plays_count = other._plays_count;
			_plays_filled = other._plays_filled;
			other.clear();
		}
		return *this;
	}

	void clear() {
		_count = 0;
		_filled = 0;
		_plays_keyed = false;
	}
	std::size_t size() const { return _count; }
	bool empty() const { return _count == 0; }
	Move operator[](std::size_t i) const {
		const Entry& e = _entries[i];
		return Move{e.type, std::span<const Card>(_cards.data() + e.offset, e.length)};
	}
	void add(MoveType type, std::span<const Card> cards = {}) {
		std::copy(cards.begin(), cards.end(), add_room(type, cards.size()));
	}
	// The same for a move whose cards are head followed by tail, without joining them first.
	void add(MoveType type, std::span<const Card> head, std::span<const Card> tail) {
		Card* dst = add_room(type, head.size() + tail.size());
		std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), dst));
	}
	// Bytes after a room that may be written as well (the next move overwrites them), so a caller
	// can copy a short head as one fixed-size block.
	static constexpr std::size_t ROOM_SLACK = 16;
	// Room at the end of the pool for a move of n cards, which the caller fills; a listing writes
	// its runs here without building them elsewhere first.
	Card* add_room(MoveType type, std::size_t n) {
		const std::size_t at = _filled;
		if (_count == _entries.size() || at + n + ROOM_SLACK > _cards.size()) [[unlikely]] {
			grow(n);
		}
		_entries[_count++] = Entry{static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(n), type};
		_filled = at + n;
		return _cards.data() + at;
	}
	bool contains(const Move& move) const;
	// The same moves as other, in this list's own room (both stores only grow, so a warm list
	// allocates nothing); what other's plays were listed from is not carried over.
	void assign_moves(const MoveList& other);

	Json to_json() const;

private:
	friend class LegalMoves;

	// Room for one more entry and n more cards. Both stores only grow, so a warm list sets no
	// bytes it does not fill.
	void grow(std::size_t n);

	// Eight bytes, so the entries' count is a shift of their span. A move holds at most a hand.
	struct Entry {
		std::uint32_t offset;
		std::uint16_t length;
		MoveType type;
	};
	static_assert(sizeof(Entry) == 8);
	// Like the pool, the entries only grow; the first _count are the list.
	std::vector<Entry> _entries;
	std::size_t _count = 0;
	std::vector<Card> _cards;  // the pool; its first _filled cards are in use
	std::size_t _filled = 0;

	// What the plays at the head of the list were listed from, so that LegalMoves::enumerate keeps
	// them when the same seat lists the same position again (a seat's Kadi call leaves its plays as
	// they were). The key is the listing's inputs themselves, not the state's identity, so a state
	// changed from outside the engine is never answered from an old listing.
	struct PlaysKey {
		static constexpr std::size_t HAND = 32;  // hands of up to this many cards are keyed
		std::shared_ptr<const void> rules;  // held, so no other rules can come to live at its address
		std::uint64_t scalars = 0;          // seat, top, demands, pending jump and penalty, call, size
		std::array<Card, HAND> hand{};
	};
	PlaysKey _plays_key;
	bool _plays_keyed = false;
	std::size_t _plays_count = 0;
	std::size_t _plays_filled = 0;
};

// An action dictionary read into a Move that owns its cards.
struct ParsedAction {
	MoveType type = MoveType::UNKNOWN;
	std::string type_text;  // as sent, for "unknown action: " refusals
	std::vector<Card> cards;
	bool cards_valid = true;  // false when "cards" held something that is not a card code
	Suit demand_suit = SUIT_NONE;
	Card demand_card = NO_CARD;
	// False when "demand_suit" is given but is no suit letter, or "demand_card" is given but is no
	// card code: the engine refuses such a play rather than guess what was meant.
	bool demand_suit_valid = true;
	bool demand_card_valid = true;

	Move move() const { return Move{type, cards, demand_suit, demand_card}; }
};
// Takes any JSON value: a non-object, a missing or odd "type" and unreadable cards all parse into
// something the engine then refuses. A demand that is not a suit letter or a card code (of any
// JSON type) is kept as absent in the move and marked as not valid.
ParsedAction parse_action(const Json& action);

Json move_to_json(const Move& move);
// The one text form of a move: its dictionary as compact JSON.
std::string move_text(const Move& move);

namespace action_keys {
inline constexpr std::string_view TYPE = "type";
inline constexpr std::string_view CARDS = "cards";
inline constexpr std::string_view DEMAND_SUIT = "demand_suit";
inline constexpr std::string_view DEMAND_CARD = "demand_card";
}  // namespace action_keys

}  // namespace kadi
