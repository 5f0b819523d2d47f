#include "engine/legal_moves.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace kadi {

namespace {

bool matches_top(const GameState& state, Card card) {
	if (is_joker(card)) {
		return true;
	}
	const Card top = state.top_card();
	if (top == NO_CARD || is_ace(card) || is_joker(top)) {
		return true;
	}
	return rank_of(card) == rank_of(top) || suit_of(card) == suit_of(top);
}

// Whether next may follow prev within one play: a joker only another joker; otherwise the same
// rank, or after a question card a question or an answer of its suit.
constexpr bool follows_by_rule(Card prev, Card next) {
	if (is_joker(prev) || is_joker(next)) {
		return is_joker(prev) && is_joker(next);
	}
	if (rank_of(prev) == rank_of(next)) {
		return true;
	}
	return is_question(prev) && (is_answer(next) || is_question(next)) && suit_of(next) == suit_of(prev);
}

// The rule for two ordinary cards as one bit per pair: plays are tested card by card, and the
// listing's chain search asks it at every step.
constexpr std::array<std::uint64_t, FIRST_JOKER> FOLLOWS = [] {
	std::array<std::uint64_t, FIRST_JOKER> table{};
	for (int prev = 0; prev < FIRST_JOKER; ++prev) {
		for (int next = 0; next < FIRST_JOKER; ++next) {
			if (follows_by_rule(static_cast<Card>(prev), static_cast<Card>(next))) {
				table[static_cast<std::size_t>(prev)] |= std::uint64_t{1} << next;
			}
		}
	}
	return table;
}();

inline bool follows(Card prev, Card next) {
	if (prev >= FIRST_JOKER || next >= FIRST_JOKER) {
		return follows_by_rule(prev, next);
	}
	return (FOLLOWS[prev] >> next) & 1;
}

// LegalMoves::can_open with the state's part read once: a listing asks it of every distinct card.
// The answer for the 52 ordinary card values is one mask bit each; jokers open all together or not
// at all, or by name when one is demanded.
class OpenTest {
public:
	explicit OpenTest(const GameState& state) {
		const HouseRules& rules = state.rules();
		const Card top = state.top_card();
		std::uint64_t on_top = ALL_CARDS;  // the cards that match the top (all on no top or a joker)
		if (top != NO_CARD && !is_joker(top)) {
			on_top = (SUIT_ROW << (static_cast<int>(suit_of(top)) * RANK_NB)) | (RANK_COLUMN << rank_of(top)) | (RANK_COLUMN << RANK_A);
		}
		if (state.jump_pending > 0) {
			_mask = rules.jk_chainable ? RANK_COLUMN << RANK_J : 0;
		} else if (state.penalty_stack > 0) {
			const std::uint64_t penalties = (RANK_COLUMN << RANK_2) | (RANK_COLUMN << RANK_3);
			_mask = (rules.penalties_stackable ? penalties & on_top : 0) | (rules.ace_blocks_penalty ? RANK_COLUMN << RANK_A : 0);
			_jokers = rules.penalties_stackable;  // a joker is a penalty card and matches any top
		} else if (state.demanded_card != NO_CARD) {
			const Card demanded = state.demanded_card;
			if (demanded < FIRST_JOKER) {
				_mask = std::uint64_t{1} << demanded;
			} else {
				_joker = demanded;
			}
		} else if (state.demanded_suit != SUIT_NONE) {
			_mask = (SUIT_ROW << (static_cast<int>(state.demanded_suit) * RANK_NB)) | (RANK_COLUMN << RANK_A);
		} else {
			_mask = on_top;
			_jokers = true;
		}
		// One bit per card value below 64 (every ordinary card and the first jokers), kept in a
		// word so a listing tests a card without reading memory; later jokers are asked by name.
		_low = _mask | (_jokers ? ~ALL_CARDS : 0) | (_joker < 64 ? std::uint64_t{1} << _joker : 0);
	}
	bool operator()(Card card) const { return bit(card) != 0; }
	// 1 when the card opens, else 0.
	std::uint64_t bit(Card card) const {
		if (card < 64) [[likely]] {
			return (_low >> card) & 1;
		}
		return card != NO_CARD && (_jokers || card == _joker) ? 1 : 0;
	}

private:
	static constexpr std::uint64_t ALL_CARDS = (std::uint64_t{1} << FIRST_JOKER) - 1;
	static constexpr std::uint64_t SUIT_ROW = (std::uint64_t{1} << RANK_NB) - 1;
	static constexpr std::uint64_t RANK_COLUMN = [] {
		std::uint64_t column = 0;
		for (int s = 0; s < SUIT_NB; ++s) {
			column |= std::uint64_t{1} << (s * RANK_NB);
		}
		return column;
	}();

