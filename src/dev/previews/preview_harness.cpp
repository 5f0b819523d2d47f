#include "dev/previews/preview_harness.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <system_error>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include "app/game_program.h"
#include "app/program_help.h"
#include "game/home/home_screen.h"
#include "game/table/program_end.h"
#include "game/table/table_outputs.h"
#include "game/table/table_program.h"
#include "game/table/table_window.h"
#include "locale/strings.h"
#include "meta/settings.h"
#include "platform/paths.h"
#include "platform/program_switches.h"
#include "platform/user_args.h"

namespace kadi::preview {

namespace {

constexpr std::string_view ENGLISH = "en";
constexpr std::string_view TIME_LIMIT = ": time limit reached, giving up";

// The run's own options for every table a tool adds: records and reports off.
TableOptions quiet_records(TableOptions options) {
	options.no_record = true;
	return options;
}

bool ends_with(const std::string& text, std::string_view tail) {
	return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::filesystem::path folder_path(Folder folder) {
	const std::filesystem::path path =
		data_dir() / std::filesystem::path(std::string(folder == Folder::SHOTS ? SHOTS_FOLDER : CAPTURES_FOLDER));
	std::error_code ignored;  // a folder that cannot be made shows up as a failed save
	std::filesystem::create_directories(path, ignored);
	return path;
}

// ---- Quiet table variants ---------------------------------------------------------------------

TableOptions QuietTable::_cmdline_options() const {
	TableOptions options = TableScreen::_cmdline_options();
	options.seed = SEED;
	options.players = PLAYERS;
	options.anim = ANIM;
	options.shot = _shot;
	options.no_record = true;
	return options;
}

QCoro::Task<> QuietTable::_drive() { co_return; }

void QuietTable::_frame(double) {}

void QuietTable::_start_outputs(const TableOptions&) {
	// The outputs exist (tools stage their sheets through them) but take no picture and end nothing.
	_outputs = new TableOutputs(*this);
}

// ---- Harness ----------------------------------------------------------------------------------

Harness::Harness(std::string tool_name) : _tool(std::move(tool_name)) {
	_scene = std::make_unique<QGraphicsScene>(0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT);
	// As in the game: no position index, since screens come and go while their items move.
	_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
	_window = std::make_unique<TableWindow>(_scene.get());
	_window->resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
	_window->show();
	_tick();
}

Harness::~Harness() {
	// Whatever still waits is told first, while everything it may touch is alive.
	_ending = true;
	cancel_timer(_frame_timer);
	cancel_timer(_limit_timer);
	_waits.close();
	// Screens freed with deleteLater go while the scene they were in is still there.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	_scene->clear();
	_window.reset();
	_scene.reset();
}

void Harness::_tick() {
	std::weak_ptr<int> life = _life;
	_frame_timer = call_later(TableScreen::FRAME_MS, [this, life] {
		if (life.expired()) {
			return;
		}
		_frame_timer = NO_TIMER;
		_tick();
		_waits.next_frame();
	});
}

QGraphicsScene& Harness::scene() { return *_scene; }

QGraphicsView& Harness::window() { return *_window; }

void Harness::set_window_size(int width, int height) {
	_window->setWindowState(Qt::WindowNoState);
	_window->resize(std::max(width, 1), std::max(height, 1));
}

QSize Harness::window_size() const { return _window->size(); }

void Harness::isolate(const std::string& scratch_file) {
	_scratch = folder_path(Folder::CAPTURES) / scratch_file;
	SettingsStore::set_path(_scratch);
	SettingsStore::data() = SettingsStore::_defaults();
	SettingsStore::clear_overrides();
	Strings::set_locale(ENGLISH);
}

void Harness::remove_scratch() {
	if (_scratch.empty()) {
		return;
	}
	std::error_code ignored;
	std::filesystem::remove(_scratch, ignored);
}

TableScreen* Harness::add_table(Table variant) {
	TableScreen* table = nullptr;
	switch (variant) {
		case Table::GALLERY:
			table = new GalleryTable();
			break;
		case Table::REVIEW:
			table = new ReviewTable();
			break;
		case Table::REAL:
			table = new TableScreen();
			break;
	}
	table->supply_options(quiet_records(parse_options(user_arguments())));
	_scene->addItem(table);
	table->set_up();
	return table;
}

HomeScreen* Harness::add_home(bool review) {
	// A tool's home screen never routes to a table.
	HomeScreen::set_routing_done(true);
	auto* home = new HomeScreen();
	_scene->addItem(home);
	if (review) {
		home->enter_review();
	} else {
		home->enter();
	}
	return home;
}

QCoro::Task<> Harness::free_screen(QGraphicsObject* screen) {
	if (screen != nullptr) {
		// Left in the scene until it is freed: its destructor takes it out while it is still whole.
		// (Taken out first, a table left the scene's index holding one of its items, and the next
		// drawn frame crashed.)
		screen->deleteLater();
	}
	co_await frames(1);
}

// Every co_await below stands in a statement of its own: GCC 12 does not skip a co_await behind a
// short-circuit operand.
QCoro::Task<bool> Harness::frames(int count) {
	std::weak_ptr<int> life = _life;
	for (int i = 0; i < std::max(count, 0); ++i) {
		if (life.expired() || _ending) {
			co_return false;
		}
		const bool came = co_await _waits.frame();
		if (!came) {
			co_return false;
		}
	}
	co_return !life.expired() && !_ending;
}

QCoro::Task<QPointer<TableScreen>> Harness::settled_table(double settle, Table variant, QSize size) {
	QPointer<TableScreen> table = add_table(variant);
	if (!co_await frames(1, table)) {
		co_return QPointer<TableScreen>();
	}
	if (size.isValid()) {
		set_window_size(size.width(), size.height());
	}
	if (!co_await seconds(settle, table)) {
		co_return QPointer<TableScreen>();
	}
	const std::function<bool()> flying = [&table] { return table && table->in_motion(); };
	if (!co_await frames_while(flying, LAND_SECONDS) || !table) {
		co_return QPointer<TableScreen>();
	}
	co_return table;
}

QCoro::Task<bool> Harness::frames_while(std::function<bool()> busy, double limit) {
	const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
	while (busy() && std::chrono::steady_clock::now() < give_up) {
		if (!co_await frames(1)) {
			co_return false;
		}
	}
	co_return !_ending;
}

QCoro::Task<bool> Harness::seconds(double seconds) {
	std::weak_ptr<int> life = _life;
	if (life.expired() || _ending) {
		co_return false;
	}
	const bool passed = co_await _waits.seconds(seconds);
	co_return passed && !life.expired() && !_ending;
}

QCoro::Task<QImage> Harness::capture() {
	const bool drawn = co_await frames(1);
	if (!drawn) {
		co_return QImage();
	}
	QWidget* viewport = _window->viewport();
	co_return viewport != nullptr ? viewport->grab().toImage() : QImage();
}

std::filesystem::path Harness::picture_path(Folder folder, const std::string& name) {
	return folder_path(folder) / (ends_with(name, PICTURE_SUFFIX) ? name : name + std::string(PICTURE_SUFFIX));
}

QCoro::Task<bool> Harness::save(Folder folder, const std::string& name) {
	const std::filesystem::path path = picture_path(folder, name);
	std::weak_ptr<int> life = _life;
	const QImage image = co_await capture();
	if (life.expired()) {
		co_return false;
	}
	co_return save_image(image, path);
}

bool Harness::save_image(const QImage& image, const std::filesystem::path& path) {
	if (!image.isNull() && image.save(QString::fromStdString(path.string()), "PNG")) {
		return true;
	}
	// Said, and the run fails: a picture nobody can open is no success.
	err(std::string(COULD_NOT_WRITE) + path.string());
	_save_failed = true;
	return false;
}

void Harness::out(const std::string& line) { std::cout << line << std::endl; }

void Harness::err(const std::string& line) { std::cerr << line << std::endl; }

void Harness::fail() { _failed = true; }

void Harness::limit_time(double seconds) {
	cancel_timer(_limit_timer);
	std::weak_ptr<int> life = _life;
	_limit_timer = call_later(WaitHub::to_ms(seconds), [this, life] {
		if (life.expired()) {
			return;
		}
		_limit_timer = NO_TIMER;
		err(_tool + std::string(TIME_LIMIT));
		_failed = true;
		end(FAILED_EXIT);
	});
}

int Harness::exit_code(int body_code) const {
	if (body_code != 0) {
		return body_code;
	}
	return _save_failed || _failed ? FAILED_EXIT : 0;
}

void Harness::end(int code) {
	if (_ending) {
		return;
	}
	_ending = true;
	cancel_timer(_limit_timer);
	_limit_timer = NO_TIMER;
	// Queued, so a request made before the loop runs still ends it.
	QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
	                          Qt::QueuedConnection);
}

// ---- Pictures ---------------------------------------------------------------------------------

QImage contact_sheet(const std::vector<QImage>& cells, int columns) { return TableOutputs::contact_sheet(cells, columns); }

QImage fit_cell(const QImage& picture, int cell_width) { return TableOutputs::fit_cell(picture, cell_width); }

// ---- The run ----------------------------------------------------------------------------------

namespace {

// A tool whose usage offers "--seed N" leaves that pair on the command line, where its real tables
// read it (so a run deals the same every time); nothing else is taken.
bool seed_offered(std::string_view usage) { return usage.find(SEED_SWITCH) != std::string_view::npos; }

bool is_seed_switch(const Arguments& args) {
	if (args.size() != 2 || args[0] != SEED_SWITCH || args[1].empty() || args[1].size() > 10) {
		return false;
	}
	if (!std::all_of(args[1].begin(), args[1].end(), [](char c) { return c >= '0' && c <= '9'; })) {
		return false;
	}
	const long long seed = std::stoll(args[1]);
	return seed >= 1 && seed <= TableScreen::MAX_RANDOM_SEED;
}

// The body, from the first frame of the loop to its code; ends the loop then.
QCoro::Task<> run_body(Harness* harness, std::function<QCoro::Task<int>(Harness&)> body) {
	const bool started = co_await harness->frames(1);
	if (!started) {
		co_return;
	}
	const int code = co_await body(*harness);
	harness->end(harness->exit_code(code));
}

}  // namespace

int run_tool(int argc, char** argv, const char* name, const char* usage,
             std::function<QCoro::Task<int>(Harness&)> body) {
	set_program_arguments(argc, argv);
	const Arguments args = program_help::user_words(argc, argv);
	const std::string program = program_help::program_of(argc, argv, name);
	const std::string usage_text = program_help::usage_line(usage, program);
	if (asks_for_help(args)) {
		std::cout << usage_text << '\n';
		return 0;
	}
	if (!seed_offered(usage) || !is_seed_switch(args)) {
		if (!args.empty()) {
			std::cerr << name << ": unknown switch " << printable_argument(args.front()) << '\n' << usage_text << '\n';
			return BAD_SWITCH_EXIT;
		}
	}
	// A tool ends by itself: without a display it draws offscreen.
	if (!prepare_game_platform(true)) {
		return FAILED_EXIT;
	}
	int app_argc = argc;
	QApplication app(app_argc, argv);
	// The settings screen and the sheets over the home screen, as in the game.
	install_home_sheets();
	int code = 0;
	{
		Harness harness(name);
		// A screen that ends the program ends the tool's run, through the same exit code rules.
		set_program_end([&harness](int asked) { harness.end(harness.exit_code(asked)); });
		run_body(&harness, std::move(body));
		code = app.exec();
		set_program_end({});
	}
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	return code;
}

}  // namespace kadi::preview
