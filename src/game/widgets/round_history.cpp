/*
 * Turns batches of engine events into a bounded log of plays and shouts. record appends an entry
 * for each play or shout and writes penalties, blocks and demands into the newest play, so events
 * must arrive in order. The readers hand out pointers or references to the stored entries, not
 * copies.
 */
#include "game/widgets/round_history.h"

#include <algorithm>

#include "engine/events.h"

namespace kadi {

namespace {

// A static object, so last can return a reference even when the log is empty.
const Json& empty_entry() {
	static const Json EMPTY = Json::object();
	return EMPTY;
}

// The event's cards as codes; anything that is not a text is left out.
Json cards_of(const Json& event) {
	Json cards = Json::array();
	const Json& given = member(event, event_keys::CARDS);
	if (given.is_array()) {
		for (const Json& code : given) {
			if (code.is_string()) {
				cards.push_back(code);
			}
		}
	}
	return cards;
}

}  // namespace

bool RoundHistory::is_shout(const Json& entry) { return json_string(member(entry, KEY_KIND)) == KIND_KADI; }

void RoundHistory::record(const Json& events) {
	if (!events.is_array()) {
		return;
	}
	for (const Json& event : events) {
		if (!event.is_object()) {
			continue;
		}
		const std::string type = json_string(member(event, Events::KEY_TYPE));
		const std::int64_t seq = json_int(member(event, Events::KEY_SEQ), 0);
		const int player = json_int32(member(event, event_keys::PLAYER), -1);
		if (type == Events::CARD_PLAYED) {
			Json entry = Json::object();
			entry[KEY_SEQ] = seq;
			entry[KEY_KIND] = KIND_PLAY;
			entry[KEY_PLAYER] = player;
			entry[KEY_CARDS] = cards_of(event);
			entry[KEY_PENALTY] = 0;
			entry[KEY_BLOCKED] = false;
			entry[KEY_DEMAND] = "";
			_append(std::move(entry));
			continue;
		}
		if (type == Events::KADI_CALLED) {
			Json entry = Json::object();
			entry[KEY_SEQ] = seq;
			entry[KEY_KIND] = KIND_KADI;
			entry[KEY_PLAYER] = player;
			entry[KEY_CARDS] = Json::array();
			entry[KEY_PENALTY] = 0;
			entry[KEY_BLOCKED] = false;
			entry[KEY_DEMAND] = "";
			entry[KEY_FINE] = json_int32(member(event, event_keys::FINE), 0);
			entry[KEY_REASON] = json_string(member(event, event_keys::REASON));
			_append(std::move(entry));
			continue;
		}
		// Looked up anew for each event, since an append may have dropped an older entry. A
		// consequence with no play in the log is ignored.
		Json* play = _newest_play();
		if (play == nullptr) {
			continue;
		}
		if (type == Events::PENALTY_STACKED || type == Events::PENALTY_FORWARDED) {
			// The whole stack after this play, not the play's own addition.
			(*play)[KEY_PENALTY] = json_int32(member(event, event_keys::TOTAL), 0);
		} else if (type == Events::PENALTY_BLOCKED) {
			(*play)[KEY_BLOCKED] = true;
		} else if (type == Events::SUIT_DEMANDED) {
			(*play)[KEY_DEMAND] = json_string(member(event, event_keys::SUIT));
		} else if (type == Events::CARD_DEMANDED) {
			(*play)[KEY_DEMAND] = json_string(member(event, event_keys::CARD));
		}
	}
}

// Keeps the newest MAX_ENTRIES; the 61st entry pushes out the first. Shouts count towards the
// limit too.
void RoundHistory::_append(Json entry) {
	_entries.push_back(std::move(entry));
	while (_entries.size() > static_cast<std::size_t>(MAX_ENTRIES)) {
		_entries.pop_front();
	}
}

Json* RoundHistory::_newest_play() {
	for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
		if (!is_shout(*it)) {
			return &*it;
		}
	}
	return nullptr;
}

// The cast is sound because the other overload only searches and changes nothing.
const Json* RoundHistory::_newest_play() const { return const_cast<RoundHistory*>(this)->_newest_play(); }

// A limit of zero or less returns the whole log. The pointers lead into the deque: later appends
// leave them valid until their entry is dropped from the front or the log is cleared.
std::vector<const Json*> RoundHistory::newest_first(int limit) const {
	std::vector<const Json*> out;
	const std::size_t count =
	    limit > 0 ? std::min(_entries.size(), static_cast<std::size_t>(limit)) : _entries.size();
	out.reserve(count);
	for (auto it = _entries.rbegin(); it != _entries.rend() && out.size() < count; ++it) {
		out.push_back(&*it);
	}
	return out;
}

const Json& RoundHistory::last() const { return _entries.empty() ? empty_entry() : _entries.back(); }

// Answers only for the card left on top by the newest play, passing over later shouts. If that
// play laid A and then B, B gives its player and A gives -1. An empty card, no play or a play
// without cards also gives -1.
int RoundHistory::owner_of_top(std::string_view top_card) const {
	if (top_card.empty()) {
		return -1;
	}
	const Json* play = _newest_play();
	if (play == nullptr) {
		return -1;
	}
	const Json& cards = member(*play, KEY_CARDS);
	if (!cards.is_array() || cards.empty() || json_string(cards.back()) != top_card) {
		return -1;
	}
	return json_int32(member(*play, KEY_PLAYER), -1);
}

}  // namespace kadi
