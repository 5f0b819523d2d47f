/*
 * Asks the game server for configuration, bots, tables, friends, standings and clubs, and answers
 * with local data or an empty or not-ok reply when no usable answer comes. attach_client must
 * supply a client and a session first; until then requests return without touching the network.
 * Remote procedure calls pass through _call and friend calls go straight to _authorised, which
 * takes a session from _usable_session and repeats a call once after a 401. A confirmed
 * configuration and a usable bot roster stay in the object, so feature, setting and roster answer
 * at once.
 */
#include "online/backend.h"

#include <algorithm>
#include <utility>

#include "meta/meta_keys.h"
#include "meta/records.h"
#include "online/flight.h"
#include "online/online_keys.h"
#include "players/bot.h"
#include "players/bot_keys.h"

namespace kadi {

namespace keys = backend_keys;
using nakama::NakamaClient;
using nakama::Session;

namespace {

// Text of nothing but white space gives "", so callers can test for an empty name afterwards. For
// "  ann\n" first is 2 and last is 4, so three characters are kept.
std::string trimmed(std::string_view text) {
	constexpr std::string_view SPACE = " \t\r\n\v\f";
	const auto first = text.find_first_not_of(SPACE);
	if (first == std::string_view::npos) {
		return {};
	}
	const auto last = text.find_last_not_of(SPACE);
	return std::string(text.substr(first, last - first + 1));
}

// Only a JSON number counts; a number written as a string gives the fallback.
double number_or(const Json& value, double fallback) {
	return value.is_number() ? value.get<double>() : fallback;
}

Json not_ok() {
	Json reply = Json::object();
	reply[reply_keys::OK] = false;
	return reply;
}

// An array, a null or any other non-object becomes {}. A failed call therefore reaches the club
// callers as an object without "ok", while offline they get "ok" false.
Json object_or_empty(Json reply) {
	return reply.is_object() ? std::move(reply) : Json::object();
}

Json friend_row(const nakama::Friend& entry) {
	Json row = Json::object();
	row[keys::NAME] = entry.user.username;
	row[keys::ONLINE] = entry.user.online;
	row[keys::STATE] = entry.state;
	row[keys::USER] = entry.user.id;
	return row;
}

}  // namespace

Json Backend::config_defaults() {
	Json config = Json::object();
	config[keys::ANNOUNCE_SECONDS] = DEFAULT_ANNOUNCE_SECONDS;
	config[keys::BOARD_SIZE] = DEFAULT_BOARD_SIZE;
	config[keys::FEATURES] = Json::object();
	config[keys::TABLE_TTL] = DEFAULT_TABLE_TTL;
	return config;
}

Backend::Backend(QObject* parent) : QObject(parent) {}

Backend::~Backend() = default;

// The client and session must be stored before the send starts, because the queue is only sent
// while online.
void Backend::attach_client(NakamaClient* client, std::optional<Session> session) {
	_client = client;
	// Dropping a session with an empty token here keeps online() false, so no call goes out with a
	// token the server cannot accept.
	if (session && session->token().empty()) {
		session.reset();
	}
	_session = std::move(session);
	let_run(flush_pending());
}

// The client is held by a QPointer, so this turns false by itself when the client object is
// destroyed.
bool Backend::online() const {
	return _client && _session.has_value();
}

std::string Backend::session_user_id() const {
	return _session ? _session->user_id() : std::string();
}

void Backend::set_renewal(SessionRenewal renewal) {
	_renewal = std::move(renewal);
}

// An empty refused_token means an ordinary request for a session; a filled one means the server
// has just answered 401 to that token.
QCoro::Task<std::optional<Session>> Backend::_usable_session(std::string refused_token) {
	if (!online()) {
		co_return std::nullopt;
	}
	if (!_renewal) {
		// Without a way to renew, a refused session stays refused.
		co_return refused_token.empty() ? _session : std::nullopt;
	}
	// The copy lives in the coroutine frame, so the callable survives the wait even when
	// set_renewal replaces the member or the backend is destroyed.
	const SessionRenewal renewal = _renewal;
	co_return co_await renewal(std::move(refused_token));
}

// Result is the first answer, unless that was a 401 and a renewed session could be had; then it is
// the second answer, whatever it says. At most two requests are made. The call object must be
// repeatable, so it may not use up what it captured.
template <typename T>
QCoro::Task<nakama::Result<T>> Backend::_authorised(
	std::function<QCoro::Task<nakama::Result<T>>(NakamaClient*, Session)> call) {
	nakama::Failure offline;
	offline.kind = nakama::FailureKind::NO_SESSION;
	offline.message = "no session";
	QPointer<Backend> self(this);
	std::string none;
	std::optional<Session> session = co_await _usable_session(std::move(none));
	// The wait for a session may have outlived the backend or the client, so both are checked
	// again. No suspension lies between this check and the use of the client below, so the pointer
	// is not null there.
	if (!self || !session || !self->_client) {
		co_return nakama::Result<T>::failure(offline);
	}
	// Only locals from here on: the backend may be gone when the answer comes.
	QPointer<NakamaClient> client = self->_client;
	nakama::Result<T> result = co_await call(client.data(), *session);
	// Other failures, such as a timeout, are returned at once; only a 401 can be mended by
	// renewing.
	if (result.ok() || result.error.kind != nakama::FailureKind::UNAUTHORIZED || !self) {
		co_return result;
	}
	// Renewed once and asked once more: a token the server no longer takes is not the end of it.
	std::string refused = session->token();
	session = co_await self->_usable_session(std::move(refused));
	// When no renewed session comes back, the caller gets the original 401 failure rather than "no
	// session".
	if (!self || !session || !self->_client) {
		co_return result;
	}
	client = self->_client;
	co_return co_await call(client.data(), *session);
}

// Any valid JSON passes through, arrays included, so callers check the shape themselves. Every
// failure looks the same to them: {}.
QCoro::Task<Json> Backend::_call(std::string id, Json body) {
	if (!online()) {
		co_return Json::object();
	}
	Json sent = body.is_object() ? std::move(body) : Json::object();
	// Set last, so it overrides a version the caller may have put in the body.
	sent[keys::VERSION] = API_VERSION;
	const std::string payload = compact(sent);
	// Named, not a temporary: GCC cannot keep a temporary alive across a suspension.
	std::function<QCoro::Task<nakama::Result<std::string>>(NakamaClient*, Session)> call =
		[id, payload](NakamaClient* client, Session session) { return client->rpc(std::move(session), id, payload); };
	const nakama::Result<std::string> reply = co_await _authorised<std::string>(std::move(call));
	if (!reply.ok()) {
		co_return Json::object();
	}
	co_return parse_json(reply.value).value_or(Json::object());
}

QCoro::Task<Json> Backend::fetch_config() {
	// Once confirmed, the held configuration is returned even offline; attaching another session
	// does not clear it.
	if (_config) {
		// A copy: QCoro moves from an lvalue handed to co_return, which would empty the held one.
		Json held = *_config;
		co_return held;
	}
	if (!online()) {
		co_return config_defaults();
	}
	QPointer<Backend> self(this);
	Json reply = co_await _call(std::string(keys::RPC_CONFIG), Json::object());
	if (!self) {
		co_return config_defaults();
	}
	// Only the boolean true confirms the reply. The {} of a failed call has no "ok", so it is not
	// held and the next call asks again.
	if (reply.is_object() && member(reply, reply_keys::OK) == Json(true)) {
		self->_config = reply;
		co_return reply;
	}
	co_return config_defaults();
}

// The defaults need no lookup here: their feature object is empty, so they could only answer
// false.
bool Backend::feature(std::string_view name) const {
	if (!_config) {
		return false;
	}
	const Json& features = member(*_config, keys::FEATURES);
	if (!features.is_object()) {
		return false;
	}
	return json_bool(member(features, name), false);
}

// A held value wins whatever its type, so callers check it. With nothing held, keys::TABLE_TTL
// gives 10 from the defaults, and a name the defaults lack gives the fallback.
Json Backend::setting(std::string_view name, Json fallback) const {
	if (_config && _config->is_object() && _config->contains(name)) {
		return (*_config)[std::string(name)];
	}
	const Json defaults = config_defaults();
	if (defaults.contains(name)) {
		return defaults[std::string(name)];
	}
	return fallback;
}

// Entries that are not objects are skipped; every object yields a row, with missing fields filled
// in. For example [3, {}] gives one row, with the CALM personality and both rates at 0.0.
Json Backend::roster_from_bot_rows(const Json& rows) {
	Json roster = Json::array();
	if (!rows.is_array()) {
		return roster;
	}
	for (const Json& bot : rows) {
		if (!bot.is_object()) {
			continue;
		}
		const Json& found = member(bot, keys::CONFIG);
		const Json config = found.is_object() ? found : Json::object();
		Json row = Json::object();
		// The presence of a display name decides, not its content; the username is used only when
		// the key is absent.
		row[roster_keys::NAME] =
			json_string(member(bot, bot.contains(keys::DISPLAY_NAME) ? keys::DISPLAY_NAME : roster_keys::USERNAME));
		row[roster_keys::USERNAME] = json_string(member(bot, roster_keys::USERNAME));
		row[roster_keys::PERSONALITY] = json_string(member(config, roster_keys::PERSONALITY), personality_names::CALM);
		row[roster_keys::COLOR] = json_string(member(config, roster_keys::COLOR));
		row[roster_keys::TAGLINE] = json_string(member(config, roster_keys::TAGLINE));
		row[roster_keys::CHAOS_NOISE] = number_or(member(config, roster_keys::CHAOS_NOISE), 0.0);
		row[roster_keys::WILD_RATE] = number_or(member(config, roster_keys::WILD_RATE), 0.0);
		roster.push_back(std::move(row));
	}
	return roster;
}

QCoro::Task<Json> Backend::fetch_bots() {
	if (!online()) {
		co_return Bot::local_roster();
	}
	QPointer<Backend> self(this);
	const Json reply = co_await _call(std::string(keys::RPC_BOTS), Json::object());
	if (!self) {
		co_return Bot::local_roster();
	}
	// The {} of a failed call is not an array, so it falls through to the local roster below. An
	// earlier remote roster stays held in that case, and roster() goes on returning it.
	if (reply.is_array() && !reply.empty()) {
		Json roster = roster_from_bot_rows(reply);
		// A list with no usable row is no roster: the lobby would have no bots to seat.
		if (!roster.empty()) {
			self->_remote_roster = roster;
			co_return roster;
		}
	}
	co_return Bot::local_roster();
}

Json Backend::roster() const {
	return _remote_roster.empty() ? Bot::local_roster() : _remote_roster;
}

QCoro::Task<Json> Backend::list_tables() {
	if (!online()) {
		co_return Json::array();
	}
	// Nothing of the object is used after this wait, so no check that it still exists is needed.
	const Json reply = co_await _call(std::string(keys::RPC_LIST_TABLES), Json::object());
	if (reply.is_array()) {
		co_return reply;
	}
	// The list may also come wrapped in an object. A failed call's {} has no such member and ends
	// as [].
	const Json& tables = member(reply, keys::TABLES);
	co_return tables.is_array() ? tables : Json::array();
}

// Unlike the reports, an announcement is not queued: one that fails is dropped and its answer
// ignored.
void Backend::announce_table(std::string code, std::string host_name, int seats, int max_seats, bool playing) {
	if (!online()) {
		return;
	}
	Json body = Json::object();
	body[keys::CODE] = std::move(code);
	body[keys::HOST] = std::move(host_name);
	body[keys::MAX] = max_seats;
	body[keys::PLAYING] = playing;
	body[keys::SEATS] = seats;
	let_run(_call(std::string(keys::RPC_ANNOUNCE), std::move(body)));
}

void Backend::close_table(std::string code) {
	if (!online()) {
		return;
	}
	Json body = Json::object();
	body[keys::CODE] = std::move(code);
	let_run(_call(std::string(keys::RPC_CLOSE_TABLE), std::move(body)));
}

QCoro::Task<Json> Backend::friends() {
	if (!online()) {
		co_return Json::array();
	}
	// Asks for one page of up to 100 friends, with no state filter and no cursor.
	std::function<QCoro::Task<nakama::Result<nakama::FriendList>>(NakamaClient*, Session)> call =
		[](NakamaClient* client, Session session) {
			return client->list_friends(std::move(session), FRIEND_LIST_LIMIT, std::nullopt, std::string());
		};
	const nakama::Result<nakama::FriendList> list = co_await _authorised<nakama::FriendList>(std::move(call));
	// A failed request and an empty friend list look the same to the caller.
	if (!list.ok()) {
		co_return Json::array();
	}
	std::vector<nakama::Friend> entries = list.value.friends;
	// Lower state first, so mutual friends (0) precede sent (1) and received (2) requests. Within
	// a state an online friend comes before an offline one, and names decide the rest by plain
	// byte order, so "Zoe" sorts before "ann".
	std::stable_sort(entries.begin(), entries.end(), [](const nakama::Friend& a, const nakama::Friend& b) {
		if (a.state != b.state) {
			return a.state < b.state;
		}
		if (a.user.online != b.user.online) {
			return a.user.online;
		}
		return a.user.username < b.user.username;
	});
	Json rows = Json::array();
	for (const auto& entry : entries) {
		rows.push_back(friend_row(entry));
	}
	co_return rows;
}

QCoro::Task<bool> Backend::add_friend(std::string username) {
	// Trimmed before the test, so a name of blanks is turned down without a request.
	const std::string name = trimmed(username);
	if (!online() || name.empty()) {
		co_return false;
	}
	const std::vector<std::string> usernames(1, name);
	std::function<QCoro::Task<nakama::Status>(NakamaClient*, Session)> call = [usernames](NakamaClient* client,
	                                                                                      Session session) {
		// Friends are added by username, with the id list left empty; remove_friend does the
		// reverse and passes an id.
		return client->add_friends(std::move(session), std::vector<std::string>(), usernames);
	};
	const nakama::Status added = co_await _authorised<nakama::Done>(std::move(call));
	co_return added.ok();
}

QCoro::Task<bool> Backend::remove_friend(std::string user_id) {
	if (!online() || user_id.empty()) {
		co_return false;
	}
	const std::vector<std::string> ids(1, user_id);
	std::function<QCoro::Task<nakama::Status>(NakamaClient*, Session)> call = [ids](NakamaClient* client,
	                                                                                Session session) {
		return client->delete_friends(std::move(session), ids, std::vector<std::string>());
	};
	const nakama::Status removed = co_await _authorised<nakama::Done>(std::move(call));
	co_return removed.ok();
}

// Gives every row the same ten fields, so a screen need not test for missing ones. Order and rank
// are the server's: if the second of three entries is not an object, the ranks left are 1 and 3.
Json Backend::normalise_board(const Json& rows) {
	Json board = Json::array();
	if (!rows.is_array()) {
		return board;
	}
	for (const Json& row : rows) {
		if (!row.is_object()) {
			continue;
		}
		const Json& form = member(row, keys::FORM);
		Json out = Json::object();
		out[keys::COLOR] = json_string(member(row, keys::COLOR));
		out[keys::FORM] = form.is_array() ? form : Json::array();
		out[keys::IS_BOT] = json_bool(member(row, keys::IS_BOT), false);
		out[keys::KNOCKOUTS] = json_int(member(row, keys::KNOCKOUTS), 0);
		out[keys::MATCHES_WON] = json_int(member(row, keys::MATCHES_WON), 0);
		out[keys::NAME] = json_string(member(row, keys::NAME));
		out[keys::RANK] = json_int(member(row, keys::RANK), 0);
		out[keys::ROUNDS_PLAYED] = json_int(member(row, keys::ROUNDS_PLAYED), 0);
		out[keys::ROUNDS_WON] = json_int(member(row, keys::ROUNDS_WON), 0);
		out[keys::WIN_RATE] = number_or(member(row, keys::WIN_RATE), 0.0);
		board.push_back(std::move(out));
	}
	return board;
}

QCoro::Task<Json> Backend::get_board() {
	if (!online()) {
		co_return local_board();
	}
	const Json reply = co_await _call(std::string(keys::RPC_BOARD), Json::object());
	// An empty array is a valid answer here and gives an empty board; only a reply of another
	// shape brings in the local records.
	if (reply.is_array()) {
		co_return normalise_board(reply);
	}
	co_return local_board();
}

Json Backend::local_board() {
	Json board = Json::array();
	const Json standings = Records::standings();
	for (const Json& record : standings) {
		const std::string name = json_string(member(record, record_keys::NAME));
		const Json& form = member(record, record_keys::FORM);
		Json row = Json::object();
		// Colour and the bot mark are worked out from the name, not read from the record.
		row[keys::COLOR] = Bot::color_of(name);
		row[keys::FORM] = form.is_array() ? form : Json::array();
		row[keys::IS_BOT] = Bot::is_bot_name(name);
		row[keys::KNOCKOUTS] = json_int(member(record, record_keys::KNOCKOUTS), 0);
		row[keys::MATCHES_WON] = json_int(member(record, record_keys::MATCH_WINS), 0);
		row[keys::NAME] = name;
		// The size is read before the row is added, so the first row gets 0 + 1 = 1. Rank thus
		// follows the order of the standings, and equal records still get different ranks.
		row[keys::RANK] = static_cast<std::int64_t>(board.size()) + 1;
		row[keys::ROUNDS_PLAYED] = json_int(member(record, record_keys::ROUNDS), 0);
		row[keys::ROUNDS_WON] = json_int(member(record, record_keys::WINS), 0);
		row[keys::WIN_RATE] = number_or(member(record, record_keys::WIN_RATE), 0.0);
		board.push_back(std::move(row));
	}
	return board;
}

QCoro::Task<Json> Backend::club_create(std::string club_name, std::string tag) {
	if (!online()) {
		co_return not_ok();
	}
	Json body = Json::object();
	body[keys::NAME] = std::move(club_name);
	body[keys::TAG] = std::move(tag);
	co_return object_or_empty(co_await _call(std::string(keys::RPC_CLUB_CREATE), std::move(body)));
}

QCoro::Task<Json> Backend::club_join(std::string code) {
	if (!online()) {
		co_return not_ok();
	}
	Json body = Json::object();
	body[keys::CODE] = std::move(code);
	co_return object_or_empty(co_await _call(std::string(keys::RPC_CLUB_JOIN), std::move(body)));
}

QCoro::Task<Json> Backend::club_mine() {
	if (!online()) {
		co_return not_ok();
	}
	Json reply = co_await _call(std::string(keys::RPC_CLUB_MINE), Json::object());
	// A screen waiting for this always gets an answer it can read.
	if (reply.is_object() && reply.contains(reply_keys::OK)) {
		co_return reply;
	}
	co_return not_ok();
}

QCoro::Task<Json> Backend::club_info(std::string id) {
	if (!online()) {
		co_return not_ok();
	}
	Json body = Json::object();
	body[keys::ID] = std::move(id);
	co_return object_or_empty(co_await _call(std::string(keys::RPC_CLUB_INFO), std::move(body)));
}

}  // namespace kadi
