// kadi-public-room-smoke: opens two table links to the game server's public room and checks that
// they find each other. Takes the server switches; prints its report and "RESULT: PASS" or
// "RESULT: FAIL", ending with 0 or 1.
#include <iostream>

#include <QCoreApplication>

#include "net/public_room_smoke.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	QCoreApplication app(argc, argv);
	return kadi::run_public_room_smoke(kadi::user_arguments(), std::cout, std::cerr);
}
