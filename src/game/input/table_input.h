#pragma once
// The local player's card input on the table and the chooser that settles what a touch left open.
//
// A touch on the hand does not always mean "play this card": one turn may lay a run (a chain of
// penalty cards, a question answered at once, a run of one rank). So the input keeps an ordered
// selection of picked cards, always the start of at least one offered play, and turns it into a
// play only when the legal moves say which play is meant. The chooser, one floating panel over the
// table, either lists the plays ("routes") a selection can still become ("chain" mode, beside a
// still usable hand), or asks which suit one Ace demands, or which exact card two or more Aces
// demand, rank first and then suit ("demand" mode, modal, cancellable).
//
// Whatever the player does, the input announces at most one move per play, through move_chosen:
// always a copy of a "play" the legal moves offer, to which the demand chooser may add
// "demand_suit" or "demand_card". Nothing else ever leaves it.
//
// The table hands in what the input reads (its legal moves, whose turn it is, the owed penalty,
// where the hand stands) through a facts source asked at each moment, and connects the hand's
// card views and the discard slot. The scrim and the chooser are children of the stage item.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>

#include "game/widgets/selection.h"
#include "platform/json.h"

class QAbstractAnimation;
class QGraphicsObject;

namespace kadi {

class CardView;
class ColorRect;
class DropZone;
class KitItem;
class Label;
class Panel;
class PushButton;
class ScrollArea;

class TableInput : public QObject {
	Q_OBJECT

public:
	// After card input, the toolbar ignores touches this long (a palm or thumb coming to rest).
	static constexpr double PALM_GUARD_SECONDS = 0.5;

	// The chain chooser's measures.
	static constexpr double ROUTE_CARD_SHARE = 0.55;
	static constexpr int ROUTE_FACES = 8;
	static constexpr double ROUTE_GAP = 6.0;
	static constexpr double ROUTE_PAD_X = 10.0;
	static constexpr double ROUTE_PAD_Y = 7.0;
	static constexpr double ROUTE_ROW_GAP = 8.0;
	static constexpr double ROUTE_COLUMN_GAP = 12.0;
	static constexpr double ROUTE_MIN_ROOM = 32.0;
	static constexpr double CHAIN_WIDTH_SHARE = 0.92;
	static constexpr double CHAIN_HEIGHT_SHARE = 0.78;
	static constexpr double CHAIN_MIN_HEIGHT_SHARE = 0.35;
	static constexpr double CHAIN_CHROME = 110.0;
	static constexpr double CHAIN_HAND_GAP = 10.0;
	static constexpr double CHAIN_TOP_MARGIN = 8.0;
	static constexpr double CHAIN_SIDE_CHROME = 40.0;
	static constexpr double CHAIN_COLUMN_WIDTH = 520.0;
	static constexpr int CHAIN_MAX_COLUMNS = 3;
	// Tables narrower than this many heights lay the routes in one column.
	static constexpr double CHAIN_WIDE_RATIO = 1.2;
	static constexpr double ROUTE_SCROLL_MIN = 100.0;
	static constexpr double DEMAND_WIDTH_SHARE = 0.84;
	// The chooser keeps this far from the table's edges.
	static constexpr double EDGE_MARGIN = 8.0;

	// Fonts and controls.
	static constexpr int CHAIN_TITLE_SIZE = 22;
	static constexpr int DEMAND_TITLE_SIZE = 16;
	static constexpr int NOTE_SIZE = 14;
	static constexpr int PAGE_LABEL_SIZE = 16;
	static constexpr int PAGE_ARROW_SIZE = 26;
	static constexpr double PAGE_ARROW_WIDTH = 56.0;
	static constexpr double PAGE_ARROW_HEIGHT = 44.0;
	static constexpr double PAGER_GAP = 18.0;
	static constexpr double FOOTER_GAP = 8.0;
	static constexpr int PUT_BACK_SIZE = 18;
	static constexpr double PUT_BACK_WIDTH = 100.0;
	static constexpr double PUT_BACK_HEIGHT = 40.0;
	static constexpr int CHOICE_SIZE = 26;
	static constexpr double CHOICE_HEIGHT = 72.0;
	static constexpr int SUIT_ICON_WIDTH = 40;
	static constexpr int OPTIONS_PER_ROW = 2;
	static constexpr double OPTION_GAP = 10.0;
	static constexpr int CHOICES_PER_ROW = 4;
	static constexpr double CHOICE_GAP = 5.0;
	static constexpr double TITLE_GAP = 8.0;
	static constexpr double FADE_SECONDS = 0.16;

