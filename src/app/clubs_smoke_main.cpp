// kadi-clubs-smoke: checks that a club can be made, or joined with "--code".
#include "online/server_checks.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	return kadi::run_clubs_smoke(argc, argv);
}
