#pragma once
// The room of a networked table: two to four seats, each empty or held by a person or a bot, with
// each person's readiness and connection, the rules for who sits where, and when the host may deal.
// The host owns the one authoritative copy; every client rebuilds its own from the wire form the
// host sends after each change.
//
// A seat keeps its person through a dropped connection: only leave frees it, so a returning player
// finds the seat (and the name) waiting. The host always sits in HOST_SEAT; nothing empties it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_protocol.h"
#include "net/net_transport.h"
#include "platform/json.h"

namespace kadi {

class LobbyState {
public:
	static constexpr int HOST_SEAT = 0;
	static constexpr int MIN_PLAYERS = 2;
	static constexpr int MAX_PLAYERS = 4;
	// The longest name a seat holds, in characters (Unicode code points): the lobby's name field.
	static constexpr int MAX_NAME_CHARS = 16;

	enum class Kind : std::uint8_t { EMPTY, HUMAN, BOT, KIND_NB };
	static constexpr std::array<std::string_view, 3> KIND_NAMES = {
		net_words::KIND_EMPTY, net_words::KIND_HUMAN, net_words::KIND_BOT};

	// One seat. An empty seat: EMPTY, "", not ready, not connected, peer -1. A bot: always ready and
	// connected, peer -1. peer is the host's transport number of the person's connection
	// (NetTransport::HOST_PEER for the host); every seat of a copy rebuilt from the wire has -1.
	struct Seat {
		Kind kind = Kind::EMPTY;
		std::string name;
		bool ready = false;
		bool connected = false;
		int peer = -1;

		bool operator==(const Seat&) const = default;
	};

	explicit LobbyState(int seat_count = MAX_PLAYERS, std::string room_code = {});

	std::string room_code;

	int size() const { return static_cast<int>(_seats.size()); }
	const std::vector<Seat>& seats() const { return _seats; }
	// The seat's record; an empty record for a number out of range.
	const Seat& seat(int seat) const;

	// Clamps to MIN_PLAYERS..MAX_PLAYERS, then drops seats from the end (whoever sits there) or
	// appends empty ones.
	void set_size(int seat_count);
	void seat_host(std::string_view host_name);
	// Seats an arriving person in first_free_seat and returns it; -1 when the room is full.
	int join(int peer, std::string_view player_name);
	// The lowest seat not held by a person (empty, or a bot's, which a person takes back), or -1.
	int first_free_seat() const;
	bool is_full() const { return first_free_seat() == -1; }
	// Empties a seat; HOST_SEAT and numbers out of range are left alone.
	void leave(int seat);
	void mark_disconnected(int seat);
	void mark_reconnected(int seat, int peer);
	// The lowest person's seat with that peer number, or -1.
	int seat_of_peer(int peer) const;
	// Only on a person's seat.
	void set_ready(int seat, bool ready);
	// Never on a person's seat: a bot never displaces a person.
	void set_bot(int seat, std::string_view bot_name);
	// A bot in every empty seat, named from names in order (wrapping), or "Bot <seat>" when the
	// list is empty.
	void fill_with_bots(const std::vector<std::string>& names);

	std::vector<int> humans() const;
	int occupied() const;
	int empty_seats() const { return size() - occupied(); }
	// At least MIN_PLAYERS seats occupied and every person ready and connected.
	bool can_start() const;
	// "" exactly when can_start; otherwise the string key of what holds the start.
	std::string_view why_not_start() const;

	// One {"seat", "name", "kind", "peer"} per occupied seat in seat order; a row's index is the
	// seat it is dealt.
	Json seats_for_deal() const;
	// {"name", "kind"} for every seat, empty ones included.
	Json roster() const;
	// {"room_code", "size", "seats": [{"seat", "kind", "name", "ready", "connected"}...],
	// "can_start"}. Never a peer number.
	Json to_message() const;
	// A fresh lobby from a wire form of any shape: missing or odd values take their defaults and
	// malformed rows are skipped.
	static LobbyState from_message(const Json& msg);

	// A name another machine gave, fit to store and show everybody: invalid UTF-8, control characters
	// (C0, DEL, C1, line and paragraph separators) and direction marks, embeddings, overrides and
	// isolates are removed, and at most MAX_NAME_CHARS characters are kept. May be empty.
	static std::string clean_name(std::string_view given);

	static std::string_view kind_name(Kind kind);
	// EMPTY for any word that is not a kind.
	static Kind kind_of(std::string_view word);

private:
	bool _in_range(int seat) const { return seat >= 0 && seat < size(); }
	Seat& _at(int seat) { return _seats[static_cast<std::size_t>(seat)]; }

	std::vector<Seat> _seats;
};

}  // namespace kadi
