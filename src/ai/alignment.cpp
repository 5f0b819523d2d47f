/*
 * Grades the decisions recorded in game captures against a rule-based critic and collects where
 * the two differ. CaptureAlignment takes a capture, passes over records whose moves do not all
 * replay, and builds a RuleCritic for every entry that carries a decision. The critic scores the
 * legal moves from the acting hand, the public view and the next seat's hand; its best move is
 * compared with the one taken, and classify names the gap. Tallies and gaps gather in one JSON
 * report that lasts across captures, so captures are added first and printed afterwards.
 */
#include "ai/alignment.h"

#include <algorithm>
#include <array>
#include <optional>

#include "ai/capture_keys.h"
#include "ai/capture_verify.h"
#include "ai/notation.h"
#include "ai/tool_support.h"
#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "players/bot_keys.h"
#include "players/match_runner.h"

namespace kadi {

namespace {

namespace k = alignment_keys;

// Patterns for line_of: each conversion must match its argument, so counts are cast to long long
// for %lld and strings are passed as C strings for %s.
constexpr const char* FILE_HEADING = "=== %s -- bot %s (%s), rules from the capture ===";
constexpr const char* RECORD_FAILED = "  record seed %s FAILED replay verification -- skipped";
constexpr const char* SUMMARY_HEADING = "=== alignment by personality (critic plays the capture's own rules) ===";
constexpr const char* PERSONALITY_LINE = "  %-12s %4lld decisions, %5.1f%% aligned";
constexpr const char* BLUFF_LINE = "      %-40s %3lld -> deliberate, priced by the false fine";
constexpr const char* CATEGORY_LINE = "      %-40s %3lld -> %s";
constexpr const char* GAPS_HEADING = "=== gaps in order of rule weight: %lld ===";
constexpr const char* GAP_WHERE = "  [seed %s r%s seat %lld %s] %s";
constexpr const char* GAP_NOTE = "      %s";
constexpr const char* GAP_MOVES = "      chose  %-20s critic  %s";
constexpr const char* GAP_TUNE = "      tune:  %s";
constexpr std::string_view BLUFF_KADI = "bluff_kadi";
constexpr std::string_view UNKNOWN_VALUE = "?";
constexpr std::string_view NO_GIT = "no git";
constexpr std::string_view NO_KNOB = "-";
constexpr double PERCENT = 100.0;

// Critic scores.
constexpr std::int64_t CATCH_SCORE = 300;
// Zero is a dividing line: the draw, accept and false-call scores all lie below it, so a legal
// pass beats any of them.
constexpr std::int64_t PASS_SCORE = 0;
// A call in the own window (1000) or on Kadi (800) ranks above an uncalled finish (700) and below
// a called one (1500), so the critic would rather shout than go out uncalled.
constexpr std::int64_t OWN_WINDOW_CALL = 1000;
constexpr std::int64_t ON_KADI_CALL = 800;
constexpr std::int64_t FALSE_CALL = -200;
constexpr std::int64_t ACCEPT_WITH_JACK = -50;
constexpr std::int64_t ACCEPT_PLAIN = -10;
constexpr std::int64_t EAT_WITH_ACE = -300;
constexpr std::int64_t EAT_WITH_FORWARD = -100;
constexpr std::int64_t EAT_PER_CARD = -15;
constexpr std::int64_t DRAW_HOLDING_SUIT = -80;
constexpr std::int64_t DRAW_PLAIN = -5;
constexpr std::int64_t DRAW_HOLDING_CARD = -60;
constexpr std::int64_t CALLED_FINISH = 1500;
constexpr std::int64_t PLAIN_FINISH = 700;
constexpr std::int64_t POINTS_FACTOR = 2;
constexpr std::int64_t EXTRA_CARD = 20;
constexpr std::int64_t PENALTY_INTO_ACE = 5;
constexpr std::int64_t PENALTY_INTO_FORWARD = 10;
constexpr std::int64_t PENALTY_PER_CARD = 25;
constexpr std::int64_t JACK_ON_JUMP = 25;
constexpr std::int64_t CLOSE_ON_VOID = 15;
constexpr std::int64_t CLOSE_ON_LENGTH = -10;
constexpr std::size_t LONG_SUIT = 2;

// The gap categories, in the order they are tried, with their notes and knobs.
struct GapRow {
	std::string_view category;
	// Either finished text or a pattern that classify fills in. It must stay a string literal,
	// because data() is passed on as a C string and needs the terminating zero.
	std::string_view note;
	// Goes into the report and the detailed list; short_knob is the form used in the
	// per-personality summary.
	std::string_view knob;
	std::string_view short_knob;
};

// Indexes GAP_ROWS, so both must keep the same order. GAP_KIND_NB stays last and sizes the array:
// a row too many fails to compile, but a missing row compiles and leaves an empty one at the end.
enum GapKind : std::size_t {
	MISSED_FINISH,
	FALSE_KADI_CALL,
	MISSED_KADI_CALL,
	ATE_A_BLOCKABLE_PENALTY,
	ATE_A_FORWARDABLE_PENALTY,
	OPENED_PENALTY_INTO_A_BLOCK,
	ACCEPTED_A_CHAINABLE_JACK,
	DREW_UNDER_DEMAND,
	WEAK_DEMAND,
	WEAK_EXACT_DEMAND,
	PREFERRED_ALTERNATIVE,
	GAP_KIND_NB,
};

constexpr std::array<GapRow, GAP_KIND_NB> GAP_ROWS = {{
	{"missed_finish", "Kadi: going out ends the round; a legal finish left on the table is the round.", "SCORE_FINISH",
	 "SCORE_FINISH"},
	{"false_kadi_call", "house rule: a false call is fined (%s cards), not rewarded.",
	 "call gating in _score (CALL_KADI branch)", "call gating"},
	{"missed_kadi_call", "Kadi: the shout is free inside the declaration window and buys the round.",
	 "SCORE_CALL_TO_FINISH", "SCORE_CALL_TO_FINISH"},
	{"ate_a_blockable_penalty",
	 "penalty rule: an Ace cancels the whole stack. Eating %d cards while holding an Ace is the expensive option.",
	 "SCORE_BLOCK_PENALTY / the Ace-hold term", "SCORE_BLOCK_PENALTY"},
	{"ate_a_forwardable_penalty", "penalty rule: a matching penalty card forwards the stack to the next seat.",
	 "SCORE_FORWARD_PENALTY", "SCORE_FORWARD_PENALTY"},
	{"opened_penalty_into_a_block",
	 "penalty rule: the target holds an Ace and will block; the punch spends their Ace but lands no cards.",
	 "SCORE_ACE_LACK (tracker weight for penalty targeting)", "SCORE_ACE_LACK"},
	{"accepted_a_chainable_jack",
	 "Jack rule: chaining skips the next seat; accepting skips yourself. (FRIENDLY does this on purpose.)",
	 "SCORE_KICKBACK", "SCORE_KICKBACK"},
	{"drew_under_demand_while_holding_the_suit",
	 "Ace demand: following the demanded suit was free; drawing wastes the turn.",
	 "the closing-suit term / SCORE_CLOSE_SUIT_LACK", "SCORE_CLOSE_SUIT_LACK"},
	{"weak_demand", "Ace demand: demanded %s, which the target holds %d of; %s would have forced a draw.",
	 "SCORE_DEMAND_SUIT_LACK", "SCORE_DEMAND_SUIT_LACK"},
	{"weak_exact_demand", "two-Ace demand: the target holds the exact card demanded and will simply play it.",
	 "SCORE_DEMAND_CARD_LACK", "SCORE_DEMAND_CARD_LACK"},
	{"preferred_alternative", "the critic, playing the capture's rules with every hand in view, prefers another move.",
	 "general scorer weights", "general weights"},
}};

Gap gap_of(GapKind kind, std::string note) {
	const GapRow& row = GAP_ROWS[kind];
	return Gap{std::string(row.category), std::move(note), std::string(row.knob)};
}

// Takes the note word for word, so it suits only rows without placeholders; false_kadi_call,
// ate_a_blockable_penalty and weak_demand go through the form above with their text filled in.
Gap gap_of(GapKind kind) { return gap_of(kind, std::string(GAP_ROWS[kind].note)); }

std::string type_of(const Json& move) { return json_string(member(move, action_keys::TYPE)); }

// False for an empty list, so a target hand that could not be filled counts as holding no Ace and
// no Joker.
bool holds(const std::vector<std::string>& hand, bool (*test)(std::string_view)) {
	return std::any_of(hand.begin(), hand.end(), [test](const std::string& code) { return test(code); });
}

std::size_t count_of_suit(const std::vector<std::string>& hand, std::string_view suit) {
	return static_cast<std::size_t>(
		std::count_if(hand.begin(), hand.end(), [suit](const std::string& code) { return Cards::suit_of(code) == suit; }));
}

bool holds_card(const std::vector<std::string>& hand, std::string_view card) {
	return std::find(hand.begin(), hand.end(), card) != hand.end();
}

bool is_two_or_three(std::string_view code) {
	const std::string_view rank = Cards::rank_of(code);
	return rank == Cards::PENALTY_RANKS[0] || rank == Cards::PENALTY_RANKS[1];
}

// The critic's test for a hand on Kadi: every card an answer card of the first card's rank.
bool is_on_kadi(const std::vector<std::string>& hand) {
	// Without this check front() would read from an empty vector.
	if (hand.empty()) {
		return false;
	}
	const std::string_view rank = Cards::rank_of(hand.front());
	return std::all_of(hand.begin(), hand.end(),
	                   [rank](const std::string& code) { return Cards::is_answer(code) && Cards::rank_of(code) == rank; });
}

// A missing list, a seat of -1 or a list too short for the seat all read as an unset flag.
bool flag_at(const Json& flags, int seat) {
	return flags.is_array() && seat >= 0 && static_cast<std::size_t>(seat) < flags.size() &&
	       json_bool(flags[static_cast<std::size_t>(seat)], false);
}

// What a card adds to the penalty stack under the given rules. Other cards add 0, so a mixed play
// can be summed card by card.
std::int64_t penalty_value_of(std::string_view code, const HouseRules& rules) {
	if (Cards::is_joker(code)) {
		return rules.penalty_joker;
	}
	const std::string_view rank = Cards::rank_of(code);
	if (rank == Cards::PENALTY_RANKS[0]) {
		return rules.penalty_two;
	}
	if (rank == Cards::PENALTY_RANKS[1]) {
		return rules.penalty_three;
	}
	return 0;
}

}  // namespace

// Reads the position from one recorded entry, then finds the seat that plays next and that seat's
// cards, which the scoring of penalties and closing suits depends on.
RuleCritic::RuleCritic(const Json& entry, const Json& dealt_hands, const HouseRules& rules)
	: _seat(json_int32(member(entry, record_keys::PLAYER), -1)),
	  _hand(codes_of(member(entry, record_keys::HAND))),
	  _view(member(entry, record_keys::PUBLIC)),
	  _legal(list_or_empty(member(entry, record_keys::LEGAL))),
	  _rules(rules) {
	const Json& counts = member(_view, state_keys::HAND_COUNTS);
	if (counts.is_array() && !counts.empty()) {
		const auto seats = static_cast<std::int64_t>(counts.size());
		// The remainder of a negative number is negative in C++, so it is shifted into range:
		// direction -1 at four seats becomes step 3, and seat 0 moves on to (0 + 3) % 4 = 3.
		const std::int64_t step = ((json_int32(member(_view, state_keys::DIRECTION), 1) % seats) + seats) % seats;
		std::int64_t seat = ((json_int32(member(_view, state_keys::SEAT), 0) % seats) + seats) % seats;
		const Json& knocked = member(_view, state_keys::ELIMINATED);
		// Knocked-out seats are stepped over. With direction 1 or -1 the walk reaches the starting
		// seat last, so that seat follows itself when all the others are out.
		for (std::int64_t i = 0; i < seats; ++i) {
			seat = (seat + step) % seats;
			if (!flag_at(knocked, static_cast<int>(seat))) {
				_next_seat = static_cast<int>(seat);
				break;
			}
		}
	}
	const Json& hands = list_or_empty(dealt_hands);
	if (_next_seat >= 0 && static_cast<std::size_t>(_next_seat) < hands.size()) {
		_target = codes_of(hands[static_cast<std::size_t>(_next_seat)]);
	}
}

// Whether the hand can pass the penalty stack on. A Joker always can; a two or three must share
// rank or suit with the last stacked card: on 2H, both 2S and 3H forward, but 3S does not.
bool RuleCritic::_can_forward(const std::vector<std::string>& hand) const {
	if (holds(hand, Cards::is_joker)) {
		return true;
	}
	const Json& stack_cards = member(_view, state_keys::PENALTY_CARDS);
	if (!stack_cards.is_array() || stack_cards.empty()) {
		return false;
	}
	// Held in a named string because the two views below may point into its text.
	const std::string last = json_string(stack_cards.back());
	const std::string_view last_rank = Cards::rank_of(last);
	const std::string_view last_suit = Cards::suit_of(last);
	return std::any_of(hand.begin(), hand.end(), [&](const std::string& code) {
		if (!is_two_or_three(code)) {
			return false;
		}
		const std::string_view rank = Cards::rank_of(code);
		const std::string_view suit = Cards::suit_of(code);
		// The emptiness tests keep two cards without a rank or suit from counting as a match.
		return (!rank.empty() && rank == last_rank) || (!suit.empty() && suit == last_suit);
	});
}

// Prices a draw by what it gives up. An open penalty stack is looked at before any demand, and
// blocking with an Ace before forwarding.
std::int64_t RuleCritic::_draw_score() const {
	const std::int64_t stack = json_int32(member(_view, state_keys::PENALTY_STACK), 0);
	if (stack > 0) {
		if (_rules.ace_blocks_penalty && holds(_hand, Cards::is_ace)) {
			return EAT_WITH_ACE;
		}
		if (_rules.penalties_stackable && _can_forward(_hand)) {
			return EAT_WITH_FORWARD;
		}
		// With no way out the cost grows with the stack: four cards give -15 * 4 = -60.
		return EAT_PER_CARD * stack;
	}
	const std::string suit = json_string(member(_view, state_keys::DEMANDED_SUIT));
	if (!suit.empty()) {
		return count_of_suit(_hand, suit) > 0 ? DRAW_HOLDING_SUIT : DRAW_PLAIN;
	}
	const std::string card = json_string(member(_view, state_keys::DEMANDED_CARD));
	if (!card.empty() && holds_card(_hand, card)) {
		return DRAW_HOLDING_CARD;
	}
	return DRAW_PLAIN;
}

// Scores a play as a sum of independent terms, except that laying down the whole hand returns a
// fixed finish score at once.
std::int64_t RuleCritic::_play_score(const Json& move) const {
	const std::vector<std::string> cards = codes_of(member(move, action_keys::CARDS));
	if (cards.size() == _hand.size()) {
		// The condition groups as (called or auto_enforce_kadi), so under automatic enforcement
		// every finish counts as called.
		return flag_at(member(_view, state_keys::KADI_CALLED), _seat) || _rules.auto_enforce_kadi ? CALLED_FINISH
		                                                                                           : PLAIN_FINISH;
	}
	std::int64_t score = 0;
	for (const std::string& code : cards) {
		score += POINTS_FACTOR * Cards::score_of(code);
	}
	if (cards.size() > 1) {
		// Only cards beyond the first earn the bonus: a play of three gets 20 * 2 = 40.
		score += EXTRA_CARD * static_cast<std::int64_t>(cards.size() - 1);
	}
	if (holds(cards, Cards::is_penalty)) {
		// The punch is worth the whole stack the target would face: 2 already stacked plus a card
		// worth 3 gives 25 * 5 = 125. If the target can block or forward, a small fixed bonus
		// replaces it.
		std::int64_t grown = json_int32(member(_view, state_keys::PENALTY_STACK), 0);
		for (const std::string& code : cards) {
			grown += penalty_value_of(code, _rules);
		}
		if (_rules.ace_blocks_penalty && holds(_target, Cards::is_ace)) {
			score += PENALTY_INTO_ACE;
		} else if (_rules.penalties_stackable && _can_forward(_target)) {
			score += PENALTY_INTO_FORWARD;
		} else {
			score += PENALTY_PER_CARD * grown;
		}
	}
	if (json_int32(member(_view, state_keys::JUMP_PENDING), 0) > 0 && holds(cards, Cards::is_jump)) {
		score += JACK_ON_JUMP;
	}
	// The last card sets the suit the target must answer: none held gives 15, exactly one gives
	// nothing, two or more cost 10. Without a next seat the empty target hand would look void in
	// every suit, hence the check.
	if (!cards.empty() && !Cards::is_question(cards.back()) && _next_seat >= 0) {
		const std::string_view suit = Cards::suit_of(cards.back());
		if (!suit.empty()) {
			const std::size_t held = count_of_suit(_target, suit);
			if (held == 0) {
				score += CLOSE_ON_VOID;
			} else if (held >= LONG_SUIT) {
				score += CLOSE_ON_LENGTH;
			}
		}
	}
	return score;
}

// Picks the score by move type. Whatever is not one of the named types falls through to
// _play_score and is read as a play.
std::int64_t RuleCritic::score(const Json& move) const {
	const std::string type = type_of(move);
	if (type == LegalMoves::CATCH) {
		return CATCH_SCORE;
	}
	if (type == LegalMoves::PASS) {
		return PASS_SCORE;
	}
	if (type == LegalMoves::CALL_KADI) {
		// The own declaration window is tested first, so a call made there scores 1000 without
		// looking at the hand.
		if (json_int32(member(_view, state_keys::DECLARE_PENDING), -1) == _seat) {
			return OWN_WINDOW_CALL;
		}
		return is_on_kadi(_hand) ? ON_KADI_CALL : FALSE_CALL;
	}
	if (type == LegalMoves::ACCEPT_SKIP) {
		return _rules.jk_chainable && holds(_hand, Cards::is_jump) ? ACCEPT_WITH_JACK : ACCEPT_PLAIN;
	}
	if (type == LegalMoves::DRAW) {
		return _draw_score();
	}
	return _play_score(move);
}

// Returns a copy of the highest-scoring legal move, or an empty object when there are none.
Json RuleCritic::best_move() const {
	const Json* best = nullptr;
	std::int64_t best_score = 0;
	for (const Json& move : _legal) {
		const std::int64_t s = score(move);
		// The null test lets the first move in even if its score is negative; the strict
		// comparison then keeps the earlier move on a tie.
		if (best == nullptr || s > best_score) {
			best = &move;
			best_score = s;
		}
	}
	return best != nullptr ? *best : Json::object();
}

// Names the first gap that fits, so the order of the checks decides when several apply: the
// specific ones come first and the general preference last.
std::optional<Gap> RuleCritic::classify(const Json& taken, const Json& critic) const {
	const std::string taken_type = type_of(taken);
	const std::string critic_type = type_of(critic);
	const std::int64_t stack = json_int32(member(_view, state_keys::PENALTY_STACK), 0);

	// A finish is a legal play with as many cards as the hand. It counts as missed only when the
	// move taken was no play at all.
	const bool finish_offered = std::any_of(_legal.begin(), _legal.end(), [this](const Json& move) {
		return type_of(move) == LegalMoves::PLAY && codes_of(member(move, action_keys::CARDS)).size() == _hand.size();
	});
	if (finish_offered && taken_type != LegalMoves::PLAY) {
		return gap_of(MISSED_FINISH);
	}
	// The negative score picks out the -200 case; calls in the own window or on Kadi score 1000 or
	// 800 and pass by.
	if (taken_type == LegalMoves::CALL_KADI && critic_type != LegalMoves::CALL_KADI && score(taken) < 0) {
		return gap_of(FALSE_KADI_CALL,
		              line_of(GAP_ROWS[FALSE_KADI_CALL].note.data(), std::to_string(_rules.kadi_false_fine).c_str()));
	}
	if (critic_type == LegalMoves::CALL_KADI && taken_type != LegalMoves::CALL_KADI) {
		return gap_of(MISSED_KADI_CALL);
	}
	if (taken_type == LegalMoves::DRAW && stack > 0 && _rules.ace_blocks_penalty && holds(_hand, Cards::is_ace)) {
		return gap_of(ATE_A_BLOCKABLE_PENALTY,
		              line_of(GAP_ROWS[ATE_A_BLOCKABLE_PENALTY].note.data(), static_cast<int>(stack)));
	}
	if (taken_type == LegalMoves::DRAW && stack > 0 && _rules.penalties_stackable && _can_forward(_hand)) {
		return gap_of(ATE_A_FORWARDABLE_PENALTY);
	}
	// Only a penalty opened on an empty stack counts here; adding to a running stack goes on to
	// the later checks.
	if (taken_type == LegalMoves::PLAY && stack == 0 && holds(codes_of(member(taken, action_keys::CARDS)), Cards::is_penalty) &&
	    holds(_target, Cards::is_ace)) {
		return gap_of(OPENED_PENALTY_INTO_A_BLOCK);
	}
	if (taken_type == LegalMoves::ACCEPT_SKIP && holds(_hand, Cards::is_jump) && _rules.jk_chainable) {
		return gap_of(ACCEPTED_A_CHAINABLE_JACK);
	}
	const std::string demanded = json_string(member(_view, state_keys::DEMANDED_SUIT));
	if (taken_type == LegalMoves::DRAW && !demanded.empty() && count_of_suit(_hand, demanded) > 0) {
		return gap_of(DREW_UNDER_DEMAND);
	}
	// A demanded suit is judged by how many cards of it the target holds. The exact-card demand is
	// looked at only when no suit was demanded.
	const Json& demand_suit = member(taken, action_keys::DEMAND_SUIT);
	if (!demand_suit.is_null()) {
		const std::string suit = value_text(demand_suit, "");
		const std::size_t held = count_of_suit(_target, suit);
		std::string_view fewest = Cards::SUITS[0];
		std::size_t fewest_count = count_of_suit(_target, fewest);
		for (std::string_view other : Cards::SUITS) {
			const std::size_t count = count_of_suit(_target, other);
			if (count < fewest_count) {
				fewest = other;
				fewest_count = count;
			}
		}
		// A gap needs a suit the target holds fewer of. With three hearts, one diamond and no
		// clubs, demanding H is weak, and the note names the first suit with a count of 0.
		if (held >= 1 && fewest_count < held) {
			return gap_of(WEAK_DEMAND, line_of(GAP_ROWS[WEAK_DEMAND].note.data(), suit.c_str(), static_cast<int>(held),
			                                   std::string(fewest).c_str()));
		}
	} else {
		const Json& demand_card = member(taken, action_keys::DEMAND_CARD);
		if (demand_card.is_string() && holds_card(_target, demand_card.get<std::string>())) {
			return gap_of(WEAK_EXACT_DEMAND);
		}
	}
	// Two different moves of the same type give no gap here, so such a decision is counted without
	// being aligned or listed.
	if (taken_type != critic_type) {
		return gap_of(PREFERRED_ALTERNATIVE);
	}
	return std::nullopt;
}

// Looks the category up by its text, since the report keeps only the name; an unknown one gives
// "-".
std::string_view short_knob_of(std::string_view category) {
	for (const GapRow& row : GAP_ROWS) {
		if (row.category == category) {
			return row.short_knob;
		}
	}
	return NO_KNOB;
}

// Sorts the arguments into switches and capture paths. A switch that takes a value consumes the
// next argument whatever it looks like, and is ignored when it comes last.
AlignOptions parse_align_arguments(const Arguments& args) {
	AlignOptions options;
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_value = i + 1 < args.size();
		if (arg == capture_tool_switches::OUT) {
			if (has_value) {
				options.out = args[++i];
			}
		} else if (arg == align_switches::DETAIL) {
			if (has_value) {
				options.detail = number_value(args[++i]);
			}
		} else if (arg.rfind(capture_tool_switches::PREFIX, 0) != 0) {
			// Unknown switches are dropped by themselves; an argument following one is still taken
			// as a path.
			options.paths.push_back(arg);
		}
	}
	return options;
}

