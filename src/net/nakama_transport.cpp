/*
 * Enters a named match on the game server, settles with its other members who is host, and turns
 * the match's pushes into peer and message signals. An open runs _connect, joins the match, may
 * wait for a host's claim, and ends in _settle, which numbers the peers and elects. Pushes that
 * arrive before then go into _held, and _release_held drains them later in their order of arrival.
 * Outgoing messages pass through _send_message, which splits what is too large; _join_piece puts
 * such pieces together again on the receiving side. _phase decides what happens to a push, and
 * _generation is compared after a suspension or a signal, because close may have run in between.
 */
#include "net/nakama_transport.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include <QMetaObject>

#include "net/endpoints.h"
#include "net/net_protocol.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace kadi {

namespace {

// The claim says nothing beyond who sent it; the data only has to be there.
constexpr std::string_view CLAIM_DATA = "{}";
constexpr std::string_view STRING_SLOT = "%s";
constexpr std::string_view NUMBER_SLOT = "%d";

// Fills the slots from left to right and searches only the format, so a value that itself contains
// "%s" is not filled again. "%s (%s)" with "a" and "b" gives "a (b)". Slots without a value stay
// as they are, and surplus values are ignored.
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

// A piece's data begins "<serial> <index> <count>\n".
constexpr char PIECE_FIELD_END = ' ';
constexpr char PIECE_HEADER_END = '\n';

// Serial 7, index 0 of 3 pieces gives "7 0 3\n", six bytes. read_piece_header must stay in step
// with this form.
std::string piece_header(std::uint64_t serial, std::size_t index, std::size_t count) {
	return std::to_string(serial) + PIECE_FIELD_END + std::to_string(index) + PIECE_FIELD_END + std::to_string(count) +
	       PIECE_HEADER_END;
}

struct PieceHeader {
	std::uint64_t serial = 0;
	int index = 0;
	int count = 0;
	std::size_t length = 0;  // of the header itself
};

// Checks the form only: three decimal numbers, each followed directly by its terminator. A
// negative index or a count of zero still parses, so the caller has to check the ranges.
std::optional<PieceHeader> read_piece_header(std::string_view data) {
	PieceHeader header;
	const char* at = data.data();
	const char* end = data.data() + data.size();
	const auto field = [&](auto& value, char terminator) {
		const auto [next, error] = std::from_chars(at, end, value);
		// The test against end comes before the dereference: a number that runs to the end of the
		// data has no terminator to read.
		if (error != std::errc() || next == end || *next != terminator) {
			return false;
		}
		at = next + 1;
		return true;
	};
	if (!field(header.serial, PIECE_FIELD_END) || !field(header.index, PIECE_FIELD_END) ||
	    !field(header.count, PIECE_HEADER_END)) {
		return std::nullopt;
	}
	// For "7 0 3\nabc" this is 6, the offset at which the text starts.
	header.length = static_cast<std::size_t>(at - data.data());
	return header;
}

}  // namespace

// Reserves room for the longest possible header and cuts the text into equal chunks of the rest.
// With 25 bytes of text, capacity 20 and serial 7, the reserved header "7 25 25\n" takes 8, so
// chunks are 12 bytes and three pieces carry 12, 12 and 1.
std::vector<std::string> NakamaTransport::split_pieces(std::string_view text, std::size_t capacity,
                                                       std::uint64_t serial) {
	// Every header is at most as long as the one with the largest numbers a piece could carry.
	const std::size_t header_room = piece_header(serial, text.size(), text.size()).size();
	// Equality is refused too, since a chunk of zero bytes would make the division below divide by
	// zero.
	if (capacity <= header_room) {
		return {};
	}
	const std::size_t chunk = capacity - header_room;
	// Rounds up, so a partly filled last chunk counts. Empty text still yields one piece that is a
	// header alone.
	const std::size_t count = text.empty() ? 1 : (text.size() + chunk - 1) / chunk;
	std::vector<std::string> pieces;
	pieces.reserve(count);
	for (std::size_t index = 0; index < count; ++index) {
		std::string piece = piece_header(serial, index, count);
		// substr shortens the last chunk by itself. The cut goes by bytes and may fall inside a
		// multi-byte character, which is why the text is decoded only once it has been joined.
		piece.append(text.substr(index * chunk, chunk));
		pieces.push_back(std::move(piece));
	}
	return pieces;
}