	std::uint64_t _mask = 0;
	bool _jokers = false;
	Card _joker = NO_CARD;
	std::uint64_t _low = 0;
};

// A set of card values in four words: clearing one costs next to nothing, where a flag per value
// would cost a 256-byte fill at every use.
class CardSet {
public:
	bool contains(Card c) const { return (_words[c >> 6] >> (c & 63)) & 1; }
	// True when c was not in the set yet.
	bool insert(Card c) {
		const std::uint64_t bit = std::uint64_t{1} << (c & 63);
		std::uint64_t& word = _words[c >> 6];
		const bool fresh = (word & bit) == 0;
		word |= bit;
		return fresh;
	}

private:
	std::array<std::uint64_t, 4> _words{};
};

using Counts = std::array<std::uint16_t, CARD_VALUES>;

// Everything a play must pass besides holding its cards and its first card opening.
bool rules_past_opening(const GameState& state, int player, std::span<const Card> cards) {
	const HouseRules& rules = state.rules();
	if (cards.size() > 1 && !rules.allow_multi_play) {
		return false;
	}
	for (std::size_t i = 1; i < cards.size(); ++i) {
		if (!follows(cards[i - 1], cards[i])) {
			return false;
		}
	}
	if (cards.size() == state.hand_of(player).size()) {
		if (!LegalMoves::may_empty_hand(rules, cards)) {
			return false;
		}
		if (rules.auto_enforce_kadi && !state.kadi_called[static_cast<std::size_t>(player)]) {
			return false;
		}
	}
	return true;
}

// Everything a play must pass besides holding its cards.
bool rules_ok(const GameState& state, int player, std::span<const Card> cards) {
	return LegalMoves::can_open(state, cards[0]) && rules_past_opening(state, player, cards);
}

// Whether the counted hand holds every card of the play, copies counted.
bool held(std::span<const Card> cards, Counts& counts) {
	std::size_t taken = 0;
	bool all = true;
	for (; taken < cards.size(); ++taken) {
		if (counts[cards[taken]] == 0) {
			all = false;
			break;
		}
		--counts[cards[taken]];
	}
	for (std::size_t i = 0; i < taken; ++i) {
		++counts[cards[i]];
	}
	return all;
}

// The same without counts, for the short plays a single test meets.
bool held(std::span<const Card> cards, const CardList& hand) {
	for (std::size_t i = 0; i < cards.size(); ++i) {
		std::size_t wanted = 0;
		for (std::size_t j = 0; j <= i; ++j) {
			wanted += cards[j] == cards[i] ? 1 : 0;
		}
		// Stops at the copy that makes up the number wanted (a held single is met halfway, on average).
		std::size_t have = 0;
		for (const Card* c = hand.begin(); c != hand.end() && have < wanted; ++c) {
			have += *c == cards[i] ? 1 : 0;
		}
		if (have < wanted) {
			return false;
		}
	}
	return true;
}

// Plays longer than this are tested against card counts rather than by scanning the hand.
constexpr std::size_t SHORT_PLAY = 8;

// Hands beyond this many question cards search only the first ones (no deal can hold so many); the
// bound keeps a chain search key (used set, previous card) in one word.
constexpr std::size_t MAX_CHAIN_CANDIDATES = 56;
// A runaway listing (a staged hand of dozens of distinct jokers) stops here.
constexpr std::size_t MAX_LISTED_MOVES = std::size_t{1} << 20;

// Same-rank groups are gathered per rank; jokers form a group of their own.
constexpr int JOKER_GROUP = RANK_NB;
constexpr int GROUPS = RANK_NB + 1;
constexpr std::array<std::uint8_t, CARD_VALUES> GROUP_OF = [] {
	std::array<std::uint8_t, CARD_VALUES> table{};
	for (int c = 0; c < CARD_VALUES; ++c) {
		const auto card = static_cast<Card>(c);
		table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(rank_of(card) == RANK_NONE ? JOKER_GROUP : rank_of(card));
	}
	return table;
}();
int group_of(Card c) { return GROUP_OF[c]; }

// The chain search's memory: best continuation per (used set, previous card) for every end at once,
// cleared by a stamp.
class ChainMemo {
public:
	// Per end (an answer suit, or SUIT_NB for any end): the best continuation's length (-1 when
	// none is valid) and its next candidate (-1 for none). A path holds at most the candidates.
	struct Best {
		std::array<std::int8_t, SUIT_NB + 1> length;
		std::array<std::int8_t, SUIT_NB + 1> next;
	};

	// For a search over this many candidates.
	void clear(std::size_t candidates) {
		_direct = candidates <= DIRECT;
		if (_direct) {
			if (_table.empty()) {
				_table.resize(std::size_t{1} << DIRECT << DIRECT_PREV_BITS);
			}
			if (++_table_stamp == 0) {
				for (TableSlot& s : _table) {
					s.stamp = 0;
				}
				_table_stamp = 1;
			}
			return;
		}
		if (_slots.empty()) {
			_slots.resize(64);
		}
		if (++_stamp == 0) {
			for (Slot& s : _slots) {
				s.stamp = 0;
			}
			_stamp = 1;
		}
		_used = 0;
	}
	const Best* find(std::uint64_t key) const {
		if (_direct) {
			const TableSlot& slot = _table[table_index(key)];
			return slot.stamp == _table_stamp ? &slot.best : nullptr;
		}
		const std::size_t mask = _slots.size() - 1;
		for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
			const Slot& slot = _slots[i];
			if (slot.stamp != _stamp) {
				return nullptr;
			}
			if (slot.key == key) {
				return &slot.best;
			}
		}
	}
	void put(std::uint64_t key, Best best) {
		if (_direct) {
			_table[table_index(key)] = TableSlot{best, _table_stamp};
			return;
		}
		if ((_used + 1) * 2 > _slots.size()) {
			grow();
		}
		place(key, best);
		++_used;
	}

private:
	struct Slot {
		std::uint64_t key = 0;
		Best best{};
		std::uint32_t stamp = 0;
	};
	// Up to DIRECT candidates a state is its own place in a table, its used set and previous
	// candidate side by side, without hashing or probing.
	static constexpr std::size_t DIRECT = 8;
	static constexpr std::size_t DIRECT_PREV_BITS = 4;  // prev + 1 is at most DIRECT
	struct TableSlot {
		Best best{};
		std::uint32_t stamp = 0;
	};
	static std::size_t table_index(std::uint64_t key) {
		const std::size_t used = key & ((std::uint64_t{1} << DIRECT) - 1);
		const std::size_t prev = key >> MAX_CHAIN_CANDIDATES;
		return used << DIRECT_PREV_BITS | prev;
	}

	static std::uint64_t mix(std::uint64_t key) {
		key = (key ^ (key >> 31)) * 0x9e3779b97f4a7c15ULL;
		return key ^ (key >> 29);
	}
	void place(std::uint64_t key, Best best) {
		const std::size_t mask = _slots.size() - 1;
		for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
			if (_slots[i].stamp != _stamp) {
				_slots[i] = Slot{key, best, _stamp};
				return;
			}
		}
	}
	void grow() {
		std::vector<Slot> old;
		old.swap(_slots);
		_slots.assign(old.size() * 2, Slot{});
		const std::uint32_t live = _stamp;
		_stamp = 1;
		for (const Slot& s : old) {
			if (s.stamp == live) {
				place(s.key, s.best);
			}
		}
	}

	std::vector<Slot> _slots;
	std::uint32_t _stamp = 0;
	std::size_t _used = 0;
	bool _direct = false;
	std::vector<TableSlot> _table;
	std::uint32_t _table_stamp = 0;
};

// A list of up to a hand's worth of entries, filled without a capacity test (a hand holds at most
// MAX_CARDS cards, so neither can a list of its positions or codes).
template <typename T>
struct HandList {
	std::array<T, MAX_CARDS> items;
	std::size_t count = 0;

