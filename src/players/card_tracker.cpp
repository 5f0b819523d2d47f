/*
 * Counts which cards the bot has not seen and gathers, seat by seat, evidence of what the others
 * lack. Event batches arrive as dictionaries or as typed events; both are reduced to the same
 * arguments for one _apply, and _recount then derives the unseen counts from the deck, the bot's
 * hand and the cards played. A demand stays open between events, so a later draw can be held
 * against it. A deal wipes the round's beliefs and sets the number of seats, and evidence about a
 * seat outside that number is dropped. The beliefs leave as a Json object or through a flat
 * Snapshot written as text, and both forms must keep the same keys, order and merging of shared
 * codes.
 */
#include "players/card_tracker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/events.h"
#include "players/bot_keys.h"
#include "players/record_text.h"

namespace kadi {

namespace {

// A play holds at most one hand; longer lists are cut here (no deal can make one).
constexpr std::size_t MAX_PLAYED = 512;

// The string test comes first, so a null or a number gives no card and never reaches
// get<std::string>.
std::optional<Card> card_from(const Json& value) {
	return value.is_string() ? parse_card(value.get<std::string>()) : std::nullopt;
}

// The number of keys snapshot() sets. It is used to reserve room, so it should grow with them.
constexpr std::size_t SNAPSHOT_KEYS = 9;

// Every card value with its code, in ascending code order (the order of every dictionary form).
const std::vector<std::pair<std::string, Card>>& codes_in_text_order() {
	static const std::vector<std::pair<std::string, Card>> order = [] {
		std::vector<std::pair<std::string, Card>> all;
		all.reserve(CARD_VALUES);
		for (int c = 0; c < CARD_VALUES; ++c) {
			all.emplace_back(card_code(static_cast<Card>(c)), static_cast<Card>(c));
		}
		// Values that share a code end up side by side, in value order. The merging in snapshot()
		// and the groups in text_places() both depend on that.
		std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
		return all;
	}();
	return order;
}

}  // namespace

CardTracker::CardTracker(int deck_count, int jokers_per_deck, const HouseRules& house_rules) : rules(house_rules) {
	// The engine's own bounds keep an odd deck spec from building an outsized deck.
	const int decks = std::clamp(deck_count, 0, MAX_DECKS);
	const int jokers = std::clamp(jokers_per_deck, 0, MAX_JOKERS_PER_DECK);
	// The deck is built once just to count the copies of each value; these counts are what
	// _recount starts from.
	for (Card c : build_deck(decks, jokers)) {
		++_deck_counts[c];
	}
	_recount();
}

void CardTracker::set_player_count(int count) {
	const int wanted = std::clamp(count, 0, MAX_TRACKED_SEATS);
	// The list only grows here: asking for 2 when there are 4 seats keeps all 4 and their beliefs.
	// A deal empties the list first, which is how a smaller table takes effect.
	if (wanted > static_cast<int>(_seats.size())) {
		_seats.resize(static_cast<std::size_t>(wanted));
	}
}

void CardTracker::observe_hand(const Json& hand) {
	// The new hand replaces the old one, so showing the same hand twice does not count it twice. A
	// value that is not an array leaves the hand empty, and codes that do not parse are skipped.
	_my_hand.fill(0);
	if (hand.is_array()) {
		for (const Json& code : hand) {
			if (auto card = card_from(code)) {
				++_my_hand[*card];
			}
		}
	}
	_recount();
}

void CardTracker::observe(const Json& events) {
	if (events.is_array()) {
		for (const Json& event : events) {
			_apply(event);
		}
	}
	// One recount serves the whole batch. The unseen counts are out of date while events are being
	// applied, which is harmless as _apply does not read them.
	_recount();
}

void CardTracker::_clear_demands() {
	_demanded_suit = SUIT_NONE;
	_demanded_card = NO_CARD;
}

const CardTracker::SeatBeliefs* CardTracker::_seat(int seat) const {
	// Null stands for a seat that is not at the table, including the -1 of an event without a
	// player. The pointer must not be kept across a deal or a change in the number of seats, since
	// either can move or drop the entries.
	return seat >= 0 && seat < static_cast<int>(_seats.size()) ? &_seats[static_cast<std::size_t>(seat)] : nullptr;
}

CardTracker::SeatBeliefs* CardTracker::_seat(int seat) {
	return seat >= 0 && seat < static_cast<int>(_seats.size()) ? &_seats[static_cast<std::size_t>(seat)] : nullptr;
}

void CardTracker::observe_hand(std::span<const Card> hand) {
	_my_hand.fill(0);
	for (Card c : hand) {
		// Cards index the counts directly, with no parsing step to filter them, so the span must
		// hold real card values and not NO_CARD.
		++_my_hand[c];
	}
	_recount();
}

void CardTracker::observe(const EventList& events) {
	for (std::size_t i = 0; i < events.size(); ++i) {
		const Event& e = events[i];
		const auto cards = events.list(e.lists[0]);
		// A buffer on the stack spares an allocation for each event; n stays 0 for every type but
		// CARD_PLAYED.
		Card played[MAX_PLAYED];
		std::size_t n = 0;
		if (e.type == EventType::CARD_PLAYED) {
			for (; n < cards.size() && n < MAX_PLAYED; ++n) {
				played[n] = static_cast<Card>(cards[n]);
			}
		}
		// The payload as the event's dictionary form carries it.
		int count = 0;
		// The field a is taken as a count for these two types alone; the others pass 0.
		if (e.type == EventType::CARDS_DRAWN || e.type == EventType::PENALTY_SERVED) {
			count = e.a;
		}
		_apply(e.type, e.player, count, std::span<const Card>(played, n), e.suit, e.card);
	}
	_recount();
}

// Reads a dictionary event into the arguments of the typed _apply, where all the rules are. An
// event with no type, or with an unknown one, changes nothing.
void CardTracker::_apply(const Json& event) {
	const Json& type_value = member(event, Events::KEY_TYPE);
	if (!type_value.is_string()) {
		return;
	}
	const auto type = Events::type_of(type_value.get<std::string>());
	if (!type) {
		return;
	}
	int player = json_int32(member(event, event_keys::PLAYER), -1);
	const int count = json_int32(member(event, event_keys::COUNT), 0);
	std::vector<Card> cards;
	Suit suit = SUIT_NONE;
	Card card = NO_CARD;
	switch (*type) {
		case EventType::CARDS_DEALT:
			// For a deal this argument carries the number of seats. A missing number becomes 0,
			// which leaves no seats to hold beliefs about.
			player = json_int32(member(event, event_keys::PLAYERS), 0);
			break;
		case EventType::CARD_PLAYED: {
			const Json& codes = member(event, event_keys::CARDS);
			if (codes.is_array()) {
				for (const Json& code : codes) {
					if (auto c = card_from(code)) {
						cards.push_back(*c);
					}
				}
			}
			break;
		}
		case EventType::SUIT_DEMANDED: {
			const Json& letter = member(event, event_keys::SUIT);
			// A missing or unreadable letter becomes SUIT_NONE, which the draw rule below takes as
			// no suit demand.
			suit = (letter.is_string() ? parse_suit(letter.get<std::string>()) : std::nullopt).value_or(SUIT_NONE);
			break;
		}
		case EventType::CARD_DEMANDED:
			card = card_from(member(event, event_keys::CARD)).value_or(NO_CARD);
			break;
		default:
			break;
	}
	_apply(*type, player, count, cards, suit, card);
}

// player is the seat, or for a deal the seat count.
void CardTracker::_apply(EventType type, int player, int count, std::span<const Card> cards, Suit suit, Card card) {
	switch (type) {
		case EventType::CARDS_DEALT: {
			_round_active = true;
			_exact_unseen = true;
			_seen.fill(0);
			// The bot's own cards count as unseen from here until observe_hand is called with the
			// new hand.
			_my_hand.fill(0);
			_clear_demands();
			// The clear must come before set_player_count, which only adds seats; without it the
			// last round's beliefs would carry over.
			_seats.clear();
			set_player_count(player);
			break;
		}
		case EventType::CARD_PLAYED: {
			for (Card c : cards) {
				++_seen[c];
			}
			// A play ends the demand it was made under. If it makes a demand of its own, that
			// event has to come after this one, or the new demand would be wiped here.
			_clear_demands();
			break;
		}
		case EventType::CARDS_DRAWN: {
			SeatBeliefs* seat = _seat(player);
			if (seat == nullptr || count <= 0) {
				break;
			}
			// Drawing under an open demand suggests the seat could not answer it. One draw event
			// adds one, however many cards were taken, and the demand stays open: if two seats
			// draw in turn against hearts, each gets one hearts lack and one Ace lack. A draw with
			// no demand open teaches nothing.
			if (_demanded_suit != SUIT_NONE) {
				++seat->suit_lack[_demanded_suit];
				// An Ace would have answered any suit.
				++seat->ace_lack;
			} else if (_demanded_card != NO_CARD) {
				// The old count is tested, so card_lack_kinds rises once per value, at its first
				// lack. It must equal the number of non-zero entries, because take_snapshot stops
				// searching when it has found that many.
				if (seat->card_lack[_demanded_card]++ == 0) {
					++seat->card_lack_kinds;
				}
			}
			break;
		}
		case EventType::PENALTY_SERVED: {
			SeatBeliefs* seat = _seat(player);
			if (seat != nullptr && count > 0) {
				// Eating the stack is evidence in proportion to its size.
				if (rules.ace_blocks_penalty) {
					seat->ace_lack += count;
				}
				if (rules.penalties_stackable) {
					seat->penalty_lack += count;
				}
			}
			_clear_demands();
			break;
		}
		case EventType::PLAYER_SKIPPED: {
			SeatBeliefs* seat = _seat(player);
			// Accepting a skip hints at a missing Jack only where the rules let a skip be answered
			// with another.
			if (seat != nullptr && rules.jk_chainable) {
				++seat->jack_lack;
			}
			break;
		}
		case EventType::PENALTY_BLOCKED: {
			if (SeatBeliefs* seat = _seat(player)) {
				++seat->ace_shown;
			}
			break;
		}
		case EventType::SUIT_DEMANDED:
			// This does not reset a demanded card. If both were set, the draw rule would look at
			// the suit first.
			_demanded_suit = suit;
			break;
		case EventType::CARD_DEMANDED:
			_demanded_card = card;
			break;
		case EventType::DEMAND_SATISFIED:
		case EventType::DEMAND_LAPSED:
			_clear_demands();
			break;
		case EventType::DECK_RESHUFFLED:
			// Played cards may be back in hands now.
			_exact_unseen = false;
			break;
		default:
			break;
	}
}

void CardTracker::_recount() {
	for (int c = 0; c < CARD_VALUES; ++c) {
		// With 2 copies in the deck, 1 in hand and 1 seen, 0 are left. After a reshuffle a copy
		// can be played and counted a second time, giving -1, which the next line raises to 0.
		const int left = _deck_counts[c] - _my_hand[c] - _seen[c];
		_unseen[c] = _deck_counts[c] > 0 ? std::max(left, 0) : 0;
	}
}

int CardTracker::suit_lack_of(int seat, std::string_view suit) const {
	const SeatBeliefs* s = _seat(seat);
	const auto parsed = parse_suit(suit);
	// Zero means no evidence, not that the seat holds the suit; an unknown seat and an unreadable
	// suit give the same answer.
	return s != nullptr && parsed ? s->suit_lack[*parsed] : 0;
}

int CardTracker::suit_lack_of(int seat, Suit suit) const {
	const SeatBeliefs* s = _seat(seat);
	// The bound keeps values that are not real suits out of the array.
	return s != nullptr && suit < SUIT_NB ? s->suit_lack[suit] : 0;
}

int CardTracker::card_lack_of(int seat, Card card) const {
	const SeatBeliefs* s = _seat(seat);
	return s != nullptr && card != NO_CARD ? s->card_lack[card] : 0;
}

int CardTracker::ace_lack_of(int seat) const {
	const SeatBeliefs* s = _seat(seat);
	return s != nullptr ? s->ace_lack : 0;
}

int CardTracker::ace_shown_of(int seat) const {
	const SeatBeliefs* s = _seat(seat);
	return s != nullptr ? s->ace_shown : 0;
}

int CardTracker::jack_lack_of(int seat) const {
	const SeatBeliefs* s = _seat(seat);
	return s != nullptr ? s->jack_lack : 0;
}

int CardTracker::penalty_lack_of(int seat) const {
	const SeatBeliefs* s = _seat(seat);
	return s != nullptr ? s->penalty_lack : 0;
}

int CardTracker::card_lack_of(int seat, std::string_view code) const {
	const SeatBeliefs* s = _seat(seat);
	const auto card = parse_card(code);
	return s != nullptr && card ? s->card_lack[*card] : 0;
}

int CardTracker::unseen_of(std::string_view code) const {
	const auto card = parse_card(code);
	return card ? _unseen[*card] : 0;
}

int CardTracker::unseen_rank_of(std::string_view rank) const {
	for (int r = 0; r < RANK_NB; ++r) {
		if (Cards::RANKS[r] == rank) {
			// The position in RANKS is used as the Rank value, so the two must list the ranks in
			// the same order.
			return _unseen_of_rank(static_cast<Rank>(r));
		}
	}
	return 0;
}

int CardTracker::_unseen_of_rank(Rank rank) const {
	// A rank's cards are its four suits' (a capture asks this of every decision).
	int total = 0;
	for (int suit = 0; suit < SUIT_NB; ++suit) {
		total += _unseen[make_card(rank, static_cast<Suit>(suit))];
	}
	return total;
}

int CardTracker::unseen_total() const {
	// Summed in eight lanes at once: a capture asks this of every decision.
	constexpr std::size_t LANES = 8;
	// The inner loop reads a full block of eight without checking the end, so the table's size
	// must be a multiple of eight.
	static_assert(CARD_VALUES % LANES == 0);
	std::array<int, LANES> lanes{};
	for (std::size_t c = 0; c < _unseen.size(); c += LANES) {
		for (std::size_t k = 0; k < LANES; ++k) {
			lanes[k] += _unseen[c + k];
		}
	}
	int total = 0;
	for (const int lane : lanes) {
		total += lane;
	}
	return total;
}

Json CardTracker::snapshot() const {
	Json ace_lack = Json::array();
	Json ace_shown = Json::array();
	Json card_lack = Json::array();
	Json jack_lack = Json::array();
	Json penalty_lack = Json::array();
	Json suit_lack = Json::array();
	for (const SeatBeliefs& s : _seats) {
		ace_lack.push_back(s.ace_lack);
		ace_shown.push_back(s.ace_shown);
		jack_lack.push_back(s.jack_lack);
		penalty_lack.push_back(s.penalty_lack);
		// Codes and suit letters in ascending text order, as every dictionary form.
		// Keys come sorted, so each is appended (a keyed insert would search the row each time);
		// a code shared by two values keeps the larger count, as sorting the pairs did.
		Json card_row = Json::object();
		auto& row = card_row.get_ref<Json::object_t&>();
		for (const auto& [code, c] : codes_in_text_order()) {
			const int n = s.card_lack[c];
			if (n <= 0) {
				continue;
			}
			if (!row.empty() && row.back().first == code) {
				// If two values share a code and have counts 1 and 3, the row shows 3 for that
				// code, not 4.
				row.back().second = std::max(row.back().second.get<int>(), n);
			} else {
				row.emplace_back(code, n);
			}
		}
		card_lack.push_back(std::move(card_row));
		std::vector<std::pair<std::string, int>> suits;
		for (int suit = 0; suit < SUIT_NB; ++suit) {
			if (s.suit_lack[suit] > 0) {
				suits.emplace_back(std::string(suit_letter(static_cast<Suit>(suit))), s.suit_lack[suit]);
			}
		}
		// The loop above goes in enumeration order, which need not be the order of the letters.
		std::sort(suits.begin(), suits.end());
		Json suit_row = Json::object();
		for (const auto& [letter, n] : suits) {
			suit_row[letter] = n;
		}
		suit_lack.push_back(std::move(suit_row));
	}
	Json out = Json::object();
	// Room for every key first: the key list copies its entries whole each time it grows.
	out.get_ref<Json::object_t&>().reserve(SNAPSHOT_KEYS);
	// The keys are set in ascending text order. write_snapshot writes them in the same order, so a
	// key added here needs its match there.
	out[snapshot_keys::ACE_LACK] = std::move(ace_lack);
	out[snapshot_keys::ACE_SHOWN] = std::move(ace_shown);
	out[snapshot_keys::CARD_LACK] = std::move(card_lack);
	out[snapshot_keys::EXACT_UNSEEN] = _exact_unseen;
	out[snapshot_keys::JACK_LACK] = std::move(jack_lack);
	out[snapshot_keys::PENALTY_LACK] = std::move(penalty_lack);
	out[snapshot_keys::SUIT_LACK] = std::move(suit_lack);
	out[snapshot_keys::UNSEEN_ACES] = _unseen_of_rank(RANK_A);
	out[snapshot_keys::UNSEEN_TOTAL] = unseen_total();
	return out;
}

namespace {

// The snapshot's names, as key blocks.
constexpr RecordKey K_ACE_LACK{snapshot_keys::ACE_LACK};
constexpr RecordKey K_ACE_SHOWN{snapshot_keys::ACE_SHOWN};
constexpr RecordKey K_CARD_LACK{snapshot_keys::CARD_LACK};
constexpr RecordKey K_EXACT_UNSEEN{snapshot_keys::EXACT_UNSEEN};
constexpr RecordKey K_JACK_LACK{snapshot_keys::JACK_LACK};
constexpr RecordKey K_PENALTY_LACK{snapshot_keys::PENALTY_LACK};
constexpr RecordKey K_SUIT_LACK{snapshot_keys::SUIT_LACK};
constexpr RecordKey K_UNSEEN_ACES{snapshot_keys::UNSEEN_ACES};
constexpr RecordKey K_UNSEEN_TOTAL{snapshot_keys::UNSEEN_TOTAL};

// Each value's place in the codes' text order, and for each place the first place of its code
// (values that share a code sit side by side there).
struct TextPlaces {
	std::array<std::uint16_t, CARD_VALUES> of_value{};
	std::array<std::uint16_t, CARD_VALUES> code_group{};
};

const TextPlaces& text_places() {
	static const TextPlaces places = [] {
		TextPlaces p;
		const auto& in_order = codes_in_text_order();
		for (std::size_t i = 0; i < in_order.size(); ++i) {
			p.of_value[in_order[i].second] = static_cast<std::uint16_t>(i);
			const bool same = i > 0 && in_order[i].first == in_order[i - 1].first;
			// Copying the previous place's group carries the first place through a run of any
			// length: if places 4 and 5 share a code, both get group 4, while place 6 with its own
			// code gets 6.
			p.code_group[i] = same ? p.code_group[i - 1] : static_cast<std::uint16_t>(i);
		}
		return p;
	}();
	return places;
}

}  // namespace

void CardTracker::write_snapshot(RecordText& out) const {
	// Going through a Snapshot gives the live tracker and a stored copy the same writer, so their
	// texts cannot drift apart.
	Snapshot snapshot;
	take_snapshot(snapshot);
	write_snapshot(out, snapshot);
}

void CardTracker::take_snapshot(Snapshot& out) const {
	const auto& place = text_places().of_value;
	// Resizing and clearing keep the room already held, so a Snapshot that is taken into again
	// allocates only when it needs more than before.
	out.seats.resize(_seats.size());
	out.lacks.clear();
	for (std::size_t seat = 0; seat < _seats.size(); ++seat) {
		const SeatBeliefs& s = _seats[seat];
		Snapshot::Seat& to = out.seats[seat];
		to.suit_lack = s.suit_lack;
		to.ace_lack = s.ace_lack;
		to.ace_shown = s.ace_shown;
		to.jack_lack = s.jack_lack;
		to.penalty_lack = s.penalty_lack;
		// The lacks of all seats share one list, and each seat marks its own stretch. If seat 0
		// lacks 2 values and seat 1 lacks 3, they start at 0 and 2 with counts 2 and 3.
		to.lacks_from = static_cast<std::uint32_t>(out.lacks.size());
		// The few values lacked, put in text order. Most counts are zero: blocks of them are
		// passed over with one test.
		const std::size_t first_lack = out.lacks.size();
		std::size_t count = 0;
		constexpr int BLOCK = 16;
		static_assert(CARD_VALUES % BLOCK == 0);
		const auto kinds = static_cast<std::size_t>(s.card_lack_kinds);
		// The search ends once every lacked value is found; a seat with none skips it altogether.
		for (int first = 0; first < CARD_VALUES && count < kinds; first += BLOCK) {
			int any = 0;
			for (int c = first; c < first + BLOCK; ++c) {
				any |= s.card_lack[c];
			}
			if (any == 0) {
				continue;
			}
			for (int c = first; c < first + BLOCK; ++c) {
				if (s.card_lack[c] > 0) {
					const Snapshot::Lack lack{place[static_cast<std::size_t>(c)], s.card_lack[c]};
					out.lacks.push_back(lack);
					// An insertion sort by place: the entry just appended moves down past the
					// larger places. With 7 and 12 stored and 9 arriving, 12 shifts up one and 9
					// lands between them. Stopping at first_lack leaves the earlier seats'
					// stretches untouched.
					std::size_t i = first_lack + count++;
					for (; i > first_lack && out.lacks[i - 1].place > lack.place; --i) {
						out.lacks[i] = out.lacks[i - 1];
					}
					out.lacks[i] = lack;
				}
			}
		}
		to.lacks_count = static_cast<std::uint32_t>(count);
	}
	// The totals are stored as finished numbers, so the text can be written later without the
	// tracker, which may have moved on by then.
	out.unseen_aces = _unseen_of_rank(RANK_A);
	out.unseen_total = unseen_total();
	out.exact_unseen = _exact_unseen;
}

void CardTracker::write_snapshot(RecordText& out, const Snapshot& snapshot) {
	// Writes one key and an array with one element per seat. The callback must write exactly one
	// value, since item() has been called once for it.
	const auto per_seat = [&](const RecordKey& name, auto&& value) {
		out.key(name);
		out.begin_array();
		for (const Snapshot::Seat& s : snapshot.seats) {
			out.item();
			value(s);
		}
		out.end_array();
	};
	out.begin_object();
	per_seat(K_ACE_LACK, [&](const Snapshot::Seat& s) { out.number(s.ace_lack); });
	per_seat(K_ACE_SHOWN, [&](const Snapshot::Seat& s) { out.number(s.ace_shown); });
	const auto& order = codes_in_text_order();
	const auto& group = text_places().code_group;
	per_seat(K_CARD_LACK, [&](const Snapshot::Seat& s) {
		// As snapshot(), one entry per code, the largest count of the values that share it.
		const Snapshot::Lack* found = snapshot.lacks.data() + s.lacks_from;
		const std::size_t count = s.lacks_count;
		out.begin_object();
		for (std::size_t i = 0; i < count; ++i) {
			const std::string& code = order[found[i].place].first;
			int most = found[i].count;
			// Moves i to the last entry of the group, so the outer loop goes on with the next
			// code. Places 4 and 5 in one group with counts 1 and 3 become a single entry of 3.
			for (; i + 1 < count && group[found[i + 1].place] == group[found[i].place]; ++i) {
				most = std::max(most, found[i + 1].count);
			}
			out.key(code);
			out.number(most);
		}
		out.end_object();
	});
	out.key(K_EXACT_UNSEEN);
	out.boolean(snapshot.exact_unseen);
	per_seat(K_JACK_LACK, [&](const Snapshot::Seat& s) { out.number(s.jack_lack); });
	per_seat(K_PENALTY_LACK, [&](const Snapshot::Seat& s) { out.number(s.penalty_lack); });
	// The suits by their letters' text order (the letters are distinct).
	static const std::array<Suit, SUIT_NB> suit_order = [] {
		std::array<Suit, SUIT_NB> suits{};
		for (int suit = 0; suit < SUIT_NB; ++suit) {
			suits[static_cast<std::size_t>(suit)] = static_cast<Suit>(suit);
		}
		std::stable_sort(suits.begin(), suits.end(), [](Suit a, Suit b) { return suit_letter(a) < suit_letter(b); });
		return suits;
	}();
	per_seat(K_SUIT_LACK, [&](const Snapshot::Seat& s) {
		out.begin_object();
		for (Suit suit : suit_order) {
			// Suits without evidence are left out, as in snapshot(), so a seat with none gets an
			// empty object and still keeps its position in the array.
			if (s.suit_lack[suit] > 0) {
				out.key(suit_letter(suit));
				out.number(s.suit_lack[suit]);
			}
		}
		out.end_object();
	});
	out.key(K_UNSEEN_ACES);
	out.number(snapshot.unseen_aces);
	out.key(K_UNSEEN_TOTAL);
	out.number(snapshot.unseen_total);
	out.end_object();
}

}  // namespace kadi
