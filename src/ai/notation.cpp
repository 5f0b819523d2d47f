#include "ai/notation.h"

#include <algorithm>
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
constexpr int RECORD_DEPTH = 2;
constexpr std::string_view RECORD_SEPARATOR = ",";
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
	_text.reset(RECORD_DEPTH);
	if (_count > 0) {
		_text.put(',');
	}
	_text.text(RECORD_INDENT);
	_text.json(record);
	_write(_text.text());
	++_count;
}

void CaptureWriter::add_text(std::string_view record) {
	if (_file == nullptr) {
		return;
	}
	if (_count > 0) {
		_write(RECORD_SEPARATOR);
	}
	_write(RECORD_INDENT);
	_write(record);
	++_count;
}

namespace {

// The record's and its entries' names, as key blocks.
constexpr RecordKey K_ACTIONS{capture_keys::ACTIONS};
constexpr RecordKey K_FORMAT{capture_keys::FORMAT};
constexpr RecordKey K_HANDS{capture_keys::HANDS};
constexpr RecordKey K_MODE{capture_keys::MODE};
constexpr RecordKey K_NAMES{capture_keys::NAMES};
constexpr RecordKey K_PERSONALITIES{capture_keys::PERSONALITIES};
constexpr RecordKey K_PLAYERS{capture_keys::PLAYERS};
constexpr RecordKey K_ROUNDS{capture_keys::ROUNDS};
constexpr RecordKey K_SCORES{capture_keys::SCORES};
constexpr RecordKey K_SEED{capture_keys::SEED};
constexpr RecordKey K_WINNER{capture_keys::WINNER};
constexpr RecordKey K_ENTRY_ACTION{record_keys::ACTION};
constexpr RecordKey K_ENTRY_DECISION{record_keys::DECISION};
constexpr RecordKey K_ENTRY_EVENTS{record_keys::EVENTS};
constexpr RecordKey K_ENTRY_HAND{record_keys::HAND};
constexpr RecordKey K_ENTRY_LEGAL{record_keys::LEGAL};
constexpr RecordKey K_ENTRY_PLAYER{record_keys::PLAYER};
constexpr RecordKey K_ENTRY_PUBLIC{record_keys::PUBLIC};

}  // namespace

CaptureRecorder::CaptureRecorder() : _text(RECORD_DEPTH) {}

void CaptureRecorder::begin(std::int64_t game_seed, const std::vector<std::string>& names,
                            const std::vector<std::string>& personalities, const HouseRules& rules,
                            std::string_view mode) {
	_text.reset(RECORD_DEPTH);
	_seed = game_seed;
	_names = names;
	_personalities = personalities;
	_rules = rules.to_dict();
	_mode = std::string(mode);
	_started = false;
	_in_round = false;
	_round = -1;
	_round_actions = 0;
	_cutting = false;
}

void CaptureRecorder::_header(int players) {
	const auto strings = [this](const std::vector<std::string>& list) {
		_text.begin_array();
		for (const std::string& s : list) {
			_text.item();
			_text.string(s);
		}
		_text.end_array();
	};
	_text.begin_object();
	_text.key(K_FORMAT);
	_text.string(Notation::FORMAT);
	_text.key(K_MODE);
	_text.string(_mode);
	_text.key(K_NAMES);
	strings(_names);
	_text.key(K_PERSONALITIES);
	strings(_personalities);
	_text.key(K_PLAYERS);
	_text.number(players);
	_text.key(K_ROUNDS);
	_text.begin_array();
	_started = true;
}

void CaptureRecorder::round_dealt(const GameState& dealt) {
	if (!_started) {
		_header(dealt.player_count());
	}
	if (_in_round) {
		_close_round(dealt);
	}
	_round_mark = _text.size();
	_text.item();
	_text.begin_object();
	_text.key(K_ACTIONS);
	_text.begin_array();
	_dealt = dealt;
	_in_round = true;
	++_round;
	_round_actions = 0;
}

void CaptureRecorder::action_applied(const GameState& before, int actor, const MoveList& legal, const Json& action,
                                     const ParsedAction* chosen, Player& player, const EventList& events,
                                     const Json& batch) {
	_cutting = false;
	++_round_actions;
	_text.item();
	_text.begin_object();
	_text.key(K_ENTRY_ACTION);
	if (chosen == nullptr) {
		_text.json(action);
	} else if (chosen->type == MoveType::UNKNOWN) {
		_text.begin_object();
		_text.end_object();
	} else {
		write_move(_text, chosen->move());
	}
	if (auto* bot = dynamic_cast<Bot*>(&player)) {
		_text.key(K_ENTRY_DECISION);
		if (chosen != nullptr) {
			bot->write_last_report(_text, legal);
		} else {
			_text.json(bot->explain(before.view_for(actor), legal.to_json()));
		}
	}
	_text.key(K_ENTRY_EVENTS);
	if (chosen != nullptr) {
		write_events(_text, events);
	} else {
		_text.json(batch);
	}
	_text.key(K_ENTRY_HAND);
	_text.cards(before.hand_of(actor));
	_text.key(K_ENTRY_LEGAL);
	write_moves(_text, legal);
	_text.key(K_ENTRY_PLAYER);
	_text.number(actor);
	_text.key(K_ENTRY_PUBLIC);
	write_public_view(_text, before, actor);
	_text.end_object();
}

void CaptureRecorder::_close_round(const GameState& end) {
	_text.end_array();
	const int seats = _dealt.player_count();
	_text.key(K_HANDS);
	_text.begin_array();
	for (int seat = 0; seat < seats; ++seat) {
		_text.item();
		_text.cards(_dealt.hand_of(seat));
	}
	_text.end_array();
	_text.key(K_SCORES);
	_text.begin_array();
	for (int seat = 0; seat < end.player_count(); ++seat) {
		_text.item();
		_text.number(end.scores[static_cast<std::size_t>(seat)]);
	}
	_text.end_array();
	_text.key(K_SEED);
	_text.number(_round == 0 ? _seed : FOLLOWING_ROUND_SEED);
	_text.key(K_WINNER);
	_text.number(end.winner);
	_text.end_object();
	_in_round = false;
	// A round dealt with no action after it is no round of the log (the first always is).
	if (_round_actions == 0 && _round > 0 && !_cutting) {
		_cutting = true;
		_cut = _round_mark;
	}
}

void CaptureRecorder::round_ended(const GameState& end) {
	if (_in_round) {
		_close_round(end);
	}
}

std::string_view CaptureRecorder::finish() {
	if (!_started) {
		_header(static_cast<int>(_names.size()));
	}
	if (_in_round) {
		_close_round(_dealt);
	}
	if (_cutting) {
		_text.truncate(_cut);
		_cutting = false;
	}
	_text.end_array();
	_text.key(capture_keys::RULES);
	_text.json(_rules);
	_text.key(capture_keys::SEED);
	_text.number(_seed);
	_text.key(capture_keys::VERSION);
	_text.number(Notation::VERSION);
	_text.end_object();
	return _text.text();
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
