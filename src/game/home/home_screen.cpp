/*
 * Runs the home screen from program start until the player moves on to a table or the lobby.
 * enter() either routes straight to a table or loads the settings, builds the controls and starts
 * a self-renewing frame timer, then takes a staged picture or signs in. The frames drive the
 * presence probe and the table poll, whose counts meet in one line of text. Seat count and
 * knockout live in members that the setup sheet edits, and dealing writes both to the settings
 * store. Coroutines and delayed callbacks hold a QPointer to the screen and test it on waking, as
 * the screen may be gone by then.
 */
#include "game/home/home_screen.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QParallelAnimationGroup>
#include <QTimer>

#include "game/home/home_keys.h"
#include "game/table/program_end.h"
#include "game/table/table_layout.h"
#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/ui/overlay_layers.h"
#include "game/ui/scene_curtain.h"
#include "game/ui/tabletop_motion.h"
#include "game/ui/ui_icons.h"
#include "game/widgets/card_view.h"
#include "game/widgets/seat_preview.h"
#include "locale/strings.h"
#include "meta/meta_keys.h"
#include "meta/settings.h"
#include "net/nakama_transport.h"
#include "net/net_hall.h"
#include "net/net_protocol.h"
#include "net/presence_probe.h"
#include "online/account.h"
#include "online/backend.h"
#include "platform/log.h"

#if defined(__ANDROID__)
#include <QJniObject>
#include <QtCore/qnativeinterface.h>
#endif

namespace kadi {

namespace {

namespace hk = home_keys;

// Built on first use, so it does not depend on the order in which static objects of different
// sources are set up. The callbacks in it may be empty, which is why callers test them before the
// call.
HomeSheets& sheets() {
	static HomeSheets instance;
	return instance;
}
// Kept for the whole process and not per screen: a home screen made later in the same run must not
// be sent to the table again by the same command line.
bool g_routing_done = false;

// The activity's requested orientation; elsewhere the window keeps whatever shape it has.
void lock_portrait() {
#if defined(__ANDROID__)
	constexpr jint SCREEN_ORIENTATION_PORTRAIT = 1;  // android.content.pm.ActivityInfo
	// The orientation has to be asked for on Android's own main thread, which is not the one Qt
	// runs on. The call is queued and its result dropped, so the screen does not wait for the
	// turn.
	QNativeInterface::QAndroidApplication::runOnAndroidMainThread([] {
		QJniObject activity(QNativeInterface::QAndroidApplication::context());
		if (activity.isValid()) {
			activity.callMethod<void>("setRequestedOrientation", "(I)V", SCREEN_ORIENTATION_PORTRAIT);
		}
	});
#endif
}

QString qtext(std::string_view key, const TextArgs& args = {}) { return QString::fromStdString(Strings::text(key, args)); }

// A label that ignores the pointer, centred in its box.
Label* centred_label(const QString& text, int size, const QColor& color, QGraphicsItem* parent, double width) {
	// The label is first fitted to its text to learn the height, then only the width is replaced
	// by the box's. Callers stack the next item using that height.
	auto* label = new Label(text, size, color, parent);
	label->set_alignment(Qt::AlignCenter);
	label->set_pointer_mode(KitItem::PointerMode::IGNORE);
	label->fit_to_content();
	label->set_size(QSizeF(width, label->size().height()));
	return label;
}

StyleBox box(const QColor& fill, double radius, const QColor& border = Qt::transparent, double border_width = 0) {
	StyleBox b;
	b.fill = fill;
	b.set_radius(radius);
	b.border_color = border;
	b.set_border(border_width);
	return b;
}

// A plain button with the kit's looks: coloured (a lighter border, a shadow, lighter on hover and
// darker when pressed) or clear (a faint wash on hover).
PushButton* big_button(const QString& label, const QColor& fill, const QColor& ink, QSizeF size, QGraphicsItem* parent,
                       int font_size = 24) {
	auto* button = new PushButton(label, parent);
	button->setFlag(QGraphicsItem::ItemIsFocusable, true);
	button->set_font_size(font_size);
	button->set_pointer_mode(KitItem::PointerMode::STOP);
	button->set_minimum_size(size);
	button->set_size(size);
	// Half the height gives fully round ends, with 32 as the cap: a button 66 high gets 32, one 48
	// high gets 24.
	const double radius = std::min(32.0, size.height() / 2.0);
	// A fill with zero alpha chooses the clear look, so Qt::transparent is how a caller asks for
	// it.
	if (fill.alpha() == 0) {
		button->set_all_looks(box(Qt::transparent, radius));
		button->set_look(PushButton::Look::HOVER, box(colors::rgba(1, 1, 1, 0.06), radius));
	} else {
		StyleBox normal = box(fill, radius, colors::lightened(fill, 0.18), 1);
		normal.shadow_color = colors::rgba(0, 0, 0, 0.35);
		normal.shadow_size = 6;
		normal.shadow_offset = QPointF(0, 3);
		// Hover and pressed start as copies of normal, so normal must be complete by now; a shadow
		// setting changed further down would not reach them.
		StyleBox hover = normal;
		hover.fill = colors::lightened(fill, 0.08);
		hover.shadow_size = 9;
		StyleBox pressed = normal;
		pressed.fill = colors::darkened(fill, 0.10);
		pressed.shadow_size = 2;
		button->set_all_looks(normal);
		button->set_look(PushButton::Look::HOVER, hover);
		button->set_look(PushButton::Look::PRESSED, pressed);
	}
	button->set_all_text_colors(ink);
	TabletopMotion::pressable(button);
	return button;
}

// Every tap on a control of this screen gives the tap pulse before its action.
template <typename Action>
void on_tap(PushButton* button, QObject* context, Action action) {
	// The context object bounds the life of the connection: once it is destroyed the action is no
	// longer called, so actions may capture the screen's this pointer.
	QObject::connect(button, &PushButton::clicked, context, [action] {
		TabletopMotion::tick();
		action();
	});
}

}  // namespace

// ---- Switches -------------------------------------------------------------------------------------

bool HomeScreen::wants_table(const Arguments& args) {
	return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
		return std::find(TABLE_SWITCHES.begin(), TABLE_SWITCHES.end(), arg) != TABLE_SWITCHES.end();
	});
}

