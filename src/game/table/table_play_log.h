#pragma once
// The table's play log: the round's plays and shouts, recorded from every batch the table
// observes and cleared before every deal or staged position, and the history panel that shows
// them over the table (opened from the discard pile or the results sheet).
//
// The panel is always a child of the table screen itself, results or not, so its drawing order
// stands above the results sheet's instead of riding on it.
#include <string_view>

#include <QObject>
#include <QPointer>

#include "game/widgets/round_history.h"
#include "platform/json.h"

namespace kadi {

class HistoryPanel;
class TableScreen;

class TablePlayLog : public QObject {
	Q_OBJECT

public:
	explicit TablePlayLog(TableScreen& table);

	void record(const Json& events) { _history.record(events); }
	void clear() { _history.clear(); }
	// The seat that put this top card on the heap, from the log (-1 when unknown).
	int owner_of_top(std::string_view top_card) const { return _history.owner_of_top(top_card); }

	// Opens the panel from the local seat; nothing while one is open. Card input is cleared and no
	// chain chooser opens while it shows.
	void show();
	// Frees the open panel (later, as the request may come from inside its own press handler).
	void close();
	bool is_open() const;

private:
	TableScreen& _table;
	RoundHistory _history;
	QPointer<HistoryPanel> _panel;
};

}  // namespace kadi
