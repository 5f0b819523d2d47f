#include "net/nakama_transport.h"

#include <algorithm>
#include <utility>

#include <QMetaObject>

#include "net/endpoints.h"
#include "net/net_protocol.h"
#include "online/account.h"
#include "online/flight.h"
#include "platform/log.h"

namespace kadi {

namespace {

// The claim says nothing beyond who sent it; the data only has to be there.
constexpr std::string_view CLAIM_DATA = "{}";
constexpr std::string_view STRING_SLOT = "%s";
constexpr std::string_view NUMBER_SLOT = "%d";

std::string fill_slots(std::string_view format, std::string_view slot, const std::vector<std::string>& values) {
	std::string out;
	std::size_t from = 0;
	for (const auto& value : values) {
		const std::size_t at = format.find(slot, from);
		if (at == std::string_view::npos) {
			break;
		}
		out.append(format.substr(from, at - from));
		out.append(value);
		from = at + slot.size();
	}
	out.append(format.substr(from));
	return out;
}

}  // namespace

NakamaTransport::NakamaTransport(QObject* parent) : NetTransport(parent) {}

NakamaTransport::~NakamaTransport() {
	// A waiting open resumes on a later turn of the loop and finds this gone.
	if (_claim_pending) {
		_claim_pending->finish(nakama::Completion::End::ABORTED);
	}
	if (_socket) {
		_socket->close();
	}
}

NetResult NakamaTransport::_fail(std::string_view reason, const std::string& detail) {
	log_line(LOG_TAG, fill_slots(FAILURE_LINE, STRING_SLOT, {std::string(reason), detail}));
	_phase = Phase::IDLE;
	_held.clear();
	_set_status(Status::FAILED);
	emit connect_failed(std::string(reason));
	return NetResult::failure(NetError::CANNOT_CONNECT, detail);
}

void NakamaTransport::_drop_socket() {
	if (_socket) {
		_socket->disconnect(this);
		_socket->close();
		_socket->deleteLater();
	}
	_socket = nullptr;
}

QCoro::Task<NakamaTransport::Connected> NakamaTransport::_connect(std::string player_name) {
	const NetResult overtaken = NetResult::failure(NetError::CANNOT_CONNECT, std::string(CLOSED_DETAIL));
	QPointer<NakamaTransport> self(this);
	const std::uint64_t generation = _generation;

	const NetResult signed_in = co_await Account::sign_in(std::move(player_name));
	if (!self || _generation != generation) {
		co_return Connected{overtaken, {}};
	}
	nakama::NakamaClient* client = Account::client();
	std::optional<nakama::Session> session = Account::session();
	if (!signed_in.ok() || client == nullptr || !session) {
		co_return Connected{NetResult::failure(NetError::CANNOT_CONNECT, std::string(NO_SESSION_DETAIL)),
		                    net_reasons::SIGN_IN_FAILED};
	}
	_client = client;
	_session = std::move(session);

	QPointer<nakama::NakamaSocket> socket = client->create_socket(this);
	_socket = socket;
	const nakama::Status opened = co_await socket->open(*_session);
	// The socket is this transport's child: gone with it, or dropped by a close meanwhile.
	if (!self || _generation != generation || !socket) {
		co_return Connected{overtaken, {}};
	}
	if (!opened.ok()) {
		_drop_socket();
		co_return Connected{NetResult::failure(NetError::CANNOT_CONNECT, nakama::describe(opened.error)),
		                    net_reasons::NO_SOCKET};
	}
	connect(socket, &nakama::NakamaSocket::match_data_received, this, &NakamaTransport::_on_match_data);
	connect(socket, &nakama::NakamaSocket::match_presence_received, this, &NakamaTransport::_on_match_presence);
	connect(socket, &nakama::NakamaSocket::closed, this, &NakamaTransport::_on_socket_closed);
	co_return Connected{NetResult::success(), {}};
}

QCoro::Task<NetResult> NakamaTransport::open_public(std::string player_name, std::string room) {
	if (_opened) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(OPENED_ALREADY_DETAIL));
	}
	if (!Account::nakama_entry()) {
		emit connect_failed(std::string(net_reasons::NO_SDK));
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(NO_LIBRARY_DETAIL));
	}
	const NetResult overtaken = NetResult::failure(NetError::CANNOT_CONNECT, std::string(CLOSED_DETAIL));
	QPointer<NakamaTransport> self(this);
	_opened = true;
	_phase = Phase::OPENING;
	const std::uint64_t generation = _generation;
	_set_status(Status::CONNECTING);
	if (_generation != generation) {
		co_return overtaken;
	}

	const Connected connected = co_await _connect(std::move(player_name));
	if (!self || _generation != generation) {
		co_return overtaken;
	}
	if (!connected.result.ok()) {
		co_return _fail(connected.reason, connected.result.detail);
	}

	const std::string name = room.empty() ? Endpoints::public_room() : room;
	QPointer<nakama::NakamaSocket> socket = _socket;
	const nakama::Result<nakama::Match> joined = co_await socket->create_match(name);
	if (!self || _generation != generation) {
		co_return overtaken;
	}
	if (!joined.ok() || joined.value.self.session_id.empty()) {
		// An answer without this player's own presence leaves nobody to address or elect.
		const std::string detail = joined.ok() ? std::string(NO_OWN_PRESENCE_DETAIL) : nakama::describe(joined.error);
		_drop_socket();
		co_return _fail(net_reasons::NO_ROOM, detail);
	}
	_match = joined.value;

	const bool others_present =
		std::any_of(_match->presences.begin(), _match->presences.end(), [&](const nakama::UserPresence& p) {
			return !p.session_id.empty() && p.session_id != _match->self.session_id;
		});
	if (others_present && !_claimer && _claim_wait.count() > 0) {
		// Owned by this frame, so it outlives this transport if that goes away meanwhile.
		nakama::Completion wait(_claim_wait);
		_claim_pending = &wait;
		co_await nakama::wait_for(&wait);
		if (!self || _generation != generation) {
			co_return overtaken;
		}
		_claim_pending = nullptr;
	}

	_settle(*_match);
	co_return NetResult::success();
}

