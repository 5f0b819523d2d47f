// kadi-replay-capture: replays capture files on the current rules engine and scans run logs.
#include <iostream>
#include <string>
#include <vector>

#include "ai/tool_support.h"
#include "dev/replay_check.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	const std::vector<std::string> all(argv, argv + argc);
	const kadi::ReplayCheckOptions options = kadi::parse_replay_check_arguments(kadi::user_arguments());
	return kadi::run_replay_check(options, kadi::program_name(all, kadi::REPLAY_CHECK_PROGRAM), std::cout, std::cerr);
}
