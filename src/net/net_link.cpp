#include "net/net_link.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/endpoints.h"
#include "net/enet_transport.h"
#include "net/loopback_transport.h"
#include "net/resync.h"
#include "net/room_code.h"
#include "platform/log.h"

namespace kadi {

namespace {

using net_keys::CURSOR;
using net_keys::EVENTS;
using net_keys::EVENTS_SINCE;
using net_keys::FULL;
using net_keys::NAME;
using net_keys::PROTOCOL;
using net_keys::REASON;
using net_keys::RESUME_TOKEN;
using net_keys::ROOM_CODE;
using net_keys::SEAT;
using net_keys::SEQ;
using net_keys::TOKEN;

constexpr int HOST_PEER = NetTransport::HOST_PEER;

MatchOpener& default_opener() {
	static MatchOpener opener;
	return opener;
}

// A transport the link will not keep: closed now, deleted on the next turn of the loop, because
// whatever handed it over may still be running inside one of its notifications.
void discard(std::unique_ptr<NetTransport>& transport) {
	if (transport) {
		transport->close();
		transport.release()->deleteLater();
	}
}

std::string fill_peer(std::string_view pattern, int peer) {
	std::string line(pattern);
	line.replace(line.find("%d"), 2, std::to_string(peer));
	return line;
}

Json one(std::string_view key, Json value) {
	Json out = Json::object();
	out[key] = std::move(value);
	return out;
}

}  // namespace

NetLink::NetLink(QObject* parent) : QObject(parent) {}

NetLink::~NetLink() {
	// The transport is a child and goes with the link; it must not call back into a half-destroyed
	// link on the way.
	if (_transport != nullptr) {
		disconnect(_transport, nullptr, this, nullptr);
	}
}

void NetLink::set_default_match_opener(MatchOpener opener) { default_opener() = std::move(opener); }

MatchOpener NetLink::_match_opener() const { return _opener ? _opener : default_opener(); }

std::string NetLink::_match_name(const std::string& code) {
	return code.empty() ? Endpoints::public_room() : NetProtocol::match_name_for(code);
}

std::string NetLink::_room_name(const std::string& code) const {
	return code.empty() ? Endpoints::public_room() : code;
}

// ---- Opening -------------------------------------------------------------------------------------

void NetLink::_reset_for_open(std::string player_name) {
	if (role != Role::IDLE || _transport != nullptr) {
		close();
	}
	++_generation;
	_player_name = std::move(player_name);
	room_code.clear();
	lobby.reset();
	seat = -1;
	token.clear();
	cursor = 0;
	_how = {};
	_lost = false;
	_attempt = 0;
	_since_try = 0.0;
	_seats_by_token.clear();
	_token_by_seat.clear();
	_peer_by_seat.clear();
	_lobby_seat_by_dealt.clear();
	_events = Json::array();
	_said_bye.clear();
	_resuming.clear();
	_awaiting_hello.clear();
	_unreadable.clear();
	_resynced_at.clear();
	_dropped_for.clear();
	_state.reset();
	_match_started = false;
}

void NetLink::_adopt_transport(NetTransport* transport) {
	transport->setParent(this);
	_transport = transport;
	connect(transport, &NetTransport::message, this, &NetLink::_on_message);
	connect(transport, &NetTransport::peer_joined, this, &NetLink::_on_peer_joined);
	connect(transport, &NetTransport::peer_left, this, &NetLink::_on_peer_left);
}

void NetLink::_drop_transport() {
	if (_transport == nullptr) {
		return;
	}
	NetTransport* transport = _transport;
	_transport = nullptr;
	disconnect(transport, nullptr, this, nullptr);
	transport->close();
	transport->deleteLater();
}

void NetLink::_become_host(int seat_count, std::string code) {
	role = Role::HOST;
	seat = LobbyState::HOST_SEAT;
	room_code = _room_name(code);
	lobby.emplace(seat_count, room_code);
	lobby->seat_host(_player_name);
	// A room that elects this player afresh starts from a lobby: nothing of an earlier table holds.
	token.clear();
	cursor = 0;
	_state.reset();
	_match_started = false;
	_events = Json::array();
	_seats_by_token.clear();
	_token_by_seat.clear();
	_peer_by_seat.clear();
	_lobby_seat_by_dealt.clear();
	_said_bye.clear();
	_resuming.clear();
	_awaiting_hello.clear();
	_unreadable.clear();
	_resynced_at.clear();
	_dropped_for.clear();
}

NetResult NetLink::host(std::string player_name, int seat_count, NetTransport* transport, int port) {
	_reset_for_open(std::move(player_name));
	NetTransport* opened = transport != nullptr ? transport : new ENetTransport();
	opened->setParent(this);
	const NetResult result = opened->host(port > 0 ? port : Endpoints::lan_port(), LobbyState::MAX_PLAYERS);
	if (!result.ok()) {
		delete opened;
		return result;
	}
	_adopt_transport(opened);
	role = Role::HOST;
	seat = LobbyState::HOST_SEAT;
	room_code = RoomCode::generate();
	lobby.emplace(seat_count, room_code);
	lobby->seat_host(_player_name);
	// Nobody is connected yet, so nothing goes on the wire.
	emit lobby_changed(*lobby);
	return NetResult::success();
}

NetResult NetLink::join(std::string player_name, std::string address, NetTransport* transport, int port) {
	_reset_for_open(std::move(player_name));
	NetTransport* opened = transport != nullptr ? transport : new ENetTransport();
	opened->setParent(this);
	const int used = port > 0 ? port : Endpoints::lan_port();
	const NetResult result = opened->join(address, used);
	if (!result.ok()) {
		delete opened;
		return result;
	}
	_adopt_transport(opened);
	role = Role::CLIENT;
	_how.kind = WayBack::Kind::JOIN;
	_how.name = _player_name;
	_how.address = std::move(address);
	_how.port = used;
	// The "hello" goes out when the transport reports the host's connection.
	return NetResult::success();
}

QCoro::Task<NetResult> NetLink::open_public(std::string player_name, int seat_count, std::string code) {
	_reset_for_open(std::move(player_name));
	const std::uint64_t generation = _generation;
	const MatchOpener opener = _match_opener();
	if (!opener) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(link_words::NO_MATCH_OPENER));
	}
	QPointer<NetLink> self(this);
	MatchOpening opened = co_await opener(_player_name, _match_name(code), MatchEntry::FIRST);
	if (!opened.result.ok() || !opened.transport) {
		discard(opened.transport);
		co_return opened.result.ok() ? NetResult::failure(NetError::INVALID_DATA) : opened.result;
	}
	if (self.isNull() || _generation != generation) {
		discard(opened.transport);
		co_return NetResult::failure(NetError::CANNOT_CONNECT, std::string(link_words::OPEN_CALLED_OFF));
	}
	NetTransport* transport = opened.transport.release();
	_adopt_transport(transport);
	_how.kind = WayBack::Kind::PUBLIC;
	_how.name = _player_name;
	_how.seats = seat_count;
	_how.code = code;
	if (transport->is_host()) {
		_become_host(seat_count, code);
		// The transport announced the players already there before the link listened.
		for (const int peer : transport->peers()) {
			_send_to(peer, NetProtocol::LOBBY, lobby->to_message());
		}
		_publish_lobby();
	} else {
		role = Role::CLIENT;
		room_code = _room_name(code);
		_say_hello();
	}
	co_return NetResult::success();
}

