/*
 * Runs the rules of a round: it deals, applies one move at a time to a state, and records what
 * happened as events numbered by the state's own counter. A move is copied onto the output state,
 * passes the gates in dispatch (phase, turn, open window) and reaches one apply function, which
 * changes the state and normally ends by passing the turn, opening a declare window or finishing
 * the round. A seat that has run out of cards but may not win yet waits in awaiting_answer or
 * penalty_finishers, and playing, drawing and catching all keep those two in step. The JSON entry
 * points wrap the same path.
 */
#include "engine/kadi_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/legal_moves.h"

namespace kadi {

namespace {

// Takes the next sequence number at the moment of the call, so the order of emit calls is the
// order of the events. Callers fill in the returned event before they emit another.
Event& emit(GameState& s, EventList& ev, EventType type) { return ev.add(type, s.next_seq()); }

// The engine's own enumerations (the Kadi probe, the pick test) reuse one buffer.
MoveList& probe_moves() {
	// Shared by draw_paid_off and on_kadi: a listing lasts only until the other one enumerates on
	// the same thread, so finish reading it before calling anything that may probe.
	static thread_local MoveList moves;
	return moves;
}

// Suit and card are tested, not demanded_by, so whatever ends a demand has to reset both.
bool demand_live(const GameState& s) { return s.demanded_suit != SUIT_NONE || s.demanded_card != NO_CARD; }

bool holding_finish(const GameState& s, int seat) {
	return s.hand_of(seat).empty() && (s.awaiting_answer == seat || s.penalty_finishers.contains(static_cast<std::int8_t>(seat)));
}

// --- drawing -------------------------------------------------------------------------------------

void replenish_draw_pile(GameState& s, EventList& ev) {
	// The top discard stays in place to be played on, so at least two cards are needed to gain
	// one. With 30 discards, 29 go to the draw pile and 1 stays.
	if (!s.rules().reshuffle_discard_on_empty || s.discard_pile.size() < 2) {
		return;
	}
	const Card top = s.discard_pile.back();
	s.discard_pile.pop_back();
	// This overwrites the draw pile, so the function may be called only when that pile is empty;
	// cards left there would vanish from the round.
	s.draw_pile = s.discard_pile;
	s.discard_pile.clear();
	s.discard_pile.push_back(top);
	// Shuffled with the state's own generator, so replaying the same moves from an equal state
	// gives the same order.
	shuffle_cards(s.draw_pile.data(), s.draw_pile.size(), s.rng);
	emit(s, ev, EventType::DECK_RESHUFFLED).a = static_cast<int>(s.draw_pile.size());
}

// Draws up to count cards into the seat's hand; returns how many came, and the first one.
int draw_into_hand(GameState& s, int player, int count, EventList& ev, Card* first = nullptr) {
	int drawn = 0;
	CardList& hand = s.hand_of(player);
	for (int i = 0; i < count; ++i) {
		if (s.draw_pile.empty()) {
			replenish_draw_pile(s, ev);
			// Tested again because the reshuffle may be switched off or have nothing to turn over.
			// The draw then stops short, which is why callers report the returned number and not
			// the one they asked for.
			if (s.draw_pile.empty()) {
				break;
			}
		}
		const Card c = s.draw_pile.pop_back();
		hand.push_back(c);
		if (drawn == 0 && first != nullptr) {
			*first = c;
		}
		++drawn;
	}
	return drawn;
}

// --- turns ---------------------------------------------------------------------------------------

void advance_turn(GameState& s, EventList& ev, bool spends_call = true) {
	// Passes the turn on. With spends_call, the leaving seat's Kadi call uses up one turn of its
	// grace; held finishes and accepted skips pass false, so they cost the call nothing.
	s.extra_turn_active = false;
	s.picked_this_turn = false;
	const int leaving = s.current;
	const auto i = static_cast<std::size_t>(leaving);
	if (spends_call && s.kadi_called[i]) {
		// The call lapses when grace drops below zero. With kadi_grace_turns at 1, a call made in
		// the window goes to 0 as that turn ends and to -1 at the end of the seat's next spending
		// turn, where it lapses.
		--s.kadi_grace[i];
		if (s.kadi_grace[i] < 0) {
			s.kadi_called[i] = false;
			s.kadi_grace[i] = -1;
			emit(s, ev, EventType::KADI_LAPSED).player = leaving;
			const int fine = s.rules().kadi_broken_fine;
			if (fine > 0) {
				// The fine is drawn before its event is emitted, so the event can carry the number
				// of cards that really came; a reshuffle event may therefore precede it.
				const int drawn = draw_into_hand(s, leaving, fine, ev);
				Event& e = emit(s, ev, EventType::KADI_FINED);
				e.player = leaving;
				e.a = drawn;
				e.reason = KadiReason::BROKEN;
			}
		}
	}
	s.current = s.player_after(s.current);
	emit(s, ev, EventType::TURN_CHANGED).player = s.current;
}

void clear_demand(GameState& s, EventList& ev, EventType type) {
	// With nothing demanded this emits no event, so a caller need not check first. The type passed
	// in tells a demand that was met from one that lapsed.
	if (!demand_live(s)) {
		return;
	}
	s.demanded_suit = SUIT_NONE;
	s.demanded_card = NO_CARD;
	s.demanded_by = -1;
	emit(s, ev, type);
}

// --- the line of cardless seats ------------------------------------------------------------------

int first_cardless_penalty_finisher(const GameState& s) {
	// The list is in order of arrival, so the earliest seat still without cards comes first. Seats
	// that have picked up cards since are passed over, not removed.
	for (auto seat : s.penalty_finishers) {
		if (seat >= 0 && seat < s.player_count() && s.hand_of(seat).empty()) {
			return seat;
		}
	}
	return -1;
}

void hold_cardless(GameState& s, int seat) {
	// awaiting_answer holds a single seat, the first in line. A later seat queues in
	// penalty_finishers instead, at most once, so no earlier claim is overwritten.
	if (s.awaiting_answer >= 0 && s.awaiting_answer != seat) {
		if (!s.penalty_finishers.contains(static_cast<std::int8_t>(seat))) {
			s.penalty_finishers.push_back(static_cast<std::int8_t>(seat));
		}
	} else {
		s.awaiting_answer = seat;
	}
}

// Refills the front of the line: a waiting seat that holds cards again loses its place, and the
// first cardless seat in penalty_finishers takes it. The promoted seat also stays in that list, so
// code that ends its wait has to clear both places, as apply_draw does.
void promote_cardless(GameState& s) {
	if (s.awaiting_answer >= 0 && !s.hand_of(s.awaiting_answer).empty()) {
		s.awaiting_answer = -1;
	}
	if (s.awaiting_answer >= 0) {
		return;
	}
	s.awaiting_answer = first_cardless_penalty_finisher(s);
}

bool other_cardless(const GameState& s, int seat) {
	// The seat itself is left out in both tests, since it may already be in line.
	if (s.awaiting_answer >= 0 && s.awaiting_answer != seat) {
		return true;
	}
	for (auto other : s.penalty_finishers) {
		if (other != seat && s.is_alive(other) && s.hand_of(other).empty()) {
			return true;
		}
	}
	return false;
}

void remove_finisher(GameState& s, int seat) {
	const int i = s.penalty_finishers.index_of(static_cast<std::int8_t>(seat));
	if (i >= 0) {
		s.penalty_finishers.erase_at(static_cast<std::size_t>(i));
	}
}

// --- scoring -------------------------------------------------------------------------------------

PoolSpan store_totals(const GameState& s, EventList& ev) {
	return ev.store(std::span<const int>(s.scores.data(), static_cast<std::size_t>(s.player_count())));
}

// Picks the highest total at or above the threshold. The comparison is strict, so a tie goes to
// the lower seat: with a threshold of 100 and totals of 40, 120 and 120, the loser is seat 1.
int match_loser(const GameState& s) {
	int loser = -1;
	for (int seat = 0; seat < s.player_count(); ++seat) {
		const int total = s.scores[static_cast<std::size_t>(seat)];
		if (total < s.rules().match_score_threshold) {
			continue;
		}
		if (loser < 0 || total > s.scores[static_cast<std::size_t>(loser)]) {
			loser = seat;
		}
	}
	return loser;
}

void resolve_knockout(GameState& s, EventList& ev) {
	// The seats over the threshold are gathered before anyone is eliminated, because the loop
	// below changes who is alive.
	FixedVec<int, MAX_SEATS> order;
	for (int seat = 0; seat < s.player_count(); ++seat) {
		if (s.is_alive(seat) && s.scores[static_cast<std::size_t>(seat)] >= s.rules().match_score_threshold) {
			order.push_back(seat);
		}
	}
	// Highest total goes first, and the stable sort keeps equal totals in seat order.
	std::stable_sort(order.begin(), order.end(), [&s](int a, int b) {
		return s.scores[static_cast<std::size_t>(a)] > s.scores[static_cast<std::size_t>(b)];
	});
	for (int seat : order) {
		// One seat has to survive even when all are over. With a threshold of 100 and totals of
		// 130, 100 and 110, seats 0 and 2 go out and seat 1 remains.
		if (s.alive_count() <= 1) {
			break;
		}
		s.eliminated[static_cast<std::size_t>(seat)] = true;
		Event& e = emit(s, ev, EventType::PLAYER_ELIMINATED);
		e.player = seat;
		e.a = s.scores[static_cast<std::size_t>(seat)];
		// Counted after the seat was marked, so this is the number of seats left.
		e.b = s.alive_count();
		e.lists[0] = store_totals(s, ev);
	}
	if (s.alive_count() <= 1) {
		s.phase = Phase::MATCH_OVER;
		Event& e = emit(s, ev, EventType::MATCH_OVER);
		e.player = s.first_alive_from(0);
		// Set here only: with the flag the event names the match's winner, while the event from
		// award_round names its loser.
		e.flag = true;
		e.lists[0] = store_totals(s, ev);
	}
}

// Closes the round and adds the points of the cards left in each hand to the totals, so a high
// total is bad. ROUND_OVER is set first because the checks at the end may raise it to MATCH_OVER.
void award_round(GameState& s, int winner, EventList& ev) {
	s.winner = winner;
	s.phase = Phase::ROUND_OVER;
	s.penalty_finishers.clear();
	emit(s, ev, EventType::ROUND_WON).player = winner;
	std::array<int, MAX_SEATS> round{};
	for (int seat = 0; seat < s.player_count(); ++seat) {
		const auto i = static_cast<std::size_t>(seat);
		round[i] = score_of_hand(s.hands[i]);
		s.scores[i] += round[i];
	}
	Event& scored = emit(s, ev, EventType::ROUND_SCORED);
	scored.lists[0] = ev.store(std::span<const int>(round.data(), static_cast<std::size_t>(s.player_count())));
	scored.lists[1] = store_totals(s, ev);
	// Under knockout the threshold removes seats instead of ending the match, so match_loser must
	// not be asked as well.
	if (s.rules().knockout) {
		resolve_knockout(s, ev);
		return;
	}
	const int loser = match_loser(s);
	if (loser >= 0) {
		s.phase = Phase::MATCH_OVER;
		Event& e = emit(s, ev, EventType::MATCH_OVER);
		e.player = loser;
		e.lists[0] = store_totals(s, ev);
	}
}

// --- finishing -----------------------------------------------------------------------------------

SeatList opponents_in_turn_order(const GameState& s, int from) {
	SeatList out;
	int seat = s.player_after(from);
	// The walk normally stops on coming back to from; the guard bounds it if it never does, as
	// when from itself is eliminated. With four seats, direction -1 and from 1, the order is 0, 3,
	// 2.
	for (int guard = 0; seat != from && guard < s.player_count(); ++guard) {
		out.push_back(static_cast<std::int8_t>(seat));
		seat = s.player_after(seat);
	}
	return out;
}

void finish_round(GameState& s, int seat, EventList& ev) {
	// A finish wins at once only when the seat has called or calls are enforced automatically.
	// Otherwise the round pauses, and resolve_catch either awards it or sends the finisher back
	// into play.
	if (s.kadi_called[static_cast<std::size_t>(seat)] || s.rules().auto_enforce_kadi) {
		award_round(s, seat, ev);
		return;
	}
	s.phase = Phase::CATCH_WINDOW;
	s.pending_finisher = seat;
	s.catch_candidates = opponents_in_turn_order(s, seat);
	Event& e = emit(s, ev, EventType::KADI_CATCH_WINDOW_OPENED);
	e.player = seat;
	e.lists[0] = ev.store(s.catch_candidates.view());
}

// --- Kadi calls ----------------------------------------------------------------------------------

bool bluff_moment(const GameState& s, int seat, int played) {
	const HouseRules& r = s.rules();
	const auto held = static_cast<int>(s.hand_of(seat).size());
	// Looks at counts alone, not at the cards. With a minimum of 2 and a maximum of 4, playing two
	// cards and keeping three qualifies, so an open window does not prove that the seat is on
	// Kadi.
	return r.bluff_window && played >= r.bluff_chain_min && held >= 1 && held <= r.bluff_max_hand;
}

bool open_declare_window(GameState& s, int seat, EventList& ev, int played) {
	// A true result means the turn must stay where it is: dispatch accepts just a call or a pass
	// from this seat until the window closes, and the closing move advances the turn.
	if (!s.rules().kadi_declare_window || s.kadi_called[static_cast<std::size_t>(seat)]) {
		return false;
	}
	// The count test runs first because on_kadi may have to enumerate moves.
	if (!bluff_moment(s, seat, played) && !KadiEngine::on_kadi(s, seat)) {
		return false;
	}
	s.declare_pending = seat;
	emit(s, ev, EventType::KADI_WINDOW_OPENED).player = seat;
	return true;
}

Refusal apply_call_kadi(GameState& s, int player, EventList& ev) {
	const auto i = static_cast<std::size_t>(player);
	if (s.kadi_called[i]) {
		return Refusal::ALREADY_CALLED;
	}
	// An empty hand may still call while its finish is being held, since the call decides later
	// whether that finish can be caught.
	if (s.hand_of(player).empty() && !holding_finish(s, player)) {
		return Refusal::NOTHING_TO_CALL;
	}
	const HouseRules& r = s.rules();
	const bool in_window = s.declare_pending == player;
	// Judged before any fine is drawn, because the fine changes the hand.
	const bool standing = KadiEngine::on_kadi(s, player);
	int fine = 0;
	KadiReason reason = KadiReason::NONE;
	// A false call is judged before a late one, so a call never pays both fines. The reason is
	// recorded even when the fine is 0, as a false call's is by default.
	if (!standing) {
		fine = r.kadi_false_fine;
		reason = KadiReason::FALSE_CALL;
	} else if (!in_window && r.kadi_declare_window) {
		fine = r.kadi_late_fine;
		reason = KadiReason::LATE;
	}
	// The call takes effect even when it is false or late. It is set before the turn advances
	// below, so a call made in the window already spends one grace turn there.
	s.kadi_called[i] = true;
	s.kadi_grace[i] = r.kadi_grace_turns;
	Event& called = emit(s, ev, EventType::KADI_CALLED);
	called.player = player;
	called.a = fine;
	called.reason = reason;
	if (fine > 0) {
		const int drawn = draw_into_hand(s, player, fine, ev);
		Event& fined = emit(s, ev, EventType::KADI_FINED);
		fined.player = player;
		fined.a = drawn;
		fined.reason = reason;
	}
	// Outside the window the caller keeps the turn and still has to move. Inside it the card was
	// already played or drawn, so the call ends the turn unless another turn was earned.
	if (in_window) {
		s.declare_pending = -1;
		if (!s.extra_turn_active) {
			advance_turn(s, ev);
		}
	}
	return Refusal::NONE;
}

// --- playing cards -------------------------------------------------------------------------------

void apply_ace_demand(GameState& s, int player, int aces, std::span<const Card> cards, const Move& move, EventList& ev) {
	// Naming a card takes at least two Aces. With one Ace a named card is ignored and the play
	// demands a suit, which is the first played card's own when none is named.
	if (aces >= 2 && move.demand_card != NO_CARD) {
		s.demanded_card = move.demand_card;
		s.demanded_by = player;
		Event& e = emit(s, ev, EventType::CARD_DEMANDED);
		e.player = player;
		e.card = move.demand_card;
		return;
	}
	const Suit suit = move.demand_suit != SUIT_NONE ? move.demand_suit : suit_of(cards[0]);
	s.demanded_suit = suit;
	s.demanded_by = player;
	Event& e = emit(s, ev, EventType::SUIT_DEMANDED);
	e.player = player;
	e.suit = suit;
}

// True when the play earns its player another turn.
bool apply_card_effects(GameState& s, int player, std::span<const Card> cards, const Move& move, EventList& ev) {
	const HouseRules& r = s.rules();
	// An Ace leading onto an owed stack is used up by blocking it: the whole stack is dropped and
	// the early return keeps the Ace from demanding anything.
	if (s.penalty_stack > 0 && is_ace(cards[0])) {
		Event& e = emit(s, ev, EventType::PENALTY_BLOCKED);
		e.player = player;
		e.a = s.penalty_stack;
		s.penalty_stack = 0;
		s.penalty_from = -1;
		s.penalty_cards.clear();
		s.penalty_adders.clear();
		return false;
	}
	int sum = 0;
	int aces = 0;
	int jacks = 0;
	int kings = 0;
	for (Card c : cards) {
		if (is_penalty(c)) {
			sum += r.penalty_value(c);
		} else if (is_ace(c)) {
			++aces;
		} else if (is_jump(c)) {
			++jacks;
		} else if (is_reverse(c)) {
			++kings;
			// Each King flips the direction, so a pair leaves it as it was but still emits two
			// events.
			s.direction = -s.direction;
			Event& e = emit(s, ev, EventType::DIRECTION_REVERSED);
			e.player = player;
			e.a = s.direction;
		}
	}
	if (sum > 0) {
		// Read before the sum is added, because it decides whether the event says stacked or
		// forwarded. A 3 played on an owed 2 gives a sum of 3 and a stack of 5 under the default
		// rules.
		const bool was_owed = s.penalty_stack > 0;
		s.penalty_stack += sum;
		s.penalty_from = player;
		for (Card c : cards) {
			// The cards and the seats that added them are parallel lists, so they must be pushed
			// and cleared together. Cards worth 0 under these rules are left out of both.
			if (is_penalty(c) && r.penalty_value(c) > 0) {
				s.penalty_cards.push_back(c);
				s.penalty_adders.push_back(static_cast<std::int8_t>(player));
			}
		}
		// Left uninitialised; only the first penalty_cards.size() entries are written and stored.
		std::array<int, MAX_CARDS> values;
		for (std::size_t i = 0; i < s.penalty_cards.size(); ++i) {
			values[i] = r.penalty_value(s.penalty_cards[i]);
		}
		Event& e = emit(s, ev, was_owed ? EventType::PENALTY_FORWARDED : EventType::PENALTY_STACKED);
		e.player = player;
		e.a = sum;
		e.b = s.penalty_stack;
		e.c = s.player_after(player);
		e.lists[0] = ev.store(s.penalty_cards.view());
		e.lists[1] = ev.store(std::span<const int>(values.data(), s.penalty_cards.size()));
	}
	if (aces > 0) {
		apply_ace_demand(s, player, aces, cards, move, ev);
	}
	// A question left as the last card costs its player a card at once. That draw comes before
	// apply_play tests for an empty hand, so such a play does not finish unless no card could be
	// drawn.
	if (is_question(cards.back())) {
		emit(s, ev, EventType::QUESTION_UNANSWERED).player = player;
		draw_into_hand(s, player, 1, ev);
	} else if (is_question(cards[0])) {
		Event& e = emit(s, ev, EventType::QUESTION_ANSWERED);
		e.player = player;
		e.card = cards.back();
	}
	if (jacks == 0 && kings == 0) {
		return false;  // only a Jack or a King earns a turn, so the seats need not be counted
	}
	const bool heads_up_extra = s.is_heads_up() && r.jk_extra_turn_in_heads_up;
	if (jacks > 0) {
		// With two seats left the Jack becomes an extra turn and no skip is queued; otherwise each
		// Jack queues one skip, so two Jacks can stop the next two seats.
		if (heads_up_extra) {
			return true;
		}
		if (s.jump_pending > 0) {
			emit(s, ev, EventType::JACK_KICKBACK).player = player;
		}
		s.jump_pending += jacks;
		return false;
	}
	return kings > 0 && heads_up_extra;
}

// The play emptied the player's hand: the finish stands, is held, or opens the catch window.
void hand_emptied(GameState& s, int player, std::span<const Card> cards, bool extra, EventList& ev) {
	// The cases run from the most specific hold to the plain finish, and the first that fits
	// decides. Each hold puts the seat in line and leaves its Kadi call unspent.
	const Card last = cards.back();
	const auto seat = static_cast<std::int8_t>(player);
	// A finish on a penalty card waits while the stack it added to is owed. The seat is listed in
	// penalty_finishers before the window is tried, since on_kadi accepts an empty hand only when
	// its finish is held.
	if (s.penalty_stack > 0 && is_penalty(last)) {
		if (!s.penalty_finishers.contains(seat)) {
			s.penalty_finishers.push_back(seat);
		}
		hold_cardless(s, player);
		Event& e = emit(s, ev, EventType::PENALTY_FINISH_HELD);
		e.player = player;
		e.a = s.penalty_stack;
		if (!open_declare_window(s, player, ev, 0)) {
			advance_turn(s, ev, false);
		}
		return;
	}
	// apply_play cleared the old demand before the effects ran, so a live one here was made by
	// this very play.
	if (demand_live(s)) {
		hold_cardless(s, player);
		Event& e = emit(s, ev, EventType::FINISH_HELD);
		e.player = player;
		e.suit = s.demanded_suit;
		e.card = s.demanded_card;
		advance_turn(s, ev, false);
		return;
	}
	if (is_jump(last) || is_reverse(last)) {
		hold_cardless(s, player);
		emit(s, ev, EventType::FINISH_HELD).player = player;
		if (extra) {
			s.extra_turn_active = false;  // the seat keeps the turn, but only to draw
		} else {
			advance_turn(s, ev, false);
		}
		return;
	}
	// Another seat ran out of cards earlier and is still waiting, so this one may not overtake it.
	if (other_cardless(s, player)) {
		hold_cardless(s, player);
		emit(s, ev, EventType::FINISH_HELD).player = player;
		advance_turn(s, ev, false);
		return;
	}
	finish_round(s, player, ev);
}

// Bit i set where a hand's place i holds the card, over its first 64 places (always set: see
// FixedVec). Sixteen places a compare where the machine has one, so no place costs a branch.
std::uint64_t places_of(const Card* data, Card card) {
	// Reads 64 bytes whatever the hand's size, so bits past its end mean nothing until the caller
	// masks them off.
	std::uint64_t found = 0;
#if defined(__SSE2__)
	const __m128i key = _mm_set1_epi8(static_cast<char>(card));
	for (int b = 0; b < 4; ++b) {
		const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * b));
		const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, key)));
		// Each block yields 16 bits, shifted to its position in the hand: a match at place 17 is
		// bit 1 of block 1 and lands on bit 17.
		found |= static_cast<std::uint64_t>(bits) << (16 * b);
	}
