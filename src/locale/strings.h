#pragma once
// The string tables: a dotted key ("home.offline") becomes the text shown to the player, in the
// current language, optionally through a regional terms overlay. One language and one overlay hold
// for the whole program. Tables are flat JSON objects in the shipped data folder:
//   locale/<code>.json          one language; "en" backs every other
//   locale/terms/<name>.json    an overlay holding only the keys it changes
// Each file names itself under "_meta.name". Lookup order: overlay, current language, "en"; a key
// none of them holds shows as the key itself, with a "[strings]" warning.
#include <string>
#include <string_view>
#include <vector>

#include "locale/text_format.h"

namespace kadi {

class Strings {
public:
	static constexpr std::string_view DIR = "locale/";
	static constexpr std::string_view TERMS_DIR = "locale/terms/";
	static constexpr std::string_view FALLBACK = "en";
	static constexpr std::string_view LOG_TAG = "strings";

	static void set_locale(std::string_view code);
	static void set_terms(std::string_view name);
	static std::string locale();
	static std::string terms();

	// The template for key, its placeholders filled from args in order ("%s", "%d" in the printf
	// manner). With no args, or an empty template, the template comes back as typed.
	static std::string text(std::string_view key, const TextArgs& args = {});
	// Whether the overlay, the current language or "en" holds key. Never warns.
	static bool has(std::string_view key);

	// Language codes / terms names that have a file, sorted.
	static std::vector<std::string> available();
	static std::vector<std::string> terms_available();
	// Display names, read from the file afresh; the code or name itself when it has none.
	static std::string name_of(std::string_view code);
	static std::string terms_name_of(std::string_view name);

	// Forgets every table read so far; the current language and terms stay chosen.
	static void reload();

	// A language code or terms name is a plain file stem: letters, digits, '_' and '-' only, so a
	// name from the settings file or a switch can never reach outside the tables' folders.
	static bool is_valid_name(std::string_view name);
};

}  // namespace kadi
