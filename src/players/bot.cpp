#include "players/bot.h"

#include <algorithm>
#include <optional>

#include "engine/cards.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "players/bot_keys.h"
#include "players/bot_weights.h"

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

int fixed_penalty_value(std::string_view code) {
	if (Cards::is_joker(code)) {
		return FIXED_JOKER_VALUE;
	}
	const std::string_view rank = Cards::rank_of(code);
	if (rank == Cards::PENALTY_RANKS[0]) {
		return FIXED_TWO_VALUE;
	}
	if (rank == Cards::PENALTY_RANKS[1]) {
		return FIXED_THREE_VALUE;
	}
	return 0;
}

std::vector<std::string> codes_of(const Json& list) {
	std::vector<std::string> out;
	if (list.is_array()) {
		out.reserve(list.size());
		for (const Json& code : list) {
			if (code.is_string()) {
				out.push_back(code.get<std::string>());
			}
		}
	}
	return out;
}

// The hand less one copy of each card played.
std::vector<std::string> remaining_after(const std::vector<std::string>& hand, const std::vector<std::string>& cards) {
	std::vector<std::string> left = hand;
	for (const std::string& code : cards) {
		if (auto it = std::find(left.begin(), left.end(), code); it != left.end()) {
			left.erase(it);
		}
	}
	return left;
}

// The view as the scorer reads it, each key with its value for a view that lacks it.
struct Table {
	std::vector<std::string> hand;
	int penalty_stack = 0;
	int jump_pending = 0;
	bool own_window = false;
	bool window_rule = false;
	bool on_kadi = true;
	bool specials_can_finish = false;
	bool cardless_play = true;
	bool knockout = false;
	int seat = 0;
	int penalty_from = -1;
	std::vector<int> hand_counts;
	int next_seat = -1;
	int threat = -1;
	int belief_seat = -1;
	const CardTracker* tracker = nullptr;

	Table(const Json& view, const CardTracker* beliefs) {
		namespace k = state_keys;
		hand = codes_of(member(view, k::HAND));
		penalty_stack = json_int32(member(view, k::PENALTY_STACK), 0);
		jump_pending = json_int32(member(view, k::JUMP_PENDING), 0);
		const Json& seat_value = member(view, k::SEAT);
		const int declare_pending = json_int32(member(view, k::DECLARE_PENDING), -1);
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
				hand_counts.push_back(json_int32(n, 0));
			}
		}
		if (!hand_counts.empty()) {
			const long long n = static_cast<long long>(hand_counts.size());
			const long long direction = json_int32(member(view, k::DIRECTION), 1);
			// Eliminated seats are not skipped: the bot only looks one seat on.
			next_seat = static_cast<int>((((static_cast<long long>(seat) + direction) % n) + n) % n);
		}
		const Json& called = member(view, k::KADI_CALLED);
		if (called.is_array()) {
			for (std::size_t s = 0; s < called.size() && s < hand_counts.size(); ++s) {
				if (static_cast<int>(s) == seat || !json_bool(called[s], false)) {
					continue;
				}
				if (threat < 0 || hand_counts[s] < hand_counts[static_cast<std::size_t>(threat)]) {
					threat = static_cast<int>(s);
				}
			}
		}
		if (beliefs != nullptr && beliefs->has_round()) {
			tracker = beliefs;
			belief_seat = next_seat;
		}
	}

	bool has_belief_seat() const { return belief_seat >= 0 && tracker != nullptr; }

	double target_pressure() const {
		if (!has_belief_seat()) {
			return 0.0;
		}
		return tracker->ace_lack_of(belief_seat) * weight(Weight::ACE_LACK) +
		       tracker->penalty_lack_of(belief_seat) * weight(Weight::PENALTY_LACK) +
		       tracker->jack_lack_of(belief_seat) * weight(Weight::JACK_LACK);
	}

	double closing_suit_pressure(std::string_view suit) const {
		return has_belief_seat() ? tracker->suit_lack_of(belief_seat, suit) * weight(Weight::CLOSE_SUIT_LACK) : 0.0;
	}

	// Whether the whole hand could go out as one play next turn, judged from the hand alone.
	bool can_finish_next() const {
		if (hand.empty()) {
			return false;
		}
		const std::string& first = hand.front();
		if (Cards::is_question(first) || (Cards::is_penalty(first) && !cardless_play)) {
			return false;
		}
		for (const std::string& code : hand) {
			if (!specials_can_finish && !Cards::is_answer(code)) {
				if (!cardless_play) {
					return false;
				}
				if (!Cards::is_penalty(code) && !Cards::is_jump(code) && !Cards::is_reverse(code)) {
					return false;
				}
			}
			if (Cards::is_joker(first)) {
				if (!Cards::is_joker(code)) {
					return false;
				}
			} else if (Cards::is_joker(code) || Cards::rank_of(code) != Cards::rank_of(first)) {
				return false;
			}
		}
		return true;
	}
};

