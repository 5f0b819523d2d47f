#pragma once
// Local records: for every display name that has sat at a table on this device, rounds and matches
// played and won, knockouts, streaks and the form of the last few rounds, ranked into the local
// leaderboard. Kept in "records.json" in the per-user folder ("records_<profile>.json" under the
// first "--profile" switch), one member per display name.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

struct PlayerRecord {
	std::string name;
	std::int64_t rounds = 0;
	std::int64_t wins = 0;
	std::int64_t matches = 0;
	std::int64_t match_wins = 0;
	std::int64_t knockouts = 0;     // matches won under the knockout rule
	std::int64_t knocked_out = 0;   // rounds after which the player left the match
	std::int64_t streak = 0;
	std::int64_t best_streak = 0;
	std::vector<std::string> form;  // oldest first; WON, LOST or OUT

	// The ten members, keys in ascending order.
	Json to_dict() const;
	// A blank record with the stored "name", then every member present; counts that are not
	// numbers read as 0, a form that is not a list as empty, form entries that are not texts are
	// dropped.
	static PlayerRecord from_dict(const Json& data);

	bool operator==(const PlayerRecord&) const = default;
};

class Records {
public:
	static constexpr std::size_t FORM_LENGTH = 4;
	static constexpr std::string_view WON = "won";
	static constexpr std::string_view LOST = "lost";
	static constexpr std::string_view OUT = "out";
	// Seat number for "no winner" / "no champion".
	static constexpr int NO_SEAT = -1;

	// The override when set, else the file the user arguments select.
	static std::filesystem::path path();
	static std::filesystem::path path_for(const Arguments& args);
	// Sets the override ("" returns to the normal name), forgets the live records and marks them
	// unread.
	static void use_path(const std::filesystem::path& new_path);

	// The live records, read on first use.
	static std::map<std::string, PlayerRecord>& data();
	// Re-reads the file. A file that exists but is not a JSON object is moved aside and logged.
	static void load_from_disk();
	// Writes the whole map; false (and a logged "could not write") when that failed.
	static bool save();

	static PlayerRecord blank(std::string_view player_name = {});
	// A copy of the player's record, or a blank one with that name; nothing is stored.
	static PlayerRecord of(std::string_view player_name);

	// names: one display name per seat, "" for an empty seat; winner and champion are seat numbers
	// (NO_SEAT for none). Each booking saves.
	static void record_round(const std::vector<std::string>& names, int winner,
	                         const std::vector<int>& knocked_out = {});
	static void record_match(const std::vector<std::string>& names, int champion, bool knockout);

	// The board: every record with a round or a match, each with "win_rate" added, ranked by match
	// wins, then round wins, then win rate, then name.
	static Json standings();
	static double win_rate(const PlayerRecord& record);
	// 1-based place on the board, 0 when not on it.
	static int rank_of(std::string_view player_name);
};

}  // namespace kadi
