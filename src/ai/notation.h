#pragma once
// Capture files ("kadi-notation", version 1): whole played games for later study. A file is one
// object {"format", "version", "meta", "records"}; each record is one game with its seed, seats,
// rules and rounds, and each round holds the dealt hands and one entry per applied action (who
// acted, the hand, the public view, the legal moves, a bot's decision report and the events that
// followed). Keys are written in ascending order at every level with one tab per level, so the
// same records always give the same text. See capture_keys.h for the layout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/capture_keys.h"
#include "engine/house_rules.h"
#include "platform/json.h"
#include "players/match_runner.h"
#include "players/record_text.h"

namespace kadi {

class Notation {
public:
	static constexpr std::string_view FORMAT = "kadi-notation";
	static constexpr int VERSION = 1;

	// A seat view without its "hand"; every other key is copied unchanged.
	static Json public_view(const Json& view);

	// One record from an outcome played with capture on (one decision record per applied action).
	// names and personalities hold one entry per seat; mode is "round" or "match".
	static Json from_outcome(const MatchRunner::Outcome& outcome, std::int64_t game_seed,
	                         const std::vector<std::string>& names, const std::vector<std::string>& personalities,
	                         const HouseRules& rules, std::string_view mode);
	// The same, taking the outcome's decision records instead of copying them.
	static Json from_outcome(MatchRunner::Outcome&& outcome, std::int64_t game_seed,
	                         const std::vector<std::string>& names, const std::vector<std::string>& personalities,
	                         const HouseRules& rules, std::string_view mode);

	// Writes one capture file holding the records; false when the file cannot be written.
	static bool save(const std::filesystem::path& path, const Json& records);

	// {"bot_version", "commit", "weights"}: the bots' version, the source tree's short revision
	// ("" outside a work tree) and the SHA-256 of the shipped weights file ("" when it is missing).
	static Json capture_meta();

	// The file's top object; an empty object when the file is absent, unreadable, not JSON or not
	// an object. Neither "format" nor "version" is checked: each reader decides what it accepts.
	static Json load(const std::filesystem::path& path);

	// A deep copy with every object's keys in ascending order; arrays keep their order.
	static Json _sorted(const Json& value);

	// Where save writes: a path that is neither absolute nor inside the per-user or the shipped
	// data folder is taken inside the shipped data folder, made absolute.
	static std::filesystem::path resolve(const std::filesystem::path& path);
};

// Writes a capture file record by record, so a long series never holds every game in memory. The
// text is exactly what Notation::save writes for the same records. Everything goes to a temporary
// file beside the target, which finish() renames into place; a writer dropped before finish()
// leaves no file behind. The file is written on a thread of the writer's own while the caller goes
// on (the revision stamp and weights digest of its head included), so the wait at finish() is
// only for what was handed over last.
class CaptureRecorder;

class CaptureWriter {
public:
	// Resolves the path as Notation::save does, creates the folders and opens the temporary file.
	explicit CaptureWriter(const std::filesystem::path& path);
	~CaptureWriter();
	CaptureWriter(const CaptureWriter&) = delete;
	CaptureWriter& operator=(const CaptureWriter&) = delete;

	bool is_open() const { return _stream != nullptr; }
	void add(Json record);
	// A record already in text, as CaptureRecorder::finish gives it.
	void add_text(std::string_view record);
	// A record streamed while it is written (CaptureRecorder::stream_to): open_record puts what
	// goes before it into the record's empty text, take hands the text so far to the file (the
	// text goes on in another buffer, its nesting kept) and close_record hands the rest and counts
	// the record.
	void open_record(RecordText& text) const;
	void take(RecordText& text);
	void close_record(RecordText& text);
	std::size_t count() const;
	// Completes the file; false when anything could not be written (then no file is left).
	bool finish();
	// Why the path was refused (a device or other special file stands there); "" otherwise.
	const std::string& error() const { return _error; }
	// Drops what was written.
	void discard();

private:
	class Stream;
	friend class CaptureRecorder;

	// Waits until the recorder streaming here has handed over everything it was given.
	void _settle() const;

