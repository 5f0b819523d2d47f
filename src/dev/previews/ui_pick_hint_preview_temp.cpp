// The pick-hint probe: with a card to play the draw pile shows no pick hint; with none (the own
// seat must draw) it does. Two verdict lines (a wrong outcome in capitals with an alarm note) and
// one picture in dev/shots.
#include <string>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/table_screen.h"
#include "game/widgets/pick_hint.h"
#include "game/views/pile_row.h"
#include "game/views/table_views.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-ui-pick-hint-preview-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
constexpr const char* PICTURE = "ui_pick_hint";
constexpr int WINDOW_WIDTH = 540;
constexpr int WINDOW_HEIGHT = 960;
constexpr int PLAYABLE_FRAMES = 4;
constexpr double FORCED_SECONDS = 0.6;
constexpr const char* PLAYABLE_HELD = "playable: hint absent (ok)";
constexpr const char* PLAYABLE_WRONG = "playable: hint PRESENT  <-- the hint must not show while a card can be played";
constexpr const char* FORCED_HELD = "forced: hint present (ok)";
constexpr const char* FORCED_WRONG = "forced: hint ABSENT  <-- the hint must show when the only move is to draw";

bool hint_shows(const TableScreen& table) {
	const PileRow* piles = table._views != nullptr ? table._views->piles() : nullptr;
	const PickHint* hint = piles != nullptr ? piles->pick_hint() : nullptr;
	return hint != nullptr && hint->isVisible();
}

QCoro::Task<int> pick_hint_preview(Harness& harness) {
	// The table sizes the window when it is entered; a size set a frame later stands.
	QPointer<TableScreen> table = co_await harness.settled_table(1.0, Harness::Table::REAL, QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
	if (!table) {
		co_return FAILED_EXIT;
	}

	stage(*table, Position::PLAYABLE);
	if (!co_await harness.frames(PLAYABLE_FRAMES, table)) {
		co_return FAILED_EXIT;
	}
	harness.out(hint_shows(*table) ? PLAYABLE_WRONG : PLAYABLE_HELD);

	stage(*table, Position::FORCED);
	if (!co_await harness.seconds(FORCED_SECONDS, table)) {
		co_return FAILED_EXIT;
	}
	harness.out(hint_shows(*table) ? FORCED_HELD : FORCED_WRONG);

	co_await harness.save(Folder::SHOTS, PICTURE);
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::pick_hint_preview);
}
