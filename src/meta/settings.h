#pragma once
// The player's preferences and the house rules of their local games, kept in "settings.json" in the
// per-user folder ("settings_<profile>.json" under the last "--profile" switch).
//
// The live settings are one process-wide dictionary: defaults merged with the file at first use.
// Keys the program does not know stay in it and are written back. Stored values are never rejected;
// every accessor converts and clamps on read, and a value of the wrong kind reads as its default.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/house_rules.h"
#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

class SettingsStore {
public:
	// Also the table's default pause before a bot moves.
	static constexpr double DEFAULT_THINK_SECONDS = 2.0;
	static constexpr int MIN_PLAYERS = 2;
	static constexpr int MAX_PLAYERS = 4;

	// The settings file; worked out from the user arguments on first use and kept after.
	static std::filesystem::path path();
	// Points the store at another file (preview tools use a scratch file); an empty path is worked
	// out again from the user arguments on next use. The live settings are left as they are.
	static void set_path(const std::filesystem::path& path);
	// The file the given user arguments select.
	static std::filesystem::path path_for(const Arguments& args);

	// The live settings, loaded first when empty. Callers may write keys into it and then save().
	static Json& data();
	// Replaces the live settings by the defaults merged with the file. A file that exists but is not
	// a JSON object is moved aside and logged, so a later save cannot overwrite it.
	static void load_from_disk();
	// Writes the whole live dictionary; false (and a logged "could not write") when that failed, the
	// live settings staying as they are.
	static bool save();
	// Merges patch into the live settings (loading first) and saves.
	static bool apply(const Json& patch);
	// The run's overrides (the table's command-line switches): written into the live settings, so
	// every reader sees them, but never saved: save() writes what they cover instead, until the
	// person sets such a key to another value (then it is theirs and saved). Loading the file or
	// pointing the store at another one ends them.
	static void set_override(std::string_view key, const Json& value);
	static void set_rule_override(std::string_view rule, const Json& value);
	static void clear_overrides();
	// The sixteen defaults (no "player_name").
	static Json _defaults();
	// The merge rule of loading and apply: "rules" objects merge rule by rule, a "rules" that is not
	// an object is ignored, any other member replaces the base's.
	static void merge(Json& base, const Json& patch);

	// The stored house rules for a table of seats. Rules whose hands and start card do not fit the
	// deck for that many seats are refused with a "[meta]" line: the deck and hand size go back to
	// their defaults.
	static HouseRules rules(int seats = MAX_PLAYERS);
	static int players();
	static std::string terms();
	static bool reveal_bot_hands();
	// "volume_" + bus in lower case, 1.0 when absent, clamped to 0..1.
	static double volume(std::string_view bus);
	static bool haptics();
	static bool record_games();
	static std::string locale();
	static double think_seconds();
	static double anim_speed();
	static double kadi_call_seconds();
	static std::string kadi_button();
	static std::string hand_sort();
	static bool playable_first();
};

}  // namespace kadi
