#pragma once
// The table's play log: a sheet that rises from the bottom of the window listing the round's plays
// and Kadi shouts, newest first, twelve rows at a time. A play row shows who played, the cards laid
// and a short note of what the play brought (a penalty total, a blocked stack, a demand); a shout
// row shows who shouted and what a false or late shout was fined. It only shows: it copies the
// entries it is given and never follows or changes the history.
//
// Its drawing order is meant as absolute: the table always parents it to the screen root, also
// when it opens over the results sheet, so it stands above the results rather than on them.
#include <string>
#include <vector>

#include <QColor>
#include <QSizeF>
#include <qcoro/qcorotask.h>

#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"
#include "platform/json.h"

namespace kadi {

class Pill;
class ScrollArea;

class HistoryPanel : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::HISTORY_PANEL };
	static constexpr double OVERLAY_Z = layers::HISTORY_PANEL;
	static constexpr int PAGE = 12;
	static constexpr double MAX_HEIGHT_RATIO = 0.62;
	static constexpr double CARD_SHARE = 0.42;
	static constexpr double CARD_GAP = 4.0;
	static constexpr double ROW_SEPARATION = 8;
	static constexpr double ROW_FURNITURE = 150.0;
	static constexpr int GRID_COLUMNS = 6;
	static constexpr double SHEET_RADIUS = 18.0;
	// The sheet's list never shrinks below this, however tall the header.
	static constexpr double MIN_ROOM = 80.0;
	// The design size of a screen, the default window the sheet covers.
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;

	explicit HistoryPanel(QGraphicsItem* parent = nullptr, QSizeF window = QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	int type() const override { return Type; }

	// Fills the sheet with entries (round history entries, newest first) for the player at
	// self_seat, shows it and plays its rise. Finishes once the sheet is fitted and rising.
	QCoro::Task<> show_entries(std::vector<Json> entries, int self_seat);
	// What the more button does: the next page of rows.
	void show_more();

	// The card size of a play row of n cards in a window width wide.
	static QSizeF card_size_for(int n, qreal window_width);
	// The label of a demand: a suit's pip for a suit letter, a card's label on one line for a code.
	static QString demand_label(const std::string& demand);

	// What the sheet shows, for its owner, previews and tests.
	ColorRect* scrim() const { return _scrim; }
	Panel* sheet() const { return _sheet; }
	Label* title_label() const { return _title; }
	Pill* close_pill() const { return _close; }
	ScrollArea* list_area() const { return _scroll; }
	PushButton* more_button() const { return _more; }
	// The rows shown, newest first: frames whose descendants are the disc, cards and notes (or the
	// one empty line).
	std::vector<Panel*> rows() const { return _rows; }
	Label* empty_line() const { return _empty; }
	int rows_shown() const { return _shown; }

signals:
	void closed();

private:
	void _build();
	void _add_page();
	Panel* _play_row(const Json& entry, qreal width);
	Panel* _shout_row(const Json& entry, qreal width);
	Panel* _frame_for(int seat, qreal width);
	KitItem* _disc(int seat, QGraphicsItem* parent);
	void _stack_rows();
	void _fit();
	qreal _chrome() const;
	qreal _inner_width() const;
	bool _on_screen() const;

	QSizeF _window;
	ColorRect* _scrim = nullptr;
	Panel* _sheet = nullptr;
	Label* _title = nullptr;
	Pill* _close = nullptr;
	ScrollArea* _scroll = nullptr;
	PushButton* _more = nullptr;
	Label* _empty = nullptr;
	std::vector<Panel*> _rows;
	std::vector<Json> _entries;
	int _shown = 0;
	int _self_seat = -1;
};

}  // namespace kadi
