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
	const std::string fallback = "; using the built-in weights";
	switch (read.status) {
		case JsonFileStatus::MISSING:
			log_line(BotWeights::LOG_TAG, "no weights file at " + path.string() + fallback);
			return;
		case JsonFileStatus::EMPTY:
			log_line(BotWeights::LOG_TAG, path.string() + " is empty" + fallback);
			return;
		case JsonFileStatus::INVALID:
			log_line(BotWeights::LOG_TAG, path.string() + " is not valid JSON" + fallback);
			return;
		case JsonFileStatus::OK:
			break;
	}
	if (!read.value.is_object()) {
		log_line(BotWeights::LOG_TAG, path.string() + " is not a JSON object" + fallback);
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
