// The listing's order is observable (bots keep the first of the best, captures record it), so the
// fast listing is held to the straightforward one it replaced, kept here as the reference: both
// must give the same moves in the same order on random playouts and on staged long hands with
// many copies of each card, under every switch that changes what may be played.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <unordered_map>

#include "engine/engine_test_support.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "platform/rng.h"

namespace kadi_test {
namespace {

using kadi::Card;
using kadi::CardList;
using kadi::CARD_VALUES;
using kadi::EventList;
using kadi::GameState;
using kadi::HouseRules;
using kadi::LegalMoves;
using kadi::Move;
using kadi::MoveList;
using kadi::MoveType;
using kadi::Phase;
using kadi::Rng;
using kadi::Suit;
using namespace kadi;


using Counts = std::array<std::uint16_t, CARD_VALUES>;

void count_hand(const CardList& hand, Counts& counts) {
	counts.fill(0);
	for (Card c : hand) {
		++counts[c];
	}
}

// The legality test with the hand's card counts already taken; counts is restored before return.
bool sequence_ok(const GameState& state, int player, std::span<const Card> cards, Counts& counts) {
	if (cards.empty()) {
		return false;
	}
	std::size_t taken = 0;
	bool held = true;
	for (; taken < cards.size(); ++taken) {
		if (counts[cards[taken]] == 0) {
			held = false;
			break;
		}
		--counts[cards[taken]];
	}
	for (std::size_t i = 0; i < taken; ++i) {
		++counts[cards[i]];
	}
	if (!held) {
		return false;
	}
	const HouseRules& rules = state.rules();
	if (!LegalMoves::can_open(state, cards[0])) {
		return false;
	}
	if (cards.size() > 1 && !rules.allow_multi_play) {
		return false;
	}
	for (std::size_t i = 1; i < cards.size(); ++i) {
		if (!LegalMoves::can_follow(cards[i - 1], cards[i])) {
			return false;
		}
	}
	if (cards.size() == state.hand_of(player).size()) {
		const Card closer = cards.back();
		if (is_penalty(closer) || is_jump(closer) || is_reverse(closer)) {
			if (!rules.cardless_play) {
				return false;
			}
		} else if (is_question(closer)) {
			return false;
		} else if (!rules.cardless_play) {
			for (Card c : cards) {
				if (!is_answer(c)) {
					return false;
				}
			}
		} else if (is_ace(closer) && !rules.specials_can_finish) {
			return false;
		}
		if (rules.auto_enforce_kadi && !state.kadi_called[static_cast<std::size_t>(player)]) {
			return false;
		}
	}
	return true;
}

// Hands beyond this many question cards search only the first ones (no deal can hold so many); the
// bound keeps a chain search key (used set, previous card) in one word.
constexpr std::size_t MAX_CHAIN_CANDIDATES = 56;
// A runaway listing (a staged hand of dozens of distinct jokers) stops here.
constexpr std::size_t MAX_LISTED_MOVES = std::size_t{1} << 20;

// Duplicate test for the moves listed so far: an open-addressing table over move hashes, reused
// across calls and cleared by bumping a stamp.
class SeenMoves {
public:
	void reset() {
		if (++_stamp == 0) {
			std::fill(_stamps.begin(), _stamps.end(), 0u);
			_stamp = 1;
		}
		_used = 0;
		if (_slots.empty()) {
			_slots.assign(256, 0);
			_stamps.assign(256, 0);
		}
	}
	// True when the cards were not listed yet (and notes them under index).
	bool insert(const MoveList& list, std::span<const Card> cards, std::uint32_t index) {
		if ((_used + 1) * 2 > _slots.size()) {
			grow(list);
		}
		const std::uint64_t h = hash(cards);
		std::size_t mask = _slots.size() - 1;
		for (std::size_t i = h & mask;; i = (i + 1) & mask) {
			if (_stamps[i] != _stamp) {
				_stamps[i] = _stamp;
				_slots[i] = index;
				++_used;
				return true;
			}
			const Move other = list[_slots[i]];
			if (other.type == MoveType::PLAY && std::equal(other.cards.begin(), other.cards.end(), cards.begin(), cards.end())) {
				return false;
			}
		}
	}

private:
	static std::uint64_t hash(std::span<const Card> cards) {
		std::uint64_t h = 1469598103934665603ULL ^ cards.size();
		for (Card c : cards) {
			h = (h ^ c) * 1099511628211ULL;
		}
		return h ^ (h >> 29);
	}
	void grow(const MoveList& list) {
		const std::size_t size = _slots.size() * 2;
		_slots.assign(size, 0);
		_stamps.assign(size, 0);
		_stamp = 1;
		_used = 0;
		const std::size_t mask = size - 1;
		for (std::size_t index = 0; index < list.size(); ++index) {
			const Move m = list[index];
			if (m.type != MoveType::PLAY) {
				continue;
			}
			for (std::size_t i = hash(m.cards) & mask;; i = (i + 1) & mask) {
				if (_stamps[i] != _stamp) {
					_stamps[i] = _stamp;
					_slots[i] = static_cast<std::uint32_t>(index);
					++_used;
					break;
				}
			}
		}
	}

