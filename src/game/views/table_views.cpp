/*
 * Stacks the table's views in one column and sizes their cards from the height the column leaves.
 * refresh hands each view its share of the facts and stores the seat and pile zones on the way;
 * the hand's size callback and _place_rows read both, so opponents and piles must come before the
 * hand. The card sizes are statics of CardView, not kept per table. A resize clears caches and
 * moves the rows, but zones already set keep their values until the next refresh.
 */
#include "game/views/table_views.h"

#include <algorithm>

#include "game/views/card_cache.h"
#include "game/views/score_chip.h"
#include "game/views/table_metrics.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/opponent_view.h"

namespace kadi {

namespace {
// Seats counted before the first view arrives (the settings' default table).
constexpr int DEFAULT_SEATS = 4;
}  // namespace

HandInput hand_input_of(const TableFacts& facts) {
	HandInput hand;
	hand.view = facts.view;
	hand.moves = facts.legal;
	// Without the test against 0, an actor of -1 (nobody to act) would match a seat of -1 and give
	// the hand a turn.
	hand.is_turn = facts.actor >= 0 && facts.actor == facts.seat;
	hand.selected = facts.selected;
	hand.just_picked = facts.just_picked;
	hand.fresh = facts.fresh;
	hand.released = facts.released;
	hand.hidden_arrivals = facts.hidden_arrivals;
	return hand;
}

TableViews::TableViews(QGraphicsItem* parent) : KitItem(parent) {
	set_pointer_mode(PointerMode::IGNORE);
	_opponents = new OpponentsRow(this);
	_status = new StatusLine(this);
	_piles = new PileRow(this);
	_action_row = new KitItem(this);
	_action_row->setObjectName(QString::fromUtf8(views_keys::ACTION_ROW.data()));
	_score_chip = new ScoreChip(_action_row);
	_hand = new HandFan(this);
	_hand->set_card_scaler([this](int count) { _scale_hand_cards(count); });
	reserve_card_pictures(1.0);
}

void TableViews::set_render_scale(double scale) {
	reserve_card_pictures(scale);
	_opponents->set_render_scale(scale);
	_piles->set_render_scale(scale);
	_hand->set_render_scale(scale);
}

double TableViews::hand_max_width() const {
	return _desktop ? TableMetrics::HAND_MAX_WIDTH_DESKTOP : TableMetrics::HAND_MAX_WIDTH;
}

double TableViews::_table_width() const { return TableMetrics::table_width(size().width()); }

double TableViews::_row_height(const KitItem* row, double least) {
	if (row == nullptr) {
		return least;
	}
	// The minimum counts too, for a row not yet given its size. _place_rows writes the result back
	// as the toolbar row's size, so a row that has grown keeps its height until something else
	// lowers it.
	return TableMetrics::row_height(std::max(row->size().height(), row->minimum_size().height()), least);
}

double TableViews::_column_chrome() const {
	// -1 stands for a row that does not exist and counts as its least height. With both rows at
	// their least the chrome is 32 + 60 + 24 + 66 = 182, so a table 782 high has a zone of 600.
	const double status = _status != nullptr ? _status->needed_height() : -1.0;
	const double action = _action_row != nullptr ? _row_height(_action_row, TableMetrics::ACTION_ROW_MIN) : -1.0;
	return TableMetrics::column_chrome(status, action);
}

double TableViews::_zone_height() const { return TableMetrics::zone_height(size().height(), _column_chrome()); }

void TableViews::_scale_opponent_cards(int seats) {
	// Until the row has been given a width, the table's width stands in for it.
	const double available = _opponents->size().width() > 0 ? _opponents->size().width() : _table_width();
	const double width = TableMetrics::opponent_width(seats, available, _zone_height());
	CardView::SIZE_OPPONENT = OpponentView::back_size_for(width);
	_seat_zone = TableMetrics::seat_zone(width);
}

void TableViews::_scale_pile_cards() {
	CardView::SIZE_PILE = TableMetrics::pile_card_size(_zone_height(), _table_width());
	_pile_zone = TableMetrics::pile_zone(CardView::SIZE_PILE);
}

double TableViews::_scale_hand_cards(int /*count*/) {
	CardView::SIZE_HAND =
		TableMetrics::hand_card_size(_zone_height(), _seat_zone, _pile_zone, _table_width(), hand_max_width());
	return TableMetrics::hand_sliver(CardView::SIZE_HAND.width());
}

void TableViews::lay_out(const QSizeF& design_size) {
	// A window can be any size, however small: the column never lays out in less than one unit.
	set_size(QSizeF(std::max(design_size.width(), 1.0), std::max(design_size.height(), 1.0)));
}

void TableViews::on_resized() {
	// _hand is created last, so once it exists the other rows do too.
	if (_hand == nullptr) {
		return;
	}
	_hand->clear_cache();
	_piles->clear_cache();
	_place_rows();
}

bool TableViews::refresh(const TableFacts& facts) {
	// This first pass gives the opponents row its width and fills in zones still at 0; the pass at
	// the end moves the rows to the zones found since.
	_place_rows();
	const double zone = _zone_height();
	const double table_width = _table_width();

	OpponentsInput seats;
	seats.view = facts.view;
	seats.seat = facts.seat;
	seats.actor = facts.actor;
	seats.names = facts.names;
	seats.live_counts = facts.live_counts;
	seats.grudges = facts.grudges;
	seats.open_cards = facts.open_cards;
	seats.match_score_threshold = facts.match_score_threshold;
	_opponents->refresh(seats, zone, table_width);
	_seat_zone = _opponents->seat_zone();

	_scale_pile_cards();
	_piles->set_table_width(table_width);
	PileInput piles;
	piles.view = facts.view;
	piles.moves = facts.legal;
	piles.demand_owner = facts.demand_owner;
	piles.top_owner = facts.top_owner;
	piles.heap_landed = facts.heap_landed;
	_piles->refresh(piles);

	const TextAbout about = facts.text_about ? facts.text_about : StatusLine::about_names(facts.names, facts.seat);
	_status->refresh(facts.view, facts.seat, facts.actor, about);
	_score_chip->refresh(facts.view, facts.match_score_threshold);

	const bool rebuilt = _hand->refresh(hand_input_of(facts));

	_place_rows();
	return rebuilt;
}

void TableViews::_place_rows() {
	const double inset = TableMetrics::ROOT_INSET / 2;
	const double gap = TableMetrics::COLUMN_SEPARATION;
	const double width = _table_width();
	const double zone = _zone_height();
	if (_seat_zone <= 0) {
		_scale_opponent_cards(DEFAULT_SEATS);
	}
	if (_pile_zone <= 0) {
		_scale_pile_cards();
	}
	const QSizeF hand_card =
		TableMetrics::hand_card_size(zone, _seat_zone, _pile_zone, width, hand_max_width());
	// Measured for a fan of one card, so the number of cards held does not shift the rows.
	const double fan_height = HandFan::fan_size(1, hand_card).height();
	const double room = zone - _seat_zone - _pile_zone - TableMetrics::HAND_ZONE_RESERVE;
	// A room of 300 and a fan of 260 leave 40, so 20 on each side of the piles. When the fan is
	// taller than the room the slack is 0: the rows above keep their gaps and the hand reaches
	// lower instead.
	const double slack = std::max(0.0, room - fan_height);

	// Six gaps are added on the way down, as column_chrome counts them: the two flexible rows take
	// one each even when they have no height.
	double y = inset;
	_opponents->setPos(inset, y);
	_opponents->set_size(QSizeF(width, _seat_zone));
	y += _seat_zone + gap;

	const double status_height = _status->needed_height();
	_status->setPos(inset, y);
	_status->set_size(QSizeF(width, status_height));
	y += status_height + gap;

	// Two flexible rows around the piles share the slack.
	y += slack / 2 + gap;
	_piles->setPos(inset, y);
	_piles->set_size(QSizeF(width, _pile_zone));
	y += _pile_zone + gap + slack / 2 + gap;

	const double action_height = _row_height(_action_row, TableMetrics::ACTION_ROW_MIN);
	_action_row->setPos(inset, y);
	_action_row->set_size(QSizeF(width, action_height));
	// Once the toolbar holds the chip, it places it.
	if (_score_chip->parentItem() == _action_row) {
		_score_chip->setPos(width - _score_chip->size().width(), (action_height - _score_chip->size().height()) / 2);
	}
	y += action_height + gap;

	_hand->setPos(inset, y);
	_hand->set_zone_size(QSizeF(width, fan_height));
}

}  // namespace kadi
