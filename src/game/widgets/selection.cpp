/*
 * Answers each question by scanning the move list it is handed, with cards_of turning a move into
 * plain codes for the others to compare. Anything that is not a list is scanned as an empty one,
 * so bad input gives the same answers as no moves.
 */
#include "game/widgets/selection.h"

#include "engine/legal_moves.h"
#include "engine/moves.h"

namespace kadi {

namespace {

bool is_play(const Json& move) { return json_string(member(move, action_keys::TYPE)) == LegalMoves::PLAY; }

// An empty pick matches every "play" move, which extenders relies on and is_prefix rules out
// beforehand. The length check comes first because the loop indexes cards by the pick's positions.
bool begins_with(const Json& move, const Selection::Pick& pick) {
	if (!is_play(move)) {
		return false;
	}
	const Selection::Pick cards = Selection::cards_of(move);
	if (cards.size() < pick.size()) {
		return false;
	}
	for (std::size_t i = 0; i < pick.size(); ++i) {
		if (cards[i] != pick[i]) {
			return false;
		}
	}
	return true;
}

// Returns a reference, so the stand-by empty list is static; a local one would be gone before the
// caller's loop began.
const Json& as_list(const Json& moves) {
	static const Json EMPTY = Json::array();
	return moves.is_array() ? moves : EMPTY;
}

}  // namespace

Selection::Pick Selection::cards_of(const Json& move) {
	Pick out;
	if (!is_play(move)) {
		return out;
	}
	const Json& cards = member(move, action_keys::CARDS);
	if (!cards.is_array()) {
		return out;
	}
	for (const Json& card : cards) {
		out.push_back(json_string(card));
	}
	return out;
}

Selection::CardSet Selection::openers(const Json& moves) {
	CardSet out;
	for (const Json& move : as_list(moves)) {
		const Pick cards = cards_of(move);
		if (!cards.empty()) {
			out.insert(cards.front());
		}
	}
	return out;
}

bool Selection::is_prefix(const Json& moves, const Pick& cards) {
	if (cards.empty()) {
		return false;
	}
	for (const Json& move : as_list(moves)) {
		if (begins_with(move, cards)) {
			return true;
		}
	}
	return false;
}

Json Selection::exact(const Json& moves, const Pick& cards) {
	if (!cards.empty()) {
		for (const Json& move : as_list(moves)) {
			if (is_play(move) && cards_of(move) == cards) {
				return move;
			}
		}
	}
	return Json::object();
}

Selection::CardSet Selection::extenders(const Json& moves, const Pick& cards) {
	CardSet out;
	for (const Json& move : as_list(moves)) {
		if (!begins_with(move, cards)) {
			continue;
		}
		const Pick move_cards = cards_of(move);
		// A move equal to the pick has no card at that position and is passed over. With pick A
		// and moves A, A-B and A-C-B the result is B and C.
		if (move_cards.size() > cards.size()) {
			out.insert(move_cards[cards.size()]);
		}
	}
	return out;
}

Json Selection::starting_with(const Json& moves, const std::string& code) {
	Json out = Json::array();
	for (const Json& move : as_list(moves)) {
		const Pick cards = cards_of(move);
		if (!cards.empty() && cards.front() == code) {
			out.push_back(move);
		}
	}
	return out;
}

std::string Selection::forced(const Json& moves) {
	std::string kind;
	bool conflict = false;
	// "draw" beside "pass" gives "draw"; "draw" beside "accept_skip", or beside any "play", gives
	// "". A list with neither "draw" nor "accept_skip" leaves kind empty, so it also gives "".
	for (const Json& move : as_list(moves)) {
		const std::string type = json_string(member(move, action_keys::TYPE));
		if (type == LegalMoves::DRAW || type == LegalMoves::ACCEPT_SKIP) {
			if (!kind.empty() && kind != type) {
				conflict = true;
			}
			kind = type;
		} else if (type == LegalMoves::CALL_KADI || type == LegalMoves::PASS) {
			continue;
		} else {
			conflict = true;
		}
	}
	return conflict ? std::string() : kind;
}

}  // namespace kadi
