// kadi-friends-smoke: checks the friend list, asking a friend first with "--add".
#include "online/server_checks.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	return kadi::run_friends_smoke(argc, argv);
}