	void clear() { count = 0; }
	void push_back(T v) { items[count++] = v; }
	std::size_t size() const { return count; }
	bool empty() const { return count == 0; }
	T operator[](std::size_t i) const { return items[i]; }
	const T* data() const { return items.data(); }
	const T* begin() const { return items.data(); }
	const T* end() const { return items.data() + count; }
	std::span<const T> view() const { return {items.data(), count}; }
};

// One choice of group members for a run: its last pick and the choice it extends.
struct ChoiceNode {
	std::uint32_t parent;
	std::uint16_t pos;
};

// Buffers kept across calls so a warm enumeration allocates nothing.
struct Scratch {
	struct Level {
		std::vector<ChoiceNode> nodes;
		std::vector<std::uint16_t> pick;
		std::vector<Card> picked;  // the cards at pick, then room for a fixed-block read past them
		std::vector<std::uint32_t> node_at;  // the current choice's node at each depth
		std::vector<std::uint8_t> is_first;  // per group position: the first of its code among the others
		std::uint64_t first_picks = 0;  // bit d: the pick at depth d + 1 is at a first position
		std::vector<Card> run;
	};
	Level levels[2];
	Counts counts{};  // zero between listings
	// Per listing: the hand positions of each group, of the question cards, and of the first card of
	// each answer code, all in hand order; the hand's question codes, each once, in hand order.
	std::array<HandList<std::uint16_t>, GROUPS> members;
	HandList<std::uint16_t> questions;
	HandList<std::uint16_t> first_answers;
	HandList<Card> question_codes;
	HandList<Card> group;
	HandList<Card> candidates;
	HandList<Card> closed_chain;
	HandList<Card> answer_group;
	std::vector<Card> with_run;
	ChainMemo memo;
	std::array<HandList<Card>, SUIT_NB + 1> chains;
};

Scratch& scratch() {
	static thread_local Scratch buffers;
	return buffers;
}

class Enumerator {
public:
	Enumerator(const GameState& state, int player, MoveList& out)
		: _state(state), _player(player), _hand(state.hand_of(player)), _out(out),
		  _multi(state.rules().allow_multi_play) {}
	~Enumerator() {
		if (_counted) {
			for (Card c : _hand) {
				_scratch.counts[c] = 0;
			}
		}
	}
	Enumerator(const Enumerator&) = delete;
	Enumerator& operator=(const Enumerator&) = delete;

	void plays() {
		// Hands that fit a word keep each group as a mask of hand positions; only longer ones fill
		// position lists.
		_narrow = _hand.size() <= NARROW_HAND;
		std::uint64_t openers = 0;
		if (_narrow) {
			const Card* hand = _hand.data();
			const std::size_t size = _hand.size();
			// One store per group, which the compiler merges into a few wide ones (a cleared block
			// would become a string store, which is slow to start).
			[this]<std::size_t... G>(std::index_sequence<G...>) {
				((_group_bits[G] = 0), ...);
			}(std::make_index_sequence<GROUPS>{});
			// Whole blocks of eight places, the ones past the hand's end masked off: a hand's first
			// bytes are always set (see FixedVec), and a loop that ends where the hand does would
			// mispredict its exit at nearly every listing.
			const std::uint64_t live = size >= NARROW_HAND ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
			// The place's bit moves on by one each step: a shift by a count held in a register is
			// several steps of its own on most machines, and this loop would take three a card.
			const std::size_t blocks = (size + 7) / 8 * 8;
			std::uint64_t place = 1;
			// The opening test in a register: the stores into the groups could alias it otherwise.
			const OpenTest opens = _opens;
			for (std::size_t b = 0; b < blocks; b += 8) {
#pragma GCC unroll 8
				for (std::size_t j = 0; j < 8; ++j) {
					const Card c = hand[b + j];
					const std::uint64_t at = place & live;
					_group_bits[GROUP_OF[c]] |= at;
					openers |= opens.bit(c) != 0 ? at : 0;
					place <<= 1;
				}
			}
		} else {
			for (auto& m : _scratch.members) {
				m.clear();
			}
			for (std::size_t i = 0; i < _hand.size(); ++i) {
				_scratch.members[static_cast<std::size_t>(group_of(_hand[i]))].push_back(static_cast<std::uint16_t>(i));
			}
		}
		CardSet walked;
		if (_narrow) {
			while (openers != 0) {
				const auto p = static_cast<std::size_t>(std::countr_zero(openers));
				openers &= openers - 1;
				if (walked.insert(_hand[p])) {
					opener_plays(p);
				}
			}
		} else {
			for (std::size_t p = 0; p < _hand.size(); ++p) {
				if (_opens(_hand[p]) && walked.insert(_hand[p])) {
					opener_plays(p);
				}
			}
		}
	}

private:
	static constexpr std::size_t NARROW_HAND = 64;

	// Every play that starts with the card at hand position p, the first of its code that opens.
	void opener_plays(std::size_t p) {
		const Card opener = _hand[p];
		_opener_first = _out.size();
		const Card single[1] = {opener};
		offer(single);
		if (!_multi) {
			return;  // every play of two cards or more would be refused
		}
		same_rank_group(p, _group);
		if (_group.size() >= 2 && (!is_joker(opener) || opener == first_joker())) {
			const auto emit = [this](std::size_t n, Card* spare, const auto& fill) {
				if (n == _hand.size()) {
					fill(spare);
					offer(std::span<const Card>(spare, n));
				} else if (_out.size() < MAX_LISTED_MOVES) {
					// Trusted and leaving cards in hand: offer would take it as it is.
					fill(_out.add_room(MoveType::PLAY, n));
				}
			};
			if (_group.size() == 2) {
				// A pair, the usual group, without the call: its one run is the group itself.
				const Card other = _group[1];
				Card spare[2];
				emit(2, spare, [opener, other](Card* dst) {
					dst[0] = opener;
					dst[1] = other;
				});
			} else {
				rank_chains(_group.view(), emit);
			}
		}
		if (is_question(opener)) {
			question_plays(p);
		}
	}

