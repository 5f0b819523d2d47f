// The game: a window on the home screen where there is a display; runs that end by themselves
// ("--auto", "--leave-after", screenshot runs) also run without one.
#include <iostream>

#include <QApplication>

#include "app/game_program.h"
#include "app/program_help.h"
#include "game/lobby/lobby_screen.h"
#include "game/table/table_capture.h"
#include "game/table/table_options.h"
#include "game/table/table_program.h"
#include "platform/program_switches.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	const kadi::Arguments args = kadi::user_arguments();
	// Help needs no display: answered before the platform is chosen.
	if (kadi::asks_for_help(args)) {
		std::cout << kadi::table_help_text(kadi::program_help::program_of(argc, argv, "kadi"))
		          << kadi::program_help_text() << kadi::LobbyScreen::help_text();
		return 0;
	}
	const kadi::FirstScreen first = kadi::first_screen_of(args);
	if (!first.error.empty()) {
		std::cerr << "[kadi] " << first.error << '\n';
		return kadi::BAD_SCREEN_EXIT;
	}
	if (!kadi::prepare_game_platform(kadi::screens_end_by_themselves(args))) {
		return 1;
	}
	QApplication app(argc, argv);
	// Tables write their captures ("--capture", "--auto", the record_games setting).
	kadi::install_table_capture();
	return kadi::run_game(app, first.path);
}