struct OfferedMove {
	std::string type;
	std::vector<std::string> cards;

	explicit OfferedMove(const Json& move) {
		type = json_string(member(move, action_keys::TYPE));
		cards = codes_of(member(move, action_keys::CARDS));
	}
	bool is(std::string_view name) const { return type == name; }
};

class Scorer {
public:
	Scorer(Personality style, const Table& table, bool can_finish_now, Rng& dice)
		: _style(style), _t(table), _can_finish_now(can_finish_now), _dice(dice) {}

	double score(const OfferedMove& move) {
		if (move.is(LegalMoves::CATCH)) {
			return weight(Weight::CATCH);
		}
		if (move.is(LegalMoves::PASS)) {
			return 0.0;
		}
		if (move.is(LegalMoves::ACCEPT_SKIP)) {
			return weight(Weight::ACCEPT_SKIP);
		}
		if (move.is(LegalMoves::DRAW)) {
			return weight(Weight::DRAW);
		}
		if (move.is(LegalMoves::CALL_KADI)) {
			return _call();
		}
		if (move.is(LegalMoves::PLAY)) {
			return _play(move.cards);
		}
		return Bot::NEVER;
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
		if (_can_finish_now) {
			return weight(Weight::CALL_TO_FINISH);  // call before the finishing play
		}
		if (_t.penalty_stack > 0 || _t.jump_pending > 0) {
			return Bot::NEVER;
		}
		return _t.can_finish_next() ? weight(Weight::CALL_KADI) : Bot::NEVER;
	}

	double _play(const std::vector<std::string>& cards) {
		const double n = static_cast<double>(cards.size());
		if (!cards.empty() && cards.size() == _t.hand.size() && !Cards::is_ace(cards.back())) {
			return weight(Weight::FINISH);
		}
		if (_t.jump_pending > 0) {
			return _kickback(n);
		}
		if (_t.penalty_stack > 0) {
			if (!cards.empty() && Cards::is_ace(cards.front())) {
				const bool blocks = _style != Personality::CHAOTIC || _dice.real() < CHAOS_COIN;
				if (blocks) {
					return weight(Weight::BLOCK_PENALTY) + (_style == Personality::FRIENDLY ? FRIENDLY_BLOCK_EXTRA : 0.0);
				}
			}
			return _forward(cards);
		}
		return _ordinary(cards);
	}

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

