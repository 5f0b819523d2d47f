#pragma once
// The seat interface: every seat is a Player that picks one of the offered moves and hears every
// batch of events. Drivers (the match runner, the table's turn driver) see bots, people and remote
// peers only through it, and tell them apart only by is_interactive.
#include <string>
#include <string_view>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/moves.h"
#include "platform/json.h"

namespace kadi {

class Player {
public:
	explicit Player(std::string player_name = "Player") : name(std::move(player_name)) {}
	virtual ~Player() = default;

	// view: the seat's own view (GameState::view_for); legal_moves: LegalMoves::enumerate's list.
	// Returns one of the offered moves (a play of Aces may add "demand_suit" or "demand_card"), or
	// the empty object for no answer. The base takes the first move.
	virtual Json choose_action(const Json& view, const Json& legal_moves);
	// Every batch of engine events at the table, in order, starting with each deal.
	virtual void observe_events(const Json& events);
	// True when a person acts for the seat; drivers never ask such a seat for a move.
	virtual bool is_interactive() const;

	// The typed road for drivers that hold the state itself (the match runner): the seat's answer
	// from the state and the offered moves, with what choose_action would give for the seat's view
	// and the moves' dictionary forms. False when the player has no such road; the driver then asks
	// choose_action.
	virtual bool choose_move(const GameState& state, int seat, const MoveList& legal, ParsedAction& chosen);
	// A batch in both forms; the base hands the dictionary form to observe_events.
	virtual void observe(const EventList& events, const Json& events_json);

	std::string name;
};

// The person at this device.
class Human : public Player {
public:
	static constexpr std::string_view DEFAULT_NAME = "Wewe";
	explicit Human(std::string player_name = std::string(DEFAULT_NAME)) : Player(std::move(player_name)) {}
	bool is_interactive() const override;
};

// A person at another table; its moves arrive over the link, so it never answers for itself.
class NetworkPeer : public Player {
public:
	explicit NetworkPeer(std::string player_name = "Player", int player_seat = -1, int peer = -1)
		: Player(std::move(player_name)), seat(player_seat), peer_id(peer) {}
	Json choose_action(const Json& view, const Json& legal_moves) override;
	bool is_interactive() const override;

	int seat = -1;
	int peer_id = -1;
};

}  // namespace kadi
