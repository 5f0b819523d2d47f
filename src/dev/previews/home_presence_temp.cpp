// The presence pictures: the home screen, with its whole start-up, showing its line about who is
// online for nobody else, for people and for people at open tables. The counts are set right
// before each picture, since the screen's own background work may change them in between.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include <QPointer>

#include "dev/previews/preview_harness.h"
#include "game/home/home_screen.h"
#include "game/ui/kit_widgets.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-home-presence-temp";
constexpr const char* USAGE = "usage: kadi-home-presence-temp [--help]";
constexpr const char* SHOT_LINE = "shot: %s (people=%d tables=%d) -> %s";
constexpr std::string_view NOTHING = "(nothing)";

constexpr int WINDOW_WIDTH = 733;
constexpr int WINDOW_HEIGHT = 978;
constexpr int SETTLE_FRAMES = 8;
constexpr int LINE_FRAMES = 4;
constexpr std::size_t LINE_BUFFER = 512;

struct Presence {
	std::string_view picture;
	int people;
	int open_tables;
};
constexpr std::array<Presence, 3> PICTURES = {{
    {"home_presence_alone", 1, 0},
    {"home_presence_people", 7, 0},
    {"home_presence_tables", 12, 3},
}};

std::string shot_line(const Presence& shot, const std::string& text) {
	std::array<char, LINE_BUFFER> line{};
	const std::string name(shot.picture);
	const std::string shown = text.empty() ? std::string(NOTHING) : text;
	std::snprintf(line.data(), line.size(), SHOT_LINE, name.c_str(), shot.people, shot.open_tables, shown.c_str());
	return line.data();
}

QCoro::Task<int> home_presence(Harness& harness) {
	QPointer<HomeScreen> home = harness.add_home();
	if (!co_await harness.frames(1, home)) {
		co_return FAILED_EXIT;
	}
	harness.set_window_size(WINDOW_WIDTH, WINDOW_HEIGHT);
	if (!co_await harness.frames(SETTLE_FRAMES, home)) {
		co_return FAILED_EXIT;
	}
	for (const Presence& shot : PICTURES) {
		home->_people = shot.people;
		home->_open_tables = shot.open_tables;
		home->_refresh_presence();
		if (!co_await harness.frames(LINE_FRAMES, home)) {
			co_return FAILED_EXIT;
		}
		// What the line says in the picture: read as it is saved.
		const std::string text = home->_presence_label != nullptr ? home->_presence_label->text().toStdString() : std::string();
		co_await harness.save(Folder::SHOTS, std::string(shot.picture));
		if (!home) {
			co_return FAILED_EXIT;
		}
		// Printed for a picture that could not be saved too; the harness has said that on the error
		// stream.
		harness.out(shot_line(shot, text));
	}
	co_await harness.free_screen(home.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::home_presence);
}
