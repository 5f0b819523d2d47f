#pragma once
// The table's part of the game program: the choice of display, and the end of an automatic run,
// for every table the program's router makes (the window and the router live with the program).
//
// "--auto" plays a table of bots and prints one line on the standard output at the end of every
// round (ROUND_SUMMARY: the winner and every seat's total). In a window it deals the next round by
// itself after the results' hold and plays on until the window is closed. Where there is no display
// it ends the program with 0 after its first round, or, with "--play-again", once the round that
// ends the match has been played. With "--leave-after" the run ends by that switch's rule instead:
// it leaves the table that many seconds after the first view and ends the program a second later
// (the summary is printed for every round that ends before).
#include <string>

namespace kadi {

class TableScreen;

// Before the application object exists: a run that ends by itself ("--auto", "--leave-after", or
// ends_by_itself for what the program's other screens know ends by itself, such as a screenshot run)
// draws offscreen where there is no display; any other run on no screen (no display, or the
// offscreen or minimal platform) is refused, false with the reason on the error stream, for it
// would wait for ever.
bool prepare_game_platform(bool ends_by_itself = false);
// True when the application draws to a real display (not offscreen or the minimal platform).
bool has_display();
// Sets up a table screen that is in its scene, with the end rules of an automatic run (above) in
// force for it: every table the program shows starts here, however it was reached. windowed: the
// table is shown in a window.
void start_table(TableScreen& table, bool windowed);
// The summary line of the table's finished round ("" while no round is over).
std::string round_summary(const TableScreen& table);

}  // namespace kadi
