#pragma once
// The frame shared by the account, clubs and friends sheets: a dim layer over the parent's whole
// area and a centred panel holding one column, rebuilt from nothing after every change of state,
// with lines, one-line fields, wide buttons, a note line and the Close button at the foot.
//
// A sheet is made without a parent; its opener adds it to one (or to a scene), and entering the
// window starts its work: it fills the parent's area, builds its page, starts its first request
// and slides in. Close emits closed, slides out and frees the sheet. Every wait for the server is
// followed by a check that the sheet is still in the window (and not closing); an answer that
// comes later is dropped.
//
// A long list scrolls inside the panel with the rest fixed below it; a panel that still does not
// fit the window (a very small one) scrolls whole inside the dim layer, so Close stays in reach.
//
// Nothing is freed inside its own handler: a change of state asks for a rebuild, which runs from
// a queued call; the old children are detached then and freed later, and a press on one of them
// in between does nothing.
#include <functional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QString>

#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/scroll_area.h"

class QGraphicsScene;

namespace kadi {

class TextField;

// A row of the column: its items side by side with a gap, centred vertically; the items marked to
// stretch (names, cut with an ellipsis) share the width beyond the others' own and their minimums.
class SheetRow : public KitItem {
	Q_OBJECT
public:
	static constexpr double GAP = 10.0;
	explicit SheetRow(QGraphicsItem* parent = nullptr);
	// item keeps at least min_width; a stretching item takes the spare width.
	void add(KitItem* item, double min_width, bool stretch = false);
	double natural_width() const;

protected:
	void on_resized() override;

private:
	struct Slot {
		KitItem* item;
		double min_width;
		bool stretch;
	};
	std::vector<Slot> _slots;
};

// A list of rows that scrolls inside the column: it takes the rows' height, or less when the panel
// would not fit the window, and the sheet's other parts (Close among them) stay in place below it.
class SheetList : public ScrollArea {
	Q_OBJECT
public:
	static constexpr double GAP = 10.0;
	// Shown however little room is left.
	static constexpr double MIN_HEIGHT = 120.0;
	explicit SheetList(QGraphicsItem* parent = nullptr);
	void add_row(SheetRow* row);
	const std::vector<SheetRow*>& rows() const { return _rows; }
	double natural_width() const;
	// The height that shows every row.
	double natural_height() const;

protected:
	void on_resized() override;

private:
	std::vector<SheetRow*> _rows;
};

class OnlineSheet : public KitItem {
	Q_OBJECT
public:
	// Drawn over the screen that opens it (the settings screen, or the home screen's switches).
	static constexpr double OVERLAY_Z = layers::SETTINGS_SCREEN;
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor INK{0x1b, 0x1b, 0x2b};
	static inline const QColor PALE{0xe8, 0xe8, 0xf2};
	static inline const QColor QUIET{0x6f, 0x72, 0x90};
	static inline const QColor PANEL_BG{0x1b, 0x1e, 0x30};
	static inline const QColor SLOT{0x2a, 0x2f, 0x4a};
	static inline const QColor WARN{0xd9, 0x2b, 0x2b};
	static constexpr double DIM_OPACITY = 0.6;
	static constexpr double PANEL_RADIUS = 18.0;
	static constexpr double PANEL_MIN_WIDTH = 340.0;
	static constexpr double MARGIN_SIDE = 20.0;
	static constexpr double MARGIN_END = 18.0;  // top and bottom
	static constexpr double COLUMN_GAP = 10.0;
	static constexpr double LINE_MIN_WIDTH = 300.0;
	static constexpr double FIELD_WIDTH = 300.0;
	static constexpr double FIELD_HEIGHT = 44.0;
	static constexpr double BUTTON_WIDTH = 300.0;
	static constexpr double BUTTON_HEIGHT = 48.0;
	static constexpr double BUTTON_RADIUS = 14.0;
	static constexpr int BUTTON_FONT = 17;
	static constexpr int NOTE_FONT = 14;
	// Room kept above and below a panel that scrolls.
	static constexpr double SCROLL_EDGE = 24.0;

	~OnlineSheet() override;

	// What the sheet shows, for its opener, previews and tests.
	Panel* panel() const { return _panel; }
	const QString& note() const { return _note; }
	bool is_busy() const { return _busy; }
	PushButton* close_button() const { return _close_button; }
	// Set while the panel scrolls (taller than the window), else none.
	ScrollArea* scroll_area() const { return _scroll; }

signals:
	// The person pressed Close; the sheet slides out and frees itself.
	void closed();

protected:
	OnlineSheet();

	// The first request, made once the sheet is in the window and drawn.
	virtual void _start() = 0;
	// Fills the column with the current page (the frame adds the note line and Close when asked).
	virtual void _fill() = 0;
	// Whether the frame puts the note line, in the warning colour, above Close.
	virtual bool _frame_shows_note() const { return true; }

	// Asks for the page to be built afresh from a queued call (once however often asked).
	void _rebuild();
	// Still in the window and not closing: an answer may be settled.
	bool _in_window() const;
	void _close();

	// Column parts, appended in order.
	Label* _line(const QString& text, const QColor& tint, int size);
	TextField* _field(const QString& placeholder, int max_length, bool secret = false);
	// A button given no action is disabled.
	PushButton* _button(const QString& label, std::function<void()> action, const QColor& fill, const QColor& ink);
	// A field that tests and the monkey find by its object name.
	TextField* _named_field(std::string_view name, const QString& placeholder, int max_length, bool secret = false);
	// A form's main button, labelled by label_key; while a request runs it reads "working" and
	// does nothing.
	PushButton* _action_button(std::string_view label_key, std::function<void()> action);
	// Leaves a form for the page it came from.
	PushButton* _back_button(std::function<void()> action);
	SheetRow* _row();
	// A scrolling list, filled by the caller.
	SheetList* _list();
	// Any other item, taking the column's width.
	void _append(KitItem* item, double min_width);

	KitItem* _column = nullptr;
	QString _note;
	bool _busy = false;

private:
	struct Entry {
		KitItem* item;
		double min_width;
		bool fills;  // takes the column's width
	};
	void _enter();
	// Frees every child and builds the page now.
	void _build();
	void _lay_out();
	void _discard_children();

	std::vector<Entry> _entries;
	ColorRect* _dim = nullptr;
	Panel* _panel = nullptr;
	ScrollArea* _scroll = nullptr;
	PushButton* _close_button = nullptr;
	bool _entered = false;
	bool _closing = false;
	// A rebuild is queued: the children shown are on their way out.
	bool _stale = false;
};

// Adds sheet to parent, or to scene at its top level when parent is none; the sheet then starts.
void open_online_sheet(OnlineSheet* sheet, QGraphicsItem* parent, QGraphicsScene* scene = nullptr);

}  // namespace kadi
