#include "game/table/table_screen.h"

#include <algorithm>
#include <array>
#include <span>

#include <QBrush>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QRandomGenerator>
#include <QScreen>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "fx/animation_director.h"
#include "game/table/kadi_shout.h"
#include "game/table/program_end.h"
#include "game/table/round_end.h"
#include "game/table/table_layout.h"
#include "game/table/table_leave.h"
#include "game/table/table_net.h"
#include "game/table/table_outputs.h"
#include "game/table/table_play_log.h"
#include "game/table/table_scenario.h"
#include "game/table/table_stage.h"
#include "game/table/table_keys.h"
#include "game/table/table_toolbar.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "meta/meta_keys.h"
#include "net/net_link.h"
#include "platform/log.h"
#include "platform/rng.h"
#include "platform/user_args.h"
#include "players/bot.h"

namespace kadi {

namespace {

DirectorFactory& director_factory() {
	static DirectorFactory factory;
	return factory;
}

CaptureFactory& capture_factory() {
	static CaptureFactory factory;
	return factory;
}

// Colours of the placeholder rows (the shared panel, outline and text inks).
constexpr QRgb TABLE_INK = 0xff11131f;
constexpr QRgb PANEL_INK = 0xff1b1e30;
constexpr QRgb PANEL_BORDER = 0xff777e9e;
constexpr QRgb TEXT_INK = 0xffe8e8f2;
constexpr int ROW_FONT_SIZE = 18;
constexpr double ROW_TEXT_INSET = 14.0;

// Where the placeholder rows stand, in design units: the opponents, the status line, the piles,
// the action row and the hand zone, top to bottom.
constexpr double ROW_INSET = 32.0;
constexpr double ROW_WIDTH = TableScreen::DESIGN_WIDTH - 2 * ROW_INSET;
constexpr QRectF OPPONENTS_ROW_RECT(ROW_INSET, 40.0, ROW_WIDTH, 220.0);
constexpr QRectF STATUS_ROW_RECT(ROW_INSET, 270.0, ROW_WIDTH, 36.0);
constexpr QRectF PILE_ROW_RECT(ROW_INSET, 316.0, ROW_WIDTH, 260.0);
constexpr QRectF ACTION_ROW_RECT(ROW_INSET, 586.0, ROW_WIDTH, 66.0);
constexpr QRectF HAND_ROW_RECT(ROW_INSET, 662.0, ROW_WIDTH, 400.0);

bool is_headless_platform() {
	const QString name = QGuiApplication::platformName();
	return name == QLatin1String(table_keys::OFFSCREEN_PLATFORM.data()) ||
	       name == QLatin1String(table_keys::MINIMAL_PLATFORM.data());
}

}  // namespace

TableScreen::TableScreen(QGraphicsItem* parent)
    : QGraphicsObject(parent), _round_end(std::make_unique<RoundEnd>(*this)),
      _play_log(std::make_unique<TablePlayLog>(*this)), _net(std::make_unique<TableNet>(*this)),
      _scenario(std::make_unique<TableScenario>(*this)), _leave(std::make_unique<TableLeave>(*this)) {
	connect(_round_end.get(), &RoundEnd::results_shown, this, &TableScreen::round_ended);
	// later: the home of the results sheet asks before a match in progress is given up.
	connect(_round_end.get(), &RoundEnd::home_requested, this, [this] { _go_home(); });
	connect(_round_end.get(), &RoundEnd::log_requested, this, [this] { _show_history(); });
}

TableScreen::~TableScreen() {
	// Every waiting step unwinds now, while the screen is still whole: each sees its wait cut short
	// (or _closing) and returns without touching anything.
	_closing = true;
	// The toolbar and the shout (with the settings screen) hold only weak ties to their items.
	delete _shout;
	_shout = nullptr;
	delete _toolbar;
	_toolbar = nullptr;
	// The input and its chooser go first: nothing of the screen is read through them from here.
	delete _input;
	_input = nullptr;
	if (_frame_timer != NO_TIMER) {
		motion::cancel_tick(_frame_timer);
		_frame_timer = NO_TIMER;
	}
	_waits.close();
	// The stage and its director go before the items they animate, so that no step of theirs
	// resumes into a half-freed table.
	delete _stage;
	_stage = nullptr;
	// Items under the screen (and the animations they own) go before the members they may read.
	const auto children = childItems();
	for (QGraphicsItem* child : children) {
		delete child;
	}
	_row_texts.clear();
	_opponents_row = _status_row = _pile_row = _action_row = _hand_row = nullptr;
	_director.reset();
	_waits.close();
	_flush_capture();
	_close_link();
}

std::int64_t TableScreen::_random_seed() {
	return QRandomGenerator::global()->bounded(static_cast<qint64>(1), static_cast<qint64>(MAX_RANDOM_SEED + 1));
}

void TableScreen::_show_history() { _play_log->show(); }

void TableScreen::_close_history() { _play_log->close(); }

QRectF TableScreen::boundingRect() const { return QRectF(QPointF(0, 0), _design_size); }

void TableScreen::set_design_size(const QSizeF& size) {
	if (size.isEmpty() || size == _design_size) {
		return;
	}
	prepareGeometryChange();
	_design_size = size;
	if (scene() != nullptr) {
		scene()->setSceneRect(QRectF(QPointF(0, 0), size));
	}
	if (_views != nullptr) {
		_views->lay_out(size);
	}
	if (_stage != nullptr) {
		if (auto* overlay = dynamic_cast<KitItem*>(_stage->overlay())) {
			overlay->set_size(size);
		}
	}
	// The Kadi aura rims the whole table, not the size it was built at.
	if (_shout != nullptr && _shout->aura() != nullptr) {
		_shout->aura()->set_size(size);
	}
}

void TableScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	painter->fillRect(boundingRect(), QColor::fromRgba(TABLE_INK));
}

