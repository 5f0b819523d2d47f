#include "ai/notation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <new>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sched.h>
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

namespace {

// The file's text around its records: the part up to the records list's opening bracket and the
// part after its closing one. "records" sorts after "meta", so the last empty list in the text of
// the file without records is the records'.
std::pair<std::string, std::string> file_frame() {
	Json file = Json::object();
	file[capture_keys::FORMAT] = Notation::FORMAT;
	file[capture_keys::META] = Notation::capture_meta();
	file[capture_keys::RECORDS] = Json::array();
	file[capture_keys::VERSION] = Notation::VERSION;
	std::string text = file_text(file);
	const std::size_t at = text.rfind(EMPTY_RECORDS) + 1;
	std::string tail = text.substr(at);
	text.resize(at);
	return {std::move(text), std::move(tail)};
}

// Written text whose writeback to disk is started at once, so the flush at the end waits only for
// the last of it.
constexpr std::uint64_t WRITEBACK_STEP = std::uint64_t{1} << 20;
// Direct writes go in whole blocks of this size, from memory and at offsets aligned to
// DIRECT_ALIGN (the largest logical block size of common disks).
constexpr std::size_t DIRECT_BLOCK = std::size_t{1} << 20;
constexpr std::size_t DIRECT_ALIGN = 4096;
// The least a write ahead of a full block puts on the disk.
constexpr std::size_t WRITE_AHEAD_MIN = std::size_t{64} << 10;
// Buffers kept for reuse; a writer that keeps up needs two or three.
constexpr std::size_t SPARE_BUFFERS = 4;
// Chunks that may wait while the file's head is still being made (its revision stamp runs a git
// process, some milliseconds): the series goes on meanwhile instead of waiting for it.
constexpr std::size_t HEAD_WAIT_CHUNKS = 64;
// A record given whole is handed to the thread in chunks of this size, so writing starts early.
constexpr std::size_t TEXT_CHUNK = CaptureRecorder::STREAM_CHUNK;
// A new buffer's room: a chunk and the round that ends it, so it seldom grows.
constexpr std::size_t BUFFER_ROOM = 2 * CaptureRecorder::STREAM_CHUNK;

// Text buffers and direct-write blocks kept across writers and recorders in the process: a series
// of captures would otherwise take fresh pages (each one faulted in and zeroed by the kernel) for
// every one of them. A few of each are kept (at most some megabytes); the rest are freed.
constexpr std::size_t KEPT_BUFFERS = 8;
constexpr std::size_t KEPT_BUFFER_ROOM = 4 * BUFFER_ROOM;
constexpr std::size_t KEPT_BLOCKS = 2;

struct AlignedFree {
	void operator()(char* p) const { ::operator delete[](p, std::align_val_t{DIRECT_ALIGN}); }
};
using Block = std::unique_ptr<char[], AlignedFree>;

class Kept {
public:
	static Kept& one() {
		static Kept kept;
		return kept;
	}
	// A kept buffer, or an empty one.
	TextBuffer buffer() {
		const std::lock_guard<std::mutex> hold(_lock);
		if (_buffers.empty()) {
			return {};
		}
		TextBuffer buffer = std::move(_buffers.back());
		_buffers.pop_back();
		return buffer;
	}
	void keep(TextBuffer buffer) {
		// A buffer that grew for a whole record held in memory is not worth keeping.
		if (buffer.data() == nullptr || buffer.size() > KEPT_BUFFER_ROOM) {
			return;
		}
		const std::lock_guard<std::mutex> hold(_lock);
		if (_buffers.size() < KEPT_BUFFERS) {
			_buffers.push_back(std::move(buffer));
		}
	}
	Block block() {
		const std::lock_guard<std::mutex> hold(_lock);
		if (_blocks.empty()) {
			return Block(new (std::align_val_t{DIRECT_ALIGN}) char[DIRECT_BLOCK]);
		}
		Block block = std::move(_blocks.back());
		_blocks.pop_back();
		return block;
	}
	void keep(Block block) {
		if (!block) {
			return;
		}
		const std::lock_guard<std::mutex> hold(_lock);
		if (_blocks.size() < KEPT_BLOCKS) {
			_blocks.push_back(std::move(block));
		}
	}

private:
	std::mutex _lock;
	std::vector<TextBuffer> _buffers;
	std::vector<Block> _blocks;
};

}  // namespace

