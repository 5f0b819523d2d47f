/*
 * Picks a card move by scoring each offered move from weights and fixed numbers, bent by the bot's
 * personality. A JSON view with its move list and a GameState with its MoveList are both reduced
 * to a Table and OfferedMove entries, which meet in _score; that fills a Decision with scores,
 * best index, demand and bluff flag. Before scoring, the tracker is shown the own hand and the
 * dice are reseeded from a hash of name, position and moves, so equal input gives equal draws.
 * Observed events feed the tracker and the bluff counter between decisions. Reports index the move
 * list by position, so they need the list that was decided on.
 */
#include "players/bot.h"

#include <algorithm>
#include <optional>

#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "players/bot_keys.h"
#include "players/bot_weights.h"
#include "players/record_text.h"

namespace kadi {

namespace {

// Fixed numbers of the scorer; the tunable ones are the weights.
constexpr double HARD_KICKBACK = 120.0;        // adversarial (and a bold chaotic) kick-back extra
constexpr double DECLINED_KICKBACK = -100.0;   // friendly (and a mild chaotic) would rather accept
constexpr double FRIENDLY_BLOCK_EXTRA = 50.0;
constexpr double HARD_FORWARD_EXTRA = 130.0;
constexpr double GROWN_STACK_FACTOR = 5.0;     // per card of the stack an adversarial forward leaves
constexpr double MILD_FORWARD_DISCOUNT = 70.0;
constexpr double CHAOS_COIN = 0.5;             // kick back / block when the draw falls below
constexpr double CHAOS_HARD_FORWARD = 0.6;     // forward hard when the draw falls below
constexpr double KEEP_SUIT_BONUS = 12.0;       // per own card left in the suit a play closes on
constexpr double JOKER_TASTE = 20.0;
constexpr double ACE_SPEND = 60.0;             // Aces are worth more kept than shed
constexpr int DEMAND_ANSWER_SCORE = 100;       // a demanded card the bot can answer with
constexpr int DEMAND_OTHER_SCORE = 50;
// Penalty values the forward score counts with, whatever the house rules set.
constexpr int FIXED_JOKER_VALUE = 5;
constexpr int FIXED_TWO_VALUE = 2;
constexpr int FIXED_THREE_VALUE = 3;
// Keeps the bluff counter far from overflow in a long-lived bot.
constexpr int MAX_ROUNDS_SINCE_BLUFF = 1000000;

double weight(Weight key) { return BotWeights::get(key); }

// 32-bit FNV-1a: small, fixed and the same on every machine, which is all the seed needs.
class Fnv1a {
public:
	void add(std::string_view text) {
		// Bytes are read as unsigned char: a signed char of 0x80 or above would be sign-extended
		// and flip the high bits of the hash too. The product wraps modulo 2^32, which unsigned
		// arithmetic defines. Nothing marks where a call ends, so text fed in pieces hashes like
		// the whole; add_json and hash_position depend on that.
		for (unsigned char c : text) {
			_hash ^= c;
			_hash *= 16777619u;
		}
	}
	void add(char c) { add(std::string_view(&c, 1)); }
	std::uint32_t value() const { return _hash; }

	// Hashes the text compact(sorted(value)) would give, without building it: the seed is taken
	// for every decision, and the copy and the text cost more than the scoring.
	void add_json(const Json& value) {
		switch (value.type()) {
			case Json::value_t::object: {
				// Pointers to the keys are sorted instead of the object itself, so the value must
				// stay unchanged meanwhile. Sorting makes insertion order irrelevant:
				// {"b":1,"a":2} is hashed as {"a":2,"b":1}.
				std::vector<const std::string*> keys;
				keys.reserve(value.size());
				for (auto it = value.begin(); it != value.end(); ++it) {
					keys.push_back(&it.key());
				}
				std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
				add('{');
				for (std::size_t i = 0; i < keys.size(); ++i) {
					if (i > 0) {
						add(',');
					}
					add_string(*keys[i]);
					add(':');
					add_json(value.find(*keys[i]).value());
				}
				add('}');
				break;
			}
			case Json::value_t::array: {
				add('[');
				// Array order is kept, unlike key order, so the same cards or moves listed in
				// another order give another seed.
				for (std::size_t i = 0; i < value.size(); ++i) {
					if (i > 0) {
						add(',');
					}
					add_json(value[i]);
				}
				add(']');
				break;
			}
			case Json::value_t::string:
				add_string(value.get_ref<const std::string&>());
				break;
			case Json::value_t::boolean:
				add(value.get<bool>() ? std::string_view("true") : std::string_view("false"));
				break;
			case Json::value_t::number_integer:
				add(std::to_string(value.get<std::int64_t>()));
				break;
			// Kept apart from the signed case because a value above the int64 range would come out
			// negative there. A small number such as 5 yields the same digits whichever way it is
			// held.
			case Json::value_t::number_unsigned:
				add(std::to_string(value.get<std::uint64_t>()));
				break;
			default:
				add(compact(value));  // null, reals, anything rarer: the library's own text
				break;
		}
	}

private:
	void add_string(const std::string& text) {
		// Plain means that JSON text needs no escape: bytes 0x20 to 0x7e other than the quote and
		// the backslash. One byte outside that range sends the whole string to the library.
		const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
			return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f && c != '"' && c != '\\';
		});
		if (plain) {
			add('"');
			add(text);
			add('"');
		} else {
			add(compact(Json(text)));  // escapes exactly as the library writes them
		}
	}

	std::uint32_t _hash = 2166136261u;
};

// What a card adds to the stack in the forward score; anything but a Joker, a 2 or a 3 adds
// nothing.
int fixed_penalty_value(Card c) {
	if (is_joker(c)) {
		return FIXED_JOKER_VALUE;
	}
	if (rank_of(c) == RANK_2) {
		return FIXED_TWO_VALUE;
	}
	if (rank_of(c) == RANK_3) {
		return FIXED_THREE_VALUE;
	}
	return 0;
}

