// The table's review pictures: the built game saves a screenshot or a film's contact sheet and ends,
// non-zero when the picture could not be written; the sheet's geometry and time marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "dev/dev_test_support.h"
#include "game/table/table_outputs.h"
#include "game/table/table_run_support.h"
#include "game/table/table_screen.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

const QColor TICK = QColor::fromRgbF(1.0f, 0.3f, 0.3f);

bool near(QColor a, QColor b, int slack = 2) {
	return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
	       std::abs(a.blue() - b.blue()) <= slack;
}

// Its own data folder: the run's capture lands there, never in the shipped one.
class OutputsProgramTest : public SeededTableRun {
protected:
	OwnDataFolder data;
};

// With no window the picture is the table's own area, at its design size.
TEST_F(OutputsProgramTest, AShotSavesTheTableAsPngAndEnds) {
	for (const std::string frames : {"0", "5"}) {
		const fs::path shot = scratch.path() / ("table-" + frames + ".png");
		const ToolRun run = play({"--shot", shot.string(), "--shot-frames", frames});
		ASSERT_EQ(run.exit_code, 0) << run.err;
		EXPECT_NE(run.out.find("screenshot: " + shot.string()), std::string::npos) << run.out;
		const QImage image(QString::fromStdString(shot.string()), "PNG");
		ASSERT_FALSE(image.isNull()) << "frames " << frames;
		EXPECT_EQ(image.width(), static_cast<int>(TableScreen::DESIGN_WIDTH));
		EXPECT_EQ(image.height(), static_cast<int>(TableScreen::DESIGN_HEIGHT));
		// Something was drawn: the picture is not one flat colour.
		const QColor corner = image.pixelColor(0, 0);
		bool varied = false;
		for (int y = 0; y < image.height() && !varied; y += 37) {
			for (int x = 0; x < image.width() && !varied; x += 23) {
				varied = image.pixelColor(x, y) != corner;
			}
		}
		EXPECT_TRUE(varied) << "frames " << frames;
	}
}

// Every staging switch at once still ends in one saved picture (the staged results book nothing).
TEST_F(OutputsProgramTest, StagedLayersEndInOneShot) {
	const fs::path shot = scratch.path() / "staged.png";
	const ToolRun run = play({"--open-history", "--open-knockout", "--open-kadi", "--open-chain", "--open-ended",
	                          "--open-left", "--open-dropped", "--shot", shot.string(), "--shot-frames", "1"});
	ASSERT_EQ(run.exit_code, 0) << run.err;
	const std::size_t saved = run.out.find("screenshot: " + shot.string());
	ASSERT_NE(saved, std::string::npos) << run.out;
	EXPECT_FALSE(QImage(QString::fromStdString(shot.string()), "PNG").isNull());
	// The left seat was staged, and the knockout's staged totals (24 + 18 a seat) came before the picture.
	EXPECT_NE(run.err.find("seat 1 left"), std::string::npos) << run.err;
	std::size_t staged = std::string::npos;
	std::size_t at = 0;
	for (const std::string& line : run.out_lines()) {
		const std::size_t score_24 = line.find(" 24, ");
		if (line.rfind("round over:", 0) == 0 && score_24 != std::string::npos &&
		    line.find(" 42, ", score_24) != std::string::npos && line.size() > 3 &&
		    line.compare(line.size() - 3, 3, " 60") == 0) {
			staged = at;
		}
		at += line.size() + 1;
	}
	ASSERT_NE(staged, std::string::npos) << run.out;
	EXPECT_LT(staged, saved) << run.out;
}

// A picture that cannot be written is no success: said on the error stream, and the run fails.
TEST_F(OutputsProgramTest, AnUnwritablePathFailsTheRun) {
	const fs::path missing = scratch.path() / "no-such-folder" / "x.png";
	const struct {
		const char* name;
		std::vector<std::string> args;
	} cases[] = {
		{"shot", {"--shot", missing.string(), "--shot-frames", "0"}},
		{"film", {"--film", missing.string(), "--film-frames", "3"}},
	};
	for (const auto& c : cases) {
		const ToolRun run = play(c.args);
		EXPECT_NE(run.exit_code, 0) << c.name;
		EXPECT_NE(run.err.find("could not write " + missing.string()), std::string::npos) << c.name << ": " << run.err;
		EXPECT_EQ(run.out.find("screenshot: "), std::string::npos) << c.name << ": " << run.out;
		EXPECT_FALSE(fs::exists(missing)) << c.name;
	}
}