NetResult NetLink::join_loopback(std::string player_name, LoopbackTransport* server) {
	_reset_for_open(std::move(player_name));
	auto* opened = new LoopbackTransport(this);
	const NetResult result = opened->connect_to(server);
	if (!result.ok()) {
		delete opened;
		return result;
	}
	_adopt_transport(opened);
	role = Role::CLIENT;
	// No way back: losing an in-process host ends the link.
	_say_hello();
	return NetResult::success();
}

// ---- Lobby phase ---------------------------------------------------------------------------------

void NetLink::request_start() {
	if (role == Role::HOST) {
		emit start_requested();
	} else if (role == Role::CLIENT) {
		_send(NetProtocol::START_REQUEST);
	}
}

void NetLink::send_ready(bool ready) { _send(NetProtocol::READY, one(net_keys::READY, ready)); }

void NetLink::set_size(int seat_count) {
	if (role != Role::HOST || !lobby) {
		return;
	}
	lobby->set_size(seat_count);
	_publish_lobby();
}

void NetLink::set_bot(int seat_number, std::string bot_name) {
	if (role != Role::HOST || !lobby) {
		return;
	}
	lobby->set_bot(seat_number, bot_name);
	_publish_lobby();
}

void NetLink::fill_with_bots(const std::vector<std::string>& names) {
	if (role != Role::HOST || !lobby) {
		return;
	}
	lobby->fill_with_bots(names);
	_publish_lobby();
}