void TableScreen::set_director_factory(DirectorFactory factory) { director_factory() = std::move(factory); }

void TableScreen::set_capture_factory(CaptureFactory factory) { capture_factory() = std::move(factory); }

void TableScreen::set_settings_factory(SettingsScreenFactory factory) {
	TableToolbar::set_settings_factory(std::move(factory));
}

void TableScreen::supply_options(TableOptions options) { _supplied = std::move(options); }

TableOptions TableScreen::_cmdline_options() const {
	return _supplied ? *_supplied : parse_options(user_arguments());
}

void TableScreen::set_up() {
	if (_set_up_done) {
		return;
	}
	_set_up_done = true;

	// Options.
	const TableOptions options = _cmdline_options();
	_auto = options.auto_mode;
	_force_handheld = options.as_phone;
	_auto_animation_pacing = _auto && options.think < 0.0;
	_hide_opponents = options.hide_bots;
	_random_players = options.random_players;
	_no_record = options.no_record;
	_turn_seconds_override = options.turn_seconds;
	_leave_after = options.leave_after;
	_scenario_path = options.scenario;
	_scenario_step = options.scenario_step;

	// Capture wish: never with a scenario.
	_capture_requested =
		(_auto || options.capture.has_value() || SettingsStore::record_games()) && _scenario_path.empty();
	_capture_path = options.capture.value_or(std::string());

	// Play-again hold: -1.0 is the mark of a "--play-again" given without a number.
	if (options.play_again) {
		_play_again_hold =
			*options.play_again == -1.0 ? PLAY_AGAIN_DEFAULT_HOLD : std::max(*options.play_again, PLAY_AGAIN_MIN_HOLD);
	}

	// Settings, then the run's overrides, in a layer of their own that saving never writes (an
	// Apply on the settings screen saves what they cover).
	SettingsStore::load_from_disk();
	if (!options.locale.empty()) {
		Strings::set_locale(options.locale);
		SettingsStore::set_override(settings_keys::LOCALE, options.locale);
	} else {
		Strings::set_locale(SettingsStore::locale());
	}
	Strings::set_terms(SettingsStore::terms());
	if (options.players > 0) {
		SettingsStore::set_override(settings_keys::PLAYERS,
		                            std::clamp(options.players, SettingsStore::MIN_PLAYERS, SettingsStore::MAX_PLAYERS));
	}
	if (options.knockout) {
		SettingsStore::set_rule_override(rule_keys::KNOCKOUT, true);
	}
	if (options.threshold > 0) {
		SettingsStore::set_rule_override(rule_keys::MATCH_SCORE_THRESHOLD, options.threshold);
	}
	if (options.think >= 0.0) {
		SettingsStore::set_override(settings_keys::THINK, options.think);
	}
	if (options.anim >= 0.0) {
		SettingsStore::set_override(settings_keys::ANIM, options.anim);
	}
	think_seconds = _auto_animation_pacing ? 0.0 : SettingsStore::think_seconds();

	// A screenshot keeps the window as the harness made it.
	if (options.shot.empty()) {
		_size_window();
	}

	// The director (a stand-in until one is installed) and the capture writer.
	if (director_factory()) {
		_director = director_factory()(*this);
	}
	if (!_director) {
		_stage = new TableStage(*this);
		_director = std::make_unique<StageDirector>(_stage->director());
	}
	_director->speed_scale = SettingsStore::anim_speed();
	_director->blocking_callouts = !_auto;
	_director->haptics = SettingsStore::haptics();
	if (_capture_requested && capture_factory()) {
		_capture = capture_factory()(*this, _capture_path);
	}

	// later: the Kadi aura, the hand browser, the action row and toolbar.
	_build_rows();
	_build_input();
	_build_views();
	if (_views != nullptr && _toolbar == nullptr) {
		_toolbar = new TableToolbar(*this, _views->action_row(), _views->score_chip());
		_shout = new KadiShout(*this, *_toolbar);
		_toolbar->set_shout(_shout);
		_toolbar->_apply_audio();
	}
	// The layout pass runs now, on the window set up above, and again once this frame's work is
	// done; the first pass only notes the window's size.
	_layout = new TableLayout(*this);
	_layout->_add_edge_fade(_views->hand(), "left");
	_layout->_add_edge_fade(_views->hand(), "right");
	_layout->_apply_layout();
	QMetaObject::invokeMethod(_layout, &TableLayout::_apply_layout, Qt::QueuedConnection);
	if (_stage != nullptr && _views != nullptr && _stage->director() != nullptr) {
		// The hand's and the heap's own motions read their durations from the director's table.
		const AnimationTiming& timing = _stage->director()->timing;
		_views->hand()->set_timing(HandFan::Timing{timing.hand_reflow, timing.turn_wave_stagger});
		_views->piles()->set_timing(PileRow::Timing{timing.heap_step});
	}
	_last_frame_ms = monotonic_ms();
	_schedule_frame();

	// The hand-over, taken once; else a local round.
	if (Launch::pending()) {
		Launch::Handover handover = Launch::consume();
		_mode = handover.mode;
		_seat = handover.seat;
		_link = std::move(handover.link);
		_net_roster = std::move(handover.roster);
		_net->_listen_to_link();
		_start_round(handover.seed);
	} else {
		_start_round(options.seed != 0 ? options.seed : _random_seed());
	}
	// The film and screenshot runs.
	_start_outputs(options);
}

