#pragma once
// What one seat can infer about the current round from public events alone: the cards it has not
// seen yet (neither in its own hand nor played), and per seat the negative evidence of draws and
// penalties taken while a matching card would have served. Every lack count is a belief, not a
// proof (a seat may draw by choice), counts only grow within a round and start again at each deal.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/cards.h"
#include "engine/events.h"
#include "engine/house_rules.h"
#include "platform/json.h"

namespace kadi {

class RecordText;

class CardTracker {
public:
	// Seats a tracker keeps tables for; seat numbers beyond it are treated as outside the table.
	static constexpr int MAX_TRACKED_SEATS = 8;

	explicit CardTracker(int deck_count = 2, int jokers_per_deck = 2, const HouseRules& house_rules = HouseRules{});

	// Grows the per-seat tables to count seats (new seats at zero); never shrinks them.
	void set_player_count(int count);
	// Replaces the own hand (a list of codes) and recounts the unseen cards.
	void observe_hand(const Json& hand);
	void observe_hand(std::span<const Card> hand);
	// Applies a batch of engine events in order, then recounts the unseen cards.
	void observe(const Json& events);
	void observe(const EventList& events);

	bool has_round() const { return _round_active; }
	bool is_exact() const { return _exact_unseen; }

	int suit_lack_of(int seat, std::string_view suit) const;
	int ace_lack_of(int seat) const;
	int ace_shown_of(int seat) const;
	int jack_lack_of(int seat) const;
	int penalty_lack_of(int seat) const;
	int card_lack_of(int seat, std::string_view code) const;
	int suit_lack_of(int seat, Suit suit) const;
	int card_lack_of(int seat, Card card) const;
	int unseen_of(std::string_view code) const;
	int unseen_rank_of(std::string_view rank) const;
	int unseen_total() const;

	// Copies of the beliefs, keys in ascending order.
	Json snapshot() const;
	// The snapshot's text, as a capture holds it, without building the dictionary.
	void write_snapshot(RecordText& out) const;

	// What the snapshot's text is made from, copied out so the text can be written later (on
	// another thread) while the tracker goes on. Its lists keep their room when taken again.
	struct Snapshot {
		struct Seat {
			std::array<int, SUIT_NB> suit_lack{};
			int ace_lack = 0;
			int ace_shown = 0;
			int jack_lack = 0;
			int penalty_lack = 0;
			std::uint32_t lacks_from = 0;  // the seat's run in lacks
			std::uint32_t lacks_count = 0;
		};
		struct Lack {
			std::uint16_t place = 0;  // the value's place in the codes' text order
			int count = 0;
		};
		std::vector<Seat> seats;
		std::vector<Lack> lacks;  // per seat, in text order
		// The text reads only these two sums of the unseen counts.
		int unseen_aces = 0;
		int unseen_total = 0;
		bool exact_unseen = true;
	};
	void take_snapshot(Snapshot& out) const;
	static void write_snapshot(RecordText& out, const Snapshot& snapshot);

	const HouseRules rules;

private:
	// The unseen cards of one rank (jokers have none).
	int _unseen_of_rank(Rank rank) const;
	using CardCounts = std::array<int, CARD_VALUES>;
	struct SeatBeliefs {
		std::array<int, SUIT_NB> suit_lack{};
		int ace_lack = 0;
		int ace_shown = 0;
		int jack_lack = 0;
		int penalty_lack = 0;
		CardCounts card_lack{};
		int card_lack_kinds = 0;  // values with a card_lack above zero
	};

	void _apply(const Json& event);
	// One event, its payload read: the seat, the count, the cards played, the suit or card demanded.
	void _apply(EventType type, int player, int count, std::span<const Card> cards, Suit suit, Card card);
	void _clear_demands();
	void _recount();
	const SeatBeliefs* _seat(int seat) const;
	SeatBeliefs* _seat(int seat);

	CardCounts _deck_counts{};
	CardCounts _my_hand{};
	CardCounts _seen{};
	CardCounts _unseen{};
	std::vector<SeatBeliefs> _seats;
	Suit _demanded_suit = SUIT_NONE;
	Card _demanded_card = NO_CARD;
	bool _round_active = false;
	bool _exact_unseen = true;
};

}  // namespace kadi