	// The hand positions of the question cards, the hand's question codes (each once) and the first
	// position of each answer code, all in hand order; gathered at the first question opener.
	void gather_questions() {
		if (_questions_gathered) {
			return;
		}
		_questions_gathered = true;
		_scratch.questions.clear();
		_scratch.first_answers.clear();
		_scratch.question_codes.clear();
		CardSet questions_met;
		CardSet answers_met;
		if (_narrow) {
			// The groups' masks hold the positions: walk the question and answer ranks only.
			std::uint64_t questions = _group_bits[RANK_8] | _group_bits[RANK_Q];
			while (questions != 0) {
				const auto i = static_cast<std::uint16_t>(std::countr_zero(questions));
				questions &= questions - 1;
				_scratch.questions.push_back(i);
				if (questions_met.insert(_hand[i])) {
					_scratch.question_codes.push_back(_hand[i]);
				}
			}
			std::uint64_t answers = 0;
			for (const Rank r : {RANK_4, RANK_5, RANK_6, RANK_7, RANK_9, RANK_T}) {
				answers |= _group_bits[r];
			}
			while (answers != 0) {
				const auto i = static_cast<std::uint16_t>(std::countr_zero(answers));
				answers &= answers - 1;
				if (answers_met.insert(_hand[i])) {
					_scratch.first_answers.push_back(i);
				}
			}
			return;
		}
		for (std::size_t i = 0; i < _hand.size(); ++i) {
			const Card c = _hand[i];
			const auto at = static_cast<std::uint16_t>(i);
			if (is_question(c)) {
				_scratch.questions.push_back(at);
				if (questions_met.insert(c)) {
					_scratch.question_codes.push_back(c);
				}
			} else if (is_answer(c) && answers_met.insert(c)) {
				_scratch.first_answers.push_back(at);
			}
		}
	}

	// Every play offered is built from distinct hand positions along the rules of following (the
	// opener's group, or a chain the search walked), so its cards are held, the opener opens and
	// each card follows the last; only a play that empties the hand still needs the whole test.
	// Each is listed once by construction (see question_plays for the one exception).
	void offer(std::span<const Card> cards) {
		if (_out.size() >= MAX_LISTED_MOVES) {
			return;
		}
		if (cards.size() == _hand.size()) {
			if (!held(cards, counts()) || !_opens(cards[0]) || !rules_past_opening(_state, _player, cards)) {
				return;
			}
		}
		_out.add(MoveType::PLAY, cards);
	}

	static bool one_rank(std::span<const Card> cards) {
		return std::all_of(cards.begin(), cards.end(), [&](Card c) { return rank_of(c) == rank_of(cards[0]); });
	}

	// Whether the list holds these cards as a play at or after index first.
	bool listed_since(std::size_t first, std::span<const Card> cards) const {
		for (std::size_t i = first; i < _out.size(); ++i) {
			const Move m = _out[i];
			if (std::equal(m.cards.begin(), m.cards.end(), cards.begin(), cards.end())) {
				return true;
			}
		}
		return false;
	}

	// The hand's first joker: the first member of the joker group (asked only when it has one).
	Card first_joker() const {
		if (_narrow) {
			return _hand[static_cast<std::size_t>(std::countr_zero(_group_bits[JOKER_GROUP]))];
		}
		return _hand[_scratch.members[JOKER_GROUP].items[0]];
	}

	// The hand's card counts, taken at the first play that needs testing in full.
	Counts& counts() {
		if (!_counted) {
			_counted = true;
			for (Card c : _hand) {
				++_scratch.counts[c];
			}
		}
		return _scratch.counts;
	}

	// The card at position p followed, in hand order, by every other card of its rank (every other
	// joker for a joker).
	void same_rank_group(std::size_t p, HandList<Card>& group) const {
		group.clear();
		group.push_back(_hand[p]);
		if (_narrow) {
			std::uint64_t others = _group_bits[GROUP_OF[_hand[p]]] & ~(std::uint64_t{1} << p);
			while (others != 0) {
				group.push_back(_hand[static_cast<std::size_t>(std::countr_zero(others))]);
				others &= others - 1;
			}
			return;
		}
		const HandList<std::uint16_t>& members = _scratch.members[static_cast<std::size_t>(group_of(_hand[p]))];
		if (members.size() < 2) {
			return;
		}
		for (const std::uint16_t i : members) {
			if (i != p) {
				group.push_back(_hand[i]);
			}
		}
	}

