/*
 * Turns the local seat's view into two stacked texts and one ink colour, or hides the chip when
 * the knockout rule or its line is absent. refresh keeps no score between calls: it adds the hand
 * to the banked points afresh from its arguments. The chip's size follows its texts, so _fit runs
 * once in the constructor and again whenever refresh has written the labels.
 */
#include "game/views/score_chip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cards.h"
#include "engine/game_state.h"
#include "game/ui/colors.h"
#include "game/ui/ui_keys.h"
#include "game/views/views_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

StyleBox chip_box() {
	StyleBox box;
	box.fill = colors::rgba(0, 0, 0, ScoreChip::FILL_ALPHA);
	box.set_radius(ScoreChip::RADIUS);
	box.set_border(1);
	box.border_color = colors::rgba(1, 1, 1, ScoreChip::BORDER_ALPHA);
	box.content_margin = QMarginsF(10, 1, 10, 2);
	return box;
}

}  // namespace

ScoreChip::ScoreChip(QGraphicsItem* parent) : Panel(chip_box(), parent) {
	setObjectName(QString::fromUtf8(views_keys::SCORE_CHIP.data()));
	set_pointer_mode(PointerMode::IGNORE);
	_value = new Label(QString(), VALUE_FONT, SAFE, this);
	_value->set_alignment(Qt::AlignCenter);
	_limit = new Label(QString(), LIMIT_FONT, LIMIT_INK, this);
	_limit->set_alignment(Qt::AlignCenter);
	setVisible(false);
	_fit();
}

void ScoreChip::refresh(const Json& view, int match_score_threshold) {
	if (!json_bool(member(view, state_keys::KNOCKOUT), false) || match_score_threshold <= 0) {
		setVisible(false);
		return;
	}
	std::vector<std::string> hand;
	const Json& codes = member(view, state_keys::HAND);
	if (codes.is_array()) {
		// Only real cards count: a stray entry must not add points.
		for (const Json& code : codes) {
			const std::string text = json_string(code);
			if (parse_card(text)) {
				hand.push_back(text);
			}
		}
	}
	const int held = Cards::score_of_hand(hand);
	const int seat = json_int32(member(view, state_keys::SEAT), 0);
	const Json& scores = member(view, state_keys::SCORES);
	// A negative seat, or one past the end of the scores, counts as 0 banked, so the total is then
	// the hand alone.
	const int banked = scores.is_array() && seat >= 0 && static_cast<std::size_t>(seat) < scores.size()
	                       ? json_int32(scores[static_cast<std::size_t>(seat)], 0)
	                       : 0;
	const int line = match_score_threshold;
	const int total = banked + held;
	_value->set_text(QString::fromStdString(format_text(views_keys::PLUS_COUNT, {held})));
	_limit->set_text(QString::fromStdString(Strings::text(ui_keys::RESULTS_OF_LINE, {total, line})));
	// The early return keeps line above 0, so this division is defined. With a line of 100, 60
	// banked and 20 held give 0.8 and WARN; a total of exactly 100 already gives OVER.
	const double share = static_cast<double>(total) / line;
	const QColor ink = total >= line ? OVER : share >= WARN_SHARE ? WARN : SAFE;
	_value->set_color(ink);
	_limit->set_color(colors::darkened(ink, LIMIT_DARKEN));
	_fit();
	setVisible(true);
}

// LINE_GAP is negative, so the lower label's box overlaps the upper one: heights 20 and 12 give an
// inner height of 28. Both labels take the wider width, which keeps their centred texts on one
// axis.
void ScoreChip::_fit() {
	const QSizeF value = _value->content_size();
	const QSizeF limit = _limit->content_size();
	const QMarginsF m = style().content_margin;
	const double inner_w = std::max(value.width(), limit.width());
	const double inner_h = std::max(0.0, value.height() + LINE_GAP + limit.height());
	set_size(QSizeF(inner_w + m.left() + m.right(), inner_h + m.top() + m.bottom()));
	_value->set_size(QSizeF(inner_w, value.height()));
	_value->setPos(m.left(), m.top());
	_limit->set_size(QSizeF(inner_w, limit.height()));
	_limit->setPos(m.left(), m.top() + value.height() + LINE_GAP);
}

}  // namespace kadi