#else
	for (std::size_t i = 0; i < 64; ++i) {
		found |= static_cast<std::uint64_t>(data[i] == card) << i;
	}
#endif
	return found;
}

// Takes held cards out of a hand as removing each in turn at its first place would, in one pass
// that keeps the rest in order: a copy's first places go, whatever the other cards between them.
// Its one caller is every play's step, which it is built into (the call measured about 1%).
[[gnu::always_inline]] inline void take_from_hand(CardList& hand, std::span<const Card> cards) {
	// Above this many cards, a count for each card value replaces the scan of a short wanted list.
	constexpr std::size_t FEW = 8;
	// A hand's first bytes are always set (see FixedVec), so a card leaves a short hand by one
	// fixed-size shift of them, which needs no call.
	constexpr std::size_t SHIFT = 64;
	// A card leaving from place 63 makes the shift read bytes 64 to 127, hence the bound of 128.
	static_assert(2 * SHIFT <= 128 && SHIFT < CardList::CAPACITY);
	Card* data = hand.data();
	const std::size_t size = hand.size();
	// Up to 64 cards, one 64-bit mask can describe the whole hand. A full 64 needs its own case
	// when that mask is built, since shifting a 64-bit value by 64 is undefined.
	if (size <= SHIFT) {
		// Each card's place is its first one not taken yet, read off the masks of places, so
		// neither the search nor its end is a branch on the cards.
		const std::uint64_t live = size >= SHIFT ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
		if (cards.size() == 1) {
			const std::uint64_t found = places_of(data, cards[0]) & live;
			if (found != 0) {
				// The lowest set bit is the first place that holds the card. The ranges of the
				// move overlap, so memcpy would not do.
				const auto at = static_cast<std::size_t>(std::countr_zero(found));
				std::memmove(data + at, data + at + 1, SHIFT);
				hand.shrink_to(size - 1);
			}
			return;
		}
		std::uint64_t taken = 0;
		for (const Card c : cards) {
			// Places already taken are masked out, so a second copy of the same card takes the
			// next place.
			const std::uint64_t free = places_of(data, c) & live & ~taken;
			// Keeps the lowest set bit alone: 10100 in binary becomes 00100. A card that is not in
			// the hand gives 0 and takes nothing.
			taken |= free & (~free + 1);
		}
		// Every place is written where it goes, and the count moves on only for a kept one; the
		// places past the end land past the kept ones, outside the hand.
		const std::size_t blocks = (size + 7) / 8 * 8;
		// Writing in place works because kept never passes i. With five cards and place 1 taken,
		// the mask is 11101, place 2 is written over place 1, and the count ends at 4.
		const std::uint64_t kept_places = live & ~taken;
		std::size_t kept = 0;
		for (std::size_t i = 0; i < blocks; ++i) {
			data[kept] = data[i];
			kept += static_cast<std::size_t>((kept_places >> i) & 1);
		}
		hand.shrink_to(kept);
		return;
	}
	std::size_t kept = 0;
	if (cards.size() <= FEW) {
		Card wanted[FEW];
		std::copy(cards.begin(), cards.end(), wanted);
		std::size_t left = cards.size();
		for (std::size_t i = 0; i < size; ++i) {
			const Card c = data[i];
			bool taken = false;
			// Each wanted entry is used up by one match, so one played card removes one copy. Once
			// left reaches 0 the search is skipped and the remaining cards are just moved down.
			for (std::size_t j = 0; j < cards.size() && left > 0; ++j) {
				if (wanted[j] == c) {
					wanted[j] = NO_CARD;  // no hand holds the absent card
					--left;
					taken = true;
					break;
				}
			}
			if (!taken) {
				data[kept++] = c;
			}
		}
	} else {
		// Indexed by the card's own value, so it has one counter for each possible value; a count
		// above 1 stands for several copies.
		std::array<std::uint16_t, CARD_VALUES> wanted{};
		for (Card c : cards) {
			++wanted[c];
		}
		for (std::size_t i = 0; i < size; ++i) {
			const Card c = data[i];
			if (wanted[c] > 0) {
				--wanted[c];
			} else {
				data[kept++] = c;
			}
		}
	}
	hand.shrink_to(kept);
}

