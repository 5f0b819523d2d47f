// kadi-nakama-smoke: checks that the game server can be reached, signs a device in and opens a socket.
#include "online/server_checks.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	return kadi::run_nakama_smoke(argc, argv);
}
