#pragma once
// The game program around the table screen: the choice of display, the window (when there is a
// display), the table in its scene, and the end of an automatic run.
//
// "--auto" plays a table of bots and prints one line on the standard output at the end of every
// round (ROUND_SUMMARY: the winner and every seat's total). In a window it deals the next round by
// itself after the results' hold and plays on until the window is closed. Where there is no display
// it ends the program with 0 after its first round, or, with "--play-again", once the round that
// ends the match has been played. With "--leave-after" the run ends by that switch's rule instead:
// it leaves the table that many seconds after the first view and ends the program a second later
// (the summary is printed for every round that ends before).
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
