#include "online/account.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "locale/string_keys.h"
#include "net/endpoints.h"
#include "net/nakama/nakama_protocol.h"
#include "net/net_platform.h"
#include "online/backend.h"
#include "online/flight.h"
#include "online/online_keys.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
using nakama::FailureKind;
using nakama::NakamaClient;
using nakama::Session;

namespace {

struct AccountState {
	QPointer<NakamaClient> client;
	// Made here (and so deleted by reset), as opposed to adopted through attach.
	bool owns_client = false;
	std::optional<Session> session;
	QPointer<Backend> backend;
	fs::path path_override;
	bool entry_override = false;
	NakamaEntry entry;
	// Bumped by sign-out and reset, so that a sign-in or renewal still under way leaves the state
	// alone when it resumes.
	std::uint64_t epoch = 0;
	std::shared_ptr<Flight> sign_in_flight;
	std::shared_ptr<Flight> refresh_flight;
	// The last renewal was refused by the server (refresh token run out or revoked), as opposed to
	// one that got no answer.
	bool refresh_refused = false;

	AccountState() = default;
	AccountState(const AccountState&) = delete;
	AccountState& operator=(const AccountState&) = delete;
	~AccountState() {
		// Whatever the application object has not taken down with it.
		if (owns_client && client) {
			delete client.data();
		}
		if (backend) {
			delete backend.data();
		}
	}
};

AccountState& state() {
	static AccountState instance;
	return instance;
}

NetResult success() {
	return NetResult::success();
}

NetResult cannot_connect(const nakama::Failure& failure) {
	// The client has already cut every secret out of the failure's text.
	return NetResult::failure(NetError::CANNOT_CONNECT, nakama::describe(failure));
}

NetResult abandoned() {
	return NetResult::failure(NetError::CANNOT_CONNECT, "signed out while the call was under way");
}

// The server answered and said no, as opposed to a call that never got an answer.
bool is_refusal(const nakama::Failure& failure) {
	return failure.kind == FailureKind::HTTP_STATUS;
}

std::string trimmed(std::string_view text) {
	constexpr std::string_view SPACE = " \t\r\n\v\f";
	const auto first = text.find_first_not_of(SPACE);
	if (first == std::string_view::npos) {
		return {};
	}
	const auto last = text.find_last_not_of(SPACE);
	return std::string(text.substr(first, last - first + 1));
}

// The saved session, when the file holds one of ours that is valid. Anything else that exists there
// is moved aside, so that the next save cannot write over it.
std::optional<Session> read_saved_session() {
	const fs::path file = Account::path();
	const JsonRead read = read_user_json_file(file, account_keys::LOG_TAG);
	if (read.status == JsonFileStatus::MISSING || read.status == JsonFileStatus::UNREADABLE) {
		return std::nullopt;
	}
	std::optional<Session> found;
	if (read.status == JsonFileStatus::OK && read.value.is_object()) {
		const Json& token = member(read.value, account_keys::TOKEN);
		const Json& refresh = member(read.value, account_keys::REFRESH_TOKEN);
		if (token.is_string() && (refresh.is_null() || refresh.is_string())) {
			Session session = Session::restore(token.get<std::string>(), json_string(refresh));
			if (session.is_valid()) {
				found = std::move(session);
			}
		}
	}
	if (!found) {
		keep_file_aside(file, account_keys::LOG_TAG);
	}
	return found;
}

// An unwritable file is not reported: the session is then held in memory only.
void save_session() {
	const auto& session = state().session;
	if (!session) {
		return;
	}
	Json out = Json::object();
	out[account_keys::REFRESH_TOKEN] = session->refresh_token();
	out[account_keys::TOKEN] = session->token();
	write_private_file_atomic(Account::path(), file_text(out));
}

void attach_backend() {
	auto& s = state();
	Account::backend().attach_client(s.client.data(), s.session);
}

// Makes the client once; false when there is no client library.
bool ensure_client() {
	auto& s = state();
	if (s.client) {
		return true;
	}
	const NakamaEntry entry = Account::nakama_entry();
	if (!entry) {
		return false;
	}
	std::unique_ptr<NakamaClient> made = entry(Account::endpoint_settings());
	if (!made) {
		return false;
	}
	// The application takes it down with itself; without one, the state does at exit.
	if (QCoreApplication::instance() != nullptr && made->parent() == nullptr) {
		made->setParent(QCoreApplication::instance());
	}
	s.client = made.release();
	s.owns_client = true;
	return true;
}

QCoro::Task<NetResult> renew(std::shared_ptr<Flight> flight) {
	auto& s = state();
	const std::uint64_t epoch = s.epoch;
	QPointer<NakamaClient> client = s.client;
	const Session current = *s.session;
	const nakama::Result<Session> renewed = co_await client->refresh_session(current);
	NetResult result;
	if (state().epoch != epoch) {
		result = abandoned();
	} else if (!renewed.ok()) {
		state().refresh_refused = renewed.error.kind == FailureKind::UNAUTHORIZED;
		result = cannot_connect(renewed.error);
	} else {
		state().refresh_refused = false;
		state().session = renewed.value;
		save_session();
		attach_backend();
		result = success();
	}
	if (state().refresh_flight == flight) {
		state().refresh_flight.reset();
	}
	flight->finish(result);
	co_return result;
}

// One renewal at a time: a second caller joins the one under way.
QCoro::Task<NetResult> renew_joined() {
	auto& s = state();
	if (s.refresh_flight) {
		co_return co_await join_flight(s.refresh_flight);
	}
	auto flight = std::make_shared<Flight>();
	s.refresh_flight = flight;
	co_return co_await renew(flight);
}

// The server picked nothing for us: another account holds the name asked for.
bool is_name_clash(const nakama::Failure& failure) {
	return failure.kind == FailureKind::HTTP_STATUS && failure.code == nakama::GRPC_ALREADY_EXISTS;
}

// Signs this device in again when its session can no longer be renewed. Only an account the device
// already has: a fresh one would silently take the player's rounds and friends away.
QCoro::Task<NetResult> sign_in_device_again() {
	auto& s = state();
	const std::uint64_t epoch = s.epoch;
	QPointer<NakamaClient> client = s.client;
	if (!client) {
		co_return NetResult::failure(NetError::UNAVAILABLE, "no client");
	}
	const nakama::Result<Session> signed_in = co_await client->authenticate_device(NetPlatform::device_id(), false);
	if (state().epoch != epoch) {
		co_return abandoned();
	}
	if (!signed_in.ok()) {
		co_return cannot_connect(signed_in.error);
	}
	state().session = signed_in.value;
	state().refresh_refused = false;
	save_session();
	attach_backend();
	co_return success();
}

QCoro::Task<NetResult> sign_in_once(std::string player_name, std::shared_ptr<Flight> flight) {
	auto finish = [&flight](NetResult result) {
		if (state().sign_in_flight == flight) {
			state().sign_in_flight.reset();
		}
		flight->finish(result);
		return result;
	};
	auto& s = state();
	const std::uint64_t epoch = s.epoch;
	if (!ensure_client()) {
		co_return finish(NetResult::failure(NetError::UNAVAILABLE, "the client library is not registered"));
	}
	if (std::optional<Session> saved = read_saved_session()) {
		s.session = std::move(saved);
		const NetResult refreshed = co_await Account::refresh_if_stale();
		if (state().epoch != epoch) {
			co_return finish(abandoned());
		}
		if (refreshed.ok()) {
			attach_backend();
			co_return finish(success());
		}
		// Unreadable, run out or not renewable: the device signs in afresh.
		state().session.reset();
	}
	if (!state().client) {
		co_return finish(NetResult::failure(NetError::UNAVAILABLE, "the client went away"));
	}
	QPointer<NakamaClient> client = state().client;
	const nakama::Result<Session> signed_in =
		co_await Account::authenticate_device(client.data(), NetPlatform::device_id(), player_name);
	if (state().epoch != epoch) {
		co_return finish(abandoned());
	}
	if (!signed_in.ok()) {
		state().session.reset();
		co_return finish(cannot_connect(signed_in.error));
	}
	state().session = signed_in.value;
	save_session();
	attach_backend();
	co_return finish(success());
}

}  // namespace