// The temporary file and the thread writing it: the file's head first (its revision stamp takes a
// while, so the caller does not wait for it), then the chunks in the order they were pushed, then,
// when told, the end of the file and the flush to disk. A write that fails marks the file failed;
// the rest is then only taken and dropped.
class CaptureWriter::Stream {
public:
	explicit Stream(int fd) : _fd(fd), _thread([this] { _run(); }) {}
	// Drops what was not written yet, stops the thread and closes the file.
	~Stream() {
		{
			const std::lock_guard<std::mutex> hold(_lock);
			if (_end == End::NONE) {
				_end = End::DROP;
			}
		}
		_wake.notify_one();
		if (_thread.joinable()) {
			_thread.join();
		}
		if (_fd >= 0) {
			::close(_fd);
		}
		_keep_memory();
	}
	Stream(const Stream&) = delete;
	Stream& operator=(const Stream&) = delete;

	// A buffer to write into: one the thread is done with, or a new one. While the thread is a few
	// chunks behind, the caller waits for it, so the text held stays bounded.
	TextBuffer spare() {
		{
			std::unique_lock<std::mutex> hold(_lock);
			_returned.wait(hold, [this] {
				return _queue.size() < (_head_written ? SPARE_BUFFERS : HEAD_WAIT_CHUNKS) || _end != End::NONE ||
				       _stopped;
			});
			if (!_spares.empty()) {
				TextBuffer buffer = std::move(_spares.back());
				_spares.pop_back();
				return buffer;
			}
		}
		TextBuffer kept = Kept::one().buffer();
		return kept.data() != nullptr ? std::move(kept) : TextBuffer(BUFFER_ROOM);
	}
	// The first size bytes of buffer go to the file after everything pushed before.
	void push(TextBuffer buffer, std::size_t size) {
		{
			const std::lock_guard<std::mutex> hold(_lock);
			_queue.push_back(Chunk{std::move(buffer), size});
		}
		_wake.notify_one();
	}
	// Ends the file after what was pushed (with the records list's closing line when it holds any),
	// flushes it to disk and closes it; false when anything could not be written.
	bool finish(bool any_records) {
		{
			const std::lock_guard<std::mutex> hold(_lock);
			_end = End::FINISH;
			_any_records = any_records;
		}
		_wake.notify_one();
		_thread.join();
		const bool closed = ::close(_fd) == 0;
		_fd = -1;
		_keep_memory();
		return !_failed && closed;
	}

private:
	struct Chunk {
		TextBuffer buffer;
		std::size_t size = 0;
	};
	enum class End { NONE, FINISH, DROP };

	// Once the thread is done: its buffers and block go to the next writer.
	void _keep_memory() {
		for (TextBuffer& buffer : _spares) {
			Kept::one().keep(std::move(buffer));
		}
		_spares.clear();
		for (Chunk& chunk : _queue) {
			Kept::one().keep(std::move(chunk.buffer));
		}
		_queue.clear();
		Kept::one().keep(std::move(_stage));
	}

	void _run() {
		_work();
		{
			const std::lock_guard<std::mutex> hold(_lock);
			_stopped = true;
		}
		_returned.notify_one();
	}