int run_align(const AlignOptions& options, std::string_view program, std::ostream& out, std::ostream& err) {
	CaptureAlignment alignment;
	// The three callbacks share one alignment by reference, so the results of all the paths add up
	// in a single report.
	const CaptureToolRun run{
		[&](const std::string& path) { alignment.add_file(path, out, err); },
		[&] { alignment.print(out, options.detail); },
		[&] { return alignment.report(); },
	};
	return run_capture_tool(options.paths, options.out, program, run, out, err);
}

// The lists are created up front because print reads the report as const and cannot add a missing
// key.
CaptureAlignment::CaptureAlignment() {
	_report = Json::object();
	_report[k::FILES] = Json::array();
	_report[k::GAPS] = Json::array();
	_report[k::PERSONALITIES] = Json::object();
}

void CaptureAlignment::add_file(const std::string& path, std::ostream& out, std::ostream& err) {
	// A file that is not there or may not be read says so, not that it is no capture.
	if (capture_file_readable(path, err)) {
		add_capture(path, Notation::load(path), out, err);
	}
}

void CaptureAlignment::add_capture(const std::string& path, const Json& capture, std::ostream& out, std::ostream& err) {
	const std::optional<CaptureParts> parts = capture_parts(path, capture, err);
	// A capture that yields no parts adds neither a heading nor a file entry.
	if (!parts) {
		return;
	}
	const Json& records = parts->records;
	const Json& meta = parts->meta;
	out << '\n'
	    << line_of(FILE_HEADING, path.c_str(), value_text(member(meta, capture_keys::BOT_VERSION), UNKNOWN_VALUE).c_str(),
	               value_text(member(meta, capture_keys::COMMIT), NO_GIT).c_str())
	    << '\n';
	// The file is listed before its records are checked, so it appears in the report even if each
	// of them fails to replay.
	_report[k::FILES].push_back(capture_file_entry(path, *parts));

	for (const Json& record : records) {
		if (!replays_every_move(record)) {
			err << line_of(RECORD_FAILED, value_text(member(record, capture_keys::SEED), UNKNOWN_VALUE).c_str()) << '\n';
			// One failed record does not end the capture; the rest are still graded.
			continue;
		}
		grade_record(record);
	}
}

