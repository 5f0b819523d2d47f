#pragma once
// The game's side of the online backend: the remote procedure calls the game server offers this game
// (configuration, bot roster, open tables, round and match reports, leaderboard, clubs) and the
// server's friend list. Every call falls back to a local answer when there is no session or the
// server does not answer (refused, timed out, 401, a reply that is empty, not JSON or of the wrong
// shape), so no screen waits on the network for what it can show without it: the roster falls back
// to the local bot personas, the board to the local records, tables to none, clubs to "in no club".
//
// Reports: every round and match report first goes into a queue kept in "backend_pending.json" in the
// per-user folder ("backend_pending_<profile>.json" under the first "--profile" switch), shared by
// every Backend of the process, and is sent oldest first, one at a time, whenever there is a session.
// A report leaves the queue only once the server has confirmed it.
//
// Member coroutines may outlive the object: after every wait they check it is still there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_types.h"
#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

// Gives a session fit for a call now (renewed first when it runs out soon, or when refused_token is
// the one the server has just refused); none when signed out.
using SessionRenewal = std::function<QCoro::Task<std::optional<nakama::Session>>(std::string refused_token)>;

class Backend : public QObject {
	Q_OBJECT

public:
	// Sent as "v" in every call's body.
	static constexpr int API_VERSION = 1;
	// Most reports kept waiting; the oldest go first.
	static constexpr std::size_t QUEUE_CAP = 500;
	// Friend states.
	static constexpr int FRIEND_MUTUAL = 0;    // friends both ways
	static constexpr int FRIEND_SENT = 1;      // this player asked
	static constexpr int FRIEND_RECEIVED = 2;  // the other player asked
	// Most friends asked for.
	static constexpr int FRIEND_LIST_LIMIT = 100;
	// Seat number for "none".
	static constexpr int NO_SEAT = -1;

	// The built-in configuration: "features" {} (nothing on) and these tunables.
	static constexpr int DEFAULT_ANNOUNCE_SECONDS = 4;
	static constexpr int DEFAULT_BOARD_SIZE = 50;
	static constexpr int DEFAULT_TABLE_TTL = 10;
	static Json config_defaults();

	explicit Backend(QObject* parent = nullptr);
	~Backend() override;
	Backend(const Backend&) = delete;
	Backend& operator=(const Backend&) = delete;

	// Holds both (a session without a token counts as none) and starts sending the waiting reports.
	void attach_client(nakama::NakamaClient* client, std::optional<nakama::Session> session);
	bool online() const;
	std::string session_user_id() const;
	// How calls renew the session: before a call when it runs out soon, and once after a 401 (the
	// call is then made once more). Without one, calls use the attached session as it is.
	void set_renewal(SessionRenewal renewal);

	// The configuration, asked for once and held when the server confirms it; the defaults
	// otherwise (and then asked for again next time).
	QCoro::Task<Json> fetch_config();
	// The held configuration's feature switch; false when nothing is held.
	bool feature(std::string_view name) const;
	// The held configuration's value, else the default's, else fallback (null when not given).
	Json setting(std::string_view name, Json fallback = Json()) const;

	// Roster rows {"name", "username", "personality", "color", "tagline", "chaos_noise", "wild_rate"}.
	QCoro::Task<Json> fetch_bots();
	// The remote roster when one is held, else the local one; never waits.
	Json roster() const;

	// Table rows as the server gives them; [] offline.
	QCoro::Task<Json> list_tables();
	// Fire and forget; nothing is sent offline.
	void announce_table(std::string code, std::string host_name, int seats, int max_seats, bool playing);
	void close_table(std::string code);

	// Friend rows {"name", "online", "state", "user"}, by state, online first, then name.
	QCoro::Task<Json> friends();
	// True when the server accepted.
	QCoro::Task<bool> add_friend(std::string username);
	QCoro::Task<bool> remove_friend(std::string user_id);

	// Board rows {"color", "form", "is_bot", "knockouts", "matches_won", "name", "rank",
	// "rounds_played", "rounds_won", "win_rate"}: the server's in its order, else local_board().
	QCoro::Task<Json> get_board();
	static Json local_board();

	// Reply objects; {"ok": false} offline. club_mine always answers with "ok".
	QCoro::Task<Json> club_create(std::string club_name, std::string tag);
	QCoro::Task<Json> club_join(std::string code);
	QCoro::Task<Json> club_mine();
	QCoro::Task<Json> club_info(std::string id);

	// Reports. entries: one {"name", "bot", "user", "local"} per seat. Both queue the report, write
	// the file and start a send; neither waits.
	void report_round(Json entries, int winner, std::vector<int> knocked_out = {});
	void report_match(Json entries, int champion, bool knockout);
	// Sends what is queued while online, oldest first, until the queue is empty or a send fails. A
	// request made while a send runs does nothing: the running send takes the new reports too.
	QCoro::Task<> flush_pending();
	static std::filesystem::path pending_path();
	static std::filesystem::path pending_path_for(const Arguments& args);
	// The explicit file ("" returns to the normal names); forgets the queue in memory.
	static void use_path(const std::filesystem::path& path);

	// Steps of the calls, open for tests.
	static Json roster_from_bot_rows(const Json& rows);
	static Json normalise_board(const Json& rows);
	// Each entry credited: its user, else its bot, else the signed-in user for the local seat.
	static Json resolve_players(const Json& entries, std::string_view session_user_id);
	// The call id and body (without "v") of a queued event.
	static std::string report_call(const Json& event);
	static Json report_body(const Json& event, std::string_view session_user_id);

signals:
	// A send of the queue has ended (emptied, failed or interrupted).
	void flush_finished();

private:
	// One remote procedure call: {} offline, on failure or for a reply that is not JSON.
	QCoro::Task<Json> _call(std::string id, Json body);
	// Makes call with a session fit for it, and once more with a renewed one when the server
	// answered 401.
	template <typename T>
	QCoro::Task<nakama::Result<T>> _authorised(
		std::function<QCoro::Task<nakama::Result<T>>(nakama::NakamaClient*, nakama::Session)> call);
	// The session for the next call; none offline.
	QCoro::Task<std::optional<nakama::Session>> _usable_session(std::string refused_token);

	QPointer<nakama::NakamaClient> _client;
	std::optional<nakama::Session> _session;
	Json _remote_roster = Json::array();
	std::optional<Json> _config;
	SessionRenewal _renewal;
};

}  // namespace kadi