	void _work() {
		_start_direct();
		auto [head, tail] = file_frame();
		_write(head);
		{
			const std::lock_guard<std::mutex> hold(_lock);
			_head_written = true;
		}
		for (;;) {
			Chunk chunk;
			{
				std::unique_lock<std::mutex> hold(_lock);
				_wake.wait(hold, [this] { return !_queue.empty() || _end != End::NONE; });
				if (_end == End::DROP) {
					return;
				}
				if (_queue.empty()) {
					break;
				}
				chunk = std::move(_queue.front());
				_queue.pop_front();
			}
			_write(std::string_view(chunk.buffer.data(), chunk.size));
			bool idle = false;
			{
				const std::lock_guard<std::mutex> hold(_lock);
				if (_spares.size() < SPARE_BUFFERS) {
					_spares.push_back(std::move(chunk.buffer));
				}
				idle = _queue.empty() && _end == End::NONE;
			}
			_returned.notify_one();
			if (idle) {
				_write_ahead();
			}
		}
		if (_any_records) {
			_write(LIST_CLOSE_INDENT);
		}
		_write(tail);
		_flush_stage();
		if (!_failed && ::fsync(_fd) != 0) {
			_failed = true;
		}
	}

	// Where the file system takes them, the bytes go from the thread's own aligned block straight
	// to the disk, without the kernel's copy into its cache; elsewhere (tmpfs refuses) they are
	// written as usual.
	void _start_direct() {
		const int flags = ::fcntl(_fd, F_GETFL);
		if (flags < 0 || ::fcntl(_fd, F_SETFL, flags | O_DIRECT) != 0) {
			return;
		}
		_stage = Kept::one().block();
		_direct = true;
	}
	void _stop_direct() {
		const int flags = ::fcntl(_fd, F_GETFL);
		if (flags >= 0) {
			::fcntl(_fd, F_SETFL, flags & ~O_DIRECT);
		}
		_direct = false;
	}

	// Text for the file, after everything before it. Once direct writing started, everything goes
	// through the block, so bytes still in it keep their place if the direct road is left.
	void _write(std::string_view text) {
		if (_stage) {
			while (!_failed && !text.empty()) {
				const std::size_t n = std::min(DIRECT_BLOCK - _staged, text.size());
				std::memcpy(_stage.get() + _staged, text.data(), n);
				_staged += n;
				text.remove_prefix(n);
				if (_staged == DIRECT_BLOCK) {
					_staged = 0;
					_put(_stage.get(), DIRECT_BLOCK);
				}
			}
			return;
		}
		_put(text.data(), text.size());
#ifdef SYNC_FILE_RANGE_WRITE
		// Errors here show again at the flush, which decides.
		if (!_failed && _written - _synced >= WRITEBACK_STEP) {
			::sync_file_range(_fd, static_cast<off64_t>(_synced), static_cast<off64_t>(_written - _synced),
			                  SYNC_FILE_RANGE_WRITE);
			_synced = _written;
		}
#endif
	}

	// With nothing else to do, the block's whole sectors go to the disk now rather than once it is
	// full, so what is left to write when the file ends is little more than the last chunk.
	void _write_ahead() {
		if (!_stage || _failed || _staged < WRITE_AHEAD_MIN) {
			return;
		}
		const std::size_t whole = _staged / DIRECT_ALIGN * DIRECT_ALIGN;
		_put(_stage.get(), whole);
		_staged -= whole;
		std::memmove(_stage.get(), _stage.get() + whole, _staged);
	}

	// The last, partial block: written padded to a whole one, the file then cut to its true size.
	void _flush_stage() {
		if (_staged == 0 || _failed) {
			return;
		}
		if (!_direct) {
			_put(_stage.get(), _staged);
			_staged = 0;
			return;
		}
		const std::size_t padded = (_staged + DIRECT_ALIGN - 1) / DIRECT_ALIGN * DIRECT_ALIGN;
		std::memset(_stage.get() + _staged, 0, padded - _staged);
		const std::size_t size = _staged;
		_staged = 0;
		const ssize_t n = ::pwrite(_fd, _stage.get(), padded, static_cast<off_t>(_written));
		if (n >= 0 && static_cast<std::size_t>(n) >= size) {
			_written += size;
			if (::ftruncate(_fd, static_cast<off_t>(_written)) != 0) {
				_failed = true;
			}
			return;
		}
		if (n < 0 && errno != EINVAL && errno != EINTR) {
			_failed = true;
			return;
		}
		// Refused or cut short: the rest goes the usual way.
		const std::size_t done = n > 0 ? static_cast<std::size_t>(n) : 0;
		_written += done;
		_stop_direct();
		_put(_stage.get() + done, size - done);
	}