NakamaTransport::NakamaTransport(ServerAccount account, QObject* parent)
	: NetTransport(parent), _account(std::move(account)), _max_message_bytes(Endpoints::nakama_max_message_bytes()) {}

// The value is kept for the socket _connect will create and also passed to one that already
// exists.
void NakamaTransport::set_max_message_bytes(int bytes) {
	_max_message_bytes = bytes;
	if (_socket) {
		_socket->set_max_message_bytes(bytes);
	}
}

NakamaTransport::~NakamaTransport() {
	// A waiting open resumes on a later turn of the loop and finds this gone.
	if (_claim_pending) {
		_claim_pending->finish(nakama::Completion::End::ABORTED);
	}
	if (_socket) {
		_socket->close();
	}
}

// The common end of a failed public opening. It does not touch the socket, so whoever calls it
// must have dropped that first. Phase and queue are reset before the signals go out, so a handler
// finds the transport idle; _opened stays set, so it cannot be opened again.
NetResult NakamaTransport::_fail(std::string_view reason, const std::string& detail) {
	log_line(LOG_TAG, fill_slots(FAILURE_LINE, STRING_SLOT, {std::string(reason), detail}));
	_phase = Phase::IDLE;
	_held.clear();
	_set_status(Status::FAILED);
	emit connect_failed(std::string(reason));
	return NetResult::failure(NetError::CANNOT_CONNECT, detail);
}

// Disconnecting comes first, so that closing the socket does not call back into _on_socket_closed.
// Deletion is left to the event loop because this can run from a handler of one of the socket's
// own signals.
void NakamaTransport::_drop_socket() {
	if (_socket) {
		_socket->disconnect(this);
		_socket->close();
		_socket->deleteLater();
	}
	_socket = nullptr;
}

// Signs in, fetches a session, then opens the socket. After each co_await, self is tested before
// _generation, because the member may only be read while this object still exists. An overtaken
// call returns an empty reason and changes nothing more.
QCoro::Task<NakamaTransport::Connected> NakamaTransport::_connect(std::string player_name) {
	const NetResult overtaken = NetResult::failure(NetError::CANNOT_CONNECT, std::string(CLOSED_DETAIL));
	QPointer<NakamaTransport> self(this);
	const std::uint64_t generation = _generation;

	const NetResult signed_in = co_await _account.sign_in(std::move(player_name));
	if (!self || _generation != generation) {
		co_return Connected{overtaken, {}};
	}
	nakama::NakamaClient* client = signed_in.ok() ? _account.client() : nullptr;
	// A socket opens only with a token that has not run out; the account renews it first.
	std::optional<nakama::Session> session;
	if (client != nullptr) {
		session = co_await _account.session();
		if (!self || _generation != generation) {
			co_return Connected{overtaken, {}};
		}
		// Fetched again because the pointer read before the suspension may no longer be the
		// account's client.
		client = _account.client();
	}
	if (!signed_in.ok() || client == nullptr || !session) {
		co_return Connected{NetResult::failure(NetError::CANNOT_CONNECT, std::string(NO_SESSION_DETAIL)),
		                    net_reasons::SIGN_IN_FAILED};
	}
	_client = client;
	_session = std::move(session);

	// The local pointer is needed beside _socket: it goes null by itself when the socket is
	// deleted, even if the member has been cleared or this transport is gone.
	QPointer<nakama::NakamaSocket> socket = client->create_socket(this);
	socket->set_max_message_bytes(_max_message_bytes);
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
	// Connected only after a successful open, but before open_public enters the match, so pushes
	// about that match already find their handlers.
	connect(socket, &nakama::NakamaSocket::match_data_received, this, &NakamaTransport::_on_match_data);
	connect(socket, &nakama::NakamaSocket::match_presence_received, this, &NakamaTransport::_on_match_presence);
	connect(socket, &nakama::NakamaSocket::closed, this, &NakamaTransport::_on_socket_closed);
	co_return Connected{NetResult::success(), {}};
}

