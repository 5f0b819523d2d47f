#include "ai/notation.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>

#include "ai/tool_support.h"
#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/moves.h"
#include "platform/git_stamp.h"
#include "platform/paths.h"
#include "players/bot.h"
#include "players/bot_weights.h"

namespace kadi {

namespace fs = std::filesystem;

namespace {

// A record inside the file's "records" list sits two levels deep.
constexpr std::string_view RECORD_INDENT = "\n\t\t";
constexpr std::string_view LIST_CLOSE_INDENT = "\n\t";
constexpr std::string_view EMPTY_RECORDS = "[]";

Json seat_cards(const GameState& state) {
	Json hands = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		hands.push_back(cards_to_json(state.hand_of(seat)));
	}
	return hands;
}

Json seat_totals(const GameState& state) {
	Json totals = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		totals.push_back(state.scores[static_cast<std::size_t>(seat)]);
	}
	return totals;
}

// An object whose key list will not grow past count: the ordered map's list copies (not moves)
// its entries when it grows, so a big value put in before a reallocation would be copied whole.
Json object_with_room(std::size_t count) {
	Json object = Json::object();
	object.get_ref<Json::object_t&>().reserve(count);
	return object;
}

constexpr std::size_t ROUND_KEYS = 5;
constexpr std::size_t RECORD_KEYS = 9;

// The record of one outcome; entries are taken from decisions (moved when the caller gave them up).
Json record_of(const MatchRunner::Outcome& outcome, Json& decisions, std::int64_t game_seed,
               const std::vector<std::string>& names, const std::vector<std::string>& personalities,
               const HouseRules& rules, std::string_view mode) {
	const int players = outcome.state.player_count();
	const std::size_t action_count = outcome.actions.size();
	// A captured run kept its rounds' start and end states; anything else is replayed from its log.
	const auto& kept = outcome.rounds;
	const bool recorded = !kept.starts.empty() && kept.first_actions.size() == kept.starts.size() &&
	                      kept.ends.size() + 1 == kept.starts.size();
	MatchRunner::RoundStates split;
	if (recorded) {
		// A round dealt with no action after it is no round of the log.
		std::size_t count = kept.starts.size();
		while (count > 1 && static_cast<std::size_t>(kept.first_actions[count - 1]) >= action_count) {
			--count;
		}
		split.states.assign(kept.starts.begin(), kept.starts.begin() + static_cast<std::ptrdiff_t>(count));
		split.starts.assign(kept.first_actions.begin(), kept.first_actions.begin() + static_cast<std::ptrdiff_t>(count));
	} else {
		split = MatchRunner::round_states(outcome.actions, players, game_seed, rules);
	}

	Json rounds = Json::array();
	EventList events;
	for (std::size_t r = 0; r < split.states.size(); ++r) {
		const std::size_t first = static_cast<std::size_t>(split.starts[r]);
		const std::size_t last = r + 1 < split.starts.size() ? static_cast<std::size_t>(split.starts[r + 1]) : action_count;
		// The round's end state: kept, or its start state with its own actions applied.
		GameState state = recorded ? (r < kept.ends.size() ? kept.ends[r] : outcome.state).clone() : split.states[r].clone();
		GameState next = state;
		Json entries = Json::array();
		for (std::size_t i = first; i < last && i < action_count; ++i) {
			const Json& applied = outcome.actions[i];
			if (!recorded) {
				const ParsedAction action = parse_action(member(applied, record_keys::ACTION));
				events.clear();
				if (KadiEngine::apply(state, next, json_int32(member(applied, record_keys::PLAYER), -1), action.move(), events)
				        .ok()) {
					std::swap(state, next);
				}
			}
			if (i < decisions.size()) {
				entries.push_back(std::move(decisions[i]));
			} else {
				entries.push_back(applied);
			}
		}
		Json round = object_with_room(ROUND_KEYS);
		round[capture_keys::ACTIONS] = std::move(entries);
		round[capture_keys::HANDS] = seat_cards(split.states[r]);
		round[capture_keys::SCORES] = seat_totals(state);
		round[capture_keys::SEED] = r == 0 ? game_seed : FOLLOWING_ROUND_SEED;
		round[capture_keys::WINNER] = state.winner;
		rounds.push_back(std::move(round));
	}

	Json record = object_with_room(RECORD_KEYS);
	record[capture_keys::FORMAT] = Notation::FORMAT;
	record[capture_keys::MODE] = mode;
	record[capture_keys::NAMES] = names;
	record[capture_keys::PERSONALITIES] = personalities;
	record[capture_keys::PLAYERS] = players;
	record[capture_keys::ROUNDS] = std::move(rounds);
	record[capture_keys::RULES] = rules.to_dict();
	record[capture_keys::SEED] = game_seed;
	record[capture_keys::VERSION] = Notation::VERSION;
	return record;
}

