#pragma once
// The settings screen as the table sees it: the table makes one on first use through the factory
// the program installs, and is paused while it is open.
#include <QPointer>

#include "game/settings/settings_screen.h"
#include "game/table/table_seams.h"

namespace kadi {

class TableScreen;

class TableSettings final : public TableSettingsScreen {
public:
	explicit TableSettings(TableScreen& table);
	~TableSettings() override;
	TableSettings(const TableSettings&) = delete;
	TableSettings& operator=(const TableSettings&) = delete;

	// Covers the table, then opens with the given rules and a copy of the settings.
	void open(const HouseRules& rules, const Json& settings) override;
	SettingsScreen* screen() const { return _screen.data(); }

private:
	TableScreen& _table;
	QPointer<SettingsScreen> _screen;
	bool _applied = false;
};

// Makes every table open this settings screen from its menu.
void install_table_settings();

}  // namespace kadi
