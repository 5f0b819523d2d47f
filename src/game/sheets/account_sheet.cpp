/*
 * Runs the account sheet, which moves between three pages: who is signed in, registering and
 * logging in. State changes are written to the members first and then shown by _rebuild, with
 * _fill laying out the page named by _page. Both forms follow one path: check the input, _begin,
 * await the account, then _settle. A success drops the known identity and asks for it again
 * through _ask_who, while a refusal leaves a note on the same page. Coroutines can outlive the
 * sheet, so each checks a QPointer after every await before touching a member.
 */
#include "game/sheets/account_sheet.h"

#include <algorithm>

#include <QPointer>

#include "game/sheets/sheet_text.h"
#include "game/sheets/sheets_keys.h"
#include "game/sheets/text_field.h"
#include "locale/strings.h"
#include "online/account.h"

namespace kadi {

namespace {

namespace keys = sheets_keys;

using sheet_text::text_of;
using sheet_text::name_of;

// Bytes are taken as unsigned, so the UTF-8 bytes of a letter such as é (0xC3 0xA9) pass. As
// signed chars they would be negative and count as control characters.
bool has_control_or_space(std::string_view text) {
	return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// The server's pattern for an address: something, "@", something, ".", something.
bool looks_like_email(std::string_view email) {
	const std::size_t at = email.find('@', 1);
	if (at == std::string_view::npos) {
		return false;
	}
	const std::size_t dot = email.find('.', at + 2);
	return dot != std::string_view::npos && dot + 1 < email.size();
}

}  // namespace

AccountSheet::AccountSheet() = default;

AccountSheet* AccountSheet::open(QGraphicsItem* parent, QGraphicsScene* scene) {
	auto* sheet = new AccountSheet();
	open_online_sheet(sheet, parent, scene);
	return sheet;
}

// Returns the text key of the first problem, the email's before the password's, or an empty view
// when both pass. Lengths are counted in UTF-8 bytes, so an accented letter counts as more than
// one.
std::string_view AccountSheet::credentials_problem(std::string_view email, std::string_view password) {
	if (email.size() < EMAIL_MIN_BYTES || email.size() > EMAIL_MAX_BYTES || has_control_or_space(email) ||
	    !looks_like_email(email)) {
		return keys::ACCOUNT_EMAIL_INVALID;
	}
	if (password.size() < PASSWORD_MIN_BYTES) {
		return keys::ACCOUNT_PASSWORD_SHORT;
	}
	return {};
}

void AccountSheet::_start() { _ask_who(); }

void AccountSheet::_fill() {
	// Cleared first, so a page without these fields leaves no pointer to those of an earlier page.
	_email_field = nullptr;
	_password_field = nullptr;
	_name_field = nullptr;
	switch (_page) {
	case Page::WHO:
		_fill_who();
		return;
	case Page::REGISTER:
		_line(text_of(keys::ACCOUNT_MAKE_ONE), GOLD, PAGE_TITLE_FONT);
		_line(text_of(keys::ACCOUNT_KEEPS_RECORD), QUIET, HINT_FONT);
		_name_field = _named_field(keys::FIELD_NAME, text_of(keys::ACCOUNT_NAME), NAME_LIMIT);
		_email_field = _named_field(keys::FIELD_EMAIL, text_of(keys::ACCOUNT_EMAIL), TextField::NO_LIMIT);
		_password_field = _named_field(keys::FIELD_PASSWORD, text_of(keys::ACCOUNT_PASSWORD), TextField::NO_LIMIT, true);
		_action_button(keys::ACCOUNT_CREATE, [this] { _on_register(); });
		_back_button([this] { _go(Page::WHO); });
		return;
	case Page::LOGIN:
		_line(text_of(keys::ACCOUNT_HAVE_ONE), GOLD, PAGE_TITLE_FONT);
		_line(text_of(keys::ACCOUNT_LOGIN_REPLACES), QUIET, HINT_FONT);
		_email_field = _named_field(keys::FIELD_EMAIL, text_of(keys::ACCOUNT_EMAIL), TextField::NO_LIMIT);
		_password_field = _named_field(keys::FIELD_PASSWORD, text_of(keys::ACCOUNT_PASSWORD), TextField::NO_LIMIT, true);
		_action_button(keys::ACCOUNT_SIGN_IN, [this] { _on_login(); });
		_back_button([this] { _go(Page::WHO); });
		return;
	}
}

void AccountSheet::_fill_who() {
	_line(text_of(keys::ACCOUNT_TITLE), GOLD, TITLE_FONT);
	// An empty _guest means the answer is still awaited, which must be ruled out before *_guest is
	// read below.
	if (!_guest.has_value()) {
		_line(text_of(keys::ACCOUNT_CHECKING), QUIET, STATUS_FONT);
		return;
	}
	// After a sign-out here the guest page is shown even when the account is not online, so its
	// buttons stay within reach.
	if (!Account::online() && !_signed_out) {
		_line(text_of(keys::ACCOUNT_OFFLINE), QUIET, STATUS_FONT);
		return;
	}
	if (*_guest) {
		_line(text_of(keys::ACCOUNT_GUEST_IS), PALE, STATUS_FONT);
		_line(text_of(keys::ACCOUNT_GUEST_WHY), QUIET, HINT_FONT);
		_button(text_of(keys::ACCOUNT_MAKE_ONE), [this] { _go(Page::REGISTER); }, GOLD, INK);
		_button(text_of(keys::ACCOUNT_HAVE_ONE), [this] { _go(Page::LOGIN); }, SLOT, GOLD);
		return;
	}
	_line(text_of(keys::ACCOUNT_SIGNED_IN_AS, {_name}), PALE, NAME_FONT);
	_button(text_of(keys::ACCOUNT_SIGN_OUT), [this] { _on_sign_out(); }, SLOT, GOLD);
}

QCoro::Task<> AccountSheet::_ask_who() {
	if (!Account::online()) {
		_guest = true;
		_rebuild();
		co_return;
	}
	// The sheet may be closed and deleted during either await, so self is tested before
	// _in_window() touches the object.
	QPointer<AccountSheet> self(this);
	// The account is read with the session as held, which a default server stops taking after a
	// minute: an account read with a refused session would pass for a guest's.
	co_await Account::fresh_session();
	if (self.isNull() || !_in_window()) {
		co_return;
	}
	const bool guest = co_await Account::is_guest();
	if (self.isNull() || !_in_window()) {
		co_return;
	}
	_guest = guest;
	_name = Account::username();
	_rebuild();
}

QCoro::Task<> AccountSheet::_on_register() {
	// Two requests of one sheet never run at once.
	if (_busy) {
		co_return;
	}
	// Exactly as typed: the account trims the name itself.
	const std::string email = _email_field->text().toStdString();
	const std::string password = _password_field->text().toStdString();
	const std::string wanted_name = _name_field->text().toStdString();
	// Trimming serves this test only: a name of blanks is refused, while wanted_name keeps its
	// spaces.
	if (_name_field->text().trimmed().isEmpty()) {
		_refuse(keys::ACCOUNT_NAME_EMPTY);
		co_return;
	}
	if (const std::string_view problem = credentials_problem(email, password); !problem.empty()) {
		_refuse(problem);
		co_return;
	}
	_begin();
	QPointer<AccountSheet> self(this);
	// Linking goes out with the session as held: renewed first, so a stale one is not taken for
	// being offline.
	co_await Account::fresh_session();
	if (self.isNull()) {
		co_return;
	}
	const Json result = co_await Account::register_account(email, password, wanted_name);
	if (self.isNull()) {
		co_return;
	}
	_settle(result);
}

QCoro::Task<> AccountSheet::_on_login() {
	// Two requests of one sheet never run at once.
	if (_busy) {
		co_return;
	}
	const std::string email = _email_field->text().toStdString();
	const std::string password = _password_field->text().toStdString();
	if (const std::string_view problem = credentials_problem(email, password); !problem.empty()) {
		_refuse(problem);
		co_return;
	}
	_begin();
	QPointer<AccountSheet> self(this);
	const Json result = co_await Account::sign_in_with_email(email, password);
	if (self.isNull()) {
		co_return;
	}
	_settle(result);
}

void AccountSheet::_refuse(std::string_view key) {
	_note = text_of(key);
	_rebuild();
}

void AccountSheet::_begin() {
	_busy = true;
	_note.clear();
	_rebuild();
}

void AccountSheet::_settle(const Json& result) {
	if (!_in_window()) {
		return;
	}
	_busy = false;
	// Only a literal true counts as success; a missing or different value falls through to the
	// error branch.
	if (member(result, keys::REPLY_OK) == Json(true)) {
		_note.clear();
		// Back to unknown, so the page shows the checking line until _ask_who brings the new
		// identity, not the guest state from before.
		_guest.reset();
		_signed_out = false;
		_page = Page::WHO;
		_rebuild();
		_ask_who();
		return;
	}
	const std::string error = json_string(member(result, keys::REPLY_ERROR));
	// The reply's error is itself used as a text key, with the general one standing in when it is
	// empty.
	_note = text_of(error.empty() ? keys::ACCOUNT_WENT_WRONG : std::string_view(error));
	_rebuild();
}

void AccountSheet::_on_sign_out() {
	Account::sign_out();
	// Set directly, without another _ask_who, so the guest page appears at once.
	_guest = true;
	_signed_out = true;
	_go(Page::WHO);
}

void AccountSheet::_go(Page page) {
	_page = page;
	_note.clear();
	_rebuild();
}

}  // namespace kadi
