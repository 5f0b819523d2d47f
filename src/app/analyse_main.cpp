// kadi-analyse: verifies capture files and studies the bots' recorded decisions.
#include <iostream>
#include <string>
#include <vector>

#include "ai/analysis.h"
#include "ai/tool_support.h"
#include "app/program_help.h"
#include "platform/user_args.h"

// Answers a help request with exit code 0; otherwise turns the user arguments into options and
// returns the exit code of the analysis run.
int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	// Must come before user_arguments(), which takes no parameters and so relies on the command
	// line having been handed over here.
	kadi::set_program_arguments(argc, argv);
	const std::vector<std::string> all(argv, argv + argc);
	const std::string program = kadi::program_name(all, kadi::ANALYSE_PROGRAM);
	const kadi::Arguments args = kadi::user_arguments();
	if (const auto code = help::answer_help(args, {help::usage_line(help::ANALYSE_USAGE, program), help::ANALYSE_SWITCHES,
	                                               {}, kadi::ValueReading::TAKES_NEXT, help::ANALYSE_TAG})) {
		return *code;
	}
	const kadi::AnalyseOptions options = kadi::parse_analyse_arguments(args);
	return kadi::run_analyse(options, program, std::cout, std::cerr);
}
