// kadi-make-icons, run as built in a game folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-make-icons";

struct Output {
	const char* file;
	int side;
};
constexpr Output OUTPUTS[] = {
	{"icon_192.png", 192}, {"icon_256.png", 256}, {"icon_fg_432.png", 432}, {"icon_mono_432.png", 432}, {"icon_bg_432.png", 432},
};

std::string wrote(const Output& output) {
	return std::string("wrote ") + output.file + " (" + std::to_string(output.side) + "x" + std::to_string(output.side) + ")";
}

using MakeIconsTest = PreviewRun;

TEST_F(MakeIconsTest, EverySourcePresentWritesFiveIconsAtTheirSides) {
	const ToolRun result = run(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	std::vector<std::string> expected;
	for (const Output& output : OUTPUTS) {
		expected.push_back(wrote(output));
	}
	EXPECT_EQ(result.out_lines(), expected);
	EXPECT_EQ(result.err, "");
	for (const Output& output : OUTPUTS) {
		const QImage picture = read_picture(data.brand() / output.file);
		EXPECT_EQ(picture.size(), QSize(output.side, output.side)) << output.file;
	}
	// The application icon is the yellow field; the background layer is the field alone; the
	// foreground leaves its corners transparent for the launcher's field.
	const QImage icon = read_picture(data.brand() / "icon_192.png");
	EXPECT_EQ(icon.pixelColor(96, 8), QColor(0xFF, 0xD4, 0x00));
	const QImage field = read_picture(data.brand() / "icon_bg_432.png");
	EXPECT_EQ(field.pixelColor(0, 0), QColor(0xFF, 0xD4, 0x00));
	EXPECT_EQ(field.pixelColor(431, 431), QColor(0xFF, 0xD4, 0x00));
	const QImage foreground = read_picture(data.brand() / "icon_fg_432.png");
	EXPECT_EQ(foreground.pixelColor(2, 2).alpha(), 0);
	EXPECT_GT(foreground.pixelColor(216, 216).alpha(), 200);
	// The shipped sources themselves are never touched.
	EXPECT_TRUE(std::filesystem::exists(data.brand() / "icon_foreground.svg"));
}

TEST_F(MakeIconsTest, ABrokenSourceIsNamedAndTheOthersAreStillWritten) {
	struct Case {
		const char* name;
		const char* source;  // relative to the game folder
		bool remove;         // missing, else replaced by text that is not SVG
		const char* said;    // the complaint after the path
		const char* skipped; // the output that is not written
		const char* before;  // its "make_icons: " complaint's lead
	};
	const Case cases[] = {
		{"missing foreground", "assets/brand/icon_foreground.svg", true, "", "icon_fg_432.png", "make_icons: cannot read "},
		{"monochrome not SVG", "assets/brand/icon_monochrome.svg", false, " is not a valid SVG", "icon_mono_432.png", "make_icons: "},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		PreviewDataFolder own;
		const std::filesystem::path source = own.path() / c.source;
		if (c.remove) {
			std::filesystem::remove(source);
		} else {
			own.replace(c.source, "PNG? no: plain words, not a picture at all\n");
		}
		const ToolRun result = run(TOOL);
		EXPECT_EQ(result.exit_code, 1);
		EXPECT_EQ(result.err_lines(), std::vector<std::string>{std::string(c.before) + source.string() + c.said});
		int written = 0;
		for (const Output& output : OUTPUTS) {
			const bool exists = std::filesystem::exists(own.brand() / output.file);
			EXPECT_EQ(exists, std::string(output.file) != c.skipped) << output.file;
			written += exists ? 1 : 0;
			if (std::string(output.file) != c.skipped) {
				EXPECT_NE(line_starting(result.out_lines(), wrote(output)), "") << output.file;
			}
		}
		EXPECT_EQ(written, 4);
	}
}

TEST_F(MakeIconsTest, ANonSquareSourceIsFittedIntoASquareTransparentCanvas) {
	// A wide red bar, twice as wide as high.
	data.replace("icon.svg",
	             R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
	             R"(<rect width="200" height="100" fill="#ff0000"/></svg>)");
	const ToolRun result = run(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(line_starting(result.out_lines(), "wrote icon_192.png"), "wrote icon_192.png (192x192)");
	const QImage icon = read_picture(data.brand() / "icon_192.png");
	ASSERT_EQ(icon.size(), QSize(192, 192));
	// The bar fills the middle half, full width; above and below it the canvas is clear.
	EXPECT_EQ(icon.pixelColor(96, 96), QColor(255, 0, 0));
	EXPECT_EQ(icon.pixelColor(1, 96), QColor(255, 0, 0));
	EXPECT_EQ(icon.pixelColor(96, 10).alpha(), 0);
	EXPECT_EQ(icon.pixelColor(96, 181).alpha(), 0);
}

TEST_F(MakeIconsTest, AnOutputThatCannotBeWrittenIsSaidAndFailsTheRun) {
	// A folder stands where each output file should go: nothing can be written there (whoever
	// runs the test, even a user whom permissions do not stop).
	for (const Output& output : OUTPUTS) {
		std::filesystem::create_directory(data.brand() / output.file);
	}
	const ToolRun result = run(TOOL);
	EXPECT_EQ(result.exit_code, 1);
	EXPECT_EQ(result.out, "");
	const std::vector<std::string> said = result.err_lines();
	ASSERT_EQ(said.size(), 5U) << result.err;
	for (std::size_t i = 0; i < said.size(); ++i) {
		const std::string lead = "make_icons: could not write " + (data.brand() / OUTPUTS[i].file).string() + " (";
		EXPECT_EQ(said[i].rfind(lead, 0), 0U) << said[i];
		EXPECT_EQ(said[i].back(), ')');
	}
}

TEST_F(MakeIconsTest, AnswersHelpAndRefusesUnknownSwitches) {
	const ToolRun help = run(TOOL, {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	EXPECT_EQ(help.out_lines().at(0), "usage: kadi-make-icons");
	EXPECT_FALSE(std::filesystem::exists(data.brand() / "icon_192.png"));
	const ToolRun unknown = run(TOOL, {"--", "--bogus"});
	EXPECT_EQ(unknown.exit_code, 2);
	EXPECT_NE(unknown.err.find("unknown switch --bogus"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace kadi
