// kadi-play-bots: bots play rounds or matches against each other, with commentary, a tally, and
// optionally a capture file and a replay log.
#include <iostream>

#include "app/program_help.h"
#include "demo/play_bots.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	kadi::set_program_arguments(argc, argv);
	const kadi::Arguments args = kadi::user_arguments();
	const std::string usage = help::usage_line(help::PLAY_BOTS_USAGE, help::program_of(argc, argv, "kadi-play-bots"));
	if (const auto code = help::answer_help(args, {usage, help::PLAY_BOTS_SWITCHES, {}, kadi::ValueReading::TAKES_NEXT,
	                                               help::PLAY_BOTS_TAG})) {
		return *code;
	}
	const kadi::PlayBotsOptions options = kadi::parse_play_bots_arguments(args);
	return kadi::run_play_bots(options, std::cout, std::cerr);
}