	std::vector<std::uint32_t> _slots;
	std::vector<std::uint32_t> _stamps;
	std::uint32_t _stamp = 0;
	std::size_t _used = 0;
};

class ReferenceEnumerator {
public:
	ReferenceEnumerator(const GameState& state, int player, MoveList& out)
		: _state(state), _player(player), _hand(state.hand_of(player)), _out(out) {
		count_hand(_hand, _counts);
		seen().reset();
	}

	void plays() {
		std::array<bool, CARD_VALUES> walked{};
		for (std::size_t p = 0; p < _hand.size(); ++p) {
			const Card opener = _hand[p];
			if (walked[opener]) {
				continue;
			}
			walked[opener] = true;
			if (!LegalMoves::can_open(_state, opener)) {
				continue;
			}
			const Card single[1] = {opener};
			offer(single);

			same_rank_group(p, _group);
			if (_group.size() >= 2 && (!is_joker(opener) || is_first_joker(opener))) {
				rank_chains(_group, [this](std::span<const Card> run) { offer(run); });
			}
			if (is_question(opener)) {
				question_plays(p);
			}
		}
	}

private:
	static SeenMoves& seen() {
		static thread_local SeenMoves table;
		return table;
	}

	void offer(std::span<const Card> cards) {
		if (_out.size() >= MAX_LISTED_MOVES || !sequence_ok(_state, _player, cards, _counts)) {
			return;
		}
		if (seen().insert(_out, cards, static_cast<std::uint32_t>(_out.size()))) {
			_out.add(MoveType::PLAY, cards);
		}
	}

	bool is_first_joker(Card code) const {
		for (Card c : _hand) {
			if (is_joker(c)) {
				return c == code;
			}
		}
		return false;
	}

	// The card at position p followed, in hand order, by every other card of its rank (every other
	// joker for a joker).
	void same_rank_group(std::size_t p, std::vector<Card>& group) const {
		group.clear();
		const Card lead = _hand[p];
		group.push_back(lead);
		for (std::size_t i = 0; i < _hand.size(); ++i) {
			if (i == p) {
				continue;
			}
			const Card c = _hand[i];
			if (is_joker(lead) ? is_joker(c) : (!is_joker(c) && rank_of(c) == rank_of(lead))) {
				group.push_back(c);
			}
		}
	}

	// Runs of a group: the leader, then for k = 1.. the choices of k other members in counting order
	// (choices equal in codes to an earlier one skipped), each member of the choice in turn as the
	// closer (a closer code once per choice), the rest of the choice in hand order between.
	// Choices are walked as leftmost embeddings: at each depth a code is taken at its first position
	// after the previous pick only, which yields exactly the first occurrence of every distinct code
	// sequence, in the same order, without visiting the duplicates.
	template <typename Emit>
	void rank_chains(const std::vector<Card>& group, Emit&& emit) {
		const std::size_t others = group.size() - 1;
		// Runs of the answer group are built while a run of the opener's group may be on the stack,
		// so each nesting level keeps its own buffers.
		Scratch::Level& level = _scratch.levels[_depth++];
		for (std::size_t k = 1; k <= others; ++k) {
			level.pick.clear();
			choose(group, k, 1, level.pick, level.run, emit);
		}
		--_depth;
	}

