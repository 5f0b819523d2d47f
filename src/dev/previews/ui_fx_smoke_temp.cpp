// The penalty effects smoke: the pending penalty card shown, moved to another seat and cleared, the
// direction dial turned twice the same way, and a stacked penalty stamped, on a live table, with
// no picture. It shows that these calls, in this order, leave the table standing.
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "dev/previews/preview_harness.h"
#include "engine/events.h"
#include "fx/animation_director.h"
#include "game/table/table_screen.h"
#include "game/table/table_stage.h"
#include "game/table/table_toolbar.h"
#include "game/widgets/direction_dial.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-fx-smoke-temp";
constexpr const char* USAGE = "usage: kadi-ui-fx-smoke-temp [--seed N]";

constexpr double SETTLE_SECONDS = 1.0;
constexpr double PENDING_SECONDS = 3.2;
constexpr double STAMP_SECONDS = 2.0;
constexpr int ANTICLOCKWISE = -1;

// The pending card first aimed at seat 1, then another at seat 3.
const QString FIRST_PENDING = QStringLiteral("3H");
constexpr int FIRST_TARGET = 1;
const QString SECOND_PENDING = QStringLiteral("2H");
constexpr int SECOND_TARGET = 3;

// Seat 3 stacks 2H and 3H onto seat 2: five added, ten in all.
Json stacked_penalty() {
	Json payload = Json::object();
	payload[std::string(event_keys::STACK_CARDS)] = std::vector<std::string>{"2H", "3H"};
	payload[std::string(event_keys::STACK_VALUES)] = std::vector<int>{2, 3};
	payload[std::string(event_keys::TARGET)] = 2;
	payload[std::string(event_keys::ADDED)] = 5;
	payload[std::string(event_keys::TOTAL)] = 10;
	payload[std::string(event_keys::PLAYER)] = 3;
	return Events::make(0, Events::PENALTY_STACKED, payload);
}

QCoro::Task<int> fx_smoke(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS);
	if (!table) {
		co_return FAILED_EXIT;
	}
	QPointer<AnimationDirector> director = table->_stage != nullptr ? table->_stage->director() : nullptr;
	if (!director) {
		harness.err("the table has no animation director");
		co_return FAILED_EXIT;
	}
	director->_show_pending_penalty_card(FIRST_PENDING, FIRST_TARGET);
	if (table->_toolbar != nullptr && table->_toolbar->dial() != nullptr) {
		// The second turn finds the dial already turned.
		table->_toolbar->dial()->set_direction(ANTICLOCKWISE);
		table->_toolbar->dial()->set_direction(ANTICLOCKWISE);
	}
	director->_clear_pending_penalty_card();
	director->_show_pending_penalty_card(SECOND_PENDING, SECOND_TARGET);
	if (!co_await harness.seconds(PENDING_SECONDS, table) || !director) {
		co_return FAILED_EXIT;
	}
	QCoro::Task<> stamp = director->_penalty_stamp(stacked_penalty());
	if (!co_await harness.seconds(STAMP_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	co_await std::move(stamp);
	if (table) {
		co_await harness.free_screen(table.data());
	}
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::fx_smoke);
}
