#include "platform/json.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <algorithm>
#include <vector>

#include <unistd.h>

namespace kadi {

std::optional<Json> parse_json(std::string_view text) {
	bool too_deep = false;
	Json::parser_callback_t guard = [&too_deep](int depth, Json::parse_event_t, Json&) {
		if (depth > MAX_JSON_DEPTH) {
			too_deep = true;
			return false;
		}
		return true;
	};
	Json value = Json::parse(text.begin(), text.end(), guard, false);
	if (too_deep || value.is_discarded()) {
		return std::nullopt;
	}
	return value;
}

std::string compact(const Json& value) {
	return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json sorted(const Json& value) {
	if (value.is_object()) {
		std::vector<std::string> keys;
		keys.reserve(value.size());
		for (auto it = value.begin(); it != value.end(); ++it) {
			keys.push_back(it.key());
		}
		std::sort(keys.begin(), keys.end());
		Json out = Json::object();
		for (const auto& key : keys) {
			out[key] = sorted(value.at(key));
		}
		return out;
	}
	if (value.is_array()) {
		Json out = Json::array();
		for (const auto& item : value) {
			out.push_back(sorted(item));
		}
		return out;
	}
	return value;
}

std::string file_text(const Json& value) {
	return sorted(value).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

bool is_integral(const Json& value) {
	if (value.is_number_integer()) {
		return true;
	}
	if (value.is_number_float()) {
		const double d = value.get<double>();
		return std::isfinite(d) && std::floor(d) == d;
	}
	return false;
}

std::int64_t json_int(const Json& value, std::int64_t fallback) {
	if (value.is_number_unsigned()) {
		const auto u = value.get<std::uint64_t>();
		return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
			       ? std::numeric_limits<std::int64_t>::max()
			       : static_cast<std::int64_t>(u);
	}
	if (value.is_number_integer()) {
		return value.get<std::int64_t>();
	}
	if (value.is_number_float()) {
		const double d = value.get<double>();
		if (!std::isfinite(d)) {
			return fallback;
		}
		// 2^63 is the first double outside the signed range.
		if (d >= 9223372036854775808.0) {
			return std::numeric_limits<std::int64_t>::max();
		}
		if (d < -9223372036854775808.0) {
			return std::numeric_limits<std::int64_t>::min();
		}
		return static_cast<std::int64_t>(d);
	}
	return fallback;
}

int json_int32(const Json& value, int fallback) {
	const std::int64_t v = json_int(value, fallback);
	if (v > std::numeric_limits<int>::max()) {
		return std::numeric_limits<int>::max();
	}
	if (v < std::numeric_limits<int>::min()) {
		return std::numeric_limits<int>::min();
	}
	return static_cast<int>(v);
}

bool json_bool(const Json& value, bool fallback) {
	if (value.is_boolean()) {
		return value.get<bool>();
	}
	if (value.is_number()) {
		return value.get<double>() != 0.0;
	}
	return fallback;
}

std::string json_string(const Json& value, std::string_view fallback) {
	if (value.is_string()) {
		return value.get<std::string>();
	}
	return std::string(fallback);
}

const Json& member(const Json& object, std::string_view key) {
	static const Json null_value;
	if (!object.is_object()) {
		return null_value;
	}
	const auto it = object.find(key);
	return it == object.end() ? null_value : *it;
}

TextRead read_text_file(const std::filesystem::path& path) {
	TextRead out;
	std::error_code ec;
	if (!std::filesystem::is_regular_file(path, ec)) {
		return out;
	}
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		return out;
	}
	std::ostringstream buffer;
	buffer << in.rdbuf();
	out.exists = true;
	out.text = buffer.str();
	return out;
}

JsonRead read_json_file(const std::filesystem::path& path) {
	JsonRead out;
	const TextRead text = read_text_file(path);
	if (!text.exists) {
		return out;
	}
	if (text.text.find_first_not_of(" \t\r\n") == std::string::npos) {
		out.status = JsonFileStatus::EMPTY;
		return out;
	}
	auto parsed = parse_json(text.text);
	if (!parsed) {
		out.status = JsonFileStatus::INVALID;
		return out;
	}
	out.status = JsonFileStatus::OK;
	out.value = std::move(*parsed);
	return out;
}

bool write_text_file_atomic(const std::filesystem::path& path, std::string_view text) {
	std::error_code ec;
	const auto folder = path.parent_path();
	if (!folder.empty()) {
		std::filesystem::create_directories(folder, ec);
	}
	auto temp = path;
	temp += ".tmp-" + std::to_string(::getpid());
	FILE* file = std::fopen(temp.c_str(), "wb");
	if (file == nullptr) {
		return false;
	}
	const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
	const bool flushed = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
	const bool closed = std::fclose(file) == 0;
	if (!written || !flushed || !closed) {
		std::filesystem::remove(temp, ec);
		return false;
	}
	std::filesystem::rename(temp, path, ec);
	if (ec) {
		std::filesystem::remove(temp, ec);
		return false;
	}
	return true;
}

bool write_json_file(const std::filesystem::path& path, const Json& value) {
	return write_text_file_atomic(path, file_text(value));
}

}  // namespace kadi
