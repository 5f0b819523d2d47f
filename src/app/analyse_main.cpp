// kadi-analyse: verifies capture files and studies the bots' recorded decisions.
#include <iostream>
#include <string>
#include <vector>

#include "ai/analysis.h"
#include "ai/tool_support.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	const std::vector<std::string> all(argv, argv + argc);
	const kadi::AnalyseOptions options = kadi::parse_analyse_arguments(kadi::user_arguments());
	return kadi::run_analyse(options, kadi::program_name(all, kadi::ANALYSE_PROGRAM), std::cout, std::cerr);
}
