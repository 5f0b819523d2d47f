// The toolbar icon pictures: the standard position on a portrait window, where the toolbar strip
// stands over the hand (printed, so its centring can be read), then the strip at rest, with two
// cards picked, and with its navigation open.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include <QGraphicsView>
#include <QPointer>
#include <QRectF>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/table_screen.h"
#include "game/table/table_toolbar.h"
#include "game/ui/preview_reach.h"
#include "game/views/table_views.h"

namespace kadi {
namespace preview {
namespace {
struct IconsPreviewTag;
}  // namespace
}  // namespace preview

template <>
struct PreviewReach<preview::IconsPreviewTag> {
	// Opens the toolbar's navigation as its toggle does (the table's refresh rebuilds it).
	static void open_nav(TableToolbar& toolbar) { toolbar._nav_open = true; }
};

namespace preview {
namespace {

using Reach = PreviewReach<IconsPreviewTag>;

constexpr const char* TOOL = "kadi-ui-icons-preview-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr double SETTLE_SECONDS = 1.0;
constexpr double PICK_SECONDS = 0.35;
constexpr double NAV_SECONDS = 0.35;

// An item's rectangle in window pixels.
QRectF in_window(const QGraphicsView& window, const QGraphicsItem& item) {
	return window.viewportTransform().mapRect(item.sceneBoundingRect());
}

int px(double value) { return static_cast<int>(std::lround(value)); }

QCoro::Task<int> icons_preview(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS, Harness::Table::REAL, QSize(WIDTH, HEIGHT));
	if (!table) {
		co_return FAILED_EXIT;
	}
	stage(*table, Position::STANDARD);
	table->_refresh();
	if (!co_await harness.seconds(Harness::STAGED_SETTLE_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	if (table->_toolbar == nullptr || table->_toolbar->normal_face() == nullptr || table->_views == nullptr ||
	    table->_views->hand() == nullptr) {
		harness.err(std::string(TOOL) + ": the table has no toolbar or hand");
		co_return FAILED_EXIT;
	}
	const QRectF strip = in_window(harness.window(), *table->_toolbar->normal_face());
	const QRectF hand = in_window(harness.window(), *table->_views->hand());
	char line[128];
	std::snprintf(line, sizeof line, "strip  y=%d..%d  centre_x=%d", px(strip.top()), px(strip.bottom()),
	              px(strip.center().x()));
	harness.out(line);
	std::snprintf(line, sizeof line, "hand   y=%d  centre_x=%d", px(hand.top()), px(hand.center().x()));
	harness.out(line);
	co_await harness.save(Folder::SHOTS, "ui_icons_idle");

	if (!table || table->_input == nullptr) {
		co_return FAILED_EXIT;
	}
	table->_input->_set_selection({"4D", "4H"});
	if (!co_await harness.seconds(PICK_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, "ui_icons_picked");

	if (!table || table->_toolbar == nullptr) {
		co_return FAILED_EXIT;
	}
	Reach::open_nav(*table->_toolbar);
	table->_refresh();
	if (!co_await harness.seconds(NAV_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	co_await harness.save(Folder::SHOTS, "ui_icons_nav");
	co_await harness.free_screen(table.data());
	co_return harness.ending() ? FAILED_EXIT : 0;
}

}  // namespace
}  // namespace preview
}  // namespace kadi

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::icons_preview);
}
