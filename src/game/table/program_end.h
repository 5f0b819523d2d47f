#pragma once
// Ending the program from inside it: a screen asks, the program's main loop ends with the code.
// Tests put their own hook in place to see the request without ending anything.
#include <functional>
#include <string_view>

namespace kadi {

// The exit code of an unattended run that cannot go on.
inline constexpr int CANNOT_GO_ON_EXIT = 1;

// Ends the main loop with code through the hook in force (by default QCoreApplication::exit, sent
// through the loop so that a request made before the loop runs still ends it).
void end_program(int code);
// An unattended run that cannot go on: the reason as a "[tag] reason" line on the error stream,
// then the program ends with CANNOT_GO_ON_EXIT.
void end_program_unable(std::string_view tag, std::string_view reason);
// Puts hook in force; an empty hook restores the default.
void set_program_end(std::function<void(int)> hook);

}  // namespace kadi