// listed: the move is one of this state's own listing for the player, so it passed every test of
// a play when the listing made it.
Refusal apply_play(GameState& s, int player, const Move& move, EventList& ev, bool listed) {
	const std::span<const Card> cards = move.cards;
	// The test has to come before the hand is touched, since a refusal must leave the state as it
	// was.
	if (!listed && !LegalMoves::can_play_sequence(s, player, cards)) {
		return Refusal::ILLEGAL_MOVE;
	}
	CardList& hand = s.hand_of(player);
	take_from_hand(hand, cards);
	for (Card c : cards) {
		s.discard_pile.push_back(c);
	}
	s.picked_this_turn = false;
	Event& played = emit(s, ev, EventType::CARD_PLAYED);
	played.player = player;
	played.lists[0] = ev.store(cards);

	// Taken before the effects run, because both the waiting seat and the demand can change below.
	const int held = s.awaiting_answer;
	const bool demand_before = demand_live(s);
	// The old demand has to go before the effects run: an Ace in this play may set a new one,
	// which clearing afterwards would wipe out.
	clear_demand(s, ev, EventType::DEMAND_SATISFIED);
	const bool extra = apply_card_effects(s, player, cards, move, ev);
	s.extra_turn_active = extra;

	// The play met the demand a cardless seat was waiting on and made no new one, so that seat
	// finishes now. This comes before the player's own empty hand is looked at, so the waiting
	// seat has precedence.
	if (held >= 0 && demand_before && !demand_live(s)) {
		s.awaiting_answer = -1;
		finish_round(s, held, ev);
		return Refusal::NONE;
	}
	if (!s.penalty_finishers.empty() && s.penalty_stack == 0) {
		promote_cardless(s);
	}
	// hand refers to the live state, so a card drawn for an unanswered question is already counted
	// here.
	if (hand.empty()) {
		hand_emptied(s, player, cards, extra, ev);
		return Refusal::NONE;
	}
	if (extra) {
		emit(s, ev, EventType::EXTRA_TURN).player = player;
	}
	// With an extra turn the window may still open; extra_turn_active then tells the closing move
	// not to pass the turn on.
	const bool window = open_declare_window(s, player, ev, static_cast<int>(cards.size()));
	if (!window && !extra) {
		advance_turn(s, ev);
	}
	return Refusal::NONE;
}