Json NetLink::start_match(std::int64_t game_seed, const HouseRules& rules) {
	if (role != Role::HOST || !lobby) {
		return Json::object();
	}
	const Json dealt = lobby->seats_for_deal();
	Json payload = Json::object();
	payload[net_keys::SEED] = game_seed;
	payload[net_keys::RULES] = rules.to_dict();
	payload[net_keys::SEATS] = dealt;
	// What a client gets: a client never deals, and with the seed it could deal the round again and
	// read every hand and the draw pile. The key stays, with 0, so the message keeps its shape. The
	// host's connection numbers are nobody else's business, as in the lobby rows.
	Json shared = payload;
	shared[net_keys::SEED] = 0;
	for (Json& row : shared[net_keys::SEATS]) {
		row.erase(std::string(net_keys::PEER));
	}
	_events = Json::array();
	cursor = 0;
	++_published;
	_dropped_for.clear();

	std::map<int, int> lobby_by_dealt;
	TokenSeats tokens;
	std::map<int, int> peers;
	for (std::size_t i = 0; i < dealt.size(); ++i) {
		const int dealt_seat = static_cast<int>(i);
		const int was = json_int32(member(dealt[i], SEAT), -1);
		lobby_by_dealt[dealt_seat] = was;
		if (const auto held = _token_by_seat.find(was); held != _token_by_seat.end()) {
			tokens[held->second] = dealt_seat;
			const auto peer = _peer_by_seat.find(was);
			peers[dealt_seat] = peer != _peer_by_seat.end() ? peer->second : -1;
		}
		const int peer = json_int32(member(dealt[i], net_keys::PEER), -1);
		if (peer > HOST_PEER) {
			Json own = shared;
			own[SEAT] = dealt_seat;
			_send_to(peer, NetProtocol::START, std::move(own));
		}
	}
	// From here on every seat is a dealt seat; _lobby_seat leads back to the lobby's.
	_lobby_seat_by_dealt = std::move(lobby_by_dealt);
	_seats_by_token = std::move(tokens);
	_peer_by_seat = std::move(peers);
	_token_by_seat.clear();
	for (const auto& [text, dealt_seat] : _seats_by_token) {
		_token_by_seat[dealt_seat] = text;
	}
	_match_started = true;
	payload[SEAT] = LobbyState::HOST_SEAT;
	return payload;
}

void NetLink::_publish_lobby() {
	if (!lobby) {
		return;
	}
	emit lobby_changed(*lobby);
	if (role == Role::HOST && lobby) {
		_send(NetProtocol::LOBBY, lobby->to_message());
	}
}

// ---- Always --------------------------------------------------------------------------------------

void NetLink::poll(double delta) {
	// Only time polled while the window was already open counts toward the next attempt.
	const bool was_lost = _lost;
	if (_transport != nullptr) {
		_transport->poll(delta);
	}
	_tick_host(delta);
	if (_lost && was_lost) {
		_since_try += delta;
		if (_since_try >= REJOIN_SECONDS) {
			_since_try = 0.0;
			_try_rejoin();
		}
	}
}

void NetLink::close() {
	if (_transport != nullptr) {
		if (role == Role::CLIENT) {
			_send(NetProtocol::BYE, one(REASON, net_words::BYE_LEFT));
		} else if (role == Role::HOST && _state) {
			_send(NetProtocol::BYE, one(REASON, HOST_ENDED));
		}
		_drop_transport();
	}
	role = Role::IDLE;
	_lost = false;
	_how = {};
	_events = Json::array();
	_said_bye.clear();
	_resuming.clear();
	_awaiting_hello.clear();
	_unreadable.clear();
	_resynced_at.clear();
	_dropped_for.clear();
	++_window;
	++_generation;
}

// ---- Sending -------------------------------------------------------------------------------------

void NetLink::_send(std::string_view type, Json payload) {
	if (_transport == nullptr) {
		return;
	}
	++_next_id;
	const Json envelope = NetProtocol::envelope(type, std::move(payload), token, _next_id);
	if (role == Role::HOST) {
		_transport->broadcast(envelope);
	} else {
		// To the host alone, so the token in the envelope reaches no other table.
		_transport->send(HOST_PEER, envelope);
	}
}

void NetLink::_send_to(int peer, std::string_view type, Json payload) {
	if (_transport == nullptr) {
		return;
	}
	++_next_id;
	_transport->send(peer, NetProtocol::envelope(type, std::move(payload), {}, _next_id));
}

void NetLink::_say_hello() {
	Json payload = Json::object();
	payload[NAME] = _player_name;
	payload[PROTOCOL] = NetProtocol::VERSION;
	payload[RESUME_TOKEN] = token;
	_send(NetProtocol::HELLO, std::move(payload));
}

// ---- Receiving -----------------------------------------------------------------------------------

void NetLink::_on_peer_joined(int peer) {
	if (role == Role::CLIENT && peer == HOST_PEER) {
		_say_hello();
		return;
	}
	if (role != Role::HOST || peer <= HOST_PEER || _transport == nullptr) {
		return;
	}
	// A host waits for the newcomer's "hello", but not for ever, and keeps no more connections than
	// it has guest chairs and one spare (a returning player whose old connection has not timed out).
	if (static_cast<int>(_transport->peers().size()) > _guest_connections_allowed()) {
		log_line(link_words::LOG_TAG, fill_peer(link_words::TOO_MANY_CONNECTIONS, peer));
		_send_to(peer, NetProtocol::KICK, one(REASON, net_words::KICK_ROOM_FULL));
		_transport->disconnect_peer(peer);
		return;
	}
	_awaiting_hello[peer] = 0.0;
}