void TableScreen::_start_outputs(const TableOptions& options) {
	_outputs = new TableOutputs(*this);
	_outputs->start(options);
}

void TableScreen::_size_window() {
	if (scene() == nullptr || is_headless_platform()) {
		return;
	}
	const QList<QGraphicsView*> views = scene()->views();
	if (views.isEmpty() || views.first() == nullptr) {
		return;
	}
	QWidget* window = views.first()->window();
	QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
	if (screen == nullptr) {
		return;
	}
	const QRect usable = screen->availableGeometry();
	const int height = static_cast<int>(std::min(usable.height() * WINDOW_HEIGHT_SHARE, WINDOW_MAX_HEIGHT));
	const int width = static_cast<int>(height * WINDOW_PORTRAIT);
	window->setWindowState(Qt::WindowNoState);
	window->resize(width, height);
	window->move(usable.center() - QPoint(width / 2, height / 2));
}

// ---- Rounds ---------------------------------------------------------------------------------

void TableScreen::_seat_local(std::int64_t game_seed) {
	int count = SettingsStore::players();
	if (_random_players) {
		Rng draw(game_seed);
		count = static_cast<int>(draw.range(SettingsStore::MIN_PLAYERS, SettingsStore::MAX_PLAYERS));
	}
	_players.clear();
	if (_auto) {
		const std::vector<CastRow> roster = Bot::full_roster_for(game_seed);
		for (int seat = 0; seat < count && seat < static_cast<int>(roster.size()); ++seat) {
			const CastRow& row = roster[static_cast<std::size_t>(seat)];
			_players.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
		}
		return;
	}
	_players.push_back(std::make_shared<Human>(Strings::text(string_keys::PLAYER_YOU)));
	const std::vector<CastRow> cast = Bot::cast_for(game_seed);
	for (int seat = 1; seat < count && seat - 1 < static_cast<int>(cast.size()); ++seat) {
		const CastRow& row = cast[static_cast<std::size_t>(seat - 1)];
		_players.push_back(std::make_shared<Bot>(Strings::text(row.key), row.style));
	}
}

