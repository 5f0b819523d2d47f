#pragma once
// Ending the program from inside it: a screen asks, the program's main loop ends with the code.
// Tests put their own hook in place to see the request without ending anything.
#include <functional>

namespace kadi {

// Ends the main loop with code through the hook in force (by default QCoreApplication::exit).
void end_program(int code);
// Puts hook in force; an empty hook restores the default.
void set_program_end(std::function<void(int)> hook);

}  // namespace kadi
