/*
 * Shows the player's club, or the pages to make or join one, and runs the server requests behind
 * them. What is drawn depends on _page, _club, _board and _members, so the handlers change these
 * first and call _rebuild afterwards. _on_make and _on_join mark the sheet busy through _begin,
 * wait for the server and hand the answer to _settle, which on success forgets the old club and
 * starts _ask_mine again. The sheet may be destroyed during a wait, so each coroutine tests a
 * QPointer to it before touching a member.
 */
#include "game/sheets/clubs_sheet.h"

#include <QPointer>

#include "game/sheets/sheet_text.h"
#include "game/sheets/sheets_keys.h"
#include "game/sheets/text_field.h"
#include "locale/strings.h"
#include "online/account.h"
#include "online/backend.h"

namespace kadi {

namespace {

namespace keys = sheets_keys;

using sheet_text::text_of;
using sheet_text::name_of;
using sheet_text::whole_number;

// An id as the club calls take it: a text as it stands, anything else in its JSON form.
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// A reply without a proper list counts as an empty one, so the page can take its size and loop
// over it without further checks.
Json list_or_empty(const Json& value) { return value.is_array() ? value : Json::array(); }

Label* fitted_label(const QString& text, int size, const QColor& tint) {
	auto* label = new Label(text, size, tint);
	label->fit_to_content();
	return label;
}

}  // namespace

ClubsSheet::ClubsSheet() = default;

ClubsSheet* ClubsSheet::open(QGraphicsItem* parent, QGraphicsScene* scene) {
	auto* sheet = new ClubsSheet();
	open_online_sheet(sheet, parent, scene);
	return sheet;
}

void ClubsSheet::_start() { _ask_mine(); }

// The field pointers are cleared first because a page sets only its own. _on_make and _on_join use
// them unchecked, which holds because their buttons stand only on the pages that set those fields.
void ClubsSheet::_fill() {
	_name_field = nullptr;
	_tag_field = nullptr;
	_code_field = nullptr;
	switch (_page) {
	case Page::MINE:
		_fill_mine();
		return;
	case Page::MAKE:
		_line(text_of(keys::CLUB_MAKE), GOLD, PAGE_TITLE_FONT);
		_line(text_of(keys::CLUB_MAKE_WHY), QUIET, HINT_FONT);
		_name_field = _named_field(keys::FIELD_NAME, text_of(keys::CLUB_NAME), NAME_LIMIT);
		_tag_field = _named_field(keys::FIELD_TAG, text_of(keys::CLUB_TAG), TAG_LIMIT);
		_action_button(keys::CLUB_CREATE, [this] { _on_make(); });
		_back_button([this] { _go(Page::MINE); });
		return;
	case Page::JOIN:
		_line(text_of(keys::CLUB_JOIN), GOLD, PAGE_TITLE_FONT);
		_line(text_of(keys::CLUB_JOIN_WHY), QUIET, HINT_FONT);
		_code_field = _named_field(keys::FIELD_CODE, text_of(keys::CLUB_CODE), CODE_LIMIT);
		_action_button(keys::CLUB_JOIN_IT, [this] { _on_join(); });
		_back_button([this] { _go(Page::MINE); });
		return;
	}
}

void ClubsSheet::_fill_mine() {
	_line(text_of(keys::CLUB_TITLE), GOLD, TITLE_FONT);
	if (!Account::backend().online()) {
		_line(text_of(keys::CLUB_OFFLINE), QUIET, STATUS_FONT);
		return;
	}
	// An empty object means that no answer has come yet, which differs from an answer that says
	// there is no club.
	if (_club.empty()) {
		_line(text_of(keys::CLUB_CHECKING), QUIET, STATUS_FONT);
		return;
	}
	// Only a JSON true counts as being in a club; any other value leads to the offer to make or
	// join one.
	if (member(_club, keys::REPLY_OK) != Json(true)) {
		_line(text_of(keys::CLUB_NONE), PALE, STATUS_FONT);
		_line(text_of(keys::CLUB_WHY), QUIET, HINT_FONT);
		_button(text_of(keys::CLUB_MAKE), [this] { _go(Page::MAKE); }, GOLD, INK);
		_button(text_of(keys::CLUB_JOIN), [this] { _go(Page::JOIN); }, SLOT, GOLD);
		return;
	}
	_line(QString::fromStdString(json_string(member(_club, keys::CLUB_NAME_KEY))), PALE, CLUB_NAME_FONT);
	_line(text_of(keys::CLUB_CODE_IS, {json_string(member(_club, keys::CLUB_CODE_KEY))}), GOLD, CODE_FONT);
	_line(text_of(keys::CLUB_MEMBERS, {static_cast<long long>(_members.size())}), QUIET, HINT_FONT);
	if (_board.empty()) {
		_line(text_of(keys::CLUB_NO_ROUNDS_YET), QUIET, EMPTY_BOARD_FONT);
		return;
	}
	// The place is raised before its row is drawn, so rows count from 1. With 12 entries, places 1
	// to 8 are drawn and the ninth entry ends the loop.
	int place = 0;
	for (const Json& entry : _board) {
		if (place == BOARD_ROWS) {
			break;
		}
		++place;
		_board_row(place, QString::fromStdString(json_string(member(entry, keys::ROW_NAME))),
		           member(entry, keys::ROW_ROUNDS_WON));
	}
}

void ClubsSheet::_board_row(int place, const QString& who, const Json& wins) {
	SheetRow* row = _row();
	row->setObjectName(name_of(keys::CLUB_ROW));
	row->add(fitted_label(QString::number(place), ROW_FONT, QUIET), PLACE_MIN_WIDTH);
	Label* name = fitted_label(who, ROW_FONT, PALE);
	name->set_elide(true);
	row->add(name, NAME_MIN_WIDTH, true);
	row->add(fitted_label(text_of(keys::BOARD_WINS, {whole_number(wins)}), ROW_WINS_FONT, QUIET), 0.0);
}

// Asks in two steps: which club the player is in, then that club's details. The results stay in
// locals until both are in, so the page never pairs a new club with an older board or member list.
QCoro::Task<> ClubsSheet::_ask_mine() {
	Backend& backend = Account::backend();
	if (!backend.online()) {
		_club = Json{{std::string(keys::REPLY_OK), false}};
		_rebuild();
		co_return;
	}
	QPointer<ClubsSheet> self(this);
	// The backend is watched as well as the sheet, since it may go away during the first wait. In
	// that case the details are skipped and the club is shown with empty lists.
	QPointer<Backend> server(&backend);
	const Json mine = co_await backend.club_mine();
	if (self.isNull() || !_in_window()) {
		co_return;
	}
	Json board = Json::array();
	Json members = Json::array();
	if (member(mine, keys::REPLY_OK) == Json(true) && !server.isNull()) {
		// The page keeps saying it is checking until the details are in.
		const Json details = co_await server->club_info(id_text(member(mine, keys::CLUB_ID)));
		if (self.isNull() || !_in_window()) {
			co_return;
		}
		board = list_or_empty(member(details, keys::CLUB_BOARD));
		members = list_or_empty(member(details, keys::CLUB_MEMBERS_KEY));
	}
	_club = mine;
	_board = std::move(board);
	_members = std::move(members);
	_rebuild();
}

QCoro::Task<> ClubsSheet::_on_make() {
	// Two requests of one sheet never run at once.
	if (_busy) {
		co_return;
	}
	// Both texts are copied before _begin, whose rebuild replaces the fields they come from. Only
	// the name must be filled in; an empty tag is sent as it is.
	const std::string name = _name_field->text().trimmed().toStdString();
	const std::string tag = _tag_field->text().trimmed().toStdString();
	if (name.empty()) {
		_note = text_of(keys::CLUB_NAME_EMPTY);
		_rebuild();
		co_return;
	}
	_begin();
	QPointer<ClubsSheet> self(this);
	const Json result = co_await Account::backend().club_create(name, tag);
	if (self.isNull()) {
		co_return;
	}
	_settle(result, keys::CLUB_COULD_NOT_MAKE);
}

QCoro::Task<> ClubsSheet::_on_join() {
	// Two requests of one sheet never run at once.
	if (_busy) {
		co_return;
	}
	// Case and outer blanks don't matter to the player: " ab12cd " is sent as "AB12CD".
	const std::string code = _code_field->text().trimmed().toUpper().toStdString();
	if (code.empty()) {
		_note = text_of(keys::CLUB_CODE_EMPTY);
		_rebuild();
		co_return;
	}
	_begin();
	QPointer<ClubsSheet> self(this);
	const Json result = co_await Account::backend().club_join(code);
	if (self.isNull()) {
		co_return;
	}
	_settle(result, keys::CLUB_NO_SUCH_CODE);
}

void ClubsSheet::_begin() {
	_busy = true;
	_note.clear();
	_rebuild();
}

// Ends a make or join. On failure the page stays as it is, with a note looked up from the server's
// reason, or from failure_key when the reply gives none.
void ClubsSheet::_settle(const Json& result, std::string_view failure_key) {
	if (!_in_window()) {
		return;
	}
	_busy = false;
	if (member(result, keys::REPLY_OK) == Json(true)) {
		_note.clear();
		_page = Page::MINE;
		// Emptying the club makes the page say it is checking, rather than offer to make or join a
		// club again, until _ask_mine has its answers.
		_club = Json::object();
		_board = Json::array();
		_members = Json::array();
		_rebuild();
		// The task is not awaited: it starts at once and carries on by itself after this method
		// returns.
		_ask_mine();
		return;
	}
	const std::string reason = json_string(member(result, keys::REPLY_ERROR));
	_note = reason.empty() ? text_of(failure_key) : text_of(std::string(keys::CLUB_PREFIX) + reason);
	_rebuild();
}

void ClubsSheet::_go(Page page) {
	_page = page;
	// A note belongs to the page it arose on and must not follow the player to the next.
	_note.clear();
	_rebuild();
}

}  // namespace kadi
