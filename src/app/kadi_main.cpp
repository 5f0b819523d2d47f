// The game: a window at the table where there is a display; "--auto" also runs without one.
#include <QApplication>

#include "game/table/table_program.h"
#include "platform/user_args.h"

int main(int argc, char** argv) {
	kadi::set_program_arguments(argc, argv);
	if (!kadi::prepare_game_platform()) {
		return 1;
	}
	QApplication app(argc, argv);
	return kadi::run_game(app);
}
