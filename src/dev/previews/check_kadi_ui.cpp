// The Kadi interface check: a real table is played from the command line's table switches until
// its view shows an open declare window, and then the parts of the Kadi call are checked one by one
// (the toolbar's pills, the shout bar with its seconds readout and draining frame, the draining
// frame on its own, the gold baked into a black glyph). One line per check, a verdict, and the exit
// code 0 only when every check held.
//
// The check ends by itself: a table that shows no declare window within the time limit is named on
// the error stream and the run ends with 1.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include "app/program_help.h"
#include "dev/previews/preview_harness.h"
#include "game/table/kadi_shout.h"
#include "game/table/table_screen.h"
#include "game/table/table_toolbar.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/drain_frame.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "platform/clock.h"
#include "platform/program_switches.h"
#include "platform/user_args.h"

namespace kadi::preview {

namespace {

constexpr const char* TOOL = "kadi-check-kadi-ui";
constexpr const char* USAGE = "usage: %s [--time-limit SECONDS] [table switches, e.g. --scenario PATH]";
constexpr std::string_view TIME_LIMIT_SWITCH = "--time-limit";
constexpr double DEFAULT_TIME_LIMIT = 20.0;

constexpr std::string_view HELD = "ok   ";
constexpr std::string_view FAILED = "FAIL ";
constexpr std::string_view VERDICT_PASS = "kadi ui check: PASS";
constexpr std::string_view VERDICT_FAILURES = "kadi ui check: %s FAILURE(S)";
constexpr std::string_view NO_WINDOW = "kadi ui check: the table showed no declare window within %s seconds";
constexpr std::string_view BAD_LIMIT = "%s: %s needs a number of seconds above 0";

// The navigation pills that carry a glyph and no word.
constexpr std::string_view GLYPH_KINDS[] = {toolbar_keys::NAV_TOGGLE, toolbar_keys::HOME, toolbar_keys::SETTINGS,
                                            toolbar_keys::SORT, toolbar_keys::SKIP};
// A glyph pixel: drawn at least half opaque (the strip pills' own fill and rim stay far fainter).
constexpr int INK_ALPHA = 128;
// A glyph worth the name covers at least this many pixels.
constexpr int LEAST_INK = 20;
// How far the glyph's middle may stand from the pill's, in pixels.
constexpr double CENTRE_TOLERANCE = 1.5;

// The draining frame on its own.
constexpr double DRAIN_WIDTH = 120;
constexpr double DRAIN_HEIGHT = 56;
constexpr double DRAIN_RADIUS = 28;
constexpr double DRAIN_PART = 0.37;
constexpr double OUTLINE_WIDTH = 100;
constexpr double OUTLINE_HEIGHT = 50;

// The gold glyph.
const QColor GOLD{0xf5, 0xc5, 0x18};
constexpr int GOLD_ICON_WIDTH = 40;
constexpr int GOLD_SAMPLE_STEP = 4;

struct Run {
	double time_limit = DEFAULT_TIME_LIMIT;
	// The program's name and the table's switches (the tool's own taken out).
	Arguments table_arguments;
};

class Checks {
public:
	explicit Checks(Harness& harness) : _harness(harness) {}