QCoro::Task<NetResult> NakamaTransport::open_public(std::string player_name, std::string room) {
	if (_opened) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(OPENED_ALREADY_DETAIL));
	}
	if (!_account.is_available()) {
		emit connect_failed(std::string(net_reasons::NO_SDK));
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(NO_LIBRARY_DETAIL));
	}
	const NetResult overtaken = NetResult::failure(NetError::CANNOT_CONNECT, std::string(CLOSED_DETAIL));
	QPointer<NakamaTransport> self(this);
	// Set before the first suspension, so a second open is refused while this one is under way.
	_opened = true;
	_phase = Phase::OPENING;
	// Read before the status signal, since a handler of that signal may call close.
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
	// _connect has set _socket whenever it reports success.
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

	// The list may name this player too, so its own session and empty ones are not counted as
	// others.
	const bool others_present =
		std::any_of(_match->presences.begin(), _match->presences.end(), [&](const nakama::UserPresence& p) {
			return !p.session_id.empty() && p.session_id != _match->self.session_id;
		});
	// Waits only if a claim may still come and would matter. A returning host needs none, and one
	// that came in while the match was being joined is already in _claimer.
	if ((others_present || _awaiting_host) && !_returning_host && !_claimer && _claim_wait.count() > 0) {
		// Owned by this frame, so it outlives this transport if that goes away meanwhile.
		nakama::Completion wait(_claim_wait);
		// Lets _on_match_data, close and the destructor end the wait early.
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

// Ends CONNECTED without a match, so send and broadcast do nothing and peers is empty.
QCoro::Task<NetResult> NakamaTransport::open_hall_only(std::string player_name) {
	if (_opened) {
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(OPENED_ALREADY_DETAIL));
	}
	if (!_account.is_available()) {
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

// Keeps the three peer maps in step. A session that was forgotten and turns up again counts as new
// and gets a higher number.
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
		// The session text lives in the entry erased on the next line, so it has to be used first.
		_peer_by_session.erase(session->second);
		_session_by_peer.erase(session);
	}
	_presence_by_peer.erase(peer_id);
}

