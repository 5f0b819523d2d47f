/*
 * Turns the table's design size into zone heights and card sizes by plain arithmetic, keeping no
 * state. The caller chains the results: column_chrome feeds zone_height, the seat and pile sizes
 * give the two zones above the hand, and hand_card_size takes both. Each card gets the smaller of
 * its width and height limits, then is clamped.
 */
#include "game/views/table_metrics.h"

#include <algorithm>
#include <cmath>

namespace kadi {

double TableMetrics::table_width(double width) { return std::max(width - ROOT_INSET, MIN_LENGTH); }

double TableMetrics::row_height(double current, double least) { return current < 0 ? least : std::max(current, least); }

double TableMetrics::column_chrome(double status_row, double action_row) {
	return ROOT_INSET + COLUMN_SEPARATION * (COLUMN_ROWS - 1) + row_height(status_row, STATUS_ROW_MIN) +
	       row_height(action_row, ACTION_ROW_MIN);
}

double TableMetrics::zone_height(double height, double chrome) { return std::max(height - chrome, MIN_LENGTH); }

double TableMetrics::opponent_width(int seats, double available, double zone) {
	// With one seat or none n stays 1; at 0 the divisor below would be 0.18 x -1 and the share
	// negative.
	const double n = std::max(seats - 1, 1);
	const double share = available * OPPONENT_ROW_FILL / (n + OPPONENT_GAP_RATIO * (n - 1));
	const double by_height = (zone * OPPONENT_ZONE_SHARE - OPPONENT_NAME_ROW) / OPPONENT_ASPECT;
	// The narrowest seat is the opponent widget's own least width (OpponentView::WIDTH).
	constexpr double NARROWEST = 108.0;
	return std::clamp(std::min(share, by_height), NARROWEST, OPPONENT_MAX_WIDTH);
}

double TableMetrics::seat_zone(double opponent_width) { return opponent_width * OPPONENT_ASPECT + OPPONENT_NAME_ROW; }

QSizeF TableMetrics::pile_card_size(double zone, double table_width) {
	// The inverse of pile_zone: on a wide table with a zone of 600 the width is (186 - 8) / 1.423,
	// about 125, and the pile zone comes back as 186.
	const double by_height = (zone * PILE_ZONE_SHARE - DISCARD_SLOT_PAD) / PILE_ASPECT;
	const double width = std::clamp(std::min(table_width * PILE_WIDTH_SHARE, by_height), PILE_MIN_WIDTH, PILE_MAX_WIDTH);
	return QSizeF(width, width * PILE_ASPECT);
}

double TableMetrics::pile_zone(const QSizeF& pile_card) { return pile_card.height() + DISCARD_SLOT_PAD; }

double TableMetrics::hand_span() {
	return 1.0 + (HAND_CARDS_ACROSS - 1) * HAND_SLIVER_RATIO + 2.0 * std::sin(HAND_MAX_ARC) * HAND_ASPECT;
}

QSizeF TableMetrics::hand_card_size(double zone, double seat_zone, double pile_zone, double table_width,
                                    double max_width) {
	const double room = zone - seat_zone - pile_zone - HAND_ZONE_RESERVE;
	const double by_height = (room - HAND_HEADROOM) / (HAND_ASPECT + HAND_SWING_RATIO);
	const double by_width = (table_width * HAND_ROW_FILL - HAND_ROW_PAD) / hand_span();
	// std::clamp needs a low bound no higher than its high one, so a max_width below 80 is raised
	// to 80.
	const double width = std::clamp(std::min(by_width, by_height), HAND_MIN_WIDTH, std::max(max_width, HAND_MIN_WIDTH));
	return QSizeF(width, width * HAND_ASPECT);
}

}  // namespace kadi
