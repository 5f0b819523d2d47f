// kadi-replay-capture: replays capture files on the current rules engine and scans run logs.
#include <iostream>
#include <string>
#include <vector>

#include "ai/tool_support.h"
#include "app/program_help.h"
#include "dev/replay_check.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	// Stores the command line first, because user_arguments() takes no parameters and is called
	// below.
	kadi::set_program_arguments(argc, argv);
	// program_name() gets the whole command line, program word included, while the help and the
	// option parser work from user_arguments().
	const std::vector<std::string> all(argv, argv + argc);
	const std::string program = kadi::program_name(all, kadi::REPLAY_CHECK_PROGRAM);
	const kadi::Arguments args = kadi::user_arguments();
	// Help is settled before the switches are parsed: a returned code becomes the exit code and
	// nothing is replayed.
	if (const auto code = help::answer_help(args, {help::usage_line(help::REPLAY_USAGE, program), help::REPLAY_SWITCHES,
	                                               help::REPLAY_NOTES, kadi::ValueReading::TAKES_NEXT, help::REPLAY_TAG})) {
		return *code;
	}
	const kadi::ReplayCheckOptions options = kadi::parse_replay_check_arguments(args);
	return kadi::run_replay_check(options, program, std::cout, std::cerr);
}
