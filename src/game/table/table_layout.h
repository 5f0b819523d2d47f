#pragma once
// The table in its window: the design size the table lays out in, taken from the window's size,
// the relayout after every resize, desktop or handheld, the fades at the sides of a hand that
// scrolls, and the screenshot key.
//
// The design size keeps the window's shorter side at SCALE_BASIS units while the window's scale
// stays within SCALE_MIN..SCALE_MAX, so the table grows and shrinks with the window: a shorter
// side of 468 to 1440 pixels lays out as 720 units, a smaller window gets fewer units (at least 65 %
// scale), a larger one more (at most double scale). The window shows the design size stretched
// to fill it; card pictures are taken at that scale once per layout, so a frame in which nothing
// moves costs nothing and one in which a card sways repaints that card only.
//
// Each change of the window's pixel size starts one settle refresh SETTLE_MS later (a burst of
// resizes gives one), which recomputes every card size for the new window. Without a window
// showing the table (a scene alone, as the tests and tools build it) the design size stays as it is.
#include <array>
#include <string>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>

#include "platform/clock.h"

class QGraphicsItem;
class QGraphicsView;

namespace kadi {

class KitItem;
class TableScreen;

class TableLayout : public QObject {
	Q_OBJECT
public:
	static constexpr double SCALE_BASIS = 720.0;
	static constexpr double SCALE_MIN = 0.65;
	static constexpr double SCALE_MAX = 2.0;
	// A new design size closer than this to the one in force is ignored, so jitter never relayouts.
	static constexpr double JITTER_UNITS = 2.0;
	static constexpr std::int64_t SETTLE_MS = 50;
	static constexpr std::array<std::string_view, 4> HANDHELD_DISPLAYS = {"Android", "iOS", "web", "headless"};
	static constexpr double HAND_MAX_WIDTH = 152.0;
	static constexpr double HAND_MAX_WIDTH_DESKTOP = 210.0;
	static constexpr double CALLOUT_DESKTOP_SCALE = 1.35;
	static constexpr double FADE_SIZE = 48.0;
	static constexpr std::string_view SCREENSHOT_FILE = "kadi_shot.png";
	static constexpr std::string_view SCREENSHOT_SAVED = "screenshot: %s";
	static constexpr std::string_view SCREENSHOT_FAILED = "could not write %s";

	explicit TableLayout(TableScreen& table);
	~TableLayout() override;

	// The design size of a window of this many pixels.
	static QSize design_size_for(const QSize& window);

	// The layout pass: run at set-up, again after the first frame, and on every resize of the
	// window (the layout watches the window itself).
	void _apply_layout();
	// The settle refresh after a resize: fresh card sizes and a repaint.
	void _refresh_after_resize();
	// Sets the table's design size from the window's; true when it changed.
	bool _rescale_content();

	// Desktop or handheld, decided once per run from the display's name, unless handheld is forced
	// ("--as-phone").
	static bool _is_desktop();
	// The greatest hand card width on this display.
	static double _hand_max_width();
	// The display's name in place of the platform's (preview tools and tests); empty restores the
	// platform's. Either way the desktop decision is taken again.
	static void set_display_name(std::string name);
	static std::string display_name();

	// The two fades at the sides of the hand zone, and showing them exactly while the fan scrolls.
	void _add_edge_fade(QGraphicsItem* parent, std::string_view edge);
	void _sync_edge_fades();
	bool fades_shown() const;

	// Saves the next drawn frame of the window as PNG at path and says so ("screenshot: %s" on the
	// output, "could not write %s" on the error stream); false when it could not.
	bool _save_screenshot(const std::string& path);
	// The F12 key: the screenshot in the per-user folder.
	void save_user_screenshot();

	bool refresh_queued() const { return _layout_refresh_queued; }
	QSize last_window_size() const { return _last_window_size; }
	// The view that shows the table, when there is one.
	QGraphicsView* window() const;

signals:
	// A settle refresh ran (the table has been repainted at the new card sizes).
	void settled();

protected:
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void _watch_window();
	void _on_unhandled_key(int key);

	TableScreen& _table;
	bool _layout_refresh_queued = false;
	QSize _last_window_size;
	TimerId _settle_timer = NO_TIMER;
	std::array<QPointer<KitItem>, 2> _edge_fades{};
	QPointer<QObject> _watched;
};

}  // namespace kadi