// Starts from a full set of defaults, so each key is present even with no arguments, and lets the
// arguments overwrite them from left to right. A switch given twice keeps its last value.
Json HomeScreen::options_of(const Arguments& args) {
	Json out = {
		{hk::OPT_SHOT, ""},           {hk::OPT_SHOT_FRAMES, DEFAULT_SHOT_FRAMES},
		{hk::OPT_OPEN_SETTINGS, false}, {hk::OPT_OPEN_ACCOUNT, false},
		{hk::OPT_OPEN_CLUBS, false},  {hk::OPT_OPEN_FRIENDS, false},
		{hk::OPT_OPEN_BOARD, false},  {hk::OPT_OPEN_SHEET, false},
	};
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		for (const auto& [name, key] : hk::STAGING_SWITCHES) {
			if (arg == name) {
				out[std::string(key)] = true;
			}
		}
		// A value is still looked at as an argument in its own right.
		if (i + 1 >= args.size()) {
			// The last argument has nothing after it, so a trailing "--shot" leaves the path empty
			// and no picture is taken.
			continue;
		}
		if (arg == hk::SHOT) {
			// The next argument is taken as it is. With "--shot --shot-frames 5" the path becomes
			// "--shot-frames", and the following turn still reads 5 as the frame count.
			out[std::string(hk::OPT_SHOT)] = args[i + 1];
		} else if (arg == hk::SHOT_FRAMES) {
			int frames = 0;
			try {
				std::size_t used = 0;
				// stoll stops at the first character that does not fit and reports how far it
				// read. "12x" gives 12 with 2 of 3 characters used, so it counts as 0; empty text
				// or a number too long for long long throws and ends as 0 too. A value beyond 32
				// bits is clamped, not wrapped.
				const long long value = std::stoll(args[i + 1], &used);
				frames = used == args[i + 1].size()
				             ? static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX))
				             : 0;
			} catch (...) {
				frames = 0;  // text that is no number
			}
			out[std::string(hk::OPT_SHOT_FRAMES)] = frames;
		}
	}
	return out;
}

Json HomeScreen::_cmdline_options() { return options_of(user_arguments()); }

void HomeScreen::set_sheets(HomeSheets value) { sheets() = std::move(value); }
// Setting this to false makes the next enter() look at the table switches again; setting it to
// true makes it skip them.
void HomeScreen::set_routing_done(bool done) { g_routing_done = done; }
bool HomeScreen::routing_done() { return g_routing_done; }

std::string HomeScreen::player_name() {
	// An empty name falls back to a word in the current language, so the result depends on the
	// locale in force at the call. Sign-in, the probe and the leaderboard all use it.
	const std::string name = json_string(member(SettingsStore::data(), settings_keys::PLAYER_NAME));
	return name.empty() ? Strings::text(hk::PLAYER_YOU) : name;
}

bool HomeScreen::locks_portrait() { return TableLayout::display_name() == hk::PORTRAIT_DISPLAY; }

std::string HomeScreen::presence_text(int people, int tables) {
	// With one person or none the line stays empty, whatever the table count. Otherwise 5 people
	// give the people-only text at 0 tables, the one-table text at 1, and the text with both
	// numbers at 3.
	if (people <= 1) {
		return {};
	}
	const std::string who = std::to_string(people);
	if (tables == 1) {
		return Strings::text(hk::PEOPLE_AND_ONE_TABLE, {who});
	}
	if (tables >= 2) {
		return Strings::text(hk::PEOPLE_AND_TABLES, {who, std::to_string(tables)});
	}
	return Strings::text(hk::PEOPLE_ONLINE, {who});
}

std::string HomeScreen::_board_label(const Json& board) {
	// Anything but a filled array gives the plain label. The first row is taken as the leader,
	// since the rows are not sorted here.
	if (!board.is_array() || board.empty()) {
		return Strings::text(hk::LEADERBOARD);
	}
	return Strings::text(hk::LEADERBOARD_TOP, {json_string(member(board[0], "name"))});
}

// ---- Life -------------------------------------------------------------------------------------------

HomeScreen::HomeScreen(QGraphicsItem* parent) : KitItem(parent), _life(std::make_shared<int>(0)) {
	// Only size and flags are set here. Controls, timers and network work wait for enter(), which
	// needs a scene.
	set_size(QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	set_pointer_mode(PointerMode::IGNORE);
	// With this flag on, Qt would not call paint() and the background would not be drawn.
	setFlag(QGraphicsItem::ItemHasNoContents, false);
}

HomeScreen::~HomeScreen() {
	// A QPointer to this screen turns null only in QObject's own destructor, so this flag covers
	// the time until then. The timer and the probe are stopped here as well, for a screen
	// destroyed without first being taken out of its scene.
	_leaving = true;
	cancel_timer(_frame_timer);
	if (_probe) {
		_probe->stop();
	}
	_probe.reset();
}

QVariant HomeScreen::itemChange(GraphicsItemChange change, const QVariant& value) {
	// Qt sends this change after the move, on entering a scene as well as on leaving one; a null
	// scene marks the leaving. Neither _leaving nor _entered is set back, so a screen that has
	// left cannot be entered again and a new one has to be made.
	if (change == ItemSceneHasChanged && value.value<QGraphicsScene*>() == nullptr && _entered) {
		// Left the screen: nothing waiting may act on it any more, and the probe stops.
		_leaving = true;
		cancel_timer(_frame_timer);
		_frame_timer = NO_TIMER;
		if (_probe) {
			_probe->stop();
			_probe.reset();
		}
	}
	return KitItem::itemChange(change, value);
}

void HomeScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	// The "Background" layer's colour under everything.
	painter->fillRect(rect(), hk::BACKGROUND);
}

