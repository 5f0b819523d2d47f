#pragma once
// The table's action row: in its middle the toolbar, a slim rounded strip that never pushes the
// hand down, and on either side an action flank with the large pills (catch, pass, play again).
//
// The strip has two faces. The normal face carries the direction dial, the navigation items (the
// menu toggle, sort, accept-skip and, with the menu open, home, settings and automatic sorting),
// the knockout score chip and the own Kadi mark. The shout face is KadiShout's; this class sizes
// the strip for either face and lends the shout its size morph and its face entrance.
//
// The settings screen comes through a seam (TableSettingsScreen); while it is open the table is
// paused (TableScreen::_settings_open).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <functional>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include "game/table/table_seams.h"
#include "game/ui/kit_widgets.h"
#include "platform/json.h"

class QAbstractAnimation;

namespace kadi {

// Names of the toolbar: item kinds and keys, shown texts, object names tools and tests find.
namespace toolbar_keys {
inline constexpr std::string_view ITEM_LABEL = "label";
inline constexpr std::string_view ITEM_KIND = "kind";
inline constexpr std::string_view ITEM_ENABLED = "enabled";

inline constexpr std::string_view NAV_TOGGLE = "nav_toggle";
inline constexpr std::string_view SORT = "sort";
inline constexpr std::string_view SKIP = "skip";
inline constexpr std::string_view HOME = "home";
inline constexpr std::string_view SETTINGS = "settings";
inline constexpr std::string_view SORT_AUTO = "sort_auto";
inline constexpr std::string_view CATCH = "catch";
inline constexpr std::string_view PASS = "pass";
inline constexpr std::string_view AGAIN = "again";
inline constexpr std::string_view KADI = "kadi";

inline constexpr std::string_view UI_MENU = "ui.menu";
inline constexpr std::string_view UI_MENU_CLOSE = "ui.menu_close";
inline constexpr std::string_view UI_SORT = "ui.sort";
inline constexpr std::string_view UI_ACCEPT_SKIP = "ui.accept_skip";
inline constexpr std::string_view UI_HOME = "ui.home";
inline constexpr std::string_view UI_SETTINGS = "ui.settings";
inline constexpr std::string_view UI_SORT_AUTO_ON = "ui.sort_auto_on";
inline constexpr std::string_view UI_SORT_AUTO_OFF = "ui.sort_auto_off";
inline constexpr std::string_view UI_CATCH = "ui.catch";
inline constexpr std::string_view UI_PASS = "ui.pass";
inline constexpr std::string_view UI_PLAY_AGAIN = "ui.play_again";
inline constexpr std::string_view UI_CALL_KADI = "ui.call_kadi";
inline constexpr std::string_view UI_BLUFF_KADI = "ui.bluff_kadi";
inline constexpr std::string_view UI_KADI_TAP_HINT = "ui.kadi_tap_hint";
inline constexpr std::string_view UI_KADI_CALLED = "ui.kadi_called";
inline constexpr std::string_view UI_KADI_BLUFF_CALLED = "ui.kadi_bluff_called";

// The "kadi_button" value that puts the pills on the left.
inline constexpr std::string_view KADI_LEFT = "left";
inline constexpr std::string_view FLANK_KEY_LEFT = "left";
inline constexpr std::string_view FLANK_KEY_RIGHT = "right";

inline constexpr std::string_view STRIP_NAME = "Toolbar";
inline constexpr std::string_view FLANK_LEFT = "FlankLeft";
inline constexpr std::string_view FLANK_RIGHT = "FlankRight";
inline constexpr std::string_view SHOUT_SWEEP = "ShoutSweep";
inline constexpr std::string_view GUARD_NAME = "PostKadiInputGuard";
inline constexpr std::string_view SHOUT_BAR = "ShoutBar";
inline constexpr std::string_view KADI_AURA = "KadiAura";
inline constexpr std::string_view KADI_MARK = "KadiMark";

inline constexpr std::string_view HAPTIC_ARM = "arm";
inline constexpr std::string_view HAPTIC_SHOUT = "shout";
inline constexpr std::string_view HAPTIC_BLUFF = "bluff";
inline constexpr std::string_view HAPTIC_COUNTDOWN = "countdown";

inline constexpr std::string_view NO_SETTINGS_SCREEN = "no settings screen is installed; the table plays on";
}  // namespace toolbar_keys

class DirectionDial;
class KadiShout;
class ScoreChip;
class TableScreen;

// The strip: a styled panel whose pointer input goes to a handler (the shout gesture); it takes
// every press itself, so nothing under it sees one.
class ToolbarStrip : public Panel {
	Q_OBJECT
public:
	explicit ToolbarStrip(QGraphicsItem* parent = nullptr);
	// Gets every press, release and touch that reaches the strip; true when it took it.
	std::function<bool(QEvent* event, const QPointF& local)> on_input;

protected:
	void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
	void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
	bool sceneEvent(QEvent* event) override;
};

class TableToolbar : public QObject {
	Q_OBJECT
public:
	static constexpr double TOOLBAR_HIT = 46;
	static constexpr double TOOLBAR_GAP = 10;
	static constexpr int TOOLBAR_GLYPH = 30;
	static constexpr double TOOLBAR_RADIUS = 25;
	static constexpr double TOOLBAR_PAD_X = 10;
	static constexpr double TOOLBAR_PAD_Y = 2;
	static constexpr double TOOLBAR_DIAL_HEIGHT = 30.0;
	static constexpr double ACTION_ROW_HEIGHT = 66.0;
	static constexpr double TOOLBAR_CARD_GAP = 70.0;
	static inline const QColor TOOLBAR_RIM = QColor::fromRgbF(0.96f, 0.77f, 0.09f, 0.34f);
	static constexpr double TOOLBAR_MORPH_SECONDS = 0.24;
	// A press this close to the strip leaves the menu open.
	static constexpr double MENU_KEEP_MARGIN = 12;
	static inline const QColor STRIP_FILL{0x25, 0x2b, 0x47};
	static inline const QColor SHADOW = QColor::fromRgbF(0.01f, 0.015f, 0.04f, 0.48f);

