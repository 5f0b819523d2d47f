// kadi-announce-smoke: checks that a table announcement reaches the server's list and is withdrawn.
#include "app/program_help.h"
#include "online/server_checks.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	kadi::set_program_arguments(argc, argv);
	const std::string usage =
		help::usage_line(help::SMOKE_USAGE, help::program_of(argc, argv, "kadi-announce-smoke"), {});
	if (const auto code = help::answer_help(kadi::user_arguments(), {usage, help::SERVER_SWITCHES, {},
	                                                                 kadi::ValueReading::LOOKS_AT_NEXT, help::SMOKE_TAG})) {
		return *code;
	}
	return kadi::run_announce_smoke(argc, argv);
}