QCoro::Task<NetResult> NakamaTransport::open_hall_only(std::string player_name) {
	if (_opened) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(OPENED_ALREADY_DETAIL));
	}
	if (!Account::nakama_entry()) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(NO_LIBRARY_DETAIL));
	}
	const NetResult overtaken = NetResult::failure(NetError::CANNOT_CONNECT, std::string(CLOSED_DETAIL));
	QPointer<NakamaTransport> self(this);
	_opened = true;
	_phase = Phase::OPENING;
	const std::uint64_t generation = _generation;
	_set_status(Status::CONNECTING);
	if (_generation != generation) {
		co_return overtaken;
	}
	const Connected connected = co_await _connect(std::move(player_name));
	if (!self || _generation != generation) {
		co_return overtaken;
	}
	if (!connected.result.ok()) {
		_phase = Phase::IDLE;
		_set_status(Status::FAILED);
		co_return connected.result;
	}
	_phase = Phase::OPEN;
	_set_status(Status::CONNECTED);
	co_return NetResult::success();
}

int NakamaTransport::_note(const nakama::UserPresence& presence) {
	const auto known = _peer_by_session.find(presence.session_id);
	if (known != _peer_by_session.end()) {
		_presence_by_peer[known->second] = presence;
		return known->second;
	}
	const int peer = _next_peer++;
	_peer_by_session[presence.session_id] = peer;
	_session_by_peer[peer] = presence.session_id;
	_presence_by_peer[peer] = presence;
	return peer;
}

void NakamaTransport::_forget(int peer_id) {
	const auto session = _session_by_peer.find(peer_id);
	if (session != _session_by_peer.end()) {
		_peer_by_session.erase(session->second);
		_session_by_peer.erase(session);
	}
	_presence_by_peer.erase(peer_id);
}