	double _forward(const std::vector<std::string>& cards) {
		const double n = static_cast<double>(cards.size());
		const double chain = (n - 1.0) * weight(Weight::MULTI_BONUS) * 2.0;
		int grown = _t.penalty_stack;
		for (const std::string& code : cards) {
			grown += fixed_penalty_value(code);
		}
		const double pressure = _t.target_pressure();
		const double hard = weight(Weight::FORWARD_PENALTY) + HARD_FORWARD_EXTRA + chain + grown * GROWN_STACK_FACTOR + pressure;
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
				return weight(Weight::FORWARD_PENALTY) + chain + pressure +
				       (revenge ? weight(Weight::REVENGE_FORWARD) : 0.0);
			}
		}
	}

	double _ordinary(const std::vector<std::string>& cards) {
		const double n = static_cast<double>(cards.size());
		double score = weight(Weight::PLAY_BASE);
		score += n * weight(Weight::MULTI_BONUS);
		if (cards.size() > 1) {
			score += weight(Weight::CHAIN_BONUS);
		}
		int points = 0;
		int penalties = 0;
		int jokers = 0;
		int aces = 0;
		for (const std::string& code : cards) {
			points += Cards::score_of(code);
			penalties += Cards::is_penalty(code) ? 1 : 0;
			jokers += Cards::is_joker(code) ? 1 : 0;
			aces += Cards::is_ace(code) ? 1 : 0;
		}
		score += points / 2.0;
		if (_t.threat >= 0) {
			score += points * (_t.knockout ? weight(Weight::KNOCKOUT_SHED) : weight(Weight::CALLER_SHED));
		}
		if (!cards.empty()) {
			const std::string_view suit = Cards::suit_of(cards.back());
			if (!suit.empty()) {
				int kept = 0;
				for (const std::string& code : remaining_after(_t.hand, cards)) {
					kept += Cards::suit_of(code) == suit ? 1 : 0;
				}
				score += KEEP_SUIT_BONUS * kept + _t.closing_suit_pressure(suit);
			}
		}
		const double p = penalties;
		switch (_style) {
			case Personality::ADVERSARIAL: {
				score += p * weight(Weight::PENALTY_TASTE) + jokers * JOKER_TASTE;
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
		if (_t.threat >= 0 && _t.threat == _t.next_seat && penalties > 0) {
			score += weight(Weight::CALLER_PENALTY) * p;
		}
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

// The suit or card an Ace play demands, added to a copy of the move.
Json with_demand(const Json& move, const OfferedMove& parsed, const Table& t) {
	if (!parsed.is(LegalMoves::PLAY) || t.penalty_stack > 0) {
		return move;  // an Ace against an owed stack only blocks
	}
	const int aces = static_cast<int>(std::count_if(parsed.cards.begin(), parsed.cards.end(),
	                                                [](const std::string& code) { return Cards::is_ace(code); }));
	if (aces == 0) {
		return move;
	}
	Json out = move;
	const std::vector<std::string> left = remaining_after(t.hand, parsed.cards);
	if (aces >= 2) {
		const std::string* best = nullptr;
		int best_score = 0;
		for (const std::string& code : left) {
			double value = Cards::is_answer(code) ? DEMAND_ANSWER_SCORE : DEMAND_OTHER_SCORE;
			if (t.has_belief_seat()) {
				value += t.tracker->card_lack_of(t.belief_seat, code) * weight(Weight::DEMAND_CARD_LACK);
			}
			const int whole = static_cast<int>(value);  // the fraction is cut off
			if (best == nullptr || whole > best_score) {
				best = &code;
				best_score = whole;
			}
		}
		if (best != nullptr) {
			out[action_keys::DEMAND_CARD] = *best;
			return out;
		}
	}
	std::array<int, SUIT_NB> own{};
	for (const std::string& code : left) {
		if (auto suit = parse_suit(Cards::suit_of(code))) {
			++own[*suit];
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
		for (int s = 0; s < SUIT_NB; ++s) {
			if (own[s] == 0) {
				continue;
			}
			const std::string_view letter = suit_letter(static_cast<Suit>(s));
			const double value = own[s] * weight(Weight::DEMAND_OWN_COPY) +
			                     t.tracker->suit_lack_of(t.belief_seat, letter) * weight(Weight::DEMAND_SUIT_LACK);
			if (best_suit < 0 || value > best_value) {
				best_suit = s;
				best_value = value;
			}
		}
		if (best_suit >= 0) {
			chosen = best_suit;
		}
	}
	out[action_keys::DEMAND_SUIT] = std::string(suit_letter(static_cast<Suit>(chosen)));
	return out;
}

}  // namespace

struct Bot::Decision {
	Json chosen = Json::object();
	std::vector<double> scores;
	bool bluff = false;
};

Bot::Bot(std::string player_name, Personality style) : Player(std::move(player_name)), personality(style) {}

bool Bot::is_interactive() const { return false; }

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
			_rounds_since_bluff = std::min(_rounds_since_bluff + 1, MAX_ROUNDS_SINCE_BLUFF);
		} else if (name == Events::KADI_CALLED && _seat >= 0 &&
		           json_int(member(event, event_keys::PLAYER), -1) == _seat &&
		           json_string(member(event, event_keys::REASON)) == false_call) {
			_rounds_since_bluff = 0;
		}
	}
}