void CaptureAlignment::grade_record(const Json& record) {
	// The rules are read once per record and hold for all its rounds.
	const HouseRules rules = HouseRules::from_dict(member(record, capture_keys::RULES));
	for (const Json& round : list_or_empty(member(record, capture_keys::ROUNDS))) {
		for (const Json& entry : list_or_empty(member(round, capture_keys::ACTIONS))) {
			const Json& decision = member(entry, record_keys::DECISION);
			// Entries without a recorded decision are left out and do not count towards the
			// totals.
			if (decision.is_object() && !decision.empty()) {
				_grade(record, round, entry, rules);
			}
		}
	}
}

// Grades one decision: finds the critic's move, updates the tallies of the seat's personality, and
// adds an item to the gap list when classify finds one.
void CaptureAlignment::_grade(const Json& record, const Json& round, const Json& entry, const HouseRules& rules) {
	const RuleCritic critic(entry, member(round, capture_keys::HANDS), rules);
	const Json& taken = member(entry, record_keys::ACTION);
	const Json critic_move = critic.best_move();
	const int seat = json_int32(member(entry, record_keys::PLAYER), -1);
	const Json& seats = list_or_empty(member(record, capture_keys::PERSONALITIES));
	const std::string personality = seat >= 0 && static_cast<std::size_t>(seat) < seats.size()
	                                    ? value_text(seats[static_cast<std::size_t>(seat)], UNKNOWN_VALUE)
	                                    : std::string(UNKNOWN_VALUE);

	Json& table = _report[k::PERSONALITIES];
	// The first decision of a personality sets up every counter, including the empty gap table, so
	// print finds all the keys it reads.
	if (!table.contains(personality)) {
		Json counts = Json::object();
		counts[k::ALIGNED] = 0;
		counts[k::BLUFFS] = 0;
		counts[k::DECISIONS] = 0;
		counts[k::GAPS] = Json::object();
		table[personality] = std::move(counts);
	}
	Json& counts = table[personality];
	// A slot that does not exist yet reads as 0, so the first gap of a category starts its count
	// at 1.
	const auto bump = [](Json& slot) { slot = json_int(slot, 0) + 1; };
	const std::string taken_label = action_label(taken);
	const std::string critic_label = action_label(critic_move);
	// Moves are compared by their labels, not by their JSON, so fields that do not show in the
	// label make no difference.
	const bool agree = taken_label == critic_label;
	bump(counts[k::DECISIONS]);
	if (agree) {
		bump(counts[k::ALIGNED]);
	}
	// A deliberate bluff is priced by the house rule's fine, not graded as a misplay.
	if (type_of(taken) == LegalMoves::CALL_KADI &&
	    json_bool(member(member(entry, record_keys::DECISION), report_keys::BLUFF), false)) {
		bump(counts[k::BLUFFS]);
		// A bluff always ends up aligned. One that matches the critic was counted above, so it
		// must not be counted again.
		if (!agree) {
			bump(counts[k::ALIGNED]);
		}
		return;
	}
	// Asked even when both moves agree, as the critic itself may choose, for instance, a penalty
	// into an Ace. Aligned and gap counts therefore need not add up to the number of decisions.
	const std::optional<Gap> gap = critic.classify(taken, critic_move);
	if (!gap) {
		return;
	}
	bump(counts[k::GAPS][gap->category]);
	Json item = Json::object();
	item[k::CATEGORY] = gap->category;
	item[k::CHOSEN] = taken_label;
	item[k::CRITIC] = critic_label;
	item[k::KNOB] = gap->knob;
	item[k::NOTE] = gap->note;
	item[k::PERSONALITY] = personality;
	item[k::ROUND_SEED] = member(round, capture_keys::SEED);
	item[k::SEAT] = seat;
	item[k::SEED] = member(record, capture_keys::SEED);
	_report[k::GAPS].push_back(std::move(item));
}

