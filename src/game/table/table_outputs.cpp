/*
 * Starts at most one picture run as a coroutine that awaits the table's frames, so the event loop
 * goes on between them. The screenshot path stages layers through the table's own calls, lets each
 * settle before the next and leaves the drawing to the layout. The film path grabs sampled frames,
 * shrinks each to a marked cell as it arrives and joins the cells at the end. A run that completes
 * ends the program itself, so whoever decides when the round may end it must ask runs after start.
 */
#include "game/table/table_outputs.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPointer>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/table/program_end.h"
#include "game/table/round_end.h"
#include "game/table/table_layout.h"
#include "game/table/table_net.h"
#include "game/table/table_screen.h"
#include "game/input/table_input.h"
#include "locale/text_format.h"
#include "net/net_link.h"
#include "platform/paths.h"

namespace kadi {

namespace {

constexpr std::string_view FAILED = "could not write ";
const QColor TICK_COLOUR = QColor::fromRgbF(1.0f, 0.3f, 0.3f);
constexpr int TICK_STEP = 4;
constexpr int TICK_WIDTH = 2;
constexpr int TICK_HEIGHT = 6;
constexpr int TICK_MARGIN = 2;

}  // namespace

TableOutputs::TableOutputs(TableScreen& table) : QObject(&table), _table(table) {}

TableOutputs::~TableOutputs() = default;

void TableOutputs::start(const TableOptions& options) {
	// Set before either coroutine begins, because the end rules of an automatic run read it once
	// set-up is over and then hold back their own exit.
	_runs = !options.film.empty() || !options.shot.empty();
	if (!options.film.empty()) {
		// The task is not awaited: the coroutine carries on after start returns, which is why it
		// takes its path by value and not as a reference into options.
		_film(options.film, options.film_after, options.film_frames, options.film_every);
		return;
	}
	if (!options.shot.empty()) {
		Staging staging;
		staging.dropped = options.open_dropped;
		staging.left = options.open_left;
		staging.ended = options.open_ended;
		staging.chain = options.open_chain;
		staging.kadi = options.open_kadi;
		staging.knockout = options.open_knockout;
		staging.history = options.open_history;
		_screenshot_after(options.shot, options.shot_frames, staging);
	}
}

QCoro::Task<> TableOutputs::_screenshot_after(std::string path, int frames, Staging staging) {
	// Turns null when the table is destroyed during a wait. The lambda below holds its own copy
	// and lives in this coroutine's frame, so its capture lasts through each wait.
	QPointer<TableScreen> self(&_table);
	// Waits count the table's frames; false when the table went away first.
	auto wait_frames = [self](int count) -> QCoro::Task<bool> {
		for (int i = 0; i < count; ++i) {
			// One await a statement: GCC 12 awaits an operand behind || even when the first decides.
			if (!TableScreen::_is_current(self)) {
				co_return false;
			}
			const bool framed = co_await self->waits().frame();
			if (!framed) {
				co_return false;
			}
		}
		co_return TableScreen::_is_current(self);
	};
	bool alive = co_await wait_frames(std::max(frames, 1));
	TableScreen& t = _table;
	// alive carries the result of the latest wait: once it is false, the remaining stages are
	// skipped and the run drops to the failure exit below.
	if (alive && staging.dropped) {
		t.net()->_on_reconnecting(DROPPED_ATTEMPT, NetLink::REJOIN_ATTEMPTS);
		alive = co_await wait_frames(DROPPED_FRAMES);
	}
	if (alive && staging.left) {
		t.net()->_on_seat_left(1);
		alive = co_await wait_frames(LEFT_FRAMES);
	}
	if (alive && staging.ended) {
		t.net()->_on_net_closed(std::string(NetLink::HOST_ENDED));
		alive = co_await wait_frames(ENDED_FRAMES);
	}
	if (alive && staging.chain) {
		_open_widest_chain();
		alive = co_await wait_frames(CHAIN_FRAMES);
	}
	if (alive && staging.kadi) {
		// Only the view is edited, not the engine's state. It must name the own seat before the
		// actions are refreshed from it.
		t._view[std::string(state_keys::DECLARE_PENDING)] = t._seat;
		t._begin_declare_window();
		t._refresh_actions(t._view);
		alive = co_await wait_frames(KADI_FRAMES);
	}
	if (alive && staging.knockout) {
		_stage_knockout();
		alive = co_await wait_frames(KNOCKOUT_FRAMES);
	}
	// Staged last, so that the log opens over a knockout's results sheet when both are asked for.
	if (alive && staging.history) {
		t._show_history();
		alive = co_await wait_frames(HISTORY_FRAMES);
	}
	if (!alive || t._layout == nullptr) {
		// Nothing left to draw: no picture, so no success either.
		std::cerr << FAILED << path << std::endl;
		end_program(SAVE_FAILED_EXIT);
		co_return;
	}
	end_program(t._layout->_save_screenshot(path) ? 0 : SAVE_FAILED_EXIT);
}

QCoro::Task<> TableOutputs::_film(std::string path, int after, int frames, int every) {
	QPointer<TableScreen> self(&_table);
	for (int i = 0; i < after; ++i) {
		// One await a statement: GCC 12 awaits an operand behind || even when the first decides.
		if (!TableScreen::_is_current(self)) {
			co_return;
		}
		const bool framed = co_await self->waits().frame();
		if (!framed) {
			co_return;
		}
	}
	// Keeps the modulo below from dividing by zero. With 150 frames and a step of 3, frames 0, 3,
	// up to 147 are grabbed, giving 50 cells.
	const int step = std::max(every, 1);
	std::vector<QImage> cells;
	for (int frame = 0; frame < frames; ++frame) {
		if (!TableScreen::_is_current(self)) {
			co_return;
		}
		const bool framed = co_await self->waits().frame();
		// Checked again after the await, since the table can go away during the frame and the grab
		// reads it.
		if (!framed || !TableScreen::_is_current(self)) {
			co_return;
		}
		if (frame % step != 0) {
			continue;
		}
		const QImage image = _grab();
		if (!image.isNull()) {
			cells.push_back(film_cell(image, ticks_for(after, frame)));
		}
	}
	if (cells.empty()) {
		end_program(0);
		co_return;
	}
	const std::filesystem::path target = resolve_data_path(std::filesystem::path(path));
	const QImage sheet = contact_sheet(cells);
	const bool saved = sheet.save(QString::fromStdString(target.string()), "PNG");
	std::cout << format_text("film: %d frames -> %s (%s)",
	                         {static_cast<int>(cells.size()), target.string(), saved ? "saved" : "not saved"})
	          << std::endl;
	if (!saved) {
		// Said on the error stream too, and the run fails: a film nobody can open is no success.
		std::cerr << FAILED << target.string() << std::endl;
	}
	end_program(saved ? 0 : SAVE_FAILED_EXIT);
}

void TableOutputs::_open_widest_chain() {
	if (!_table._alive() || _table._actor() != _table._seat || _table._input == nullptr) {
		return;
	}
	// Plays counted by their first card; the earliest of the widest wins a tie.
	std::vector<std::string> order;
	// The map sorts by card code, so order separately keeps the sequence in which the first cards
	// were met, which the tie rule needs.
	std::map<std::string, int> counts;
	for (const Json& move : _table._own_moves()) {
		if (json_string(member(move, action_keys::TYPE)) != LegalMoves::PLAY) {
			continue;
		}
		const Json& cards = member(move, action_keys::CARDS);
		if (!cards.is_array() || cards.empty() || !cards[0].is_string()) {
			continue;
		}
		const std::string first = cards[0].get<std::string>();
		if (counts[first]++ == 0) {
			order.push_back(first);
		}
	}
	std::string widest;
	int most = 0;
	for (const std::string& code : order) {
		// Strictly greater, so an equal count met later does not replace the earlier card. Counts
		// of 2, 3 and 3 choose the second card.
		if (counts[code] > most) {
			most = counts[code];
			widest = code;
		}
	}
	if (most > 1) {
		_table._input->on_card_pressed(QString::fromStdString(widest));
	}
}

void TableOutputs::_stage_knockout() {
	TableScreen& t = _table;
	const int count = static_cast<int>(t._players.size());
	// Two seats are the least that work: seat 0 is shown as knocked out and the last seat as the
	// winner, and they must differ.
	if (!t._state || count < 2 || t._round_end == nullptr) {
		return;
	}
	t._round_points.assign(static_cast<std::size_t>(count), 0);
	for (int seat = 0; seat < count; ++seat) {
		t._round_points[static_cast<std::size_t>(seat)] = score_of_hand(t._state->hand_of(seat));
	}
	Json scores = Json::array();
	for (int seat = 0; seat < count; ++seat) {
		// Made-up totals that rise by seat: 24, 42, 60 for three seats. The knock-out entry below
		// repeats seat 0's 24, so change both together.
		scores.push_back(24 + 18 * seat);
	}
	t._view[std::string(state_keys::WINNER)] = count - 1;
	t._view[std::string(state_keys::PHASE)] = static_cast<int>(Phase::ROUND_OVER);
	t._view[std::string(state_keys::KNOCKOUT)] = true;
	t._view[std::string(state_keys::SCORES)] = scores;
	t._view[std::string(state_keys::ELIMINATED)] = Json::array({0});
	t._knocked_out = {TableScreen::KnockOut{0, 24, count - 1, t._text_about("ui.knocked_out", 0)}};
	// A staged sheet is for looking at only: it books no records and sends no reports.
	t._no_record = true;
	t._round_end->_show_results();
}

QImage TableOutputs::_grab() const {
	QGraphicsView* view = _table._layout != nullptr ? _table._layout->window() : nullptr;
	if (view != nullptr && view->viewport() != nullptr && view->isVisible()) {
		return view->viewport()->grab().toImage();
	}
	if (_table.scene() == nullptr) {
		return {};
	}
	// Without a visible view the scene is painted directly, cut to the table's own rectangle. The
	// size is raised to at least one pixel each way, as a painter cannot start on an empty image.
	const QRectF area = _table.sceneBoundingRect();
	QImage image(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::black);
	QPainter painter(&image);
	painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
	_table.scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), area);
	return image;
}