void Bot::_show_view(const Json& view) {
	if (!_tracker) {
		_ensure_tracker().set_player_count(json_int32(member(view, state_keys::PLAYER_COUNT), 0));
	}
	_tracker->observe_hand(member(view, state_keys::HAND));
	const Json& seat = member(view, state_keys::SEAT);
	if (is_integral(seat)) {
		_seat = json_int32(seat, _seat);
	}
}

Bot::Decision Bot::_decide(const Json& view, const Json& legal_moves) {
	Decision out;
	_show_view(view);
	if (!legal_moves.is_array() || legal_moves.empty()) {
		return out;
	}
	_dice.set_seed(decision_seed(name, view, legal_moves));

	const Table table(view, _tracker.get());
	std::vector<OfferedMove> moves;
	moves.reserve(legal_moves.size());
	for (const Json& move : legal_moves) {
		moves.emplace_back(move);
	}
	bool can_finish_now = false;
	for (const OfferedMove& move : moves) {
		if (move.is(LegalMoves::PLAY) && !move.cards.empty() && move.cards.size() == table.hand.size()) {
			can_finish_now = true;
		}
	}

	Scorer scorer(personality, table, can_finish_now, _dice);
	std::vector<std::size_t> sensible;
	out.scores.reserve(moves.size());
	for (std::size_t i = 0; i < moves.size(); ++i) {
		double score = scorer.score(moves[i]);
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
		if (out.scores[i] > out.scores[best]) {
			best = i;
		}
	}
	if (personality == Personality::CHAOTIC && !table.own_window) {
		if (_dice.real() < CHAOS_WILD_RATE && !sensible.empty()) {
			best = sensible[static_cast<std::size_t>(_dice.range(0, static_cast<std::int64_t>(sensible.size()) - 1))];
		}
	}
	const auto first_call = std::find_if(moves.begin(), moves.end(),
	                                     [](const OfferedMove& move) { return move.is(LegalMoves::CALL_KADI); });
	if (first_call != moves.end()) {
		const double rate = bluff_rate_of(personality);
		const bool may_bluff = rate > 0.0 && !can_finish_now && !moves[best].is(LegalMoves::CALL_KADI) &&
		                       Bluff::available(view, _rounds_since_bluff);
		if (may_bluff && _dice.real() < rate) {
			best = static_cast<std::size_t>(first_call - moves.begin());
			out.bluff = true;
		}
	}
	out.chosen = with_demand(legal_moves[best], moves[best], table);
	return out;
}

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

Json Bot::choose_action(const Json& view, const Json& legal_moves) { return _decide(view, legal_moves).chosen; }

Json Bot::explain(const Json& view, const Json& legal_moves) {
	Decision decision = _decide(view, legal_moves);
	Json report = Json::object();
	report[report_keys::CHOSEN] = std::move(decision.chosen);
	Json scores = Json::array();
	for (std::size_t i = 0; i < decision.scores.size(); ++i) {
		Json row = Json::object();
		row[report_keys::ACTION] = legal_moves[i];
		row[report_keys::SCORE] = decision.scores[i];
		scores.push_back(std::move(row));
	}
	report[report_keys::SCORES] = std::move(scores);
	report[report_keys::BELIEFS] = _tracker && _tracker->has_round() ? _tracker->snapshot() : Json::object();
	if (decision.bluff) {
		report[report_keys::BLUFF] = true;
	}
	return report;
}

}  // namespace kadi
