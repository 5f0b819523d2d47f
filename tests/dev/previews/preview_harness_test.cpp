// The preview harness in the test's own process, on the real clock: the quiet table keeps the
// tool's window, isolation hides the player's settings, a failed save is said and fails the run,
// and the contact sheet's geometry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QColor>
#include <QImage>
#include <qcoro/qcorotask.h>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/table/round_end.h"
#include "meta/records.h"
#include "meta/settings.h"
#include "locale/strings.h"
#include "preview_run_support.h"

namespace kadi::preview {
namespace {

QApplication& application() {
	static int argc = 1;
	static char name[] = "preview_harness_test";
	static char* argv[] = {name, nullptr};
	static QApplication* app = [] {
		::setenv("QT_QPA_PLATFORM", "offscreen", 1);
		return new QApplication(argc, argv);
	}();
	return *app;
}

class HarnessTest : public testing::Test {
protected:
	void SetUp() override { application(); }
	void TearDown() override { SettingsStore::set_path({}); }

	PreviewDataFolder data;
	TempFolder user;
	ScopedEnv user_dir{"KADI_USER_DIR", user.path().string()};
};

TEST_F(HarnessTest, QuietTableKeepsTheToolsWindowSizeAndStandsStill) {
	for (const Harness::Table variant : {Harness::Table::GALLERY, Harness::Table::REVIEW}) {
		Harness harness("test");
		harness.set_window_size(500, 700);
		TableScreen* table = harness.add_table(variant);
		ASSERT_TRUE(QCoro::waitFor(harness.seconds(1.0)));
		EXPECT_EQ(harness.window_size(), QSize(500, 700));
		EXPECT_EQ(table->_players.size(), 4U);
		// The person cannot play and must draw: a live table draws for them after its forced-move
		// time; a quiet one stands still.
		stage(*table, Position::FORCED);
		int batches = 0;
		QObject::connect(table, &TableScreen::events_observed, table, [&batches] { ++batches; });
		ASSERT_TRUE(QCoro::waitFor(harness.seconds(TableScreen::DRAW_AUTO_SECONDS + 1.0)));
		EXPECT_EQ(batches, 0) << "a quiet table moved";
		const QImage picture = QCoro::waitFor(harness.capture());
		EXPECT_EQ(picture.size(), harness.window().viewport()->size());
		QCoro::waitFor(harness.free_screen(table));
	}
}

TEST_F(HarnessTest, IsolationGivesTheDefaultsWhateverThePlayersSettingsHold) {
	// The player's file says Swahili, two seats and slow animations.
	std::ofstream(user.path() / "settings.json")
		<< R"({"locale": "sw", "players": 2, "anim": 3.0, "think": 0.1, "rules": {"hand_size": 7}})";
	SettingsStore::set_path({});
	SettingsStore::load_from_disk();
	ASSERT_EQ(SettingsStore::players(), 2) << "the player's file was not read";

	Harness harness("test");
	harness.isolate("isolation_test_settings.json");
	EXPECT_EQ(harness.scratch_path(), data.captures() / "isolation_test_settings.json");
	TableScreen* table = harness.add_table(Harness::Table::GALLERY);
	ASSERT_TRUE(QCoro::waitFor(harness.frames(3)));
	const Json defaults = SettingsStore::_defaults();
	EXPECT_EQ(SettingsStore::locale(), "en");
	EXPECT_EQ(Strings::locale(), "en");
	EXPECT_EQ(SettingsStore::think_seconds(), defaults["think"].get<double>());
	EXPECT_EQ(SettingsStore::rules().to_dict(), SettingsStore::_defaults()["rules"]);
	EXPECT_EQ(table->_players.size(), 4U);
	QCoro::waitFor(harness.free_screen(table));
	harness.remove_scratch();
	EXPECT_FALSE(std::filesystem::exists(harness.scratch_path()));
	// The player's own file is untouched.
	EXPECT_NE(file_contents(user.path() / "settings.json").find("\"sw\""), std::string::npos);
}

TEST_F(HarnessTest, AFailedSaveIsSaidAndFailsTheRun) {
	Harness harness("test");
	harness.set_window_size(300, 400);
	// A file where the pictures' folder should be: nothing can be written there.
	data.replace("dev/shots", "not a folder");
	testing::internal::CaptureStderr();
	const bool saved = QCoro::waitFor(harness.save(Folder::SHOTS, "blocked"));
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(saved);
	EXPECT_NE(said.find("could not write " + (data.shots() / "blocked.png").string()), std::string::npos) << said;
	EXPECT_EQ(harness.exit_code(0), 1);
	EXPECT_EQ(harness.exit_code(3), 3);

	// A good save is silent, the suffix is not doubled, and the picture is the window's.
	Harness fine("test");
	fine.set_window_size(300, 400);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(QCoro::waitFor(fine.save(Folder::CAPTURES, "fine.png")));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	const QImage picture = read_picture(data.captures() / "fine.png");
	EXPECT_EQ(picture.size(), QSize(300, 400));
	EXPECT_EQ(fine.exit_code(0), 0);
}

TEST_F(HarnessTest, ResultsShownOnAPreviewTableAreNeverBooked) {
	for (const Harness::Table variant : {Harness::Table::REAL, Harness::Table::GALLERY}) {
		Harness harness("test");
		TableScreen* table = harness.add_table(variant);
		ASSERT_TRUE(QCoro::waitFor(harness.frames(2)));
		stage(*table, Position::RESULTS);
		table->round_end()->_show_results();
		ASSERT_TRUE(QCoro::waitFor(harness.frames(2)));
		EXPECT_FALSE(std::filesystem::exists(Records::path())) << "a preview booked its round";
		QCoro::waitFor(harness.free_screen(table));
	}
}

TEST(ContactSheet, CellsInColumnsWithBlackGaps) {
	application();
	struct Case {
		int cells;
		int columns;
		QSize sheet;
	};
	// Cells of 10 by 5: (10 x columns + columns - 1) by (5 x rows + rows - 1).
	for (const Case& c : {Case{7, 3, {32, 17}}, Case{6, 6, {65, 5}}, Case{1, 4, {43, 5}}}) {
		std::vector<QImage> cells;
		for (int i = 0; i < c.cells; ++i) {
			QImage cell(10, 5, QImage::Format_RGBA8888);
			cell.fill(QColor(200, 10 * i, 50));
			cells.push_back(cell);
		}
		const QImage sheet = contact_sheet(cells, c.columns);
		ASSERT_EQ(sheet.size(), c.sheet) << c.cells << " in " << c.columns;
		const int last = c.cells - 1;
		const QPoint at((last % c.columns) * 11, (last / c.columns) * 6);
		EXPECT_EQ(sheet.pixelColor(at + QPoint(5, 2)), QColor(200, 10 * last, 50));
		if (c.columns > 1) {
			EXPECT_EQ(sheet.pixelColor(10, 2), QColor(Qt::black)) << "no gap after the first cell";
		}
	}
	EXPECT_TRUE(contact_sheet({}, 3).isNull());
	// A wide picture fits the cell width keeping its aspect.
	QImage wide(400, 100, QImage::Format_ARGB32);
	wide.fill(Qt::red);
	const QImage cell = fit_cell(wide, 100);
	EXPECT_EQ(cell.size(), QSize(100, 25));
	EXPECT_EQ(cell.format(), QImage::Format_RGBA8888);
}

}  // namespace
}  // namespace kadi::preview
