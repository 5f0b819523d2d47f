// The chain pictures: the pick punch of two cards picked from a run of fours, then the three fours
// landing on the pile one after the other, caught while they land.
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "engine/events.h"
#include "engine/table_fixture.h"
#include "fx/animation_director.h"
#include "game/input/table_input.h"
#include "game/table/table_screen.h"
#include "game/table/table_stage.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-chain-preview-temp";
constexpr const char* USAGE = "usage: kadi-ui-chain-preview-temp [--seed N]";
constexpr std::string_view PICK_PICTURE = "ui_chain_pick_punch";
constexpr std::string_view PLAY_PICTURE = "ui_chain_play_ripple";

constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 540;
constexpr double SETTLE_SECONDS = 1.0;
constexpr double PUNCH_SECONDS = 0.35;
// The three fours are caught while they land on the pile, and then given time to settle.
constexpr double RIPPLE_SECONDS = 0.62;
constexpr double AFTER_SECONDS = 1.2;
constexpr int OWN_SEAT = 0;

// Seats 0 to 3, then the top of the pile.
const std::vector<std::vector<std::string>> HANDS = {{"4D", "4H", "4S", "7H"}, {"2H", "3H"}, {"9S", "JOK1"}, {"8D", "KC"}};
constexpr std::string_view TOP = "5D";
const std::vector<std::string> PICKED = {"4D", "4H"};
const std::vector<std::string> PLAYED = {"4D", "4H", "4S"};

QCoro::Task<int> chain_preview(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS, Harness::Table::REAL, QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
	if (!table) {
		co_return FAILED_EXIT;
	}
	table->stage_position(TableFixture::build(HANDS, TOP), preview_cast());
	table->_refresh();
	if (table->_input == nullptr) {
		harness.err("the table has no card input");
		co_return FAILED_EXIT;
	}
	table->_input->_set_selection(PICKED);
	if (!co_await harness.seconds(PUNCH_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, std::string(PICK_PICTURE));
	if (!table) {
		co_return FAILED_EXIT;
	}

	QPointer<AnimationDirector> director = table->_stage != nullptr ? table->_stage->director() : nullptr;
	if (!director) {
		harness.err("the table has no animation director");
		co_return FAILED_EXIT;
	}
	table->_input->_set_selection({});
	Json payload = Json::object();
	payload[std::string(event_keys::PLAYER)] = OWN_SEAT;
	payload[std::string(event_keys::CARDS)] = PLAYED;
	// Not waited for: the picture is taken while the cards are still landing.
	QCoro::Task<> play = director->_play_cards(Events::make(0, Events::CARD_PLAYED, payload));
	if (!co_await harness.seconds(RIPPLE_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, std::string(PLAY_PICTURE));
	if (!table) {
		co_return FAILED_EXIT;
	}
	if (!co_await harness.seconds(AFTER_SECONDS)) {
		co_return FAILED_EXIT;
	}
	// Long over by now; awaited so nothing of it outlives the table.
	co_await std::move(play);
	if (table) {
		co_await harness.free_screen(table.data());
	}
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::chain_preview);
}
