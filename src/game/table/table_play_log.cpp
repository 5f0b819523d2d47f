/*
 * Shows the recorded plays in a panel made on demand, holding the card input in history mode
 * meanwhile. show sets that mode; close frees the panel and lifts it.
 */
#include "game/table/table_play_log.h"

#include <vector>

#include "game/input/input_keys.h"
#include "game/table/table_screen.h"
#include "game/widgets/history_panel.h"

namespace kadi {

TablePlayLog::TablePlayLog(TableScreen& table) : _table(table) {}

void TablePlayLog::show() {
	if (!_panel.isNull() && _panel->isVisible()) {
		return;
	}
	if (TableInput* input = _table._input) {
		input->clear_selection();
		input->_just_picked.clear();
		input->_close_chooser();
		// No chain chooser opens while the log is up.
		input->_chooser_mode = std::string(input_keys::MODE_HISTORY);
	}
	if (_panel.isNull()) {
		_panel = new HistoryPanel(&_table, _table.boundingRect().size());
		connect(_panel.data(), &HistoryPanel::closed, this, [this] { close(); });
	}
	std::vector<Json> entries;
	for (const Json* entry : _history.newest_first()) {
		entries.push_back(*entry);
	}
	_panel->show_entries(std::move(entries), _table._seat);
	_table._refresh();
}

bool TablePlayLog::is_open() const { return !_panel.isNull() && _panel->isVisible(); }

void TablePlayLog::close() {
	const bool was_open = !_panel.isNull();
	if (was_open) {
		_panel->hide();
		_panel->deleteLater();
		// Cleared at once, as the deletion itself waits for the event loop; a show before then
		// makes a new panel.
		_panel = nullptr;
	}
	// Only the log's own mode is lifted, so a different chooser mode set since then stays.
	if (TableInput* input = _table._input; input != nullptr && input->_chooser_mode == input_keys::MODE_HISTORY) {
		input->_chooser_mode = std::string(input_keys::MODE_NONE);
	}
	if (was_open) {
		_table._refresh();
	}
}

}  // namespace kadi
