// The effects gallery: every particle burst of the table and the win celebration, fired one after
// the other on a table that stands still, each caught a few frames after it fired and laid out as
// one contact sheet. It runs on scratch settings in English, so the player's own settings never
// change what it shows, and removes them again at the end.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "fx/animation_director.h"
#include "fx/particles.h"
#include "game/table/table_screen.h"
#include "game/table/table_stage.h"
#include "game/widgets/card_view.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-fx-gallery";
constexpr const char* USAGE = "usage: kadi-fx-gallery [--help]";
constexpr const char* SCRATCH_FILE = "fx_gallery_settings.json";
constexpr std::string_view SHEET_NAME = "fx_gallery.png";
constexpr std::string_view NAME_LINE = "fx: ";
constexpr std::string_view WROTE_LINE = "fx: wrote ";

constexpr int WINDOW_WIDTH = 540;
constexpr int WINDOW_HEIGHT = 960;
// The table deals and lays itself out first.
constexpr int SETTLE_FRAMES = 30;
// An effect is caught this long after it fired, on the real clock as the particles themselves
// move (a loaded machine draws fewer frames in that time), then left until its last particle has
// died (at most FADE_LIMIT_SECONDS), so the next starts with the whole particle budget.
constexpr double CATCH_SECONDS = 0.15;
constexpr double FADE_LIMIT_SECONDS = 10.0;
// The late confetti is caught once the celebration has fallen.
constexpr double LATE_CATCH_SECONDS = 0.65;
constexpr int CELL_WIDTH = 270;
constexpr int SHEET_COLUMNS = 4;
// The puff rises from just under the pile card.
constexpr double PUFF_DROP = 0.42;
constexpr double HEADING = 1.0;
constexpr double PENALTY_STRENGTH = 10.0;
constexpr int WINNER = 1;

const QColor STAR_TINT{"#edc563"};
const QColor SPARKLE_TINT{"#91ceb3"};

// The points every effect is placed at: taken once, before the first fires.
struct Points {
	QPointF pile;
	QPointF seat;
};

struct Effect {
	std::string_view name;
	// Seconds from firing to the picture.
	double catch_seconds;
	std::function<void(AnimationDirector&, AnimationStage&, const Points&)> fire;
};

const std::vector<Effect>& effects() {
	static const std::vector<Effect> list = {
	    {"puff", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) {
		     d._burst(Particles::puff(), at.pile + QPointF(0.0, PUFF_DROP * CardView::SIZE_PILE.height()));
	     }},
	    {"foil", CATCH_SECONDS, [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::foil(), at.pile); }},
	    {"stars", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::stars(STAR_TINT), at.seat); }},
	    {"sparkle", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::sparkle(SPARKLE_TINT), at.seat); }},
	    {"streak", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::streak(HEADING), at.seat); }},
	    // The dial may have moved with the layout: its point is asked when the swirl fires.
	    {"swirl", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage& stage, const Points&) {
		     d._burst(Particles::swirl(HEADING), stage.direction_point());
	     }},
	    {"ash", CATCH_SECONDS, [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::ash(), at.seat); }},
	    {"penalty", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::penalty(PENALTY_STRENGTH), at.pile); }},
	    {"contact", CATCH_SECONDS,
	     [](AnimationDirector& d, AnimationStage&, const Points& at) { d._burst(Particles::contact(STAR_TINT), at.pile); }},
	    {"win", CATCH_SECONDS, [](AnimationDirector& d, AnimationStage&, const Points&) { d._celebrate(WINNER); }},
	    {"confetti_late", LATE_CATCH_SECONDS, [](AnimationDirector& d, AnimationStage&, const Points&) { d._celebrate(WINNER); }},
	};
	return list;
}

QCoro::Task<int> gallery(Harness& harness, QPointer<TableScreen> table) {
	if (!co_await harness.frames(SETTLE_FRAMES, table)) {
		co_return FAILED_EXIT;
	}
	QPointer<AnimationDirector> director = table->_stage != nullptr ? table->_stage->director() : nullptr;
	if (!director) {
		harness.err("the table has no animation director");
		co_return FAILED_EXIT;
	}
	// The quiet table set itself up with animations off; the effects must play.
	SettingsStore::data()[std::string(settings_keys::ANIM)] = 1.0;
	if (table->_director) {
		table->_director->speed_scale = 1.0;
	}
	director->speed_scale = 1.0;

	AnimationStage& stage = *table->_stage;
	const Points points{stage.pile_center(), stage.seat_center(WINNER)};
	std::vector<QImage> cells;
	for (const Effect& effect : effects()) {
		effect.fire(*director, stage, points);
		if (!co_await harness.seconds(effect.catch_seconds, table) || !director) {
			co_return FAILED_EXIT;
		}
		const QImage shot = co_await harness.capture();
		if (!table || !director || harness.ending()) {
			co_return FAILED_EXIT;
		}
		cells.push_back(fit_cell(shot, CELL_WIDTH));
		harness.out(std::string(NAME_LINE) + std::string(effect.name));
		const std::function<bool()> alive = [&director] { return director && director->particle_load() > 0; };
		if (!co_await harness.frames_while(alive, FADE_LIMIT_SECONDS) || !table || !director) {
			co_return FAILED_EXIT;
		}
	}

	const std::filesystem::path path = std::filesystem::absolute(folder_path(Folder::CAPTURES) / std::string(SHEET_NAME));
	// A failed save is said by the harness (and ends the run with 1).
	if (harness.save_image(contact_sheet(cells, SHEET_COLUMNS), path)) {
		harness.out(std::string(WROTE_LINE) + path.string());
	}
	co_return 0;
}

QCoro::Task<int> fx_gallery(Harness& harness) {
	harness.isolate(SCRATCH_FILE);
	// A scratch file left by a run that was stopped would be loaded by the table in place of the
	// defaults.
	harness.remove_scratch();
	harness.set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
	QPointer<TableScreen> table = harness.add_table(Harness::Table::GALLERY);
	const int code = co_await gallery(harness, table);
	if (table) {
		co_await harness.free_screen(table.data());
	}
	harness.remove_scratch();
	co_return code;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) { return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::fx_gallery); }
