#pragma once
// The sheet that covers the table when a round or a match ends: the players ranked, each with the
// round's points and, when the table plays to a match line, the total against that line with a
// small bar; every ending hand face up; the marks of players out of a knockout match and the
// knockout of those going out now; and three ways on (play again, home, the play log).
//
// It decides nothing about the game: its owner computes the title, subtitle, button label and
// knockout details, calls show_results and acts on the three notifications. The sheet never
// closes or frees itself.
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"
#include "platform/json.h"

namespace kadi {

class Pill;
class ScrollArea;

class RoundResults : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::ROUND_RESULTS };
	// Above every hand card, a raised and hovered one included.
	static constexpr double OVERLAY_Z = layers::RESULTS_SHEET;
	// Seat colours are the opponent seats' (OpponentView::AVATAR_COLORS), by seat modulo 4.
	static constexpr double AVATAR_SIZE = 40.0;
	static constexpr double CARD_SHARE = 0.52;
	static constexpr double FAN_STEP_RATIO = 0.4;
	static constexpr double FAN_PACKED_RATIO = 0.26;
	static constexpr int FAN_LOOSE_MAX = 10;
	static constexpr double FAN_WIDTH_SHARE = 0.7;
	static constexpr double ROW_FURNITURE = 158.0;
	static constexpr double EDGE = 10.0;
	static constexpr double GESTURE_BAR = 22.0;
	static constexpr double MAIN_BUTTON_HEIGHT = 88.0;
	static constexpr double LOG_BUTTON_HEIGHT = 60.0;
	static constexpr double ROW_STAGGER = 0.05;
	static constexpr double ROW_POP = 0.22;
	static constexpr double KO_HOLD = 0.35;
	static constexpr double KO_SHAKE = 0.28;
	static constexpr double KO_DRAIN = 0.45;
	static inline const QColor KO_RED{0xd9, 0x2b, 0x2b};
	// Object names of the parts of a row, by which previews and tests find what a row shows.
	static constexpr std::string_view ROW_NAME = "ResultsName";
	static constexpr std::string_view ROW_POINTS = "ResultsPoints";
	static constexpr std::string_view ROW_TOTAL = "ResultsTotal";
	static constexpr std::string_view ROW_BAR = "ResultsBar";
	static constexpr std::string_view ROW_BAR_FILL = "ResultsBarFill";
	static constexpr std::string_view ROW_FAN = "ResultsFan";
	static constexpr std::string_view ROW_WENT_OUT = "ResultsWentOut";
	static constexpr std::string_view ROW_STAMP = "ResultsStamp";
	static constexpr std::string_view ROW_BODY = "ResultsBody";
	// The design size of a screen, the default window the sheet covers.
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;

	explicit RoundResults(QGraphicsItem* parent = nullptr, QSizeF window = QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	~RoundResults() override;
	int type() const override { return Type; }

	// Fills and shows the sheet; finishes after the entrance and the knockout sequence.
	//   names         the players' names by seat; one row each
	//   hands         every seat's ending hand (card codes, "" for a card shown by its back), one for every seat named
	//   round_points  this round's points by seat (missing: 0)
	//   totals        the match totals by seat (missing: 0)
	//   winner        the seat that won the round
	//   title         finished text; subtitle likewise, its line hidden when ""
	//   knockout      any of "eliminated" (bool per seat, true for every seat out of the match,
	//                 those going out now included), "out" (this round's knock-outs in order, each
	//                 {"player", "score", "remaining", "label"?}), "again" (the play-again text),
	//                 "threshold" (the match line; above 0 shows the note, line totals and bars)
	QCoro::Task<> show_results(std::vector<std::string> names, std::vector<std::vector<std::string>> hands,
	                           std::vector<int> round_points, std::vector<int> totals, int winner, std::string title,
	                           std::string subtitle, Json knockout = Json::object());

	// What the sheet shows, for its owner, previews and tests.
	Label* title_label() const { return _title; }
	Label* subtitle_label() const { return _subtitle; }
	Label* scoring_note() const { return _note; }
	Panel* banner() const { return _banner; }
	Label* banner_line() const { return _banner_first; }
	Label* banner_remain() const { return _banner_second; }
	PushButton* log_button() const { return _log; }
	PushButton* again_button() const { return _again; }
	Pill* home_button() const { return _home; }
	Panel* panel() const { return _panel; }
	ScrollArea* rows_area() const { return _scroll; }
	// The rows from the top, each a panel whose descendants show the row's texts and cards.
	std::vector<Panel*> rows() const;
	// The row of a seat, or none.
	Panel* row_of(int seat) const;
	// The match line shown, 0 for none.
	int threshold() const { return _threshold; }

signals:
	void play_again();
	void home();
	void log_requested();

private:
	class Row;
	void _build();
	void _lay_out();
	void _set_again_label(const QString& text);
	Row* _add_row(int seat, const std::string& name, const std::vector<std::string>& hand, int points, int total,
	              bool is_winner, bool already_out);
	void _lay_out_rows();
	void _stamp(Row* row);
	QCoro::Task<> _enter();
	QCoro::Task<> _knockouts(Json out);
	bool _on_screen() const;
	qreal _inner_width() const;

	QSizeF _window;
	Panel* _panel = nullptr;
	Label* _title = nullptr;
	Label* _subtitle = nullptr;
	ScrollArea* _scroll = nullptr;
	Label* _note = nullptr;
	Panel* _banner = nullptr;
	Label* _banner_first = nullptr;
	Label* _banner_second = nullptr;
	PushButton* _log = nullptr;
	PushButton* _again = nullptr;
	Pill* _home = nullptr;
	KitItem* _button_row = nullptr;
	std::vector<Row*> _rows;
	std::map<int, Row*> _row_for;
	std::vector<std::string> _names;
	int _threshold = 0;
	// False from the first moment of the sheet's destruction: a wait that ends while the rows are
	// being freed (their animations go with them) must not touch the half-destroyed sheet.
	std::shared_ptr<bool> _life = std::make_shared<bool>(true);
};

}  // namespace kadi
