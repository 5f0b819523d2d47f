/*
 * Builds small table positions, plays cards through the engine and prints the engine's answer
 * beside a reference answer for each rule. The checks run in a fixed order, and most build their
 * own position, so few depend on one another. Each check adds to a match or a difference count,
 * and the totals close the report. A difference is information and not an error: the returned code
 * is 0 either way.
 */
#include "dev/rulings.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"

namespace kadi {

namespace {

using Hands = std::vector<std::vector<std::string>>;
using Codes = std::vector<std::string>;

// Deals of the opening-card check: seeds 0 .. OPENING_DEALS - 1 at OPENING_SEATS seats.
constexpr int OPENING_DEALS = 300;
constexpr int OPENING_SEATS = 4;
// Column widths are minimums. The name of the colour-matching check has 50 characters, so it is
// printed whole and pushes its columns to the right.
constexpr std::size_t NAME_WIDTH = 42;
constexpr std::size_t VALUE_WIDTH = 5;

std::string padded(std::string text, std::size_t width) {
	if (text.size() < width) {
		text.append(width - text.size(), ' ');
	}
	return text;
}

// Chosen for bool results; through the int version they would print as 1 and 0.
std::string text_of(bool value) {
	return value ? "true" : "false";
}

std::string text_of(int value) {
	return std::to_string(value);
}

// A code that does not parse becomes NO_CARD, so a mistyped one raises no error here.
Card card_of(std::string_view code) {
	return parse_card(code).value_or(NO_CARD);
}

class Rulings {
public:
	explicit Rulings(std::ostream& out) : _out(out) {}

	int run() {
		_section("=== Opening deal ===");
		int specials_turned_up = 0;
		// The seeds are fixed, so the count is the same on each run with the same engine. It takes
		// in a missing top card as well as one that is not an answer card, and the check expects 0
		// of both.
		for (int seed = 0; seed < OPENING_DEALS; ++seed) {
			const Card top = KadiEngine::new_round(OPENING_SEATS, HouseRules{}, seed).state.top_card();
			if (top == NO_CARD || !is_answer(top)) {
				++specials_turned_up;
			}
		}
		_check("opening card is never a special", specials_turned_up, 0);
		_check("answer-card set includes Ace", Cards::is_answer("AH"), true,
		       "engine treats A as wild/demand, not an answer");
		// The reference value is 4, so this line shows DIFF for any other default.
		_check("default hand size is 7 (sources: 3-4)", HouseRules{}.hand_size, 4,
		       "configurable, but the shipped default is not the documented one");

		_section("=== Jokers ===");
		_check("a joker opens on any card", LegalMoves::can_open(TableFixture::build({{"JOK1"}, {"9D"}}, "8H"), "JOK1"),
		       true);
		_check("jokers are colour-matched (red on black = illegal)",
		       LegalMoves::can_open(TableFixture::build({{"JOK1"}, {"9D"}}, "8S"), "JOK1"), false,
		       "engine jokers are wild; no colour metadata exists on the codes");

		_section("=== Penalty stacking ===");
		_check("3 may stack on a 2 by SUIT (cross-stack)",
		       LegalMoves::can_open(_play_of({{"2H"}, {"3H", "9D"}}, "5H", 0, {"2H"}), "3H"), false,
		       "engine follows a published variant that allows it");
		_check("a Joker may stack on a 2",
		       LegalMoves::can_open(_play_of({{"2H"}, {"JOK1", "9D"}}, "5H", 0, {"2H"}), "JOK1"), false,
		       "classic: Joker on Joker only");
		// Kept in a variable because two checks start from it: seat 0 has played 2H, and seat 1
		// faces the 2 owed cards with an Ace in hand.
		const GameState owed = _play_of({{"2H"}, {"AS", "9D"}}, "5H", 0, {"2H"});
		_check("an Ace blocks a penalty", LegalMoves::can_open(owed, "AS") && owed.penalty_stack == 2, true);
		_check("after an Ace block play continues on H (penalty suit)",
		       LegalMoves::can_open(_play(owed, 1, {"AS"}), "7H"), true,
		       "engine follows the Ace's own suit; reference keeps the penalty suit");

		_section("=== Aces ===");
		GameState last_ace = TableFixture::build({{"AH"}, {"9D"}}, "5H");
		// The last card is about to be played, so the call must already stand; _call sets it
		// directly without playing the turns before it.
		_call(last_ace, 0);
		_check("an Ace may be the winning card",
		       KadiEngine::apply_action(last_ace, 0, TableFixture::play({"AH"})).ok, true,
		       "a published variant agrees with the engine: plain finishers only");
		_check("an Ace opens on anything", LegalMoves::can_open(TableFixture::build({{"AH", "9D"}, {"9S"}}, "5H"), "AH"),
		       true);

		_section("=== Questions (8 / Q) ===");
		_check("[8H, 4H] is a legal chain",
		       LegalMoves::can_play_sequence(TableFixture::build({{"8H", "4H", "2C"}, {"9D"}}, "5H"), 0,
		                                     Json::array({"8H", "4H"})),
		       true);
		// Playing 8H leaves 9D alone, and a one-card draw brings the hand back to 2, the size of
		// the dealt hand used as the reference. Both sides are cast to int because _check needs
		// one type that text_of can print.
		const Hands question = {{"8H", "9D"}, {"4C"}};
		_check("an unanswered 8 draws one card",
		       static_cast<int>(_play_of(question, "5H", 0, {"8H"}).hand_of(0).size()),
		       static_cast<int>(question[0].size()), "engine draws one card, as the reference does");

		_section("=== Jacks / Kings ===");
		// The spare 7H keeps the hand from running empty, so only the effect of the Jacks is
		// measured. The King checks keep one for the same reason.
		_check("a pair of Jacks skips two seats",
		       _play_of({{"JH", "JD", "7H"}, {"9D"}, {"4C"}}, "5H", 0, {"JH", "JD"}).jump_pending, 2);
		_check("a King reverses the direction", _play_of({{"KH", "7H"}, {"9D"}, {"4C"}}, "5H", 0, {"KH"}).direction, -1);
		// Two Kings turn the direction twice, from 1 to -1 and back to 1.
		_check("a pair of Kings cancels the reverse",
		       _play_of({{"KH", "KD", "7H"}, {"9D"}, {"4C"}}, "5H", 0, {"KH", "KD"}).direction, 1);

		_section("=== Winning / cardless ===");
		GameState last_jack = TableFixture::build({{"JH"}, {"9D", "2C"}, {"4H"}}, "5H");
		_call(last_jack, 0);
		_check("a last Jack cannot win", _play(last_jack, 0, {"JH"}).winner, -1, "engine now holds it cardless");
		// The default rules are changed here so that special cards may finish, since seats 0 and 1
		// both go out on an Ace.
		HouseRules aces_finish;
		aces_finish.specials_can_finish = true;
		GameState cardless = TableFixture::build({{"AH"}, {"AC"}, {"9H", "4C"}}, "5H", aces_finish);
		for (int seat = 0; seat < cardless.player_count(); ++seat) {
			_call(cardless, seat);
		}
		// The three plays must stay in seat order, as each starts from the state the last one
		// left. Seat 0 goes cardless demanding hearts, seat 1 goes cardless on its own Ace, and
		// seat 2 plays 4C and still holds 9H.
		cardless = _play(cardless, 0, {"AH"}, Json{{action_keys::DEMAND_SUIT, "H"}});
		cardless = _play(cardless, 1, {"AC"});
		cardless = _play(cardless, 2, {"4C"});
		_check("nobody wins while a player is cardless", cardless.winner, 0,
		       "A was cardless first; B's re-demand queues behind");

		_section("=== Pick and play ===");
		_check("a cardless pick keeps the turn", _pick_after_draw({}), true,
		       "reference also lets an empty hand draw and play at once");
		_check("a hand still holding cards spends the draw", _pick_after_draw({"9C"}), true,
		       "reference lets anyone draw and play; this house rule is for empty hands only");

		_section("=== Niko Kadi timing ===");
		// Playing 5H leaves 7H and 7S, the two cards of one rank that the check is about.
		GameState declare = TableFixture::build({{"5H", "7H", "7S"}, {"9D"}}, "5H");
		TableFixture::with_window(declare);
		_check("declare at two same-rank cards", _play(declare, 0, {"5H"}).declare_pending, 0,
		       "reference shouts at exactly two cards");

		_out << "\n=== " << _matches << " match / " << _diffs << " diff ===\n";
		return 0;
	}

private:
	void _section(std::string_view header) { _out << header << "\n"; }