// Numbers the members, picks the host and announces the result. With own session "b" and another
// "a" and no claim, they become peers 1 and 2; "a" sorts first, is host, and is re-keyed from 2 to
// HOST_PEER. The match argument refers into _match, which a close from a handler resets, so it is
// read only before the first signal.
void NakamaTransport::_settle(const nakama::Match& match) {
	const std::uint64_t generation = _generation;
	_own_session = match.self.session_id;
	// Must come before the other members are noted, so that this player gets number 1.
	_note(match.self);
	std::vector<int> listed;
	for (const auto& presence : match.presences) {
		if (presence.session_id.empty() || presence.session_id == _own_session) {
			continue;
		}
		// A session listed twice is announced only once.
		const bool is_new = _peer_by_session.count(presence.session_id) == 0;
		const int peer = _note(presence);
		if (is_new) {
			listed.push_back(peer);
		}
	}

	// A claim counts only from another member of this very match.
	const bool claimed = _claimer && _claim_match == match.match_id && _claimer->session_id != _own_session;
	if (_returning_host) {
		// It still holds the table; whoever came back before it is waiting for its claim.
		_host_session = _own_session;
	} else if (claimed) {
		// The claimer may be absent from the match's list of presences, yet the re-keying below
		// needs an entry for it.
		_note(*_claimer);
		_host_session = _claimer->session_id;
	} else {
		std::vector<std::string> sessions;
		for (const auto& [session, peer] : _peer_by_session) {
			sessions.push_back(session);
		}
		std::sort(sessions.begin(), sessions.end());
		// There is a first element even in an empty match, because this player was noted above.
		_host_session = sessions.front();
	}
	_claimer.reset();
	_is_host = _host_session == _own_session;
	if (!_is_host) {
		// A client always addresses its host as HOST_PEER.
		const int old = _peer_by_session[_host_session];
		// A copy, since _forget erases the entry. _forget must also run before the new entries are
		// written, or it would remove the session's new number.
		const nakama::UserPresence host_presence = _presence_by_peer[old];
		_forget(old);
		_peer_by_session[_host_session] = HOST_PEER;
		_session_by_peer[HOST_PEER] = _host_session;
		_presence_by_peer[HOST_PEER] = host_presence;
	}
	// Set before the signals, so a handler can already send.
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
			// A peer may have been forgotten while handlers of earlier signals ran.
			if (_presence_by_peer.count(peer) == 0) {
				continue;
			}
			emit peer_joined(peer);
			if (_generation != generation) {
				return;
			}
		}
	} else {
		// A guest is told only of its host here. Other members found at opening appear in peers
		// without a peer_joined.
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

// Handles the queue in order. The conditions are read anew for each entry, because a handler may
// close the transport.
void NakamaTransport::_release_held() {
	_release_scheduled = false;
	while (!_held.empty() && _phase == Phase::OPEN) {
		// Taken out of the queue before it is handled, since a handler that calls close clears the
		// queue.
		Held next = std::move(_held.front());
		_held.pop_front();
		if (next.data) {
			_handle_data(*next.data);
		} else if (next.presence) {
			_handle_presence(*next.presence);
		}
	}
}

// An empty list addresses the whole match.
void NakamaTransport::_send_claim(const std::vector<nakama::UserPresence>& to) {
	if (_socket && _match) {
		_socket->send_match_data(_match->match_id, OP_HOST_CLAIM, std::string(CLAIM_DATA), to);
	}
}

// While opening, a claim is consumed at once and other data is held.
void NakamaTransport::_on_match_data(const nakama::MatchData& data) {
	if (_phase == Phase::OPENING) {
		if (data.op_code == OP_HOST_CLAIM) {
			// A claim can come before the answer to create_match, when the match id is not known
			// yet. The claim's own id is then kept, and _settle compares it.
			const bool same_match = !_match || data.match_id == _match->match_id;
			// The first claim wins; later ones are dropped.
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
	// Earlier pushes are still waiting, so this one queues behind them to keep the order.
	if (!_held.empty()) {
		_held.push_back(Held{data, std::nullopt});
		return;
	}
	_handle_data(data);
}

// Follows the same holding rule as match data, so joins, leaves and messages keep their order
// among each other.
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
		// This sender is a newcomer that may be waiting to learn who is host.
		if (_is_host) {
			_send_claim({data.presence});
		}
		const std::uint64_t generation = _generation;
		emit peer_joined(peer);
		if (_generation != generation) {
			return;
		}
	}
	std::optional<std::string> text;
	if (data.op_code == OP_KADI_PIECE) {
		text = _join_piece(peer, data);
		// Either more pieces are to come or this one was dropped; there is nothing to hand on yet.
		if (!text) {
			return;
		}
	}
	const std::optional<Json> msg = NetProtocol::decode(text ? *text : data.data);
	if (!msg) {
		log_line(LOG_TAG, fill_slots(UNREADABLE_PACKET, NUMBER_SLOT, {std::to_string(peer)}));
		return;
	}
	emit message(peer, *msg);
}

// Joins are handled before leaves, each with its own signal, and the rest is abandoned once a
// handler has closed the transport.
void NakamaTransport::_handle_presence(const nakama::MatchPresenceEvent& event) {
	if (!_match || event.match_id != _match->match_id) {
		return;
	}
	const std::uint64_t generation = _generation;
	for (const auto& join : event.joins) {
		// A join may name a session already known, from the list at opening or from data that came
		// first; skipping it avoids a second peer_joined.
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
		// On the host itself this always gives CLEAN, since its own session was skipped above.
		const Reason reason = leave.session_id == _host_session ? Reason::ERROR : Reason::CLEAN;
		_joining.erase(leave.session_id);
		// Forgotten before the signal, so a handler that asks for peers no longer sees it. The
		// number was read first, because this invalidates the iterator.
		_forget(peer);
		emit peer_left(peer, reason);
		if (_generation != generation) {
			return;
		}
	}
}

// The peer state is cleared before the signals, so a handler that tries to send reaches nobody.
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
	// This one signal stands for the loss of the whole connection; the other peers get none of
	// their own.
	emit peer_left(HOST_PEER, Reason::TIMEOUT);
}

void NakamaTransport::send(int peer_id, const Json& msg) {
	if (!_socket || !_match || _phase != Phase::OPEN) {
		return;
	}
	const auto presence = _presence_by_peer.find(peer_id);
	// This player has a number too, but nothing is sent to itself.
	if (presence == _presence_by_peer.end() || presence->second.session_id == _own_session) {
		return;
	}
	_send_message(msg, {presence->second});
}

void NakamaTransport::broadcast(const Json& msg) {
	if (!_socket || !_match || _phase != Phase::OPEN) {
		return;
	}
	if (!_is_host) {
		send(HOST_PEER, msg);
		return;
	}
	_send_message(msg, {});
}