bool draw_paid_off(const GameState& s, int player, Card first, int drawn) {
	if (drawn < 1) {
		return false;
	}
	MoveList& moves = probe_moves();
	// The hand already contains the drawn card, so the listing shows whether that card can be
	// played right now.
	LegalMoves::enumerate(s, player, moves);
	for (std::size_t i = 0; i < moves.size(); ++i) {
		const Move m = moves[i];
		if (m.type == MoveType::PLAY && std::find(m.cards.begin(), m.cards.end(), first) != m.cards.end()) {
			return true;
		}
	}
	return false;
}

Refusal apply_draw(GameState& s, int player, EventList& ev) {
	// A queued skip must be chained or accepted first; drawing is no way around it.
	if (s.jump_pending > 0) {
		return Refusal::JACK_PENDING;
	}
	s.extra_turn_active = false;
	// Read before the draw, since pick-and-play applies only to a seat that had no cards.
	const bool was_empty = s.hand_of(player).empty();
	bool served = false;
	Card first = NO_CARD;
	int drawn = 0;
	if (s.penalty_stack > 0) {
		served = true;
		// Drawing settles the whole stack, even when the piles run out and fewer cards come.
		drawn = draw_into_hand(s, player, s.penalty_stack, ev);
		s.penalty_stack = 0;
		const HouseRules& r = s.rules();
		std::array<int, MAX_CARDS> values;
		for (std::size_t i = 0; i < s.penalty_cards.size(); ++i) {
			values[i] = r.penalty_value(s.penalty_cards[i]);
		}
		Event& e = emit(s, ev, EventType::PENALTY_SERVED);
		e.player = player;
		e.a = drawn;
		// The stack's origin and its card lists are stored in the event first and reset only
		// afterwards, because they would be empty otherwise.
		e.b = s.penalty_from;
		e.lists[0] = ev.store(s.penalty_cards.view());
		e.lists[1] = ev.store(s.penalty_adders.view());
		e.lists[2] = ev.store(std::span<const int>(values.data(), s.penalty_cards.size()));
		s.penalty_from = -1;
		s.penalty_cards.clear();
		s.penalty_adders.clear();
	} else {
		drawn = draw_into_hand(s, player, 1, ev, &first);
		Event& e = emit(s, ev, EventType::CARDS_DRAWN);
		e.player = player;
		e.a = drawn;
	}
	// Drawing gives up any held finish. The seat leaves both places in the line before
	// promote_cardless runs, so the next cardless seat moves up and not this one.
	remove_finisher(s, player);
	// A demand ends when its own maker has to draw; one made by another seat stays in force.
	if (s.demanded_by == player) {
		clear_demand(s, ev, EventType::DEMAND_LAPSED);
	}
	if (s.awaiting_answer == player) {
		s.awaiting_answer = -1;
	}
	promote_cardless(s);
	// A cardless seat that drew a playable card keeps the turn to play it. Serving a penalty never
	// earns this.
	if (!served && was_empty && s.rules().pick_and_play && draw_paid_off(s, player, first, drawn)) {
		s.picked_this_turn = true;
		if (open_declare_window(s, player, ev, 0)) {
			// Keeps the turn with this seat when the window closes, so the drawn card can still be
			// played.
			s.extra_turn_active = true;
		}
		return Refusal::NONE;
	}
	if (open_declare_window(s, player, ev, 0)) {
		return Refusal::NONE;
	}
	advance_turn(s, ev);
	return Refusal::NONE;
}

