#pragma once
// The pieces the settings cards are made of: the on/off switch, the stepper whose buttons repeat
// while held, the segmented choice, the drop-down list, the card frame that lays out a title, a
// control, a description and a row of examples, and the looks they share. A control never saves:
// its owner hands it a store action that writes into working copies.
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QAbstractAnimation>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "game/ui/kit_widgets.h"
#include "platform/json.h"

namespace kadi {

namespace settings_look {

inline constexpr double HIT = 44.0;
inline constexpr QSizeF EX_CARD{46, 66};
inline const QColor COL_GROUP{0xf5, 0xc5, 0x18};
inline const QColor COL_INK{0x1b, 0x1b, 0x2b};
inline const QColor COL_TITLE{0xee, 0xf0, 0xf7};
inline const QColor COL_DESC{0xb6, 0xb9, 0xcc};
inline const QColor COL_WELL{0x2a, 0x2a, 0x3d};
inline const QColor COL_CARD{0x1f, 0x1f, 0x2e};
inline const QColor COL_CARD_EDGE{0x34, 0x34, 0x4c};

// The soft panel: fill, rim, rounded corners and a shadow below.
StyleBox sheet(const QColor& bg, const QColor& edge, double radius, double border = 2.0);
// The rounded chip look of the section buttons.
StyleBox pill(const QColor& bg, const QColor& edge);
// Flat buttons: gold (the primary answer) or plain.
void style_flat_button(PushButton* button, bool gold);
// Looks of one segment; first and last round their outer corners.
void style_segment(PushButton* button, bool pressed, bool first, bool last);

}  // namespace settings_look

// The on/off switch: a toggle whose knob glides across a track.
class SettingsSwitch : public PushButton {
	Q_OBJECT
	Q_PROPERTY(qreal knob READ knob WRITE set_knob)
public:
	static constexpr QSizeF TRACK{58, 32};
	static constexpr double SLIDE_SECONDS = 0.14;

	explicit SettingsSwitch(bool on, QGraphicsItem* parent = nullptr);
	bool is_on() const { return _on; }
	// Where the knob is drawn: 0 off, 1 on (it trails the state while it glides).
	qreal knob() const { return _knob; }
	void set_knob(qreal knob);
	// A flip, as a press does it.
	void flip();

	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
	void toggled(bool on);

private:
	bool _on = false;
	qreal _knob = 0.0;
	QPointer<QAbstractAnimation> _slide;
};

// A round step button; tells when the pointer slides off it while it is held down.
class StepButton : public PushButton {
	Q_OBJECT
public:
	explicit StepButton(const QString& glyph, QGraphicsItem* parent = nullptr);

signals:
	void slid_off();

protected:
	void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
};

// A minus button, a readout and a plus button over one number.
class Stepper : public KitItem {
	Q_OBJECT
public:
	using Store = std::function<void(double)>;
	using Say = std::function<QString(double)>;
	static constexpr double SPACING = 6.0;
	static constexpr double READOUT_WIDTH = 64.0;

	Stepper(double start, double min_value, double max_value, double step, Store store, Say say,
	        QGraphicsItem* parent = nullptr);

	double value() const { return _value; }
	double min_value() const { return _min; }
	double max_value() const { return _max; }
	double step() const { return _step; }
	// One step by direction (-1 or +1): snapped to the step, kept in range; nothing at a limit.
	void nudge(int direction);
	// A repeat of a held button; the release that ends this hold then adds no step of its own.
	void repeat(int direction);

	StepButton* minus_button() const { return _minus; }
	StepButton* plus_button() const { return _plus; }
	Label* readout() const { return _readout; }

signals:
	void changed(double value);
	// A step button went down, or came up / lost the pointer. A press steps on its release (so a
	// drag that scrolls the list from a step button edits nothing), unless a hold repeated first.
	void hold_started(int direction);
	void hold_ended();

private:
	void _show();

	double _value;
	double _min;
	double _max;
	double _step;
	Store _store;
	Say _say;
	StepButton* _minus = nullptr;
	Label* _readout = nullptr;
	StepButton* _plus = nullptr;
	bool _repeated = false;
};

// A row of toggle buttons, one of which is pressed.
class Segments : public KitItem {
	Q_OBJECT
public:
	using Store = std::function<void(const Json&)>;
	static constexpr double SEGMENT_HEIGHT = 40.0;
	static constexpr double SEGMENT_PAD = 12.0;
	static constexpr int MAX_BESIDE_COUNT = 4;
	static constexpr int MAX_BESIDE_CHARS = 14;

	Segments(std::vector<Json> values, const std::vector<QString>& names, const Json& current, Store store,
	         QGraphicsItem* parent = nullptr);

	// A row of its own under the card's title (many or long names).
	bool own_row() const { return _own_row; }
	// Natural width, or the given one shared equally when on its own row.
	void lay_out(double width);
	double natural_width() const;
	const std::vector<PushButton*>& buttons() const { return _buttons; }
	// The pressed one, -1 when none.
	int pressed_index() const { return _pressed; }
	// Two values are the same when both are numbers and nearly equal, or when they are equal.
	static bool same_value(const Json& a, const Json& b);

signals:
	void changed(const kadi::Json& value);

private:
	void _press(int index);

	std::vector<Json> _values;
	std::vector<PushButton*> _buttons;
	Store _store;
	int _pressed = -1;
	bool _own_row = false;
};

// A drop-down list: a button that shows the chosen name and opens the list of names below it.
class DropDown : public KitItem {
	Q_OBJECT
public:
	using Store = std::function<void(const Json&)>;
	static constexpr double ROW_HEIGHT = 40.0;

	DropDown(std::vector<Json> values, const std::vector<QString>& names, const Json& current, Store store,
	         QGraphicsItem* parent = nullptr);

	int shown_index() const { return _shown; }
	QString shown_text() const;
	bool is_open() const { return _list != nullptr; }
	PushButton* face() const { return _face; }
	// The open list's entries, empty when closed.
	std::vector<PushButton*> entries() const;
	void pick(int index);

protected:
	void on_resized() override;

private:
	void _toggle_list();
	void _close_list();

	std::vector<Json> _values;
	std::vector<QString> _names;
	Store _store;
	int _shown = 0;
	PushButton* _face = nullptr;
	Panel* _list = nullptr;
};

// One card of the settings list: a title with the control beside it (or under it when the
// control wants a row of its own), a description and a row of example pieces.
class SettingsCard : public Panel {
	Q_OBJECT
public:
	static constexpr double PAD_X = 14.0;
	static constexpr double PAD_Y = 10.0;
	static constexpr double SPACING = 6.0;
	static constexpr double HEAD_SPACING = 12.0;
	static constexpr double EXAMPLE_SPACING = 6.0;

	SettingsCard(const QString& title, const QString& description, KitItem* control,
	             std::vector<KitItem*> examples, QGraphicsItem* parent = nullptr);
	// Sizes the card to width and places its parts; the height follows the content.
	void lay_out(double width);
	KitItem* control() const { return _control; }
	Label* title_label() const { return _title; }
	Label* description_label() const { return _desc; }
	const std::vector<KitItem*>& examples() const { return _examples; }
	bool control_on_own_row() const;

private:
	Label* _title = nullptr;
	Label* _desc = nullptr;
	KitItem* _control = nullptr;
	std::vector<KitItem*> _examples;
};

// The width a control takes beside a card's title.
double control_width(const KitItem* control);

}  // namespace kadi
