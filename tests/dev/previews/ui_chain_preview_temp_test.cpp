// The chain pictures as their user meets them: the built tool prints nothing and saves two
// pictures of its wide window, the second after the three fours have left the hand for the pile.
#include <filesystem>
#include <string>

#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-ui-chain-preview-temp";
constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 540;

// Near-white pixels (card faces) in the bottom quarter of the window, where the own hand lies.
int pale_pixels_in_hand(const QImage& picture) {
	int pale = 0;
	for (int y = picture.height() * 3 / 4; y < picture.height(); ++y) {
		for (int x = 0; x < picture.width(); ++x) {
			const QColor p = picture.pixelColor(x, y);
			pale += p.red() > 215 && p.green() > 215 && p.blue() > 200 ? 1 : 0;
		}
	}
	return pale;
}

class ChainPreview : public PreviewRun {};

TEST_F(ChainPreview, SavesThePickAndThePlayOfTheFoursQuietly) {
	const ToolRun run = this->seeded(TOOL);
	ASSERT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out, "");
	const QImage pick = read_picture(data.shots() / "ui_chain_pick_punch.png");
	const QImage play = read_picture(data.shots() / "ui_chain_play_ripple.png");
	ASSERT_FALSE(pick.isNull());
	ASSERT_FALSE(play.isNull());
	EXPECT_EQ(pick.size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
	EXPECT_EQ(play.size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
	// Four cards in the hand while two are picked; only the seven once the fours are played.
	const int before = pale_pixels_in_hand(pick);
	const int after = pale_pixels_in_hand(play);
	EXPECT_GT(after, 0) << "the seven left the hand too";
	EXPECT_LT(after * 2, before) << "the fours are still in the hand";
}

TEST_F(ChainPreview, AnswersHelpAndRefusesUnknownSwitches) {
	const ToolRun help = run(TOOL, {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	EXPECT_NE(help.out.find(TOOL), std::string::npos) << help.out;
	EXPECT_EQ(run(TOOL, {"--no-such-switch"}).exit_code, 2);
	// A seed is a whole number from 1; anything else is refused before a table is built.
	for (const char* bad : {"0", "x", "99999999999", ""}) {
		EXPECT_EQ(run(TOOL, {"--seed", bad}).exit_code, 2) << bad;
	}
	EXPECT_EQ(run(TOOL, {"--seed"}).exit_code, 2);
	EXPECT_FALSE(std::filesystem::exists(data.shots() / "ui_chain_pick_punch.png"));
}

}  // namespace
}  // namespace kadi
