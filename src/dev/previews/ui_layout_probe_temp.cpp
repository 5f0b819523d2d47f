// The layout probe: where the table, the hand fan, the opponents' row and the discard pile land on
// a wide window, once with the design size the window gives and once with a stale portrait design
// size left in force, printed in window pixels.
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <QGraphicsView>
#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/table_screen.h"
#include "game/views/hand_fan.h"
#include "game/views/opponents_row.h"
#include "game/views/pile_row.h"
#include "game/views/table_views.h"
#include "game/widgets/drop_zone.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-layout-probe-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";

constexpr int WINDOW_WIDTH = 2400;
constexpr int WINDOW_HEIGHT = 1080;
// The portrait design size a window that turned wide may still carry.
constexpr double STALE_WIDTH = 720.0;
// Half as wide as it is high, while the window above is 20:9 the other way round.
constexpr double STALE_HEIGHT = 1440.0;
constexpr int SETTLE_FRAMES = 4;

// The title heads the printed block; stale decides whether the table's design size is overridden
// once the window has been sized.
struct Case {
	const char* title;
	bool stale;
};
constexpr std::array<Case, 2> CASES = {{{"normal reflow", false}, {"STALE PORTRAIT DESIGN", true}}};

// The attribute lets GCC and Clang check the values against the format: the format is parameter 1
// and the values begin at parameter 2.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
	std::array<char, 256> buffer{};
	va_list args;
	va_start(args, format);
	// At most 255 characters and the closing zero are written, so a longer line is cut short
	// instead of running past the buffer.
	std::vsnprintf(buffer.data(), buffer.size(), format, args);
	va_end(args);
	return buffer.data();
}

// One part's line: its left and right edge and its centre across, in window pixels.
std::string part_line(const QGraphicsView& window, const char* name, const QGraphicsItem* item, const QRectF& local) {
	// A part that is null still gets its line, and local is then never read, so callers may pass
	// an empty rectangle with it.
	if (item == nullptr) {
		return printed("  %-14s missing", name);
	}
	// Two mappings in turn: from the item's own coordinates to the scene, then through the view's
	// transform to window pixels.
	const QRectF pixels = window.viewportTransform().mapRect(item->mapRectToScene(local));
	const int left = static_cast<int>(std::lround(pixels.left()));
	const int right = static_cast<int>(std::lround(pixels.left() + pixels.width()));
	// The centre is taken from the rounded edges by whole-number division: edges 101 and 204 print
	// centre=152.
	return printed("  %-14s x=%d..%d  centre=%d", name, left, right, (left + right) / 2);
}

QCoro::Task<int> layout_probe(Harness& harness) {
	bool going = true;
	for (const Case& probe : CASES) {
		QPointer<TableScreen> table = harness.add_table(Harness::Table::REAL);
		if (!table) {
			co_return FAILED_EXIT;
		}
		going = co_await harness.frames(1, table);
		if (!going) {
			co_return FAILED_EXIT;
		}
		// Set a frame after the table was added, because the table sizes the window itself when it
		// is entered.
		harness.set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
		if (probe.stale) {
			// Follows the resize, so the portrait size is the last design size set here before the
			// layout settles.
			table->set_design_size(QSizeF(STALE_WIDTH, STALE_HEIGHT));
		}
		going = co_await harness.seconds(1.0, table);
		if (!going) {
			co_return FAILED_EXIT;
		}
		stage(*table, Position::STANDARD);
		going = co_await harness.frames(SETTLE_FRAMES);
		if (!going) {
			co_return FAILED_EXIT;
		}
		// The wait above was not given the table, so the QPointer is tested again; it reads null
		// once the table has been deleted.
		if (!table || table->_views == nullptr) {
			co_return FAILED_EXIT;
		}
		const QSizeF design = table->boundingRect().size();
		const QSize window = harness.window_size();
		harness.out(printed("--- %s (design %.0fx%.0f, window %dx%d) ---", probe.title, design.width(), design.height(),
		                    window.width(), window.height()));
		const QGraphicsView& view = harness.window();
		TableViews* views = table->_views;
		HandFan* hand = views->hand();
		// Without a fan the hand item itself is measured, and without a hand this stays null and
		// prints as missing.
		KitItem* fan = hand != nullptr && hand->fan() != nullptr ? hand->fan() : hand;
		DropZone* discard = views->piles() != nullptr ? views->piles()->discard_node() : nullptr;
		harness.out(part_line(view, "table", table.data(), table->boundingRect()));
		harness.out(part_line(view, "hand_fan", fan, fan != nullptr ? fan->rect() : QRectF()));
		harness.out(part_line(view, "opponent_row", views->opponents(),
		                      views->opponents() != nullptr ? views->opponents()->rect() : QRectF()));
		harness.out(part_line(view, "discard", discard, discard != nullptr ? discard->rect() : QRectF()));
		co_await harness.free_screen(table.data());
		if (harness.ending()) {
			co_return FAILED_EXIT;
		}
	}
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::layout_probe);
}