// Writes a value as the whole file's dump would give it at depth levels of tabs, every object's
// keys in ascending order: the same text as sorting the value and dumping it, without building the
// sorted copy or the flat text first.
class SortedText {
public:
	explicit SortedText(std::string& out) : _out(out) {}

	void value(const Json& v, int depth) {
		switch (v.type()) {
		case Json::value_t::object: object(v, depth); break;
		case Json::value_t::array: array(v, depth); break;
		case Json::value_t::string: string(v.get_ref<const std::string&>()); break;
		case Json::value_t::number_integer: integer(v.get<std::int64_t>()); break;
		case Json::value_t::number_unsigned: integer(v.get<std::uint64_t>()); break;
		case Json::value_t::boolean: _out += v.get<bool>() ? "true" : "false"; break;
		case Json::value_t::null: _out += "null"; break;
		default: _out += v.dump(-1, ' ', false, Json::error_handler_t::replace); break;  // reals and the rest
		}
	}

private:
	void object(const Json& v, int depth) {
		if (v.empty()) {
			_out += "{}";
			return;
		}
		using Item = Json::object_t::value_type;
		const auto& map = v.get_ref<const Json::object_t&>();
		// Most objects here have a handful of keys: their order is taken on the stack.
		constexpr std::size_t SMALL = 16;
		const Item* small[SMALL];
		std::vector<const Item*> big;
		const Item** items = small;
		if (map.size() > SMALL) {
			big.resize(map.size());
			items = big.data();
		}
		std::size_t count = 0;
		bool in_order = true;
		for (const auto& item : map) {
			if (count > 0 && !(items[count - 1]->first < item.first)) {
				in_order = false;
			}
			items[count++] = &item;
		}
		if (!in_order) {
			// Keys of one object are distinct, so any sort gives the one order.
			std::sort(items, items + count, [](const Item* a, const Item* b) { return a->first < b->first; });
		}
		_out += '{';
		bool first = true;
		for (std::size_t i = 0; i < count; ++i) {
			const Item* item = items[i];
			if (!first) {
				_out += ',';
			}
			_out += '\n';
			first = false;
			indent(depth + 1);
			string(item->first);
			_out.append(": ", 2);
			value(item->second, depth + 1);
		}
		_out += '\n';
		indent(depth);
		_out += '}';
	}
	void array(const Json& v, int depth) {
		if (v.empty()) {
			_out += "[]";
			return;
		}
		_out += '[';
		bool first = true;
		for (const Json& item : v) {
			if (!first) {
				_out += ',';
			}
			_out += '\n';
			first = false;
			indent(depth + 1);
			value(item, depth + 1);
		}
		_out += '\n';
		indent(depth);
		_out += ']';
	}
	void indent(int depth) { _out.append(static_cast<std::size_t>(depth), '\t'); }
	template <typename Int>
	void integer(Int n) {
		char buffer[24];
		const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
		_out.append(buffer, end);
	}
	// Plain printable ASCII stands as it is; anything that needs escaping or is not ASCII is left
	// to the library's own escaping.
	void string(const std::string& text) {
		for (const char c : text) {
			const auto u = static_cast<unsigned char>(c);
			if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
				_out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
				return;
			}
		}
		_out += '"';
		_out += text;
		_out += '"';
	}

	std::string& _out;
};

}  // namespace

Json Notation::public_view(const Json& view) {
	Json out = view.is_object() ? view : Json::object();
	out.erase(std::string(state_keys::HAND));
	return out;
}

Json Notation::from_outcome(const MatchRunner::Outcome& outcome, std::int64_t game_seed,
                            const std::vector<std::string>& names, const std::vector<std::string>& personalities,
                            const HouseRules& rules, std::string_view mode) {
	Json decisions = outcome.decisions;
	return record_of(outcome, decisions, game_seed, names, personalities, rules, mode);
}