void TableScreen::_tell_bots_the_deck() {
	for (const auto& player : _players) {
		if (auto* bot = dynamic_cast<Bot*>(player.get())) {
			bot->set_deck_spec(_rules.deck_count, _rules.jokers_per_deck);
		}
	}
}

QCoro::Task<> TableScreen::_start_round(std::int64_t game_seed) {
	if (!_scenario_path.empty()) {
		co_await _scenario->_start_scenario();
		co_return;
	}
	_bank_match();
	const bool carry = _match_continues();
	_round_end->_close_results();
	if (_views != nullptr) {
		_views->piles()->free_pick_hint();
	}
	if (_mode == Launch::Mode::LOCAL) {
		if (!carry) {
			_seat_local(game_seed);
		}
	} else {
		// A networked table seats the lobby's roster every round; a client then follows its host.
		if (!_net->_seat_from_lobby(game_seed, carry)) {
			if (_auto) {
				end_program(CANNOT_GO_ON_EXIT);  // nobody is there to leave the table
			}
			co_return;
		}
		if (!_net->runs_engine()) {
			co_return;
		}
	}
	// Rules whose hands would not fit the deck at this table are refused by the store.
	_rules = SettingsStore::rules(static_cast<int>(_players.size()));
	_tell_bots_the_deck();

	const int count = static_cast<int>(_players.size());
	std::array<bool, MAX_SEATS> out{};
	std::size_t out_count = 0;
	if (carry) {
		out_count = std::min<std::size_t>(_match_out.size(), out.size());
		for (std::size_t s = 0; s < out_count; ++s) {
			out[s] = _match_out[s];
		}
	}
	// Every round of a table numbers its events from 1 again.
	KadiEngine::Result dealt =
		KadiEngine::new_round(count, _rules, game_seed, 0, std::span<const bool>(out.data(), out_count));
	_state = std::move(dealt.state);
	++_round_generation;
	if (carry) {
		const std::vector<int> totals = _as_scores(_match_scores, count);
		for (int s = 0; s < count && s < MAX_SEATS; ++s) {
			_state->scores[static_cast<std::size_t>(s)] = totals[static_cast<std::size_t>(s)];
		}
	}
	_adopt(_state->view_for(_seat), _own_moves());
	_demand_owner = -1;
	const Json events = std::move(dealt.events);
	_play_log->clear();
	_observe(events);
	_capture_round_start(game_seed);
	_net->publish(events);
	if (_views != nullptr) {
		_views->hand()->clear_order();
	}
	if (_input != nullptr) {
		_input->_just_picked.clear();
	}
	_fresh.clear();
	_absorb_events(events);

	const int round = _round_generation;
	QPointer<TableScreen> self(this);
	const bool played = co_await _play_deal(events);
	if (!played || !_is_current(self) || _round_generation != round) {
		co_return;
	}
	_drive();
}

QCoro::Task<bool> TableScreen::_play_deal(Json events) {
	const int seats = _state ? _state->player_count() : static_cast<int>(_players.size());
	const int generation = _begin_motion(std::vector<int>(static_cast<std::size_t>(std::max(seats, 0)), 0),
	                                     _own_hand(), events);
	_refresh();
	const int view = _view_generation;
	QPointer<TableScreen> self(this);
	if (!co_await _waits.frame() || !_is_current(self)) {
		co_return false;
	}
	if (!_alive() || _view_generation != view) {
		_end_motion(generation);
		co_return false;
	}
	co_await _director->play(events);
	if (!_is_current(self)) {
		co_return false;
	}
	_end_motion(generation);
	if (!_alive()) {
		co_return false;
	}
	_refresh();
	co_return true;
}