void HomeScreen::enter() {
	// A second call does nothing, and so does a call before the item is in a scene, since the
	// scene's rectangle is set below. In that second case _entered stays false, so the call can be
	// repeated later.
	if (_entered || scene() == nullptr) {
		return;
	}
	_entered = true;
	if (!g_routing_done) {
		g_routing_done = true;
		if (wants_table(user_arguments())) {
			_routed = true;
			QPointer<HomeScreen> self(this);
			// The signal goes out from the event loop, after enter() has returned, so its receiver
			// may take this screen down. On this path no settings are loaded, no controls are
			// built and no frame timer starts.
			QTimer::singleShot(0, this, [self] {
				if (self && !self->_leaving) {
					emit self->table_requested();
				}
			});
			return;
		}
	}
	// The order matters: the settings are read first, then the language and terms are taken from
	// them, and only then are the controls built, because labels fetch their texts as they are
	// made.
	SettingsStore::load_from_disk();
	_players = SettingsStore::players();
	_knockout = SettingsStore::rules().knockout;
	Strings::set_locale(SettingsStore::locale());
	Strings::set_terms(SettingsStore::terms());
	scene()->setSceneRect(0.0, 0.0, DESIGN_WIDTH, DESIGN_HEIGHT);
	set_size(QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	_build();
	if (locks_portrait()) {
		lock_portrait();
	}
	// Set before the first frame is scheduled, so the first step is measured from here and not
	// from an old or zero time.
	_last_frame_ms = monotonic_ms();
	_schedule_frame();

	// A picture run returns before the sign-in, so no probe starts and the board button keeps the
	// label made from the local board.
	const Json options = _cmdline_options();
	const std::string shot = json_string(member(options, hk::OPT_SHOT));
	if (!shot.empty()) {
		_screenshot_after(shot, json_int32(member(options, hk::OPT_SHOT_FRAMES), DEFAULT_SHOT_FRAMES),
		                  json_bool(member(options, hk::OPT_OPEN_BOARD), false),
		                  json_bool(member(options, hk::OPT_OPEN_SHEET), false),
		                  json_bool(member(options, hk::OPT_OPEN_SETTINGS), false),
		                  json_bool(member(options, hk::OPT_OPEN_ACCOUNT), false),
		                  json_bool(member(options, hk::OPT_OPEN_CLUBS), false),
		                  json_bool(member(options, hk::OPT_OPEN_FRIENDS), false));
		return;
	}
	_sign_in_and_catch_up();
}

// Builds the controls from the values the members already hold, without loading settings, starting
// frames, signing in or looking at switches. It marks the screen as entered, so a later enter()
// does nothing.
void HomeScreen::enter_review() {
	if (_entered || scene() == nullptr) {
		return;
	}
	_entered = true;
	scene()->setSceneRect(0.0, 0.0, DESIGN_WIDTH, DESIGN_HEIGHT);
	set_size(QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	_build();
}

void HomeScreen::back_request() {
	// The topmost layer closes first; only a bare screen quits.
	for (auto it = _staged.rbegin(); it != _staged.rend(); ++it) {
		// Entries may have been deleted elsewhere, which leaves a null pointer, or may be hidden;
		// both are passed over, so one back request closes something the player can see.
		if (*it && (*it)->isVisible()) {
			QPointer<QGraphicsObject> sheet = *it;
			// A reverse iterator's base() points one past its element, so next(it).base() is the
			// element itself: for the last of three entries it.base() is the end and this is the
			// third. The pointer was copied first because erase destroys the entry.
			_staged.erase(std::next(it).base());
			free_later(sheet.data());
			return;
		}
	}
	if (_board) {
		_close_board();
		return;
	}
	if (_settings_screen && _settings_screen->isVisible()) {
		// Without a close callback the item is merely hidden. _settings_screen keeps pointing at
		// it, so the next _open_settings uses the same item again.
		if (_settings_close) {
			_settings_close();
		} else {
			_settings_screen->setVisible(false);
		}
		return;
	}
	if (_sheet != nullptr) {
		_close_sheet();
		return;
	}
	end_program(0);
}

void HomeScreen::free_later(QGraphicsObject* item) {
	if (item == nullptr) {
		return;
	}
	// Detached at once, freed once whatever handler is running has returned.
	item->setVisible(false);
	item->setParentItem(nullptr);
	// Clearing the parent leaves the item in the scene as a top-level one, so it has to be removed
	// separately. After removeItem the scene no longer owns it, and deleteLater takes care of the
	// freeing.
	if (item->scene() != nullptr) {
		item->scene()->removeItem(item);
	}
	item->deleteLater();
}

// ---- Frames -----------------------------------------------------------------------------------------

void HomeScreen::_schedule_frame() {
	QPointer<HomeScreen> self(this);
	// A one-shot timer that arms itself again on each firing. Its id is kept so that leaving the
	// scene can cancel the one still waiting.
	_frame_timer = call_later(motion::FRAME_MS, [self] {
		if (!self || self->_leaving) {
			return;
		}
		self->_frame_timer = NO_TIMER;
		const std::int64_t now = monotonic_ms();
		// Real elapsed time: a step of 16 ms passes 0.016, a late one passes more, so countdowns
		// fed from here keep to the clock whatever the frame rate.
		const double seconds = static_cast<double>(now - self->_last_frame_ms) / 1000.0;
		self->_last_frame_ms = now;
		// Armed before the frame's work. If that work takes the screen out of its scene, the new
		// timer id is already stored and gets cancelled; nothing touches the screen after _frame
		// returns.
		self->_schedule_frame();
		self->_frame(seconds);
	});
}

void HomeScreen::_frame(double seconds) {
	if (_probe) {
		_probe->poll(seconds);
	}
	// The returned task is dropped. A QCoro coroutine starts at once and carries on by itself
	// after its first wait, so the frame does not block on the network.
	_poll_tables(seconds);
}

// ---- Background work -------------------------------------------------------------------------------

QCoro::Task<> HomeScreen::_sign_in_and_catch_up() {
	// Held in the coroutine's own frame. After a co_await, members are reached through self and
	// not through this, since the screen may have been deleted during the wait.
	QPointer<HomeScreen> self(this);
	const NetResult signed_in = co_await Account::sign_in(player_name());
	if (!self || self->_leaving) {
		co_return;
	}
	// Comes before the check of the sign-in result, so the presence count is sought even when
	// signing in failed; only the board needs the sign-in.
	self->_start_probe();
	if (!signed_in.ok()) {
		co_return;
	}
	const Json board = co_await Account::backend().get_board();
	if (!self || self->_leaving || self->_board_btn == nullptr) {
		co_return;
	}
	// The button is read from the screen after the wait, so if _apply_settings rebuilt the
	// controls meanwhile, the new button gets the label.
	self->_board_btn->set_text(QString::fromStdString(_board_label(board)));
}

void HomeScreen::_start_probe() {
	_probe = std::make_unique<PresenceProbe>(Account::server_access());
	// Connected before the start, so no count can be sent while nobody listens.
	connect(_probe.get(), &PresenceProbe::counted, this, &HomeScreen::_on_counted);
	_probe->start(player_name());
}

QCoro::Task<> HomeScreen::_poll_tables(double delta) {
	Backend& backend = Account::backend();
	// Checked before the countdown moves, so time spent offline does not use up the wait.
	if (!backend.online()) {
		co_return;
	}
	_since_tables -= delta;
	// One request at a time: while one is out, the next waits for its reply, so slow replies
	// never pile up and a late one never overwrites a newer count.
	if (_since_tables > 0.0 || _tables_in_flight) {
		co_return;
	}
	// The wait starts when the request goes out, not when the reply arrives. It keeps running down
	// while a reply is due, so after a reply slower than the period the next frame asks again at
	// once.
	_since_tables = announce_period(backend.setting(hk::ANNOUNCE_SECONDS, NetProtocol::ANNOUNCE_SECONDS));
	_tables_in_flight = true;
	QPointer<HomeScreen> self(this);
	const Json rows = co_await backend.list_tables();
	if (!self || self->_leaving) {
		co_return;
	}
	self->_tables_in_flight = false;
	// A reply that is not an array counts as no tables, which drops the table part of the line and
	// leaves the people count.
	self->_open_tables = rows.is_array() ? static_cast<int>(rows.size()) : 0;
	self->_refresh_presence();
}

double HomeScreen::announce_period(const Json& value) {
	// A server value of 0 (or nonsense) would ask every frame.
	const double seconds = value.is_number() ? value.get<double>() : NetProtocol::ANNOUNCE_SECONDS;
	// isfinite is needed besides max: infinity would pass through max and put off the next request
	// for good. A finite value such as -3 is raised to the minimum, while a value that is no
	// finite number gives the default period.
	return std::isfinite(seconds) ? std::max(MIN_ANNOUNCE_SECONDS, seconds) : NetProtocol::ANNOUNCE_SECONDS;
}

void HomeScreen::_on_counted(int people, int /*tables*/) {
	// The hall's own count of tables is not what the line shows: the backend's list is.
	_people = people;
	_refresh_presence();
}

void HomeScreen::_refresh_presence() {
	// Counts may arrive while there is no label. They stay in the members, and _build calls this
	// again once the label exists.
	if (_presence_label == nullptr) {
		return;
	}
	_presence_label->set_text(QString::fromStdString(presence_text(_people, _open_tables)));
}

// The path is taken by value so that it lives in the coroutine's frame; the caller's own string is
// gone once enter() returns, long before the picture is written.
QCoro::Task<> HomeScreen::_screenshot_after(std::string path, int frames, bool open_board, bool open_sheet,
                                            bool open_settings, bool open_account, bool open_clubs,
                                            bool open_friends) {
	QPointer<HomeScreen> self(this);
	auto wait_frames = [](int count) -> QCoro::Task<> {
		for (int i = 0; i < count; ++i) {
			co_await motion::next_frame();
		}
	};
	// At least one frame is waited, also for 0 or a negative count, so the controls get a chance
	// to be laid out and drawn.
	co_await wait_frames(std::max(frames, 1));
	// The order counts: opening the settings closes the table setup sheet, so the sheet is staged
	// last and stays open when both are asked for.
	const std::pair<bool, std::function<void(HomeScreen&)>> stages[] = {
		{open_settings, [](HomeScreen& home) { home._open_settings(); }},
		{open_account, [](HomeScreen& home) { home._add_sheet(SHEET_ACCOUNT); }},
		{open_clubs, [](HomeScreen& home) { home._add_sheet(SHEET_CLUBS); }},
		{open_friends, [](HomeScreen& home) { home._add_sheet(SHEET_FRIENDS); }},
		{open_board, [](HomeScreen& home) { home._open_board(); }},
		{open_sheet, [](HomeScreen& home) { home._on_play(); }},
	};
	for (const auto& [wanted, stage] : stages) {
		// Checked on each turn, because the screen can go away during the frames waited after the
		// stage before it.
		if (!wanted || !self) {
			continue;
		}
		stage(*self);
		co_await wait_frames(STAGE_FRAMES);
	}
	co_await motion::next_frame();
	if (!self || self->scene() == nullptr) {
		// Nothing left to draw: no picture, so no success either.
		std::cerr << "could not write " << path << std::endl;
		end_program(SHOT_FAILED_EXIT);
		co_return;
	}
	QImage image;
	const QList<QGraphicsView*> views = self->scene()->views();
	if (!views.isEmpty() && views.first()->isVisible()) {
		image = views.first()->grab().toImage();
	} else {
		// Without a visible view the scene is drawn straight into an image of its own size, one
		// pixel per design unit, over black. The painter ends with this block, before the image is
		// saved.
		const QRectF area = self->scene()->sceneRect();
		image = QImage(area.size().toSize(), QImage::Format_ARGB32);
		image.fill(Qt::black);
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		self->scene()->render(&painter, QRectF(QPointF(0, 0), image.size()), area);
	}
	if (!image.isNull() && image.save(QString::fromStdString(path), "PNG")) {
		std::cout << "screenshot: " << path << std::endl;
		end_program(0);
	} else {
		// A run asked for a picture and got none: that is no success.
		std::cerr << "could not write " << path << std::endl;
		end_program(SHOT_FAILED_EXIT);
	}
}

void HomeScreen::_add_sheet(std::string_view kind) {
	if (!sheets().sheet) {
		log_line(hk::LOG_TAG, std::string(kind) + " sheet is not part of this build");
		return;
	}
	QGraphicsObject* sheet = sheets().sheet(*this, kind);
	// A factory may return null, which is not stored. The list keeps the order of opening, and
	// back_request closes from its end.
	if (sheet != nullptr) {
		_staged.push_back(sheet);
	}
}

// ---- Controls ---------------------------------------------------------------------------------------

std::string HomeScreen::_hint_text() const {
	return Strings::text(_knockout ? hk::PLAY_HINT_KNOCKOUT : hk::PLAY_HINT, {std::to_string(_players)});
}

void HomeScreen::_build() {
	// The vignette over the background: a vertical shade that takes no input.
	auto* vignette = new KitItem(this);
	vignette->setObjectName(QString::fromUtf8(hk::VIGNETTE.data()));
	vignette->set_size(size());
	vignette->setZValue(1);
	{
		auto* shade = new ImageItem(QImage(), vignette);
		QImage image(1, 256, QImage::Format_ARGB32);
		for (int y = 0; y < 256; ++y) {
			const double t = y / 255.0;
			// Two straight slopes that meet at t = 0.43: opacity falls from 0.28 at the top to
			// 0.14 there, then climbs to 0.96 at the bottom. At t = 0.715, halfway down the second
			// slope, it is 0.55.
			const double a = t < 0.43 ? 0.28 + (0.14 - 0.28) * (t / 0.43) : 0.14 + (0.96 - 0.14) * ((t - 0.43) / 0.57);
			image.setPixelColor(0, y, colors::rgba(0.04, 0.07, 0.12, a));
		}
		shade->set_image(image);
		// The image is one pixel wide and has to stretch to the full screen, which keeping its
		// proportions would prevent.
		shade->set_keep_aspect(false);
		shade->set_size(size());
	}

	// The title block.
	_crown = new KitItem(this);
	_crown->setZValue(2);
	// The height is a placeholder: _build_fan sets it to the fan's height, from which the title is
	// stacked, and the final height follows once the tagline is placed.
	_crown->set_size(QSizeF(hk::CROWN_WIDTH, 0));
	_build_fan(_crown);
	double y = _crown->size().height();
	auto* title = centred_label(qtext(hk::HOME_TITLE), 96, hk::TITLE_INK, _crown, hk::CROWN_WIDTH);
	title->setPos(0, y);
	y += title->size().height();
	auto* tagline = centred_label(qtext(hk::HOME_TAGLINE), 19, colors::PALE, _crown, hk::CROWN_WIDTH);
	tagline->setPos(0, y);
	y += tagline->size().height();
	_crown->set_size(QSizeF(hk::CROWN_WIDTH, y));
	_crown->setPos((size().width() - hk::CROWN_WIDTH) / 2.0, size().height() * 0.12);

	// The settings button, top right: it fires on the press.
	_settings_btn = new PushButton(QString(), this);
	_settings_btn->setObjectName(QStringLiteral("SettingsButton"));
	_settings_btn->setZValue(5);
	_settings_btn->set_pointer_mode(PointerMode::STOP);
	_settings_btn->set_minimum_size(QSizeF(60, 60));
	_settings_btn->set_all_looks(box(hk::SETTINGS_BG, 30));
	_settings_btn->set_icon(UIIcons::button_icon(UIIcons::SETTINGS, colors::PALE, 27));
	_settings_btn->setToolTip(qtext(hk::SETTINGS));
	_settings_btn->setPos(size().width() - 60 - hk::EDGE, hk::EDGE);
	TabletopMotion::pressable(_settings_btn);
	// Connected by hand and not through on_tap, which waits for a full click; the tap pulse is
	// therefore given here.
	connect(_settings_btn, &PushButton::button_down, this, [this] {
		TabletopMotion::tick();
		_open_settings();
	});

	// The actions column, its bottom 64 above the screen's bottom edge.
	_actions_box = new KitItem(this);
	_actions_box->setObjectName(QString::fromUtf8(hk::ACTIONS.data()));
	_actions_box->setZValue(3);
	const double column = hk::COLUMN_WIDTH;
	double at = 0;
	auto* heading = centred_label(qtext(hk::TAKE_SEAT), 26, hk::TITLE_INK, _actions_box, column);
	heading->setPos(0, at);
	at += heading->size().height() + hk::ROW_GAP;
	// The cards are made as children of _actions_box, which must exist by now.
	_local_invite = _invite_card(true);
	_online_invite = _invite_card(false);
	// 218 * 2 + 24 = 460, so in the 500 wide column the local card starts at 20 and the online
	// card at 20 + 218 + 24 = 262.
	const double cards_width = hk::INVITE_SIZE.width() * 2 + hk::INVITE_GAP;
	_local_invite->setPos((column - cards_width) / 2.0, at);
	_online_invite->setPos((column - cards_width) / 2.0 + hk::INVITE_SIZE.width() + hk::INVITE_GAP, at);
	at += hk::INVITE_SIZE.height() + hk::ROW_GAP;
	_play_hint = centred_label(QString::fromStdString(_hint_text()), 16, colors::PALE, _actions_box, column);
	_play_hint->setPos(0, at);
	at += _play_hint->size().height() + hk::ROW_GAP;
	// Shows the local board for now; _sign_in_and_catch_up replaces the label when the backend's
	// board arrives.
	_board_btn = new PushButton(QString::fromStdString(_board_label(Backend::local_board())), _actions_box);
	_board_btn->setObjectName(QStringLiteral("BoardButton"));
	_board_btn->set_font_size(16);
	_board_btn->set_pointer_mode(PointerMode::STOP);
	_board_btn->set_all_looks(box(Qt::transparent, 24));
	_board_btn->set_look(PushButton::Look::HOVER, box(colors::rgba(1, 1, 1, 0.06), 24));
	_board_btn->set_all_text_colors(hk::BOARD_INK);
	_board_btn->set_size(QSizeF(column, 48));
	_board_btn->setPos(0, at);
	on_tap(_board_btn, this, [this] { _open_board(); });
	at += 48;
	_actions_box->set_size(QSizeF(column, at));
	// The column is anchored by its bottom edge, so it can be placed only now that its full height
	// is known.
	_actions_box->setPos((size().width() - column) / 2.0, size().height() - hk::ACTIONS_BOTTOM - at);
	TabletopMotion::arrive(_actions_box, hk::ARRIVE_DELAY);

	// The presence line across the top, short of the settings button.
	_presence_label = new Label(QString(), 15, hk::PRESENCE_INK, this);
	_presence_label->setObjectName(QStringLiteral("PresenceLine"));
	_presence_label->setZValue(4);
	_presence_label->set_elide(true);
	// With a screen W wide the line runs from 20 to W - 100 and the settings button starts at W -
	// 80, so one EDGE stays free between them.
	_presence_label->set_size(QSizeF(size().width() - 60 - 3 * hk::EDGE, 60));
	_presence_label->setPos(hk::EDGE, hk::EDGE);
	_refresh_presence();
}

PushButton* HomeScreen::_invite_card(bool local) {
	const QColor paper = local ? hk::LOCAL_PAPER : hk::ONLINE_PAPER;
	const QColor ink = local ? hk::LOCAL_INK : hk::ONLINE_INK;
	const QColor border = local ? hk::LOCAL_BORDER : hk::ONLINE_BORDER;
	const QColor glyph = local ? hk::LOCAL_GLYPH : hk::ONLINE_GLYPH;
	const QColor note_ink = local ? hk::LOCAL_NOTE : colors::darkened(ink, 0.15);
	const QString title = qtext(local ? hk::PLAY_ROUND : hk::ONLINE);
	auto* card = new PushButton(QString(), _actions_box);
	card->setObjectName(QString::fromUtf8((local ? hk::LOCAL_INVITE : hk::ONLINE_INVITE).data()));
	card->set_pointer_mode(PointerMode::STOP);
	card->setCursor(Qt::PointingHandCursor);
	card->setFlag(QGraphicsItem::ItemIsFocusable, true);
	card->setToolTip(title);
	card->set_minimum_size(hk::INVITE_SIZE);
	card->set_size(hk::INVITE_SIZE);
	StyleBox normal = box(paper, 16, border, 2);
	normal.shadow_color = colors::rgba(0, 0, 0, 0.4);
	normal.shadow_size = 10;
	normal.shadow_offset = QPointF(0, 5);
	StyleBox hover = normal;
	hover.fill = colors::lightened(paper, 0.06);
	StyleBox pressed = normal;
	pressed.shadow_size = 3;
	pressed.shadow_offset = QPointF(0, 1);
	card->set_all_looks(normal);
	card->set_look(PushButton::Look::HOVER, hover);
	card->set_look(PushButton::Look::PRESSED, pressed);
	// Keyboard focus: a gold border on a clear card, until the focus moves on.
	const StyleBox focused = box(Qt::transparent, 16, colors::GOLD, 2);
	// The looks are captured by value, as the locals are gone when the focus changes. Only the
	// normal and hover looks are swapped, so a press looks the same with focus. Without the hover
	// swap the gold border would vanish under the pointer.
	connect(card, &KitItem::focus_changed, card, [card, normal, hover, focused](bool has_focus) {
		card->set_look(PushButton::Look::NORMAL, has_focus ? focused : normal);
		card->set_look(PushButton::Look::HOVER, has_focus ? focused : hover);
	});
	const double w = hk::INVITE_SIZE.width();
	const double h = hk::INVITE_SIZE.height();
	auto* corner = new Label(local ? QStringLiteral("7") : QStringLiteral("✦"), 24, ink, card);
	corner->setPos(14, 8);
	corner->fit_to_content();
	auto* suit = new ImageItem(tinted(CardView::suit_texture(local ? QStringLiteral("7H") : QStringLiteral("JOK1")), glyph),
	                           card);
	suit->set_size(QSizeF(68, 78));
	// 39 is half the picture's height: with h = 244 this gives 61 - 39 + 12 = 34, so the picture
	// ends at 112, above the title at 132.
	suit->setPos((w - 68) / 2.0, h / 4.0 - 39 + 12);
	auto* name = centred_label(title, 23, ink, card, w - 16);
	name->setPos(8, h / 2.0 + 10);
	auto* note = centred_label(qtext(local ? hk::OFFLINE : hk::ONLINE_NOTE), 14, note_ink, card, w - 16);
	note->set_word_wrap(true);
	// centred_label measured the note before wrapping was on. The height is measured again for the
	// wrapped text, or a note of several lines would keep a box of one line.
	note->set_size(QSizeF(w - 16, note->content_size(w - 16).height()));
	note->setPos(8, name->y() + name->size().height() + 2);
	auto* arrow = new Label(local ? QStringLiteral("→") : QStringLiteral("↗"), 22, ink, card);
	arrow->fit_to_content();
	arrow->setPos(w - arrow->size().width() - 14, h - arrow->size().height() - 8);
	// Runs after all children are added. Texts and pictures must let the pointer through,
	// otherwise a press on them would not reach the card beneath.
	for (QGraphicsItem* child : card->childItems()) {
		if (auto* kit = dynamic_cast<KitItem*>(child)) {
			kit->set_pointer_mode(PointerMode::IGNORE);
		}
	}
	TabletopMotion::pressable(card, local ? -hk::INVITE_TILT : hk::INVITE_TILT);
	if (local) {
		on_tap(card, this, [this] { _on_play(); });
	} else {
		on_tap(card, this, [this] { _on_online(); });
	}
	return card;
}

void HomeScreen::_build_fan(KitItem* crown) {
	const QSize card = CardView::mini_size(1.05, 112);
	const double w = card.width();
	const double h = card.height();
	auto* box_item = new KitItem(crown);
	box_item->set_pointer_mode(PointerMode::IGNORE);
	box_item->set_size(QSizeF(2.4 * w, 1.16 * h));
	box_item->setPos((hk::CROWN_WIDTH - 2.4 * w) / 2.0, 0);
	const double centre = box_item->size().width() / 2.0;
	static constexpr const char* CODES[] = {"AS", "JOK1", "7H"};
	static constexpr double ANGLES[] = {-0.22, 0.0, 0.22};
	// A rebuild fills these lists again from index 0. Old entries would shift the indexes that the
	// motion methods use to find a card's resting place.
	_fan.clear();
	_fan_rest.clear();
	_fan_angle.clear();
	for (int i = 0; i < 3; ++i) {
		auto* view = new CardView(QString::fromLatin1(CODES[i]), QSizeF(w, h), false, Qt::transparent, box_item);
		view->set_pointer_mode(PointerMode::IGNORE);
		view->setEnabled(false);
		// The pivot is the middle of the bottom edge, so the cards turn about their feet like a
		// hand held in a fan.
		view->set_pivot(QPointF(w / 2.0, h));
		view->set_stack_index(i);
		// The centre is 1.2 w, so the left edges fall at 0.08 w, 0.7 w and 1.32 w, which leaves
		// 0.08 w free at both ends. The outer cards sit 0.22 * 0.22 = 0.0484 h lower than the
		// middle one.
		const QPointF rest(centre + (i - 1) * 0.62 * w - 0.5 * w, std::abs(ANGLES[i]) * 0.22 * h);
		view->setPos(rest);
		view->set_angle(ANGLES[i]);
		_fan.push_back(view);
		_fan_rest.push_back(rest);
		_fan_angle.push_back(ANGLES[i]);
		// At animation speed 0 the cards simply stay at rest. The motion reads _fan_rest and
		// _fan_angle by index, so it may start only after both have been filled for this card.
		if (SettingsStore::anim_speed() > 0.0) {
			_start_home_card_motion(view, i);
		}
	}
	crown->set_size(QSizeF(hk::CROWN_WIDTH, box_item->size().height()));
}

void HomeScreen::_start_home_card_motion(CardView* card, int index) {
	const double w = card->size().width();
	const double h = card->size().height();
	// Undoes the resting place formula to get the fan's centre back: for index 2, 1.32 w - 0.62 w
	// + 0.5 w = 1.2 w. All three cards thus start stacked on one spot.
	const double centre = _fan_rest[index].x() - (index - 1) * 0.62 * w + 0.5 * w;
	card->setPos(centre - 0.5 * w, 0.1 * h);
	card->set_angle(0.0);
	card->set_scale_xy(QPointF(0.9, 0.9));
	card->setOpacity(0.0);
	auto* intro = new QSequentialAnimationGroup(card);
	// The cards appear one after another but spread together. The pause here and the one after the
	// fade share out a fixed sum: for index 2 that is 0.10 + 0.12 + 0.03 = 0.25 s, for index 0 it
	// is 0 + 0.12 + 0.13, also 0.25 s.
	intro->addPause(motion::scaled_ms(0.05 * index));
	auto* fade_in = new QParallelAnimationGroup();
	fade_in->addAnimation(motion::tween(card, "opacity", 1.0, 0.12, QEasingCurve::OutQuad, 0.0));
	fade_in->addAnimation(motion::tween(card, "scale_xy", QPointF(0.94, 0.94), 0.12, QEasingCurve::OutQuad));
	intro->addAnimation(fade_in);
	intro->addPause(motion::scaled_ms(0.13 - 0.05 * index));
	auto* spread = new QParallelAnimationGroup();
	spread->addAnimation(motion::tween(card, "pos", _fan_rest[index], 0.42, QEasingCurve::OutBack));
	spread->addAnimation(motion::tween(card, "angle", _fan_angle[index], 0.42, QEasingCurve::OutBack));
	spread->addAnimation(motion::tween(card, "scale_xy", QPointF(1.0, 1.0), 0.36, QEasingCurve::OutBack));
	intro->addAnimation(spread);
	QPointer<HomeScreen> self(this);
	QPointer<CardView> guard(card);
	// The floating starts only when the entrance is over, as both move the same properties. Card
	// and screen are each guarded, since either may be gone by then.
	connect(intro, &QAbstractAnimation::finished, this, [self, guard, index] {
		if (self && guard && !self->_leaving) {
			self->_float_home_card(guard.data(), index);
		}
	});
	intro->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeScreen::_float_home_card(CardView* card, int index) {
	// Height and pace grow with the index, so the cards drift out of step: 2.5, 3.05 and 3.6 units
	// with beats of 1.7, 1.92 and 2.14 s. The middle card also turns the opposite way.
	const double amount = 2.5 + 0.55 * index;
	const double beat = 1.7 + 0.22 * index;
	const QPointF rest = _fan_rest[index];
	const double angle = _fan_angle[index];
	const double up_turn = index == 1 ? -0.007 : 0.009;
	const double down_turn = index == 1 ? 0.009 : -0.007;
	auto* loop = new QSequentialAnimationGroup(card);
	auto* rise = new QParallelAnimationGroup();
	rise->addAnimation(motion::tween(card, "pos", QPointF(rest.x(), rest.y() - amount), beat, QEasingCurve::InOutSine));
	rise->addAnimation(motion::tween(card, "angle", angle + up_turn, beat, QEasingCurve::InOutSine));
	auto* sink = new QParallelAnimationGroup();
	sink->addAnimation(
		motion::tween(card, "pos", QPointF(rest.x(), rest.y() + 0.45 * amount), beat, QEasingCurve::InOutSine));
	sink->addAnimation(motion::tween(card, "angle", angle + down_turn, beat, QEasingCurve::InOutSine));
	loop->addAnimation(rise);
	loop->addAnimation(sink);
	// Repeats without end. The group is a child of the card, so it goes when the card is deleted.
	loop->setLoopCount(-1);
	loop->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeScreen::_rewrite_hints() {
	const QString hint = QString::fromStdString(_hint_text());
	// The hint is shown in two places, and the sheet's copy exists only while the sheet is open.
	if (_play_hint != nullptr) {
		_play_hint->set_text(hint);
	}
	if (_setup_note != nullptr) {
		_setup_note->set_text(hint);
	}
}

void HomeScreen::_on_play() {
	// A second call while the sheet is open must not build another, since _sheet and the control
	// pointers hold just one set.
	if (_sheet != nullptr) {
		return;
	}
	if (_actions_box != nullptr) {
		_actions_box->setVisible(false);
	}
	_build_sheet();
	TabletopMotion::arrive(_sheet, 0.0);
}

void HomeScreen::_build_sheet() {
	const double w = hk::COLUMN_WIDTH;
	StyleBox look = box(hk::SHEET_BG, 32, hk::SHEET_BORDER, 1);
	look.shadow_color = colors::rgba(0, 0, 0, 0.45);
	look.shadow_size = 14;
	look.shadow_offset = QPointF(0, 6);
	_sheet = new Panel(look, this);
	_sheet->setObjectName(QString::fromUtf8(hk::TABLE_SETUP.data()));
	_sheet->setZValue(10);
	_sheet->set_pointer_mode(PointerMode::STOP);
	double at = 24;
	auto* heading = centred_label(qtext(hk::YOUR_TABLE), 28, hk::TITLE_INK, _sheet, w);
	heading->setPos(0, at);
	at += heading->size().height() + hk::SHEET_GAP;
	_table_preview = new TableSeats(_sheet);
	_table_preview->set_players(_players);
	_table_preview->set_size(QSizeF(TableSeats::MIN_WIDTH, TableSeats::MIN_HEIGHT));
	_table_preview->setPos((w - TableSeats::MIN_WIDTH) / 2.0, at);
	at += TableSeats::MIN_HEIGHT + hk::SHEET_GAP;
	_seat_buttons.clear();
	// 3 * 62 + 2 * 18 = 222, so in a sheet 500 wide the buttons start at 139, 219 and 299.
	const double row = 3 * 62 + 2 * 18;
	for (int count = 2; count <= 4; ++count) {
		auto* button = new PushButton(QString::number(count), _sheet);
		button->setObjectName(QStringLiteral("Seats%1").arg(count));
		button->set_font_size(26);
		button->set_pointer_mode(PointerMode::STOP);
		button->setCursor(Qt::PointingHandCursor);
		button->setToolTip(qtext(hk::PLAY_HINT, {std::to_string(count)}));
		button->set_minimum_size(QSizeF(62, 62));
		button->set_size(QSizeF(62, 62));
		button->setPos((w - row) / 2.0 + (count - 2) * (62 + 18), at);
		on_tap(button, this, [this, count] { _on_seats_chosen(count); });
		_seat_buttons.push_back(button);
	}
	// Called once all three buttons are in the list, because the styling goes by position: index 0
	// stands for two players.
	_style_seat_buttons();
	at += 62 + hk::SHEET_GAP;
	_setup_note = centred_label(QString::fromStdString(_hint_text()), 16, colors::PALE, _sheet, w);
	_setup_note->setPos(0, at);
	at += _setup_note->size().height() + hk::SHEET_GAP;
	_knockout_row = new PushButton(QString(), _sheet);
	_knockout_row->setObjectName(QStringLiteral("KnockoutToggle"));
	_knockout_row->set_pointer_mode(PointerMode::STOP);
	_knockout_row->setFlag(QGraphicsItem::ItemIsFocusable, true);
	_knockout_row->set_minimum_size(QSizeF(w - 48, 64));
	_knockout_row->set_size(QSizeF(w - 48, 64));
	_knockout_row->setPos(24, at);
	// Both labels are made empty; _style_knockout writes their texts and centres the pair in the
	// row.
	_knockout_title = centred_label(QString(), 19, hk::TITLE_INK, _knockout_row, w - 48);
	_knockout_note = centred_label(QString(), 13, hk::KNOCKOUT_NOTE_INK, _knockout_row, w - 48);
	// Connected directly because _on_knockout_toggled gives the tap pulse itself; on_tap would
	// give it twice.
	connect(_knockout_row, &PushButton::clicked, this, [this] { _on_knockout_toggled(!_knockout); });
	_style_knockout();
	at += 64 + hk::SHEET_GAP;
	_deal_btn = big_button(qtext(hk::DEAL_ME_IN), colors::GOLD, colors::INK, QSizeF(292, 66), _sheet);
	_deal_btn->setObjectName(QStringLiteral("DealButton"));
	_deal_btn->setPos((w - 292) / 2.0, at);
	on_tap(_deal_btn, this, [this] { _deal(); });
	at += 66 + hk::SHEET_GAP;
	_cancel_btn = big_button(qtext(hk::CANCEL), Qt::transparent, hk::CANCEL_INK, QSizeF(160, 48), _sheet);
	_cancel_btn->setObjectName(QStringLiteral("CancelButton"));
	_cancel_btn->setPos((w - 160) / 2.0, at);
	on_tap(_cancel_btn, this, [this] { _close_sheet(); });
	at += 48 + 20;
	// Like the actions column, the sheet is placed by its bottom edge, so this comes after the
	// last control has added its height.
	_sheet->set_size(QSizeF(w, at));
	_sheet->setPos((size().width() - w) / 2.0, size().height() - hk::SHEET_BOTTOM - at);
}

void HomeScreen::_style_seat_buttons() {
	for (std::size_t i = 0; i < _seat_buttons.size(); ++i) {
		PushButton* button = _seat_buttons[i];
		const bool chosen = static_cast<int>(i) + 2 == _players;
		button->set_all_looks(chosen ? box(colors::GOLD, 31, colors::GOLD, 2) : box(hk::SEAT_BG, 31, hk::SEAT_BORDER, 2));
		button->set_all_text_colors(chosen ? colors::INK : colors::GOLD);
	}
}

void HomeScreen::_style_knockout() {
	if (_knockout_row == nullptr) {
		return;
	}
	_knockout_row->set_all_looks(_knockout ? box(hk::KNOCKOUT_ON_BG, 18, hk::KNOCKOUT_ON_BORDER, 1)
	                                       : box(hk::KNOCKOUT_OFF_BG, 18, hk::SHEET_BORDER, 1));
	_knockout_title->set_text(qtext(_knockout ? hk::KNOCKOUT_MODE : hk::CLASSIC));
	// The note takes the number of other players, so with 4 seats it is given 3. That is why a
	// change of seats also restyles this row.
	_knockout_note->set_text(_knockout ? qtext(hk::KNOCKOUT_NOTE, {std::to_string(_players - 1)})
	                                   : qtext(hk::KNOCKOUT_OFF_NOTE));
	const double lines = _knockout_title->size().height() + _knockout_note->size().height();
	const double top = (_knockout_row->size().height() - lines) / 2.0;
	_knockout_title->setPos(0, top);
	_knockout_note->setPos(0, top + _knockout_title->size().height());
}

void HomeScreen::_on_seats_chosen(int count) {
	// The count is clamped before use. Preview, seat buttons, knockout note and both hints all
	// depend on it, so each is refreshed here.
	_players = std::clamp(count, SettingsStore::MIN_PLAYERS, SettingsStore::MAX_PLAYERS);
	if (_table_preview != nullptr) {
		_table_preview->set_players(_players);
	}
	_style_seat_buttons();
	_style_knockout();
	_rewrite_hints();
}

void HomeScreen::_on_knockout_toggled(bool on) {
	_knockout = on;
	TabletopMotion::tick();
	_style_knockout();
	_rewrite_hints();
}

void HomeScreen::_close_sheet() {
	if (_sheet != nullptr) {
		Panel* sheet = _sheet;
		// The controls are children of the sheet and go with it, so every pointer to them is
		// cleared here. Otherwise _rewrite_hints at the end would write into a label that is about
		// to be freed.
		_sheet = nullptr;
		_seat_buttons.clear();
		_table_preview = nullptr;
		_setup_note = nullptr;
		_knockout_row = nullptr;
		_knockout_title = nullptr;
		_knockout_note = nullptr;
		_deal_btn = nullptr;
		_cancel_btn = nullptr;
		// Out of the scene at once; freed once the tap that closed it has returned.
		free_later(sheet);
	}
	if (_actions_box != nullptr) {
		_actions_box->setVisible(true);
		TabletopMotion::arrive(_actions_box, 0.0);
	}
	_rewrite_hints();
}

void HomeScreen::_deal() {
	Json& settings = SettingsStore::data();
	settings[std::string(settings_keys::PLAYERS)] = _players;
	Json& rules = settings[std::string(settings_keys::RULES)];
	// Indexing adds an empty entry when there is none, and a stored value of another type cannot
	// take a named field, so both become an empty object. An existing object keeps its other
	// rules.
	if (!rules.is_object()) {
		rules = Json::object();
	}
	rules[std::string(rule_keys::KNOCKOUT)] = _knockout;
	// Saved before the scene changes, so the choices are on record by the time the table takes
	// over.
	SettingsStore::save();
	SceneCurtain::change(this, std::string(SceneCurtain::TABLE));
}

void HomeScreen::_on_online() {
	// Stores the seat count only; the knockout choice is written by _deal.
	SettingsStore::data()[std::string(settings_keys::PLAYERS)] = _players;
	SettingsStore::save();
	SceneCurtain::change(this, std::string(SceneCurtain::LOBBY));
}

void HomeScreen::_open_board() {
	// A board still open is dropped without its closing motion, and a new one is built for each
	// opening.
	if (_board) {
		free_later(_board.data());
		_board.clear();
	}
	if (!sheets().board) {
		log_line(hk::LOG_TAG, "the leaderboard is not part of this build");
		return;
	}
	QPointer<HomeScreen> self(this);
	QGraphicsObject* board = sheets().board(*this, player_name(), [self] {
		if (self) {
			self->_close_board();
		}
	});
	// The factory brings the board in with the sheet motion.
	_board = board;
	if (board != nullptr) {
		board->setZValue(layers::LEADERBOARD);
	}
}

void HomeScreen::_close_board() {
	QPointer<QGraphicsObject> board = _board;
	// Cleared before the closing motion starts, so a back request during the motion goes on to the
	// next layer and does not close the same board twice.
	_board.clear();
	if (!board) {
		return;
	}
	// The closing motion works on a KitItem; any other item is deleted without it. The callback
	// checks the pointer again, as the board may be freed before the motion ends.
	if (auto* kit = dynamic_cast<KitItem*>(board.data())) {
		TabletopMotion::sheet_out(kit, [board] {
			if (board) {
				board->deleteLater();
			}
		});
	} else {
		board->deleteLater();
	}
}

void HomeScreen::_open_settings() {
	if (_sheet != nullptr) {
		_close_sheet();
	}
	// The settings screen is made on first use and kept, so later openings only call
	// _settings_open with the current values. _apply_settings clears it, after which the next
	// opening makes a new one.
	if (!_settings_screen) {
		if (!sheets().settings) {
			log_line(hk::LOG_TAG, "the settings screen is not part of this build");
			return;
		}
		QPointer<HomeScreen> self(this);
		HomeSheets::Settings made = sheets().settings(*this, [self](const Json& settings) {
			if (self) {
				// Applying rebuilds every control, the settings screen included: not from inside its call.
				QTimer::singleShot(0, self.data(), [self, settings] {
					if (self) {
						self->_apply_settings(settings);
					}
				});
			}
		});
		_settings_screen = made.item;
		_settings_open = std::move(made.open);
		_settings_close = std::move(made.close);
		if (_settings_screen) {
			_settings_screen->setZValue(layers::SETTINGS_SCREEN);
		}
	}
	if (_settings_open) {
		_settings_open(SettingsStore::rules(), SettingsStore::data());
	}
}

void HomeScreen::_apply_settings(const Json& settings) {
	// The store is updated first, then the language, terms and members are read back from it, so
	// the controls built at the end show the values as stored.
	SettingsStore::apply(settings);
	Strings::set_locale(SettingsStore::locale());
	Strings::set_terms(SettingsStore::terms());
	_players = SettingsStore::players();
	_knockout = SettingsStore::rules().knockout;
	_settings_screen.clear();
	_settings_open = nullptr;
	_settings_close = nullptr;
	// The pointers to the sheet and its controls are dropped by hand because _close_sheet would
	// bring back and animate an actions column that is about to go.
	_sheet = nullptr;
	_board.clear();
	_staged.clear();
	_seat_buttons.clear();
	_table_preview = nullptr;
	_setup_note = nullptr;
	_knockout_row = nullptr;
	_knockout_title = nullptr;
	_knockout_note = nullptr;
	_deal_btn = nullptr;
	_cancel_btn = nullptr;
	_fan.clear();
	// Every control goes (the screen's own background is drawn by the screen itself), the settings
	// screen that handed the settings over included: detached now, freed after its call returned.
	const QList<QGraphicsItem*> children = childItems();
	// childItems() returned a copy of the list, so detaching children inside the loop does not
	// disturb it. Items that are not graphics objects have no deleteLater and are deleted on the
	// spot.
	for (QGraphicsItem* child : children) {
		if (QGraphicsObject* object = child->toGraphicsObject()) {
			free_later(object);
		} else {
			delete child;
		}
	}
	_crown = nullptr;
	_actions_box = nullptr;
	_play_hint = nullptr;
	_board_btn = nullptr;
	_settings_btn = nullptr;
	_local_invite = nullptr;
	_online_invite = nullptr;
	_presence_label = nullptr;
	// Runs last, when the old children are detached and the pointers cleared. It also calls
	// _refresh_presence, so the new line shows the counts already known.
	_build();
}

}  // namespace kadi
