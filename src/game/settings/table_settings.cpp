/*
 * Ties one SettingsScreen, made as a child of the table, to the table's callbacks: Apply reaches
 * on_applied, and a close without it reaches on_hidden. The _applied flag, reset at each opening,
 * tells the two apart.
 */
#include "game/settings/table_settings.h"

#include "game/table/table_screen.h"

namespace kadi {

TableSettings::TableSettings(TableScreen& table) : _table(table) {
	_screen = new SettingsScreen(&_table);
	QObject::connect(_screen.data(), &SettingsScreen::applied, _screen.data(), [this](const Json& settings) {
		_applied = true;
		if (on_applied) {
			on_applied(settings);
		}
	});
	QObject::connect(_screen.data(), &SettingsScreen::hidden, _screen.data(), [this] {
		// Apply has told the table already; only a close without it is news.
		if (!_applied && on_hidden) {
			on_hidden();
		}
	});
}

// The screen is also a child of the table, so it may already be gone; the QPointer is then null
// and the delete does nothing.
TableSettings::~TableSettings() { delete _screen.data(); }

void TableSettings::open(const HouseRules& rules, const Json& settings) {
	if (!_screen) {
		return;
	}
	_applied = false;
	const QRectF area = _table.boundingRect();
	_screen->setPos(area.topLeft());
	_screen->set_size(area.size());
	_screen->open(rules, Json(settings));
}

void install_table_settings() {
	TableScreen::set_settings_factory(
	    [](TableScreen& table) -> std::unique_ptr<TableSettingsScreen> { return std::make_unique<TableSettings>(table); });
}

}  // namespace kadi