void NetLink::_on_peer_left(int peer, NetTransport::Reason) {
	if (role == Role::IDLE) {
		return;
	}
	if (role == Role::HOST && peer == HOST_PEER) {
		// A server match transport reports its own socket closing this way: every guest went with
		// it. No other transport of a host has such a peer, so elsewhere it means nothing. While the
		// window is open it is a failed attempt's connection, and the next comes on schedule.
		if (!_lost && _how.kind == WayBack::Kind::PUBLIC) {
			_release_guests();
			_begin_rejoin();
		}
		return;
	}
	if (role == Role::CLIENT) {
		// Other peers' departures come from the host as "gone". While the window is open, a closing
		// connection is a failed attempt's: the next attempt comes on schedule.
		if (peer == HOST_PEER && !_lost) {
			_begin_rejoin();
		}
		return;
	}
	_resuming.erase(peer);
	_forget_peer(peer);
	if (_said_bye.erase(peer) > 0) {
		return;
	}
	const int who = _seat_of_peer(peer);
	if (who < 0) {
		return;
	}
	// The seat is held, token and cards alike, for its player to come back; in the lobby only as
	// long as the player's rejoin window lasts.
	lobby->mark_disconnected(_lobby_seat(who));
	if (!_in_match()) {
		_dropped_for[who] = 0.0;
	}
	emit seat_gone(who);
	Json payload = Json::object();
	payload[SEAT] = who;
	payload[REASON] = net_words::GONE_DROPPED;
	_send(NetProtocol::GONE, std::move(payload));
	_publish_lobby();
}

void NetLink::_on_message(int peer, const Json& raw) {
	if (role == Role::IDLE) {
		return;
	}
	const ParsedMessage msg = NetProtocol::parse(raw);
	if (!msg.ok) {
		log_line(link_words::LOG_TAG, msg.error);
		if (role == Role::HOST) {
			_send_to(peer, NetProtocol::KICK, one(REASON, net_words::REJECT_VERSION));
			// An honest client closes on the first kick; one that keeps at it is only costing us.
			if (peer > HOST_PEER && ++_unreadable[peer] >= MAX_UNREADABLE && _transport != nullptr) {
				log_line(link_words::LOG_TAG, fill_peer(link_words::TOO_MANY_UNREADABLE, peer));
				_transport->disconnect_peer(peer);
			}
		}
		return;
	}
	if (role == Role::HOST) {
		// A host's guests are numbered from 1; nothing real speaks as the host to the host.
		if (peer > HOST_PEER) {
			_host_dispatch(peer, msg);
		}
	} else if (peer == HOST_PEER) {
		_client_dispatch(msg);
	}
}

void NetLink::_host_dispatch(int peer, const ParsedMessage& msg) {
	const std::string& type = msg.type;
	const Json& data = msg.data;
	if (type == NetProtocol::HELLO) {
		_admit_peer(peer, data);
	} else if (type == NetProtocol::READY) {
		// Readiness only matters before the deal; afterwards it would only echo to every guest.
		const int at = lobby && !_in_match() ? lobby->seat_of_peer(peer) : -1;
		if (at >= 0) {
			lobby->set_ready(at, json_bool(member(data, net_keys::READY), false));
			_publish_lobby();
		}
	} else if (type == NetProtocol::RESUME) {
		_host_resume(peer, data);
	} else if (type == NetProtocol::START_REQUEST) {
		if (lobby && !_in_match() && lobby->seat_of_peer(peer) >= 0 && lobby->can_start()) {
			emit start_requested();
		}
	} else if (type == NetProtocol::ACTION) {
		_host_action(peer, msg);
	} else if (type == NetProtocol::BYE) {
		_peer_said_bye(peer);
	}
}

