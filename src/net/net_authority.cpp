#include "net/net_authority.h"

#include <algorithm>

#include "engine/cards.h"
#include "engine/legal_moves.h"

namespace kadi {

namespace {

constexpr std::array<std::string_view, 4> ACTION_KEYS = {
	action_keys::TYPE, action_keys::CARDS, action_keys::DEMAND_SUIT, action_keys::DEMAND_CARD};

Verdict refuse(std::string_view reason, int seat) {
	Verdict out;
	out.seat = seat;
	out.reason = std::string(reason);
	return out;
}

bool is_suit_letter(const Json& value) {
	if (!value.is_string()) {
		return false;
	}
	const auto& text = value.get_ref<const std::string&>();
	return std::find(std::begin(Cards::SUITS), std::end(Cards::SUITS), text) != std::end(Cards::SUITS);
}

// One rank letter and one suit letter: a demand names an ordinary card, never a joker.
bool is_rank_suit_code(const Json& value) {
	if (!value.is_string()) {
		return false;
	}
	const auto& text = value.get_ref<const std::string&>();
	return text.size() == 2 && parse_card(text).has_value();
}

}  // namespace

int NetAuthority::actor_of(const GameState* state) {
	if (state == nullptr) {
		return -1;
	}
	switch (state->phase) {
	case Phase::ROUND_OVER:
	case Phase::MATCH_OVER:
		return -1;
	case Phase::CATCH_WINDOW:
		return state->catch_candidates.empty() ? -1 : state->catch_candidates[0];
	case Phase::PLAY:
		break;
	}
	return state->current;
}

bool NetAuthority::is_offered(const GameState& state, int seat, const Json& action) {
	if (!action.is_object()) {
		return false;
	}
	for (auto it = action.begin(); it != action.end(); ++it) {
		if (std::find(ACTION_KEYS.begin(), ACTION_KEYS.end(), it.key()) == ACTION_KEYS.end()) {
			return false;
		}
	}
	if (const auto suit = action.find(action_keys::DEMAND_SUIT); suit != action.end() && !is_suit_letter(*suit)) {
		return false;
	}
	if (const auto card = action.find(action_keys::DEMAND_CARD); card != action.end() && !is_rank_suit_code(*card)) {
		return false;
	}
	// "cards", when present, must be a list of card codes; absent counts as the empty list.
	if (const auto cards = action.find(action_keys::CARDS); cards != action.end() && !cards->is_array()) {
		return false;
	}
	const ParsedAction parsed = parse_action(action);
	if (parsed.type == MoveType::UNKNOWN || !parsed.cards_valid) {
		return false;
	}
	MoveList offered;
	LegalMoves::enumerate(state, seat, offered);
	return offered.contains(parsed.move());
}

Verdict NetAuthority::admit(const GameState* state, const TokenSeats& seats_by_token, const ParsedMessage& message,
                            std::int64_t cursor) {
	if (!message.ok) {
		return refuse(net_words::REJECT_ILLEGAL, -1);
	}
	const auto holder = message.token.empty() ? seats_by_token.end() : seats_by_token.find(message.token);
	if (holder == seats_by_token.end()) {
		return refuse(net_words::REJECT_UNKNOWN_TOKEN, -1);
	}
	const int seat = holder->second;
	if (message.type != NetProtocol::ACTION) {
		return refuse(net_words::REJECT_ILLEGAL, seat);
	}
	const Json& action = member(message.data, net_keys::ACTION);
	if (!action.is_object()) {
		return refuse(net_words::REJECT_ILLEGAL, seat);
	}
	// A cursor that is there but is no number proves nothing about what the sender has seen, so it
	// counts as behind.
	const auto sent_cursor = message.data.find(net_keys::CURSOR);
	if (sent_cursor != message.data.end() &&
	    (!sent_cursor->is_number() || json_int(*sent_cursor, cursor) < cursor)) {
		return refuse(net_words::REJECT_STALE, seat);
	}
	// Nobody acts without a state or once the round is over, whatever seat the token names.
	const int actor = actor_of(state);
	if (state == nullptr || actor < 0 || actor != seat) {
		return refuse(net_words::REJECT_NOT_YOUR_TURN, seat);
	}
	if (!is_offered(*state, seat, action)) {
		return refuse(net_words::REJECT_ILLEGAL, seat);
	}
	Verdict out;
	out.ok = true;
	out.seat = seat;
	out.action = action;
	return out;
}

}  // namespace kadi
