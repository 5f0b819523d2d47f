/*
 * Picks the first screen from the arguments, supplies the home screen's sheets and runs the Qt
 * event loop around one scene. The path that first_screen_of reads is the one run_game passes to
 * the router, and screens_end_by_themselves repeats that reading to judge whether the run ends
 * unaided. run_game installs the sheet makers before any screen exists, then builds the scene, the
 * window if there is a display, and the router, and enters the first screen before the loop
 * starts.
 */
#include "app/game_program.h"

#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QPointer>

#include "app/game_router.h"
#include "game/home/home_screen.h"
#include "game/settings/settings_overlay.h"
#include "game/sheets/account_sheet.h"
#include "game/sheets/clubs_sheet.h"
#include "game/sheets/friends_sheet.h"
#include "game/sheets/leaderboard.h"
#include "game/ui/overlay_layers.h"
#include "game/settings/table_settings.h"
#include "game/table/table_program.h"
#include "game/table/table_screen.h"
#include "game/table/table_window.h"
#include "platform/json.h"
#include "platform/program_switches.h"

namespace kadi {

// Scanning goes on after a good value, so "--screen game/lobby --screen game/table" gives
// game/table, while a bad value returns at once even if a good one follows.
FirstScreen first_screen_of(const Arguments& args) {
	FirstScreen out{std::string(SceneCurtain::HOME), {}};
	for (std::size_t i = 0; i < args.size(); ++i) {
		if (args[i] != SCREEN_SWITCH) {
			continue;
		}
		if (i + 1 >= args.size()) {
			return {{}, std::string(SCREEN_SWITCH) + " needs a screen: one of " + GameRouter::path_list()};
		}
		// The index moves past the value, so it is not read again as a switch: "--screen --screen"
		// is refused with "--screen" as the unknown path.
		const std::string& path = args[++i];
		if (!GameRouter::knows(path)) {
			return {{},
			        std::string(SCREEN_SWITCH) + " wants one of " + GameRouter::path_list() + "; got \"" +
			            printable_argument(path) + "\""};
		}
		out.path = path;
	}
	return out;
}

bool screens_end_by_themselves(const Arguments& args) {
	// A refused path comes back empty, so it does not match the table's; the error itself is not
	// looked at here.
	const FirstScreen first = first_screen_of(args);
	if (first.path == SceneCurtain::TABLE || HomeScreen::wants_table(args)) {
		return false;  // the table's own rules decide
	}
	return !json_string(member(HomeScreen::options_of(args), "shot")).empty();
}

std::string program_help_text() {
	static constexpr SwitchSpec SWITCHES[] = {
		{SCREEN_SWITCH, SwitchValue::TEXT, "PATH",
		 "the first screen: game/home (default), game/lobby or game/table"},
		{"--open-sheet", SwitchValue::NONE, "", "home screenshot staging: the table set-up sheet"},
		{"--open-board", SwitchValue::NONE, "", "home screenshot staging: the leaderboard"},
		{"--open-settings", SwitchValue::NONE, "", "home screenshot staging: the settings screen"},
		{"--open-account", SwitchValue::NONE, "", "home screenshot staging: the account sheet"},
		{"--open-clubs", SwitchValue::NONE, "", "home screenshot staging: the clubs sheet"},
		{"--open-friends", SwitchValue::NONE, "", "home screenshot staging: the friends sheet"},
	};
	static constexpr std::string_view NOTES[] = {
		"Any table switch above (--auto, --seed, --players, ...) goes straight to the table; \"--table\" only does that.",
		"Without a table switch, --shot and --shot-frames take a screenshot of the first screen.",
	};
	return help_text("Screens:", SWITCHES, NOTES);
}

void install_home_sheets() {
	// The settings screen, over the table and over the home screen.
	install_table_settings();
	HomeSheets sheets;
	sheets.settings = [](HomeScreen& home, std::function<void(const Json&)> applied) {
		SettingsOverlay made = make_settings_overlay(home, std::move(applied));
		// The cancel callback can outlive the screen; this pointer turns null when the screen is
		// deleted, and cancelling then does nothing.
		QPointer<SettingsScreen> screen(made.screen);
		return HomeSheets::Settings{made.screen, std::move(made.open), [screen] {
			                            if (screen) {
				                            screen->_on_cancel();
			                            }
		                            }};
	};
	// The board slides itself in as it opens; the account, clubs and friends sheets once they are
	// in the scene.
	sheets.board = [](HomeScreen& home, const std::string& player_name, std::function<void()> closed) {
		Leaderboard* board = Leaderboard::open(&home, QString::fromStdString(player_name));
		// home is the connection's context, so closed is no longer called once the home screen is
		// destroyed.
		QObject::connect(board, &Leaderboard::closed, &home, [closed] { closed(); });
		return static_cast<QGraphicsObject*>(board);
	};
	sheets.sheet = [](HomeScreen& home, std::string_view kind) -> QGraphicsObject* {
		OnlineSheet* sheet = nullptr;
		if (kind == HomeScreen::SHEET_ACCOUNT) {
			sheet = new AccountSheet();
		} else if (kind == HomeScreen::SHEET_CLUBS) {
			sheet = new ClubsSheet();
		} else if (kind == HomeScreen::SHEET_FRIENDS) {
			sheet = new FriendsSheet();
		}
		if (sheet != nullptr) {
			// The parent item owns the sheet from here and deletes it with itself; an unknown kind
			// leaves sheet null and skips this.
			sheet->setParentItem(&home);
			sheet->setZValue(layers::LEADERBOARD);
		}
		return sheet;
	};
	HomeScreen::set_sheets(std::move(sheets));
}

int run_game(QApplication& app, std::string_view first_screen) {
	install_home_sheets();
	QGraphicsScene scene(0.0, 0.0, HomeScreen::DESIGN_WIDTH, HomeScreen::DESIGN_HEIGHT);
	std::unique_ptr<TableWindow> window;
	if (has_display()) {
		window = std::make_unique<TableWindow>(&scene);
		window->resize(static_cast<int>(TableScreen::DESIGN_WIDTH / 2), static_cast<int>(TableScreen::DESIGN_HEIGHT / 2));
	}
	// Declared last and so destroyed first: the router deletes its current screen while the window
	// and the scene still exist.
	GameRouter router(scene, window != nullptr);
	if (window) {
		QObject::connect(window.get(), &TableWindow::key_unhandled, &router, [&router](int key) {
			if (key == Qt::Key_Escape || key == Qt::Key_Back) {
				router.back_request();
			}
		});
		window->show();
	}
	// Only a run that starts on the home screen may route from it to the table.
	HomeScreen::set_routing_done(first_screen != SceneCurtain::HOME);
	std::string error;
	if (!router.change_screen(first_screen, error)) {
		return BAD_SCREEN_EXIT;
	}
	const int code = app.exec();
	// Screens and sheets left with deleteLater just before the loop ended are freed now, while the
	// scene and the router they may still name are alive.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	return code;
}

}  // namespace kadi