void NetLink::_client_dispatch(const ParsedMessage& msg) {
	const std::string& type = msg.type;
	const Json& data = msg.data;
	if (type == NetProtocol::WELCOME) {
		_on_welcome(data);
	} else if (type == NetProtocol::LOBBY) {
		lobby = LobbyState::from_message(data);
		emit lobby_changed(*lobby);
	} else if (type == NetProtocol::START) {
		seat = json_int32(member(data, SEAT), seat);
		cursor = 0;
		emit match_started(data);
	} else if (type == NetProtocol::EVENTS) {
		const Json& given = member(data, EVENTS);
		const Json events = given.is_array() ? given : Json::array();
		cursor = NetProtocol::last_seq(events, cursor);
		emit events_received(events);
	} else if (type == NetProtocol::STATE) {
		cursor = std::max(cursor, json_int(member(data, SEQ), cursor));
		emit state_received(data);
	} else if (type == NetProtocol::RESYNC) {
		// Events at or below the cursor have been delivered already (or were skipped by a full
		// catch-up): a connected client's "events" can cross its request on the wire.
		Json payload = data;
		if (payload.contains(EVENTS_SINCE)) {
			payload[EVENTS_SINCE] = Resync::tail_after(member(data, EVENTS_SINCE), cursor);
		}
		cursor = std::max(cursor, json_int(member(data, SEQ), cursor));
		emit state_received(payload);
	} else if (type == NetProtocol::REJECT) {
		emit rejected(json_string(member(data, REASON)));
	} else if (type == NetProtocol::GONE) {
		const int who = json_int32(member(data, SEAT), -1);
		if (json_string(member(data, REASON)) == net_words::GONE_LEFT) {
			emit seat_left(who);
		} else {
			emit seat_gone(who);
		}
	} else if (type == NetProtocol::BACK) {
		emit seat_back(json_int32(member(data, SEAT), -1));
	} else if (type == NetProtocol::AWAY) {
		emit seat_away(json_int32(member(data, SEAT), -1), json_bool(member(data, net_keys::AWAY), false));
	} else if (type == NetProtocol::KICK) {
		emit refused(json_string(member(data, REASON)));
		close();
	} else if (type == NetProtocol::BYE) {
		if (json_string(member(data, REASON)) == HOST_ENDED) {
			_ended_by_host();
		}
	}
}

// ---- Seating -------------------------------------------------------------------------------------

void NetLink::_admit_peer(int peer, const Json& payload) {
	if (!lobby) {
		return;
	}
	const std::string resume = json_string(member(payload, RESUME_TOKEN));
	if (!resume.empty() && _seats_by_token.find(resume) != _seats_by_token.end()) {
		_give_seat_back(peer, resume);
		return;
	}
	// A connection that already holds a seat and greets again gets its welcome again, rather than a
	// second seat or a refusal that would cut its own connection.
	if (const int held = _seat_of_peer(peer); held >= 0) {
		if (const auto known = _token_by_seat.find(held); known != _token_by_seat.end()) {
			// It said goodbye in the match and greets again on the same connection: it is back.
			if (_said_bye.count(peer) > 0) {
				_give_seat_back(peer, known->second);
				return;
			}
			_awaiting_hello.erase(peer);
			Json welcome = Json::object();
			welcome[TOKEN] = known->second;
			welcome[SEAT] = held;
			welcome[ROOM_CODE] = room_code;
			_send_to(peer, NetProtocol::WELCOME, std::move(welcome));
			return;
		}
	}
	// Every guest is shown this name: only what the lobby's own name field could hold.
	std::string name = LobbyState::clean_name(json_string(member(payload, NAME)));
	if (name.empty()) {
		name = link_words::DEFAULT_PLAYER_NAME;
	}
	const int given = _in_match() ? -1 : lobby->join(peer, name);
	if (given < 0) {
		_send_to(peer, NetProtocol::KICK, one(REASON, net_words::KICK_ROOM_FULL));
		if (_transport != nullptr) {
			_transport->disconnect_peer(peer);
		}
		return;
	}
	// A chair changes hands: whatever token it had before names nobody now.
	_forget_seat(given);
	_dropped_for.erase(given);
	_awaiting_hello.erase(peer);
	// A goodbye this connection said for an earlier seat is over; its next departure is a drop.
	_said_bye.erase(peer);
	const std::string minted = NetProtocol::mint_token();
	_seats_by_token[minted] = given;
	_token_by_seat[given] = minted;
	_peer_by_seat[given] = peer;
	Json welcome = Json::object();
	welcome[TOKEN] = minted;
	welcome[SEAT] = given;
	welcome[ROOM_CODE] = room_code;
	_send_to(peer, NetProtocol::WELCOME, std::move(welcome));
	_publish_lobby();
}

void NetLink::_give_seat_back(int peer, const std::string& resume_token) {
	const int old = _seats_by_token.find(resume_token)->second;
	// A connection the seat leaves behind holds no seat any more: it has its few seconds to greet
	// again, like a newcomer, rather than keep a connection slot for good.
	if (const auto before = _peer_by_seat.find(old);
	    before != _peer_by_seat.end() && before->second != peer && lobby->seat(_lobby_seat(old)).connected) {
		_await_hello(before->second);
	}
	lobby->mark_reconnected(_lobby_seat(old), peer);
	_peer_by_seat[old] = peer;
	_awaiting_hello.erase(peer);
	_said_bye.erase(peer);
	if (!_in_match()) {
		_dropped_for.erase(old);
	}
	if (_state) {
		_resuming.insert(peer);
	}
	Json welcome = Json::object();
	welcome[TOKEN] = resume_token;
	welcome[SEAT] = old;
	welcome[ROOM_CODE] = room_code;
	_send_to(peer, NetProtocol::WELCOME, std::move(welcome));
	emit seat_back(old);
	_send(NetProtocol::BACK, one(SEAT, old));
	_publish_lobby();
}

