/*
 * Works out where the game connects by stacking four layers: built-in defaults, the shipped file,
 * the per-user file and the command-line switches, each winning over those before it. The result
 * is held for the whole process and built by the first accessor that asks, unless load_config()
 * was called earlier with its own arguments. Accessors convert on each read and return the
 * built-in value when the stored one is of the wrong kind. Nothing is written back to either file.
 */
#include "net/endpoints.h"

#include <limits>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
using namespace endpoint_keys;

namespace {

Json g_config;
bool g_built = false;

std::string key(std::string_view name) {
	return std::string(name);
}

// The reference may point into the live configuration, so it is good until the next load_config();
// the accessors convert it at once.
const Json& nakama_value(std::string_view name) {
	return member(member(Endpoints::data(), NAKAMA), name);
}

const Json& lan_value(std::string_view name) {
	return member(member(Endpoints::data(), LAN), name);
}

// A file may have put a number or text where a section belongs. It is replaced by an empty object
// so that a switch can still write its key; the accessors supply defaults for the rest.
Json& section(Json& config, std::string_view name) {
	if (!config.is_object()) {
		config = Json::object();
	}
	Json& out = config[key(name)];
	if (!out.is_object()) {
		out = Json::object();
	}
	return out;
}

// A layer file that does not hold an object counts as empty. Only its path is logged, never its
// text, which holds the key.
Json read_layer(const fs::path& file) {
	// Through the per-user reader, so a file that is there but cannot be read is said, not skipped.
	const JsonRead read = read_user_json_file(file, LOG_TAG);
	if (read.status == JsonFileStatus::OK && read.value.is_object()) {
		return read.value;
	}
	if (read.status == JsonFileStatus::INVALID || read.status == JsonFileStatus::OK) {
		log_line(LOG_TAG, "ignoring unreadable " + file.string());
	}
	// Covers a missing file too: an empty layer merges as no change.
	return Json::object();
}

bool starts_with(std::string_view text, std::string_view prefix) {
	// substr() cuts the length to what is there, so a text shorter than the prefix compares
	// unequal instead of throwing.
	return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Json Endpoints::defaults() {
	Json nakama = Json::object();
	nakama[key(HOST)] = DEFAULT_NAKAMA_HOST;
	nakama[key(MAX_MESSAGE_BYTES)] = DEFAULT_MAX_MESSAGE_BYTES;
	nakama[key(PORT)] = DEFAULT_NAKAMA_PORT;
	nakama[key(PUBLIC_ROOM)] = DEFAULT_PUBLIC_ROOM;
	nakama[key(SERVER_KEY)] = DEFAULT_SERVER_KEY;
	nakama[key(SSL)] = DEFAULT_NAKAMA_SSL;
	nakama[key(TIMEOUT_SECONDS)] = DEFAULT_TIMEOUT_SECONDS;
	Json lan = Json::object();
	lan[key(DISCOVERY_PORT)] = DEFAULT_DISCOVERY_PORT;
	lan[key(PORT)] = DEFAULT_LAN_PORT;
	Json out = Json::object();
	out[key(LAN)] = std::move(lan);
	out[key(NAKAMA)] = std::move(nakama);
	return out;
}

// Objects merge member by member at any depth, so a file that sets one port keeps the other keys
// of that section. Any other pairing replaces the target whole.
void Endpoints::merge_layer(Json& config, const Json& layer) {
	if (!layer.is_object()) {
		return;
	}
	if (!config.is_object()) {
		config = Json::object();
	}
	for (auto it = layer.begin(); it != layer.end(); ++it) {
		// Adds a null member when the key is new; not being an object, it then takes the layer's
		// value as it is.
		Json& target = config[it.key()];
		if (target.is_object() && it->is_object()) {
			merge_layer(target, *it);
		} else {
			target = *it;
		}
	}
}

// Reads an optional sign and the leading digits, and stops at the first other character: "8080x"
// gives 8080, "-5" gives -5, "abc" and an empty text give 0.
int Endpoints::port_number(std::string_view text) {
	std::size_t i = 0;
	bool negative = false;
	if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
		negative = text[i] == '-';
		++i;
	}
	std::int64_t value = 0;
	for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
		value = value * 10 + (text[i] - '0');
		// Capping at every digit keeps the next multiplication far inside 64 bits, however long
		// the text, and lets the negated value fit an int.
		if (value > std::numeric_limits<int>::max()) {
			value = std::numeric_limits<int>::max();
		}
	}
	return static_cast<int>(negative ? -value : value);
}