	// What the input reads of the table, asked afresh whenever it is needed.
	struct Facts {
		// The local seat's legal moves (LegalMoves::enumerate's list, in its order).
		Json legal = Json::array();
		// The local seat is the one to act.
		bool my_turn = false;
		// The local seat's Kadi declare window is open.
		bool declare_open = false;
		// Cards owed while a penalty runs (an Ace then only blocks, and demands nothing).
		int penalty_stack = 0;
		// The table is alive; a chooser of a table that is going away is never moved.
		bool alive = true;
		// The table's size, the space the scrim covers and the chooser is placed in.
		QSizeF table_size{720.0, 1100.0};
		// The top of the hand in the stage's coordinates; below 0 when there is no hand.
		double hand_top = -1.0;
	};
	using FactsSource = std::function<Facts()>;

	// A choice of a demand chooser: {"text": shown, "value": handed on} or {"suit": letter,
	// "value": letter}.
	using OnPick = std::function<void(const Json& picked)>;

	// The chooser and its scrim are drawn under stage, which also owns the input.
	TableInput(QGraphicsObject* stage, FactsSource facts);
	~TableInput() override;

	// What the table calls after it repainted the hand, at the end of every refresh; unset, the
	// input runs the chain chooser logic itself.
	void set_refresh(std::function<void()> refresh) { _refresh_hook = std::move(refresh); }

	// ---- Wiring -----------------------------------------------------------------------------
	// A hand card: its press, its refusal and its committed hold come here.
	void attach_card(CardView* card);
	// The discard slot: cards dropped on it come here.
	void attach_drop_zone(DropZone* zone);
	// The same doors for a hand or a pile that hands on codes (connect their signals here).
	void on_card_pressed(const QString& code) { _on_card_pressed(code.toStdString()); }
	void on_card_dropped(const QString& code) { _on_card_dropped(code.toStdString()); }
	// The cards the hand should offer (pressable, draggable): with nothing picked every card that
	// opens a play, else the cards that can follow the pick and the picked cards themselves.
	Selection::CardSet live_cards() const;
	bool is_live(const std::string& code) const;
	// A new state was adopted: the pick is gone, without a refresh (the table refreshes next).
	void clear_selection();
	// The cancel key: cancels an open demand chooser; true when it did.
	bool on_cancel_key();

	// ---- Selection and touches ----------------------------------------------------------------
	Json _my_moves() const;
	Json _plays_starting_with(const std::string& code) const;
	bool _is_prefix(const Selection::Pick& cards) const;
	Json _exact_move(const Selection::Pick& cards) const;
	Selection::CardSet _extenders() const;
	// The move has cards and its last is a question: it leaves the answer to a later turn, so a
	// single touch never plays it.
	static bool _hangs_question(const Json& move);
	void _set_selection(const Selection::Pick& cards);
	void _on_card_pressed(const std::string& code);
	void _on_card_dropped(const std::string& code);
	void _play_selection();
	void _on_card_refused(CardView* card);
	void _on_card_hold_committed();
	static void _feel(std::string_view pattern);
	// The one door from input to a play: asks for an Ace's demand first, else announces it. A move
	// the legal moves do not offer is dropped.
	void _choose_play(const Json& move);

