/*
 * Keeps one player's membership of a chat room, together with the tables that room's messages
 * announce. enter awaits the join, lists the people and connects the socket's signals; from then
 * on presence events edit that list, and messages pass through decoding and parsing to the two
 * table handlers. _tables holds the tables and _owners who announced them, so removals have to
 * touch both. Expiry and repeated announcements run only from poll. Signals go out after the state
 * is updated, and code that goes on working after one checks inside() again, because a listener
 * may have called leave.
 */
#include "net/net_hall.h"

#include <algorithm>
#include <cmath>

#include "net/nakama_transport.h"
#include "net/net_protocol.h"
#include "platform/clock.h"
#include "platform/tasks.h"

namespace kadi {

namespace {

constexpr double MS_PER_SECOND = 1000.0;
constexpr std::string_view LEFT_WHILE_ENTERING = "left the hall while entering it";
constexpr std::string_view NO_SOCKET_DETAIL = "no socket";

}  // namespace

NetHall::NetHall(QObject* parent) : QObject(parent) {}

NetHall::~NetHall() = default;

double NetHall::_now() {
	return static_cast<double>(monotonic_ms()) / MS_PER_SECOND;
}

QCoro::Task<NetResult> NetHall::enter(nakama::NakamaSocket* socket, std::string room) {
	if (socket == nullptr) {
		emit failed(std::string(net_reasons::NO_SOCKET));
		co_return NetResult::failure(NetError::UNAVAILABLE, std::string(NO_SOCKET_DETAIL));
	}
	if (inside()) {
		leave();
	}
	// For example, a first entry takes 1; a leave during the await raises _generation to 2, and
	// the comparison afterwards fails.
	const std::uint64_t generation = ++_generation;
	// The await can outlast both the hall and the socket; a QPointer turns null when its object is
	// deleted.
	QPointer<NetHall> self(this);
	QPointer<nakama::NakamaSocket> held(socket);
	_socket = socket;
	const nakama::Result<nakama::Channel> joined =
		co_await socket->join_chat(std::move(room), CHANNEL_ROOM, false, false);
	// self comes first, since _generation cannot be read from a deleted hall. _socket is left
	// alone here because a newer entry may have set it.
	if (!self || _generation != generation) {
		// Left (or entered again) meanwhile: this entry must not stay behind in the room.
		if (joined.ok() && held) {
			let_run(held->leave_chat(joined.value.id));
		}
		co_return NetResult::failure(NetError::CANNOT_CONNECT, std::string(LEFT_WHILE_ENTERING));
	}
	if (!joined.ok() || !held) {
		_socket = nullptr;
		emit failed(std::string(net_reasons::NO_HALL));
		co_return NetResult::failure(NetError::CANNOT_CONNECT,
		                             joined.ok() ? std::string(NO_SOCKET_DETAIL) : nakama::describe(joined.error));
	}
	_channel = joined.value;
	_own_session = joined.value.self.session_id;
	_people.clear();
	// Entries are keyed by session, so if the presences list this player again, only the name is
	// rewritten and population() stays right.
	_add_person(joined.value.self);
	for (const auto& presence : joined.value.presences) {
		_add_person(presence);
	}
	connect(held, &nakama::NakamaSocket::channel_presence_received, this, &NetHall::_on_presence);
	connect(held, &nakama::NakamaSocket::channel_message_received, this, &NetHall::_on_message);
	emit changed();
	co_return NetResult::success();
}

// Bumps the generation even when not inside, which calls off an entry still awaiting its join.
// _announcing survives, so poll takes up announcing again after a later enter.
void NetHall::leave() {
	++_generation;
	if (_socket) {
		if (_channel) {
			let_run(_socket->leave_chat(_channel->id));
		}
		// Drops every connection from the socket to this hall; otherwise entering again on the
		// same socket would run each handler twice.
		_socket->disconnect(this);
	}
	_socket = nullptr;
	_channel.reset();
	_own_session.clear();
	_people.clear();
	_tables = TableRegistry();
	_owners.clear();
}

void NetHall::_add_person(const nakama::UserPresence& presence) {
	if (presence.session_id.empty()) {
		return;
	}
	const auto it = std::find_if(_people.begin(), _people.end(),
	                             [&](const auto& person) { return person.first == presence.session_id; });
	if (it != _people.end()) {
		it->second = presence.username;
	} else {
		_people.emplace_back(presence.session_id, presence.username);
	}
}

std::vector<std::string> NetHall::names(int limit) const {
	std::vector<std::string> out;
	for (const auto& [session, username] : _people) {
		// The limit cuts by arrival, before the sort: with limit 2 and arrivals Zoe, Bob, Ann the
		// result is Bob, Zoe. This player's own entry uses up no place.
		if (static_cast<int>(out.size()) >= limit) {
			break;
		}
		if (session != _own_session) {
			out.push_back(username);
		}
	}
	std::sort(out.begin(), out.end());
	return out;
}

void NetHall::_send(std::string_view type, Json payload) {
	if (!_socket || !_channel) {
		return;
	}
	const std::string content = NetProtocol::encode(NetProtocol::envelope(type, std::move(payload)));
	let_run(_socket->write_chat_message(_channel->id, content));
}

void NetHall::announce_table(std::string code, std::string host_name, int seats, int max_seats, bool playing) {
	Json table = Json::object();
	table[net_keys::CODE] = std::move(code);
	table[net_keys::HOST] = std::move(host_name);
	table[net_keys::SEATS] = seats;
	table[net_keys::MAX] = max_seats;
	table[net_keys::PLAYING] = playing;
	// Kept even when _send drops the message outside the hall, so poll can announce it once
	// inside.
	_announcing = table;
	_send(NetProtocol::TABLE_OPEN, std::move(table));
}

void NetHall::close_table(std::string code) {
	_announcing = Json::object();
	Json payload = Json::object();
	payload[net_keys::CODE] = code;
	_send(NetProtocol::TABLE_CLOSED, std::move(payload));
	_tables.forget(code);
	_owners.erase(code);
	emit changed();
}

// Leaves _announcing untouched, so poll never repeats the invitation.
void NetHall::share_table(std::string code, std::string from) {
	Json table = Json::object();
	table[net_keys::CODE] = std::move(code);
	table[net_keys::HOST] = std::move(from);
	table[net_keys::SEATS] = SHARED_SEATS;
	table[net_keys::MAX] = SHARED_MAX;
	table[net_keys::PLAYING] = false;
	table[net_keys::SHARED] = true;
	_send(NetProtocol::TABLE_OPEN, std::move(table));
}

void NetHall::poll(double delta) {
	if (!inside()) {
		return;
	}
	// A NaN added to the timers would stay there, and their comparisons would never be true again.
	if (!std::isfinite(delta) || delta < 0.0) {
		delta = 0.0;
	}
	_since_expiring += delta;
	if (_since_expiring >= EXPIRE_PERIOD) {
		// Starts from zero instead of subtracting the period, so a delta of 3.5 causes one expiry,
		// not three.
		_since_expiring = 0.0;
		if (_tables.expire(_now()) > 0) {
			_prune_owners();
			emit changed();
			if (!inside()) {
				return;
			}
		}
	}
	if (_announcing.empty()) {
		return;
	}
	_since_announcing += delta;
	if (_since_announcing >= NetProtocol::ANNOUNCE_SECONDS) {
		_since_announcing = 0.0;
		_send(NetProtocol::TABLE_OPEN, _announcing);
	}
}

void NetHall::_prune_owners() {
	for (auto it = _owners.begin(); it != _owners.end();) {
		it = _tables.has(it->first) ? std::next(it) : _owners.erase(it);
	}
}

void NetHall::_on_presence(const nakama::ChannelPresenceEvent& event) {
	if (!_channel || event.channel_id != _channel->id) {
		return;
	}
	for (const auto& join : event.joins) {
		_add_person(join);
	}
	// Leaves are applied after joins, so a session named in both ends up absent.
	for (const auto& leave : event.leaves) {
		std::erase_if(_people, [&](const auto& person) { return person.first == leave.session_id; });
	}
	emit changed();
}

void NetHall::_on_message(const nakama::ChannelMessage& message) {
	if (!_channel || message.channel_id != _channel->id) {
		return;
	}
	const std::optional<Json> raw = NetProtocol::decode(message.content);
	if (!raw) {
		return;
	}
	const ParsedMessage parsed = NetProtocol::parse(*raw);
	if (!parsed.ok) {
		return;
	}
	if (parsed.type == NetProtocol::TABLE_OPEN) {
		_on_table_open(parsed.data, message.sender_id);
	} else if (parsed.type == NetProtocol::TABLE_CLOSED) {
		_on_table_closed(parsed.data, message.sender_id);
	}
}

void NetHall::_on_table_open(const Json& table, const std::string& sender) {
	const std::string code = json_string(member(table, net_keys::CODE));
	if (code.empty()) {
		return;
	}
	// This player's own announcement, coming back from the server.
	if (code == json_string(member(_announcing, net_keys::CODE))) {
		return;
	}
	const bool shared = json_bool(member(table, net_keys::SHARED), false);
	const auto owner = _owners.find(code);
	// True only while the registry still holds the table: with owner A recorded, an announcement
	// from B is blocked until the entry is gone, then B becomes the owner.
	const bool someone_elses = owner != _owners.end() && owner->second != sender && _tables.has(code);
	if (someone_elses && !shared) {
		return;
	}
	if (!someone_elses) {
		_tables.announce(table, _now());
		// An invitation tells of a table; it does not make the sharer its announcer.
		if (!shared) {
			_owners[code] = sender;
		}
	}
	if (shared) {
		emit table_shared(code, json_string(member(table, net_keys::HOST)));
		if (!inside()) {
			return;
		}
	}
	if (!someone_elses) {
		emit changed();
	}
}

void NetHall::_on_table_closed(const Json& table, const std::string& sender) {
	const std::string code = json_string(member(table, net_keys::CODE));
	const auto owner = _owners.find(code);
	if (owner != _owners.end() && owner->second != sender && _tables.has(code)) {
		return;
	}
	// Only the registry changes here, so the owner iterator found above is still valid for the
	// erase.
	_tables.forget(code);
	if (owner != _owners.end()) {
		_owners.erase(owner);
	}
	emit changed();
}

}  // namespace kadi
