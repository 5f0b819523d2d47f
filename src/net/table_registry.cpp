/*
 * Keeps one normalised entry per code in a map and computes every list afresh from it. best_table
 * and visible both take from the front of open_tables, so they agree on the order. No clock is
 * read here: announce and expire must be given times from the same one, and a stale table stays
 * listed until expire is called.
 */
#include "net/table_registry.h"

#include <algorithm>
#include <vector>

#include "net/lobby_state.h"
#include "net/net_protocol.h"

namespace kadi {

namespace {

constexpr std::int64_t FEWEST_MAX_SEATS = 1;

std::int64_t seats_of(const Json& entry) {
	return json_int(member(entry, net_keys::SEATS), 0);
}

std::string code_of(const Json& entry) {
	return json_string(member(entry, net_keys::CODE));
}

}  // namespace

void TableRegistry::announce(const Json& table, double now) {
	const std::string code = json_string(member(table, net_keys::CODE));
	if (code.empty()) {
		return;
	}
	// Built from nothing, so a field missing from this announcement falls back to its default
	// instead of keeping the earlier value.
	Json entry = Json::object();
	entry[net_keys::CODE] = code;
	entry[net_keys::HOST] = json_string(member(table, net_keys::HOST));
	entry[net_keys::SEATS] = json_int(member(table, net_keys::SEATS), 0);
	entry[net_keys::MAX] =
		std::max(FEWEST_MAX_SEATS, json_int(member(table, net_keys::MAX), LobbyState::MAX_PLAYERS));
	entry[net_keys::PLAYING] = json_bool(member(table, net_keys::PLAYING), false);
	entry[hall_keys::SEEN] = now;
	_entries[code] = std::move(entry);
}

void TableRegistry::forget(std::string_view code) {
	// The map's transparent comparison lets the view be looked up without making a string.
	const auto it = _entries.find(code);
	if (it != _entries.end()) {
		_entries.erase(it);
	}
}

int TableRegistry::expire(double now) {
	int removed = 0;
	for (auto it = _entries.begin(); it != _entries.end();) {
		// announce writes this field as a double every time, so it can be read without a check.
		const double seen = member(it->second, hall_keys::SEEN).get<double>();
		// At time 20, an entry seen at 8 stays (exactly 12 seconds) and one seen at 7.5 goes.
		if (now - seen > STALE_SECONDS) {
			it = _entries.erase(it);
			++removed;
		} else {
			++it;
		}
	}
	return removed;
}

bool TableRegistry::_is_open(const Json& entry) {
	return !json_bool(member(entry, net_keys::PLAYING), false) &&
	       seats_of(entry) < json_int(member(entry, net_keys::MAX), LobbyState::MAX_PLAYERS);
}

Json TableRegistry::open_tables() const {
	// Pointers spare copying entries while sorting; they hold because the map does not change
	// meanwhile.
	std::vector<const Json*> open;
	for (const auto& [code, entry] : _entries) {
		if (_is_open(entry)) {
			open.push_back(&entry);
		}
	}
	std::stable_sort(open.begin(), open.end(), [](const Json* a, const Json* b) {
		const std::int64_t seats_a = seats_of(*a);
		const std::int64_t seats_b = seats_of(*b);
		if (seats_a != seats_b) {
			return seats_a > seats_b;
		}
		// Codes are the map's keys and so differ, which leaves no ties.
		return code_of(*a) < code_of(*b);
	});
	Json out = Json::array();
	for (const Json* entry : open) {
		out.push_back(*entry);
	}
	return out;
}

std::string TableRegistry::best_table() const {
	const Json open = open_tables();
	return open.empty() ? std::string() : code_of(open.front());
}

Json TableRegistry::visible() const {
	Json open = open_tables();
	// The size test also keeps begin() + MAX_SHOWN from passing the end.
	if (open.size() > static_cast<std::size_t>(MAX_SHOWN)) {
		open.erase(open.begin() + MAX_SHOWN, open.end());
	}
	return open;
}

int TableRegistry::open_count() const {
	// Not capped by MAX_SHOWN, so it can exceed the number of tables visible returns.
	return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
	                                      [](const auto& item) { return _is_open(item.second); }));
}

bool TableRegistry::has(std::string_view code) const {
	return _entries.find(code) != _entries.end();
}

}  // namespace kadi