Json account_reply(bool ok, std::string_view error) {
	Json reply = Json::object();
	reply[reply_keys::ERROR] = std::string(error);
	reply[reply_keys::OK] = ok;
	return reply;
}

QCoro::Task<NetResult> Account::sign_in(std::string player_name) {
	auto& s = state();
	// A sign-in already under way is joined, so the account ends with one session.
	if (s.sign_in_flight) {
		co_return co_await join_flight(s.sign_in_flight);
	}
	auto flight = std::make_shared<Flight>();
	s.sign_in_flight = flight;
	co_return co_await sign_in_once(std::move(player_name), flight);
}

QCoro::Task<NetResult> Account::refresh_if_stale() {
	auto& s = state();
	if (!s.client || !s.session) {
		co_return NetResult::failure(NetError::UNAVAILABLE, "no session");
	}
	if (!s.session->would_expire_within(REFRESH_MARGIN)) {
		co_return success();
	}
	if (s.session->is_refresh_expired()) {
		co_return NetResult::failure(NetError::INVALID_DATA, "the refresh token has run out");
	}
	co_return co_await renew_joined();
}

QCoro::Task<std::optional<Session>> Account::fresh_session(std::string refused_token) {
	auto& s = state();
	if (!s.client || !s.session) {
		co_return std::nullopt;
	}
	const bool refused = !refused_token.empty() && s.session->token() == refused_token;
	if (!refused && !s.session->would_expire_within(REFRESH_MARGIN)) {
		// A copy: QCoro moves from an lvalue handed to co_return, which would empty the held one.
		std::optional<Session> current = s.session;
		co_return current;
	}
	const std::uint64_t epoch = s.epoch;
	bool renewable = !s.session->is_refresh_expired();
	if (renewable) {
		const NetResult renewed = co_await renew_joined();
		if (state().epoch != epoch) {
			co_return std::nullopt;
		}
		renewable = renewed.ok() || !state().refresh_refused;
	}
	if (!renewable) {
		co_await sign_in_device_again();
		if (state().epoch != epoch) {
			co_return std::nullopt;
		}
	}
	std::optional<Session> current = state().session;
	co_return current;
}

