#pragma once
// The Kadi shout: while the own declare window is open (or an honest late call is possible) the
// toolbar turns into a wide shout bar in Kadi gold, violet for a bluff. The bar listens only after
// a short arming sweep, and one press, hold and release on it is one shout; sliding off before the
// release takes it back. An open window counts down in a draining frame around the strip, pulses
// in its last seconds and passes for the player when it runs out.
//
// Also here: the gold aura round the table while the own call stands, the own Kadi mark in the
// toolbar, the input guard that keeps a thumb that has just touched a card or shouted off the
// toolbar, and the border flash of a bluff.
#include <cstdint>
#include <optional>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "game/ui/kit_widgets.h"
#include "game/widgets/drain_frame.h"
#include "platform/json.h"

class QAbstractAnimation;
class QEvent;

namespace kadi {

class TableScreen;
class TableToolbar;

// The guard over the strip: takes every pointer event and does nothing with it.
class ToolbarGuard : public KitItem {
	Q_OBJECT
public:
	explicit ToolbarGuard(QGraphicsItem* parent = nullptr);

protected:
	bool sceneEvent(QEvent* event) override;
};

class KadiShout : public QObject {
	Q_OBJECT
public:
	static inline const QColor KADI_GOLD{0xf5, 0xc5, 0x18};
	static constexpr double KADI_RIM_WIDTH = 6;
	static inline const QColor BLUFF_VIOLET{0x7b, 0x2f, 0xf7};
	static inline const QColor BLUFF_LILAC{0xc3, 0x9b, 0xf5};
	static constexpr double SHOUT_WIDTH_SHARE = 0.86;
	static constexpr double SHOUT_MAX_WIDTH = 460.0;
	static constexpr double SHOUT_RADIUS = 33;
	static constexpr double SHOUT_ARM_SECONDS = 0.3;
	static constexpr int SHOUT_URGENT_SECONDS = 3;
	static constexpr double PALM_GUARD_SECONDS = 0.5;
	static constexpr double KADI_TOOLBAR_GUARD_SECONDS = 0.42;
	static inline const QColor URGENT_INK{0xff, 0x8a, 0x5c};

	// Builds the sweep holder, the shout face and the guard into the toolbar's strip, the own mark
	// into its normal face and the aura over the table.
	KadiShout(TableScreen& table, TableToolbar& toolbar);
	~KadiShout() override;

	// Chooses the face for the view (called while the toolbar rebuilds its actions); true while
	// the face is up for an open declare window (the flanks then stay empty).
	bool choose_face(const Json& view);

	void _begin_declare_window();
	void _end_declare_window();
	QCoro::Task<> _answer_declare(bool shout);
	bool _kadi_reachable() const;

	void _set_toolbar_shout(bool on, bool window = true, bool bluff = false);
	void _fit_shout_width();
	void _arm_shout();
	void _disarm_shout();
	void _dress_shout_bar(bool bluff);
	void _decorate_shout_bar();
	void _end_countdown_widgets();
	void _urge_countdown();
	void _position_kadi_shade();
	// Every pointer event that reaches the strip; true when taken.
	bool _on_toolbar_input(QEvent* event, const QPointF& local);

	void _guard_toolbar(double seconds);
	void _guard_toolbar_after_kadi() { _guard_toolbar(KADI_TOOLBAR_GUARD_SECONDS); }
	void _flash_toolbar(const QColor& tint);

	void _build_kadi_aura();
	void _set_kadi_aura(bool on, bool urgent = false);
	void _build_kadi_mark();
	void _set_kadi_mark(bool on);
	void _paint_kadi_mark();
	// The aura and the own mark from a view: on while the own seat's Kadi call stands, the aura
	// urgent while it is also the own seat's turn.
	void _refresh_kadi_marks(const Json& view);

	// The countdown, from the table's every-frame update (not while the settings screen is open).
	void countdown(double seconds);

	// What a player sees, for the table's callers and tests.
	bool shout_mode() const { return _shout_mode; }
	bool shout_window() const { return _shout_window; }
	bool shout_bluff() const { return _shout_bluff; }
	// The face is up for an open window that has no countdown (no time limit set).
	bool untimed_window() const;
	bool armed() const { return _shout_armed; }
	bool held() const { return _shout_held; }
	double time_left() const { return _kadi_time_left; }
	KitItem* shout_bar() const { return _shout_bar; }
	Label* shout_word() const { return _shout_word; }
	Label* countdown_label() const { return _kadi_countdown; }
	DrainFrame* shade() const { return _kadi_shade; }
	KitItem* guard() const { return _toolbar_guard; }
	Panel* aura() const { return _kadi_aura; }
	Panel* kadi_mark() const { return _kadi_mark; }
	// The shout face's natural size (the strip sizes itself around it).
	QSizeF bar_size() const;
	void lay_out_bar();
	const StyleBox& shout_look() const { return _shout_box; }

private:
	QColor _tint() const;
	void _start_loops();
	void _stop_loops();
	// What to do once the table's current step has played and been submitted.
	enum class AfterStep { PASS, CLOSE_LOG };
	QCoro::Task<> _after_step(AfterStep then);

	TableScreen& _table;
	TableToolbar& _toolbar;

	bool _shout_mode = false;
	bool _shout_window = false;
	bool _shout_bluff = false;
	QPointer<KitItem> _shout_bar;
	QPointer<KitItem> _shout_line;
	QPointer<ImageItem> _shout_icon;
	QPointer<Label> _shout_word;
	QPointer<Label> _shout_hint;
	StyleBox _shout_box;
	QPointer<QAbstractAnimation> _shout_pulse;
	QPointer<QAbstractAnimation> _shout_beat;
	QPointer<KitItem> _sweep_holder;
	QPointer<Panel> _shout_sweep;
	QPointer<QAbstractAnimation> _shout_arm;
	bool _shout_armed = false;
	bool _shout_held = false;
	int _arm_generation = 0;
	QPointer<ToolbarGuard> _toolbar_guard;
	int _toolbar_guard_generation = 0;
	double _toolbar_guard_until = 0.0;
	QPointer<QAbstractAnimation> _toolbar_flash;
	double _kadi_time_left = -1.0;
	double _kadi_total = -1.0;
	int _kadi_last_whole = -1;
	QPointer<Label> _kadi_countdown;
	QPointer<DrainFrame> _kadi_shade;
	QPointer<QAbstractAnimation> _countdown_pop;
	QPointer<Panel> _kadi_aura;
	QPointer<QAbstractAnimation> _kadi_pulse;
	bool _kadi_urgent = false;
	QPointer<Panel> _kadi_mark;
	QPointer<Label> _kadi_mark_label;
	QPointer<QAbstractAnimation> _kadi_mark_pop;
	// A pass waits for the step that opened the window.
	bool _pass_pending = false;
};

}  // namespace kadi