// The codes of a list as cards; a text that is no card code is left out.
std::vector<Card> cards_of(const Json& list) {
	// The order of the list is kept, since the scorer gives the first and the last card of a play
	// their own meaning. A value that is no array gives an empty list.
	std::vector<Card> out;
	if (list.is_array()) {
		out.reserve(list.size());
		for (const Json& code : list) {
			if (code.is_string()) {
				if (const auto card = parse_card(code.get_ref<const std::string&>())) {
					out.push_back(*card);
				}
			}
		}
	}
	return out;
}

// The hand less one copy of each card played.
std::vector<Card> remaining_after(const std::vector<Card>& hand, const std::vector<Card>& cards) {
	std::vector<Card> left = hand;
	for (Card c : cards) {
		// Erases a single match per played card, so duplicates from several decks survive: 5H 5H
		// 9C less 5H leaves 5H 9C. A played card that the hand lacks is passed over.
		if (auto it = std::find(left.begin(), left.end(), c); it != left.end()) {
			left.erase(it);
		}
	}
	return left;
}

}  // namespace

// The scorer's reading of a position; named outside this file only so the bot can pass them on.
namespace bot_detail {

// The view as the scorer reads it, each key with its value for a view that lacks it. It is read
// from a view dictionary, or straight from the state for the seat (the same values the seat's view
// would hold).
struct Table {
	std::vector<Card> hand;
	int penalty_stack = 0;
	int jump_pending = 0;
	int declare_pending = -1;
	bool own_window = false;
	bool window_rule = false;
	// True unless told otherwise, so an open own window scores as a real call when the view does
	// not say.
	bool on_kadi = true;
	bool specials_can_finish = false;
	bool cardless_play = true;
	bool knockout = false;
	int seat = 0;
	int penalty_from = -1;
	std::vector<int> hand_counts;
	int next_seat = -1;
	// The other seat that has called Kadi and holds the fewest cards, or -1 when no other seat has
	// called.
	int threat = -1;
	int belief_seat = -1;
	// Borrowed from the bot and set only while the tracker has a round; it must outlive this
	// table.
	const CardTracker* tracker = nullptr;

	Table(const Json& view, const CardTracker* beliefs) {
		namespace k = state_keys;
		hand = cards_of(member(view, k::HAND));
		penalty_stack = json_int32(member(view, k::PENALTY_STACK), 0);
		jump_pending = json_int32(member(view, k::JUMP_PENDING), 0);
		const Json& seat_value = member(view, k::SEAT);
		declare_pending = json_int32(member(view, k::DECLARE_PENDING), -1);
		// Compared with the view's own value, not with the seat field: that field falls back to 0,
		// and a view without a seat would then claim the window of seat 0.
		own_window = declare_pending >= 0 && is_integral(seat_value) && json_int(seat_value, -1) == declare_pending;
		seat = json_int32(seat_value, 0);
		window_rule = json_bool(member(view, k::DECLARE_WINDOW), false);
		on_kadi = json_bool(member(view, k::ON_KADI), true);
		specials_can_finish = json_bool(member(view, k::SPECIALS_CAN_FINISH), false);
		cardless_play = json_bool(member(view, k::CARDLESS_PLAY), true);
		knockout = json_bool(member(view, k::KNOCKOUT), false);
		penalty_from = json_int32(member(view, k::PENALTY_FROM), -1);
		const Json& counts = member(view, k::HAND_COUNTS);
		if (counts.is_array()) {
			for (const Json& n : counts) {
				// An unreadable count becomes 0 rather than being dropped, because the position in
				// the list is the seat number and later seats would otherwise shift.
				hand_counts.push_back(json_int32(n, 0));
			}
		}
		std::vector<bool> called;
		const Json& called_value = member(view, k::KADI_CALLED);
		if (called_value.is_array()) {
			for (const Json& flag : called_value) {
				called.push_back(json_bool(flag, false));
			}
		}
		settle(json_int32(member(view, k::DIRECTION), 1), called, beliefs);
	}

	// The caller passes seat_on_kadi in because it needs the same answer for the bluff test. The
	// seat must be a valid one, as its hand is read directly. settle comes last, here as in the
	// other constructor, because it reads seat and hand_counts.
	Table(const GameState& state, int own_seat, bool seat_on_kadi, const CardTracker* beliefs) {
		const HouseRules& rules = state.rules();
		const CardList& own = state.hand_of(own_seat);
		hand.assign(own.begin(), own.end());
		penalty_stack = state.penalty_stack;
		jump_pending = state.jump_pending;
		declare_pending = state.declare_pending;
		own_window = declare_pending >= 0 && own_seat == declare_pending;
		seat = own_seat;
		window_rule = rules.kadi_declare_window;
		on_kadi = seat_on_kadi;
		specials_can_finish = rules.specials_can_finish;
		cardless_play = rules.cardless_play;
		knockout = rules.knockout;
		penalty_from = state.penalty_from;
		std::vector<bool> called;
		for (int s = 0; s < state.player_count(); ++s) {
			hand_counts.push_back(static_cast<int>(state.hand_of(s).size()));
			called.push_back(state.kadi_called[static_cast<std::size_t>(s)]);
		}
		settle(state.direction, called, beliefs);
	}

	// The next seat, the Kadi threat and the belief seat.
	void settle(long long direction, const std::vector<bool>& called, const CardTracker* beliefs) {
		if (!hand_counts.empty()) {
			// The remainder is taken twice because % keeps the sign of a negative left side. Seat
			// 0 with direction -1 among 4 seats gives -1, then -1 + 4 = 3, and 3 % 4 = 3. Without
			// any counts next_seat stays -1, which users of it test for.
			const long long n = static_cast<long long>(hand_counts.size());
			// Eliminated seats are not skipped: the bot only looks one seat on.
			next_seat = static_cast<int>((((static_cast<long long>(seat) + direction) % n) + n) % n);
		}
		for (std::size_t s = 0; s < called.size() && s < hand_counts.size(); ++s) {
			if (static_cast<int>(s) == seat || !called[s]) {
				continue;
			}
			// Strictly fewer cards are needed to replace the threat, so a tie stays with the lower
			// seat: callers at seats 1 and 2 with two cards each make seat 1 the threat.
			if (threat < 0 || hand_counts[s] < hand_counts[static_cast<std::size_t>(threat)]) {
				threat = static_cast<int>(s);
			}
		}
		if (beliefs != nullptr && beliefs->has_round()) {
			tracker = beliefs;
			belief_seat = next_seat;
		}
	}