void TableScreen::stage_position(GameState state, Players players) {
	_mode = Launch::Mode::LOCAL;
	_link.reset();
	_seat = 0;
	_players = std::move(players);
	_rules = state.rules();
	_state = std::move(state);
	++_round_generation;
	_tell_bots_the_deck();
	_round_end->_close_results();
	if (_views != nullptr) {
		_views->piles()->free_pick_hint();
		_views->hand()->clear_order();
	}
	Json eliminated = Json::array();
	for (int s = 0; s < _state->player_count(); ++s) {
		eliminated.push_back(static_cast<bool>(_state->eliminated[static_cast<std::size_t>(s)]));
	}
	Json payload = Json::object();
	payload[event_keys::PLAYERS] = _state->player_count();
	payload[event_keys::ELIMINATED] = std::move(eliminated);
	payload[event_keys::HAND_SIZE] = _rules.hand_size;
	payload[event_keys::TOP] = card_code(_state->top_card());
	Json events = Json::array();
	events.push_back(Events::make(_state->next_seq(), Events::CARDS_DEALT, payload));
	_play_log->clear();
	_observe(events);
	_absorb_events(events);
	_adopt(_state->view_for(_seat), _own_moves());
	_demand_owner = -1;
	_round_points.clear();
	_knocked_out.clear();
	_match_loser = -1;
	_fresh.clear();
	_end_motion();
	_refresh();
}

void TableScreen::_bank_match() {
	if (!_state) {
		return;
	}
	if (_state->phase == Phase::MATCH_OVER) {
		_match_scores.clear();
		_match_out.clear();
		return;
	}
	const int count = _state->player_count();
	_match_scores.assign(_state->scores.begin(), _state->scores.begin() + count);
	_match_out.assign(_state->eliminated.begin(), _state->eliminated.begin() + count);
}

bool TableScreen::_match_continues() const {
	if (_match_scores.empty() || _players.empty()) {
		return false;
	}
	return std::any_of(_match_scores.begin(), _match_scores.end(), [](int total) { return total > 0; });
}

std::vector<int> TableScreen::_as_scores(const std::vector<int>& source, int count) {
	std::vector<int> out(static_cast<std::size_t>(std::max(count, 0)), 0);
	for (std::size_t s = 0; s < out.size() && s < source.size(); ++s) {
		out[s] = source[s];
	}
	return out;
}

ConfirmSheet* TableScreen::leave_sheet() const { return _leave->sheet(); }

void TableScreen::_go_home() { _leave->go_home(); }

void TableScreen::_ask_to_leave() { _leave->ask(); }

void TableScreen::_dismiss_leave() { _leave->dismiss(); }

void TableScreen::back_request() { _leave->back_request(); }

void TableScreen::_leave_now() {
	_close_link();
	// later: through the scene curtain to the home screen; the program changes screens.
	emit leave_requested();
}

void TableScreen::_close_link() {
	// A client says goodbye, a host ends its game.
	if (_link) {
		_link->close();
	}
	_link.reset();
}

bool TableScreen::_is_shown() const { return !_closing && scene() != nullptr && isVisible(); }

bool TableScreen::_alive() const {
	return _view.is_object() && !_view.empty() && _is_shown() && _hand_row != nullptr;
}

// ---- Capture seam -----------------------------------------------------------------------------

void TableScreen::_capture_round_start(std::int64_t seed) {
	if (!_capture_requested && _scenario_path.empty() && SettingsStore::record_games()) {
		_capture_requested = true;
		if (capture_factory()) {
			_capture = capture_factory()(*this, _capture_path);
		}
	}
	if (_capture && _state) {
		_capture->round_started(*_state, _players, seed);
	}
}

void TableScreen::_flush_capture() {
	if (_capture) {
		_capture->flush();
	}
}

// ---- Frames -----------------------------------------------------------------------------------

void TableScreen::_schedule_frame() {
	QPointer<TableScreen> self(this);
	// On the animations' own tick: the frame and the motions it drives wake the loop once.
	_frame_timer = motion::on_next_tick([self] {
		if (!_is_current(self)) {
			return;
		}
		self->_frame_timer = NO_TIMER;
		self->_on_frame_tick();
	});
}

void TableScreen::_on_frame_tick() {
	const std::int64_t now = monotonic_ms();
	const double seconds = static_cast<double>(now - _last_frame_ms) / 1000.0;
	_last_frame_ms = now;
	_schedule_frame();
	QPointer<TableScreen> self(this);
	// Steps waiting for this frame go first; what they wait for next is the frame after.
	_waits.next_frame();
	if (!_is_current(self)) {
		return;
	}
	_frame(seconds);
}

// ---- Placeholder rows -------------------------------------------------------------------------