	// Runs of a group: the leader, then for k = 1.. the choices of k other members in counting order
	// (choices equal in codes to an earlier one skipped), each member of the choice in turn as the
	// closer (a closer code once per choice), the rest of the choice in hand order between.
	// Choices are walked as leftmost embeddings: a code is taken at its first position after the
	// previous pick only, which yields exactly the first occurrence of every distinct code sequence,
	// in counting order, without visiting the duplicates. The choices form a tree (a choice's
	// children extend it by one member), built one depth at a time: a depth's nodes come in counting
	// order when each node's children follow their parents' order, so no depth is searched twice.
	template <typename Emit>
	void rank_chains(std::span<const Card> group, Emit&& emit) {
		if (group.size() == 2) {
			// A pair, the usual group: its one run is the group itself, without the tree's set-up.
			const Card leader = group[0];
			const Card other = group[1];
			Card spare[2];
			emit(2, spare, [leader, other](Card* dst) {
				dst[0] = leader;
				dst[1] = other;
			});
			return;
		}
		if (group.size() == 3) {
			// Three: what the tree yields, written out. Two codes: both singles, then each as the
			// closer of the other; one code twice: the single and the pair.
			const Card leader = group[0];
			const Card a = group[1];
			const Card b = group[2];
			Card spare[3];
			const auto run = [&](Card second, Card third) {
				emit(3, spare, [leader, second, third](Card* dst) {
					dst[0] = leader;
					dst[1] = second;
					dst[2] = third;
				});
			};
			emit(2, spare, [leader, a](Card* dst) {
				dst[0] = leader;
				dst[1] = a;
			});
			if (a != b) {
				emit(2, spare, [leader, b](Card* dst) {
					dst[0] = leader;
					dst[1] = b;
				});
				run(b, a);
			}
			run(a, b);
			return;
		}
		const std::size_t others = group.size() - 1;
		// Runs of the answer group are built while a run of the opener's group may be on the stack,
		// so each nesting level keeps its own buffers.
		Scratch::Level& level = _scratch.levels[_depth++];
		std::vector<ChoiceNode>& nodes = level.nodes;
		nodes.clear();
		// Room for a fixed block written or read past the run's end.
		level.run.resize(group.size() + BLOCK);
		level.pick.resize(group.size());
		level.picked.resize(group.size() + BLOCK);
		level.node_at.assign(group.size(), NO_PARENT);
		level.is_first.resize(group.size());
		CardSet met;
		level.is_first[0] = 0;
		for (std::size_t i = 1; i < group.size(); ++i) {
			level.is_first[i] = met.insert(group[i]) ? 1 : 0;
		}
		add_children(group, nodes, NO_PARENT, 0);
		// The walk works on plain pointers held in locals: a card store may alias any memory, so
		// a vector's own pointers would be read again after each one.
		Choice choice{group.data(), 0, level.pick.data(), level.picked.data(), level.is_first.data(), 0, level.run.data()};
		std::uint16_t* pick = level.pick.data();
		Card* picked = level.picked.data();
		std::uint32_t* node_at = level.node_at.data();
		const Card* cards = group.data();
		const std::uint8_t* is_first = level.is_first.data();
		std::uint64_t first_picks = 0;
		std::size_t layer_begin = 0;
		std::size_t layer_end = nodes.size();
		for (std::size_t k = 1; k <= others && layer_begin < layer_end; ++k) {
			const ChoiceNode* tree = nodes.data();
			choice.k = k;
			for (std::size_t n = layer_begin; n < layer_end; ++n) {
				// A choice shares its first picks with the one before it (siblings differ in the
				// last only): only the picks below the common ancestor are read again.
				std::uint32_t at = static_cast<std::uint32_t>(n);
				for (std::size_t d = k; d > 0 && node_at[d - 1] != at; --d) {
					const std::uint16_t pos = tree[at].pos;
					node_at[d - 1] = at;
					pick[d - 1] = pos;
					picked[d - 1] = cards[pos];
					if (d <= MASKED_DEPTHS) {
						const std::uint64_t bit = std::uint64_t{1} << (d - 1);
						first_picks = is_first[pos] ? first_picks | bit : first_picks & ~bit;
					}
					at = tree[at].parent;
				}
				choice.first_picks = first_picks;
				emit_choice(choice, emit);
				if (_out.size() >= MAX_LISTED_MOVES) {
					--_depth;
					return;
				}
			}
			if (k < others) {
				for (std::size_t n = layer_begin; n < layer_end; ++n) {
					add_children(group, nodes, static_cast<std::uint32_t>(n), nodes[n].pos);
				}
			}
			layer_begin = layer_end;
			layer_end = nodes.size();
		}
		--_depth;
	}

	static constexpr std::uint32_t NO_PARENT = 0xffffffffu;

	// One choice of k members of a group: its picks (group positions) and their cards.
	struct Choice {
		const Card* group;
		std::size_t k;
		const std::uint16_t* pick;
		const Card* picked;  // readable BLOCK cards past k
		const std::uint8_t* is_first;
		std::uint64_t first_picks;
		Card* spare;  // room for a run and BLOCK cards past it
	};
	static constexpr std::size_t BLOCK = MoveList::ROOM_SLACK;
	static constexpr std::size_t MASKED_DEPTHS = 64;

	// The choices one member longer than the node's: each code once, at its first position after
	// the node's last pick.
	static void add_children(std::span<const Card> group, std::vector<ChoiceNode>& nodes, std::uint32_t parent,
	                         std::uint16_t last) {
		CardSet tried;
		const std::size_t size = group.size();
		for (std::size_t i = last + 1u; i < size; ++i) {
			if (tried.insert(group[i])) {
				nodes.push_back(ChoiceNode{parent, static_cast<std::uint16_t>(i)});
			}
		}
	}

	// Whether some member of code c lies strictly between group positions from and to.
	static bool between(const Card* group, Card c, std::size_t from, std::size_t to) {
		for (std::size_t i = from + 1; i < to; ++i) {
			if (group[i] == c) {
				return true;
			}
		}
		return false;
	}

	// The runs of one choice of k members: each member in turn as the closer, a closer code once.
	// A run (the leader, the middle m, the closer z) comes from every choice that is m with z put
	// in before m's first z; it is listed at the first of those in counting order only. An earlier
	// one exists exactly when z could have been taken sooner (the group has a z before this one) or
	// when the member after z could have come first (its code lies between the picks before and at
	// z, and it is no z).
	template <typename Emit>
	void emit_choice(const Choice& c, Emit& emit) {
		const std::size_t k = c.k;
		const Card* group = c.group;
		const std::uint16_t* pick = c.pick;
		const Card* picked = c.picked;
		// Picks rise, so a pick at its code's first position is that code's first in the choice
		// too; a later one of a code is no closer of its own. Up to MASKED_DEPTHS picks, those
		// at first positions are read off a mask (no depth past k is set yet).
		const bool masked = k <= MASKED_DEPTHS;
		std::uint64_t firsts = masked ? c.first_picks : 0;
		for (std::size_t j = 0; j < k; ++j) {
			if (masked) {
				if (firsts == 0) {
					break;
				}
				j = static_cast<std::size_t>(std::countr_zero(firsts));
				firsts &= firsts - 1;
			} else if (!c.is_first[pick[j]]) {
				continue;
			}
			const Card closer = picked[j];
			if (j + 1 < k) {
				const Card after = picked[j + 1];
				if (after != closer && between(group, after, j == 0 ? 0 : pick[j - 1], pick[j])) {
					continue;
				}
			}
			// The run is written where the caller wants it: straight into the move list when no
			// test is left to make. dst has room for BLOCK bytes past the run (see
			// MoveList::ROOM_SLACK), so a short run is put together from two fixed blocks: the
			// picks, then the picks after the closer moved down over it.
			const Card leader = group[0];
			const auto fill = [leader, picked, k, j, closer](Card* dst) {
				dst[0] = leader;
				if (k <= BLOCK) {
					std::memcpy(dst + 1, picked, BLOCK);
					std::memcpy(dst + 1 + j, picked + j + 1, BLOCK);
				} else {
					std::copy(picked, picked + j, dst + 1);
					std::copy(picked + j + 1, picked + k, dst + 1 + j);
				}
				dst[k] = closer;
			};
			emit(k + 1, c.spare, fill);
			if (_out.size() >= MAX_LISTED_MOVES) {
				return;
			}
		}
	}

