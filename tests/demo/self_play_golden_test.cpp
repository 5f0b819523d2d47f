// The self-play tool's bytes are its contract: seeded series must print the same lines and write
// the same replay logs and captures as the files in self_play_golden/, which were made by the
// build before the engine and the match runner were reworked for speed (see make-golden there).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dev/dev_test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path GOLDEN = KADI_SELF_PLAY_GOLDEN_DIR;
constexpr const char* PLAY = "kadi-play-bots";
constexpr std::string_view DIR_MARK = "@DIR@";
// Files up to this size are kept whole; bigger ones by their digest (as make-golden decides).
constexpr std::uintmax_t WHOLE_FILE_LIMIT = 65536;

struct Case {
	std::string name;
	std::string switches;
};

std::vector<Case> cases() {
	std::vector<Case> out;
	std::ifstream in(GOLDEN / "cases.txt");
	for (std::string line; std::getline(in, line);) {
		const auto bar = line.find('|');
		if (line.empty() || line[0] == '#' || bar == std::string::npos) {
			continue;
		}
		out.push_back({line.substr(0, bar), line.substr(bar + 1)});
	}
	return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
	for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
		text.replace(at, from.size(), to);
	}
	return text;
}

// The capture's meta block names the source revision and the weights file's digest; neither is
// part of the games, so both are masked in the first lines of the text.
std::string masked_meta_line(const std::string& line) {
	for (const std::string_view key : {"\t\t\"commit\": \"", "\t\t\"weights\": \""}) {
		if (line.rfind(key, 0) == 0) {
			const std::size_t close = line.find('"', key.size());
			if (close != std::string::npos) {
				return std::string(key) + "@MASKED@" + line.substr(close);
			}
		}
	}
	return line;
}

std::string masked(const std::string& text) {
	std::istringstream in(text);
	std::string out;
	int number = 0;
	for (std::string line; std::getline(in, line);) {
		++number;
		out += number <= 8 ? masked_meta_line(line) : line;
		if (!in.eof()) {
			out += '\n';
		}
	}
	return out;
}

std::string sha256(const std::string& text) {
	return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string trimmed(std::string text) {
	while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
		text.pop_back();
	}
	return text;
}

// Where two texts first part, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
	const auto a = kadi::lines_of(want);
	const auto b = kadi::lines_of(got);
	for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
		const std::string x = i < a.size() ? a[i] : "<end>";
		const std::string y = i < b.size() ? b[i] : "<end>";
		if (x != y) {
			return "line " + std::to_string(i + 1) + ": expected \"" + x + "\", got \"" + y + "\"";
		}
	}
	return "texts differ only in their last line break";
}

class SelfPlayGolden : public testing::TestWithParam<Case> {};

TEST_P(SelfPlayGolden, SameBytesAsTheReferenceBuild) {
	const Case& c = GetParam();
	kadi::TempFolder folder;
	kadi::ScopedEnv user("KADI_USER_DIR", (folder.path() / "user").string());
	const std::string dir = folder.path().string();

	std::vector<std::string> args;
	std::vector<std::string> written;
	std::istringstream words(c.switches);
	for (std::string word; words >> word;) {
		if (word.rfind(DIR_MARK, 0) == 0) {
			written.push_back(word.substr(DIR_MARK.size() + 1));
		}
		args.push_back(replace_all(word, DIR_MARK, dir));
	}
	const kadi::ToolRun run = kadi::run_tool(PLAY, args, folder.path());
	EXPECT_EQ(run.exit_code, 0);
	EXPECT_EQ(run.err, "");
	const std::string want_out = kadi::file_contents(GOLDEN / (c.name + ".out"));
	const std::string got_out = replace_all(run.out, dir, DIR_MARK);
	EXPECT_TRUE(got_out == want_out) << "stdout, " << first_difference(want_out, got_out);

	for (const std::string& file : written) {
		const fs::path produced = folder.path() / file;
		ASSERT_TRUE(fs::exists(produced)) << file;
		const std::string text = masked(kadi::file_contents(produced));
		const fs::path whole = GOLDEN / (c.name + "." + file);
		if (fs::exists(whole)) {
			const std::string want = kadi::file_contents(whole);
			EXPECT_TRUE(text == want) << file << ", " << first_difference(want, text);
			continue;
		}
		const fs::path digest = GOLDEN / (c.name + "." + file + ".sha256");
		ASSERT_TRUE(fs::exists(digest)) << "no expected file for " << file;
		EXPECT_GT(fs::file_size(produced), WHOLE_FILE_LIMIT) << file << " is small enough to keep whole";
		if (sha256(text) != trimmed(kadi::file_contents(digest))) {
			const fs::path kept = fs::path(testing::TempDir()) / (c.name + "." + file);
			std::ofstream(kept, std::ios::binary) << text;
			ADD_FAILURE() << file << " differs from the reference (its masked text is kept at " << kept
			              << "; run make-golden with the reference build to compare)";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Series, SelfPlayGolden, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
