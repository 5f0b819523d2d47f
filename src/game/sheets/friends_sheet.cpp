/*
 * Lists the player's friends and sends requests to new ones. _friends drives the page: no value
 * means a list is awaited, an empty array means nobody to show, and otherwise each entry becomes a
 * row. _refresh fills it from the server, and _on_add clears it after a request and calls _refresh
 * again. Both may outlive the sheet while they wait, so they test a QPointer before using it.
 */
#include "game/sheets/friends_sheet.h"

#include <QPointer>

#include "game/sheets/sheet_text.h"
#include "game/sheets/sheets_keys.h"
#include "game/sheets/text_field.h"
#include "game/ui/ui_icons.h"
#include "locale/strings.h"
#include "online/account.h"
#include "online/backend.h"

namespace kadi {

namespace {

namespace keys = sheets_keys;

using sheet_text::text_of;
using sheet_text::name_of;

// A row whose state is absent or not an integer counts as a mutual friend, and so gets the online
// or away word.
int state_number(const Json& friend_row) {
	const Json& state = member(friend_row, keys::FRIEND_STATE);
	return state.is_number_integer() ? state.get<int>() : Backend::FRIEND_MUTUAL;
}

bool is_online(const Json& friend_row) { return member(friend_row, keys::FRIEND_ONLINE) == Json(true); }

}  // namespace

FriendsSheet::FriendsSheet() = default;

FriendsSheet* FriendsSheet::open(QGraphicsItem* parent, QGraphicsScene* scene) {
	auto* sheet = new FriendsSheet();
	open_online_sheet(sheet, parent, scene);
	return sheet;
}

// Being online changes the word only for settled friendships. A request still open in either
// direction keeps its own word, although the dot in _friend_row lights up for anyone online.
std::string_view FriendsSheet::state_of(const Json& friend_row) {
	switch (state_number(friend_row)) {
	case Backend::FRIEND_SENT:
		return keys::FRIENDS_ASKED;
	case Backend::FRIEND_RECEIVED:
		return keys::FRIENDS_WANTS_YOU;
	default:
		return is_online(friend_row) ? keys::FRIENDS_ONLINE : keys::FRIENDS_AWAY;
	}
}

void FriendsSheet::_start() { _refresh(); }

void FriendsSheet::_fill() {
	// Cleared before the early return for offline, so that list() gives null whenever no rows were
	// built.
	_add_field = nullptr;
	_friend_list = nullptr;
	_line(text_of(keys::FRIENDS_TITLE), GOLD, TITLE_FONT);
	if (!Account::backend().online()) {
		_line(text_of(keys::FRIENDS_OFFLINE), QUIET, STATUS_FONT);
		return;
	}
	if (!_friends.has_value()) {
		_line(text_of(keys::FRIENDS_CHECKING), QUIET, STATUS_FONT);
	} else if (_friends->empty()) {
		_line(text_of(keys::FRIENDS_NONE), PALE, STATUS_FONT);
	} else {
		// The list scrolls; the field, the button and Close stay below it.
		_friend_list = _list();
		_friend_list->setObjectName(name_of(keys::FRIEND_LIST));
		for (const Json& friend_row : *_friends) {
			_friend_row(friend_row);
		}
		UIScroll::let_drags_through(_friend_list->content());
	}
	_line(text_of(keys::FRIENDS_ADD_WHY), QUIET, HINT_FONT);
	_add_field = _named_field(keys::FIELD_ADD, text_of(keys::FRIENDS_THEIR_NAME), TextField::NO_LIMIT);
	_action_button(keys::FRIENDS_ADD, [this] { _on_add(); });
	// The note is drawn here, under the button, because _frame_shows_note turns off the frame's
	// own.
	if (!_note.isEmpty()) {
		_line(_note, QUIET, NOTE_FONT)->setObjectName(name_of(keys::NOTE));
	}
}

void FriendsSheet::_friend_row(const Json& friend_row) {
	auto* row = new SheetRow();
	_friend_list->add_row(row);
	row->setObjectName(name_of(keys::FRIEND_ROW));
	StyleBox round;
	round.fill = is_online(friend_row) ? LIVE : SLOT;
	round.set_radius(DOT_SIZE / 2);
	auto* dot = new Panel(round);
	dot->setObjectName(name_of(keys::FRIEND_DOT));
	dot->set_size(QSizeF(DOT_SIZE, DOT_SIZE));
	row->add(dot, DOT_SIZE);
	auto* name = new Label(QString::fromStdString(json_string(member(friend_row, keys::FRIEND_NAME))), NAME_FONT, PALE);
	name->fit_to_content();
	name->set_elide(true);
	row->add(name, NAME_MIN_WIDTH, true);
	auto* word = new Label(text_of(state_of(friend_row)), STATE_FONT, QUIET);
	word->fit_to_content();
	row->add(word, 0.0);
}

// Offline, or after an answer that is not an array, _friends becomes an empty array and not "no
// value", so the page stops saying it is checking.
QCoro::Task<> FriendsSheet::_refresh() {
	Backend& backend = Account::backend();
	if (!backend.online()) {
		_friends = Json::array();
		_rebuild();
		co_return;
	}
	QPointer<FriendsSheet> self(this);
	const Json list = co_await backend.friends();
	if (self.isNull() || !_in_window()) {
		co_return;
	}
	// Two lists may be under way at once (an add during a load): the last answer is shown.
	_friends = list.is_array() ? list : Json::array();
	_rebuild();
}

QCoro::Task<> FriendsSheet::_on_add() {
	// Two requests of one sheet never run at once.
	if (_busy) {
		co_return;
	}
	const QString who = _add_field->text().trimmed();
	if (who.isEmpty()) {
		co_return;
	}
	// The limit counts UTF-8 bytes, not characters: 65 letters of two bytes each make 130 and are
	// refused, while 128 plain ASCII letters pass.
	if (who.toUtf8().size() > NAME_MAX_BYTES) {
		_note = text_of(keys::FRIENDS_COULD_NOT_ASK);
		_rebuild();
		co_return;
	}
	// Set before the wait, so a second press during it returns at the top. The name lives on in
	// the coroutine's local, though the rebuild replaces the field it was read from.
	_busy = true;
	_note.clear();
	_rebuild();
	QPointer<FriendsSheet> self(this);
	const bool sent = co_await Account::backend().add_friend(who.toStdString());
	if (self.isNull() || !_in_window()) {
		co_return;
	}
	_busy = false;
	_note = sent ? text_of(keys::FRIENDS_ASKED_IF_REAL, {who.toStdString()}) : text_of(keys::FRIENDS_COULD_NOT_ASK);
	// Dropping the old list before the rebuild shows the checking line until _refresh brings a
	// list asked for after the request.
	_friends.reset();
	_rebuild();
	_refresh();
}

}  // namespace kadi
