/*
 * Keeps the settings in one live JSON object and hands them out through typed accessors that
 * replace values of the wrong kind. data() loads on first use by laying the file over the built-in
 * defaults, and apply() merges a patch and saves. Two override layers remember what each value set
 * for the run replaced; save() puts those covered values back into a copy, so the file gets them
 * while the live object keeps the overrides. Loading and changing the path empty both layers, so
 * overrides have to be set after either.
 */
#include "meta/settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "meta/meta_keys.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
using namespace settings_keys;

namespace {

// Migrations of values older versions stored: a think time of 0.45 s meant "no pause", and fines of
// 2 were the old defaults of two rules that now default to no fine.
constexpr double OLD_NO_PAUSE_THINK = 0.45;
constexpr double MIGRATION_TOLERANCE = 0.00001;
constexpr int OLD_DEFAULT_FINE = 2;

constexpr double DEFAULT_VOLUME_SFX = 1.0;
constexpr double DEFAULT_VOLUME_MUSIC = 0.7;
constexpr double DEFAULT_VOLUME_AMBIENCE = 0.6;
constexpr double DEFAULT_ANIM_SPEED = 1.0;
constexpr double DEFAULT_KADI_CALL_SECONDS = 8.0;
// Reached for a bus with neither a live value nor a built-in one; the three known buses get theirs
// from the defaults at load.
constexpr double VOLUME_ABSENT = 1.0;

Json g_data;
fs::path g_path;
// The run's overrides: for each overridden key (and rule) the value set for the run and what the
// live settings held beneath it (absent when "held" is false).
struct Override {
	Json value;
	Json beneath;
	// Tells a key that was absent from one stored as null: the first is erased again on saving,
	// the second written back as null.
	bool held = false;
};
// Two layers, because rules live in a nested object: each layer is compared with and restored into
// its own holder.
std::map<std::string, Override> g_overrides;
std::map<std::string, Override> g_rule_overrides;

// Creates the object when it is missing or of another kind, so a call can change the settings
// passed in.
Json& rules_object(Json& settings) {
	Json& rules = settings[std::string(settings_keys::RULES)];
	if (!rules.is_object()) {
		rules = Json::object();
	}
	return rules;
}

void put_override(std::map<std::string, Override>& layer, Json& holder, std::string_view key, const Json& value) {
	const std::string name(key);
	// What lies beneath is noted at the first override alone. A key at 2.0 that is overridden with
	// 0.5 and then 0.1 still has 2.0 beneath, and that is what gets saved.
	if (layer.find(name) == layer.end()) {
		Override entry;
		entry.held = holder.contains(name);
		entry.beneath = entry.held ? holder[name] : Json();
		layer[name] = entry;
	}
	layer[name].value = value;
	holder[name] = value;
}

// A key the person has since set to something else is theirs now: its override ends.
void drop_changed(std::map<std::string, Override>& layer, const Json& holder) {
	for (auto it = layer.begin(); it != layer.end();) {
		const Json& now = member(holder, it->first);
		// erase() returns the following iterator, so the loop moves on by itself when an entry
		// goes and steps by hand when it stays.
		it = now == it->second.value ? std::next(it) : layer.erase(it);
	}
}

// Meant for the copy about to be written, not the live object. A key whose value differs from the
// override is left as it is.
void put_beneath(const std::map<std::string, Override>& layer, Json& holder) {
	for (const auto& [name, entry] : layer) {
		if (member(holder, name) != entry.value) {
			continue;
		}
		if (entry.held) {
			holder[name] = entry.beneath;
		} else {
			holder.erase(name);
		}
	}
}

std::string key(std::string_view name) {
	return std::string(name);
}

// A finite number as stored, else nothing.
std::optional<double> number_of(const Json& value) {
	if (!value.is_number()) {
		return std::nullopt;
	}
	const double d = value.get<double>();
	// Comparisons with NaN are false, so a NaN let through here would also slip past the clamp in
	// volume().
	return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

double number_setting(std::string_view name, double fallback) {
	return number_of(member(SettingsStore::data(), name)).value_or(fallback);
}

bool flag_setting(std::string_view name, bool fallback) {
	return json_bool(member(SettingsStore::data(), name), fallback);
}

// Changes A to Z and nothing else, independent of the system locale, so that settings keys come
// out the same on every device.
std::string lower_ascii(std::string_view text) {
	std::string out(text);
	for (char& c : out) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
	}
	return out;
}

// Has to run after merge(), which would otherwise put the old values back. It tests the stored
// text's values and changes the live ones; the file itself changes at the next save.
void migrate(Json& live, const Json& stored) {
	if (const auto think = number_of(member(stored, THINK));
	    think && std::fabs(*think - OLD_NO_PAUSE_THINK) < MIGRATION_TOLERANCE) {
		live[key(THINK)] = 0.0;
	}
	const Json& stored_rules = member(stored, RULES);
	if (!stored_rules.is_object()) {
		return;
	}
	for (const std::string_view rule : {rule_keys::KADI_FALSE_FINE, rule_keys::KADI_BROKEN_FINE}) {
		const Json& value = member(stored_rules, rule);
		// A stored fine of 2 becomes 0; a 1 or a 3 was chosen and stays.
		if (is_integral(value) && json_int(value, 0) == OLD_DEFAULT_FINE) {
			live[key(RULES)][key(rule)] = 0;
		}
	}
}

}  // namespace