	bool has_belief_seat() const { return belief_seat >= 0 && tracker != nullptr; }

	// Sums the tracker's three lack figures for the next seat, each times its own weight. Without
	// a belief seat it is 0, and the scores that add it rest on the other terms alone.
	double target_pressure() const {
		if (!has_belief_seat()) {
			return 0.0;
		}
		return tracker->ace_lack_of(belief_seat) * weight(Weight::ACE_LACK) +
		       tracker->penalty_lack_of(belief_seat) * weight(Weight::PENALTY_LACK) +
		       tracker->jack_lack_of(belief_seat) * weight(Weight::JACK_LACK);
	}

	double closing_suit_pressure(Suit suit) const {
		return has_belief_seat() ? tracker->suit_lack_of(belief_seat, suit) * weight(Weight::CLOSE_SUIT_LACK) : 0.0;
	}

	// Whether the whole hand could go out as one play next turn, judged from the hand alone.
	bool can_finish_next() const {
		// The hand passes only if it is all Jokers or all of one rank, and its first card may open
		// a play. With specials_can_finish off, each card must be an answer or, under
		// cardless_play, a penalty, jump or reverse card. So two penalty cards of one rank pass
		// with cardless_play on and fail at the next check with it off.
		if (hand.empty()) {
			return false;
		}
		const Card first = hand.front();
		if (is_question(first) || (is_penalty(first) && !cardless_play)) {
			return false;
		}
		for (Card code : hand) {
			if (!specials_can_finish && !is_answer(code)) {
				if (!cardless_play) {
					return false;
				}
				if (!is_penalty(code) && !is_jump(code) && !is_reverse(code)) {
					return false;
				}
			}
			// Jokers are settled before ranks are compared, so a hand mixing a Joker with other
			// cards fails whichever card stands first.
			if (is_joker(first)) {
				if (!is_joker(code)) {
					return false;
				}
			} else if (is_joker(code) || rank_of(code) != rank_of(first)) {
				return false;
			}
		}
		return true;
	}
};

// One form for JSON moves and engine moves. An unreadable entry is kept as UNKNOWN, which scores
// NEVER, rather than skipped: positions must match the offered list, because the decision names
// its move by index.
struct OfferedMove {
	MoveType type = MoveType::UNKNOWN;
	std::vector<Card> cards;

	explicit OfferedMove(const Json& move) {
		type = move_type_of(json_string(member(move, action_keys::TYPE))).value_or(MoveType::UNKNOWN);
		cards = cards_of(member(move, action_keys::CARDS));
	}
	explicit OfferedMove(const Move& move) : type(move.type), cards(move.cards.begin(), move.cards.end()) {}
	bool is(MoveType wanted) const { return type == wanted; }
};

}  // namespace bot_detail

namespace {

using bot_detail::OfferedMove;
using bot_detail::Table;

// Lives for one _score call and only refers to the table and the dice. Chaotic scoring takes draws
// from the dice as it goes, so the order in which moves are scored is part of the result.
class Scorer {
public:
	Scorer(Personality style, const Table& table, bool can_finish_now, Rng& dice)
		: _style(style), _t(table), _can_finish_now(can_finish_now), _dice(dice) {}

	double score(const OfferedMove& move) {
		switch (move.type) {
			case MoveType::CATCH: return weight(Weight::CATCH);
			case MoveType::PASS: return 0.0;
			case MoveType::ACCEPT_SKIP: return weight(Weight::ACCEPT_SKIP);
			case MoveType::DRAW: return weight(Weight::DRAW);
			case MoveType::CALL_KADI: return _call();
			case MoveType::PLAY: return _play(move.cards);
			default: return Bot::NEVER;
		}
	}

private:
	double _call() const {
		if (_t.own_window) {
			// The engine's judgement wins: a real window is called even against the own check.
			return _t.on_kadi ? weight(Weight::CALL_TO_FINISH) : Bot::NEVER;
		}
		if (_t.window_rule) {
			return Bot::NEVER;  // with windows, a bot calls only inside its own
		}
		// Tested ahead of the owed stack and jump below, so a hand that can go out right now still
		// gets its call while something is owed.
		if (_can_finish_now) {
			return weight(Weight::CALL_TO_FINISH);  // call before the finishing play
		}
		// The early call rests on going out next turn, judged from the hand alone; a stack or jump
		// still owed rules it out.
		if (_t.penalty_stack > 0 || _t.jump_pending > 0) {
			return Bot::NEVER;
		}
		return _t.can_finish_next() ? weight(Weight::CALL_KADI) : Bot::NEVER;
	}

	double _play(const std::vector<Card>& cards) {
		const double n = static_cast<double>(cards.size());
		// Checked first, so going out beats any kick-back, block or forward reading of the same
		// cards. A whole hand that closes on an Ace does not get this weight and is scored by the
		// branches below.
		if (!cards.empty() && cards.size() == _t.hand.size() && !is_ace(cards.back())) {
			return weight(Weight::FINISH);
		}
		if (_t.jump_pending > 0) {
			return _kickback(n);
		}
		if (_t.penalty_stack > 0) {
			if (!cards.empty() && is_ace(cards.front())) {
				// The short circuit means that only a chaotic bot takes a draw here. When its coin
				// fails, the Ace play falls through to _forward, which takes a second draw.
				const bool blocks = _style != Personality::CHAOTIC || _dice.real() < CHAOS_COIN;
				if (blocks) {
					return weight(Weight::BLOCK_PENALTY) + (_style == Personality::FRIENDLY ? FRIENDLY_BLOCK_EXTRA : 0.0);
				}
			}
			return _forward(cards);
		}
		return _ordinary(cards);
	}

