// kadi-align: grades the bots' recorded decisions against a rule critic.
#include <iostream>
#include <string>
#include <vector>

#include "ai/alignment.h"
#include "ai/tool_support.h"
#include "app/program_help.h"
#include "platform/user_args.h"

// Answers a help request with exit code 0; otherwise turns the user arguments into options and
// returns the exit code of the alignment run.
int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	kadi::set_program_arguments(argc, argv);
	const std::vector<std::string> all(argv, argv + argc);
	const std::string program = kadi::program_name(all, kadi::ALIGN_PROGRAM);
	const kadi::Arguments args = kadi::user_arguments();
	// Complaints about switches go to the error stream without yielding an exit code, so the run
	// still goes ahead after them.
	if (const auto code = help::answer_help(args, {help::usage_line(help::ALIGN_USAGE, program), help::ALIGN_SWITCHES, {},
	                                               kadi::ValueReading::TAKES_NEXT, help::ALIGN_TAG})) {
		return *code;
	}
	const kadi::AlignOptions options = kadi::parse_align_arguments(args);
	return kadi::run_align(options, program, std::cout, std::cerr);
}
