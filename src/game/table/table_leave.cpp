/*
 * Decides whether leaving the table needs a question first, and shows that question. Both a direct
 * request and the last step of back_request end in go_home, which leaves at once or opens the
 * sheet through ask. The sheet pointer doubles as the open flag: it stops a second sheet and lets
 * the back request close the first.
 */
#include "game/table/table_leave.h"

#include "engine/game_state.h"
#include "game/table/table_net.h"
#include "game/table/table_play_log.h"
#include "game/table/table_screen.h"
#include "game/ui/confirm_sheet.h"
#include "game/ui/ui_keys.h"
#include "locale/strings.h"
#include "platform/clock.h"

namespace kadi {

TableLeave::TableLeave(TableScreen& table) : _table(table) {}

ConfirmSheet* TableLeave::sheet() const { return _sheet.data(); }

bool TableLeave::_leaving_loses_a_game() const {
	return _table._view.is_object() && !_table._view.empty() && _table._phase() != static_cast<int>(Phase::MATCH_OVER);
}

void TableLeave::go_home() {
	// Tested first, because the view may still show an unfinished match after the host has ended
	// the table.
	if (_table._net && _table._net->table_ended_sheet() != nullptr) {
		_table._leave_now();
		return;
	}
	if (_leaving_loses_a_game()) {
		ask();
		return;
	}
	_table._leave_now();
}

void TableLeave::ask() {
	if (!_sheet.isNull()) {
		return;
	}
	std::string_view body_key = ui_keys::LEAVE_BODY;
	if (_table._mode == Launch::Mode::CLIENT) {
		body_key = ui_keys::LEAVE_BODY_ONLINE;
	} else if (_table._mode == Launch::Mode::HOST) {
		body_key = ui_keys::LEAVE_BODY_HOST;
	}
	const auto text = [](std::string_view key) { return QString::fromStdString(Strings::text(key)); };
	auto* sheet = new ConfirmSheet(text(ui_keys::LEAVE_TITLE), text(body_key), text(ui_keys::LEAVE_CONFIRM),
	                               text(ui_keys::LEAVE_STAY), &_table, _table.boundingRect().size());
	sheet->setObjectName(QString::fromUtf8(SHEET_NAME.data(), static_cast<int>(SHEET_NAME.size())));
	_sheet = sheet;
	// Both answers come from inside the sheet's own press handler: the sheet frees itself after
	// its closing motion, and the table is left only once that handler has returned.
	connect(sheet, &ConfirmSheet::confirmed, this, [this] {
		dismiss();
		QPointer<TableScreen> table(&_table);
		call_later(0, [table] {
			// The table may be gone or replaced by the time this call runs.
			if (TableScreen::_is_current(table)) {
				table->_leave_now();
			}
		});
	});
	connect(sheet, &ConfirmSheet::cancelled, this, [this] { dismiss(); });
}

void TableLeave::dismiss() {
	if (ConfirmSheet* sheet = _sheet.data()) {
		// Forgotten before closing, so ask can open a new sheet while the old one finishes its
		// motion.
		_sheet.clear();
		sheet->close();
	}
}

void TableLeave::back_request() {
	if (_table._settings_open) {
		return;
	}
	if (!_sheet.isNull()) {
		dismiss();
		return;
	}
	// A true answer means the input layer used the key, so the request ends there.
	if (_table._input != nullptr && _table._input->on_cancel_key()) {
		return;
	}
	if (_table._play_log && _table._play_log->is_open()) {
		_table._close_history();
		return;
	}
	go_home();
}

}  // namespace kadi