fs::path SettingsStore::path_for(const Arguments& args) {
	return user_dir() / profile_file_name(FILE_STEM, FILE_EXTENSION, args, ProfilePick::LAST);
}

fs::path SettingsStore::path() {
	if (g_path.empty()) {
		g_path = path_for(user_arguments());
	}
	return g_path;
}

void SettingsStore::set_path(const fs::path& path) {
	g_path = path;
	clear_overrides();
}

// data() is evaluated before put_override() runs, so a first load, which empties both layers, is
// over by the time the entry is made.
void SettingsStore::set_override(std::string_view key, const Json& value) { put_override(g_overrides, data(), key, value); }

void SettingsStore::set_rule_override(std::string_view rule, const Json& value) {
	put_override(g_rule_overrides, rules_object(data()), rule, value);
}

// Forgets the bookkeeping and nothing more: values already written into the live settings stay
// there, and save() then treats them like any others.
void SettingsStore::clear_overrides() {
	g_overrides.clear();
	g_rule_overrides.clear();
}

Json& SettingsStore::data() {
	// An emptied object counts as not loaded, so clearing the live settings makes the next call
	// read the file again. A load cannot end empty, as the defaults are always in it.
	if (g_data.is_null() || (g_data.is_object() && g_data.empty())) {
		load_from_disk();
	}
	return g_data;
}

// Built anew on each call. It is the base that load_from_disk() merges the file onto, and volume()
// looks up a bus's built-in level here, so a new bus needs its line too.
Json SettingsStore::_defaults() {
	Json out = Json::object();
	out[key(RULES)] = HouseRules().to_dict();
	out[key(PLAYERS)] = MAX_PLAYERS;
	out[key(TERMS)] = "";
	out[key(REVEAL_BOT_HANDS)] = true;
	out[key(VOLUME_SFX)] = DEFAULT_VOLUME_SFX;
	out[key(VOLUME_MUSIC)] = DEFAULT_VOLUME_MUSIC;
	out[key(VOLUME_AMBIENCE)] = DEFAULT_VOLUME_AMBIENCE;
	out[key(HAPTICS)] = true;
	out[key(RECORD_GAMES)] = false;
	out[key(LOCALE)] = DEFAULT_LOCALE;
	out[key(THINK)] = DEFAULT_THINK_SECONDS;
	out[key(ANIM)] = DEFAULT_ANIM_SPEED;
	out[key(KADI_CALL_SECONDS)] = DEFAULT_KADI_CALL_SECONDS;
	out[key(KADI_BUTTON)] = BUTTON_RIGHT;
	out[key(HAND_SORT)] = SORT_MANUAL;
	out[key(PLAYABLE_FIRST)] = true;
	return out;
}

void SettingsStore::merge(Json& base, const Json& patch) {
	if (!patch.is_object()) {
		return;
	}
	if (!base.is_object()) {
		base = Json::object();
	}
	// A null in the patch is stored as null; it does not remove the key.
	for (auto it = patch.begin(); it != patch.end(); ++it) {
		if (it.key() == RULES) {
			if (!it->is_object()) {
				continue;
			}
			Json& rules = base[it.key()];
			if (!rules.is_object()) {
				rules = Json::object();
			}
			// Rules the patch does not mention keep their values: {a: 1, b: 2} patched with {b: 5}
			// gives {a: 1, b: 5}. Replacing the object whole would lose the defaults of rules
			// missing from the file.
			for (auto rule = it->begin(); rule != it->end(); ++rule) {
				rules[rule.key()] = *rule;
			}
			continue;
		}
		base[it.key()] = *it;
	}
}

void SettingsStore::load_from_disk() {
	Json live = _defaults();
	const fs::path file = path();
	JsonRead read = read_user_json_file(file, META_LOG_TAG);
	if (read.status == JsonFileStatus::OK && read.value.is_object()) {
		merge(live, read.value);
		migrate(live, read.value);
	} else if (read.status == JsonFileStatus::INVALID || read.status == JsonFileStatus::OK) {
		// Malformed text or a foreign shape: keep it for the player rather than save over it.
		keep_file_aside(file, META_LOG_TAG);
	}
	g_data = std::move(live);
	// The entries describe the replaced object; kept, they could make save() write its old values
	// over those just loaded.
	clear_overrides();
}