	std::filesystem::path _target;
	std::filesystem::path _temp;
	std::unique_ptr<Stream> _stream;  // the open file and its writing thread
	RecordText _text;                 // one record's text, its buffer kept across records
	std::size_t _count = 0;
	std::string _error;
	CaptureRecorder* _feeder = nullptr;  // the recorder streaming here, if any
};

// Writes one capture record as its game is played: MatchRunner's recorder, taking the typed state,
// moves and events straight into the record's text. The text is the one CaptureWriter::add writes
// for Notation::from_outcome's record of the same run played with capture on, without building
// the decision records' dictionaries. The calls only copy what a step's text needs into a ring of
// kept entries; a thread of the recorder's own turns them into text in order, so the game goes on
// meanwhile (it waits only while the ring is full).
class CaptureRecorder final : public RunRecorder {
public:
	CaptureRecorder();
	~CaptureRecorder() override;
	CaptureRecorder(const CaptureRecorder&) = delete;
	CaptureRecorder& operator=(const CaptureRecorder&) = delete;

	// Starts a record: names and personalities hold one entry per seat; mode is "round" or "match".
	void begin(std::int64_t game_seed, const std::vector<std::string>& names,
	           const std::vector<std::string>& personalities, const HouseRules& rules, std::string_view mode);
	void round_dealt(const GameState& dealt) override;
	void action_applied(const GameState& before, int actor, const MoveList& legal, const Json& action,
	                    const ParsedAction* chosen, Player& player, const EventList& events,
	                    const Json& batch) override;
	void round_ended(const GameState& end) override;
	// Completes the record of a finished run; its text, for CaptureWriter::add_text, stays valid
	// until the next begin. When streaming, "" is returned at once: the record reaches the writer
	// as its text is made, and the writer waits for it before it counts, adds or finishes.
	std::string_view finish();
	// Records begun from now on go to writer as they are written: each whole at its end, and a
	// record longer than chunk bytes also in chunks handed over between its rounds. nullptr goes
	// back to whole records. A writer dropped first takes itself out of the recorder.
	static constexpr std::size_t STREAM_CHUNK = std::size_t{1} << 18;
	void stream_to(CaptureWriter* writer, std::size_t chunk = STREAM_CHUNK);

private:
	struct Entry;
	class Ring;
	friend class CaptureWriter;

	// Entries made and handed to the text side; with no thread to be had, they are written at once.
	Entry& _claim();
	void _publish();
	// Returns once every entry so far is text (and, when streaming, with the writer).
	void _wait();
	// The text side: one entry, in the order the calls came.
	void _write(Entry& entry);
	void _begin(Entry& entry);
	void _round_dealt(const GameState& dealt);
	void _action(const Entry& entry);
	void _finish();
	void _header(int players);
	void _close_round(const GameState& end);

	// A ring (its thread and warm entries) given back by a recorder, for the next one the process
	// makes: a series of captures then starts no thread and allocates no entries.
	static std::unique_ptr<Ring> _take_kept_ring(CaptureRecorder& owner);
	static void _keep_ring(std::unique_ptr<Ring> ring);
	static std::unique_ptr<Ring>& _kept_ring();

	std::unique_ptr<Ring> _ring;
	// Below: the text side's own while entries wait (the caller's thread sets _sink only once the
	// ring is empty).
	RecordText _text;
	CaptureWriter* _sink = nullptr;
	std::size_t _chunk = STREAM_CHUNK;
	GameState _dealt;  // the open round's deal, whose hands the round lists after its actions
	std::int64_t _seed = 0;
	std::vector<std::string> _names;
	std::vector<std::string> _personalities;
	Json _rules;
	std::string _mode;
	bool _started = false;   // the record's keys before "rounds" are written
	bool _in_round = false;
	int _round = -1;
	int _round_actions = 0;
	std::size_t _round_mark = 0;  // where the open round's text begins, its separator included
	// Where the rounds dealt after the last action begin: a record keeps none of them but the first.
	std::size_t _cut = 0;
	bool _cutting = false;
};

}  // namespace kadi
