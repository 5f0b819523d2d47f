#pragma once
// The game program around the table screen: the choice of display, the window (when there is a
// display), the table in its scene, and the end of an automatic run.
//
// "--auto" plays one seeded round of bots and ends the program with 0 once that round has been
// played, printing one line on the standard output (ROUND_SUMMARY: the winner and every seat's
// total). With "--leave-after" the run ends by that switch's rule instead: it leaves the table that
// many seconds after the first view and ends the program a second later (the summary is printed
// for every round that ends before).
#include <string>

class QApplication;

namespace kadi {

class TableScreen;

// Before the application object exists: a run that ends by itself ("--auto", "--leave-after")
// draws offscreen where there is no display; any other run on no screen (no display, or the
// offscreen or minimal platform) is refused, false with the reason on the error stream, for it
// would wait for ever.
bool prepare_game_platform();
// True when the application draws to a real display (not offscreen or the minimal platform).
bool has_display();
// Runs the game until its main loop ends; returns the loop's exit code.
int run_game(QApplication& app);
// The summary line of the table's finished round ("" while no round is over).
std::string round_summary(const TableScreen& table);

}  // namespace kadi
