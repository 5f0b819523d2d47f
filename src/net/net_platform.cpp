/*
 * Works out what the running platform can do on a network, and finds or makes the identity the
 * device presents. The capabilities build on each other: a web build has no local network, and
 * discovery needs that network plus, on Android, a permission granted at run time. The identity is
 * sought in order: the identity file, the identities kept in memory for held files, the operating
 * system's identifier, then fresh random digits. The path override and the in-memory identities
 * are shared by the whole process.
 */
#include "net/net_platform.h"

#include <map>

#include <QByteArray>
#include <QSysInfo>

#if defined(__ANDROID__)
#include <QtCore/private/qandroidextras_p.h>
#endif
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include "platform/crypto_random.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/user_files.h"

namespace kadi {

namespace fs = std::filesystem;
using namespace platform_keys;

namespace {

// Empty means no override. While it is set, device_id also passes over the operating system's
// identifier.
fs::path g_id_path_override;
// Identities made for files that are there but could not be read: never written over those, so
// kept here for the rest of the run, one per file.
std::map<std::string, std::string> g_unsaved_ids;

// The result is a view into the argument, so that text must outlive it. For " ab\n" first is 1 and
// last is 2, which gives substr(1, 2), "ab"; text of nothing but blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
	constexpr std::string_view SPACE = " \t\r\n\v\f";
	const std::size_t first = text.find_first_not_of(SPACE);
	if (first == std::string_view::npos) {
		return {};
	}
	const std::size_t last = text.find_last_not_of(SPACE);
	return text.substr(first, last - first + 1);
}

std::string words(bool value) {
	return value ? "true" : "false";
}

// The operating system's identifier for this machine; "" when it has none we can use.
std::string os_device_id() {
	const QByteArray id = QSysInfo::machineUniqueId();
	const std::string text(trimmed(std::string_view(id.constData(), static_cast<std::size_t>(id.size()))));
	return NetPlatform::is_usable_id(text) ? text : std::string();
}

#if defined(__ANDROID__)
bool android_permission_granted() {
	return QtAndroidPrivate::checkPermission(QString::fromUtf8(NEARBY_WIFI_PERMISSION.data(),
	                                                           static_cast<int>(NEARBY_WIFI_PERMISSION.size())))
	           .result() == QtAndroidPrivate::Authorized;
}

// result() waits for the future, so the caller is held until the request has been answered.
bool android_request_permission() {
	return QtAndroidPrivate::requestPermission(QString::fromUtf8(NEARBY_WIFI_PERMISSION.data(),
	                                                             static_cast<int>(NEARBY_WIFI_PERMISSION.size())))
	           .result() == QtAndroidPrivate::Authorized;
}
#endif

}  // namespace

std::string NetPlatform::os_name() {
#if defined(__EMSCRIPTEN__)
	return "Web";
#elif defined(__ANDROID__)
	// The shared constant, because can_discover compares os_name() with it.
	return std::string(OS_ANDROID);
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
	return "iOS";
#else
	return "macOS";
#endif
#elif defined(_WIN32)
	return "Windows";
#elif defined(__linux__)
	return "Linux";
#else
	return QSysInfo::kernelType().toStdString();
#endif
}

bool NetPlatform::is_web_build() {
#if defined(__EMSCRIPTEN__)
	return true;
#else
	return false;
#endif
}

bool NetPlatform::can_lan() {
	return !is_web_build();
}

bool NetPlatform::has_nearby_wifi_permission() {
#if defined(__ANDROID__)
	return android_permission_granted();
#else
	return true;
#endif
}

bool NetPlatform::can_discover() {
	if (!can_lan()) {
		return false;
	}
	return os_name() != OS_ANDROID || has_nearby_wifi_permission();
}

bool NetPlatform::request_discovery_permission() {
#if defined(__ANDROID__)
	// The request is made only when the permission is not held yet.
	return android_permission_granted() || android_request_permission();
#else
	return true;
#endif
}

bool NetPlatform::can_online() {
	return true;
}

bool NetPlatform::online_only() {
	return !can_lan();
}

bool NetPlatform::is_usable_id(std::string_view text) {
	// The lower bound also refuses empty text. An identity made here is 5 + 24 = 29 characters,
	// well inside the range.
	if (text.size() < MIN_DEVICE_ID_LENGTH || text.size() > MAX_DEVICE_ID_LENGTH) {
		return false;
	}
	// Bytes above 127 are refused whether char is signed or not: they are negative and below '!'
	// in one case, above '~' in the other.
	for (const char c : text) {
		// Visible ASCII only: what the server takes and a file of ours holds.
		if (c < '!' || c > '~') {
			return false;
		}
	}
	return true;
}

void NetPlatform::use_id_path(const fs::path& path) {
	g_id_path_override = path;
}

fs::path NetPlatform::id_path_for(const Arguments& args) {
	return user_dir() / profile_file_name(DEVICE_ID_FILE, "", args, ProfilePick::FIRST);
}

fs::path NetPlatform::id_path() {
	return g_id_path_override.empty() ? id_path_for(user_arguments()) : g_id_path_override;
}

std::string NetPlatform::device_id() {
	// The operating system gives one identifier for the whole machine, so it may serve just one
	// file: the one with neither an override nor a profile.
	const bool plain_name = g_id_path_override.empty() && profile_name(user_arguments(), ProfilePick::FIRST).empty();
	const fs::path file = id_path();
	const TextRead read = read_user_text_file(file, LOG_TAG);
	if (read.exists) {
		const std::string_view stored = trimmed(read.text);
		if (is_usable_id(stored)) {
			return std::string(stored);
		}
		// A blank file holds nothing worth keeping, so it is simply replaced below.
		if (!stored.empty()) {
			// Not an identity of ours; keep it rather than write over it.
			keep_file_aside(file, LOG_TAG);
		}
	}
	const bool held = is_held_user_file(file);
	// Without this lookup, each call on a held file could make a different random identity within
	// one run.
	if (held) {
		if (const auto kept = g_unsaved_ids.find(file.string()); kept != g_unsaved_ids.end()) {
			return kept->second;
		}
	}
	std::string id;
	if (!is_web_build() && plain_name) {
		id = os_device_id();
	}
	if (id.empty()) {
		id = std::string(DEVICE_ID_PREFIX) + crypto_random_hex(DEVICE_ID_BYTES);
	}
	// This return has to come before the write below, which would replace a file whose contents
	// may still be good.
	if (held) {
		g_unsaved_ids[file.string()] = id;
		return id;
	}
	// An unwritable file is not reported: the identity serves this call and the next makes another.
	write_private_file_atomic(file, id);
	return id;
}

std::string NetPlatform::describe() {
	return os_name() + ": lan=" + words(can_lan()) + " discovery=" + words(can_discover()) +
	       " online=" + words(can_online());
}

}  // namespace kadi