	void check(bool held, const std::string& description) {
		_harness.out(std::string(held ? HELD : FAILED) + description);
		_failures += held ? 0 : 1;
	}
	int failures() const { return _failures; }

private:
	Harness& _harness;
	int _failures = 0;
};

// An open declare window: the view always names the seat whose window is open, -1 for none.
bool shows_declare_window(const TableScreen& table) {
	return table._view.is_object() && !table._view.empty() &&
	       json_int32(member(table._view, state_keys::DECLARE_PENDING), -1) >= 0;
}

template <class Item>
Item* child_of_type(const QGraphicsItem* parent, const std::function<bool(const Item&)>& wanted) {
	if (parent == nullptr) {
		return nullptr;
	}
	for (QGraphicsItem* child : parent->childItems()) {
		auto* item = dynamic_cast<Item*>(child);
		if (item != nullptr && wanted(*item)) {
			return item;
		}
	}
	return nullptr;
}

bool descends_from(const QGraphicsItem* item, const QGraphicsItem* ancestor) {
	for (const QGraphicsItem* at = item; at != nullptr; at = at->parentItem()) {
		if (at == ancestor) {
			return true;
		}
	}
	return false;
}

Json pill_item(std::string_view kind, const std::string& label) {
	Json item = Json::object();
	item[std::string(toolbar_keys::ITEM_LABEL)] = label;
	item[std::string(toolbar_keys::ITEM_KIND)] = kind;
	item[std::string(toolbar_keys::ITEM_ENABLED)] = true;
	return item;
}

// Where a pill's glyph stands: the columns its opaque pixels span, from the pill as it paints.
struct Ink {
	int pixels = 0;
	int left = 0;
	int right = -1;
};
Ink glyph_ink(PushButton& pill) {
	const QSize size = pill.size().toSize().expandedTo(QSize(1, 1));
	QImage image(size, QImage::Format_ARGB32);
	image.fill(Qt::transparent);
	{
		QPainter painter(&image);
		pill.paint(&painter, nullptr, nullptr);
	}
	Ink ink;
	ink.left = size.width();
	for (int y = 0; y < size.height(); ++y) {
		for (int x = 0; x < size.width(); ++x) {
			if (qAlpha(image.pixel(x, y)) >= INK_ALPHA) {
				++ink.pixels;
				ink.left = std::min(ink.left, x);
				ink.right = std::max(ink.right, x);
			}
		}
	}
	return ink;
}

// A finite number of seconds, the whole argument.
bool read_seconds(std::string_view text, double& seconds) {
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
	return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(seconds);
}

std::string seconds_text(double seconds) {
	std::ostringstream text;
	text << seconds;
	return text.str();
}

bool whole_number(const QString& text) {
	bool ok = false;
	text.toInt(&ok);
	return ok && !text.trimmed().isEmpty();
}

void check_call_pill(Checks& checks, TableToolbar& toolbar) {
	const std::string word = Strings::text(toolbar_keys::UI_CALL_KADI);
	std::unique_ptr<PushButton> pill(toolbar._make_pill(pill_item(toolbar_keys::KADI, word)));
	const QString shown = QString::fromStdString(word);
	checks.check(child_of_type<Label>(pill.get(), [&](const Label& l) { return l.text() == shown; }) != nullptr,
	             "call pill carries the word too");
	checks.check(child_of_type<ImageItem>(pill.get(), [](const ImageItem& i) { return !i.image().isNull(); }) != nullptr,
	             "call pill carries the card glyph too");
}

void check_glyph_pills(Checks& checks, TableToolbar& toolbar) {
	for (std::string_view kind : GLYPH_KINDS) {
		std::unique_ptr<PushButton> pill(toolbar._make_pill(pill_item(kind, std::string())));
		const Ink ink = glyph_ink(*pill);
		const std::string name(kind);
		checks.check(ink.pixels >= LEAST_INK, name + " pill keeps its glyph");
		const double middle = (ink.left + ink.right + 1) / 2.0;
		checks.check(ink.pixels >= LEAST_INK && std::abs(middle - pill->size().width() / 2.0) <= CENTRE_TOLERANCE,
		             name + " glyph is centred");
	}
}

// The shout bar stands in for a pill of its own: the toolbar's strip turns into it for the call.
void check_shout_bar(Checks& checks, KadiShout* shout) {
	checks.check(shout != nullptr && shout->shout_bar() != nullptr, "the table keeps its live shout bar");
	Label* word = shout != nullptr ? shout->shout_word() : nullptr;
	const std::string expected =
		Strings::text(shout != nullptr && shout->shout_bluff() ? toolbar_keys::UI_BLUFF_KADI : toolbar_keys::UI_CALL_KADI);
	checks.check(word != nullptr && descends_from(word, shout->shout_bar()) &&
	                 word->text() == QString::fromStdString(expected),
	             "shout bar carries the word too");
	checks.check(word != nullptr &&
	                 child_of_type<ImageItem>(word->parentItem(),
	                                          [](const ImageItem& i) { return !i.image().isNull(); }) != nullptr,
	             "shout bar carries the card glyph too");
}

// The readout and the draining frame of an open window: the readout in the shout line right of
// the word, the frame round the whole strip.
void check_shout_countdown(Checks& checks, TableScreen& table, KadiShout& shout) {
	Label* readout = shout.countdown_label();
	Label* word = shout.shout_word();
	KitItem* bar = shout.shout_bar();
	if (readout == nullptr || word == nullptr || bar == nullptr) {
		checks.check(false, "readout hangs inside the shout bar");
		return;
	}
	checks.check(descends_from(readout, bar), "readout hangs inside the shout bar");
	const QRectF word_box = word->mapRectToItem(bar, word->rect());
	const QRectF readout_box = readout->mapRectToItem(bar, readout->rect());
	checks.check(readout_box.left() >= word_box.right() && readout_box.right() <= bar->size().width() + 0.5,
	             "readout keeps the bar's right end, clear of the word");
	DrainFrame* frame = shout.shade();
	ToolbarStrip* strip = table._toolbar != nullptr ? table._toolbar->strip() : nullptr;
	bool around = false;
	if (frame != nullptr && strip != nullptr && strip->parentItem() != nullptr) {
		// The strip as laid out; its beat scales it about its centre, which therefore stays put.
		const QRectF strip_box = strip->parentItem()->mapRectToItem(&table, QRectF(strip->pos(), strip->size()));
		const QRectF frame_box = frame->mapRectToItem(&table, frame->rect());
		const QPointF off = frame_box.center() - strip_box.center();
		around = frame_box.contains(strip_box) && std::abs(off.x()) <= CENTRE_TOLERANCE &&
		         std::abs(off.y()) <= CENTRE_TOLERANCE;
	}
	checks.check(around, "drain frame surrounds the shout bar");
}

void check_drain_frame(Checks& checks) {
	DrainFrame frame;
	frame.set_size(QSizeF(DRAIN_WIDTH, DRAIN_HEIGHT));
	frame.set_corner_radius(DRAIN_RADIUS);
	frame.set_progress(1.0);
	checks.check(frame.progress() == 1.0, "drain starts full");
	frame.set_progress(DRAIN_PART);
	checks.check(std::abs(frame.progress() - DRAIN_PART) < 1e-9, "drain tracks the window");
	frame.set_progress(-1.0);
	checks.check(frame.progress() == 0.0, "drain clamps at empty");
	// The frame draws round its rectangle inset by the margin: sized so that rectangle is the one
	// from (margin, margin) of 100 by 50.
	const double m = DrainFrame::FRAME_MARGIN;
	frame.set_size(QSizeF(OUTLINE_WIDTH + 2 * m, OUTLINE_HEIGHT + 2 * m));
	const QVector<QPointF> outline = frame.path_points();
	const bool within = !outline.isEmpty() && std::all_of(outline.begin(), outline.end(), [&](const QPointF& p) {
		return p.x() >= 0 && p.x() <= OUTLINE_WIDTH + m && p.y() >= 0 && p.y() <= OUTLINE_HEIGHT + m;
	});
	checks.check(within, "drain outline stays within its rect");
}

void check_gold_glyph(Checks& checks) {
	const QImage icon = UIIcons::button_icon(UIIcons::HOME, GOLD, GOLD_ICON_WIDTH).convertToFormat(QImage::Format_ARGB32);
	bool gold = false;
	for (int y = 0; y < icon.height() && !gold; y += GOLD_SAMPLE_STEP) {
		for (int x = 0; x < icon.width() && !gold; x += GOLD_SAMPLE_STEP) {
			const QColor c = icon.pixelColor(x, y);
			gold = c.redF() > 0.7 && c.greenF() > 0.5 && c.blueF() < 0.3 && c.alphaF() > 0.5;
		}
	}
	checks.check(gold, "black PNG bakes into the tint's gold, not black");
}

QCoro::Task<int> check_kadi_ui(Harness& harness, Run run) {
	// The table reads the switches it was given, as the game's table does.
	set_program_arguments(run.table_arguments);
	QPointer<TableScreen> table = harness.add_table(Harness::Table::REAL);
	const std::int64_t deadline = monotonic_ms() + WaitHub::to_ms(run.time_limit);
	while (table && !shows_declare_window(*table)) {
		if (monotonic_ms() >= deadline) {
			harness.err(format_text(NO_WINDOW, {seconds_text(run.time_limit)}));
			co_await harness.free_screen(table.data());
			co_return FAILED_EXIT;
		}
		if (!co_await harness.frames(1)) {
			co_return FAILED_EXIT;
		}
	}
	if (!table || table->_toolbar == nullptr) {
		co_return FAILED_EXIT;
	}

	Checks checks(harness);
	check_call_pill(checks, *table->_toolbar);
	check_shout_bar(checks, table->_shout);
	check_glyph_pills(checks, *table->_toolbar);

	// The own seat's window, opened as the table opens it.
	table->_view[std::string(state_keys::DECLARE_PENDING)] = table->_seat;
	if (table->_shout != nullptr) {
		table->_shout->_begin_declare_window();
	}
	table->_refresh_actions(table->_view);
	if (table->_shout != nullptr && table->_shout->countdown_label() != nullptr) {
		checks.check(whole_number(table->_shout->countdown_label()->text()), "readout shows a number");
	}

	check_drain_frame(checks);
	check_gold_glyph(checks);

	// The readout and the frame round the strip, once the strip has grown into the shout bar.
	if (table->_shout != nullptr && table->_shout->countdown_label() != nullptr) {
		// One wait a statement: GCC 12 does not keep the order of awaits inside one condition.
		if (!co_await harness.seconds(TableToolbar::TOOLBAR_MORPH_SECONDS)) {
			co_return FAILED_EXIT;
		}
		if (!co_await harness.frames(2, table)) {
			co_return FAILED_EXIT;
		}
		check_shout_countdown(checks, *table, *table->_shout);
	}

	if (checks.failures() == 0) {
		harness.out(std::string(VERDICT_PASS));
	} else {
		harness.out(format_text(VERDICT_FAILURES, {checks.failures()}));
	}
	co_await harness.free_screen(table.data());
	co_return checks.failures() == 0 ? 0 : FAILED_EXIT;
}

}  // namespace

int check_kadi_ui_main(int argc, char** argv) {
	const Arguments words = program_help::user_words(argc, argv);
	if (asks_for_help(words)) {
		return run_tool(argc, argv, TOOL, USAGE, [](Harness&) -> QCoro::Task<int> { co_return 0; });
	}
	const std::string program = program_help::program_of(argc, argv, TOOL);
	Run run;
	run.table_arguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : TOOL);
	for (std::size_t i = 0; i < words.size(); ++i) {
		if (words[i] != TIME_LIMIT_SWITCH) {
			run.table_arguments.push_back(words[i]);
			continue;
		}
		double seconds = 0.0;
		if (i + 1 >= words.size() || !read_seconds(words[i + 1], seconds) || !(seconds > 0.0)) {
			std::cerr << format_text(BAD_LIMIT, {TOOL, TIME_LIMIT_SWITCH}) << '\n'
			          << program_help::usage_line(USAGE, program) << '\n';
			return BAD_SWITCH_EXIT;
		}
		run.time_limit = seconds;
		++i;
	}
	// The harness takes no switches: the table's are handed to the table when it is set up.
	char* name_only[] = {argv[0], nullptr};
	return run_tool(1, name_only, TOOL, USAGE, [run](Harness& harness) { return check_kadi_ui(harness, run); });
}

}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) { return kadi::preview::check_kadi_ui_main(argc, argv); }
