/*
 * Turns the server's JSON into the client's typed values, reads session tokens and words failures
 * for logs. The readers fetch fields through a few shared helpers, which supply a default where a
 * field is absent; those returning an optional test the shape first, so a rejected value leaves
 * nothing half filled. Session::restore decodes the claims once, and the expiry checks then work
 * on the stored numbers alone. In the other direction, presence_json writes a presence for
 * outgoing match data.
 */
#include "net/nakama/nakama_types.h"

#include <charconv>

#include <QByteArray>
#include <QDateTime>

#include "net/nakama/nakama_protocol.h"

namespace kadi::nakama {

namespace {

// Three dot-joined parts: header, claims, signature.
constexpr std::size_t TOKEN_PARTS = 3;

// Callers hand in values that may not be objects, such as a match's "self" entry, so the absent
// and mistyped cases rest on member and json_string.
std::string text_of(const Json& object, std::string_view key) {
	return json_string(member(object, key));
}

// Order is kept, but elements that are not objects are dropped, so the result can be shorter than
// the list: [{...}, 5, null] gives one presence. Anything but a list gives none.
std::vector<UserPresence> read_presences(const Json& value) {
	std::vector<UserPresence> out;
	if (!value.is_array()) {
		return out;
	}
	for (const auto& item : value) {
		if (item.is_object()) {
			out.push_back(read_presence(item));
		}
	}
	return out;
}

// An int64 travels as a JSON string of digits; a plain number is taken too.
std::optional<std::int64_t> read_int64(const Json& value) {
	// An absent number is a legitimate 0; only a value that is present and unreadable gives
	// nullopt.
	if (value.is_null()) {
		return 0;
	}
	if (is_integral(value)) {
		return json_int(value, 0);
	}
	if (!value.is_string()) {
		return std::nullopt;
	}
	const std::string& text = value.get_ref<const std::string&>();
	std::int64_t out = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
	// from_chars stops at the first character that does not belong, so the end must be checked as
	// well: "12x" parses as 12 but stops at the x and is refused. "-5" is accepted; "+5", " 5" and
	// digits beyond the int64 range are not.
	if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
		return std::nullopt;
	}
	return out;
}

// An absent value is an empty payload, while nullopt means broken data, so callers can tell the
// two apart.
std::optional<std::string> decode_base64(const Json& value) {
	if (value.is_null()) {
		return std::string();
	}
	if (!value.is_string()) {
		return std::nullopt;
	}
	const std::string& text = value.get_ref<const std::string&>();
	// fromRawData borrows the string's buffer without copying; value must stay alive and unchanged
	// until decoding is done.
	const QByteArray raw = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
	// Standard base64 is what the server writes; the URL-safe alphabet is accepted as well.
	auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::Base64Encoding |
	                                                       QByteArray::AbortOnBase64DecodingErrors);
	// The abort flag makes the first pass fail on '-' or '_' instead of skipping them, which is
	// what brings this second pass into play. "-_8=" fails above and decodes here to the bytes FB
	// FF; a text mixing both alphabets, such as "+_8=", fails twice.
	if (!decoded) {
		decoded = QByteArray::fromBase64Encoding(raw, QByteArray::Base64UrlEncoding |
		                                                  QByteArray::AbortOnBase64DecodingErrors);
	}
	if (!decoded) {
		return std::nullopt;
	}
	return decoded.decoded.toStdString();
}

// A claim that is absent or not a whole number gives 0, which Session takes as no expiry time
// known.
std::int64_t claim_time(const Json& claims, std::string_view key) {
	const Json& value = member(claims, key);
	return is_integral(value) ? json_int(value, 0) : 0;
}

}  // namespace