	// Question chains from the opener at hand position p.
	void question_plays(std::size_t p) {
		if (_narrow) {
			const std::uint64_t others = (_group_bits[RANK_8] | _group_bits[RANK_Q]) & ~(std::uint64_t{1} << p);
			if (others == 0) {
				lone_question_plays(p);
				return;
			}
			if ((others & (others - 1)) == 0) {
				question_pair_plays(p, static_cast<std::size_t>(std::countr_zero(others)));
				return;
			}
		}
		const Card opener = _hand[p];
		gather_questions();
		// Candidates: the hand's question cards but the opener's own card, in hand order.
		HandList<Card>& candidates = _scratch.candidates;
		candidates.clear();
		for (const std::uint16_t i : _scratch.questions) {
			if (candidates.size() >= MAX_CHAIN_CANDIDATES) {
				break;
			}
			if (i != p) {
				candidates.push_back(_hand[i]);
			}
		}
		_chain_cached.fill(false);

		// 1. The opener paired with each question code of the hand of another rank: a pair of its own
		// rank is one of the opener's runs, listed already. A pair of two codes is held; the opener
		// opens, so what is left to test is that the second card follows (offer still tests a pair
		// that empties the hand in full).
		for (const Card c : _scratch.question_codes) {
			if (rank_of(c) != rank_of(opener) && follows(opener, c)) {
				const Card pair[2] = {opener, c};
				offer(pair);
			}
		}
		// 2. The longest unanswered chain, from three cards. One of a single rank may be one of the
		// opener's runs (no other play of the opener can equal it): those are looked up first.
		const HandList<Card>& open_chain = chain(opener, SUIT_NB);
		if (open_chain.size() >= 3 && !(one_rank(open_chain.view()) && listed_since(_opener_first, open_chain.view()))) {
			offer(open_chain.view());
		}
		// 3. Per answer code: the pair, the longest chain to it, and that chain closed by runs. None
		// of these can equal another play: each ends in or holds an answer, after a stem that only
		// this answer code's plays share.
		HandList<Card>& closed_chain = _scratch.closed_chain;
		for (const std::uint16_t a : _scratch.first_answers) {
			const Card answer = _hand[a];
			if (follows(opener, answer)) {
				// Held: an answer is never the opener's code.
				const Card pair[2] = {opener, answer};
				offer(pair);
			}
			const HandList<Card>& path = chain(opener, suit_of(answer));
			if (path.empty()) {
				continue;  // no chain reaches this answer
			}
			closed_chain.clear();
			for (const Card c : path) {
				closed_chain.push_back(c);
			}
			closed_chain.push_back(answer);
			if (closed_chain.size() >= 3) {
				offer(closed_chain.view());
			}
			answer_runs(a, std::span<const Card>(closed_chain.data(), closed_chain.size() - 1));
		}
	}

	// The hand's one question card opens: no pair of questions and no longer chain can follow it,
	// and its only path to an answer is itself, to the answers of its own suit. What is left, per
	// such answer code at its first place in hand order, is the pair and the opener followed by the
	// answer's runs, as the search below would list them.
	void lone_question_plays(std::size_t p) {
		const Card opener = _hand[p];
		const Suit suit = suit_of(opener);
		std::uint64_t answers = 0;
		for (const Rank r : {RANK_4, RANK_5, RANK_6, RANK_7, RANK_9, RANK_T}) {
			answers |= _group_bits[r];
		}
		std::uint32_t ranks_met = 0;  // the suit is fixed, so a rank names the code
		while (answers != 0) {
			const auto a = static_cast<std::size_t>(std::countr_zero(answers));
			answers &= answers - 1;
			const Card answer = _hand[a];
			const std::uint32_t rank_bit = std::uint32_t{1} << rank_of(answer);
			if (suit_of(answer) != suit || (ranks_met & rank_bit) != 0) {
				continue;
			}
			ranks_met |= rank_bit;
			const Card pair[2] = {opener, answer};
			offer(pair);
			answer_runs(a, std::span<const Card>(&_hand[p], 1));
		}
	}

	// The hand's two question cards, the opener at p and the other at x. No chain is longer than
	// the two, so the search's outcome is known: to an answer of the other's suit the chain is both
	// when the other follows the opener, else to an answer of the opener's suit the opener alone.
	// Listed as the search below would list them: the pair of the two when they differ in rank,
	// then per answer code at its first place in hand order the opener and the answer, the chain
	// closed by the answer when it holds both, and the chain followed by the answer's runs.
	void question_pair_plays(std::size_t p, std::size_t x) {
		const Card opener = _hand[p];
		const Card other = _hand[x];
		const bool linked = follows(opener, other);
		if (linked && rank_of(other) != rank_of(opener)) {
			const Card pair[2] = {opener, other};
			offer(pair);
		}
		const Card both[2] = {opener, other};
		const Suit opener_suit = suit_of(opener);
		const Suit other_suit = suit_of(other);
		std::uint64_t answers = 0;
		for (const Rank r : {RANK_4, RANK_5, RANK_6, RANK_7, RANK_9, RANK_T}) {
			answers |= _group_bits[r];
		}
		std::uint64_t codes_met = 0;  // answers are ordinary cards, below 64
		while (answers != 0) {
			const auto a = static_cast<std::size_t>(std::countr_zero(answers));
			answers &= answers - 1;
			const Card answer = _hand[a];
			const std::uint64_t code_bit = std::uint64_t{1} << answer;
			if ((codes_met & code_bit) != 0) {
				continue;
			}
			codes_met |= code_bit;
			const Suit suit = suit_of(answer);
			if (suit == opener_suit) {
				const Card pair[2] = {opener, answer};
				offer(pair);
			}
			if (linked && suit == other_suit) {
				const Card closed[3] = {opener, other, answer};
				offer(closed);
				answer_runs(a, both);
			} else if (suit == opener_suit) {
				answer_runs(a, std::span<const Card>(both, 1));
			}
		}
	}

