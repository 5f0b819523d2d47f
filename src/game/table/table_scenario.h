#pragma once
// Scenario play at the table: a scenario file's staged position is put on the table in place of a
// deal, and its script of actions is played at a fixed pace through the table's one road into the
// engine, for looking at and probing situations on the real screen. Each script entry is
// {"player": seat, "action": action, "expect": optional {"ok": false}}: an entry expected to be
// refused is only tried on the engine and never changes the table.
//
// The script holds the table's submit flag from its first entry to its last, so a person's tap,
// the forced timers and stand-in bots stay idle meanwhile. The script does not start the turn
// driver: afterwards the table waits for the person. A file that cannot be used leaves the table
// without a round and says why, naming the path; an unattended run ("--auto") then ends non-zero.
#include <string>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "platform/json.h"

namespace kadi {

class TableScreen;

class TableScenario : public QObject {
	Q_OBJECT

public:
	// The first pause is at least this long, whatever the step, so the staged hands can be seen.
	static constexpr double MIN_FIRST_WAIT = 1.0;

	explicit TableScenario(TableScreen& table);

	// Reads the table's scenario file, stages its position and plays its script.
	QCoro::Task<> _start_scenario();
	// Plays the script, one entry per step.
	QCoro::Task<> _play_scenario();

	// The script being played (the file's "actions"; empty when it has none).
	const Json& actions() const { return _scenario_actions; }

signals:
	// The script has played to its end (or stopped because its round was replaced).
	void script_finished();
	// The scenario file could not be used; the reason has been written to the error stream.
	void failed();

private:
	void _fail(const std::string& reason);

	TableScreen& _table;
	Json _scenario_actions = Json::array();
};

}  // namespace kadi
