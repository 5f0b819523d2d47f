/*
 * Keeps one program-wide cache of the chosen names and the tables read so far, and answers text
 * and has from it through a single lookup. Tables are read on first need and then stay until
 * reload. The listing and display-name calls go to the disk each time and leave the cache alone.
 */
#include "locale/strings.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "locale/string_keys.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace fs = std::filesystem;

namespace {

// Longest code or terms name taken as a file stem.
constexpr std::size_t MAX_NAME_LENGTH = 64;

using Table = Json;  // a flat object, or an empty object for a file that could not be used

// std::less<> lets the maps be searched with a string_view without building a string first. An
// empty terms name means no overlay is in use.
struct TableCache {
	std::map<std::string, Table, std::less<>> languages;
	std::map<std::string, Table, std::less<>> overlays;
	std::string locale = std::string(Strings::FALLBACK);
	std::string terms;
};

TableCache& cache() {
	static TableCache instance;
	return instance;
}

// The code becomes part of a path as it stands, so callers check it with is_valid_name first.
fs::path language_path(std::string_view code) {
	return data_dir() / std::string(Strings::DIR) / (std::string(code) + ".json");
}

fs::path terms_path(std::string_view name) {
	return data_dir() / std::string(Strings::TERMS_DIR) / (std::string(name) + ".json");
}

// Reads a language table once; a failure is recorded as an empty table so it is not retried.
const Table& language_table(std::string_view code) {
	auto& languages = cache().languages;
	if (auto it = languages.find(code); it != languages.end()) {
		return it->second;
	}
	// The empty table goes in before any check, so every early return below leaves it behind as
	// the record of the failure. A bad code is therefore logged once, not at each lookup. The
	// reference stays good while other tables are added.
	Table& table = languages.emplace(std::string(code), Json::object()).first->second;
	if (!Strings::is_valid_name(code)) {
		log_line(Strings::LOG_TAG, "not a language code: \"" + std::string(code) + "\"; using \"" +
		                               std::string(Strings::FALLBACK) + "\"");
		return table;
	}
	const fs::path path = language_path(code);
	const JsonRead read = read_json_file(path);
	if (read.status == JsonFileStatus::MISSING) {
		log_line(Strings::LOG_TAG, "no locale file at " + path.string());
		return table;
	}
	if (read.status != JsonFileStatus::OK || !read.value.is_object()) {
		log_line(Strings::LOG_TAG, path.string() + " is not a JSON object");
		return table;
	}
	table = read.value;
	return table;
}

// Reads a terms overlay once; a missing or unusable file is silently no overlay.
const Table& overlay_table(std::string_view name) {
	auto& overlays = cache().overlays;
	if (auto it = overlays.find(name); it != overlays.end()) {
		return it->second;
	}
	Table& table = overlays.emplace(std::string(name), Json::object()).first->second;
	if (!Strings::is_valid_name(name)) {
		return table;
	}
	const JsonRead read = read_json_file(terms_path(name));
	if (read.status == JsonFileStatus::OK && read.value.is_object()) {
		table = read.value;
	}
	return table;
}

// A table entry counts only when it is a text; any other value is treated as absent.
const std::string* entry(const Table& table, std::string_view key) {
	const Json& value = member(table, key);
	// Points into the cached table instead of copying, so the result holds only until reload
	// clears that table.
	return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

const std::string* lookup(std::string_view key, bool read_fallback_always) {
	TableCache& c = cache();
	if (!c.terms.empty()) {
		// An overlay hit ends the search before the language tables are touched.
		if (const std::string* found = entry(overlay_table(c.terms), key)) {
			return found;
		}
	}
	// Reading a table may add map nodes; std::map never moves the entries already found.
	const std::string current = c.locale;
	const std::string* found = entry(language_table(current), key);
	if (current != Strings::FALLBACK || read_fallback_always) {
		const std::string* fallback = entry(language_table(Strings::FALLBACK), key);
		// "en" fills in only where the current language has no text at all. An empty text still
		// counts as found, so it hides the "en" wording.
		if (found == nullptr) {
			found = fallback;
		}
	}
	return found;
}

std::vector<std::string> list_stems(const fs::path& folder) {
	// The set sorts the names and merges doubles, such as a folder holding both "en.json" and
	// "en.json.remap".
	std::set<std::string> names;
	std::error_code ec;
	fs::directory_iterator it(folder, ec);
	// A folder that is missing or cannot be opened gives an empty list, not an exception.
	if (ec) {
		return {};
	}
	for (const fs::directory_iterator end; it != end; it.increment(ec)) {
		if (ec) {
			break;
		}
		std::error_code type_ec;
		// The terms folder lies inside the language folder, so directories have to be skipped
		// here.
		if (it->is_directory(type_ec)) {
			continue;
		}
		std::string name = it->path().filename().string();
		constexpr std::string_view REMAP = ".remap";
		constexpr std::string_view JSON_END = ".json";
		// The outer ending comes off first, so "en.json.remap" becomes "en.json" and then "en".
		if (name.size() >= REMAP.size() && name.compare(name.size() - REMAP.size(), REMAP.size(), REMAP) == 0) {
			name.resize(name.size() - REMAP.size());
		}
		// Strictly longer, so a file called just ".json" does not yield an empty name.
		if (name.size() > JSON_END.size() &&
		    name.compare(name.size() - JSON_END.size(), JSON_END.size(), JSON_END) == 0) {
			names.insert(name.substr(0, name.size() - JSON_END.size()));
		}
	}
	return {names.begin(), names.end()};
}

// Reads the file directly, so listing the names of many languages does not fill the cache with
// their tables.
std::string display_name(const fs::path& path, std::string_view fallback) {
	const JsonRead read = read_json_file(path);
	if (read.status == JsonFileStatus::OK) {
		const Json& name = member(read.value, string_keys::META_NAME);
		if (name.is_string()) {
			return name.get<std::string>();
		}
	}
	return std::string(fallback);
}

}  // namespace

bool Strings::is_valid_name(std::string_view name) {
	if (name.empty() || name.size() > MAX_NAME_LENGTH) {
		return false;
	}
	// The ranges are spelled out so that the answer does not depend on the C library's locale.
	// Dots and slashes fail, which refuses "../en".
	return std::all_of(name.begin(), name.end(), [](char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
	});
}

void Strings::set_locale(std::string_view code) {
	// The code is kept even when its table cannot be used; lookups then find nothing in it and
	// fall through to "en". Reading the table now brings a file problem into the log at the
	// switch, not at the first text shown.
	cache().locale = std::string(code);
	language_table(code);
}

void Strings::set_terms(std::string_view name) {
	cache().terms = std::string(name);
	// An empty name switches the overlay off, so there is nothing to read.
	if (!name.empty()) {
		overlay_table(name);
	}
}

std::string Strings::locale() { return cache().locale; }

std::string Strings::terms() { return cache().terms; }

std::string Strings::text(std::string_view key, const TextArgs& args) {
	const std::string* found = lookup(key, false);
	if (found == nullptr) {
		log_line(LOG_TAG, "missing string: " + std::string(key));
		return std::string(key);
	}
	// Without values the template skips the formatter, so "50%%" comes back with both signs; with
	// values it would come out as "50%".
	if (found->empty() || args.empty()) {
		return *found;
	}
	return format_text(*found, args);
}

bool Strings::has(std::string_view key) { return lookup(key, true) != nullptr; }

std::vector<std::string> Strings::available() { return list_stems(data_dir() / std::string(DIR)); }

std::vector<std::string> Strings::terms_available() { return list_stems(data_dir() / std::string(TERMS_DIR)); }

std::string Strings::name_of(std::string_view code) {
	return is_valid_name(code) ? display_name(language_path(code), code) : std::string(code);
}

std::string Strings::terms_name_of(std::string_view name) {
	return is_valid_name(name) ? display_name(terms_path(name), name) : std::string(name);
}

void Strings::reload() {
	// Failed reads are forgotten too, so a file that was missing before is tried again at the next
	// lookup.
	cache().languages.clear();
	cache().overlays.clear();
}

}  // namespace kadi
