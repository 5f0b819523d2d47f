#pragma once
// The knockout score chip of the toolbar: the points in the local hand ("+50") over the match
// total against the knockout line ("ui.results_of_line" with [banked + held, line]). Shown only
// while the match is played under the knockout rule with a line above 0; gold from three
// quarters of the line, red at the line, pale below. Takes no pointer input.
#include "game/ui/kit_widgets.h"
#include "game/views/view_types.h"
#include "platform/json.h"

namespace kadi {

class ScoreChip : public Panel {
	Q_OBJECT
public:
	enum { Type = view_types::SCORE_CHIP };
	static constexpr double RADIUS = 14;
	static constexpr double FILL_ALPHA = 0.34;
	static constexpr double BORDER_ALPHA = 0.1;
	static constexpr int VALUE_FONT = 17;
	static constexpr int LIMIT_FONT = 10;
	static constexpr double LINE_GAP = -4;
	static constexpr double WARN_SHARE = 0.75;
	static constexpr double LIMIT_DARKEN = 0.25;
	static inline const QColor LIMIT_INK{0xae, 0xb3, 0xcc};
	static inline const QColor SAFE{0xe8, 0xe8, 0xf2};
	static inline const QColor WARN{0xf5, 0xc5, 0x18};
	static inline const QColor OVER{0xd9, 0x2b, 0x2b};

	// Built hidden.
	explicit ScoreChip(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// From the local seat's view ("knockout", "hand", "scores", "seat") and the rules' match
	// score threshold (0 without rules).
	void refresh(const Json& view, int match_score_threshold);

	Label* value_label() const { return _value; }
	Label* limit_label() const { return _limit; }

private:
	void _fit();

	Label* _value = nullptr;
	Label* _limit = nullptr;
};

}  // namespace kadi
