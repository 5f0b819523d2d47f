// The layout probe, run as built: both cases' headers, the four parts' rectangles in window
// pixels, all inside the window; in the normal case the hand fan stands at the table's centre, and
// a stale portrait design keeps its shape, centred in the wide window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr int WINDOW_WIDTH = 2400;

struct Part {
	std::string name;
	int left = 0;
	int right = 0;
	int centre = 0;
};

// "  name  x=L..R  centre=C"; a line that does not read leaves the name empty.
Part part_of(const std::string& line) {
	Part part;
	char name[32] = {};
	if (std::sscanf(line.c_str(), " %31s x=%d..%d centre=%d", name, &part.left, &part.right, &part.centre) == 4) {
		part.name = name;
	}
	return part;
}

class LayoutProbe : public PreviewRun {};

TEST_F(LayoutProbe, PrintsBothCasesWithEveryPartInsideTheWindow) {
	const ToolRun result = seeded("kadi-ui-layout-probe-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	const std::vector<std::string> lines = result.out_lines();
	ASSERT_EQ(lines.size(), 10U) << result.out;
	// The design of a 2400x1080 window keeps its shorter side at 720 units.
	EXPECT_EQ(lines[0], "--- normal reflow (design 1600x720, window 2400x1080) ---");
	EXPECT_EQ(lines[5], "--- STALE PORTRAIT DESIGN (design 720x1440, window 2400x1080) ---");

	const std::vector<std::string> names = {"table", "hand_fan", "opponent_row", "discard"};
	std::vector<Part> normal;
	std::vector<Part> stale;
	for (std::size_t i = 0; i < names.size(); ++i) {
		normal.push_back(part_of(lines[1 + i]));
		stale.push_back(part_of(lines[6 + i]));
	}
	for (const std::vector<Part>* parts : {&normal, &stale}) {
		for (std::size_t i = 0; i < names.size(); ++i) {
			const Part& part = (*parts)[i];
			ASSERT_EQ(part.name, names[i]) << result.out;
			EXPECT_GE(part.left, 0) << part.name;
			EXPECT_LT(part.left, part.right) << part.name;
			EXPECT_LE(part.right, WINDOW_WIDTH) << part.name;
			EXPECT_EQ(part.centre, (part.left + part.right) / 2) << part.name;
		}
	}
	// Normal reflow: the table fills the window and the hand fan is centred on it.
	EXPECT_EQ(normal[0].left, 0);
	EXPECT_EQ(normal[0].right, WINDOW_WIDTH);
	EXPECT_LE(std::abs(normal[1].centre - normal[0].centre), 24) << lines[2];
	// A stale 720x1440 design is shown at the window's height, 540 pixels wide, in the middle.
	EXPECT_LE(std::abs(stale[0].right - stale[0].left - 540), 2) << lines[6];
	EXPECT_LE(std::abs(stale[0].centre - WINDOW_WIDTH / 2), 2) << lines[6];
	for (const Part& part : stale) {
		EXPECT_GE(part.left, stale[0].left - 1) << part.name << " stays on the table";
		EXPECT_LE(part.right, stale[0].right + 1) << part.name << " stays on the table";
	}
}

}  // namespace
}  // namespace kadi
