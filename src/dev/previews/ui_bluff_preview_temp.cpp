// The bluff preview: the own declare window open on a hand that is not a Kadi, with the bluff
// cadence due, so the toolbar shows the bluff offer of the window. One picture in captures; prints
// nothing.
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/table/table_screen.h"
#include "players/bluff_cadence.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-bluff-preview-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr const char* PICTURE = "ui_bluff_preview";
constexpr int WINDOW_WIDTH = 720;
constexpr int WINDOW_HEIGHT = 1280;
const std::vector<std::string> BLUFF_HAND = {"7H", "9D"};

Json move_of(std::string_view type) {
	Json move = Json::object();
	move[std::string(action_keys::TYPE)] = type;
	return move;
}

// Puts exactly these cards in the seat's hand, taken from wherever they lie; the seat's other cards
// go under the draw pile, so every card stays in one place.
void give_hand(GameState& state, int seat, const std::vector<std::string>& codes) {
	CardList& hand = state.hand_of(seat);
	for (const Card card : hand) {
		state.draw_pile.insert_at(0, card);
	}
	hand.clear();
	for (const std::string& code : codes) {
		const std::optional<Card> card = parse_card(code);
		if (!card) {
			continue;
		}
		for (int other = 0; other < state.player_count(); ++other) {
			CardList& held = state.hand_of(other);
			if (const int at = held.index_of(*card); at >= 0) {
				held.erase_at(static_cast<std::size_t>(at));
			}
		}
		if (const int at = state.draw_pile.index_of(*card); at >= 0) {
			state.draw_pile.erase_at(static_cast<std::size_t>(at));
		}
		// The top of the heap stays; a card lower in it is taken out.
		for (std::size_t i = 0; i + 1 < state.discard_pile.size(); ++i) {
			if (state.discard_pile[i] == *card) {
				state.discard_pile.erase_at(i);
				break;
			}
		}
		hand.push_back(*card);
	}
}

QCoro::Task<int> bluff_preview(Harness& harness) {
	// Asked before the table comes: the table's own sizing, where it sizes the window, follows.
	harness.set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
	QPointer<TableScreen> table = co_await harness.settled_table(0.8);
	if (!table) {
		co_return FAILED_EXIT;
	}
	table->_settings_open = true;
	const int seat = table->_seat;
	Json hand = Json::array();
	for (const std::string& code : BLUFF_HAND) {
		hand.push_back(code);
	}
	table->_view[std::string(state_keys::PHASE)] = static_cast<int>(Phase::PLAY);
	table->_view[std::string(state_keys::SEAT)] = seat;
	table->_view[std::string(state_keys::DECLARE_PENDING)] = seat;
	table->_view[std::string(state_keys::HAND)] = hand;
	table->_legal = Json::array({move_of(LegalMoves::CALL_KADI), move_of(LegalMoves::PASS)});
	if (table->_state) {
		give_hand(*table->_state, seat, BLUFF_HAND);
		table->_state->kadi_called[static_cast<std::size_t>(seat)] = false;
		// The view says what the state does: this hand is no Kadi.
		table->_view[std::string(state_keys::ON_KADI)] = KadiEngine::on_kadi(*table->_state, seat);
	}
	table->_rounds_since_bluff = Bluff::CADENCE_ROUNDS;
	table->_refresh_actions(table->_view);
	if (!co_await harness.seconds(0.4, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::CAPTURES, PICTURE);
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::bluff_preview);
}
