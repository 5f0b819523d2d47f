#pragma once
// One table's connection to the other tables of a networked game. The same class serves the host,
// which holds the rules engine and deals, and each client, which only shows what the host tells it.
//
// Lobby phase: a client greets the host with "hello"; the host seats it, mints its seat token and
// answers "welcome" to it alone, then sends the whole lobby to everybody after every change. The
// host deals with start_match, which tells each dealt client its seat, the seed and the rules.
//
// Match phase: after every deal and every applied action the host publishes the public events to
// everybody and to each client alone its own view, legal moves, rules and Kadi flag. A client sends
// "action" with its token and cursor (the highest event "seq" it has seen); the host admits it
// through NetAuthority and hands it to the table, or answers "reject". A seat whose connection drops
// is held; whoever comes back with its token gets it back and catches up with "resume"/"resync".
// A client that loses its host tries to rejoin REJOIN_ATTEMPTS times, REJOIN_SECONDS of polled time
// apart, before it gives up.
//
// Seats: before the deal they are lobby seats; from start_match on, dealt seats (the index into the
// "seats" list of "start", the seat the engine and the views use).
//
// Everything happens on the one main loop: messages are read, and notifications raised, only inside
// poll and inside the link's own operations. Handlers of the notifications may close the link or
// schedule its deletion with deleteLater; they must not delete it outright.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "engine/game_state.h"
#include "engine/house_rules.h"
#include "net/lobby_state.h"
#include "net/net_authority.h"
#include "net/net_protocol.h"
#include "net/net_transport.h"
#include "platform/json.h"

namespace kadi {

class LoopbackTransport;

namespace link_words {
inline constexpr std::string_view LOG_TAG = "net";
// A name for a player who gave none.
inline constexpr std::string_view DEFAULT_PLAYER_NAME = "Player";
inline constexpr std::string_view NO_MATCH_OPENER = "no way to reach the game server";
inline constexpr std::string_view OPEN_CALLED_OFF = "the link was closed while the match opened";
inline constexpr std::string_view NO_HELLO = "peer %d said no hello in time; disconnected";
inline constexpr std::string_view TOO_MANY_UNREADABLE = "peer %d keeps sending unreadable messages; disconnected";
inline constexpr std::string_view TOO_MANY_CONNECTIONS = "peer %d is one connection too many; disconnected";
}  // namespace link_words

// What opening a named match on the game server gives: the open transport, or the failure. Its
// is_host() says whether this player was elected the match's host, and peers() who is already there
// (the server transport announces those while it opens, before anybody listens).
struct MatchOpening {
	std::unique_ptr<NetTransport> transport;
	NetResult result;
};

// How a player enters a table's match: for the first time, or coming back in a rejoin window as
// the table's host (it takes the match whoever is there) or as a guest (it waits for its host's
// claim even in an empty match).
enum class MatchEntry { FIRST, HOST_RETURNS, GUEST_RETURNS };

// Opens the match of that name for the player on the game server. The server match transport
// provides it; tests stand a loopback in for the server.
using MatchOpener =
	std::function<QCoro::Task<MatchOpening>(std::string player_name, std::string match_name, MatchEntry entry)>;

class NetLink : public QObject {
	Q_OBJECT

public:
	enum class Role { IDLE, HOST, CLIENT };
	Q_ENUM(Role)

	// The "bye" reason of a host that ends a running match, and the reason of the client's closed.
	static constexpr std::string_view HOST_ENDED = net_words::HOST_ENDED;
	// The client's closed reason when its host cannot be reached any more.
	static constexpr std::string_view HOST_LEFT = net_words::HOST_LEFT;
	static constexpr int REJOIN_ATTEMPTS = 6;
	static constexpr double REJOIN_SECONDS = 2.0;
	// A host drops a connection that has not said a "hello" it could seat after this much polled time.
	static constexpr double HELLO_SECONDS = 5.0;
	// Connections a host keeps beyond its guest chairs: room for a returning player whose old
	// connection has not timed out yet.
	static constexpr int SPARE_CONNECTIONS = 1;
	// A host drops a connection after this many messages it could not read.
	static constexpr int MAX_UNREADABLE = 8;
	// A person who dropped out of the lobby keeps the seat while the client's rejoin window can
	// still bring it back; after that the chair is free again.
	static constexpr double LOBBY_HOLD_SECONDS = REJOIN_ATTEMPTS * REJOIN_SECONDS;

	explicit NetLink(QObject* parent = nullptr);
	~NetLink() override;
	NetLink(const NetLink&) = delete;
	NetLink& operator=(const NetLink&) = delete;