void NakamaTransport::_settle(const nakama::Match& match) {
	const std::uint64_t generation = _generation;
	_own_session = match.self.session_id;
	_note(match.self);
	std::vector<int> listed;
	for (const auto& presence : match.presences) {
		if (presence.session_id.empty() || presence.session_id == _own_session) {
			continue;
		}
		const bool is_new = _peer_by_session.count(presence.session_id) == 0;
		const int peer = _note(presence);
		if (is_new) {
			listed.push_back(peer);
		}
	}

	// A claim counts only from another member of this very match.
	const bool claimed = _claimer && _claim_match == match.match_id && _claimer->session_id != _own_session;
	if (claimed) {
		_note(*_claimer);
		_host_session = _claimer->session_id;
	} else {
		std::vector<std::string> sessions;
		for (const auto& [session, peer] : _peer_by_session) {
			sessions.push_back(session);
		}
		std::sort(sessions.begin(), sessions.end());
		_host_session = sessions.front();
	}
	_claimer.reset();
	_is_host = _host_session == _own_session;
	if (!_is_host) {
		// A client always addresses its host as HOST_PEER.
		const int old = _peer_by_session[_host_session];
		const nakama::UserPresence host_presence = _presence_by_peer[old];
		_forget(old);
		_peer_by_session[_host_session] = HOST_PEER;
		_session_by_peer[HOST_PEER] = _host_session;
		_presence_by_peer[HOST_PEER] = host_presence;
	}
	_phase = Phase::OPEN;

	_set_status(Status::CONNECTED);
	if (_generation != generation) {
		return;
	}
	emit room_ready(_is_host);
	if (_generation != generation) {
		return;
	}
	if (_is_host) {
		// Whoever else is still waiting for a host learns of this one.
		_send_claim({});
		for (const int peer : listed) {
			if (_presence_by_peer.count(peer) == 0) {
				continue;
			}
			emit peer_joined(peer);
			if (_generation != generation) {
				return;
			}
		}
	} else {
		emit peer_joined(HOST_PEER);
		if (_generation != generation) {
			return;
		}
	}
	if (!_held.empty() && !_release_scheduled) {
		// After the opener has subscribed: it does so as soon as the open has returned.
		_release_scheduled = true;
		QMetaObject::invokeMethod(this, [this] { _release_held(); }, Qt::QueuedConnection);
	}
}

void NakamaTransport::_release_held() {
	_release_scheduled = false;
	while (!_held.empty() && _phase == Phase::OPEN) {
		Held next = std::move(_held.front());
		_held.pop_front();
		if (next.data) {
			_handle_data(*next.data);
		} else if (next.presence) {
			_handle_presence(*next.presence);
		}
	}
}

void NakamaTransport::_send_claim(const std::vector<nakama::UserPresence>& to) {
	if (_socket && _match) {
		_socket->send_match_data(_match->match_id, OP_HOST_CLAIM, std::string(CLAIM_DATA), to);
	}
}

void NakamaTransport::_on_match_data(const nakama::MatchData& data) {
	if (_phase == Phase::OPENING) {
		if (data.op_code == OP_HOST_CLAIM) {
			const bool same_match = !_match || data.match_id == _match->match_id;
			if (same_match && !_claimer && !data.presence.session_id.empty()) {
				_claimer = data.presence;
				_claim_match = data.match_id;
				if (_claim_pending) {
					_claim_pending->finish(nakama::Completion::End::ANSWERED);
				}
			}
			return;
		}
		_held.push_back(Held{data, std::nullopt});
		return;
	}
	if (_phase != Phase::OPEN) {
		return;
	}
	if (!_held.empty()) {
		_held.push_back(Held{data, std::nullopt});
		return;
	}
	_handle_data(data);
}

void NakamaTransport::_on_match_presence(const nakama::MatchPresenceEvent& event) {
	if (_phase == Phase::OPENING || (_phase == Phase::OPEN && !_held.empty())) {
		_held.push_back(Held{std::nullopt, event});
		return;
	}
	if (_phase == Phase::OPEN) {
		_handle_presence(event);
	}
}

