#pragma once
// The leaderboard: a full-screen overlay that ranks players. It shows the board kept on this
// device at once and, when the account is online, the server's board as soon as that arrives. The
// top three stand on a podium (second, first, third from the left); everyone from fourth place down
// is a row card in a scrolling list. The player's own entry is picked out in gold.
//
// A server that cannot give its board (no such function, a failed call) is answered with the local
// rows; those stay under the local source line rather than being passed off as the server's.
//
// The board never closes itself: its opener hears closed, slides it out and frees it (dismiss).
#include <array>
#include <string>

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>

#include "game/ui/kit_widgets.h"
#include "game/ui/overlay_layers.h"
#include "platform/json.h"

class QGraphicsScene;

namespace kadi {

class ScrollArea;

class Leaderboard : public KitItem {
	Q_OBJECT
public:
	static constexpr double OVERLAY_Z = layers::LEADERBOARD;
	static inline const QColor GOLD{0xf5, 0xc5, 0x18};
	static inline const QColor INK{0x1b, 0x1b, 0x2b};
	static inline const QColor PALE{0xe8, 0xe8, 0xf2};
	static inline const QColor QUIET{0x6f, 0x72, 0x90};
	static inline const QColor CARD_BG{0x25, 0x2b, 0x47};
	static inline const QColor WIN_GREEN{0x2e, 0x8b, 0x57};
	static inline const QColor OUT_RED{0xd9, 0x2b, 0x2b};
	static inline const std::array<QColor, 3> MEDALS = {QColor(0xf5, 0xc5, 0x18), QColor(0xc4, 0xca, 0xd8),
	                                                    QColor(0xcd, 0x7f, 0x32)};
	static constexpr std::array<double, 3> PODIUM_SHARES = {1.0, 0.76, 0.62};
	static constexpr std::array<int, 3> PODIUM_ORDER = {1, 0, 2};
	static constexpr double PODIUM_HEIGHT = 138.0;
	static constexpr double STEP_WIDTH = 102.0;
	static constexpr double STEP_GAP = 4.0;
	static constexpr double PODIUM_GAP = 10.0;
	static constexpr double BLOCK_RADIUS = 12.0;
	static constexpr double BLOCK_RIM = 2.0;
	static constexpr double MEDAL_DARKEN = 0.35;
	static constexpr double PODIUM_AVATAR = 54.0;
	static constexpr double ROW_AVATAR = 40.0;
	static constexpr double AVATAR_RING = 3.0;
	static constexpr double AVATAR_FONT_SHARE = 0.46;
	static constexpr double INSET_SIDE = 16.0;
	static constexpr double INSET_TOP = 20.0;
	static constexpr double INSET_BOTTOM = 26.0;
	static constexpr double COLUMN_GAP = 12.0;
	static constexpr double ROWS_GAP = 8.0;
	static constexpr double CARD_RADIUS = 14.0;
	static constexpr double CARD_RIM = 2.0;
	static constexpr double CARD_PAD_LEFT = 10.0;
	static constexpr double CARD_PAD_RIGHT = 12.0;
	static constexpr double CARD_PAD_V = 8.0;
	static constexpr double CARD_GAP = 10.0;
	static constexpr double PLACE_MIN_WIDTH = 28.0;
	static constexpr double NAME_GAP = 2.0;
	static constexpr double PIP_WIDTH = 16.0;
	static constexpr double PIP_HEIGHT = 8.0;
	static constexpr double PIP_RADIUS = 4.0;
	static constexpr double PIP_GAP = 4.0;
	static constexpr double CLOSE_HEIGHT = 64.0;
	static constexpr double CLOSE_RADIUS = 18.0;
	static constexpr int TITLE_FONT = 30;
	static constexpr int EMPTY_FONT = 17;
	static constexpr int SOURCE_FONT = 13;
	static constexpr int CLOSE_FONT = 20;
	static constexpr int STEP_NAME_FONT = 14;
	static constexpr int STEP_PLACE_FONT = 34;
	static constexpr int STEP_WINS_FONT = 13;
	static constexpr int STEP_KNOCKOUTS_FONT = 12;
	static constexpr int ROW_PLACE_FONT = 20;
	static constexpr int ROW_NAME_FONT = 17;
	static constexpr int ROW_WINS_FONT = 16;
	static constexpr int ROW_KNOCKOUTS_FONT = 13;
	// The design size of a screen, the area the board covers until it is added to one.
	static constexpr double DESIGN_WIDTH = 720.0;
	static constexpr double DESIGN_HEIGHT = 1100.0;

	// Builds the board and starts refresh() at once.
	explicit Leaderboard(const QString& you = {}, QSizeF window = QSizeF(DESIGN_WIDTH, DESIGN_HEIGHT));
	~Leaderboard() override;

	// Makes a board for you, adds it to parent (or to the scene's top level) and slides it in.
	static Leaderboard* open(QGraphicsItem* parent, const QString& you, QGraphicsScene* scene = nullptr);
	// Slides the board out and frees it.
	static void dismiss(Leaderboard* board);

	// Draws the local board, then the server's when online.
	QCoro::Task<> refresh();
	// Replaces the podium and rows with those of board.
	void _draw_board(const Json& board, bool remote);

	// The seat colour of a name (the same on every call).
	static QColor colour_for(const QString& name);

	// What the board shows, for its opener, previews and tests.
	const QString& you() const { return _you; }
	KitItem* podium() const { return _podium; }
	KitItem* rows() const { return _rows; }
	ScrollArea* scroll_area() const { return _scroll; }
	Label* empty_label() const { return _empty; }
	Label* source_label() const { return _source; }
	PushButton* close_button() const { return _close; }
	// Whether the board drawn last was the server's.
	bool is_remote() const { return _remote; }
	// The server's board is still awaited.
	bool is_refreshing() const { return _refreshing; }

signals:
	void closed();

private:
	void _enter();
	void _build();
	void _lay_out();
	KitItem* _podium_step(const Json& record, int at);
	KitItem* _player_card(const Json& record, int at);
	KitItem* _form_line(const Json& form);
	KitItem* _avatar(const QString& name, const QColor& ring, double diameter);
	bool _is_you(const Json& record) const;

	QString _you;
	Panel* _background = nullptr;
	Label* _title = nullptr;
	KitItem* _podium = nullptr;
	Label* _empty = nullptr;
	ScrollArea* _scroll = nullptr;
	KitItem* _rows = nullptr;
	Label* _source = nullptr;
	PushButton* _close = nullptr;
	bool _remote = false;
	bool _refreshing = false;
	bool _entered = false;
	// The board drawn last, drawn again when the board takes a parent of another size.
	Json _shown = Json::array();
};

}  // namespace kadi