void NetLink::_on_welcome(const Json& payload) {
	token = json_string(member(payload, TOKEN));
	seat = json_int32(member(payload, SEAT), -1);
	room_code = json_string(member(payload, ROOM_CODE));
	_settle_rejoin();
	emit joined(seat, room_code);
	// Before the match the host does not answer, so asking is harmless.
	request_resync();
}

void NetLink::_peer_said_bye(int peer) {
	const int who = _seat_of_peer(peer);
	// A goodbye said again changes nothing and would only echo to every guest.
	if (who < 0 || _said_bye.count(peer) > 0) {
		return;
	}
	_said_bye.insert(peer);
	// Nothing about the seat has changed yet, so a listener can still read the leaver's name.
	emit seat_left(who);
	if (role != Role::HOST) {
		return;
	}
	Json payload = Json::object();
	payload[SEAT] = who;
	payload[REASON] = net_words::GONE_LEFT;
	_send(NetProtocol::GONE, std::move(payload));
	if (!_in_match()) {
		_drop_peer(peer, who);
		// Still connected but seated nowhere: greet again soon or be let go.
		_await_hello(peer);
		return;
	}
	// The round holds the leaver's cards: the seat and its token stay, so the player may come back.
	lobby->mark_disconnected(_lobby_seat(who));
	_publish_lobby();
}

void NetLink::_drop_peer(int, int lobby_seat) {
	_dropped_for.erase(lobby_seat);
	lobby->leave(lobby_seat);
	_peer_by_seat.erase(lobby_seat);
	_forget_seat(lobby_seat);
	_publish_lobby();
}

void NetLink::_forget_seat(int seat_number) {
	const auto held = _token_by_seat.find(seat_number);
	if (held == _token_by_seat.end()) {
		return;
	}
	_seats_by_token.erase(held->second);
	_token_by_seat.erase(held);
}

void NetLink::_ended_by_host() {
	_lost = false;
	_how = {};
	_drop_transport();
	role = Role::IDLE;
	++_window;
	emit closed(std::string(HOST_ENDED));
}

// ---- Match phase ---------------------------------------------------------------------------------

Json NetLink::state_payload(const GameState& state, int dealt_seat, std::int64_t seq) {
	Json out = Json::object();
	out[net_keys::VIEW] = state.view_for(dealt_seat);
	out[net_keys::LEGAL] = LegalMoves::enumerate(state, dealt_seat);
	out[net_keys::KADI_REACHABLE] = KadiEngine::on_kadi(state, dealt_seat);
	out[net_keys::RULES] = state.rules().to_dict();
	out[SEQ] = seq;
	return out;
}

void NetLink::publish(const Json& events, const GameState& next_state) {
	if (role != Role::HOST) {
		return;
	}
	_state = next_state;
	++_published;
	const Json batch = events.is_array() ? events : Json::array();
	for (const Json& event : batch) {
		_events.push_back(event);
	}
	cursor = NetProtocol::last_seq(batch, cursor);
	if (_resuming.empty() || _transport == nullptr) {
		_send(NetProtocol::EVENTS, one(EVENTS, batch));
	} else {
		// One message, to everybody but those whose catch-up will bring it.
		++_next_id;
		const Json envelope = NetProtocol::envelope(NetProtocol::EVENTS, one(EVENTS, batch), token, _next_id);
		for (const int peer : _transport->peers()) {
			if (_resuming.count(peer) == 0) {
				_transport->send(peer, envelope);
			}
		}
	}
	for (const auto& [dealt_seat, peer] : _peer_by_seat) {
		if (peer <= HOST_PEER || _resuming.count(peer) > 0) {
			continue;
		}
		// A dropped seat's state would go to a number the transport no longer knows; it catches up
		// with "resume" when it is back.
		if (lobby && !lobby->seat(_lobby_seat(dealt_seat)).connected) {
			continue;
		}
		_send_to(peer, NetProtocol::STATE, state_payload(*_state, dealt_seat, cursor));
	}
}

void NetLink::send_action(const Json& action) {
	Json payload = Json::object();
	payload[net_keys::ACTION] = action;
	payload[CURSOR] = cursor;
	_send(NetProtocol::ACTION, std::move(payload));
}

void NetLink::_host_action(int peer, const ParsedMessage& msg) {
	const Verdict verdict = NetAuthority::admit(state(), _seats_by_token, msg, cursor);
	if (!verdict.ok) {
		Json payload = Json::object();
		payload[REASON] = verdict.reason;
		payload[CURSOR] = cursor;
		_send_to(peer, NetProtocol::REJECT, std::move(payload));
		return;
	}
	emit action_received(verdict.seat, verdict.action);
}

