/*
 * Implements the game state's seat arithmetic, its consistency check and comparison, and its two
 * JSON forms. to_dict writes the whole state, and from_dict rebuilds it through Reader, which
 * refuses wrong types but pulls numbers that are out of range back into it. view_for writes what
 * one seat may see: its own hand, and only counts for the other hands and the draw pile. Per-seat
 * arrays have room for MAX_SEATS, but just the first _player_count entries count, so the loops
 * over seats stop there.
 */
#include "engine/game_state.h"

#include <algorithm>

#include "engine/kadi_engine.h"

namespace kadi {

namespace {

using namespace state_keys;

// Built once on first use and then shared by the states created without rules; the object is
// const, so no state can change it for another.
std::shared_ptr<const HouseRules> default_rules() {
	static const auto rules = std::make_shared<const HouseRules>();
	return rules;
}

// An empty list with room for count entries: growing one entry at a time copies it every time.
Json array_with_room(std::size_t count) {
	Json out = Json::array();
	out.get_ref<Json::array_t&>().reserve(count);
	return out;
}

// Writes only the seats in play, not the unused tail of the array; count must not exceed N.
template <typename T, std::size_t N>
Json seat_ints(const std::array<T, N>& values, int count) {
	Json out = array_with_room(static_cast<std::size_t>(count));
	for (int i = 0; i < count; ++i) {
		out.push_back(values[static_cast<std::size_t>(i)]);
	}
	return out;
}

// Widens each entry to int, so lists of narrow integers are written as plain numbers.
template <typename List>
Json small_ints(const List& values) {
	Json out = array_with_room(values.size());
	for (auto v : values) {
		out.push_back(static_cast<int>(v));
	}
	return out;
}

// Reading the dictionary form: each helper records why it failed.
struct Reader {
	// Held by reference, so the dictionary must outlive the reader and the pointers that required
	// and optional return into it.
	const Json& data;
	std::string error;

