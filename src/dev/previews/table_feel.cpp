// The table feel review: pictures of the home screen's set-up sheet, the hand fan at every window
// shape and hand length, a served penalty's pickup, a chain's link and chooser, the chooser on wide
// windows and the play log above the hand, with the measurements that explain them. It runs on
// scratch settings in English so the player's own settings never change what it shows.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>

#include "dev/previews/preview_harness.h"
#include "dev/previews/preview_positions.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/table_fixture.h"
#include "fx/animation_director.h"
#include "game/home/home_screen.h"
#include "game/input/input_keys.h"
#include "game/input/table_input.h"
#include "game/table/table_layout.h"
#include "game/table/table_play_log.h"
#include "game/table/table_screen.h"
#include "game/table/table_stage.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/scroll_area.h"
#include "game/views/hand_fan.h"
#include "game/views/table_views.h"
#include "game/widgets/card_view.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-table-feel";
constexpr const char* USAGE = "usage: %s [--help]";
constexpr const char* SCRATCH_FILE = "table_feel_review_settings.json";
constexpr std::string_view PICTURE_PREFIX = "table_feel_";
constexpr std::string_view SCREENSHOT_LINE = "screenshot: ";

// The review's own window, and the handheld layout at this width or narrower.
constexpr int REVIEW_WIDTH = 540;
constexpr int REVIEW_HEIGHT = 960;
constexpr int HANDHELD_MAX_WIDTH = 540;

struct Shape {
	int width;
	int height;
};
constexpr std::array<Shape, 4> HAND_SHAPES = {{{360, 640}, {540, 960}, {768, 1024}, {1280, 720}}};
constexpr std::array<int, 3> HAND_COUNTS = {7, 20, 30};
// A hand of any length repeats these in order.
constexpr std::array<std::string_view, 10> HAND_PATTERN = {"7H", "4S", "9D", "TC", "2H", "JS", "KD", "AC", "QH", "3S"};
constexpr int LONGEST_HAND = 30;
constexpr std::array<Shape, 3> WIDE_SHAPES = {{{1280, 720}, {1600, 900}, {1920, 1080}}};

// The served penalty the pickup plays: twenty cards of four jokers from seat 1.
constexpr int PICKUP_SEAT = 0;
constexpr int PICKUP_FROM = 1;
constexpr int PICKUP_COUNT = 20;
constexpr std::array<std::string_view, 4> PICKUP_CARDS = {"JOK1", "JOK2", "JOK3", "JOK4"};
constexpr int JOKER_VALUE = 5;
constexpr std::array<int, 4> PICKUP_ADDERS = {1, 2, 3, 1};
constexpr int PICKUP_PICTURES = 5;
constexpr double PICKUP_INTERVAL = 0.25;

// The chain the chooser offers: routes of its first 8, 7, ... 3 cards, and the card that opens
// the staged chain.
constexpr std::array<std::string_view, 8> CHAIN_CARDS = {"QH", "QS", "8S", "8D", "QD", "QC", "8C", "4C"};
constexpr std::size_t LONGEST_ROUTE = 8;
constexpr std::size_t SHORTEST_ROUTE = 3;
constexpr std::string_view CHAIN_OPENER = "QH";
constexpr int HISTORY_SEAT = 1;

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
	std::array<char, 256> buffer{};
	va_list args;
	va_start(args, format);
	std::vsnprintf(buffer.data(), buffer.size(), format, args);
	va_end(args);
	return buffer.data();
}

Json codes(std::span<const std::string_view> cards) {
	Json list = Json::array();
	for (std::string_view card : cards) {
		list.push_back(std::string(card));
	}
	return list;
}

// Saves the window as table_feel_<label> in captures and says where; a failed save is said by the
// harness instead (and ends the run with 1).
QCoro::Task<bool> picture(Harness& harness, std::string label) {
	const std::string name = std::string(PICTURE_PREFIX) + label;
	const bool saved = co_await harness.save(Folder::CAPTURES, name);
	if (saved) {
		harness.out(std::string(SCREENSHOT_LINE) + Harness::picture_path(Folder::CAPTURES, name).string());
	}
	co_return saved;
}

