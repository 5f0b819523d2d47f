#pragma once
// The game program: its window (where there is a display), the scene with the program's screen
// router, and the first screen, the home screen unless "--screen PATH" names another.
#include <string>
#include <string_view>

#include "platform/user_args.h"

class QApplication;

namespace kadi {

inline constexpr std::string_view SCREEN_SWITCH = "--screen";
inline constexpr int BAD_SCREEN_EXIT = 2;

// The first screen of a run: the path of "--screen" (the last one given wins), else the home
// screen; error is set (and path empty) when the value is missing or names no screen.
struct FirstScreen {
	std::string path;
	std::string error;
};
FirstScreen first_screen_of(const Arguments& args);

// True when the screens other than the table end this run by themselves (a screenshot run of the
// home screen or the lobby).
bool screens_end_by_themselves(const Arguments& args);

// The help of the switches the program reads before its screens do, and the home screen's own.
std::string program_help_text();

// What lies over the home screen in the game: the settings screen, the leaderboard and the
// account, clubs and friends sheets (also the table's settings screen).
void install_home_sheets();

// Runs the game from its first screen until the main loop ends; returns the loop's exit code.
int run_game(QApplication& app, std::string_view first_screen);

}  // namespace kadi
