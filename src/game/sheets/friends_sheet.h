#pragma once
// The friends sheet: the player's friends on the game server, each with a dot that says whether
// they are online and a word for the state of the friendship, and a field to ask someone by their
// user name. Invitations received are only shown. A long list scrolls, with the field, the button
// and Close fixed below it. A name of blanks, or longer than any username the server keeps, is
// answered on the spot without a request. It reaches the server only through the shared Backend.
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "game/sheets/online_sheet.h"
#include "platform/json.h"

namespace kadi {

class FriendsSheet : public OnlineSheet {
	Q_OBJECT
public:
	static inline const QColor LIVE{0x2e, 0x8b, 0x57};
	static constexpr double DOT_SIZE = 14.0;
	static constexpr double NAME_MIN_WIDTH = 180.0;
	static constexpr int TITLE_FONT = 24;
	static constexpr int STATUS_FONT = 15;
	static constexpr int NAME_FONT = 16;
	static constexpr int HINT_FONT = 13;
	static constexpr int STATE_FONT = 13;
	static constexpr int NOTE_FONT = 13;
	// The server's longest username: a longer name is nobody's, so nothing is sent for it.
	static constexpr qsizetype NAME_MAX_BYTES = 128;

	FriendsSheet();
	static FriendsSheet* open(QGraphicsItem* parent, QGraphicsScene* scene = nullptr);

	// The scrolling list of friend rows; none while there are no rows.
	SheetList* list() const { return _friend_list; }
	// None while a list is awaited.
	const std::optional<Json>& friends() const { return _friends; }
	// The state word's key for a friend row.
	static std::string_view state_of(const Json& friend_row);

protected:
	void _start() override;
	void _fill() override;
	bool _frame_shows_note() const override { return false; }

private:
	QCoro::Task<> _refresh();
	QCoro::Task<> _on_add();
	void _friend_row(const Json& friend_row);

	std::optional<Json> _friends;
	TextField* _add_field = nullptr;
	SheetList* _friend_list = nullptr;
};

}  // namespace kadi
