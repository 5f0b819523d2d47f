// The hanging-question smoke: a lone 8 pressed on the staged table must open the chooser (it would
// leave a question hanging), while a lone ordinary card with one way to play plays itself. Two
// verdict lines; a failed expectation goes to the error stream and the run still ends with 0.
#include <string>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/input/table_input.h"
#include "game/table/table_screen.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-hanging-question-smoke-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr const char* LONE_EIGHT_CARD = "8H";
constexpr const char* LONE_FOUR_CARD = "4D";
constexpr const char* EIGHT_HELD = "OK: lone 8 keeps the dialog open";
constexpr const char* EIGHT_FAILED = "the lone 8 must keep the dialog open";
constexpr const char* FOUR_HELD = "OK: ordinary single route still auto-plays";
constexpr const char* FOUR_FAILED = "the lone 4D should have auto-played";
// The lone four played leaves this many cards in the own hand.
constexpr std::size_t AFTER_FOUR = 1;

QCoro::Task<int> hanging_question_smoke(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(1.0);
	if (!table || table->_input == nullptr) {
		co_return FAILED_EXIT;
	}

	stage(*table, Position::LONE_EIGHT);
	table->_input->_on_card_pressed(LONE_EIGHT_CARD);
	if (!co_await harness.frames(1, table) || table->_input == nullptr) {
		co_return FAILED_EXIT;
	}
	if (table->_input->is_chooser_shown()) {
		harness.out(EIGHT_HELD);
	} else {
		harness.err(EIGHT_FAILED);
	}

	table->_input->_close_chooser();
	table->_input->clear_selection();
	stage(*table, Position::LONE_FOUR);
	table->_input->_on_card_pressed(LONE_FOUR_CARD);
	if (!co_await harness.seconds(1.0, table)) {
		co_return FAILED_EXIT;
	}
	if (table->_state && table->_state->hand_of(table->_seat).size() == AFTER_FOUR) {
		harness.out(FOUR_HELD);
	} else {
		harness.err(FOUR_FAILED);
	}
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE,
	                               kadi::preview::hanging_question_smoke);
}
