#pragma once
// The one yes-or-no question: a sheet that rises from the bottom of the window with a title, a
// line of explanation and two answers, the destructive one (confirm, outlined in red) and the safe
// one (stay, gold). Pressing the scrim answers the safe way. The sheet never closes itself: its
// owner hears confirmed or cancelled and calls close().
#include <QSizeF>
#include <QString>

#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"

namespace kadi {

class ConfirmSheet : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::CONFIRM_SHEET };
	static constexpr double OVERLAY_Z = layers::CONFIRM_SHEET;
	static constexpr double BUTTON_HEIGHT = 68.0;
	static constexpr double PANEL_RADIUS = 24.0;
	static constexpr double BUTTON_RADIUS = 16.0;
	static constexpr double COLUMN_GAP = 10.0;
	static constexpr double ROW_GAP = 12.0;
	// The design size of a screen, the default window the sheet covers.
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;

	// An empty confirm_label makes a sheet with the stay answer only.
	ConfirmSheet(const QString& title, const QString& body, const QString& confirm_label, const QString& stay_label,
	             QGraphicsItem* parent = nullptr, QSizeF window = QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	int type() const override { return Type; }

	// Plays the sheet-out motion, then frees the sheet.
	void close();

	ColorRect* scrim() const { return _scrim; }
	Panel* panel() const { return _panel; }
	Label* title_label() const { return _title; }
	Label* body_label() const { return _body; }
	PushButton* confirm_button() const { return _confirm; }
	PushButton* stay_button() const { return _stay; }

signals:
	void confirmed();
	void cancelled();

private:
	ColorRect* _scrim = nullptr;
	Panel* _panel = nullptr;
	Label* _title = nullptr;
	Label* _body = nullptr;
	PushButton* _confirm = nullptr;
	PushButton* _stay = nullptr;
};

}  // namespace kadi