Refusal apply_accept_skip(GameState& s, int player, EventList& ev) {
	if (s.jump_pending <= 0) {
		return Refusal::NO_JACK;
	}
	// Each seat takes one skip and any others remain for the seats after it: of 2 queued, the next
	// seat still faces 1.
	--s.jump_pending;
	emit(s, ev, EventType::PLAYER_SKIPPED).player = player;
	advance_turn(s, ev, false);
	return Refusal::NONE;
}

Refusal resolve_catch(GameState& s, int player, MoveType type, EventList& ev) {
	// Candidates answer strictly in list order, so only the one in front may catch or pass.
	if (s.catch_candidates.empty() || s.catch_candidates[0] != player) {
		return Refusal::NOT_CATCH_TURN;
	}
	const int finisher = s.pending_finisher;
	if (type == MoveType::CATCH) {
		if (finisher >= 0 && finisher < s.player_count()) {
			draw_into_hand(s, finisher, s.rules().kadi_catch_fine, ev);
		}
		Event& e = emit(s, ev, EventType::KADI_CAUGHT);
		e.c = player;
		e.player = finisher;
		// This is the fine set by the rules; the number of cards drawn may be smaller if the piles
		// run out.
		e.a = s.rules().kadi_catch_fine;
		s.phase = Phase::PLAY;
		s.pending_finisher = -1;
		s.catch_candidates.clear();
		// The caught seat loses its claim, and another waiting seat may then move up.
		remove_finisher(s, finisher);
		promote_cardless(s);
		// Play goes on from the finisher, not from the catcher. The finisher may be a seat whose
		// held finish came due on someone else's play, so current is not a reliable starting
		// point.
		s.current = s.player_after(finisher >= 0 ? finisher : s.current);
		emit(s, ev, EventType::TURN_CHANGED).player = s.current;
		return Refusal::NONE;
	}
	// A pass hands the decision to the next candidate; the finish is awarded when the last one has
	// passed.
	s.catch_candidates.erase_at(0);
	if (!s.catch_candidates.empty()) {
		return Refusal::NONE;
	}
	emit(s, ev, EventType::KADI_CATCH_MISSED).player = finisher;
	award_round(s, finisher, ev);
	return Refusal::NONE;
}