void NetLink::request_resync() {
	if (role != Role::CLIENT) {
		return;
	}
	Json payload = Json::object();
	payload[TOKEN] = token;
	payload[CURSOR] = cursor;
	_send(NetProtocol::RESUME, std::move(payload));
}

void NetLink::_host_resume(int peer, const Json& payload) {
	// The asker is known by its connection; the token in the payload adds nothing.
	_resuming.erase(peer);
	const int who = _seat_of_peer(peer);
	if (who < 0 || !_state) {
		return;
	}
	// One answer brings the asker up to date; until something new is published, asking again
	// would only make the host send the same state over and over.
	if (const auto answered = _resynced_at.find(peer); answered != _resynced_at.end() && answered->second == _published) {
		return;
	}
	_resynced_at[peer] = _published;
	const Json plan = Resync::plan(_events, json_int(member(payload, CURSOR), 0));
	Json out = state_payload(*_state, who, cursor);
	out[EVENTS_SINCE] = plan[EVENTS];
	out[FULL] = plan[FULL];
	_send_to(peer, NetProtocol::RESYNC, std::move(out));
}

Json NetLink::resync_for(int dealt_seat) const {
	if (!_state) {
		return Json::object();
	}
	const Json plan = Resync::plan(_events, cursor);
	Json out = state_payload(*_state, dealt_seat, cursor);
	out[EVENTS_SINCE] = plan[EVENTS];
	out[FULL] = plan[FULL];
	return out;
}

void NetLink::announce_away(int dealt_seat, bool away) {
	if (role != Role::HOST) {
		return;
	}
	Json payload = Json::object();
	payload[SEAT] = dealt_seat;
	payload[net_keys::AWAY] = away;
	_send(NetProtocol::AWAY, std::move(payload));
}

void NetLink::refuse(int dealt_seat, std::string_view reason) {
	if (role != Role::HOST) {
		return;
	}
	const auto peer = _peer_by_seat.find(dealt_seat);
	if (peer == _peer_by_seat.end() || peer->second <= HOST_PEER) {
		return;
	}
	Json payload = Json::object();
	payload[REASON] = reason;
	payload[CURSOR] = cursor;
	_send_to(peer->second, NetProtocol::REJECT, std::move(payload));
}

// ---- The rejoin window ---------------------------------------------------------------------------

std::string_view NetLink::_lost_reason() const { return role == Role::HOST ? HOST_ENDED : HOST_LEFT; }

void NetLink::_release_guests() {
	if (!lobby) {
		return;
	}
	const bool playing = _in_match();
	std::vector<int> held;
	for (const auto& [seat_number, peer] : _peer_by_seat) {
		if (peer > HOST_PEER && lobby->seat(_lobby_seat(seat_number)).connected) {
			held.push_back(seat_number);
		}
	}
	// Connection numbers of the lost transport mean nothing on the next one.
	_peer_by_seat.clear();
	_said_bye.clear();
	_resuming.clear();
	_awaiting_hello.clear();
	_unreadable.clear();
	_resynced_at.clear();
	for (const int seat_number : held) {
		const int at = _lobby_seat(seat_number);
		// No connection holds the seat now; its token still does.
		lobby->mark_reconnected(at, -1);
		lobby->mark_disconnected(at);
		if (!playing) {
			_dropped_for[seat_number] = 0.0;
		}
		emit seat_gone(seat_number);
	}
}

void NetLink::_begin_rejoin() {
	if (_how.kind == WayBack::Kind::NONE) {
		_give_up(_lost_reason());
		return;
	}
	_lost = true;
	_attempt = 0;
	_since_try = 0.0;
	++_window;
	_drop_transport();
	_try_rejoin();
}

void NetLink::_try_rejoin() {
	if (!_lost) {
		return;
	}
	++_attempt;
	if (_attempt > REJOIN_ATTEMPTS) {
		_give_up(_lost_reason());
		return;
	}
	emit reconnecting(_attempt, REJOIN_ATTEMPTS);
	if (!_lost) {
		return;  // a listener closed the link
	}
	switch (_how.kind) {
	case WayBack::Kind::JOIN: {
		auto* attempt = new ENetTransport(this);
		if (!attempt->join(_how.address, _how.port).ok()) {
			attempt->deleteLater();
			return;  // the next attempt comes on schedule
		}
		_drop_transport();
		_adopt_transport(attempt);
		role = Role::CLIENT;
		// The "hello" with the resume token goes out when the host's connection is up.
		return;
	}
	case WayBack::Kind::PUBLIC:
		// Not awaited: further attempts may start on schedule while this one waits.
		_rejoin_public(_how, _window);
		return;
	case WayBack::Kind::NONE:
		break;
	}
	_give_up(_lost_reason());
}

