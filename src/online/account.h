#pragma once
// The player's one account on the game server. At start it signs in by the device identity without
// asking anything, keeps the session in "session.json" in the per-user folder ("session_<profile>.json"
// under the first "--profile" switch) so the next launch restores it, renews it before it runs out,
// lets a guest claim the account with an e-mail address, signs in to an e-mail account on a new
// device, sets the username and signs out. It owns the one client of the game server and the one
// Backend, which it attaches after every sign-in and renewal.
//
// Without the client library or a server everything stays usable offline: sign-in reports failure,
// online() is false, and the backend keeps what it cannot send.
//
// Credentials: the session file holds the tokens and is written owner-only and atomically; a file
// that is not a session of ours is moved aside, never written over. Neither the server key nor a
// token ever reaches a log line, a result's detail or a reply.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_types.h"
#include "net/net_transport.h"
#include "net/server_account.h"
#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

class Backend;

// What the client is made with, in the order the endpoints give them. Holds the server key: never
// print it.
struct ClientSettings {
	std::string server_key;
	std::string host;
	int port = 0;
	std::string scheme;  // "https" for TLS, else "http"
	int timeout_seconds = 0;
};

// The client library's entry point: its one operation makes a client. An empty entry stands for a
// program without the library.
using NakamaEntry = std::function<std::unique_ptr<nakama::NakamaClient>(const ClientSettings&)>;

class Account {
public:
	// A session that runs out within this many seconds is renewed.
	static constexpr std::int64_t REFRESH_MARGIN = 300;

	// Result codes: success, UNAVAILABLE (no client library), CANNOT_CONNECT.
	static QCoro::Task<NetResult> sign_in(std::string player_name);
	// Success, UNAVAILABLE (no client or no session), INVALID_DATA (refresh token run out) or
	// CANNOT_CONNECT (the renewal failed; the session stays as it was).
	static QCoro::Task<NetResult> refresh_if_stale();
	// A session fit for a call now: renewed first when it runs out within REFRESH_MARGIN, or when
	// refused_token (the token the server has just refused with 401) is still the current one. When
	// the refresh token has run out or is refused, the device signs in afresh (an existing account
	// only). Nothing without a client or a session; the held session when a renewal failed.
	static QCoro::Task<std::optional<nakama::Session>> fresh_session(std::string refused_token = {});
	// Device authentication that survives a name clash: asks for player_name as the username of a
	// new account and, when another account holds that name, asks again without one (the server then
	// picks a username) and sets player_name as the new account's display name.
	static QCoro::Task<nakama::Result<nakama::Session>> authenticate_device(nakama::NakamaClient* client,
	                                                                        std::string device_id,
	                                                                        std::string player_name);
	// What a server transport needs of the account: its sign-in, client and fresh session.
	static ServerAccount server_access();

	// Replies {"ok", "error"}; the error is a string key ("account.offline", "account.email_taken",
	// "account.name_taken", "account.name_empty", "account.bad_login") or "".
	// Turns the guest account into an e-mail account, keeping its user id. (The word "register" is
	// taken by the language.)
	static QCoro::Task<Json> register_account(std::string email, std::string password, std::string wanted_name);
	static QCoro::Task<Json> sign_in_with_email(std::string email, std::string password);
	static QCoro::Task<Json> set_username(std::string wanted);
	// True offline, when the account cannot be read, or when it has no e-mail address.
	static QCoro::Task<bool> is_guest();
	// Logs the session out on the server without waiting, forgets it and deletes the session file.
	static void sign_out();
	// Adopts a client and a session made elsewhere (the caller keeps owning the client), saves the
	// session and attaches the backend.
	static void attach(nakama::NakamaClient* client, nakama::Session session);

	// A client and a session are both held.
	static bool online();
	static nakama::NakamaClient* client();
	static std::optional<nakama::Session> session();
	// The session's user id and username; "" without a session.
	static std::string user_id();
	static std::string username();
	// The one Backend; the same object on every call until reset().
	static Backend& backend();

	// The session file in force, and the one the given user arguments select.
	static std::filesystem::path path();
	static std::filesystem::path path_for(const Arguments& args);
	// The explicit session file ("" returns to the normal names).
	static void use_path(const std::filesystem::path& path);

	// Puts a substitute entry point in force (an empty one means "no client library"), and takes it
	// away again.
	static void use_nakama(NakamaEntry entry);
	static void clear_nakama();
	// The entry point in force: the substitute when one is, else the library's own.
	static NakamaEntry nakama_entry();
	// The library linked into the program.
	static NakamaEntry library_entry();
	// The endpoint values a client is made with.
	static ClientSettings endpoint_settings();

	// Forgets client, session and backend; the files stay.
	static void reset();
};

// The reply object: {"ok": ok, "error": error}.
Json account_reply(bool ok, std::string_view error = {});

}  // namespace kadi
