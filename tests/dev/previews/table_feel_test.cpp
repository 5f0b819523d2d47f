// The table feel review, run as built: every picture in captures at its window's size with its
// "screenshot:" line, the hand and choices measurements for every shape, a few sampled pixels that
// show the staged thing, and the same printed lines whatever the player's own settings hold.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dev/previews/preview_run_support.h"

namespace kadi {
namespace {

constexpr const char* TOOL = "kadi-table-feel";

struct Picture {
	std::string label;
	int width;
	int height;
};

// Every picture of a review, in the order it is taken.
std::vector<Picture> expected_pictures() {
	std::vector<Picture> pictures = {{"home", 540, 960}, {"setup", 540, 960}, {"setup_two", 540, 960}};
	const std::vector<std::pair<int, int>> shapes = {{360, 640}, {540, 960}, {768, 1024}, {1280, 720}};
	for (const auto& [width, height] : shapes) {
		const std::string size = std::to_string(width) + "x" + std::to_string(height);
		for (int count : {7, 20, 30}) {
			pictures.push_back({"hand_" + size + "_" + std::to_string(count), width, height});
		}
		pictures.push_back({"hand_" + size + "_end", width, height});
	}
	for (int i = 0; i < 5; ++i) {
		pictures.push_back({"pickup_" + std::to_string(i), 540, 960});
	}
	for (const char* label : {"pickup_receipt", "chain_link", "chain_link_open", "chain_eight", "chain_page_two"}) {
		pictures.push_back({label, 540, 960});
	}
	for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1280, 720}, {1600, 900}, {1920, 1080}}) {
		pictures.push_back({"chain_" + std::to_string(width) + "x" + std::to_string(height), width, height});
	}
	pictures.push_back({"history_above_hand", 540, 960});
	return pictures;
}

struct HandLine {
	std::string size;
	int count = 0;
	double card_width = 0.0;
	double card_height = 0.0;
	double span = 0.0;
};

std::vector<HandLine> hand_lines(const std::vector<std::string>& lines) {
	std::vector<HandLine> found;
	for (const std::string& line : lines) {
		if (line.rfind("hand ", 0) != 0) {
			continue;
		}
		HandLine hand;
		char size[32] = {};
		if (std::sscanf(line.c_str(), "hand %31s count=%d card=%lfx%lf span=%lf", size, &hand.count, &hand.card_width,
		                &hand.card_height, &hand.span) == 5) {
			hand.size = size;
		}
		found.push_back(hand);
	}
	return found;
}

struct ChoicesLine {
	std::string size;
	std::string design;
	int columns = 0;
	int per_page = 0;
	double overflow = -1.0;
};

std::vector<ChoicesLine> choices_lines(const std::vector<std::string>& lines) {
	std::vector<ChoicesLine> found;
	for (const std::string& line : lines) {
		if (line.rfind("choices ", 0) != 0) {
			continue;
		}
		ChoicesLine choices;
		char size[32] = {};
		char design[32] = {};
		if (std::sscanf(line.c_str(), "choices %31s design=%31s columns=%d per_page=%d overflow=%lf", size, design,
		                &choices.columns, &choices.per_page, &choices.overflow) == 5) {
			choices.size = size;
			choices.design = design;
		}
		found.push_back(choices);
	}
	return found;
}

// Share of the pixels of a region whose every channel is at least `floor` (card faces, light panels).
double light_share(const QImage& image, const QRect& region, int floor) {
	int light = 0;
	int all = 0;
	for (int y = region.top(); y <= region.bottom(); y += 2) {
		for (int x = region.left(); x <= region.right(); x += 2) {
			const QColor c = image.pixelColor(x, y);
			++all;
			if (c.red() >= floor && c.green() >= floor && c.blue() >= floor) {
				++light;
			}
		}
	}
	return all == 0 ? 0.0 : static_cast<double>(light) / all;
}

double mean_level(const QImage& image, const QRect& region) {
	double sum = 0.0;
	int all = 0;
	for (int y = region.top(); y <= region.bottom(); y += 2) {
		for (int x = region.left(); x <= region.right(); x += 2) {
			const QColor c = image.pixelColor(x, y);
			sum += (c.red() + c.green() + c.blue()) / 3.0;
			++all;
		}
	}
	return all == 0 ? 0.0 : sum / all;
}

class TableFeelReview : public PreviewRun {
protected:
	std::filesystem::path picture(const std::string& label) const {
		return data.captures() / ("table_feel_" + label + ".png");
	}
};