	// The first card is already paid for by the base, so one card earns no MULTI_BONUS and three
	// earn two. A declined kick-back replaces the base instead of lowering it, so all declined
	// ones score -100 whatever their length.
	double _kickback(double n) {
		const double base =
			weight(Weight::PLAY_BASE) + weight(Weight::KICKBACK) + (n - 1.0) * weight(Weight::MULTI_BONUS);
		switch (_style) {
			case Personality::ADVERSARIAL:
				return base + HARD_KICKBACK;
			case Personality::FRIENDLY:
				return DECLINED_KICKBACK;
			case Personality::CHAOTIC:
				return _dice.real() < CHAOS_COIN ? base + HARD_KICKBACK : DECLINED_KICKBACK;
			default:
				return base;
		}
	}

	double _forward(const std::vector<Card>& cards) {
		const double n = static_cast<double>(cards.size());
		const double chain = (n - 1.0) * weight(Weight::MULTI_BONUS) * 2.0;
		// The stack as the next seat would meet it. Two 3s on a stack of 2 make 2 + 3 + 3 = 8,
		// which adds 8 * 5 = 40 to the hard score; the two cards also earn MULTI_BONUS twice
		// through chain.
		int grown = _t.penalty_stack;
		for (Card code : cards) {
			grown += fixed_penalty_value(code);
		}
		const double pressure = _t.target_pressure();
		const double hard = weight(Weight::FORWARD_PENALTY) + HARD_FORWARD_EXTRA + chain + grown * GROWN_STACK_FACTOR + pressure;
		// The mild score leaves out both the grown stack and the target pressure, so what the next
		// seat would suffer does not raise it.
		const double mild = weight(Weight::FORWARD_PENALTY) - MILD_FORWARD_DISCOUNT + chain;
		switch (_style) {
			case Personality::ADVERSARIAL:
				return hard;
			case Personality::FRIENDLY:
				return mild;
			case Personality::CHAOTIC:
				return _dice.real() < CHAOS_HARD_FORWARD ? hard : mild;
			default: {
				// Calm: send it back where it came from.
				const bool revenge = _t.next_seat >= 0 && _t.next_seat == _t.penalty_from;
				// The test for next_seat >= 0 matters because both seats use -1 for none: two
				// unknown seats would otherwise match and earn the revenge weight.
				return weight(Weight::FORWARD_PENALTY) + chain + pressure +
				       (revenge ? weight(Weight::REVENGE_FORWARD) : 0.0);
			}
		}
	}

	double _ordinary(const std::vector<Card>& cards) {
		const double n = static_cast<double>(cards.size());
		double score = weight(Weight::PLAY_BASE);
		// Here the first card counts as well, unlike in _kickback and _forward, so even a single
		// card earns MULTI_BONUS once.
		score += n * weight(Weight::MULTI_BONUS);
		if (cards.size() > 1) {
			score += weight(Weight::CHAIN_BONUS);
		}
		int points = 0;
		int penalties = 0;
		int jokers = 0;
		int aces = 0;
		for (Card code : cards) {
			points += score_of(code);
			penalties += is_penalty(code) ? 1 : 0;
			jokers += is_joker(code) ? 1 : 0;
			aces += is_ace(code) ? 1 : 0;
		}
		// Divided as a real number to keep the half: 7 points add 3.5. With a threat at the table
		// the same points count a second time, under the knockout or the caller weight.
		score += points / 2.0;
		if (_t.threat >= 0) {
			score += points * (_t.knockout ? weight(Weight::KNOCKOUT_SHED) : weight(Weight::CALLER_SHED));
		}
		if (!cards.empty()) {
			// Only the suit of the last card counts. Playing 5H from 5H 9H KH 3C leaves two
			// hearts, so 2 * 12 = 24 is added before the closing pressure. A last card without a
			// suit earns nothing here.
			const Suit suit = suit_of(cards.back());
			if (suit != SUIT_NONE) {
				int kept = 0;
				for (Card code : remaining_after(_t.hand, cards)) {
					kept += suit_of(code) == suit ? 1 : 0;
				}
				score += KEEP_SUIT_BONUS * kept + _t.closing_suit_pressure(suit);
			}
		}
		const double p = penalties;
		switch (_style) {
			case Personality::ADVERSARIAL: {
				score += p * weight(Weight::PENALTY_TASTE) + jokers * JOKER_TASTE;
				// Own cards, counted before this play, less those of the next seat: 7 against 3
				// gives a gap of 4. It counts only when positive and when the play holds a penalty
				// card, so being ahead costs nothing.
				const int gap = _t.next_seat >= 0
				                    ? static_cast<int>(_t.hand.size()) - _t.hand_counts[static_cast<std::size_t>(_t.next_seat)]
				                    : 0;
				if (penalties > 0 && gap > 0) {
					score += gap * weight(Weight::LEADER_GAP);
				}
				if (penalties > 0) {
					score += _t.target_pressure();
				}
				break;
			}
			case Personality::FRIENDLY:
				score -= p * weight(Weight::PENALTY_TASTE);
				break;
			case Personality::CHAOTIC: {
				// Both draws are taken even when the play has no penalty card or Joker, so each
				// ordinary play uses up the same number. Separate statements fix which draw comes
				// first; inside one expression C++ would leave that order open.
				const double u = _dice.real_range(-1.0, 1.0);
				const double v = _dice.real_range(0.0, 1.0);
				score += p * weight(Weight::PENALTY_TASTE) * u + jokers * JOKER_TASTE * v;
				break;
			}
			default:
				if (penalties > 0) {
					score += _t.target_pressure() / 2.0;
				}
				break;
		}
		// Applies to each personality, so a friendly bot, which has just lost points for its
		// penalty cards, gets this back when the next seat is the threat.
		if (_t.threat >= 0 && _t.threat == _t.next_seat && penalties > 0) {
			score += weight(Weight::CALLER_PENALTY) * p;
		}
		// Each Ace costs 60, so two cost 120; the double bonus is then added once, however many
		// Aces above one are played.
		score -= ACE_SPEND * aces;
		if (aces >= 2) {
			score += weight(Weight::DOUBLE_ACE_BONUS);
		}
		return score;
	}

