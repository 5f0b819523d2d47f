#pragma once
// Commentary: one line of localized text for an engine event, through the string tables. The key
// is "event." and the event's type ("event.penalty_served_from" for a penalty served with a
// source); the event's facts fill the text's placeholders in a fixed order per type. Events with
// nothing to say (turn changes, held finishes, opened windows...) give "".
#include <string>
#include <vector>

#include "platform/json.h"

namespace kadi {

class Commentary {
public:
	explicit Commentary(std::vector<std::string> seat_names = {}) : names(std::move(seat_names)) {}

	// The event's line, or "" for an event that has none.
	std::string line(const Json& event) const;

	// Seat names in seat order; a seat outside the list is "Player %d".
	std::vector<std::string> names;
	// The seat whose own events get the ".self" wording when the tables hold it; -1 for none.
	int self_seat = -1;

private:
	std::string _name_of(const Json& seat) const;
};

}  // namespace kadi