Refusal dispatch(GameState& s, int player, const Move& move, EventList& ev, bool listed) {
	// The gates run from the widest to the narrowest: round over, catch window, turn, declare
	// window. The catch window comes before the turn test because its candidates are not the
	// current seat's to command.
	if (s.phase == Phase::ROUND_OVER || s.phase == Phase::MATCH_OVER) {
		return Refusal::ROUND_OVER;
	}
	if (s.phase == Phase::CATCH_WINDOW) {
		if (move.type == MoveType::CATCH || move.type == MoveType::PASS) {
			return resolve_catch(s, player, move.type, ev);
		}
		return Refusal::CATCH_ONLY;
	}
	if (player != s.current) {
		return Refusal::NOT_TURN;
	}
	// While the window is open, just a call or a pass gets through. Both close it and advance the
	// turn, unless extra_turn_active keeps the seat in.
	if (s.declare_pending == player) {
		if (move.type == MoveType::CALL_KADI) {
			return apply_call_kadi(s, player, ev);
		}
		if (move.type == MoveType::PASS) {
			s.declare_pending = -1;
			if (!s.extra_turn_active) {
				advance_turn(s, ev);
			}
			return Refusal::NONE;
		}
		return Refusal::WINDOW_OPEN;
	}
	switch (move.type) {
	case MoveType::PLAY: return apply_play(s, player, move, ev, listed);
	case MoveType::DRAW: return apply_draw(s, player, ev);
	case MoveType::ACCEPT_SKIP: return apply_accept_skip(s, player, ev);
	case MoveType::CALL_KADI: return apply_call_kadi(s, player, ev);
	default: return Refusal::UNKNOWN_ACTION;
	}
}

}  // namespace

