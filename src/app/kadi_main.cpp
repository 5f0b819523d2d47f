// The game: a window at the table where there is a display; "--auto" also runs without one.
#include <iostream>

#include <QApplication>

#include "app/program_help.h"
#include "game/table/table_options.h"
#include "game/table/table_program.h"
#include "platform/program_switches.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	// Help needs no display: answered before the platform is chosen.
	if (kadi::asks_for_help(kadi::user_arguments())) {
		std::cout << kadi::table_help_text(kadi::program_help::program_of(argc, argv, "kadi"));
		return 0;
	}
	if (!kadi::prepare_game_platform()) {
		return 1;
	}
	QApplication app(argc, argv);
	return kadi::run_game(app);
}