// Waits, then takes the picture; false when the run ends or the screen went away meanwhile. The
// screen's pointer is the caller's own, so the call makes no temporary.
template <class Screen>
QCoro::Task<bool> picture_after(Harness& harness, const QPointer<Screen>& screen, double wait, std::string label) {
	const bool going = co_await harness.seconds(wait, screen);
	if (!going) {
		co_return false;
	}
	co_await picture(harness, std::move(label));
	co_return !screen.isNull();
}

// Handheld or desktop for this window width, taken by the table's views at once.
void choose_layout(TableScreen& table, int width) {
	TableScreen::_force_handheld = width <= HANDHELD_MAX_WIDTH;
	if (table._views != nullptr) {
		table._views->set_desktop(TableLayout::_is_desktop());
	}
}

// The chooser in chain mode, dark, titled, offering the routes of the chain, on page `page`.
void open_chain_routes(TableInput& input, int page) {
	input._chooser_mode = std::string(input_keys::MODE_CHAIN);
	input._apply_chooser_theme(true);
	if (input._chooser_title) {
		input._chooser_title->set_text(QString::fromStdString(Strings::text(input_keys::CHAIN_CHOOSE)));
		input._chooser_title->set_font_size(TableInput::CHAIN_TITLE_SIZE);
	}
	Json routes = Json::array();
	for (std::size_t length = LONGEST_ROUTE; length >= SHORTEST_ROUTE; --length) {
		std::vector<std::string> cards(CHAIN_CARDS.begin(), CHAIN_CARDS.begin() + static_cast<std::ptrdiff_t>(length));
		routes.push_back(TableFixture::play(cards));
	}
	input._chain_routes = std::move(routes);
	input._chain_page = page;
	input._render_chain_page();
}

// How far the chooser's route list scrolls beyond its view.
double route_overflow(const TableInput& input) {
	if (!input._chooser_options) {
		return 0.0;
	}
	for (QGraphicsItem* child : input._chooser_options->childItems()) {
		QGraphicsObject* object = child->toGraphicsObject();
		auto* scroll = qobject_cast<ScrollArea*>(object);
		if (scroll != nullptr && scroll->isVisible() && scroll->objectName().toStdString() == input_keys::ROUTE_SCROLL) {
			return std::max(0.0, scroll->v_maximum() - scroll->v_page());
		}
	}
	return 0.0;
}

// Step 1: the quiet home screen and its table set-up sheet.
QCoro::Task<bool> review_home(Harness& harness) {
	bool going = true;
	QPointer<HomeScreen> home = harness.add_home(true);
	if (!home) {
		co_return false;
	}
	going = co_await picture_after(harness, home, 0.8, "home");
	if (!going) {
		co_return false;
	}
	home->_on_play();
	going = co_await picture_after(harness, home, 0.4, "setup");
	if (!going) {
		co_return false;
	}
	home->_on_seats_chosen(2);
	home->_on_knockout_toggled(true);
	going = co_await picture_after(harness, home, 0.25, "setup_two");
	if (!going) {
		co_return false;
	}
	co_await harness.free_screen(home.data());
	co_return !harness.ending();
}

