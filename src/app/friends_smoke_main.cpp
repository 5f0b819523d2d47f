// kadi-friends-smoke: checks the friend list, asking a friend first with "--add".
#include "app/program_help.h"
#include "online/server_checks.h"
#include "platform/user_args.h"

// Prints help and ends with 0 when asked; otherwise hands the whole command line to the friends
// check and returns its exit code.
int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	kadi::set_program_arguments(argc, argv);
	const std::string usage =
		help::usage_line(help::SMOKE_USAGE, help::program_of(argc, argv, "kadi-friends-smoke"), help::FRIENDS_EXTRA);
	// Without a help switch no code comes back, even after complaints, and the check runs.
	if (const auto code = help::answer_help(kadi::user_arguments(), {usage, help::FRIENDS_SWITCHES, {},
	                                                                 kadi::ValueReading::LOOKS_AT_NEXT, help::SMOKE_TAG})) {
		return *code;
	}
	return kadi::run_friends_smoke(argc, argv);
}