	template <typename Emit>
	void choose(const std::vector<Card>& group, std::size_t k, std::size_t from, std::vector<std::size_t>& pick,
	            std::vector<Card>& run, Emit& emit) {
		if (pick.size() == k) {
			std::array<bool, CARD_VALUES> closed{};
			for (std::size_t j = 0; j < k; ++j) {
				const Card closer = group[pick[j]];
				if (closed[closer]) {
					continue;
				}
				closed[closer] = true;
				run.clear();
				run.push_back(group[0]);
				for (std::size_t i = 0; i < k; ++i) {
					if (i != j) {
						run.push_back(group[pick[i]]);
					}
				}
				run.push_back(closer);
				emit(std::span<const Card>(run));
				if (_out.size() >= MAX_LISTED_MOVES) {
					return;
				}
			}
			return;
		}
		const std::size_t need = k - pick.size();
		std::array<bool, CARD_VALUES> tried{};
		for (std::size_t i = from; i + need <= group.size(); ++i) {
			if (tried[group[i]]) {
				continue;
			}
			tried[group[i]] = true;
			pick.push_back(i);
			choose(group, k, i + 1, pick, run, emit);
			pick.pop_back();
			if (_out.size() >= MAX_LISTED_MOVES) {
				return;
			}
		}
	}

	// Question chains from the opener at hand position p.
	void question_plays(std::size_t p) {
		const Card opener = _hand[p];
		// Candidates: the hand's question cards but the opener's own card, in hand order.
		std::vector<Card>& _candidates = _scratch.candidates;
		_candidates.clear();
		for (std::size_t i = 0; i < _hand.size() && _candidates.size() < MAX_CHAIN_CANDIDATES; ++i) {
			if (i != p && is_question(_hand[i])) {
				_candidates.push_back(_hand[i]);
			}
		}
		for (auto& cached : _chain_cached) {
			cached = false;
		}

		// 1. The opener paired with each question code of the hand.
		std::array<bool, CARD_VALUES> done{};
		for (Card c : _hand) {
			if (is_question(c) && !done[c]) {
				done[c] = true;
				const Card pair[2] = {opener, c};
				offer(pair);
			}
		}
		// 2. The longest unanswered chain, from three cards.
		const std::vector<Card>& open_chain = chain(opener, SUIT_NB);
		if (open_chain.size() >= 3) {
			offer(open_chain);
		}
		// 3. Per answer code: the pair, the longest chain to it, and that chain closed by runs.
		done.fill(false);
		std::vector<Card>& closed_chain = _scratch.closed_chain;
		for (std::size_t a = 0; a < _hand.size(); ++a) {
			const Card answer = _hand[a];
			if (!is_answer(answer) || done[answer]) {
				continue;
			}
			done[answer] = true;
			const Card pair[2] = {opener, answer};
			offer(pair);
			const std::vector<Card>& path = chain(opener, suit_of(answer));
			if (path.empty()) {
				continue;  // no chain reaches this answer
			}
			closed_chain.assign(path.begin(), path.end());
			closed_chain.push_back(answer);
			if (closed_chain.size() >= 3) {
				offer(closed_chain);
			}
			std::vector<Card>& answer_group = _scratch.answer_group;
			same_rank_group(a, answer_group);
			if (answer_group.size() >= 2) {
				const std::size_t stem = closed_chain.size() - 1;
				std::vector<Card>& with_run = _scratch.with_run;
				rank_chains(answer_group, [&](std::span<const Card> run) {
					with_run.assign(closed_chain.begin(), closed_chain.begin() + static_cast<std::ptrdiff_t>(stem));
					with_run.insert(with_run.end(), run.begin(), run.end());
					offer(with_run);
				});
			}
		}
	}