	// The runs of the answer at hand position a (its code's first), each after the head.
	void answer_runs(std::size_t a, std::span<const Card> head) {
		HandList<Card>& answer_group = _scratch.answer_group;
		same_rank_group(a, answer_group);
		if (answer_group.size() < 2) {
			return;
		}
		const std::size_t stem = head.size();
		std::vector<Card>& with_run = _scratch.with_run;
		// A short head goes into each run as one fixed block from a padded copy.
		std::array<Card, MoveList::ROOM_SLACK> padded{};
		const bool block = stem <= padded.size();
		if (block) {
			std::copy(head.begin(), head.end(), padded.begin());
		}
		rank_chains(answer_group.view(), [&](std::size_t n, Card* spare, const auto& fill) {
			if (stem + n != _hand.size()) {
				// Unique and leaving cards in hand: offer would take it as it is.
				if (_out.size() < MAX_LISTED_MOVES) {
					Card* dst = _out.add_room(MoveType::PLAY, stem + n);
					if (block) {
						std::memcpy(dst, padded.data(), padded.size());
					} else {
						std::copy(head.begin(), head.end(), dst);
					}
					fill(dst + stem);
				}
				return;
			}
			fill(spare);
			with_run.assign(head.begin(), head.end());
			with_run.insert(with_run.end(), spare, spare + n);
			offer(with_run);
		});
	}

	// The longest question path from the opener through the candidates (each once, each following
	// the one before). With an answer suit, the path's last card must take an answer of that suit and
	// an empty result means no path reaches one; without (SUIT_NB), the path is at least the opener.
	// Ties go to the path whose positions come earliest in the hand.
	const HandList<Card>& chain(Card opener, Suit answer_suit) {
		const std::size_t slot = answer_suit;
		HandList<Card>& path = _scratch.chains[slot];
		if (_chain_cached[slot]) {
			return path;
		}
		const HandList<Card>& candidates = _scratch.candidates;
		if (candidates.size() <= SMALL_CHAIN) {
			// One walk finds the best path to every end at once: the walk itself does not depend on
			// the end asked for, only which paths count.
			Ends rest;
			EndLengths found;
			plain_suffix(0, opener, rest, found);
			for (std::size_t s = 0; s <= SUIT_NB; ++s) {
				HandList<Card>& p = _scratch.chains[s];
				p.clear();
				if (found[s] >= 0) {
					p.push_back(opener);
					for (int i = 0; i < found[s]; ++i) {
						p.push_back(rest[s][static_cast<std::size_t>(i)]);
					}
				}
			}
			_chain_cached.fill(true);
			return path;
		}
		// One search finds the best path to every end at once, as above.
		_scratch.memo.clear(candidates.size());
		const ChainMemo::Best top = suffix(0, -1, opener);
		for (std::size_t s = 0; s <= SUIT_NB; ++s) {
			HandList<Card>& p = _scratch.chains[s];
			p.clear();
			if (top.length[s] < 0) {
				continue;  // no path reaches this end
			}
			p.push_back(opener);
			std::uint64_t used = 0;
			int prev = -1;
			while (true) {
				const ChainMemo::Best* step = _scratch.memo.find(key(used, prev));
				if (step == nullptr || step->next[s] < 0) {
					break;
				}
				prev = step->next[s];
				used |= std::uint64_t{1} << prev;
				p.push_back(candidates[static_cast<std::size_t>(prev)]);
			}
		}
		_chain_cached.fill(true);
		return path;
	}

	static std::uint64_t key(std::uint64_t used, int prev) {
		// used fills bits 0..55, prev + 1 (0 for the opener) the bits above.
		return used | (static_cast<std::uint64_t>(prev + 1) << MAX_CHAIN_CANDIDATES);
	}

	// A hand holds a question card or two most of the time: for so few candidates a plain search
	// costs less than the memo's upkeep.
	static constexpr std::size_t SMALL_CHAIN = 4;

	// Per end (an answer suit, or SUIT_NB for any end): the best continuation's cards and length.
	using Ends = std::array<std::array<Card, SMALL_CHAIN>, SUIT_NB + 1>;
	using EndLengths = std::array<int, SUIT_NB + 1>;

	// The same as suffix without the memo, for every end at once: the best continuation's cards go
	// into rest[end] (at most the unused candidates), its length into length[end], -1 when none is
	// valid.
	void plain_suffix(std::uint64_t used, Card prev_card, Ends& rest, EndLengths& length) {
		const HandList<Card>& candidates = _scratch.candidates;
		for (std::size_t s = 0; s < SUIT_NB; ++s) {
			length[s] = suit_of(prev_card) == s ? 0 : -1;
		}
		length[SUIT_NB] = 0;
		CardSet tried;
		Ends below;
		EndLengths after;
		for (std::size_t i = 0; i < candidates.size(); ++i) {
			const Card c = candidates[i];
			if ((used >> i) & 1 || !tried.insert(c)) {
				continue;
			}
			if (!follows(prev_card, c)) {
				continue;
			}
			plain_suffix(used | (std::uint64_t{1} << i), c, below, after);
			for (std::size_t s = 0; s <= SUIT_NB; ++s) {
				if (after[s] >= 0 && after[s] + 1 > length[s]) {
					length[s] = after[s] + 1;
					rest[s][0] = c;
					std::copy(below[s].begin(), below[s].end() - 1, rest[s].begin() + 1);
				}
			}
		}
	}

	// The best continuation after `prev_card` with `used` taken, per end.
	ChainMemo::Best suffix(std::uint64_t used, int prev, Card prev_card) {
		const HandList<Card>& candidates = _scratch.candidates;
		const std::uint64_t k = key(used, prev);
		if (const ChainMemo::Best* known = _scratch.memo.find(k)) {
			return *known;
		}
		ChainMemo::Best best;
		for (std::size_t s = 0; s < SUIT_NB; ++s) {
			best.length[s] = suit_of(prev_card) == s ? 0 : -1;
		}
		best.length[SUIT_NB] = 0;
		best.next.fill(-1);
		CardSet tried;
		for (std::size_t i = 0; i < candidates.size(); ++i) {
			const Card c = candidates[i];
			if ((used >> i) & 1 || !tried.insert(c)) {
				continue;
			}
			if (!follows(prev_card, c)) {
				continue;
			}
			const ChainMemo::Best rest = suffix(used | (std::uint64_t{1} << i), static_cast<int>(i), c);
			for (std::size_t s = 0; s <= SUIT_NB; ++s) {
				if (rest.length[s] >= 0 && rest.length[s] + 1 > best.length[s]) {
					best.length[s] = static_cast<std::int8_t>(rest.length[s] + 1);
					best.next[s] = static_cast<std::int8_t>(i);
				}
			}
		}
		_scratch.memo.put(k, best);
		return best;
	}