// Step 2: the hand fan at every shape and length.
QCoro::Task<bool> review_hands(Harness& harness, QPointer<TableScreen> table) {
	bool going = true;
	std::vector<std::string> longest;
	for (int i = 0; i < LONGEST_HAND; ++i) {
		longest.emplace_back(HAND_PATTERN[static_cast<std::size_t>(i) % HAND_PATTERN.size()]);
	}
	for (const Shape& shape : HAND_SHAPES) {
		choose_layout(*table, shape.width);
		harness.set_window_size(shape.width, shape.height);
		going = co_await harness.seconds(0.2, table);
		if (!going) {
			co_return false;
		}
		for (int count : HAND_COUNTS) {
			Json view = table->_view;
			view[std::string(state_keys::HAND)] = Json(std::vector<std::string>(longest.begin(), longest.begin() + count));
			Json& counts = view[std::string(state_keys::HAND_COUNTS)];
			if (counts.is_array() && !counts.empty()) {
				counts[0] = count;
			}
			table->_adopt(std::move(view), Json::array());
			table->_refresh();
			const std::string size = printed("%dx%d", shape.width, shape.height);
			going = co_await picture_after(harness, table, 0.15, printed("hand_%s_%d", size.c_str(), count));
			if (!going) {
				co_return false;
			}
			HandFan* hand = table->_views->hand();
			harness.out(printed("hand %s count=%d card=%.1fx%.1f span=%.1f", size.c_str(), count, CardView::SIZE_HAND.width(),
			                    CardView::SIZE_HAND.height(), hand->hand_row()->minimum_size().width()));
			if (count == LONGEST_HAND) {
				hand->scroll()->set_h_value(hand->scroll()->h_maximum());
				going = co_await harness.frames(1, table);
				if (!going) {
					co_return false;
				}
				co_await picture(harness, printed("hand_%s_end", size.c_str()));
				if (!table) {
					co_return false;
				}
			}
		}
	}
	co_return true;
}

// The served penalty the pickup plays.
Json served_penalty() {
	Json payload = Json::object();
	payload[std::string(event_keys::PLAYER)] = PICKUP_SEAT;
	payload[std::string(event_keys::COUNT)] = PICKUP_COUNT;
	payload[std::string(event_keys::CARDS)] = codes(PICKUP_CARDS);
	payload[std::string(event_keys::VALUES)] = Json(std::vector<int>(PICKUP_CARDS.size(), JOKER_VALUE));
	payload[std::string(event_keys::FROM)] = PICKUP_FROM;
	payload[std::string(event_keys::ADDERS)] = Json(std::vector<int>(PICKUP_ADDERS.begin(), PICKUP_ADDERS.end()));
	return Events::make(0, Events::PENALTY_SERVED, payload);
}

// Plays the draw of a served penalty and says when it is over (the director may go first).
QCoro::Task<> play_pickup(QPointer<AnimationDirector> director, std::shared_ptr<bool> over) {
	if (director) {
		co_await director->_draw_cards(served_penalty());
	}
	*over = true;
}

// Step 3: the pickup of a served penalty of twenty cards, then its receipt.
QCoro::Task<bool> review_pickup(Harness& harness, QPointer<TableScreen> table) {
	bool going = true;
	choose_layout(*table, REVIEW_WIDTH);
	harness.set_window_size(REVIEW_WIDTH, REVIEW_HEIGHT);
	going = co_await harness.seconds(0.3, table);
	if (!going) {
		co_return false;
	}
	QPointer<AnimationDirector> director;
	if (table->_stage != nullptr) {
		director = table->_stage->director();
	}
	if (!director) {
		harness.err("the table has no animation director");
		co_return false;
	}
	SettingsStore::data()[std::string(settings_keys::ANIM)] = 1.0;
	if (table->_director) {
		table->_director->speed_scale = 1.0;
		table->_director->haptics = false;
	}
	director->speed_scale = 1.0;
	director->haptics = false;

	auto over = std::make_shared<bool>(false);
	play_pickup(director, over);
	for (int i = 0; i < PICKUP_PICTURES; ++i) {
		going = co_await harness.seconds(PICKUP_INTERVAL, table);
		if (!going) {
			co_return false;
		}
		co_await picture(harness, printed("pickup_%d", i));
	}
	// The draw ends by itself (every wait of the director is bounded); frames until it has.
	while (!*over) {
		going = co_await harness.frames(1, table);
		if (!going) {
			co_return false;
		}
	}
	co_await picture(harness, "pickup_receipt");
	co_return !table.isNull();
}