	// The longest question path from the opener through the candidates (each once, each following
	// the one before). With an answer suit, the path's last card must take an answer of that suit and
	// an empty result means no path reaches one; without (SUIT_NB), the path is at least the opener.
	// Ties go to the path whose positions come earliest in the hand.
	const std::vector<Card>& chain(Card opener, Suit answer_suit) {
		const std::size_t slot = answer_suit;
		if (_chain_cached[slot]) {
			return _scratch.chains[slot];
		}
		_chain_cached[slot] = true;
		auto& _memo = _scratch.memo;
		_memo.clear();
		_answer_suit = answer_suit;
		const int best = suffix(0, -1, opener);
		const std::vector<Card>& _candidates = _scratch.candidates;
		std::vector<Card>& path = _scratch.chains[slot];
		path.clear();
		if (best < 0) {
			return path;
		}
		path.push_back(opener);
		std::uint64_t used = 0;
		int prev = -1;
		while (true) {
			const auto it = _memo.find(key(used, prev));
			if (it == _memo.end() || it->second.next < 0) {
				break;
			}
			prev = it->second.next;
			used |= std::uint64_t{1} << prev;
			path.push_back(_candidates[static_cast<std::size_t>(prev)]);
		}
		return path;
	}

	struct Best {
		int length;
		int next;
	};

	static std::uint64_t key(std::uint64_t used, int prev) {
		// used fills bits 0..55, prev + 1 (0 for the opener) the bits above.
		return used | (static_cast<std::uint64_t>(prev + 1) << MAX_CHAIN_CANDIDATES);
	}

	// Length of the best continuation after `prev_card` with `used` taken, or -1 when none is valid.
	int suffix(std::uint64_t used, int prev, Card prev_card) {
		auto& _memo = _scratch.memo;
		const std::vector<Card>& _candidates = _scratch.candidates;
		const std::uint64_t k = key(used, prev);
		if (const auto it = _memo.find(k); it != _memo.end()) {
			return it->second.length;
		}
		Best best{-1, -1};
		if (_answer_suit == SUIT_NB || suit_of(prev_card) == _answer_suit) {
			best.length = 0;
		}
		std::array<bool, CARD_VALUES> tried{};
		for (std::size_t i = 0; i < _candidates.size(); ++i) {
			const Card c = _candidates[i];
			if ((used >> i) & 1 || tried[c]) {
				continue;
			}
			tried[c] = true;
			if (!LegalMoves::can_follow(prev_card, c)) {
				continue;
			}
			const int rest = suffix(used | (std::uint64_t{1} << i), static_cast<int>(i), c);
			if (rest >= 0 && rest + 1 > best.length) {
				best = Best{rest + 1, static_cast<int>(i)};
			}
		}
		_memo.emplace(k, best);
		return best.length;
	}

	// Buffers kept across calls so a warm enumeration allocates nothing.
	struct Scratch {
		struct Level {
			std::vector<std::size_t> pick;
			std::vector<Card> run;
		};
		Level levels[2];
		std::vector<Card> group;
		std::vector<Card> candidates;
		std::vector<Card> closed_chain;
		std::vector<Card> answer_group;
		std::vector<Card> with_run;
		std::unordered_map<std::uint64_t, Best> memo;
		std::array<std::vector<Card>, SUIT_NB + 1> chains;
	};
	static Scratch& scratch() {
		static thread_local Scratch buffers;
		return buffers;
	}

