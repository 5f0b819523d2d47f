#pragma once
// The table protocol: the envelope every message travels in, the message types, the payload keys,
// the reason words, and the reading of a message that came from another machine.
//
// An envelope is {"v": VERSION, "t": type word, "id": sender's number, "tok": seat token or "",
// "d": payload mapping}. On the wire it is one compact JSON object in UTF-8; in process it is the
// mapping itself. JSON has one kind of number, so whole numbers may come back as reals; parse
// narrows integral reals back to whole numbers so sequence numbers and seats compare equal.
//
// Nothing here keeps state. Every reader takes any value or bytes at all and answers a refusal,
// never an exception.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace kadi {

// Keys of the envelope and of every payload.
namespace net_keys {
// Envelope.
inline constexpr std::string_view VERSION = "v";
inline constexpr std::string_view TYPE = "t";
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view TOKEN_FIELD = "tok";
inline constexpr std::string_view DATA = "d";

// Payloads.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view PROTOCOL = "protocol";
inline constexpr std::string_view RESUME_TOKEN = "resume_token";
inline constexpr std::string_view TOKEN = "token";
inline constexpr std::string_view SEAT = "seat";
inline constexpr std::string_view ROOM_CODE = "room_code";
inline constexpr std::string_view SIZE = "size";
inline constexpr std::string_view SEATS = "seats";
inline constexpr std::string_view CAN_START = "can_start";
inline constexpr std::string_view KIND = "kind";
inline constexpr std::string_view READY = "ready";
inline constexpr std::string_view CONNECTED = "connected";
inline constexpr std::string_view PEER = "peer";
inline constexpr std::string_view REASON = "reason";
inline constexpr std::string_view SEED = "seed";
inline constexpr std::string_view RULES = "rules";
inline constexpr std::string_view ACTION = "action";
inline constexpr std::string_view CURSOR = "cursor";
inline constexpr std::string_view EVENTS = "events";
inline constexpr std::string_view VIEW = "view";
inline constexpr std::string_view LEGAL = "legal";
inline constexpr std::string_view KADI_REACHABLE = "kadi_reachable";
inline constexpr std::string_view SEQ = "seq";
inline constexpr std::string_view EVENTS_SINCE = "events_since";
inline constexpr std::string_view FULL = "full";
inline constexpr std::string_view AWAY = "away";
// Table announcements in the hall.
inline constexpr std::string_view CODE = "code";
inline constexpr std::string_view HOST = "host";
inline constexpr std::string_view MAX = "max";
inline constexpr std::string_view PLAYING = "playing";
inline constexpr std::string_view SHARED = "shared";
}  // namespace net_keys

// Words that travel as values: reasons and seat kinds.
namespace net_words {
// Why an action was refused ("reject" "reason").
inline constexpr std::string_view REJECT_NOT_YOUR_TURN = "not_your_turn";
inline constexpr std::string_view REJECT_ILLEGAL = "illegal";
inline constexpr std::string_view REJECT_BUSY = "busy";  // reserved; never sent
inline constexpr std::string_view REJECT_STALE = "stale";
inline constexpr std::string_view REJECT_UNKNOWN_TOKEN = "unknown_token";
// The "kick" reason when a message from that peer could not be read.
inline constexpr std::string_view REJECT_VERSION = "version";
// The "kick" reason when no seat is free; itself a string key of the lobby screen.
inline constexpr std::string_view KICK_ROOM_FULL = "lobby.room_full";
// "bye" reasons: a client leaving, a host ending a running match.
inline constexpr std::string_view BYE_LEFT = "left";
inline constexpr std::string_view HOST_ENDED = "host_ended";
// "gone" reasons.
inline constexpr std::string_view GONE_DROPPED = "dropped";
inline constexpr std::string_view GONE_LEFT = "left";
// Why a client's link closed when its host could not be reached any more.
inline constexpr std::string_view HOST_LEFT = "host_left";
// Why the lobby cannot start yet: string keys shown under the start button.
inline constexpr std::string_view LOBBY_WAITING_RECONNECT = "lobby.waiting_reconnect";
inline constexpr std::string_view LOBBY_WAITING_READY = "lobby.waiting_ready";
inline constexpr std::string_view LOBBY_NEED_ONE_MORE = "lobby.need_one_more";
// Seat kinds on the wire.
inline constexpr std::string_view KIND_EMPTY = "empty";
inline constexpr std::string_view KIND_HUMAN = "human";
inline constexpr std::string_view KIND_BOT = "bot";
}  // namespace net_words

