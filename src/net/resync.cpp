/*
 * Compares the cursor with the first and last "seq" of the buffer, then counts the tail, to choose
 * between a replay and the state alone. It keeps nothing between calls. The tests in plan build on
 * each other: front and back need a buffer that is not empty, and the tail is copied only once the
 * buffer is known to reach back far enough.
 */
#include "net/resync.h"

#include <string>

#include "net/net_protocol.h"

namespace kadi {

namespace {

std::int64_t seq_of(const Json& event) { return json_int(member(event, net_keys::SEQ), 0); }

// The pattern with each "%d" replaced by the next number, in order.
std::string fill(std::string_view pattern, std::initializer_list<std::int64_t> numbers) {
	std::string out;
	auto next = numbers.begin();
	for (std::size_t i = 0; i < pattern.size(); ++i) {
		// With the numbers used up, a further "%d" is copied as it stands.
		if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && next != numbers.end()) {
			out += std::to_string(*next++);
			++i;
		} else {
			out += pattern[i];
		}
	}
	return out;
}

Json make_plan(bool full, Json events, std::string reason) {
	Json out = Json::object();
	out[net_keys::FULL] = full;
	out[net_keys::EVENTS] = std::move(events);
	out[net_keys::REASON] = std::move(reason);
	return out;
}

}  // namespace

Json Resync::tail_after(const Json& buffer, std::int64_t cursor) {
	Json out = Json::array();
	if (!buffer.is_array()) {
		return out;
	}
	for (const Json& event : buffer) {
		if (seq_of(event) > cursor) {
			out.push_back(event);
		}
	}
	return out;
}

Json Resync::plan(const Json& buffer, std::int64_t cursor, std::int64_t max_replay) {
	if (!buffer.is_array() || buffer.empty()) {
		return make_plan(true, Json::array(), std::string(resync_reasons::NOTHING_BUFFERED));
	}
	const std::int64_t first = seq_of(buffer.front());
	const std::int64_t last = seq_of(buffer.back());
	// A cursor beyond the newest event also counts as current.
	if (cursor >= last) {
		return make_plan(false, Json::array(), std::string(resync_reasons::ALREADY_CURRENT));
	}
	// Here cursor < last, so cursor + 1 cannot overflow. A cursor of exactly first - 1 is bridged.
	if (cursor + 1 < first) {
		return make_plan(true, Json::array(), fill(resync_reasons::PREDATES_BUFFER, {cursor, first}));
	}
	Json tail = tail_after(buffer, cursor);
	const auto missed = static_cast<std::int64_t>(tail.size());
	// Counts buffered events, not the distance in "seq"; with a cap of 40, 40 are replayed and 41
	// are not.
	if (missed > max_replay) {
		return make_plan(true, Json::array(), fill(resync_reasons::OVER_CAP, {missed, max_replay}));
	}
	return make_plan(false, std::move(tail), fill(resync_reasons::REPLAYING, {missed}));
}

}  // namespace kadi