void TableScreen::_build_rows() {
	if (_hand_row != nullptr) {
		return;
	}
	QFont font;
	font.setPixelSize(ROW_FONT_SIZE);
	const auto make_row = [this, &font](const QRectF& rect) {
		auto* row = new QGraphicsRectItem(rect, this);
		row->setBrush(QColor::fromRgba(PANEL_INK));
		row->setPen(QPen(QColor::fromRgba(PANEL_BORDER), 1.0));
		auto* text = new QGraphicsSimpleTextItem(row);
		text->setFont(font);
		text->setBrush(QColor::fromRgba(TEXT_INK));
		text->setPos(rect.topLeft() + QPointF(ROW_TEXT_INSET, ROW_TEXT_INSET / 2));
		_row_texts[row] = text;
		return row;
	};
	_opponents_row = make_row(OPPONENTS_ROW_RECT);
	_status_row = make_row(STATUS_ROW_RECT);
	_pile_row = make_row(PILE_ROW_RECT);
	_action_row = make_row(ACTION_ROW_RECT);
	_hand_row = make_row(HAND_ROW_RECT);
}

void TableScreen::_build_input() {
	if (_input != nullptr) {
		return;
	}
	_input = new TableInput(this, [this] { return _input_facts(); });
	_input->set_refresh([this] { _refresh(); });
	connect(_input, &TableInput::move_chosen, this, [this](const Json& move) { _submit(move); });
	// A thumb that has just touched a card is kept off the toolbar for a moment.
	connect(_input, &TableInput::toolbar_guard_requested, this, [this](double seconds) {
		if (_shout != nullptr) {
			_shout->_guard_toolbar(seconds);
		}
	});
	// later: a host's count of the own seat as present.
}

TableInput::Facts TableScreen::_input_facts() const {
	TableInput::Facts facts;
	facts.legal = _legal;
	facts.my_turn = _actor() == _seat;
	facts.declare_open = json_int32(member(_view, state_keys::DECLARE_PENDING), -1) == _seat;
	facts.penalty_stack = json_int32(member(_view, state_keys::PENALTY_STACK), 0);
	facts.alive = _alive();
	facts.table_size = boundingRect().size();
	if (_views != nullptr) {
		facts.hand_top = _views->hand()->mapRectToItem(this, _views->hand()->rect()).top();
	} else {
		facts.hand_top = _hand_row != nullptr ? _hand_row->mapRectToParent(_hand_row->rect()).top() : -1.0;
	}
	return facts;
}

void TableScreen::_build_views() {
	if (_views != nullptr) {
		return;
	}
	_views = new TableViews(this);
	_views->set_desktop(TableLayout::_is_desktop());
	_views->lay_out(boundingRect().size());
	// The placeholder rows give way to the views (the hand row stays as the mark of a built table).
	for (QGraphicsRectItem* row : {_opponents_row, _status_row, _pile_row, _action_row, _hand_row}) {
		if (row != nullptr) {
			row->setVisible(false);
		}
	}
	HandFan* hand = _views->hand();
	PileRow* piles = _views->piles();
	connect(hand, &HandFan::order_changed, this, [this] { _refresh(); });
	connect(piles, &PileRow::draw_requested, this, [this] {
		// The row is repainted only after a batch has played, so while one plays it still shows the
		// draw it offered before: the moves in force now decide.
		const bool offered = std::any_of(_legal.begin(), _legal.end(), [](const Json& move) {
			return json_string(member(move, action_keys::TYPE)) == LegalMoves::DRAW;
		});
		if (offered) {
			_submit(Json{{std::string(action_keys::TYPE), std::string(LegalMoves::DRAW)}});
		}
	});
	if (_input != nullptr) {
		connect(hand, &HandFan::card_pressed, _input, &TableInput::on_card_pressed);
		connect(hand, &HandFan::card_refused, _input, &TableInput::_on_card_refused);
		connect(hand, &HandFan::card_hold_committed, _input, &TableInput::_on_card_hold_committed);
		connect(piles, &PileRow::card_dropped, _input, &TableInput::on_card_dropped);
	}
	connect(piles, &PileRow::history_requested, this, [this] { _show_history(); });
	// At a host, a card pressed by the own person counts the seat as present.
	connect(hand, &HandFan::card_pressed, this, [this] { _net->own_seat_active(); });
	connect(hand, &HandFan::card_refused, this, [this] { _net->own_seat_active(); });
}

