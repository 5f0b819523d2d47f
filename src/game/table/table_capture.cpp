/*
 * Builds a JSON record of a table's play from the calls the table makes around its engine. A dealt
 * round opens an entry in the rounds list; each action is then caught in two halves, first with
 * the state the player saw, then with the events the engine answered. The first half waits in
 * _pending and joins the newest round only when the second arrives, so a refused action leaves no
 * trace. Saving works on a copy of the record and settles the file name once.
 */
#include "game/table/table_capture.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

#include <QtGlobal>

#include "ai/capture_keys.h"
#include "ai/notation.h"
#include "engine/legal_moves.h"
#include "game/table/table_keys.h"
#include "game/table/table_screen.h"
#include "locale/text_format.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "players/bot.h"
#include "players/match_runner.h"

namespace kadi {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ROUND_DEALT = "round %d dealt: seed %d, %d players";
constexpr std::string_view CAPTURE_WRITTEN = "capture written to %s";
constexpr std::string_view COULD_NOT_WRITE = "could not write capture %s";

Json card_codes(const CardList& cards) {
	Json out = Json::array();
	for (const Card card : cards) {
		out.push_back(card_code(card));
	}
	return out;
}

Json seat_totals(const GameState& state) {
	Json out = Json::array();
	for (int seat = 0; seat < state.player_count(); ++seat) {
		out.push_back(state.scores[static_cast<std::size_t>(seat)]);
	}
	return out;
}

// Creates the file only when nothing stands at path; true when this call made it.
bool claim(const fs::path& path) {
	// The "x" mode makes the existence check and the creation one step, so two programs cannot
	// both claim a name. On failure errno is left for the caller, which tells a taken name
	// (EEXIST) from a folder that cannot be written.
	std::FILE* file = std::fopen(path.c_str(), "wx");
	if (file == nullptr) {
		return false;
	}
	std::fclose(file);
	return true;
}

}  // namespace

TableCaptureWriter::TableCaptureWriter(std::string path) : _path(std::move(path)) {
	_record = Json::object();
	_record[capture_keys::SEED] = 0;
	// Zero players marks a record whose header is not filled in yet; round_started tests for it.
	_record[capture_keys::PLAYERS] = 0;
	_record[capture_keys::MODE] = capture_modes::ROUND;
	_record[capture_keys::NAMES] = Json::array();
	_record[capture_keys::PERSONALITIES] = Json::array();
	_record[capture_keys::RULES] = Json::object();
	_record[capture_keys::ROUNDS] = Json::array();
}

void TableCaptureWriter::round_started(const GameState& dealt, const Players& players, std::int64_t seed) {
	_pending.reset();
	const int count = dealt.player_count();
	if (json_int(member(_record, capture_keys::PLAYERS), 0) == 0) {
		Json names = Json::array();
		Json personalities = Json::array();
		for (int seat = 0; seat < count; ++seat) {
			// A seat beyond the end of players gives null, which ends up as an empty name and the
			// human personality, so both lists keep one entry per seat.
			const Player* player =
				seat < static_cast<int>(players.size()) ? players[static_cast<std::size_t>(seat)].get() : nullptr;
			names.push_back(player != nullptr ? player->name : std::string());
			const auto* bot = dynamic_cast<const Bot*>(player);
			personalities.push_back(bot != nullptr ? bot->personality_name() : std::string(HUMAN_PERSONALITY));
		}
		// The header is taken from the first round only. Later rounds keep their own seed in their
		// entry, while this one also names the default file.
		_record[capture_keys::SEED] = seed;
		_record[capture_keys::PLAYERS] = count;
		_record[capture_keys::NAMES] = std::move(names);
		_record[capture_keys::PERSONALITIES] = std::move(personalities);
		_record[capture_keys::RULES] = dealt.rules().to_dict();
	}
	Json hands = Json::array();
	for (int seat = 0; seat < count; ++seat) {
		hands.push_back(card_codes(dealt.hand_of(seat)));
	}
	Json round = Json::object();
	round[capture_keys::SEED] = seed;
	round[capture_keys::HANDS] = std::move(hands);
	round[capture_keys::ACTIONS] = Json::array();
	// A winner of -1 and empty scores stand until action_applied sees the round end, so a round
	// cut short keeps them.
	round[capture_keys::WINNER] = -1;
	round[capture_keys::SCORES] = Json::array();
	Json& rounds = _record[capture_keys::ROUNDS];
	rounds.push_back(std::move(round));
	_unwritten = true;
	// The size is read after the push, so rounds count from 1: a first deal with seed 42 and 4
	// players notes "round 1 dealt: seed 42, 4 players".
	_capture_note(format_text(ROUND_DEALT, {static_cast<long long>(rounds.size()), static_cast<long long>(seed), count}));
}