Json Notation::from_outcome(MatchRunner::Outcome&& outcome, std::int64_t game_seed,
                            const std::vector<std::string>& names, const std::vector<std::string>& personalities,
                            const HouseRules& rules, std::string_view mode) {
	Json decisions = std::move(outcome.decisions);
	return record_of(outcome, decisions, game_seed, names, personalities, rules, mode);
}

bool Notation::save(const fs::path& path, const Json& records) {
	CaptureWriter writer(path);
	for (const Json& record : list_or_empty(records)) {
		writer.add(record);
	}
	return writer.finish();
}

Json Notation::capture_meta() {
	Json meta = Json::object();
	meta[capture_keys::BOT_VERSION] = Bot::BOT_VERSION;
	meta[capture_keys::COMMIT] = git_revision();
	const TextRead weights = read_text_file(data_dir() / BotWeights::FILE);
	meta[capture_keys::WEIGHTS] =
		weights.exists ? QCryptographicHash::hash(QByteArray::fromStdString(weights.text), QCryptographicHash::Sha256)
		                     .toHex()
		                     .toStdString()
		               : std::string();
	return meta;
}

Json Notation::load(const fs::path& path) {
	const JsonRead read = read_json_file(path);
	if (read.status != JsonFileStatus::OK || !read.value.is_object()) {
		return Json::object();
	}
	return read.value;
}

Json Notation::_sorted(const Json& value) { return sorted(value); }

fs::path Notation::resolve(const fs::path& path) {
	const fs::path resolved = resolve_data_path(path);
	std::error_code ec;
	const fs::path absolute = fs::absolute(resolved, ec);
	return ec ? resolved : absolute;
}

CaptureWriter::CaptureWriter(const fs::path& path) : _target(Notation::resolve(path)) {
	std::error_code ec;
	if (_target.has_parent_path()) {
		fs::create_directories(_target.parent_path(), ec);
	}
	if (fs::is_directory(_target, ec)) {
		return;
	}
	// A link is written through to its file; a device or other special file is never replaced.
	WriteTarget where = write_target(_target);
	if (!where.error.empty()) {
		_error = std::move(where.error);
		return;
	}
	_target = std::move(where.path);
	if (_target.has_parent_path()) {
		fs::create_directories(_target.parent_path(), ec);
	}
	_temp = _target;
	_temp += ".tmp-" + std::to_string(::getpid());
	_file = std::fopen(_temp.c_str(), "wb");
	if (_file == nullptr) {
		return;
	}
	Json file = Json::object();
	file[capture_keys::FORMAT] = Notation::FORMAT;
	file[capture_keys::META] = Notation::capture_meta();
	file[capture_keys::RECORDS] = Json::array();
	file[capture_keys::VERSION] = Notation::VERSION;
	const std::string text = file_text(file);
	// "records" sorts after "meta", so the last empty list in the text is the records'.
	const std::size_t at = text.rfind(EMPTY_RECORDS);
	_write(std::string_view(text).substr(0, at + 1));
	_tail = text.substr(at + 1);
}

CaptureWriter::~CaptureWriter() { discard(); }

void CaptureWriter::_write(std::string_view text) {
	if (_file != nullptr && !_failed && std::fwrite(text.data(), 1, text.size(), _file) != text.size()) {
		_failed = true;
	}
}

void CaptureWriter::add(Json record) {
	if (_file == nullptr) {
		return;
	}
	_text.clear();
	if (_count > 0) {
		_text += ',';
	}
	_text += RECORD_INDENT;
	SortedText(_text).value(record, 2);
	_write(_text);
	++_count;
}

bool CaptureWriter::finish() {
	if (_file == nullptr) {
		return false;
	}
	if (_count > 0) {
		_write(LIST_CLOSE_INDENT);
	}
	_write(_tail);
	const bool flushed = std::fflush(_file) == 0 && ::fsync(fileno(_file)) == 0;
	const bool closed = std::fclose(_file) == 0;
	_file = nullptr;
	std::error_code ec;
	if (_failed || !flushed || !closed) {
		fs::remove(_temp, ec);
		return false;
	}
	fs::rename(_temp, _target, ec);
	if (ec) {
		fs::remove(_temp, ec);
		return false;
	}
	return true;
}

void CaptureWriter::discard() {
	if (_file != nullptr) {
		std::fclose(_file);
		_file = nullptr;
		std::error_code ec;
		fs::remove(_temp, ec);
	}
}

}  // namespace kadi
