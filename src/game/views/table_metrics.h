#pragma once
// Zone sizing of the table: how large every card on the table is, worked out from the table's
// design size alone. The table is a column of seven rows (six gaps) inside a margin; two of them,
// the status line and the toolbar row, count with their measured height (at least a least
// height). What is left, the zone, is shared by the opponents row, the pile row and the hand.
//
//   table width   = max(width - ROOT_INSET, MIN_LENGTH)
//   chrome        = ROOT_INSET + COLUMN_SEPARATION x 6 + status row + toolbar row
//   zone          = max(height - chrome, MIN_LENGTH)
//   seat width    = clamp(min(row x 0.94 / (n + 0.18 (n - 1)), (zone x 0.28 - 25) / 0.78), 108, 240)
//   seat zone     = seat width x 0.78 + 25
//   pile width    = clamp(min(table width x 0.26, (zone x 0.31 - 8) / (148/104)), 96, 190)
//   pile zone     = pile height + 8
//   hand width    = clamp(min((table width x 0.97 - 24) / span, (room - 92) / (150/104 + 0.0648)), 80, max)
//                   where room = zone - seat zone - pile zone - 6 and span is about 4.03 card widths
//                   (one whole card, six exposed strips and the tilt of both ends of the fan)
//
// Every result is positive for any size, however small: the bounds hold the cards at their least.
#include <QSizeF>

namespace kadi {

struct TableMetrics {
	static constexpr double ROOT_INSET = 32.0;
	static constexpr double COLUMN_SEPARATION = 10.0;
	static constexpr int COLUMN_ROWS = 7;
	static constexpr double STATUS_ROW_MIN = 24.0;
	static constexpr double ACTION_ROW_HEIGHT = 66.0;
	static constexpr double ACTION_ROW_MIN = ACTION_ROW_HEIGHT;
	// The table and the zone are never counted shorter than this.
	static constexpr double MIN_LENGTH = 240.0;

	static constexpr double OPPONENT_ROW_FILL = 0.94;
	static constexpr double OPPONENT_GAP_RATIO = 0.18;
	static constexpr double OPPONENT_ZONE_SHARE = 0.28;
	static constexpr double OPPONENT_NAME_ROW = 25.0;
	static constexpr double OPPONENT_ASPECT = 0.78;
	static constexpr double OPPONENT_MAX_WIDTH = 240.0;

	static constexpr double PILE_ZONE_SHARE = 0.31;
	static constexpr double PILE_WIDTH_SHARE = 0.26;
	static constexpr double PILE_MIN_WIDTH = 96.0;
	static constexpr double PILE_MAX_WIDTH = 190.0;
	static constexpr double DISCARD_SLOT_PAD = 8.0;
	static constexpr double PILE_ASPECT = 148.0 / 104.0;

	static constexpr double HAND_ROW_FILL = 0.97;
	// Width of the hand row kept free of cards (its side margins), in design units.
	static constexpr double HAND_ROW_PAD = 24.0;
	static constexpr double HAND_MIN_WIDTH = 80.0;
	static constexpr double HAND_MAX_WIDTH = 152.0;
	static constexpr double HAND_MAX_WIDTH_DESKTOP = 210.0;
	static constexpr double HAND_ASPECT = 150.0 / 104.0;
	static constexpr double HAND_SLIVER_RATIO = 46.0 / 104.0;
	static constexpr double HAND_MAX_ARC = 0.13;
	static constexpr double HAND_LIFT = 16.0;
	static constexpr double SELECT_LIFT = 26.0;
	static constexpr double HAND_HEADROOM = HAND_LIFT + SELECT_LIFT + 50.0;
	static constexpr double HAND_SWING_RATIO = 0.0648;
	static constexpr double HAND_ZONE_RESERVE = 6.0;
	// Cards of the hand that fit across the table where the height allows.
	static constexpr int HAND_CARDS_ACROSS = 7;

	static double table_width(double width);
	// A row's height: the least height when the row does not exist (current below 0), else the
	// larger of its current height and the least height.
	static double row_height(double current, double least);
	static double column_chrome(double status_row, double action_row);
	static double zone_height(double height, double chrome);

	// The width of one opponent seat for seats players (the own seat included) in a row of
	// available width.
	static double opponent_width(int seats, double available, double zone);
	static double seat_zone(double opponent_width);

	static QSizeF pile_card_size(double zone, double table_width);
	static double pile_zone(const QSizeF& pile_card);

	// The hand's spread in card widths: one whole card, the exposed strips of the other six and
	// the tilt of both ends.
	static double hand_span();
	static QSizeF hand_card_size(double zone, double seat_zone, double pile_zone, double table_width, double max_width);
	static double hand_sliver(double card_width) { return card_width * HAND_SLIVER_RATIO; }
};

}  // namespace kadi