	const Json* required(std::string_view key) {
		const auto it = data.find(key);
		if (it == data.end()) {
			fail(std::string("missing key ") + std::string(key));
			return nullptr;
		}
		return &*it;
	}
	const Json* optional(std::string_view key) {
		const auto it = data.find(key);
		return it == data.end() ? nullptr : &*it;
	}
	// Keeps the first reason only, so a later failure cannot hide the one that came first.
	void fail(std::string why) {
		if (error.empty()) {
			error = std::move(why);
		}
	}
	// Returns false only on failure. A missing optional key counts as success and leaves out
	// untouched, so the caller must put the default there first.
	bool integer(std::string_view key, std::int64_t& out, bool needed, std::int64_t lo, std::int64_t hi) {
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		if (!is_integral(*v)) {
			fail(std::string("key ") + std::string(key) + " is not a whole number");
			return false;
		}
		// A number out of range is pulled in, not refused: with four seats, a current seat of 9
		// becomes 3.
		out = std::clamp(json_int(*v, 0), lo, hi);
		return true;
	}
	bool flag(std::string_view key, bool& out, bool needed) {
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		// Whole numbers are accepted as flags besides true and false; texts, lists and null are
		// refused.
		if (!v->is_boolean() && !is_integral(*v)) {
			fail(std::string("key ") + std::string(key) + " is not a flag");
			return false;
		}
		out = json_bool(*v, false);
		return true;
	}
	bool text(std::string_view key, std::string& out, bool needed) {
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		if (!v->is_string()) {
			fail(std::string("key ") + std::string(key) + " is not a text");
			return false;
		}
		out = v->get<std::string>();
		return true;
	}
	bool cards(std::string_view key, CardList& out, bool needed) {
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		return card_list(*v, out, key);
	}
	// Also called directly for each hand, which has no key of its own. After a failure out may
	// hold the cards read so far, so the caller must drop it.
	bool card_list(const Json& v, CardList& out, std::string_view key) {
		out.clear();
		// The length is checked before any card is added, so a list too long for the capacity is
		// refused rather than cut short.
		if (!v.is_array() || v.size() > CardList::CAPACITY) {
			fail(std::string("key ") + std::string(key) + " is not a list of cards");
			return false;
		}
		for (const Json& item : v) {
			const auto card = item.is_string() ? parse_card(item.get_ref<const std::string&>()) : std::nullopt;
			if (!card) {
				fail(std::string("key ") + std::string(key) + " holds a value that is not a card code");
				return false;
			}
			out.push_back(*card);
		}
		return true;
	}
	// A list of whole numbers, each clamped into [lo, hi].
	bool int_list(std::string_view key, std::vector<std::int64_t>& out, bool needed, std::int64_t lo, std::int64_t hi,
	              std::size_t max_size) {
		// Cleared before the lookup, so a missing optional key gives an empty list and not the
		// values of the key read before into the same vector.
		out.clear();
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		if (!v->is_array() || v->size() > max_size) {
			fail(std::string("key ") + std::string(key) + " is not a list of whole numbers");
			return false;
		}
		for (const Json& item : *v) {
			if (!is_integral(item)) {
				fail(std::string("key ") + std::string(key) + " holds a value that is not a whole number");
				return false;
			}
			out.push_back(std::clamp(json_int(item, 0), lo, hi));
		}
		return true;
	}
	// Follows int_list: a missing optional key gives an empty list, and the caller decides what a
	// length other than the seat count means.
	bool flag_list(std::string_view key, std::vector<bool>& out, bool needed, std::size_t max_size) {
		out.clear();
		const Json* v = needed ? required(key) : optional(key);
		if (v == nullptr) {
			return !needed;
		}
		if (!v->is_array() || v->size() > max_size) {
			fail(std::string("key ") + std::string(key) + " is not a list of flags");
			return false;
		}
		for (const Json& item : *v) {
			if (!item.is_boolean() && !is_integral(item)) {
				fail(std::string("key ") + std::string(key) + " holds a value that is not a flag");
				return false;
			}
			out.push_back(json_bool(item, false));
		}
		return true;
	}
};

// Seats, scores and counters from outside are kept in ranges that cannot overflow.
constexpr std::int64_t SEAT_MIN = -1;
// Fits a 32-bit int, and so does the sum of two such values, so from_dict can narrow the clamped
// numbers without loss.
constexpr std::int64_t BIG = 1'000'000'000;
// Two to the power of 53, the limit up to which a double holds every whole number exactly.
constexpr std::int64_t SEQ_LIMIT = std::int64_t{1} << 53;

}  // namespace

// The text form of a phase; to_dict and view_for write the number instead.
std::string_view phase_name(Phase phase) {
	switch (phase) {
	case Phase::PLAY: return "play";
	case Phase::CATCH_WINDOW: return "catch_window";
	case Phase::ROUND_OVER: return "round_over";
	case Phase::MATCH_OVER: return "match_over";
	}
	return "";
}

// Null rules are replaced by the shared defaults. The seat count is clamped to at least 1, because
// the seat arithmetic below divides by it: a count of 0 gives a state with one seat.
GameState::GameState(int player_count, std::shared_ptr<const HouseRules> rules, std::int64_t game_seed)
	: rng(game_seed), _rules(rules ? std::move(rules) : default_rules()),
	  _player_count(std::clamp(player_count, 1, MAX_SEATS)) {
	// from_dict fills in the same -1 when the saved list cannot be used.
	kadi_grace.fill(-1);
}

// Copies the rules into a shared object of their own, so later changes to the caller's rules do
// not reach the state.
GameState::GameState(int player_count, const HouseRules& rules, std::int64_t game_seed)
	: GameState(player_count, std::make_shared<const HouseRules>(rules), game_seed) {}

int GameState::alive_count() const {
	int n = 0;
	for (int s = 0; s < _player_count; ++s) {
		n += eliminated[static_cast<std::size_t>(s)] ? 0 : 1;
	}
	return n;
}

// Starts at the seat wrapped into the table and goes upward, whatever the direction of play. If
// everyone is eliminated, the wrapped seat itself is returned, so the result is a valid index but
// not proof of a living player.
int GameState::first_alive_from(std::int64_t seat) const {
	// The remainder of a negative number is negative or zero in C++, hence the added count: with
	// four seats, -1 gives -1, then 3. The narrowing to int comes last, when the value is already
	// small.
	const int start = static_cast<int>(((seat % _player_count) + _player_count) % _player_count);
	for (int i = 0; i < _player_count; ++i) {
		const int s = (start + i) % _player_count;
		if (!eliminated[static_cast<std::size_t>(s)]) {
			return s;
		}
	}
	return start;
}

// Counts steps in living seats, following direction. With four seats, seat 2 eliminated and
// direction 1, one step from seat 1 lands on 3 and two steps land on 0. Zero steps return from
// unchanged, even if that seat is eliminated.
int GameState::walk_after(int from, int steps) const {
	int seat = from;
	for (int step = 0; step < steps; ++step) {
		// At most one full circle per step, so the loop ends even when no seat is alive; a sole
		// survivor comes back to its own seat.
		for (int moved = 0; moved < _player_count; ++moved) {
			// From a valid seat a move of one can leave the table by one place at most, so a
			// single correction is enough: with four seats, 0 - 1 gives -1 and then 3, and 3 + 1
			// gives 4 and then 0.
			if (seat >= 0 && seat < _player_count && (direction == 1 || direction == -1)) {
				// The usual step, without the two divisions of the general form.
				seat += direction;
				seat += seat < 0 ? _player_count : 0;
				seat -= seat >= _player_count ? _player_count : 0;
			} else {
				// Handles a start outside the table, such as -1 for no seat: with direction 1 it
				// moves to seat 0. After that the seat is in range.
				seat = ((seat + direction) % _player_count + _player_count) % _player_count;
			}
			if (!eliminated[static_cast<std::size_t>(seat)]) {
				break;
			}
		}
	}
	return seat;
}

// The last entries of the pile in pile order, or all of it when it is shorter. The span points
// into discard_pile, so it must not be kept across a change to the pile.
std::span<const Card> GameState::recent_discards() const {
	const std::size_t n = std::min<std::size_t>(discard_pile.size(), VISIBLE_DISCARDS);
	return {discard_pile.data() + discard_pile.size() - n, n};
}

// Adds up both piles and the hands of the seats in play. The cards listed in penalty_cards are not
// added.
int GameState::card_total() const {
	std::size_t total = draw_pile.size() + discard_pile.size();
	for (int s = 0; s < _player_count; ++s) {
		total += hands[static_cast<std::size_t>(s)].size();
	}
	return static_cast<int>(total);
}

bool GameState::is_consistent() const {
	// The two lists run in parallel: entry i of one belongs to entry i of the other.
	if (penalty_cards.size() != penalty_adders.size()) {
		return false;
	}
	// Holds in one direction only: a stack above zero with no cards listed is accepted.
	if (penalty_stack == 0 && !penalty_cards.empty()) {
		return false;
	}
	if (card_total() > MAX_CARDS) {
		return false;
	}
	// Other loops stop at _player_count, so cards in an unused seat would be missing from
	// card_total and from the dictionary.
	for (int s = _player_count; s < MAX_SEATS; ++s) {
		if (!hands[static_cast<std::size_t>(s)].empty()) {
			return false;
		}
	}
	return current >= 0 && current < _player_count && (direction == 1 || direction == -1);
}

// Rules are compared by value, so states with separate but equal rule objects can match. Unused
// seats are ignored. A new field has to be added here as well as to to_dict and from_dict, or two
// differing states would compare equal.
bool GameState::operator==(const GameState& other) const {
	if (_player_count != other._player_count || !(rules() == other.rules())) {
		return false;
	}
	for (int s = 0; s < _player_count; ++s) {
		const auto i = static_cast<std::size_t>(s);
		if (!(hands[i] == other.hands[i]) || kadi_called[i] != other.kadi_called[i] ||
		    kadi_grace[i] != other.kadi_grace[i] || scores[i] != other.scores[i] || eliminated[i] != other.eliminated[i]) {
			return false;
		}
	}
	return draw_pile == other.draw_pile && discard_pile == other.discard_pile && current == other.current &&
	       direction == other.direction && penalty_stack == other.penalty_stack &&
	       penalty_from == other.penalty_from && penalty_cards == other.penalty_cards &&
	       penalty_adders == other.penalty_adders && penalty_finishers == other.penalty_finishers &&
	       jump_pending == other.jump_pending && demanded_suit == other.demanded_suit &&
	       demanded_card == other.demanded_card && demanded_by == other.demanded_by &&
	       awaiting_answer == other.awaiting_answer && declare_pending == other.declare_pending &&
	       extra_turn_active == other.extra_turn_active && picked_this_turn == other.picked_this_turn &&
	       phase == other.phase && pending_finisher == other.pending_finisher &&
	       catch_candidates == other.catch_candidates && winner == other.winner && seq == other.seq &&
	       rng == other.rng;
}

// Keys are written in alphabetical order of their constants. The seat count has no key of its own:
// from_dict takes it from the length of the hands list.
Json GameState::to_dict() const {
	Json out = Json::object();
	Json hand_lists = Json::array();
	for (int s = 0; s < _player_count; ++s) {
		hand_lists.push_back(cards_to_json(hands[static_cast<std::size_t>(s)]));
	}
	Json called = Json::array();
	for (int s = 0; s < _player_count; ++s) {
		called.push_back(kadi_called[static_cast<std::size_t>(s)]);
	}
	Json out_eliminated = Json::array();
	for (int s = 0; s < _player_count; ++s) {
		out_eliminated.push_back(eliminated[static_cast<std::size_t>(s)]);
	}
	out[AWAITING_ANSWER] = awaiting_answer;
	out[CATCH_CANDIDATES] = small_ints(catch_candidates);
	out[CURRENT] = current;
	out[DECLARE_PENDING] = declare_pending;
	out[DEMANDED_BY] = demanded_by;
	out[DEMANDED_CARD] = card_code(demanded_card);
	out[DEMANDED_SUIT] = std::string(suit_letter(demanded_suit));
	out[DIRECTION] = direction;
	out[DISCARD_PILE] = cards_to_json(discard_pile);
	out[DRAW_PILE] = cards_to_json(draw_pile);
	out[ELIMINATED] = std::move(out_eliminated);
	out[EXTRA_TURN_ACTIVE] = extra_turn_active;
	out[HANDS] = std::move(hand_lists);
	out[JUMP_PENDING] = jump_pending;
	out[KADI_CALLED] = std::move(called);
	out[KADI_GRACE] = seat_ints(kadi_grace, _player_count);
	out[PENALTY_ADDERS] = small_ints(penalty_adders);
	out[PENALTY_CARDS] = cards_to_json(penalty_cards);
	out[PENALTY_FINISHERS] = small_ints(penalty_finishers);
	out[PENALTY_FROM] = penalty_from;
	out[PENALTY_STACK] = penalty_stack;
	out[PENDING_FINISHER] = pending_finisher;
	// Written as a number that from_dict casts straight back, so renumbering the phases would
	// change the meaning of saved states.
	out[PHASE] = static_cast<int>(phase);
	out[PICKED_THIS_TURN] = picked_this_turn;
	out[RNG_SEED] = rng.seed();
	out[RNG_STATE] = rng.position();
	out[RULES] = rules().to_dict();
	out[SCORES] = seat_ints(scores, _player_count);
	out[SEQ] = seq;
	out[WINNER] = winner;
	return out;
}

// Either a complete state or nullopt; a half-filled one is never returned. The reason goes to
// error if that is not null, and on success error is left as it was.
std::optional<GameState> GameState::from_dict(const Json& data, std::string* error) {
	const auto failed = [error](std::string why) -> std::optional<GameState> {
		if (error != nullptr) {
			*error = std::move(why);
		}
		return std::nullopt;
	};
	if (!data.is_object()) {
		return failed("a state must be an object");
	}
	Reader r{data, {}};

	const Json* hands_value = r.required(HANDS);
	if (hands_value == nullptr) {
		return failed(r.error);
	}
	// The seat count comes from this list and indexes the per-seat arrays, so it must be within 1
	// to MAX_SEATS before any hand is read.
	if (!hands_value->is_array() || hands_value->empty() || hands_value->size() > MAX_SEATS) {
		return failed("key hands must list 1 to " + std::to_string(MAX_SEATS) + " hands");
	}
	const int seats = static_cast<int>(hands_value->size());

	HouseRules rules;
	if (const Json* rules_value = r.required(RULES)) {
		rules = HouseRules::from_dict(*rules_value);
	} else {
		return failed(r.error);
	}
	// The seed 0 only fills the place until the saved seed and position are set at the end.
	GameState state(seats, rules, 0);
	for (int s = 0; s < seats; ++s) {
		if (!r.card_list((*hands_value)[static_cast<std::size_t>(s)], state.hands[static_cast<std::size_t>(s)], HANDS)) {
			return failed(r.error);
		}
	}
	// Shared by the reads below. Before an optional key it must be reset to that key's default, or
	// a missing key would take over the value read before it.
	std::int64_t v = 0;
	std::string text;
	const std::int64_t seat_max = seats - 1;
	// Stops at the first list that fails. The penalty cards may be missing, which leaves them
	// empty.
	bool ok = r.cards(DRAW_PILE, state.draw_pile, true) && r.cards(DISCARD_PILE, state.discard_pile, true) &&
	          r.cards(PENALTY_CARDS, state.penalty_cards, false);
	if (!ok) {
		return failed(r.error);
	}
	// Each list was checked against its own capacity only; this limits the hands and piles
	// together.
	if (state.card_total() > MAX_CARDS) {
		return failed("a state holds at most " + std::to_string(MAX_CARDS) + " cards");
	}
	if (!r.integer(CURRENT, v, true, 0, seat_max)) return failed(r.error);
	state.current = static_cast<int>(v);
	if (!r.integer(DIRECTION, v, true, -BIG, BIG)) return failed(r.error);
	// Reduces any number to one of the two directions: -7 becomes -1, while 0 and 5 become 1.
	state.direction = v < 0 ? -1 : 1;
	if (!r.integer(PENALTY_STACK, v, true, 0, BIG)) return failed(r.error);
	state.penalty_stack = static_cast<int>(v);
	v = -1;
	if (!r.integer(PENALTY_FROM, v, false, SEAT_MIN, seat_max)) return failed(r.error);
	state.penalty_from = static_cast<int>(v);

	std::vector<std::int64_t> list;
	if (!r.int_list(PENALTY_ADDERS, list, false, SEAT_MIN, seat_max, MAX_CARDS)) return failed(r.error);
	for (auto seat : list) state.penalty_adders.push_back(static_cast<std::int8_t>(seat));
	// Since both keys are optional, leaving out just one of them passes only if the other list is
	// empty.
	if (state.penalty_adders.size() != state.penalty_cards.size()) {
		return failed("keys penalty_cards and penalty_adders differ in length");
	}
	if (state.penalty_stack == 0 && !state.penalty_cards.empty()) {
		return failed("key penalty_cards holds cards while no stack is owed");
	}
	if (!r.int_list(PENALTY_FINISHERS, list, false, SEAT_MIN, seat_max, MAX_SEATS)) return failed(r.error);
	for (auto seat : list) state.penalty_finishers.push_back(static_cast<std::int8_t>(seat));

	if (!r.integer(JUMP_PENDING, v, true, 0, BIG)) return failed(r.error);
	state.jump_pending = static_cast<int>(v);
	if (!r.text(DEMANDED_SUIT, text, true)) return failed(r.error);
	// An empty text means no demand and keeps the value the state was created with; any other text
	// has to parse.
	if (!text.empty()) {
		const auto suit = parse_suit(text);
		if (!suit) return failed("key demanded_suit is not a suit letter");
		state.demanded_suit = *suit;
	}
	if (!r.text(DEMANDED_CARD, text, true)) return failed(r.error);
	if (!text.empty()) {
		const auto card = parse_card(text);
		if (!card) return failed("key demanded_card is not a card code");
		state.demanded_card = *card;
	}
	v = -1;
	if (!r.integer(DEMANDED_BY, v, false, SEAT_MIN, seat_max)) return failed(r.error);
	state.demanded_by = static_cast<int>(v);
	v = -1;
	if (!r.integer(AWAITING_ANSWER, v, false, SEAT_MIN, seat_max)) return failed(r.error);
	state.awaiting_answer = static_cast<int>(v);

	std::vector<bool> flags;
	if (!r.flag_list(KADI_CALLED, flags, true, MAX_SEATS)) return failed(r.error);
	// Stops at the shorter of the two lengths: two flags for four seats set seats 0 and 1, and
	// flags beyond the seats are ignored.
	for (std::size_t i = 0; i < flags.size() && i < static_cast<std::size_t>(seats); ++i) state.kadi_called[i] = flags[i];
	const std::size_t called_count = flags.size();
	if (!r.int_list(KADI_GRACE, list, false, -1, BIG, MAX_SEATS)) return failed(r.error);
	// A grace list is used only when it is as long as the called list. If it is missing or
	// differs, say three entries against four flags, it is replaced by four entries of -1.
	if (list.size() != called_count) {
		list.assign(called_count, -1);
	}
	for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(seats); ++i) {
		state.kadi_grace[i] = static_cast<int>(list[i]);
	}
	v = -1;
	if (!r.integer(DECLARE_PENDING, v, false, SEAT_MIN, seat_max)) return failed(r.error);
	state.declare_pending = static_cast<int>(v);
	if (!r.flag(EXTRA_TURN_ACTIVE, state.extra_turn_active, false)) return failed(r.error);
	if (!r.flag(PICKED_THIS_TURN, state.picked_this_turn, false)) return failed(r.error);
	if (!r.integer(PHASE, v, true, 0, 3)) return failed(r.error);
	state.phase = static_cast<Phase>(v);
	if (!r.integer(PENDING_FINISHER, v, true, SEAT_MIN, seat_max)) return failed(r.error);
	state.pending_finisher = static_cast<int>(v);
	// The lower bound is 0 here and not -1, because a candidate is always a real seat.
	if (!r.int_list(CATCH_CANDIDATES, list, true, 0, seat_max, MAX_SEATS)) return failed(r.error);
	for (auto seat : list) state.catch_candidates.push_back(static_cast<std::int8_t>(seat));
	if (!r.integer(WINNER, v, true, SEAT_MIN, seat_max)) return failed(r.error);
	state.winner = static_cast<int>(v);
	if (!r.int_list(SCORES, list, true, -BIG, BIG, MAX_SEATS)) return failed(r.error);
	for (std::size_t i = 0; i < list.size() && i < static_cast<std::size_t>(seats); ++i) {
		state.scores[i] = static_cast<int>(list[i]);
	}
	if (!r.flag_list(ELIMINATED, flags, false, MAX_SEATS)) return failed(r.error);
	// Unlike the scores, this list is taken whole or not at all: any other length leaves the
	// eliminations as the constructor set them.
	if (flags.size() == static_cast<std::size_t>(seats)) {
		for (std::size_t i = 0; i < flags.size(); ++i) state.eliminated[i] = flags[i];
	}
	if (!r.integer(SEQ, v, true, -SEQ_LIMIT, SEQ_LIMIT)) return failed(r.error);
	state.seq = v;
	std::int64_t seed = 0;
	std::int64_t position = 0;
	// The full 64-bit range is allowed, so a seed is never altered by clamping.
	if (!r.integer(RNG_SEED, seed, true, INT64_MIN, INT64_MAX)) return failed(r.error);
	if (!r.integer(RNG_STATE, position, true, 0, SEQ_LIMIT)) return failed(r.error);
	state.rng.set_seed(seed);
	state.rng.set_position(position);
	return state;
}

