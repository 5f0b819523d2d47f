/*
 * Keeps the seats of a game room and turns them into JSON and back. Joins, departures, ready marks
 * and bots change the seat list, and whether the game can start is worked out afresh from that
 * list at each call. One side writes the room with to_message and another rebuilds it with
 * from_message, which leaves out peer numbers. Seat numbers are positions in the list, so they
 * hold as long as the list is not shortened below them. Names are not filtered on the way in:
 * clean_name is a separate step for the caller.
 */
#include "net/lobby_state.h"

#include <algorithm>
#include <utility>

namespace kadi {

namespace {

constexpr std::string_view DEFAULT_BOT_NAME = "Bot %d";

LobbyState::Seat bot_seat(std::string_view name) {
	return LobbyState::Seat{LobbyState::Kind::BOT, std::string(name), true, true, -1};
}

// Lies above LAST_CODE_POINT, so it cannot be mistaken for a decoded character.
constexpr char32_t NO_CODE_POINT = 0xFFFFFFFF;
constexpr char32_t LAST_C0 = 0x1F;
constexpr char32_t DEL = 0x7F;
constexpr char32_t LAST_C1 = 0x9F;
constexpr char32_t ARABIC_LETTER_MARK = 0x061C;
constexpr char32_t LEFT_TO_RIGHT_MARK = 0x200E;
constexpr char32_t RIGHT_TO_LEFT_MARK = 0x200F;
constexpr char32_t LINE_SEPARATOR = 0x2028;
constexpr char32_t RIGHT_TO_LEFT_OVERRIDE = 0x202E;  // last of the embeddings and overrides
constexpr char32_t LEFT_TO_RIGHT_ISOLATE = 0x2066;
constexpr char32_t POP_DIRECTIONAL_ISOLATE = 0x2069;
constexpr char32_t FIRST_SURROGATE = 0xD800;
constexpr char32_t LAST_SURROGATE = 0xDFFF;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// Characters a name must not carry: they move the cursor, end lines, or turn the text around it.
bool is_unshowable(char32_t c) {
	return c <= LAST_C0 || (c >= DEL && c <= LAST_C1) || c == ARABIC_LETTER_MARK || c == LEFT_TO_RIGHT_MARK ||
	       c == RIGHT_TO_LEFT_MARK || (c >= LINE_SEPARATOR && c <= RIGHT_TO_LEFT_OVERRIDE) ||
	       (c >= LEFT_TO_RIGHT_ISOLATE && c <= POP_DIRECTIONAL_ISOLATE);
}

// The code point that starts at text[at] and its length in bytes; NO_CODE_POINT and 1 for a byte that
// starts no valid sequence (a stray continuation, an overlong form, a surrogate, a cut-off end).
std::pair<char32_t, std::size_t> next_code_point(std::string_view text, std::size_t at) {
	// The high bits of the lead byte give the length, and its low bits start the value. For C3 A9,
	// 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9 with length 2. The caller must pass an at
	// below text.size().
	const auto lead = static_cast<unsigned char>(text[at]);
	std::size_t length = 0;
	char32_t value = 0;
	// The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, so it is
	// refused as overlong.
	char32_t least = 0;
	if (lead < 0x80) {
		return {lead, 1};
	} else if ((lead & 0xE0) == 0xC0) {
		length = 2, value = lead & 0x1F, least = 0x80;
	} else if ((lead & 0xF0) == 0xE0) {
		length = 3, value = lead & 0x0F, least = 0x800;
	} else if ((lead & 0xF8) == 0xF0) {
		length = 4, value = lead & 0x07, least = 0x10000;
	} else {
		return {NO_CODE_POINT, 1};
	}
	if (at + length > text.size()) {
		return {NO_CODE_POINT, 1};
	}
	for (std::size_t i = 1; i < length; ++i) {
		const auto next = static_cast<unsigned char>(text[at + i]);
		if ((next & 0xC0) != 0x80) {
			// Length 1 rather than the announced length, so the caller resumes at the very next
			// byte: in E2 41 only E2 is skipped and the "A" is still read.
			return {NO_CODE_POINT, 1};
		}
		value = (value << 6) | (next & 0x3F);
	}
	if (value < least || value > LAST_CODE_POINT || (value >= FIRST_SURROGATE && value <= LAST_SURROGATE)) {
		return {NO_CODE_POINT, 1};
	}
	return {value, length};
}

}  // namespace

LobbyState::LobbyState(int seat_count, std::string code) : room_code(std::move(code)) { set_size(seat_count); }

const LobbyState::Seat& LobbyState::seat(int seat) const {
	// Static because the function returns a reference, which must stay valid after the call for an
	// out-of-range seat too.
	static const Seat empty_seat;
	return _in_range(seat) ? _seats[static_cast<std::size_t>(seat)] : empty_seat;
}

void LobbyState::set_size(int seat_count) {
	// The clamp also covers a size read from a message. Shrinking removes seats from the end, with
	// whoever holds them; growing adds default seats.
	_seats.resize(static_cast<std::size_t>(std::clamp(seat_count, MIN_PLAYERS, MAX_PLAYERS)));
}

void LobbyState::seat_host(std::string_view host_name) {
	_at(HOST_SEAT) = Seat{Kind::HUMAN, std::string(host_name), true, true, NetTransport::HOST_PEER};
}

// Returns the seat taken, or -1 when humans hold every seat. The newcomer starts connected but not
// ready, so can_start turns false until set_ready is called for the seat.
int LobbyState::join(int peer, std::string_view player_name) {
	const int seat = first_free_seat();
	if (seat == -1) {
		return -1;
	}
	_at(seat) = Seat{Kind::HUMAN, std::string(player_name), false, true, peer};
	return seat;
}

int LobbyState::first_free_seat() const {
	for (int i = 0; i < size(); ++i) {
		// Bot seats count as free, so a joining human replaces a bot if it has the lowest seat not
		// held by a human.
		if (_seats[static_cast<std::size_t>(i)].kind != Kind::HUMAN) {
			return i;
		}
	}
	return -1;
}

void LobbyState::leave(int seat) {
	if (_in_range(seat) && seat != HOST_SEAT) {
		_at(seat) = Seat{};
	}
}

void LobbyState::mark_disconnected(int seat) {
	if (_in_range(seat)) {
		// Only the flag changes: the seat stays HUMAN, so join cannot give it away, and can_start
		// stays false until the player is back or the seat is freed.
		_at(seat).connected = false;
	}
}

void LobbyState::mark_reconnected(int seat, int peer) {
	if (_in_range(seat)) {
		_at(seat).connected = true;
		_at(seat).peer = peer;
	}
}

int LobbyState::seat_of_peer(int peer) const {
	for (int i = 0; i < size(); ++i) {
		const Seat& s = _seats[static_cast<std::size_t>(i)];
		// The kind is checked because bot seats also carry a peer number, -1.
		if (s.kind == Kind::HUMAN && s.peer == peer) {
			return i;
		}
	}
	return -1;
}

void LobbyState::set_ready(int seat, bool ready) {
	if (_in_range(seat) && _at(seat).kind == Kind::HUMAN) {
		_at(seat).ready = ready;
	}
}

void LobbyState::set_bot(int seat, std::string_view bot_name) {
	// Replaces an empty seat or another bot, but leaves a human in place.
	if (_in_range(seat) && _at(seat).kind != Kind::HUMAN) {
		_at(seat) = bot_seat(bot_name);
	}
}

void LobbyState::fill_with_bots(const std::vector<std::string>& names) {
	std::size_t placed = 0;
	for (int i = 0; i < size(); ++i) {
		if (_at(i).kind != Kind::EMPTY) {
			continue;
		}
		if (names.empty()) {
			std::string name(DEFAULT_BOT_NAME);
			// Uses the seat index, not the count of bots: an empty seat 2 gets "Bot 2" even if it
			// is the first one filled.
			name.replace(name.find("%d"), 2, std::to_string(i));
			_at(i) = bot_seat(name);
		} else {
			// Names repeat when they run out: three empty seats and the names A, B give A, B, A.
			// The empty-list branch above also keeps this from dividing by zero.
			_at(i) = bot_seat(names[placed % names.size()]);
		}
		++placed;
	}
}

std::vector<int> LobbyState::humans() const {
	std::vector<int> out;
	for (int i = 0; i < size(); ++i) {
		if (_seats[static_cast<std::size_t>(i)].kind == Kind::HUMAN) {
			out.push_back(i);
		}
	}
	return out;
}

int LobbyState::occupied() const {
	return static_cast<int>(std::count_if(_seats.begin(), _seats.end(), [](const Seat& s) { return s.kind != Kind::EMPTY; }));
}

bool LobbyState::can_start() const { return why_not_start().empty(); }

// An empty result means the game can start. Seats are checked in order and the first obstacle is
// returned, so an unready human in seat 0 is reported before a disconnected one in seat 1. Bots
// are skipped here but count towards MIN_PLAYERS.
std::string_view LobbyState::why_not_start() const {
	for (const Seat& s : _seats) {
		if (s.kind != Kind::HUMAN) {
			continue;
		}
		if (!s.connected) {
			return net_words::LOBBY_WAITING_RECONNECT;
		}
		if (!s.ready) {
			return net_words::LOBBY_WAITING_READY;
		}
	}
	if (occupied() < MIN_PLAYERS) {
		return net_words::LOBBY_NEED_ONE_MORE;
	}
	return {};
}

Json LobbyState::seats_for_deal() const {
	Json out = Json::array();
	for (int i = 0; i < size(); ++i) {
		const Seat& s = _seats[static_cast<std::size_t>(i)];
		// Empty seats are left out, so a row's position may differ from its seat number; each row
		// therefore carries the number itself.
		if (s.kind == Kind::EMPTY) {
			continue;
		}
		Json row = Json::object();
		row[net_keys::SEAT] = i;
		row[net_keys::NAME] = s.name;
		row[net_keys::KIND] = std::string(kind_name(s.kind));
		row[net_keys::PEER] = s.peer;
		out.push_back(std::move(row));
	}
	return out;
}

Json LobbyState::roster() const {
	Json out = Json::array();
	// Empty seats are kept here, so a row's index is its seat number.
	for (const Seat& s : _seats) {
		Json row = Json::object();
		row[net_keys::NAME] = s.name;
		row[net_keys::KIND] = std::string(kind_name(s.kind));
		out.push_back(std::move(row));
	}
	return out;
}

Json LobbyState::to_message() const {
	Json rows = Json::array();
	for (int i = 0; i < size(); ++i) {
		const Seat& s = _seats[static_cast<std::size_t>(i)];
		Json row = Json::object();
		row[net_keys::SEAT] = i;
		row[net_keys::KIND] = std::string(kind_name(s.kind));
		row[net_keys::NAME] = s.name;
		row[net_keys::READY] = s.ready;
		row[net_keys::CONNECTED] = s.connected;
		rows.push_back(std::move(row));
	}
	Json out = Json::object();
	out[net_keys::ROOM_CODE] = room_code;
	out[net_keys::SIZE] = size();
	out[net_keys::SEATS] = std::move(rows);
	out[net_keys::CAN_START] = can_start();
	return out;
}

LobbyState LobbyState::from_message(const Json& msg) {
	LobbyState out(json_int32(member(msg, net_keys::SIZE), MAX_PLAYERS), json_string(member(msg, net_keys::ROOM_CODE)));
	const Json& rows = member(msg, net_keys::SEATS);
	if (!rows.is_array()) {
		return out;
	}
	for (const Json& row : rows) {
		const Json& number = member(row, net_keys::SEAT);
		if (!is_integral(number)) {
			continue;
		}
		// Read as 64 bits and range-checked before narrowing, so a huge number cannot wrap round
		// to a valid seat.
		const std::int64_t seat = json_int(number, -1);
		if (seat < 0 || seat >= out.size()) {
			continue;
		}
		Seat& target = out._at(static_cast<int>(seat));
		target.kind = kind_of(json_string(member(row, net_keys::KIND), net_words::KIND_EMPTY));
		target.name = json_string(member(row, net_keys::NAME));
		target.ready = json_bool(member(row, net_keys::READY), false);
		target.connected = json_bool(member(row, net_keys::CONNECTED), false);
		target.peer = -1;
	}
	return out;
}

std::string LobbyState::clean_name(std::string_view given) {
	std::string out;
	int kept = 0;
	// The limit counts kept code points, not bytes; dropped characters do not use it up. The
	// result may be empty.
	for (std::size_t at = 0; at < given.size() && kept < MAX_NAME_CHARS;) {
		const auto [c, length] = next_code_point(given, at);
		if (c != NO_CODE_POINT && !is_unshowable(c)) {
			out.append(given.substr(at, length));
			++kept;
		}
		at += length;
	}
	return out;
}

std::string_view LobbyState::kind_name(Kind kind) {
	const auto i = static_cast<std::size_t>(kind);
	// KIND_NAMES must list its words in the order of the Kind values, because both this function
	// and kind_of convert between index and enum by a cast.
	return i < KIND_NAMES.size() ? KIND_NAMES[i] : net_words::KIND_EMPTY;
}

LobbyState::Kind LobbyState::kind_of(std::string_view word) {
	for (std::size_t i = 0; i < KIND_NAMES.size(); ++i) {
		if (KIND_NAMES[i] == word) {
			return static_cast<Kind>(i);
		}
	}
	// An unknown word reads as an empty seat, so from_message accepts a row whose kind it does not
	// recognise.
	return Kind::EMPTY;
}

}  // namespace kadi