	// Builds the strip, its normal face and the flanks into the action row; the score chip moves
	// into the normal face.
	TableToolbar(TableScreen& table, KitItem* action_row, ScoreChip* score_chip);
	~TableToolbar() override;

	// The shout that shares the strip (set once, right after both are made).
	void set_shout(KadiShout* shout);

	// Rebuilds the navigation, chooses the face and rebuilds the flanks.
	void _refresh_actions(const Json& view);
	void _refresh_nav();
	static QImage _nav_icon(const std::string& kind);
	// A new button for an item {"label", "kind", "enabled"}; any kind.
	PushButton* _make_pill(const Json& item);
	void _spawn_flank(KitItem* flank, const Json& items);
	void _press_bloom(KitItem* button, const QColor& tint);
	Panel* _toolbar_divider(QGraphicsItem* parent);
	// Animates the strip from a previous size to its new natural size.
	void _morph_toolbar(QSizeF from);
	void _fade_in(QGraphicsObject* node);

	// The settings screen: opened from the menu; applying stores and applies the settings; closing
	// without applying only resumes the table.
	void _open_settings();
	void _apply_settings(const Json& settings);
	void _apply_audio();
	static void set_settings_factory(SettingsScreenFactory factory);

	// Shows the face of the shout (true) or the normal face, and the matching look of the strip.
	void show_face(bool shout, const StyleBox& shout_look);
	// The strip's look for the normal face.
	const StyleBox& normal_look() const { return _toolbar_box; }
	void set_normal_border(const QColor& color);
	// Lays the strip out again (its content changed size).
	void relayout();

	ToolbarStrip* strip() const { return _toolbar; }
	KitItem* action_row() const { return _action_row; }
	KitItem* normal_face() const { return _above_hand; }
	// The direction dial of the normal face (where the director's direction swirl starts).
	DirectionDial* dial() const;
	KitItem* flank_left() const { return _flank_left; }
	KitItem* flank_right() const { return _flank_right; }
	bool nav_open() const { return _nav_open; }

protected:
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	Json _item(std::string_view kind, std::string_view label_key) const;
	void _press(const std::string& kind);
	void _lay_out_face();
	void _lay_out_row();
	QSizeF _natural_size() const;
	void _set_strip_size(const QSizeF& size);
	void _watch_scene();
	void _close_nav_from_outside(const QPointF& scene_pos);

	TableScreen& _table;
	QPointer<KitItem> _action_row;
	QPointer<ScoreChip> _score_chip;
	KadiShout* _shout = nullptr;

	QPointer<ToolbarStrip> _toolbar;
	StyleBox _toolbar_box;
	QPointer<KitItem> _above_hand;
	QPointer<DirectionDial> _dial;
	QPointer<Panel> _dial_divider;
	QPointer<KitItem> _nav_slot;
	QPointer<Panel> _tail_divider;
	QPointer<KitItem> _flank_left;
	QPointer<KitItem> _flank_right;
	bool _nav_open = false;
	Json _nav_cache;
	Json _flank_cache;
	QPointer<QAbstractAnimation> _toolbar_morph;
	QPointer<QAbstractAnimation> _entrance;
	// While the morph runs the strip takes its size from it.
	bool _morphing = false;
	QPointer<QObject> _watched_scene;

	std::unique_ptr<TableSettingsScreen> _settings_screen;

	friend class KadiShout;
	template <class> friend struct PreviewReach;
};

}  // namespace kadi