QCoro::Task<> NetLink::_rejoin_public(WayBack how, std::uint64_t window) {
	const MatchOpener opener = _match_opener();
	if (!opener) {
		co_return;
	}
	QPointer<NetLink> self(this);
	const bool hosting = role == Role::HOST;
	MatchOpening opened =
		co_await opener(how.name, _match_name(how.code), hosting ? MatchEntry::HOST_RETURNS : MatchEntry::GUEST_RETURNS);
	if (!opened.result.ok() || !opened.transport) {
		discard(opened.transport);
		co_return;
	}
	// Closed, succeeded by another attempt, or a later window: this connection is not wanted.
	if (self.isNull() || !_lost || _window != window) {
		discard(opened.transport);
		co_return;
	}
	if (hosting) {
		if (!opened.transport->is_host()) {
			// Someone else holds the match now: this table cannot go on.
			discard(opened.transport);
			_give_up(HOST_ENDED);
			co_return;
		}
		// The table goes on: lobby, seats, tokens and state are as they were, and each guest comes
		// back with its token and catches up.
		_drop_transport();
		_adopt_transport(opened.transport.release());
		_settle_rejoin();
		if (!_in_match()) {
			_publish_lobby();
		}
		co_return;
	}
	NetTransport* transport = opened.transport.release();
	_drop_transport();
	_adopt_transport(transport);
	if (transport->is_host()) {
		// The old table is not continued: the room starts again from a lobby.
		_become_host(how.seats, how.code);
		_settle_rejoin();
		_publish_lobby();
	} else {
		role = Role::CLIENT;
		_say_hello();
	}
}

void NetLink::_settle_rejoin() {
	if (!_lost) {
		return;
	}
	_lost = false;
	_attempt = 0;
	emit reconnected();
}

void NetLink::_give_up(std::string_view reason) {
	_lost = false;
	_drop_transport();
	role = Role::IDLE;
	++_window;
	emit closed(std::string(reason));
}

void NetLink::resume_now() {
	if (_lost) {
		_since_try = 0.0;
		_try_rejoin();
	} else if (role == Role::CLIENT) {
		request_resync();
	}
}

// ---- Seat lookups (host) -------------------------------------------------------------------------

int NetLink::_seat_of_peer(int peer) const {
	if (!lobby || peer <= HOST_PEER) {
		return -1;
	}
	if (_in_match()) {
		for (const auto& [dealt_seat, held_by] : _peer_by_seat) {
			if (held_by == peer) {
				return dealt_seat;
			}
		}
		return -1;
	}
	return lobby->seat_of_peer(peer);
}

int NetLink::_guest_connections_allowed() const {
	const int seats = lobby ? lobby->size() : LobbyState::MAX_PLAYERS;
	return seats - 1 + SPARE_CONNECTIONS;
}

void NetLink::_await_hello(int peer) {
	if (role == Role::HOST && peer > HOST_PEER) {
		_awaiting_hello[peer] = 0.0;
	}
}

void NetLink::_forget_peer(int peer) {
	_awaiting_hello.erase(peer);
	_unreadable.erase(peer);
	_resynced_at.erase(peer);
}

void NetLink::_tick_host(double delta) {
	if (role != Role::HOST || _transport == nullptr) {
		return;
	}
	std::vector<int> silent;
	for (auto& [peer, waited] : _awaiting_hello) {
		waited += delta;
		if (waited >= HELLO_SECONDS) {
			silent.push_back(peer);
		}
	}
	for (const int peer : silent) {
		if (role != Role::HOST || _transport == nullptr) {
			return;  // a listener closed the link
		}
		_awaiting_hello.erase(peer);
		log_line(link_words::LOG_TAG, fill_peer(link_words::NO_HELLO, peer));
		_transport->disconnect_peer(peer);
	}
	if (_in_match() || !lobby) {
		_dropped_for.clear();
		return;
	}
	bool freed = false;
	for (auto it = _dropped_for.begin(); it != _dropped_for.end();) {
		it->second += delta;
		const LobbyState::Seat& held = lobby->seat(it->first);
		if (held.kind != LobbyState::Kind::HUMAN || held.connected) {
			it = _dropped_for.erase(it);
		} else if (it->second >= LOBBY_HOLD_SECONDS) {
			// Its player is past coming back with the token: the chair goes to the next arrival.
			lobby->leave(it->first);
			_peer_by_seat.erase(it->first);
			_forget_seat(it->first);
			it = _dropped_for.erase(it);
			freed = true;
		} else {
			++it;
		}
	}
	if (freed) {
		_publish_lobby();
	}
}

int NetLink::_lobby_seat(int dealt_seat) const {
	const auto found = _lobby_seat_by_dealt.find(dealt_seat);
	return found != _lobby_seat_by_dealt.end() ? found->second : dealt_seat;
}

}  // namespace kadi
