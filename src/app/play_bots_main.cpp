// kadi-play-bots: bots play rounds or matches against each other, with commentary, a tally, and
// optionally a capture file and a replay log.
#include <iostream>

#include "demo/play_bots.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	const kadi::PlayBotsOptions options = kadi::parse_play_bots_arguments(kadi::user_arguments());
	return kadi::run_play_bots(options, std::cout, std::cerr);
}
