// The ink profiles: pictures of the toolbar, the results sheet, the play log, the home screen and
// the settings screen in two window shapes, each with printed rows across its glyphs that show
// whether a glyph came out in the colour it was baked in (gold or pale), and for the settings
// screen how many setting cards stand in its scrolling list.
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include "dev/previews/ink_profile.h"
#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "game/home/home_screen.h"
#include "game/settings/settings_controls.h"
#include "game/settings/settings_screen.h"
#include "game/table/round_end.h"
#include "game/table/table_screen.h"
#include "game/table/table_toolbar.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/preview_reach.h"
#include "game/ui/scroll_area.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/direction_dial.h"
#include "game/widgets/history_panel.h"
#include "game/widgets/round_history.h"
#include "game/widgets/round_results.h"

namespace kadi {
namespace preview {
namespace {
struct IconsShotTag;
}  // namespace
}  // namespace preview

template <>
struct PreviewReach<preview::IconsShotTag> {
	// The controls of the toolbar's navigation slot, as they stand.
	static std::vector<QGraphicsItem*> nav_controls(const TableToolbar& toolbar) {
		std::vector<QGraphicsItem*> controls;
		if (toolbar._nav_slot != nullptr) {
			for (QGraphicsItem* child : toolbar._nav_slot->childItems()) {
				controls.push_back(child);
			}
		}
		return controls;
	}
	// Opens the navigation as its toggle does (the table's refresh rebuilds it).
	static void open_nav(TableToolbar& toolbar) { toolbar._nav_open = true; }
};

namespace preview {
namespace {

using Reach = PreviewReach<IconsShotTag>;

constexpr const char* TOOL = "kadi-ui-icons-shot-temp";
constexpr const char* USAGE = "usage: %s [--seed N]";
// Asked before the first table, which sizes the window itself.
constexpr int FIRST_WIDTH = 720;
constexpr int FIRST_HEIGHT = 1280;
constexpr double SETTLE_SECONDS = 1.0;
constexpr double NAV_SECONDS = 0.35;
constexpr double RESULTS_SECONDS = 1.2;
constexpr double PANEL_SECONDS = 0.6;
constexpr double SETTINGS_SECONDS = 0.5;

struct SettingsShape {
	const char* tag;
	const char* picture;
	int width;
	int height;
};
constexpr std::array<SettingsShape, 2> SETTINGS_SHAPES = {{
	{"portrait", "ui_settings_portrait_new", 540, 960},
	{"wide", "ui_settings_wide_new", 1280, 720},
}};

// Every item under root, parents before their children, in their stacking order.
void walk(QGraphicsItem* root, const std::function<void(QGraphicsItem*)>& visit) {
	for (QGraphicsItem* child : root->childItems()) {
		visit(child);
		walk(child, visit);
	}
}

// Shown: visible, not fully faded, with an area.
bool is_shown(const QGraphicsItem* item) {
	return item->isVisible() && item->effectiveOpacity() > 0.0 && !item->boundingRect().isEmpty();
}

template <class Wanted>
std::vector<QGraphicsItem*> shown_under(QGraphicsItem* root) {
	std::vector<QGraphicsItem*> found;
	if (root == nullptr) {
		return found;
	}
	walk(root, [&found](QGraphicsItem* item) {
		if (is_shown(item) && qobject_cast<Wanted*>(item->toGraphicsObject()) != nullptr) {
			found.push_back(item);
		}
	});
	return found;
}

// The picture saved under its name, and the picture itself for the profiles (null when the
// window gave none: the save has then said so).
QCoro::Task<QImage> take(Harness& harness, std::string name) {
	const QImage picture = co_await harness.capture();
	harness.save_image(picture, Harness::picture_path(Folder::SHOTS, name));
	co_return picture;
}

void profile(Harness& harness, const QImage& picture, const std::string& label,
             const std::vector<QGraphicsItem*>& items, Ink ink) {
	for (const QGraphicsItem* item : items) {
		for (const std::string& line : ink_profile(picture, label, window_rect(harness.window(), *item), ink)) {
			harness.out(line);
		}
	}
}

// The settings screen's layout line: how many setting cards its first scrolling list holds.
std::string settings_line(QGraphicsScene& scene, const char* tag) {
	QGraphicsItem* screen = nullptr;
	for (QGraphicsItem* item : scene.items()) {
		if (qobject_cast<SettingsScreen*>(item->toGraphicsObject()) != nullptr && item->isVisible()) {
			screen = item;
			break;
		}
	}
	QGraphicsItem* list = nullptr;
	if (screen != nullptr) {
		walk(screen, [&list](QGraphicsItem* item) {
			if (list == nullptr && qgraphicsitem_cast<ScrollArea*>(item) != nullptr) {
				list = item;
			}
		});
	}
	char line[128];
	if (list == nullptr) {
		std::snprintf(line, sizeof line, "settings %s: NO SCROLL", tag);
		return line;
	}
	int cards = 0;
	walk(list, [&cards](QGraphicsItem* item) {
		if (qobject_cast<SettingsCard*>(item->toGraphicsObject()) != nullptr) {
			++cards;
		}
	});
	std::snprintf(line, sizeof line, "settings %-9s -> ONE COLUMN, %d cards", tag, cards);
	return line;
}

QCoro::Task<bool> toolbar_pictures(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS);
	if (!table || table->_toolbar == nullptr) {
		co_return false;
	}
	stage(*table, Position::STANDARD);
	table->_refresh();
	if (!co_await harness.seconds(Harness::STAGED_SETTLE_SECONDS, table)) {
		co_return false;
	}
	QImage picture = co_await take(harness, "ui_icons_nav_new");
	if (!table || table->_toolbar == nullptr) {
		co_return false;
	}
	profile(harness, picture, "nav cog", Reach::nav_controls(*table->_toolbar), Ink::GOLD);
	if (table->_toolbar->dial() != nullptr) {
		profile(harness, picture, "dial", {table->_toolbar->dial()}, Ink::GOLD);
	}

