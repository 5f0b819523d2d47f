/*
 * Turns a Position into a table ready to be pictured. The card codes for the position go through
 * the table fixture to become a game state, which is then staged together with a freshly made
 * cast. The results position alone gets extra data, once in the state and once on the table
 * itself.
 */
#include "dev/previews/preview_positions.h"

#include <memory>

#include "engine/table_fixture.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "players/bot.h"
#include "players/player.h"

namespace kadi::preview {

TableScreen::Players preview_cast() {
	TableScreen::Players cast;
	cast.push_back(std::make_shared<Human>(Strings::text(string_keys::PLAYER_YOU)));
	// One bot joins per row, so the rows must number three for the cast to fill CAST_SEATS.
	for (const CastRow& row : Bot::TRIO) {
		cast.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
	}
	return cast;
}

PositionCards cards_of(Position position) {
	switch (position) {
		case Position::STANDARD:
			return {{{"4D", "4H", "4S", "7H", "9C", "KD", "2S"}, {"2H", "3H"}, {"9S", "JOK1"}, {"8D", "KC"}}, "5D"};
		// JOK1 moves here from seat 2, which gets JC instead, so no card appears twice.
		case Position::SUITS:
			return {{{"4D", "4H", "4S", "7H", "9C", "KD", "2S", "JOK1"}, {"2H", "3H"}, {"9S", "JC"}, {"8D", "KC"}}, "5D"};
		// The empty hand must stay at index RESULTS_WINNER, whose score is 0.
		case Position::RESULTS:
			return {{{"2H", "3H", "9C", "KD", "7S"},
			         {},
			         {"AS", "5C", "JC", "JH", "QH", "TD", "6S", "9S", "KC", "3D", "2D"},
			         {"JOK1", "7C"}},
			        "5D"};
		case Position::PLAYABLE:
			return {{{"7H", "9D", "2C"}, {"2H", "3H"}, {"9S", "JOK1"}, {"8D", "KC"}}, "5H"};
		case Position::FORCED:
			return {{{"9D", "2C", "3S"}, {"2H", "3H"}, {"9S", "JOK1"}, {"8D", "KC"}}, "5H"};
		case Position::LONE_EIGHT:
			return {{{"8H", "2D", "3C"}, {"7H", "9C"}, {"6S", "KC"}, {"5D", "JD"}}, "8D"};
		case Position::LONE_FOUR:
			return {{{"4D", "9C"}, {"7H", "9C"}, {"6S", "KC"}, {"5D", "JD"}}, "5D"};
		// From 5H, QH follows by suit, QS by rank, then 8S and 7S by suit.
		case Position::CHAIN:
			return {{{"QH", "QS", "8S", "7S", "9D", "2C", "4H"}, {"4C"}, {"5D"}, {"6C"}}, "5H"};
	}
	return {};
}

GameState state_of(Position position) {
	const PositionCards cards = cards_of(position);
	GameState state = TableFixture::build(cards.hands, cards.top);
	if (position == Position::RESULTS) {
		state.phase = Phase::ROUND_OVER;
		state.winner = RESULTS_WINNER;
		for (int seat = 0; seat < CAST_SEATS; ++seat) {
			state.scores[static_cast<std::size_t>(seat)] = RESULTS_SCORES[seat];
		}
	}
	return state;
}

void stage(TableScreen& table, Position position) {
	table.stage_position(state_of(position), preview_cast());
	if (position == Position::RESULTS) {
		// Set after staging and before the refresh, so that the refresh works with these points.
		table._round_points.assign(std::begin(RESULTS_SCORES), std::end(RESULTS_SCORES));
		table._refresh();
	}
}

}  // namespace kadi::preview
