// The knockout score chip: shown only under knockout with a line, coloured by the share reached.
#include "game/views/score_chip.h"

#include "game/ui/colors.h"
#include "views_fixture.h"

namespace kadi {
namespace {

using kadi_test::ViewsTest;

// Drives one chip through refresh with a small JSON view and a line, then reads back its
// visibility, label texts and colours. SetUp builds a new chip for each test and hands it to the
// scene, which owns it from then on. The view helper fixes the hand at 50 points and varies the
// knockout flag and the banked score, so an expected total is 50 plus the banked points.
class ScoreChipTest : public ViewsTest {
protected:
	void SetUp() override {
		ViewsTest::SetUp();
		chip = new ScoreChip;
		scene->addItem(chip);
	}
	// Seat 1's view; its hand AS AH KD TC holds 15 + 15 + 10 + 10 = 50 points.
	static Json view(bool knockout, int banked) {
		// The banked score stands between two other values, so reading the wrong seat shows up:
		// with 30 banked, seat 1 gives 80, while seat 0 would give 50 and seat 2 would give 57.
		return {{"seat", 1},
		        {"knockout", knockout},
		        {"hand", Json::array({"AS", "AH", "KD", "TC"})},
		        {"scores", Json::array({0, banked, 7})}};
	}
	ScoreChip* chip = nullptr;
};

TEST_F(ScoreChipTest, IsBuiltHiddenAndTakesNoPointer) {
	EXPECT_FALSE(chip->isVisible());
	EXPECT_EQ(chip->pointer_mode(), KitItem::PointerMode::IGNORE);
}

TEST_F(ScoreChipTest, ShowsTheHandOverTheTotalAgainstTheLine) {
	struct Row {
		int banked;
		QString value;
		QString limit;
		QColor ink;
	};
	const Row rows[] = {
		{30, "+50", "80 / 100", ScoreChip::WARN},   // 0.8 of the line: gold
		{0, "+50", "50 / 100", ScoreChip::SAFE},    // half: pale
		{24, "+50", "74 / 100", ScoreChip::SAFE},   // just under three quarters
		{25, "+50", "75 / 100", ScoreChip::WARN},   // three quarters
		{50, "+50", "100 / 100", ScoreChip::OVER},  // at the line: red
		{90, "+50", "140 / 100", ScoreChip::OVER},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.banked);
		chip->refresh(view(true, row.banked), 100);
		EXPECT_TRUE(chip->isVisible());
		EXPECT_EQ(chip->value_label()->text(), row.value);
		EXPECT_EQ(chip->limit_label()->text(), row.limit);
		EXPECT_EQ(chip->value_label()->color(), row.ink);
		EXPECT_EQ(chip->limit_label()->color(), colors::darkened(row.ink, 0.25));
		EXPECT_GT(chip->size().width(), chip->value_label()->content_size().width());
	}
}

TEST_F(ScoreChipTest, HiddenWithoutKnockoutOrWithoutALine) {
	chip->refresh(view(true, 30), 100);
	ASSERT_TRUE(chip->isVisible());
	chip->refresh(view(false, 30), 100);
	EXPECT_FALSE(chip->isVisible());
	// Shown again first, so that the hidden state checked next comes from the line of 0 and not
	// from the refresh before.
	chip->refresh(view(true, 30), 100);
	chip->refresh(view(true, 30), 0);
	EXPECT_FALSE(chip->isVisible());
	chip->refresh(Json::object(), 100);
	EXPECT_FALSE(chip->isVisible());
}

TEST_F(ScoreChipTest, AMissingScoreCountsAsNothingBanked) {
	Json v = view(true, 0);
	v.erase("scores");
	chip->refresh(v, 100);
	EXPECT_EQ(chip->limit_label()->text(), "50 / 100");
	v["scores"] = "lots";
	// Only AS counts, for 15 points; the number and the null add nothing.
	v["hand"] = Json::array({"AS", 4, nullptr});
	chip->refresh(v, 100);
	EXPECT_EQ(chip->value_label()->text(), "+15");
}

}  // namespace
}  // namespace kadi
