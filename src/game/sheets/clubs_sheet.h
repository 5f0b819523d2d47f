#pragma once
// The clubs sheet: a player belongs to at most one club on the game server. In a club it shows the
// club's name, join code, member count and the first rows of the club's own board; otherwise it
// offers to make a club (name and tag) or to join one by its code. It reaches the server only
// through the shared Backend. A server without the club functions answers as "in no club", and
// its refusals of a make or join show the sheet's failure texts.
#include <string>

#include <qcoro/qcorotask.h>

#include "game/sheets/online_sheet.h"
#include "platform/json.h"

namespace kadi {

class ClubsSheet : public OnlineSheet {
	Q_OBJECT
public:
	enum class Page { MINE, MAKE, JOIN };
	static constexpr int NAME_LIMIT = 24;
	static constexpr int TAG_LIMIT = 4;
	static constexpr int CODE_LIMIT = 6;
	// Board rows shown.
	static constexpr int BOARD_ROWS = 8;
	static constexpr int TITLE_FONT = 24;
	static constexpr int PAGE_TITLE_FONT = 22;
	static constexpr int CLUB_NAME_FONT = 20;
	static constexpr int CODE_FONT = 22;
	static constexpr int STATUS_FONT = 15;
	static constexpr int HINT_FONT = 13;
	static constexpr int EMPTY_BOARD_FONT = 14;
	static constexpr int ROW_FONT = 15;
	static constexpr int ROW_WINS_FONT = 14;
	static constexpr double PLACE_MIN_WIDTH = 24.0;
	static constexpr double NAME_MIN_WIDTH = 190.0;

	ClubsSheet();
	static ClubsSheet* open(QGraphicsItem* parent, QGraphicsScene* scene = nullptr);

	Page page() const { return _page; }
	// Empty until the first answer; "ok" false offline or in no club.
	const Json& club() const { return _club; }

protected:
	void _start() override;
	void _fill() override;

private:
	QCoro::Task<> _ask_mine();
	QCoro::Task<> _on_make();
	QCoro::Task<> _on_join();
	void _begin();
	void _settle(const Json& result, std::string_view failure_key);
	void _go(Page page);
	void _fill_mine();
	void _board_row(int place, const QString& who, const Json& wins);

	Page _page = Page::MINE;
	Json _club = Json::object();
	Json _board = Json::array();
	Json _members = Json::array();
	TextField* _name_field = nullptr;
	TextField* _tag_field = nullptr;
	TextField* _code_field = nullptr;
};

}  // namespace kadi
