// The suit-icon preview: every suit and a joker in the own hand, on a portrait window.
#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/table_screen.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-suit-icons-preview-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr const char* PICTURE = "ui_suit_icons";
constexpr int WINDOW_WIDTH = 540;
constexpr int WINDOW_HEIGHT = 960;

QCoro::Task<int> suit_icons_preview(Harness& harness) {
	// The table sizes the window when it is entered; a size set a frame later stands.
	QPointer<TableScreen> table =
		co_await harness.settled_table(1.0, Harness::Table::REAL, QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
	if (!table) {
		co_return FAILED_EXIT;
	}
	stage(*table, Position::SUITS);
	const bool going = co_await harness.seconds(Harness::STAGED_SETTLE_SECONDS, table);
	if (!going) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, PICTURE);
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::suit_icons_preview);
}