// Writes the tallies per personality, then up to detail gaps in full. It changes nothing, so it
// may be called again after more captures.
void CaptureAlignment::print(std::ostream& out, std::int64_t detail) const {
	out << '\n' << SUMMARY_HEADING << '\n';
	const Json& table = _report[k::PERSONALITIES];
	for (auto it = table.begin(); it != table.end(); ++it) {
		const Json& counts = it.value();
		const std::int64_t decisions = json_int(counts[k::DECISIONS], 0);
		const std::int64_t aligned = json_int(counts[k::ALIGNED], 0);
		// Guards the division; 3 aligned out of 4 decisions gives 75.0.
		const double share = decisions == 0 ? 0.0 : PERCENT * static_cast<double>(aligned) / static_cast<double>(decisions);
		out << line_of(PERSONALITY_LINE, it.key().c_str(), static_cast<long long>(decisions), share) << '\n';
		const std::int64_t bluffs = json_int(counts[k::BLUFFS], 0);
		if (bluffs > 0) {
			out << line_of(BLUFF_LINE, std::string(BLUFF_KADI).c_str(), static_cast<long long>(bluffs)) << '\n';
		}
		const Json& gaps = counts[k::GAPS];
		for (auto gap = gaps.begin(); gap != gaps.end(); ++gap) {
			out << line_of(CATEGORY_LINE, gap.key().c_str(), static_cast<long long>(json_int(gap.value(), 0)),
			               std::string(short_knob_of(gap.key())).c_str())
			    << '\n';
		}
	}

	const Json& gaps = _report[k::GAPS];
	out << '\n' << line_of(GAPS_HEADING, static_cast<long long>(gaps.size())) << '\n';
	// Zero or less shows no gaps, though the heading still gives their full number. The test comes
	// before the cast because a negative value would turn into a huge unsigned one.
	const std::size_t shown = detail <= 0 ? 0 : std::min<std::size_t>(gaps.size(), static_cast<std::size_t>(detail));
	for (std::size_t i = 0; i < shown; ++i) {
		const Json& gap = gaps[i];
		out << line_of(GAP_WHERE, value_text(gap[k::SEED], UNKNOWN_VALUE).c_str(),
		               value_text(gap[k::ROUND_SEED], UNKNOWN_VALUE).c_str(),
		               static_cast<long long>(json_int(gap[k::SEAT], -1)), json_string(gap[k::PERSONALITY]).c_str(),
		               json_string(gap[k::CATEGORY]).c_str())
		    << '\n';
		out << line_of(GAP_NOTE, json_string(gap[k::NOTE]).c_str()) << '\n';
		out << line_of(GAP_MOVES, json_string(gap[k::CHOSEN]).c_str(), json_string(gap[k::CRITIC]).c_str()) << '\n';
		out << line_of(GAP_TUNE, json_string(gap[k::KNOB]).c_str()) << '\n';
	}
}

}  // namespace kadi
