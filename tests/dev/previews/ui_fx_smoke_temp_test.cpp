// The penalty effects smoke as its user meets it: the built tool plays its calls on a live table
// and ends by itself with exit code 0, saying nothing and leaving no picture.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-ui-fx-smoke-temp";

class FxSmoke : public PreviewRun {};

TEST_F(FxSmoke, PlaysThePenaltyEffectsAndEndsQuietly) {
	const ToolRun run = this->seeded(TOOL);
	EXPECT_EQ(run.exit_code, 0) << run.err;
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err.find("could not write"), std::string::npos) << run.err;
	EXPECT_EQ(run.err.find("no animation director"), std::string::npos) << run.err;
	EXPECT_FALSE(std::filesystem::exists(data.shots()));
}

TEST_F(FxSmoke, AnswersHelpAndRefusesUnknownSwitches) {
	const ToolRun help = run(TOOL, {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	EXPECT_NE(help.out.find(TOOL), std::string::npos) << help.out;
	EXPECT_EQ(run(TOOL, {"--no-such-switch"}).exit_code, 2);
}

}  // namespace
}  // namespace kadi
