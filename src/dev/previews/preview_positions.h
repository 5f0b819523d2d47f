#pragma once
// The preview cast and the staged positions of the table previews: seat 0 the person ("You"),
// seats 1 to 3 bots with the local cast's persona names and the personalities adversarial, chaotic
// and calm. Each position is four hands (seats 0 to 3) and the top of the discard pile.
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_state.h"
#include "game/table/table_screen.h"

namespace kadi::preview {

enum class Position { STANDARD, SUITS, RESULTS, PLAYABLE, FORCED, LONE_EIGHT, LONE_FOUR, CHAIN };

struct PositionCards {
	std::vector<std::vector<std::string>> hands;
	std::string top;
};

// The seat count of the cast and of every position.
inline constexpr int CAST_SEATS = 4;
// The results position: the winner and every seat's points (also the table's round points).
inline constexpr int RESULTS_WINNER = 1;
inline constexpr int RESULTS_SCORES[CAST_SEATS] = {18, 0, 55, 27};

TableScreen::Players preview_cast();
PositionCards cards_of(Position position);
// The round of a position (the results position is over, with its winner and scores).
GameState state_of(Position position);
// Puts the position on the table with the cast (the results position with its round points) and
// refreshes.
void stage(TableScreen& table, Position position);

}  // namespace kadi::preview
