// kadi-announce-smoke: checks that a table announcement reaches the server's list and is withdrawn.
#include "online/server_checks.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	return kadi::run_announce_smoke(argc, argv);
}