// 30 frames, every 3rd: 10 cells in 2 rows of 6 (the last with 4), black gaps and unused slots,
// and a tick from frame 10 on.
TEST_F(OutputsProgramTest, AFilmSavesAContactSheet) {
	const fs::path film = scratch.path() / "film.png";
	const ToolRun run = play({"--film", film.string(), "--film-frames", "30", "--film-every", "3"});
	ASSERT_EQ(run.exit_code, 0) << run.err;
	EXPECT_NE(run.out.find("film: 10 frames -> " + film.string()), std::string::npos) << run.out;
	const QImage sheet(QString::fromStdString(film.string()), "PNG");
	ASSERT_FALSE(sheet.isNull());
	const int cell_w = TableOutputs::FILM_CELL_WIDTH;
	const int cell_h = static_cast<int>(cell_w * TableScreen::DESIGN_HEIGHT / TableScreen::DESIGN_WIDTH);
	EXPECT_EQ(sheet.width(), cell_w * 6 + 5);
	EXPECT_EQ(sheet.height(), cell_h * 2 + 1);
	// The gap after the first column and after the first row, and an unused slot in the last row.
	EXPECT_EQ(sheet.pixelColor(cell_w, cell_h / 2), QColor(Qt::black));
	EXPECT_EQ(sheet.pixelColor(cell_w / 2, cell_h), QColor(Qt::black));
	EXPECT_EQ(sheet.pixelColor(5 * (cell_w + 1) + cell_w / 2, cell_h + 1 + cell_h / 2), QColor(Qt::black));
	// Cell 0 is frame 0 (no tick); cell 4 is frame 12 (one tick); cell 7 is frame 21 (two).
	auto tick_at = [&](int cell, int b) {
		const int x = (cell % 6) * (cell_w + 1) + 2 + 4 * b;
		const int y = (cell / 6) * (cell_h + 1) + 2;
		return near(sheet.pixelColor(x, y + 3), TICK) && near(sheet.pixelColor(x + 1, y), TICK);
	};
	EXPECT_FALSE(tick_at(0, 0));
	EXPECT_TRUE(tick_at(4, 0));
	EXPECT_FALSE(tick_at(4, 1));
	EXPECT_TRUE(tick_at(7, 1));
}

// The sheet's layout on its own: 50 cells make 9 rows of 6, the last with 2; every cell keeps the
// first one's size, and the ticks cap at 60.
TEST(ContactSheet, CellsLieInSixColumnsWithBlackGaps) {
	std::vector<QImage> cells;
	for (int i = 0; i < 50; ++i) {
		QImage frame(480, 300 + (i == 3 ? 40 : 0), QImage::Format_RGB32);
		frame.fill(QColor(0, 100 + i, 200));
		cells.push_back(TableOutputs::film_cell(frame, TableOutputs::ticks_for(0, 3 * i)));
	}
	EXPECT_EQ(cells[0].size(), QSize(240, 150));
	EXPECT_EQ(cells[0].format(), QImage::Format_RGBA8888);
	EXPECT_EQ(cells[3].size(), QSize(240, 170));
	const QImage sheet = TableOutputs::contact_sheet(cells);
	ASSERT_EQ(sheet.size(), QSize(240 * 6 + 5, 150 * 9 + 8));
	for (int i : {0, 5, 6, 13, 49}) {
		const QPoint at((i % 6) * 241, (i / 6) * 151);
		EXPECT_TRUE(near(sheet.pixelColor(at + QPoint(120, 100)), QColor(0, 100 + i, 200))) << "cell " << i;
	}
	EXPECT_EQ(sheet.pixelColor(240, 10), QColor(Qt::black));
	EXPECT_EQ(sheet.pixelColor(10, 150), QColor(Qt::black));
	EXPECT_EQ(sheet.pixelColor(2 * 241 + 10, 8 * 151 + 10), QColor(Qt::black)) << "the last row holds two";
	EXPECT_TRUE(TableOutputs::contact_sheet({}).isNull());

	const struct {
		int after, frame, ticks;
	} ticks[] = {{0, 0, 0}, {0, 9, 0}, {0, 12, 1}, {5, 5, 1}, {0, 599, 59}, {0, 600, 60}, {100, 900, 60}};
	for (const auto& t : ticks) {
		EXPECT_EQ(TableOutputs::ticks_for(t.after, t.frame), t.ticks) << t.after << "+" << t.frame;
	}
}

}  // namespace
}  // namespace kadi
