// kadi-ui-window-smoke-temp: a table on the real command line; after it has settled, the window
// size it chose for itself and its aspect (height over width).
#include <string>

#include "dev/previews/preview_harness.h"
#include "locale/text_format.h"

namespace kadi::preview {
namespace {

constexpr const char* NAME = "ui_window_smoke_temp";
constexpr const char* USAGE = "usage: %s [--seed N]\nPrints the window size the table chose for itself and its aspect.";
constexpr std::string_view WINDOW_LINE = "window: %dx%d (aspect %.3f)";
constexpr double SETTLE_SECONDS = 1.5;

QCoro::Task<int> window_smoke(Harness& harness) {
	TableScreen* table = harness.add_table();
	// One co_await per statement: GCC 12 does not skip one behind a short-circuit operand.
	const bool framed = co_await harness.frames(1);
	if (!framed) {
		co_return 0;
	}
	const bool settled = co_await harness.seconds(SETTLE_SECONDS);
	if (!settled) {
		co_return 0;
	}
	const QSize size = harness.window_size();
	const double aspect = size.width() > 0 ? static_cast<double>(size.height()) / size.width() : 0.0;
	harness.out(format_text(WINDOW_LINE, {size.width(), size.height(), aspect}));
	co_await harness.free_screen(table);
	co_return 0;
}

}  // namespace
}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) { return kadi::preview::run_tool(argc, argv, kadi::preview::NAME, kadi::preview::USAGE, kadi::preview::window_smoke); }
