// The table as the window shows it, drawn from kept pictures at the window's scale, against the
// table drawn the plain way: the whole scene painted at its design size and stretched smoothly to
// the window. The two must look the same but for filtering at edges. And while the table waits
// for the person, only what moves (a swaying card, a pulsing pile) is drawn again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include "engine/table_fixture.h"
#include "game/table/table_window.h"
#include "game/widgets/card_view.h"
#include "players/bot.h"
#include "players/player.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using table_test::advance;
using table_test::TableRig;

TableScreen::Players person_and_bots(int seats) {
	TableScreen::Players players;
	players.push_back(std::make_shared<Human>("Person"));
	for (int seat = 1; seat < seats; ++seat) {
		players.push_back(std::make_shared<Bot>("Bot " + std::to_string(seat), Personality::CALM));
	}
	return players;
}

// How two pictures of one size differ: the mean difference of a channel (0..255) and the share of
// pixels where some channel differs by more than a quarter of its range.
struct Difference {
	double mean = 0.0;
	double far_share = 0.0;
};

Difference difference(const QImage& a, const QImage& b) {
	const QImage p = a.convertToFormat(QImage::Format_ARGB32);
	const QImage q = b.convertToFormat(QImage::Format_ARGB32);
	double sum = 0.0;
	double far = 0.0;
	for (int y = 0; y < p.height(); ++y) {
		const auto* lp = reinterpret_cast<const QRgb*>(p.constScanLine(y));
		const auto* lq = reinterpret_cast<const QRgb*>(q.constScanLine(y));
		for (int x = 0; x < p.width(); ++x) {
			const int dr = std::abs(qRed(lp[x]) - qRed(lq[x]));
			const int dg = std::abs(qGreen(lp[x]) - qGreen(lq[x]));
			const int db = std::abs(qBlue(lp[x]) - qBlue(lq[x]));
			sum += dr + dg + db;
			far += std::max({dr, dg, db}) > 64 ? 1.0 : 0.0;
		}
	}
	const double pixels = static_cast<double>(p.width()) * p.height();
	return {sum / (3.0 * pixels), far / pixels};
}

// Counts the frames the window draws and the share of the window each covers.
class PaintCounter : public QObject {
public:
	explicit PaintCounter(QSize window) : _pixels(static_cast<double>(window.width()) * window.height()) {}
	int frames = 0;
	double largest_share = 0.0;
	double total_share = 0.0;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override {
		if (event->type() == QEvent::Paint) {
			double covered = 0.0;
			for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
				covered += static_cast<double>(rect.width()) * rect.height();
			}
			++frames;
			largest_share = std::max(largest_share, covered / _pixels);
			total_share += covered / _pixels;
		}
		return QObject::eventFilter(watched, event);
	}

private:
	double _pixels;
};