// With no default case, a compiler that checks enum switches can point out a kind added without a
// name. The return after the switch serves values outside the enumerators.
std::string_view failure_kind_name(FailureKind kind) {
	switch (kind) {
	case FailureKind::NONE: return "none";
	case FailureKind::NO_SESSION: return "no_session";
	case FailureKind::CONNECTION: return "connection";
	case FailureKind::TIMEOUT: return "timeout";
	case FailureKind::UNAUTHORIZED: return "unauthorized";
	case FailureKind::HTTP_STATUS: return "http_status";
	case FailureKind::EMPTY_REPLY: return "empty_reply";
	case FailureKind::MALFORMED_REPLY: return "malformed_reply";
	case FailureKind::WRONG_SHAPE: return "wrong_shape";
	case FailureKind::SOCKET_CLOSED: return "socket_closed";
	case FailureKind::SOCKET_ERROR: return "socket_error";
	case FailureKind::ABORTED: return "aborted";
	case FailureKind::TOO_LARGE: return "too_large";
	}
	return "unknown";
}

// Zero means "not set" for status and code, and the brackets appear only when one of them is set.
// A realtime error with code 4 and no status begins "socket_error (code 4)"; a plain time-out is
// just "timeout" plus its message, if there is one.
std::string describe(const Failure& failure) {
	std::string out(failure_kind_name(failure.kind));
	if (failure.status != 0 || failure.code != 0) {
		out += " (";
		if (failure.status != 0) {
			out += std::to_string(failure.status);
			if (failure.code != 0) {
				out += ", ";
			}
		}
		if (failure.code != 0) {
			out += "code " + std::to_string(failure.code);
		}
		out += ")";
	}
	if (!failure.message.empty()) {
		out += ": " + failure.message;
	}
	return out;
}

// This is the system's wall clock, not a monotonic one, so expiry answers follow changes to the
// system time.
std::int64_t now_seconds() {
	return QDateTime::currentSecsSinceEpoch();
}

