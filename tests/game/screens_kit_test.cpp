/*
 * Checks the change of screens behind a fading curtain and the choice and dimming of the
 * wallpaper. The curtain tests install a fake router in SceneCurtain, whose state is static and so
 * outlives a single test; the router must be set before a change and cleared before it is
 * destroyed. They then step simulated time and read the layer, the router's record and rendered
 * pixels. The wallpaper tests pass argument lists to dress and read back the mood, factor and
 * picture, or the pixels drawn.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game/ui/colors.h"
#include "game/ui/scene_curtain.h"
#include "game/ui/wallpaper.h"
#include "platform/paths.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

// Swaps a coloured screen item in the scene; can pretend to have a display, and to fail.
class FakeRouter : public ScreenRouter {
public:
	explicit FakeRouter(QGraphicsScene* scene) : _scene(scene) {}
	// Records the path before it can fail, so refused attempts are counted as well. On failure the
	// old screen stays untouched and the reason goes into error; on success the old screen is
	// destroyed and replaced, so a pointer to it must not be kept.
	bool change_screen(std::string_view path, std::string& error) override {
		changes.emplace_back(path);
		if (fail) {
			error = "no such screen";
			return false;
		}
		// Null on the first call, where delete does nothing. Later it also removes the old item
		// from the scene.
		delete screen;
		// The table is green and any other path is blue, which lets a single pixel tell the old
		// screen from the new one.
		screen = new ColorRect(path == SceneCurtain::TABLE ? Qt::darkGreen : Qt::darkBlue);
		screen->set_size(QSizeF(720, 1100));
		_scene->addItem(screen);
		return true;
	}
	QGraphicsScene* scene() const override { return _scene; }
	bool has_display() const override { return display; }

	bool display = true;
	bool fail = false;
	std::vector<std::string> changes;
	// Owned by the scene once added. The router deletes it only when replacing it.
	ColorRect* screen = nullptr;

private:
	QGraphicsScene* _scene;
};

class CurtainTest : public UiTest {
protected:
	// The base class goes first because the router needs its scene. The first screen is set
	// through the router directly, without a curtain, and the record is then cleared so that tests
	// count only their own changes.
	void SetUp() override {
		UiTest::SetUp();
		router = std::make_unique<FakeRouter>(scene.get());
		std::string ignored;
		router->change_screen(SceneCurtain::HOME, ignored);
		router->changes.clear();
		SceneCurtain::set_router(router.get());
	}
	// The order matters: a running fade finishes while the router is still registered, then the
	// static pointer is cleared, and only after that does the fixture destroy the router.
	// Otherwise a busy curtain or a dangling router would carry over into the next test.
	void TearDown() override {
		step(1000);
		SceneCurtain::set_router(nullptr);
		UiTest::TearDown();
	}
	std::unique_ptr<FakeRouter> router;
};

TEST_F(CurtainTest, WithMotionOffOrNoDisplayTheScreenChangesAtOnce) {
	set_speed(0);
	EXPECT_TRUE(SceneCurtain::change(router->screen, std::string(SceneCurtain::TABLE)));
	EXPECT_EQ(router->changes, (std::vector<std::string>{"game/table"}));
	EXPECT_FALSE(SceneCurtain::is_busy());
	EXPECT_EQ(SceneCurtain::layer(), nullptr);
	// Motion is back on, so the missing display is the only reason left for the second change to
	// skip the curtain.
	set_speed(1);
	router->display = false;
	EXPECT_TRUE(SceneCurtain::change(router->screen, std::string(SceneCurtain::HOME)));
	EXPECT_EQ(router->changes.size(), 2u);
	EXPECT_EQ(SceneCurtain::layer(), nullptr);
}

TEST_F(CurtainTest, ASnapshotOfTheOldScreenFadesOverTheNewOne) {
	EXPECT_TRUE(SceneCurtain::change(router->screen, std::string(SceneCurtain::TABLE)));
	ASSERT_TRUE(SceneCurtain::is_busy());
	KitItem* layer = SceneCurtain::layer();
	ASSERT_NE(layer, nullptr);
	EXPECT_EQ(router->changes, (std::vector<std::string>{"game/table"}));
	// A top-level item of the scene. As a child of the old screen it would be destroyed with it
	// when the router swaps screens.
	EXPECT_EQ(layer->parentItem(), nullptr);
	EXPECT_EQ(layer->pointer_mode(), KitItem::PointerMode::STOP);
	// What shows is still the old (blue) screen, though the green one is in place beneath.
	EXPECT_EQ(render(QSize(720, 1100)).pixelColor(360, 550), QColor(Qt::darkBlue));
	// A second change while the curtain is up is dropped, and says so.
	EXPECT_FALSE(SceneCurtain::change(router->screen, std::string(SceneCurtain::LOBBY)));
	EXPECT_EQ(router->changes.size(), 1u);
	step(32);  // the new screen settles, one more frame
	EXPECT_DOUBLE_EQ(layer->opacity(), 1.0);
	// Somewhere within the fade, so only a value strictly between the ends is asked for and not an
	// exact one.
	step(150);
	EXPECT_GT(layer->opacity(), 0.0);
	EXPECT_LT(layer->opacity(), 1.0);
	// After 382 ms in total the curtain is gone. From here on the layer is asked for afresh, since
	// the local pointer may no longer be valid.
	step(200);
	EXPECT_FALSE(SceneCurtain::is_busy());
	EXPECT_EQ(SceneCurtain::layer(), nullptr);
	EXPECT_EQ(render(QSize(720, 1100)).pixelColor(360, 550), QColor(Qt::darkGreen));
}

TEST_F(CurtainTest, AChangeFromAScreenNoLongerShownDoesNothing) {
	// Never added to a scene, so it is not a shown screen, and the test has to delete it itself.
	// The second case is in the scene but hidden.
	auto* gone = new ColorRect(Qt::red);
	EXPECT_FALSE(SceneCurtain::change(gone, std::string(SceneCurtain::TABLE)));
	router->screen->hide();
	EXPECT_FALSE(SceneCurtain::change(router->screen, std::string(SceneCurtain::TABLE)));
	EXPECT_TRUE(router->changes.empty());
	delete gone;
}

TEST_F(CurtainTest, AFailedChangeTakesTheCurtainDownAndSaysWhy) {
	router->fail = true;
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(SceneCurtain::change(router->screen, std::string(SceneCurtain::LOBBY)));
	const std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_FALSE(SceneCurtain::is_busy());
	EXPECT_EQ(SceneCurtain::layer(), nullptr);
	// The message carries both the path asked for and the reason the router wrote into error.
	EXPECT_NE(err.find("Scene transition failed: game/lobby (no such screen)"), std::string::npos) << err;
}

class WallpaperTest : public UiTest {
protected:
	// The size and follows_clock are set before the item enters the scene, because entering
	// already dresses it once. Calling this again in one test adds another paper and leaves the
	// earlier ones in the scene.
	Wallpaper* paper(bool follows = true) {
		auto* w = new Wallpaper;
		w->set_size(QSizeF(72, 110));
		w->follows_clock = follows;
		// Owned by the scene; entering it dresses it once from the program's own arguments.
		scene->addItem(w);
		return w;
	}
	static QImage red(int w = 8, int h = 8) {
		QImage image(w, h, QImage::Format_ARGB32);
		image.fill(QColor(200, 0, 0));
		return image;
	}
};

TEST_F(WallpaperTest, HoursFallIntoThreeMoods) {
	struct Row {
		int hour;
		const char* mood;
	};
	// The pairs sit on both sides of each boundary: morning runs from 5 to 11, midday from 12 to
	// 17, and night takes the rest across midnight.
	const Row rows[] = {{0, "night"},    {4, "night"},    {5, "morning"}, {11, "morning"},
	                    {12, "midday"}, {17, "midday"}, {18, "night"},  {23, "night"}};
	for (const Row& row : rows) {
		EXPECT_EQ(Wallpaper::mood_for_hour(row.hour), row.mood) << row.hour;
	}
	const std::set<std::string> moods = {"morning", "midday", "night"};
	// The real clock decides the result, so only membership in the three moods can be asked for.
	EXPECT_TRUE(moods.count(Wallpaper::mood_now()));
}

TEST_F(WallpaperTest, EveryMoodHasAShippedPictureAndAFactorInRange) {
	for (const auto& mood : Wallpaper::MOODS) {
		SCOPED_TRACE(std::string(mood.name));
		EXPECT_TRUE(std::filesystem::exists(data_dir() / std::string(mood.file)));
		// Loading the picture goes further than the existence check: a file that is present but
		// cannot be decoded fails here.
		EXPECT_FALSE(Wallpaper::mood_image(mood.name, QSize(36, 55)).isNull());
		EXPECT_GE(mood.factor, 0.0);
		EXPECT_LE(mood.factor, 1.0);
	}
}

TEST_F(WallpaperTest, SwitchesForceRemoveAndDim) {
	Wallpaper* w = paper();
	// The second switch stands where the value of the first would be, and it must still be
	// recognised as a switch.
	w->dress({"--wallpaper", "--no-wallpaper"});
	EXPECT_FALSE(w->isVisible()) << "--no-wallpaper wins over everything";

	w = paper();
	// The spaces around the value are ignored, so this forces the night mood.
	w->dress({"--wallpaper", " night "});
	EXPECT_TRUE(w->isVisible());
	EXPECT_EQ(w->mood(), "night");
	EXPECT_DOUBLE_EQ(w->factor(), 1.0);
	EXPECT_FALSE(w->picture().isNull());

	w = paper();
	w->dress({"--wallpaper", "night", "--wallpaper-dim", "0.5"});
	EXPECT_DOUBLE_EQ(w->factor(), 0.5);
	// Dresses the same paper again. The factor is worked out afresh from this list, so the earlier
	// 0.5 does not linger.
	w->dress({"--wallpaper-dim", "bright"});
	EXPECT_DOUBLE_EQ(w->factor(), 0.0) << "no number reads as 0";
	w->dress({"--wallpaper-dim", "3"});
	EXPECT_DOUBLE_EQ(w->factor(), 1.0) << "clamped";

	w = paper();
	w->dress({"--wallpaper"});  // the switch last: no value, so the clock decides
	EXPECT_EQ(w->mood(), Wallpaper::mood_now());

	// With the clock off and no switches, the picture and dim set beforehand are what dress uses.
	w = paper(false);
	w->set_picture(red());
	w->dim = 0.3;
	w->dress({});
	EXPECT_DOUBLE_EQ(w->factor(), 0.3) << "the layout's picture at the dim setting";
	EXPECT_EQ(w->picture().pixelColor(0, 0), QColor(200, 0, 0));
}

TEST_F(WallpaperTest, ForcedPicturesMustBeImagesInTheGamesFolders) {
	const auto good = user.path() / "mine.png";
	ASSERT_TRUE(red(4, 4).save(QString::fromStdString(good.string())));
	const auto text = user.path() / "notes.txt";
	// The temporary stream closes at the end of the statement, so the text is on disk before dress
	// reads the file.
	std::ofstream(text) << "hello";
	const auto broken = user.path() / "broken.png";
	std::ofstream(broken) << "not a picture";

	struct Row {
		std::string value;
		const char* message;  // "" when it loads
	};
	// Each refusal has its own cause: a text file and an SVG are not accepted as image types, a
	// .png with wrong content passes by its name but cannot be decoded, and the /etc path lies
	// outside the permitted folders. The good file is 4 by 4, so its size tells it from the 2 by 2
	// picture set before.
	const Row rows[] = {
	    {good.string(), ""},
	    {text.string(), "--wallpaper wants an image, got \""},
	    {broken.string(), "--wallpaper could not read \""},
	    {"/etc/hostname", "--wallpaper wants morning, midday, night, or a"},
	    {"icons/home.svg", "--wallpaper wants an image, got \""},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.value);
		Wallpaper* w = paper(false);
		QImage before(2, 2, QImage::Format_ARGB32);
		before.fill(Qt::blue);
		w->set_picture(before);
		w->dim = 0.4;
		::testing::internal::CaptureStderr();
		// Only this call is captured; paper has already dressed the item once on entering the
		// scene, and output from that must not mix in.
		w->dress({"--wallpaper", row.value});
		const std::string err = ::testing::internal::GetCapturedStderr();
		EXPECT_DOUBLE_EQ(w->factor(), 0.4) << "the dim setting applies either way";
		if (std::string(row.message).empty()) {
			EXPECT_TRUE(err.empty()) << err;
			EXPECT_EQ(w->picture().size(), QSize(4, 4));
		} else {
			// Searching backwards from position 0 can match only at the start, so this asks that
			// the output begin with the message.
			EXPECT_EQ(err.rfind(row.message, 0), 0u) << err;
			EXPECT_NE(err.find(row.value), std::string::npos) << err;
			EXPECT_EQ(w->picture().size(), QSize(2, 2)) << "the previous picture stays";
		}
	}
}

TEST_F(WallpaperTest, TheFactorDarkensTheShownPicture) {
	Wallpaper* w = paper(false);
	w->set_picture(red());
	w->dim = 0.5;
	w->dress({});
	const QImage image = render(QSize(72, 110));
	// Each channel is multiplied by the factor: 200 times 0.5 gives 100.
	EXPECT_EQ(image.pixelColor(30, 30), QColor(100, 0, 0));
}

TEST_F(WallpaperTest, EnteringASceneDressesItFromTheProgramsArguments) {
	// Must come before paper, since entering the scene is what reads these arguments. The first
	// entry is the program name.
	set_program_arguments(Arguments{"kadi", "--wallpaper", "morning", "--wallpaper-dim", "0.25"});
	Wallpaper* w = paper();
	EXPECT_TRUE(w->is_dressed());
	EXPECT_EQ(w->mood(), "morning");
	EXPECT_DOUBLE_EQ(w->factor(), 0.25);
}

}  // namespace
}  // namespace kadi