// Equals the number of put calls in view_for, and must be raised when a key is added there to keep
// the reserve sufficient.
constexpr std::size_t VIEW_KEYS = 34;

// The random seed and position and the order of the draw pile are left out, as they would tell a
// player what comes next. A seat outside the table still gets a view, with an empty hand.
Json GameState::view_for(int seat) const {
	Json out = Json::object();
	const auto seats = static_cast<std::size_t>(_player_count);
	Json counts = array_with_room(seats);
	for (int s = 0; s < _player_count; ++s) {
		counts.push_back(hands[static_cast<std::size_t>(s)].size());
	}
	Json called = array_with_room(seats);
	Json out_eliminated = array_with_room(seats);
	for (int s = 0; s < _player_count; ++s) {
		called.push_back(kadi_called[static_cast<std::size_t>(s)]);
		out_eliminated.push_back(eliminated[static_cast<std::size_t>(s)]);
	}
	// Guards both uses of seat below: indexing the hands and asking the engine about that player.
	const bool own_seat = seat >= 0 && seat < _player_count;
	// The keys are distinct and the list has room for all: each is appended, where a keyed insert
	// would search the list and copy it whole as it grows.
	auto& fields = out.get_ref<Json::object_t&>();
	fields.reserve(VIEW_KEYS);
	// Appends without looking for the key, so each key must be put only once; a repeated one would
	// appear twice.
	const auto put = [&fields](std::string_view key, auto&& value) {
		fields.emplace_back(std::string(key), std::forward<decltype(value)>(value));
	};
	put(SEAT, seat);
	put(PLAYER_COUNT, _player_count);
	put(TURN, current);
	put(DIRECTION, direction);
	put(PHASE, static_cast<int>(phase));
	put(HAND, own_seat ? cards_to_json(hands[static_cast<std::size_t>(seat)]) : Json::array());
	put(HAND_COUNTS, std::move(counts));
	put(TOP_CARD, card_code(top_card()));
	put(RECENT_DISCARDS, cards_to_json(recent_discards()));
	put(DISCARD_COUNT, discard_pile.size());
	put(DRAW_COUNT, draw_pile.size());
	put(PENALTY_STACK, penalty_stack);
	put(PENALTY_FROM, penalty_from);
	put(PENALTY_CARDS, cards_to_json(penalty_cards));
	put(PENALTY_ADDERS, small_ints(penalty_adders));
	put(PENALTY_FINISHERS, small_ints(penalty_finishers));
	put(JUMP_PENDING, jump_pending);
	put(DEMANDED_SUIT, std::string(suit_letter(demanded_suit)));
	put(DEMANDED_CARD, card_code(demanded_card));
	put(DEMANDED_BY, demanded_by);
	put(AWAITING_ANSWER, awaiting_answer);
	put(KADI_CALLED, std::move(called));
	put(DECLARE_PENDING, declare_pending);
	put(PENDING_FINISHER, pending_finisher);
	put(CATCH_CANDIDATES, small_ints(catch_candidates));
	put(WINNER, winner);
	put(SCORES, seat_ints(scores, _player_count));
	put(ELIMINATED, std::move(out_eliminated));
	// The && keeps the engine from being called with a seat outside the table.
	put(ON_KADI, own_seat && KadiEngine::on_kadi(*this, seat));
	// Five of the house rules go out as keys of their own, where to_dict writes the whole rules
	// dictionary.
	put(DECLARE_WINDOW, rules().kadi_declare_window);
	put(KNOCKOUT, rules().knockout);
	put(CARDLESS_PLAY, rules().cardless_play);
	put(PICK_AND_PLAY, rules().pick_and_play);
	put(SPECIALS_CAN_FINISH, rules().specials_can_finish);
	return out;
}

Json cards_to_json(std::span<const Card> cards) {
	Json out = array_with_room(cards.size());
	for (Card c : cards) {
		out.push_back(card_code(c));
	}
	return out;
}

// All or nothing: one entry that is not a text or not a card code gives nullopt. An empty array is
// valid and gives an empty vector. No limit is set on the length, unlike in Reader::card_list.
std::optional<std::vector<Card>> cards_from_json(const Json& value) {
	if (!value.is_array()) {
		return std::nullopt;
	}
	std::vector<Card> out;
	out.reserve(value.size());
	for (const Json& item : value) {
		if (!item.is_string()) {
			return std::nullopt;
		}
		const auto card = parse_card(item.get_ref<const std::string&>());
		if (!card) {
			return std::nullopt;
		}
		out.push_back(*card);
	}
	return out;
}

}  // namespace kadi