std::string refusal_text(Refusal refusal, std::string_view action_type) {
	switch (refusal) {
	case Refusal::NONE: return "";
	case Refusal::ROUND_OVER: return "the round is over";
	case Refusal::CATCH_ONLY: return "only a catch or a pass is legal right now";
	case Refusal::NOT_CATCH_TURN: return "not the turn of this player to catch";
	case Refusal::NOT_TURN: return "not the turn of this player";
	case Refusal::WINDOW_OPEN: return "shout or wave it away first";
	case Refusal::UNKNOWN_ACTION: return "unknown action: " + std::string(action_type);
	case Refusal::ILLEGAL_MOVE: return "illegal move";
	case Refusal::JACK_PENDING: return "a pending Jack must be chained or accepted";
	case Refusal::NO_JACK: return "no Jack to accept";
	case Refusal::ALREADY_CALLED: return "already called";
	case Refusal::NOTHING_TO_CALL: return "nothing left to call on";
	case Refusal::BAD_DEMAND_SUIT: return "a demanded suit must be one of S, H, D, C";
	case Refusal::BAD_DEMAND_CARD: return "a demanded card must be a card code";
	}
	return "";
}

void KadiEngine::new_round(GameState& out, EventList& events, int player_count, std::shared_ptr<const HouseRules> rules,
                           std::int64_t game_seed, std::int64_t start_seq, std::span<const bool> eliminated) {
	out = GameState(player_count, std::move(rules), game_seed);
	out.seq = start_seq;
	const int seats = out.player_count();
	// A list shorter than the table leaves the remaining seats in, and surplus entries are
	// ignored.
	for (std::size_t i = 0; i < eliminated.size() && i < static_cast<std::size_t>(seats); ++i) {
		out.eliminated[i] = eliminated[i];
	}
	const HouseRules& r = out.rules();
	const std::vector<Card> deck = build_deck(std::clamp(r.deck_count, 0, MAX_DECKS),
	                                          std::clamp(r.jokers_per_deck, 0, MAX_JOKERS_PER_DECK));
	for (Card c : deck) {
		out.draw_pile.push_back(c);
	}
	// The generator was seeded with game_seed, so equal rules, seats and seed give the same deal.
	shuffle_cards(out.draw_pile.data(), out.draw_pile.size(), out.rng);
	// A deck too small for every hand deals short hands rather than failing.
	for (int seat = 0; seat < seats; ++seat) {
		if (out.eliminated[static_cast<std::size_t>(seat)]) {
			continue;
		}
		CardList& hand = out.hand_of(seat);
		// Each seat gets its whole hand in one go, from the top of the pile.
		for (int k = 0; k < r.hand_size && !out.draw_pile.empty(); ++k) {
			hand.push_back(out.draw_pile.pop_back());
		}
	}
	CardList set_aside;
	// The starting discard has to be an answer card, so others are set aside until one turns up.
	// If the pile holds none, the discard pile stays empty.
	while (!out.draw_pile.empty()) {
		const Card c = out.draw_pile.pop_back();
		if (is_answer(c)) {
			out.discard_pile.push_back(c);
			break;
		}
		set_aside.push_back(c);
	}
	// Each set-aside card goes beneath all the others, so the last one taken ends lowest.
	if (!set_aside.empty()) {
		CardList rebuilt;
		// If X and then Y were set aside, the new pile reads Y, X, then the old cards, with the
		// top still at the end.
		for (std::size_t i = set_aside.size(); i > 0; --i) {
			rebuilt.push_back(set_aside[i - 1]);
		}
		for (Card c : out.draw_pile) {
			rebuilt.push_back(c);
		}
		out.draw_pile = rebuilt;
	}
	out.current = out.first_alive_from(game_seed);
	Event& e = emit(out, events, EventType::CARDS_DEALT);
	e.player = seats;
	e.a = r.hand_size;
	e.card = out.top_card();
	e.lists[0] = events.store_flags(std::span<const bool>(out.eliminated.data(), static_cast<std::size_t>(seats)));
}

void KadiEngine::new_round(GameState& out, EventList& events, int player_count, const HouseRules& rules,
                           std::int64_t game_seed, std::int64_t start_seq, std::span<const bool> eliminated) {
	new_round(out, events, player_count, std::make_shared<const HouseRules>(rules), game_seed, start_seq, eliminated);
}

KadiEngine::Step KadiEngine::apply(const GameState& previous, GameState& out, int player, const Move& move,
                                   EventList& events) {
	// The caller may pass the same state twice to play in place; the copy is then skipped.
	if (&out != &previous) {
		out = previous;
	}
	// Every refusal is decided before anything changes, so out is still the state given.
	const Refusal refusal = dispatch(out, player, move, events, false);
	assert(refusal != Refusal::NONE || out.is_consistent());
	return Step{refusal};
}

KadiEngine::Step KadiEngine::apply_listed(const GameState& previous, GameState& out, int player, const Move& move,
                                          EventList& events) {
	// The caller vouches for the play, and only a build with assertions verifies it. Phase, turn
	// and window are still checked by dispatch.
	assert(LegalMoves::can_play_sequence(previous, player, move.cards) || move.type != MoveType::PLAY);
	if (&out != &previous) {
		out = previous;
	}
	const Refusal refusal = dispatch(out, player, move, events, true);
	assert(refusal != Refusal::NONE || out.is_consistent());
	return Step{refusal};
}

