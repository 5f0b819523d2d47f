#pragma once
// The computer player. One scorer prices every offered move from the bot's personality, the
// shared weights and its card tracker's beliefs; the chaotic personality adds seeded chance; the
// best move may be swapped for a false Kadi call when the bluff cadence allows; an Ace play gets
// the suit or card it demands. Each decision reseeds the bot's own generator from its name, the
// view and the moves, so asking again (explain for a capture, then choose_action) gives the same
// answer and never moves a later choice.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "locale/string_keys.h"
#include "platform/json.h"
#include "platform/rng.h"
#include "players/bluff_cadence.h"
#include "players/bot_personality.h"
#include "players/bot_weights.h"
#include "players/card_tracker.h"
#include "players/player.h"

namespace kadi {

namespace bot_detail {
struct Table;
struct OfferedMove;
}  // namespace bot_detail

class RecordText;

class Bot : public Player {
public:
	// The suit or card an Ace play demands; neither for any other move.
	struct Demand {
		Suit suit = SUIT_NONE;
		Card card = NO_CARD;
	};
	// One decision: the scores of the offered moves and the one chosen.
	struct Decision {
		bool any = false;  // a move was offered
		std::size_t best = 0;
		Demand demand;
		std::vector<double> scores;
		bool bluff = false;
		// Back to a fresh decision, the scores keeping their room.
		void reset() {
			any = false;
			best = 0;
			demand = Demand{};
			scores.clear();
			bluff = false;
		}
	};

	static constexpr std::string_view DEFAULT_NAME = "Bot";
	static constexpr int BOT_VERSION = 4;
	static constexpr std::int64_t DECISION_SEED = 51717;
	static constexpr double CHAOS_NOISE = 80.0;
	static constexpr double CHAOS_WILD_RATE = 0.12;
	// The score of a move that must not be chosen on its merits.
	static constexpr double NEVER = -1000000000.0;
	// Chance of a false call by personality, and the weights used where the shipped file gives none.
	static constexpr std::array<double, PERSONALITY_COUNT> BLUFF_RATE = kadi::BLUFF_RATE;
	static constexpr const std::array<WeightDefault, WEIGHT_COUNT>& DEFAULT_WEIGHTS = kadi::DEFAULT_WEIGHTS;

	static constexpr std::array<PersonaRow, 4> LOCAL_CAST = {{
		{string_keys::PLAYER_1, Personality::ADVERSARIAL, "baraka_bot", "#f5c518"},
		{string_keys::PLAYER_2, Personality::CHAOTIC, "zawadi_bot", "#d92b2b"},
		{string_keys::PLAYER_3, Personality::CALM, "juma_bot", "#7b2ff7"},
		{string_keys::PLAYER_4, Personality::CALM, "amani_bot", "#2e8b57"},
	}};
	// The opponents of a local table, and the fourth bot of a table of bots.
	static constexpr std::array<CastRow, 3> TRIO = {{
		{string_keys::PLAYER_1, Personality::ADVERSARIAL},
		{string_keys::PLAYER_2, Personality::CHAOTIC},
		{string_keys::PLAYER_3, Personality::CALM},
	}};
	static constexpr CastRow SPARE = {string_keys::PLAYER_4, Personality::CALM};

	explicit Bot(std::string player_name = std::string(DEFAULT_NAME), Personality style = Personality::CALM);

	// The report's "chosen": one of the offered moves, with a demand added to an Ace play.
	Json choose_action(const Json& view, const Json& legal_moves) override;
	// Feeds the tracker and runs the bluff counter.
	void observe_events(const Json& events) override;
	// The typed road: the same decision and the same observation, read from the state and the
	// typed events instead of their dictionary forms.
	bool choose_move(const GameState& state, int seat, const MoveList& legal, ParsedAction& chosen) override;
	void observe(const EventList& events, const Json& events_json) override;
	bool is_interactive() const override;

	// The decision report: {"chosen", "scores": [{"action", "score"}...], "beliefs"} and "bluff"
	// true when the choice is a false call put in place of the scored best.
	Json explain(const Json& view, const Json& legal_moves);
	// The same report for the last choose_move, given that decision's moves in their dictionary form:
	// explain for the same position without deciding again. An empty object before any choose_move.
	Json explain_last(const Json& legal_moves) const;
	// The text of explain_last(legal.to_json()), as a capture holds it, for the moves that last
	// choose_move was given, without building the report.
	void write_last_report(RecordText& out, const MoveList& legal) const;
	// What that text is made from, copied out so it can be written later (on another thread) while
	// the bot goes on deciding; taking it again reuses its room, so a recorder that keeps many of
	// them allocates nothing once warm.
	struct LastReport {
		std::optional<Decision> decision;  // none before any choose_move
		bool beliefs = false;              // the tracker had a round
		CardTracker::Snapshot snapshot;
	};
	void take_last_report(LastReport& out) const;
	static void write_report(RecordText& out, const LastReport& report, const MoveList& legal);

	// The deck the tracker counts against. A tracker that has not seen a deal yet is dropped so the
	// next one counts against the new deck; one inside a round keeps its deck.
	void set_deck_spec(int deck_count, int jokers_per_deck);

	std::string personality_name() const;
	static std::string personality_name_of(Personality style);

	// Roster: one row per persona {"name", "username", "personality", "color", "tagline",
	// "chaos_noise", "wild_rate"}, named in the current language.
	static Json local_roster();
	// Persona lookups by the current display text of the cast keys; false or "" for no persona.
	static bool is_bot_name(std::string_view who);
	static std::string username_of(std::string_view who);
	static std::string color_of(std::string_view who);
	// TRIO, or TRIO and SPARE, in an order shuffled by the seed.
	static std::vector<CastRow> cast_for(std::int64_t game_seed);
	static std::vector<CastRow> full_roster_for(std::int64_t game_seed);
	// All 26 weights with the values in force.
	static Json current_weights();

	// The seed of one decision: DECISION_SEED plus the 32-bit FNV-1a hash of the bot's name followed
	// directly by the JSON text compact(sorted([view, legal moves])) (keys sorted, no spaces).
	static std::int64_t decision_seed(std::string_view bot_name, const Json& view, const Json& legal_moves);
	// The same seed for the seat's view of the state and the listing, without building either.
	static std::int64_t decision_seed(std::string_view bot_name, const GameState& state, int seat, const MoveList& legal);

	// The bot's beliefs; null until it has observed a batch or made a decision.
	const CardTracker* tracker() const { return _tracker.get(); }

	const Personality personality;

private:
	Decision _decide(const Json& view, const Json& legal_moves);
	// The typed decision, made into out's room (its scores keep their capacity).
	void _decide(const GameState& state, int seat, const MoveList& legal, Decision& out);
	// Scores the offered moves (the dice seeded) and settles the choice.
	void _score(const bot_detail::Table& table, const std::vector<bot_detail::OfferedMove>& moves, bool bluff_open,
	            Decision& out);
	void _show_view(const Json& view);
	CardTracker& _ensure_tracker();
	Json _report(const Decision& decision, const Json& legal_moves) const;

	std::unique_ptr<CardTracker> _tracker;
	std::array<int, 2> _deck_spec = {2, 2};
	int _rounds_since_bluff = Bluff::CADENCE_ROUNDS;
	int _seat = -1;
	Rng _dice;
	// The last choose_move's decision, remade in place by the next one.
	std::optional<Decision> _last;
};

}  // namespace kadi
