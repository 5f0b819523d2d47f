#include "players/bot_weights.h"

#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace {

struct Table {
	bool loaded = false;
	std::array<double, WEIGHT_COUNT> values{};
};

Table& table() {
	static Table instance;
	return instance;
}

std::array<double, WEIGHT_COUNT> defaults() {
	std::array<double, WEIGHT_COUNT> out{};
	for (std::size_t i = 0; i < WEIGHT_COUNT; ++i) {
		out[i] = DEFAULT_WEIGHTS[i].value;
	}
	return out;
}

void load(Table& t) {
	t.loaded = true;
	t.values = defaults();
	const auto path = data_dir() / std::string(BotWeights::FILE);
	const JsonRead read = read_json_file(path);
	// A file that is missing, unreadable, unparsable or not an object is no error: the defaults
	// stand without a word. Only a weight of the wrong type inside a good file is worth a line.
	if (read.status != JsonFileStatus::OK || !read.value.is_object()) {
		return;
	}
	for (std::size_t i = 0; i < WEIGHT_COUNT; ++i) {
		const Json& value = member(read.value, DEFAULT_WEIGHTS[i].key);
		if (value.is_null()) {
			continue;
		}
		if (!value.is_number()) {
			log_line(BotWeights::LOG_TAG, "weight \"" + std::string(DEFAULT_WEIGHTS[i].key) + "\" in " +
			                                  path.string() + " is not a number; keeping its default");
			continue;
		}
		t.values[i] = value.get<double>();
	}
}

const std::array<double, WEIGHT_COUNT>& values() {
	Table& t = table();
	if (!t.loaded) {
		load(t);
	}
	return t.values;
}

}  // namespace

double BotWeights::get(Weight weight) {
	const auto i = static_cast<std::size_t>(weight);
	return i < WEIGHT_COUNT ? values()[i] : 0.0;
}

double BotWeights::get(std::string_view key) {
	for (std::size_t i = 0; i < WEIGHT_COUNT; ++i) {
		if (DEFAULT_WEIGHTS[i].key == key) {
			return values()[i];
		}
	}
	return 0.0;
}

Json BotWeights::current() {
	Json out = Json::object();
	const auto& v = values();
	for (std::size_t i = 0; i < WEIGHT_COUNT; ++i) {
		out[std::string(DEFAULT_WEIGHTS[i].key)] = v[i];
	}
	return out;
}

void BotWeights::reload() { table().loaded = false; }

}  // namespace kadi
