#pragma once
// Catching up after a gap. A client that missed events (it dropped, or the app slept) tells the host
// its cursor, the highest event "seq" it has seen; the host answers with its present state for that
// seat and, when the gap is short and its buffer still reaches back to the cursor, the missed events
// themselves. A plan is {"full", "events", "reason"}: either the events after the cursor (not full),
// or none at all (full: the gap is too long or cannot be bridged, so the state alone must do). The
// reason is for diagnostics only and never goes on the wire.
#include <cstdint>
#include <string_view>

#include "platform/json.h"

namespace kadi {

// The reasons a plan gives; "%d" is filled in.
namespace resync_reasons {
inline constexpr std::string_view NOTHING_BUFFERED = "nothing buffered";
inline constexpr std::string_view ALREADY_CURRENT = "already current";
inline constexpr std::string_view PREDATES_BUFFER = "cursor %d predates the buffer (%d)";
inline constexpr std::string_view OVER_CAP = "%d events missed, over the %d cap";
inline constexpr std::string_view REPLAYING = "replaying %d";
}  // namespace resync_reasons

class Resync {
public:
	// Most missed events worth replaying; past it a full state is cheaper than the animation backlog.
	static constexpr std::int64_t MAX_REPLAY = 40;

	// buffer: the host's events in publishing order; cursor: the asker's highest seen "seq".
	static Json plan(const Json& buffer, std::int64_t cursor, std::int64_t max_replay = MAX_REPLAY);
	// The events whose "seq" is above the cursor, in buffer order; an event without "seq" counts as 0.
	static Json tail_after(const Json& buffer, std::int64_t cursor);
};

}  // namespace kadi