	const GameState& _state;
	int _player;
	const CardList& _hand;
	MoveList& _out;
	Scratch& _scratch = scratch();
	std::vector<Card>& _group = _scratch.group;
	int _depth = 0;
	Counts _counts{};
	Suit _answer_suit = SUIT_NB;
	std::array<bool, SUIT_NB + 1> _chain_cached{};
};


void reference_enumerate(const GameState& state, int player, MoveList& out) {
	out.clear();
	if (player < 0 || player >= state.player_count()) {
		return;
	}
	if (state.phase == Phase::CATCH_WINDOW) {
		if (!state.catch_candidates.empty() && state.catch_candidates[0] == player) {
			out.add(MoveType::CATCH);
			out.add(MoveType::PASS);
		}
		return;
	}
	if (state.phase != Phase::PLAY || player != state.current) {
		return;
	}
	if (state.declare_pending == player) {
		out.add(MoveType::CALL_KADI);
		out.add(MoveType::PASS);
		return;
	}
	if (!state.hand_of(player).empty()) {
		ReferenceEnumerator(state, player, out).plays();
	}
	if (state.jump_pending > 0) {
		out.add(MoveType::ACCEPT_SKIP);
	} else if (!state.picked_this_turn) {
		out.add(MoveType::DRAW);
	}
	if (!state.kadi_called[static_cast<std::size_t>(player)] && !state.hand_of(player).empty()) {
		out.add(MoveType::CALL_KADI);
	}
}

// The first place two listings part, for a readable failure.
std::string difference(const MoveList& want, const MoveList& got) {
	for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
		const std::string a = i < want.size() ? kadi::move_text(want[i]) : "<end>";
		const std::string b = i < got.size() ? kadi::move_text(got[i]) : "<end>";
		if (a != b) {
			return "move " + std::to_string(i) + ": expected " + a + ", got " + b;
		}
	}
	return {};
}

// reused: a list the caller lists into again and again (as any driver does), so plays kept from its
// last listing are held to the reference too; a fresh list when not given.
void expect_same_listing(const GameState& state, int player, const std::string& where, MoveList* reused = nullptr) {
	MoveList want;
	MoveList fresh;
	MoveList& got = reused != nullptr ? *reused : fresh;
	reference_enumerate(state, player, want);
	LegalMoves::enumerate(state, player, got);
	ASSERT_EQ(difference(want, got), "") << where << "\n" << kadi::compact(state.to_dict());
}

TEST(ListingOrder, RandomPlayoutsListAsTheReferenceDoes) {
	HouseRules four_decks;
	four_decks.deck_count = 4;
	four_decks.jokers_per_deck = 4;
	HouseRules no_multi;
	no_multi.allow_multi_play = false;
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	strict.cardless_play = false;
	HouseRules specials;
	specials.specials_can_finish = true;
	specials.hand_size = 15;
	for (const HouseRules& rules : {HouseRules{}, four_decks, no_multi, strict, specials}) {
		for (std::int64_t seed = 1; seed <= 24; ++seed) {
			const int seats = 2 + static_cast<int>(seed % 3);
			GameState state;
			GameState next;
			EventList events;
			kadi::KadiEngine::new_round(state, events, seats, rules, seed);
			Rng pick(seed * 7919);
			MoveList moves;
			for (int step = 0; step < 600 && (state.phase == Phase::PLAY || state.phase == Phase::CATCH_WINDOW); ++step) {
				const int actor = state.phase == Phase::CATCH_WINDOW ? state.catch_candidates[0] : state.current;
				expect_same_listing(state, actor, "seed " + std::to_string(seed) + " step " + std::to_string(step), &moves);
				if (HasFatalFailure()) {
					return;
				}
				events.clear();
				const auto chosen = static_cast<std::size_t>(pick.range(0, static_cast<std::int64_t>(moves.size()) - 1));
				kadi::KadiEngine::apply(state, next, actor, moves[chosen], events);
				std::swap(state, next);
			}
		}
	}
}

// Long hands drawn from four decks with extra copies, so same-rank groups hold many repeated codes
// and question openers meet them; the position varies over what may open.
TEST(ListingOrder, StagedLongHandsListAsTheReferenceDoes) {
	Rng dice(2026);
	for (int trial = 0; trial < 400; ++trial) {
		// Few ranks and suits, so groups get long and codes repeat.
		const int ranks = static_cast<int>(dice.range(2, 6));
		std::vector<Card> pool;
		for (int copy = 0; copy < 4; ++copy) {
			for (int r = 0; r < ranks; ++r) {
				const auto rank = static_cast<kadi::Rank>((static_cast<int>(dice.range(0, 12)) + r * 5) % kadi::RANK_NB);
				for (int s = 0; s < 4; ++s) {
					pool.push_back(kadi::make_card(rank, static_cast<Suit>(s)));
				}
			}
		}
		pool.push_back(kadi::make_joker(1));
		pool.push_back(kadi::make_joker(2));
		kadi::shuffle_cards(pool.data(), pool.size(), dice);
		HouseRules rules;
		rules.deck_count = 4;
		rules.allow_multi_play = dice.range(0, 5) > 0;
		rules.cardless_play = dice.range(0, 1) == 1;
		rules.specials_can_finish = dice.range(0, 1) == 1;
		rules.auto_enforce_kadi = dice.range(0, 3) == 0;
		GameState state(2, rules, trial);
		const auto size = static_cast<std::size_t>(dice.range(1, 18));
		for (std::size_t i = 0; i < size && i < pool.size(); ++i) {
			state.hands[0].push_back(pool[i]);
		}
		state.hands[1].push_back(kadi::make_card(kadi::RANK_9, kadi::SUIT_D));
		state.discard_pile.push_back(pool.back());
		switch (dice.range(0, 5)) {
			case 0: state.demanded_suit = static_cast<Suit>(dice.range(0, 3)); break;
			case 1: state.demanded_card = state.hands[0][0]; break;
			case 2: state.penalty_stack = 2; break;
			case 3: state.jump_pending = 1; break;
			default: break;
		}
		state.kadi_called[0] = dice.range(0, 1) == 1;
		expect_same_listing(state, 0, "trial " + std::to_string(trial));
		if (HasFatalFailure()) {
			return;
		}
	}
}

// Long hands as the benchmark's: three copies of every seven, questions and answers of their suits.
TEST(ListingOrder, EveryCopyOfARankListsAsTheReferenceDoes) {
	std::vector<std::string> hand;
	for (int copy = 0; copy < 3; ++copy) {
		for (const char* seven : {"7H", "7S", "7D", "7C"}) {
			hand.push_back(seven);
		}
	}
	for (const char* card : {"8H", "QH", "8D", "QD", "4D", "9D", "7H", "QS", "8S"}) {
		hand.push_back(card);
	}
	HouseRules rules;
	rules.deck_count = 4;
	const GameState state = kadi::TableFixture::build({hand, {"9D"}}, "7D", rules);
	expect_same_listing(state, 0, "sixteen sevens");
}

// Hands holding exactly two question cards, whose chains the listing knows without a search: the
// two linked by suit or by rank, the same code twice, or not linked at all; answers of either suit,
// some repeated so they close with runs; hands the chain can empty; and tops that let one or both
// questions open.
TEST(ListingOrder, TwoQuestionHandsListAsTheReferenceDoes) {
	struct PairCase {
		const char* name;
		std::vector<std::string> hand;
		const char* top;
	};
	const PairCase cases[] = {
		{"same suit, answers of both kinds", {"8H", "4S", "QH", "5H", "5H", "9D", "5C"}, "7H"},
		{"same rank, answers of both suits", {"8H", "6S", "8S", "6H", "6S", "TS", "6H"}, "8D"},
		{"same code twice", {"QD", "4D", "QD", "4D", "4D", "9D"}, "QC"},
		{"not linked", {"8H", "QS", "5S", "5H", "7H", "5S"}, "8C"},
		{"not linked, only one opens", {"8H", "QS", "5S", "5H", "KS"}, "2H"},
		{"the chain empties the hand", {"8C", "QC", "4C"}, "9C"},
		{"the chain and a run empty the hand", {"QS", "8S", "TS", "TS"}, "QH"},
		{"questions behind a jack and a king", {"JH", "KH", "8H", "QH", "7H"}, "3H"},
		{"answers before the questions", {"9S", "9S", "4H", "QS", "8S", "9H"}, "5S"},
	};
	for (const PairCase& c : cases) {
		for (const bool called : {false, true}) {
			HouseRules rules;
			rules.deck_count = 4;  // three copies of a card
			rules.auto_enforce_kadi = called;  // a hand emptied needs the call on strict tables
			GameState state = kadi::TableFixture::build({c.hand, {"9D"}}, c.top, rules);
			state.kadi_called[0] = called;
			expect_same_listing(state, 0, c.name);
			if (HasFatalFailure()) {
				return;
			}
		}
	}
}

// Groups longer than the listing's short-run and choice-mask paths cover (staged hands; no deal
// holds so many copies): runs of seventeen cards and more, and choices of more than 64 members,
// for an opener's group and for an answer group closing a question chain.
TEST(ListingOrder, GroupsPastTheShortPathsListAsTheReferenceDoes) {
	struct LongCase {
		const char* name;
		std::vector<std::pair<const char*, int>> cards;  // code, copies, in hand order
	};
	const LongCase cases[] = {
		{"twenty sevens and two odd suits", {{"7H", 19}, {"7S", 1}, {"7D", 1}, {"7H", 1}}},
		{"seventy sevens and one odd suit", {{"7H", 40}, {"7S", 1}, {"7H", 30}}},
		{"answers after a chain", {{"8H", 1}, {"QH", 1}, {"4H", 18}, {"4D", 1}, {"4H", 2}}},
		{"seventy answers after a chain", {{"QH", 1}, {"4H", 69}, {"4D", 1}}},
	};
	for (const LongCase& c : cases) {
		std::vector<std::string> hand;
		for (const auto& [code, copies] : c.cards) {
			for (int i = 0; i < copies; ++i) {
				hand.emplace_back(code);
			}
		}
		HouseRules rules;
		rules.deck_count = 4;
		GameState state = kadi::TableFixture::build({hand, {"9D"}}, "7H", rules);
		expect_same_listing(state, 0, c.name);
		if (HasFatalFailure()) {
			return;
		}
	}
}

// A list listed into again keeps its plays only for the same seat, hand, top, demands, pending
// jump or penalty and rules; any of them changed from outside the engine (a hand's card swapped
// for another, the top, the rules) lists afresh, and a list moved from starts empty.
TEST(ListingOrder, AListListedIntoAgainListsAsAFreshOne) {
	HouseRules rules;
	GameState state = kadi::TableFixture::build({{"8H", "5H", "QH", "5S", "7C", "7H"}, {"9D"}}, "3H", rules);
	MoveList kept;
	const auto relist = [&](const std::string& where) {
		expect_same_listing(state, 0, where, &kept);
	};
	relist("first listing");
	// The call leaves the plays as they were; the list keeps them and drops the call from its end.
	EventList events;
	GameState called;
	ASSERT_TRUE(kadi::KadiEngine::apply(state, called, 0, Move{MoveType::CALL_KADI, {}}, events).ok());
	state = called;
	relist("after the call");
	ASSERT_FALSE(kept.contains(Move{MoveType::CALL_KADI, {}}));
	state.kadi_called[0] = false;
	relist("before a change");
	const std::vector<std::pair<std::string, std::function<void(GameState&)>>> changes = {
		{"a card swapped, same size", [](GameState& s) { s.hands[0][1] = *kadi::parse_card("5D"); }},
		{"cards reordered", [](GameState& s) { std::swap(s.hands[0][0], s.hands[0][2]); }},
		{"the top", [](GameState& s) { s.discard_pile.back() = *kadi::parse_card("7S"); }},
		{"a suit demanded", [](GameState& s) { s.demanded_suit = kadi::SUIT_C; }},
		{"a card demanded", [](GameState& s) { s.demanded_suit = kadi::SUIT_NONE; s.demanded_card = *kadi::parse_card("5S"); }},
		{"a penalty owed", [](GameState& s) { s.demanded_card = kadi::NO_CARD; s.penalty_stack = 2; }},
		{"a jump pending", [](GameState& s) { s.penalty_stack = 0; s.jump_pending = 1; }},
		{"rules without multi-plays", [](GameState& s) {
			 s.jump_pending = 0;
			 HouseRules single;
			 single.allow_multi_play = false;
			 s.set_rules(single);
		 }},
		{"a card fewer", [](GameState& s) { s.hands[0].pop_back(); }},
	};
	for (const auto& [name, change] : changes) {
		// Listed once before the call (kept) and once after it (reused), with the change between.
		state.kadi_called[0] = false;
		relist(name + ", before");
		change(state);
		state.kadi_called[0] = true;
		relist(name);
		if (HasFatalFailure()) {
			return;
		}
	}
	MoveList taken = std::move(kept);
	EXPECT_TRUE(kept.empty());
	relist("a list moved from");

	// Where a hand may only be emptied after the call, the call itself changes the plays.
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	state = kadi::TableFixture::build({{"5H", "5S"}, {"9D"}}, "3H", strict);
	relist("strict table, before the call");
	ASSERT_TRUE(kadi::KadiEngine::apply(state, called, 0, Move{MoveType::CALL_KADI, {}}, events).ok());
	state = called;
	relist("strict table, after the call");
	const Card pair[] = {*kadi::parse_card("5H"), *kadi::parse_card("5S")};
	EXPECT_TRUE(kept.contains(Move{MoveType::PLAY, pair}));
}

}  // namespace
}  // namespace kadi_test