void NakamaTransport::_handle_data(const nakama::MatchData& data) {
	if (!_match || data.match_id != _match->match_id) {
		return;
	}
	const std::string& sender = data.presence.session_id;
	if (sender.empty() || sender == _own_session) {
		return;
	}
	// The election is made once; a late claim changes nothing.
	if (data.op_code == OP_HOST_CLAIM) {
		return;
	}
	int peer = 0;
	const auto known = _peer_by_session.find(sender);
	if (known != _peer_by_session.end()) {
		peer = known->second;
	} else {
		// Data can overtake the presence event of its sender.
		peer = _note(data.presence);
		if (_is_host) {
			_send_claim({data.presence});
		}
		const std::uint64_t generation = _generation;
		emit peer_joined(peer);
		if (_generation != generation) {
			return;
		}
	}
	const std::optional<Json> msg = NetProtocol::decode(data.data);
	if (!msg) {
		log_line(LOG_TAG, fill_slots(UNREADABLE_PACKET, NUMBER_SLOT, {std::to_string(peer)}));
		return;
	}
	emit message(peer, *msg);
}

void NakamaTransport::_handle_presence(const nakama::MatchPresenceEvent& event) {
	if (!_match || event.match_id != _match->match_id) {
		return;
	}
	const std::uint64_t generation = _generation;
	for (const auto& join : event.joins) {
		if (join.session_id.empty() || join.session_id == _own_session ||
		    _peer_by_session.count(join.session_id) != 0) {
			continue;
		}
		const int peer = _note(join);
		if (_is_host) {
			_send_claim({join});
		}
		emit peer_joined(peer);
		if (_generation != generation) {
			return;
		}
	}
	for (const auto& leave : event.leaves) {
		if (leave.session_id == _own_session) {
			continue;
		}
		const auto known = _peer_by_session.find(leave.session_id);
		if (known == _peer_by_session.end()) {
			continue;
		}
		const int peer = known->second;
		const Reason reason = leave.session_id == _host_session ? Reason::ERROR : Reason::CLEAN;
		_forget(peer);
		emit peer_left(peer, reason);
		if (_generation != generation) {
			return;
		}
	}
}

void NakamaTransport::_on_socket_closed() {
	if (_phase != Phase::OPEN) {
		return;
	}
	_phase = Phase::IDLE;
	_held.clear();
	_match.reset();
	_peer_by_session.clear();
	_session_by_peer.clear();
	_presence_by_peer.clear();
	const std::uint64_t generation = _generation;
	_set_status(Status::CLOSED);
	if (_generation != generation) {
		return;
	}
	emit peer_left(HOST_PEER, Reason::TIMEOUT);
}

void NakamaTransport::send(int peer_id, const Json& msg) {
	if (!_socket || !_match || _phase != Phase::OPEN) {
		return;
	}
	const auto presence = _presence_by_peer.find(peer_id);
	if (presence == _presence_by_peer.end() || presence->second.session_id == _own_session) {
		return;
	}
	_socket->send_match_data(_match->match_id, OP_KADI, NetProtocol::encode(msg), {presence->second});
}

void NakamaTransport::broadcast(const Json& msg) {
	if (!_socket || !_match || _phase != Phase::OPEN) {
		return;
	}
	if (!_is_host) {
		send(HOST_PEER, msg);
		return;
	}
	_socket->send_match_data(_match->match_id, OP_KADI, NetProtocol::encode(msg));
}

void NakamaTransport::close() {
	++_generation;
	if (_claim_pending) {
		_claim_pending->finish(nakama::Completion::End::ABORTED);
		_claim_pending = nullptr;
	}
	if (_socket && _match) {
		let_run(_socket->leave_match(_match->match_id));
	}
	_drop_socket();
	_match.reset();
	_claimer.reset();
	_held.clear();
	_peer_by_session.clear();
	_session_by_peer.clear();
	_presence_by_peer.clear();
	_phase = Phase::IDLE;
	_set_status(Status::CLOSED);
}

std::vector<int> NakamaTransport::peers() const {
	std::vector<int> out;
	for (const auto& [peer, session] : _session_by_peer) {
		if (session != _own_session) {
			out.push_back(peer);
		}
	}
	return out;
}

std::string NakamaTransport::match_id() const {
	return _match ? _match->match_id : std::string();
}

}  // namespace kadi