// Callers have made sure that socket and match exist. The capacity is asked for each op code and
// set of receivers, and splitting happens only when the whole text does not fit.
void NakamaTransport::_send_message(const Json& msg, const std::vector<nakama::UserPresence>& to) {
	const std::string text = NetProtocol::encode(msg);
	const std::string& match = _match->match_id;
	if (text.size() <= _socket->match_data_capacity(match, OP_KADI, to)) {
		_socket->send_match_data(match, OP_KADI, text, to);
		return;
	}
	// The serial is used up even if the message is then not sent. Gaps do no harm, as receivers
	// compare serials only for equality.
	const std::vector<std::string> pieces =
		split_pieces(text, _socket->match_data_capacity(match, OP_KADI_PIECE, to), _next_serial++);
	// Nothing the receiver would refuse to join.
	if (text.size() > MAX_JOINED_BYTES || pieces.empty() || pieces.size() > static_cast<std::size_t>(MAX_PIECES)) {
		log_line(LOG_TAG, fill_slots(NOT_SENT, NUMBER_SLOT, {std::to_string(text.size())}));
		return;
	}
	// Every piece goes at once: the server hands one sender's messages on in order.
	for (const auto& piece : pieces) {
		// One failed piece ends the message: the receiver accepts only the next index, so the
		// remaining ones would be dropped.
		if (!_socket || !_socket->send_match_data(match, OP_KADI_PIECE, piece, to)) {
			return;
		}
	}
}

// Keeps at most one unfinished message per sender session. Of three pieces, index 0 creates the
// entry, each piece raises next by one, and the third makes it equal to count, which releases the
// text.
std::optional<std::string> NakamaTransport::_join_piece(int peer, const nakama::MatchData& data) {
	const std::string& sender = data.presence.session_id;
	// Erasing the entry gives up the whole message, so its later pieces are dropped as well. The
	// number is filled in first and the reason last.
	const auto drop = [&](std::string_view why) {
		_joining.erase(sender);
		log_line(LOG_TAG, fill_slots(fill_slots(PIECE_DROPPED, NUMBER_SLOT, {std::to_string(peer)}), STRING_SLOT,
		                             {std::string(why)}));
		return std::nullopt;
	};
	const std::optional<PieceHeader> header = read_piece_header(data.data);
	if (!header || header->count < 1 || header->count > MAX_PIECES || header->index < 0 ||
	    header->index >= header->count) {
		return drop("unreadable numbering");
	}
	if (header->index == 0) {
		// A new message: whatever was left unfinished of an earlier one will never be finished.
		_joining[sender] = Joining{header->serial, header->count, 0, {}};
	}
	const auto it = _joining.find(sender);
	// After index 0 of 3, next is 1; if index 2 comes then, it is dropped, and index 1 after it
	// finds no entry.
	if (it == _joining.end() || it->second.serial != header->serial || it->second.count != header->count ||
	    it->second.next != header->index) {
		return drop("out of order");
	}
	Joining& joining = it->second;
	// Checked before appending, so the stored text never exceeds the limit; exactly
	// MAX_JOINED_BYTES is accepted. The header length cannot exceed the data it was read from.
	if (joining.text.size() + (data.data.size() - header->length) > MAX_JOINED_BYTES) {
		return drop("too large");
	}
	joining.text.append(data.data, header->length, std::string::npos);
	++joining.next;
	if (joining.next < joining.count) {
		return std::nullopt;
	}
	// Moved out first, because erasing the entry destroys its text.
	std::string whole = std::move(joining.text);
	_joining.erase(it);
	return whole;
}

// Works in any phase and clears the peer maps directly, which is why no peer_left is sent.
void NakamaTransport::close() {
	// Comes first, so that a suspended open or an interrupted signal loop sees the change when it
	// continues.
	++_generation;
	if (_claim_pending) {
		_claim_pending->finish(nakama::Completion::End::ABORTED);
		_claim_pending = nullptr;
	}
	if (_socket && _match) {
		// Needs both the socket and the match id, so it has to run before they are dropped below.
		// The result is not awaited.
		let_run(_socket->leave_match(_match->match_id));
	}
	_drop_socket();
	_match.reset();
	_claimer.reset();
	_held.clear();
	_joining.clear();
	_peer_by_session.clear();
	_session_by_peer.clear();
	_presence_by_peer.clear();
	_phase = Phase::IDLE;
	// Last, so a handler of the status change sees the cleared state.
	_set_status(Status::CLOSED);
}

// The map's key order gives ascending numbers. A guest numbered 1 whose host was re-keyed from 2
// and who knows another peer 3 gets 0 and 3.
std::vector<int> NakamaTransport::peers() const {
	std::vector<int> out;
	for (const auto& [peer, session] : _session_by_peer) {
		if (session != _own_session) {
			out.push_back(peer);
		}
	}
	return out;
}

// Empty until a match has been entered and again after a close.
std::string NakamaTransport::match_id() const {
	return _match ? _match->match_id : std::string();
}

}  // namespace kadi
