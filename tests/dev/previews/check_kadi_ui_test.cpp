// The Kadi interface check, run as built: on a table whose own seat gets a declare window (a shipped
// scenario plays the person's Ace, which opens it) every check holds and the run ends with 0; on a
// table that never opens one (a scenario whose rules have no declare window) it gives up after its
// time limit and ends with 1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-check-kadi-ui";

class CheckKadiUi : public PreviewRun {
protected:
	std::string scenario(const std::string& name) const { return (data.path() / "scenarios" / name).string(); }
};

TEST_F(CheckKadiUi, PassesOnTheShippedTableOnceTheOwnSeatMayCall) {
	const ToolRun result = run(TOOL, {"--scenario", scenario("suit_demand.json")});
	EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
	const std::vector<std::string> expected = {
		"ok   call pill carries the word too",
		"ok   call pill carries the card glyph too",
		"ok   the table keeps its live shout bar",
		"ok   shout bar carries the word too",
		"ok   shout bar carries the card glyph too",
		"ok   nav_toggle pill keeps its glyph",
		"ok   nav_toggle glyph is centred",
		"ok   home pill keeps its glyph",
		"ok   home glyph is centred",
		"ok   settings pill keeps its glyph",
		"ok   settings glyph is centred",
		"ok   sort pill keeps its glyph",
		"ok   sort glyph is centred",
		"ok   skip pill keeps its glyph",
		"ok   skip glyph is centred",
		"ok   readout shows a number",
		"ok   drain starts full",
		"ok   drain tracks the window",
		"ok   drain clamps at empty",
		"ok   drain outline stays within its rect",
		"ok   black PNG bakes into the tint's gold, not black",
		"ok   readout hangs inside the shout bar",
		"ok   readout keeps the bar's right end, clear of the word",
		"ok   drain frame surrounds the shout bar",
		"kadi ui check: PASS",
	};
	EXPECT_EQ(result.out_lines(), expected) << result.err;
}

TEST_F(CheckKadiUi, GivesUpWithOneWhenNoDeclareWindowOpens) {
	const ToolRun result = run(TOOL, {"--scenario", scenario("penalty_forward_and_block.json"), "--time-limit", "2"});
	EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
	EXPECT_EQ(result.out, "");
	EXPECT_NE(result.err.find("kadi ui check: the table showed no declare window within 2 seconds"), std::string::npos)
		<< result.err;
}

TEST_F(CheckKadiUi, AnswersHelpAndRefusesALimitWithoutSeconds) {
	struct Case {
		std::vector<std::string> args;
		int exit_code;
		std::string out_start;
		std::string err_part;
	};
	const std::vector<Case> cases = {
		{{"--help"}, 0, "usage: kadi-check-kadi-ui [--time-limit SECONDS]", ""},
		{{"--", "-h"}, 0, "usage: kadi-check-kadi-ui [--time-limit SECONDS]", ""},
		{{"--time-limit"}, 2, "", "--time-limit needs a number of seconds above 0"},
		{{"--time-limit", "0"}, 2, "", "--time-limit needs a number of seconds above 0"},
		{{"--time-limit", "soon"}, 2, "", "--time-limit needs a number of seconds above 0"},
	};
	for (const Case& c : cases) {
		const ToolRun result = run(TOOL, c.args);
		EXPECT_EQ(result.exit_code, c.exit_code) << c.args.back() << "\n" << result.err;
		EXPECT_EQ(result.out.rfind(c.out_start, 0), 0u) << c.args.back() << "\n" << result.out;
		EXPECT_NE(result.err.find(c.err_part), std::string::npos) << c.args.back() << "\n" << result.err;
	}
}

}  // namespace
}  // namespace kadi
