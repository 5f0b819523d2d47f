// The Kadi mark, leave and play-log pictures: the own Kadi mark on a live table, the leave sheet
// asked mid-round, a staged knockout results sheet with its log button, the play log opened over
// it, and the leave sheet asked over the results. Five pictures in dev/shots; prints nothing.
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "engine/table_fixture.h"
#include "game/table/table_outputs.h"
#include "game/table/table_play_log.h"
#include "game/table/table_screen.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-kadi-leave-log-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr int WINDOW_WIDTH = 720;
constexpr int WINDOW_HEIGHT = 1280;

constexpr const char* KADI_MARK = "ui_kadi_mark";
constexpr const char* LEAVE_MIDROUND = "ui_leave_midround";
constexpr const char* LOG_BUTTON = "ui_results_log_button";
constexpr const char* LOG = "ui_results_log";
constexpr const char* LEAVE_RESULTS = "ui_leave_results";

// The logged round: three seats, and the plays recorded into the log, in turn.
const std::vector<std::vector<std::string>> LOG_HANDS = {{"7H", "9D"}, {"2H", "4C"}, {"3S", "5D"}};
constexpr std::string_view LOG_TOP = "5H";

struct LoggedStep {
	int seat;
	Json action;
};

std::vector<LoggedStep> logged_steps() {
	Json call = Json::object();
	call[std::string(action_keys::TYPE)] = LegalMoves::CALL_KADI;
	return {{0, TableFixture::play({"7H"})}, {1, call}, {1, TableFixture::play({"2H"})}, {2, TableFixture::play({"3S"})}};
}

// Sets or clears the own seat's Kadi call in the table's view.
void mark_own_call(TableScreen& table, bool called) {
	Json& calls = table._view[std::string(state_keys::KADI_CALLED)];
	if (!calls.is_array()) {
		calls = Json::array();
	}
	while (static_cast<int>(calls.size()) <= table._seat) {
		calls.push_back(false);
	}
	calls[static_cast<std::size_t>(table._seat)] = called;
}

// The log of the staged round: each accepted step's events in turn (a refused one logs nothing).
void record_logged_round(TableScreen& table) {
	table._play_log->clear();
	GameState state = TableFixture::build(LOG_HANDS, LOG_TOP);
	for (const LoggedStep& step : logged_steps()) {
		KadiEngine::Result result = KadiEngine::apply_action(state, step.seat, step.action);
		if (!result.ok) {
			continue;
		}
		table._play_log->record(result.events);
		state = std::move(result.state);
	}
}

QCoro::Task<int> kadi_leave_log(Harness& harness) {
	// Asked before the table comes: the table's own sizing, where it sizes the window, follows.
	harness.set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
	QPointer<TableScreen> table = co_await harness.settled_table(1.0);
	if (!table) {
		co_return FAILED_EXIT;
	}

	// 1. The own Kadi mark, the table's timers paused meanwhile.
	table->_settings_open = true;
	mark_own_call(*table, true);
	table->_refresh();
	if (!co_await harness.seconds(0.4, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, KADI_MARK);
	if (!table) {
		co_return FAILED_EXIT;
	}
	mark_own_call(*table, false);
	table->_refresh();
	table->_settings_open = false;
	if (!co_await harness.seconds(0.2, table)) {
		co_return FAILED_EXIT;
	}

	// 2. Home mid-round asks first.
	table->_go_home();
	if (!co_await harness.seconds(0.4, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, LEAVE_MIDROUND);
	if (!table) {
		co_return FAILED_EXIT;
	}
	table->_dismiss_leave();
	if (!co_await harness.seconds(0.2, table)) {
		co_return FAILED_EXIT;
	}

	// 3. A knockout results sheet (never booked) with a short log behind its log button.
	if (table->_outputs != nullptr) {
		table->_outputs->_stage_knockout();
	}
	if (!co_await harness.frames(TableOutputs::KNOCKOUT_FRAMES, table)) {
		co_return FAILED_EXIT;
	}
	record_logged_round(*table);
	co_await harness.save(Folder::SHOTS, LOG_BUTTON);
	if (!table) {
		co_return FAILED_EXIT;
	}

	// 4. The log over the results.
	table->_show_history();
	if (!co_await harness.seconds(0.6, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, LOG);
	if (!table) {
		co_return FAILED_EXIT;
	}
	table->_close_history();
	if (!co_await harness.seconds(0.3, table)) {
		co_return FAILED_EXIT;
	}

	// 5. Leaving from the results asks too.
	table->_ask_to_leave();
	if (!co_await harness.seconds(0.4, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, LEAVE_RESULTS);
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::kadi_leave_log);
}
