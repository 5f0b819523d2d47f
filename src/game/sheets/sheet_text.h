#pragma once
// The small conversions every sheet makes: a locale text for a key, an object name for tests and
// the monkey, and a count from a server value that may come as a whole or a fractional number.
#include <string_view>

#include <QString>

#include "locale/strings.h"
#include "platform/json.h"

namespace kadi::sheet_text {

inline QString text_of(std::string_view key, const TextArgs& args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

inline QString name_of(std::string_view name) {
	return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Anything not a number counts as none.
inline long long whole_number(const Json& value) {
	if (value.is_number_integer()) {
		return value.get<long long>();
	}
	if (value.is_number_float()) {
		return static_cast<long long>(value.get<double>());
	}
	return 0;
}

}  // namespace kadi::sheet_text