	Personality _style;
	const Table& _t;
	bool _can_finish_now;
	Rng& _dice;
};

using Demand = Bot::Demand;

// One Ace demands a suit, while two or more demand an exact card from those the bot keeps. When
// two Aces leave no card behind, the choice falls through to the suit. Exactly one field of a real
// demand is set, and an empty one means that the play demands nothing.
Demand demand_for(const OfferedMove& move, const Table& t) {
	if (!move.is(MoveType::PLAY) || t.penalty_stack > 0) {
		return {};  // an Ace against an owed stack only blocks
	}
	const int aces = static_cast<int>(std::count_if(move.cards.begin(), move.cards.end(), [](Card c) { return is_ace(c); }));
	if (aces == 0) {
		return {};
	}
	const std::vector<Card> left = remaining_after(t.hand, move.cards);
	if (aces >= 2) {
		const Card* best = nullptr;
		int best_score = 0;
		for (const Card& code : left) {
			double value = is_answer(code) ? DEMAND_ANSWER_SCORE : DEMAND_OTHER_SCORE;
			if (t.has_belief_seat()) {
				value += t.tracker->card_lack_of(t.belief_seat, code) * weight(Weight::DEMAND_CARD_LACK);
			}
			const int whole = static_cast<int>(value);  // the fraction is cut off
			// A later card must score strictly more, so ties go to the card that stands first in
			// the hand: scores 50, 100, 100 pick the second card. The comparison uses the cut-off
			// number, so belief differences below one point do not decide.
			if (best == nullptr || whole > best_score) {
				// Points into left, which is not changed afterwards; the demand returned below
				// holds a copy of the card.
				best = &code;
				best_score = whole;
			}
		}
		if (best != nullptr) {
			return Demand{SUIT_NONE, *best};
		}
	}
	std::array<int, SUIT_NB> own{};
	for (Card code : left) {
		// Cards without a suit are passed over, so only real suits index the counts.
		if (suit_of(code) != SUIT_NONE) {
			++own[suit_of(code)];
		}
	}
	// The longest suit, ties to the first of S, H, D, C; "S" when no suited card is left.
	int chosen = SUIT_S;
	for (int s = 0; s < SUIT_NB; ++s) {
		if (own[s] > own[chosen]) {
			chosen = s;
		}
	}
	if (t.has_belief_seat()) {
		double best_value = 0.0;
		int best_suit = -1;
		// Weighs own copies against what the tracker thinks the next seat lacks, among suits still
		// held. With two spades and one heart, hearts win once their lack term is larger by more
		// than one DEMAND_OWN_COPY. If no suit is held, the choice made above stands.
		for (int s = 0; s < SUIT_NB; ++s) {
			if (own[s] == 0) {
				continue;
			}
			const double value = own[s] * weight(Weight::DEMAND_OWN_COPY) +
			                     t.tracker->suit_lack_of(t.belief_seat, static_cast<Suit>(s)) * weight(Weight::DEMAND_SUIT_LACK);
			// The test for best_suit < 0 admits the first held suit even if its value is zero or
			// negative.
			if (best_suit < 0 || value > best_value) {
				best_suit = s;
				best_value = value;
			}
		}
		if (best_suit >= 0) {
			chosen = best_suit;
		}
	}
	return Demand{static_cast<Suit>(chosen), NO_CARD};
}

// The offered move as the bot hands it over: a copy with the demand added.
Json with_demand(const Json& move, const Demand& demand) {
	if (demand.card == NO_CARD && demand.suit == SUIT_NONE) {
		return move;
	}
	Json out = move;
	// A card demand takes precedence, so at most one of the two keys is added.
	if (demand.card != NO_CARD) {
		out[action_keys::DEMAND_CARD] = card_code(demand.card);
	} else {
		out[action_keys::DEMAND_SUIT] = std::string(suit_letter(demand.suit));
	}
	return out;
}

// Feeds the hasher the text compact(sorted([view, legal moves])) would give for the seat's view
// (GameState::view_for) and the listing's dictionary form, straight from the state.
void hash_position(Fnv1a& hash, const GameState& s, int seat, bool seat_on_kadi, const MoveList& legal) {
	const auto number = [&hash](long long n) { hash.add(std::to_string(n)); };
	const auto flag = [&hash](bool b) { hash.add(b ? std::string_view("true") : std::string_view("false")); };
	const auto text = [&hash](std::string_view t) {
		hash.add('"');
		hash.add(t);
		hash.add('"');
	};
	const auto card = [&text](Card c) { text(card_code(c)); };
	// Writes the brackets and commas only; item must feed the text of element i itself. An empty
	// list still gives [].
	const auto list = [&hash](auto count, auto&& item) {
		hash.add('[');
		for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
			if (i > 0) {
				hash.add(',');
			}
			item(i);
		}
		hash.add(']');
	};
	const auto cards = [&](std::span<const Card> values) { list(values.size(), [&](std::size_t i) { card(values[i]); }); };
	bool first_key = true;
	const auto key = [&](std::string_view name) {
		if (!first_key) {
			hash.add(',');
		}
		first_key = false;
		text(name);
		hash.add(':');
	};
	const HouseRules& r = s.rules();
	const int seats = s.player_count();
	namespace k = state_keys;
	hash.add('[');
	hash.add('{');
	// These keys stand in the sorted order of their texts and must be the ones the seat's view
	// holds. A key added to the view has to be inserted here at its sorted place; otherwise the
	// two decision_seed versions part ways, and the same position gets different dice.
	key(k::AWAITING_ANSWER), number(s.awaiting_answer);
	key(k::CARDLESS_PLAY), flag(r.cardless_play);
	key(k::CATCH_CANDIDATES), list(s.catch_candidates.size(), [&](std::size_t i) { number(s.catch_candidates[i]); });
	key(k::DECLARE_PENDING), number(s.declare_pending);
	key(k::DECLARE_WINDOW), flag(r.kadi_declare_window);
	key(k::DEMANDED_BY), number(s.demanded_by);
	key(k::DEMANDED_CARD), card(s.demanded_card);
	key(k::DEMANDED_SUIT), text(suit_letter(s.demanded_suit));
	key(k::DIRECTION), number(s.direction);
	key(k::DISCARD_COUNT), number(static_cast<long long>(s.discard_pile.size()));
	key(k::DRAW_COUNT), number(static_cast<long long>(s.draw_pile.size()));
	key(k::ELIMINATED), list(seats, [&](std::size_t i) { flag(s.eliminated[i]); });
	key(k::HAND), cards(s.hand_of(seat).view());
	key(k::HAND_COUNTS), list(seats, [&](std::size_t i) { number(static_cast<long long>(s.hands[i].size())); });
	key(k::JUMP_PENDING), number(s.jump_pending);
	key(k::KADI_CALLED), list(seats, [&](std::size_t i) { flag(s.kadi_called[i]); });
	key(k::KNOCKOUT), flag(r.knockout);
	key(k::ON_KADI), flag(seat_on_kadi);
	key(k::PENALTY_ADDERS), list(s.penalty_adders.size(), [&](std::size_t i) { number(s.penalty_adders[i]); });
	key(k::PENALTY_CARDS), cards(s.penalty_cards.view());
	key(k::PENALTY_FINISHERS), list(s.penalty_finishers.size(), [&](std::size_t i) { number(s.penalty_finishers[i]); });
	key(k::PENALTY_FROM), number(s.penalty_from);
	key(k::PENALTY_STACK), number(s.penalty_stack);
	key(k::PENDING_FINISHER), number(s.pending_finisher);
	key(k::PHASE), number(static_cast<int>(s.phase));
	key(k::PICK_AND_PLAY), flag(r.pick_and_play);
	key(k::PLAYER_COUNT), number(seats);
	key(k::RECENT_DISCARDS), cards(s.recent_discards());
	key(k::SCORES), list(seats, [&](std::size_t i) { number(s.scores[i]); });
	key(k::SEAT), number(seat);
	key(k::SPECIALS_CAN_FINISH), flag(r.specials_can_finish);
	key(k::TOP_CARD), card(s.top_card());
	key(k::TURN), number(s.current);
	key(k::WINNER), number(s.winner);
	hash.add('}');
	hash.add(',');
	list(legal.size(), [&](std::size_t i) {
		const Move m = legal[i];
		hash.add('{');
		// Only a play lists its cards, and they go ahead of the type because that is their sorted
		// place.
		if (m.type == MoveType::PLAY) {
			text(action_keys::CARDS);
			hash.add(':');
			cards(m.cards);
			hash.add(',');
		}
		text(action_keys::TYPE);
		hash.add(':');
		text(move_type_name(m.type));
		hash.add('}');
	});
	hash.add(']');
}

}  // namespace