std::optional<Json> token_claims(std::string_view token) {
	std::vector<std::string_view> parts;
	std::size_t start = 0;
	// The bound lets one part too many be collected: "a.b.c.d.e" stops at four parts and fails the
	// count below, where stopping at three would let it pass as a token.
	while (parts.size() <= TOKEN_PARTS) {
		const std::size_t dot = token.find('.', start);
		parts.push_back(token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
		if (dot == std::string_view::npos) {
			break;
		}
		start = dot + 1;
	}
	// Only the middle part has to hold something; the header and signature are not looked at here.
	if (parts.size() != TOKEN_PARTS || parts[1].empty()) {
		return std::nullopt;
	}
	const QByteArray raw(parts[1].data(), static_cast<qsizetype>(parts[1].size()));
	// Token parts are base64url without padding; padding is tolerated.
	const auto decoded = QByteArray::fromBase64Encoding(
		raw, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
	if (!decoded) {
		return std::nullopt;
	}
	auto claims = parse_json(std::string_view(decoded.decoded.constData(),
	                                          static_cast<std::size_t>(decoded.decoded.size())));
	if (!claims || !claims->is_object()) {
		return std::nullopt;
	}
	return claims;
}

// The texts are moved in first and the claims then read from the members, because the parameters
// are spent by that point. An unreadable token is still stored, but leaves the user id empty and
// the expiry at 0, so is_valid() answers false.
Session Session::restore(std::string token, std::string refresh_token, bool created) {
	Session session;
	session._token = std::move(token);
	session._refresh_token = std::move(refresh_token);
	session._created = created;
	if (const auto claims = token_claims(session._token)) {
		session._user_id = text_of(*claims, CLAIM_USER_ID);
		session._username = text_of(*claims, CLAIM_USERNAME);
		session._expire_time = claim_time(*claims, CLAIM_EXPIRES);
		const Json& vars = member(*claims, CLAIM_VARS);
		// A claim of another type leaves the empty object in place, so vars() gives an object
		// either way.
		if (vars.is_object()) {
			session._vars = vars;
		}
	}
	// The refresh token supplies nothing but its own expiry; the user id and name come from the
	// session token alone. If it cannot be read, the expiry stays 0 and is_refresh_expired()
	// reports it as run out.
	if (const auto claims = token_claims(session._refresh_token)) {
		session._refresh_expire_time = claim_time(*claims, CLAIM_EXPIRES);
	}
	return session;
}

// The clock plays no part: a session that has run out still counts as valid here.
bool Session::is_valid() const {
	return !_token.empty() && !_user_id.empty() && _expire_time > 0;
}

// The expiry second itself counts as run out: with an expiry of 1000, a now of 999 is still good
// and 1000 is not.
bool Session::is_expired(std::int64_t now) const {
	// A session that cannot be read is of no use: it counts as run out.
	return !is_valid() || _expire_time <= now;
}

// The limit is strict. With an expiry of 1000 and 60 seconds asked for, a now of 940 gives false,
// as exactly 60 seconds remain, and 941 gives true. Zero or negative seconds give true only for a
// session already expired.
bool Session::would_expire_within(std::int64_t seconds, std::int64_t now) const {
	if (is_expired(now)) {
		return true;
	}
	// exp - now < seconds, arranged so that no value can overflow (exp is positive here).
	return seconds > 0 && now > _expire_time - seconds;
}

bool Session::is_refresh_expired(std::int64_t now) const {
	return _refresh_expire_time <= now;
}

// Has no way to report a bad value, so read_account and read_friend_list make sure they hold an
// object before calling. Times and metadata stay as the text received, unparsed.
User read_user(const Json& value) {
	User user;
	user.id = text_of(value, KEY_ID);
	user.username = text_of(value, KEY_USERNAME);
	user.display_name = text_of(value, KEY_DISPLAY_NAME);
	user.avatar_url = text_of(value, KEY_AVATAR_URL);
	user.lang_tag = text_of(value, KEY_LANG_TAG);
	user.location = text_of(value, KEY_LOCATION);
	user.timezone = text_of(value, KEY_TIMEZONE);
	user.metadata = text_of(value, KEY_METADATA);
	user.online = json_bool(member(value, KEY_ONLINE), false);
	user.edge_count = json_int(member(value, KEY_EDGE_COUNT), 0);
	user.create_time = text_of(value, KEY_CREATE_TIME);
	user.update_time = text_of(value, KEY_UPDATE_TIME);
	return user;
}

// Gives a presence with empty ids when the value is absent or misshapen. read_presences filters
// such entries out, but "self" and the sender of match data come here unfiltered.
UserPresence read_presence(const Json& value) {
	UserPresence presence;
	presence.user_id = text_of(value, KEY_USER_ID);
	presence.session_id = text_of(value, KEY_SESSION_ID);
	presence.username = text_of(value, KEY_USERNAME);
	presence.persistence = json_bool(member(value, KEY_PERSISTENCE), false);
	presence.status = text_of(value, KEY_STATUS);
	return presence;
}

std::optional<Account> read_account(const Json& value) {
	const Json& user = member(value, KEY_USER);
	if (!user.is_object()) {
		return std::nullopt;
	}
	Account account;
	account.user = read_user(user);
	account.wallet = text_of(value, KEY_WALLET);
	account.email = text_of(value, KEY_EMAIL);
	const Json& devices = member(value, KEY_DEVICES);
	if (devices.is_array()) {
		for (const auto& device : devices) {
			std::string id = text_of(device, KEY_ID);
			// Entries without an id are dropped, so device_ids holds no empty strings.
			if (!id.empty()) {
				account.device_ids.push_back(std::move(id));
			}
		}
	}
	account.custom_id = text_of(value, KEY_CUSTOM_ID);
	account.verify_time = text_of(value, KEY_VERIFY_TIME);
	account.disable_time = text_of(value, KEY_DISABLE_TIME);
	return account;
}

std::optional<FriendList> read_friend_list(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	const Json& friends = member(value, KEY_FRIENDS);
	// An absent list is an account without friends and reads as empty; a present value of another
	// type spoils the whole answer.
	if (!friends.is_null() && !friends.is_array()) {
		return std::nullopt;
	}
	FriendList list;
	if (friends.is_array()) {
		for (const auto& item : friends) {
			// An entry without its user names nobody; it is left out.
			const Json& user = member(item, KEY_USER);
			if (!user.is_object()) {
				continue;
			}
			Friend entry;
			entry.user = read_user(user);
			entry.state = json_int32(member(item, KEY_STATE), 0);
			entry.update_time = text_of(item, KEY_UPDATE_TIME);
			entry.metadata = text_of(item, KEY_METADATA);
			list.friends.push_back(std::move(entry));
		}
	}
	// Read even when entries were skipped or the list is empty, so paging can go on from a page
	// that yielded no friends.
	list.cursor = text_of(value, KEY_CURSOR);
	return list;
}

// The match id is the one field required; a missing "self" gives a presence with empty ids, not a
// failure.
std::optional<Match> read_match(const Json& value) {
	std::string id = text_of(value, KEY_MATCH_ID);
	if (id.empty()) {
		return std::nullopt;
	}
	Match match;
	match.match_id = std::move(id);
	match.authoritative = json_bool(member(value, KEY_AUTHORITATIVE), false);
	match.label = text_of(value, KEY_LABEL);
	match.size = json_int32(member(value, KEY_SIZE), 0);
	match.presences = read_presences(member(value, KEY_PRESENCES));
	match.self = read_presence(member(value, KEY_SELF));
	return match;
}

std::optional<MatchData> read_match_data(const Json& value) {
	std::string id = text_of(value, KEY_MATCH_ID);
	if (id.empty()) {
		return std::nullopt;
	}
	const auto op_code = read_int64(member(value, KEY_OP_CODE));
	auto data = decode_base64(member(value, KEY_DATA));
	// An op code of 0 and empty data both pass, since the test is on the optionals and not on
	// their contents. For example, op code "5" with data "aGk=" gives 5 and the bytes "hi".
	if (!op_code || !data) {
		return std::nullopt;
	}
	MatchData out;
	out.match_id = std::move(id);
	out.presence = read_presence(member(value, KEY_PRESENCE));
	out.op_code = *op_code;
	out.data = std::move(*data);
	out.reliable = json_bool(member(value, KEY_RELIABLE), false);
	return out;
}

// Any object is accepted, so match_id may be empty and both lists may be too.
std::optional<MatchPresenceEvent> read_match_presence_event(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	MatchPresenceEvent event;
	event.match_id = text_of(value, KEY_MATCH_ID);
	event.joins = read_presences(member(value, KEY_JOINS));
	event.leaves = read_presences(member(value, KEY_LEAVES));
	return event;
}

// Needs an id, as leaving or writing to the channel later goes by it. The room, group and user
// fields stay empty where the server sent none.
std::optional<Channel> read_channel(const Json& value) {
	std::string id = text_of(value, KEY_ID);
	if (id.empty()) {
		return std::nullopt;
	}
	Channel channel;
	channel.id = std::move(id);
	channel.presences = read_presences(member(value, KEY_PRESENCES));
	channel.self = read_presence(member(value, KEY_SELF));
	channel.room_name = text_of(value, KEY_ROOM_NAME);
	channel.group_id = text_of(value, KEY_GROUP_ID);
	channel.user_id_one = text_of(value, KEY_USER_ID_ONE);
	channel.user_id_two = text_of(value, KEY_USER_ID_TWO);
	return channel;
}

std::optional<ChannelMessage> read_channel_message(const Json& value) {
	std::string channel_id = text_of(value, KEY_CHANNEL_ID);
	if (channel_id.empty()) {
		return std::nullopt;
	}
	ChannelMessage message;
	message.channel_id = std::move(channel_id);
	message.message_id = text_of(value, KEY_MESSAGE_ID);
	message.code = json_int32(member(value, KEY_CODE), 0);
	message.sender_id = text_of(value, KEY_SENDER_ID);
	message.username = text_of(value, KEY_USERNAME);
	// Content stays as text and is not parsed, so whoever receives the message must cope with text
	// that is not valid JSON.
	message.content = text_of(value, KEY_CONTENT);
	message.create_time = text_of(value, KEY_CREATE_TIME);
	message.update_time = text_of(value, KEY_UPDATE_TIME);
	message.persistent = json_bool(member(value, KEY_PERSISTENT), false);
	message.room_name = text_of(value, KEY_ROOM_NAME);
	message.group_id = text_of(value, KEY_GROUP_ID);
	message.user_id_one = text_of(value, KEY_USER_ID_ONE);
	message.user_id_two = text_of(value, KEY_USER_ID_TWO);
	return message;
}

// Looser than read_channel_message: an object without ids is still an acknowledgement, with
// channel_id and message_id empty.
std::optional<ChannelMessageAck> read_channel_message_ack(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	ChannelMessageAck ack;
	ack.channel_id = text_of(value, KEY_CHANNEL_ID);
	ack.message_id = text_of(value, KEY_MESSAGE_ID);
	ack.code = json_int32(member(value, KEY_CODE), 0);
	ack.username = text_of(value, KEY_USERNAME);
	ack.create_time = text_of(value, KEY_CREATE_TIME);
	ack.update_time = text_of(value, KEY_UPDATE_TIME);
	ack.persistent = json_bool(member(value, KEY_PERSISTENT), false);
	ack.room_name = text_of(value, KEY_ROOM_NAME);
	ack.group_id = text_of(value, KEY_GROUP_ID);
	ack.user_id_one = text_of(value, KEY_USER_ID_ONE);
	ack.user_id_two = text_of(value, KEY_USER_ID_TWO);
	return ack;
}

// Unlike read_channel, this does not insist on an id; channel_id is empty when the field is
// absent.
std::optional<ChannelPresenceEvent> read_channel_presence_event(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	ChannelPresenceEvent event;
	event.channel_id = text_of(value, KEY_CHANNEL_ID);
	event.joins = read_presences(member(value, KEY_JOINS));
	event.leaves = read_presences(member(value, KEY_LEAVES));
	event.room_name = text_of(value, KEY_ROOM_NAME);
	event.group_id = text_of(value, KEY_GROUP_ID);
	event.user_id_one = text_of(value, KEY_USER_ID_ONE);
	event.user_id_two = text_of(value, KEY_USER_ID_TWO);
	return event;
}

std::optional<StatusPresenceEvent> read_status_presence_event(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	StatusPresenceEvent event;
	event.joins = read_presences(member(value, KEY_JOINS));
	event.leaves = read_presences(member(value, KEY_LEAVES));
	return event;
}

// Three outcomes: nullopt when the value is no object or its list is of another type, an empty
// vector when the list is absent, else the entries that are objects. An entry without an id is
// kept.
std::optional<std::vector<Notification>> read_notifications(const Json& value) {
	if (!value.is_object()) {
		return std::nullopt;
	}
	const Json& list = member(value, KEY_NOTIFICATIONS);
	if (!list.is_null() && !list.is_array()) {
		return std::nullopt;
	}
	std::vector<Notification> out;
	if (list.is_array()) {
		for (const auto& item : list) {
			if (!item.is_object()) {
				continue;
			}
			Notification note;
			note.id = text_of(item, KEY_ID);
			note.subject = text_of(item, KEY_SUBJECT);
			note.content = text_of(item, KEY_CONTENT);
			note.code = json_int32(member(item, KEY_CODE), 0);
			note.sender_id = text_of(item, KEY_SENDER_ID);
			note.create_time = text_of(item, KEY_CREATE_TIME);
			note.persistent = json_bool(member(item, KEY_PERSISTENT), false);
			out.push_back(std::move(note));
		}
	}
	return out;
}

// Leaving out defaults keeps the message short, which counts against the socket's size limit, and
// loses nothing: read_presence turns the absent fields back into the same defaults. A default
// presence becomes {}.
Json presence_json(const UserPresence& presence) {
	Json out = Json::object();
	if (!presence.user_id.empty()) {
		out[KEY_USER_ID] = presence.user_id;
	}
	if (!presence.session_id.empty()) {
		out[KEY_SESSION_ID] = presence.session_id;
	}
	if (!presence.username.empty()) {
		out[KEY_USERNAME] = presence.username;
	}
	if (presence.persistence) {
		out[KEY_PERSISTENCE] = true;
	}
	if (!presence.status.empty()) {
		out[KEY_STATUS] = presence.status;
	}
	return out;
}

}  // namespace kadi::nakama
