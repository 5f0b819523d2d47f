#pragma once
// The overlay where a person edits the house rules and the player's settings. It never saves: it
// works on private copies made at every opening, and Apply hands the whole edited settings to its
// opener through applied; Cancel, Escape and the back request close it with no word at all. The
// rules, table and feel cards stand in one scrolling column with a chip per section.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractAnimation>
#include <QPointer>

#include "engine/house_rules.h"
#include "game/settings/settings_controls.h"
#include "game/sheets/online_sheet.h"
#include "game/ui/overlay_layers.h"
#include "platform/json.h"

namespace kadi {

class ScrollArea;

class SettingsScreen : public KitItem {
	Q_OBJECT
public:
	using Switch = SettingsSwitch;

	static constexpr double OVERLAY_Z = layers::SETTINGS_SCREEN;
	static constexpr double HIT = settings_look::HIT;
	static constexpr double NARROW_BELOW = 620.0;
	static constexpr double GLIDE_SECONDS = 0.28;
	// Hold-to-repeat: the first repeat, the early pace, the pace after a long hold.
	static constexpr double REPEAT_FIRST = 0.4;
	static constexpr double REPEAT_EARLY = 0.12;
	static constexpr double REPEAT_LATE = 0.05;
	static constexpr double REPEAT_LATE_AFTER = 1.2;
	static constexpr double BUTTON_WIDTH = 140.0;
	static constexpr double BUTTON_HEIGHT = 48.0;
	static constexpr double CHIP_HEIGHT = 38.0;
	// A press on the list becomes a drag-scroll only past this many pixels.
	static constexpr double LIST_DEAD_ZONE = 12.0;

	struct AnimPreset {
		std::string_view key;
		double value;
	};
	static constexpr AnimPreset ANIM_PRESETS[] = {
	    {"ui.anim_off", 0.0}, {"ui.anim_fast", 0.6}, {"ui.anim_normal", 1.0}, {"ui.anim_relaxed", 1.4}};

	explicit SettingsScreen(QGraphicsItem* parent = nullptr);
	~SettingsScreen() override;

	// Fresh copies, a fresh build, shown and sliding in. The screen must be sized and in a scene.
	void open(const HouseRules& rules, const Json& prefs);
	bool is_open() const { return _open; }

	void _glide_to(int index);
	void _on_apply();
	void _on_cancel() { _close(); }

	// What the build made, for the opener and for tests that press its controls.
	ScrollArea* _scroll_area() const { return _scroll; }
	const std::vector<KitItem*>& _section_headings() const { return _sections; }
	const std::vector<PushButton*>& _chips() const { return _chip_buttons; }
	PushButton* _apply_button() const { return _apply; }
	PushButton* _cancel_button() const { return _cancel; }
	const std::vector<PushButton*>& _more_buttons() const { return _more; }
	// The online sheets opened from the more row that are still open, the topmost last.
	std::vector<OnlineSheet*> open_sheets() const;
	// The card whose title key is key, or null.
	SettingsCard* _card_for(std::string_view title_key) const;
	Panel* _panel_item() const { return _panel; }
	bool _narrow() const { return _is_narrow; }
	const HouseRules& _working_rules() const { return _rules; }
	const Json& _working_prefs() const { return _prefs; }

signals:
	void applied(const kadi::Json& settings);
	// Every close ends here, once the screen is hidden (after its slide-out, or at once).
	void hidden();

protected:
	// Escape and the back request close the screen while it is shown.
	bool eventFilter(QObject* watched, QEvent* event) override;

private:
	void _clear();
	void _build();
	void _close();
	void _hide_now();
	void _frame();
	void _open_sheet(std::string_view kind);
	void _schedule_frame();
	double _window_width() const;

	// Controls on the working copies.
	Stepper* _stepper(double start, double min_value, double max_value, double step, Stepper::Store store,
	                  Stepper::Say say);
	Stepper* _rule_stepper(std::string_view field, double min_value, double max_value, double step = 1.0);
	Stepper* _pref_stepper(std::string_view key, double min_value, double max_value, double step, Stepper::Say say);
	Segments* _segments(std::vector<Json> values, const std::vector<QString>& names, const Json& current,
	                    Segments::Store store);
	Segments* _rule_segments(std::string_view field, const std::vector<int>& values);
	KitItem* _choice(std::vector<Json> values, const std::vector<QString>& names, const Json& current,
	                 Segments::Store store);
	Switch* _rule_switch(std::string_view field);
	Switch* _pref_switch(std::string_view key);
	Label* _live_note(KitItem* control, const QString& format, const QColor& color = settings_look::COL_GROUP);
	KitItem* _ex_card(const QString& code);
	KitItem* _ex_back();
	Label* _ex_note(const QString& text, const QColor& color = settings_look::COL_DESC);
	KitItem* _ex_chip(const QString& text, const QColor& bg);
	void _card(KitItem* parent, std::string_view title_key, KitItem* control, std::vector<KitItem*> examples = {});
	PushButton* _flat_button(const QString& text, bool gold);

	Json _rule_value(std::string_view field) const;
	void _set_rule(std::string_view field, const Json& value);
	Json _pref(std::string_view key, const Json& fallback) const;

	void _build_rules(KitItem* list);
	void _build_table(KitItem* list);
	void _build_feel(KitItem* list);
	void _heading(KitItem* list, std::string_view key, bool section);
	void _lay_out_list();

	HouseRules _rules;
	Json _prefs = Json::object();
	bool _open = false;
	bool _is_narrow = false;
	int _generation = 0;

	ScrollArea* _scroll = nullptr;
	QPointer<QAbstractAnimation> _scroll_tween;
	std::vector<KitItem*> _sections;
	std::vector<KitItem*> _list_items;
	std::vector<PushButton*> _chip_buttons;
	std::vector<PushButton*> _more;
	std::vector<QPointer<OnlineSheet>> _sheets;
	PushButton* _apply = nullptr;
	PushButton* _cancel = nullptr;
	Panel* _panel = nullptr;

	// Hold state of the steppers, served every frame while shown.
	std::function<void()> _held;
	double _held_for = 0.0;
	double _repeat_in = 0.0;
	std::int64_t _last_frame_ms = 0;
	bool _frame_pending = false;
};

}  // namespace kadi