TableFacts TableScreen::_view_facts() const {
	TableFacts facts;
	facts.view = _view;
	facts.legal = _legal;
	facts.seat = _seat;
	facts.actor = _actor();
	const int seats = static_cast<int>(_hand_counts().size());
	for (int seat = 0; seat < seats; ++seat) {
		facts.names.push_back(_name_of(seat));
	}
	facts.live_counts = _live_counts;
	for (const auto& [seat, grudge] : _grudges) {
		facts.grudges[seat] = SeatGrudge{grudge.from, grudge.count};
	}
	facts.open_cards = OpponentsRow::open_hands(_auto, _hide_opponents, SettingsStore::reveal_bot_hands(),
	                                            _state ? &*_state : nullptr);
	facts.match_score_threshold = _rules.match_score_threshold;
	facts.demand_owner = _demand_owner;
	facts.top_owner = _play_log->owner_of_top(json_string(member(_view, state_keys::TOP_CARD)));
	if (_input != nullptr) {
		facts.selected = _input->_selected;
		facts.just_picked = _input->_just_picked;
	}
	for (const FreshMark& mark : _fresh) {
		facts.fresh.push_back(ArrivalMark{mark.code, mark.sender});
	}
	facts.released = _released;
	facts.hidden_arrivals = _hidden_arrivals;
	facts.text_about = [this](std::string_view key, int seat) { return _text_about(key, seat); };
	return facts;
}

void TableScreen::_show_row(QGraphicsRectItem* row, const std::string& text) {
	auto found = _row_texts.find(row);
	if (found == _row_texts.end() || found->second == nullptr) {
		return;
	}
	const QString shown = QString::fromStdString(text);
	if (found->second->text() != shown) {
		found->second->setText(shown);
	}
}

std::string TableScreen::_name_of(int seat) const {
	if (seat >= 0 && seat < static_cast<int>(_players.size()) && _players[static_cast<std::size_t>(seat)]) {
		return _players[static_cast<std::size_t>(seat)]->name;
	}
	if (_net_roster.is_array() && seat >= 0 && seat < static_cast<int>(_net_roster.size())) {
		const std::string name = json_string(member(_net_roster[static_cast<std::size_t>(seat)], table_keys::ROSTER_NAME));
		if (!name.empty()) {
			return name;
		}
	}
	return Strings::text(table_keys::NET_SOMEBODY);
}

std::string TableScreen::_text_about(std::string_view key, int seat) const {
	if (seat == _seat) {
		const std::string own = std::string(key) + std::string(string_keys::SELF_SUFFIX);
		if (Strings::has(own)) {
			return Strings::text(own);
		}
	}
	return Strings::text(key, {_name_of(seat)});
}

void TableScreen::_refresh() {
	if (!_alive()) {
		return;
	}
	// The opponents, the piles, the status line and score chip, then the hand, each repainting
	// only on change, then the hand's edge fades. later: the action row and toolbar.
	if (_views != nullptr) {
		if (scene() != nullptr && !scene()->views().isEmpty() && scene()->views().first() != nullptr) {
			const QGraphicsView* window = scene()->views().first();
			const QTransform& scale = window->transform();
			_views->set_render_scale(std::max(scale.m11(), scale.m22()) * window->devicePixelRatioF());
		}
		if (_views->refresh(_view_facts()) && _input != nullptr) {
			// The fan played the pick's effect once.
			_input->_just_picked.clear();
		}
	}
	_refresh_actions(_view);
	if (_input != nullptr) {
		_input->_refresh_chain_choices();
	}
	if (_layout != nullptr) {
		_layout->_sync_edge_fades();
	}
}

void TableScreen::_refresh_actions(const Json& view) {
	if (_shout != nullptr) {
		_shout->_refresh_kadi_marks(view);
	}
	if (_toolbar != nullptr) {
		_toolbar->_refresh_actions(view);
	}
}

std::vector<std::string> TableScreen::_own_hand() const {
	std::vector<std::string> out;
	const Json& hand = member(_view, state_keys::HAND);
	if (hand.is_array()) {
		for (const Json& code : hand) {
			out.push_back(json_string(code));
		}
	}
	return out;
}

std::vector<int> TableScreen::_hand_counts() const {
	std::vector<int> out;
	const Json& counts = member(_view, state_keys::HAND_COUNTS);
	if (counts.is_array()) {
		for (const Json& count : counts) {
			out.push_back(json_int32(count, 0));
		}
	}
	return out;
}

int TableScreen::_phase() const { return json_int32(member(_view, state_keys::PHASE), -1); }

}  // namespace kadi