KadiEngine::Result KadiEngine::new_round(int player_count, const HouseRules& rules, std::int64_t game_seed,
                                         std::int64_t start_seq, std::span<const bool> eliminated) {
	Result result{GameState(player_count, rules, game_seed), Json::array(), true, {}};
	EventList events;
	new_round(result.state, events, player_count, rules, game_seed, start_seq, eliminated);
	result.events = events.to_json();
	return result;
}

KadiEngine::Result KadiEngine::apply_action(const GameState& previous, int player, const Json& action) {
	const ParsedAction parsed = parse_action(action);
	Result result{previous, Json::array(), true, {}};
	EventList events;
	Step step = apply(previous, result.state, player, parsed.move(), events);
	// A malformed demand is refused, not read as the Ace's own suit; judged after the play's own
	// gates so a play that fails them still says why.
	if (step.ok() && parsed.type == MoveType::PLAY && !(parsed.demand_suit_valid && parsed.demand_card_valid)) {
		step.refusal = parsed.demand_suit_valid ? Refusal::BAD_DEMAND_CARD : Refusal::BAD_DEMAND_SUIT;
	}
	if (!step.ok()) {
		// A malformed demand is found only after the play has been carried out, so the state must
		// be put back. The collected events are dropped with it.
		result.state = previous;
		result.ok = false;
		result.error = refusal_text(step.refusal, parsed.type_text);
		return result;
	}
	result.events = events.to_json();
	return result;
}

// Tells whether the hand could go out in a single play under favourable conditions; the present
// top card, penalties and demands are ignored. Cheap tests on the cards turn down most hands, and
// only a possible question chain pays for a full enumeration.
bool KadiEngine::on_kadi(const GameState& state, int player) {
	if (player < 0 || player >= state.player_count()) {
		return false;
	}
	const CardList& hand = state.hand_of(player);
	if (hand.empty()) {
		return holding_finish(state, player);
	}
	if (state.phase != Phase::PLAY) {
		return false;  // in a catch window or after the round, no seat with cards has a play
	}
	// A whole-hand play is a same-rank run, a joker run or a question chain; anything else can never
	// empty the hand in one move.
	if (hand.size() >= 2) {
		// Most hands show it in their first two cards: the walk below would stop there.
		const Card a = hand[0];
		const Card b = hand[1];
		// Plain & and |: one branch on the outcome, not one per test.
		const bool same_rank = !is_joker(a) & !is_joker(b) & (rank_of(a) == rank_of(b));
		const bool jokers = is_joker(a) & is_joker(b);
		const bool chain_cards = (is_question(a) | is_answer(a)) & (is_question(b) | is_answer(b)) &
		                         !(is_answer(a) & is_answer(b) & (rank_of(a) != rank_of(b)));
		// Rejects only pairs that the loop would reject at its second card anyway, so this is a
		// shortcut and changes no result.
		if (!(same_rank | jokers | chain_cards)) {
			return false;
		}
	}
	// Each shape is assumed until a card disproves it, and the loop stops once no shape is left.
	bool one_rank = true;
	bool all_jokers = true;
	bool questions_and_answers = true;
	bool has_question = false;
	Rank answer_rank = RANK_NONE;
	bool one_answer_rank = true;
	unsigned question_suits = 0;  // one bit per suit
	unsigned answer_suits = 0;
	for (Card c : hand) {
		all_jokers = all_jokers && is_joker(c);
		one_rank = one_rank && !is_joker(c) && rank_of(c) == rank_of(hand[0]);
		if (is_question(c)) {
			has_question = true;
			question_suits |= 1u << suit_of(c);
		} else if (is_answer(c)) {
			if (answer_rank == RANK_NONE) {
				answer_rank = rank_of(c);
			}
			one_answer_rank = one_answer_rank && rank_of(c) == answer_rank;
			answer_suits |= 1u << suit_of(c);
		} else {
			questions_and_answers = false;
		}
		if (!one_rank && !all_jokers && !(questions_and_answers && one_answer_rank)) {
			return false;  // most hands show it within a few cards
		}
	}
	const bool run = one_rank || all_jokers;
	// A chain needs at least one question and at least one answer, and its answers must all share
	// a rank.
	const bool chain = questions_and_answers && has_question && answer_rank != RANK_NONE && one_answer_rank;
	if (!run && !chain) {
		return false;
	}
	if (run) {
		// Every order of a run is equally legal, and some whole-hand order is always listed. Played
		// on an empty pile with nothing owed, demanded or pending and the call made, any run opens
		// and follows, so only the multi-play switch and the closer decide.
		return !is_question(hand[0]) && (hand.size() == 1 || state.rules().allow_multi_play) &&
		       LegalMoves::may_empty_hand(state.rules(), hand.view());
	}
	// A chain's questions come first, and its last question is followed by an answer of its own
	// suit: with no question sharing a suit with an answer, no chain empties the hand.
	if ((question_suits & answer_suits) == 0) {
		return false;
	}
	// One probe state per thread, copied into: a fresh one would copy every list's whole block and
	// take a count on the shared rules.
	static thread_local GameState probe;
	probe = state;
	// The seat asked about need not be the one to move, so the probe makes it current.
	probe.current = player;
	probe.discard_pile.clear();
	probe.penalty_stack = 0;
	probe.jump_pending = 0;
	probe.demanded_suit = SUIT_NONE;
	probe.demanded_card = NO_CARD;
	probe.demanded_by = -1;
	probe.declare_pending = -1;
	// Set on the probe alone, so whether the seat has called cannot affect the listing; the real
	// state is const and stays untouched.
	probe.kadi_called[static_cast<std::size_t>(player)] = true;
	MoveList& moves = probe_moves();
	LegalMoves::enumerate(probe, player, moves);
	for (std::size_t i = 0; i < moves.size(); ++i) {
		const Move m = moves[i];
		// The play must use the whole hand and close on something other than a question, which
		// would draw a card.
		if (m.type == MoveType::PLAY && m.cards.size() == hand.size() && !is_question(m.cards.back())) {
			return true;
		}
	}
	return false;
}

}  // namespace kadi
