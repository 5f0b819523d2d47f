// kadi-ui-window-smoke-temp, run as built: one line with the window's size and aspect.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "preview_run_support.h"

namespace kadi {
namespace {

using WindowSmokeTest = PreviewRun;

TEST_F(WindowSmokeTest, PrintsTheWindowSizeAndItsAspect) {
	const ToolRun result = seeded("kadi-ui-window-smoke-temp");
	ASSERT_EQ(result.exit_code, 0) << result.err;
	const std::vector<std::string> lines = result.out_lines();
	ASSERT_EQ(lines.size(), 1U) << result.out;
	int width = 0;
	int height = 0;
	double aspect = 0.0;
	ASSERT_EQ(std::sscanf(lines[0].c_str(), "window: %dx%d (aspect %lf)", &width, &height, &aspect), 3) << lines[0];
	ASSERT_GT(width, 0);
	ASSERT_GT(height, 0);
	// The whole line is rebuilt from the parsed numbers, because sscanf ignores anything after the
	// last field and accepts an aspect of any precision. The aspect is height over width, so a
	// 540x960 window must print 1.778, not 0.563; the width is asserted positive first as it
	// divides.
	char expected[64];
	std::snprintf(expected, sizeof expected, "window: %dx%d (aspect %.3f)", width, height,
	              static_cast<double>(height) / width);
	EXPECT_EQ(lines[0], expected);
}

}  // namespace
}  // namespace kadi