	// ---- Chain chooser ------------------------------------------------------------------------
	void _refresh_chain_choices();
	void _render_chain_page();
	int _chain_columns() const;
	double _route_width() const;
	static int _route_columns(int count);
	QSizeF _route_card_size(int count) const;
	int _chain_page_size() const;
	double _chain_room() const;
	static QColor _route_accent(const std::string& code);
	PushButton* _card_route_button(const Json& move);

	// ---- Demand choosers ----------------------------------------------------------------------
	void _open_chooser(const std::string& title, const Json& options, OnPick on_pick);
	void _open_choice_chooser(const std::string& title, const Json& choices, OnPick on_pick);
	// One button of a chooser's grid: a suit's pip, or else a text; the value it picks.
	struct GridChoice {
		QString text;
		std::string suit;
		Json value;
	};
	struct GridLayout {
		int per_row;
		double gap;
		bool centre_short_row;
	};
	void _open_grid_chooser(const std::string& title, const std::vector<GridChoice>& choices, GridLayout layout,
	                        OnPick on_pick);
	void _add_demand_cancel();
	void _cancel_demand();
	// The label of an option: a demanded suit's pip, else its cards' labels joined by " + ".
	static QString _describe(const Json& move);

	// ---- Panel, placement and scrim -----------------------------------------------------------
	void _style_chooser();
	void _apply_chooser_theme(bool dark);
	PushButton* _choice_button(const QString& label, double width);
	PushButton* _suit_choice_button(const std::string& suit, double width);
	void _position_chooser();
	void _show_chooser();
	void _close_chooser();
	void _raise_scrim(bool modal = true);
	void _fit_scrim();
	void _on_scrim_pressed();
	bool is_chooser_shown() const;

	// ---- State (read by the hand fan, previews and tests) -------------------------------------
	Selection::Pick _selected;
	// Added by the last selection change; the hand fan plays its pick effect once and empties it.
	Selection::Pick _just_picked;
	std::string _chooser_mode;
	Json _chain_routes = Json::array();
	int _chain_page = 0;
	bool _scrim_spares_hand = false;

	QPointer<Panel> _chooser;
	QPointer<Label> _chooser_title;
	QPointer<KitItem> _chooser_options;
	QPointer<ColorRect> _scrim;
	// The controls of the chooser as last built.
	std::vector<QPointer<PushButton>> _route_buttons;
	std::vector<QPointer<PushButton>> _option_buttons;
	QPointer<ScrollArea> _route_scroll;
	QPointer<PushButton> _page_previous;
	QPointer<PushButton> _page_next;
	QPointer<Label> _page_label;
	QPointer<PushButton> _put_back;
	QPointer<PushButton> _cancel_button;

signals:
	// The chosen play, a copy of an offered one, perhaps with its demand.
	void move_chosen(const kadi::Json& move);
	// Card input happened: the toolbar should ignore touches for this long.
	void toolbar_guard_requested(double seconds);
	// The local player touched a card (a host stops counting the seat as away).
	void presence_noted();

private:
	Facts _facts() const;
	void _refresh();
	// The offered play with these cards, else an empty object.
	Json _offered(const Json& move) const;
	void _announce(Json move);
	QCoro::Task<> _play_at_frame_end(Json move);
	void _clear_options();
	void _finish_chooser(double least_width);
	void _track_option(PushButton* button);
	PushButton* _plain_button(const QString& label, int font_size);

	QPointer<QGraphicsObject> _stage;
	FactsSource _facts_source;
	std::function<void()> _refresh_hook;
	// Grows with every change of the pick and every closing, so a play deferred to the end of the
	// frame is dropped when anything moved meanwhile.
	int _pick_generation = 0;
	// Grows with every demand chooser opened, so a late pick of an older one does nothing.
	int _demand_generation = 0;
	QPointer<QAbstractAnimation> _fade;
	QPointer<QAbstractAnimation> _scrim_fade;
};

}  // namespace kadi
