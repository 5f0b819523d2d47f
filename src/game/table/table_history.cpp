// The table's play log: opening and closing the history panel over the table.
#include <vector>

#include "game/input/input_keys.h"
#include "game/table/table_screen.h"
#include "game/widgets/history_panel.h"

namespace kadi {

void TableScreen::_show_history() {
	if (!_history_panel.isNull() && _history_panel->isVisible()) {
		return;
	}
	if (_input != nullptr) {
		_input->clear_selection();
		_input->_just_picked.clear();
		_input->_close_chooser();
		// No chain chooser opens while the log is up.
		_input->_chooser_mode = std::string(input_keys::MODE_HISTORY);
	}
	// Always a child of the screen itself, results or not: its order then stands above the
	// results sheet's instead of riding on it.
	if (_history_panel.isNull()) {
		_history_panel = new HistoryPanel(this, boundingRect().size());
		connect(_history_panel.data(), &HistoryPanel::closed, this, [this] { _close_history(); });
	}
	std::vector<Json> entries;
	for (const Json* entry : _history.newest_first()) {
		entries.push_back(*entry);
	}
	_history_panel->show_entries(std::move(entries), _seat);
	_refresh();
}

void TableScreen::_close_history() {
	const bool was_open = !_history_panel.isNull();
	if (was_open) {
		// The request may come from inside the panel's own press handler.
		_history_panel->hide();
		_history_panel->deleteLater();
		_history_panel = nullptr;
	}
	if (_input != nullptr && _input->_chooser_mode == input_keys::MODE_HISTORY) {
		_input->_chooser_mode = std::string(input_keys::MODE_NONE);
	}
	if (was_open) {
		_refresh();
	}
}

}  // namespace kadi