	// Writes bytes at the end of what was written. A refused direct write (an odd block size, a cut
	// short write) goes on the usual way; any other error fails the file.
	void _put(const char* data, std::size_t size) {
		while (!_failed && size > 0) {
			const ssize_t n = ::pwrite(_fd, data, size, static_cast<off_t>(_written));
			if (n < 0) {
				if (errno == EINVAL && _direct) {
					_stop_direct();
				} else if (errno != EINTR) {
					_failed = true;
				}
				continue;
			}
			if (n == 0) {
				_failed = true;  // no room and no error: nothing more would go
				continue;
			}
			data += n;
			size -= static_cast<std::size_t>(n);
			_written += static_cast<std::uint64_t>(n);
		}
	}

	int _fd;
	std::mutex _lock;
	std::condition_variable _wake;      // the thread's: a chunk or the end came
	std::condition_variable _returned;  // the caller's: a chunk was written
	std::deque<Chunk> _queue;          // under _lock
	std::vector<TextBuffer> _spares;  // under _lock
	End _end = End::NONE;              // under _lock
	bool _any_records = false;         // under _lock
	bool _stopped = false;             // under _lock: the thread takes no more chunks
	bool _head_written = false;        // under _lock
	// The thread's own; read by finish() after the join.
	bool _failed = false;
	std::uint64_t _written = 0;  // bytes on the file (its offset)
	std::uint64_t _synced = 0;
	bool _direct = false;
	Block _stage;  // the block being filled, when writing direct
	std::size_t _staged = 0;
	std::thread _thread;  // last, so it starts with everything above made
};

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
	constexpr mode_t FILE_MODE = 0666;  // as fopen makes it, less the umask
	const int fd = ::open(_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FILE_MODE);
	if (fd < 0) {
		return;
	}
	try {
		_stream = std::make_unique<Stream>(fd);
	} catch (const std::system_error&) {
		// No thread to be had: the file is not written.
		::close(fd);
		fs::remove(_temp, ec);
	}
}

CaptureWriter::~CaptureWriter() {
	discard();
	if (_feeder != nullptr) {
		_feeder->stream_to(nullptr);
	}
}

void CaptureWriter::_settle() const {
	if (_feeder != nullptr) {
		_feeder->_wait();
	}
}

std::size_t CaptureWriter::count() const {
	_settle();
	return _count;
}

void CaptureWriter::add(Json record) {
	_settle();
	if (!_stream) {
		return;
	}
	_text.reset(RECORD_DEPTH);
	open_record(_text);
	_text.json(record);
	close_record(_text);
}

void CaptureWriter::add_text(std::string_view record) {
	_settle();
	if (!_stream) {
		return;
	}
	_text.reset(RECORD_DEPTH);
	open_record(_text);
	while (!record.empty()) {
		const std::size_t n = std::min(record.size(), TEXT_CHUNK);
		_text.text(record.substr(0, n));
		record.remove_prefix(n);
		take(_text);
	}
	close_record(_text);
}

void CaptureWriter::open_record(RecordText& text) const {
	if (_count > 0) {
		text.text(RECORD_SEPARATOR);
	}
	text.text(RECORD_INDENT);
}

void CaptureWriter::take(RecordText& text) {
	TextBuffer buffer = _stream ? _stream->spare() : TextBuffer();
	const std::size_t size = text.hand_over(buffer);
	if (_stream && size > 0) {
		_stream->push(std::move(buffer), size);
	}
}

