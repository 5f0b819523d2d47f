#pragma once
// The open tables announced in the hall: one entry per room code, replaced by every announcement of
// that code and forgotten when its announcements stop. An entry is {"code", "host", "seats", "max",
// "playing", "seen"}: missing or odd values read as "" for the host, 0 seats, a table of
// LobbyState::MAX_PLAYERS (never below 1) and not playing; "seen" is the time of the latest
// announcement in seconds. With announcements every ANNOUNCE_SECONDS, a table survives one or two
// missed ones before it goes stale.
//
// Open tables are those not playing with a free seat, the fullest first (a newcomer fills a table
// rather than spread the players out), then by code in plain text order.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace kadi {

namespace hall_keys {
inline constexpr std::string_view SEEN = "seen";
}  // namespace hall_keys

class TableRegistry {
public:
	// An entry older than this (strictly) is stale.
	static constexpr double STALE_SECONDS = 12.0;
	// Most open tables a list shows.
	static constexpr int MAX_SHOWN = 12;

	// Replaces the entry of the table's "code"; a table without a code (or with a code that is not
	// a text) is ignored.
	void announce(const Json& table, double now);
	void forget(std::string_view code);
	// Removes every stale entry; answers how many went.
	int expire(double now);

	// The open tables, fullest first, then by code.
	Json open_tables() const;
	// The code of the first open table, or "" (the newcomer should then open one of its own).
	std::string best_table() const;
	// The first MAX_SHOWN open tables.
	Json visible() const;
	// Every entry, playing and full ones included.
	int count() const { return static_cast<int>(_entries.size()); }
	int open_count() const;
	bool has(std::string_view code) const;

private:
	static bool _is_open(const Json& entry);

	std::map<std::string, Json, std::less<>> _entries;
};

}  // namespace kadi
