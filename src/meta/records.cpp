/*
 * Books round and match results per display name and ranks them into a leaderboard. One map holds
 * the live records; data() fills it from the per-user JSON file on first access, and every booking
 * changes it and then writes the whole map back through save(). The board and a player's place on
 * it are worked out anew from the map on each call, so nothing derived needs to be kept in step.
 * The map, the loaded flag and the path override are plain globals without a lock, so calls have
 * to come from one thread at a time.
 */
#include "meta/records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "meta/meta_keys.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
using namespace record_keys;

namespace {

// Win rates closer than this rank as equal, so the name decides.
constexpr double RATE_TOLERANCE = 0.00001;

std::map<std::string, PlayerRecord> g_records;
// Tells a map that was read and found empty from one not yet read; testing the map for emptiness
// would read the file again on every access.
bool g_loaded = false;
fs::path g_path_override;

std::string key(std::string_view name) {
	return std::string(name);
}

std::int64_t count_of(const Json& value) {
	return value.is_number() ? json_int(value, 0) : 0;
}

// Counts read from a file may sit anywhere; a booking never overflows them.
void add_one(std::int64_t& count) {
	if (count < std::numeric_limits<std::int64_t>::max()) {
		++count;
	}
}

void add_to_form(PlayerRecord& record, std::string_view result) {
	record.form.emplace_back(result);
	// A form read from the file can be longer than the limit, so the excess may be more than one
	// entry: seven stored entries become eight here, and the oldest four go.
	if (record.form.size() > Records::FORM_LENGTH) {
		record.form.erase(record.form.begin(),
		                  record.form.begin() + static_cast<std::ptrdiff_t>(record.form.size() - Records::FORM_LENGTH));
	}
}

// Creates the record when the name is new. The name is written each time because one loaded from
// the file takes its name from the stored member, which need not match its key. The reference
// survives later insertions, as std::map does not move its nodes, but not a reload.
PlayerRecord& live_record(const std::string& name) {
	PlayerRecord& record = Records::data()[name];
	record.name = name;
	return record;
}

bool contains(const std::vector<int>& seats, int seat) {
	return std::find(seats.begin(), seats.end(), seat) != seats.end();
}

}  // namespace

Json PlayerRecord::to_dict() const {
	Json out = Json::object();
	out[key(BEST_STREAK)] = best_streak;
	out[key(FORM)] = form;
	out[key(KNOCKED_OUT)] = knocked_out;
	out[key(KNOCKOUTS)] = knockouts;
	out[key(MATCH_WINS)] = match_wins;
	out[key(MATCHES)] = matches;
	out[key(NAME)] = name;
	out[key(ROUNDS)] = rounds;
	out[key(STREAK)] = streak;
	out[key(WINS)] = wins;
	return out;
}

PlayerRecord PlayerRecord::from_dict(const Json& data) {
	PlayerRecord record = Records::blank(json_string(member(data, NAME), ""));
	// Pairs each key with the field it fills. A new count needs a line here as well as in
	// to_dict(), or it is lost on the next load.
	const std::pair<std::string_view, std::int64_t PlayerRecord::*> counts[] = {
		{ROUNDS, &PlayerRecord::rounds},         {WINS, &PlayerRecord::wins},
		{MATCHES, &PlayerRecord::matches},       {MATCH_WINS, &PlayerRecord::match_wins},
		{KNOCKOUTS, &PlayerRecord::knockouts},   {KNOCKED_OUT, &PlayerRecord::knocked_out},
		{STREAK, &PlayerRecord::streak},         {BEST_STREAK, &PlayerRecord::best_streak},
	};
	for (const auto& [name, field] : counts) {
		record.*field = count_of(member(data, name));
	}
	const Json& form = member(data, FORM);
	if (form.is_array()) {
		for (const Json& entry : form) {
			if (entry.is_string()) {
				record.form.push_back(entry.get<std::string>());
			}
		}
	}
	return record;
}

fs::path Records::path_for(const Arguments& args) {
	return user_dir() / profile_file_name(FILE_STEM, FILE_EXTENSION, args, ProfilePick::FIRST);
}

fs::path Records::path() {
	return g_path_override.empty() ? path_for(user_arguments()) : g_path_override;
}

// Writes nothing: changes to the live records that were not saved are dropped, and the next data()
// call reads from the new place.
void Records::use_path(const fs::path& new_path) {
	g_path_override = new_path;
	g_records.clear();
	g_loaded = false;
}

std::map<std::string, PlayerRecord>& Records::data() {
	if (!g_loaded) {
		load_from_disk();
	}
	return g_records;
}

