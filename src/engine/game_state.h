#pragma once
// The whole state of one round. Hands and piles are fixed-capacity byte vectors (see cards.h for
// the card encoding); the last entry of a pile is its top. Seat lists hold one entry per seat, up to
// MAX_SEATS. The rules are shared, immutable, by a state and all its clones: a clone is a plain copy.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/cards.h"
#include "engine/fixed_vec.h"
#include "engine/house_rules.h"
#include "platform/json.h"
#include "platform/rng.h"

namespace kadi {

inline constexpr int MAX_SEATS = 8;
// Every card of a state lies in exactly one hand or pile, and there are at most this many.
inline constexpr int MAX_CARDS = 512;

using CardList = FixedVec<Card, MAX_CARDS>;
using SeatList = FixedVec<std::int8_t, MAX_SEATS>;

enum class Phase : std::uint8_t { PLAY = 0, CATCH_WINDOW = 1, ROUND_OVER = 2, MATCH_OVER = 3 };
// "play", "catch_window", "round_over", "match_over".
std::string_view phase_name(Phase phase);

class GameState {
public:
	static constexpr int VISIBLE_DISCARDS = 5;

	// A state for player_count seats (clamped to 1..MAX_SEATS), the rules (defaults when null) and a
	// generator seeded with game_seed.
	explicit GameState(int player_count = 2, std::shared_ptr<const HouseRules> rules = nullptr, std::int64_t game_seed = 0);
	GameState(int player_count, const HouseRules& rules, std::int64_t game_seed = 0);

	const HouseRules& rules() const { return *_rules.ptr; }
	const std::shared_ptr<const HouseRules>& shared_rules() const { return _rules.ptr; }
	// Gives this state (and only this state and its later clones) new rules.
	void set_rules(const HouseRules& rules) { _rules.ptr = std::make_shared<const HouseRules>(rules); }

	int player_count() const { return _player_count; }
	int alive_count() const;
	bool is_alive(int seat) const {
		return seat >= 0 && seat < _player_count && !eliminated[static_cast<std::size_t>(seat)];
	}
	int first_alive_from(std::int64_t seat) const;
	Card top_card() const { return discard_pile.empty() ? NO_CARD : discard_pile.back(); }
	CardList& hand_of(int seat) { return hands[static_cast<std::size_t>(seat)]; }
	const CardList& hand_of(int seat) const { return hands[static_cast<std::size_t>(seat)]; }
	int player_after(int from, int steps = 1) const {
		// The usual step, one seat on to a seat still in, is made here; the rest walk.
		if (steps == 1 && from >= 0 && from < _player_count && (direction == 1 || direction == -1)) {
			int seat = from + direction;
			seat += seat < 0 ? _player_count : 0;
			seat -= seat >= _player_count ? _player_count : 0;
			if (!eliminated[static_cast<std::size_t>(seat)]) {
				return seat;
			}
		}
		return walk_after(from, steps);
	}
	bool is_heads_up() const { return alive_count() == 2; }
	std::int64_t next_seq() { return ++seq; }
	// Up to the last VISIBLE_DISCARDS discards, oldest first.
	std::span<const Card> recent_discards() const;
	// Total of cards over hands and piles.
	int card_total() const;
	// Each card in exactly one place is structural; this checks the lists agree with each other.
	bool is_consistent() const;

	GameState clone() const { return *this; }

	Json to_dict() const;
	// Rebuilds a state; nothing (with a reason in *error when given) when a required key is
	// missing or any value cannot be taken.
	static std::optional<GameState> from_dict(const Json& data, std::string* error = nullptr);
	Json view_for(int seat) const;

	bool operator==(const GameState& other) const;

	// Fields, in the order of the dictionary form's meaning.
	std::array<CardList, MAX_SEATS> hands{};
	CardList draw_pile;
	CardList discard_pile;
	int current = 0;
	int direction = 1;
	int penalty_stack = 0;
	int penalty_from = -1;
	CardList penalty_cards;
	FixedVec<std::int8_t, MAX_CARDS> penalty_adders;
	SeatList penalty_finishers;
	int jump_pending = 0;
	Suit demanded_suit = SUIT_NONE;
	Card demanded_card = NO_CARD;
	int demanded_by = -1;
	int awaiting_answer = -1;
	std::array<bool, MAX_SEATS> kadi_called{};
	std::array<int, MAX_SEATS> kadi_grace{};
	int declare_pending = -1;
	bool extra_turn_active = false;
	bool picked_this_turn = false;
	Phase phase = Phase::PLAY;
	int pending_finisher = -1;
	SeatList catch_candidates;
	int winner = -1;
	std::array<int, MAX_SEATS> scores{};
	std::array<bool, MAX_SEATS> eliminated{};
	std::int64_t seq = 0;
	Rng rng;

private:
	int walk_after(int from, int steps) const;

