#pragma once
// The table's log of the round in progress: one entry for each play (everything one move put on
// the discard pile) and one for each Kadi shout, built from the batches of engine events the table
// observes. It draws nothing and reads nothing but events.
//
// An entry is a dictionary, oldest first in entries:
//   "seq"      the seq of the event that made it (0 when absent)
//   "kind"     "play" or "kadi" (readers take an absent kind as a play)
//   "player"   the seat (-1 when absent)
//   "cards"    the cards laid, in order, the last left on top; a shout's is empty
//   "penalty"  the whole running penalty stack once the play was laid (0 for none, and for shouts)
//   "blocked"  the play cancelled a running stack
//   "demand"   "" or what the play demanded: a suit letter or one exact card code
//   "fine"     shouts only: the fine in cards, 0 when free
//   "reason"   shouts only: "false", "late" or ""
// A play's consequences (stacks, blocks, demands) arrive as later events of the same batch and
// land on the newest play, passing over shouts in between.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace kadi {

class RoundHistory {
public:
	static constexpr int MAX_ENTRIES = 60;
	static constexpr std::string_view KIND_PLAY = "play";
	static constexpr std::string_view KIND_KADI = "kadi";

	// Entry keys.
	static constexpr std::string_view KEY_SEQ = "seq";
	static constexpr std::string_view KEY_KIND = "kind";
	static constexpr std::string_view KEY_PLAYER = "player";
	static constexpr std::string_view KEY_CARDS = "cards";
	static constexpr std::string_view KEY_PENALTY = "penalty";
	static constexpr std::string_view KEY_BLOCKED = "blocked";
	static constexpr std::string_view KEY_DEMAND = "demand";
	static constexpr std::string_view KEY_FINE = "fine";
	static constexpr std::string_view KEY_REASON = "reason";

	// Takes one batch of event dictionaries in their order. Anything that is not a list of
	// dictionaries adds nothing.
	void record(const Json& events);
	void clear() { _entries.clear(); }

	// Oldest first, newest last.
	const std::deque<Json>& entries() const { return _entries; }
	// Newest first; at most limit entries when limit is above 0. The log's own entries.
	std::vector<const Json*> newest_first(int limit = 0) const;
	// The newest entry, or an empty dictionary.
	const Json& last() const;
	// The seat that put top_card on the discard pile, or -1: only the last card of the newest play
	// has an owner.
	int owner_of_top(std::string_view top_card) const;

	// Whether an entry is a shout (an absent kind is a play).
	static bool is_shout(const Json& entry);

private:
	void _append(Json entry);
	Json* _newest_play();
	const Json* _newest_play() const;

	std::deque<Json> _entries;
};

}  // namespace kadi
