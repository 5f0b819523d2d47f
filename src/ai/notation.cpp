#include "ai/notation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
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
// sorted copy or the flat text first. Text goes into room taken at the used end of the buffer,
// which only grows, so a character costs a store rather than a call.
class SortedText {
public:
	// Writes from the start of out; the bytes past what was written are left as they are.
	explicit SortedText(std::string& out) : _out(out) {}
	SortedText(const SortedText&) = delete;
	SortedText& operator=(const SortedText&) = delete;

	std::string_view written() const { return std::string_view(_out.data(), _used); }
	void put(char c) { *room(1) = c; }
	void text(std::string_view s) { std::memcpy(room(s.size()), s.data(), s.size()); }

	void value(const Json& v, int depth) {
		switch (v.type()) {
		case Json::value_t::object: object(v.get_ref<const Json::object_t&>(), depth); break;
		case Json::value_t::array: array(v.get_ref<const Json::array_t&>(), depth); break;
		case Json::value_t::string: string(v.get_ref<const std::string&>()); break;
		case Json::value_t::number_integer: integer(v.get_ref<const Json::number_integer_t&>()); break;
		case Json::value_t::number_unsigned: integer(v.get_ref<const Json::number_unsigned_t&>()); break;
		case Json::value_t::boolean: text(v.get_ref<const Json::boolean_t&>() ? "true" : "false"); break;
		case Json::value_t::null: text("null"); break;
		case Json::value_t::number_float: real(v.get_ref<const Json::number_float_t&>()); break;
		default: text(v.dump(-1, ' ', false, Json::error_handler_t::replace)); break;
		}
	}

private:
	using Item = Json::object_t::value_type;

	// The strings' own order; most keys differ in their first byte, which settles it without a call.
	static bool key_less(const std::string& a, const std::string& b) {
		if (!a.empty() && !b.empty() && a[0] != b[0]) {
			return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
		}
		return a < b;
	}

	void object(const Json::object_t& map, int depth) {
		if (map.empty()) {
			text("{}");
			return;
		}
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
			if (count > 0 && !key_less(items[count - 1]->first, item.first)) {
				in_order = false;
			}
			items[count++] = &item;
		}
		if (!in_order) {
			sort_keys(items, count);
		}
		put('{');
		for (std::size_t i = 0; i < count; ++i) {
			if (i > 0) {
				put(',');
			}
			line(depth + 1);
			string(items[i]->first);
			text(": ");
			value(items[i]->second, depth + 1);
		}
		line(depth);
		put('}');
	}
	// Objects out of order are mostly of a few shapes (views, snapshots) met again and again: the
	// order found for a shape's key list is kept and reused while the keys are the same.
	struct KnownOrder {
		std::vector<std::string> keys;  // as met
		std::vector<std::uint16_t> order;
	};
	static constexpr std::size_t KNOWN_ORDERS = 8;

	static void sort_keys(const Item** items, std::size_t count) {
		static thread_local std::array<KnownOrder, KNOWN_ORDERS> known;
		static thread_local std::size_t next_slot = 0;
		for (KnownOrder& k : known) {
			if (k.keys.size() != count) {
				continue;
			}
			bool same = true;
			for (std::size_t i = 0; i < count && same; ++i) {
				same = k.keys[i] == items[i]->first;
			}
			if (!same) {
				continue;
			}
			const Item* met[KNOWN_LIMIT];
			std::copy(items, items + count, met);
			for (std::size_t i = 0; i < count; ++i) {
				items[i] = met[k.order[i]];
			}
			return;
		}
		if (count > KNOWN_LIMIT) {
			std::sort(items, items + count, [](const Item* a, const Item* b) { return key_less(a->first, b->first); });
			return;
		}
		KnownOrder& slot = known[next_slot];
		next_slot = (next_slot + 1) % KNOWN_ORDERS;
		slot.keys.clear();
		for (std::size_t i = 0; i < count; ++i) {
			slot.keys.push_back(items[i]->first);
		}
		slot.order.resize(count);
		for (std::size_t i = 0; i < count; ++i) {
			slot.order[i] = static_cast<std::uint16_t>(i);
		}
		// Keys of one object are distinct, so any sort gives the one order.
		std::sort(slot.order.begin(), slot.order.end(),
		          [items](std::uint16_t a, std::uint16_t b) { return key_less(items[a]->first, items[b]->first); });
		const Item* met[KNOWN_LIMIT];
		std::copy(items, items + count, met);
		for (std::size_t i = 0; i < count; ++i) {
			items[i] = met[slot.order[i]];
		}
	}
	// Objects wider than this are sorted each time.
	static constexpr std::size_t KNOWN_LIMIT = 64;

	void array(const Json::array_t& list, int depth) {
		if (list.empty()) {
			text("[]");
			return;
		}
		put('[');
		for (std::size_t i = 0; i < list.size(); ++i) {
			if (i > 0) {
				put(',');
			}
			line(depth + 1);
			value(list[i], depth + 1);
		}
		line(depth);
		put(']');
	}

	[[gnu::always_inline]] char* room(std::size_t n) {
		if (_used + n > _out.size()) [[unlikely]] {
			grow(n);
		}
		char* at = _out.data() + _used;
		_used += n;
		return at;
	}
	[[gnu::noinline]] void grow(std::size_t n) { _out.resize(std::max(_used + n, _out.size() * 2 + 4096)); }
	// A line break and depth tabs: a shallow one is copied as one fixed block, and the bytes past
	// it are overwritten by what follows.
	[[gnu::always_inline]] void line(int depth) {
		static constexpr char BREAK[32] = {'\n', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
		                                   '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
		                                   '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
		auto tabs = static_cast<std::size_t>(depth);
		if (tabs < sizeof BREAK) {
			char* at = room(sizeof BREAK);
			std::memcpy(at, BREAK, sizeof BREAK);
			_used -= sizeof BREAK - (tabs + 1);
			return;
		}
		put('\n');
		for (; tabs > 0; --tabs) {
			put('\t');
		}
	}
	template <typename Int>
	void integer(Int n) {
		constexpr std::size_t MOST = 24;
		char* at = room(MOST);
		const char* end = std::to_chars(at, at + MOST, n).ptr;
		_used -= MOST - static_cast<std::size_t>(end - at);
	}
	// As the library's dump writes a real: its shortest round-trip digits, and null when not finite.
	void real(double x) {
		if (!std::isfinite(x)) {
			text("null");
			return;
		}
		constexpr std::size_t MOST = 64;
		char* at = room(MOST);
		const char* end = nlohmann::detail::to_chars(at, at + MOST, x);
		_used -= MOST - static_cast<std::size_t>(end - at);
	}
	// Plain printable ASCII stands as it is; anything that needs escaping or is not ASCII is left
	// to the library's own escaping.
	void string(const std::string& s) {
		const std::size_t n = s.size();
		char* at = room(n + 2);
		at[0] = '"';
		for (std::size_t i = 0; i < n; ++i) {
			const char c = s[i];
			const auto u = static_cast<unsigned char>(c);
			if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
				_used -= n + 2;
				text(Json(s).dump(-1, ' ', false, Json::error_handler_t::replace));
				return;
			}
			at[i + 1] = c;
		}
		at[n + 1] = '"';
	}

	std::string& _out;
	std::size_t _used = 0;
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
	SortedText text(_text);
	if (_count > 0) {
		text.put(',');
	}
	text.text(RECORD_INDENT);
	text.value(record, 2);
	_write(text.written());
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
