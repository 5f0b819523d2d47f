// The results preview: the round's results sheet over a staged finished round, on a narrow
// portrait window and on a wide one, each on a fresh table.
#include <array>
#include <string>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/round_end.h"
#include "game/table/table_screen.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-results-preview-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr std::string_view PICTURE_PREFIX = "ui_results_";

// The label also ends the picture's name: "narrow" is saved as ui_results_narrow.
struct Shape {
	const char* label;
	int width;
	int height;
};
constexpr std::array<Shape, 2> SHAPES = {{{"narrow", 320, 640}, {"wide", 960, 540}}};

QCoro::Task<int> results_preview(Harness& harness) {
	bool going = true;
	for (const Shape& shape : SHAPES) {
		// Held in a QPointer because the table may be deleted during one of the waits below; the
		// pointer then reads null instead of dangling.
		QPointer<TableScreen> table =
			co_await harness.settled_table(1.0, Harness::Table::REAL, QSize(shape.width, shape.height));
		if (!table) {
			co_return FAILED_EXIT;
		}
		// The finished round is staged before the sheet is opened, so the sheet comes up over that
		// position.
		stage(*table, Position::RESULTS);
		if (table->round_end() != nullptr) {
			table->round_end()->_show_results();
		}
		going = co_await harness.seconds(1.2, table);
		if (!going) {
			co_return FAILED_EXIT;
		}
		co_await harness.save(Folder::SHOTS, std::string(PICTURE_PREFIX) + shape.label);
		going = co_await harness.seconds(0.5, table);
		if (!going) {
			co_return FAILED_EXIT;
		}
		// Freed inside the loop, so the next shape's table does not share the scene with this one.
		co_await harness.free_screen(table.data());
		// A run that is ending exits as failed even if its last picture was reached.
		if (harness.ending()) {
			co_return FAILED_EXIT;
		}
	}
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::results_preview);
}