Bot::Bot(std::string player_name, Personality style) : Player(std::move(player_name)), personality(style) {}

bool Bot::is_interactive() const { return false; }

// Built on first use from the deck numbers held at that moment; later changes to them reach it
// only through set_deck_spec.
CardTracker& Bot::_ensure_tracker() {
	if (!_tracker) {
		// Default house rules: the inferences follow the usual switches (Aces block, penalties
		// stack, Jacks chain).
		_tracker = std::make_unique<CardTracker>(_deck_spec[0], _deck_spec[1]);
	}
	return *_tracker;
}

void Bot::set_deck_spec(int deck_count, int jokers_per_deck) {
	_deck_spec = {deck_count, jokers_per_deck};
	// A tracker in the middle of a round stays as built, so its beliefs survive. The new numbers
	// then take hold only when a tracker is next created.
	if (_tracker && !_tracker->has_round()) {
		_tracker.reset();
	}
}

void Bot::observe_events(const Json& events) {
	_ensure_tracker().observe(events);
	if (!events.is_array()) {
		return;
	}
	const std::string_view false_call = kadi_reason_text(KadiReason::FALSE_CALL);
	for (const Json& event : events) {
		const Json& type = member(event, Events::KEY_TYPE);
		if (!type.is_string()) {
			continue;
		}
		const std::string& name = type.get_ref<const std::string&>();
		if (name == Events::CARDS_DEALT) {
			// A false call sets the counter to 0, so the fifth deal after it reaches
			// CADENCE_ROUNDS, 5, and opens bluffing again.
			_rounds_since_bluff = std::min(_rounds_since_bluff + 1, MAX_ROUNDS_SINCE_BLUFF);
		} else if (name == Events::KADI_CALLED && _seat >= 0 &&
		           json_int(member(event, event_keys::PLAYER), -1) == _seat &&
		           json_string(member(event, event_keys::REASON)) == false_call) {
			// Reached only when the bot knows its seat. Without the test for _seat >= 0, an event
			// with no player, read as -1, could match a seat that is still -1.
			_rounds_since_bluff = 0;
		}
	}
}

// Applies the counter rules of observe_events to typed events; a change to one must be made in
// both, or the cadence would depend on the form in which events arrive.
void Bot::observe(const EventList& events, const Json&) {
	_ensure_tracker().observe(events);
	for (const Event& e : events) {
		if (e.type == EventType::CARDS_DEALT) {
			_rounds_since_bluff = std::min(_rounds_since_bluff + 1, MAX_ROUNDS_SINCE_BLUFF);
		} else if (e.type == EventType::KADI_CALLED && _seat >= 0 && e.player == _seat &&
		           e.reason == KadiReason::FALSE_CALL) {
			_rounds_since_bluff = 0;
		}
	}
}

void Bot::_show_view(const Json& view) {
	// Only a tracker created here, for a bot that has observed no events yet, is given the seat
	// count. One that already exists is left as it is.
	if (!_tracker) {
		_ensure_tracker().set_player_count(json_int32(member(view, state_keys::PLAYER_COUNT), 0));
	}
	_tracker->observe_hand(member(view, state_keys::HAND));
	const Json& seat = member(view, state_keys::SEAT);
	// A view without a readable seat keeps the last known one, which the own-call test in the
	// observers relies on.
	if (is_integral(seat)) {
		_seat = json_int32(seat, _seat);
	}
}