	const GameState& _state;
	int _player;
	const CardList& _hand;
	MoveList& _out;
	const bool _multi;
	Scratch& _scratch = scratch();
	const OpenTest _opens{_state};
	HandList<Card>& _group = _scratch.group;
	// Where the current opener's plays begin in the list.
	std::size_t _opener_first = 0;
	bool _counted = false;
	bool _narrow = true;
	bool _questions_gathered = false;
	std::array<std::uint64_t, GROUPS> _group_bits;
	int _depth = 0;
	std::array<bool, SUIT_NB + 1> _chain_cached{};
};

}  // namespace

bool LegalMoves::may_empty_hand(const HouseRules& rules, std::span<const Card> cards) {
	const Card closer = cards.back();
	if (is_penalty(closer) || is_jump(closer) || is_reverse(closer)) {
		return rules.cardless_play;
	}
	if (is_question(closer)) {
		return false;
	}
	if (!rules.cardless_play) {
		return std::all_of(cards.begin(), cards.end(), [](Card c) { return is_answer(c); });
	}
	return !is_ace(closer) || rules.specials_can_finish;
}

bool LegalMoves::can_follow(Card prev, Card next) { return follows(prev, next); }

bool LegalMoves::can_open(const GameState& state, Card card) {
	const HouseRules& rules = state.rules();
	if (state.jump_pending > 0) {
		return is_jump(card) && rules.jk_chainable;
	}
	if (state.penalty_stack > 0) {
		if (is_ace(card)) {
			return rules.ace_blocks_penalty;
		}
		return is_penalty(card) && rules.penalties_stackable && matches_top(state, card);
	}
	if (state.demanded_card != NO_CARD) {
		return card == state.demanded_card;
	}
	if (state.demanded_suit != SUIT_NONE) {
		return is_ace(card) || (!is_joker(card) && suit_of(card) == state.demanded_suit);
	}
	return matches_top(state, card);
}

bool LegalMoves::can_play_sequence(const GameState& state, int player, std::span<const Card> cards) {
	if (player < 0 || player >= state.player_count()) {
		return false;
	}
	if (cards.empty()) {
		return false;
	}
	const CardList& hand = state.hand_of(player);
	if (cards.size() <= SHORT_PLAY) {
		if (!held(cards, hand)) {
			return false;
		}
	} else {
		Counts& counts = scratch().counts;
		for (Card c : hand) {
			++counts[c];
		}
		const bool all = held(cards, counts);
		for (Card c : hand) {
			counts[c] = 0;
		}
		if (!all) {
			return false;
		}
	}
	return rules_ok(state, player, cards);
}

void LegalMoves::enumerate(const GameState& state, int player, MoveList& out) {
	if (player < 0 || player >= state.player_count()) {
		out.clear();
		return;
	}
	if (state.phase == Phase::CATCH_WINDOW) {
		out.clear();
		if (!state.catch_candidates.empty() && state.catch_candidates[0] == player) {
			out.add(MoveType::CATCH);
			out.add(MoveType::PASS);
		}
		return;
	}
	if (state.phase != Phase::PLAY || player != state.current) {
		out.clear();
		return;
	}
	if (state.declare_pending == player) {
		out.clear();
		out.add(MoveType::CALL_KADI);
		out.add(MoveType::PASS);
		return;
	}
	const CardList& hand = state.hand_of(player);
	const auto seat = static_cast<std::size_t>(player);
	if (!hand.empty()) {
		// Everything the plays are made of besides the rules and the hand's cards. The seat's call
		// only counts where a hand may not be emptied without one.
		const bool called = state.kadi_called[seat] && state.rules().auto_enforce_kadi;
		const std::uint64_t scalars = static_cast<std::uint64_t>(player) | std::uint64_t{state.top_card()} << 8 |
		                              std::uint64_t{state.demanded_card} << 16 | std::uint64_t{state.demanded_suit} << 24 |
		                              std::uint64_t{called} << 32 | std::uint64_t{state.jump_pending > 0} << 33 |
		                              std::uint64_t{state.penalty_stack > 0} << 34 | std::uint64_t{hand.size()} << 48;
		MoveList::PlaysKey& key = out._plays_key;
		// A hand's first 32 bytes are always set (see FixedVec); with the sizes equal, equal blocks
		// mean equal hands for hands that fit them.
		constexpr std::size_t KEYED = MoveList::PlaysKey::HAND;
		const bool keyable = hand.size() <= KEYED;
		// The one listing met again is a seat's after its own Kadi call: only a seat that has called
		// looks for kept plays, and only one that may still call keeps them.
		if (state.kadi_called[seat]) {
			if (out._plays_keyed && keyable && key.scalars == scalars && key.rules.get() == state.shared_rules().get() &&
			    std::memcmp(key.hand.data(), hand.data(), KEYED) == 0) {
				out._count = out._plays_count;
				out._filled = out._plays_filled;
			} else {
				out.clear();
				Enumerator(state, player, out).plays();
			}
		} else {
			out.clear();
			Enumerator(state, player, out).plays();
			if (keyable) {
				if (key.rules.get() != state.shared_rules().get()) {
					key.rules = state.shared_rules();
				}
				key.scalars = scalars;
				std::memcpy(key.hand.data(), hand.data(), KEYED);
				out._plays_keyed = true;
				out._plays_count = out._count;
				out._plays_filled = out._filled;
			}
		}
	} else {
		out.clear();
	}
	if (state.jump_pending > 0) {
		out.add(MoveType::ACCEPT_SKIP);
	} else if (!state.picked_this_turn) {
		out.add(MoveType::DRAW);
	}
	if (!state.kadi_called[seat] && !hand.empty()) {
		out.add(MoveType::CALL_KADI);
	}
}

bool LegalMoves::can_open(const GameState& state, std::string_view code) {
	const auto card = parse_card(code);
	return card && can_open(state, *card);
}

bool LegalMoves::can_play_sequence(const GameState& state, int player, const Json& cards) {
	const auto parsed = cards_from_json(cards);
	return parsed && can_play_sequence(state, player, std::span<const Card>(*parsed));
}

Json LegalMoves::enumerate(const GameState& state, int player) {
	MoveList list;
	enumerate(state, player, list);
	return list.to_json();
}

}  // namespace kadi