// Changes just the parts the text names. From "host:8443/" the slash is dropped, the port becomes
// 8443 and the host "host", while the SSL setting stays as the layers left it because no scheme
// was given.
void Endpoints::apply_server_value(Json& config, std::string_view value) {
	Json& nakama = section(config, NAKAMA);
	std::string_view rest = value;
	if (starts_with(rest, HTTPS_PREFIX)) {
		nakama[key(SSL)] = true;
		rest.remove_prefix(HTTPS_PREFIX.size());
	}
	if (starts_with(rest, HTTP_PREFIX)) {
		nakama[key(SSL)] = false;
		rest.remove_prefix(HTTP_PREFIX.size());
	}
	// Done before the port is split off; otherwise a text without a port, such as "host/", would
	// keep the slash in the host name.
	if (!rest.empty() && rest.back() == '/') {
		rest.remove_suffix(1);
	}
	const std::size_t colon = rest.rfind(':');
	if (colon != std::string_view::npos && colon > 0) {
		nakama[key(PORT)] = port_number(rest.substr(colon + 1));
		rest = rest.substr(0, colon);
	}
	if (!rest.empty()) {
		nakama[key(HOST)] = std::string(rest);
	}
}

void Endpoints::apply_switches(Json& config, const Arguments& args) {
	// Every position is looked at, a value included, as the table's own switches are.
	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_value = i + 1 < args.size();
		// Tested ahead of the value check because this switch takes none and so also counts as the
		// last argument. The others are ignored in last place.
		if (arg == SSL_SWITCH) {
			section(config, NAKAMA)[key(SSL)] = true;
		} else if (!has_value) {
			continue;
		} else if (arg == SERVER_SWITCH) {
			// Switches apply in the order given, so a scheme in this value and the SSL switch can
			// override each other, and the later one wins.
			apply_server_value(config, args[i + 1]);
		} else if (arg == SERVER_KEY_SWITCH) {
			section(config, NAKAMA)[key(SERVER_KEY)] = args[i + 1];
		} else if (arg == LAN_PORT_SWITCH) {
			section(config, LAN)[key(PORT)] = port_number(args[i + 1]);
		} else if (arg == ROOM_SWITCH) {
			section(config, NAKAMA)[key(PUBLIC_ROOM)] = args[i + 1];
		}
	}
}

void Endpoints::load_config(const Arguments& args) {
	// Set first, so a data() call made during the build would return the present configuration
	// instead of starting another build.
	g_built = true;
	Json config = defaults();
	merge_layer(config, read_layer(data_dir() / SHIPPED_FILE));
	merge_layer(config, read_layer(user_dir() / USER_FILE));
	// An empty list stands for the program's own arguments, so it cannot be used to ask for a
	// build without switches.
	apply_switches(config, args.empty() ? user_arguments() : args);
	g_config = std::move(config);
}

const Json& Endpoints::data() {
	if (!g_built) {
		load_config();
	}
	return g_config;
}

std::string Endpoints::nakama_host() {
	// The fallback is needed although the defaults are the lowest layer: a file can replace the
	// host by a value that is not a text.
	return json_string(nakama_value(HOST), DEFAULT_NAKAMA_HOST);
}

int Endpoints::nakama_port() {
	return json_int32(nakama_value(PORT), DEFAULT_NAKAMA_PORT);
}

bool Endpoints::nakama_ssl() {
	return json_bool(nakama_value(SSL), DEFAULT_NAKAMA_SSL);
}

std::string Endpoints::server_key() {
	return json_string(nakama_value(SERVER_KEY), DEFAULT_SERVER_KEY);
}

int Endpoints::nakama_timeout() {
	return json_int32(nakama_value(TIMEOUT_SECONDS), DEFAULT_TIMEOUT_SECONDS);
}

int Endpoints::nakama_max_message_bytes() {
	const int bytes = json_int32(nakama_value(MAX_MESSAGE_BYTES), DEFAULT_MAX_MESSAGE_BYTES);
	// Nothing fits in no room at all; a limit that says so is a mistake, not a wish.
	return bytes > 0 ? bytes : DEFAULT_MAX_MESSAGE_BYTES;
}

std::string Endpoints::public_room() {
	return json_string(nakama_value(PUBLIC_ROOM), DEFAULT_PUBLIC_ROOM);
}

int Endpoints::lan_port() {
	return json_int32(lan_value(PORT), DEFAULT_LAN_PORT);
}

int Endpoints::discovery_port() {
	return json_int32(lan_value(DISCOVERY_PORT), DEFAULT_DISCOVERY_PORT);
}

// Puts the address together from the merged values and leaves the server key out, so the text can
// be shown or logged.
std::string Endpoints::describe() {
	const std::string_view scheme = nakama_ssl() ? SCHEME_HTTPS : SCHEME_HTTP;
	return std::string(scheme) + "://" + nakama_host() + ":" + std::to_string(nakama_port());
}

}  // namespace kadi