// A table of four in the game's window, the person to play a hand where one card is live.
class WindowedTable {
public:
	WindowedTable(QSize window_size, bool animated) {
		std::vector<std::string> args = {"--seed", "5", "--players", "4", "--think", "0"};
		if (!animated) {
			args.insert(args.end(), {"--anim", "0"});
		}
		rig = std::make_unique<TableRig>(args);
		window = std::make_unique<TableWindow>(&rig->scene);
		window->resize(window_size);
		window->show();
		rig->table->set_up();
		rig->table->stage_position(
			TableFixture::build({{"4S", "5S", "9S", "KD", "TC", "6H", "7C"}, {"8C", "8D"}, {"QC", "QD", "3C"}, {"JS"}}, "9H"),
			person_and_bots(4));
		// Past the settle refresh after the window took its size, and the deal's motions.
		advance(*rig, 3000);
	}
	~WindowedTable() {
		window.reset();
		rig.reset();
		table_test::flush();
	}
	// The window as it draws itself.
	QImage shown() const { return window->viewport()->grab().toImage(); }
	// The plain way: the scene painted whole at its design size, then stretched to the window.
	QImage stretched() const {
		const QRectF area = rig->scene.sceneRect();
		QImage design(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
		design.fill(Qt::black);
		{
			QPainter painter(&design);
			painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
			                       QPainter::SmoothPixmapTransform);
			rig->scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
		}
		return design.scaled(window->viewport()->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
	}
	bool a_card_sways() const {
		const std::vector<CardView*> hand = rig->hand_cards();
		return std::any_of(hand.begin(), hand.end(), [](const CardView* card) { return card->is_swaying(); });
	}

	std::unique_ptr<TableRig> rig;
	std::unique_ptr<TableWindow> window;
};

class TableLookTest : public testing::Test {
protected:
	void SetUp() override {
		table_test::application();
		kadi_test::SteppedAnimationDriver::instance();
	}
};

TEST_F(TableLookTest, TheWindowLooksLikeTheDesignSizeStretchedToIt) {
	// The default window lays out one unit to a pixel; the landscape desktop window at 1.5 pixels
	// to a unit, where the plain way's stretch is softer than pictures taken at the window's scale.
	for (const QSize size : {QSize(720, 1100), QSize(1920, 1080)}) {
		SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
		WindowedTable table(size, false);
		ASSERT_FALSE(table.rig->hand_cards().empty());
		const QImage shown = table.shown();
		const QImage stretched = table.stretched();
		ASSERT_EQ(shown.size(), size);
		ASSERT_EQ(stretched.size(), size);
		const Difference d = difference(shown, stretched);
		EXPECT_LT(d.mean, 2.0);
		EXPECT_LT(d.far_share, 0.005);
	}
}

TEST_F(TableLookTest, ATableWaitingForThePersonDrawsOnlyWhatMoves) {
	for (const QSize size : {QSize(720, 1100), QSize(1920, 1080)}) {
		SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
		WindowedTable table(size, true);
		ASSERT_TRUE(table.a_card_sways());
		PaintCounter counter(table.window->viewport()->size());
		table.window->viewport()->installEventFilter(&counter);
		advance(*table.rig, 2000);
		table.window->viewport()->removeEventFilter(&counter);
		// The sway keeps drawing, the swaying cards' area at a time (the hand's strip at most),
		// never the window.
		EXPECT_GT(counter.frames, 10);
		EXPECT_LT(counter.largest_share, 0.35);
		EXPECT_LT(counter.total_share / std::max(counter.frames, 1), 0.25);
		// And what is drawn is still the table as it stands.
		const Difference d = difference(table.shown(), table.stretched());
		EXPECT_LT(d.mean, 2.0);
	}
}

// The areas the window repaints, as it is asked to.
class PaintRecorder : public QObject {
public:
	QRegion painted;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override {
		if (event->type() == QEvent::Paint) {
			painted += static_cast<QPaintEvent*>(event)->region();
		}
		return QObject::eventFilter(watched, event);
	}
};

// While the sway and the pulse run, each frame repaints only the area that changed (seldom one
// rectangle) over what the window already shows; those pixels must be what a full redraw of the
// window gives, also after a still neighbour of a swaying card changed in mid-sway.
TEST_F(TableLookTest, WhatAFrameRepaintsIsWhatAFullRedrawShows) {
	for (const QSize size : {QSize(720, 1100), QSize(1920, 1080)}) {
		SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
		WindowedTable table(size, true);
		ASSERT_TRUE(table.a_card_sways());
		QWidget* viewport = table.window->viewport();
		// A region is rendered with its bounding rect's corner at the offset given: here, in place.
		const auto render = [&](QImage& into, const QRegion& region) {
			viewport->render(&into, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
		};
		QImage kept(viewport->size(), QImage::Format_RGB32);
		kept.fill(Qt::red);
		render(kept, QRegion());
		const std::vector<CardView*> hand = table.rig->hand_cards();
		const auto still =
			std::find_if(hand.begin(), hand.end(), [](const CardView* card) { return !card->is_swaying(); });
		ASSERT_NE(still, hand.end());
		int several_rects = 0;
		for (int frame = 1; frame <= 45; ++frame) {
			SCOPED_TRACE(frame);
			if (frame == 20) {
				(*still)->set_rim(QColor(0, 200, 0));
			}
			PaintRecorder recorder;
			viewport->installEventFilter(&recorder);
			advance(*table.rig, TableScreen::FRAME_MS);
			// The frame's own repaint, as the window's loop would deliver it.
			table_test::flush();
			viewport->removeEventFilter(&recorder);
			several_rects += recorder.painted.rectCount() > 1;
			// What the frame repainted, painted over the window's last picture.
			render(kept, recorder.painted);
			if (frame % 15 != 0) {
				continue;
			}
			QImage full(viewport->size(), QImage::Format_RGB32);
			full.fill(Qt::blue);
			render(full, QRegion());
			const Difference d = difference(kept, full);
			EXPECT_LT(d.mean, 0.05);
			EXPECT_EQ(d.far_share, 0.0);
		}
		// The frames were asked for areas of several rectangles.
		EXPECT_GT(several_rects, 0);
	}
}

// Where the window's shape is not the table's, the bars beside the table are black; under a table
// that is faded or shaken off its place the black shows through or beside it, as it always did.
TEST_F(TableLookTest, TheBarsBesideTheTableAreBlackAtAnyShape) {
	struct Case {
		const char* name;
		QSize window;
		double opacity;
		QPointF shift;
	};
	const Case cases[] = {
		{"the table's own shape", QSize(360, 550), 1.0, QPointF()},
		{"wider: bars left and right", QSize(900, 600), 1.0, QPointF()},
		{"taller: bars above and below", QSize(400, 1000), 1.0, QPointF()},
		{"faded", QSize(900, 600), 0.5, QPointF()},
		{"shaken aside", QSize(360, 550), 1.0, QPointF(12, 0)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		TableRig rig({"--seed", "5", "--players", "2", "--anim", "0"});
		rig.scene.setSceneRect(0, 0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
		TableWindow window(&rig.scene);
		window.resize(c.window);
		window.show();
		table_test::flush();
		rig.table->setOpacity(c.opacity);
		rig.table->setPos(c.shift);
		table_test::flush();
		// Drawn over red: a pixel the window leaves alone shows.
		QImage shown(window.viewport()->size(), QImage::Format_RGB32);
		shown.fill(Qt::red);
		window.viewport()->render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
		ASSERT_EQ(shown.size(), c.window);
		const QRectF on_window = window.viewportTransform().mapRect(rig.table->sceneBoundingRect());
		const QRgb ink = shown.pixel(on_window.center().toPoint());
		EXPECT_NE(ink, qRgb(0, 0, 0));
		if (c.opacity < 1.0) {
			// Laid over black at half strength: each channel about half of the full ink's.
			EXPECT_LE(qRed(ink), 12);
			EXPECT_LE(qBlue(ink), 20);
		}
		int wrong = 0;
		for (int y = 0; y < shown.height(); ++y) {
			for (int x = 0; x < shown.width(); ++x) {
				const QRectF pixel(x, y, 1, 1);
				if (on_window.contains(pixel)) {
					wrong += shown.pixel(x, y) != ink;
				} else if (!on_window.intersects(pixel)) {
					wrong += shown.pixel(x, y) != qRgb(0, 0, 0);
				}
			}
		}
		EXPECT_EQ(wrong, 0);
	}
}

}  // namespace
}  // namespace kadi