	// IDLE until opened and after closing.
	Role role = Role::IDLE;
	// Host: its room code (local network) or the table's code or public room name (server match).
	// Client: what it asked for, then the host's value from "welcome".
	std::string room_code;
	// Host: its own authoritative lobby. Client: the copy rebuilt from the latest "lobby".
	std::optional<LobbyState> lobby;
	// Own seat: -1 at first; HOST_SEAT on a host; a client's lobby seat, then its dealt seat.
	int seat = -1;
	// Client: its seat token from "welcome".
	std::string token;
	// The highest event "seq" published (host) or received (client).
	std::int64_t cursor = 0;

	// Opening. Each returns success or the failure its transport reported, and then leaves the link
	// idle without a transport. A given transport is taken over by the link. A port of 0 or less
	// means the configured LAN port. Opening a link that is open closes it first.
	NetResult host(std::string player_name, int seat_count, NetTransport* transport = nullptr, int port = 0);
	NetResult join(std::string player_name, std::string address, NetTransport* transport = nullptr, int port = 0);
	// Enters the public room (no code) or the coded table's match on the game server, through the
	// match opener; completes once the server has answered.
	QCoro::Task<NetResult> open_public(std::string player_name, int seat_count, std::string code = {});
	// Joins a host in the same process through its loopback transport.
	NetResult join_loopback(std::string player_name, LoopbackTransport* server);

	// How open_public and the rejoin to the server reach a match. Without one set on the link, the
	// default set for the program is used; without either, opening fails as unavailable.
	void set_match_opener(MatchOpener opener) { _opener = std::move(opener); }
	static void set_default_match_opener(MatchOpener opener);

	// Lobby phase.
	void request_start();
	void send_ready(bool ready);
	// Host only; ignored on any other role. Each publishes the lobby, changed or not.
	void set_size(int seat_count);
	void set_bot(int seat_number, std::string bot_name);
	void fill_with_bots(const std::vector<std::string>& names);
	// Host only (empty mapping otherwise); the caller has made sure the lobby can start. Sends each
	// dealt client "start" and returns the payload with "seat" HOST_SEAT: {"seed", "rules", "seats",
	// "seat"}.
	Json start_match(std::int64_t game_seed, const HouseRules& rules);
	// Raises lobby_changed and, on a host, sends the lobby to all. The lobby screen calls it after it
	// changes the host's lobby directly (removing a bot).
	void _publish_lobby();

	// Lets the transport deliver, then runs the rejoin timer. delta: seconds since the last poll.
	void poll(double delta = 0.0);
	// A client says "bye" ("left"); a host holding a match state says "bye" ("host_ended") to all.
	void close();
	NetTransport* transport() const { return _transport; }
	bool is_host() const { return role == Role::HOST; }

	// Match phase.
	// Host only: sends the events to all and each connected client its state for next_state.
	void publish(const Json& events, const GameState& next_state);
	void set_state(const GameState& next_state) {
		_state = next_state;
		++_published;
	}
	// The host's current match state, or null.
	const GameState* state() const { return _state ? &*_state : nullptr; }
	void send_action(const Json& action);
	// Client only: asks the host to catch up.
	void request_resync();
	// The "resync" payload for a dealt seat, planned against the host's own cursor; an empty mapping
	// without a match state.
	Json resync_for(int dealt_seat) const;
	// Host only: tells all clients that a bot starts (true) or stops playing for a seat.
	void announce_away(int dealt_seat, bool away);
	// Host only: answers that seat's admitted action "reject" with the reason, when its table could
	// not take it after all (the table moved on while the action waited); nothing for a seat
	// without a connection.
	void refuse(int dealt_seat, std::string_view reason);
	// The app is in the foreground again: a lost client tries at once, any other client catches up.
	void resume_now();
	// The rejoin window is open: a client's that lost its host, or a host's that lost its server socket.
	bool is_lost() const { return _lost; }

	// The per-seat "state" payload: {"view", "legal", "kadi_reachable", "rules", "seq"}.
	static Json state_payload(const GameState& state, int dealt_seat, std::int64_t seq);

signals:
	void lobby_changed(const kadi::LobbyState& lobby);
	void match_started(const kadi::Json& payload);
	void joined(int seat, const std::string& room_code);
	void refused(const std::string& reason);
	void closed(const std::string& reason);
	void reconnecting(int attempt, int of);
	void reconnected();
	void action_received(int seat, const kadi::Json& action);
	void start_requested();
	void events_received(const kadi::Json& events);
	void state_received(const kadi::Json& payload);
	void rejected(const std::string& reason);
	void seat_gone(int seat);
	void seat_back(int seat);
	void seat_left(int seat);
	void seat_away(int seat, bool away);

private:
	// How a client got in, so that it can come back.
	struct WayBack {
		enum class Kind { NONE, JOIN, PUBLIC };
		Kind kind = Kind::NONE;
		std::string name;
		std::string address;
		int port = 0;
		int seats = LobbyState::MAX_PLAYERS;
		std::string code;
	};

