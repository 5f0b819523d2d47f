#include "game/table/table_scenario.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include <QPointer>

#include "dev/scenario.h"
#include "engine/kadi_engine.h"
#include "game/table/table_keys.h"
#include "game/table/table_screen.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "platform/log.h"
#include "players/bot.h"

namespace kadi {

namespace {

constexpr std::string_view NEEDS_TWO_HANDS = "scenario: %s needs at least two hands";
constexpr std::string_view CANNOT_STAGE = "scenario: %s cannot be staged";
constexpr std::string_view EXPECTED_REFUSAL = "scenario: expected a refusal, engine accepted %s";
constexpr std::string_view STEP = "player %d %s";
constexpr std::string_view STEP_REFUSED = "player %d %s -> rejected: %s";

bool expects_refusal(const Json& entry) {
	const Json& expect = member(entry, scenario_keys::EXPECT);
	const Json& ok = member(expect, scenario_keys::OK);
	return ok.is_boolean() && !ok.get<bool>();
}

}  // namespace

TableScenario::TableScenario(TableScreen& table) : _table(table) {}

void TableScenario::_fail(const std::string& reason) {
	if (!reason.empty()) {
		std::cerr << reason << std::endl;
	}
	emit failed();
}

QCoro::Task<> TableScenario::_start_scenario() {
	const std::string path = _table._scenario_path;
	// The reader names a missing, empty or invalid file, and one that is not an object.
	std::optional<Json> spec = Scenario::read(path, std::cerr);
	if (!spec) {
		_fail({});
		co_return;
	}
	std::optional<GameState> staged = Scenario::build(*spec, std::cerr);
	if (!staged) {
		_fail(format_text(Scenario::hand_count(*spec) < 2 ? NEEDS_TWO_HANDS : CANNOT_STAGE, {path}));
		co_return;
	}
	const Json& actions = member(*spec, scenario_keys::ACTIONS);
	_scenario_actions = actions.is_array() ? actions : Json::array();

	// The person in seat 0; the other seats are bots of the file's seed, round the roster.
	const Json& seed_value = member(*spec, scenario_keys::SEED);
	const std::int64_t seed = seed_value.is_number_integer() ? seed_value.get<std::int64_t>() : Scenario::DEFAULT_SEED;
	TableScreen::Players players;
	players.push_back(std::make_shared<Human>(Strings::text(string_keys::PLAYER_YOU)));
	const std::vector<CastRow> roster = Bot::full_roster_for(seed);
	for (int seat = 1; seat < staged->player_count() && !roster.empty(); ++seat) {
		const CastRow& row = roster[static_cast<std::size_t>(seat - 1) % roster.size()];
		players.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
	}

	_table._close_history();
	if (_table._input != nullptr) {
		_table._input->_just_picked.clear();
	}
	// The staged hands appear at once, without a deal.
	_table.stage_position(std::move(*staged), std::move(players));
	// The staged position belongs to the script from here: a tap in the first pause would start
	// the driver, and bots would play between the script's entries.
	_table._submitting = true;

	const int round = _table._round_generation;
	QPointer<TableScreen> self(&_table);
	if (!co_await _table.waits().seconds(std::max(_table._scenario_step, MIN_FIRST_WAIT)) ||
	    !TableScreen::_is_current(self) || _table._round_generation != round) {
		co_return;
	}
	co_await _play_scenario();
}

QCoro::Task<> TableScenario::_play_scenario() {
	QPointer<TableScreen> self(&_table);
	QPointer<TableScenario> me(this);
	const int round = _table._round_generation;
	const Json script = _scenario_actions;
	const double step = _table._scenario_step;
	_table._submitting = true;
	for (const Json& entry : script) {
		if (!TableScreen::_is_current(self) || !me || _table._round_generation != round) {
			co_return;  // a newer round (or a freed table) owns the flag now
		}
		if (!_table._state) {
			break;
		}
		const Json& seat = member(entry, scenario_keys::PLAYER);
		const int actor = seat.is_number_integer() ? json_int32(seat, -1) : -1;
		const Json& given = member(entry, scenario_keys::ACTION);
		const Json action = given.is_object() ? given : Json::object();
		if (step > 0.0) {
			if (!co_await _table.waits().seconds(step) || !TableScreen::_is_current(self) || !me ||
			    _table._round_generation != round) {
				co_return;
			}
			if (!_table._state) {
				break;
			}
		}
		if (expects_refusal(entry)) {
			// Tried on the engine only: the table never adopts the result.
			const KadiEngine::Result tried = KadiEngine::apply_action(*_table._state, actor, action);
			if (tried.ok) {
				std::cerr << format_text(EXPECTED_REFUSAL, {compact(action)}) << std::endl;
			} else {
				log_line(table_keys::SCENARIO_TAG, format_text(STEP_REFUSED, {actor, compact(action), tried.error}));
			}
			continue;
		}
		log_line(table_keys::SCENARIO_TAG, format_text(STEP, {actor, compact(action)}));
		co_await _table._apply(actor, action);
		if (!TableScreen::_is_current(self) || !me || _table._round_generation != round) {
			co_return;
		}
	}
	_table._submitting = false;
	_table._refresh();
	_table._maybe_show_results();
	emit script_finished();
}

}  // namespace kadi
