#pragma once
// Reading the director's events: their type, their player and the card codes of a list. A
// malformed field reads as nothing (an empty type, player -1, no codes), never as an error.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "engine/cards.h"
#include "engine/events.h"
#include "platform/json.h"

namespace kadi::fx_events {

inline std::string_view type_of(const Json& event) {
	const Json& type = member(event, Events::KEY_TYPE);
	return type.is_string() ? std::string_view(type.get_ref<const std::string&>()) : std::string_view();
}

inline int player_of(const Json& event) { return json_int32(member(event, event_keys::PLAYER), -1); }

inline std::vector<QString> codes_of(const Json& list) {
	std::vector<QString> codes;
	if (list.is_array()) {
		for (const Json& code : list) {
			if (code.is_string()) {
				codes.push_back(QString::fromStdString(code.get<std::string>()));
			}
		}
	}
	return codes;
}

inline bool holds_joker(const std::vector<QString>& codes) {
	return std::any_of(codes.begin(), codes.end(),
	                   [](const QString& code) { return Cards::is_joker(code.toStdString()); });
}

}  // namespace kadi::fx_events