int TableOutputs::ticks_for(int after, int frame) {
	// Whole division: after 100 and frame 39 give 139 / 10 = 13 ticks. The lower bound turns a
	// negative sum into no ticks.
	return std::clamp((after + frame) / FILM_FRAMES_PER_TICK, 0, FILM_MAX_TICKS);
}

QImage TableOutputs::fit_cell(const QImage& frame, int cell_width) {
	if (frame.isNull() || frame.width() <= 0 || cell_width <= 0) {
		return {};
	}
	// A 1280 by 720 frame at width 240 becomes 135 high. The floor of 1 keeps a very wide, flat
	// frame from rounding down to no height.
	const int height = std::max(1, static_cast<int>(static_cast<double>(cell_width) * frame.height() / frame.width()));
	return frame.scaled(cell_width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
	    .convertToFormat(QImage::Format_RGBA8888);
}

QImage TableOutputs::film_cell(const QImage& frame, int ticks) {
	QImage cell = fit_cell(frame, FILM_CELL_WIDTH);
	if (cell.isNull()) {
		return {};
	}
	QPainter painter(&cell);
	for (int b = 0; b < ticks; ++b) {
		// The 60th tick starts at 2 + 4 * 59 = 238 and is 2 wide, so it just fills the 240-pixel
		// cell; a higher tick limit or wider step would run off it.
		painter.fillRect(QRect(TICK_MARGIN + TICK_STEP * b, TICK_MARGIN, TICK_WIDTH, TICK_HEIGHT), TICK_COLOUR);
	}
	return cell;
}

QImage TableOutputs::contact_sheet(const std::vector<QImage>& cells) { return contact_sheet(cells, FILM_COLUMNS); }

QImage TableOutputs::contact_sheet(const std::vector<QImage>& cells, int columns) {
	if (cells.empty() || cells.front().isNull() || columns <= 0) {
		return {};
	}
	const QSize cell = cells.front().size();
	const int count = static_cast<int>(cells.size());
	// Rounds up so a part-filled last row gets its space: 50 cells in 6 columns make 55 / 6 = 9
	// rows. Gaps lie only between cells, hence one fewer than the columns or rows.
	const int rows = (count + columns - 1) / columns;
	QImage sheet(cell.width() * columns + columns - 1, cell.height() * rows + rows - 1, QImage::Format_RGBA8888);
	sheet.fill(Qt::black);
	QPainter painter(&sheet);
	for (int i = 0; i < count; ++i) {
		const QPoint at((i % columns) * (cell.width() + 1), (i / columns) * (cell.height() + 1));
		const QImage& image = cells[static_cast<std::size_t>(i)];
		painter.drawImage(QRect(at, cell), image.size() == cell ? image : image.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
	}
	return sheet;
}

}  // namespace kadi
