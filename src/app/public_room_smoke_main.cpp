// kadi-public-room-smoke: opens two table links to the game server's public room and checks that
// they find each other. Takes the server switches; prints its report and "RESULT: PASS" or
// "RESULT: FAIL", ending with 0 or 1.
#include <iostream>

#include <QCoreApplication>

#include "app/program_help.h"
#include "net/public_room_smoke.h"
#include "online/account.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	namespace help = kadi::program_help;
	kadi::set_program_arguments(argc, argv);
	const std::string usage =
		help::usage_line(help::SMOKE_USAGE, help::program_of(argc, argv, "kadi-public-room-smoke"), {});
	if (const auto code = help::answer_help(kadi::user_arguments(), {usage, help::SERVER_SWITCHES, {},
	                                                                 kadi::ValueReading::LOOKS_AT_NEXT, help::SMOKE_TAG})) {
		return *code;
	}
	QCoreApplication app(argc, argv);
	return kadi::run_public_room_smoke(kadi::user_arguments(), std::cout, std::cerr, kadi::Account::server_access());
}