	void _reset_for_open(std::string player_name);
	void _adopt_transport(NetTransport* transport);
	// Unsubscribes, closes and lets go of the transport (deleted on the next turn of the loop, since
	// this may run inside one of its notifications).
	void _drop_transport();
	void _become_host(int seat_count, std::string code);
	MatchOpener _match_opener() const;
	// The public room's match, or the table's when a code is given.
	static std::string _match_name(const std::string& code);
	std::string _room_name(const std::string& code) const;

	void _send(std::string_view type, Json payload = Json::object());
	void _send_to(int peer, std::string_view type, Json payload = Json::object());
	void _say_hello();

	void _on_peer_joined(int peer);
	void _on_peer_left(int peer, NetTransport::Reason reason);
	void _on_message(int peer, const Json& raw);
	void _host_dispatch(int peer, const ParsedMessage& msg);
	void _client_dispatch(const ParsedMessage& msg);

	void _admit_peer(int peer, const Json& payload);
	void _give_seat_back(int peer, const std::string& resume_token);
	void _on_welcome(const Json& payload);
	void _peer_said_bye(int peer);
	void _drop_peer(int peer, int lobby_seat);
	void _ended_by_host();
	void _host_action(int peer, const ParsedMessage& msg);
	void _host_resume(int peer, const Json& payload);

	void _begin_rejoin();
	// Host: its server socket is gone and every guest with it; their seats wait for their tokens.
	void _release_guests();
	// What closed says when the window runs out: a host's table has ended, a client's host has left.
	std::string_view _lost_reason() const;
	void _try_rejoin();
	QCoro::Task<> _rejoin_public(WayBack how, std::uint64_t window);
	void _settle_rejoin();
	// Ends the link after its host is gone for good.
	void _give_up(std::string_view reason);

	// Whether the match has begun on this host: start_match has run or a match state is held.
	bool _in_match() const { return _match_started || _state.has_value(); }
	int _seat_of_peer(int peer) const;
	int _lobby_seat(int dealt_seat) const;
	void _forget_seat(int seat_number);
	// Host: the per-connection timers and counts, run from poll.
	void _tick_host(double delta);
	void _forget_peer(int peer);
	// Host: a connection that is open but holds no seat gets HELLO_SECONDS to say a "hello".
	void _await_hello(int peer);
	int _guest_connections_allowed() const;

	NetTransport* _transport = nullptr;
	WayBack _how;
	bool _lost = false;
	int _attempt = 0;
	double _since_try = 0.0;
	// Counts rejoin windows and closings, so that a late online attempt knows it is stale.
	std::uint64_t _window = 0;
	// Counts openings and closings, so that a late open_public knows it was called off.
	std::uint64_t _generation = 0;

	// Host, per connection: polled time waiting for a "hello" it could seat, messages it could not
	// read, and the publish count at which it last got a "resync" (one per change is enough).
	std::map<int, double> _awaiting_hello;
	std::map<int, int> _unreadable;
	std::map<int, std::uint64_t> _resynced_at;
	// Host, lobby phase: polled time since each dropped person's seat lost its connection.
	std::map<int, double> _dropped_for;
	// Host: counts publishes (and deals), so a repeated "resume" with nothing new gets no answer.
	std::uint64_t _published = 0;

	TokenSeats _seats_by_token;
	std::map<int, std::string> _token_by_seat;
	std::map<int, int> _peer_by_seat;
	std::map<int, int> _lobby_seat_by_dealt;
	Json _events = Json::array();
	std::set<int> _said_bye;
	// Host: connections that got a seat back and have not yet asked to catch up. Play traffic waits
	// for their "resume", whose answer covers everything published meanwhile; otherwise those events
	// would reach them twice, and ahead of the older ones they missed.
	std::set<int> _resuming;
	std::int64_t _next_id = 1;
	std::string _player_name{link_words::DEFAULT_PLAYER_NAME};
	std::optional<GameState> _state;
	bool _match_started = false;
	MatchOpener _opener;
};

}  // namespace kadi
