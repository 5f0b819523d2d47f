#pragma once
// What this device can do on the network, and its lasting identity.
//
// The identity signs the player in to the game server without a password, so it is a credential:
// its file ("kadi_device_id" in the per-user folder, "kadi_device_id_<profile>" under the first
// "--profile" switch) is readable by its owner only and the identity is never logged. It is the
// operating system's device identifier (plain file name only, never under a profile, so two profiles
// are two devices) or "kadi-" and 24 hex digits from the cryptographic random source.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/user_args.h"

namespace kadi {

namespace platform_keys {
inline constexpr std::string_view LOG_TAG = "net";
inline constexpr std::string_view DEVICE_ID_FILE = "kadi_device_id";
inline constexpr std::string_view DEVICE_ID_PREFIX = "kadi-";
inline constexpr std::string_view NEARBY_WIFI_PERMISSION = "android.permission.NEARBY_WIFI_DEVICES";
inline constexpr std::string_view OS_ANDROID = "Android";
}  // namespace platform_keys

// Shortest and longest identity the game server takes; a stored text outside them is not an
// identity of ours.
inline constexpr std::size_t MIN_DEVICE_ID_LENGTH = 10;
inline constexpr std::size_t MAX_DEVICE_ID_LENGTH = 128;

class NetPlatform {
public:
	static bool can_lan();
	static bool can_discover();
	static bool has_nearby_wifi_permission();
	static bool request_discovery_permission();
	static bool can_online();
	static bool online_only();

	// Never empty: read from the identity file, else made and written there.
	static std::string device_id();
	// The explicit identity file ("" returns to the normal names).
	static void use_id_path(const std::filesystem::path& path);
	// The identity file in force, and the one the given user arguments select.
	static std::filesystem::path id_path();
	static std::filesystem::path id_path_for(const Arguments& args);

	// "<os>: lan=<bool> discovery=<bool> online=<bool>".
	static std::string describe();
	// The operating system's name ("Linux", "Android", "Windows", "macOS", "iOS", "Web").
	static std::string os_name();
	static bool is_web_build();
	// Whether text can serve as a stored identity: MIN_DEVICE_ID_LENGTH to MAX_DEVICE_ID_LENGTH
	// visible ASCII characters.
	static bool is_usable_id(std::string_view text);
};

}  // namespace kadi
