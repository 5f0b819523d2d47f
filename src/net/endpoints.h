#pragma once
// Where the game server is, how to reach it, which match is the public room, and the ports of
// local-network play. No other part holds an address, port or key of its own.
//
// The configuration has two sections, "nakama" and "lan". It is built from four layers, each
// overriding the one before: built-in defaults, the shipped "net/endpoints.json", the per-user
// "endpoints.json" and the switches of the argument list. The server key is a credential: it is
// handed only to the client that authenticates and never appears in describe(), a log line or an
// error text.
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

namespace endpoint_keys {
inline constexpr std::string_view LOG_TAG = "net";
inline constexpr std::string_view SHIPPED_FILE = "net/endpoints.json";
inline constexpr std::string_view USER_FILE = "endpoints.json";

inline constexpr std::string_view NAKAMA = "nakama";
inline constexpr std::string_view LAN = "lan";
inline constexpr std::string_view HOST = "host";
inline constexpr std::string_view PORT = "port";
inline constexpr std::string_view SSL = "ssl";
inline constexpr std::string_view SERVER_KEY = "server_key";
inline constexpr std::string_view TIMEOUT_SECONDS = "timeout_seconds";
inline constexpr std::string_view MAX_MESSAGE_BYTES = "max_message_bytes";
inline constexpr std::string_view PUBLIC_ROOM = "public_room";
inline constexpr std::string_view DISCOVERY_PORT = "discovery_port";

inline constexpr std::string_view SERVER_SWITCH = "--server";
inline constexpr std::string_view SERVER_KEY_SWITCH = "--server-key";
inline constexpr std::string_view SSL_SWITCH = "--ssl";
inline constexpr std::string_view LAN_PORT_SWITCH = "--lan-port";
inline constexpr std::string_view ROOM_SWITCH = "--room";

inline constexpr std::string_view HTTPS_PREFIX = "https://";
inline constexpr std::string_view HTTP_PREFIX = "http://";
inline constexpr std::string_view SCHEME_HTTPS = "https";
inline constexpr std::string_view SCHEME_HTTP = "http";
}  // namespace endpoint_keys

// Built-in defaults; the shipped file carries the production values.
inline constexpr std::string_view DEFAULT_NAKAMA_HOST = "127.0.0.1";
inline constexpr int DEFAULT_NAKAMA_PORT = 7350;
inline constexpr bool DEFAULT_NAKAMA_SSL = false;
// No key is built into the program: the server key is a setting, shipped in net/endpoints.json.
inline constexpr std::string_view DEFAULT_SERVER_KEY = "";
inline constexpr int DEFAULT_TIMEOUT_SECONDS = 10;
// The most bytes one realtime message may hold: the server's socket.max_message_size_bytes, whose
// default is 4096. A larger message makes the server close the socket.
inline constexpr int DEFAULT_MAX_MESSAGE_BYTES = 4096;
inline constexpr std::string_view DEFAULT_PUBLIC_ROOM = "kadi-public";
inline constexpr int DEFAULT_LAN_PORT = 45998;
inline constexpr int DEFAULT_DISCOVERY_PORT = 45999;

class Endpoints {
public:
	// Rebuilds the configuration from the four layers. An empty list reads the program's own user
	// arguments instead.
	static void load_config(const Arguments& args = {});
	// The whole mapping, built on first use. It holds the server key: never print it.
	static const Json& data();

	static std::string nakama_host();
	static int nakama_port();
	static bool nakama_ssl();
	static std::string server_key();
	static int nakama_timeout();
	// The "max_message_bytes" key; the default when it is missing or not above zero.
	static int nakama_max_message_bytes();
	static std::string public_room();
	static int lan_port();
	static int discovery_port();
	// "scheme://host:port"; never the key. What diagnostics and tools print.
	static std::string describe();

	// The pieces of building, open for tests and tools.
	static Json defaults();
	// Where both sides hold mappings the inner mapping merges by the same rule; otherwise the
	// layer's value replaces the mapping's.
	static void merge_layer(Json& config, const Json& layer);
	// Later switches override earlier ones; a value switch that is the last text is skipped.
	static void apply_switches(Json& config, const Arguments& args);
	// "--server" value: an optional "https://" or "http://" scheme, host, optional ":port", one
	// optional trailing "/". Only what the value names changes.
	static void apply_server_value(Json& config, std::string_view value);
	// The whole number a port text reads as: its leading digits (with a sign), 0 when there are none.
	static int port_number(std::string_view text);
};

}  // namespace kadi