void CaptureWriter::close_record(RecordText& text) {
	take(text);
	if (_stream) {
		++_count;
	}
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

// One call's copy of what its text needs.
struct CaptureRecorder::Entry {
	enum class Kind { BEGIN, DEAL, ACTION, ROUND_END, FINISH };
	Kind kind = Kind::BEGIN;
	// The deal or a round's end: made at the first such call on this entry, reused after (a whole
	// state is kilobytes, an action's entry needs none of it).
	std::unique_ptr<GameState> state;
	void keep_state(const GameState& from) {
		if (state) {
			*state = from;
		} else {
			state = std::make_unique<GameState>(from);
		}
	}
	// An action: the actor's view of the state it was chosen in, and the step.
	SeatView view;
	int actor = 0;
	MoveList legal;
	bool typed = false;  // the chosen move and events hold the step; else action, decision and batch do
	// The chosen move's parts (the parse's own text is never written, so it is not copied).
	MoveType chosen_type = MoveType::UNKNOWN;
	std::vector<Card> chosen_cards;
	Suit chosen_suit = SUIT_NONE;
	Card chosen_card = NO_CARD;
	Move chosen() const { return Move{chosen_type, chosen_cards, chosen_suit, chosen_card}; }
	EventList events;
	bool bot = false;  // a decision report follows the action
	Bot::LastReport report;
	Json action;
	Json decision;
	Json batch;
	// A record's start.
	std::int64_t seed = 0;
	std::vector<std::string> names;
	std::vector<std::string> personalities;
	HouseRules rules;
	std::string mode;
};

namespace {

// Entries kept: enough that the text side seldom holds the game up, few enough to stay in cache.
constexpr std::uint64_t RING_ENTRIES = 512;
// The game, when it waits for room, waits until this many entries are free.
constexpr std::uint64_t RING_BATCH = 128;
// Each side's counter and flag on a cache line of its own, so neither side's stores slow the
// other's reads of its own.
constexpr std::size_t LINE = 64;

}  // namespace

// The kept entries and the thread turning them into text. One side fills entries (head), the other
// writes them (tail); each sleeps only after saying so, and the other wakes it only then.
class CaptureRecorder::Ring {
public:
	explicit Ring(CaptureRecorder& owner) : _owner(&owner), _entries(RING_ENTRIES) {
		try {
			_thread = std::thread([this] { _run(); });
		} catch (const std::system_error&) {
			// No thread to be had: each entry is written as it is made.
		}
	}
	~Ring() {
		if (_thread.joinable()) {
			{
				const std::lock_guard<std::mutex> hold(_lock);
				_stop.store(true);
			}
			_text_wake.notify_one();
			_thread.join();
		}
	}
	Ring(const Ring&) = delete;
	Ring& operator=(const Ring&) = delete;

	// Another recorder takes over an empty ring. The text side reads the owner only for entries
	// published after this (a release store of the head), so a plain store is enough.
	void adopt(CaptureRecorder& owner) { _owner = &owner; }
	bool idle() const { return _head.load() == _tail.load(); }

	// The next entry to fill, once there is room for it.
	Entry& claim() {
		const std::uint64_t head = _head.load(std::memory_order_relaxed);
		if (_thread.joinable() && head - _seen_tail == RING_ENTRIES) {
			_seen_tail = _tail.load(std::memory_order_acquire);
			if (head - _seen_tail == RING_ENTRIES) {
				_game_wait([&] { return head - _tail.load() <= RING_ENTRIES - RING_BATCH; });
				_seen_tail = _tail.load(std::memory_order_acquire);
			}
		}
		return _entries[head % RING_ENTRIES];
	}
	// Handing an entry over is one store, and a wake-up once a batch has come (see _run).
	void publish() {
		const std::uint64_t head = _head.load(std::memory_order_relaxed) + 1;
		if (!_thread.joinable()) {
			_owner->_write(_entries[(head - 1) % RING_ENTRIES]);
			_head.store(head, std::memory_order_relaxed);
			_tail.store(head, std::memory_order_relaxed);
			_seen_tail = head;
			return;
		}
		_head.store(head, std::memory_order_release);
		// The text side sleeps once it has caught up. Whether it does is looked at once a batch,
		// behind a full fence: the rest of the time handing over is a plain store, which need not
		// wait for the entry's own stores to reach the other core.
		if (head % RING_BATCH == 0) {
			std::atomic_thread_fence(std::memory_order_seq_cst);
			if (_text_sleeps.load()) {
				{ const std::lock_guard<std::mutex> hold(_lock); }
				_text_wake.notify_one();
			}
		}
	}
	// Until every entry published is written.
	void drain() {
		if (!_thread.joinable()) {
			return;
		}
		const std::uint64_t head = _head.load(std::memory_order_relaxed);
		if (_tail.load(std::memory_order_acquire) == head) {
			return;
		}
		{ const std::lock_guard<std::mutex> hold(_lock); }
		_text_wake.notify_one();
		_game_wait([&] { return _tail.load() == head; });
	}

private:
	template <typename Ready>
	void _game_wait(Ready ready) {
		// An awake text side is usually about to get there.
		if (!_text_sleeps.load() && _linger(ready)) {
			return;
		}
		std::unique_lock<std::mutex> hold(_lock);
		_game_sleeps.store(true);
		if (_text_sleeps.load()) {
			_text_wake.notify_one();  // what it waits for is here: it holds the game up now
		}
		_game_wake.wait(hold, ready);
		_game_sleeps.store(false);
	}

	// Entries come every microsecond or two while a game plays: rather than be woken for each (a
	// system call on the game's side each time), the text side sleeps once it has caught up and is
	// woken when a batch has come, when the game waits for room or asks for everything so far, or
	// when it is stopped. An idle recorder's thread costs nothing.
	void _run() {
		std::uint64_t tail = 0;
		for (;;) {
			if (_stop.load(std::memory_order_relaxed)) {
				return;
			}
			std::uint64_t head = _head.load(std::memory_order_acquire);
			if (head == tail && _linger([&] {
				    head = _head.load(std::memory_order_acquire);
				    return head != tail || _stop.load(std::memory_order_relaxed);
			    })) {
				continue;
			}
			if (head == tail) {
				std::unique_lock<std::mutex> hold(_lock);
				_text_sleeps.store(true);
				_text_wake.wait(hold, [&] { return _stop.load() || _head.load() != tail; });
				_text_sleeps.store(false);
				continue;
			}
			for (; tail != head; ++tail) {
				if (_stop.load(std::memory_order_relaxed)) {
					return;
				}
				_owner->_write(_entries[tail % RING_ENTRIES]);
				_tail.store(tail + 1);
				if (_game_sleeps.load()) {
					{ const std::lock_guard<std::mutex> hold(_lock); }
					_game_wake.notify_one();
				}
			}
		}
	}

	// While a game plays the next entry comes within a microsecond or two, and a side that waits
	// for the other seldom waits longer: it looks a while before it sleeps, so the other seldom has
	// to wake it (a system call on the waker's side, and the sleeper's wake-up, each time). True
	// once ready() holds.
	template <typename Ready>
	bool _linger(Ready ready) const {
		if (!_may_linger) {
			return false;  // one processor: looking would only keep the other side from running
		}
		const auto until = std::chrono::steady_clock::now() + LINGER;
		for (;;) {
			for (int i = 0; i < LINGER_LOOKS; ++i) {
				if (ready()) {
					return true;
				}
#if defined(__x86_64__) || defined(__i386__)
				__builtin_ia32_pause();
#endif
			}
			if (std::chrono::steady_clock::now() >= until) {
				return false;
			}
		}
	}
	static constexpr std::chrono::microseconds LINGER{30};
	static constexpr int LINGER_LOOKS = 32;

	// Whether the process may run on more than one processor.
	static bool _several_processors() {
		cpu_set_t set;
		CPU_ZERO(&set);
		return ::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
	}

	CaptureRecorder* _owner;
	const bool _may_linger = _several_processors();
	std::vector<Entry> _entries;
	alignas(LINE) std::atomic<std::uint64_t> _head{0};  // entries published
	std::uint64_t _seen_tail = 0;                       // the game's last look at _tail
	// Read by the text side after every entry, seldom written: kept off the head's line, which the
	// game writes for every entry.
	alignas(LINE) std::atomic<bool> _game_sleeps{false};
	std::atomic<bool> _stop{false};
	alignas(LINE) std::atomic<std::uint64_t> _tail{0};  // entries written
	alignas(LINE) std::atomic<bool> _text_sleeps{false};
	alignas(LINE) std::mutex _lock;
	std::condition_variable _text_wake;
	std::condition_variable _game_wake;
	std::thread _thread;
};

namespace {
std::mutex kept_ring_lock;
}  // namespace

std::unique_ptr<CaptureRecorder::Ring>& CaptureRecorder::_kept_ring() {
	// Made by the first recorder, so it outlives them all and its thread is stopped at exit.
	static std::unique_ptr<Ring> kept;
	return kept;
}

std::unique_ptr<CaptureRecorder::Ring> CaptureRecorder::_take_kept_ring(CaptureRecorder& owner) {
	std::unique_ptr<Ring> ring;
	{
		const std::lock_guard<std::mutex> hold(kept_ring_lock);
		ring = std::move(_kept_ring());
	}
	if (ring) {
		ring->adopt(owner);
	}
	return ring;
}

void CaptureRecorder::_keep_ring(std::unique_ptr<Ring> ring) {
	// A ring still holding entries would write them for a recorder that is gone; one more than the
	// slot holds is stopped here, outside the lock.
	if (ring && ring->idle()) {
		const std::lock_guard<std::mutex> hold(kept_ring_lock);
		if (!_kept_ring()) {
			_kept_ring() = std::move(ring);
		}
	}
}

CaptureRecorder::CaptureRecorder() : _text(RECORD_DEPTH) {
	TextBuffer kept = Kept::one().buffer();
	_text.hand_over(kept);
	_ring = _take_kept_ring(*this);
	if (!_ring) {
		_ring = std::make_unique<Ring>(*this);
	}
}

// What was given is written out first (a writer may still want it); then the ring, idle, is kept
// for the next recorder or stopped: its thread writes into the members below.
CaptureRecorder::~CaptureRecorder() {
	_wait();
	_keep_ring(std::move(_ring));
	if (_sink != nullptr) {
		_sink->_feeder = nullptr;
	}
	TextBuffer left;
	_text.hand_over(left);
	Kept::one().keep(std::move(left));
}

CaptureRecorder::Entry& CaptureRecorder::_claim() { return _ring->claim(); }

void CaptureRecorder::_publish() { _ring->publish(); }

void CaptureRecorder::_wait() { _ring->drain(); }

void CaptureRecorder::stream_to(CaptureWriter* writer, std::size_t chunk) {
	_wait();
	if (_sink != nullptr) {
		_sink->_feeder = nullptr;
	}
	_sink = writer;
	_chunk = chunk;
	if (_sink != nullptr) {
		if (_sink->_feeder != nullptr && _sink->_feeder != this) {
			_sink->_feeder->stream_to(nullptr);
		}
		_sink->_feeder = this;
	}
}

void CaptureRecorder::begin(std::int64_t game_seed, const std::vector<std::string>& names,
                            const std::vector<std::string>& personalities, const HouseRules& rules,
                            std::string_view mode) {
	Entry& entry = _claim();
	entry.kind = Entry::Kind::BEGIN;
	entry.seed = game_seed;
	entry.names = names;
	entry.personalities = personalities;
	entry.rules = rules;
	entry.mode = std::string(mode);
	_publish();
}

void CaptureRecorder::round_dealt(const GameState& dealt) {
	Entry& entry = _claim();
	entry.kind = Entry::Kind::DEAL;
	entry.keep_state(dealt);
	_publish();
}

void CaptureRecorder::action_applied(const GameState& before, int actor, const MoveList& legal, const Json& action,
                                     const ParsedAction* chosen, Player& player, const EventList& events,
                                     const Json& batch) {
	Entry& entry = _claim();
	entry.kind = Entry::Kind::ACTION;
	entry.view.take(before, actor);
	entry.actor = actor;
	entry.legal.assign_moves(legal);
	entry.typed = chosen != nullptr;
	auto* bot = dynamic_cast<Bot*>(&player);
	entry.bot = bot != nullptr;
	if (entry.typed) {
		entry.chosen_type = chosen->type;
		entry.chosen_cards.assign(chosen->cards.begin(), chosen->cards.end());
		entry.chosen_suit = chosen->demand_suit;
		entry.chosen_card = chosen->demand_card;
		entry.events = events;
		if (bot != nullptr) {
			bot->take_last_report(entry.report);
		}
	} else {
		entry.action = action;
		entry.batch = batch;
		if (bot != nullptr) {
			entry.decision = bot->explain(before.view_for(actor), legal.to_json());
		}
	}
	_publish();
}

void CaptureRecorder::round_ended(const GameState& end) {
	Entry& entry = _claim();
	entry.kind = Entry::Kind::ROUND_END;
	entry.keep_state(end);
	_publish();
}

std::string_view CaptureRecorder::finish() {
	Entry& entry = _claim();
	entry.kind = Entry::Kind::FINISH;
	_publish();
	if (_sink != nullptr) {
		return {};
	}
	_wait();
	return _text.text();
}

void CaptureRecorder::_write(Entry& entry) {
	switch (entry.kind) {
		case Entry::Kind::BEGIN:
			_begin(entry);
			break;
		case Entry::Kind::DEAL:
			_round_dealt(*entry.state);
			break;
		case Entry::Kind::ACTION:
			_action(entry);
			break;
		case Entry::Kind::ROUND_END:
			if (_in_round) {
				_close_round(*entry.state);
			}
			break;
		case Entry::Kind::FINISH:
			_finish();
			break;
	}
}

void CaptureRecorder::_begin(Entry& entry) {
	_text.reset(RECORD_DEPTH);
	if (_sink != nullptr) {
		_sink->open_record(_text);
	}
	_seed = entry.seed;
	_names.swap(entry.names);
	_personalities.swap(entry.personalities);
	_rules = entry.rules.to_dict();
	_mode.swap(entry.mode);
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

void CaptureRecorder::_round_dealt(const GameState& dealt) {
	if (!_started) {
		_header(dealt.player_count());
	}
	if (_in_round) {
		_close_round(dealt);
	}
	// Between rounds everything written is final (unless the round just closed may be cut).
	if (_sink != nullptr && !_cutting && _text.size() >= _chunk) {
		_sink->take(_text);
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

void CaptureRecorder::_action(const Entry& entry) {
	const int actor = entry.actor;
	_cutting = false;
	++_round_actions;
	_text.item();
	_text.begin_object();
	_text.key(K_ENTRY_ACTION);
	if (!entry.typed) {
		_text.json(entry.action);
	} else if (entry.chosen_type == MoveType::UNKNOWN) {
		_text.begin_object();
		_text.end_object();
	} else {
		write_move(_text, entry.chosen());
	}
	if (entry.bot) {
		_text.key(K_ENTRY_DECISION);
		if (entry.typed) {
			Bot::write_report(_text, entry.report, entry.legal);
		} else {
			_text.json(entry.decision);
		}
	}
	_text.key(K_ENTRY_EVENTS);
	if (entry.typed) {
		write_events(_text, entry.events);
	} else {
		_text.json(entry.batch);
	}
	_text.key(K_ENTRY_HAND);
	_text.cards(entry.view.hand());
	_text.key(K_ENTRY_LEGAL);
	write_moves(_text, entry.legal);
	_text.key(K_ENTRY_PLAYER);
	_text.number(actor);
	_text.key(K_ENTRY_PUBLIC);
	entry.view.write_public(_text);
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

void CaptureRecorder::_finish() {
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
	if (_sink != nullptr) {
		_sink->close_record(_text);
	}
}

bool CaptureWriter::finish() {
	_settle();
	if (!_stream) {
		return false;
	}
	const bool written = _stream->finish(_count > 0);
	_stream.reset();
	std::error_code ec;
	if (!written) {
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
	_settle();
	if (_stream) {
		_stream.reset();
		std::error_code ec;
		fs::remove(_temp, ec);
	}
}

}  // namespace kadi
