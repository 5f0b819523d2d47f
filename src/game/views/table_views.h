#pragma once
// The table's views in their column: the opponents row at the top, the status line, the pile
// row, the toolbar row (the score chip sits at its right end; the toolbar itself is built into
// the row by the table) and the hand zone at the bottom, inside a margin of ROOT_INSET / 2 on
// every side and COLUMN_SEPARATION between rows. Whatever height the zone leaves beyond the hand
// goes half above and half below the pile row.
//
// refresh paints every view from one set of facts, in the order the sizes need: opponents (which
// fix the seat zone), piles (the pile zone), status line, score chip, then the hand (whose card
// size comes from what is left). The shared card sizes of CardView are written here on every
// layout. Each view rebuilds only when what it shows changed.
#include <map>
#include <string>
#include <vector>

#include <QSizeF>
#include <QStringList>

#include "game/ui/kit_item.h"
#include "game/views/hand_fan.h"
#include "game/views/opponents_row.h"
#include "game/views/pile_row.h"
#include "game/views/status_line.h"
#include "game/views/view_types.h"
#include "platform/json.h"

namespace kadi {

class ScoreChip;

// Everything the views show, gathered by the table from its state.
struct TableFacts {
	// The local seat's view and legal moves.
	Json view = Json::object();
	Json legal = Json::array();
	int seat = 0;
	// The seat to act (-1 for none).
	int actor = -1;
	std::vector<std::string> names;
	std::map<int, int> live_counts;
	std::map<int, SeatGrudge> grudges;
	std::vector<QStringList> open_cards;
	int match_score_threshold = 0;
	int demand_owner = -1;
	int top_owner = -1;
	int heap_landed = 0;
	std::vector<std::string> selected;
	std::vector<std::string> just_picked;
	std::vector<ArrivalMark> fresh;
	std::map<std::string, int> released;
	std::map<std::string, int> hidden_arrivals;
	// Texts about players; without one, the names above fill them.
	TextAbout text_about;
};

// What the hand fan is given of the facts, the same whether the whole table or only the hand redraws.
HandInput hand_input_of(const TableFacts& facts);

class TableViews : public KitItem {
	Q_OBJECT
public:
	enum { Type = view_types::TABLE_VIEWS };

	explicit TableViews(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	// Desktop windows get larger hand cards.
	void set_desktop(bool desktop) { _desktop = desktop; }
	// Design units to window pixels; the cards keep pictures of their faces at this scale.
	void set_render_scale(double scale);
	bool is_desktop() const { return _desktop; }
	double hand_max_width() const;

	// Lays the column out in the table's design size. A change of size clears the hand's and the
	// piles' keys so the next refresh rebuilds them at the new card sizes.
	void lay_out(const QSizeF& design_size);
	// Paints every view from the facts, then places the rows; true when the hand was rebuilt (the
	// table then empties its just-picked codes).
	bool refresh(const TableFacts& facts);

	// Layout measures, in design units.
	double _table_width() const;
	double _column_chrome() const;
	double _zone_height() const;
	// A row's height: its current height, at least least; least when the row does not exist.
	static double _row_height(const KitItem* row, double least);
	// Sets CardView::SIZE_PILE and the pile zone.
	void _scale_pile_cards();
	// Sets CardView::SIZE_HAND and returns the exposed strip of a covered hand card. The count is
	// not used: the hand card size depends on the window only.
	double _scale_hand_cards(int count);
	// Sets CardView::SIZE_OPPONENT and the seat zone for a number of seats.
	void _scale_opponent_cards(int seats);
	double seat_zone() const { return _seat_zone; }
	double pile_zone() const { return _pile_zone; }

	OpponentsRow* opponents() const { return _opponents; }
	StatusLine* status() const { return _status; }
	PileRow* piles() const { return _piles; }
	KitItem* action_row() const { return _action_row; }
	ScoreChip* score_chip() const { return _score_chip; }
	HandFan* hand() const { return _hand; }

protected:
	void on_resized() override;

private:
	void _place_rows();

	bool _desktop = false;
	double _seat_zone = 0.0;
	double _pile_zone = 0.0;
	OpponentsRow* _opponents = nullptr;
	StatusLine* _status = nullptr;
	PileRow* _piles = nullptr;
	KitItem* _action_row = nullptr;
	ScoreChip* _score_chip = nullptr;
	HandFan* _hand = nullptr;
};

}  // namespace kadi