void TableCaptureWriter::action_prepared(const GameState& before, int actor, Player& player, const Json& action) {
	// A refused action gets no action_applied call, so its entry is still here and must go before
	// the next one is built.
	_pending.reset();
	const Json& rounds = member(_record, capture_keys::ROUNDS);
	// An action needs an open round to join, and the actor must be a seat whose hand can be read.
	// Past this check, a pending entry implies a last round exists.
	if (!rounds.is_array() || rounds.empty() || actor < 0 || actor >= before.player_count()) {
		return;
	}
	const Json view = before.view_for(actor);
	Json legal = LegalMoves::enumerate(before, actor);
	Json entry = Json::object();
	entry[record_keys::PLAYER] = actor;
	entry[record_keys::ACTION] = action;
	entry[record_keys::HAND] = card_codes(before.hand_of(actor));
	entry[record_keys::PUBLIC] = Notation::public_view(view);
	// Only a seat's own bot explains itself: a bot standing in for a person or a peer is not the
	// seat's player and leaves no decision.
	if (auto* bot = dynamic_cast<Bot*>(&player)) {
		entry[record_keys::DECISION] = bot->explain(view, legal);
	}
	// Moved only now because the bot's explanation above still reads the list.
	entry[record_keys::LEGAL] = std::move(legal);
	_pending = std::move(entry);
}

void TableCaptureWriter::action_applied(const Json& events, const GameState& after) {
	if (!_pending) {
		return;
	}
	Json entry = std::move(*_pending);
	// Moving the value out leaves the optional engaged; without the reset a second call would
	// append a hollow entry.
	_pending.reset();
	entry[record_keys::EVENTS] = events;
	Json& round = _record[capture_keys::ROUNDS].back();
	round[capture_keys::ACTIONS].push_back(std::move(entry));
	_unwritten = true;
	if (after.phase == Phase::ROUND_OVER || after.phase == Phase::MATCH_OVER) {
		round[capture_keys::WINNER] = after.winner;
		round[capture_keys::SCORES] = seat_totals(after);
	}
}

void TableCaptureWriter::_capture_note(const std::string& line) {
	_notes.push_back(line);
	log_line(table_keys::CAPTURE_TAG, line);
}

fs::path TableCaptureWriter::_claim_default_target() const {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
	const fs::path folder = user_dir() / DEFAULT_FOLDER;
#else
	const fs::path folder(DEFAULT_FOLDER);
#endif
	const long long seed = json_int(member(_record, capture_keys::SEED), 0);
	// With seed 42 the first choice is table-42.json, and the names tried after it are
	// table-42-2.json, table-42-3.json and so on.
	const fs::path first = Notation::resolve(folder / format_text(DEFAULT_NAME, {seed}));
	std::error_code ec;
	// The error code overload does not throw; a folder that could not be made shows up as a failed
	// claim just below.
	fs::create_directories(first.parent_path(), ec);
	if (claim(first)) {
		return first;
	}
	if (errno != EEXIST) {
		return first;  // the folder cannot be written: the save says so
	}
	for (int n = 2; n < MAX_COUNTED_NAMES; ++n) {
		const fs::path counted = first.parent_path() / format_text(COUNTED_NAME, {seed, n});
		if (claim(counted)) {
			return counted;
		}
		if (errno != EEXIST) {
			break;
		}
	}
	return first;
}

void TableCaptureWriter::flush() {
	const Json& rounds = member(_record, capture_keys::ROUNDS);
	if (!rounds.is_array() || rounds.empty() || !_unwritten) {
		return;
	}
	if (_target.empty()) {
		// Chosen once per writer. Claiming again at a later flush would find this writer's own
		// file in the way and move on to the next number.
		_target = _path.empty() ? _claim_default_target() : Notation::resolve(_path);
	}
	// The log goes into a copy, so the notes are not stored in the running record.
	Json record = _record;
	Json log = Json::array();
	for (const std::string& line : _notes) {
		log.push_back(line);
	}
	record[capture_keys::LOG] = std::move(log);
	// The file holds a list of records, here with just one.
	Json records = Json::array();
	records.push_back(std::move(record));
	// Only the round summaries go to the standard output of an automatic run: these lines go with
	// the other diagnostics.
	if (Notation::save(_target, records)) {
		_unwritten = false;
		std::cerr << format_text(CAPTURE_WRITTEN, {_target.string()}) << std::endl;
	} else {
		std::cerr << format_text(COULD_NOT_WRITE, {_target.string()}) << std::endl;
	}
}

void install_table_capture() {
	TableScreen::set_capture_factory([](TableScreen&, const std::string& path) -> std::unique_ptr<TableCapture> {
		// An empty path passes through unchanged and selects the default place at the first flush
		// that has something to write.
		return std::make_unique<TableCaptureWriter>(path);
	});
}

}  // namespace kadi
