#include "game/table/table_program.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <QGuiApplication>

#include "game/table/program_end.h"
#include "game/table/table_keys.h"
#include "game/table/table_options.h"
#include "game/table/table_outputs.h"
#include "game/table/table_scenario.h"
#include "game/table/table_screen.h"
#include "locale/text_format.h"
#include "platform/user_args.h"

namespace kadi {

namespace {

bool env_set(const char* name) {
	const char* value = std::getenv(name);
	return value != nullptr && *value != '\0';
}

}  // namespace

bool prepare_game_platform(bool ends_by_itself) {
	const std::string platform = env_set(table_keys::PLATFORM_VARIABLE.data())
	                                 ? std::string(std::getenv(table_keys::PLATFORM_VARIABLE.data()))
	                                 : std::string();
	const bool screenless_platform = platform == table_keys::OFFSCREEN_PLATFORM || platform == table_keys::MINIMAL_PLATFORM;
	const bool display = env_set(table_keys::DISPLAY_VARIABLE.data()) || env_set(table_keys::WAYLAND_VARIABLE.data());
	if (!platform.empty() && !screenless_platform) {
		return true;  // a platform of the caller's choosing; it reports its own trouble
	}
	if (platform.empty() && display) {
		return true;
	}
	// No screen: only a run that ends by itself can go on. Read quietly: the table names bad
	// switches itself once it starts.
	const TableOptions options = read_options(user_arguments()).options;
	if (ends_by_itself || options.auto_mode || options.leave_after >= 0.0 || !options.shot.empty() ||
	    !options.film.empty()) {
		if (platform.empty()) {
			qputenv(table_keys::PLATFORM_VARIABLE.data(), QByteArray(table_keys::OFFSCREEN_PLATFORM.data()));
		}
		return true;
	}
	std::cerr << (screenless_platform ? table_keys::NO_SCREEN : table_keys::NO_DISPLAY) << '\n';
	return false;
}

bool has_display() {
	const QString name = QGuiApplication::platformName();
	return name != QLatin1String(table_keys::OFFSCREEN_PLATFORM.data()) &&
	       name != QLatin1String(table_keys::MINIMAL_PLATFORM.data()) && QGuiApplication::primaryScreen() != nullptr;
}

std::string round_summary(const TableScreen& table) {
	const Json& view = table._view;
	const int phase = json_int32(member(view, state_keys::PHASE), -1);
	if (phase != static_cast<int>(Phase::ROUND_OVER) && phase != static_cast<int>(Phase::MATCH_OVER)) {
		return {};
	}
	std::string scores;
	const Json& totals = member(view, state_keys::SCORES);
	if (totals.is_array()) {
		for (std::size_t seat = 0; seat < totals.size(); ++seat) {
			if (!scores.empty()) {
				scores += table_keys::SCORE_SEPARATOR;
			}
			scores += format_text(table_keys::SCORE_ENTRY,
			                      {table._name_of(static_cast<int>(seat)), json_int32(totals[seat], 0)});
		}
	}
	const int winner = json_int32(member(view, state_keys::WINNER), -1);
	return format_text(table_keys::ROUND_SUMMARY, {table._name_of(winner), scores});
}

void start_table(TableScreen& table, bool windowed) {
	// Where nobody sees the table, an automatic run ends by itself: after its first round, or with
	// "--play-again" once its match is over. In a window it plays on until the window is closed.
	struct EndRules {
		bool after_round = false;
		bool after_match = false;
	};
	auto rules = std::make_shared<EndRules>();
	TableScreen* screen = &table;
	QObject::connect(screen, &TableScreen::round_ended, screen, [screen, rules] {
		if (!screen->_auto) {
			return;
		}
		std::cout << round_summary(*screen) << std::endl;
		const bool match_over =
			json_int32(member(screen->_view, state_keys::PHASE), -1) == static_cast<int>(Phase::MATCH_OVER);
		if (rules->after_round || (rules->after_match && match_over)) {
			end_program(0);
		}
	});
	// A scenario's unattended run ends when its script has played (its round may not end), or at
	// once, non-zero, when the file cannot be played (the reason is on the error stream).
	const auto scenario_unattended = [screen, windowed] {
		return !windowed && screen->_auto && screen->_leave_after < 0.0 && !screen->_scenario_path.empty();
	};
	QObject::connect(screen->scenario(), &TableScenario::script_finished, screen, [scenario_unattended] {
		if (scenario_unattended()) {
			end_program(0);
		}
	});
	QObject::connect(screen->scenario(), &TableScenario::failed, screen, [scenario_unattended] {
		if (scenario_unattended()) {
			end_program(CANNOT_GO_ON_EXIT);
		}
	});
	table.set_up();
	// A screenshot or film run ends when its picture is saved, not with the round.
	const bool picture_run = table._outputs != nullptr && table._outputs->runs();
	const bool unattended =
		!windowed && table._auto && table._leave_after < 0.0 && table._scenario_path.empty() && !picture_run;
	rules->after_round = unattended && table._play_again_hold < 0.0;
	rules->after_match = unattended && table._play_again_hold >= 0.0;
}

}  // namespace kadi