	// The rules' pointer, which a state copied over a state of the same round (the engine's every
	// step) already holds: that copy leaves the count alone, which would cost two locked updates.
	struct SharedRules {
		std::shared_ptr<const HouseRules> ptr;
		SharedRules() = default;
		explicit SharedRules(std::shared_ptr<const HouseRules> p) : ptr(std::move(p)) {}
		SharedRules(const SharedRules&) = default;
		SharedRules(SharedRules&&) noexcept = default;
		SharedRules& operator=(const SharedRules& other) {
			if (ptr != other.ptr) {
				ptr = other.ptr;
			}
			return *this;
		}
		SharedRules& operator=(SharedRules&&) noexcept = default;
	};
	SharedRules _rules;
	int _player_count = 2;
};

// Keys of the state's dictionary form and of the per-seat view.
namespace state_keys {
inline constexpr std::string_view AWAITING_ANSWER = "awaiting_answer";
inline constexpr std::string_view CATCH_CANDIDATES = "catch_candidates";
inline constexpr std::string_view CURRENT = "current";
inline constexpr std::string_view DECLARE_PENDING = "declare_pending";
inline constexpr std::string_view DEMANDED_BY = "demanded_by";
inline constexpr std::string_view DEMANDED_CARD = "demanded_card";
inline constexpr std::string_view DEMANDED_SUIT = "demanded_suit";
inline constexpr std::string_view DIRECTION = "direction";
inline constexpr std::string_view DISCARD_PILE = "discard_pile";
inline constexpr std::string_view DRAW_PILE = "draw_pile";
inline constexpr std::string_view ELIMINATED = "eliminated";
inline constexpr std::string_view EXTRA_TURN_ACTIVE = "extra_turn_active";
inline constexpr std::string_view HANDS = "hands";
inline constexpr std::string_view JUMP_PENDING = "jump_pending";
inline constexpr std::string_view KADI_CALLED = "kadi_called";
inline constexpr std::string_view KADI_GRACE = "kadi_grace";
inline constexpr std::string_view PENALTY_ADDERS = "penalty_adders";
inline constexpr std::string_view PENALTY_CARDS = "penalty_cards";
inline constexpr std::string_view PENALTY_FINISHERS = "penalty_finishers";
inline constexpr std::string_view PENALTY_FROM = "penalty_from";
inline constexpr std::string_view PENALTY_STACK = "penalty_stack";
inline constexpr std::string_view PENDING_FINISHER = "pending_finisher";
inline constexpr std::string_view PHASE = "phase";
inline constexpr std::string_view PICKED_THIS_TURN = "picked_this_turn";
inline constexpr std::string_view RNG_SEED = "rng_seed";
inline constexpr std::string_view RNG_STATE = "rng_state";
inline constexpr std::string_view RULES = "rules";
inline constexpr std::string_view SCORES = "scores";
inline constexpr std::string_view SEQ = "seq";
inline constexpr std::string_view WINNER = "winner";
// View-only keys.
inline constexpr std::string_view SEAT = "seat";
inline constexpr std::string_view PLAYER_COUNT = "player_count";
inline constexpr std::string_view TURN = "turn";
inline constexpr std::string_view HAND = "hand";
inline constexpr std::string_view HAND_COUNTS = "hand_counts";
inline constexpr std::string_view TOP_CARD = "top_card";
inline constexpr std::string_view RECENT_DISCARDS = "recent_discards";
inline constexpr std::string_view DISCARD_COUNT = "discard_count";
inline constexpr std::string_view DRAW_COUNT = "draw_count";
inline constexpr std::string_view ON_KADI = "on_kadi";
inline constexpr std::string_view DECLARE_WINDOW = "declare_window";
inline constexpr std::string_view KNOCKOUT = "knockout";
inline constexpr std::string_view CARDLESS_PLAY = "cardless_play";
inline constexpr std::string_view PICK_AND_PLAY = "pick_and_play";
inline constexpr std::string_view SPECIALS_CAN_FINISH = "specials_can_finish";
}  // namespace state_keys

// JSON helpers for card lists.
Json cards_to_json(std::span<const Card> cards);
// Every entry must be a known card code; nothing otherwise.
std::optional<std::vector<Card>> cards_from_json(const Json& value);

}  // namespace kadi
