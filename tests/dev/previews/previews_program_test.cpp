// kadi-previews, the one program behind every tool's link, run as built under its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "preview_run_support.h"

namespace kadi {
namespace {

using PreviewsProgramTest = PreviewRun;

TEST_F(PreviewsProgramTest, StartedAsItselfItListsTheToolsAndOnlyHelpEndsWithZero) {
	const ToolRun help = run("kadi-previews", {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	const std::vector<std::string> lines = help.out_lines();
	for (const char* tool : {"  kadi-check-kadi-ui", "  kadi-fx-gallery", "  kadi-make-icons", "  kadi-table-feel"}) {
		EXPECT_NE(std::find(lines.begin(), lines.end(), tool), lines.end()) << tool;
	}
	const ToolRun bare = run("kadi-previews");
	EXPECT_EQ(bare.exit_code, 2);
	EXPECT_TRUE(bare.out.empty());
	EXPECT_NE(bare.err.find("kadi-make-icons"), std::string::npos);
}

}  // namespace
}  // namespace kadi
