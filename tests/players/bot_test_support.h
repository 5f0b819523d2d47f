/*
 * Builds the Json values that the bot and card tracker tests feed in: a player's view, moves to
 * choose from, and single events for the tests to gather into batches. Both deal and seat_event
 * fill a payload and pass it to event, which numbers and wraps it through kadi::Events::make. That
 * numbering is the one piece of shared state; the other helpers build a fresh value from their
 * arguments.
 */
#pragma once
// Hand-made views, moves and event batches for the bot tests. A view holds every key the scorer
// reads, with the table quiet: seat 0 of two, nothing owed or pending, no window, no calls.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "platform/json.h"
#include "players/bot.h"

namespace kadi_test {

using kadi::Bot;
using kadi::Json;
using kadi::Personality;
using Codes = std::vector<std::string>;

inline Json play(const Codes& cards) {
	Json out = Json::object();
	out["type"] = kadi::LegalMoves::PLAY;
	out["cards"] = cards;
	return out;
}

inline Json move(std::string_view type) {
	Json out = Json::object();
	out["type"] = type;
	return out;
}

inline Json play_demanding_suit(const Codes& cards, const std::string& suit) {
	Json out = play(cards);
	out["demand_suit"] = suit;
	return out;
}

inline Json moves(std::initializer_list<Json> list) { return Json(list); }

// counts: every seat's hand size; the own entry is taken from the hand when left at -1.
inline Json view_of(const Codes& hand, int seat = 0, std::vector<int> counts = {-1, 5}) {
	namespace k = kadi::state_keys;
	for (int& n : counts) {
		if (n < 0) {
			n = static_cast<int>(hand.size());
		}
	}
	// The own entry is overwritten even when the caller gave a size. With seat 1, the default
	// counts and a hand of two cards, the loop turns -1 into 2 and this step turns 5 into 2,
	// leaving {2, 2}; pass counts to give the opponent another size.
	if (seat >= 0 && seat < static_cast<int>(counts.size())) {
		counts[static_cast<std::size_t>(seat)] = static_cast<int>(hand.size());
	}
	Json view = Json::object();
	view[k::SEAT] = seat;
	view[k::PLAYER_COUNT] = counts.size();
	view[k::TURN] = seat;
	view[k::DIRECTION] = 1;
	view[k::HAND] = hand;
	view[k::HAND_COUNTS] = counts;
	view[k::PENALTY_STACK] = 0;
	view[k::PENALTY_FROM] = -1;
	view[k::JUMP_PENDING] = 0;
	view[k::DECLARE_PENDING] = -1;
	view[k::KADI_CALLED] = std::vector<bool>(counts.size(), false);
	view[k::ON_KADI] = false;
	view[k::DECLARE_WINDOW] = false;
	view[k::KNOCKOUT] = false;
	view[k::CARDLESS_PLAY] = true;
	view[k::SPECIALS_CAN_FINISH] = false;
	return view;
}

// The counter lasts as long as the test process and is shared by callers in every source file, so
// a number depends on which tests ran before. Compare order, not exact values.
inline Json event(std::string_view type, Json payload = Json::object()) {
	static std::int64_t seq = 0;
	return kadi::Events::make(++seq, type, payload);
}

inline Json deal(int players) {
	Json payload = Json::object();
	payload["players"] = players;
	payload["eliminated"] = std::vector<bool>(static_cast<std::size_t>(players), false);
	payload["hand_size"] = 7;
	payload["top"] = "5H";
	return event(kadi::Events::CARDS_DEALT, payload);
}

inline Json seat_event(std::string_view type, int player, std::initializer_list<std::pair<std::string, Json>> more = {}) {
	Json payload = Json::object();
	payload["player"] = player;
	for (const auto& [key, value] : more) {
		// Extras go in after the player, so an extra keyed "player" would replace the argument.
		payload[key] = value;
	}
	return event(type, payload);
}

inline const char* name_of(Personality style) {
	switch (style) {
		case Personality::ADVERSARIAL: return "adversarial";
		case Personality::FRIENDLY: return "friendly";
		case Personality::CHAOTIC: return "chaotic";
		default: return "calm";
	}
}

inline constexpr Personality ALL_PERSONALITIES[] = {Personality::CALM, Personality::ADVERSARIAL,
                                                    Personality::FRIENDLY, Personality::CHAOTIC};
// The personalities without chance in their scores.
inline constexpr Personality STEADY_PERSONALITIES[] = {Personality::CALM, Personality::ADVERSARIAL,
                                                       Personality::FRIENDLY};

}  // namespace kadi_test
