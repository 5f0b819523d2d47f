#pragma once
// What the hand needs while a multi-card pick grows, answered from the seat's move list alone (the
// list LegalMoves::enumerate gives, in its order). Knows no rules, holds no state, changes nothing.
//
// A pick is an ordered list of codes, first pick first; it matches a move only card by card from
// the front. Codes compare as plain text, so two copies of one card are the same code. Only a
// move's "type" and, for "play", its "cards" are read.
#include <set>
#include <string>
#include <vector>

#include "platform/json.h"

namespace kadi {

class Selection {
public:
	using CardSet = std::set<std::string>;
	using Pick = std::vector<std::string>;

	// The first card of every "play" move.
	static CardSet openers(const Json& moves);
	// Some "play" move begins with the pick; false for an empty pick.
	static bool is_prefix(const Json& moves, const Pick& cards);
	// The first "play" move whose cards equal the pick in order and length; an empty object when
	// none does or the pick is empty.
	static Json exact(const Json& moves, const Pick& cards);
	// The cards that can follow the pick: for every longer "play" move that begins with it, the
	// card at the pick's length. For an empty pick these are the openers.
	static CardSet extenders(const Json& moves, const Pick& cards);
	// Every "play" move whose first card is code, in list order.
	static Json starting_with(const Json& moves, const std::string& code);
	// "draw" or "accept_skip" when that is the only thing the player may do (a Kadi call or a pass
	// offered beside it does not count), else "".
	static std::string forced(const Json& moves);

	// The cards of a "play" move (empty for any other move or a malformed one).
	static Pick cards_of(const Json& move);
};

}  // namespace kadi