	// Both values share one type, so a bool cannot be compared with an int by accident. The result
	// picks which counter to raise, and "DIFF " carries a trailing blank to line up with "MATCH".
	template <typename T>
	void _check(std::string_view name, T engine, T reference, std::string_view note = {}) {
		const bool same = engine == reference;
		(same ? _matches : _diffs) += 1;
		_out << (same ? "MATCH" : "DIFF ") << " | " << padded(std::string(name), NAME_WIDTH)
		     << " engine=" << padded(text_of(engine), VALUE_WIDTH) << " typical=" << padded(text_of(reference), VALUE_WIDTH)
		     << " " << note << "\n";
	}

	// The position with seat 0 to act, the declare window and pick-and-play off, after seat's play.
	static GameState _play_of(const Hands& hands, std::string_view top, int seat, const Codes& cards,
	                          const HouseRules& rules = HouseRules{}) {
		return _play(TableFixture::build(hands, top, rules), seat, cards);
	}

	// The state after seat plays cards (the same state when the engine refuses).
	static GameState _play(const GameState& state, int seat, const Codes& cards, const Json& extra = Json::object()) {
		return KadiEngine::apply_action(state, seat, TableFixture::play(cards, extra)).state;
	}

	// A standing call, as a call in time leaves it.
	static void _call(GameState& state, int seat) {
		// Writes the call straight into the state, with the grace count taken from that state's
		// own rules, so a fixture built with other rules gets its own count.
		state.kadi_called[static_cast<std::size_t>(seat)] = true;
		state.kadi_grace[static_cast<std::size_t>(seat)] = state.rules().kadi_grace_turns;
	}

	// Pick-and-play on, top 5H, draw pile 2D then 7H (7H comes first); seat 0 holds hand and draws.
	static bool _pick_after_draw(const Codes& hand) {
		GameState state = TableFixture::build({hand, {"4D"}}, "5H");
		TableFixture::with_pick_and_play(state);
		// Cleared first so that the fixture's own pile cannot decide the draw. Cards come off the
		// back: 7H, a heart like the top 5H, is drawn before 2D.
		state.draw_pile.clear();
		state.draw_pile.push_back(card_of("2D"));
		state.draw_pile.push_back(card_of("7H"));
		const Json draw = {{action_keys::TYPE, LegalMoves::DRAW}};
		return KadiEngine::apply_action(state, 0, draw).state.picked_this_turn;
	}

	std::ostream& _out;
	int _matches = 0;
	int _diffs = 0;
};

}  // namespace

// A new object for each call, so the counts start from zero.
int print_rulings_report(std::ostream& out) {
	return Rulings(out).run();
}

}  // namespace kadi