bool SettingsStore::save() {
	const fs::path file = path();
	// The run's overrides stay out of the file: it gets what they cover.
	Json saved = data();
	// Must come before put_beneath(). Say a key held 2.0 and is overridden with 0.0: while it
	// reads 0.0 the file gets 2.0, but once the person picks 1.5 the entry ends here and 1.5 is
	// written.
	drop_changed(g_overrides, saved);
	if (g_rule_overrides.size() > 0) {
		drop_changed(g_rule_overrides, member(saved, settings_keys::RULES));
	}
	put_beneath(g_overrides, saved);
	// Without this test rules_object() would add an empty "rules" to the file of settings that
	// have none.
	if (!g_rule_overrides.empty()) {
		put_beneath(g_rule_overrides, rules_object(saved));
	}
	if (!write_user_json_file(file, saved)) {
		log_line(META_LOG_TAG, std::string(COULD_NOT_WRITE) + file.string());
		return false;
	}
	return true;
}

// The patch stays in the live settings even when saving fails; false says that it did not reach
// the file.
bool SettingsStore::apply(const Json& patch) {
	merge(data(), patch);
	return save();
}

// The fallback is returned and not stored, so the chosen rules stay in the settings and apply
// again at a table they fit. The line is logged on each call that falls back.
HouseRules SettingsStore::rules(int seats) {
	const HouseRules rules = HouseRules::from_dict(member(data(), RULES));
	if (rules.deal_fits(seats)) {
		return rules;
	}
	// A deck too small for the hands would deal a round that makes no sense (one seat left holding
	// everything): say so and deal the default way.
	log_line(META_LOG_TAG, std::string(RULES_DO_NOT_DEAL_HANDS) + std::to_string(rules.hand_size) +
	                           std::string(RULES_DO_NOT_DEAL_SEATS) + std::to_string(seats) +
	                           std::string(RULES_DO_NOT_DEAL_DECK) + std::to_string(rules.total_deck_size()) +
	                           std::string(RULES_DO_NOT_DEAL_FALLBACK));
	return rules.with_default_deal();
}

int SettingsStore::players() {
	const Json& value = member(data(), PLAYERS);
	const std::int64_t count = value.is_number() ? json_int(value, MAX_PLAYERS) : MAX_PLAYERS;
	// Clamped before narrowing to int, so a huge count cannot wrap into a valid one: 9 gives 4, 0
	// gives 2, and a value that is not a number gives 4.
	return static_cast<int>(std::clamp<std::int64_t>(count, MIN_PLAYERS, MAX_PLAYERS));
}

std::string SettingsStore::terms() {
	return json_string(member(data(), TERMS), "");
}

bool SettingsStore::reveal_bot_hands() {
	return flag_setting(REVEAL_BOT_HANDS, true);
}

// A stored 1.7 reads as 1, and a text stored for the music bus as 0.7. The temporary from
// _defaults() lives until the end of its expression, long enough for number_of() to copy the
// number out.
double SettingsStore::volume(std::string_view bus) {
	const std::string name = std::string(VOLUME_PREFIX) + lower_ascii(bus);
	const Json& value = member(data(), name);
	double level = VOLUME_ABSENT;
	if (!value.is_null()) {
		// A value of the wrong kind reads as the bus's built-in level.
		level = number_of(value).value_or(number_of(member(_defaults(), name)).value_or(VOLUME_ABSENT));
	}
	return std::clamp(level, 0.0, 1.0);
}

bool SettingsStore::haptics() {
	return flag_setting(HAPTICS, true);
}

bool SettingsStore::record_games() {
	return flag_setting(RECORD_GAMES, false);
}

std::string SettingsStore::locale() {
	return json_string(member(data(), LOCALE), DEFAULT_LOCALE);
}

// Like the two durations below, negative values read as 0 and there is no upper limit.
double SettingsStore::think_seconds() {
	return std::max(0.0, number_setting(THINK, DEFAULT_THINK_SECONDS));
}

double SettingsStore::anim_speed() {
	return std::max(0.0, number_setting(ANIM, DEFAULT_ANIM_SPEED));
}

double SettingsStore::kadi_call_seconds() {
	return std::max(0.0, number_setting(KADI_CALL_SECONDS, DEFAULT_KADI_CALL_SECONDS));
}

std::string SettingsStore::kadi_button() {
	// Any text other than the left choice reads as right, so callers have just two cases to
	// handle; hand_sort() works the same way.
	return json_string(member(data(), KADI_BUTTON)) == BUTTON_LEFT ? std::string(BUTTON_LEFT)
	                                                                : std::string(BUTTON_RIGHT);
}

std::string SettingsStore::hand_sort() {
	return json_string(member(data(), HAND_SORT)) == SORT_AUTO ? std::string(SORT_AUTO) : std::string(SORT_MANUAL);
}

bool SettingsStore::playable_first() {
	return flag_setting(PLAYABLE_FIRST, true);
}

}  // namespace kadi