// The errors of reading an envelope; "%s" and "%d" are filled in.
namespace parse_errors {
inline constexpr std::string_view NOT_A_MESSAGE = "not a message";
inline constexpr std::string_view MISSING = "missing %s";
inline constexpr std::string_view VERSION_NOT_A_NUMBER = "version is not a number";
inline constexpr std::string_view WRONG_VERSION = "speaks version %d, we speak %d";
inline constexpr std::string_view UNKNOWN_TYPE = "unknown message type";
inline constexpr std::string_view PAYLOAD_NOT_A_DICTIONARY = "payload is not a dictionary";
inline constexpr std::string_view TOKEN_NOT_A_STRING = "token is not a string";
}  // namespace parse_errors

// A message read from the wire. A refusal has ok false, its reason in error, and type "", id 0,
// token "" and an empty data mapping.
struct ParsedMessage {
	bool ok = false;
	std::string error;
	std::string type;
	std::int64_t id = 0;
	std::string token;
	Json data = Json::object();
};

class NetProtocol {
public:
	static constexpr int VERSION = 1;

	static constexpr std::string_view HELLO = "hello";
	static constexpr std::string_view WELCOME = "welcome";
	static constexpr std::string_view LOBBY = "lobby";
	static constexpr std::string_view READY = "ready";
	static constexpr std::string_view KICK = "kick";
	static constexpr std::string_view START = "start";
	static constexpr std::string_view START_REQUEST = "start_request";
	static constexpr std::string_view BYE = "bye";
	static constexpr std::string_view ACTION = "action";
	static constexpr std::string_view EVENTS = "events";
	static constexpr std::string_view STATE = "state";
	static constexpr std::string_view REJECT = "reject";
	static constexpr std::string_view PING = "ping";  // reserved: valid on the wire, sent by nobody
	static constexpr std::string_view PONG = "pong";  // reserved: valid on the wire, sent by nobody
	static constexpr std::string_view RESUME = "resume";
	static constexpr std::string_view RESYNC = "resync";
	static constexpr std::string_view GONE = "gone";
	static constexpr std::string_view BACK = "back";
	static constexpr std::string_view AWAY = "away";
	static constexpr std::string_view TABLE_OPEN = "table_open";
	static constexpr std::string_view TABLE_CLOSED = "table_closed";

	// Every type word; a message whose type is not here is refused.
	static constexpr std::array<std::string_view, 21> TYPES = {
		HELLO, WELCOME, LOBBY, READY, KICK, START, START_REQUEST, BYE, ACTION, EVENTS, STATE,
		REJECT, PING, PONG, RESUME, RESYNC, GONE, BACK, AWAY, TABLE_OPEN, TABLE_CLOSED,
	};

	// Named table matches on the game server: this prefix and the room code in upper case.
	static constexpr std::string_view TABLE_PREFIX = "kadi-t-";
	// Period of table announcements and of fetching open tables, when the server gives none.
	static constexpr double ANNOUNCE_SECONDS = 4.0;

	// Longest message text accepted from the wire; a full per-seat state is a few kilobytes.
	static constexpr std::size_t MAX_MESSAGE_BYTES = 1 << 20;

	static bool is_type(std::string_view word);

	// {"v": VERSION, "t": type, "id": id, "tok": token, "d": payload}; the payload is used unchanged.
	static Json envelope(std::string_view type, Json payload = Json::object(), std::string_view token = {},
	                     std::int64_t id = 0);
	// Reads an envelope from any value at all.
	static ParsedMessage parse(const Json& raw);

	// The wire text of a message: compact JSON in UTF-8. Never throws (bad UTF-8 in a text is
	// replaced).
	static std::string encode(const Json& message);
	// A message from wire text: the JSON object it holds, or nothing when the text is longer than
	// MAX_MESSAGE_BYTES, is not JSON, nests too deeply, or holds anything but an object.
	static std::optional<Json> decode(std::string_view text);

	// The same value with every integral real turned into a whole number, through lists and
	// mappings of any depth (reals outside the 64-bit range stay reals).
	static Json narrow(const Json& value);
	// The highest "seq" among the mappings of a batch, never below fallback.
	static std::int64_t last_seq(const Json& events, std::int64_t fallback = 0);
	// A fresh seat token: 32 hexadecimal characters from 16 cryptographically random bytes.
	static std::string mint_token();

	// "kadi-t-" and the code in upper case.
	static std::string match_name_for(std::string_view code);
	// The code part of a table match name; "" when the name does not begin with "kadi-t-".
	static std::string code_from_match(std::string_view name);
};

}  // namespace kadi