QCoro::Task<nakama::Result<Session>> Account::authenticate_device(NakamaClient* client, std::string device_id,
                                                                  std::string player_name) {
	QPointer<NakamaClient> guard(client);
	if (!guard) {
		nakama::Failure gone;
		gone.kind = FailureKind::ABORTED;
		gone.message = "no client";
		co_return nakama::Result<Session>::failure(gone);
	}
	nakama::Result<Session> first = co_await guard->authenticate_device(device_id, true, player_name);
	if (first.ok() || player_name.empty() || !is_name_clash(first.error) || !guard) {
		co_return first;
	}
	// The name is another player's: the server picks a username and the name is shown instead.
	nakama::Result<Session> second = co_await guard->authenticate_device(device_id, true, std::string());
	if (second.ok() && second.value.created() && guard) {
		nakama::AccountUpdate update;
		update.display_name = player_name;
		// A refusal leaves the server's name shown; the player is online all the same.
		co_await guard->update_account(second.value, update);
	}
	co_return second;
}

ServerAccount Account::server_access() {
	ServerAccount access;
	access.available = [] { return static_cast<bool>(Account::nakama_entry()); };
	access.sign_in = [](std::string player_name) { return Account::sign_in(std::move(player_name)); };
	access.client = [] { return Account::client(); };
	access.session = [] { return Account::fresh_session(); };
	return access;
}

QCoro::Task<Json> Account::register_account(std::string email, std::string password, std::string wanted_name) {
	if (!online()) {
		co_return account_reply(false, string_keys::ACCOUNT_OFFLINE);
	}
	QPointer<NakamaClient> client = state().client;
	const nakama::Status linked = co_await client->link_email(*state().session, email, password);
	if (!linked.ok()) {
		co_return account_reply(false, is_refusal(linked.error) ? string_keys::ACCOUNT_EMAIL_TAKEN
		                                                        : string_keys::ACCOUNT_OFFLINE);
	}
	Json named = co_await set_username(std::move(wanted_name));
	if (!json_bool(member(named, reply_keys::OK), false)) {
		co_return named;
	}
	co_await refresh_if_stale();
	co_return account_reply(true);
}

QCoro::Task<Json> Account::sign_in_with_email(std::string email, std::string password) {
	if (!ensure_client()) {
		co_return account_reply(false, string_keys::ACCOUNT_OFFLINE);
	}
	const std::uint64_t epoch = state().epoch;
	QPointer<NakamaClient> client = state().client;
	const nakama::Result<Session> signed_in = co_await client->authenticate_email(email, password, false);
	if (!signed_in.ok()) {
		// A wrong password is a 401 here: the call carries the server key, not a session.
		const bool refused = is_refusal(signed_in.error) || signed_in.error.kind == FailureKind::UNAUTHORIZED;
		co_return account_reply(false, refused ? string_keys::ACCOUNT_BAD_LOGIN : string_keys::ACCOUNT_OFFLINE);
	}
	if (state().epoch != epoch || !state().client) {
		co_return account_reply(false, string_keys::ACCOUNT_OFFLINE);
	}
	state().session = signed_in.value;
	save_session();
	// So that the next launch signs in by the device alone; the answer does not matter.
	let_run(state().client->link_device(signed_in.value, NetPlatform::device_id()));
	attach_backend();
	co_return account_reply(true);
}