	Reach::open_nav(*table->_toolbar);
	table->_refresh();
	if (!co_await harness.seconds(NAV_SECONDS, table)) {
		co_return false;
	}
	picture = co_await take(harness, "ui_icons_nav_open_new");
	if (!table || table->_toolbar == nullptr) {
		co_return false;
	}
	profile(harness, picture, "nav open", Reach::nav_controls(*table->_toolbar), Ink::GOLD);
	co_await harness.free_screen(table.data());
	co_return !harness.ending();
}

QCoro::Task<bool> results_picture(Harness& harness) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS);
	if (!table || table->round_end() == nullptr) {
		co_return false;
	}
	stage(*table, Position::RESULTS);
	table->round_end()->_show_results();
	if (!co_await harness.seconds(RESULTS_SECONDS, table)) {
		co_return false;
	}
	const QImage picture = co_await take(harness, "ui_results_new");
	if (!table) {
		co_return false;
	}
	RoundResults* sheet = table->round_end() != nullptr ? table->round_end()->results() : nullptr;
	profile(harness, picture, "results home", shown_under<Pill>(sheet), Ink::PALE);
	co_await harness.free_screen(table.data());
	co_return !harness.ending();
}

Json play_entry(int seq, int seat, std::vector<std::string> cards, int penalty) {
	Json entry = Json::object();
	entry[RoundHistory::KEY_SEQ] = seq;
	entry[RoundHistory::KEY_KIND] = RoundHistory::KIND_PLAY;
	entry[RoundHistory::KEY_PLAYER] = seat;
	entry[RoundHistory::KEY_CARDS] = std::move(cards);
	entry[RoundHistory::KEY_PENALTY] = penalty;
	entry[RoundHistory::KEY_BLOCKED] = false;
	entry[RoundHistory::KEY_DEMAND] = "";
	return entry;
}

QCoro::Task<bool> history_picture(Harness& harness) {
	const QRectF area = harness.scene().sceneRect();
	QPointer<HistoryPanel> panel = new HistoryPanel(nullptr, area.size());
	harness.scene().addItem(panel);
	panel->setPos(area.topLeft());
	// Newest first: seat 3's two after seat 0's three sevens.
	std::vector<Json> entries;
	entries.push_back(play_entry(2, 3, {"2H"}, 2));
	entries.push_back(play_entry(1, 0, {"7H", "7S", "7D"}, 0));
	co_await panel->show_entries(std::move(entries), 0);
	if (!co_await harness.seconds(PANEL_SECONDS, panel)) {
		co_return false;
	}
	const QImage picture = co_await take(harness, "ui_history_new");
	if (!panel) {
		co_return false;
	}
	profile(harness, picture, "history close", shown_under<Pill>(panel), Ink::PALE);
	co_await harness.free_screen(panel.data());
	co_return !harness.ending();
}

QCoro::Task<bool> home_picture(Harness& harness) {
	QPointer<HomeScreen> home = harness.add_home(true);
	if (!co_await harness.seconds(PANEL_SECONDS, home)) {
		co_return false;
	}
	const QImage picture = co_await take(harness, "ui_home_new");
	if (!home) {
		co_return false;
	}
	// The styled controls: panels (pills among them) and buttons, the settings button one of them.
	std::vector<QGraphicsItem*> styled = shown_under<Panel>(home);
	for (QGraphicsItem* button : shown_under<PushButton>(home)) {
		styled.push_back(button);
	}
	profile(harness, picture, "home settings", styled, Ink::GOLD);
	co_await harness.free_screen(home.data());
	co_return !harness.ending();
}

QCoro::Task<bool> settings_picture(Harness& harness, SettingsShape shape) {
	QPointer<TableScreen> table = co_await harness.settled_table(SETTLE_SECONDS, Harness::Table::REAL, QSize(shape.width, shape.height));
	if (!table || table->_toolbar == nullptr) {
		co_return false;
	}
	table->_toolbar->_open_settings();
	if (!co_await harness.seconds(SETTINGS_SECONDS, table)) {
		co_return false;
	}
	harness.out(settings_line(harness.scene(), shape.tag));
	co_await take(harness, shape.picture);
	if (!table) {
		co_return false;
	}
	co_await harness.free_screen(table.data());
	co_return !harness.ending();
}

QCoro::Task<int> icons_shot(Harness& harness) {
	harness.set_window_size(FIRST_WIDTH, FIRST_HEIGHT);
	// One step after the other, each awaited in a statement of its own.
	if (!co_await toolbar_pictures(harness)) {
		co_return FAILED_EXIT;
	}
	if (!co_await results_picture(harness)) {
		co_return FAILED_EXIT;
	}
	if (!co_await history_picture(harness)) {
		co_return FAILED_EXIT;
	}
	if (!co_await home_picture(harness)) {
		co_return FAILED_EXIT;
	}
	for (const SettingsShape& shape : SETTINGS_SHAPES) {
		if (!co_await settings_picture(harness, shape)) {
			co_return FAILED_EXIT;
		}
	}
	co_return 0;
}

}  // namespace
}  // namespace preview
}  // namespace kadi

KADI_PREVIEW_MAIN(argc, argv) {
	return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::icons_shot);
}
