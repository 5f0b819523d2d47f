// kadi-align: grades the bots' recorded decisions against a rule critic.
#include <iostream>
#include <string>
#include <vector>

#include "ai/alignment.h"
#include "ai/tool_support.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	const std::vector<std::string> all(argv, argv + argc);
	const kadi::AlignOptions options = kadi::parse_align_arguments(kadi::user_arguments());
	return kadi::run_align(options, kadi::program_name(all, kadi::ALIGN_PROGRAM), std::cout, std::cerr);
}