TEST_F(TableFeelReview, TakesEveryPictureAtItsWindowSizePrintsItsMeasurementsAndIgnoresThePlayersSettings) {
	const ToolRun result = run(TOOL);
	ASSERT_EQ(result.exit_code, 0) << result.err;
	EXPECT_EQ(result.err.find("could not write"), std::string::npos) << result.err;
	const std::vector<std::string> lines = result.out_lines();

	// One "screenshot:" line per picture, in order, each file there at its window's size.
	std::vector<std::string> shot_lines;
	for (const std::string& line : lines) {
		if (line.rfind("screenshot: ", 0) == 0) {
			shot_lines.push_back(line);
		}
	}
	const std::vector<Picture> pictures = expected_pictures();
	ASSERT_EQ(shot_lines.size(), pictures.size()) << result.out;
	for (std::size_t i = 0; i < pictures.size(); ++i) {
		const Picture& expected = pictures[i];
		EXPECT_EQ(shot_lines[i], "screenshot: " + picture(expected.label).string());
		const QImage image = read_picture(picture(expected.label));
		ASSERT_FALSE(image.isNull()) << expected.label;
		EXPECT_EQ(image.size(), QSize(expected.width, expected.height)) << expected.label;
	}
	// The scratch settings stay in captures.
	EXPECT_TRUE(std::filesystem::exists(data.captures() / "table_feel_review_settings.json"));

	// A hand line for every shape and count, in order; a longer hand spans a wider row.
	const std::vector<HandLine> hands = hand_lines(lines);
	ASSERT_EQ(hands.size(), 12U) << result.out;
	const std::vector<std::string> sizes = {"360x640", "540x960", "768x1024", "1280x720"};
	const std::vector<int> counts = {7, 20, 30};
	for (std::size_t i = 0; i < hands.size(); ++i) {
		EXPECT_EQ(hands[i].size, sizes[i / 3]) << i;
		EXPECT_EQ(hands[i].count, counts[i % 3]) << i;
		EXPECT_GT(hands[i].card_width, 0.0) << i;
		EXPECT_GT(hands[i].card_height, hands[i].card_width) << "cards stand upright, " << i;
		if (i % 3 > 0) {
			EXPECT_GT(hands[i].span, hands[i - 1].span) << "more cards, wider row: " << hands[i].size;
		}
	}

	// The wide windows all lay out in the same design size (the shorter side keeps 720 units), so
	// the chooser offers the same columns and pages on each; nothing scrolls below nothing.
	const std::vector<ChoicesLine> choices = choices_lines(lines);
	ASSERT_EQ(choices.size(), 3U) << result.out;
	const std::vector<std::string> wide = {"1280x720", "1600x900", "1920x1080"};
	for (std::size_t i = 0; i < choices.size(); ++i) {
		EXPECT_EQ(choices[i].size, wide[i]);
		EXPECT_EQ(choices[i].design, "1280x720") << choices[i].size;
		EXPECT_GE(choices[i].columns, 2) << "a wide table lays routes side by side: " << choices[i].size;
		EXPECT_GE(choices[i].per_page, choices[i].columns) << choices[i].size;
		EXPECT_GE(choices[i].overflow, 0.0) << choices[i].size;
		EXPECT_EQ(choices[i].columns, choices[0].columns);
		EXPECT_EQ(choices[i].per_page, choices[0].per_page);
	}

	// The hand's faces show at the bottom of the window.
	const QImage hand = read_picture(picture("hand_540x960_7"));
	EXPECT_GT(light_share(hand, QRect(0, 760, 540, 180), 225), 0.15);
	// The discard's face is in plain view at the chain position; the chain chooser opened by a touch
	// covers it, and the play log's scrim dims it.
	const QRect discard_face(370, 330, 110, 150);
	const QImage link = read_picture(picture("chain_link"));
	const QImage open = read_picture(picture("chain_link_open"));
	const QImage history = read_picture(picture("history_above_hand"));
	EXPECT_GT(light_share(link, discard_face, 225), 0.5);
	EXPECT_LT(light_share(open, discard_face, 225), 0.1);
	EXPECT_LT(mean_level(history, discard_face), mean_level(link, discard_face) - 20.0);

	// The review runs on its own scratch settings: the player's settings (another language, no
	// animation, two seats) change none of its lines and are left as they were.
	const std::string own = R"({"locale": "sw", "anim": 0, "players": 2, "hand_sort": "manual", "kadi_button": "left"})";
	const std::filesystem::path settings = user.write("settings.json", own);
	const ToolRun with_settings = run(TOOL);
	ASSERT_EQ(with_settings.exit_code, 0) << with_settings.err;
	EXPECT_EQ(with_settings.out_lines(), lines);
	EXPECT_EQ(file_contents(settings), own);
	const QJsonObject scratch =
	    QJsonDocument::fromJson(QByteArray::fromStdString(file_contents(data.captures() / "table_feel_review_settings.json")))
	        .object();
	EXPECT_EQ(scratch.value("locale").toString(), "en");
	EXPECT_NE(scratch.value("players").toInt(), 2) << "the review's settings are the defaults, not the player's";
}

TEST_F(TableFeelReview, PicturesThatCannotBeSavedAreSaidAndEndTheRunWithOne) {
	// A file where the captures folder should be: no picture can be written.
	std::filesystem::remove_all(data.captures());
	data.replace("captures", "not a folder");
	const ToolRun result = run(TOOL);
	EXPECT_EQ(result.exit_code, 1) << result.err;
	EXPECT_EQ(line_starting(result.out_lines(), "screenshot: "), "") << "no picture is reported as taken";
	const std::string home = "could not write " + picture("home").string();
	EXPECT_NE(line_starting(result.err_lines(), home), "") << result.err;
	// The review still runs to its end: its measurements are all printed.
	EXPECT_EQ(hand_lines(result.out_lines()).size(), 12U) << result.out;
	EXPECT_EQ(choices_lines(result.out_lines()).size(), 3U) << result.out;
}

TEST_F(TableFeelReview, AnswersHelpAndRefusesUnknownSwitches) {
	const ToolRun help = run(TOOL, {"--help"});
	EXPECT_EQ(help.exit_code, 0);
	EXPECT_NE(help.out.find("kadi-table-feel"), std::string::npos) << help.out;
	const ToolRun unknown = run(TOOL, {"--no-such-switch"});
	EXPECT_EQ(unknown.exit_code, 2);
}

}  // namespace
}  // namespace kadi
