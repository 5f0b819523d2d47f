#pragma once
// The table's capture writer: one "kadi-notation" record per table, built round by round and
// action by action as the table plays, and written whole at every round end and when the table
// goes (so a run cut off mid-round keeps the rounds so far). The record sits in memory: a write that
// fails is reported on the error stream and tried again at the next flush.
//
// The file is written through a temporary file renamed into place, so a reader never sees half a
// capture. Without a "--capture" path it is "captures/table-<seed>.json"; when that name is taken
// by an earlier run the first free "table-<seed>-<n>.json" is claimed instead, so two runs with one
// "--seed" never overwrite each other. A path given on the command line is written as given.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/table/table_seams.h"
#include "platform/json.h"

namespace kadi {

class TableCaptureWriter final : public TableCapture {
public:
	// The folder and name pattern of the default place (relative: the capture format's writer
	// resolves it).
	static constexpr std::string_view DEFAULT_FOLDER = "captures";
	static constexpr std::string_view DEFAULT_NAME = "table-%d.json";
	static constexpr std::string_view COUNTED_NAME = "table-%d-%d.json";
	// Counted names tried before the default place is given up as unwritable.
	static constexpr int MAX_COUNTED_NAMES = 10000;

	// path: the "--capture" path, "" for the default place.
	explicit TableCaptureWriter(std::string path);

	void round_started(const GameState& dealt, const Players& players, std::int64_t seed) override;
	void action_prepared(const GameState& before, int actor, Player& player, const Json& action) override;
	void action_applied(const Json& events, const GameState& after) override;
	void flush() override;

	// The record as it stands (without "log") and the capture notes.
	const Json& record() const { return _record; }
	const std::vector<std::string>& notes() const { return _notes; }
	// Where the last flush wrote (or tried to); empty before the first.
	const std::filesystem::path& written_path() const { return _target; }

	// Adds a note line and prints it with the capture tag.
	void _capture_note(const std::string& line);

private:
	// The default place, claimed by creating the file there (a taken name is never reused).
	std::filesystem::path _claim_default_target() const;

	std::string _path;
	Json _record;
	std::vector<std::string> _notes;
	// The entry of the action on its way to the engine; dropped when the engine refuses it.
	std::optional<Json> _pending;
	std::filesystem::path _target;
	// Something changed since the file was last written whole (the close of a table just after its
	// round end writes nothing new).
	bool _unwritten = false;
};

// Puts the capture writer in force for every table the program makes.
void install_table_capture();

}  // namespace kadi
