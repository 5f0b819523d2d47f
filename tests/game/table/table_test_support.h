#pragma once
// Helpers for the table screen's tests: one offscreen application for the whole test program, and
// a table in a scene on a manual clock, its batches recorded with the clock reading of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include "game/stepped_animation_driver.h"
#include "game/table/program_end.h"
#include "game/table/table_options.h"
#include "game/table/table_screen.h"
#include "game/views/hand_fan.h"
#include "game/widgets/card_view.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/scratch_folder.h"

namespace kadi::table_test {

// Made on first use and kept for the program's life (reachable, so never reported as a leak).
inline QApplication& application() {
	static int argc = 1;
	static char name[] = "table_tests";
	static char* argv[] = {name, nullptr};
	static QApplication* app = [] {
		if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
			::setenv("QT_QPA_PLATFORM", "offscreen", 1);
		}
		return new QApplication(argc, argv);
	}();
	return *app;
}

struct Batch {
	std::int64_t at_ms = 0;
	Json events;
};

// The posted events (queued starts, deferred deletions) as the main loop runs them between frames.
inline void flush() {
	QCoreApplication::processEvents();
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A table screen in a scene, on a manual clock that starts at 0, with a scratch per-user folder.
class TableRig {
public:
	explicit TableRig(const std::vector<std::string>& args) {
		set_program_end([this](int code) { end_codes.push_back(code); });
		table = new TableScreen();
		scene.addItem(table);
		QObject::connect(table, &TableScreen::events_observed, table,
		                 [this](const Json& events) { batches.push_back(Batch{clock.now_ms(), events}); });
		QObject::connect(table, &TableScreen::round_ended, table, [this] { ++rounds_ended; });
		QObject::connect(table, &TableScreen::leave_requested, table, [this] { ++leave_requests; });
		table->supply_options(parse_options(args));
	}
	~TableRig() {
		delete table;
		// Waits the freed table left behind wake, find it gone and unwind, so no coroutine is left
		// suspended on a clock that is about to go.
		clock.advance(60'000);
		set_program_end({});
	}
	TableRig(const TableRig&) = delete;
	TableRig& operator=(const TableRig&) = delete;

	// Advances the clock one frame at a time until done() or the limit; true when done() held.
	template <typename Done>
	bool run_until(Done done, std::int64_t limit_ms = 600'000) {
		const std::int64_t end = clock.now_ms() + limit_ms;
		while (!done()) {
			if (clock.now_ms() >= end) {
				return false;
			}
			clock.advance(TableScreen::FRAME_MS);
		}
		return true;
	}

	// A left click at a scene point, as the view sends it.
	void click(QPointF pos) {
		for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
			QGraphicsSceneMouseEvent e(type);
			e.setScenePos(pos);
			e.setScreenPos(pos.toPoint());
			e.setButtonDownScenePos(Qt::LeftButton, pos);
			e.setButton(Qt::LeftButton);
			e.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
			QApplication::sendEvent(&scene, &e);
		}
	}
	// The cards of the own hand fan as the scene shows them, left to right.
	std::vector<CardView*> hand_cards() const {
		std::vector<CardView*> out;
		for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
			auto* card = qgraphicsitem_cast<CardView*>(item);
			if (card == nullptr || !card->isVisible()) {
				continue;
			}
			for (QGraphicsItem* up = card->parentItem(); up != nullptr; up = up->parentItem()) {
				if (up->type() == HandFan::Type) {
					out.push_back(card);
					break;
				}
			}
		}
		std::sort(out.begin(), out.end(),
		          [](const CardView* a, const CardView* b) { return a->scenePos().x() < b->scenePos().x(); });
		return out;
	}

	// Every event of every batch, in order.
	Json all_events() const {
		Json out = Json::array();
		for (const Batch& batch : batches) {
			for (const Json& event : batch.events) {
				out.push_back(event);
			}
		}
		return out;
	}

	// First, so the application exists before the scene.
	QApplication& app = application();
	test::ScratchFolder user_folder;
	ManualClock clock;
	ScopedClockSource clock_in_force{clock};
	QGraphicsScene scene{0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT};
	TableScreen* table = nullptr;
	std::vector<Batch> batches;
	int rounds_ended = 0;
	int leave_requests = 0;
	std::vector<int> end_codes;
};

// Timers and animations advance together, a frame at a time, with the posted events between
// them, as the main loop runs them.
inline void advance(TableRig& rig, std::int64_t ms) {
	while (ms > 0) {
		const std::int64_t chunk = std::min<std::int64_t>(ms, TableScreen::FRAME_MS);
		flush();
		rig.clock.advance(chunk);
		kadi_test::SteppedAnimationDriver::instance().step(chunk);
		ms -= chunk;
	}
	flush();
}

}  // namespace kadi::table_test