// The view is shown to the tracker before the check for an empty list, so the bot learns its hand
// and seat even when nothing is offered. The decision then comes back with no move marked as
// chosen.
Bot::Decision Bot::_decide(const Json& view, const Json& legal_moves) {
	Decision out;
	_show_view(view);
	if (!legal_moves.is_array() || legal_moves.empty()) {
		return out;
	}
	// Reseeding has to come before _score, which takes its draws from these dice; otherwise the
	// choice would depend on how many draws earlier decisions used.
	_dice.set_seed(decision_seed(name, view, legal_moves));
	const Table table(view, _tracker.get());
	std::vector<OfferedMove> moves;
	moves.reserve(legal_moves.size());
	for (const Json& move : legal_moves) {
		moves.emplace_back(move);
	}
	_score(table, moves, Bluff::available(view, _rounds_since_bluff), out);
	return out;
}

// Follows the same steps as the JSON version but fills a decision the caller owns. It is reset
// first, so an empty list leaves no trace of the previous choice.
void Bot::_decide(const GameState& state, int seat, const MoveList& legal, Decision& out) {
	out.reset();
	// What showing the view does: the tracker (sized by the seat count) and the own hand and seat.
	if (!_tracker) {
		_ensure_tracker().set_player_count(state.player_count());
	}
	_tracker->observe_hand(state.hand_of(seat).view());
	_seat = seat;
	if (legal.empty()) {
		return;
	}
	const bool seat_on_kadi = KadiEngine::on_kadi(state, seat);
	_dice.set_seed(decision_seed(name, state, seat, legal));
	const Table table(state, seat, seat_on_kadi, _tracker.get());
	std::vector<OfferedMove> moves;
	moves.reserve(legal.size());
	for (std::size_t i = 0; i < legal.size(); ++i) {
		moves.emplace_back(legal[i]);
	}
	_score(table, moves, Bluff::available(state.declare_pending, seat, seat_on_kadi, _rounds_since_bluff), out);
}

// Both callers have already turned away an empty list, so best = 0 is a valid index. The bluff
// test is settled outside because each input form has its own version of it.
void Bot::_score(const Table& table, const std::vector<OfferedMove>& moves, bool bluff_open, Decision& out) {
	out.any = true;
	bool can_finish_now = false;
	// A separate pass ahead of scoring, because a call may be listed before the play that goes
	// out, and its score depends on that play being on offer.
	for (const OfferedMove& move : moves) {
		if (move.is(MoveType::PLAY) && !move.cards.empty() && move.cards.size() == table.hand.size()) {
			can_finish_now = true;
		}
	}

	Scorer scorer(personality, table, can_finish_now, _dice);
	std::vector<std::size_t> sensible;
	out.scores.reserve(moves.size());
	for (std::size_t i = 0; i < moves.size(); ++i) {
		double score = scorer.score(moves[i]);
		// Judged before the noise is added, so noise cannot lift a ruled-out move into the list
		// that the wild pick below draws from.
		if (score > NEVER) {
			sensible.push_back(i);
		}
		if (personality == Personality::CHAOTIC) {
			score += _dice.real_range(-CHAOS_NOISE, CHAOS_NOISE);
		}
		out.scores.push_back(score);
	}
	std::size_t best = 0;
	for (std::size_t i = 1; i < out.scores.size(); ++i) {
		// Strictly greater, so among equal scores the move offered first wins.
		if (out.scores[i] > out.scores[best]) {
			best = i;
		}
	}
	if (personality == Personality::CHAOTIC && !table.own_window) {
		// The draw is taken even when no move is sensible. With three sensible moves the index is
		// drawn from 0 to 2, each equally likely whatever its score.
		if (_dice.real() < CHAOS_WILD_RATE && !sensible.empty()) {
			best = sensible[static_cast<std::size_t>(_dice.range(0, static_cast<std::int64_t>(sensible.size()) - 1))];
		}
	}
	const auto first_call =
		std::find_if(moves.begin(), moves.end(), [](const OfferedMove& move) { return move.is(MoveType::CALL_KADI); });
	if (first_call != moves.end()) {
		const double rate = bluff_rate_of(personality);
		// _call rates a false call in the own window as NEVER, so a bluff is put in here, over the
		// best move. All conditions come before the draw, and a bot that may not bluff leaves the
		// dice alone. A hand that can go out now never bluffs.
		const bool may_bluff = rate > 0.0 && !can_finish_now && !moves[best].is(MoveType::CALL_KADI) && bluff_open;
		if (may_bluff && _dice.real() < rate) {
			best = static_cast<std::size_t>(first_call - moves.begin());
			out.bluff = true;
		}
	}
	out.best = best;
	// Worked out last, because a wild pick or a bluff may have replaced the move. A bluff is a
	// call, for which demand_for gives no demand.
	out.demand = demand_for(moves[best], table);
}

bool Bot::choose_move(const GameState& state, int seat, const MoveList& legal, ParsedAction& chosen) {
	// The decision is kept in a member because explain_last and take_last_report read it
	// afterwards. It is created once and refilled on later calls. The JSON route through
	// choose_action does not touch it.
	if (!_last) {
		_last.emplace();
	}
	_decide(state, seat, legal, *_last);
	const Decision& decision = *_last;
	chosen = ParsedAction{};
	if (!decision.any) {
		return true;  // no move offered: the empty answer
	}
	const Move move = legal[decision.best];
	chosen.type = move.type;
	chosen.type_text = std::string(move_type_name(move.type));
	chosen.cards.assign(move.cards.begin(), move.cards.end());
	chosen.demand_suit = decision.demand.suit;
	chosen.demand_card = decision.demand.card;
	return true;
}

// The hash is widened to 64 bits before the addition, so the sum does not wrap at 32 bits. The
// name goes in first, so two bots facing the same position normally get different dice.
std::int64_t Bot::decision_seed(std::string_view bot_name, const Json& view, const Json& legal_moves) {
	Fnv1a hash;
	hash.add(bot_name);
	// The text of the two-element list [view, legal moves].
	hash.add('[');
	hash.add_json(view);
	hash.add(',');
	hash.add_json(legal_moves);
	hash.add(']');
	return DECISION_SEED + static_cast<std::int64_t>(hash.value());
}

