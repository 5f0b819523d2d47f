#pragma once
// The rulings report: stages a fixed list of small positions, asks the engine for its ruling in
// each and prints it beside the ruling of the commonly published rules, marked MATCH or DIFF, then
// the totals. It shows at a glance where the shipped rules and defaults depart from the usual game.
#include <ostream>

namespace kadi {

// Prints the report to out. Returns the exit code, which is 0 however many rulings differ: the
// report informs, it does not judge.
int print_rulings_report(std::ostream& out);

}  // namespace kadi