// Steps 4 and 5: the chain position, its link opened by a touch, and the chooser's pages.
QCoro::Task<bool> review_chain(Harness& harness, QPointer<TableScreen> table) {
	bool going = true;
	stage(*table, Position::CHAIN);
	table->_input->clear_selection();
	going = co_await picture_after(harness, table, 0.4, "chain_link");
	if (!going) {
		co_return false;
	}
	table->_input->_on_card_pressed(std::string(CHAIN_OPENER));
	going = co_await picture_after(harness, table, 0.3, "chain_link_open");
	if (!going) {
		co_return false;
	}
	table->_input->_close_chooser();
	table->_input->clear_selection();

	open_chain_routes(*table->_input, 0);
	going = co_await picture_after(harness, table, 0.3, "chain_eight");
	if (!going) {
		co_return false;
	}
	table->_input->_chain_page = 1;
	table->_input->_render_chain_page();
	going = co_await picture_after(harness, table, 0.2, "chain_page_two");
	if (!going) {
		co_return false;
	}
	table->_input->_close_chooser();
	co_return true;
}

// Step 6: the chooser on wide windows, with its columns, page size and overflow.
QCoro::Task<bool> review_wide_chooser(Harness& harness, QPointer<TableScreen> table) {
	bool going = true;
	for (const Shape& shape : WIDE_SHAPES) {
		choose_layout(*table, shape.width);
		harness.set_window_size(shape.width, shape.height);
		going = co_await harness.seconds(0.3, table);
		if (!going) {
			co_return false;
		}
		open_chain_routes(*table->_input, 0);
		const std::string size = printed("%dx%d", shape.width, shape.height);
		going = co_await picture_after(harness, table, 0.2, "chain_" + size);
		if (!going) {
			co_return false;
		}
		const QSizeF design = table->boundingRect().size();
		harness.out(printed("choices %s design=%.0fx%.0f columns=%d per_page=%d overflow=%.1f", size.c_str(), design.width(),
		                    design.height(), table->_input->_chain_columns(), table->_input->_chain_page_size(),
		                    route_overflow(*table->_input)));
		table->_input->_close_chooser();
	}
	co_return true;
}

// Step 7: one play of the whole chain in the play log, opened above the hand.
QCoro::Task<bool> review_history(Harness& harness, QPointer<TableScreen> table) {
	bool going = true;
	choose_layout(*table, REVIEW_WIDTH);
	harness.set_window_size(REVIEW_WIDTH, REVIEW_HEIGHT);
	going = co_await harness.seconds(0.3, table);
	if (!going) {
		co_return false;
	}
	Json payload = Json::object();
	payload[std::string(event_keys::PLAYER)] = HISTORY_SEAT;
	payload[std::string(event_keys::CARDS)] = codes(CHAIN_CARDS);
	table->_play_log->clear();
	table->_play_log->record(Json::array({Events::make(0, Events::CARD_PLAYED, payload)}));
	table->_show_history();
	going = co_await picture_after(harness, table, 0.4, "history_above_hand");
	co_return going;
}

QCoro::Task<int> table_feel(Harness& harness) {
	bool going = true;
	harness.isolate(SCRATCH_FILE);
	// The review's settings stay behind in captures, showing what it ran on.
	SettingsStore::save();
	harness.set_window_size(REVIEW_WIDTH, REVIEW_HEIGHT);
	going = co_await review_home(harness);
	if (!going) {
		co_return FAILED_EXIT;
	}
	QPointer<TableScreen> table = harness.add_table(Harness::Table::REVIEW);
	if (!table) {
		co_return FAILED_EXIT;
	}
	going = co_await harness.seconds(0.3, table);
	if (!going) {
		co_return FAILED_EXIT;
	}
	// One step after the other on the same table; a step that could not finish ends the review.
	using Step = QCoro::Task<bool> (*)(Harness&, QPointer<TableScreen>);
	for (const Step step : {review_hands, review_pickup, review_chain, review_wide_chooser, review_history}) {
		going = co_await step(harness, table);
		if (!going) {
			co_return FAILED_EXIT;
		}
	}
	co_await harness.free_screen(table.data());
	co_return 0;
}

}  // namespace

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) { return kadi::preview::run_tool(argc, argv, kadi::preview::TOOL, kadi::preview::USAGE, kadi::preview::table_feel); }
