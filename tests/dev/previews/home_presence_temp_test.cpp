// The presence pictures as their user meets them: the built tool runs the home screen's whole
// start-up (against a game server address that refuses, so nothing leaves the machine), prints one
// line per picture with the line's own text in the player's language, and saves three pictures of
// the window's size whose presence line is empty only for the first.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include "dev/previews/preview_run_support.h"
#include "platform/json.h"

namespace kadi {
namespace {

constexpr int WINDOW_WIDTH = 733;
constexpr int WINDOW_HEIGHT = 978;
// Where the presence line stands in the tool's window: the top left, above the title's cards.
const QRect PRESENCE_BAND(45, 20, 330, 50);

// A port on this machine that refuses every connection: bound, never listening, held for the test.
class RefusingPort {
public:
	RefusingPort() {
		_socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (_socket >= 0 && ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
		    ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
			_port = ntohs(address.sin_port);
		}
		EXPECT_GT(_port, 0) << "no port to refuse on";
	}
	~RefusingPort() {
		if (_socket >= 0) {
			::close(_socket);
		}
	}
	RefusingPort(const RefusingPort&) = delete;
	RefusingPort& operator=(const RefusingPort&) = delete;
	int port() const { return _port; }

private:
	int _socket = -1;
	int _port = 0;
};

// A shipped text of a locale with its "%s" places filled in order.
std::string shipped_text(const std::filesystem::path& shipped, const std::string& locale, const std::string& key,
                         const std::vector<std::string>& values) {
	const Json table = Json::parse(file_contents(shipped / "locale" / (locale + ".json")), nullptr, false);
	std::string text = table.is_object() && table.contains(key) ? table[key].get<std::string>() : std::string();
	for (const std::string& value : values) {
		const std::size_t at = text.find("%s");
		if (at != std::string::npos) {
			text.replace(at, 2, value);
		}
	}
	return text;
}

// Pixels of the presence band lit clearly above the home screen's dark green (the line's text).
int text_pixels(const QImage& picture) {
	int lit = 0;
	for (int y = PRESENCE_BAND.top(); y <= PRESENCE_BAND.bottom(); ++y) {
		for (int x = PRESENCE_BAND.left(); x <= PRESENCE_BAND.right(); ++x) {
			const QColor p = picture.pixelColor(x, y);
			lit += p.red() > 120 && p.green() > 110 ? 1 : 0;
		}
	}
	return lit;
}

class HomePresence : public PreviewRun {
protected:
	// The home screen signs in and probes at start-up: here against a port that refuses.
	void SetUp() override {
		PreviewRun::SetUp();
		user.write("endpoints.json",
		           R"({"nakama": {"host": "127.0.0.1", "port": )" + std::to_string(refusing.port()) + "}}");
	}
	RefusingPort refusing;
};

struct LanguageCase {
	const char* name;
	// The player's own settings file ("" for none).
	std::string settings;
	std::string locale;
};

TEST_F(HomePresence, PrintsEachPictureWithItsLineInThePlayersLanguage) {
	const std::vector<LanguageCase> cases = {
	    {"no settings file", "", "en"},
	    {"the player's Swahili", R"({"locale": "sw"})", "sw"},
	};
	for (const LanguageCase& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(user.path() / "settings.json");
		std::filesystem::remove_all(data.shots());
		if (!c.settings.empty()) {
			user.write("settings.json", c.settings);
		}
		const ToolRun run = this->run("kadi-home-presence-temp");
		ASSERT_EQ(run.exit_code, 0) << run.err;
		const std::filesystem::path& shipped = data.shipped();
		const std::vector<std::string> expected = {
		    "shot: home_presence_alone (people=1 tables=0) -> (nothing)",
		    "shot: home_presence_people (people=7 tables=0) -> " +
		        shipped_text(shipped, c.locale, "home.people_online", {"7"}),
		    "shot: home_presence_tables (people=12 tables=3) -> " +
		        shipped_text(shipped, c.locale, "home.people_and_tables", {"12", "3"}),
		};
		EXPECT_EQ(run.out_lines(), expected);
	}
}

TEST_F(HomePresence, SavesThreePicturesOfTheWindowWithTheLineOnlyWhenOthersAreOnline) {
	const ToolRun run = this->run("kadi-home-presence-temp");
	ASSERT_EQ(run.exit_code, 0) << run.err;
	std::vector<int> lit;
	for (const char* name : {"home_presence_alone", "home_presence_people", "home_presence_tables"}) {
		const QImage picture = read_picture(data.shots() / (std::string(name) + ".png"));
		ASSERT_FALSE(picture.isNull()) << name;
		EXPECT_EQ(picture.size(), QSize(WINDOW_WIDTH, WINDOW_HEIGHT)) << name;
		// The home screen's own dark green, between the subtitle and the seats.
		const QColor middle = picture.pixelColor(WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2);
		EXPECT_LT(middle.red(), 60) << name;
		EXPECT_GT(middle.green(), middle.red()) << name;
		lit.push_back(text_pixels(picture));
	}
	ASSERT_EQ(lit.size(), 3u);
	EXPECT_EQ(lit[0], 0) << "a line shows for nobody else online";
	EXPECT_GT(lit[1], 50) << "no line for seven people";
	// The line with the tables is the longer one.
	EXPECT_GT(lit[2], lit[1]);
}

TEST_F(HomePresence, APictureThatCannotBeSavedIsSaidStillPrintedAndFailsTheRun) {
	// A folder stands where the second picture would go.
	const std::filesystem::path blocked = data.shots() / "home_presence_people.png";
	std::filesystem::create_directories(blocked);
	const ToolRun run = this->run("kadi-home-presence-temp");
	EXPECT_EQ(run.exit_code, 1);
	EXPECT_EQ(run.out_lines().size(), 3u) << run.out;
	EXPECT_EQ(line_starting(run.out_lines(), "shot: home_presence_people (people=7 tables=0) -> ").empty(), false) << run.out;
	EXPECT_EQ(line_starting(run.err_lines(), "could not write "), "could not write " + blocked.string()) << run.err;
	EXPECT_FALSE(read_picture(data.shots() / "home_presence_alone.png").isNull());
	EXPECT_FALSE(read_picture(data.shots() / "home_presence_tables.png").isNull());
}

}  // namespace
}  // namespace kadi