void Records::load_from_disk() {
	g_records.clear();
	// Set before the read, so a missing or unreadable file leaves an empty map that counts as
	// loaded instead of being tried again on each access.
	g_loaded = true;
	const fs::path file = path();
	const JsonRead read = read_user_json_file(file, META_LOG_TAG);
	// A status other than OK or INVALID passes both branches: the map stays empty and the file
	// stays where it is.
	if (read.status == JsonFileStatus::OK && read.value.is_object()) {
		for (auto it = read.value.begin(); it != read.value.end(); ++it) {
			if (it->is_object()) {
				g_records[it.key()] = PlayerRecord::from_dict(*it);
			}
		}
	} else if (read.status == JsonFileStatus::INVALID || read.status == JsonFileStatus::OK) {
		// Malformed text or a foreign shape: keep it for the player rather than save over it.
		keep_file_aside(file, META_LOG_TAG);
	}
}

bool Records::save() {
	Json out = Json::object();
	// Going through data() loads the file first if nothing has yet, so an early save cannot
	// replace stored records with an empty map.
	for (const auto& [name, record] : data()) {
		out[name] = record.to_dict();
	}
	const fs::path file = path();
	if (!write_user_json_file(file, out)) {
		log_line(META_LOG_TAG, std::string(COULD_NOT_WRITE) + file.string());
		return false;
	}
	return true;
}

PlayerRecord Records::blank(std::string_view player_name) {
	PlayerRecord record;
	record.name = std::string(player_name);
	return record;
}

PlayerRecord Records::of(std::string_view player_name) {
	const auto& records = data();
	// A lookup with find() rather than [], which would add an entry for every name asked about.
	const auto it = records.find(std::string(player_name));
	return it == records.end() ? blank(player_name) : it->second;
}

// With names {"A", "", "B"}, winner 2 and knocked_out {0}: A gets a round, streak 0, form OUT and
// a knocked_out; seat 1 is skipped; B gets a round, a win, a longer streak and form WON. With
// NO_SEAT as winner no index matches, so every seated player's streak ends.
void Records::record_round(const std::vector<std::string>& names, int winner, const std::vector<int>& knocked_out) {
	for (std::size_t i = 0; i < names.size(); ++i) {
		if (names[i].empty()) {
			continue;
		}
		const int seat = static_cast<int>(i);
		const bool out = contains(knocked_out, seat);
		PlayerRecord& record = live_record(names[i]);
		add_one(record.rounds);
		if (seat == winner) {
			add_one(record.wins);
			add_one(record.streak);
			// Has to follow the raised streak, or the best would lag one win behind.
			record.best_streak = std::max(record.best_streak, record.streak);
			add_to_form(record, WON);
		} else {
			record.streak = 0;
			add_to_form(record, out ? OUT : LOST);
		}
		if (out) {
			add_one(record.knocked_out);
		}
	}
	save();
}

// Leaves rounds, streaks and form alone; those belong to record_round().
void Records::record_match(const std::vector<std::string>& names, int champion, bool knockout) {
	for (std::size_t i = 0; i < names.size(); ++i) {
		if (names[i].empty()) {
			continue;
		}
		PlayerRecord& record = live_record(names[i]);
		add_one(record.matches);
		if (static_cast<int>(i) == champion) {
			add_one(record.match_wins);
			if (knockout) {
				add_one(record.knockouts);
			}
		}
	}
	save();
}

double Records::win_rate(const PlayerRecord& record) {
	// Zero divided by zero would give NaN, which compares false with everything and would upset
	// the ranking in standings().
	if (record.rounds == 0) {
		return 0.0;
	}
	return static_cast<double>(record.wins) / static_cast<double>(record.rounds);
}

Json Records::standings() {
	// Points into the live map instead of copying; valid as long as nothing adds, removes or
	// reloads records before the board is built.
	std::vector<const PlayerRecord*> rows;
	for (const auto& [name, record] : data()) {
		if (record.rounds != 0 || record.matches != 0) {
			rows.push_back(&record);
		}
	}
	// Near-equal rates make this order not strictly transitive; the stable merge sort stays within
	// bounds and deterministic where the quicksort of std::sort would not be safe.
	std::stable_sort(rows.begin(), rows.end(), [](const PlayerRecord* a, const PlayerRecord* b) {
		if (a->match_wins != b->match_wins) {
			return a->match_wins > b->match_wins;
		}
		if (a->wins != b->wins) {
			return a->wins > b->wins;
		}
		// Reached with equal round wins, so fewer rounds played ranks higher: 3 of 4 (0.75) comes
		// before 3 of 5 (0.6). Two players without wins both have 0, and the name decides.
		const double ra = win_rate(*a);
		const double rb = win_rate(*b);
		if (std::fabs(ra - rb) >= RATE_TOLERANCE) {
			return ra > rb;
		}
		return a->name < b->name;
	});
	Json board = Json::array();
	for (const PlayerRecord* record : rows) {
		Json row = record->to_dict();
		row[key(WIN_RATE)] = win_rate(*record);
		board.push_back(sorted(row));
	}
	return board;
}

// Builds the whole board on each call. Players level on every count still get different places,
// since the name separates them.
int Records::rank_of(std::string_view player_name) {
	const Json board = standings();
	for (std::size_t i = 0; i < board.size(); ++i) {
		if (json_string(member(board[i], NAME)) == player_name) {
			return static_cast<int>(i) + 1;
		}
	}
	return 0;
}

}  // namespace kadi