QCoro::Task<Json> Account::set_username(std::string wanted) {
	if (!online()) {
		co_return account_reply(false, string_keys::ACCOUNT_OFFLINE);
	}
	const std::string name = trimmed(wanted);
	if (name.empty()) {
		co_return account_reply(false, string_keys::ACCOUNT_NAME_EMPTY);
	}
	nakama::AccountUpdate update;
	update.username = name;
	update.display_name = name;
	QPointer<NakamaClient> client = state().client;
	const nakama::Status updated = co_await client->update_account(*state().session, update);
	if (!updated.ok()) {
		co_return account_reply(false, is_refusal(updated.error) ? string_keys::ACCOUNT_NAME_TAKEN
		                                                         : string_keys::ACCOUNT_OFFLINE);
	}
	co_await refresh_if_stale();
	co_return account_reply(true);
}

QCoro::Task<bool> Account::is_guest() {
	if (!online()) {
		co_return true;
	}
	QPointer<NakamaClient> client = state().client;
	const nakama::Result<nakama::Account> account = co_await client->get_account(*state().session);
	co_return !account.ok() || account.value.is_guest();
}

void Account::sign_out() {
	auto& s = state();
	if (s.client && s.session) {
		let_run(s.client->logout(*s.session));
	}
	s.session.reset();
	++s.epoch;
	s.sign_in_flight.reset();
	s.refresh_flight.reset();
	// A session file that could not be read is not ours to remove.
	remove_user_file(path());
	// The logged-out token would only be refused; what is reported now waits for the next session.
	if (s.backend) {
		s.backend->attach_client(s.client.data(), std::nullopt);
	}
}

void Account::attach(NakamaClient* client, Session session) {
	auto& s = state();
	if (client != s.client.data()) {
		if (s.owns_client && s.client) {
			delete s.client.data();
		}
		s.client = client;
		s.owns_client = false;
	}
	s.session = std::move(session);
	save_session();
	attach_backend();
}

bool Account::online() {
	const auto& s = state();
	return s.client && s.session.has_value();
}

NakamaClient* Account::client() {
	return state().client.data();
}

std::optional<Session> Account::session() {
	return state().session;
}

std::string Account::user_id() {
	const auto& s = state();
	return s.session ? s.session->user_id() : std::string();
}

std::string Account::username() {
	const auto& s = state();
	return s.session ? s.session->username() : std::string();
}

Backend& Account::backend() {
	auto& s = state();
	if (!s.backend) {
		s.backend = new Backend(QCoreApplication::instance());
		s.backend->set_renewal([](std::string refused_token) { return Account::fresh_session(std::move(refused_token)); });
	}
	return *s.backend;
}

fs::path Account::path_for(const Arguments& args) {
	return user_dir() / profile_file_name(account_keys::FILE_STEM, account_keys::FILE_EXTENSION, args,
	                                      ProfilePick::FIRST);
}

fs::path Account::path() {
	const auto& s = state();
	return s.path_override.empty() ? path_for(user_arguments()) : s.path_override;
}

void Account::use_path(const fs::path& path) {
	state().path_override = path;
}

void Account::use_nakama(NakamaEntry entry) {
	auto& s = state();
	s.entry_override = true;
	s.entry = std::move(entry);
}

void Account::clear_nakama() {
	auto& s = state();
	s.entry_override = false;
	s.entry = nullptr;
}

NakamaEntry Account::nakama_entry() {
	const auto& s = state();
	return s.entry_override ? s.entry : library_entry();
}

NakamaEntry Account::library_entry() {
	return [](const ClientSettings& settings) {
		return std::make_unique<NakamaClient>(settings.server_key, settings.host, settings.port, settings.scheme,
		                                      std::chrono::seconds(settings.timeout_seconds));
	};
}

ClientSettings Account::endpoint_settings() {
	ClientSettings settings;
	settings.server_key = Endpoints::server_key();
	settings.host = Endpoints::nakama_host();
	settings.port = Endpoints::nakama_port();
	settings.scheme = std::string(Endpoints::nakama_ssl() ? nakama::SCHEME_HTTPS : nakama::SCHEME_HTTP);
	settings.timeout_seconds = Endpoints::nakama_timeout();
	return settings;
}

void Account::reset() {
	auto& s = state();
	if (s.owns_client && s.client) {
		delete s.client.data();
	}
	s.client = nullptr;
	s.owns_client = false;
	s.session.reset();
	if (s.backend) {
		delete s.backend.data();
	}
	s.backend = nullptr;
	++s.epoch;
	s.sign_in_flight.reset();
	s.refresh_flight.reset();
}

}  // namespace kadi
