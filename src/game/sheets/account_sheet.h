#pragma once
// The account sheet: whether this device plays as a guest or is signed in to an account on the
// game server; a guest makes an account (name, e-mail, password) or signs in to one with e-mail
// and password, and a signed-in player signs out. It reaches the server only through Account.
//
// Input the server would refuse for its form (a blank name, an address that is not one, a short
// password) is refused on the spot, before anything is sent: the server would otherwise link the
// address first and refuse the name after, or answer a malformed address as one in use.
//
// The session is renewed before the account is read or an address linked: a server stops taking a
// session after a minute by default, and a refused one would show a guest or read as offline.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "game/sheets/online_sheet.h"
#include "platform/json.h"

namespace kadi {

class AccountSheet : public OnlineSheet {
	Q_OBJECT
public:
	enum class Page { WHO, REGISTER, LOGIN };
	// Any 32 characters fit in the server's 128 bytes of a username.
	static constexpr int NAME_LIMIT = 32;
	// The server's limits for an e-mail account, in bytes.
	static constexpr std::size_t EMAIL_MIN_BYTES = 10;
	static constexpr std::size_t EMAIL_MAX_BYTES = 255;
	static constexpr std::size_t PASSWORD_MIN_BYTES = 8;
	static constexpr int TITLE_FONT = 24;
	static constexpr int PAGE_TITLE_FONT = 22;
	static constexpr int STATUS_FONT = 15;
	static constexpr int NAME_FONT = 16;
	static constexpr int HINT_FONT = 13;

	AccountSheet();
	// Makes a sheet and adds it to parent (or to the scene's top level); it starts at once.
	static AccountSheet* open(QGraphicsItem* parent, QGraphicsScene* scene = nullptr);

	Page page() const { return _page; }
	// None while the answer is awaited.
	std::optional<bool> guest() const { return _guest; }
	const std::string& name() const { return _name; }

	// The string key of what is wrong with an address and password the server would refuse, or "".
	static std::string_view credentials_problem(std::string_view email, std::string_view password);

protected:
	void _start() override;
	void _fill() override;

private:
	QCoro::Task<> _ask_who();
	QCoro::Task<> _on_register();
	QCoro::Task<> _on_login();
	void _begin();
	void _settle(const Json& result);
	void _on_sign_out();
	void _go(Page page);
	void _refuse(std::string_view key);
	void _fill_who();

	Page _page = Page::WHO;
	std::optional<bool> _guest;
	std::string _name;
	// Signed out from this sheet: the guest page stays, since signing in again needs no session.
	bool _signed_out = false;
	TextField* _email_field = nullptr;
	TextField* _password_field = nullptr;
	TextField* _name_field = nullptr;
};

}  // namespace kadi
