// The hanging-question smoke, run as built on the shipped table: both verdicts hold, nothing is
// said on the error stream about them, and the run ends with 0.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

class HangingQuestionSmoke : public PreviewRun {};

TEST_F(HangingQuestionSmoke, TheLoneEightAsksAndTheLoneFourPlaysItself) {
	const ToolRun result = seeded("kadi-ui-hanging-question-smoke-temp");
	EXPECT_EQ(result.exit_code, 0) << result.err;
	const std::vector<std::string> expected = {"OK: lone 8 keeps the dialog open",
	                                           "OK: ordinary single route still auto-plays"};
	EXPECT_EQ(result.out_lines(), expected) << result.err;
	EXPECT_EQ(result.err.find("the lone 8 must keep the dialog open"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("the lone 4D should have auto-played"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace kadi