// Must hash the same text as the JSON version, so that a bot plays alike whichever way it is
// asked.
std::int64_t Bot::decision_seed(std::string_view bot_name, const GameState& state, int seat, const MoveList& legal) {
	Fnv1a hash;
	hash.add(bot_name);
	hash_position(hash, state, seat, KadiEngine::on_kadi(state, seat), legal);
	return DECISION_SEED + static_cast<std::int64_t>(hash.value());
}

// With nothing to choose from, the answer is an empty object.
Json Bot::choose_action(const Json& view, const Json& legal_moves) {
	const Decision decision = _decide(view, legal_moves);
	return decision.any ? with_demand(legal_moves[decision.best], decision.demand) : Json::object();
}

// Decides anew rather than looking up an earlier choice. Because the seed comes from the input, it
// agrees with choose_action as long as the tracker's beliefs and the bluff counter have not moved
// in between.
Json Bot::explain(const Json& view, const Json& legal_moves) { return _report(_decide(view, legal_moves), legal_moves); }

// Gives an empty object until choose_move has run once; the list must be the JSON form of the
// moves given to that call, in the same order.
Json Bot::explain_last(const Json& legal_moves) const { return _last ? _report(*_last, legal_moves) : Json::object(); }

namespace {
constexpr std::size_t REPORT_KEYS = 4;     // chosen, scores, beliefs, bluff
constexpr std::size_t SCORE_ROW_KEYS = 2;  // action, score
}  // namespace

Json Bot::_report(const Decision& decision, const Json& legal_moves) const {
	// Room for every key first: an object's key list copies its entries whole each time it grows.
	Json report = Json::object();
	report.get_ref<Json::object_t&>().reserve(REPORT_KEYS);
	// best and the scores index legal_moves directly, so the caller must pass the very list that
	// was decided on.
	report[report_keys::CHOSEN] = decision.any ? with_demand(legal_moves[decision.best], decision.demand) : Json::object();
	Json scores = Json::array();
	scores.get_ref<Json::array_t&>().reserve(decision.scores.size());
	for (std::size_t i = 0; i < decision.scores.size(); ++i) {
		Json row = Json::object();
		row.get_ref<Json::object_t&>().reserve(SCORE_ROW_KEYS);
		row[report_keys::ACTION] = legal_moves[i];
		row[report_keys::SCORE] = decision.scores[i];
		scores.push_back(std::move(row));
	}
	report[report_keys::SCORES] = std::move(scores);
	report[report_keys::BELIEFS] = _tracker && _tracker->has_round() ? _tracker->snapshot() : Json::object();
	// The key appears only for a bluff; its absence stands for false.
	if (decision.bluff) {
		report[report_keys::BLUFF] = true;
	}
	return report;
}

namespace {

// The report's names, as key blocks.
constexpr RecordKey K_BELIEFS{report_keys::BELIEFS};
constexpr RecordKey K_BLUFF{report_keys::BLUFF};
constexpr RecordKey K_CHOSEN{report_keys::CHOSEN};
constexpr RecordKey K_SCORES{report_keys::SCORES};
constexpr RecordKey K_ACTION{report_keys::ACTION};
constexpr RecordKey K_SCORE{report_keys::SCORE};
constexpr RecordKey K_CARDS{action_keys::CARDS};
constexpr RecordKey K_DEMAND_CARD{action_keys::DEMAND_CARD};
constexpr RecordKey K_DEMAND_SUIT{action_keys::DEMAND_SUIT};
constexpr RecordKey K_TYPE{action_keys::TYPE};

}  // namespace

// Joins two steps that can also run apart: take_last_report copies what is needed, and
// write_report can turn that copy into text later, after the bot has moved on.
void Bot::write_last_report(RecordText& out, const MoveList& legal) const {
	LastReport report;
	take_last_report(report);
	write_report(out, report, legal);
}

void Bot::take_last_report(LastReport& out) const {
	out.decision = _last;  // copied into the room it already has
	// False when no decision has been made or no round is tracked. The snapshot is then left as it
	// was, so readers must go by this flag and not by the snapshot's content.
	out.beliefs = _last && _tracker && _tracker->has_round();
	if (out.beliefs) {
		_tracker->take_snapshot(out.snapshot);
	}
}

// Works from the report and the move list alone and reads nothing from the bot. Keys are written
// in sorted order, beliefs first and scores last, whereas _report adds the chosen move first.
void Bot::write_report(RecordText& out, const LastReport& report, const MoveList& legal) {
	out.begin_object();
	if (!report.decision) {
		out.end_object();
		return;
	}
	const Decision& decision = *report.decision;
	out.key(K_BELIEFS);
	if (report.beliefs) {
		CardTracker::write_snapshot(out, report.snapshot);
	} else {
		out.begin_object();
		out.end_object();
	}
	if (decision.bluff) {
		out.key(K_BLUFF);
		out.boolean(true);
	}
	out.key(K_CHOSEN);
	out.begin_object();
	// Without an offered move, or with an index beyond the list, the chosen move is written as an
	// empty object.
	if (decision.any && decision.best < legal.size()) {
		// The offered move with its demand, as with_demand gives it: a card demand, else a suit.
		const Move move = legal[decision.best];
		if (move.type == MoveType::PLAY) {
			out.key(K_CARDS);
			out.cards(move.cards);
		}
		if (decision.demand.card != NO_CARD) {
			out.key(K_DEMAND_CARD);
			out.card(decision.demand.card);
		} else if (decision.demand.suit != SUIT_NONE) {
			out.key(K_DEMAND_SUIT);
			out.string(suit_letter(decision.demand.suit));
		}
		out.key(K_TYPE);
		out.string(move_type_name(move.type));
	}
	out.end_object();
	out.key(K_SCORES);
	out.begin_array();
	// Stops at the shorter of the two lists, so a score without a matching move is not written.
	for (std::size_t i = 0; i < decision.scores.size() && i < legal.size(); ++i) {
		out.item();
		out.begin_object();
		out.key(K_ACTION);
		write_move(out, legal[i]);
		out.key(K_SCORE);
		out.real(decision.scores[i]);
		out.end_object();
	}
	out.end_array();
	out.end_object();
}

}  // namespace kadi
